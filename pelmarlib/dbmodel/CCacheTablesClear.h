#pragma once
// Report cache tables ("_cache_" names) are valid only while the tables they were computed from
// are unchanged: the watcher drops all of them when the connection announces a change ("SQL" and the
// table name in upper case) of any table not on its skip list.

#include "pelmarlib/app/CxNotifyProcessor.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

#include <string>
#include <unordered_set>

class CxSQL;

class CCacheTablesClear : public CxNotifyProcessor {
public:
    // Skips "dbsettings", "profiles", "syslog", "strtoid" and "watchdog"; does not listen yet.
    explicit CCacheTablesClear(CxSQL* pSQL);
    ~CCacheTablesClear() override = default;
    CCacheTablesClear(const CCacheTablesClear&) = delete;
    CCacheTablesClear& operator=(const CCacheTablesClear&) = delete;

    void AddSkipTable(LPCTSTR pszTable);
    // Asks to hear of "SQL" for every table of the database that is not a cache table (tables on
    // the skip list included; they are filtered on arrival). Tables made later are not heard of.
    void StartWatch();
    // Any name not on the skip list (compared with its upper-case keys) drops the cache tables.
    void OnForNotify(LPCTSTR pszKind, LPCTSTR pszName) override;

private:
    CxSQL* m_pSQL;
    std::unordered_set<std::u16string> m_skip;
};

// 1 when the name begins with "_cache_" in any case.
int IsCacheTable(LPCTSTR pszTable);
// Drops every cache table of the current database; 0 as soon as one drop fails.
int RemoveCacheTables(CxSQL* pSQL);
