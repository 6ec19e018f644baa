/*
 * Runs a wizard: a list of pages, the page shown beside it, and a final processor page that does
 * the work and logs it. Page edits and focus changes lead to UpdateList, which decides which rows
 * are open and whether the buttons work. The OK button posts WM_XCOMMAND to the wizard, and
 * OnXCommand then moves to the next open page or, on the last one, calls Execute. The work runs on
 * the window's own thread, so progress calls pump messages to keep the display alive and notice a
 * cancel. Row numbers in the list and indexes in m_pages must stay equal.
 */
#include "pelmarlib/forms/CWizardDlg.h"

#include <string>
#include <vector>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/CAccStringT.h"
#include "pelmarlib/core/CxOleDateTime.h"
#include "pelmarlib/core/DataExchange.h"
#include "pelmarlib/resources/WizardDialogs.h"
#include "platform/base/except/Exception.h"
#include "platform/base/file/CFile.h"
#include "platform/base/sys/Clock.h"

// IMPLEMENT_DYNAMIC supplies the run-time class that FindPage compares, but no CreateObject. A
// page registered through its CRuntimeClass needs the DYNCREATE macros in its own class.
IMPLEMENT_DYNAMIC(CWizardPane, CxDialog)
IMPLEMENT_DYNAMIC(CWizardPanePreStart, CWizardPane)
IMPLEMENT_DYNAMIC(CWizardPaneProcessor, CWizardPane)
IMPLEMENT_DYNAMIC(CWizardDlg, CxDialog)
IMPLEMENT_DYNAMIC(CSimpleWizardDialog, CWizardDlg)

namespace {

// The high word OnXCommand accepts in WM_XCOMMAND. With id 0 it means advance; with
// IDC_WIZARD_PAGES it asks about changing to the row in lParam.
constexpr UINT kSelectCode = 1;
// Upper bound for one pump call, so a steady stream of messages cannot keep the work from going
// on.
constexpr int kMaxPumped = 100;
constexpr LPCWSTR kRunKey = u"CWizardDlg::OnXCommand";

LPCWSTR Tr(LPCWSTR pszText, LPCWSTR pszKey) {
    return g_pThisAPP != nullptr ? g_pThisAPP->TranslateString(pszText, pszKey) : pszText;
}

CString TrEx(LPCWSTR pszText, LPCWSTR pszKey) {
    if (g_pThisAPP == nullptr)
        return CString(pszText);
    return CString(g_pThisAPP->TranslateStringEx(pszText, pszKey));
}

// The non-empty pieces of a title split at line feeds.
std::vector<CString> TitlePieces(const CString& sTitle) {
    std::vector<CString> pieces;
    int nStart = 0;
    // "Files\nPick" has length 10: the first pass takes 0 to 5, the second 6 to 10, and nStart
    // becomes 11, which ends the loop. Empty pieces are dropped, so an empty title gives an empty
    // vector and callers must check before using pieces[0].
    while (nStart <= sTitle.GetLength()) {
        int nEnd = sTitle.Find(u'\n', nStart);
        if (nEnd < 0)
            nEnd = sTitle.GetLength();
        if (nEnd > nStart)
            pieces.push_back(sTitle.Mid(nStart, nEnd - nStart));
        nStart = nEnd + 1;
    }
    return pieces;
}

// What the user does with keys and mouse buttons; the pump never dispatches it while work runs.
bool IsInputMessage(UINT message) {
    // Messages not listed, such as WM_PAINT, WM_TIMER and WM_MOUSEMOVE, are dispatched as usual.
    switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONUP:
    case WM_NCLBUTTONDBLCLK:
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONUP:
        return true;
    default:
        return false;
    }
}

// The caption with its first "%s" replaced; other percent signs stay as they are.
CString FillTitle(const CString& sFormat, const CString& sCaption) {
    // Done by cutting rather than by Format, which would read a stray percent sign as a specifier.
    // "Backup 100% - %s" with "Files" finds index 14 and gives "Backup 100% - Files".
    const int n = sFormat.Find(u"%s");
    if (n < 0)
        return sFormat;
    return sFormat.Left(n) + sCaption + sFormat.Mid(n + 2);
}

} // namespace

// ---- CWizardPane

CWizardPane::CWizardPane() : CxDialog(0u, nullptr) {}

CWizardPane::~CWizardPane() = default;

BOOL CWizardPane::Create(CWizardDlg* pWizard) {
    // Stored before the window is created, so that code running during creation can already reach
    // the wizard's variables.
    m_pWizard = pWizard;
    if (pWizard == nullptr)
        return FALSE;
    return CreateInplaceWindow(pWizard, pWizard) != 0 ? TRUE : FALSE;
}

// Variables live in the wizard, which is how pages share them. A pane without a wizard answers
// with the default, and its SetVar does nothing.
CString CWizardPane::GetVar(LPCWSTR pszName, LPCWSTR pszDefault) const {
    return m_pWizard != nullptr ? m_pWizard->GetVar(pszName, pszDefault) : CString(pszDefault);
}

