#pragma once
// A dialog whose template carries a tab control (control 5488) of co-window pages and, optionally, the
// information bar: the bar shows the dialog's caption and, on its second line, the current page's
// caption with the page's icon. The dialog can be restricted to pages of one class.

#include "pelmarlib/controls/CxTab.h"
#include "pelmarlib/forms/CxDialog.h"

// The template's tab control.
constexpr UINT kIdDialogTab = 5488;

class CxTabDialog : public CxDialog {
    DECLARE_DYNAMIC(CxTabDialog)
public:
    explicit CxTabDialog(LPCWSTR pszTemplateName, CWnd* pParent = nullptr);
    explicit CxTabDialog(UINT nIDTemplate, CWnd* pParent = nullptr);

    // From now on AddTab accepts only pages of this class.
    void ShowOnly(CRuntimeClass* pClass) { m_pOnlyClass = pClass; }
    CxTab& GetTabCtrl() { return m_tab; }
    const CString& GetCaption() const { return m_sCaption; }

    BOOL OnInitDialog() override;

protected:
    // -1 when refused by the class restriction; else the tab's index.
    int AddTab(LPCWSTR pszCaption, CRuntimeClass* pClass, UINT nIconID = 0);
    // A refused owned page is deleted.
    int AddTab(LPCWSTR pszCaption, CCoWnd* pPage, int bOwned = 0, UINT nIconID = 0);

    void DoDataExchange(CDataExchange* pDX) override;
    void OnTabSelChanged(NMHDR* pNMHDR, LRESULT* pResult);
    // Shows the caption and the current page on the information bar.
    void UpdateInfoBar();

    DECLARE_MESSAGE_MAP()

    CString m_sCaption;
    CxTab m_tab;
    CRuntimeClass* m_pOnlyClass = nullptr;
};
