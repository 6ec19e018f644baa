#include "tandor2/clients/CDClientsVisits.h"

#include <algorithm>
#include <iterator>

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
const DLGITEMTEMPLATE kItems[] = {
    {u"STATIC", u"", IDC_CLIENT_VISITS_PLACE, WS_CHILD, 0, 0, 0, 300, 130},
    {u"STATIC", u"Список визитов:", 0xFFFF, kChild, 0, 6, 4, 200, 8},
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
const platform::DialogRegistration s_template(u"tandor2", platform::ResourceModuleKind::Program, IDD_CLIENT_VISITS,
                                              kTemplate);

constexpr UINT kSelectCommand = 5619;
constexpr UINT kExportCommand = 5620;
constexpr UINT kAddPageCommand = 5171;

LPCWSTR Tr(LPCWSTR pszText, LPCWSTR pszKey) {
    return g_pThisAPP != nullptr ? g_pThisAPP->TranslateString(pszText, pszKey, TRUE) : pszText;
}

} // namespace

// ---- the list

LONG CDClientsVisits::CxSQLListCtrlThis::StatementOf(LONG nLineID) {
    CxSQL* pSQL = CxSQL::GetAppConnection();
    CxTable_DailyVisits* V = g_pTableDailyVisits;
    if (pSQL == nullptr || V == nullptr)
        return -1;
    CxResult row = pSQL->QueryEx(u"SELECT nReportID FROM %s WHERE ROWID=%d", V->GetTableName().GetString(),
                                 static_cast<int>(nLineID));
    return row.isValid() && row.FetchRow(0) ? row.LFieldValue(static_cast<LONG>(0)) : -1;
}

void CDClientsVisits::CxSQLListCtrlThis::BuildView(int bStatementView) {
    CxTable_DailyVisits* V = g_pTableDailyVisits;
    if (V == nullptr)
        return;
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
    AddFilter(m_pTab, 0);
    End();
    SetDXEditorClass(&CDDiary::CreateDXForm_CDDiary);
}

CCoWnd* CDClientsVisits::CxSQLListCtrlThis::CanProcessCommand(UINT nID) {
    if (nID == ID_SQLLIST_GROUPING || nID == kExportCommand)
        return this;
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
    const LONG nLine = IMGetSelectedID();
    if (nLine <= 0 || g_pTableDailyReport == nullptr || !CheckEditAccess(GetAccessObject(), eaChangeRecord))
        return;
    // Keyed by the statement, so the lines of one statement share its open form.
    const LONG nStatement = StatementOf(nLine);
    if (nStatement <= 0) {
        CDXListSQL::AllocateDXRecord(g_pTableDailyReport->GetTableName(), nStatement); // reports the failure
        return;
    }
    OpenDXEditForm(eaChangeRecord, g_pTableDailyReport->GetTableName(), nStatement, nullptr);
}

CDXRecord* CDClientsVisits::CxSQLListCtrlThis::AllocateDXRecord(LPCTSTR pszTable, LONG nRowID) {
    if (g_pTableDailyVisits != nullptr && g_pTableDailyReport != nullptr && pszTable != nullptr &&
        CString(pszTable) == g_pTableDailyVisits->GetTableName())
        return CDXListSQL::AllocateDXRecord(g_pTableDailyReport->GetTableName(), StatementOf(nRowID));
    return CDXListSQL::AllocateDXRecord(pszTable, nRowID);
}

void CDClientsVisits::CxSQLListCtrlThis::OnBeforeReleaseDXForm(CDXForm* pForm) {
    CxSQLListCtrlEdit::OnBeforeReleaseDXForm(pForm);
    if (auto* pDiary = dynamic_cast<CDDiary*>(pForm))
        pDiary->SelectClient(m_pTab->GetClientID());
}

