/*
 * Keeps computed cache tables from outliving the data behind them. StartWatch subscribes to change
 * notices for the other tables, and each notice arrives in OnForNotify, which calls
 * RemoveCacheTables unless the name is on the skip list filled by the constructor and
 * AddSkipTable.
 */
#include "pelmarlib/dbmodel/CCacheTablesClear.h"

#include "pelmarlib/dbmodel/CxSQL.h"
#include "pelmarlib/dbmodel/SafeSQL.h"

namespace {

std::u16string Upper(LPCTSTR pszText) {
    CString text(pszText ? pszText : u"");
    text.MakeUpper();
    return std::u16string(text.GetString());
}

} // namespace

CCacheTablesClear::CCacheTablesClear(CxSQL* pSQL) : m_pSQL(pSQL) {
    for (LPCTSTR table : {u"dbsettings", u"profiles", u"syslog", u"strtoid", u"watchdog"})
        AddSkipTable(table);
}

void CCacheTablesClear::AddSkipTable(LPCTSTR pszTable) {
    m_skip.insert(Upper(pszTable));
}

void CCacheTablesClear::StartWatch() {
    CxResult tables = m_pSQL->Query(u"SHOW TABLES");
    while (tables.FetchRow()) {
        const CString name = tables.SFieldValue(0);
        // Cache tables are left out, so writing to one of them does not request a notice that
        // would wipe them all.
        if (!IsCacheTable(name))
            RequestForNotify(u"SQL", name);
    }
}

void CCacheTablesClear::OnForNotify(LPCTSTR, LPCTSTR pszName) {
    // The name is looked up as it arrives. Only the stored keys were converted by Upper, so the
    // sender has to supply upper case.
    if (m_skip.count(std::u16string(pszName ? pszName : u"")) == 0)
        RemoveCacheTables(m_pSQL);
}

int IsCacheTable(LPCTSTR pszTable) {
    CString prefix = CString(pszTable ? pszTable : u"").Left(7);
    return prefix.MakeLower() == u"_cache_" ? 1 : 0;
}

int RemoveCacheTables(CxSQL* pSQL) {
    CxResult tables = pSQL->Query(u"SHOW TABLES");
    while (tables.FetchRow()) {
        const CString name = tables.SFieldValue(0);
        if (!IsCacheTable(name))
            continue;
        // Names come from the server: quoted, so any character of them stays inside the name.
        if (!pSQL->Query(u"DROP TABLE " + QuoteSQLName(name)).isValid())
            return 0;
    }
    return 1;
}
