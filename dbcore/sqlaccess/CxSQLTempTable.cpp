/*
 * Ties server tables and named server locks to the lifetime of C++ objects. The registry numbers a
 * script by its digest and makes a name from the number; that name either finds a table already
 * made on the current connection or starts a run of the script, statement by statement. Tables
 * made under a header are held by CxSQLTempTable objects, so leaving the run early drops them, and
 * the main one survives by moving into the registry.
 */
#include "dbcore/sqlaccess/CxSQLTempTable.h"

#include "dbcore/sqlaccess/SQLHelpers.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/Crc32.h"
#include "pelmarlib/core/Digest.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "pelmarlib/dbmodel/SafeSQL.h"
#include "pelmarlib/forms/DXRecord.h"

#include <vector>

CxSQLTempTable::CxSQLTempTable(CxSQL* pSQL, LPCTSTR pszName, LPCTSTR pszDefinition)
    : m_pSQL(pSQL != nullptr ? pSQL : CurrentSQL()) {
    if (pszName != nullptr)
        m_sName = pszName;
    else if (CPelmarApp* pApp = g_pThisAPP)
        m_sName = pApp->GetTempName();
    if (pszDefinition != nullptr)
        Create(pszDefinition);
}

CString CxSQLTempTable::Expand(LPCTSTR pszSQL) const {
    CString sql(pszSQL != nullptr ? pszSQL : u"");
    sql.Replace(u"$$$", m_sName);
    return sql;
}

BOOL CxSQLTempTable::Create(LPCTSTR pszDefinition) {
    // Set before the query so that Drop also acts after a failure, where IF EXISTS tolerates a
    // missing table.
    m_bOwned = TRUE;
    return m_pSQL != nullptr && m_pSQL->Query(Expand(pszDefinition)).isValid() ? TRUE : FALSE;
}

BOOL CxSQLTempTable::CreateIndex(LPCTSTR pszFields, BOOL bUnique) {
    const CString fields(pszFields != nullptr ? pszFields : u"");
    CString bare;
    CString quoted;
    int start = 0;
    // The text after the last comma gets its own pass, even when empty: "a," has length 2, so a
    // second pass runs at start 2 and its empty item is skipped.
    while (start <= fields.GetLength()) {
        int comma = fields.Find(u',', start);
        if (comma < 0)
            comma = fields.GetLength();
        const CString item = CDXRecord::FieldNameFromFull(fields.Mid(start, comma - start));
        if (!item.IsEmpty()) {
            if (!bare.IsEmpty()) {
                bare += u",";
                quoted += u",";
            }
            bare += item;
            quoted += QuoteSQLName(item);
        }
        start = comma + 1;
    }
    // The CRC covers the names in the given order, so "a,b" and "b,a" give different index names,
    // while bUnique does not change the name.
    const UINT crc = CalcCrc(bare.GetString(), 0xFFFFFFFFu);
    CString index;
    index.Format(u"i_%s_%u", m_sName, crc);
    CString sql = CString(bUnique ? u"CREATE UNIQUE INDEX " : u"CREATE INDEX ") + QuoteSQLName(index) +
                  u" ON " + QuoteSQLName(m_sName) + u" (" + quoted + u")";
    return m_pSQL != nullptr && m_pSQL->Query(sql).isValid() ? TRUE : FALSE;
}

CxResult CxSQLTempTable::Query(LPCTSTR pszSQL) {
    if (m_pSQL == nullptr) {
        CxResult failed;
        failed.SetError();
        return failed;
    }
    return m_pSQL->Query(Expand(pszSQL));
}

void CxSQLTempTable::Drop() {
    if (m_bOwned && m_pSQL != nullptr)
        m_pSQL->Query(u"DROP TABLE IF EXISTS " + QuoteSQLName(m_sName));
    m_bOwned = FALSE;
}

// ---- registry

CSQLWinAppExt::~CSQLWinAppExt() {
    RemoveTemporaryTables();
}

void* CSQLWinAppExt::GetBaseClass(UINT nID, LPCWSTR pszName) {
    if (nID == idSQLWinAppExt)
        return this;
    return CBaseClass::GetBaseClass(nID, pszName);
}

