/*
 * Turns the rows held in a record's keepers into SQL for one table and runs it on the record's
 * connection. ApplyDXRecordAction first settles whether rows need change numbers, takes the table
 * lock and reads the highest number if so, then hands over to Insert, Update or Delete. Insert and
 * Update draw their numbers from one shared counter, and statements go through Run, which fails
 * without a connection. The outcome is kept in m_bSucceeded, which the destructor reads to commit
 * or roll back a transaction opened by the constructor. The current keeper's key and m_nRowID both
 * hold the row id and have to be changed together.
 */
#include "dbcore/sqlforms/CDXRecordSQL.h"

#include "dbcore/sqlaccess/TextColumnLimits.h"
#include "dbcore/sqlaccess/SQLHelpers.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/dbmodel/CxDatabase.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "pelmarlib/dbmodel/SafeSQL.h"
#include "platform/base/crt/WideNumber.h"
#include "platform/base/except/Exception.h"

namespace {

// Releases the table lock on every way out of an apply.
class CTableLockHolder {
public:
    CTableLockHolder(CxSQL* pSQL, LPCTSTR pszTable) : m_pSQL(pSQL), m_sTable(pszTable) {}
    ~CTableLockHolder() {
        if (m_bHeld)
            m_pSQL->UnlockTable(m_sTable);
    }
    CTableLockHolder(const CTableLockHolder&) = delete;
    CTableLockHolder& operator=(const CTableLockHolder&) = delete;
    // Only a lock that was really obtained sets m_bHeld, so the destructor never releases one that
    // was refused.
    bool Lock() { return m_bHeld = m_pSQL->LockTable(m_sTable, 999999) != 0; }

private:
    CxSQL* m_pSQL;
    CString m_sTable;
    bool m_bHeld = false;
};

CString Decimal(LONG n) {
    CString text;
    text.Format(u"%d", n);
    return text;
}

} // namespace

CDXRecordSQL::CDXRecordSQL(CxSQL* pSQL, CxTable* pTable, ULONG nFlags)
    : m_sTable(pTable != nullptr ? pTable->GetTableName() : CString()), m_pSQL(pSQL), m_nFlags(nFlags) {
    Open();
}

CDXRecordSQL::CDXRecordSQL(CxSQL* pSQL, LPCTSTR pszTable, ULONG nFlags)
    : m_sTable(pszTable != nullptr ? pszTable : u""), m_pSQL(pSQL), m_nFlags(nFlags) {
    Open();
}

void CDXRecordSQL::Open() {
    // Without these flags a null connection is accepted: the record can hold data, but an apply
    // that needs SQL then returns FALSE.
    if ((m_nFlags & (DXSQL_TRANSACTION | DXSQL_LOCK_TABLE)) != 0 && m_pSQL == nullptr)
        AfxThrowUserException();
    if ((m_nFlags & DXSQL_TRANSACTION) != 0 && !m_pSQL->StartTransaction())
        AfxThrowUserException();
    if ((m_nFlags & DXSQL_LOCK_TABLE) != 0) {
        if (!m_pSQL->Query(u"LOCK TABLES " + QuoteSQLName(m_sTable) + u" WRITE").isValid()) {
            // The transaction started above must not stay open behind a record that never was.
            if ((m_nFlags & DXSQL_TRANSACTION) != 0)
                m_pSQL->Rollback();
            AfxThrowUserException();
        }
        // Set only after the lock succeeded, because the destructor sends UNLOCK TABLES on this
        // flag alone.
        m_bLocked = TRUE;
    }
    m_nRowID = -1;
    // CheckInit must come first, since the next line writes through m_pCurrent.
    CheckInit();
    m_pCurrent->key = u"-1";
}

CDXRecordSQL::~CDXRecordSQL() {
    // m_bSucceeded starts as FALSE, so a record destroyed without any apply rolls back. After
    // several applies only the result of the last one counts.
    if ((m_nFlags & DXSQL_TRANSACTION) != 0) {
        if (m_bSucceeded)
            m_pSQL->Commit();
        else
            m_pSQL->Rollback();
    }
    if (m_bLocked)
        m_pSQL->Query(u"UNLOCK TABLES");
}

