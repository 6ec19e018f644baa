/*
 * Lists a client's visits, opens the statement a visit belongs to, and takes new visits on pages
 * under the list. The list fills the tab until the first page is added; then a splitter holds the
 * list above the strip of pages. Saving has two steps: OnApply writes the pages and notes them in
 * m_written, and OnCardSaved removes those pages once the save is committed, or OnApplyCancel
 * forgets them. The list takes its client filter from the tab and passes the command for adding a
 * visit back to it.
 */
#include "tandor2/clients/CDClientsVisits.h"

#include <iterator>
#include <utility>

#include "dbcore/sqlforms/CxSQLEditForm.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/DataExchange.h"
#include "pelmarlib/dbmodel/CxExecuter.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/WinApi.h"
#include "tandor2/database/DataDictionary.h"
#include "tandor2/clients/CDClientsVisitsAdd.h"
#include "tandor2/statements/CDDiary.h"

IMPLEMENT_DYNCREATE(CDClientsVisits, CDClientsTabBase)

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
// The place and the strip lack WS_VISIBLE. The place only marks the area that its sizing window
// fills, and the strip stays hidden until there is a page to show.
const DLGITEMTEMPLATE kItems[] = {
    {u"STATIC", u"Список визитов:", 0xFFFF, kChild, 0, 6, 4, 200, 8},
    // The place under the label: the list alone, or the splitter of the list and the pages.
    {u"STATIC", u"", IDC_CLIENT_VISITS_PLACE, WS_CHILD, 0, 6, 14, 288, 112},
    {u"STATIC", u"", IDC_CLIENT_VISITS_LIST, kChild | WS_BORDER | WS_TABSTOP, 0, 6, 14, 288, 110},
    {u"SysTabControl32", u"", IDC_CLIENT_VISITS_TABS, WS_CHILD | WS_TABSTOP, 0, 6, 112, 288, 14},
};
const DLGTEMPLATE kTemplate{.style = WS_CHILD | DS_CONTROL | DS_SETFONT,
                            .exStyle = 0,
                            .x = 0,
                            .y = 0,
                            .cx = 300,
                            .cy = 130,
                            .caption = u"",
                            .fontName = u"MS Shell Dlg",
                            .pointSize = 8,
                            .items = kItems,
                            .itemCount = std::size(kItems)};
const platform::DialogRegistration s_template(u"tandor2", platform::ResourceModuleKind::Program,
                                              IDD_CLIENT_VISITS, kTemplate);

// Handled exactly like eaChangeRecord: both open the statement of the selected line.
constexpr UINT kSelectCommand = 5619;
constexpr UINT kExportCommand = 5620;
constexpr UINT kAddPageCommand = 5171;

// Without an application object the text comes back untranslated.
LPCWSTR Tr(LPCWSTR pszText, LPCWSTR pszKey) {
    return g_pThisAPP != nullptr ? g_pThisAPP->TranslateString(pszText, pszKey, TRUE) : pszText;
}

} // namespace

// ---- the list

LONG CDClientsVisits::CxSQLListCtrlThis::StatementOf(LONG nLineID) {
    // Finds the statement through the database on each call. A missing connection, table or row
    // gives -1, so callers have to check for a value above 0.
    CxSQL* pSQL = CxSQL::GetAppConnection();
    CxTable_DailyVisits* V = g_pTableDailyVisits;
    if (pSQL == nullptr || V == nullptr)
        return -1;
    CxResult row = pSQL->QueryEx(u"SELECT nReportID FROM %s WHERE ROWID=%d", V->GetTableName().GetString(),
                                 static_cast<int>(nLineID));
    return row.isValid() && row.FetchRow(0) ? row.LFieldValue(static_cast<LONG>(0)) : -1;
}

// Builds the list anew in one of two forms. The statement view groups by nReportID, so three lines
// of one statement show as one row; the other view shows date, material and count for each line.
void CDClientsVisits::CxSQLListCtrlThis::BuildView(int bStatementView) {
    CxTable_DailyVisits* V = g_pTableDailyVisits;
    if (V == nullptr)
        return;
    // Remembered so that the grouping command can switch to the other view and a rebuild after
    // saving can keep the current one.
    m_bStatementView = bStatementView;
    Begin(V, u"CDClientsVisits");
    if (bStatementView) {
        for (CxField* pField : {V->m_pROWID, V->m_pWorkplaceName, V->m_pWorker1Name, V->m_pWorker2Name,
                                V->m_pWorker3Name, V->m_pReportDate})
            RegisterField(pField);
        AddGroupBy(V->m_pnReportID);
    } else {
        for (CxField* pField : {V->m_pReportDate, V->m_pMaterialName, V->m_pCountOrService})
            RegisterField(pField);
    }
    // The tab itself is the filter: its OnApplyFilter supplies the condition that limits the rows
    // to the client.
    AddFilter(m_pTab, 0);
    End(nullptr, 0);
    // The editor works on whole statements while the rows are visit lines, which is why
    // AllocateDXRecord has to translate the id.
    SetDXEditorClass(&CDDiary::CreateDXForm_CDDiary);
}

