// The extended consultations report and the summary by years on the benchmarks' data set (100 000
// clients, 1 000 000 visit lines), the busiest year, every service point chosen:
//   - the report's run once its cache tables exist, side by side with one hand-written statement
//     that computes the same rows from the register's tables (goal: within 1.5 times);
//   - the run from nothing (the cache tables dropped first), recorded beside it;
//   - the run and the hand-written statement by turns, with the cache tables present and from
//     nothing; the page's figures (each row by its labels: year, consultation, region, town, risk
//     group and sex, with its counts) are checked against the hand statement's and the run fails
//     when they differ.
// The by-turns CPU times count the server's as well; the single runs' cpu_s is the client's.
//
//   D=$(mktemp -d) && bash scripts/testdb start $D --bench
//   PELMAR_BENCH_MYSQL_SOCKET=$D/mysqld.sock build/default/bin/YearReportsBench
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
#include "tandor2/orgs/CPoshList.h"
#include "tandor2/reports/CRepNewConsult.h"
#include "tandor2/reports/CRep_SvodnyiPoGodam.h"
#include "tandor2/shell/TNConfiguration.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

CxMySQL* g_sql = nullptr;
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

// The report's page; empty when the run ended on the fatal page.
template <class Report> CString ReportPage() {
    InPeriod<Report> report;
    report.OnInitHTML(report.m_html);
    const CString page = report.m_html.GetString();
    reportbench::KeepPage(page);
    if (page.Find(u"<table border=1>") != 0) {
        std::fprintf(stderr, "the report failed: %s\n", page.Left(400).ToUtf8().c_str());
        return CString();
    }
    return page;
}

// The rows of the report's table; -1 when the run ended on the fatal page.
template <class Report> long RunReport() {
    const CString page = ReportPage<Report>();
    if (page.IsEmpty())
        return -1;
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
    // Each client once per year and town before the periods are joined: the range join is made
    // for those rows, not for every visit line.
    if (!bConsultations)
        return u"WITH p AS (" + GroupPeriods() +
               u"),v AS (SELECT DISTINCT YEAR(dr.dDate) AS y,wp.nTown,dv.nClientID FROM dailyreport dr JOIN "
               u"dailyvisits dv ON dv.nReportID=dr.ROWID JOIN dir wp ON wp.ROWID=dr.nWorkPlace AND "
               u"wp.nDirType=1 "
               u"WHERE " +
               period +
               u") SELECT v.y,v.nTown,p.nClientType,cd.nSex,COUNT(*) FROM v JOIN clientdata cd "
               u"ON cd.ROWID=v.nClientID AND NOT cd.bIsFolder JOIN p ON p.nClientID=v.nClientID AND "
               u"STR_TO_DATE(CONCAT(v.y,'1231'),'%Y%m%d') BETWEEN p.s AND p.e GROUP BY "
               u"v.y,v.nTown,p.nClientType,"
               u"cd.nSex";
    // The flags summed per client, year, item and town first, for the same reason.
    CString flags, sums;
    for (int bit : {1, 2, 4, 8, 16, 32}) {
        CString n;
        n.Format(u"%d", bit);
        flags += u",SUM(IF(dv.nCount&" + n + u",1,0)) AS f" + n;
        sums += u",SUM(v.f" + n + u")";
    }
    return u"WITH p AS (" + GroupPeriods() +
           u"),v AS (SELECT YEAR(dr.dDate) AS y,dv.nItem,wp.nTown,dv.nClientID" + flags +
           u" FROM dailyreport dr JOIN dailyvisits dv ON dv.nReportID=dr.ROWID JOIN dir m ON "
           u"m.ROWID=dv.nItem AND "
           u"m.nDirType=3 AND m.nType&268369920=458752 JOIN dir wp ON wp.ROWID=dr.nWorkPlace AND "
           u"wp.nDirType=1 WHERE " +
           period +
           u" GROUP BY y,dv.nItem,wp.nTown,dv.nClientID) SELECT v.y,m.cString,v.nTown,p.nClientType,cd.nSex" +
           sums +
           u" FROM v JOIN dir m ON m.ROWID=v.nItem JOIN clientdata cd ON cd.ROWID=v.nClientID AND NOT "
           u"cd.bIsFolder "
           u"JOIN p ON p.nClientID=v.nClientID AND STR_TO_DATE(CONCAT(v.y,'1231'),'%Y%m%d') BETWEEN p.s AND "
           u"p.e "
           u"GROUP BY v.y,v.nItem,v.nTown,p.nClientType,cd.nSex";
}

long RunHand(bool bConsultations) {
    CxResult rows = g_sql->Query(HandWritten(bConsultations));
    if (!rows.isValid()) {
        std::fprintf(stderr, "the hand-written statement failed: %s\n",
                     g_sql->GetSqlErrorString().ToUtf8().c_str());
        return -1;
    }
    return rows.RowsCount();
}

// Each row by its labels (year, [consultation,] region, town, risk group, sex) with its counts.
using Figures = std::map<std::vector<std::string>, std::vector<long>>;

Figures PageFigures(const CString& page, size_t nCounts) {
    Figures rows;
    for (const auto& cells : reportbench::TableRows(page.ToUtf8())) {
        if (cells.size() <= nCounts)
            continue;
        const std::vector<std::string> labels(cells.begin(),
                                              cells.end() - static_cast<std::ptrdiff_t>(nCounts));
        std::vector<long>& counts = rows[labels];
        for (size_t i = cells.size() - nCounts; i < cells.size(); ++i)
            counts.push_back(reportbench::CountCell(cells[i]));
    }
    return rows;
}

