#pragma once
// What the report benchmarks share: the program with the sample deployment's configuration, whose
// lists the data set's ids come from, over the data set as its connection; the period and the
// service points the reports are built for; the build against its hand statement by turns; and the
// page's cells read back for the checks.

#include "bench/BenchDataSet.h"
#include "bench/BenchServer.h"
#include "bench/ByTurns.h"
#include "bench/RegisterTables.h"
#include "bench/RunBenchmarks.h"
#include "dbcore/connect/SQLConnect.h"
#include "pelmarlib/core/CxOleDateTime.h"
#include "pelmarlib/dbmodel/CCacheTablesClear.h"
#include "pelmarlib/dbmodel/CxDatabase.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "tandor2/app/Tandor2App.h"
#include "tandor2/database/DataDictionary.h"
#include "tandor2/orgs/CPoshList.h"
#include "tandor2/shell/TNConfiguration.h"
#include "tests/support/benchdata/BenchData.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace reportbench {

class SampleConfigApp : public CTandor2App {
public:
    xCfgBase2* OnCreateConfigObject() override {
        auto* pConfig = new xTNConfiguration;
        FILE* file = std::fopen(benchdata::DefaultConfigPath().c_str(), "rb");
        std::string text;
        if (file != nullptr) {
            char buffer[65536];
            for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
                text.append(buffer, n);
            std::fclose(file);
        }
        if (!pConfig->ParseConfig(CString::FromUtf8(text), u""))
            std::fprintf(stderr, "the sample configuration does not parse\n");
        return pConfig;
    }
};

// The data set's connection as the program's, with the register's tables linked; the by-turns
// CPU times count the server's too.
inline void UseAsProgramConnection(CxSQL* pSQL) {
    benchdataset::CountServerCPU(*pSQL);
    g_pBaseSQLConnection.m_pObj = pSQL;
    CxSQL::SetAppConnection(pSQL);
    bench::LinkRegisterTables();
}

// The report benchmarks' program: the sample configuration's application over the data set (made
// when missing) as its connection. When it goes, the cache tables the reports made are dropped and
// the connection is let go. Status() is main's answer when it could not be made: 2 for no server
// (pszFile, the benchmark's source, is named), 1 for no data set; 0 when it is ready.
class ReportProgram {
public:
    explicit ReportProgram(const char* pszFile) {
        if (!HaveBenchServer(pszFile)) {
            m_nStatus = 2;
            return;
        }
        app.EmptyConfig();
        if (!benchdataset::EnsureDataSet(100000)) {
            m_nStatus = 1;
            return;
        }
        m_sql = benchdataset::Open(benchdataset::DatabaseName().c_str());
        UseAsProgramConnection(m_sql.get());
    }
    ~ReportProgram() {
        if (m_sql == nullptr)
            return;
        RemoveCacheTables(m_sql.get());
        CxSQL::SetAppConnection(nullptr);
        g_pBaseSQLConnection.m_pObj = nullptr;
    }
    ReportProgram(const ReportProgram&) = delete;
    ReportProgram& operator=(const ReportProgram&) = delete;

    int Status() const { return m_nStatus; }
    CxMySQL* SQL() const { return m_sql.get(); }

    SampleConfigApp app;

private:
    int m_nStatus = 0;
    std::unique_ptr<CxMySQL> m_sql;
};

// main() of a report benchmark: the program, the benchmark's own set-up over it (false: the run
// ends with 1), then the benchmarks the command line names.
template <typename SetUp> int RunReportBenchmarks(int argc, char** argv, const char* pszFile, SetUp&& setUp) {
    ReportProgram program(pszFile);
    if (program.Status() != 0)
        return program.Status();
    if (!setUp(program))
        return 1;
    const int benchStatus = bench::RunBenchmarks(argc, argv);
    return benchStatus;
}