CCoWnd* CDClientsVisits::CxSQLListCtrlThis::CanProcessCommand(UINT nID) {
    if (nID == ID_SQLLIST_GROUPING || nID == kExportCommand)
        return this;
    // The tab's own item on the list's menu: offered while the tab takes it.
    if (nID == kAddPageCommand)
        return m_pTab->CanProcessCommand(nID);
    // Opening needs a selected row, and an id of 0 or below counts as none.
    if (nID == eaChangeRecord || nID == kSelectCommand)
        return IMGetSelectedID() > 0 ? this : nullptr;
    return nullptr;
}

void CDClientsVisits::CxSQLListCtrlThis::ProcessCommand(UINT nID) {
    if (nID == ID_SQLLIST_GROUPING) {
        BuildView(m_bStatementView ? 0 : 1);
        return;
    }
    if (nID == kExportCommand) {
        CxSQLListCtrlEdit::ProcessCommand(nID);
        return;
    }
    if (nID != eaChangeRecord && nID != kSelectCommand)
        return;
    // Selection and access are checked here too, so the method does not depend on
    // CanProcessCommand having been asked first.
    const LONG nLine = IMGetSelectedID();
    if (nLine <= 0 || g_pTableDailyReport == nullptr || !CheckEditAccess(GetAccessObject(), eaChangeRecord))
        return;
    // Keyed by the statement, so the lines of one statement share its open form.
    const LONG nStatement = StatementOf(nLine);
    if (nStatement <= 0) {
        CDXListSQL::AllocateDXRecord(g_pTableDailyReport->GetTableName(), nStatement); // reports the failure
        return;
    }
    // Opens the record under the statement's table and id, not under those of the visit line.
    OpenDXEditForm(eaChangeRecord, g_pTableDailyReport->GetTableName(), nStatement, nullptr);
}

// A request for a row of the visits table is turned into one for its statement, as the editor
// expects. Requests for other tables pass through unchanged. The null test on pszTable must stay
// ahead of the comparison that reads it.
CDXRecord* CDClientsVisits::CxSQLListCtrlThis::AllocateDXRecord(LPCTSTR pszTable, LONG nRowID) {
    if (g_pTableDailyVisits != nullptr && g_pTableDailyReport != nullptr && pszTable != nullptr &&
        CString(pszTable) == g_pTableDailyVisits->GetTableName())
        return CDXListSQL::AllocateDXRecord(g_pTableDailyReport->GetTableName(), StatementOf(nRowID));
    return CDXListSQL::AllocateDXRecord(pszTable, nRowID);
}

// Once the base class has done its part, a diary form is pointed at this card's client. Forms of
// another type are left as they are.
void CDClientsVisits::CxSQLListCtrlThis::OnBeforeReleaseDXForm(CDXForm* pForm) {
    CxSQLListCtrlEdit::OnBeforeReleaseDXForm(pForm);
    if (auto* pDiary = dynamic_cast<CDDiary*>(pForm))
        pDiary->SelectClient(m_pTab->GetClientID());
}

void CDClientsVisits::CxSQLListCtrlThis::OnCreateContextMenuBefore(CMenu* pMenu, int& bHasItems,
                                                                   CWnd* pSource) {
    // The base class adds its items first, so bHasItems already tells the tab whether a separator
    // is needed.
    CxSQLListCtrlEdit::OnCreateContextMenuBefore(pMenu, bHasItems, pSource);
    m_pTab->OnCreateContextMenuBefore(pMenu, bHasItems, pSource);
}

int CDClientsVisits::CxSQLListCtrlThis::OnProcessContextMenuCommand(UINT nID, CWnd* pSource) {
    if (nID == kAddPageCommand)
        return m_pTab->OnProcessContextMenuCommand(nID, pSource);
    return CxSQLListCtrlEdit::OnProcessContextMenuCommand(nID, pSource);
}

