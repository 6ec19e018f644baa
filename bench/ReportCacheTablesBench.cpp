// The report summary cache table ("_cache_svodnyi": a row per visit line and per training
// participation with the client's global identity and the dated client data valid on the day) on
// the benchmarks' data set (100 000 clients, 1 000 000 visit lines), by turns against one
// hand-written statement that creates a table of the same rows (goal: within 1.5 times):
//   - with the cache tables it reads present (the global identities and the client periods; the
//     summary dropped before each build), and from nothing (every cache table dropped before each
//     build; the hand statement then computes the identities and periods itself);
//   - the built table's rows are compared with the hand table's (count and a checksum of every
//     column but the running number) and the run fails when they differ;
// and a later report run that finds the table on the server. Wall and CPU time are both given: the
// server is shared on a loaded machine.
//
//   D=$(mktemp -d) && bash scripts/testdb start $D --bench
//   PELMAR_BENCH_MYSQL_SOCKET=$D/mysqld.sock build/default/bin/ReportCacheTablesBench
//   bash scripts/testdb stop $D
//
// It makes the data set (seed 1) in PELMAR_BENCH_DATABASE unless that database holds it already,
// and drops the cache tables at the end.
#include "bench/BenchDataSet.h"
#include "bench/ByTurns.h"
#include "bench/ReportBench.h"
#include "dbcore/connect/SQLConnect.h"
#include "pelmarlib/dbmodel/CCacheTablesClear.h"
#include "tandor2/database/CacheTables.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

const CxOleDateTime kStart(COleDateTime(2024, 1, 1, 0, 0, 0));
const CxOleDateTime kEnd(COleDateTime(2024, 12, 31, 0, 0, 0));
constexpr const char16_t* kSummary = u"_cache_svodnyi";
constexpr const char16_t* kHand = u"bench_hand_svodnyi";

CxMySQL* g_sql = nullptr;

bool Build() {
    sqlTable cache(kStart, kEnd, g_sql);
    try {
        cache.BuildSvodnyi();
        return true;
    } catch (const CString& text) {
        std::fprintf(stderr, "the build failed: %s\n", text.ToUtf8().c_str());
        return false;
    }
}

// The summary's columns as it creates them, under another name.
const CString kColumns =
    u"(ROWID INT NOT NULL PRIMARY KEY AUTO_INCREMENT,`dDate` date NOT NULL default "
    u"'1900-01-01',`nClientLocalID` "
    u"int(11) NOT NULL default '0',`nClientGlobalID` int(11) NOT NULL default '0',`nWorkPlace` int(11) NOT "
    u"NULL "
    u"default '-1',`nRegionDataID` int(11) NOT NULL default '0',`nWorker1` int(11) NOT NULL default "
    u"'-1',`nProject` "
    u"int(11) NOT NULL default '0',`nCount` int(11) NOT NULL default '0',`nBits` bigint(12) NOT NULL default "
    u"'0',`nAge` int(11) NOT NULL,`nSex` int(11) NOT NULL,`nClientType` int(11) NOT NULL,bOnART INT NOT "
    u"NULL,nRelC_Male INT NOT NULL,nRelC_Female INT NOT NULL,nRelC_Trans INT NOT NULL,`nConfigGroup` int(11) "
    u"NOT "
    u"NULL default '0',`nType` int(11) NOT NULL,INDEX i1 (nClientLocalID,nClientType,dDate),INDEX i2 "
    u"(nRegionDataID,dDate,nClientGlobalID,nClientType),INDEX i3 "
    u"(dDate,nClientGlobalID,nClientType,nRegionDataID,ROWID)) ENGINE=MyISAM DEFAULT CHARSET=UTF8";

CString Age(const CString& birth, const CString& date) {
    return u"(YEAR(" + date + u")-YEAR(" + birth + u"))-(RIGHT(" + date + u",5)<RIGHT(" + birth + u",5))";
}

