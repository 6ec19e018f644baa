#pragma once
// The visits page of a daily statement: one row per client visit, one column per material or
// service handed out (a consultation counted per client gets one column per kind), a totals band
// under the rows. Loaded from dailyvisits and dailyvisitssubhdr, written back by Apply.

#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "dbcore/sqlforms/CxSQLSelButton.h"
#include "dbcore/sqlforms/CxSqlComboList.h"
#include "pelmarlib/controls/CxComboList.h"
#include "pelmarlib/core/CxArray.h"
#include "pelmarlib/lists/CGridCtrl.h"
#include "tandor2/statements/CDDiaryPage.h"
#include "tandor2/statements/StatementDraft.h"

constexpr UINT IDD_DIARY_VISITS = 6857;
constexpr UINT IDC_DIARY_VISITS_GRID = 5004;
constexpr UINT IDC_DIARY_SELECT_MATERIALS = 6852;
constexpr UINT IDC_DIARY_PACK = 6509;
constexpr UINT IDC_DIARY_SERVICE = 6850;
// OnSelectID's control id for a pack loaded without the selection dialog.
constexpr UINT IDC_DIARY_PACK_DIRECT = 7112;
// The message of a chosen row: wParam the row id, lParam the control id.
constexpr UINT WM_DIARY_SELECTID = 32776;

class CStringArray;
class CxSQL;

class CDDiaryVisits : public CDDiaryPage {
    DECLARE_DYNCREATE(CDDiaryVisits)
public:
    using Key = std::pair<int, int>;
    static constexpr Key kClientKey{-1, -1};

    struct DOPDATA {
        int nPos = 0;   // sort key while columns are built, then the column index
        int bShown = 0; // 1 while the column is registered in the grid
        CString sCaption;
    };
    struct TSDATA {
        std::vector<CString> cells;
        int nWidth = 100;
    };
    struct TMPS {
        int nKeyFirst;
        int nKeySecond;
        int nWidth;
    };

    class CDDiaryVisitsGrid : public CGridCtrl {
    public:
        CDDiaryVisitsGrid();

        std::set<int> yesNo;
        std::set<int> results;
        bool bOldEditMode = false;
        bool bRebuilding = true;
        int nClientColumn = -1;
        std::map<int, long long> totals;

        // The column's total as the band shows it: rows counted in a result column, numbers summed
        // in the others.
        long long GetTotal(int nColumn);
        int GetHeaderWidth(int nColumn);
        void SetHeaderWidth(int nColumn, int nWidth);
        // The column's place on screen; -1 when it is not displayed.
        int GetScreenPos(int nColumn);
        // The band under the rows: its height from the row height.
        int GetBandHeight() const;
        // The band's caption under the client column, and the width it takes whole.
        static CString TotalsCaption();
        int TotalsCaptionWidth();

        // While the page rebuilds, the columns keep the widths and order it gives them, not
        // those stored for the columns that had the same ids before.
        int StoreState() override;
        int RestoreState() override;
        void GetListRect(CRect& rect) override;
        void OnReloadData() override;
        void OnDrawCtrl(CxMemDC* pDC, CPaintDC* pPaintDC) override;
        DX_RESULT CheckValue(int nRow, int nColumn, CItemData* pCell) override;
        int OnCellKillFocus(int nRow, int nColumn, CItemData* pCell) override;
        // A cell cleared or pasted without a focus change (Del, the clearing commands).
        void OnItemChanged(int nRow, int nColumn) override;
        CxInplaceObject* CreateInplaceObject(int nRow, int nColumn, CItemData* pCell) override;
    };

    CDDiaryVisits();
    ~CDDiaryVisits() override;

    UINT GetResourceID() override { return IDD_DIARY_VISITS; }
    void OnFloatingInit(UINT nFlag) override;
    int Apply() override;
    // The sheet's rows as the last Apply that answered 1 left them (written or kept), in the order
    // of row number, then item; empty before.
    struct AppliedVisit {
        int nRow;
        int nItem;
        int nClient;
        int nCount;
    };
    const std::vector<AppliedVisit>& GetAppliedVisits() const { return m_applied; }
    // Writes visit rows of one sheet as multi-row inserts of plain numbers, each under the
    // statement limit of the record sets; false when the server refused one. With ROWIDs (one a
    // row) the rows take the client and count given in those stored rows.
    static bool InsertVisitRows(CxSQL* pSQL, int nReportID, int nVedID, const std::vector<AppliedVisit>& rows,
                                const std::vector<CString>* pRowIDs = nullptr);

    void UpdateColumns(const CxArray<int>& materials);
    LRESULT OnSelectID(WPARAM nID, LPARAM nControl);
    void LoadLastUsedSet();
    void OnSelectMaterials();
    int SelectClientRow(int nClientID);

    void OnCreateContextMenuBefore(CMenu* pMenu, int& bHasItems, CWnd* pSource) override;
    int OnProcessContextMenuCommand(UINT nID, CWnd* pSource) override;
    CCoWnd* CanProcessCommand(UINT nID) override;
    void ProcessCommand(UINT nID) override;
    // Hands this page's captions to the blank form opener.
    void PrintBlankForm();

    CDDiaryVisitsGrid& GetGrid() { return m_grid; }
    const std::map<Key, DOPDATA>& GetColumnMap() const { return m_columns; }
    const CxArray<int>& GetSelectedMaterials() const { return m_selected; }
    CxSqlComboList& GetServiceList() { return m_services; }
    // One stored sheet's visit rows in NPP order (the rows a copy or a change loads).
    static std::vector<CStatementDraft::Visit> ReadSheetVisits(const CString& sReportID,
                                                               const CString& sVedID);
    // The grid column of a key; -1 when it has none.
    int FindColumn(const Key& key) const;
    // The text of the last pack operation (the pack button's tooltip).
    const CString& GetLastPackResult() const { return m_sLastPackResult; }

    // The material selection dialog as the page runs it: 1 when the list was chosen. Tests and the
    // statement form may replace it.
    using SelectionRunner = int (*)(CWnd* pParent, CxArray<int>& materials);
    static SelectionRunner SetSelectionRunner(SelectionRunner runner);
    // The blank statement form that Print opens and builds under the captions (HTML, after the
    // client code): a report, so the reports install it; without one Print opens nothing.
    using BlankFormOpener = void (*)(const CStringArray& captions);
    static BlankFormOpener SetBlankFormOpener(BlankFormOpener opener);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void PreserveColumns(const std::set<int>& withData, const std::set<int>& requested,
                         std::map<Key, TSDATA>& saved, std::map<int, std::vector<Key>>& byPosition);
    int RunSelection(CxArray<int>& materials);
    // The value a cell holds: its editor's value, or its text.
    CString CellValue(int nRow, int nColumn);

    CxSQLSelButton m_packButton;
    CDDiaryVisitsGrid m_grid;
    CxArray<int> m_selected;
    CxSqlComboList m_services;
    std::map<Key, DOPDATA> m_columns;
    CString m_sLastPackResult;
    // Kinds a consultation no longer records whose stored values this sheet still shows.
    std::set<Key> m_keptKinds;
    bool m_bLoaded = false;
    std::vector<AppliedVisit> m_applied;
};
