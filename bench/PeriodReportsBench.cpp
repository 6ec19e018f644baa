// The period reports on materials and on consultations on the benchmarks' data set (100 000
// clients, 1 000 000 visit lines), the busiest year, every service point, in both modes:
//  - the build side by side with one hand-written statement computing the same cells from the
//    register's tables, by turns (goal: within 1.5x), once with the cache tables present and once
//    from nothing (every cache table dropped before each build; goal: under 5 s);
//  - expanding a line until the page is made again (goal: under 200 ms);
//  - the older materials report against the newer one in items mode and against one hand-written
//    statement computing the older report's cells (goal: within 1.5x of the hand-written).
// Wall and CPU time are both given: the server is shared on a loaded machine.
//
//   D=$(mktemp -d) && bash scripts/testdb start $D
//   PELMAR_BENCH_MYSQL_SOCKET=$D/mysqld.sock build/default/bin/PeriodReportsBench
//
// It makes the data set (seed 1) in PELMAR_BENCH_DATABASE unless that database holds it already.
#include "bench/BenchDataSet.h"
#include "bench/ByTurns.h"
#include "bench/ReportBench.h"
#include "dbcore/connect/SQLConnect.h"
#include "pelmarlib/dbmodel/CCacheTablesClear.h"
#include "pelmarlib/dbmodel/CxDatabase.h"
#include "tandor2/app/Tandor2App.h"
#include "tandor2/database/DataDictionary.h"
#include "tandor2/reports/CRReferAndCons.h"
#include "tandor2/reports/CRUslugiMaterialy.h"
#include "tandor2/reports/CRepPeriodTandorDoc.h"
#include "tandor2/reports/ReportPeriod.h"
#include "tandor2/shell/TNConfiguration.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <regex>
#include <string>

