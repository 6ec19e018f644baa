#pragma once
// An add-visit page of the client card's visits tab: what the client received on one day at one
// service point from one worker. Applied inside the card's transaction, it finds that day's
// statement (or creates it) and adds the client's visit lines to it, then brings the statements'
// checksums and the client's last visit date up to date as the statement form does.

#include <vector>

#include "dbcore/sqlforms/CxSqlComboList.h"
#include "pelmarlib/controls/CDateTimeEditCtrl.h"
#include "pelmarlib/forms/CxDialog.h"
#include "pelmarlib/lists/CGridCtrl.h"

class CxTab;

constexpr UINT IDD_CLIENT_VISITS_ADD = 7214;
constexpr UINT IDC_VISITS_ADD_DATE = 5138;
constexpr UINT IDC_VISITS_ADD_PLACE = 5166;
constexpr UINT IDC_VISITS_ADD_WORKER = 6853;
constexpr UINT IDC_VISITS_ADD_GRID = 5004;

class CDClientsVisitsAdd : public CxDialog {
    DECLARE_DYNCREATE(CDClientsVisitsAdd)
public:
    class CGridCtrlThis : public CGridCtrl {
    public:
        CGridCtrlThis();
        // 1 when the row edited last holds a service.
        int m_bService = 0;
        // The nSpecFlags of the item of the row edited last.
        int m_nSpecFlags = 0;

    protected:
        void OnPreCreateInplaceObjectWindow(int nRow, int nColumn, CxInplaceObject* pObject) override;
        int OnAfterEditFormat(int nRow, int nColumn, CItemData* pCell, CxString& sText) override;
    };

    // One visit line to write: the material or service and its count (1 for a service, the kind
    // id for a consultation or referral).
    struct II {
        int nItem;
        int nCount;
    };

    CDClientsVisitsAdd();
    ~CDClientsVisitsAdd() override;

    // The tab strip whose tab the page retitles when its date changes.
    void SetTabStrip(CxTab* pTabs) { m_pTabs = pTabs; }
    // The page's tab titled with its date.
    void Retitle();
    // The apply step the visits tab runs inside the card's transaction: 1 when nothing had to be
    // written or everything was; 0 after any error, with the reason shown.
    int ApplyVisits(int nClientID);

    CGridCtrlThis& GetGrid() { return m_grid; }
    CDateTimeEditCtrl& GetDateCtrl() { return m_date; }
    CxSqlComboList& GetPlaceCombo() { return m_place; }
    CxSqlComboList& GetWorkerCombo() { return m_worker; }

    // NPP of each line written for the pairs, in order: a repeated item starts the next row.
    static std::vector<int> RowNumbers(const std::vector<II>& pairs);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnFloatingInit(UINT nFlag) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The card's own walk leaves the page out: the visits tab applies it, once.
    void OnRegisterCoForm(CoFormMap& map) override { (void)map; }

private:
    // The pairs of the grid; false after an error shown at its cell.
    bool CollectPairs(std::vector<II>& pairs);
    // The own organisation's statement of the day, point and worker, created when there is none;
    // -1 after an error.
    LONG FindOrCreateStatement(const COleDateTime& date, long nPlace, long nWorker);

    CGridCtrlThis m_grid;
    CDateTimeEditCtrl m_date;
    CxSqlComboList m_place;
    CxSqlComboList m_worker;
    CxTab* m_pTabs = nullptr;
    int m_bLoaded = 0;
};
