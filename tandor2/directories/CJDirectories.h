#pragma once
// The directories window: a tab journal with one editing list per directory of the shared table
// dir. Every tab shows its directory's folder tree and opens its directory's edit form.

#include "dbcore/sqlforms/CxSQLListCtrlEdit.h"
#include "pelmarlib/forms/CxTabFormView.h"

class CxTable;

constexpr UINT IDD_DIRECTORIES = 5222;
constexpr UINT IDC_DIRECTORIES_TABS = 5012;

class CJDirectoriesDocument : public CxTabFormDoc {
    DECLARE_DYNCREATE(CJDirectoriesDocument)
};

class CJDirectories : public CxTabFormView {
    DECLARE_DYNCREATE(CJDirectories)
public:
    CJDirectories();
    ~CJDirectories() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    CString GetTitleFormatString() override;
    int IsUseOkToSelect() override { return 1; }
    void OnFloatingInit(UINT nFlag) override;
    void OnLoadTab();
    // The tabs are made anew so their titles follow the language.
    LRESULT OnSettingsChangedRebuild(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()
};

// One tab: the list of one directory. A subclass names its table, its columns, its form and the
// directory code its folders get.
class CJDirectoriesTab : public CxSQLListCtrlEdit {
    DECLARE_DYNAMIC(CJDirectoriesTab)
public:
    int CreateInplaceWindow(CCoWnd* pCoParent, CWnd* pParent) override;
    // A folder made or renamed in the tab belongs to the tab's directory.
    void OnPreCreateFolder(CDXX* pDXX) override;

    virtual LONG GetDirType() const = 0;

protected:
    virtual CxTable* GetTable() const = 0;
    virtual void DeclareColumns() = 0;
    virtual DXEditorFactory GetEditor() const = 0;
};

#define TANDOR_DIRECTORY_TAB(N)                                                                              \
    class N : public CJDirectoriesTab {                                                                      \
        DECLARE_DYNCREATE(N)                                                                                 \
    public:                                                                                                  \
        LONG GetDirType() const override;                                                                    \
                                                                                                             \
    protected:                                                                                               \
        CxTable* GetTable() const override;                                                                  \
        void DeclareColumns() override;                                                                      \
        DXEditorFactory GetEditor() const override;                                                          \
    };

TANDOR_DIRECTORY_TAB(CJDirectoriesTab_Mat)
TANDOR_DIRECTORY_TAB(CJDirectoriesTab_Posh)
TANDOR_DIRECTORY_TAB(CJDirectoriesTab_Drug)
TANDOR_DIRECTORY_TAB(CJDirectoriesTab_MatPack)
TANDOR_DIRECTORY_TAB(CJDirectoriesTab_Soc)
TANDOR_DIRECTORY_TAB(CJDirectoriesTab_Donors)
TANDOR_DIRECTORY_TAB(CJDirectoriesTab_MatGroup)

#undef TANDOR_DIRECTORY_TAB