CString CDXRecordSQL::GetDXIndex() {
    if (m_pCurrent != nullptr && !m_pCurrent->key.IsEmpty())
        return m_pCurrent->key;
    return Decimal(m_nRowID);
}

void CDXRecordSQL::SetDXIndex(LPCWSTR pszIndex, LPCWSTR pszKeyField) {
    CheckInit();
    m_pCurrent->key = pszIndex != nullptr ? pszIndex : u"";
    // The key keeps its text while the number is parsed from it: "17" gives 17, and text that does
    // not start with a number gives 0.
    m_nRowID = _wtol(m_pCurrent->key);
    m_sKeyField = pszKeyField != nullptr ? pszKeyField : u"ROWID";
}

void CDXRecordSQL::SetDXIndex(LONG nIndex) {
    // Goes through the one-argument overload, which sets the key field back to ROWID, so a key
    // field chosen earlier has to be given again.
    SetDXIndex(Decimal(nIndex).GetString());
}

void CDXRecordSQL::Push() {
    CDXRecord::Push();
    // The row id is written into the keeper that is current after the base call, so that Pop can
    // read it back from there.
    m_pCurrent->key = Decimal(m_nRowID);
}

BOOL CDXRecordSQL::Pop() {
    const BOOL bPopped = CDXRecord::Pop();
    // m_nRowID belongs to the record and not to a keeper, so it must be reread from the keeper
    // that is now current.
    if (bPopped && m_pCurrent != nullptr)
        m_nRowID = _wtol(m_pCurrent->key);
    return bPopped;
}

BOOL CDXRecordSQL::HasData() {
    return m_pCurrent != nullptr && m_pCurrent->entries.GetCount() > 0 ? TRUE : FALSE;
}

void CDXRecordSQL::AWhere(LPCTSTR pszCondition, LPCTSTR pszConnector) {
    if (pszConnector == nullptr) {
        // A null connector starts the clause over: "A=1" with null and then "B=2" with the default
        // connector gives "A=1 AND B=2". Conditions enter the statement as they are, so they must
        // be complete SQL.
        m_where.Reset();
        m_where.Append(pszCondition);
        return;
    }
    m_where.Append(pszCondition, (u" " + CString(pszConnector) + u" ").GetString());
}

void CDXRecordSQL::SetFolderData(LONG nFolderID, int nFolderFlag, LPCTSTR pszFlagField,
                                 CxField* pParentField) {
    m_nFolderID = nFolderID;
    m_nFolderFlag = nFolderFlag;
    m_sFolderFlagField = pszFlagField != nullptr ? pszFlagField : u"";
    m_sParentField =
        pParentField != nullptr ? FieldNameFromFull(pParentField->GetUpdateSQLFieldName()) : CString();
    m_bParentNull = pParentField != nullptr && pParentField->IsFlagSet(xtfNullField) ? TRUE : FALSE;
    m_bFolders = TRUE;
}

CString CDXRecordSQL::FolderValue() const {
    // Folder 0 becomes NULL only where the parent field allows it; elsewhere it is written as 0.
    if (m_nFolderID == 0 && m_bParentNull)
        return u"NULL";
    return Decimal(m_nFolderID);
}

BOOL CDXRecordSQL::Run(const CString& sql, LONGLONG* pInsertID) {
    return m_pSQL != nullptr && m_pSQL->Query(sql, pInsertID).isValid() ? TRUE : FALSE;
}

CString CDXRecordSQL::Values(KV* pKeeper, CString* pNames, LONG* pNextChange) {
    // Names and values are appended in pairs and must stay in the same order, because the INSERT
    // matches them by position.
    CAccStringT names;
    CAccStringT values;
    POSITION pos = nullptr;
    while (pKeeper->entries.ScanNext(pos)) {
        auto* pEntry = pKeeper->entries.Current(pos);
        names.Append(QuoteSQLName(pEntry->key), u",");
        values.Append(pEntry->value.type == vtNULL ? CString(u"NULL") : SafeSQL(pEntry->value.value), u",");
    }
    if (m_bFolders) {
        if (!m_sFolderFlagField.IsEmpty()) {
            names.Append(QuoteSQLName(m_sFolderFlagField), u",");
            values.Append(m_nFolderFlag ? u"1" : u"0", u",");
        }
        names.Append(QuoteSQLName(m_sParentField), u",");
        values.Append(FolderValue(), u",");
    }
    // Each call uses up one number: with the counter at 42, three rows get 42, 43 and 44. Values
    // must therefore be called just once per row.
    if (!m_sChangeField.IsEmpty()) {
        names.Append(QuoteSQLName(m_sChangeField), u",");
        values.Append(Decimal((*pNextChange)++), u",");
    }
    if (pNames != nullptr)
        *pNames = names.GetString();
    return CString(values.GetString());
}

