/*
 * Runs SQL on the application's current connection and hands back result handles, single values,
 * edit records or numbers. The row helpers build a statement, send it through RunOnCurrent and
 * report failure in what they return, whereas QueryThrow raises an exception. The strtoid look-ups
 * and CheckFlatCode work on a connection pointer directly, because a CTableLock must cover several
 * statements on it. Renumbering clears the codes inside a transaction, then NumberLevel walks the
 * tree from parent 0.
 */
#include "dbcore/sqlaccess/SQLHelpers.h"

#include "dbcore/sqlforms/CCantRemoveDlg.h"
#include "dbcore/sqlforms/CDXRecordSQL.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/BuiltinEnums.h"
#include "pelmarlib/core/CAccStringT.h"
#include "pelmarlib/core/CAccessManager.h"
#include "pelmarlib/core/Escaping.h"
#include "pelmarlib/dbmodel/CxDatabase.h"
#include "pelmarlib/forms/CDXX.h"
#include "platform/afx/CWnd.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "pelmarlib/dbmodel/SafeSQL.h"
#include "platform/afx/collections/CStringArray.h"
#include "platform/base/crt/WideNumber.h"
#include "platform/base/except/Exception.h"

#include <set>

namespace {

CString Decimal(LONG n) {
    CString text;
    text.Format(u"%d", n);
    return text;
}

// The first column of the fetched row (empty for NULL), or the fallback without a row.
CString FirstValue(CxResult& result, const CString& fallback) {
    // Reading moves the shared result on by one row, so a second call would give the next row's
    // value. A failed statement and an empty result both end in the fallback.
    if (!result.isValid() || !result.FetchRow(-1))
        return fallback;
    return result.FieldsCount() > 0 ? result.SFieldValue(LONG{0}) : CString();
}

// Holds a table lock; reports whether it was obtained.
class CTableLock {
public:
    // A null connection simply leaves the lock unheld, so callers test Held() before they touch
    // the pointer.
    CTableLock(CxSQL* pSQL, LPCTSTR pszTable) : m_pSQL(pSQL), m_sTable(pszTable) {
        m_bHeld = m_pSQL != nullptr && m_pSQL->LockTable(m_sTable, 999999) != 0;
    }
    // Releases on every return path, and only what was obtained. Declare the lock before anything
    // that must finish under it, since locals are destroyed in reverse order.
    ~CTableLock() {
        if (m_bHeld)
            m_pSQL->UnlockTable(m_sTable);
    }
    // A copy would unlock the same table a second time.
    CTableLock(const CTableLock&) = delete;
    CTableLock& operator=(const CTableLock&) = delete;
    bool Held() const { return m_bHeld; }

private:
    CxSQL* m_pSQL;
    CString m_sTable;
    bool m_bHeld = false;
};

// The width that the largest sibling number needs: 9 gives 1, 10 gives 2 and 120 gives 3.
int DigitsOf(LONG n) {
    int digits = 1;
    while (n >= 10) {
        n /= 10;
        ++digits;
    }
    return digits;
}

// Gives the children of one parent their codes, then each child's children, depth first. The
// siblings are numbered in ROWID order, so a run gives the same codes whatever the server reads.
bool NumberLevel(CxSQL* pSQL, const CString& table, LONG nParent, const CString& prefix) {
    const CString quoted = QuoteSQLName(table);
    const CString where = u" WHERE nGroupID=" + Decimal(nParent);
    CxResult children = pSQL->Query(u"SELECT ROWID FROM " + quoted + where);
    if (!children.isValid())
        return false;
    // The count sets the code width, so it must not grow before the UPDATE; the table lock held by
    // CheckFlatCode covers both statements.
    const LONG nCount = children.RowsCount();
    if (nCount == 0)
        return true;
    CString sql;
    // Padding gives siblings equal width, so sorting by text keeps their order and puts children
    // right after their parent. With 12 rows under parent 0 the codes run from 01 to 12; five
    // children of 03 get 031 to 035, which sort before 04. LPAD also cuts longer text, so too
    // small a width would produce duplicates.
    sql.Format(u"UPDATE %s AS t JOIN (SELECT ROWID, LPAD(ROW_NUMBER() OVER (ORDER BY ROWID), %d, '0') "
               u"AS n FROM %s%s) AS c ON t.ROWID=c.ROWID SET t.cFlatCode=CONCAT(%s,c.n)",
               quoted, DigitsOf(nCount), quoted, where, SafeSQL(prefix));
    if (!pSQL->Query(sql).isValid())
        return false;
    // Reads back the codes just written, because each one is the prefix for the next level down.
    CxResult rows = pSQL->Query(u"SELECT cFlatCode,ROWID FROM " + quoted + where + u" ORDER BY ROWID");
    if (!rows.isValid())
        return false;
    while (rows.FetchRow(-1)) {
        // One failed level stops the whole walk, and the false travels up to CheckFlatCode, which
        // rolls back.
        if (!NumberLevel(pSQL, table, rows.LFieldValue(LONG{1}), rows.SFieldValue(LONG{0})))
            return false;
    }
    return true;
}

} // namespace