void CWizardPane::SetVar(LPCWSTR pszName, LPCWSTR pszValue) {
    if (m_pWizard != nullptr)
        m_pWizard->SetVar(pszName, pszValue);
}

void CWizardPane::OnModify(int bModified, int bChanged) {
    CxDialog::OnModify(bModified, bChanged);
    // An edit can change whether the page is valid, so the rows and buttons are worked out again;
    // -1 stands for the current page.
    if (m_pWizard != nullptr)
        m_pWizard->UpdateList(-1);
}

LRESULT CWizardPane::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The base handles the message first, so UpdateList judges the page after the focus change has
    // taken effect.
    const LRESULT result = CxDialog::WindowProc(message, wParam, lParam);
    if ((message == WM_SETFOCUS || message == WM_KILLFOCUS || message == WM_ACTIVATE) &&
        m_pWizard != nullptr && m_pWizard->m_hWnd != nullptr)
        m_pWizard->UpdateList(-1);
    return result;
}

// ---- CWizardPanePreStart

CWizardPanePreStart::CWizardPanePreStart(LPCWSTR pszTitle)
    : m_sPaneTitle(pszTitle != nullptr ? pszTitle : u"") {}

UINT CWizardPanePreStart::GetResourceID() {
    return IDD_WIZARD_PRESTART;
}

void CWizardPanePreStart::DoDataExchange(CDataExchange* pDX) {
    CWizardPane::DoDataExchange(pDX);
    DDX(pDX, IDC_WIZARD_SUMMARY, m_summary);
}

// Rebuilt at each showing, because the user may have gone back and changed earlier pages.
// PlacePage creates the window before calling this, which is what binds m_summary.
void CWizardPanePreStart::OnShow() {
    m_summary.DisableScroll(2);
    if (m_pWizard != nullptr && m_summary.m_hWnd != nullptr)
        m_summary.SetWindowText(m_pWizard->GetSummary(this));
}

// ---- CWizardPaneProcessor

UINT CWizardPaneProcessor::GetResourceID() {
    return IDD_WIZARD_PROCESSOR;
}

void CWizardPaneProcessor::DoDataExchange(CDataExchange* pDX) {
    CWizardPane::DoDataExchange(pDX);
    DDX(pDX, IDC_WIZARD_CURRENT, m_current);
    DDX(pDX, IDC_WIZARD_HISTORY, m_history);
    if (!pDX->m_bSaveAndValidate && g_pThisAPP != nullptr) {
        if (CFont* pFont = g_pThisAPP->GetFont(0)) {
            m_current.SetFont(pFont);
            m_history.SetFont(pFont);
        }
    }
    // Zero raises the edit control's text limit to its maximum, so a long run's log is not cut at
    // the default size.
    if (!pDX->m_bSaveAndValidate)
        m_history.SendMessage(EM_SETLIMITTEXT, 0, 0);
}

// The current line is replaced by the text, while the history only grows. Without bNewLine the
// text continues the last history line: "Copying" followed by "done" reads "Copying done". Calls
// made before the page's window exists are dropped.
void CWizardPaneProcessor::AddInfoMessage(LPCWSTR pszText, int bNewLine) {
    if (m_hWnd == nullptr || !::IsWindow(m_hWnd) || m_current.m_hWnd == nullptr ||
        m_history.m_hWnd == nullptr)
        return;
    CString sText(pszText != nullptr ? pszText : u"");
    CString sLine = sText;
    sLine.Replace(u"\r\n", u"");
    m_current.SetWindowText(sLine);
    CString sAdd;
    if (bNewLine != 0) {
        sAdd = u"\r\n" + sText;
    } else {
        sText.Trim();
        sAdd = u" " + sText;
    }
    // Always at the end, whatever the user selected in the history.
    const int nLength = m_history.GetWindowTextLength();
    // An empty selection at the end makes EM_REPLACESEL insert instead of overwrite; its FALSE
    // keeps the insertion out of the undo buffer.
    m_history.SendMessage(EM_SETSEL, static_cast<WPARAM>(nLength), static_cast<LPARAM>(nLength));
    m_history.SendMessage(EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(sAdd.GetString()));
}

// A nonzero bMark gives "(***) text", as used for a cancel by the user; zero gives "(!!!) text",
// as used for a failed run.
void CWizardPaneProcessor::AddWarning(LPCWSTR pszText, int bMark) {
    CString sLine;
    sLine.Format(u"(%s) %s", bMark != 0 ? u"***" : u"!!!", pszText != nullptr ? pszText : u"");
    AddInfoMessage(sLine, 1);
}

// Progress calls go up to the wizard, which owns the counter and the bar and sends the text back
// to its installed processor's AddInfoMessage.
void CWizardPaneProcessor::SetInfo(LPCWSTR pszText, long nTotal) {
    if (m_pWizard != nullptr)
        m_pWizard->SetInfo(pszText, nTotal);
}

void CWizardPaneProcessor::Step(LPCWSTR pszText, int nCount) {
    if (m_pWizard != nullptr)
        m_pWizard->Step(pszText, nCount);
}

