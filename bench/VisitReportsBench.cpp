// The visit reports on new clients, on regular clients and the summary by years on the benchmarks'
// data set (100 000 clients, 1 000 000 visit lines), the busiest year (regular clients: its twelve
// months), every service point chosen, a preset of old code, sex and visits per client and a
// summary by sex (clients, visits; the summary by years counts clients per sex, risk group and year):
//   - each report's build side by side with one hand-written statement that computes the same
//     figures from the register's tables, by turns (goal: within 1.5 times), once with the report
//     cache tables present and once from nothing (every cache table dropped before each build);
//     the hand figures are checked against the page's cells and the run fails when one differs.
// Wall and CPU time are both given: the server is shared on a loaded machine.
//
//   D=$(mktemp -d) && bash scripts/testdb start $D
//   PELMAR_BENCH_MYSQL_SOCKET=$D/mysqld.sock build/default/bin/VisitReportsBench
//
// It makes the data set (seed 1) in PELMAR_BENCH_DATABASE unless that database holds it already.
#include "bench/BenchDataSet.h"
#include "bench/ByTurns.h"
#include "bench/ReportBench.h"
#include "dbcore/connect/SQLConnect.h"
#include "pelmarlib/dbmodel/CCacheTablesClear.h"
#include "pelmarlib/html/ReportParts.h"
#include "tandor2/reports/CRepVisitsDoc.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace {

std::unique_ptr<CxMySQL> g_sql;
CxOleDateTime g_start, g_end;

constexpr int kOldCode = 20418, kSex = 7347, kVisits = 1811, kRiskGroup = 7346, kClients = 1563;

template <class Doc> class InPeriod : public Doc {
public:
    InPeriod() { this->OnInitColumns(); }
    CRepBaseData* CreateReportData() override { return new CRepVisitsRunData(nullptr, g_start, g_end); }
    BOOL CheckReportKind() override {
        auto& preset = this->RunData()->m_visitPreset;
        for (int id : {kOldCode, kSex, kVisits})
            preset.Detailed.Add(id);
        // The summary by years writes its own table, keyed by its summary columns and the year.
        if (std::is_same_v<Doc, CRep_SvodnyiOtchetPoGodam>)
            for (int id : {kSex, kRiskGroup})
                preset.Summary.Add(id);
        else
            for (int id : {kSex, kClients, kVisits})
                preset.Summary.Add(id);
        return TRUE;
    }
};

enum Kind { kNew, kRegular, kByYears };


CString Date(const CxOleDateTime& d) {
    return d.Format(u"%Y-%m-%d");
}

template <class Doc> CString RunDoc() {
    InPeriod<Doc> report;
    report.OnInitHTML(report.m_html);
    return report.m_html.GetString();
}

// The page; empty when the run ended on the fatal page.
CString RunReport(Kind kind) {
    const CString page = kind == kNew       ? RunDoc<CRepVisitsNewDoc>()
                         : kind == kRegular ? RunDoc<CRepVisitsRegDoc>()
                                            : RunDoc<CRep_SvodnyiOtchetPoGodam>();
    if (page.Find(reportparts::kTableAfter) < 0) {
        std::fprintf(stderr, "the report failed: %s\n", page.Left(600).ToUtf8().c_str());
        return CString();
    }
    return page;
}

// The visits of the period at the chosen points (every point), one row per client and statement,
// with the line's item in the directory as the report reads them.
CString Visits(const CxOleDateTime& from) {
    return u"SELECT DISTINCT dv.nClientID,dr.ROWID AS r,dr.dDate FROM dailyreport dr JOIN dir p ON "
           u"p.ROWID=dr.nWorkPlace AND p.nDirType=1 AND NOT p.bIsFolder JOIN dailyvisits dv ON dv.nReportID=dr.ROWID "
           u"JOIN dir m ON m.ROWID=dv.nItem WHERE dr.dDate BETWEEN '" +
           Date(from) + u"' AND '" + Date(g_end) + u"'";
}

