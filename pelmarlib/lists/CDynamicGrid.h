#pragma once
// A grid with dynamic areas and cells bound to values. An area is a band of rows (optionally only
// some columns) that behaves like a growing table inside the grid: it always ends with one empty
// entry row, typing into that row adds the next one, and rows left empty inside the area go when the
// user leaves them. A connected cell shows a bound value (CConnectedField) and writes its own value
// back to it when it changes.

#include <memory>
#include <unordered_map>

#include "pelmarlib/controls/CConnectedField.h"
#include "pelmarlib/lists/CGridCtrl.h"

class CDynamicGrid : public CGridCtrl, public CConnectedListenerParent {
public:
    // One area: its rows inclusive (the last is the entry row) and its columns.
    struct ARDATA {
        int nFirstRow = 0;
        int nLastRow = 0;
        int nFirstColumn = 0;
        int nEndColumn = -1; // -1: up to the last column
    };
    // One connected cell.
    struct CONNECTIONDATA {
        int nRow = -1;
        int nColumn = -1;
        int nID = 0;
        CConnectedListener listener;
    };
    // Keys of cells: the CRC-32 of (row, column) followed by one Park-Miller step.
    struct CellKeyHash {
        size_t operator()(long long key) const;
    };

    CDynamicGrid();
    ~CDynamicGrid() override;

    // ---- new virtual operations, in slot order
    // Saves one cell of an area; non-zero when it succeeded.
    virtual int OnSaveArea(int nArea, int nRow, int nColumn, CItemData* pCell) {
        (void)nArea, (void)nRow, (void)nColumn, (void)pCell;
        return 0;
    }
    // Prepares a row just added to an area: its cells take the settings of the row above.
    virtual void OnAddDynamicAreaRow(int nRow);

    // ---- areas
    // lastRow -1 means firstRow; -1 when the rows overlap an existing area.
    int RegisterDynamicArea(int nFirstRow, int nLastRow, int nFirstColumn, int nEndColumn);
    int GetDynamicArea(int nID, int& nFirstRow, int& nLastRow);
    int GetDynamicAreaIDFromRow(int nRow);
    int GetDynamicAreaFromRow(int nRow, int& nFirstRow, int& nLastRow);
    int GetCurrentDynamicAreaID();
    void DynamicAreaInsertRow(int nRow);
    void DynamicAreaRemoveRow(int nRow);
    int ExpandDynamicArea(int nID, int bForce);
    int ClipDynamicArea(int nID);
    int SaveArea(int nID);
    const ARDATA* FindArea(int nID) const;

    // ---- bound cells
    int ConnectCellToField(int nRow, int nColumn, CConnectedField* pField);
    void Reset();

    // ---- overridden operations
    void OnModify(int bModified, int bChanged) override;
    void OnCellChangeFocus(CPoint ptOld, CPoint ptNew) override;
    void OnItemChanged(int nRow, int nColumn) override;
    BOOL ConnectedItem_OnFieldChanged(UINT nID, LPCWSTR pszValue, CConnectedItem* pSender) override;
    DX_RESULT SISSaveState(UINT nID, CxString& sValue) override;
    BOOL SISLoadState(UINT nID, LPCWSTR pszValue) override;
    using CGridCtrl::SISLoadState;
    using CGridCtrl::SISSaveState;

private:
    int AreaEmptyRow(const ARDATA& area, int nRow);
    static long long Key(int nRow, int nColumn) {
        return static_cast<long long>((static_cast<unsigned long long>(static_cast<unsigned>(nRow)) << 32) |
                                      static_cast<unsigned>(nColumn));
    }

    std::unordered_map<int, ARDATA> m_areas;
    // The owner is the id map: a cell connected again refers to its new connection only, while the
    // earlier one stays registered and connected to its field.
    std::unordered_map<long long, CONNECTIONDATA*, CellKeyHash> m_cells; // not owned
    std::unordered_map<int, std::unique_ptr<CONNECTIONDATA>> m_byID;
    int m_nLastConnection = 0;
};