void CWizardPaneProcessor::SetPos(int nPos) {
    if (m_pWizard != nullptr)
        m_pWizard->SetPos(nPos);
}

// Nothing interrupts Process from outside. A cancel is only recorded, so the work has to ask here
// regularly and return by itself.
int CWizardPaneProcessor::IsCancelled() const {
    return m_pWizard != nullptr ? m_pWizard->IsCancelled() : 0;
}

// The log is kept only in the edit control, so the result is empty once the window is gone;
// SaveLog must therefore run while the page still has its window.
CString CWizardPaneProcessor::GetHistory() const {
    CString s;
    if (m_history.m_hWnd != nullptr)
        m_history.GetWindowText(s);
    return s;
}

CString CWizardPaneProcessor::GetCurrentOperation() const {
    CString s;
    if (m_current.m_hWnd != nullptr)
        m_current.GetWindowText(s);
    return s;
}

BOOL CWizardPaneProcessor::SaveLog(LPCWSTR pszPath) const {
    // The text is written as UTF-8 with a leading byte order mark.
    const std::string text = "\xEF\xBB\xBF" + GetHistory().ToUtf8();
    try {
        // modeCreate truncates an existing file, so an earlier log at this path is replaced.
        CFile file(pszPath, CFile::modeCreate | CFile::modeWrite);
        file.Write(text.data(), static_cast<UINT>(text.size()));
        file.Close();
    } catch (CException* e) {
        e->Delete();
        return FALSE;
    }
    return TRUE;
}

// ---- CWizardDlg

CWizardDlg::CWizardDlg(CWnd* pParent) : CxDialog(static_cast<UINT>(IDD_WIZARD), pParent) {}

CWizardDlg::~CWizardDlg() {
    if (m_bOwnsProcessor != 0)
        delete m_pProcessor;
    // Cleared before the window is destroyed, so that handlers running during the teardown find no
    // processor instead of a deleted one.
    m_pProcessor = nullptr;
    // The page windows go with the wizard's while their objects still live.
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd))
        DestroyWindow();
}

void CWizardDlg::RegisterPage(CWizardPane* pPage) {
    if (pPage == nullptr)
        return;
    pPage->SetParent(this);
    m_pages.Add(pPage);
    // Once the list exists the row is added here; for pages registered earlier, DoDataExchange
    // adds it. Either way the page gets one row at its index in m_pages. Null pages are refused
    // above, which keeps the two in step.
    if (m_pagesList.m_hWnd != nullptr) {
        const std::vector<CString> pieces = TitlePieces(pPage->GetPaneTitle());
        m_pagesList.AddPage(!pieces.empty() ? pieces[0].GetString() : u"");
    }
}

void CWizardDlg::RegisterPage(CRuntimeClass* pClass) {
    if (pClass == nullptr)
        return;
    CObject* pObject = pClass->CreateObject();
    auto* pPage = dynamic_cast<CWizardPane*>(pObject);
    // A failed CreateObject takes this way out too: the cast of null stays null, and deleting null
    // does nothing.
    if (pPage == nullptr) {
        delete pObject;
        return;
    }
    RegisterPage(pPage);
}

CWizardPane* CWizardDlg::FindPage(CRuntimeClass* pClass) const {
    for (INT_PTR i = 0; i < m_pages.GetSize(); ++i) {
        // Compares the exact class, so a page derived from pClass is not found; of several equal
        // pages the first wins.
        if (m_pages[i] != nullptr && m_pages[i]->GetRuntimeClass() == pClass)
            return m_pages[i];
    }
    return nullptr;
}

CWizardPane* CWizardDlg::GetPage(int nIndex) const {
    // Out-of-range indexes, including the -1 that stands for no selection, give null, and callers
    // rely on that.
    return nIndex >= 0 && nIndex < m_pages.GetSize() ? m_pages[nIndex] : nullptr;
}

CString CWizardDlg::GetVar(LPCWSTR pszName, LPCWSTR pszDefault) const {
    return m_vars.GetVar(pszName, pszDefault);
}

void CWizardDlg::SetVar(LPCWSTR pszName, LPCWSTR pszValue) {
    m_vars.SetVar(pszName, pszValue);
}

CString CWizardDlg::GetSummary(CWizardPane* pPane) {
    CAccStringT acc;
    for (INT_PTR i = 0; i < m_pages.GetSize(); ++i) {
        CWizardPane* pPage = m_pages[i];
        // The summary covers only the enabled pages before pPane, which also keeps a summary page
        // from asking itself. If pPane is not registered, all enabled pages are included.
        if (pPage == pPane)
            break;
        if (pPage == nullptr || pPage->IsEnabled() == 0)
            continue;
        const CString sPart = pPage->OnGetSummary(pPane);
        acc.Append(sPart, u"\r\n\r\n");
    }
    return CString(acc.GetString());
}