namespace {

std::unique_ptr<CxMySQL> g_sql;
CxOleDateTime g_start, g_end;

double CpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

std::unique_ptr<CRUslugiMaterialy> Report(bool bCons, bool bPeople) {
    std::unique_ptr<CRUslugiMaterialy> report =
        bCons ? std::make_unique<CRReferAndCons>() : std::make_unique<CRUslugiMaterialy>();
    report->m_dtFrom = g_start;
    report->m_dtTo = g_end;
    report->m_bPeople = bPeople;
    return report;
}

bool Build(CRUslugiMaterialy& report, CAccStringT& html) {
    BHTMLPARAM param = bhpShow;
    try {
        report.BuildReport(html, param);
        return true;
    } catch (const CString& text) {
        std::fprintf(stderr, "the build failed: %s\n", text.ToUtf8().c_str());
        return false;
    }
}

// One statement computing the report's cells from the register's tables: the quantity (or the
// people) of each item per sex, age, vulnerable group and new flag, every point of the data set
// chosen. New: the person's first visit line of all (over every card of one code before the
// back-quote, birth year and sex) falls in the period.
CString HandStatement(bool bCons, bool bPeople) {
    const CString from = g_start.Format(u"%Y-%m-%d"), to = g_end.Format(u"%Y-%m-%d");
    const CString code = u"UPPER(LEFT(c.cClientCode,IF(LOCATE('`',c.cClientCode),LOCATE('`',c.cClientCode)-1,255)))";
    const CString clients =
        u"WITH f AS (SELECT dv.nClientID,MIN(dr.dDate) AS d FROM dailyvisits dv JOIN dailyreport dr ON "
        u"dr.ROWID=dv.nReportID JOIN dir m ON m.ROWID=dv.nItem AND m.nDirType=3 AND NOT m.bIsFolder AND "
        u"IF((m.nType&0x0FFF0000)=0x70000,m.nConfigGroup>0,m.nType<>0) GROUP BY dv.nClientID),"
        u"cli AS (SELECT c.ROWID AS nClientID,MIN(f.d) OVER (PARTITION BY " + code +
        u",c.nBirthYear,c.nSex,IF(c.cClientCode IS NULL OR c.nBirthYear IS NULL OR c.nSex IS NULL,c.ROWID,0)) AS "
        u"dFirstDate FROM clientdata c JOIN f ON f.nClientID=c.ROWID WHERE NOT c.bIsFolder)";
    const CString items =
        CString(u" JOIN dir m ON m.ROWID=dv.nItem AND m.nDirType=3 AND ") +
        (bCons ? u"(m.nType&0x0FFF0000)=0x70000" : u"(m.nType&0x0FFF0000)<>0x70000");
    const CString rows = u" FROM dailyreport dr JOIN dailyvisits dv ON dv.nReportID=dr.ROWID" + items +
                         u" JOIN clientdata c ON c.ROWID=dv.nClientID JOIN cli ON cli.nClientID=dv.nClientID LEFT "
                         u"JOIN clientdatachanges h ON h.nLastLinkID=dv.nClientID JOIN dir p ON p.ROWID=dr.nWorkPlace "
                         u"AND p.nDirType=1 WHERE dr.dDate BETWEEN '" + from + u"' AND '" + to + u"'";
    const CString isNew = u"cli.dFirstDate BETWEEN '" + from + u"' AND '" + to + u"'";
    if (!bPeople) {
        const CString quantity = bCons ? u"COUNT(*)" : u"SUM(dv.nCount)";
        return clients + u" SELECT dv.nItem,c.nSex,YEAR(dr.dDate)-c.nBirthYear AS nAge,h.nClientType," + isNew +
               u" AS bNew," + (bCons ? u"dv.nCount AS nFlags," : u"") + quantity + rows +
               u" GROUP BY dv.nItem,c.nSex,nAge,h.nClientType,bNew" + (bCons ? u",dv.nCount" : u"");
    }
    // Each person once per cell: one row per person and item, then one per item and combination of
    // the four splits, computed once and read for each split through a join with its four numbers.
    return clients + u",people AS (SELECT dv.nItem,dv.nClientID,c.nSex,YEAR(MAX(dr.dDate))-c.nBirthYear AS nAge,"
                     u"h.nClientType," + isNew + u" AS bNew" + rows +
           u" GROUP BY dv.nClientID,dv.nItem),cells AS (SELECT nItem,nSex,nAge,nClientType,bNew,COUNT(*) AS n FROM "
           u"people GROUP BY nItem,nSex,nAge,nClientType,bNew) SELECT nItem,k.k,CASE k.k WHEN 0 THEN nSex WHEN 1 "
           u"THEN nAge WHEN 2 THEN nClientType ELSE bNew END AS v,SUM(n) FROM cells JOIN (SELECT 0 AS k UNION ALL "
           u"SELECT 1 UNION ALL SELECT 2 UNION ALL SELECT 3) k GROUP BY nItem,k.k,v";
}

// The rows of the hand statement; -1 when it failed.
LONG RunHand(const CString& hand) {
    CxResult rows = g_sql->Query(hand);
    if (!rows.isValid()) {
        std::fprintf(stderr, "the hand-written statement failed: %s\n", g_sql->GetSqlErrorString().ToUtf8().c_str());
        return -1;
    }
    LONG nRows = 0;
    while (rows.FetchRow())
        ++nRows;
    return nRows;
}

// The build against the hand statement, by turns, the cache tables present or dropped before each
// build.
void BM_BuildAgainstHand(benchmark::State& state) {
    const bool bCons = state.range(0) != 0, bPeople = state.range(1) != 0, bFromNothing = state.range(2) != 0;
    const CString hand = HandStatement(bCons, bPeople);
    if (!bFromNothing) {
        auto report = Report(bCons, bPeople);
        CAccStringT html;
        if (!Build(*report, html)) {
            state.SkipWithError("the build failed");
            return;
        }
    }
    byturns::Side built, byHand;
    int nTurn = 0;
    bool bBuilt = true;
    LONG nHandRows = 0;
    size_t nPage = 0;
    for (auto _ : state) {
        if (bFromNothing) {
            state.PauseTiming();
            RemoveCacheTables(g_sql.get());
            state.ResumeTiming();
        }
        const bool ok = byturns::Turn(
            nTurn++, built,
            [&] {
                auto report = Report(bCons, bPeople);
                CAccStringT html;
                bBuilt = Build(*report, html);
                nPage = static_cast<size_t>(html.GetLength());
                return bBuilt;
            },
            byHand, [&] { return (nHandRows = RunHand(hand)) >= 0; });
        if (!ok) {
            state.SkipWithError(bBuilt ? "the hand statement failed" : "the build failed");
            return;
        }
    }
    byturns::Report(state, "report", built, "hand", byHand);
    state.counters["hand_rows"] = static_cast<double>(nHandRows);
    state.counters["KB_page"] = static_cast<double>(nPage) * 2 / 1024;
}

// Expanding a type line of the built materials report until the page is made again.
void BM_ExpandLine(benchmark::State& state) {
    auto report = Report(false, state.range(0) != 0);
    CAccStringT html;
    if (!Build(*report, html)) {
        state.SkipWithError("the build failed");
        return;
    }
    const std::string page = CString(html.GetString()).ToUtf8();
    std::smatch m;
    if (!std::regex_search(page, m, std::regex("<a href='(strvars:CxTabCalc:[^']*rows=1)'>\\[\\+\\]"))) {
        state.SkipWithError("no collapsed line");
        return;
    }
    const CString link = CString::FromUtf8(m[1].str());
    for (auto _ : state) {
        // Expanded, then collapsed again by the next turn: each turn is one click.
        report->OnProcessURL(link);
        CAccStringT shown;
        report->RenderPage(shown);
        benchmark::DoNotOptimize(shown.GetLength());
    }
    state.counters["rows"] = static_cast<double>(report->m_pTab->GetRows().GetLineCount());
}

// The older materials report's cells in one statement: the quantity of each item per sex, age and
// vulnerable group, every point of the data set chosen.
CString OlderHandStatement() {
    const CString from = g_start.Format(u"%Y-%m-%d"), to = g_end.Format(u"%Y-%m-%d");
    return u"SELECT dv.nItem,c.nSex,YEAR(dr.dDate)-c.nBirthYear AS nAge,h.nClientType,SUM(dv.nCount) FROM "
           u"dailyreport dr JOIN dailyvisits dv ON dv.nReportID=dr.ROWID JOIN dir m ON m.ROWID=dv.nItem AND "
           u"m.nDirType=3 AND (m.nType&0x0FFF0000)<>0x70000 JOIN clientdata c ON c.ROWID=dv.nClientID LEFT JOIN "
           u"clientdatachanges h ON h.nLastLinkID=dv.nClientID JOIN dir p ON p.ROWID=dr.nWorkPlace AND "
           u"p.nDirType=1 WHERE dr.dDate BETWEEN '" + from + u"' AND '" + to +
           u"' GROUP BY dv.nItem,c.nSex,nAge,h.nClientType";
}

// The older materials report, the newer one in items mode (the period's tables present) and the hand
// statement, by turns.
void BM_OlderMaterialsAgainstNewerAndHand(benchmark::State& state) {
    VisitLinesTableForPeriod(g_start, g_end);
    const CString hand = OlderHandStatement();
    double wall[3] = {}, cpu[3] = {};
    auto timed = [&](int k, const std::function<bool()>& step) {
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = CpuSeconds();
        const bool bDone = step();
        wall[k] += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        cpu[k] += CpuSeconds() - c0;
        return bDone;
    };
    for (auto _ : state) {
        const bool bDone = timed(0, [] {
            CRepPeriodTandorDoc older;
            older.m_dtFrom = g_start;
            older.m_dtTo = g_end;
            older.OnInitHTML(older.m_html);
            return CString(older.m_html.GetString()).Find(u"id=TABCALC") >= 0;
        }) && timed(1, [] {
            auto newer = Report(false, false);
            CAccStringT html;
            return Build(*newer, html);
        }) && timed(2, [&] {
            CxResult rows = g_sql->Query(hand);
            while (rows.isValid() && rows.FetchRow())
                ;
            return rows.isValid();
        });
        if (!bDone) {
            state.SkipWithError("a build or the hand statement failed");
            return;
        }
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["s_older"] = wall[0] / n;
    state.counters["s_newer"] = wall[1] / n;
    state.counters["s_hand"] = wall[2] / n;
    state.counters["ratio_older_hand"] = wall[2] > 0 ? wall[0] / wall[2] : 0;
    state.counters["cpu_s_older"] = cpu[0] / n;
    state.counters["cpu_s_newer"] = cpu[1] / n;
    state.counters["cpu_s_hand"] = cpu[2] / n;
}

void Modes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"cons", "people", "from_nothing"});
    for (int nothing : {0, 1})
        for (int cons : {0, 1})
            for (int people : {0, 1})
                b->Args({cons, people, nothing});
}

