// The visit reports on new clients, on regular clients and the summary by years on the benchmarks'
// data set (100 000 clients, 1 000 000 visit lines), the busiest year (regular clients: its twelve
// months), every service point chosen, a preset of old code, sex and visits per client and a
// summary by sex (clients, visits; the summary by years counts clients per sex, risk group and year):
//   - each report's build side by side with one hand-written statement that computes the same
//     figures from the register's tables, by turns (goal: within 1.5 times), once with the report
//     cache tables present and once from nothing (every cache table dropped before each build);
//     the hand figures are checked against the page's cells and the run fails when one differs:
//     new and regular clients each client's line (sex, visits, every material column: the sums
//     per client) and the summary by sex; by years the summary's lines with their sex, risk group
//     and year, and the clients' table's lines (sex, visits). The data set holds clients seen the year before
//     (no new ones) and clients seen every month (regular ones).
// Wall and CPU time are both given, the CPU time counting the server's.
//
//   D=$(mktemp -d) && bash scripts/testdb start $D --bench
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
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

CxMySQL* g_sql = nullptr;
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
           u"p.ROWID=dr.nWorkPlace AND p.nDirType=1 AND NOT p.bIsFolder JOIN dailyvisits dv ON "
           u"dv.nReportID=dr.ROWID "
           u"JOIN dir m ON m.ROWID=dv.nItem WHERE dr.dDate BETWEEN '" +
           Date(from) + u"' AND '" + Date(g_end) + u"'";
}

// The material types of the period's lines at the chosen points (every point), ascending: the
// page's material columns, in their order.
std::vector<long> g_types;

std::vector<long> PeriodTypes() {
    std::vector<long> types;
    CxResult rows =
        g_sql->Query(u"SELECT DISTINCT m.nType FROM dailyreport dr JOIN dir p ON p.ROWID=dr.nWorkPlace AND "
                     u"p.nDirType=1 AND NOT p.bIsFolder JOIN dailyvisits dv ON dv.nReportID=dr.ROWID JOIN "
                     u"dir m ON m.ROWID=dv.nItem WHERE dr.dDate BETWEEN '" +
                     Date(g_start) + u"' AND '" + Date(g_end) + u"' ORDER BY m.nType");
    while (rows.isValid() && rows.FetchRow())
        types.push_back(rows.LFieldValue(LONG{0}));
    return types;
}

// The figures in one statement. New and regular clients: per client (and per sex, the roll-up) the
// clients, their visits and each material type's sum over the period's lines (a consultation's
// line counts once, its count holds flags). The summary by years: per sex, risk group at the
// period end and year the clients.
CString HandStatement(Kind kind) {
    // The twelve whole months that end with the period's month.
    const CxOleDateTime from = kind == kRegular ? CxOleDateTime(g_end.GetYear(), 1, 1, 0, 0, 0) : g_start;
    const CString v = u"WITH v AS (" + Visits(from) + u")";
    const CString clients = u" JOIN clientdata c ON c.ROWID=v.nClientID AND NOT c.bIsFolder";
    if (kind != kByYears) {
        CString sums, totals;
        for (size_t i = 0; i < g_types.size(); ++i) {
            CString n, type;
            n.Format(u"%zu", i);
            type.Format(u"%ld", g_types[i]);
            sums += u",SUM(IF(m.nType=" + type + u",IF(m.nType&268369920=458752,1,dv.nCount),0)) AS t" + n;
            totals += u",SUM(t" + n + u")";
        }
        // Per client of the period in one pass: its visits (statements), months and sums.
        const CString period =
            u"WITH pc AS (SELECT dv.nClientID,COUNT(DISTINCT dr.ROWID) AS nVisits,COUNT(DISTINCT "
            u"DATE_FORMAT(dr.dDate,'%Y%m')) AS nMonths" +
            sums +
            u" FROM dailyreport dr JOIN dir p ON p.ROWID=dr.nWorkPlace AND p.nDirType=1 AND NOT p.bIsFolder "
            u"JOIN "
            u"dailyvisits dv ON dv.nReportID=dr.ROWID JOIN dir m ON m.ROWID=dv.nItem WHERE dr.dDate BETWEEN "
            u"'" +
            Date(from) + u"' AND '" + Date(g_end) + u"' GROUP BY dv.nClientID)";
        // The clients the report keeps.
        CString kept;
        if (kind == kNew)
            // A card's first statement of all (the earliest date, then the lowest statement number,
            // in one key so one grouping finds it): its date in the period, its point one of the chosen.
            kept =
                u",f AS (SELECT dv.nClientID,MIN(CONCAT(dr.dDate,LPAD(dr.ROWID,11,'0'))) AS k FROM "
                u"dailyvisits dv "
                u"JOIN dailyreport dr ON dr.ROWID=dv.nReportID GROUP BY dv.nClientID HAVING LEFT(k,10) "
                u"BETWEEN '" +
                Date(g_start) + u"' AND '" + Date(g_end) +
                u"'),kept AS (SELECT pc.* FROM pc JOIN f ON f.nClientID=pc.nClientID JOIN dailyreport fr ON "
                u"fr.ROWID=CAST(SUBSTRING(f.k,11) AS UNSIGNED) JOIN dir fp ON fp.ROWID=fr.nWorkPlace AND "
                u"fp.nDirType=1 AND NOT fp.bIsFolder)";
        else
            kept = u",kept AS (SELECT * FROM pc WHERE nMonths=12)";
        return period + kept + u" SELECT IFNULL(c.nSex,0) AS s,kept.nClientID,COUNT(*),SUM(kept.nVisits)" +
               totals +
               u" FROM kept JOIN clientdata c ON c.ROWID=kept.nClientID AND NOT c.bIsFolder GROUP BY "
               u"s,kept.nClientID "
               u"WITH ROLLUP";
    }
    // The summary's lines (0: per sex, risk group at the period end and year the clients), then the
    // clients' table (1: per client and year its sex and visits).
    const CString end = Date(g_end);
    return v +
           u",l AS (SELECT nClientID,nClientType FROM (SELECT nClientID,nClientType,ROW_NUMBER() OVER "
           u"(PARTITION "
           u"BY nClientID ORDER BY IF(dDate<='" +
           end + u"',0,1),IF(dDate<='" + end +
           u"',dDate,NULL) DESC,dDate,ROWID DESC) AS n FROM clientdatachanges) AS t WHERE n=1) SELECT 0 AS k,"
           u"IFNULL(c.nSex,0) AS s,IFNULL(l.nClientType,0) AS g,y,COUNT(*) FROM (SELECT DISTINCT nClientID,"
           u"YEAR(dDate) AS y FROM v) v" +
           clients +
           u" LEFT JOIN l ON l.nClientID=v.nClientID GROUP BY s,g,y UNION ALL SELECT "
           u"1,IFNULL(MAX(c.nSex),0),0,"
           u"YEAR(v.dDate) AS y,COUNT(DISTINCT v.r) FROM v" +
           clients + u" GROUP BY v.nClientID,y ORDER BY 1,2,3,4";
}

