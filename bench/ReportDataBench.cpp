// The report data's cache tables on the benchmarks' data set (100 000 clients, 1 000 000 visit
// lines): every table of one year built from nothing, each timed, and the space they take; a later
// run that finds them; the compact, clients and base tables side by side with one hand-written
// statement computing the same rows, by turns, failing when the rows differ; twelve monthly period
// sets one after the other.
//
// The server is shared on a loaded machine, so besides wall time each build reports the server's
// row operations of its session (Handler_* counters: reads and writes, the same on every run) and the
// client's CPU time.
//
//   D=$(mktemp -d) && bash scripts/testdb start $D --bench
//   PELMAR_BENCH_MYSQL_SOCKET=$D/mysqld.sock build/default/bin/ReportDataBench
//
// It makes the data set (seed 1) in PELMAR_BENCH_DATABASE unless that database holds it already.
#include "bench/BenchDataSet.h"
#include "bench/ByTurns.h"
#include "bench/ReportBench.h"
#include "dbcore/connect/SQLConnect.h"
#include "pelmarlib/dbmodel/CCacheTablesClear.h"
#include "pelmarlib/dbmodel/CxDatabase.h"
#include "pelmarlib/dbmodel/SafeSQL.h"
#include "tandor2/app/Tandor2App.h"
#include "tandor2/database/DataDictionary.h"
#include "tandor2/database/RegisterEnums.h"
#include "tandor2/reportengine/CRepBaseData.h"
#include "tandor2/reportengine/ReportConfig.h"
#include "tandor2/shell/TNConfiguration.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

CxMySQL* g_sql = nullptr;
CxOleDateTime g_start, g_end;

double Number(const CString& statement) {
    CxResult rows = g_sql->Query(statement);
    return rows.isValid() && rows.FetchRow(0) ? rows.DFieldValue(LONG{rows.FieldsCount() - 1}) : -1;
}

// The row operations the server did for this session so far.
double HandlerOps() {
    CxResult rows = g_sql->Query(u"SHOW SESSION STATUS WHERE Variable_name LIKE 'Handler\\_read%' OR "
                                 u"Variable_name IN ('Handler_write','Handler_update','Handler_delete')");
    double sum = 0;
    while (rows.isValid() && rows.FetchRow())
        sum += rows.DFieldValue(LONG{1});
    return sum;
}

double CacheMegabytes(const char16_t* like = u"\\_cache\\_%") {
    return Number(
        CString(u"SELECT COALESCE(SUM(DATA_LENGTH+INDEX_LENGTH),0)/1048576 FROM information_schema.TABLES "
                u"WHERE TABLE_SCHEMA=DATABASE() AND TABLE_NAME LIKE '") +
        like + u"'");
}

bool Guarded(const std::function<void()>& build) {
    try {
        build();
        return true;
    } catch (const CString& text) {
        std::fprintf(stderr, "the build failed: %s\n", text.ToUtf8().c_str());
        return false;
    }
}

struct Step {
    const char* name;
    std::function<void(CRepBaseData&)> build;
};

// Every table of the year's configurable report, in the order a run asks for them.
std::vector<Step> YearSteps() {
    std::vector<Step> steps = {
        {"matlist", [](CRepBaseData& d) { d.GetMatListTable(); }},
        {"conslist", [](CRepBaseData& d) { d.GetConsListTable(); }},
        {"compact", [](CRepBaseData& d) { d.GetCompactTable(); }},
        {"clients", [](CRepBaseData& d) { d.GetClientsTable(); }},
        {"dynamic", [](CRepBaseData& d) { d.GetDynamicClientTable(d.m_dtEnd); }},
        {"conscompact", [](CRepBaseData& d) { d.GetConsCompactTable(); }},
        {"regular", [](CRepBaseData& d) { d.GetRegularClientsTable(); }},
        {"compact2", [](CRepBaseData& d) { d.GetCompact2Table(); }},
        {"base", [](CRepBaseData& d) { d.GetBaseTable(); }},
        {"materials",
         [](CRepBaseData& d) {
             xMaterialType* types = g_pMaterialType.Get();
             for (POSITION pos = types->InitScan(); types->ScanNext(pos);)
                 if (types->Current(pos)->Group == types->Current(pos)->ID)
                     d.GetMatTable(static_cast<int>(types->Current(pos)->ID));
         }},
        {"consultations",
         [](CRepBaseData& d) {
             for (const auto* type : reportconfig::Sorted(reportconfig::ReferralTypes()))
                 d.GetConsTable(static_cast<int>(type->ID));
         }},
        {"services",
         [](CRepBaseData& d) {
             const CxArray<int>& order = d.GetServiceOrder();
             for (INT_PTR i = 0; i < order.GetSize(); i += 8)
                 d.GetServiceTable(order[i]);
         }},
    };
    return steps;
}

