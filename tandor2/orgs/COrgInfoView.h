#pragma once
// The own organisation's information (the orginf row with ROWID 0) as a two-column list of
// indicators and values: a page of the settings dialog, and the dialog alone through command 7215
// and the organisations list. The row is read once, when the grid is first attached; the page's
// apply writes it, created when it was missing, inside a transaction.

#include "dbcore/sqlforms/CxSQLDBVariable.h"
#include "pelmarlib/core/CSelfRegisterObject.h"
#include "pelmarlib/forms/CxDialog.h"
#include "pelmarlib/lists/CGridCtrl.h"

enum : UINT {
    IDD_ORGINFO = 5219,
    IDC_ORGINFO_GRID = 5004,
    IDI_ORGINFO = 5532,
};

class COrgInfoView : public CxDialog {
    DECLARE_DYNCREATE(COrgInfoView)
public:
    COrgInfoView();
    ~COrgInfoView() override;

    CGridCtrl& GetGrid() { return m_grid; }
    bool IsRowMissing() const { return m_bRowMissing; }

    // The settings dialog showing this page alone, modally (command 7215).
    static void ShowModal(CWnd* pParent);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnFloatingInit(UINT nFlag) override;
    int OnApply() override;

private:
    void Load();
    // Writes the grid into the row; inside the caller's transaction.
    BOOL Store();

    CGridCtrl m_grid;
    CxSQLDBVariable m_dbVariables;
    bool m_bLoaded = false;
    bool m_bRowMissing = false;
};

class CSettingsSelfReg_COrgInfoView : public CSettingsSelfReg {
    DECLARE_DYNAMIC(CSettingsSelfReg_COrgInfoView)
public:
    CString GetTabTitle() override;
    CRuntimeClass* GetTabClass() override { return RUNTIME_CLASS(COrgInfoView); }
    UINT GetTabIcon() override { return IDI_ORGINFO; }
};