// The first piece of a page title is its list row, the second its window caption: "Files\nChoose
// the files" gives "Choose the files", while "Files" alone gives an empty caption.
CString CWizardDlg::CaptionPart(const CString& sTitle) {
    const std::vector<CString> pieces = TitlePieces(sTitle);
    if (pieces.empty())
        return sTitle;
    return pieces.size() > 1 ? pieces[1] : CString();
}

void CWizardDlg::ShowItem(UINT nID, int nCmdShow) {
    if (CWnd* pItem = GetDlgItem(static_cast<int>(nID)))
        pItem->ShowWindow(nCmdShow);
}

// Works out which rows can be reached from page nIndex (-1: the current one) and sets the buttons
// to match. A row state of 0 means closed, and OnXCommand and OnBack step over such rows.
void CWizardDlg::UpdateList(int nIndex) {
    if (m_pagesList.m_hWnd == nullptr)
        return;
    const int nCount = GetPageCount();
    // Once the run has started, the rows before the last are closed, so neither the list nor Back
    // leads to earlier pages. With three pages, rows 0 and 1 are set to 0.
    if (m_bStarted != 0) {
        for (int i = 0; i + 1 < nCount; ++i)
            m_pagesList.SetPageState(i, 0);
        return;
    }
    if (nIndex == -1)
        nIndex = m_pagesList.GetCurPage();
    CWizardPane* pCurrent = GetPage(nIndex);
    if (pCurrent == nullptr)
        return;
    bool bLater = false;
    // First pass: open each later page that is enabled, and remember whether there is one to
    // advance to.
    for (int i = nIndex + 1; i < nCount; ++i) {
        const int nState = GetPage(i)->IsEnabled() != 0 ? 1 : 0;
        m_pagesList.SetPageState(i, nState);
        bLater = bLater || nState != 0;
    }
    bool bBack = false;
    for (int i = 0; i < nIndex; ++i)
        bBack = bBack || m_pagesList.GetPageState(i) != 0;
    const bool bLast = nIndex + 1 == nCount;
    bool bAdvance = (bLast || bLater) && pCurrent->IsValid(pCurrent) != 0;
    if (m_btnBack.m_hWnd != nullptr)
        m_btnBack.EnableWindow(bBack ? TRUE : FALSE);
    if (m_btnOK.m_hWnd != nullptr)
        m_btnOK.EnableWindow(bAdvance ? TRUE : FALSE);
    // Second pass: close everything behind the first page that is not valid. From page 0 of four
    // enabled pages, with page 0 valid and page 1 not, row 1 stays open and rows 2 and 3 are
    // closed. The pass asks disabled pages too.
    for (int i = nIndex + 1; i < nCount; ++i) {
        if (!bAdvance)
            m_pagesList.SetPageState(i, 0);
        else
            bAdvance = GetPage(i)->IsValid(pCurrent) != 0;
    }
    if (m_btnOK.m_hWnd != nullptr) {
        m_btnOK.SetIcon(bLast ? 0U : static_cast<UINT>(IDI_WIZARD_NEXT));
        const LPCWSTR pszText = bLast ? u"Выполнить" : u"Далее";
        m_btnOK.SetWindowText(g_pThisAPP != nullptr
                                  ? g_pThisAPP->TranslateString(pszText, u"CWizardDlg::UpdateList", TRUE)
                                  : pszText);
    }
}

void CWizardDlg::DoDataExchange(CDataExchange* pDX) {
    CxDialog::DoDataExchange(pDX);
    DDX(pDX, IDOK, m_btnOK);
    DDX(pDX, IDC_WIZARD_BACK, m_btnBack);
    DDX(pDX, IDC_WIZARD_PAGES, m_pagesList);
    // The exchange runs at every UpdateData, so the flag keeps the rows from being added again. It
    // is set before OnInitPages, in case that hook starts another exchange.
    if (!pDX->m_bSaveAndValidate && m_bPagesInited == 0) {
        m_bPagesInited = 1;
        // Pages registered before the window existed get their rows now.
        for (INT_PTR i = 0; i < m_pages.GetSize(); ++i) {
            const std::vector<CString> pieces = TitlePieces(m_pages[i]->GetPaneTitle());
            m_pagesList.AddPage(!pieces.empty() ? pieces[0].GetString() : u"");
        }
        // Has to follow the loop: the list is bound by now, so RegisterPage adds rows for the
        // pages made here, and the loop would list them a second time.
        OnInitPages();
    }
    if (!pDX->m_bSaveAndValidate) {
        m_btnOK.SetIcon(static_cast<UINT>(IDI_WIZARD_NEXT));
        m_btnBack.SetIcon(static_cast<UINT>(IDI_WIZARD_BACK));
    }
}

BOOL CWizardDlg::OnInitDialog() {
    // Changes in the pages never mark the wizard modified, so closing it never asks to save.
    DisableModify();
    CxDialog::OnInitDialog();
    // Follows the base call because the list is bound and filled in DoDataExchange.
    m_pagesList.SetCurPage(0);
    return TRUE;
}