void BM_YearTablesFromNothing(benchmark::State& state) {
    const auto steps = YearSteps();
    std::vector<double> seconds(steps.size());
    double ops = 0;
    for (auto _ : state) {
        state.PauseTiming();
        RemoveCacheTables(g_sql);
        state.ResumeTiming();
        CRepBaseData data(nullptr, g_start, g_end, g_sql);
        const double before = HandlerOps();
        for (size_t i = 0; i < steps.size(); ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            if (!Guarded([&] { steps[i].build(data); })) {
                state.SkipWithError("the build failed");
                return;
            }
            seconds[i] += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        }
        ops += HandlerOps() - before;
    }
    for (size_t i = 0; i < steps.size(); ++i)
        state.counters[std::string("s_") + steps[i].name] =
            seconds[i] / static_cast<double>(state.iterations());
    state.counters["server_row_ops"] = ops / static_cast<double>(state.iterations());
    state.counters["MB"] = CacheMegabytes();
}

// A later run on any workstation: every table found on the server.
void BM_YearTablesFound(benchmark::State& state) {
    const auto steps = YearSteps();
    {
        CRepBaseData data(nullptr, g_start, g_end, g_sql);
        for (const Step& step : steps)
            if (!Guarded([&] { step.build(data); })) {
                state.SkipWithError("the build failed");
                return;
            }
    }
    for (auto _ : state) {
        CRepBaseData data(nullptr, g_start, g_end, g_sql);
        for (const Step& step : steps)
            step.build(data);
    }
}

CString Date(const CxOleDateTime& date) {
    return u"'" + date.Format(u"%Y-%m-%d") + u"'";
}

