// The coverage report on the benchmarks' data set (100 000 clients, 1 000 000 visit lines), the
// busiest year, every service point chosen, a preset of two row groups (sex; age group) and ten
// columns (clients, unique clients and syringe clients counted distinct; contacts and six material
// groups summed):
//   - the run side by side with one hand-written statement computing the same cells from the
//     register's tables, by turns (goal: within 1.5 times), once with its cache tables present and
//     once from nothing (every cache table dropped before each run); the hand figures are checked
//     against the page's lines, each line by its table and label, and the run fails when one
//     differs;
//   - the same year split by months (twelve cache sets), with the process's peak memory;
//   - rows per second of the generation with 1, 3 and 5 row groups (the rows read, over the
//     client's CPU time of the run).
// Each run also gives the bytes the line index (with its keys), the distinct values seen (their
// largest period) and the summary trees held at their largest (index_KB, distinct_KB, lines_KB).
// The by-turns CPU times count the server's as well; the row groups' cpu_s is the client's.
//
//   D=$(mktemp -d) && bash scripts/testdb start $D --bench
//   PELMAR_BENCH_MYSQL_SOCKET=$D/mysqld.sock build/default/bin/CoverageReportBench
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
#include "tandor2/database/RegisterEnums.h"
#include "tandor2/orgs/CPoshList.h"
#include "tandor2/reportengine/CRepField.h"
#include "tandor2/reportengine/TandorAgeGroups.h"
#include "tandor2/reports/CRep_OhvatZaPeriod.h"
#include "tandor2/shell/TNConfiguration.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

CxMySQL* g_sql = nullptr;
CxOleDateTime g_start, g_end;

constexpr int kSex = 20439, kAgeGroup = 20573, kPoint = 20581, kTown = 20579, kRiskGroup = 20438;
constexpr int kClients = 20441, kUnique = 20589, kContacts = 20568;
constexpr int kGroups[] = {0x10000, 0x20000, 0x30000, 0x50000, 0x60000, 0x80000};

class BenchReport : public CRep_OhvatZaPeriod {
public:
    BOOL CheckReportKind() override {
        m_pData->m_preset.Copy(preset);
        return TRUE;
    }
    Choices ReadChoices() override { return Choices(); }
    CRepBaseData* CreateReportData() override { return new CRepBaseData(nullptr, g_start, g_end); }
    TNRepPresetEx2 preset;
};

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void Fill(presets::xIDList& list, std::initializer_list<int> ids) {
    for (int id : ids)
        list.Add(id);
}

// Row groups of one field each, separated; the ten columns.
void MakePreset(TNRepPresetEx2& preset, std::initializer_list<int> rowGroups, int nPeriodMode) {
    bool first = true;
    for (int id : rowGroups) {
        if (!first)
            preset.SumRows.Add(-1);
        preset.SumRows.Add(id);
        first = false;
    }
    Fill(preset.SumCols2, {kClients, kUnique, rfMaterialCli | 0x10000, kContacts});
    for (int group : kGroups)
        preset.SumCols2.Add(rfMaterialSum | group);
    preset.PeriodMode = nPeriodMode;
}

// The summary lines written; -1 when the run ended on the fatal page.
long Run(BenchReport& report) {
    report.m_html.Empty();
    report.OnInitHTML(report.m_html);
    const CString page = report.m_html.GetString();
    reportbench::KeepPage(page);
    long lines = 0;
    for (int pos = 0; (pos = page.Find(u"padding-left:", pos)) >= 0; ++pos)
        ++lines;
    if (lines == 0) {
        std::fprintf(stderr, "the report failed (%d of %d characters): %s\n", page.GetLength(),
                     static_cast<int>(report.m_html.GetLength()), page.Right(300).ToUtf8().c_str());
        return -1;
    }
    return lines;
}

void Timed(benchmark::State& state, std::initializer_list<int> rowGroups, int nPeriodMode,
           bool bFromNothing) {
    BenchReport report;
    MakePreset(report.preset, rowGroups, nPeriodMode);
    if (!bFromNothing)
        Run(report);
    double cpu = 0;
    long lines = 0;
    for (auto _ : state) {
        if (bFromNothing)
            reportbench::DropCacheTablesUntimed(state, g_sql);
        const double before = CpuSeconds();
        lines = Run(report);
        cpu += CpuSeconds() - before;
    }
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["rows"] = static_cast<double>(report.m_nRowsRead);
    state.counters["cpu_s"] = cpu / static_cast<double>(state.iterations());
    state.counters["rows_per_cpu_s"] =
        static_cast<double>(report.m_nRowsRead) * static_cast<double>(state.iterations()) / cpu;
    state.counters["peak_MB"] = static_cast<double>(benchdataset::PeakKB()) / 1024.0;
    // The report's own structures at their largest, each on its own.
    state.counters["index_KB"] = static_cast<double>(report.m_memory.lineIndex) / 1024.0;
    state.counters["distinct_KB"] = static_cast<double>(report.m_memory.distinct) / 1024.0;
    state.counters["lines_KB"] = static_cast<double>(report.m_memory.lines) / 1024.0;
}