LRESULT CWizardDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_XCOMMAND)
        return OnXCommand(wParam, lParam);
    if (message == WM_COMMAND) {
        const UINT nID = LOWORD(wParam);
        const UINT nCode = HIWORD(wParam);
        if (nID == IDC_WIZARD_PAGES && nCode == LBN_SELCHANGE) {
            OnChangeSelection();
            return 0;
        }
        if (nID == IDC_WIZARD_BACK && nCode == BN_CLICKED) {
            OnBack();
            return 0;
        }
    }
    return CxDialog::WindowProc(message, wParam, lParam);
}

// Serves two requests: whether the list may change to a row, answered by the return value, and the
// advance posted by OnOK, which returns 0 on all paths.
LRESULT CWizardDlg::OnXCommand(WPARAM wParam, LPARAM lParam) {
    const UINT nID = LOWORD(wParam);
    const UINT nCode = HIWORD(wParam);
    if (nCode != kSelectCode)
        return 0;
    if (nID == IDC_WIZARD_PAGES) {
        const int nNew = static_cast<int>(lParam);
        // States are computed as if the new row were already current. The change is then refused
        // if the current page's data does not pass UpdateData or the new page is not enabled.
        UpdateList(nNew);
        if (CWizardPane* pCurrent = GetPage(m_pagesList.GetCurPage())) {
            if (pCurrent->m_hWnd != nullptr && !pCurrent->UpdateData(TRUE))
                return 0;
        }
        CWizardPane* pNew = GetPage(nNew);
        return pNew != nullptr && pNew->IsEnabled() != 0 ? 1 : 0;
    }
    if (nID != 0)
        return 0;

    // Enter reaches the default button even while it is disabled: a page that is not valid holds.
    if (m_bStarted == 0 && m_btnOK.m_hWnd != nullptr && !m_btnOK.IsWindowEnabled())
        return 0;
    const int nCount = GetPageCount();
    const int nCurrent = m_pagesList.GetCurPage();
    // Advance to the nearest open row: from row 0 with row 1 closed and row 2 open, this selects
    // row 2.
    for (int i = nCurrent + 1; i < nCount; ++i) {
        if (m_pagesList.GetPageState(i) != 0) {
            m_pagesList.SetCurPage(i);
            return 0;
        }
    }
    // With no open row ahead, only the last page may start the run or close the wizard.
    if (nCurrent + 1 != nCount)
        return 0;
    const bool bProcessorShown =
        m_pProcessor != nullptr && m_pProcessor->m_hWnd != nullptr && m_pProcessor->IsWindowVisible();
    // After the run the same button closes the wizard. Errors are shown only if the dialog is
    // still open after the base OnOK.
    if (m_bStarted != 0 || bProcessorShown) {
        CxDialog::OnOK();
        if (m_hWnd != nullptr && ContinueModal() && g_pThisAPP != nullptr)
            g_pThisAPP->ShowErrorIfHas(this, &m_btnOK, nullptr);
        return 0;
    }
    Execute();
    if (g_pThisAPP != nullptr)
        g_pThisAPP->ShowErrorIfHas(this, &m_btnOK, nullptr);
    return 0;
}

// Creates the page's window on first use and keeps it for later visits, so its controls hold their
// contents. A false result means no window could be made, and callers then leave the previous page
// showing.
bool CWizardDlg::PlacePage(CWizardPane* pPage) {
    if (pPage->m_hWnd == nullptr || !::IsWindow(pPage->m_hWnd)) {
        pPage->SetParent(this);
        if (pPage->CreateInplaceWindow(this, this) == 0)
            return false;
    }
    if (CWnd* pPlace = GetDlgItem(IDC_WIZARD_PLACE)) {
        CRect rc;
        pPlace->GetWindowRect(&rc);
        // MoveWindow wants the child's position in the wizard's client coordinates, while
        // GetWindowRect gives screen coordinates.
        ScreenToClient(&rc);
        pPage->MoveWindow(&rc, TRUE);
    }
    // Called while the page is still hidden on its first showing, so its contents are ready before
    // it appears.
    pPage->OnShow();
    pPage->ShowWindow(SW_SHOW);
    return true;
}

void CWizardDlg::OnChangeSelection() {
    CWizardPane* pPage = GetPage(m_pagesList.GetCurPage());
    if (pPage == nullptr)
        return;
    if (!PlacePage(pPage))
        return;
    if (m_pCurrentPage != nullptr && m_pCurrentPage != pPage && m_pCurrentPage->m_hWnd != nullptr)
        m_pCurrentPage->ShowWindow(SW_HIDE);
    m_pCurrentPage = pPage;
    SetWindowText(FillTitle(GetWizardTitle(), CaptionPart(pPage->GetPaneTitle())));
    UpdateList(-1);
}

// Does not close the dialog; the base OnOK is reached only from OnXCommand.
void CWizardDlg::OnOK() {
    // After the button's click has been handled.
    PostMessage(WM_XCOMMAND, MAKEWPARAM(0, kSelectCode), 0);
}

