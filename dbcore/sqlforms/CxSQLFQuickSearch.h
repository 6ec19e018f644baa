#pragma once
// The quick-search bar every SQL list shows above itself once the user types into the list: half a
// second after the last change the list keeps only the rows in which some column holds the text (or,
// searching by parts, its words in order). Hiding the bar drops the condition.

#include "dbcore/sqlforms/CxSQLFilter.h"
#include "pelmarlib/controls/CxButton.h"
#include "pelmarlib/lists/CxListCtrlBase.h"

class CxSQLListCtrl;

class CxSQLFQuickSearch : public CxListCtrlBaseTopDialog, public CxSQLFilter {
    DECLARE_DYNAMIC(CxSQLFQuickSearch)
public:
    static constexpr UINT_PTR kTimer = 5972;
    static constexpr UINT kDelay = 500;

    explicit CxSQLFQuickSearch(int bInit = 1);

    UINT GetResourceID() override;
    // Stores the controls, hides and lets the list reload without the condition.
    void Hide() override;
    // A key the list gets opens the bar with that key, except the keys that move in the list (and,
    // while the focus is in the list, the ones the list uses itself).
    int OnPreProcessMessage(MSG* pMsg) override;
    // The bar joins its list's filters.
    void OnEndList() override;
    // Every change of the text or the check box restarts the delay.
    void OnModify(int bModified, int bChanged) override;
    // The rows where some column of the list holds the text; nothing while hidden or empty.
    CString OnApplyFilter(CxExecuter* pExecuter, int nFlags) override;

    CString GetSearchText();
    int IsSearchByParts();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    // The edit widens with the bar; the check box keeps to its right edge.
    void OnFloatingInit(UINT nFlag) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    CxSQLListCtrl* GetList();
    void RestartTimer();

    CxButton m_parts;
    int m_bBound = 0;
};