CString Date(const CxOleDateTime& d) {
    return d.Format(u"%Y-%m-%d");
}

// The cells of both row groups in one statement, grouped first and joined after: per client of the
// period its contacts (statements), whether it got syringes and its six material sums; then per
// row group (0 sex, 1 age group) and line value, and per row group for all (the roll-up), the
// clients, persons and syringe clients, the contacts and the sums. The grand roll-up row (both
// groups at once) is no cell.
CString HandStatement() {
    const CString year = Date(g_end).Left(4);
    // A group's materials are the types the material type enumeration files under it.
    const auto inGroup = [](int nGroup) {
        CString ids;
        const CxArray<sMaterialType*>& types = *g_pMaterialType.Get()->GetOriginalOrderedArray();
        for (INT_PTR i = 0; i < types.GetSize(); ++i)
            if (static_cast<int>(types[i]->Group) == nGroup) {
                CString id;
                id.Format(u"%d", static_cast<int>(types[i]->ID));
                ids += (ids.IsEmpty() ? u"" : u",") + id;
            }
        return u"m.nType IN (" + (ids.IsEmpty() ? CString(u"NULL") : ids) + u")";
    };
    CString sums, totals;
    for (size_t i = 0; i < std::size(kGroups); ++i) {
        CString n;
        n.Format(u"%zu", i);
        sums += u",SUM(IF(" + inGroup(kGroups[i]) + u",dv.nCount,0)) AS s" + n;
        totals += u",SUM(s" + n + u")";
    }
    return u"WITH cl AS (SELECT dv.nClientID,COUNT(DISTINCT dv.nReportID) AS nContacts,MAX(" +
           inGroup(0x10000) + u") AS bSyringes" + sums +
           u" FROM dailyreport dr JOIN dailyvisits dv ON dv.nReportID=dr.ROWID JOIN dir m ON "
           u"m.ROWID=dv.nItem "
           u"JOIN dir wp ON wp.ROWID=dr.nWorkPlace AND wp.nDirType=1 WHERE dr.dDate BETWEEN '" +
           Date(g_start) + u"' AND '" + Date(g_end) +
           u"' GROUP BY dv.nClientID) SELECT k.k,IF(k.k=0,cd.nSex,IF(cd.nBirthYear=0,-1,INTERVAL(" + year +
           u"-cd.nBirthYear,15,20,25,30,40,50))) AS l,COUNT(*),COUNT(DISTINCT "
           u"CONCAT_WS('`',UPPER(SUBSTRING_INDEX("
           u"cd.cClientCode,'`',1)),cd.nBirthYear,cd.nSex)),SUM(bSyringes),SUM(nContacts)" +
           totals +
           u" FROM cl JOIN clientdata cd ON cd.ROWID=cl.nClientID JOIN (SELECT 0 AS k UNION ALL SELECT 1) k "
           u"GROUP BY "
           u"k.k,l WITH ROLLUP";
}

using Cells = std::vector<long>;
// A line by its row group (0 sex, 1 age group: the page's table in order) and its label.
using Line = std::pair<int, std::string>;

// The label the page gives the hand statement's line value; "Всего" for the group's roll-up.
std::string Label(int nGroup, const CString& value) {
    if (value.IsEmpty())
        return "Всего";
    const long n = std::strtol(value.ToUtf8().c_str(), nullptr, 10);
    return nGroup == 0 ? reportbench::SexTitle(n) : reportbench::AgeGroupTitle(n, UnknownAgeTitle().ToUtf8());
}

