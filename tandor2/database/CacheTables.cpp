#include "tandor2/database/CacheTables.h"

#include "dbcore/sqlaccess/SQLHelpers.h"
#include "pelmarlib/core/Digest.h"
#include "pelmarlib/core/Escaping.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "pelmarlib/dbmodel/SafeSQL.h"
#include "tandor2/database/CxMySQL.h"
#include "tandor2/database/DataDictionary.h"
#include "tandor2/database/RegisterEnums.h"
#include "tandor2/database/RegisterSchema.h"

namespace {

constexpr int kLockSeconds = 999999;
constexpr int kLongestKey = 250;
constexpr const char16_t* kStampPrefix = u"stamp:";
// The bits of a material type that name its group, and the group of consultations and referrals.
constexpr const char16_t* kTypeGroupMask = u"268369920";
constexpr const char16_t* kConsultationGroup = u"458752";
// The three test results: positive, negative, not disclosed.
constexpr int kTestResultFlags = 448;
// The places of a first day's parts in one decimal number: the day, then the close contacts male,
// female and trans (each below 10^8).
constexpr const char16_t* kFirstDay = u"1000000000000000000000000";
constexpr const char16_t* kFirstMale = u"10000000000000000";
constexpr const char16_t* kFirstFemale = u"100000000";

CString Lower(CString text) {
    text.MakeLower();
    return text;
}

CString Number(int n) {
    CString text;
    text.Format(u"%d", n);
    return text;
}

// Each table has a server lock of its own, so that reports build independent tables at once on
// several connections while two never build the same one. The server takes names of up to 64
// characters.
CString CacheLockName(const CString& table) {
    const CString name = u"cache:" + Lower(table);
    return name.GetLength() <= 64 ? name : u"cache:" + CalcMD5HexOfText(name);
}

bool LockCache(CxSQL* pSQL, const CString& table) {
    if (auto* pMySQL = dynamic_cast<CxMySQL*>(pSQL))
        return pMySQL->GetNamedLock(CacheLockName(table), kLockSeconds) != 0;
    return pSQL->LockTable(table, kLockSeconds) != 0;
}

void UnlockCache(CxSQL* pSQL, const CString& table) {
    if (auto* pMySQL = dynamic_cast<CxMySQL*>(pSQL))
        pMySQL->ReleaseNamedLock(CacheLockName(table));
    else
        pSQL->UnlockTable(table);
}

} // namespace

CString sqlTable::BuildCacheTable(const CString& name, const std::function<void()>& build) {
    if (m_built.count(name.Str()))
        return name;
    if (BeginCacheTable(name)) {
        try {
            build();
        } catch (const CString& text) {
            EndCacheTable(name, false);
            throw CString(SafeHTML(name) + u": " + text);
        }
    }
    EndCacheTable(name, true);
    return name;
}

CString sqlTable::BuildDynamicPeriods(LPCTSTR pszSource, LPCTSTR pszColumns, LPCTSTR pszCondition,
                                      int nNumber) {
    const CString source(pszSource);
    const bool bCondition = pszCondition != nullptr && *pszCondition != 0;
    CString name = u"_cache_dynamic_" + FieldNameFromFull(source);
    if (bCondition) {
        CString suffix;
        suffix.Format(u"_%x", nNumber);
        name += suffix;
    }
    return BuildPeriodsTable(Lower(name), pszSource, pszColumns, pszCondition);
}

