#pragma once
// The data-exchange record whose keepers are rows of one table: applied, it becomes one INSERT,
// INSERT IGNORE or REPLACE for all rows, one UPDATE per row or one DELETE, run on its connection.
// It can hold a transaction or a table write lock for its own lifetime, write a folder position
// into every row and number rows with the table's change number.

#include "pelmarlib/core/CAccStringT.h"
#include "pelmarlib/forms/DXRecord.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

class CxField;
class CxSQL;
class CxTable;

// Record flags.
enum : ULONG {
    DXSQL_TRANSACTION = 1,   // a transaction for the record's lifetime
    DXSQL_LOCK_TABLE = 2,    // the table write-locked for its lifetime
    DXSQL_INSERT_IGNORE = 4, // INSERT IGNORE in place of INSERT
};

// Statement length past which an insert of many rows is split.
constexpr int DXSQL_MAX_STATEMENT = 921600;

class CDXRecordSQL : public CDXRecord {
public:
    // A failed transaction start or table lock throws the framework's user exception.
    CDXRecordSQL(CxSQL* pSQL, CxTable* pTable, ULONG nFlags = 0);
    CDXRecordSQL(CxSQL* pSQL, LPCTSTR pszTable, ULONG nFlags = 0);
    // With a transaction: commits when the last apply succeeded, otherwise rolls back. Then the
    // table lock goes.
    ~CDXRecordSQL() override;
    CDXRecordSQL(const CDXRecordSQL&) = delete;
    CDXRecordSQL& operator=(const CDXRecordSQL&) = delete;

    // ---- CDXRecord
    void Push() override;
    BOOL Pop() override;
    BOOL ApplyDXRecordAction(EditActions action, CDXList* pList) override {
        return ApplyDXRecordAction(action, pList, DXSQL_MAX_STATEMENT);
    }
    CString GetDXIndex() override;
    void SetDXIndex(LPCWSTR pszIndex) override { SetDXIndex(pszIndex, u"ROWID"); }
    void SetFolderFlag(int nFlag) override { m_nFolderFlag = nFlag; }
    BOOL HasData() override;
    // From the table's schema (read once per table).
    int GetFieldTextLimit(LPCWSTR pszName) override;

    // The list is not used. An insert is split where its text passes nMaxLength characters, and
    // where a row holds other columns than the rows before it.
    virtual BOOL ApplyDXRecordAction(EditActions action, CDXList* pList, int nMaxLength);

    void SetDXIndex(LPCWSTR pszIndex, LPCWSTR pszKeyField);
    void SetDXIndex(LONG nIndex);
    LONG GetLastInsertID() { return GetROWIDIndex(); }

    // With a connector the condition is added after " connector "; without, it replaces the
    // clause. A non-empty clause replaces the key condition of UPDATE.
    void AWhere(LPCTSTR pszCondition, LPCTSTR pszConnector = u"AND");
    // Appended as " LIMIT text" to UPDATE and DELETE.
    void SLimit(LPCTSTR pszLimit) { m_sLimit = pszLimit != nullptr ? pszLimit : u""; }

    // Every row then carries the folder id in the parent field and, when a flag field is named,
    // the folder flag.
    void SetFolderData(LONG nFolderID, int nFolderFlag, LPCTSTR pszFlagField, CxField* pParentField);
    void SetFolderID(LONG nFolderID) { m_nFolderID = nFolderID; }
    LONG GetFolderID() const { return m_nFolderID; }
    int GetFolderFlag() const { return m_nFolderFlag; }
    LPCTSTR GetTableName() const { return m_sTable; }
    CxSQL* GetSQL() const { return m_pSQL; }
    ULONG GetFlags() const { return m_nFlags; }

private:
    void Open();
    // The value list of one keeper, its folder values and its change number; names too when given.
    CString Values(KV* pKeeper, CString* pNames, LONG* pNextChange);
    CString FolderValue() const;
    BOOL Run(const CString& sql, LONGLONG* pInsertID = nullptr);
    BOOL Insert(EditActions action, int nMaxLength, LONG* pNextChange);
    BOOL Update(LONG* pNextChange);
    BOOL Delete();

    LONG m_nRowID = -1;
    CString m_sTable;
    CxSQL* m_pSQL = nullptr;
    LONG m_nFolderID = 0;
    int m_nFolderFlag = 0;
    CString m_sFolderFlagField;
    CString m_sParentField;
    BOOL m_bFolders = FALSE;
    int m_nStatementHint = 256;
    CAccStringT m_where;
    CString m_sLimit;
    ULONG m_nFlags = 0;
    BOOL m_bParentNull = FALSE;
    CString m_sKeyField = u"ROWID";
    CString m_sChangeField; // the change-number column of the apply that runs
    // The transaction is committed only after an apply that succeeded.
    BOOL m_bSucceeded = FALSE;
    BOOL m_bLocked = FALSE;
};
