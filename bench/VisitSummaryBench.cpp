// The visit summary on the benchmarks' data set (100 000 clients, 1 000 000 visit lines), the
// busiest year, every service point chosen, with twelve month columns: a detailed table (old code,
// sex, age group, visits) and a summary by sex and risk group with the client count.
//   - the build side by side with one hand-written statement that computes the same cells from the
//     register's tables, by turns (goal: within 1.5 times), once with the report cache tables
//     present (the run still makes its visit lines, their clients and the latest-row tables) and
//     once from nothing (every cache table dropped before each build; goal: under 5 s); the hand
//     figures are checked against the page's lines, each with its labels (sex and age group; sex
//     and risk group), and the run fails when one differs.
// The CPU times count the server's as well.
//
//   D=$(mktemp -d) && bash scripts/testdb start $D --bench
//   PELMAR_BENCH_MYSQL_SOCKET=$D/mysqld.sock build/default/bin/VisitSummaryBench
//
// It makes the data set (seed 1) in PELMAR_BENCH_DATABASE unless that database holds it already.
#include "bench/BenchDataSet.h"
#include "bench/ByTurns.h"
#include "bench/ReportBench.h"
#include "bench/VisitSummaryReport.h"
#include "dbcore/connect/SQLConnect.h"
#include "pelmarlib/dbmodel/CCacheTablesClear.h"
#include "pelmarlib/dbmodel/CxDatabase.h"
#include "tandor2/app/Tandor2App.h"
#include "tandor2/database/DataDictionary.h"
#include "tandor2/orgs/CPoshList.h"
#include "tandor2/reportengine/TandorAgeGroups.h"
#include "tandor2/reports/CRepVisitsDoc.h"
#include "tandor2/shell/TNConfiguration.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

CxMySQL* g_sql = nullptr;
CxOleDateTime g_start, g_end;

CString Date(const CxOleDateTime& d) {
    return d.Format(u"%Y-%m-%d");
}

// The page; empty when the run ended on the fatal page.
CString RunReport() {
    reportbench::VisitSummaryReport report(g_start, g_end);
    report.OnInitHTML(report.m_html);
    const CString page = report.m_html.GetString();
    reportbench::KeepPage(page);
    if (page.Find(u"<td class=\"Hd\">") < 0) {
        std::fprintf(stderr, "the report failed: %s\n", page.Left(600).ToUtf8().c_str());
        return CString();
    }
    return page;
}

// Both tables' cells in one statement, grouped first and joined after: per client of the period
// its visits (statements) and its visits in each month; then a row per client (0: the detailed
// table's visits and months) and per sex and risk group at the period end (1: the summary's clients
// and visits per month), through a join with the two numbers.
CString HandStatement() {
    CString months, sums;
    for (int month = 1; month <= 12; ++month) {
        CString n;
        n.Format(u"%d", month);
        months += u",COUNT(DISTINCT IF(MONTH(dr.dDate)=" + n + u",dr.ROWID,NULL)) AS m" + n;
        sums += u",SUM(m" + n + u")";
    }
    return u"WITH l AS (SELECT nClientID,nClientType FROM (SELECT nClientID,nClientType,ROW_NUMBER() OVER "
           u"(PARTITION "
           u"BY nClientID ORDER BY IF(dDate<='" +
           Date(g_end) + u"',0,1),IF(dDate<='" + Date(g_end) +
           u"',dDate,NULL) DESC,dDate,ROWID DESC) AS n FROM clientdatachanges) AS t WHERE n=1),"
           u"cl AS (SELECT dv.nClientID,COUNT(DISTINCT dr.ROWID) AS nVisits" +
           months +
           u" FROM dailyreport dr JOIN dailyvisits dv ON dv.nReportID=dr.ROWID WHERE dr.dDate BETWEEN '" +
           Date(g_start) + u"' AND '" + Date(g_end) +
           u"' GROUP BY dv.nClientID) SELECT k.k,MAX(cd.nSex),IF(k.k=0,MAX(IF(cd.nBirthYear=0,-1,INTERVAL(" +
           g_end.Format(u"%Y") +
           u"-cd.nBirthYear,15,20,25,30,40,50))),MAX(IFNULL(l.nClientType,0))),"
           u"IF(k.k=0,SUM(nVisits),COUNT(*))" +
           sums +
           u" FROM cl JOIN clientdata cd ON cd.ROWID=cl.nClientID AND NOT cd.bIsFolder LEFT JOIN l ON "
           u"l.nClientID=cl.nClientID JOIN (SELECT 0 AS k UNION ALL SELECT 1) k GROUP BY "
           u"k.k,IF(k.k=0,cl.nClientID,"
           u"cd.nSex),IF(k.k=0,0,l.nClientType)";
}