CString sqlTable::BuildPeriodsTable(const CString& name, LPCTSTR pszSource, LPCTSTR pszColumns,
                                    LPCTSTR pszCondition) {
    const CString source(pszSource);
    const bool bCondition = pszCondition != nullptr && *pszCondition != 0;
    CString definitions, columns;
    const CString list(pszColumns != nullptr ? pszColumns : u"");
    for (int start = 0; start < list.GetLength();) {
        int comma = list.Find(u',', start);
        if (comma < 0)
            comma = list.GetLength();
        const CString column = FieldNameFromFull(list.Mid(start, comma - start).Trim());
        if (!column.IsEmpty()) {
            definitions += u"," + column + u" INT NOT NULL";
            columns += u"," + column;
        }
        start = comma + 1;
    }
    return BuildCacheTable(name, [&] {
        // MyISAM with its key from the start: an index made afterwards copies the table again.
        ExecThrow(u"CREATE TABLE " + name +
                  u" (nClientID INT NOT NULL,dStartDate DATE NOT NULL, dEndDate DATE NOT NULL" + definitions +
                  u",UNIQUE INDEX i1 (nClientID,dStartDate,dEndDate)) ENGINE=MyISAM DEFAULT CHARSET=utf8");
        // Each row ends the day before the client's next one, and the oldest also covers every
        // earlier date. Of several rows of one date the last entered holds: the others would end
        // before they start, collide in the index, and on the oldest date reach back to 1800 too.
        // The kept row of the oldest date is the one ranked first by date. The rank streams over the
        // sort the next date needs; the client's earliest date as a window over his whole partition
        // read every partition twice and took most of the statement.
        ExecThrow(
            u"INSERT INTO " + name + u" SELECT nClientID,IF(nDateRank=1,'1800-01-01',dDate),dEndDate" +
            columns +
            u" FROM (SELECT nClientID,dDate,RANK() OVER (PARTITION BY nClientID ORDER BY dDate) AS nDateRank,"
            u"IFNULL(DATE_SUB(LEAD(dDate) OVER (PARTITION BY nClientID ORDER BY dDate,ROWID),INTERVAL 1 "
            u"DAY),'2998-12-31') AS dEndDate" +
            columns + u" FROM " + source + (bCondition ? CString(u" WHERE ") + pszCondition : CString()) +
            u") AS t1 WHERE dEndDate>=dDate");
    });
}

CString sqlTable::BuildClientChangesPeriods() {
    const CString source = g_pTableClientDataChanges->GetTableName();
    return BuildDynamicPeriods(source, source + u".ROWID");
}

CString sqlTable::BuildGlobalClients() {
    const CString name = u"_cache_gclients";
    return BuildCacheTable(name, [&] {
        ExecThrow(
            u"CREATE TABLE " + name +
            u"( `nClientLocalID` int(11) NOT NULL default '0',`nClientGlobalID` INT NOT NULL,`cGClientCode` "
            u"varbinary(254) NOT NULL) ENGINE=InnoDB DEFAULT CHARSET=utf8");
        ExecThrow(
            u"INSERT " + name +
            u" SELECT nClientID AS nClientLocalID,DENSE_RANK() OVER (ORDER BY cGClientCode) AS "
            u"nClientGlobalID,cGClientCode FROM (SELECT ROWID AS nClientID,CONCAT_WS('`',UPPER(LEFT("
            u"cClientCode,if(locate('`',cClientCode),locate('`',cClientCode)-1,255))),nSex,dBirthDate) AS "
            u"cGClientCode FROM " +
            g_pTableClientData->GetTableName() + u") as t1");
        ExecThrow(u"CREATE UNIQUE INDEX i1 ON " + name + u"(nClientLocalID)");
        ExecThrow(u"CREATE INDEX i2 ON " + name + u"(nClientGlobalID)");
    });
}

