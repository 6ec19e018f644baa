#include "dbcore/sqlaccess/CCacheClear.h"

#include "dbcore/sqlaccess/SQLHelpers.h"
#include "pelmarlib/dbmodel/CxDatabase.h"

namespace {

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
    if (m_requested.empty())
        RequestForNotify(u"SHUTDOWN", u"");
    if (m_requested.insert(table).second)
        RequestForNotify(u"SQL", table.c_str());
}

CxResult CCacheClear::GetRecord(const CString& table, LONG nRowID, LPCTSTR pszFormat) {
    CLock lock(m_cs);
    const std::u16string name = Upper(table);
    CString sql;
    sql.Format(pszFormat, name.c_str(), nRowID);
    Subscribe(name);
    Rows& rows = m_rows[name][sql.Str()];
    if (auto it = rows.find(nRowID); it != rows.end())
        return it->second.MakeVirtualResult(); // a copy: fetching it moves no one else's row
    CxResult result = RunOnCurrent(sql);
    if (!result.isValid() || !result.FetchRow(-1))
        return result;
    CxResult row = result.MakeVirtualResult();
    rows.emplace(nRowID, row);
    return row.MakeVirtualResult();
}

BOOL CCacheClear::CheckChanged(LPCTSTR pszTable, DWORD dwKey) {
    CLock lock(m_cs);
    const std::u16string name = Upper(pszTable);
    Subscribe(name);
    return m_changed[name].insert(dwKey).second ? TRUE : FALSE;
}

void CCacheClear::OnForNotify(LPCTSTR pszKind, LPCTSTR pszName) {
    if (CString(pszKind != nullptr ? pszKind : u"").CompareNoCase(u"SHUTDOWN") == 0) {
        ClearAll();
        return;
    }
    CLock lock(m_cs);
    const std::u16string name = Upper(pszName);
    m_rows.erase(name);
    m_changed.erase(name);
}

void CCacheClear::ClearAll() {
    CLock lock(m_cs);
    m_rows.clear();
    m_changed.clear();
    ClearForNotifyList();
    m_requested.clear();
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
