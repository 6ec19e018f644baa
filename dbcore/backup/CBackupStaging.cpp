/*
 * Creates, fills in and removes the scratch databases that stand beside a live one. Begin clears
 * leftovers, creates the load database and opens a second connection to it; Swap exchanges the
 * tables in one RENAME TABLE statement, and Abandon closes that connection and drops what remains.
 * The scratch names are derived from the live name each time, so a later session can find them
 * without any stored state. CBackupRunGuard puts a lock around this work.
 */
#include "dbcore/backup/CBackupStaging.h"

#include "dbcore/connect/SQLConnect.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/Crc32.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "pelmarlib/dbmodel/SafeSQL.h"

#include <vector>

namespace {

// MariaDB's "access denied for user to database".
constexpr LPCTSTR kAccessDenied = u"1044";

LPCWSTR Translate(LPCWSTR pszText, LPCWSTR pszKey) {
    return g_pThisAPP != nullptr ? g_pThisAPP->TranslateString(pszText, pszKey, TRUE) : pszText;
}

// The live name with a suffix; a long name is cut and keeps its checksum, so two live databases
// never share a scratch name.
CString Derived(const CString& live, LPCTSTR pszSuffix) {
    // An empty result means no usable name; callers test for it before putting the name into a
    // statement.
    if (!IsValidDatabaseName(live))
        return CString();
    const CString suffix(pszSuffix);
    CString name = live + suffix;
    // MariaDB allows 64 characters in a database name. A live name of 62 with "__load" would make
    // 68, so it is cut to 64 - 6 - 9 = 49 characters, followed by "_" and eight hex digits of the
    // checksum, then the suffix: 64 in all. A name of 58 still fits uncut.
    if (name.GetLength() > 64) {
        CString crc;
        crc.Format(u"_%08x", CalcCrc(live.GetString(), UINT(-1)));
        name = live.Left(64 - suffix.GetLength() - crc.GetLength()) + crc + suffix;
    }
    return IsValidDatabaseName(name) ? name : CString();
}

bool Exists(CxSQL* pSQL, const CString& database) {
    // The database name is a string value here, hence SafeSQL; where it is an identifier, as in
    // DROP DATABASE, QuoteSQLName is used.
    CxResult result =
        pSQL->Query(u"SELECT 1 FROM information_schema.SCHEMATA WHERE SCHEMA_NAME=" + SafeSQL(database, 0));
    return result.isValid() && result.FetchRow(-1);
}

// The base tables of a database (views stay where they are).
std::vector<CString> BaseTables(CxSQL* pSQL, const CString& database, bool& bOk) {
    // An empty list can mean a database without tables or a failed query; bOk tells the caller
    // which.
    std::vector<CString> tables;
    CxResult result = pSQL->Query(u"SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA=" +
                                  SafeSQL(database, 0) + u" AND TABLE_TYPE='BASE TABLE' ORDER BY TABLE_NAME");
    bOk = result.isValid();
    while (bOk && result.FetchRow(-1))
        tables.push_back(result.SFieldValue(LONG(0)));
    return tables;
}

CString Lower(const CString& text) {
    CString lower(text);
    lower.MakeLower();
    return lower;
}

} // namespace

CString CurrentDatabaseName(CxSQL* pSQL) {
    if (pSQL == nullptr)
        return CString();
    CxResult result = pSQL->Query(u"SELECT DATABASE()");
    // SELECT DATABASE() returns a row holding NULL when no database is selected, so the raw field
    // is tested before it is read as text.
    if (!result.isValid() || !result.FetchRow(-1) || result.RSFieldValue(LONG(0)) == nullptr)
        return CString();
    return result.SFieldValue(LONG(0));
}

CBackupRunGuard::CBackupRunGuard(CxSQL* pLive, int nSeconds, std::unique_ptr<CBackupStaging>& staging)
    : m_pLive(pLive), m_staging(staging) {
    // The tracking is touched only when the lock was got; otherwise the connection stays as it
    // was.
    m_bLocked = m_pLive != nullptr && m_pLive->LockDatabase(nSeconds);
    if (m_bLocked)
        m_pLive->SetWatchEnabled(0);
}