void CWizardDlg::OnCancel() {
    // During a run Process is still on the call stack, so the dialog must not close; the cancel is
    // only recorded.
    if (m_bRunning != 0) {
        RequestCancel();
        return;
    }
    CxDialog::OnCancel();
}

void CWizardDlg::OnBack() {
    // From the processor page, Back returns to the page last shown and leaves the list selection
    // alone. Otherwise it selects the nearest open row above.
    if (m_pProcessor != nullptr && m_pProcessor->m_hWnd != nullptr && m_pProcessor->IsWindowVisible()) {
        m_pProcessor->ShowWindow(SW_HIDE);
        if (m_pCurrentPage != nullptr && m_pCurrentPage->m_hWnd != nullptr)
            m_pCurrentPage->ShowWindow(SW_SHOW);
        ShowItem(IDOK, SW_SHOW);
        return;
    }
    for (int i = m_pagesList.GetCurPage() - 1; i >= 0; --i) {
        if (m_pagesList.GetPageState(i) != 0) {
            m_pagesList.SetCurPage(i);
            return;
        }
    }
}

CCoWnd* CWizardDlg::CanProcessCommand(UINT nID) {
    if (CWizardPane* pPage = GetPage(m_pagesList.m_hWnd != nullptr ? m_pagesList.GetCurPage() : -1)) {
        if (CCoWnd* pCo = pPage->CanProcessCommand(nID))
            return pCo;
    }
    return CxDialog::CanProcessCommand(nID);
}

// An owned predecessor is deleted unless it is the same page, in which case only the ownership
// flag changes. Do not replace an owned page while Execute is running it, because Execute keeps
// using the pointer it took.
void CWizardDlg::SetProcessorPage(CWizardPaneProcessor* pPage, int bOwns) {
    if (m_pProcessor != nullptr && m_pProcessor != pPage && m_bOwnsProcessor != 0)
        delete m_pProcessor;
    m_pProcessor = pPage;
    m_bOwnsProcessor = bOwns;
}

void CWizardDlg::Execute() {
    m_nResult = 0;
    m_bStarted = 1;
    m_bCancelled = 0;
    // The hook may pick the page that does the work (the restore wizard picks its converter's).
    const int bStart = OnBeforeProcessStart();
    CWizardPaneProcessor* pProcessor = m_pProcessor;
    // If the hook returns 0, no processor is set or its window cannot be made, the run is skipped
    // with m_nResult still 0, and only the final button layout below is done.
    if (bStart != 0 && pProcessor != nullptr && PlacePage(pProcessor)) {
        if (m_pCurrentPage != nullptr && m_pCurrentPage != pProcessor && m_pCurrentPage->m_hWnd != nullptr)
            m_pCurrentPage->ShowWindow(SW_HIDE);
        ShowItem(IDC_WIZARD_BACK, SW_HIDE);
        ShowItem(IDC_WIZARD_PROGRESS, SW_SHOW);
        ShowItem(IDC_WIZARD_COUNT, SW_SHOW);
        ShowItem(IDC_WIZARD_PROGRESS_LABEL, SW_SHOW);
        ShowItem(IDOK, SW_HIDE);
        // Lets the changed controls paint before Process takes over the thread.
        PumpWhileRunning();
        UpdateList(-1);

        // Both ends are cut to whole seconds before subtracting: a run from 10900 ms to 12100 ms
        // counts as 12 - 10 = 2 seconds.
        const LONGLONG nStart = platform::ClockUnixTimeMs() / 1000;
        CString sLine = TrEx(u"Начато выполнение: {starttime}", kRunKey);
        sLine.Replace(u"{starttime}",
                      CxOleDateTime(COleDateTime::GetCurrentTime()).Format(VAR_TIMEVALUEONLY));
        pProcessor->AddInfoMessage(sLine, 1);

        // Set around Process alone. Outside it RequestCancel does nothing and OnCancel closes the
        // dialog in the normal way.
        m_bRunning = 1;
        try {
            m_nResult = pProcessor->Process();
        } catch (CException* e) {
            // A failed run, not a dead wizard: the reason goes to the collected errors.
            TCHAR szError[512] = {};
            if (e->GetErrorMessage(szError, 512) && g_pThisAPP != nullptr)
                g_pThisAPP->AddErrorMessage(szError);
            // An exception caught by pointer belongs to the catcher and is freed through Delete.
            e->Delete();
            m_nResult = 0;
        }
        m_bRunning = 0;

        sLine = TrEx(u"Завершено выполнение: {starttime}", kRunKey);
        // The placeholder is {starttime} here too, although it receives the finishing time; a
        // translation has to keep that name.
        sLine.Replace(u"{starttime}",
                      CxOleDateTime(COleDateTime::GetCurrentTime()).Format(VAR_TIMEVALUEONLY));
        pProcessor->AddInfoMessage(sLine, 1);
        CString sSeconds;
        sSeconds.Format(u"%d", static_cast<int>(platform::ClockUnixTimeMs() / 1000 - nStart));
        sLine = TrEx(u"На выполнение затрачено: {sec} секунд(а,ы)", kRunKey);
        sLine.Replace(u"{sec}", sSeconds);
        pProcessor->AddInfoMessage(sLine, 1);
        if (m_nResult == 0)
            pProcessor->AddWarning(Tr(u"Выполнено с ошибками", kRunKey), 0);

        PumpWhileRunning();
        ShowItem(IDC_WIZARD_PROGRESS, SW_HIDE);
        ShowItem(IDC_WIZARD_PROGRESS_LABEL, SW_HIDE);
        ShowItem(IDC_WIZARD_COUNT, SW_HIDE);
    }
    // OnCancelProcess is asked only after a failed run. If it returns 0, or the run succeeded, or
    // there is no processor, the OK button remains as the one way to close; otherwise Back is
    // offered and OK is disabled.
    if (m_nResult != 0 || pProcessor == nullptr || pProcessor->OnCancelProcess() == 0) {
        CWnd* pCancel = GetDlgItem(IDCANCEL);
        if (pCancel != nullptr && m_btnOK.m_hWnd != nullptr) {
            CRect rc;
            pCancel->GetWindowRect(&rc);
            ScreenToClient(&rc);
            pCancel->ShowWindow(SW_HIDE);
            // The OK button takes the place of the hidden Cancel button.
            m_btnOK.MoveWindow(&rc, TRUE);
        }
        if (m_btnOK.m_hWnd != nullptr) {
            m_btnOK.SetWindowText(Tr(m_nResult != 0 ? u"Выполнено" : u"Закрыть", kRunKey));
            m_btnOK.EnableWindow(TRUE);
            m_btnOK.ShowWindow(SW_SHOW);
        }
        ShowItem(IDC_WIZARD_BACK, SW_HIDE);
    } else {
        if (m_btnOK.m_hWnd != nullptr) {
            m_btnOK.EnableWindow(FALSE);
            m_btnOK.ShowWindow(SW_SHOW);
        }
        ShowItem(IDC_WIZARD_BACK, SW_SHOW);
        if (m_btnBack.m_hWnd != nullptr)
            m_btnBack.EnableWindow(TRUE);
    }
}