// The figures in one statement. New and regular clients: per sex the clients and their visits.
// The summary by years: per sex, risk group at the period end and year the clients.
CString HandStatement(Kind kind) {
    // The twelve whole months that end with the period's month.
    const CxOleDateTime from = kind == kRegular ? CxOleDateTime(g_end.GetYear(), 1, 1, 0, 0, 0) : g_start;
    const CString v = u"WITH v AS (" + Visits(from) + u")";
    const CString clients = u" JOIN clientdata c ON c.ROWID=v.nClientID AND NOT c.bIsFolder";
    const CString bySex = u" SELECT IFNULL(c.nSex,0) AS s,COUNT(DISTINCT v.nClientID),COUNT(*) FROM v" + clients;
    if (kind == kNew)
        // A card's first statement of all (the earliest date, then the lowest statement number, in
        // one key so one grouping finds it): its date in the period, its point one of the chosen.
        return v + u",f AS (SELECT dv.nClientID,MIN(CONCAT(dr.dDate,LPAD(dr.ROWID,11,'0'))) AS k FROM dailyvisits dv "
                   u"JOIN dailyreport dr ON dr.ROWID=dv.nReportID GROUP BY dv.nClientID HAVING LEFT(k,10) BETWEEN '" +
               Date(g_start) + u"' AND '" + Date(g_end) + u"')" + bySex +
               u" JOIN f ON f.nClientID=v.nClientID JOIN dailyreport fr ON fr.ROWID=CAST(SUBSTRING(f.k,11) AS "
               u"UNSIGNED) JOIN dir fp ON fp.ROWID=fr.nWorkPlace AND fp.nDirType=1 AND NOT fp.bIsFolder GROUP BY s "
               u"ORDER BY s";
    if (kind == kRegular)
        return v + bySex +
               u" WHERE v.nClientID IN (SELECT nClientID FROM v GROUP BY nClientID HAVING COUNT(DISTINCT "
               u"DATE_FORMAT(dDate,'%Y%m'))=12) GROUP BY s ORDER BY s";
    const CString end = Date(g_end);
    return v + u",l AS (SELECT nClientID,nClientType FROM (SELECT nClientID,nClientType,ROW_NUMBER() OVER (PARTITION "
               u"BY nClientID ORDER BY IF(dDate<='" + end + u"',0,1),IF(dDate<='" + end +
           u"',dDate,NULL) DESC,dDate,ROWID DESC) AS n FROM clientdatachanges) AS t WHERE n=1) SELECT IFNULL(c.nSex,0) "
           u"AS s,IFNULL(l.nClientType,0) AS g,y,COUNT(*) FROM (SELECT DISTINCT nClientID,YEAR(dDate) AS y FROM v) v" +
           clients + u" LEFT JOIN l ON l.nClientID=v.nClientID GROUP BY s,g,y ORDER BY s,g,y";
}

// The hand statement's figures: its rows' counts (the keys left out) in order.
bool RunHand(Kind kind, const CString& statement, std::vector<std::vector<long>>* pRows) {
    CxResult rows = g_sql->Query(statement);
    if (!rows.isValid()) {
        std::fprintf(stderr, "the hand-written statement failed: %s\n", g_sql->GetSqlErrorString().ToUtf8().c_str());
        return false;
    }
    pRows->clear();
    while (rows.FetchRow()) {
        if (kind == kByYears)
            pRows->push_back({rows.LFieldValue(3)});
        else
            pRows->push_back({rows.LFieldValue(1), rows.LFieldValue(2)});
    }
    return true;
}

// The figures of the page. New and regular clients: the summary's clients and visits by row (the
// cells after the key; the material columns follow them), and the clients' table's row count and
// visit sum. The summary by years: its table's client count (the last cell) by row, and the rows
// of the clients' table.
std::vector<std::vector<long>> PageFigures(Kind kind, const CString& page, long* pDetailRows, long* pDetailVisits) {
    const int after = page.Find(reportparts::kTableAfter);
    *pDetailRows = *pDetailVisits = 0;
    // A row's old code, sex and visits, then the material columns.
    for (const auto& cells : reportbench::TableRows(page.Left(after).ToUtf8()))
        if (cells.size() >= 3 && reportbench::CountCell(cells[2]) >= 0) {
            ++*pDetailRows;
            *pDetailVisits += reportbench::CountCell(cells[2]);
        }
    std::vector<std::vector<long>> rows;
    for (const auto& cells : reportbench::TableRows(page.Mid(after).ToUtf8())) {
        std::vector<long> counts;
        if (kind == kByYears && cells.size() == 4)
            counts = {reportbench::CountCell(cells[3])};
        else if (kind != kByYears && cells.size() >= 3)
            counts = {reportbench::CountCell(cells[1]), reportbench::CountCell(cells[2])};
        if (!counts.empty() && std::find(counts.begin(), counts.end(), -1L) == counts.end())
            rows.push_back(counts);
    }
    if (const char* pszOut = std::getenv("PELMAR_BENCH_PAGE_OUT"))
        if (FILE* out = std::fopen(pszOut, "wb")) {
            const std::string text = page.ToUtf8();
            std::fwrite(text.data(), 1, text.size(), out);
            std::fclose(out);
        }
    return rows;
}

