// The visit summary on the benchmarks' data set (100 000 clients, 1 000 000 visit lines), the
// busiest year, every service point chosen, with twelve month columns: a detailed table (old code,
// sex, age group, visits) and a summary by sex and risk group with the client count.
//   - the build once the report cache tables exist (the run still makes its visit lines,
//     their clients and the latest-row tables), side by side with hand-written statements that
//     compute the same cells from the register's tables (goal: within 1.5 times);
//   - the build from nothing (the cache tables dropped first): the time to the first page
//     (goal: under 5 s).
// Each gives the client's CPU time as well, since the server is shared on a loaded machine.
//
//   D=$(mktemp -d) && bash scripts/testdb start $D
//   PELMAR_BENCH_MYSQL_SOCKET=$D/mysqld.sock build/default/bin/VisitSummaryBench
//
// It makes the data set (seed 1) in PELMAR_BENCH_DATABASE unless that database holds it already.
#include "bench/BenchDataSet.h"
#include "bench/ReportBench.h"
#include "bench/VisitSummaryReport.h"
#include "dbcore/connect/SQLConnect.h"
#include "pelmarlib/dbmodel/CCacheTablesClear.h"
#include "pelmarlib/dbmodel/CxDatabase.h"
#include "tandor2/app/Tandor2App.h"
#include "tandor2/database/DataDictionary.h"
#include "tandor2/orgs/CPoshList.h"
#include "tandor2/reports/CRepVisitsDoc.h"
#include "tandor2/shell/TNConfiguration.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

namespace {

std::unique_ptr<CxMySQL> g_sql;
CxOleDateTime g_start, g_end;

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

CString Date(const CxOleDateTime& d) {
    return d.Format(u"%Y-%m-%d");
}

// The table rows of the page; -1 when the run ended on the fatal page.
long RunReport() {
    reportbench::VisitSummaryReport report(g_start, g_end);
    report.OnInitHTML(report.m_html);
    const CString page = report.m_html.GetString();
    // PELMAR_BENCH_PAGE_OUT=file keeps the page, so the pages of two builds can be compared.
    if (const char* pszOut = std::getenv("PELMAR_BENCH_PAGE_OUT")) {
        if (FILE* out = std::fopen(pszOut, "wb")) {
            const std::string text = page.ToUtf8();
            std::fwrite(text.data(), 1, text.size(), out);
            std::fclose(out);
        }
    }
    if (page.Find(u"<td class=\"Hd\">") < 0) {
        std::fprintf(stderr, "the report failed: %s\n", page.Left(600).ToUtf8().c_str());
        return -1;
    }
    long rows = 0;
    for (int pos = 0; (pos = page.Find(u"<tr>", pos)) >= 0; ++pos)
        ++rows;
    return rows;
}

CString Months(const CString& report) {
    CString columns;
    for (int month = 1; month <= 12; ++month) {
        CString n;
        n.Format(u"%d", month);
        columns += u",COUNT(DISTINCT IF(MONTH(dr.dDate)=" + n + u",CONCAT(dv.nClientID,' '," + report + u"),NULL))";
    }
    return columns;
}

// The same cells: per client its codes, sex, birth year, visits and visits per month; per sex and
// risk group at the period end the clients and visits per month.
long RunHand() {
    const CString period = u"dr.dDate BETWEEN '" + Date(g_start) + u"' AND '" + Date(g_end) + u"'";
    const CString from = u" FROM dailyreport dr JOIN dailyvisits dv ON dv.nReportID=dr.ROWID JOIN clientdata cd ON "
                         u"cd.ROWID=dv.nClientID AND NOT cd.bIsFolder WHERE " +
                         period;
    CxResult detail = g_sql->Query(u"SELECT cd.cOClientCode,cd.nSex,cd.nBirthYear,COUNT(DISTINCT dr.ROWID)" +
                                   Months(u"dr.ROWID") + from + u" GROUP BY dv.nClientID ORDER BY cd.cClientCode");
    CxResult summary = g_sql->Query(
        u"WITH l AS (SELECT nClientID,nClientType FROM (SELECT nClientID,nClientType,ROW_NUMBER() OVER (PARTITION "
        u"BY nClientID ORDER BY IF(dDate<='" +
        Date(g_end) + u"',0,1),IF(dDate<='" + Date(g_end) +
        u"',dDate,NULL) DESC,dDate,ROWID DESC) AS n FROM clientdatachanges) AS t WHERE n=1) SELECT cd.nSex,"
        u"l.nClientType,COUNT(DISTINCT dv.nClientID)" +
        Months(u"dr.ROWID") + u" FROM dailyreport dr JOIN dailyvisits dv ON dv.nReportID=dr.ROWID JOIN clientdata cd ON "
        u"cd.ROWID=dv.nClientID AND NOT cd.bIsFolder LEFT JOIN l ON l.nClientID=dv.nClientID WHERE " +
        period + u" GROUP BY cd.nSex,l.nClientType");
    if (!detail.isValid() || !summary.isValid()) {
        std::fprintf(stderr, "the hand-written statements failed: %s\n", g_sql->GetSqlErrorString().ToUtf8().c_str());
        return -1;
    }
    return detail.RowsCount() + summary.RowsCount();
}

void Timed(benchmark::State& state, bool bFromNothing) {
    double cpu = 0;
    long rows = 0;
    for (auto _ : state) {
        if (bFromNothing) {
            state.PauseTiming();
            RemoveCacheTables(g_sql.get());
            state.ResumeTiming();
        }
        const double before = CpuSeconds();
        rows = RunReport();
        cpu += CpuSeconds() - before;
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["cpu_s"] = cpu / static_cast<double>(state.iterations());
}

void BM_VisitSummaryFromNothing(benchmark::State& state) {
    Timed(state, true);
}
void BM_VisitSummaryWithTables(benchmark::State& state) {
    RunReport();
    Timed(state, false);
}
void BM_VisitSummaryHandWritten(benchmark::State& state) {
    long rows = 0;
    for (auto _ : state)
        rows = RunHand();
    state.counters["rows"] = static_cast<double>(rows);
}

BENCHMARK(BM_VisitSummaryFromNothing)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_VisitSummaryWithTables)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_VisitSummaryHandWritten)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

using BenchApp = reportbench::SampleConfigApp;

} // namespace

int main(int argc, char** argv) {
    if (BenchServerSocket() == nullptr) {
        std::fprintf(stderr, "set PELMAR_BENCH_MYSQL_SOCKET (see the top of VisitSummaryBench.cpp)\n");
        return 2;
    }
    BenchApp app;
    app.EmptyConfig();
    if (!benchdataset::EnsureDataSet(100000))
        return 1;
    g_sql = benchdataset::Open(benchdataset::DatabaseName().c_str());
    reportbench::UseAsProgramConnection(g_sql.get());
    const int y = reportbench::BusiestYear(g_sql.get());
    g_start = CxOleDateTime(y, 1, 1, 0, 0, 0);
    g_end = CxOleDateTime(y, 12, 31, 0, 0, 0);
    std::fprintf(stderr, "year %d, %d points\n", y, reportbench::ChooseEveryPoint(g_sql.get()));

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    RemoveCacheTables(g_sql.get());
    CxSQL::SetAppConnection(nullptr);
    g_pBaseSQLConnection.m_pObj = nullptr;
    return 0;
}