CString sqlTable::BuildSvodnyi() {
    const CString name = u"_cache_svodnyi";
    return BuildCacheTable(name, [&] {
        const CString g = BuildGlobalClients();
        const CString periods = BuildClientChangesPeriods();
        const CString report = g_pTableDailyReport->GetTableName();
        const CString visits = g_pTableDailyVisits->GetTableName();
        const CString clients = g_pTableClientData->GetTableName();
        const CString changes = g_pTableClientDataChanges->GetTableName();
        const CString dir = g_pTableMaterials->GetTableName();
        const CString trainings = g_pTableTrainingList->GetTableName();
        const CString members = g_pTableTrainingsSubData->GetTableName();
        ExecThrow(
            u"CREATE TABLE " + name +
            u"(ROWID INT NOT NULL PRIMARY KEY AUTO_INCREMENT,`dDate` date NOT NULL default "
            u"'1900-01-01',`nClientLocalID` int(11) NOT NULL default '0',`nClientGlobalID` int(11) NOT NULL "
            u"default '0',`nWorkPlace` int(11) NOT NULL default '-1',`nRegionDataID` int(11) NOT NULL "
            u"default "
            u"'0',`nWorker1` int(11) NOT NULL default '-1',`nProject` int(11) NOT NULL default '0',`nCount` "
            u"int(11) NOT NULL default '0',`nBits` bigint(12) NOT NULL default '0',`nAge` int(11) NOT "
            u"NULL,`nSex` int(11) NOT NULL,`nClientType` int(11) NOT NULL,bOnART INT NOT NULL,nRelC_Male INT "
            u"NOT NULL,nRelC_Female INT NOT NULL,nRelC_Trans INT NOT NULL,`nConfigGroup` int(11) NOT NULL "
            u"default '0',`nType` int(11) NOT NULL,INDEX i1 (nClientLocalID,nClientType,dDate),INDEX i2 "
            u"(nRegionDataID,dDate,nClientGlobalID,nClientType),INDEX i3 "
            u"(dDate,nClientGlobalID,nClientType,nRegionDataID,ROWID)) ENGINE=MyISAM DEFAULT CHARSET=UTF8");
        // The indexes are built once by sorting after the rows are in, not row by row or table by
        // table copy; the age is written out, as a stored function per row doubles the build.
        ExecThrow(u"ALTER TABLE " + name + u" DISABLE KEYS");
        const CString state = u"," + changes + u".nClientType," + changes + u".bOnART," + changes +
                              u".nRelC_Male," + changes + u".nRelC_Female," + changes + u".nRelC_Trans";
        // Each line is read once, in the order it is stored, and each client's card, identity and
        // periods looked up for it: led by the periods, the server reads every client's lines
        // again for each of his periods, the lines and their statements at random.
        ExecThrow(u"INSERT " + name + u" SELECT STRAIGHT_JOIN NULL," + report + u".dDate," + visits +
                  u".nClientID AS nClientLocalID," + g + u".nClientGlobalID," + report + u".nWorkPlace," +
                  report + u".nRegionDataID," + report + u".nWorker1," + report + u".nProject," + visits +
                  u".nCount,IF(" + dir + u".nType&" + kTypeGroupMask + u"=" + kConsultationGroup + u"," +
                  visits + u".nCount,1) AS nBits," + AgeSQL(clients + u".dBirthDate", report + u".dDate") +
                  u" AS nAge," + clients + u".nSex" + state + u"," + dir + u".nConfigGroup," + dir +
                  u".nType FROM " + visits + u" JOIN " + report + u" ON " + report + u".ROWID=" + visits +
                  u".nReportID JOIN " + clients + u" ON " + clients + u".ROWID=" + visits +
                  u".nClientID JOIN " + g + u" ON " + g + u".nClientLocalID=" + visits + u".nClientID JOIN " +
                  periods + u" AS cdc ON cdc.nClientID=" + visits + u".nClientID AND " + report +
                  u".dDate BETWEEN cdc.dStartDate AND cdc.dEndDate JOIN " + changes + u" ON " + changes +
                  u".ROWID=cdc.ROWID JOIN " + dir + u" ON " + dir + u".ROWID=" + visits + u".nItem");
        ExecThrow(u"INSERT " + name + u" SELECT STRAIGHT_JOIN NULL," + trainings + u".dDate," + members +
                  u".nClientID AS nClientLocalID," + g + u".nClientGlobalID,-1 AS nWorkPlace," + trainings +
                  u".nRegionDataID,-1 AS nWorker1," + trainings + u".nDonorID,1 AS nCount,1 AS nBits," +
                  AgeSQL(clients + u".dBirthDate", trainings + u".dDate") + u" AS nAge," + clients +
                  u".nSex" + state + u"," + trainings + u".nTopicID,267386880 FROM " + members + u" JOIN " +
                  trainings + u" ON " + trainings + u".ROWID=" + members + u".nTrainingID JOIN " + clients +
                  u" ON " + clients + u".ROWID=" + members + u".nClientID JOIN " + g + u" ON " + g +
                  u".nClientLocalID=" + members + u".nClientID JOIN " + periods +
                  u" AS cdc ON cdc.nClientID=" + members + u".nClientID AND " + trainings +
                  u".dDate BETWEEN cdc.dStartDate AND cdc.dEndDate JOIN " + changes + u" ON " + changes +
                  u".ROWID=cdc.ROWID");
        ExecThrow(u"ALTER TABLE " + name + u" ENABLE KEYS");
    });
}

CString sqlTable::BuildClientStatePeriods() {
    // Named as the report data names its periods table of clientdatachanges.
    return BuildPeriodsTable(u"_cache_dpclientdatachanges", u"clientdatachanges", kClientStateColumns);
}