// The figures that differ, written out.
int Differences(Kind kind, const CString& page, const std::vector<std::vector<long>>& hand) {
    long nDetailRows = 0, nDetailVisits = 0;
    const auto shown = PageFigures(kind, page, &nDetailRows, &nDetailVisits);
    int nDiffer = 0;
    if (shown != hand) {
        ++nDiffer;
        std::fprintf(stderr, "the summary differs: %zu rows on the page, %zu by hand\n", shown.size(), hand.size());
        for (size_t r = 0; r < shown.size() || r < hand.size(); ++r) {
            std::string a, b;
            for (long n : r < shown.size() ? shown[r] : std::vector<long>())
                a += " " + std::to_string(n);
            for (long n : r < hand.size() ? hand[r] : std::vector<long>())
                b += " " + std::to_string(n);
            if (a != b)
                std::fprintf(stderr, "  row %zu: page%s, by hand%s\n", r + 1, a.c_str(), b.c_str());
        }
    }
    long nClients = 0, nVisits = 0;
    for (const auto& row : hand) {
        nClients += row[0];
        nVisits += kind == kByYears ? 0 : row[1];
    }
    // The clients' table: a row per client (per client and year by years), its visits.
    if (nDetailRows != nClients || (kind != kByYears && nDetailVisits != nVisits)) {
        ++nDiffer;
        std::fprintf(stderr, "the clients' table: %ld rows and %ld visits on the page, by hand %ld and %ld\n",
                     nDetailRows, nDetailVisits, nClients, nVisits);
    }
    return nDiffer;
}

// The build (cache tables present, or dropped before each build) against the hand statement, by
// turns; the last turn's figures are compared.
void BM_BuildAgainstHand(benchmark::State& state) {
    const Kind kind = static_cast<Kind>(state.range(0));
    const bool bFromNothing = state.range(1) != 0;
    const CString hand = HandStatement(kind);
    if (!bFromNothing && RunReport(kind).IsEmpty()) {
        state.SkipWithError("the build failed");
        return;
    }
    byturns::Side report, byHand;
    int nTurn = 0;
    CString page;
    std::vector<std::vector<long>> handRows;
    for (auto _ : state) {
        if (bFromNothing)
            reportbench::DropCacheTablesUntimed(state, g_sql.get());
        const bool ok = byturns::Turn(
            nTurn++, report, [&] { return !(page = RunReport(kind)).IsEmpty(); }, byHand,
            [&] { return RunHand(kind, hand, &handRows); });
        if (!ok) {
            state.SkipWithError(page.IsEmpty() ? "the build failed" : "the hand statement failed");
            return;
        }
    }
    if (Differences(kind, page, handRows) != 0) {
        state.SkipWithError("the report's cells differ from the hand statement's figures");
        return;
    }
    long nClients = 0;
    for (const auto& row : handRows)
        nClients += row[0];
    const double n = static_cast<double>(state.iterations());
    state.counters["s_report"] = report.wall / n;
    state.counters["s_hand"] = byHand.wall / n;
    state.counters["ratio"] = byHand.wall > 0 ? report.wall / byHand.wall : 0;
    state.counters["cpu_s_report"] = report.cpu / n;
    state.counters["cpu_s_hand"] = byHand.cpu / n;
    state.counters["summary_rows"] = static_cast<double>(handRows.size());
    state.counters["clients"] = static_cast<double>(nClients);
}

BENCHMARK(BM_BuildAgainstHand)
    ->ArgNames({"report", "from_nothing"})
    ->ArgsProduct({{kNew, kRegular, kByYears}, {0, 1}})
    ->Unit(benchmark::kSecond)
    ->Iterations(2)
    ->UseRealTime();

using BenchApp = reportbench::SampleConfigApp;

} // namespace

int main(int argc, char** argv) {
    if (BenchServerSocket() == nullptr) {
        std::fprintf(stderr, "set PELMAR_BENCH_MYSQL_SOCKET (see the top of VisitReportsBench.cpp)\n");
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
    std::fprintf(stderr, "year %d, %d points (report 0 new clients, 1 regular clients, 2 summary by years)\n", y,
                 reportbench::ChooseEveryPoint(g_sql.get()));

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    RemoveCacheTables(g_sql.get());
    CxSQL::SetAppConnection(nullptr);
    g_pBaseSQLConnection.m_pObj = nullptr;
    return 0;
}