int CDXRecordSQL::GetFieldTextLimit(LPCWSTR pszName) {
    return TextColumnLimit(m_pSQL, m_sTable, FieldNameFromFull(pszName));
}

BOOL CDXRecordSQL::ApplyDXRecordAction(EditActions action, CDXList*, int nMaxLength) {
    if (m_pCurrent == nullptr)
        return m_bSucceeded = FALSE;

    // The change number: the table's own column, unless the row writes that column itself.
    m_sChangeField.Empty();
    // The change field was emptied above because the record can be applied again. It stays empty
    // when the row writes that column itself, and then neither the lock nor the MAX query is
    // needed.
    CString changeColumn;
    CxTable* pTable = g_pDatabase != nullptr ? g_pDatabase->FindTable(m_sTable) : nullptr;
    if (CxField* pChange = pTable != nullptr ? pTable->GetUpdateIDField() : nullptr) {
        changeColumn = FieldNameFromFull(pChange->GetUpdateSQLFieldName());
        if (FindField(changeColumn) == nullptr)
            m_sChangeField = changeColumn;
    }

    // Nothing to write counts as success, so a transaction held by the record will be committed.
    // Removal is let through because it needs only the key.
    if (m_pCurrent->entries.GetCount() == 0 && action != eaRemoveRecord)
        return m_bSucceeded = TRUE;
    // Delete builds its statement from the current keeper alone, so any other number of records is
    // refused.
    if (action == eaRemoveRecord && GetRecords() != 1)
        return m_bSucceeded = FALSE;
    if (m_pSQL == nullptr)
        return m_bSucceeded = FALSE;

    // Declared at function level so that the lock lasts from reading the highest number until the
    // rows are written. Released in between, another writer taking the same lock could read the
    // same maximum.
    CTableLockHolder lock(m_pSQL, m_sTable);
    LONG nNextChange = 0;
    if (!m_sChangeField.IsEmpty()) {
        if (!lock.Lock())
            return m_bSucceeded = FALSE;
        CxResult last = m_pSQL->Query(u"SELECT MAX(" + QuoteSQLName(changeColumn) + u") FROM " +
                                      QuoteSQLName(pTable->GetTableName()));
        if (!last.isValid() || !last.FetchRow(-1)) {
            if (CPelmarApp* pApp = g_pThisAPP)
                pApp->AddErrorMessage(pApp->TranslateString(u"Ошибка получения номера последнего обновления",
                                                            u"CDXRecordSQL::ApplyDXRecordAction"));
            return m_bSucceeded = FALSE;
        }
        // With 41 as the highest number stored, the first row written gets 42.
        nNextChange = last.LFieldValue(LONG{0}) + 1;
    }

    BOOL bResult = TRUE;
    switch (action) {
    case eaAddRecord:
    case eaCopyRecord:
    case eaReplaceRecord:
        bResult = Insert(action, nMaxLength, &nNextChange);
        break;
    case eaChangeRecord:
        bResult = Update(&nNextChange);
        break;
    case eaRemoveRecord:
        bResult = Delete();
        break;
    // Any other action runs no row statement and counts as success.
    default:
        break;
    }
    return m_bSucceeded = bResult;
}

