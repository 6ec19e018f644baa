/*
 * Keeps single rows read by key in memory, together with the sets of keys already seen by the
 * changed-check, both filed under the upper-case table name. A read or check first subscribes to
 * the table's change notification and only then takes the lock and touches the maps, so a later
 * change finds its way back through OnForNotify. The maps and the subscription set share one lock,
 * which is released before the notification bus is called. The free functions at the end forward
 * to the single instance.
 */
#include "dbcore/sqlaccess/CCacheClear.h"

#include "dbcore/sqlaccess/SQLHelpers.h"
#include "pelmarlib/core/Crc32.h"
#include "pelmarlib/dbmodel/CxDatabase.h"

namespace {

// One spelling per table: "orders" and "Orders" share an entry, and a null name becomes the empty
// one.
std::u16string Upper(LPCTSTR pszName) {
    CString name(pszName != nullptr ? pszName : u"");
    name.MakeUpper();
    return name.Str();
}

class CLock {
public:
    explicit CLock(CCriticalSectionX& cs) : m_cs(cs) { m_cs.Lock(); }
    ~CLock() { m_cs.Unlock(); }
    CLock(const CLock&) = delete;
    CLock& operator=(const CLock&) = delete;

private:
    CCriticalSectionX& m_cs;
};

CCacheClearDestroy s_cacheClearDestroy;

} // namespace

CCacheClear& CCacheClear::Instance() {
    static CCacheClear cache;
    return cache;
}

CCacheClear::~CCacheClear() {
    ClearAll();
}

void CCacheClear::Subscribe(const std::u16string& table) {
    bool bFirst = false;
    bool bAdded = false;
    {
        // The insert decides under the lock which caller subscribes, so two threads asking for the
        // same table send one request.
        CLock lock(m_cs);
        bFirst = m_requested.empty();
        bAdded = m_requested.insert(table).second;
    }
    // Outside the cache's lock: the bus holds its own lock while it calls OnForNotify, which
    // takes the cache's.
    if (bFirst)
        RequestForNotify(u"SHUTDOWN", u"");
    if (bAdded)
        RequestForNotify(u"SQL", table.c_str());
}

CxResult CCacheClear::GetRecord(const CString& table, LONG nRowID, LPCTSTR pszFormat) {
    const std::u16string name = Upper(table);
    Subscribe(name);
    CLock lock(m_cs);
    CString sql;
    sql.Format(pszFormat, name.c_str(), nRowID);
    // Rows are filed by statement text as well as key, so two formats for the same row do not
    // answer for each other.
    Rows& rows = m_rows[name][sql.Str()];
    if (auto it = rows.find(nRowID); it != rows.end())
        return it->second.MakeVirtualResult(); // a copy: fetching it moves no one else's row
    // The query runs with the lock held, so a change notification waits and then erases the row
    // stored here instead of slipping in before it.
    CxResult result = RunOnCurrent(sql);
    if (!result.isValid() || !result.FetchRow(-1))
        return result;
    CxResult row = result.MakeVirtualResult();
    rows.emplace(nRowID, row);
    return row.MakeVirtualResult();
}

BOOL CCacheClear::CheckChanged(LPCTSTR pszTable, DWORD dwKey) {
    const std::u16string name = Upper(pszTable);
    Subscribe(name);
    CLock lock(m_cs);
    return m_changed[name].insert(dwKey).second ? TRUE : FALSE;
}

void CCacheClear::OnForNotify(LPCTSTR pszKind, LPCTSTR pszName) {
    if (CString(pszKind != nullptr ? pszKind : u"").CompareNoCase(u"SHUTDOWN") == 0) {
        ClearAll();
        return;
    }
    CLock lock(m_cs);
    const std::u16string name = Upper(pszName);
    // The table stays in m_requested, so the existing subscription goes on serving later reads.
    m_rows.erase(name);
    m_changed.erase(name);
}

void CCacheClear::ClearAll() {
    {
        CLock lock(m_cs);
        m_rows.clear();
        m_changed.clear();
        // Forgetting the requests makes the next read or check subscribe again, SHUTDOWN included.
        m_requested.clear();
    }
    ClearForNotifyList();
}

IMPLEMENT_DYNAMIC(CCacheClearDestroy, CSelfRegisterObject)

void CCacheClearDestroy::Init(int bFirstPass) {
    if (bFirstPass)
        RequestForNotify(u"SHUTDOWN", u"");
}

void CCacheClearDestroy::OnForNotify(LPCTSTR, LPCTSTR) {
    CCacheClear::Instance().ClearAll();
}

CxResult GetCachedRecord(CxTable* pTable, LONG nRowID, LPCTSTR pszFormat) {
    return CCacheClear::Instance().GetRecord(pTable->GetTableName(), nRowID, pszFormat);
}

BOOL CheckSQLTableChanged(LPCTSTR pszTable, DWORD dwKey) {
    return CCacheClear::Instance().CheckChanged(pszTable, dwKey);
}

int SetCheckSQLTableChanged(LPCTSTR pszTable, LPCTSTR pszText) {
    return CheckSQLTableChanged(pszTable, CalcCrc(pszText != nullptr ? pszText : u"", 0xFFFFFFFF)) ? 1 : 0;
}
