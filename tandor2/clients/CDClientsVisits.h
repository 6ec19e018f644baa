#pragma once
// The visits tab of the client card: the client's visit lines in the daily statements, one line
// per statement or one per material and service (Ctrl-G switches); a line opens its statement in
// the statement form with the client selected. The tab reads only; "Добавить визит" on its context
// menu adds an add-visit page, which the card's save applies once.

#include <vector>

#include "dbcore/sqlforms/CxSQLFilter.h"
#include "dbcore/sqlforms/CxSQLListCtrlEdit.h"
#include "pelmarlib/controls/CxTab.h"
#include "tandor2/clients/CDClients.h"

class CDClientsVisitsAdd;

constexpr UINT IDD_CLIENT_VISITS = 7025;
constexpr UINT IDC_CLIENT_VISITS_LIST = 5004;
constexpr UINT IDC_CLIENT_VISITS_PLACE = 5160;
constexpr UINT IDC_CLIENT_VISITS_TABS = 5012;

class CDClientsVisits : public CDClientsTabBase, public CxSQLFilter {
    DECLARE_DYNCREATE(CDClientsVisits)
public:
    class CxSQLListCtrlThis : public CxSQLListCtrlEdit {
    public:
        explicit CxSQLListCtrlThis(CDClientsVisits* pTab) : m_pTab(pTab) {}

        // 1 the statement view (a line per statement), 0 the item view (a line per visit line).
        int IsStatementView() const { return m_bStatementView; }
        void BuildView(int bStatementView);

        CCoWnd* CanProcessCommand(UINT nID) override;
        void ProcessCommand(UINT nID) override;
        // A visit line's record is its statement's dailyreport row.
        CDXRecord* AllocateDXRecord(LPCTSTR pszTable, LONG nRowID) override;
        using CxSQLListCtrlEdit::AllocateDXRecord;
        // The statement form selects the card's client.
        void OnBeforeReleaseDXForm(CDXForm* pForm) override;
        // The tab's "Добавить визит" under the list's own items.
        void OnCreateContextMenuBefore(CMenu* pMenu, int& bHasItems, CWnd* pSource) override;
        int OnProcessContextMenuCommand(UINT nID, CWnd* pSource) override;

        // The statement of the visit line; -1 when the line is gone.
        static LONG StatementOf(LONG nLineID);

    private:
        CDClientsVisits* m_pTab;
        int m_bStatementView = 1;
    };

    CDClientsVisits();
    ~CDClientsVisits() override;

    CxTable* GetTable() override;
    // The card's client: "nClientID=<id>", -1 for a card not saved yet.
    CString OnApplyFilter(CxExecuter* pExecuter, int nFlags) override;
    CCoWnd* CanProcessCommand(UINT nID) override;
    void ProcessCommand(UINT nID) override;

    CxSQLListCtrlThis& GetList() { return m_list; }
    CxTab& GetTabStrip() { return m_tab; }
    // A page for today, current, with the tab strip shown.
    CDClientsVisitsAdd* AddVisitPage();

    void OnCreateContextMenuBefore(CMenu* pMenu, int& bHasItems, CWnd* pSource) override;
    int OnProcessContextMenuCommand(UINT nID, CWnd* pSource) override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    // Each add-visit page not yet written; a page written once is left alone afterwards.
    int OnApply() override;
    // The card's save failed: the pages written in it are to be written again.
    void OnApplyCancel() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The list over the upper part and the tab strip under it, once a page is there.
    void LayoutPages();
    void OnFloatingInit(UINT nFlag) override;

    CxSQLListCtrlThis m_list{this};
    CxTab m_tab;
    int m_bLoaded = 0;
    std::vector<CDClientsVisitsAdd*> m_applied;
    std::vector<CDClientsVisitsAdd*> m_appliedNow;
};