CString sqlTable::BuildFirstDateWorkingRecords(LPCTSTR pszSelection) {
    const CString selection(pszSelection);
    const CString name = u"_cache_firstday" + Number(CacheStrToID(selection));
    return BuildCacheTable(name, [&] {
        const CString services = BuildFirstDateOfService(selection);
        ExecThrow(u"CREATE TABLE " + name +
                  u" (UNIQUE INDEX i1 (nClientGlobalID,nClientType)) ENGINE=MyISAM SELECT "
                  u"nClientGlobalID,nClientType,nSex,FROM_DAYS(nFirst DIV " +
                  kFirstDay + u") AS dDate,nFirst MOD " + kFirstDay + u" DIV " + kFirstMale +
                  u" AS nRelC_Male,nFirst MOD " + kFirstMale + u" DIV " + kFirstFemale +
                  u" AS nRelC_Female,nFirst MOD " + kFirstFemale +
                  u" AS nRelC_Trans FROM (SELECT nClientGlobalID,nClientType,MIN(nSex) AS nSex,MIN(nFirst) "
                  u"AS nFirst "
                  u"FROM " +
                  services + u" GROUP BY nClientGlobalID,nClientType) AS t");
    });
}

CString sqlTable::BuildFirstDateOfService(LPCTSTR pszSelection) {
    const CString selection(pszSelection);
    const CString name = u"_cache_firstservice" + Number(CacheStrToID(selection));
    return BuildCacheTable(name, [&] {
        const CString g = BuildGlobalClients();
        const CString periods = BuildClientStatePeriods();
        const CString report = g_pTableDailyReport->GetTableName();
        const CString visits = g_pTableDailyVisits->GetTableName();
        const CString clients = g_pTableClientData->GetTableName();
        const CString dir = g_pTableMaterials->GetTableName();
        const CString trainings = g_pTableTrainingList->GetTableName();
        const CString members = g_pTableTrainingsSubData->GetTableName();
        const CString consultation = u"m.nType&" + CString(kTypeGroupMask) + u"=" + kConsultationGroup;
        // A consultation's count holds its service flags; any other line is served (flag 1).
        const CString visitBits = u"IF(" + consultation + u",dv.nCount,1)";
        // Per card, client type and kind the first date of each flag, of a result and of any line,
        // and the first day with the card's close contacts that day (of several cards of one person
        // served on the day, the one whose contacts come first).
        const auto firsts = [&](const CString& bits, const CString& date) {
            CString select;
            xConsAndDir* flags = g_pConsAndDir.Get();
            for (POSITION pos = flags->InitScan(); flags->ScanNext(pos);) {
                const CString flag = Number(static_cast<int>(flags->Current(pos)->ID));
                select += u",MIN(IF(" + bits + u"&" + flag + u"," + date + u",NULL)) AS dDate" + flag;
            }
            return select + u",MIN(IF(" + bits + u"&" + Number(kTestResultFlags) + u"," + date +
                   u",NULL)) AS dDateResult,MIN(" + date +
                   u") AS dDate,MAX(p.bOnART) AS bOnART,MIN(TO_DAYS(" + date + u")*" + kFirstDay +
                   u"+p.nRelC_Male*" + kFirstMale + u"+p.nRelC_Female*" + kFirstFemale +
                   u"+p.nRelC_Trans) AS nFirst";
        };
        const auto period = [&](const CString& client, const CString& date) {
            return u" JOIN " + periods + u" AS p ON p.nClientID=" + client + u" AND " + date +
                   u" BETWEEN p.dStartDate AND p.dEndDate";
        };
        CString outer;
        xConsAndDir* flags = g_pConsAndDir.Get();
        for (POSITION pos = flags->InitScan(); flags->ScanNext(pos);) {
            const CString column = u"dDate" + Number(static_cast<int>(flags->Current(pos)->ID));
            outer += u"MIN(l." + column + u") AS " + column + u",";
        }
        // Every line is read once in its stored order, its statement, period and item found by
        // key, and grouped per card before the cards are joined to their persons; the joins in the
        // order written, as left to itself the server runs the grouping once per card. The kind is
        // grouped by its place: by its name the item's own type would be taken.
        ExecThrow(
            u"CREATE TABLE " + name + u" ENGINE=MyISAM SELECT STRAIGHT_JOIN " + outer +
            u"MIN(l.dDateResult) AS dDateResult,MIN(l.dDate) AS dDate,g.nClientGlobalID,MIN(cd.nSex) AS "
            u"nSex,l.nClientType,l.nType,l.nConfigGroup,MAX(l.bOnART) AS bOnART,MIN(l.nFirst) AS nFirst FROM "
            u"(SELECT STRAIGHT_JOIN dv.nClientID,p.nClientType,IF(" +
            consultation + u",m.nType,0) AS nType,IF(" + consultation +
            u",m.nConfigGroup,0) AS nConfigGroup" + firsts(visitBits, u"dr.dDate") + u" FROM " + visits +
            u" AS dv JOIN " + report + u" AS dr ON dr.ROWID=dv.nReportID JOIN " + selection +
            u" AS S ON S.ROWID=dr.nRegionDataID" + period(u"dv.nClientID", u"dr.dDate") + u" JOIN " + dir +
            u" AS m ON m.ROWID=dv.nItem GROUP BY 1,2,3,4 UNION ALL SELECT STRAIGHT_JOIN ts.nClientID,"
            u"p.nClientType,267386880,t.nTopicID" +
            firsts(u"1", u"t.dDate") + u" FROM " + members + u" AS ts JOIN " + trainings +
            u" AS t ON t.ROWID=ts.nTrainingID JOIN " + selection + u" AS S ON S.ROWID=t.nRegionDataID" +
            period(u"ts.nClientID", u"t.dDate") +
            u" GROUP BY ts.nClientID,p.nClientType,t.nTopicID) AS l JOIN " + g +
            u" AS g ON g.nClientLocalID=l.nClientID JOIN " + clients +
            u" AS cd ON cd.ROWID=l.nClientID GROUP BY "
            u"g.nClientGlobalID,l.nClientType,l.nType,l.nConfigGroup");
    });
}

