/*
 * Manages virtual tables, named after the MD5 of their SQL text, and removes them once the data
 * behind them has changed. CreateVirtualTable runs the statement and stores a registry row with
 * the program version and, as XML built by TempTableData, the change counter of each source table.
 * Check compares those rows with the current counters, deletes the outdated ones and then drops
 * the virtual tables left without a row. CreateVirtualTable takes the registry lock itself and
 * therefore calls Check with 1. CxTableLock is independent of this and holds locks for a set of
 * tables.
 */
#include "dbcore/sqlaccess/CxDatabaseEx.h"

#include "dbcore/sqlaccess/SQLHelpers.h"
#include "dbcore/sqlforms/CDXRecordSQL.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/config/SafeXMLData.h"
#include "pelmarlib/core/CAccStringT.h"
#include "pelmarlib/core/Digest.h"
#include "pelmarlib/dbmodel/CCacheTablesClear.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "pelmarlib/dbmodel/SafeSQL.h"
#include "platform/afx/collections/CStringArray.h"
#include "platform/base/crt/WideNumber.h"
#include "platform/base/datetime/COleDateTime.h"

#include <map>
#include <string>
#include <vector>

namespace {

// SHOW TABLES patterns with the underscores escaped: "_" alone would match any character.
constexpr LPCTSTR kVirtualPattern = u"'\\_\\_\\_virtual\\_\\_\\_%'";
constexpr LPCTSTR kCachePattern = u"'\\_cache\\_%'";

CString Decimal(LONG n) {
    CString text;
    text.Format(u"%d", n);
    return text;
}

// Drops the dots and converts the rest, so "4.1.12" becomes 4112; without an application object
// the result is 0. The conversion leaves a plain number, which Check can put into its DELETE
// unquoted.
CString AppVersionNumber() {
    CString version = g_pThisAPP != nullptr ? g_pThisAPP->GetAppString(3) : CString();
    version.Replace(u".", u"");
    return Decimal(_wtol(version));
}

void Splash(LPCTSTR pszText, LPCTSTR pszKey) {
    if (CPelmarApp* pApp = g_pThisAPP)
        pApp->DisplaySplashScreenMessage(pApp->TranslateString(pszText, pszKey));
}

// Maps each table name to its current change counter. A failed query gives an empty map, and Check
// then finds no counter for a source table and treats the entry as outdated.
std::map<std::u16string, LONG> Counters(CxSQL* pSQL) {
    std::map<std::u16string, LONG> counters;
    CxResult rows = pSQL->Query(CString(u"SELECT cTable, nChangeID FROM ") + QuoteSQLName(kChangeCounters));
    while (rows.isValid() && rows.FetchRow(-1))
        counters[rows.SFieldValue(LONG{0}).Str()] = rows.LFieldValue(LONG{1});
    return counters;
}

// The names of the listed tables that begin with the prefix, compared in code as well.
std::vector<CString> TablesLike(CxSQL* pSQL, LPCTSTR pszPattern, LPCTSTR pszPrefix) {
    std::vector<CString> names;
    CxResult rows = pSQL->Query(CString(u"SHOW TABLES LIKE ") + pszPattern);
    const CString prefix(pszPrefix);
    while (rows.isValid() && rows.FetchRow(-1)) {
        CString name = rows.SFieldValue(LONG{0});
        if (name.Left(prefix.GetLength()).CompareNoCase(prefix) == 0)
            names.push_back(name);
    }
    return names;
}

class CRegistryLock {
public:
    // With bTake false the object does nothing, which lets Check use the same code whether or not
    // its caller already holds the lock.
    CRegistryLock(CxSQL* pSQL, bool bTake) : m_pSQL(pSQL) {
        if (bTake)
            m_bHeld = m_pSQL->LockTable(kVirtualTablesRegistry, 999999) != 0;
    }
    ~CRegistryLock() {
        // Releases only a lock this object obtained, so the nested Check leaves its caller's lock
        // alone.
        if (m_bHeld)
            m_pSQL->UnlockTable(kVirtualTablesRegistry);
    }
    CRegistryLock(const CRegistryLock&) = delete;
    CRegistryLock& operator=(const CRegistryLock&) = delete;
    bool Held() const { return m_bHeld; }

private:
    CxSQL* m_pSQL;
    bool m_bHeld = false;
};

} // namespace