BOOL CDXRecordSQL::Insert(EditActions action, int nMaxLength, LONG* pNextChange) {
    CString prefix;
    if (action == eaReplaceRecord)
        prefix = u"REPLACE INTO ";
    else if ((m_nFlags & DXSQL_INSERT_IGNORE) != 0)
        prefix = u"INSERT IGNORE INTO ";
    else
        prefix = u"INSERT INTO ";
    prefix += QuoteSQLName(m_sTable);

    CString names;
    // The current keeper goes first and the loop below skips it, so it takes the first change
    // number and its columns set the first statement's column list.
    CString values = Values(m_pCurrent, &names, pNextChange);
    CString sql = prefix + u" (" + names + u") VALUES(" + values + u")";
    LONGLONG nInsertID = -1;
    BOOL bFailed = FALSE;
    for (INT_PTR i = 0; i < m_keepers.GetSize() && !bFailed; ++i) {
        KV* pKeeper = m_keepers[i];
        if (pKeeper == m_pCurrent)
            continue;
        CString keeperNames;
        // The length is tested before the row is added, so a statement can pass nMaxLength by one
        // row; the row after that starts a new one. Rows with columns (A,B), (A,B) and (A) give
        // two statements, the first with two rows.
        values = Values(pKeeper, &keeperNames, pNextChange);
        // One column list per statement: a row with other columns starts a statement of its own.
        if (sql.GetLength() > nMaxLength || keeperNames != names) {
            if (!Run(sql, &nInsertID)) {
                bFailed = TRUE;
                break;
            }
            names = keeperNames;
            sql = prefix + u" (" + names + u") VALUES(" + values + u")";
        } else {
            sql += u",(" + values + u")";
        }
    }
    m_nStatementHint = sql.GetLength();
    // The last statement is already complete text, so the keepers can go before it runs. The
    // record is therefore empty after a failure too, and a caller cannot simply apply it again.
    ClearKeeper();
    CheckInit();
    // A failed earlier statement keeps the last one from running. Rows that earlier statements
    // inserted are not removed here; that is left to a transaction, if there is one.
    if (bFailed || !Run(sql, &nInsertID)) {
        m_pCurrent->key = Decimal(m_nRowID);
        return FALSE;
    }
    // The id comes from the last statement, also when the insert was split, and replaces whatever
    // index was set before.
    m_nRowID = static_cast<LONG>(nInsertID);
    m_pCurrent->key = Decimal(m_nRowID);
    return TRUE;
}

BOOL CDXRecordSQL::Update(LONG* pNextChange) {
    // Unlike Insert, this leaves the keepers in place. It stops at the first row that fails, after
    // the rows before it have been sent.
    for (INT_PTR i = 0; i < m_keepers.GetSize(); ++i) {
        KV* pKeeper = m_keepers[i];
        CAccStringT set;
        POSITION pos = nullptr;
        while (pKeeper->entries.ScanNext(pos)) {
            auto* pEntry = pKeeper->entries.Current(pos);
            const CString column = QuoteSQLName(pEntry->key);
            set.Append(pEntry->value.type == vtNULL ? column + u"=NULL"
                                                    : column + u"=" + SafeSQL(pEntry->value.value),
                       u",");
        }
        if (m_bFolders) {
            if (!m_sFolderFlagField.IsEmpty())
                set.Append(QuoteSQLName(m_sFolderFlagField) + (m_nFolderFlag ? u"=1" : u"=0"), u",");
            set.Append(QuoteSQLName(m_sParentField) + u"=" + FolderValue(), u",");
        }
        if (!m_sChangeField.IsEmpty())
            set.Append(QuoteSQLName(m_sChangeField) + u"=" + Decimal((*pNextChange)++), u",");

        // A clause from AWhere applies to every keeper's statement and their keys are then
        // ignored. Otherwise each key is turned into a number first, so key "7" gives the key
        // field =7.
        CString sql = u"UPDATE " + QuoteSQLName(m_sTable) + u" SET " + set.GetString() + u" WHERE ";
        if (!m_where.IsEmpty())
            sql += m_where.GetString();
        else
            sql += QuoteSQLName(m_sKeyField) + u"=" + Decimal(_wtol(pKeeper->key));
        if (!m_sLimit.IsEmpty())
            sql += u" LIMIT " + m_sLimit;
        if (!Run(sql))
            return FALSE;
    }
    return TRUE;
}

BOOL CDXRecordSQL::Delete() {
    // Only the key selects the row here; conditions added with AWhere are not used, but the limit
    // is.
    CString sql = u"DELETE FROM " + QuoteSQLName(m_sTable) + u" WHERE " + QuoteSQLName(m_sKeyField) + u"=" +
                  Decimal(_wtol(m_pCurrent->key));
    if (!m_sLimit.IsEmpty())
        sql += u" LIMIT " + m_sLimit;
    return Run(sql);
}