// The year with the most statements (2024 when there are none) as the period from its first day
// to its last; answers the year.
inline int TakeBusiestYear(CxSQL* pSQL, CxOleDateTime& start, CxOleDateTime& end) {
    CxResult year =
        pSQL->Query(u"SELECT YEAR(dDate) AS y FROM dailyreport GROUP BY y ORDER BY COUNT(*) DESC LIMIT 1");
    const int y = year.isValid() && year.FetchRow(0) ? static_cast<int>(year.LFieldValue(LONG{0})) : 2024;
    start = CxOleDateTime(y, 1, 1, 0, 0, 0);
    end = CxOleDateTime(y, 12, 31, 0, 0, 0);
    return y;
}

// Every service point chosen, where the reports read the choice; answers how many.
inline int ChooseEveryPoint(CxSQL* pSQL) {
    CxMap<LONG, CString>* pChosen = GetSelectedPOSH();
    if (pChosen == nullptr)
        return 0;
    CxResult points = pSQL->Query(u"SELECT ROWID,cString FROM dir WHERE nDirType=1 AND NOT bIsFolder");
    while (points.isValid() && points.FetchRow(-1))
        pChosen->AddElement(points.LFieldValue(LONG{0}))->value = points.SFieldValue(LONG{1});
    return static_cast<int>(pChosen->GetCount());
}

// PELMAR_BENCH_PAGE_OUT=file keeps the page, so that the pages of two builds can be compared.
inline void KeepPage(const CString& page) {
    const char* pszOut = std::getenv("PELMAR_BENCH_PAGE_OUT");
    if (pszOut == nullptr)
        return;
    if (FILE* out = std::fopen(pszOut, "wb")) {
        const std::string text = page.ToUtf8();
        std::fwrite(text.data(), 1, text.size(), out);
        std::fclose(out);
    }
}

// A report's set-up over the busiest year with every service point chosen, both written: the
// program's connection into pSQL, the year's first and last day into start and end.
inline bool OverBusiestYear(ReportProgram& program, CxMySQL*& pSQL, CxOleDateTime& start,
                            CxOleDateTime& end) {
    pSQL = program.SQL();
    const int y = TakeBusiestYear(pSQL, start, end);
    std::fprintf(stderr, "year %d, %d points\n", y, ChooseEveryPoint(pSQL));
    return true;
}

// main() of a report benchmark over the busiest year with every service point chosen.
inline int RunOverBusiestYear(int argc, char** argv, const char* pszFile, CxMySQL*& pSQL,
                              CxOleDateTime& start, CxOleDateTime& end) {
    return RunReportBenchmarks(argc, argv, pszFile, [&](ReportProgram& program) {
        return OverBusiestYear(program, pSQL, start, end);
    });
}

// The rows of the page's tables, each as its cells' texts with the tags dropped.
inline std::vector<std::vector<std::string>> TableRows(const std::string& html) {
    std::vector<std::vector<std::string>> rows;
    for (size_t tr = html.find("<tr"); tr != std::string::npos; tr = html.find("<tr", tr + 3)) {
        const size_t end = html.find("</tr>", tr);
        const std::string row = html.substr(tr, end == std::string::npos ? std::string::npos : end - tr);
        std::vector<std::string> cells;
        for (size_t td = row.find("<td"); td != std::string::npos; td = row.find("<td", td + 3)) {
            const size_t open = row.find('>', td), close = row.find("</td>", td);
            std::string text;
            bool bTag = false;
            for (size_t i = open + 1; i < row.size() && i < close; ++i) {
                if (row[i] == '<')
                    bTag = true;
                else if (row[i] == '>')
                    bTag = false;
                else if (!bTag)
                    text += row[i];
            }
            cells.push_back(text);
        }
        rows.push_back(cells);
    }
    return rows;
}