CString SQLTranslate(LPCTSTR pszText, LPCTSTR pszKey) {
    if (CPelmarApp* pApp = g_pThisAPP)
        return pApp->TranslateString(pszText, pszKey, TRUE);
    return pszText;
}

CxSQL* CurrentSQL() {
    return CxSQL::GetAppConnection();
}

CxResult RunOnCurrent(LPCTSTR pszSQL, LONGLONG* pInsertID) {
    if (CxSQL* pSQL = CurrentSQL())
        return pSQL->Query(pszSQL, pInsertID);
    // The caller's variable is set here too, so it never keeps an old key when there is no
    // connection.
    if (pInsertID != nullptr)
        *pInsertID = -1;
    CxResult failed;
    failed.SetError();
    return failed;
}

CxResult QueryThrow(LPCTSTR pszSQL) {
    CxResult result = RunOnCurrent(pszSQL);
    // A missing connection throws as well, since RunOnCurrent then returns a failed handle.
    if (!result.isValid())
        AfxThrowUserException();
    return result;
}

CxResult SQL_Select(LPCTSTR pszTable, LPCTSTR pszCondition, LPCTSTR pszColumns) {
    CString sql;
    // The condition must not be empty, as WHERE is always written. Values inside it have to be
    // escaped by the caller.
    sql.Format(u"SELECT %s FROM %s WHERE %s", pszColumns, QuoteSQLName(pszTable), pszCondition);
    return RunOnCurrent(sql);
}

CxResult SQL_Select(CxTable* pTable, LPCTSTR pszCondition, LPCTSTR pszColumns) {
    return SQL_Select(pTable->GetTableName().GetString(), pszCondition, pszColumns);
}

CxResult GetRecord(CxTable* pTable, LONG nRowID, LPCTSTR pszColumns) {
    CString sql;
    sql.Format(u"SELECT %s FROM %s WHERE ROWID=%d", pszColumns, QuoteSQLName(pTable->GetTableName()), nRowID);
    CxResult result = RunOnCurrent(sql);
    // The handle comes back already standing on the row, so the caller reads fields at once;
    // another fetch would step past it.
    result.FetchRow(-1);
    return result;
}

CString GetRecordFieldValue(LPCTSTR pszField, LONG nRowID, LPCTSTR pszExtra, LPCTSTR pszError) {
    const CString field(pszField != nullptr ? pszField : u"");
    // Text before the first dot is taken as the table, so an expression has to start with it:
    // goods.nPrice*2 selects from goods. Without a dot the whole text serves as the table name.
    const int dot = field.Find(u'.');
    // The field may be an expression on the table; the table name itself is quoted.
    const CString table = QuoteSQLName(dot < 0 ? field : field.Left(dot));
    CString sql = u"SELECT " + field + u" FROM " + table + u" WHERE " + table + u".ROWID=" + Decimal(nRowID);
    // AND binds tighter than OR, so an extra condition containing OR needs its own parentheses to
    // stay limited to this row.
    if (pszExtra != nullptr)
        sql += CString(u" AND ") + pszExtra;
    CxResult result = RunOnCurrent(sql);
    return FirstValue(result, pszError != nullptr ? CString(pszError)
                                                  : SQLTranslate(u"Ошибка", u"GetRecordFieldValue"));
}