// ---- the tab

CDClientsVisits::CDClientsVisits() : CDClientsTabBase(IDD_CLIENT_VISITS) {
    SetStateVariableName(u"Visits");
}

CDClientsVisits::~CDClientsVisits() = default;

CxTable* CDClientsVisits::GetTable() {
    return g_pTableDailyVisits;
}

// The column must be registered with the executer, and the text that returns is used in the
// condition; for client 57 it ends in "=57". The client id is read at each call, so a rebuild
// after a new client is saved uses the id the card has by then.
CString CDClientsVisits::OnApplyFilter(CxExecuter* pExecuter, int) {
    if (pExecuter == nullptr || g_pTableDailyVisits == nullptr)
        return CString();
    CString condition;
    condition.Format(u"%s=%d", pExecuter->RegisterField(g_pTableDailyVisits->m_pnClientID).GetString(),
                     GetClientID());
    return condition;
}

CCoWnd* CDClientsVisits::CanProcessCommand(UINT nID) {
    // A card opened only to look at adds no visits.
    if (nID == kAddPageCommand)
        return isReadOnly() ? nullptr : this;
    return CDClientsTabBase::CanProcessCommand(nID);
}

void CDClientsVisits::ProcessCommand(UINT nID) {
    if (nID == kAddPageCommand) {
        AddVisitPage();
        return;
    }
    CDClientsTabBase::ProcessCommand(nID);
}

// A read-only card gets no extra item. Otherwise the separator is added only below existing items,
// and bHasItems is set because the menu now has at least one.
void CDClientsVisits::OnCreateContextMenuBefore(CMenu* pMenu, int& bHasItems, CWnd* pSource) {
    CDClientsTabBase::OnCreateContextMenuBefore(pMenu, bHasItems, pSource);
    if (pMenu == nullptr || isReadOnly())
        return;
    if (bHasItems)
        pMenu->AppendMenu(MF_SEPARATOR);
    pMenu->AppendMenu(MF_STRING, kAddPageCommand,
                      Tr(u"Добавить визит", u"CDClientsVisits::OnCreateContextMenuBefore"));
    bHasItems = 1;
}

int CDClientsVisits::OnProcessContextMenuCommand(UINT nID, CWnd* pSource) {
    if (nID == kAddPageCommand) {
        AddVisitPage();
        return 1;
    }
    return CDClientsTabBase::OnProcessContextMenuCommand(nID, pSource);
}

// Returns the new page, or null when the strip has no window yet or the card is read-only. The
// menu and the command both come through here, so this check covers either way in.
CDClientsVisitsAdd* CDClientsVisits::AddVisitPage() {
    // A card opened only to look at writes no visits either.
    if (m_tab.GetSafeHwnd() == nullptr || isReadOnly())
        return nullptr;
    SplitForPages();
    auto* pPage = new CDClientsVisitsAdd;
    pPage->SetTabStrip(&m_tab);
    // The date given here is a provisional title, which Retitle replaces below.
    const int nTab = m_tab.AddTab(COleDateTime::GetCurrentTime().Format(VAR_DATEVALUEONLY), pPage, 1);
    m_tab.SetCurSel(nTab);
    // In the user's short date format, as the page's own date field shows it.
    pPage->Retitle();
    return pPage;
}

// Does nothing when the splitter already exists, so it can be called for every new page.
void CDClientsVisits::SplitForPages() {
    if (m_pSplitter != nullptr || m_place.GetSafeHwnd() == nullptr)
        return;
    // The list gets a third of the height and the strip the remainder. At 301 pixels that is 100
    // and 201; subtracting instead of taking two thirds loses no pixel to rounding.
    CRect place;
    m_place.GetWindowRect(&place);
    auto pSplitter = std::make_unique<CxSplitterWnd>();
    if (!pSplitter->CreateStatic(this, 2, 1))
        return;
    // The sizes the panes take when no split was kept yet: the panes' own, at attaching.
    m_list.SetWindowPos(nullptr, 0, 0, place.Width(), place.Height() / 3, SWP_NOMOVE | SWP_NOZORDER);
    m_tab.SetWindowPos(nullptr, 0, 0, place.Width(), place.Height() - place.Height() / 3,
                       SWP_NOMOVE | SWP_NOZORDER);
    m_tab.ShowWindow(SW_SHOW);
    pSplitter->AttachWnd(0, 0, &m_list);
    pSplitter->AttachWnd(1, 0, &m_tab);
    // The member is set only after both panes are attached. If CreateStatic fails it stays null,
    // and the list remains the only sizing window.
    m_pSplitter = std::move(pSplitter);
    // Over the place, and the kept split restored.
    m_place.SetSizingWindow(m_pSplitter.get());
    m_pSplitter->RecalcLayout();
}

