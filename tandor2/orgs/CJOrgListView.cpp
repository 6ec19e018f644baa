/*
 * Lists the organisations and decides what may be done with the selected row. ROWID 0 is the own
 * organisation, which can be described but not removed; rows above 0 can be removed but not edited
 * here. The list passes its record commands and the period closing to the view, whose
 * CanProcessCommand applies these rules and whose ProcessCommand opens the matching form or
 * wizard. The first question about adding a record also starts a check that the own organisation
 * has been described.
 */
#include "tandor2/orgs/CJOrgListView.h"

#include "dbcore/sqlaccess/SQLHelpers.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/DataExchange.h"
#include "pelmarlib/dbmodel/CxExecuter.h"
#include "pelmarlib/forms/CxSelWindow.h"
#include "platform/afx/CDocument.h"
#include "platform/afx/CMenu.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/WinApi.h"
#include "tandor2/database/DataDictionary.h"
#include "tandor2/orgs/CClosePeriodWizard.h"
#include "tandor2/orgs/COrgInfoView.h"
#include "tandor2/orgs/CRemoveOrgWizard.h"
#include "tandor2/shell/CJFrame.h"

#include <iterator>

IMPLEMENT_DYNCREATE(CJOrgListView, CxFormViewList)

namespace {

const DLGITEMTEMPLATE kItems[] = {
    {u"STATIC", u"", IDC_ORGLIST_LIST, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, 0, 7, 7, 172, 81},
};
const DLGTEMPLATE kTemplate{
    WS_CHILD | DS_CONTROL | DS_SETFONT, 0, 0, 0, 186, 95, u"", u"MS Shell Dlg", 8, kItems, std::size(kItems)};
const platform::DialogRegistration s_template(u"tandor2", platform::ResourceModuleKind::Program, IDD_ORGLIST,
                                              kTemplate);

// Before the application object exists the source text itself is returned, so callers get a usable
// text either way.
CString Tr(LPCWSTR pszText, LPCWSTR pszKey) {
    return g_pThisAPP != nullptr ? CString(g_pThisAPP->TranslateString(pszText, pszKey, TRUE))
                                 : CString(pszText);
}

// Posted by LookForOwnOrganisation and taken up in WindowProc. The value is 1024 + 7316 = 8340,
// within the range from WM_USER to 0x7FFF that a window class may use for itself, and no other
// message of this window may share it.
constexpr UINT WM_ORGLIST_OWNINFO = WM_USER + 7316;

CString IntText(long n) {
    CString s;
    s.Format(u"%d", static_cast<int>(n));
    return s;
}

} // namespace

// ---- the list

void CJOrgListView::CxSQLListCtrlEditThis::OnCreateContextMenuBefore(CMenu* pMenu, int& nCount, CWnd* pWnd) {
    // The item is added only to the list's own menu, and before the base call, so the base
    // receives the menu with the item in it.
    if (pMenu != nullptr && pWnd == this) {
        CString text;
        if (!text.LoadString(ID_ORGLIST_CLOSEPERIOD))
            text = u"Закрыть период";
        pMenu->AppendMenu(MF_STRING, ID_ORGLIST_CLOSEPERIOD, Tr(text, nullptr));
        nCount = 1;
    }
    CxSQLListCtrlEdit::OnCreateContextMenuBefore(pMenu, nCount, pWnd);
}

// For these commands the view's answer is final, even when it is null. Falling through to the
// list's own handling would offer editing for a subordinate's row, which the view refuses.
CCoWnd* CJOrgListView::CxSQLListCtrlEditThis::CanProcessCommand(UINT nID) {
    if (m_pView != nullptr && IsViewCommand(nID))
        return m_pView->CanProcessCommand(nID);
    return CxSQLListCtrlEdit::CanProcessCommand(nID);
}

void CJOrgListView::CxSQLListCtrlEditThis::ProcessCommand(UINT nID) {
    if (m_pView != nullptr && IsViewCommand(nID)) {
        m_pView->ProcessCommand(nID);
        return;
    }
    CxSQLListCtrlEdit::ProcessCommand(nID);
}

// ---- the view

CJOrgListView::CJOrgListView() : CxFormViewList(IDD_ORGLIST) {
    SetStateVariableName(u"OrgList");
    m_list.SetView(this);
}

CJOrgListView::~CJOrgListView() = default;

CBaseClass* CJOrgListView::GetListSelWindow() {
    return static_cast<CxSelWindow*>(&m_list);
}

// The commands that the list leaves to the view, asked by both its CanProcessCommand and its
// ProcessCommand so that the two cannot disagree. A new command meant for the view from the list's
// menu has to be added here too.
bool CJOrgListView::IsViewCommand(UINT nID) {
    switch (nID) {
    case eaChangeRecord:
    case eaSelectRecord:
    case eaAddRecord:
    case eaRemoveRecord:
    case ID_ORGLIST_CLOSEPERIOD:
        return true;
    default:
        return false;
    }
}

