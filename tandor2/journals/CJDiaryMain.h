#pragma once
// The reporting journals: a tab journal whose one page lists the daily statements in a folder tree
// and opens them in the statement form.

#include "dbcore/sqlforms/CxSQLListCtrlEdit.h"
#include "pelmarlib/forms/CxTabFormView.h"

constexpr UINT IDD_JOURNAL_TABS = 7196;
constexpr UINT IDC_JOURNAL_TABS = 5012;
// Loads filled-in statement workbooks into the shown folder.
constexpr UINT ID_LOAD_STATEMENTS_TO_FOLDER = 5977;

class CJDiaryMainDocument : public CxTabFormDoc {
    DECLARE_DYNCREATE(CJDiaryMainDocument)
};

class CJDiaryMain : public CxTabFormView {
    DECLARE_DYNCREATE(CJDiaryMain)
public:
    CJDiaryMain();
    ~CJDiaryMain() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    CString GetTitleFormatString() override;
    // Enter picks the row, as in every journal.
    int IsUseOkToSelect() override { return 1; }
    void OnFloatingInit(UINT nFlag) override;
    void OnLoadTab();
    // The tabs are made anew so their titles follow the language.
    LRESULT OnSettingsChangedRebuild(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()
};

// The statement list page.
class CJDiary : public CxSQLListCtrlEdit {
    DECLARE_DYNCREATE(CJDiary)
public:
    int CreateInplaceWindow(CCoWnd* pCoParent, CWnd* pParent) override;
    void OnCreateContextMenuAfter(CMenu* pMenu, int& nCount, CWnd* pWnd) override;
    CCoWnd* CanProcessCommand(UINT nID) override;
    void ProcessCommand(UINT nID) override;
    // The folder the load goes into and its name: the shown folder, or 0 and the translated root
    // name when that names no row.
    int TargetFolder(CString& sName);

    // The statement form through its registered name; null (the reason collected) without one.
    static CDXForm* CreateDXForm_CDDiary(CCoWnd* pCoWnd, LPCWSTR pszKey, CRuntimeClass* pClass);
};