// A line of a table: its labels (new and regular clients: the sex; by years: sex, risk group and
// year) and its counts (clients, visits and the material sums; by years: the clients; a client's
// line of new and regular clients: its visits and sums).
using Line = std::pair<std::vector<std::string>, std::vector<long>>;
struct Figures {
    std::vector<Line> summary; // in the page's order (by the key)
    std::vector<Line> clients; // sorted: the page leaves the old code empty on this data set
};

bool RunHand(Kind kind, const CString& statement, Figures* pFigures) {
    CxResult rows = g_sql->Query(statement);
    if (!rows.isValid()) {
        std::fprintf(stderr, "the hand-written statement failed: %s\n",
                     g_sql->GetSqlErrorString().ToUtf8().c_str());
        return false;
    }
    *pFigures = Figures();
    while (rows.FetchRow()) {
        if (kind == kByYears) {
            const std::string sex = reportbench::SexTitle(rows.LFieldValue(LONG{1}));
            if (rows.LFieldValue(LONG{0}) == 0)
                pFigures->summary.push_back({{sex, reportbench::RiskGroupTitle(rows.LFieldValue(LONG{2})),
                                              rows.SFieldValue(LONG{3}).ToUtf8()},
                                             {rows.LFieldValue(LONG{4})}});
            else
                pFigures->clients.push_back({{sex}, {rows.LFieldValue(LONG{4})}});
            continue;
        }
        if (rows.SFieldValue(LONG{0}).IsEmpty())
            continue; // the grand total, which the page does not show
        const bool bClient = !rows.SFieldValue(LONG{1}).IsEmpty();
        Line line{{reportbench::SexTitle(rows.LFieldValue(LONG{0}))}, {}};
        for (LONG i = bClient ? 3 : 2; i < 4 + static_cast<LONG>(g_types.size()); ++i)
            line.second.push_back(rows.LFieldValue(i));
        (bClient ? pFigures->clients : pFigures->summary).push_back(line);
    }
    std::sort(pFigures->clients.begin(), pFigures->clients.end());
    return true;
}

