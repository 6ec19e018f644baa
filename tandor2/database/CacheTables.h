#pragma once
// Report cache tables ("_cache_" names): built on demand under the server lock by the first report
// run that needs them, reused by every later run on every workstation, dropped when the register's
// data change. Each built table carries in its comment the change counters of the register's
// tables it was built from, so a table built while the data changed is never taken for current.

#include "pelmarlib/core/CxOleDateTime.h"
#include "pelmarlib/dbmodel/CxResult.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

#include <map>
#include <string>
#include <unordered_set>

class CxSQL;

class sqlTable {
public:
    // The period of the report run; the connection is the application's unless one is given.
    sqlTable(const CxOleDateTime& start, const CxOleDateTime& end, CxSQL* pSQL = nullptr);
    ~sqlTable();
    sqlTable(const sqlTable&) = delete;
    sqlTable& operator=(const sqlTable&) = delete;

    // The statement's result; a failing statement throws its text and the server's error as HTML.
    CxResult ExecThrow(LPCTSTR pszSQL);
    // True when the table was built in this run, or exists on the server and is current.
    bool IsTableReady(LPCTSTR pszName);
    // Takes the lock for the table; true when the caller must build it.
    bool BeginCacheTable(LPCTSTR pszName);
    // Keeps a built table (stamped with the counters it was built from) or drops a failed one, and
    // lets the lock go.
    void EndCacheTable(LPCTSTR pszName, bool bBuilt);
    // The number of a text in "_cache_strtoid" (texts over 250 characters keyed by their digests);
    // 0 when it cannot be given.
    int CacheStrToID(LPCTSTR pszText);

    const CxOleDateTime& GetStart() const { return m_start; }
    const CxOleDateTime& GetEnd() const { return m_end; }

    // The change counters of the register's tables (outside the tables no cache depends on), as
    // the stamp a cache table is built from.
    static CString ChangeStamp(CxSQL* pSQL);

private:
    CxSQL* SQL() const;

    CxOleDateTime m_start, m_end;
    CxSQL* m_pSQL;
    std::unordered_set<std::u16string> m_built;
    // The stamps read when a build began, by table name.
    std::map<std::u16string, CString> m_pending;
};

// The name of the string-to-number cache table.
inline constexpr const char16_t* kCacheStrToIDTable = u"_cache_strtoid";