// ---- dependency description

BOOL TempTableData::Tables::Table::SetFieldValue(LPCWSTR pszName, LPCWSTR pszValue) {
    // Name and Version are kept in members of their own, matched in any case; other fields go to
    // the base class. A null value sets an empty name or version 0.
    const CString name(pszName != nullptr ? pszName : u"");
    if (name.CompareNoCase(u"Name") == 0) {
        m_sName = pszValue != nullptr ? pszValue : u"";
        return TRUE;
    }
    if (name.CompareNoCase(u"Version") == 0) {
        m_nVersion = pszValue != nullptr ? _wtol(pszValue) : 0;
        return TRUE;
    }
    return xmlTagCfg::SetFieldValue(pszName, pszValue);
}

CString TempTableData::Tables::Table::SFieldValue(LPCWSTR pszName, LPCWSTR pszDefault, BOOL bFlag) {
    const CString name(pszName != nullptr ? pszName : u"");
    if (name.CompareNoCase(u"Name") == 0)
        return m_sName;
    if (name.CompareNoCase(u"Version") == 0)
        return Decimal(m_nVersion);
    return xmlTagCfg::SFieldValue(pszName, pszDefault, bFlag);
}

xmlTagCfgBase* TempTableData::Tables::Table::SetAttr(xmlTagCfgAttr& attr) {
    m_sName = attr.GetRequiredValue(u"NAME", this);
    m_nVersion = _wtol(attr.GetAttr(u"VERSION"));
    return this;
}

bool TempTableData::Tables::Table::BuildXML(CAccStringT& acc, LPCTSTR) {
    acc.Append(u"<Table  Name='");
    // The name may contain quotes or "&", which would break the attribute, so it is escaped; the
    // version is only a number.
    xml_detail::AppendSafeXMLData(acc, m_sName);
    acc.Append(u"' Version='");
    acc.Append(Decimal(m_nVersion));
    acc.Append(u"'></Table>");
    return true;
}

xmlTagCfgBase* TempTableData::Tables::CreateTagObject(LPCTSTR pszName, xmlTagCfgAttr& attr) {
    if (CString(pszName).CompareNoCase(u"TABLE") == 0)
        return AddItem(new Table, attr);
    return xmlTagMapCfg::CreateTagObject(pszName, attr);
}

bool TempTableData::Tables::BuildXML(CAccStringT& acc) {
    acc.Append(u"<Tables>");
    const bool bBuilt = xmlTagMapCfg::BuildXML(acc);
    // The closing tag is written even if an item failed, and the caller learns of it from the
    // result.
    acc.Append(u"</Tables>");
    return bBuilt;
}

xmlTagCfgBase* TempTableData::CreateTagObject(LPCTSTR pszName, xmlTagCfgAttr& attr) {
    // The root tag stands for this object itself. Parsing then descends through TABLES into
    // m_tables, whose own CreateTagObject makes one Table for each entry.
    if (CString(pszName).CompareNoCase(u"TEMPTABLEDATA") == 0)
        return this;
    if (CString(pszName).CompareNoCase(u"TABLES") == 0) {
        m_tables.SetParent(this);
        return &m_tables;
    }
    return xmlTagRootCfg::CreateTagObject(pszName, attr);
}

bool TempTableData::BuildXML(CAccStringT& acc) {
    acc.Append(u"<TempTableData>");
    const bool bBuilt = m_tables.BuildXML(acc);
    acc.Append(u"</TempTableData>");
    return bBuilt;
}

CString TempTableData::ToXML() {
    CAccStringT acc;
    BuildXML(acc);
    return CString(acc.GetString());
}

// ---- virtual tables

CString VirtualTableName(LPCTSTR pszSQL) {
    // The same text always leads to the same name, which is how CreateVirtualTable recognises a
    // query it has met before. A difference of one space already gives another table. Null counts
    // as empty text.
    return CString(kVirtualTablePrefix) + CalcMD5HexOfText(CString(pszSQL != nullptr ? pszSQL : u""));
}