// The figures of the page. New and regular clients: the clients' table (code, sex, visits, the
// material columns) and the summary (sex, clients, visits, the material columns). The summary by
// years: its table's rows (sex, risk group, year, clients) and the clients' table (sex, visits).
Figures PageFigures(Kind kind, const CString& page) {
    const int after = page.Find(reportparts::kTableAfter);
    Figures figures;
    const size_t nCounts = 2 + g_types.size();
    for (const auto& cells : reportbench::TableRows(page.Left(after).ToUtf8())) {
        if (kind == kByYears) {
            // The code (empty on this data set), the sex and the visits.
            if (cells.size() == 3 && reportbench::CountCell(cells[2]) >= 0)
                figures.clients.push_back({{cells[1]}, {reportbench::CountCell(cells[2])}});
            continue;
        }
        if (cells.size() != 1 + nCounts || reportbench::CountCell(cells[2]) < 0)
            continue;
        Line line{{cells[1]}, {}};
        for (size_t i = 2; i < cells.size(); ++i)
            line.second.push_back(reportbench::CountCell(cells[i]));
        figures.clients.push_back(line);
    }
    for (const auto& cells : reportbench::TableRows(page.Mid(after).ToUtf8())) {
        Line line;
        if (kind == kByYears && cells.size() == 4)
            line = {{cells[0], cells[1], cells[2]}, {reportbench::CountCell(cells[3])}};
        else if (kind != kByYears && cells.size() == 1 + nCounts) {
            line.first = {cells[0]};
            for (size_t i = 1; i < cells.size(); ++i)
                line.second.push_back(reportbench::CountCell(cells[i]));
        }
        if (!line.second.empty() &&
            std::find(line.second.begin(), line.second.end(), -1L) == line.second.end())
            figures.summary.push_back(line);
    }
    std::sort(figures.clients.begin(), figures.clients.end());
    reportbench::KeepPage(page);
    return figures;
}

std::string Text(const Line& line) {
    std::string text;
    for (const std::string& label : line.first)
        text += label + "; ";
    for (long n : line.second)
        text += " " + std::to_string(n);
    return text;
}

// The figures that differ, written out.
int Differences(Kind kind, const CString& page, const Figures& hand) {
    const Figures shown = PageFigures(kind, page);
    int nDiffer = 0;
    for (const auto& [pszTable, pShown, pHand] : {std::tuple{"summary", &shown.summary, &hand.summary},
                                                  std::tuple{"clients'", &shown.clients, &hand.clients}}) {
        if (*pShown == *pHand)
            continue;
        ++nDiffer;
        std::fprintf(stderr, "the %s table differs: %zu rows on the page, %zu by hand\n", pszTable,
                     pShown->size(), pHand->size());
        int nWritten = 0;
        for (size_t r = 0; (r < pShown->size() || r < pHand->size()) && nWritten < 5; ++r) {
            const std::string a = r < pShown->size() ? Text((*pShown)[r]) : "none";
            const std::string b = r < pHand->size() ? Text((*pHand)[r]) : "none";
            if (a != b) {
                ++nWritten;
                std::fprintf(stderr, "  row %zu: page %s, by hand %s\n", r + 1, a.c_str(), b.c_str());
            }
        }
    }
    return nDiffer;
}

// The build (cache tables present, or dropped before each build) against the hand statement, by
// turns; the last turn's figures are compared.
void BM_BuildAgainstHand(benchmark::State& state) {
    const Kind kind = static_cast<Kind>(state.range(0));
    const bool bFromNothing = state.range(1) != 0;
    const CString hand = HandStatement(kind);
    byturns::Side report, byHand;
    CString page;
    Figures handRows;
    if (!reportbench::BuildAgainstHand(
            state, reportbench::CacheTables{g_sql, bFromNothing}, report,
            [&] { return !(page = RunReport(kind)).IsEmpty(); }, byHand,
            [&] { return RunHand(kind, hand, &handRows); }))
        return;
    if (Differences(kind, page, handRows) != 0) {
        state.SkipWithError("the report's cells differ from the hand statement's figures");
        return;
    }
    long nClients = 0;
    for (const Line& line : handRows.summary)
        nClients += line.second[0];
    byturns::Report(state, "report", report, "hand", byHand);
    state.counters["summary_rows"] = static_cast<double>(handRows.summary.size());
    state.counters["clients"] = static_cast<double>(nClients);
    state.counters["material_columns"] = static_cast<double>(kind == kByYears ? 0 : g_types.size());
}

BENCHMARK(BM_BuildAgainstHand)
    ->ArgNames({"report", "from_nothing"})
    ->ArgsProduct({{kNew, kRegular, kByYears}, {0, 1}})
    ->Unit(benchmark::kSecond)
    ->Iterations(2)
    ->UseRealTime();

bool SetUp(reportbench::ReportProgram& program) {
    std::fprintf(stderr, "report 0 new clients, 1 regular clients, 2 summary by years\n");
    if (!reportbench::OverBusiestYear(program, g_sql, g_start, g_end))
        return false;
    g_types = PeriodTypes();
    return true;
}

} // namespace

int main(int argc, char** argv) {
    return reportbench::RunReportBenchmarks(argc, argv, "VisitReportsBench.cpp", SetUp);
}