// The callers read 0 as the own organisation, a positive key as a subordinate one, and a negative
// key as nothing to act on, which is also the answer before the list has a window.
long CJOrgListView::SelectedKey() {
    return m_list.m_hWnd != nullptr ? m_list.IMGetSelectedID() : -1;
}

CCoWnd* CJOrgListView::CanProcessCommand(UINT nID) {
    const long nKey = SelectedKey();
    switch (nID) {
    case eaChangeRecord:
    case eaSelectRecord:
        return nKey == 0 ? this : nullptr;
    case eaRemoveRecord:
        return nKey > 0 ? this : nullptr;
    // Adding is refused, but the question itself serves as the moment to check for the own
    // organisation.
    case eaAddRecord:
        LookForOwnOrganisation();
        return nullptr;
    case ID_ORGLIST_CLOSEPERIOD:
    case ID_JOURNAL_SEARCH_PANEL:
        return this;
    default:
        return CxFormViewList::CanProcessCommand(nID);
    }
}

void CJOrgListView::ProcessCommand(UINT nID) {
    switch (nID) {
    case eaChangeRecord:
    case eaSelectRecord:
    case eaAddRecord:
        // No key is passed, since the form is the own organisation's. The selection is not tested
        // again here: changing and selecting rely on CanProcessCommand having allowed them for row
        // 0 only.
        COrgInfoView::ShowModal(this);
        return;
    case eaRemoveRecord:
        RemoveSelected();
        return;
    case ID_ORGLIST_CLOSEPERIOD: {
        // With key 0 or -1 the wizard starts with all organisations chosen.
        CClosePeriodWizard wizard(SelectedKey());
        wizard.DoModal();
        return;
    }
    default:
        CxFormViewList::ProcessCommand(nID);
    }
}

void CJOrgListView::LookForOwnOrganisation() {
    if (!m_bLookForOwn)
        return;
    // Cleared before the query, so the check runs once for this view however it ends. A failed
    // query or a missing table object counts as not found.
    m_bLookForOwn = false;
    bool bFound = false;
    if (g_pTableOrgInf != nullptr) {
        CxExecuter select(g_pTableOrgInf);
        select.ASel(u"1");
        select.AWhereField(g_pTableOrgInf->m_pROWID, LONG{0}, u"AND");
        // A new database holds the own row without a code: its information is still missing.
        select.AWhere(u"TRIM(cOrgID)<>''", u"AND");
        bFound = select.ExecSelect() && select.FetchRow(-1);
    }
    // The user describes the own organisation before anything else.
    if (!bFound && m_hWnd != nullptr)
        PostMessage(WM_ORGLIST_OWNINFO, 0, 0);
}

LRESULT CJOrgListView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ORGLIST_OWNINFO) {
        COrgInfoView::ShowModal(this);
        return 0;
    }
    return CxFormViewList::WindowProc(message, wParam, lParam);
}

// The row is read again from the database, so a row deleted meanwhile opens no wizard, and the
// wizard gets the stored code along with the key.
void CJOrgListView::RemoveSelected() {
    const long nKey = SelectedKey();
    if (nKey < 0 || g_pTableOrgInf == nullptr)
        return;
    CxResult row = SQL_Select(g_pTableOrgInf, u"ROWID=" + IntText(nKey), u"ROWID,cOrgID");
    // The own organisation is never removed.
    if (!row.isValid() || !row.FetchRow(-1) || row.LFieldValue(LONG{0}) == 0)
        return;
    CRemoveOrgWizard wizard(row.LFieldValue(LONG{0}), row.SFieldValue(LONG{1}));
    wizard.DoModal();
}

// The list is tied to its placeholder before its columns are declared, both only when loading. One
// of the columns is the closing code that CClosePeriodWizard stores.
void CJOrgListView::DoDataExchange(CDataExchange* pDX) {
    CxFormViewList::DoDataExchange(pDX);
    if (pDX->m_bSaveAndValidate)
        return;
    DDX(pDX, IDC_ORGLIST_LIST, m_list);
    CxTable_OrgInf* t = g_pTableOrgInf;
    if (t == nullptr)
        return;
    m_list.Begin(t, u"CJOrgListView");
    for (CxField* pField : {t->m_pcOrgID, t->m_pcOrgName, t->m_pcPrjName, t->m_pcCity, t->m_pcRegion,
                            t->m_pcSogName, t->m_pdLastLoadDate, t->m_pdLastReportDate, t->m_pcCloseCode})
        m_list.RegisterField(pField);
    m_list.End(nullptr, 0);
}

void CJOrgListView::OnInitialSetTitle(CDocument* pDoc) {
    if (pDoc != nullptr)
        pDoc->SetTitle(Tr(u"Организации", u"CJOrgListView::OnInitialSetTitle"));
}

void CJOrgListView::OnFloatingInit(UINT nFlag) {
    // Registered in the pass with flag 0 alone, ahead of the base call for that pass.
    if (nFlag == 0)
        RegisterFloatCtrl(new CFloatingCtrl(IDC_ORGLIST_LIST, 15));
    CxFormViewList::OnFloatingInit(nFlag);
}
