#pragma once
// The drop-downs of the SQL combo: the table's virtual SQL list (one column without header, the
// hidden rows left out until the combo has shown one) and its folder tree. They are placed and
// framed as the data-bound combo's drop-downs, load their rows in the background, report a click on
// a row to the combo with WM_COMBOSELECT and never store column state. Also the edit part that
// carries the SQL list's key table.

#include "dbcore/sqlforms/CxSQLFilter.h"
#include "dbcore/sqlforms/CxSQLListCtrl.h"
#include "dbcore/sqlforms/CxSQLTreeCtrl.h"
#include "pelmarlib/controls/CxComboBase.h"

class CxSqlComboList;

class CxSqlComboListList : public CxSQLListCtrl, public CxComboBase_List, public CxSQLFilter {
    DECLARE_DYNAMIC(CxSqlComboListList)
public:
    CxSqlComboListList() = default;

    // ---- drop-down
    CString GetStringByID(long nID, LPCWSTR pszUnused) override;
    int CreateControl(CxComboBase* pCombo, CRect rcComboScreen) override;
    void DestroyControl() override;
    CCoWnd* GetCtrlCoWnd() override { return this; }
    void OnExtMouseWheel(short nDelta) override { ScrollOffset(nDelta); }
    int MoveNext() override { return CxSQLListCtrl::MoveNext(); }
    int MovePrev() override { return CxSQLListCtrl::MovePrev(); }
    long GetSelectedID() override { return CxSQLListCtrl::GetSelectedID(); }
    int Select(long nID) override;
    int Select(LPCWSTR pszText, int nFlag) override;
    void AddFilter(CxSQLFilter* pFilter, UINT nFlags) override { CxSQLListCtrl::AddFilter(pFilter, nFlags); }
    int AddItem(LPCWSTR pszText, long nID, long nParent) override;
    // G is the list's: Ctrl+G switches between grouping and flat mode.
    int ProcessKey(UINT nKey, int bKeyUp) override;

    // ---- the hidden-row condition
    CString OnApplyFilter(CxExecuter* pExecuter, int nFlags) override;

    // ---- list
    int OnCreateHeader() override;
    // No quick-search bar: the typing stays in the combo's edit part.
    void OnCreateToolbar() override {}
    void OnReloadData() override;
    void OnDrawNC(CxMemDC* pDC, CDC* pWindowDC) override;
    // The drop-down keeps no column state of its own and touches none of the table's lists.
    int StoreState() override { return 1; }
    int RestoreState() override;
    // A drop-down opens folders but edits nothing: an ordinary row is chosen by the combo.
    CCoWnd* CanProcessCommand(UINT nID) override;

    int IsScrollPending() const { return m_bPending; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CxComboBase* m_pCombo = nullptr; // not owned
    int m_bPending = 0;
};

class CxSqlComboListTree : public CxSQLTreeCtrl, public CxComboBase_List {
    DECLARE_DYNAMIC(CxSqlComboListTree)
public:
    CxSqlComboListTree() = default;

    CString GetStringByID(long nID, LPCWSTR pszUnused) override;
    int CreateControl(CxComboBase* pCombo, CRect rcComboScreen) override;
    void DestroyControl() override;
    CCoWnd* GetCtrlCoWnd() override { return this; }
    void OnExtMouseWheel(short nDelta) override { (void)nDelta; }
    int MoveNext() override { return 0; }
    int MovePrev() override { return 0; }
    long GetSelectedID() override { return CxSQLTreeCtrl::GetSelectedID(); }
    int Select(long nID) override;
    int Select(LPCWSTR pszText, int nFlag) override;
    void AddFilter(CxSQLFilter* pFilter, UINT nFlags) override { CxSQLTreeCtrl::AddFilter(pFilter, nFlags); }
    int AddItem(LPCWSTR pszText, long nID, long nParent) override;
    int ProcessKey(UINT nKey, int bKeyUp) override {
        (void)nKey;
        (void)bKeyUp;
        return 0;
    }

    void OnReloadData() override;
    void DrawNC();

    int IsScrollPending() const { return m_bPending; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CxComboBase* m_pCombo = nullptr; // not owned
    int m_bPending = 0;
};

// An edit part for combos with the SQL list's keys (move, search, grouping, add).
class CxSqlComboListEdit : public CxComboBase_Edit {
    DECLARE_DYNAMIC(CxSqlComboListEdit)
public:
    explicit CxSqlComboListEdit(CxComboBase* pCombo);
};