CBackupRunGuard::~CBackupRunGuard() {
    // m_staging refers to the caller's pointer, so a staging object created after the guard is
    // destroyed here too. Its destructor sends DROP statements over the live connection, which
    // must therefore outlive the guard.
    m_staging.reset();
    if (m_bLocked) {
        m_pLive->UnlockDatabase();
        m_pLive->SetWatchEnabled(1);
    }
}

CBackupStaging::CBackupStaging(CxSQL* pLive) : m_pLive(pLive) {}

CBackupStaging::~CBackupStaging() {
    Abandon();
}

CString CBackupStaging::LoadDatabaseName(const CString& live) {
    return Derived(live, u"__load");
}

CString CBackupStaging::OldDatabaseName(const CString& live) {
    return Derived(live, u"__old");
}

// Goes on to the second name when the first drop fails, so one bad database does not keep the
// other. Existence is asked first, so an account that may not drop databases still gets 1 when
// there is nothing to drop.
int CBackupStaging::DropScratch(CxSQL* pSQL, const CString& live) {
    int bDone = 1;
    for (const CString& name : {LoadDatabaseName(live), OldDatabaseName(live)}) {
        if (!name.IsEmpty() && Exists(pSQL, name) &&
            !pSQL->Query(u"DROP DATABASE IF EXISTS " + QuoteSQLName(name)).isValid())
            bDone = 0;
    }
    return bDone;
}

int CBackupStaging::CleanLeftovers(CxSQL* pLive) {
    if (pLive == nullptr)
        return 0;
    const CString live = CurrentDatabaseName(pLive);
    const CString load = LoadDatabaseName(live), old = OldDatabaseName(live);
    // This look comes before the lock, so a login that finds no leftovers neither takes "dblock"
    // nor fails because someone else holds it.
    if (load.IsEmpty() || (!Exists(pLive, load) && !Exists(pLive, old)))
        return 1;
    // Held elsewhere: a run on another workstation owns them.
    if (!pLive->LockDatabase(0))
        return 0;
    // DropScratch asks again whether each database exists, now under the lock, since the run that
    // owned it may have removed it meanwhile.
    const int bDone = DropScratch(pLive, live);
    pLive->UnlockDatabase();
    return bDone;
}

int CBackupStaging::Begin(CString& error) {
    m_sLive = CurrentDatabaseName(m_pLive);
    m_sLoad = LoadDatabaseName(m_sLive);
    m_sOld = OldDatabaseName(m_sLive);
    if (m_sLoad.IsEmpty() || m_sOld.IsEmpty()) {
        error = Translate(u"Имя текущей базы данных не допускает создания рабочей базы",
                          u"CBackupStaging::Begin");
        return 0;
    }
    // The load database must be gone by now: the CREATE DATABASE below has no IF NOT EXISTS and
    // would fail on an old one, which keeps leftover tables out of a new load.
    if (!DropScratch(m_pLive, m_sLive)) {
        error = Translate(u"Не удалось удалить рабочие базы данных прошлого восстановления",
                          u"CBackupStaging::Begin") +
                CString(u"\n") + m_pLive->GetSqlErrorStringForLog();
        return 0;
    }
    // If the live database's settings cannot be read, utf8mb4 is used and COLLATE is left out, so
    // the server picks that character set's default collation.
    CString charset = u"utf8mb4", collation;
    CxResult current = m_pLive->Query(u"SELECT DEFAULT_CHARACTER_SET_NAME, DEFAULT_COLLATION_NAME FROM "
                                      u"information_schema.SCHEMATA WHERE SCHEMA_NAME=" +
                                      SafeSQL(m_sLive, 0));
    if (current.isValid() && current.FetchRow(-1)) {
        charset = current.SFieldValue(LONG(0));
        collation = current.SFieldValue(LONG(1));
    }
    CString create = u"CREATE DATABASE " + QuoteSQLName(m_sLoad) + u" CHARACTER SET " + QuoteSQLName(charset);
    if (!collation.IsEmpty())
        create += u" COLLATE " + QuoteSQLName(collation);
    if (!m_pLive->Query(create).isValid()) {
        const CString server = m_pLive->GetSqlErrorString();
        // Either the error number or the word "denied" marks a missing right; the message then
        // names the right and the database it is needed on.
        if (server.Find(kAccessDenied) != -1 || server.Find(u"denied") != -1) {
            error = Translate(u"Для восстановления учётной записи нужно право CREATE (создание баз данных) "
                              u"на базу данных {db} на этом сервере. База данных не изменена.",
                              u"CBackupStaging::Begin");
            error.Replace(u"{db}", m_sLoad);
        } else {
            error = Translate(u"Не удалось создать рабочую базу данных {db}", u"CBackupStaging::Begin");
            error.Replace(u"{db}", m_sLoad);
        }
        error += u"\n" + m_pLive->GetSqlErrorStringForLog();
        // No load database exists at this point, so GetLoadName goes back to empty; m_sLive stays
        // set and still lets Abandon clean up.
        m_sLoad.Empty();
        return 0;
    }
    // A second connection is used so that the live one keeps its current database; selecting the
    // load database on m_pLive would redirect its unqualified statements.
    m_pScratch.reset(m_pLive->CloneConnection(nullptr));
    if (m_pScratch == nullptr || !m_pScratch->SelectDatabase(m_sLoad)) {
        error = Translate(u"Не удалось подключиться к рабочей базе данных {db}", u"CBackupStaging::Begin");
        error.Replace(u"{db}", m_sLoad);
        Abandon();
        return 0;
    }
    return 1;
}