CDXRecordSQL* AllocateSQLDXRecord(LPCTSTR pszTable, ULONG nRowID, BOOL bQuiet) {
    auto* pRecord = new CDXRecordSQL(CurrentSQL(), pszTable, 0);
    if (nRowID == static_cast<ULONG>(-1))
        return pRecord;
    CString sql;
    sql.Format(u"SELECT * FROM %s WHERE ROWID=%d", QuoteSQLName(pszTable), static_cast<LONG>(nRowID));
    CxResult result = RunOnCurrent(sql);
    if (result.isValid() && result.FetchRow(-1)) {
        pRecord->Copy(&result);
        // The index is the row key as text; DX_Folder turns it back into a number for the deletion
        // check.
        pRecord->SetDXIndex(result.SFieldValue(u"ROWID").GetString());
        return pRecord;
    }
    // A failed statement ends here just like a missing row, and the half-made record is freed
    // before null is returned.
    delete pRecord;
    if (!bQuiet) {
        if (CPelmarApp* pApp = g_pThisAPP)
            pApp->AddErrorMessage(SQLTranslate(u"Ошибка загрузки записи", u"msgRecordLoadError"));
    }
    return nullptr;
}

BOOL IsSafeToDelete(CxTable* pTable, LONG nRowID, CStringArray& messages) {
    // Without a schema or a table there are no links to follow, so nothing can be found that
    // refers to the row.
    if (g_pDatabase == nullptr || pTable == nullptr)
        return TRUE;
    return g_pDatabase->IsSafeToDelete(CurrentSQL(), pTable, nRowID, messages) ? TRUE : FALSE;
}

BOOL IsSafeToDelete(CxTable* pTable, LONG nRowID, BOOL bRelease) {
    CStringArray messages;
    if (IsSafeToDelete(pTable, nRowID, messages))
        return TRUE;
    // Other workstations must not wait on the server lock while the user reads the dialog.
    if (bRelease) {
        if (CxSQL* pSQL = CurrentSQL())
            pSQL->UnlockDatabase();
    }
    // The dialog gets a pointer to the local array, which outlives it because DoModal returns only
    // after it closes.
    CCantRemoveDlg dlg(&messages, pTable, nRowID);
    dlg.DoModal();
    return FALSE;
}

BOOL DX_Folder(CDXX* pDX, UINT nID, CxField* pField) {
    CWnd* pControl = pDX->GetWnd() != nullptr ? pDX->GetWnd()->GetDlgItem(static_cast<int>(nID)) : nullptr;
    if (pDX->IsLoad()) {
        pDX->DX(nID, pField, 0);
        if (pControl != nullptr)
            pControl->EnableWindow(TRUE);
        return TRUE;
    }
    // A missing control counts as unchecked, so the deletion check then runs and the flag is
    // written as 0.
    const int nChecked = pControl != nullptr && pControl->SendMessage(BM_GETCHECK) == BST_CHECKED ? 1 : 0;
    auto* pRecord = dynamic_cast<CDXRecordSQL*>(pDX->GetDXRecord());
    // A folder that stops being one must not leave rows inside it.
    if (!nChecked && pRecord != nullptr &&
        !IsSafeToDelete(pField->GetTable(), _wtol(pRecord->GetDXIndex()), FALSE))
        pDX->Fail(nullptr, nullptr);
    if (pRecord != nullptr)
        pRecord->SetFolderFlag(nChecked);
    return FALSE;
}

BOOL IsAllowed(UINT nObject, UINT nRight, CString*) {
    // Without an access manager the answer is a refusal.
    CAccessManager* pManager = GetAccessManager();
    return pManager != nullptr && pManager->IsAllowed(static_cast<int>(nObject), static_cast<int>(nRight))
               ? TRUE
               : FALSE;
}