// The hand-written statements computing the rows of the compact, clients and base tables, each
// into a table with the keys the builder's table has: the reports read through them, so a table
// without them would be less than the builder makes.
CString HandCompact() {
    return u"CREATE TABLE _hand_compact (INDEX i1 (dDate,nClientID,nWorkPlace,nWorker1,nReportID)) "
           u"ENGINE=MyISAM "
           u"SELECT dr.ROWID AS nReportID,m.nType,dr.nRegionDataID,"
           u"dv.nClientID,dr.dDate,dr.nWorkPlace,dr.nWorker1,IF(m.bCons,IF(dv.nCount&32,1,0)+IF(dv.nCount&2,"
           u"1,0),"
           u"dv.nCount) AS nCount,dr.nProject FROM dailyvisits dv JOIN dailyreport dr ON "
           u"dr.ROWID=dv.nReportID "
           u"JOIN (SELECT ROWID,nType,0 AS bCons FROM _cache_matlist UNION ALL SELECT ROWID,nType,1 FROM "
           u"_cache_conslist) m ON m.ROWID=dv.nItem";
}
CString HandClients() {
    // Each client's first statement (the earliest date, then the lowest number) in one number, so one
    // grouping finds it; the statement's point and worker joined after.
    return u"CREATE TABLE _hand_clients (INDEX i1 (gROWID),UNIQUE INDEX i2 (nClientID),INDEX i3 "
           u"(cGClientCode)) "
           u"ENGINE=MyISAM SELECT DENSE_RANK() OVER (ORDER BY c.cG,cd.nBirthYear,cd.nSex) "
           u"AS gROWID,cd.nBirthYear,cd.nSex,c.cG AS cGClientCode,cd.cOClientCode,f.nClientID,dr.nWorkPlace "
           u"AS "
           u"nFirstWorkplace,dr.nWorker1 AS nFirstWorker1,dr.dDate AS "
           u"dFirstDate,cd.nRegionDataID,cd.bSecondary,"
           u"cd.bPDI FROM (SELECT nClientID,MIN(TO_DAYS(dDate)*10000000000+nReportID) AS k FROM "
           u"_cache_compacttable "
           u"GROUP BY nClientID) f JOIN dailyreport dr ON dr.ROWID=f.k MOD 10000000000 JOIN clientdata cd ON "
           u"cd.ROWID=f.nClientID JOIN (SELECT "
           u"ROWID,UPPER(LEFT(cClientCode,if(locate('`',cClientCode),locate('`',"
           u"cClientCode)-1,255))) AS cG FROM clientdata WHERE NOT bIsFolder) c ON c.ROWID=cd.ROWID";
}
CString HandBase() {
    return u"CREATE TABLE _hand_base (ROWID INT NOT NULL PRIMARY KEY AUTO_INCREMENT,UNIQUE INDEX i1 "
           u"(nWorker1,"
           u"nWorkPlace,nProject,nClientID),INDEX i2 (nClientID)) ENGINE=MyISAM SELECT "
           u"dr.nWorker1,dr.nWorkPlace,"
           u"dr.nProject,dv.nClientID,"
           u"COUNT(DISTINCT dv.nReportID) AS nVisits FROM dailyvisits dv JOIN dailyreport dr ON "
           u"dr.ROWID=dv.nReportID "
           u"WHERE dr.dDate BETWEEN " +
           Date(g_start) + u" AND " + Date(g_end) +
           u" GROUP BY dr.nWorker1,dr.nWorkPlace,dr.nProject,dv.nClientID";
}

// A table's rows over the columns: how many and a sum of each row's checksum (the rows in any order).
CString Fingerprint(const char16_t* table, const char16_t* columns) {
    CxResult rows = g_sql->Query(u"SELECT COUNT(*),SUM(CRC32(CONCAT_WS(','," + CString(columns) +
                                 u"))) FROM " + CString(table));
    return rows.isValid() && rows.FetchRow(0) ? rows.SFieldValue(LONG{0}) + u":" + rows.SFieldValue(LONG{1})
                                              : CString(u"?");
}

// The builder (its table dropped first, what it reads kept) against the hand statement, by turns;
// the run fails when the two tables' rows differ over the columns.
void SideBySide(benchmark::State& state, const char16_t* table,
                const std::function<void(CRepBaseData&)>& build, const char16_t* hand,
                const CString& handStatement, const char16_t* columns) {
    {
        CRepBaseData data(nullptr, g_start, g_end, g_sql);
        data.GetBaseTable();
        data.GetClientsTable();
    }
    byturns::Side builder, written;
    double builderOps = 0, writtenOps = 0;
    int nTurn = 0;
    bool bBuilt = true;
    const auto counted = [](double& ops, const std::function<bool()>& run) {
        const double before = HandlerOps();
        const bool ok = run();
        ops += HandlerOps() - before;
        return ok;
    };
    for (auto _ : state) {
        g_sql->Query(CString(u"DROP TABLE IF EXISTS ") + table);
        g_sql->Query(CString(u"DROP TABLE IF EXISTS ") + hand);
        const bool ok = byturns::Turn(
            nTurn++, builder,
            [&] {
                return counted(builderOps, [&] {
                    CRepBaseData data(nullptr, g_start, g_end, g_sql);
                    return bBuilt = Guarded([&] { build(data); });
                });
            },
            written,
            [&] { return counted(writtenOps, [&] { return g_sql->Query(handStatement).isValid(); }); });
        if (!ok) {
            state.SkipWithError(bBuilt ? "the hand statement failed" : "the build failed");
            return;
        }
    }
    const CString rows = Fingerprint(table, columns), handRows = Fingerprint(hand, columns);
    g_sql->Query(CString(u"DROP TABLE IF EXISTS ") + hand);
    if (rows != handRows) {
        std::fprintf(stderr, "%s: the builder's rows %s, the hand statement's %s\n",
                     CString(table).ToUtf8().c_str(), rows.ToUtf8().c_str(), handRows.ToUtf8().c_str());
        state.SkipWithError("the builder's rows differ from the hand statement's");
        return;
    }
    byturns::Report(state, "builder", builder, "hand", written);
    state.counters["ops_ratio"] = writtenOps > 0 ? builderOps / writtenOps : 0;
    state.counters["rows"] = Number(CString(u"SELECT COUNT(*) FROM ") + table);
}

