// The distribution of visits of one month over all service points on the benchmarks' data set
// (100 000 clients, 1 000 000 visit lines), the all-points row alone and with a row per point,
// each by turns against one hand-written statement that computes the same clients per point (all
// points), risk group and bucket on the same server (goal: within 1.5 times). The report's
// diagrams are checked against the hand figures (each row's diagrams drawn from them must stand
// on the page in order), and the run fails when one differs. Wall and CPU time are both given: the
// server is shared on a loaded machine.
//
//   D=$(mktemp -d) && bash scripts/testdb start $D
//   PELMAR_BENCH_MYSQL_SOCKET=$D/mysqld.sock build/default/bin/VisitDistributionBench
//
// It makes the data set (seed 1) in PELMAR_BENCH_DATABASE unless that database holds it already.
#include "bench/BenchDataSet.h"
#include "bench/ByTurns.h"
#include "bench/ReportBench.h"
#include "dbcore/connect/SQLConnect.h"
#include "pelmarlib/core/Escaping.h"
#include "pelmarlib/dbmodel/CxDatabase.h"
#include "tandor2/app/Tandor2App.h"
#include "tandor2/database/DataDictionary.h"
#include "tandor2/reports/CRaspredelenieVisitov.h"
#include "tandor2/shell/TNConfiguration.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

CxMySQL* g_sql = nullptr;
CxOleDateTime g_month;
// The service points' names by id.
std::map<long, CString> g_names;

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

// Per point (-1: all points), bit and bucket the clients; a point with clients of no bit is there
// with no bits.
using Figures = std::map<long, CRaspredelenieVisitov::Counts>;

// Each client's visits (statements) counted first, per point and, rolled up, at all points; then
// each client looked up once with his latest risk group, counted under each of its bits.
CString HandStatement(bool bPerPoint) {
    CString bits;
    for (const int bit : Bits())
        bits += (bits.IsEmpty() ? u"SELECT " : u" UNION ALL SELECT ") + Num(bit) + u" AS nBit";
    CxOleDateTime last = g_month;
    last.SetDate(g_month.GetYear(), g_month.GetMonth(), g_month.GetLastMonthDay());
    return u"SELECT IFNULL(t.nWorkPlace,-1) AS p,b.nBit,LEAST(t.n,7) AS k,COUNT(*) FROM (SELECT v.nClientID," +
           CString(bPerPoint ? u"r.nWorkPlace" : u"NULL AS nWorkPlace") +
           u",COUNT(DISTINCT v.nReportID) AS n FROM dailyreport r JOIN dir F ON F.ROWID=r.nWorkPlace AND "
           u"F.nDirType=1 AND NOT F.bIsFolder JOIN dailyvisits v ON v.nReportID=r.ROWID WHERE r.dDate BETWEEN '" +
           g_month.SQLDate() + u"' AND '" + last.SQLDate() + u"' GROUP BY v.nClientID" +
           CString(bPerPoint ? u",r.nWorkPlace WITH ROLLUP" : u"") +
           u") t JOIN clientdata c ON c.ROWID=t.nClientID LEFT JOIN clientdatachanges ch ON "
           u"ch.nLastLinkID=t.nClientID LEFT JOIN (" + bits + u") b ON (ch.nClientType&b.nBit)<>0 GROUP BY p,b.nBit,k";
}

bool RunHand(const CString& statement, Figures* pFigures) {
    CxResult rows = g_sql->Query(statement);
    if (!rows.isValid()) {
        std::fprintf(stderr, "the hand-written statement failed: %s\n", g_sql->GetSqlErrorString().ToUtf8().c_str());
        return false;
    }
    pFigures->clear();
    while (rows.FetchRow()) {
        auto& point = (*pFigures)[rows.LFieldValue(LONG{0})];
        if (rows.RSFieldValue(1) != nullptr)
            point[rows.LFieldValue(1)][static_cast<int>(rows.LFieldValue(2))] += static_cast<int>(rows.LFieldValue(3));
    }
    return true;
}

bool RunReport(CRaspredelenieVisitov& dialog, CAccStringT& acc) {
    dialog.m_dtFrom = g_month;
    acc.Empty();
    BHTMLPARAM param = bhpShow;
    try {
        dialog.BuildReport(acc, param);
    } catch (const CString& text) {
        std::fprintf(stderr, "the report failed: %s\n", text.ToUtf8().c_str());
        return false;
    }
    return true;
}