// Each town's region (its topmost group) and name, by its id.
std::map<long, std::pair<std::string, std::string>> Towns() {
    std::map<long, std::pair<long, std::string>> up;
    CxResult towns = g_sql->Query(u"SELECT ROWID,nGroupID,cShortName FROM towns");
    while (towns.isValid() && towns.FetchRow())
        up[towns.LFieldValue(LONG{0})] = {towns.LFieldValue(LONG{1}), towns.SFieldValue(LONG{2}).ToUtf8()};
    std::map<long, std::pair<std::string, std::string>> named;
    for (const auto& [id, town] : up) {
        long top = id;
        for (int depth = 0;
             depth < 16 && up.count(top) && up.at(top).first != 0 && up.count(up.at(top).first); ++depth)
            top = up.at(top).first;
        named[id] = {up.at(top).second, town.second};
    }
    return named;
}

// The hand statement's figures as PageFigures gives the page's; false when it failed.
bool HandFigures(bool bConsultations, const CString& statement, Figures* pRows) {
    static const auto towns = Towns();
    CxResult rows = g_sql->Query(statement);
    if (!rows.isValid()) {
        std::fprintf(stderr, "the hand-written statement failed: %s\n",
                     g_sql->GetSqlErrorString().ToUtf8().c_str());
        return false;
    }
    // Year, [consultation,] town, risk group, sex, then the counts.
    const LONG nTown = bConsultations ? 2 : 1, nFirst = nTown + 3, nEnd = bConsultations ? 11 : 5;
    pRows->clear();
    while (rows.FetchRow()) {
        std::vector<std::string> labels = {rows.SFieldValue(LONG{0}).ToUtf8()};
        if (bConsultations)
            labels.push_back(rows.SFieldValue(LONG{1}).ToUtf8());
        const auto town = towns.find(rows.LFieldValue(nTown));
        labels.push_back(town != towns.end() ? town->second.first : "?");
        labels.push_back(town != towns.end() ? town->second.second : "?");
        labels.push_back(reportbench::RiskGroupTitle(rows.LFieldValue(nTown + 1)));
        labels.push_back(reportbench::SexTitle(rows.LFieldValue(nTown + 2)));
        std::vector<long>& counts = (*pRows)[labels];
        for (LONG i = nFirst; i < nEnd; ++i)
            counts.push_back(rows.LFieldValue(i));
    }
    return true;
}

std::string Text(const std::vector<std::string>& labels, const std::vector<long>& counts) {
    std::string text;
    for (const std::string& label : labels)
        text += label + "; ";
    for (long n : counts)
        text += " " + std::to_string(n);
    return text;
}

// The rows whose labels or counts differ, the first few written out.
size_t Differences(const Figures& shown, const Figures& byHand) {
    size_t nDiffer = 0;
    for (const auto& [labels, counts] : byHand) {
        const auto on = shown.find(labels);
        if (on != shown.end() && on->second == counts)
            continue;
        if (++nDiffer <= 5)
            std::fprintf(stderr, "  by hand %s; on the page %s\n", Text(labels, counts).c_str(),
                         on != shown.end() ? Text(on->first, on->second).c_str() : "none");
    }
    for (const auto& [labels, counts] : shown)
        if (!byHand.count(labels) && ++nDiffer <= 10)
            std::fprintf(stderr, "  only on the page %s\n", Text(labels, counts).c_str());
    return nDiffer;
}

// The report (cache tables present or dropped before each run) and the hand statement by turns;
// the last turn's figures are compared.
template <class Report> void AgainstHand(benchmark::State& state, bool bConsultations) {
    const bool bFromNothing = state.range(0) != 0;
    const CString hand = HandWritten(bConsultations);
    byturns::Side report, byHand;
    CString page;
    Figures handRows;
    if (!reportbench::BuildAgainstHand(
            state, reportbench::CacheTables{g_sql, bFromNothing}, report,
            [&] { return !(page = ReportPage<Report>()).IsEmpty(); }, byHand,
            [&] { return HandFigures(bConsultations, hand, &handRows); }, "the report failed"))
        return;
    const Figures shown = PageFigures(page, bConsultations ? 6 : 1);
    if (const size_t nDiffer = Differences(shown, handRows); nDiffer != 0) {
        std::fprintf(stderr, "%zu rows on the page, %zu by hand; %zu differ\n", shown.size(), handRows.size(),
                     nDiffer);
        state.SkipWithError("the report's cells differ from the hand statement's figures");
        return;
    }
    byturns::Report(state, "report", report, "hand", byHand);
    state.counters["rows_checked"] = static_cast<double>(shown.size());
}

template <class Report> void Timed(benchmark::State& state, bool bFromNothing) {
    double cpu = 0;
    long rows = 0;
    for (auto _ : state) {
        if (bFromNothing)
            reportbench::DropCacheTablesUntimed(state, g_sql);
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

void BM_ConsultationsAgainstHand(benchmark::State& state) {
    AgainstHand<CRepNewConsult>(state, true);
}
void BM_SummaryAgainstHand(benchmark::State& state) {
    AgainstHand<CRep_SvodnyiPoGodam>(state, false);
}

BENCHMARK(BM_ConsultationsFromNothing)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ConsultationsWithTables)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ConsultationsHandWritten)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_SummaryFromNothing)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_SummaryWithTables)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_SummaryHandWritten)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ConsultationsAgainstHand)
    ->Apply(reportbench::KeptAndFromNothing)
    ->Unit(benchmark::kSecond)
    ->Iterations(2)
    ->UseRealTime();
BENCHMARK(BM_SummaryAgainstHand)
    ->Apply(reportbench::KeptAndFromNothing)
    ->Unit(benchmark::kSecond)
    ->Iterations(2)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return reportbench::RunOverBusiestYear(argc, argv, "YearReportsBench.cpp", g_sql, g_start, g_end);
}