void CDClientsVisits::Unsplit() {
    if (m_pSplitter == nullptr)
        return;
    // The list and the strip come back under the tab, with their own ids, before the splitter goes.
    for (const auto& [pWnd, nID] : {std::pair<CWnd*, UINT>{&m_list, IDC_CLIENT_VISITS_LIST},
                                    std::pair<CWnd*, UINT>{&m_tab, IDC_CLIENT_VISITS_TABS}}) {
        // Windows destroys child windows together with their parent, so both must be moved out
        // before DestroyWindow is called on the splitter.
        pWnd->SetParent(this);
        pWnd->SetDlgCtrlID(static_cast<int>(nID));
        if (CCoWnd* pCo = CoWndOf(pWnd))
            pCo->SetCoParent(this);
    }
    m_tab.ShowWindow(SW_HIDE);
    // The place was given a plain pointer to the splitter and must be turned back to the list
    // before that object is deleted.
    m_place.SetSizingWindow(&m_list);
    m_pSplitter->DestroyWindow();
    m_pSplitter.reset();
}

// Writes the pages from left to right and stops at the first that fails, showing it to the user.
// If the second of three fails, the first is already noted in m_written and the third has not been
// tried. The list is cleared at the start so that an earlier attempt leaves nothing behind.
int CDClientsVisits::OnApply() {
    m_written.clear();
    for (int i = 0; i < m_tab.GetItemCount(); ++i) {
        auto* pPage = dynamic_cast<CDClientsVisitsAdd*>(m_tab.GetTab(i));
        if (pPage == nullptr)
            continue;
        if (!pPage->ApplyVisits(GetClientID())) {
            m_tab.SetCurSel(i);
            return 0;
        }
        m_written.push_back(pPage);
    }
    return 1;
}

// Only the notes are dropped. The pages stay open with what was entered and are written again at
// the next attempt.
void CDClientsVisits::OnApplyCancel() {
    m_written.clear();
}

void CDClientsVisits::OnCardSaved(int bCommitted) {
    std::vector<CDClientsVisitsAdd*> written;
    // Takes the notes out before anything else, so m_written is empty whichever way the method
    // ends.
    written.swap(m_written);
    if (!bCommitted || written.empty())
        return;
    // Removing a tab shifts the ones after it, so each page is looked up again by its pointer and
    // not by a remembered index.
    for (CDClientsVisitsAdd* pPage : written)
        if (const int nTab = m_tab.FindTab(pPage); nTab >= 0)
            m_tab.RemoveTab(nTab);
    // A page that was not part of this save keeps the splitter in place.
    if (m_tab.GetItemCount() == 0)
        Unsplit();
    // The visits just written, under a client the save may just have inserted.
    m_list.BuildView(m_list.IsStatementView());
}

// The controls are bound once, on the first loading pass. Saving needs nothing here because
// OnApply writes the pages.
void CDClientsVisits::DoDataExchange(CDataExchange* pDX) {
    CDClientsTabBase::DoDataExchange(pDX);
    if (pDX->m_bSaveAndValidate || m_bLoaded)
        return;
    m_bLoaded = 1;
    DDX(pDX, IDC_CLIENT_VISITS_LIST, m_list);
    DDX_Control(pDX, static_cast<int>(IDC_CLIENT_VISITS_PLACE), m_place);
    DDX_Control(pDX, static_cast<int>(IDC_CLIENT_VISITS_TABS), m_tab);
    m_tab.ShowWindow(SW_HIDE);
    m_place.SetSizingWindow(&m_list);
    // Comes after the list is bound to its window, and starts with the statement view.
    m_list.BuildView(1);
}

// Only the place is registered for resizing; the list or the splitter follows as its sizing
// window. The base class is called for every flag.
void CDClientsVisits::OnFloatingInit(UINT nFlag) {
    if (nFlag == 0)
        RegisterFloatCtrl(new CFloatingCtrl(IDC_CLIENT_VISITS_PLACE, 15));
    CDClientsTabBase::OnFloatingInit(nFlag);
}