void BM_CompactAgainstHand(benchmark::State& state) {
    SideBySide(
        state, u"_cache_compacttable", [](CRepBaseData& d) { d.GetCompactTable(); }, u"_hand_compact",
        HandCompact(), u"nReportID,nType,nRegionDataID,nClientID,dDate,nWorkPlace,nWorker1,nCount,nProject");
}
void BM_ClientsAgainstHand(benchmark::State& state) {
    SideBySide(
        state, u"_cache_clidata", [](CRepBaseData& d) { d.GetClientsTable(); }, u"_hand_clients",
        HandClients(),
        u"gROWID,nBirthYear,nSex,cGClientCode,cOClientCode,nClientID,nFirstWorkplace,nFirstWorker1,"
        u"dFirstDate,"
        u"nRegionDataID,bSecondary,bPDI");
}
void BM_BaseAgainstHand(benchmark::State& state) {
    const CString base = u"_cache_base_" + g_start.Format(u"%Y%m%d") + g_end.Format(u"%Y%m%d");
    static std::u16string name;
    name = base.Str();
    SideBySide(
        state, name.c_str(), [](CRepBaseData& d) { d.GetBaseTable(); }, u"_hand_base", HandBase(),
        u"nWorker1,nWorkPlace,nProject,nClientID,nVisits");
}

// What a coverage report by months asks: per month the statements' compact table, the base table
// and the clients' attributes at the month's end.
void BM_TwelveMonthlyPeriodSets(benchmark::State& state) {
    double ops = 0;
    for (auto _ : state) {
        state.PauseTiming();
        RemoveCacheTables(g_sql);
        {
            CRepBaseData shared(nullptr, g_start, g_end, g_sql);
            shared.GetClientsTable();
            shared.GetRiskGroupPeriods();
        }
        state.ResumeTiming();
        const double before = HandlerOps();
        for (int month = 1; month <= 12; ++month) {
            CxOleDateTime from(g_start.GetYear(), month, 1, 0, 0, 0);
            CxOleDateTime to = from;
            to.SetDayToLast();
            CRepBaseData data(nullptr, from, to, g_sql);
            if (!Guarded([&] {
                    data.GetBaseTable();
                    data.GetDynamicClientTable(to);
                })) {
                state.SkipWithError("the build failed");
                return;
            }
        }
        ops += HandlerOps() - before;
    }
    state.counters["server_row_ops"] = ops / static_cast<double>(state.iterations());
    state.counters["MB_months"] = CacheMegabytes(u"\\_cache\\_base\\_%") +
                                  CacheMegabytes(u"\\_cache\\_compact2\\_%") +
                                  CacheMegabytes(u"\\_cache\\_dpd%");
}

BENCHMARK(BM_YearTablesFromNothing)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_YearTablesFound)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CompactAgainstHand)->Unit(benchmark::kSecond)->Iterations(6)->UseRealTime();
BENCHMARK(BM_ClientsAgainstHand)->Unit(benchmark::kSecond)->Iterations(6)->UseRealTime();
BENCHMARK(BM_BaseAgainstHand)->Unit(benchmark::kSecond)->Iterations(6)->UseRealTime();
BENCHMARK(BM_TwelveMonthlyPeriodSets)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

bool SetUp(reportbench::ReportProgram& program) {
    g_sql = program.SQL();
    std::fprintf(stderr, "year %d\n", reportbench::TakeBusiestYear(g_sql, g_start, g_end));
    return true;
}

} // namespace

int main(int argc, char** argv) {
    return reportbench::RunReportBenchmarks(argc, argv, "ReportDataBench.cpp", SetUp);
}