// Works in three steps whose order matters: delete registry rows by age and version, delete rows
// whose source tables have changed, then drop the tables that no longer have a row. Dropping has
// to come last, because it relies on the registry as the two deletions left it. Without a registry
// table there is nothing to do. Pass non-zero if the caller holds the registry lock.
int CxDatabaseEx::Check(int bLockHeld) {
    CxSQL* pSQL = CurrentSQL();
    if (pSQL == nullptr || !isTableExists(pSQL, kVirtualTablesRegistry))
        return 1;
    CRegistryLock lock(pSQL, bLockHeld == 0);
    Splash(u"Анализ виртуальных таблиц", u"CxDatabaseEx::Check");
    const CString registry = QuoteSQLName(kVirtualTablesRegistry);
    // Age is counted in whole days: an entry created on 1 March is still kept on 6 March, a
    // difference of 5, and goes on 7 March.
    pSQL->Query(u"DELETE FROM " + registry +
                u" WHERE (TO_DAYS(NOW())-TO_DAYS(dCreateDate))>5 OR nAppVersion<>" + AppVersionNumber());

    const auto counters = Counters(pSQL);
    CxResult rows = pSQL->Query(u"SELECT cLiveData, cName FROM " + registry);
    std::vector<CString> stale;
    while (rows.isValid() && rows.FetchRow(-1)) {
        TempTableData data;
        // An entry whose XML cannot be parsed counts as outdated, since its sources are unknown.
        // The scan below stops at the first source that does not match.
        bool bStale = !data.ParseXML(rows.SFieldValue(LONG{0}));
        for (int pos = data.m_tables.InitScan(); !bStale && data.m_tables.ScanNext(pos);) {
            auto* pTable = static_cast<TempTableData::Tables::Table*>(data.m_tables.GetElement(pos));
            const auto it = counters.find(CString(pTable->m_sName).Str());
            // Any difference counts, not just a higher number: an entry stored with 17 is outdated
            // when the counter reads 18, and also when the counter is gone.
            bStale = it == counters.end() || it->second != pTable->m_nVersion;
        }
        if (bStale)
            stale.push_back(rows.SFieldValue(LONG{1}));
    }
    // Deleted only after the scan, so that no other statement runs on the connection while its
    // rows are being fetched.
    for (const CString& name : stale)
        pSQL->Query(u"DELETE FROM " + registry + u" WHERE cName=" + SafeSQL(name));

    // Read anew after the deletions, so the tables of the entries just removed are missing here
    // and get dropped below.
    std::set<std::u16string> registered;
    CxResult names = pSQL->Query(u"SELECT cName FROM " + registry);
    while (names.isValid() && names.FetchRow(-1))
        registered.insert(names.SFieldValue(LONG{0}).Str());
    // This also removes a table whose statement ran but whose registry row was never written.
    for (const CString& table : TablesLike(pSQL, kVirtualPattern, kVirtualTablePrefix)) {
        if (registered.count(table.Str()) == 0)
            pSQL->Query(u"DROP TABLE " + QuoteSQLName(table));
    }
    return 1;
}

// Returns 1 only when the statement ran and the entry was stored in this call. sName is set in
// every case, also when 0 is returned because the name is already registered, so 0 alone does not
// tell an existing table from a failure.
int CxDatabaseEx::CreateVirtualTable(CString& sName, LPCTSTR pszSQL, const CStringArray& tables) {
    sName = VirtualTableName(pszSQL);
    CxSQL* pSQL = CurrentSQL();
    if (pSQL == nullptr)
        return 0;
    CRegistryLock lock(pSQL, true);
    // Clearing outdated entries first means that a row found by the count below has just passed
    // the comparison with the counters, and that an outdated table of the same name is dropped
    // before the statement runs.
    if (!Check(1))
        return 0;
    const CString registry = QuoteSQLName(kVirtualTablesRegistry);
    CxResult count = pSQL->Query(u"SELECT count(*) FROM " + registry + u" WHERE cName=" + SafeSQL(sName));
    if (count.isValid() && count.FetchRow(-1) && count.LFieldValue(LONG{0}) != 0)
        return 0;
    if (!pSQL->Query(pszSQL).isValid())
        return 0;

    const auto counters = Counters(pSQL);
    TempTableData data;
    for (INT_PTR i = 0; i < tables.GetSize(); ++i) {
        auto* pTable = new TempTableData::Tables::Table;
        pTable->m_sName = tables.GetAt(i);
        const auto it = counters.find(tables.GetAt(i).Str());
        // A source without a counter is stored with -1. Check finds no counter for it either and
        // removes the entry at its next run, so such a table is not kept for long.
        pTable->m_nVersion = it != counters.end() ? it->second : -1;
        // The key is just the position, "0", "1" and so on; Check goes by the name and version in
        // the item.
        data.m_tables.Add(Decimal(static_cast<LONG>(i)), pTable);
    }
    CDXRecordSQL record(pSQL, kVirtualTablesRegistry, 0);
    record.SetFieldValue(u"cName", sName.GetString());
    // A date without a time is enough, because Check compares whole days.
    record.SetFieldValue(u"dCreateDate", COleDateTime::GetCurrentTime().Format(u"%Y-%m-%d").GetString());
    record.SetFieldValue(u"nAppVersion", AppVersionNumber().GetString());
    record.SetFieldValue(u"cLiveData", data.ToXML().GetString());
    return record.ApplyDXRecordAction(eaReplaceRecord, nullptr) ? 1 : 0;
}

