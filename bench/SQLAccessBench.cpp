// The database library's SQL services on a real server: a row-cache hit and miss, a repeated
// temporary-table registration, and the time to the first page of 700 rows of a 100 000-row
// table through a background query.
//
// It needs a server. Start the test server and point the benchmark at its socket:
//   D=$(mktemp -d) && bash scripts/testdb start $D
//   PELMAR_BENCH_MYSQL_SOCKET=$D/mysqld.sock build/default/bin/SQLAccessBench
//   bash scripts/testdb stop $D
// (PELMAR_TEST_MYSQL_SOCKET is read when the first is not set.) The benchmark makes a database of
// its own and drops it at the end.
#include "bench/BenchDataSet.h"
#include "bench/RunBenchmarks.h"
#include "bench/BenchTable.h"
#include "dbcore/sqlaccess/CCacheClear.h"
#include "dbcore/sqlaccess/CxSQLBg.h"
#include "dbcore/sqlaccess/CxSQLTempTable.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/dbmodel/CxDatabase.h"
#include "tandor2/database/CxMySQL.h"

#include <benchmark/benchmark.h>
#include <mysql.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

namespace {

constexpr int kRows = 100000;
constexpr int kPage = 700;

std::string DatabaseName() {
    static const std::string name = "pelmar_sqlbench_" + std::to_string(getpid());
    return name;
}

using benchdataset::Must;
using benchdataset::Open;

CxMySQL* g_main = nullptr;
CxMySQL* g_background = nullptr;
BenchTable* g_rows = nullptr;

void BM_CachedRecord_Hit(benchmark::State& state) {
    CCacheClear::Instance().ClearAll();
    GetCachedRecord(g_rows, 1, u"SELECT * FROM %s WHERE ROWID=%d");
    for (auto _ : state) {
        CxResult row = GetCachedRecord(g_rows, 1, u"SELECT * FROM %s WHERE ROWID=%d");
        benchmark::DoNotOptimize(row.GetResult());
    }
}

void BM_CachedRecord_Miss(benchmark::State& state) {
    CCacheClear::Instance().ClearAll();
    LONG key = 1;
    for (auto _ : state) {
        // A new key each time: every call goes to the server.
        CxResult row = GetCachedRecord(g_rows, key, u"SELECT * FROM %s WHERE ROWID=%d");
        benchmark::DoNotOptimize(row.GetResult());
        key = key % kRows + 1;
        if (key == 1)
            CCacheClear::Instance().ClearAll();
    }
}

void BM_RegisterTemporaryTable_Repeat(benchmark::State& state) {
    CSQLWinAppExt registry;
    const CString script =
        u"$$$!CREATE TEMPORARY TABLE $$$ AS SELECT ROWID, nGroupID FROM benchrows WHERE ROWID<100@\n"
        u"!CREATE INDEX i_$$$ ON $$$ (nGroupID)";
    if (registry.RegisterTemporaryTable(script).IsEmpty())
        std::exit(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(registry.RegisterTemporaryTable(script));
}

void BM_Background_FirstPage(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming(); // starting and stopping the worker is not part of the wait
        auto bg = std::make_unique<CxSQLBg>();
        state.ResumeTiming();
        bg->SQLBgExec(u"SELECT ROWID, nGroupID, cName FROM benchrows ORDER BY ROWID LIMIT 0,700", 1);
        for (;;) {
            BOOL notFound = FALSE;
            bg->Lock();
            CxResult* pResult = bg->SQLBgGetResult(1, notFound);
            const LONG nRows = pResult != nullptr ? pResult->RowsCount() : -1;
            bg->Unlock();
            if (nRows == kPage)
                break;
            if (nRows >= 0)
                std::exit(1);
            std::this_thread::yield();
        }
        state.PauseTiming();
        bg.reset();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_CachedRecord_Hit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CachedRecord_Miss)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RegisterTemporaryTable_Repeat)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Background_FirstPage)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

int main(int argc, char** argv) {
    if (!HaveBenchServer("SQLAccessBench.cpp"))
        return 2;
    CPelmarApp app;
    {
        auto admin = Open("");
        Must(*admin, CString::FromUtf8("CREATE DATABASE `" + DatabaseName() + "` CHARACTER SET utf8"));
    }
    auto main = Open(DatabaseName().c_str());
    auto background = Open(DatabaseName().c_str());
    g_main = main.get();
    g_background = background.get();
    Must(*main,
         u"CREATE TABLE benchrows (ROWID INT AUTO_INCREMENT PRIMARY KEY, nGroupID INT, cName VARCHAR(40))");
    for (int start = 0; start < kRows; start += 1000) {
        CString insert = u"INSERT INTO benchrows (nGroupID, cName) VALUES ";
        for (int i = start; i < start + 1000; ++i) {
            CString group;
            group.Format(u"%s(%d,'Клиент %d')", i == start ? u"" : u",", i % 100, i);
            insert += group;
        }
        Must(*main, insert);
    }
    CxSQL::SetAppConnection(main.get());
    SetBackgroundSQL(background.get());
    g_pDatabase = new CxDatabase;
    g_rows = new BenchTable(u"benchrows", u"Rows", u"benchrows");

    const int benchStatus = bench::RunBenchmarks(argc, argv);

    CCacheClear::Instance().ClearAll();
    SetBackgroundSQL(nullptr);
    CxSQL::SetAppConnection(nullptr);
    delete g_rows;
    g_pDatabase = nullptr;
    Must(*main, CString::FromUtf8("DROP DATABASE `" + DatabaseName() + "`"));
    return benchStatus;
}
