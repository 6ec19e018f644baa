#pragma once
// The visits tab of the client card: the client's visit lines in the daily statements, one line
// per statement or one per material and service (Ctrl-G switches); a line opens its statement in
// the statement form with the client selected. The tab reads only; "Добавить визит" on its context
// menu adds an add-visit page, which the card's save applies once: once the save is committed the
// page goes and the list shows what it wrote. The place under the label sizes the list alone, or,
// while pages are open, a splitter of the list over the pages, whose split is kept between cards.

#include <memory>
#include <vector>

#include "dbcore/sqlforms/CxSQLFilter.h"
#include "dbcore/sqlforms/CxSQLListCtrlEdit.h"
#include "pelmarlib/controls/CxPlace.h"
#include "pelmarlib/controls/CxTab.h"
#include "pelmarlib/forms/CxSplitterWnd.h"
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
    CxPlace& GetPlace() { return m_place; }
    // The splitter of the list and the pages; null while no page is open.
    CxSplitterWnd* GetSplitter() { return m_pSplitter.get(); }
    // A page for today, current, with the tab strip shown.
    CDClientsVisitsAdd* AddVisitPage();

    void OnCreateContextMenuBefore(CMenu* pMenu, int& bHasItems, CWnd* pSource) override;
    int OnProcessContextMenuCommand(UINT nID, CWnd* pSource) override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    // Every add-visit page of the strip, in order; the first failure fails the card's save.
    int OnApply() override;
    // Another part of the card refused: what the pages wrote is rolled back with the rest.
    void OnApplyCancel() override;
    // Committed: the pages written go and the list is read again; otherwise they stay to be
    // written by the next save.
    void OnCardSaved(int bCommitted) override;
    void OnFloatingInit(UINT nFlag) override;

private:
    // The list over the page strip in a splitter on the place, with the split last kept (a third
    // of the place for the list the first time).
    void SplitForPages();
    // Back to the list alone on the place; the splitter keeps its split as it goes.
    void Unsplit();

    CxSQLListCtrlThis m_list{this};
    CxTab m_tab;
    CxPlace m_place;
    int m_bLoaded = 0;
    // The pages written by the save in progress.
    std::vector<CDClientsVisitsAdd*> m_written;
    // Declared last: it goes before the list and the strip it holds.
    std::unique_ptr<CxSplitterWnd> m_pSplitter;
};