// Removes the virtual tables whether or not they are current, along with the "_cache_" tables, and
// empties the registry last. Without the registry table it returns at once, and the "_cache_"
// tables stay as well.
void RemoveVirtualTables() {
    CxSQL* pSQL = CurrentSQL();
    if (pSQL == nullptr || !isTableExists(pSQL, kVirtualTablesRegistry))
        return;
    CRegistryLock lock(pSQL, true);
    Splash(u"Удаление виртуальных таблиц", u"CxDatabaseEx::RemoveVirtualTables");
    for (const CString& table : TablesLike(pSQL, kVirtualPattern, kVirtualTablePrefix))
        pSQL->Query(u"DROP TABLE " + QuoteSQLName(table));
    for (const CString& table : TablesLike(pSQL, kCachePattern, u"_cache_"))
        pSQL->Query(u"DROP TABLE " + QuoteSQLName(table));
    // An empty registry stays as it is: emptying a table anew costs the server a table rebuild.
    CxResult registered =
        pSQL->Query(CString(u"SELECT 1 FROM ") + QuoteSQLName(kVirtualTablesRegistry) + u" LIMIT 1");
    // FetchRow succeeds only if there is at least one entry. If the probe itself failed, the
    // registry is emptied anyway.
    if (!registered.isValid() || registered.FetchRow(-1))
        pSQL->Query(CString(u"TRUNCATE TABLE ") + QuoteSQLName(kVirtualTablesRegistry));
}

// ---- table locks

CxTableLock::CxTableLock(CxTable* pTable) {
    if (pTable != nullptr)
        AddTable(pTable);
}

void CxTableLock::AddTable(CxTable* pTable) {
    // Only notes the table; no lock is taken before Lock is called.
    if (pTable != nullptr)
        m_tables.insert(pTable);
}

// Tries every table even after one failed, and returns FALSE if any lock is missing. Those
// obtained stay held until Unlock, so a caller that gets FALSE still has to release them.
BOOL CxTableLock::Lock() {
    // Collecting names merges table objects that share one internal name, and sorts them. Two
    // programs locking overlapping sets thus ask in the same order and do not each wait for a lock
    // the other holds.
    std::set<std::u16string> names;
    for (CxTable* pTable : m_tables)
        names.insert(std::u16string(pTable->GetTableInternalName()));
    CxSQL* pSQL = CurrentSQL();
    BOOL bAll = pSQL != nullptr ? TRUE : FALSE;
    for (const std::u16string& name : names) {
        // A name already held is skipped, so after a further AddTable a second Lock takes only
        // what is new.
        if (pSQL == nullptr || m_held.count(name) != 0)
            continue;
        if (pSQL->LockTable(name.c_str(), 999999))
            m_held.insert(name);
        else
            bAll = FALSE;
    }
    return bAll;
}

void CxTableLock::Unlock() {
    CxSQL* pSQL = CurrentSQL();
    // Only what Lock took: a lock the caller holds for itself stays held.
    for (const std::u16string& name : m_held) {
        if (pSQL != nullptr)
            pSQL->UnlockTable(name.c_str());
    }
    // m_tables is left as it was, so Lock can take the same set again.
    m_held.clear();
}