int CBackupStaging::Swap(const std::set<CString>& keep, CString& error) {
    bool bOk = true;
    const std::vector<CString> live = BaseTables(m_pLive, m_sLive, bOk);
    bool bLoaded = true;
    const std::vector<CString> loaded = BaseTables(m_pLive, m_sLoad, bLoaded);
    if (!bOk || !bLoaded ||
        !m_pLive->Query(u"CREATE DATABASE IF NOT EXISTS " + QuoteSQLName(m_sOld)).isValid()) {
        error = m_pLive->GetSqlErrorStringForLog();
        return 0;
    }
    CString statement;
    // Adds one move to the statement. With live database shop, orders gives, quoting aside: RENAME
    // TABLE shop.orders TO shop__old.orders, shop__load.orders TO shop.orders.
    auto add = [&statement](const CString& fromDb, const CString& table, const CString& toDb) {
        statement += statement.IsEmpty() ? u"RENAME TABLE " : u", ";
        statement += QuoteSQLName(fromDb) + u"." + QuoteSQLName(table) + u" TO " + QuoteSQLName(toDb) + u"." +
                     QuoteSQLName(table);
    };
    // The server carries out the moves from left to right, so the live tables must be listed first
    // to free their names for the loaded ones. A table that stays behind keeps its name taken: a
    // loaded table of the same name makes the whole statement fail.
    for (const CString& table : live) {
        const CString lower = Lower(table);
        if (lower != u"watchdog" && lower != u"syslog" && keep.count(lower) == 0)
            add(m_sLive, table, m_sOld);
    }
    for (const CString& table : loaded)
        add(m_sLoad, table, m_sLive);
    // With no tables on either side there is nothing to send, and that counts as success.
    if (!statement.IsEmpty() && !m_pLive->Query(statement).isValid()) {
        error = m_pLive->GetSqlErrorStringForLog();
        return 0;
    }
    // From here the previous tables are gone for good. The result of the drop does not change the
    // return value, as the swap itself is complete; CleanLeftovers can remove what remains at a
    // later login.
    Abandon();
    return 1;
}

void CBackupStaging::Abandon() {
    // The scratch connection is closed first, so that no open transaction or table lock of its own
    // can hold up the drop.
    m_pScratch.reset();
    // Before Begin m_sLive is empty and nothing is dropped. Calling this again is harmless,
    // because DropScratch skips databases that do not exist.
    if (m_pLive != nullptr && !m_sLive.IsEmpty())
        DropScratch(m_pLive, m_sLive);
}
