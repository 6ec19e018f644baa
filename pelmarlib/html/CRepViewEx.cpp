/*
 * Joins a report's parameter dialog with its result in one form and turns the body written by the
 * derived view into a full page. The first loading data exchange creates the header window, moves
 * the report area below it and sets up the HTML control; saving exchanges validate through the
 * header. The header keeps no logic of its own and passes its template, exchange, commands and
 * layout to the view. GenerateHTML leaves its page in the document too, and the action list feeds
 * a popup menu.
 */
#include "pelmarlib/html/CRepViewEx.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/DataExchange.h"
#include "pelmarlib/core/Escaping.h"
#include "pelmarlib/core/PopupMenus.h"
#include "pelmarlib/resources/ReportDialogs.h"
#include "platform/afx/AfxWndMsg.h"
#include "platform/afx/CMenu.h"

// ---- CRepDocEx

IMPLEMENT_DYNCREATE(CRepDocEx, CRepDoc)

CString CRepDocEx::GetReportTitle() {
    // The base view asks the document back; the second question gets the document's own title.
    CRepView* pView = GetView();
    if (pView == nullptr || m_bAskingView)
        return GetTitle();
    // Raised for this one call: without it the two GetReportTitle methods would call each other
    // without end, and left raised it would hide the view's title from later callers.
    m_bAskingView = true;
    CString title = pView->GetReportTitle();
    m_bAskingView = false;
    return title;
}

// ---- the header

UINT CRepViewEx::CRepViewEx_Header::GetResourceID() {
    // Asked for on use because the derived view that knows the id is not yet constructed when
    // m_header is.
    return m_pView->GetHeaderResourceID();
}

void CRepViewEx::CRepViewEx_Header::DoDataExchange(CDataExchange* pDX) {
    m_pView->DoHeaderDataExchange(pDX);
}

BOOL CRepViewEx::CRepViewEx_Header::OnCommand(WPARAM wParam, LPARAM lParam) {
    // Control notifications arrive here too, so header and form controls share one id space in the
    // view's message map. The base OnCommand is not called.
    m_pView->SendMessage(WM_COMMAND, wParam, lParam);
    return TRUE;
}

void CRepViewEx::CRepViewEx_Header::OnFloatingInit(UINT) {
    m_pView->OnFloatingInit(GetResourceID());
}

// ---- CRepViewEx

IMPLEMENT_DYNAMIC(CRepViewEx, CRepView)

BEGIN_MESSAGE_MAP(CRepViewEx, CRepView)
ON_COMMAND(IDC_REPVIEWEX_BUILD, &CRepViewEx::OnBuildCommand)
ON_COMMAND(IDC_REPVIEWEX_NEWWINDOW, &CRepViewEx::OnCloneCommand)
ON_COMMAND(IDC_REPVIEWEX_MORE, &CRepViewEx::OnMore)
END_MESSAGE_MAP()

CRepViewEx::CRepViewEx(UINT nIDTemplate) : CRepView(nIDTemplate), m_header(this) {}

void CRepViewEx::OnFloatingInit(UINT nFlag) {
    CRepView::OnFloatingInit(nFlag);
    if (nFlag != 0)
        return; // the header's pass: its own controls are the derived view's to place
    // Reached with nFlag 0 only; the header passes its template id, which must therefore not be 0.
    RegisterFloatCtrl(new CFloatingCtrl(IDC_REPVIEWEX_BUILD, 10));
    RegisterFloatCtrl(new CFloatingCtrl(IDC_REPVIEWEX_NEWWINDOW, 10));
    RegisterFloatCtrl(new CFloatingCtrl(IDC_REPVIEWEX_OPEN, 15));
    RegisterFloatCtrl(new CFloatingCtrl(IDC_REPVIEWEX_CLOSED, 15));
    RegisterFloatCtrl(new CFloatingCtrl(IDC_REPVIEWEX_HEADER, 13));
    RegisterFloatCtrl(new CFloatingCtrl(IDC_REPVIEWEX_MORE, 6));
}

