#pragma once
// Everyday row access on the library's current connection: statements that must not fail, simple
// SELECTs, one row or one field of a row, rows loaded into edit records, texts numbered through
// the table strtoid, and the nesting codes of folder trees.

#include "pelmarlib/dbmodel/CxResult.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

class CDXRecordSQL;
class CDXX;
class CxField;
class CStringArray;
class CxSQL;
class CxTable;

// The text in the interface language (the dictionary adds it under the key when missing); the text
// itself without the application.
CString SQLTranslate(LPCTSTR pszText, LPCTSTR pszKey);

// The connection handed to the library at login (the application's "CxSQL"); null before.
CxSQL* CurrentSQL();
// The statement on the current connection; a failed handle without one.
CxResult RunOnCurrent(LPCTSTR pszSQL, LONGLONG* pInsertID = nullptr);

// Throws the framework's user exception when the statement fails.
CxResult QueryThrow(LPCTSTR pszSQL);
// "SELECT columns FROM table WHERE condition": the table name quoted, columns and condition as given.
CxResult SQL_Select(LPCTSTR pszTable, LPCTSTR pszCondition, LPCTSTR pszColumns);
CxResult SQL_Select(CxTable* pTable, LPCTSTR pszCondition, LPCTSTR pszColumns);
// The row with the key, fetched when there is one.
CxResult GetRecord(CxTable* pTable, LONG nRowID, LPCTSTR pszColumns);
// The value of "table.field" in the row with the key (empty for NULL); the error text, or the
// translated "Ошибка", when there is no such row.
CString GetRecordFieldValue(LPCTSTR pszField, LONG nRowID, LPCTSTR pszExtra = nullptr,
                            LPCTSTR pszError = nullptr);
// A new record on the current connection (the caller owns it): empty for -1, otherwise the row
// loaded; null, and unless quiet a collected message, when the row is missing.
CDXRecordSQL* AllocateSQLDXRecord(LPCTSTR pszTable, ULONG nRowID, BOOL bQuiet = FALSE);

// Whether no row of any table refers to the row through a registered field link. Refused, the
// referring rows are shown in the cannot-delete dialog (modal); with bRelease the database lock is
// released before it is shown.
BOOL IsSafeToDelete(CxTable* pTable, LONG nRowID, BOOL bRelease = FALSE);
// The same without anything shown: the descriptions of the referring rows in messages.
BOOL IsSafeToDelete(CxTable* pTable, LONG nRowID, CStringArray& messages);
// The access manager's answer for the right of the protected class; the text is not used.
BOOL IsAllowed(UINT nObject, UINT nRight, CString* pText);

// The exchange of a folder check box. Loading binds the control to the field and enables it
// (TRUE). Saving (FALSE): an unchecked box on a row that others still refer to fails the exchange;
// otherwise the record's folder flag becomes the check state.
BOOL DX_Folder(CDXX* pDX, UINT nID, CxField* pField);

// The number of a text in strtoid, added when new; look-up and insert under the table's lock, so
// two workstations get one number. 0 when the lock is refused or the insert fails. A null
// connection is the current one.
LONG SQLStringToID(LPCTSTR pszText, CxSQL* pSQL = nullptr);
// The text of a number; the translated "Ошибка" when there is none (or the lock is refused).
CString SQLIDToString(LONG nID, CxSQL* pSQL = nullptr);

// Renumbers the nesting codes of the table's folder tree (all rows when forced, otherwise only
// when a row has none) in one transaction under the table lock: a failure leaves the old codes.
BOOL CheckFlatCode(LPCTSTR pszTable, BOOL bForce);
// CheckFlatCode for every registered table with a flat-key field, once per table name.
BOOL CheckFlatCodeForAll(BOOL bForce);

// The result's columns and its remaining rows as an HTML table (fetching moves the shared row).
CString _DEBUG_ResToHTMLTable(CxResult result);
