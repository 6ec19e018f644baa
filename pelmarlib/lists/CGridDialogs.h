#pragma once
// The grid's two dialogs: the multi-line editor of one cell (5655, modal) and the search tool window
// (5614) that stays open beside its grid.

#include "pelmarlib/controls/CFlatEdit.h"
#include "pelmarlib/forms/CxEditDialog.h"

enum : UINT {
    IDD_GRID_EDIT = 5655,
    IDC_GRID_EDIT_TEXT = 5414,
    IDD_GRID_SEARCH = 5614,
    IDC_GRID_SEARCH_TEXT = 5474,
};

class CGridEditDialog : public CxDialog {
public:
    CGridEditDialog(CWnd* pParent, LPCWSTR pszText, int bReadOnly);

    // The text without carriage returns, after OK.
    const CString& GetText() const { return m_sText; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

    CString m_sText;
    int m_bReadOnly;
};

class CGridSearchDlg : public CxDialogTool {
    DECLARE_DYNCREATE(CGridSearchDlg)
public:
    CGridSearchDlg();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    void UpdateFindButton();

    CFlatEdit m_edit;
    int m_bBound = 0;
};
