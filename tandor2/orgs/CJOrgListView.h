#pragma once
// The organisations list: the own organisation (orginf ROWID 0) and every organisation whose data
// came in exchange packages. From it the user describes the own organisation, closes a period for
// an organisation (context item 7316) and removes another organisation's data.

#include "dbcore/sqlforms/CxSQLListCtrlEdit.h"
#include "pelmarlib/forms/CxFormViewList.h"

enum : UINT {
    IDD_ORGLIST = 7217,
    IDC_ORGLIST_LIST = 5004,
    ID_ORGLIST_CLOSEPERIOD = 7316,
};

class CJOrgListView : public CxFormViewList {
    DECLARE_DYNCREATE(CJOrgListView)
public:
    // The list hands the view's commands to the view, whichever of the two has the focus.
    class CxSQLListCtrlEditThis : public CxSQLListCtrlEdit {
    public:
        void SetView(CJOrgListView* pView) { m_pView = pView; }
        void OnCreateContextMenuBefore(CMenu* pMenu, int& nCount, CWnd* pWnd) override;
        CCoWnd* CanProcessCommand(UINT nID) override;
        void ProcessCommand(UINT nID) override;

    private:
        CJOrgListView* m_pView = nullptr;
    };

    CJOrgListView();
    ~CJOrgListView() override;

    CBaseClass* GetListSelWindow() override;
    CxSQLListCtrlEditThis& GetList() { return m_list; }
    CCoWnd* CanProcessCommand(UINT nID) override;
    void ProcessCommand(UINT nID) override;

    // The commands the view answers itself.
    static bool IsViewCommand(UINT nID);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnInitialSetTitle(CDocument* pDoc) override;
    void OnFloatingInit(UINT nFlag) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // The selected row's key; -1 without a selection.
    long SelectedKey();
    // Opens the organisation information soon (posted: the look runs inside a command-state update)
    // when the own organisation has no row.
    void LookForOwnOrganisation();
    void RemoveSelected();

    CxSQLListCtrlEditThis m_list;
    bool m_bLookForOwn = true;
};
