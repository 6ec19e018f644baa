#pragma once
// The process-wide cache of single rows read by key, emptied for a table when the change watch
// reports it changed, and entirely at shutdown. The same receiver keeps the changed-check sets:
// per table, the keys already seen since the table last changed.

#include "pelmarlib/app/CxNotifyProcessor.h"
#include "pelmarlib/core/CCriticalSectionX.h"
#include "pelmarlib/core/CSelfRegisterObject.h"
#include "pelmarlib/dbmodel/CxResult.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

#include <string>
#include <unordered_map>
#include <unordered_set>

class CxTable;

class CCacheClear : public CxNotifyProcessor {
public:
    static CCacheClear& Instance();

    CCacheClear() = default;
    ~CCacheClear() override;
    CCacheClear(const CCacheClear&) = delete;
    CCacheClear& operator=(const CCacheClear&) = delete;

    // See GetCachedRecord.
    CxResult GetRecord(const CString& table, LONG nRowID, LPCTSTR pszFormat);
    // TRUE the first time the key is seen for the table since the table last changed.
    BOOL CheckChanged(LPCTSTR pszTable, DWORD dwKey);
    // "SQL" drops the table's rows and changed-check set; "SHUTDOWN" drops everything and the
    // subscriptions, which belonged to the application that is going.
    void OnForNotify(LPCTSTR pszKind, LPCTSTR pszName) override;
    void ClearAll();

private:
    // Asks for the table's change notification once per application, outside the lock.
    void Subscribe(const std::u16string& table);

    using Rows = std::unordered_map<LONG, CxResult>;
    using Statements = std::unordered_map<std::u16string, Rows>;

    std::unordered_set<std::u16string> m_requested;
    CCriticalSectionX m_cs;
    std::unordered_map<std::u16string, Statements> m_rows;
    std::unordered_map<std::u16string, std::unordered_set<DWORD>> m_changed;
};

// Empties the row cache when the application shuts down.
class CCacheClearDestroy : public CSelfRegisterObject, public CxNotifyProcessor {
    DECLARE_DYNAMIC(CCacheClearDestroy)
public:
    void Init(int bFirstPass) override;
    void OnForNotify(LPCTSTR pszKind, LPCTSTR pszName) override;
};

// The row of the table with the key: the format takes the upper-case table name (%s) and the key
// (%d), as in "SELECT * FROM %s WHERE ROWID=%d". Served from the cache when the same statement
// found the row before; each caller gets its own copy of the row, positioned on it. A missing
// row or a failed statement is not kept.
CxResult GetCachedRecord(CxTable* pTable, LONG nRowID, LPCTSTR pszFormat);
// The changed-check: TRUE once per key until the table changes (the table is then watched).
BOOL CheckSQLTableChanged(LPCTSTR pszTable, DWORD dwKey);
// The changed-check keyed by the CRC-32 of a text: 1 the first time the text is asked about since
// the table last changed, 0 after that.
int SetCheckSQLTableChanged(LPCTSTR pszTable, LPCTSTR pszText);
