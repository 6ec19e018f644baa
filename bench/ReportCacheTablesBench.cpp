// The report cache tables on the benchmarks' data set: the summary of visits and trainings with the
// global identities and client periods it reads, built from nothing, and a later report run that
// finds them on the server.
//
// It needs a server. Start the test server and point the benchmark at its socket:
//   D=$(mktemp -d) && bash scripts/testdb start $D
//   PELMAR_BENCH_MYSQL_SOCKET=$D/mysqld.sock build/default/bin/ReportCacheTablesBench
//   bash scripts/testdb stop $D
// (PELMAR_TEST_MYSQL_SOCKET is read when the first is not set.) It makes the data set in a database
// of its own (PELMAR_BENCH_SCALE, default 1: the full set; 0.01 for a quick run) and drops it at the
// end.
#include "bench/BenchServer.h"
#include "dbcore/connect/SQLConnect.h"
#include "pelmarlib/dbmodel/CCacheTablesClear.h"
#include "pelmarlib/dbmodel/CxDatabase.h"
#include "pelmarlib/dbmodel/SafeSQL.h"
#include "tandor2/app/Tandor2App.h"
#include "tandor2/database/CacheTables.h"
#include "tandor2/database/CxMySQL.h"
#include "tandor2/database/DataDictionary.h"
#include "tests/support/benchdata/BenchData.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

const CxOleDateTime kStart(COleDateTime(2024, 1, 1, 0, 0, 0));
const CxOleDateTime kEnd(COleDateTime(2024, 12, 31, 0, 0, 0));

std::unique_ptr<CxMySQL> g_sql;

CString DatabaseName() {
    static const CString name = CString::FromUtf8("pelmar_cachebench_" + std::to_string(getpid()));
    return name;
}

long long SummaryRows() {
    CxResult rows = g_sql->Query(u"SELECT COUNT(*) FROM _cache_svodnyi");
    return rows.isValid() && rows.FetchRow(0) ? rows.LFieldValue(LONG{0}) : -1;
}

bool Build() {
    sqlTable cache(kStart, kEnd, g_sql.get());
    try {
        cache.BuildSvodnyi();
        return true;
    } catch (const CString& text) {
        std::fprintf(stderr, "the build failed: %s\n", text.ToUtf8().c_str());
        return false;
    }
}

void BM_SummaryFromNothing(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        RemoveCacheTables(g_sql.get());
        state.ResumeTiming();
        if (!Build()) {
            state.SkipWithError("the build failed");
            return;
        }
    }
    state.counters["rows"] = static_cast<double>(SummaryRows());
}

// A later report run: a new object, every table found on the server.
void BM_SummaryFound(benchmark::State& state) {
    if (!Build()) {
        state.SkipWithError("the build failed");
        return;
    }
    for (auto _ : state)
        Build();
}

BENCHMARK(BM_SummaryFromNothing)->Unit(benchmark::kSecond)->Iterations(2);
BENCHMARK(BM_SummaryFound)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (BenchServerSocket() == nullptr) {
        std::fprintf(stderr, "set PELMAR_BENCH_MYSQL_SOCKET to the socket of a server (see the top of "
                             "ReportCacheTablesBench.cpp)\n");
        return 2;
    }
    CTandor2App app;
    g_sql = std::make_unique<CxMySQL>();
    CMySQLConnectSettings settings;
    settings.m_Server = u"localhost";
    settings.m_User = u"root";
    settings.m_Socket = CString::FromUtf8(BenchServerSocket());
    if (!g_sql->Connect(&settings)) {
        std::fprintf(stderr, "cannot connect: %s\n", g_sql->GetSqlErrorString().ToUtf8().c_str());
        return 1;
    }
    // The program's base connection, on which the register's start-up watches for changes; lent,
    // as the benchmark keeps it.
    g_pBaseSQLConnection.m_pObj = g_sql.get();
    benchdata::Options options;
    options.database = DatabaseName();
    if (const char* scale = std::getenv("PELMAR_BENCH_SCALE"))
        options.scale = std::strtod(scale, nullptr);
    options.verbose = true;
    benchdata::Report report;
    std::string error;
    if (!benchdata::MakeBenchData(*g_sql, options, report, error)) {
        std::fprintf(stderr, "the data set could not be made: %s\n", error.c_str());
        g_pBaseSQLConnection.m_pObj = nullptr;
        return 1;
    }
    std::fprintf(stderr, "data set made in %.1f s\n", report.seconds);
    g_sql->Query(u"USE " + QuoteSQLName(DatabaseName()));
    CxSQL::SetAppConnection(g_sql.get());
    if (g_pTableClientData == nullptr) {
        if (g_pDatabase == nullptr)
            g_pDatabase = new CxDatabase;
        g_SelfTablesTandor.CreateTables();
        g_SelfTablesTandor.LinkTables();
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    CxSQL::SetAppConnection(nullptr);
    g_sql->Query(u"DROP DATABASE IF EXISTS " + QuoteSQLName(DatabaseName()));
    g_pBaseSQLConnection.m_pObj = nullptr;
    return 0;
}
