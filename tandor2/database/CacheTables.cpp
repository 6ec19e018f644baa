#include "tandor2/database/CacheTables.h"

#include "dbcore/sqlaccess/SQLHelpers.h"
#include "pelmarlib/core/Digest.h"
#include "pelmarlib/core/Escaping.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "pelmarlib/dbmodel/SafeSQL.h"

namespace {

constexpr int kLockSeconds = 999999;
constexpr int kLongestKey = 250;
constexpr const char16_t* kStampPrefix = u"stamp:";

} // namespace

sqlTable::sqlTable(const CxOleDateTime& start, const CxOleDateTime& end, CxSQL* pSQL)
    : m_start(start), m_end(end), m_pSQL(pSQL) {}

sqlTable::~sqlTable() = default;

CxSQL* sqlTable::SQL() const {
    return CxSQL::Resolve(m_pSQL);
}

CString sqlTable::ChangeStamp(CxSQL* pSQL) {
    // The same tables whose change drops every cache table.
    CxResult rows =
        pSQL->Query(u"SELECT COUNT(*),COALESCE(SUM(nChangeID),0) FROM watchdog WHERE UPPER(cTable) NOT IN "
                    u"('DBSETTINGS','PROFILES','SYSLOG','STRTOID','WATCHDOG','TEMPTABLESDATA') AND cTable "
                    u"NOT LIKE '\\_cache\\_%'");
    if (!rows.isValid() || !rows.FetchRow(0))
        return CString();
    return rows.SFieldValue(LONG{0}) + u":" + rows.SFieldValue(LONG{1});
}

CxResult sqlTable::ExecThrow(LPCTSTR pszSQL) {
    CxSQL* pSQL = SQL();
    CxResult result = pSQL->Query(pszSQL);
    if (!result.isValid())
        throw CString(SafeHTML(pszSQL) + u"<br/><b>" + SafeHTML(pSQL->GetSqlErrorString()) + u"</b>");
    return result;
}

bool sqlTable::IsTableReady(LPCTSTR pszName) {
    const CString name(pszName);
    if (m_built.count(name.Str()))
        return true;
    CxSQL* pSQL = SQL();
    CxResult found = pSQL->Query(u"SHOW TABLES LIKE " + SafeSQL(name));
    if (!found.isValid() || found.RowsCount() == 0)
        return false;
    CxResult comment =
        pSQL->Query(u"SELECT TABLE_COMMENT FROM information_schema.TABLES WHERE TABLE_SCHEMA=DATABASE() AND "
                    u"TABLE_NAME=" +
                    SafeSQL(name));
    const CString stamp = comment.isValid() && comment.FetchRow(0) ? comment.SFieldValue(LONG{0}) : CString();
    if (stamp.Left(6) != kStampPrefix || stamp.Mid(6) == ChangeStamp(pSQL))
        return true;
    // Built from data that changed meanwhile.
    pSQL->Query(u"DROP TABLE IF EXISTS " + QuoteSQLName(name));
    return false;
}

bool sqlTable::BeginCacheTable(LPCTSTR pszName) {
    CxSQL* pSQL = SQL();
    pSQL->DisableUpdates();
    pSQL->LockTable(pszName, kLockSeconds);
    if (IsTableReady(pszName))
        return false;
    m_pending[CString(pszName).Str()] = ChangeStamp(pSQL);
    return true;
}

void sqlTable::EndCacheTable(LPCTSTR pszName, bool bBuilt) {
    CxSQL* pSQL = SQL();
    const CString name(pszName);
    auto pending = m_pending.find(name.Str());
    if (bBuilt) {
        m_built.insert(name.Str());
        if (pending != m_pending.end() && !pending->second.IsEmpty())
            pSQL->Query(u"ALTER TABLE " + QuoteSQLName(name) + u" COMMENT=" +
                        SafeSQL(kStampPrefix + pending->second));
    } else {
        pSQL->Query(u"DROP TABLE IF EXISTS " + QuoteSQLName(name));
    }
    if (pending != m_pending.end())
        m_pending.erase(pending);
    pSQL->Query(u"UNLOCK TABLES");
    pSQL->UnlockTable(pszName);
    pSQL->EnableUpdates();
}

int sqlTable::CacheStrToID(LPCTSTR pszText) {
    CxSQL* pSQL = SQL();
    if (BeginCacheTable(kCacheStrToIDTable))
        pSQL->Query(CString(u"CREATE TABLE ") + kCacheStrToIDTable +
                    u"(ROWID INT NOT NULL PRIMARY KEY AUTO_INCREMENT, cStr VARCHAR(254),UNIQUE INDEX "
                    u"(cStr))ENGINE=MyISAM "
                    u"DEFAULT CHARSET=utf8");
    const CString text(pszText);
    const CString key =
        text.GetLength() > kLongestKey ? CalcMD5HexOfText(text) + CalcSHA256HexOfText(text) : text;
    int number = 0;
    CxResult found =
        pSQL->Query(CString(u"SELECT ROWID FROM ") + kCacheStrToIDTable + u" WHERE cStr=" + SafeSQL(key));
    if (found.isValid() && found.FetchRow(0)) {
        number = found.LFieldValue(LONG{0});
    } else {
        LONGLONG id = 0;
        if (pSQL->Query(CString(u"INSERT INTO ") + kCacheStrToIDTable + u" (cStr) VALUES (" + SafeSQL(key) +
                            u")",
                        &id)
                .isValid())
            number = static_cast<int>(id);
    }
    EndCacheTable(kCacheStrToIDTable, true);
    return number;
}