// A line: its labels (detailed: sex and age group; summary: sex and risk group), then its counts:
// the visits (detailed) or the clients (summary), then the twelve months. The page leaves the old
// code empty on this data set, so the detailed lines are compared as a sorted list.
using Line = std::pair<std::vector<std::string>, std::vector<long>>;
struct Figures {
    std::vector<Line> detail, summary;
};

bool RunHand(const CString& statement, Figures* pFigures) {
    CxResult rows = g_sql->Query(statement);
    if (!rows.isValid()) {
        std::fprintf(stderr, "the hand-written statement failed: %s\n",
                     g_sql->GetSqlErrorString().ToUtf8().c_str());
        return false;
    }
    *pFigures = Figures();
    const std::string unknownAge = UnknownAgeTitle().ToUtf8();
    while (rows.FetchRow()) {
        const bool bDetail = rows.LFieldValue(LONG{0}) == 0;
        Line line;
        line.first = {reportbench::SexTitle(rows.LFieldValue(LONG{1})),
                      bDetail ? reportbench::AgeGroupTitle(rows.LFieldValue(LONG{2}), unknownAge)
                              : reportbench::RiskGroupTitle(rows.LFieldValue(LONG{2}))};
        for (LONG i = 3; i <= 15; ++i)
            line.second.push_back(rows.LFieldValue(i));
        (bDetail ? pFigures->detail : pFigures->summary).push_back(line);
    }
    std::sort(pFigures->detail.begin(), pFigures->detail.end());
    std::sort(pFigures->summary.begin(), pFigures->summary.end());
    return true;
}

// The page's lines: the detailed table's (code, sex, age group, visits, months) and the summary's
// (sex, risk group, clients, months).
Figures PageFigures(const CString& page) {
    Figures figures;
    for (const auto& row : reportbench::TableRows(page.ToUtf8())) {
        if (row.size() != 16 && row.size() != 15)
            continue;
        Line line;
        const size_t first = row.size() - 13;
        line.first = {row[first - 2], row[first - 1]};
        for (size_t i = first; i < row.size(); ++i)
            line.second.push_back(reportbench::CountCell(row[i]));
        if (std::find(line.second.begin(), line.second.end(), -1L) == line.second.end())
            (row.size() == 16 ? figures.detail : figures.summary).push_back(line);
    }
    std::sort(figures.detail.begin(), figures.detail.end());
    std::sort(figures.summary.begin(), figures.summary.end());
    return figures;
}

std::string Text(const Line& line) {
    std::string text = line.first[0] + ", " + line.first[1] + ":";
    for (long n : line.second)
        text += " " + std::to_string(n);
    return text;
}

// The lines that differ, written out (the first few of each table).
int Differences(const CString& page, const Figures& hand) {
    const Figures shown = PageFigures(page);
    int nDiffer = 0;
    for (const auto& [pszTable, pShown, pHand] : {std::tuple{"detailed", &shown.detail, &hand.detail},
                                                  std::tuple{"summary", &shown.summary, &hand.summary}}) {
        if (*pShown == *pHand)
            continue;
        ++nDiffer;
        std::fprintf(stderr, "the %s table differs: %zu lines on the page, %zu by hand\n", pszTable,
                     pShown->size(), pHand->size());
        int nWritten = 0;
        for (size_t r = 0; r < pShown->size() && r < pHand->size() && nWritten < 5; ++r)
            if ((*pShown)[r] != (*pHand)[r]) {
                ++nWritten;
                std::fprintf(stderr, "  page %s; by hand %s\n", Text((*pShown)[r]).c_str(),
                             Text((*pHand)[r]).c_str());
            }
    }
    return nDiffer;
}

// The build, its cache tables present or dropped before each build, against the hand statement, by
// turns; the last turn's figures are compared and the run fails when one differs.
void BM_VisitSummaryAgainstHand(benchmark::State& state) {
    const bool bFromNothing = state.range(0) != 0;
    const CString hand = HandStatement();
    byturns::Side built, byHand;
    CString page;
    Figures figures;
    if (!reportbench::BuildAgainstHand(
            state, reportbench::CacheTables{g_sql, bFromNothing}, built,
            [&] { return !(page = RunReport()).IsEmpty(); }, byHand, [&] { return RunHand(hand, &figures); }))
        return;
    if (Differences(page, figures) != 0) {
        state.SkipWithError("the report's cells differ from the hand statement's figures");
        return;
    }
    byturns::Report(state, "report", built, "hand", byHand);
    state.counters["clients"] = static_cast<double>(figures.detail.size());
    state.counters["summary_rows"] = static_cast<double>(figures.summary.size());
}

BENCHMARK(BM_VisitSummaryAgainstHand)
    ->Apply(reportbench::KeptAndFromNothing)
    ->Unit(benchmark::kSecond)
    ->Iterations(2)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return reportbench::RunOverBusiestYear(argc, argv, "VisitSummaryBench.cpp", g_sql, g_start, g_end);
}