// Numbers start at 1 and serve both kinds of name, written in hexadecimal: the script with number
// 26 is tmpS1a and tmpT1a.
LONG CSQLWinAppExt::NumberOf(LPCTSTR pszScript) {
    const CString digest = CalcSHA256HexOfText(CString(pszScript != nullptr ? pszScript : u""));
    auto [it, added] = m_digests.emplace(digest.Str(), 0);
    if (added)
        it->second = ++m_nCounter;
    return it->second;
}

CString CSQLWinAppExt::RegisterTemporarySQL(LPCTSTR pszScript) {
    CString name;
    name.Format(u"tmpS%x", NumberOf(pszScript));
    return name;
}

CString CSQLWinAppExt::RegisterTemporaryTable(LPCTSTR pszScript) {
    CString name;
    name.Format(u"tmpT%x", NumberOf(pszScript));
    CxSQL* pSQL = CurrentSQL();
    // Session tables went with the connection they were made on: forget them, drop nothing.
    if (pSQL != m_pTablesSQL) {
        // Without Release, clearing the map would make each destructor send a DROP through the old
        // connection's pointer.
        for (auto& entry : m_tables)
            entry.second->Release();
        m_tables.clear();
        m_pTablesSQL = pSQL;
    }
    if (auto it = m_tables.find(name.Str()); it != m_tables.end())
        return it->second->GetName();

    const CString script(pszScript != nullptr ? pszScript : u"");
    std::vector<std::unique_ptr<CxSQLTempTable>> auxiliary; // dropped on every way out
    std::unique_ptr<CxSQLTempTable> main;
    bool bFailed = false;
    int start = 0;
    while (start < script.GetLength() && !bFailed) {
        int end = script.Find(u"@\n", start);
        if (end < 0)
            end = script.GetLength();
        const CString statement = script.Mid(start, end - start);
        start = end + 2;
        // The first "!" ends the header, so a plain statement that contains one itself, as in "a
        // != b", must begin with "!".
        const int bang = statement.Find(u'!');
        CString header = bang < 0 ? CString() : statement.Left(bang);
        header.Trim();
        CString sql = bang < 0 ? statement : statement.Mid(bang + 1);
        // Filled in here with the script's name, because the table's own Expand would put in the
        // name from its header, which differs for an auxiliary table.
        sql.Replace(u"$$$", name);
        if (header.IsEmpty()) {
            if (sql.Trim().IsEmpty())
                continue;
            bFailed = pSQL == nullptr || !pSQL->Query(sql).isValid();
            continue;
        }
        // Tested before the replacement below, which would turn a leading "$$$" into "tmpT" and
        // the number.
        const bool bMain = header[0] == u'$';
        header.Replace(u"$$$", name);
        auto table = std::make_unique<CxSQLTempTable>(pSQL, header.GetString());
        if (!table->Create(sql)) {
            bFailed = true; // the table goes with the object: it is owned
            continue;
        }
        if (bMain)
            main = std::move(table);
        else
            auxiliary.push_back(std::move(table));
    }
    // A failed script leaves nothing registered, so the next registration runs it whole again.
    if (bFailed || main == nullptr)
        return CString();
    // Copied before the move, which leaves main null. It can differ from the key: in script 1 the
    // header "$$$_a" gives the table tmpT1_a under the key tmpT1.
    CString mainName = main->GetName();
    m_tables[name.Str()] = std::move(main);
    return mainName;
}

void CSQLWinAppExt::RemoveTemporaryTables() {
    m_tables.clear();
    m_digests.clear();
}

// ---- word lock

CSQLWordLock::CSQLWordLock(CxSQL* pSQL, LPCTSTR pszName) : m_pSQL(pSQL), m_sName(SafeSQL(pszName)) {
    if (m_pSQL == nullptr)
        return;
    CxResult result = m_pSQL->Query(u"SELECT GET_LOCK(" + m_sName + u",99999)");
    // GET_LOCK answers 1 when granted, 0 on timeout and NULL on an error, so a valid result is not
    // enough: the row must hold a non-zero value.
    m_bFailed = result.isValid() && result.FetchRow(-1) && result.LFieldValue(LONG{0}) != 0 ? FALSE : TRUE;
}

CSQLWordLock::~CSQLWordLock() {
    // This also covers a null connection, for which the constructor returned with m_bFailed still
    // TRUE.
    if (!m_bFailed)
        m_pSQL->Query(u"SELECT RELEASE_LOCK(" + m_sName + u")");
}
