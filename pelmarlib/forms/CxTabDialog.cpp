/*
 * Keeps a dialog's information bar in step with the current page of its tab control. Loading data
 * exchange binds m_tab and reads the window text into m_sCaption; UpdateInfoBar then combines
 * both, once after initialization and again on tab notifications. Both AddTab overloads check the
 * class set by ShowOnly before handing the page to m_tab.
 */
#include "pelmarlib/forms/CxTabDialog.h"

#include "platform/afx/CDialog.h"

IMPLEMENT_DYNAMIC(CxTabDialog, CxDialog)

BEGIN_MESSAGE_MAP(CxTabDialog, CxDialog)
ON_NOTIFY(tcnSelChanged, kIdDialogTab, &CxTabDialog::OnTabSelChanged)
ON_NOTIFY(tcnReloaded, kIdDialogTab, &CxTabDialog::OnTabSelChanged)
END_MESSAGE_MAP()

CxTabDialog::CxTabDialog(LPCWSTR pszTemplateName, CWnd* pParent) : CxDialog(pszTemplateName, pParent) {}

CxTabDialog::CxTabDialog(UINT nIDTemplate, CWnd* pParent) : CxDialog(nIDTemplate, pParent) {}

int CxTabDialog::AddTab(LPCWSTR pszCaption, CRuntimeClass* pClass, UINT nIconID) {
    // Classes are compared by pointer, so a class derived from m_pOnlyClass is refused too.
    if (m_pOnlyClass != nullptr && pClass != m_pOnlyClass)
        return -1;
    return m_tab.AddTab(pszCaption, pClass, nIconID);
}

int CxTabDialog::AddTab(LPCWSTR pszCaption, CCoWnd* pPage, int bOwned, UINT nIconID) {
    if (m_pOnlyClass != nullptr) {
        CWnd* pWnd = pPage != nullptr ? pPage->GetWnd() : nullptr;
        if (pWnd == nullptr || pWnd->GetRuntimeClass() != m_pOnlyClass) {
            // The page was handed over: a refused one must not leak.
            if (bOwned != 0)
                delete pWnd;
            return -1;
        }
    }
    return m_tab.AddTab(pszCaption, pPage, bOwned, nIconID, 1);
}

void CxTabDialog::DoDataExchange(CDataExchange* pDX) {
    CxDialog::DoDataExchange(pDX);
    DDX_Control(pDX, static_cast<int>(kIdDialogTab), m_tab);
    if (!pDX->m_bSaveAndValidate)
        GetWindowText(m_sCaption);
}

BOOL CxTabDialog::OnInitDialog() {
    CxDialog::OnInitDialog();
    // Must follow the base call, whose data exchange binds m_tab and fills m_sCaption.
    UpdateInfoBar();
    return TRUE;
}

void CxTabDialog::OnTabSelChanged(NMHDR*, LRESULT* pResult) {
    UpdateInfoBar();
    if (pResult != nullptr)
        *pResult = 0;
}

void CxTabDialog::UpdateInfoBar() {
    if (m_pInfoBar == nullptr)
        return;
    const int nCurrent = m_tab.m_hWnd != nullptr ? m_tab.GetCurSel() : -1;
    const TAB_WINDOWS* pTab = nCurrent != -1 ? m_tab.GetTabData(nCurrent) : nullptr;
    // With no tab window, selection or tab data, the bar shows the caption alone with icon 0.
    if (pTab == nullptr) {
        SetInfobarStringIcon(m_sCaption.GetString(), 0);
        return;
    }
    CString sText;
    // Caption "Settings" with page "General" gives "Settings" on the first line and "General" on
    // the second.
    sText.Format(u"%s\n%s", m_sCaption.GetString(), pTab->m_sCaption.GetString());
    SetInfobarStringIcon(sText.GetString(), pTab->m_nIcon);
}