LONG SQLStringToID(LPCTSTR pszText, CxSQL* pSQL) {
    pSQL = pSQL != nullptr ? pSQL : CurrentSQL();
    // Held from the look-up to the return, including the reading of the new key, so no other
    // holder can insert the same text in between.
    CTableLock lock(pSQL, u"strtoid");
    if (!lock.Held())
        return 0;
    CxResult found = pSQL->Query(u"SELECT ROWID FROM strtoid WHERE cStr=" + SafeSQL(pszText));
    if (!found.isValid())
        return 0;
    if (found.FetchRow(-1))
        return found.LFieldValue(LONG{0});
    // The register's table: its other columns are NOT NULL without a default.
    CDXRecordSQL record(pSQL, u"strtoid", 0);
    record.SetFieldValue(u"cStr", pszText != nullptr ? pszText : u"");
    record.SetFieldValue(u"nGroupID", LONG{0});
    record.SetFieldValue(u"nRegionDataID", LONG{0});
    if (!record.ApplyDXRecordAction(eaAddRecord, nullptr))
        return 0;
    return record.GetLastInsertID();
}

CString SQLIDToString(LONG nID, CxSQL* pSQL) {
    pSQL = pSQL != nullptr ? pSQL : CurrentSQL();
    CTableLock lock(pSQL, u"strtoid");
    CxResult result;
    if (lock.Held())
        result = pSQL->Query(u"SELECT cStr FROM strtoid WHERE ROWID=" + Decimal(nID));
    if (lock.Held() && result.isValid() && result.FetchRow(-1))
        return result.FieldsCount() > 0 ? result.SFieldValue(LONG{0}) : CString();
    return SQLTranslate(u"Ошибка", u"SQLIDToString");
}

BOOL CheckFlatCode(LPCTSTR pszTable, BOOL bForce) {
    CxSQL* pSQL = CurrentSQL();
    const CString table(pszTable != nullptr ? pszTable : u"");
    CTableLock lock(pSQL, table);
    if (!lock.Held())
        return FALSE;
    const CString quoted = QuoteSQLName(table);
    if (!bForce) {
        // A single row without a code is enough to renumber the entire table, because codes depend
        // on the number of siblings and on the parents.
        CxResult missing = pSQL->Query(u"SELECT ROWID FROM " + quoted + u" WHERE ISNULL(cFlatCode) LIMIT 1");
        if (!missing.isValid())
            return FALSE;
        if (!missing.FetchRow(-1))
            return TRUE;
    }
    if (!pSQL->StartTransaction())
        return FALSE;
    // Clearing comes first, so a row that cannot be reached from parent 0 ends up with NULL and
    // not with an outdated code. If clearing fails, the walk is skipped.
    const bool bDone = pSQL->Query(u"UPDATE " + quoted + u" SET cFlatCode=NULL").isValid() &&
                       NumberLevel(pSQL, table, 0, CString());
    if (bDone && pSQL->Commit())
        return TRUE;
    pSQL->Rollback();
    return FALSE;
}

BOOL CheckFlatCodeForAll(BOOL bForce) {
    if (g_pDatabase == nullptr)
        return TRUE;
    std::set<std::u16string> done;
    for (CxTable* pTable : g_pDatabase->GetTables()) {
        if (pTable->FindField(static_cast<DWORD>(ftFlatKey)) == nullptr)
            continue;
        const CString name = pTable->GetTableName();
        // Several definitions may share one table name, and a repeated name is skipped to avoid
        // numbering the same rows twice.
        if (!done.insert(name.Str()).second)
            continue;
        // Stops at the first failure. Tables handled earlier keep their new codes, since each has
        // its own transaction.
        if (!CheckFlatCode(name, bForce))
            return FALSE;
    }
    return TRUE;
}

CString _DEBUG_ResToHTMLTable(CxResult result) {
    CAccStringT html;
    html.Append(u"<table border=1><tr>");
    const LONG nColumns = result.FieldsCount();
    for (LONG i = 0; i < nColumns; ++i) {
        html.Append(u"<td>");
        // Names and values are escaped so that markup in the data shows as text. The heading row
        // is written even when no rows follow.
        html.Append(SafeHTML(CString(result.FieldName(i) != nullptr ? result.FieldName(i) : u"")));
        html.Append(u"</td>");
    }
    html.Append(u"</tr>");
    while (result.FetchRow(-1)) {
        html.Append(u"<tr>");
        for (LONG i = 0; i < nColumns; ++i) {
            html.Append(u"<td>");
            html.Append(SafeHTML(result.SFieldValue(i)));
            html.Append(u"</td>");
        }
        html.Append(u"</tr>");
    }
    html.Append(u"</table>");
    return CString(html.GetString());
}
