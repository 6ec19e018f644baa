#include "dbcore/sqlaccess/TextColumnLimits.h"

#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "pelmarlib/dbmodel/CxResult.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "pelmarlib/dbmodel/SafeSQL.h"

namespace {

// Column names in lower case (the server compares them so) to their lengths.
using Lengths = std::map<CString, int>;
// By the connection's server id and the table's name in lower case: a new connection (another
// database, a restore) reads again.
std::map<std::pair<ULONG, CString>, Lengths>& Cache() {
    static std::map<std::pair<ULONG, CString>, Lengths> cache;
    return cache;
}
std::mutex& CacheLock() {
    static std::mutex lock;
    return lock;
}

// Null when the schema could not be read: it is asked again next time.
std::optional<Lengths> Read(CxSQL* pSQL, const CString& table) {
    Lengths lengths;
    CxResult result =
        pSQL->Query(u"SELECT COLUMN_NAME,CHARACTER_MAXIMUM_LENGTH FROM information_schema.COLUMNS "
                    u"WHERE TABLE_SCHEMA=DATABASE() AND TABLE_NAME=" +
                    SafeSQL(table) + u" AND DATA_TYPE IN ('char','varchar')");
    if (!result.isValid())
        return std::nullopt;
    while (result.FetchRow(-1)) {
        CString name = result.SFieldValue(LONG(0));
        name.MakeLower();
        lengths[name] = static_cast<int>(result.LFieldValue(LONG(1)));
    }
    return lengths;
}

} // namespace

int TextColumnLimit(CxSQL* pSQL, LPCTSTR pszTable, LPCTSTR pszColumn) {
    if (pSQL == nullptr || pszTable == nullptr || *pszTable == 0 || pszColumn == nullptr || *pszColumn == 0)
        return 0;
    CString table(pszTable);
    table.MakeLower();
    CString column(pszColumn);
    column.MakeLower();
    const std::pair<ULONG, CString> key{pSQL->GetConnectionId(), table};
    std::unique_lock<std::mutex> hold(CacheLock());
    auto it = Cache().find(key);
    if (it == Cache().end()) {
        hold.unlock(); // no lock held over the query
        std::optional<Lengths> lengths = Read(pSQL, table);
        if (!lengths)
            return 0;
        hold.lock();
        it = Cache().emplace(key, std::move(*lengths)).first;
    }
    const auto found = it->second.find(column);
    return found != it->second.end() && found->second > 0 ? found->second : 0;
}

void ForgetTextColumnLimits() {
    std::lock_guard<std::mutex> hold(CacheLock());
    Cache().clear();
}