// The rows that differ between the page and the hand figures: each row (all points, then the points
// by name) drawn from the hand figures, its title and a diagram per bit of the all-points row on
// the row's common scale, must follow the one before on the page.
int Differences(CRaspredelenieVisitov& dialog, const CString& page, const Figures& hand, bool bPerPoint) {
    std::set<int> bits;
    if (const auto all = hand.find(-1); all != hand.end())
        for (const auto& [bit, buckets] : all->second)
            bits.insert(static_cast<int>(bit));
    std::vector<std::tuple<CString, long>> order{{u"Все пункты предоставления услуг", -1}};
    if (bPerPoint) {
        std::vector<std::tuple<CString, long>> points;
        for (const auto& [point, counts] : hand)
            if (point != -1)
                points.emplace_back(g_names[point], point);
        std::sort(points.begin(), points.end());
        order.insert(order.end(), points.begin(), points.end());
    }
    int nDiffer = 0, at = 0;
    for (const auto& [name, point] : order) {
        static const CRaspredelenieVisitov::Counts none;
        const auto found = hand.find(point);
        const auto& counts = found != hand.end() ? found->second : none;
        int nLargest = 0;
        for (const auto& [bit, buckets] : counts)
            for (const auto& [bucket, clients] : buckets)
                nLargest = std::max(nLargest, clients);
        CString row = dialog.m_template.GetTemplate(u"POSH");
        CString cells;
        for (const int bit : bits) {
            CRaspredelenieVisitov::Buckets buckets{};
            if (const auto b = counts.find(bit); b != counts.end())
                for (const auto& [bucket, clients] : b->second)
                    buckets[static_cast<size_t>(bucket)] += clients;
            CAccStringT diagram;
            dialog.BuildDiagram(buckets, bit, diagram, nLargest);
            CString cell = dialog.m_template.GetTemplate(u"POSH.RISK");
            cell.Replace(u"%BODY%", diagram.GetString());
            cells += cell;
        }
        row.Replace(u"%POSH%", SafeHTML(name));
        row.Replace(u"%BODY%", cells);
        const int found_at = page.Find(row, at);
        if (found_at < 0) {
            if (++nDiffer <= 5)
                std::fprintf(stderr, "the row of %s (point %ld) differs from the hand figures\n",
                             name.ToUtf8().c_str(), point);
        } else {
            at = found_at + row.GetLength();
        }
    }
    return nDiffer;
}

// Argument 1: a further row per service point.
void BM_DistributionAgainstHand(benchmark::State& state) {
    const bool bPerPoint = state.range(0) != 0;
    const CString hand = HandStatement(bPerPoint);
    CRaspredelenieVisitov dialog;
    dialog.m_bDetailed = bPerPoint;
    byturns::Side report, byHand;
    CAccStringT acc;
    Figures figures;
    if (!reportbench::BuildAgainstHand(
            state, nullptr, report, [&] { return RunReport(dialog, acc); }, byHand,
            [&] { return RunHand(hand, &figures); }, "the report failed"))
        return;
    if (Differences(dialog, CString(acc.GetString()), figures, bPerPoint) != 0) {
        state.SkipWithError("the report's diagrams differ from the hand statement's figures");
        return;
    }
    byturns::Report(state, "report", report, "hand", byHand);
    state.counters["rows"] = static_cast<double>(figures.size());
    state.counters["groups"] = static_cast<double>(dialog.m_setRiskTypes.size());
    state.counters["page_chars"] = static_cast<double>(acc.GetLength());
}

BENCHMARK(BM_DistributionAgainstHand)
    ->ArgNames({"per_point"})
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->UseRealTime();

bool SetUp(reportbench::ReportProgram& program) {
    g_sql = program.SQL();
    // The month with the most statements; every service point chosen.
    CxResult month = g_sql->Query(u"SELECT YEAR(dDate) AS y,MONTH(dDate) AS m FROM dailyreport GROUP BY y,m "
                                  u"ORDER BY COUNT(*) DESC,y,m LIMIT 1");
    const bool bFound = month.isValid() && month.FetchRow(0);
    g_month = CxOleDateTime(bFound ? static_cast<int>(month.LFieldValue(LONG{0})) : 2024,
                            bFound ? static_cast<int>(month.LFieldValue(LONG{1})) : 1, 1, 0, 0, 0);
    std::fprintf(stderr, "month %s, %d points\n", g_month.SQLDate().ToUtf8().c_str(),
                 reportbench::ChooseEveryPoint(g_sql));
    CxResult points = g_sql->Query(u"SELECT ROWID,cString FROM dir WHERE nDirType=1");
    while (points.isValid() && points.FetchRow())
        g_names[points.LFieldValue(LONG{0})] = points.SFieldValue(LONG{1});
    return true;
}

} // namespace

int main(int argc, char** argv) {
    return reportbench::RunReportBenchmarks(argc, argv, "VisitDistributionBench.cpp", SetUp);
}