CxResult sqlTable::CountClientsBySexAndType(LPCTSTR pszSelection) {
    const CString f = BuildFirstDateWorkingRecords(pszSelection);
    return SQL()->Query(u"SELECT nSex,COUNT(*) AS nClients,nClientType,SUM(nRelC_Male) AS nRelC_Male,"
                        u"SUM(nRelC_Female) AS nRelC_Female,SUM(nRelC_Trans) AS nRelC_Trans FROM " +
                        f + u" WHERE dDate BETWEEN STR_TO_DATE('" + m_start.Format(u"%Y%m%d") +
                        u"','%Y%m%d') AND STR_TO_DATE('" + m_end.Format(u"%Y%m%d") +
                        u"','%Y%m%d') GROUP BY nClientType,nSex");
}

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
    if (m_pObserver != nullptr)
        m_pObserver->OnCacheStatement(pszSQL);
    CxResult result = pSQL->Query(pszSQL);
    if (!result.isValid())
        throw CString(SafeHTML(pszSQL) + u"<br/><b>" + SafeHTML(pSQL->GetSqlErrorString()) + u"</b>");
    if (m_pObserver != nullptr)
        m_pObserver->OnCacheStatementDone();
    return result;
}

bool sqlTable::IsTableReady(LPCTSTR pszName) {
    const CString name(pszName);
    if (m_built.count(name.Str()))
        return true;
    CxSQL* pSQL = SQL();
    // One look-up tells both whether the table is there and what it was built from.
    CxResult comment =
        pSQL->Query(u"SELECT TABLE_COMMENT FROM information_schema.TABLES WHERE TABLE_SCHEMA=DATABASE() AND "
                    u"TABLE_NAME=" +
                    SafeSQL(name));
    if (!comment.isValid() || !comment.FetchRow(0))
        return false;
    const CString stamp = comment.SFieldValue(LONG{0});
    if (stamp.Left(6) == kStampPrefix && stamp.Mid(6) == ChangeStamp(pSQL))
        return true;
    // Built from data that changed meanwhile, or not known to be current: no stamp is left by a
    // build that failed before its end or by an older build.
    pSQL->Query(u"DROP TABLE IF EXISTS " + QuoteSQLName(name));
    return false;
}

bool sqlTable::BeginCacheTable(LPCTSTR pszName) {
    CxSQL* pSQL = SQL();
    pSQL->DisableUpdates();
    LockCache(pSQL, pszName);
    if (m_pObserver != nullptr)
        m_pObserver->OnCacheTableLocked(pszName);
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
    if (m_pObserver != nullptr)
        m_pObserver->OnCacheTableUnlocked();
    UnlockCache(pSQL, pszName);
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
