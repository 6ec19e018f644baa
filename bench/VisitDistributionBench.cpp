// The distribution of visits of one month over all service points on the benchmarks' data set
// (100 000 clients, 1 000 000 visit lines), the all-points row alone and with a row per point,
// each by turns against one hand-written statement that computes the same clients per point (all
// points), risk group and bucket on the same server (goal: within 1.5 times). The report's
// diagrams are read off the page (each row's point, each diagram's risk group, scale marks and
// cells) and checked against the diagrams the hand figures give, and the run fails when one
// differs. Wall and CPU time are both given: the
// server is shared on a loaded machine.
//
//   D=$(mktemp -d) && bash scripts/testdb start $D --bench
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
#include <array>
#include <cfloat>
#include <cmath>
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
constexpr int kBuckets = 8; // 0 to 6 visits, then 7 or more
using Buckets = std::array<int, kBuckets>;
using Figures = std::map<long, std::map<long, Buckets>>;

// Each client's visits (statements) counted first, per point and, rolled up, at all points; then
// each client looked up once with his latest risk group, counted under each of its bits.
CString HandStatement(bool bPerPoint) {
    CString bits;
    for (const int bit : Bits())
        bits += (bits.IsEmpty() ? u"SELECT " : u" UNION ALL SELECT ") + Num(bit) + u" AS nBit";
    CxOleDateTime last = g_month;
    last.SetDate(g_month.GetYear(), g_month.GetMonth(), g_month.GetLastMonthDay());
    return u"SELECT IFNULL(t.nWorkPlace,-1) AS p,b.nBit,LEAST(t.n,7) AS k,COUNT(*) FROM (SELECT "
           u"v.nClientID," +
           CString(bPerPoint ? u"r.nWorkPlace" : u"NULL AS nWorkPlace") +
           u",COUNT(DISTINCT v.nReportID) AS n FROM dailyreport r JOIN dir F ON F.ROWID=r.nWorkPlace AND "
           u"F.nDirType=1 AND NOT F.bIsFolder JOIN dailyvisits v ON v.nReportID=r.ROWID WHERE r.dDate "
           u"BETWEEN '" +
           g_month.SQLDate() + u"' AND '" + last.SQLDate() + u"' GROUP BY v.nClientID" +
           CString(bPerPoint ? u",r.nWorkPlace WITH ROLLUP" : u"") +
           u") t JOIN clientdata c ON c.ROWID=t.nClientID LEFT JOIN clientdatachanges ch ON "
           u"ch.nLastLinkID=t.nClientID LEFT JOIN (" +
           bits + u") b ON (ch.nClientType&b.nBit)<>0 GROUP BY p,b.nBit,k";
}