void CRepViewEx::DoDataExchange(CDataExchange* pDX) {
    CxFormView::DoDataExchange(pDX);
    DDX(pDX, IDC_REPVIEWEX_HEADER, m_headerPlace);
    DDX(pDX, IDC_REPVIEWEX_MORE, m_moreButton);
    // A header that refuses its values makes the whole exchange fail. Before the header exists
    // there is nothing to check.
    if (pDX->m_bSaveAndValidate) {
        if (m_bHeaderCreated && !m_header.UpdateData(TRUE))
            pDX->Fail();
        return;
    }
    // Running the layout below twice would push the report area down by the header's height again.
    if (m_bHeaderCreated)
        return;
    // Catches up for actions added before the button had a window, when AddAction could not show
    // it.
    if (!m_actions.empty())
        m_moreButton.ShowWindow(SW_SHOW);
    m_header.SetCoParent(this);
    m_header.SetStateVariableName(u"Header");
    m_bHeaderCreated = m_header.CreateInplaceWindow(this, this) != 0;
    CRect rcHeader;
    if (m_bHeaderCreated)
        m_header.GetWindowRect(&rcHeader);
    const int nHeight = rcHeader.Height();

    CRect rcPlace;
    m_headerPlace.GetWindowRect(&rcPlace);
    ScreenToClient(&rcPlace);
    rcPlace.bottom = rcPlace.top + nHeight;
    m_headerPlace.MoveWindow(&rcPlace, TRUE);
    if (m_bHeaderCreated) {
        m_headerPlace.SetSizingWindow(&m_header);
        m_header.ShowWindow(SW_SHOW);
    }

    // The report lies below the header and grows over it up to the whole area.
    if (CWnd* pClosed = GetDlgItem(IDC_REPVIEWEX_CLOSED)) {
        CRect rc;
        pClosed->GetWindowRect(&rc);
        ScreenToClient(&rc);
        // Only the top moves: with a header 90 high, an area from 40 to 600 becomes 130 to 600.
        rc.top += nHeight;
        pClosed->MoveWindow(&rc, FALSE);
        if (CWnd* pHtml = GetDlgItem(IDC_REPVIEWEX_HTML))
            pHtml->MoveWindow(&rc, FALSE);
    }
    CDataExchange dx(this, FALSE);
    InitHTMLCtrl(&dx, IDC_REPVIEWEX_HTML, IDC_REPVIEWEX_OPEN, IDC_REPVIEWEX_OPEN, IDC_REPVIEWEX_CLOSED,
                 IDC_REPVIEWEX_BUILD);
    // Header parameters change without replacing the page.
    DisableModify();
}

CString CRepViewEx::GenerateHTML() {
    CAccStringT body;
    OnInitHTML(body);
    // A block set through SetReportBlock wins over the template's section; an empty one counts as
    // not set.
    CxString page = GetReportBlock(rbFrame);
    if (page.IsEmpty())
        page = m_template.GetTemplate(u"HTML");
    CString style = GetReportBlock(rbStyle);
    if (style.IsEmpty())
        style = m_template.GetTemplate(u"STYLE");
    const CString title = SafeHTML(GetReportTitle());
    page.StrTr(u"%BODY%", body.GetString(), u"%TITLE%", title.GetString(), u"%STYLE%", style.GetString(),
               nullptr);
    // The document's own OnInitHTML writes nothing, so this copy is what fills its accumulator.
    if (CRepDoc* pDoc = GetDocument()) {
        pDoc->m_html.Empty();
        pDoc->m_html.Append(page);
    }
    return page;
}

UINT CRepViewEx::AddAction(UINT nID, LPCTSTR pszText) {
    if (m_moreButton.m_hWnd != nullptr && !m_moreButton.IsWindowVisible())
        m_moreButton.ShowWindow(SW_SHOW);
    m_actions.push_back(AD{nID, CString(pszText != nullptr ? pszText : u"")});
    return nID;
}

int CRepViewEx::RemoveAction(UINT nID) {
    for (auto it = m_actions.begin(); it != m_actions.end(); ++it) {
        if (it->nID != nID)
            continue;
        // Only the first match goes, and the loop must end here because erase invalidates the
        // iterator.
        m_actions.erase(it);
        if (m_actions.empty() && m_moreButton.m_hWnd != nullptr)
            m_moreButton.ShowWindow(SW_HIDE);
        return 1;
    }
    return 0;
}

void CRepViewEx::OnMore() {
    CMenu menu;
    if (!menu.CreatePopupMenu())
        return;
    for (const AD& action : m_actions) {
        if (action.nID == 0)
            menu.AppendMenu(MF_SEPARATOR);
        else
            menu.AppendMenu(MF_STRING, action.nID, action.sText);
    }
    // 0 means that nothing was chosen, which is why separators can use that id.
    const UINT nCommand = XTrackPopupMenu(&menu, &m_moreButton, 5);
    if (nCommand != 0)
        ProcessCommand(nCommand);
}

CString SafeSheetName(LPCTSTR pszText) {
    CString name(pszText != nullptr ? pszText : u"");
    // One character replaces one, so the length stays: "Q1/Q2" becomes "Q1_Q2".
    for (int i = 0; i < name.GetLength(); ++i) {
        const TCHAR c = name[i];
        if (c == u'\\' || c == u'/' || c == u'\'' || c == u'"')
            name.SetAt(i, u'_');
    }
    return name;
}
