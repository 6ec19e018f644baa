// The distribution of visits of one month over all service points on the benchmarks' data set
// (100 000 clients, 1 000 000 visit lines), against one hand-written statement that computes the
// same clients per risk group and bucket on the same server; and the report with a row per point.
//
// The server is shared on a loaded machine, so besides wall time each run reports the client's
// CPU time (the report's own work beside the server's).
//
//   D=$(mktemp -d) && bash scripts/testdb start $D
//   PELMAR_BENCH_MYSQL_SOCKET=$D/mysqld.sock build/default/bin/VisitDistributionBench
//
// It makes the data set (seed 1) in PELMAR_BENCH_DATABASE unless that database holds it already.
#include "bench/BenchDataSet.h"
#include "bench/ReportBench.h"
#include "dbcore/connect/SQLConnect.h"
#include "pelmarlib/dbmodel/CxDatabase.h"
#include "tandor2/app/Tandor2App.h"
#include "tandor2/database/DataDictionary.h"
#include "tandor2/reports/CRaspredelenieVisitov.h"
#include "tandor2/shell/TNConfiguration.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <cstdio>
#include <memory>
#include <set>
#include <string>

namespace {

std::unique_ptr<CxMySQL> g_sql;
CxOleDateTime g_month;

double CpuSeconds() {
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

CString Num(long n) {
    CString s;
    s.Format(u"%ld", n);
    return s;
}

// The risk-group bits of the configuration.
std::set<int> Bits() {
    std::set<int> bits;
    auto* pConfig = dynamic_cast<xConfiguration*>(g_pThisAPP->GetConfig());
    auto& groups = pConfig->GetCurrentConfigLanguage()->m_RiskGroup;
    long nMask = 0;
    for (POSITION pos = groups.InitScan(); groups.ScanNext(pos);)
        nMask |= groups.Current(pos)->ID;
    for (long bit = 1; bit > 0 && bit <= nMask; bit <<= 1)
        if (nMask & bit)
            bits.insert(static_cast<int>(bit));
    return bits;
}

// Argument 1: a further row per service point.
void BM_DistributionReport(benchmark::State& state) {
    CRaspredelenieVisitov dialog;
    dialog.m_bDetailed = state.range(0) != 0;
    double cpu = 0;
    size_t nLength = 0;
    for (auto _ : state) {
        dialog.m_dtFrom = g_month;
        CAccStringT acc;
        BHTMLPARAM param = bhpShow;
        const double c0 = CpuSeconds();
        try {
            dialog.BuildReport(acc, param);
        } catch (const CString& text) {
            state.SkipWithError(text.ToUtf8().c_str());
            return;
        }
        cpu += CpuSeconds() - c0;
        nLength = static_cast<size_t>(acc.GetLength());
    }
    state.counters["cpu_s"] = cpu / static_cast<double>(state.iterations());
    state.counters["groups"] = static_cast<double>(dialog.m_setRiskTypes.size());
    state.counters["page_chars"] = static_cast<double>(nLength);
}

void BM_DistributionByHand(benchmark::State& state) {
    CString bits;
    for (const int bit : Bits())
        bits += (bits.IsEmpty() ? u"SELECT " : u" UNION ALL SELECT ") + Num(bit) + u" AS nBit";
    CxOleDateTime last = g_month;
    last.SetDate(g_month.GetYear(), g_month.GetMonth(), g_month.GetLastMonthDay());
    const CString sql =
        u"SELECT b.nBit,LEAST(t.n,7) AS nBucket,COUNT(*) FROM (SELECT v.nClientID,IFNULL(MAX(ch.nClientType),0) AS "
        u"nType,COUNT(DISTINCT r.ROWID) AS n FROM dailyvisits v JOIN clientdata c ON c.ROWID=v.nClientID JOIN "
        u"dailyreport r ON r.ROWID=v.nReportID LEFT JOIN clientdatachanges ch ON ch.nLastLinkID=v.nClientID JOIN "
        u"dir F ON F.ROWID=r.nWorkPlace AND F.nDirType=1 AND F.bIsFolder=0 WHERE r.dDate BETWEEN '" +
        g_month.SQLDate() + u"' AND '" + last.SQLDate() + u"' GROUP BY v.nClientID) t JOIN (" + bits +
        u") b ON (t.nType&b.nBit)<>0 GROUP BY b.nBit,nBucket";
    double cpu = 0;
    std::set<int> counted;
    for (auto _ : state) {
        const double c0 = CpuSeconds();
        CxResult rows = g_sql->Query(sql);
        if (!rows.isValid()) {
            state.SkipWithError("the statement failed");
            return;
        }
        counted.clear();
        while (rows.FetchRow())
            counted.insert(static_cast<int>(rows.LFieldValue(LONG{0})));
        cpu += CpuSeconds() - c0;
    }
    state.counters["cpu_s"] = cpu / static_cast<double>(state.iterations());
    state.counters["groups"] = static_cast<double>(counted.size());
}

BENCHMARK(BM_DistributionReport)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_DistributionByHand)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

using BenchApp = reportbench::SampleConfigApp;

} // namespace

int main(int argc, char** argv) {
    if (BenchServerSocket() == nullptr) {
        std::fprintf(stderr, "set PELMAR_BENCH_MYSQL_SOCKET (see the top of VisitDistributionBench.cpp)\n");
        return 2;
    }
    BenchApp app;
    app.EmptyConfig();
    if (!benchdataset::EnsureDataSet(100000))
        return 1;
    g_sql = benchdataset::Open(benchdataset::DatabaseName().c_str());
    reportbench::UseAsProgramConnection(g_sql.get());
    // The month with the most statements; every service point chosen.
    CxResult month = g_sql->Query(u"SELECT YEAR(dDate) AS y,MONTH(dDate) AS m FROM dailyreport GROUP BY y,m ORDER "
                                  u"BY COUNT(*) DESC,y,m LIMIT 1");
    const bool bFound = month.isValid() && month.FetchRow(0);
    g_month = CxOleDateTime(bFound ? static_cast<int>(month.LFieldValue(LONG{0})) : 2024,
                            bFound ? static_cast<int>(month.LFieldValue(LONG{1})) : 1, 1, 0, 0, 0);
    std::fprintf(stderr, "month %s, %d points\n", g_month.SQLDate().ToUtf8().c_str(),
                 reportbench::ChooseEveryPoint(g_sql.get()));

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    CxSQL::SetAppConnection(nullptr);
    g_pBaseSQLConnection.m_pObj = nullptr;
    return 0;
}