void CWizardDlg::RequestCancel() {
    // Only the first request in a run counts, so the warning is logged once even if the button's
    // press and release both arrive. Execute clears the flag for the next run.
    if (m_bRunning == 0 || m_bCancelled != 0)
        return;
    m_bCancelled = 1;
    AddWarning(Tr(u"Выполнение прервано пользователем", kRunKey), 1);
}

// Handles waiting messages in the middle of the work. It returns when the queue is empty, after
// one input message, or after kMaxPumped messages.
void CWizardDlg::PumpWhileRunning() {
    HWND hCancel = nullptr;
    if (CWnd* pCancel = GetDlgItem(IDCANCEL))
        hCancel = pCancel->m_hWnd;
    for (int i = 0; i < kMaxPumped; ++i) {
        MSG msg{};
        // Looks without removing, so that WM_QUIT stays in the queue for the outer message loop.
        if (!::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE) || msg.message == WM_QUIT)
            return;
        MSG taken{};
        // PeekMessage can deliver sent messages first, so the message just seen may be gone or
        // another may match. From here on only taken counts.
        if (!::PeekMessage(&taken, msg.hwnd, msg.message, msg.message, PM_REMOVE))
            return;
        // Input is removed and dropped, so no control can react in the middle of the run. A button
        // therefore never sees its click, and a press on a visible, enabled Cancel or Escape
        // inside the wizard is recognised here instead.
        if (IsInputMessage(taken.message)) {
            const bool bOnCancel = hCancel != nullptr && taken.hwnd == hCancel &&
                                   ::IsWindowVisible(hCancel) && ::IsWindowEnabled(hCancel) &&
                                   (taken.message == WM_LBUTTONDOWN || taken.message == WM_LBUTTONUP);
            const bool bEscape = taken.message == WM_KEYDOWN && taken.wParam == VK_ESCAPE &&
                                 (taken.hwnd == m_hWnd || ::IsChild(m_hWnd, taken.hwnd));
            if (bOnCancel || bEscape)
                RequestCancel();
            return;
        }
        // Handlers run from here can re-enter the wizard while Process is active, which is why
        // OnCancel checks m_bRunning.
        platform::TranslateAndDispatch(taken);
    }
}

void CWizardDlg::AddInfoMessage(LPCWSTR pszText, int bNewLine) {
    if (m_pProcessor != nullptr)
        m_pProcessor->AddInfoMessage(pszText, bNewLine);
}

void CWizardDlg::AddWarning(LPCWSTR pszText, int bMark) {
    if (m_pProcessor != nullptr)
        m_pProcessor->AddWarning(pszText, bMark);
}

void CWizardDlg::SetInfo(LPCWSTR pszText, long nTotal) {
    // A total of -1 keeps the present range and position; any other value starts the count again.
    if (nTotal != -1)
        SetRange(static_cast<int>(nTotal), nullptr);
    AddInfoMessage(pszText, 1);
}

