#pragma once
// The editable grid whose lines are the rows of one table that share one key (the lines of a
// document). One SELECT loads them; a save checks every line first and then, in one transaction,
// inserts the new lines, updates the changed ones and deletes the rows whose lines were removed.
// In replace mode rows are not tracked: a save deletes all rows of the key and inserts the lines.

#include "pelmarlib/core/CxMap.h"
#include "pelmarlib/lists/CGridCtrl.h"

class CDXRecordSQL;
class CxField;
class CxResult;
class CxTable;

class CxSQLGridCtrl : public CGridCtrl {
    DECLARE_DYNAMIC(CxSQLGridCtrl)
public:
    static constexpr UINT classID = 19221;
    // Rows past this index are left out of a load.
    static constexpr int kMaxRows = 0xFFFF;

    CxSQLGridCtrl() = default;
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;

    using CGridCtrl::End;
    // Remembers the table and starts the column declaration.
    void Begin(CxTable* pTable);
    // A field's column joins the select list; a null field gives a column that is shown only.
    CItemDataBase* RegisterField(CxField* pField, int bRequired, LPCWSTR pszCaption = nullptr,
                                 int* pIndex = nullptr, UINT nFlags = static_cast<UINT>(-1));
    void AddSelectField(CxField* pField);
    // Non-zero: an empty cell of the column is saved as an empty text, not NULL.
    CItemDataBase* SetFieldNotNull(CItemDataBase* pColumn, int bNotNull);

    // ---- virtual operations added to the grid's, in slot order
    // Ends the declaration and loads the key's rows; the load's result.
    virtual int End(long nKey, LPCWSTR pszKeyColumn);
    virtual int Save(long nKey) { return OnSave(nKey); }
    // Sets columns the grid does not show.
    virtual void OnSetOtherFields(CDXRecordSQL* pRecord, int bNew) { (void)pRecord, (void)bNew; }
    virtual void OnLoadLine(int nRow, CxResult& row);
    // After a line went into its record; 0 fails the save.
    virtual int OnSaveLine(int nRow, CDXRecordSQL* pRecord, long nROWID) {
        (void)nRow, (void)pRecord, (void)nROWID;
        return 1;
    }
    virtual int OnLoad(long nKey, LPCWSTR pszKeyColumn);
    virtual int OnSave(long nKey);
    // 0 with the error column left at -1 skips the line; a set error column reports that cell.
    virtual int OnPreSaveLine(int nRow, int& nErrorColumn) {
        (void)nRow, (void)nErrorColumn;
        return 1;
    }
    // After the key condition is built, before the load or delete statement runs.
    virtual void OnPreExecQuery() {}

    // The row's ROWID; -1 in replace mode.
    long GetItemID(int nRow);
    int GetLastSavedCount() const { return m_nLastSaved; }
    // The next save inserts every line and deletes no row.
    void ClearRowsList() { m_loaded.RemoveAll(); }
    void SetReplaceMode(int bReplace) { m_bReplaceMode = bReplace; }
    void SetOrder(LPCWSTR pszOrder) { m_sOrder = pszOrder != nullptr ? pszOrder : u""; }

    // Walk over the rows that hold cell data, in ascending order.
    void InitScan(POSITION& pos);
    BOOL ScanNext(POSITION& pos) { return m_scan.ScanNext(pos); }
    int Current(POSITION pos) { return m_scan.Current(pos)->key; }

protected:
    struct LineRecords;
    // Checks one line and puts it into the new-lines or changed-lines record.
    int SaveLine(int nRow, CDXRecordSQL& added, CDXRecordSQL& changed, long nKey);
    // Runs the save's statements; the caller holds the transaction.
    int SaveInTransaction(long nKey);
    void EndWait();

    CxTable* m_pTable = nullptr;
    CString m_sSelect;
    CString m_sOrder;
    CString m_sKeyColumn;
    CString m_sKeyCondition;
    CxMap<CItemDataBase*, int> m_notNull;
    int m_bReplaceMode = 0;
    int m_nLastSaved = 0;
    // ROWID of each loaded row and whether the save met its line.
    CxMap<long, char> m_loaded;
    CxMap<int, int> m_scan;
};