void CDClientsVisits::CxSQLListCtrlThis::OnCreateContextMenuBefore(CMenu* pMenu, int& bHasItems, CWnd* pSource) {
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

CString CDClientsVisits::OnApplyFilter(CxExecuter* pExecuter, int) {
    if (pExecuter == nullptr || g_pTableDailyVisits == nullptr)
        return CString();
    CString condition;
    condition.Format(u"%s=%d", pExecuter->RegisterField(g_pTableDailyVisits->m_pnClientID).GetString(),
                     GetClientID());
    return condition;
}

CCoWnd* CDClientsVisits::CanProcessCommand(UINT nID) {
    if (nID == kAddPageCommand)
        return this;
    return CDClientsTabBase::CanProcessCommand(nID);
}

void CDClientsVisits::ProcessCommand(UINT nID) {
    if (nID == kAddPageCommand) {
        AddVisitPage();
        return;
    }
    CDClientsTabBase::ProcessCommand(nID);
}

void CDClientsVisits::OnCreateContextMenuBefore(CMenu* pMenu, int& bHasItems, CWnd* pSource) {
    CDClientsTabBase::OnCreateContextMenuBefore(pMenu, bHasItems, pSource);
    if (pMenu == nullptr || isReadOnly())
        return;
    if (bHasItems)
        pMenu->AppendMenu(MF_SEPARATOR);
    pMenu->AppendMenu(MF_STRING, kAddPageCommand, Tr(u"Добавить визит", u"CDClientsVisits::OnCreateContextMenuBefore"));
    bHasItems = 1;
}

int CDClientsVisits::OnProcessContextMenuCommand(UINT nID, CWnd* pSource) {
    if (nID == kAddPageCommand) {
        AddVisitPage();
        return 1;
    }
    return CDClientsTabBase::OnProcessContextMenuCommand(nID, pSource);
}

CDClientsVisitsAdd* CDClientsVisits::AddVisitPage() {
    // A card opened only to look at writes no visits either.
    if (m_tab.GetSafeHwnd() == nullptr || isReadOnly())
        return nullptr;
    auto* pPage = new CDClientsVisitsAdd;
    pPage->SetTabStrip(&m_tab);
    const int nTab = m_tab.AddTab(COleDateTime::GetCurrentTime().Format(VAR_DATEVALUEONLY), pPage, 1);
    m_tab.ShowWindow(SW_SHOW);
    m_tab.SetCurSel(nTab);
    LayoutPages();
    // In the user's short date format, as the page's own date field shows it.
    pPage->Retitle();
    return pPage;
}

void CDClientsVisits::LayoutPages() {
    if (m_tab.GetSafeHwnd() == nullptr || m_tab.GetItemCount() == 0 || !m_tab.IsWindowVisible())
        return;
    CWnd* pList = GetDlgItem(IDC_CLIENT_VISITS_LIST);
    if (pList == nullptr)
        return;
    CRect client, list;
    GetClientRect(&client);
    pList->GetWindowRect(&list);
    ScreenToClient(&list);
    // The list keeps a third of the height below its label, the pages the rest.
    const int nSplit = list.top + (client.bottom - list.top) / 3;
    pList->MoveWindow(list.left, list.top, client.right - 2 * list.left, nSplit - list.top);
    m_tab.MoveWindow(list.left, nSplit + 4, client.right - 2 * list.left, client.bottom - nSplit - 8);
}

LRESULT CDClientsVisits::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const LRESULT nResult = CDClientsTabBase::WindowProc(message, wParam, lParam);
    if (message == WM_SIZE)
        LayoutPages();
    return nResult;
}

int CDClientsVisits::OnApply() {
    m_appliedNow.clear();
    for (int i = 0; i < m_tab.GetItemCount(); ++i) {
        auto* pPage = dynamic_cast<CDClientsVisitsAdd*>(m_tab.GetTab(i));
        if (pPage == nullptr || std::find(m_applied.begin(), m_applied.end(), pPage) != m_applied.end())
            continue;
        if (!pPage->ApplyVisits(GetClientID())) {
            m_tab.SetCurSel(i);
            return 0;
        }
        m_applied.push_back(pPage);
        m_appliedNow.push_back(pPage);
    }
    return 1;
}

void CDClientsVisits::OnApplyCancel() {
    for (CDClientsVisitsAdd* pPage : m_appliedNow)
        m_applied.erase(std::find(m_applied.begin(), m_applied.end(), pPage));
    m_appliedNow.clear();
}

void CDClientsVisits::DoDataExchange(CDataExchange* pDX) {
    CDClientsTabBase::DoDataExchange(pDX);
    if (pDX->m_bSaveAndValidate || m_bLoaded)
        return;
    m_bLoaded = 1;
    DDX(pDX, IDC_CLIENT_VISITS_LIST, m_list);
    DDX_Control(pDX, static_cast<int>(IDC_CLIENT_VISITS_TABS), m_tab);
    m_tab.ShowWindow(SW_HIDE);
    m_list.BuildView(1);
}

void CDClientsVisits::OnFloatingInit(UINT nFlag) {
    if (nFlag == 0)
        RegisterFloatCtrl(new CFloatingCtrl(IDC_CLIENT_VISITS_LIST, 15));
    CDClientsTabBase::OnFloatingInit(nFlag);
}