void CWizardDlg::SetCountText(LPCWSTR pszText) {
    if (CWnd* pCount = GetDlgItem(IDC_WIZARD_COUNT))
        pCount->SetWindowText(pszText != nullptr ? pszText : u"");
}

void CWizardDlg::SetPos(int nPos) {
    // One less, because Step adds it back: SetPos(40) stores 39 and Step makes it 40, with the
    // same display rules.
    m_nPos = nPos - 1;
    Step(nullptr, 1);
}

void* CWizardDlg::GetvBaseClass(UINT nID) {
    // Each cast picks the address of the right base part before the type is lost, so the caller
    // must cast back to CvProgress* or CWizardDlg* according to the id.
    switch (nID) {
    case vidBaseClass:
    case vidProgress:
        return static_cast<CvProgress*>(this);
    case vidWizardDlg:
        return static_cast<CWizardDlg*>(this);
    default:
        return nullptr;
    }
}

void CWizardDlg::BeginProgress(LPCWSTR pszText, int nTotal) {
    AddInfoMessage(pszText, 1);
    SetRange(nTotal, nullptr);
}

void CWizardDlg::EndProgress(LPCWSTR pszText) {
    // Continues the last history line instead of starting a new one.
    AddInfoMessage(pszText, 0);
}

void CWizardDlg::SetRange(int nTotal, LPCWSTR pszText) {
    // -1 matches no real step, so the first Step after this updates the display.
    m_nLastStep = -1;
    m_nTotal = nTotal;
    m_nPos = 0;
    CWnd* pBar = GetDlgItem(IDC_WIZARD_PROGRESS);
    m_hProgress = pBar != nullptr ? pBar->m_hWnd : nullptr;
    // The bar runs from 0 to 100 whatever the total, because PBM_SETRANGE takes only 16-bit
    // limits; Step converts to percent.
    if (m_hProgress != nullptr) {
        ::SendMessage(m_hProgress, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
        ::SendMessage(m_hProgress, PBM_SETPOS, 0, 0);
        ::SendMessage(m_hProgress, PBM_SETSTEP, 1, 0);
    }
    if (pszText != nullptr)
        AddInfoMessage(CString(u"  - ") + pszText, 1);
}

void CWizardDlg::Step(LPCWSTR pszText, int nCount) {
    if (pszText != nullptr)
        AddInfoMessage(pszText, 1);
    m_nPos += nCount;
    // With a total of 0 the count still advances, but nothing is shown, and the divisions below
    // are avoided.
    if (m_nTotal == 0)
        return;
    // The display changes once per grain. A total of 5000 gives 50, so positions 50 to 99 share
    // one update; a total of 40 gives 0, raised to 1, so single steps show; 200000 gives 2000,
    // capped at 1439.
    int nGrain = m_nTotal / 100;
    nGrain = nGrain < 1 ? 1 : (nGrain > 1439 ? 1439 : nGrain);
    if (m_nPos / nGrain == m_nLastStep)
        return;
    m_nLastStep = m_nPos / nGrain;
    // Widened before multiplying: position 30000000 times 100 would overflow an int.
    if (m_hProgress != nullptr)
        ::SendMessage(m_hProgress, PBM_SETPOS,
                      static_cast<WPARAM>(static_cast<long long>(m_nPos) * 100 / m_nTotal), 0);
    CString sCount;
    // The translated text is used as the format, so it must keep two %d, position first and total
    // second.
    sCount.Format(Tr(u"%d из %d", u"CWizardDlg::Step"), m_nPos, m_nTotal);
    SetCountText(sCount);
    // This is where a cancel is noticed during Process; steps that returned above do not pump.
    PumpWhileRunning();
}

// ---- CSimpleWizardDialog

CSimpleWizardDialog::CSimpleWizardDialog(LPCWSTR pszTitle, LPCWSTR pszSummaryPageTitle, LPCWSTR pszSummary)
    : CWizardDlg(nullptr), m_sTitle(pszTitle != nullptr ? pszTitle : u""),
      m_sSummaryPageTitle(pszSummaryPageTitle != nullptr ? pszSummaryPageTitle : u""),
      m_sSummary(pszSummary != nullptr ? pszSummary : u"") {}

// Replaces the summary gathered from the pages with the fixed text given to the constructor.
CString CSimpleWizardDialog::GetSummary(CWizardPane* pPane) {
    (void)pPane;
    return m_sSummary;
}

void CSimpleWizardDialog::OnInitPages() {
    RegisterPage(new CPreStart(m_sSummaryPageTitle));
    // The 1 hands the processor page to the wizard, whose destructor deletes it.
    SetProcessorPage(new CProcessor, 1);
}

// Passes the work back to the dialog's own Process, so a derived dialog needs no processor class.
// Without a matching wizard it returns 0, which Execute reports as a failed run.
int CSimpleWizardDialog::CProcessor::Process() {
    auto* pWizard = dynamic_cast<CSimpleWizardDialog*>(GetWizard());
    return pWizard != nullptr ? pWizard->Process() : 0;
}