BENCHMARK(BM_BuildAgainstHand)->Apply(Modes)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_OlderMaterialsAgainstNewerAndHand)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_ExpandLine)->Arg(0)->Arg(1)->ArgName("people")->Unit(benchmark::kMillisecond)->UseRealTime();

using BenchApp = reportbench::SampleConfigApp;

} // namespace

int main(int argc, char** argv) {
    if (BenchServerSocket() == nullptr) {
        std::fprintf(stderr, "set PELMAR_BENCH_MYSQL_SOCKET (see the top of PeriodReportsBench.cpp)\n");
        return 2;
    }
    BenchApp app;
    app.EmptyConfig();
    if (!benchdataset::EnsureDataSet(100000))
        return 1;
    g_sql = benchdataset::Open(benchdataset::DatabaseName().c_str());
    reportbench::UseAsProgramConnection(g_sql.get());
    const int nPoints = reportbench::ChooseEveryPoint(g_sql.get());
    const int y = reportbench::BusiestYear(g_sql.get());
    g_start = CxOleDateTime(y, 1, 1, 0, 0, 0);
    g_end = CxOleDateTime(y, 12, 31, 0, 0, 0);
    std::fprintf(stderr, "year %d, %d points\n", y, nPoints);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    RemoveCacheTables(g_sql.get());
    CxSQL::SetAppConnection(nullptr);
    g_pBaseSQLConnection.m_pObj = nullptr;
    return 0;
}
