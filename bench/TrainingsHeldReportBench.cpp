// The older report on trainings held (by topic and by audience, hours, unique people) on the
// benchmarks' data set (100 000 clients, 2 000 trainings), over the whole span of the trainings,
// side by side with one hand-written statement computing the same cells from the register's
// tables, by turns (goal: within 1.5x). The report keeps no cache tables. The hand figures are
// checked against the page's cells and the run fails when one differs. Wall and CPU time are both
// given: the server is shared on a loaded machine.
//
//   D=$(mktemp -d) && bash scripts/testdb start $D --bench
//   PELMAR_BENCH_MYSQL_SOCKET=$D/mysqld.sock build/default/bin/TrainingsHeldReportBench
//
// It makes the data set (seed 1) in PELMAR_BENCH_DATABASE unless that database holds it already.
#include "bench/TrainingsRows.h"
#include "bench/BenchDataSet.h"
#include "bench/ByTurns.h"
#include "bench/ReportBench.h"
#include "dbcore/connect/SQLConnect.h"
#include "tandor2/reports/CRepTrainings.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

CxMySQL* g_sql = nullptr;
CxOleDateTime g_from, g_to;

using Counts = reportbench::TrainingCounts;

// The unique people of the period (block 0), then per topic (1) and per audience (2) in the
// report's order: trainings, listeners, unique people (audience and client), hours.
CString HandStatement() {
    const CString period =
        u" WHERE dDate BETWEEN '" + g_from.Format(u"%Y-%m-%d") + u"' AND '" + g_to.Format(u"%Y-%m-%d") + u"'";
    const auto block = [](int k, const char16_t* key) {
        CString n;
        n.Format(u"%d", k);
        const CString column = key;
        return u" UNION ALL SELECT " + n + u",a." + column + u",a.n,a.c,IFNULL(u.n,0),a.h FROM (SELECT " +
               column +
               u",COUNT(*) AS n,IFNULL(SUM(nNumberOfClients),0) AS c,IFNULL(SUM(nTimeInHours),0) AS h FROM t "
               u"GROUP "
               u"BY " +
               column + u") a LEFT JOIN (SELECT " + column +
               u",COUNT(DISTINCT nForType,nClientID) AS n "
               u"FROM p GROUP BY " +
               column + u") u ON u." + column + u"=a." + column;
    };
    return u"WITH t AS (SELECT ROWID,nTopicID,nForType,nNumberOfClients,nTimeInHours FROM traininglist" +
           period +
           u"),p AS (SELECT t.nTopicID,t.nForType,s.nClientID FROM t JOIN trainingssubdata s ON "
           u"s.nTrainingID=t.ROWID) SELECT 0 AS k,NULL AS id,0,0,(SELECT COUNT(DISTINCT nForType,nClientID) "
           u"FROM "
           u"p),0" +
           block(1, u"nTopicID") + block(2, u"nForType") + u" ORDER BY k,id";
}

// The report's page; empty when the build failed.
CString Build() {
    // The document reads the period from its view; neither has a window.
    auto* pView = new CRepTrainings;
    auto* pDoc = new CRepTrainingsDoc;
    pDoc->m_bAutoDelete = FALSE;
    pDoc->AddView(pView);
    pView->m_dtFrom = g_from;
    pView->m_dtTo = g_to;
    CAccStringT acc;
    try {
        pDoc->OnInitHTML(acc);
    } catch (const CString& text) {
        std::fprintf(stderr, "the build failed: %s\n", text.Left(600).ToUtf8().c_str());
        acc.Empty();
    }
    pDoc->RemoveView(pView);
    delete pView;
    delete pDoc;
    return CString(acc.GetString());
}

// The page's count rows (five cells: the label, then four counts) and their labels.
std::vector<Counts> PageRows(const CString& page, std::vector<std::string>* pLabels) {
    std::vector<Counts> rows;
    pLabels->clear();
    for (const auto& cells : reportbench::TableRows(page.ToUtf8())) {
        if (cells.size() != 5)
            continue;
        Counts row;
        for (size_t i = 1; i < 5; ++i)
            row.push_back(reportbench::CountCell(cells[i]));
        if (std::find(row.begin(), row.end(), -1L) == row.end()) {
            rows.push_back(row);
            pLabels->push_back(cells[0]);
        }
    }
    return rows;
}

// The labels and cells that differ, written out.
int Differences(const std::vector<Counts>& page, const std::vector<std::string>& pageLabels,
                const std::vector<Counts>& hand, const std::vector<std::string>& handLabels) {
    int nDiffer = page.size() == hand.size() ? 0 : 1;
    if (nDiffer != 0)
        std::fprintf(stderr, "the page has %zu count rows, the hand statement %zu\n", page.size(),
                     hand.size());
    for (size_t r = 0; r < page.size() && r < hand.size(); ++r) {
        if (pageLabels[r] != handLabels[r]) {
            ++nDiffer;
            std::fprintf(stderr, "row %zu: page \"%s\", by hand \"%s\"\n", r + 1, pageLabels[r].c_str(),
                         handLabels[r].c_str());
        }
        for (size_t i = 0; i < 4; ++i)
            if (page[r][i] != hand[r][i]) {
                ++nDiffer;
                std::fprintf(stderr, "row %zu, cell %zu: page %ld, by hand %ld\n", r + 1, i + 2, page[r][i],
                             hand[r][i]);
            }
    }
    return nDiffer;
}

// The build against the hand statement, by turns; the last turn's figures are compared.
void BM_BuildAgainstHand(benchmark::State& state) {
    const CString hand = HandStatement();
    byturns::Side report, byHand;
    CString page;
    std::vector<Counts> handRows;
    std::vector<std::string> handLabels, pageLabels;
    if (!reportbench::BuildAgainstHand(
            state, nullptr, report, [&] { return !(page = Build()).IsEmpty(); }, byHand,
            [&] { return reportbench::TrainingRowsByHand(*g_sql, hand, &handRows, &handLabels); }))
        return;
    reportbench::KeepPage(page);
    const std::vector<Counts> pageRows = PageRows(page, &pageLabels);
    if (Differences(pageRows, pageLabels, handRows, handLabels) != 0) {
        state.SkipWithError("the report's cells differ from the hand statement's figures");
        return;
    }
    byturns::Report(state, "report", report, "hand", byHand);
    state.counters["rows_checked"] = static_cast<double>(pageRows.size());
}

BENCHMARK(BM_BuildAgainstHand)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

bool SetUp(reportbench::ReportProgram& program) {
    g_sql = program.SQL();
    CxResult span = g_sql->Query(u"SELECT YEAR(MIN(dDate)),YEAR(MAX(dDate)),COUNT(*) FROM traininglist");
    const bool bFound = span.isValid() && span.FetchRow(0);
    const int first = bFound ? static_cast<int>(span.LFieldValue(LONG{0})) : 2024;
    const int last = bFound ? static_cast<int>(span.LFieldValue(LONG{1})) : 2024;
    g_from = CxOleDateTime(first, 1, 1, 0, 0, 0);
    g_to = CxOleDateTime(last, 12, 31, 0, 0, 0);
    std::fprintf(stderr, "%d - %d, %ld trainings\n", first, last,
                 bFound ? static_cast<long>(span.LFieldValue(2)) : 0L);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    return reportbench::RunReportBenchmarks(argc, argv, "TrainingsHeldReportBench.cpp", SetUp);
}