// One statement: the visit lines and the training participations, each joined with the client's
// card, his global identity (the number of his key among all keys: the code before the back-quote
// in upper case, sex and birth date) and his dated row valid on the day (each row from its date to
// the day before the client's next row, the last entered of one date holding it, the oldest from
// 1800, the newest to 2998). With the tables present it reads them as the summary does.
CString HandStatement(bool bFromNothing) {
    const CString g =
        bFromNothing
            ? CString(u"(SELECT ROWID AS nClientLocalID,DENSE_RANK() OVER (ORDER BY k) AS "
                      u"nClientGlobalID FROM (SELECT ROWID,CONCAT_WS('`',UPPER(LEFT(cClientCode,IF("
                      u"LOCATE('`',cClientCode),LOCATE('`',cClientCode)-1,255))),nSex,dBirthDate) AS k "
                      u"FROM clientdata) AS t)")
            : CString(u"_cache_gclients");
    const CString p =
        bFromNothing
            ? CString(u"(SELECT nClientID,dStartDate,dEndDate,ROWID FROM (SELECT "
                      u"nClientID,IF(dDate=MIN(dDate) OVER (PARTITION BY nClientID),"
                      u"'1800-01-01',dDate) AS dStartDate,IFNULL(DATE_SUB(LEAD(dDate) OVER (PARTITION BY "
                      u"nClientID "
                      u"ORDER BY dDate,ROWID),INTERVAL 1 DAY),'2998-12-31') AS dEndDate,dDate,ROWID FROM "
                      u"clientdatachanges) AS t WHERE dEndDate>=dDate)")
            : CString(u"_cache_dynamic_clientdatachanges");
    const CString state = u",ch.nClientType,ch.bOnART,ch.nRelC_Male,ch.nRelC_Female,ch.nRelC_Trans";
    // Each line read once in the order it is stored, its client's card, identity and period looked
    // up for it.
    const auto joins = [&](const CString& client, const CString& date) {
        return u" JOIN clientdata c ON c.ROWID=" + client + u" JOIN " + g + u" AS g ON g.nClientLocalID=" +
               client + u" JOIN " + p + u" AS cdc ON cdc.nClientID=" + client + u" AND " + date +
               u" BETWEEN cdc.dStartDate AND cdc.dEndDate JOIN clientdatachanges ch ON ch.ROWID=cdc.ROWID";
    };
    // The identities and periods computed here stay in memory, where they are looked up fastest.
    return u"SET STATEMENT tmp_table_size=268435456,max_heap_table_size=268435456 FOR CREATE TABLE " +
           CString(kHand) + u" " + kColumns +
           // The created table takes the columns by name, from the first select.
           u" SELECT STRAIGHT_JOIN NULL AS ROWID,r.dDate,v.nClientID AS nClientLocalID,g.nClientGlobalID,"
           u"r.nWorkPlace,r.nRegionDataID,r.nWorker1,r.nProject,v.nCount,IF(d.nType&268369920=458752,v."
           u"nCount,1) "
           u"AS nBits," +
           Age(u"c.dBirthDate", u"r.dDate") + u" AS nAge,c.nSex" + state +
           u",d.nConfigGroup,d.nType FROM dailyvisits v JOIN dailyreport r ON r.ROWID=v.nReportID" +
           joins(u"v.nClientID", u"r.dDate") +
           u" JOIN dir d ON d.ROWID=v.nItem UNION ALL SELECT STRAIGHT_JOIN NULL,t.dDate,s.nClientID,"
           u"g.nClientGlobalID,-1,t.nRegionDataID,-1,t.nDonorID,1,1," +
           Age(u"c.dBirthDate", u"t.dDate") + u",c.nSex" + state +
           u",t.nTopicID,267386880 FROM trainingssubdata s JOIN traininglist t ON t.ROWID=s.nTrainingID" +
           joins(u"s.nClientID", u"t.dDate");
}

// The rows of a table, every column but the running number: their count and checksums.
CString Figures(const CString& table) {
    CxResult rows = g_sql->Query(
        u"SELECT COUNT(*),SUM(x),BIT_XOR(x) FROM (SELECT "
        u"CRC32(CONCAT_WS(',',dDate,nClientLocalID,nClientGlobalID,"
        u"nWorkPlace,nRegionDataID,nWorker1,nProject,nCount,nBits,nAge,nSex,nClientType,bOnART,nRelC_Male,"
        u"nRelC_Female,nRelC_Trans,nConfigGroup,nType)) AS x FROM " +
        table + u") AS t");
    if (!rows.isValid() || !rows.FetchRow(0))
        return u"(" + g_sql->GetSqlErrorString() + u")";
    return rows.SFieldValue(LONG{0}) + u" rows, " + rows.SFieldValue(1) + u", " + rows.SFieldValue(2);
}

bool RunHand(const CString& statement) {
    if (g_sql->Query(statement).isValid())
        return true;
    std::fprintf(stderr, "the hand-written statement failed: %s\n",
                 g_sql->GetSqlErrorString().ToUtf8().c_str());
    return false;
}

// The summary built (its tables present, or every cache table dropped before each build) against
// the hand statement, by turns; the last turn's tables are compared.
void BM_SummaryAgainstHand(benchmark::State& state) {
    const bool bFromNothing = state.range(0) != 0;
    const CString hand = HandStatement(bFromNothing);
    RemoveCacheTables(g_sql);
    if (!bFromNothing && !Build()) {
        state.SkipWithError("the build failed");
        return;
    }
    byturns::Side report, byHand;
    int nTurn = 0;
    for (auto _ : state) {
        if (bFromNothing)
            RemoveCacheTables(g_sql);
        else
            g_sql->Query(u"DROP TABLE IF EXISTS " + CString(kSummary));
        g_sql->Query(u"DROP TABLE IF EXISTS " + CString(kHand));
        if (!byturns::Turn(nTurn++, report, Build, byHand, [&] { return RunHand(hand); })) {
            state.SkipWithError("the build or the hand statement failed");
            return;
        }
    }
    const CString built = Figures(kSummary), byHandRows = Figures(kHand);
    g_sql->Query(u"DROP TABLE IF EXISTS " + CString(kHand));
    if (built != byHandRows) {
        std::fprintf(stderr, "the summary: %s; by hand: %s\n", built.ToUtf8().c_str(),
                     byHandRows.ToUtf8().c_str());
        state.SkipWithError("the summary's rows differ from the hand statement's");
        return;
    }
    byturns::Report(state, "report", report, "hand", byHand);
    CxResult rows = g_sql->Query(u"SELECT COUNT(*) FROM " + CString(kSummary));
    state.counters["rows"] = rows.isValid() && rows.FetchRow(0) ? rows.LFieldValue(LONG{0}) : -1;
}

// A later report run: a new object, every table found on the server.
void BM_SummaryFound(benchmark::State& state) {
    if (!Build()) {
        state.SkipWithError("the build failed");
        return;
    }
    for (auto _ : state)
        Build();
}

BENCHMARK(BM_SummaryAgainstHand)
    ->ArgNames({"from_nothing"})
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kSecond)
    ->Iterations(2)
    ->UseRealTime();
BENCHMARK(BM_SummaryFound)->Unit(benchmark::kMillisecond);

bool SetUp(reportbench::ReportProgram& program) {
    g_sql = program.SQL();
    return true;
}

} // namespace

int main(int argc, char** argv) {
    return reportbench::RunReportBenchmarks(argc, argv, "ReportCacheTablesBench.cpp", SetUp);
}
