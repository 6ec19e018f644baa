#pragma once
// The search dialog of an SQL list (one per list): it selects the next row of the list that holds
// the phrase in one column or any, lists every such row of the table in its own result list, or
// filters the list itself by the same condition.

#include "dbcore/sqlforms/CxSQLFilter.h"
#include "dbcore/sqlforms/CxSQLListCtrl.h"
#include "pelmarlib/forms/CxEditDialog.h"

class CxSQLListSearch : public CxDialogTool, public CxSQLFilter {
    DECLARE_DYNCREATE(CxSQLListSearch)
public:
    CxSQLListSearch();
    ~CxSQLListSearch() override;

    UINT GetResourceID() override;
    // The phrase in the chosen column (declared index), or in any for "<Все поля>"; nothing while no
    // column is chosen.
    CString OnApplyFilter(CxExecuter* pExecuter, int nFlags) override;

    // The searched list while it lives.
    CxSQLListCtrl* GetOwnerList();
    CxSQLListCtrl& GetResultList() { return m_results; }
    int IsFiltering() const { return m_bFilter; }
    int IsExpanded() const { return m_nFullHeight == 0 ? 1 : 0; }

    void OnFind();
    void OnFindNext();
    void OnFindAll();
    void OnFilter();

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnFloatingInit(UINT nFlag) override;
    void ShowResults(int nCmdShow);
    // While compact the dialog keeps its compact size.
    void OnFloatingSizing(UINT nEdge, RECT* pRect) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    void OnConditionChanged();
    void SaveSearchState();
    // Selects the first match after the sort-table position (-1: the first match).
    void FindFrom(int nAfter);
    void SetDefaultButton(UINT nDefault, UINT nPlain);

    CxSQLListCtrl m_results;
    int m_bFilter = 0;
    int m_bBound = 0;
    // The height of the whole dialog until it is expanded (then 0), and its compact rectangle.
    int m_nFullHeight = 0;
    CRect m_rcCompact;
};