// A count cell's value: "&nbsp;" (an empty count) is 0; -1 for a cell that is no count.
inline long CountCell(const std::string& cell) {
    if (cell == "&nbsp;")
        return 0;
    if (cell.empty() || cell.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::strtol(cell.c_str(), nullptr, 10);
}

// The titles the pages give the register's codes, as the sample configuration and the enumerations
// name them: the reference statements' keys become the page's labels through these.
inline std::string SexTitle(long nSex) {
    switch (nSex) {
    case 1:
        return "Мужской";
    case 2:
        return "Женский";
    case 3:
        return "Трансгендер";
    case 8:
        return "Ребенок";
    case 9:
        return "Неизвестно";
    default:
        return "sex " + std::to_string(nSex);
    }
}

// An age group by its place among the configuration's bounds (15, 20, 25, 30, 40, 50), as
// INTERVAL(age,15,20,25,30,40,50) gives it; unknownTitle for no birth year (-1).
inline std::string AgeGroupTitle(long nPlace, const std::string& unknownTitle) {
    static const char* const kAges[] = {"0-14", "15-19", "20-24", "25-29", "30-39", "40-49", "50 и старше"};
    return nPlace >= 0 && nPlace < 7 ? kAges[nPlace] : unknownTitle;
}

inline std::string RiskGroupTitle(long nGroup) {
    switch (nGroup) {
    case 1:
        return "Потребители инъекционных наркотиков";
    case 2:
        return "Половые партнёры ПИН";
    case 4:
        return "Члены семей ПИН";
    case 8:
        return "Дети и подростки из групп риска";
    case 16:
        return "Секс-работники";
    case 32:
        return "Мужчины, практикующие секс с мужчинами";
    case 64:
        return "Люди, живущие с ВИЧ";
    default:
        return "group " + std::to_string(nGroup);
    }
}

// A turn from nothing: every cache table dropped first, outside the timed part.
inline void DropCacheTablesUntimed(benchmark::State& state, CxSQL* pSQL) {
    state.PauseTiming();
    RemoveCacheTables(pSQL);
    state.ResumeTiming();
}

// A report benchmark's two runs: its cache tables kept (from_nothing 0) and dropped (1).
inline void KeptAndFromNothing(benchmark::internal::Benchmark* b) {
    b->ArgName("from_nothing")->Arg(0)->Arg(1);
}

// The cache tables a report makes over pSQL: kept from turn to turn (a first build, untimed, makes
// them) or, from nothing, every one dropped untimed before each turn.
struct CacheTables {
    CxSQL* pSQL;
    bool bFromNothing;
};

// The build against the hand statement by turns over the state's iterations, with the report's
// cache tables as asked (pTables; null for a report that makes none). False, the run skipped with
// the side that failed, once one fails (pszBuildFailed names the build's).
template <typename Build, typename Hand>
bool BuildAgainstHand(benchmark::State& state, const CacheTables* pTables, byturns::Side& built,
                      Build&& build, byturns::Side& byHand, Hand&& hand,
                      const char* pszBuildFailed = "the build failed") {
    if (pTables != nullptr && !pTables->bFromNothing && !build()) {
        state.SkipWithError(pszBuildFailed);
        return false;
    }
    int nTurn = 0;
    bool bBuilt = true;
    for (auto _ : state) {
        if (pTables != nullptr && pTables->bFromNothing)
            DropCacheTablesUntimed(state, pTables->pSQL);
        if (!byturns::Turn(
                nTurn++, built, [&] { return bBuilt = build(); }, byHand, hand)) {
            state.SkipWithError(bBuilt ? "the hand statement failed" : pszBuildFailed);
            return false;
        }
    }
    return true;
}

template <typename Build, typename Hand>
bool BuildAgainstHand(benchmark::State& state, const CacheTables& tables, byturns::Side& built, Build&& build,
                      byturns::Side& byHand, Hand&& hand, const char* pszBuildFailed = "the build failed") {
    return BuildAgainstHand(state, &tables, built, build, byHand, hand, pszBuildFailed);
}

} // namespace reportbench