// The hand statement's cells, a line's ten counts each by its group and label; false when it failed.
bool RunHand(const CString& statement, std::map<Line, Cells>* pRows) {
    CxResult result = g_sql->Query(statement);
    if (!result.isValid()) {
        std::fprintf(stderr, "the hand-written statement failed: %s\n",
                     g_sql->GetSqlErrorString().ToUtf8().c_str());
        return false;
    }
    pRows->clear();
    while (result.FetchRow()) {
        if (result.SFieldValue(LONG{0}).IsEmpty())
            continue;
        Cells cells;
        for (LONG i = 2; i < 12; ++i)
            cells.push_back(result.LFieldValue(i));
        const int nGroup = static_cast<int>(result.LFieldValue(LONG{0}));
        (*pRows)[{nGroup, Label(nGroup, result.SFieldValue(LONG{1}))}] = cells;
    }
    return true;
}

// The ten counts of each line of the page that has them (its last ten cells), by its table (a
// heading row opens the next) and its first cell.
std::map<Line, Cells> PageCells(const CString& page) {
    std::map<Line, Cells> lines;
    int nGroup = -1;
    for (const auto& row : reportbench::TableRows(page.ToUtf8())) {
        if (row.size() < 11)
            continue;
        Cells cells;
        for (size_t i = row.size() - 10; i < row.size(); ++i)
            cells.push_back(reportbench::CountCell(row[i]));
        if (std::find(cells.begin(), cells.end(), -1L) != cells.end()) {
            if (row[0] == "&nbsp;")
                ++nGroup;
            continue;
        }
        lines[{nGroup, row[0]}] = cells;
    }
    return lines;
}

// The lines whose label or counts differ between the hand statement and the page, written out.
int Differences(const CString& page, const std::map<Line, Cells>& byHand) {
    const std::map<Line, Cells> shown = PageCells(page);
    int nDiffer = 0;
    const auto write = [](const char* pszWhere, const Line& line, const Cells& cells) {
        std::string text;
        for (long n : cells)
            text += " " + std::to_string(n);
        std::fprintf(stderr, "  %s, group %d, %s:%s\n", pszWhere, line.first, line.second.c_str(),
                     text.c_str());
    };
    for (const auto& [line, cells] : byHand) {
        const auto on = shown.find(line);
        if (on == shown.end() || on->second != cells) {
            ++nDiffer;
            write("by hand", line, cells);
            if (on != shown.end())
                write("on the page", line, on->second);
        }
    }
    for (const auto& [line, cells] : shown)
        if (!byHand.count(line)) {
            ++nDiffer;
            write("only on the page", line, cells);
        }
    return nDiffer;
}

// The year's report, its cache tables present or dropped before each run, against the hand
// statement, by turns; the last turn's figures are compared and the run fails when one differs.
void BM_YearAgainstHand(benchmark::State& state) {
    const bool bFromNothing = state.range(0) != 0;
    BenchReport report;
    MakePreset(report.preset, {kSex, kAgeGroup}, 0);
    const CString hand = HandStatement();
    byturns::Side built, byHand;
    long lines = 0;
    std::map<Line, Cells> rows;
    if (!reportbench::BuildAgainstHand(
            state, reportbench::CacheTables{g_sql, bFromNothing}, built,
            [&] { return (lines = Run(report)) >= 0; }, byHand, [&] { return RunHand(hand, &rows); },
            "the report failed"))
        return;
    if (Differences(report.m_html.GetString(), rows) != 0) {
        state.SkipWithError("the report's cells differ from the hand statement's figures");
        return;
    }
    byturns::Report(state, "report", built, "hand", byHand);
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["hand_lines"] = static_cast<double>(rows.size());
}

void BM_MonthsWithTables(benchmark::State& state) {
    Timed(state, {kSex, kAgeGroup}, 1, false);
}
void BM_RowGroups(benchmark::State& state) {
    switch (state.range(0)) {
    case 1:
        Timed(state, {kSex}, 0, false);
        break;
    case 3:
        Timed(state, {kSex, kAgeGroup, kPoint}, 0, false);
        break;
    default:
        Timed(state, {kSex, kAgeGroup, kPoint, kTown, kRiskGroup}, 0, false);
        break;
    }
}

BENCHMARK(BM_YearAgainstHand)
    ->Apply(reportbench::KeptAndFromNothing)
    ->Unit(benchmark::kSecond)
    ->Iterations(2)
    ->UseRealTime();
BENCHMARK(BM_MonthsWithTables)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RowGroups)->Arg(1)->Arg(3)->Arg(5)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

bool SetUp(reportbench::ReportProgram& program) {
    program.app.InitStaticObjects(srgAll); // the registered report fields join the catalogue
    return reportbench::OverBusiestYear(program, g_sql, g_start, g_end);
}

} // namespace

int main(int argc, char** argv) {
    return reportbench::RunReportBenchmarks(argc, argv, "CoverageReportBench.cpp", SetUp);
}
