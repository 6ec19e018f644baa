#pragma once
// Moves one row of a folder table, a record or a folder, under another folder: the table as a tree
// under a root item "[\]" that stands for the top level. Targets that would put the row under itself
// are refused. The move is one change of the row's parent; its children keep theirs and move with it.

#include "dbcore/sqlforms/CxSQLFilter.h"
#include "dbcore/sqlforms/CxSQLTreeCtrl.h"
#include "pelmarlib/forms/CxDialog.h"

class CxField;

class CxSQLMoveItemDlg : public CxDialog, public CxSQLFilter {
public:
    // The tree with its root item.
    class CxSQLTreeCtrlX : public CxSQLTreeCtrl {
    public:
        HTREEITEM GetTopItem() override;
        void OnReloadData() override;

    private:
        HTREEITEM m_hTopItem = nullptr;
    };

    // Without a folder field every row is offered as a target.
    CxSQLMoveItemDlg(CWnd* pParent, CxField* pName, CxField* pParentField, CxField* pFolder, long nMovedID);

    // Folders only when the table has a folder field.
    CString OnApplyFilter(CxExecuter* pExecuter, int nFlags) override;

    CxSQLTreeCtrlX& GetTree() { return m_tree; }
    // Whether the selected row may take the moved row (what enables the move button).
    BOOL CanMoveTo(long nTarget);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnOK() override;
    void OnFloatingInit(UINT nFlag) override;

private:
    void UpdateMoveButton();

    CxField* m_pNameField;
    CxField* m_pParentField;
    CxField* m_pFolderField;
    long m_nMovedID;
    CxSQLTreeCtrlX m_tree;
};
