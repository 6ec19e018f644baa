// The extended consultations report and the summary by years on the benchmarks' data set (100 000
// clients, 1 000 000 visit lines), the busiest year, every service point chosen:
//   - the report's run once its cache tables exist, side by side with one hand-written statement
//     that computes the same rows from the register's tables (goal: within 1.5 times);
//   - the run from nothing (the cache tables dropped first), recorded beside it.
// Each gives the client's CPU time as well, since the server is shared on a loaded machine.
//
//   D=$(mktemp -d) && bash scripts/testdb start $D
//   PELMAR_BENCH_MYSQL_SOCKET=$D/mysqld.sock build/default/bin/YearReportsBench
//
// It makes the data set (seed 1) in PELMAR_BENCH_DATABASE unless that database holds it already.
#include "bench/BenchDataSet.h"
#include "bench/ReportBench.h"
#include "dbcore/connect/SQLConnect.h"
#include "pelmarlib/dbmodel/CCacheTablesClear.h"
#include "pelmarlib/dbmodel/CxDatabase.h"
#include "tandor2/app/Tandor2App.h"
#include "tandor2/database/DataDictionary.h"
#include "tandor2/orgs/CPoshList.h"
#include "tandor2/reports/CRepNewConsult.h"
#include "tandor2/reports/CRep_SvodnyiPoGodam.h"
#include "tandor2/shell/TNConfiguration.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <cstdio>
#include <memory>
#include <string>

namespace {

std::unique_ptr<CxMySQL> g_sql;
CxOleDateTime g_start, g_end;

template <class Report> class InPeriod : public Report {
public:
    CRepBaseData* CreateReportData() override { return new CRepBaseData(nullptr, g_start, g_end); }
};

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

CString Date(const CxOleDateTime& d) {
    return d.Format(u"%Y-%m-%d");
}

// The rows of the report's table; -1 when the run ended on the fatal page.
template <class Report> long RunReport() {
    InPeriod<Report> report;
    report.OnInitHTML(report.m_html);
    const CString page = report.m_html.GetString();
    if (page.Find(u"<table border=1>") != 0) {
        std::fprintf(stderr, "the report failed: %s\n", page.Left(400).ToUtf8().c_str());
        return -1;
    }
    long rows = 0;
    for (int pos = 0; (pos = page.Find(u"<tr>", pos)) >= 0; ++pos)
        ++rows;
    return rows;
}

// The client-group periods as the report's run reads them: each dated row until the day before
// the next one, the first from the beginning.
CString GroupPeriods() {
    return u"SELECT nClientID,nClientType,IF(ROW_NUMBER() OVER w=1,'1000-01-01',dDate) AS s,"
           u"COALESCE(LEAD(dDate) OVER w - INTERVAL 1 DAY,'9999-12-31') AS e FROM clientdatachanges "
           u"WINDOW w AS (PARTITION BY nClientID ORDER BY dDate,ROWID)";
}

CString HandWritten(bool bConsultations) {
    const CString period = u"dr.dDate BETWEEN '" + Date(g_start) + u"' AND '" + Date(g_end) + u"'";
    const CString state = u"STR_TO_DATE(CONCAT(YEAR(dr.dDate),'1231'),'%Y%m%d')";
    if (!bConsultations)
        return u"WITH p AS (" + GroupPeriods() +
               u") SELECT YEAR(dr.dDate),wp.nTown,p.nClientType,cd.nSex,COUNT(DISTINCT dv.nClientID) FROM "
               u"dailyreport dr JOIN dailyvisits dv ON dv.nReportID=dr.ROWID JOIN dir wp ON wp.ROWID=dr.nWorkPlace "
               u"AND wp.nDirType=1 JOIN clientdata cd ON cd.ROWID=dv.nClientID AND NOT cd.bIsFolder JOIN p ON "
               u"p.nClientID=dv.nClientID AND " +
               state + u" BETWEEN p.s AND p.e WHERE " + period +
               u" GROUP BY YEAR(dr.dDate),wp.nTown,p.nClientType,cd.nSex";
    CString sums;
    for (int bit : {1, 2, 4, 8, 16, 32}) {
        CString n;
        n.Format(u"%d", bit);
        sums += u",SUM(IF(dv.nCount&" + n + u",1,0))";
    }
    return u"WITH p AS (" + GroupPeriods() + u") SELECT YEAR(dr.dDate),m.cString,wp.nTown,p.nClientType,cd.nSex" +
           sums +
           u" FROM dailyreport dr JOIN dailyvisits dv ON dv.nReportID=dr.ROWID JOIN dir m ON m.ROWID=dv.nItem AND "
           u"m.nDirType=3 AND m.nType&268369920=458752 JOIN dir wp ON wp.ROWID=dr.nWorkPlace AND wp.nDirType=1 "
           u"JOIN clientdata cd ON cd.ROWID=dv.nClientID AND NOT cd.bIsFolder JOIN p ON p.nClientID=dv.nClientID AND " +
           state + u" BETWEEN p.s AND p.e WHERE " + period +
           u" GROUP BY YEAR(dr.dDate),dv.nItem,wp.nTown,p.nClientType,cd.nSex";
}

long RunHand(bool bConsultations) {
    CxResult rows = g_sql->Query(HandWritten(bConsultations));
    if (!rows.isValid()) {
        std::fprintf(stderr, "the hand-written statement failed: %s\n", g_sql->GetSqlErrorString().ToUtf8().c_str());
        return -1;
    }
    return rows.RowsCount();
}

template <class Report> void Timed(benchmark::State& state, bool bFromNothing) {
    double cpu = 0;
    long rows = 0;
    for (auto _ : state) {
        if (bFromNothing) {
            state.PauseTiming();
            RemoveCacheTables(g_sql.get());
            state.ResumeTiming();
        }
        const double before = CpuSeconds();
        rows = RunReport<Report>();
        cpu += CpuSeconds() - before;
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["cpu_s"] = cpu / static_cast<double>(state.iterations());
}

void Hand(benchmark::State& state, bool bConsultations) {
    long rows = 0;
    for (auto _ : state)
        rows = RunHand(bConsultations);
    state.counters["rows"] = static_cast<double>(rows);
}

void BM_ConsultationsFromNothing(benchmark::State& state) {
    Timed<CRepNewConsult>(state, true);
}
void BM_ConsultationsWithTables(benchmark::State& state) {
    RunReport<CRepNewConsult>();
    Timed<CRepNewConsult>(state, false);
}
void BM_ConsultationsHandWritten(benchmark::State& state) {
    Hand(state, true);
}
void BM_SummaryFromNothing(benchmark::State& state) {
    Timed<CRep_SvodnyiPoGodam>(state, true);
}
void BM_SummaryWithTables(benchmark::State& state) {
    RunReport<CRep_SvodnyiPoGodam>();
    Timed<CRep_SvodnyiPoGodam>(state, false);
}
void BM_SummaryHandWritten(benchmark::State& state) {
    Hand(state, false);
}

BENCHMARK(BM_ConsultationsFromNothing)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ConsultationsWithTables)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ConsultationsHandWritten)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_SummaryFromNothing)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_SummaryWithTables)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_SummaryHandWritten)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

using BenchApp = reportbench::SampleConfigApp;

} // namespace

int main(int argc, char** argv) {
    if (BenchServerSocket() == nullptr) {
        std::fprintf(stderr, "set PELMAR_BENCH_MYSQL_SOCKET (see the top of YearReportsBench.cpp)\n");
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