bool RunHand(const CString& statement, Figures* pFigures) {
    CxResult rows = g_sql->Query(statement);
    if (!rows.isValid()) {
        std::fprintf(stderr, "the hand-written statement failed: %s\n",
                     g_sql->GetSqlErrorString().ToUtf8().c_str());
        return false;
    }
    pFigures->clear();
    while (rows.FetchRow()) {
        auto& point = (*pFigures)[rows.LFieldValue(LONG{0})];
        if (rows.RSFieldValue(1) != nullptr) {
            auto [bit, added] = point.try_emplace(rows.LFieldValue(1));
            if (added)
                bit->second.fill(0);
            bit->second[std::clamp(static_cast<int>(rows.LFieldValue(2)), 0, kBuckets - 1)] +=
                static_cast<int>(rows.LFieldValue(3));
        }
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

// What a person reads of one diagram: its title, the ten scale marks from the top and, per row,
// each bucket's cell: "#" for a filled one, else its number or "&nbsp;".
struct Diagram {
    std::string title;
    std::vector<std::string> marks;
    std::vector<std::vector<std::string>> cells;
    bool operator==(const Diagram&) const = default;
};
// A point's row: its name and a diagram per risk group.
using PageRow = std::pair<std::string, std::vector<Diagram>>;

// The text between the first `open` from `at` on and the next `close`; `at` moves past it.
std::string Between(const std::string& text, const std::string& open, const std::string& close, size_t& at) {
    const size_t from = text.find(open, at);
    if (from == std::string::npos) {
        at = std::string::npos;
        return std::string();
    }
    const size_t to = text.find(close, from + open.size());
    at = to == std::string::npos ? std::string::npos : to + close.size();
    return text.substr(from + open.size(),
                       to == std::string::npos ? std::string::npos : to - from - open.size());
}

// The page's rows as drawn: each point's name, then its diagrams' titles, scale marks and cells.
std::vector<PageRow> PageRows(const std::string& page) {
    const std::string kPoint = "<td style='writing-mode: tb-rl;'>",
                      kDiagram = "<table style='border-collapse";
    const std::string kMark = "<td style='text-align:right;border-right:1px solid black'>";
    const std::string kFilled = "<td style='border:1px solid #333333;background:#95b3d7'>&nbsp;</td>";
    const std::string kCell = "<td style='background:#eeeeee;text-align:right'>";
    std::vector<PageRow> rows;
    for (size_t at = page.find(kPoint); at != std::string::npos;) {
        const size_t next = page.find(kPoint, at + kPoint.size());
        const std::string row = page.substr(at, next == std::string::npos ? std::string::npos : next - at);
        at = next;
        size_t pos = 0;
        PageRow shown{Between(row, kPoint, "</td>", pos), {}};
        for (size_t d = row.find(kDiagram); d != std::string::npos; d = row.find(kDiagram, d + 1)) {
            size_t in = d;
            Diagram diagram;
            diagram.title = Between(row, "font-weight:bold'>", "</td>", in);
            for (int p = 0; p < 10 && in != std::string::npos; ++p) {
                diagram.marks.push_back(Between(row, kMark, "</td>", in));
                const size_t end = row.find("</tr>", in);
                std::vector<std::string> cells;
                for (size_t c = in; c < end;) {
                    if (row.compare(c, kFilled.size(), kFilled) == 0) {
                        cells.push_back("#");
                        c += kFilled.size();
                    } else if (row.compare(c, kCell.size(), kCell) == 0) {
                        const size_t close = row.find("</td>", c);
                        cells.push_back(row.substr(c + kCell.size(), close - c - kCell.size()));
                        c = close + 5;
                    } else {
                        break;
                    }
                }
                diagram.cells.push_back(cells);
                in = end;
            }
            shown.second.push_back(diagram);
        }
        rows.push_back(shown);
    }
    return rows;
}

// A number rounded half away from zero to the decimals given, as the program's figures are.
double RoundTo(double value, int nDecimals) {
    const double scale = std::pow(10.0, nDecimals);
    double scaled = value * scale;
    scaled += scaled * (16 * DBL_EPSILON);
    return std::round(scaled) / scale;
}

// A diagram as the report's form draws it from the clients per bucket: ten rows from the top, the
// row's mark p times the scale (the row's largest count over nine, at least 1); a bucket is filled
// up to its count, and its number stands in the row its count reaches.
Diagram Drawn(long nBit, const Buckets& buckets, int nLargest) {
    Diagram diagram;
    diagram.title = reportbench::RiskGroupTitle(nBit);
    const double step = std::max(1.0, nLargest != 0 ? nLargest / 9.0 : 1.0);
    for (int p = 10; p >= 1; --p) {
        const int nTop = static_cast<int>(RoundTo(p * step, 2));
        const int nBelow = static_cast<int>(RoundTo((p - 1) * step, 0));
        diagram.marks.push_back(std::to_string(nTop));
        std::vector<std::string> cells;
        for (const int nCount : buckets)
            cells.push_back(nCount >= nTop                    ? "#"
                            : nCount != 0 && nCount >= nBelow ? std::to_string(nCount)
                                                              : "&nbsp;");
        diagram.cells.push_back(cells);
    }
    return diagram;
}

// The rows as the hand figures draw them: all points, then the points by name; in each a diagram
// per risk-group bit of the all-points row, all on the row's common scale.
std::vector<PageRow> HandRows(const Figures& hand, bool bPerPoint) {
    std::set<long> bits;
    if (const auto all = hand.find(-1); all != hand.end())
        for (const auto& [bit, buckets] : all->second)
            bits.insert(bit);
    std::vector<std::pair<std::string, long>> order{{"Все пункты предоставления услуг", -1}};
    if (bPerPoint) {
        std::vector<std::pair<std::string, long>> points;
        for (const auto& [point, counts] : hand)
            if (point != -1)
                points.emplace_back(SafeHTML(g_names[point]).ToUtf8(), point);
        std::sort(points.begin(), points.end());
        order.insert(order.end(), points.begin(), points.end());
    }
    std::vector<PageRow> rows;
    for (const auto& [name, point] : order) {
        static const std::map<long, Buckets> none;
        const auto found = hand.find(point);
        const auto& counts = found != hand.end() ? found->second : none;
        int nLargest = 0;
        for (const auto& [bit, buckets] : counts)
            nLargest = std::max(nLargest, *std::max_element(buckets.begin(), buckets.end()));
        PageRow row{name, {}};
        for (const long bit : bits) {
            Buckets buckets{};
            if (const auto b = counts.find(bit); b != counts.end())
                buckets = b->second;
            row.second.push_back(Drawn(bit, buckets, nLargest));
        }
        rows.push_back(row);
    }
    return rows;
}

// The rows that differ between the page and the hand figures, written out.
int Differences(const CString& page, const Figures& hand, bool bPerPoint) {
    const std::vector<PageRow> shown = PageRows(page.ToUtf8());
    const std::vector<PageRow> expected = HandRows(hand, bPerPoint);
    int nDiffer = shown.size() == expected.size() ? 0 : 1;
    if (nDiffer != 0)
        std::fprintf(stderr, "the page has %zu rows, the hand figures %zu\n", shown.size(), expected.size());
    for (size_t r = 0; r < shown.size() && r < expected.size(); ++r)
        if (shown[r] != expected[r] && ++nDiffer <= 5)
            std::fprintf(stderr, "the row of %s differs from the hand figures' (%s)\n",
                         shown[r].first.c_str(), expected[r].first.c_str());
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
    reportbench::KeepPage(CString(acc.GetString()));
    if (Differences(CString(acc.GetString()), figures, bPerPoint) != 0) {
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
