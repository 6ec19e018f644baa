// The statement checksum and the register's thirteen consistency tests on the benchmarks' data set
// (50 000 statements with 1 000 000 visit lines): BuildCRC over every statement without a checksum
// (aim: under 30 s, with the client's peak memory), then all thirteen tests over the set, which
// holds no faults (aim: under 30 s).
//
// It needs a server. Start the test server and point the benchmark at its socket:
//   D=$(mktemp -d) && bash scripts/testdb start $D
//   PELMAR_BENCH_MYSQL_SOCKET=$D/mysqld.sock build/default/bin/DatabaseTestsBench
//   bash scripts/testdb stop $D
// (PELMAR_TEST_MYSQL_SOCKET is read when the first is not set.) The data set is made in a database
// of the benchmark's own (PELMAR_BENCH_SCALE, default 1, scales it) and dropped at the end.
#include "bench/RegisterTables.h"
#include "bench/RunBenchmarks.h"
#include "bench/BenchDataSet.h"
#include "dbcore/sqlaccess/CvDBTest.h"
#include "pelmarlib/dbmodel/SafeSQL.h"
#include "tandor2/app/Tandor2App.h"
#include "tandor2/database/CxMySQL.h"
#include "tandor2/database/DataDictionary.h"
#include "tandor2/database/StatementChecksum.h"
#include "tests/support/benchdata/BenchData.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

CString DatabaseName() {
    static const CString name = CString::FromUtf8("pelmar_dbtestsbench_" + std::to_string(getpid()));
    return name;
}

std::unique_ptr<CxMySQL> g_sql;

void Must(const CString& statement) {
    if (!g_sql->Query(statement).isValid()) {
        std::fprintf(stderr, "failed: %s: %s\n", statement.Left(200).ToUtf8().c_str(),
                     g_sql->GetSqlErrorString().ToUtf8().c_str());
        std::exit(1);
    }
}

// The process's memory in kB as /proc tells it ("VmHWM" the peak, "VmRSS" now).
long MemoryKB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::strtol(line.c_str() + key.size(), nullptr, 10);
    return -1;
}

// Starts the peak over from the present size.
void ResetPeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

void BM_BuildCRC(benchmark::State& state) {
    long peakGrowth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Must(u"UPDATE dailyreport SET nCrc=NULL");
        ResetPeakMemory();
        const long before = MemoryKB("VmRSS");
        state.ResumeTiming();
        if (BuildCRC(nullptr, TRUE) != 1) {
            state.SkipWithError("BuildCRC failed");
            return;
        }
        peakGrowth = std::max(peakGrowth, MemoryKB("VmHWM") - before);
    }
    CxResult count = g_sql->Query(u"SELECT COUNT(*) FROM dailyreport");
    count.FetchRow(-1);
    state.counters["statements"] = static_cast<double>(count.LFieldValue(LONG(0)));
    state.counters["peak_growth_kB"] = static_cast<double>(peakGrowth);
    state.counters["peak_kB"] = static_cast<double>(MemoryKB("VmHWM"));
}
BENCHMARK(BM_BuildCRC)->Unit(benchmark::kSecond)->Iterations(2);

// The thirteen tests in the wizard's order, without a window: no progress and no log.
void BM_AllConsistencyTests(benchmark::State& state) {
    for (auto _ : state) {
        CvSR_ObjectContainerGarbage scope(vsrgDatabaseChecks);
        CvArray<CvBaseClass*>& objects = scope;
        std::vector<CvDBTest*> tests;
        for (INT_PTR i = 0; i < objects.GetSize(); ++i)
            if (auto* pTest = static_cast<CvDBTest*>(::GetvBaseClass(objects[i], vidDBTest)))
                tests.push_back(pTest);
        std::stable_sort(tests.begin(), tests.end(), [](CvDBTest* a, CvDBTest* b) {
            return static_cast<CvArrayExt*>(a->GetvBaseClass(vidDBTestOrder))->GetOrderKey() <
                   static_cast<CvArrayExt*>(b->GetvBaseClass(vidDBTestOrder))->GetOrderKey();
        });
        if (tests.size() != 13) {
            state.SkipWithError("not thirteen tests");
            return;
        }
        for (CvDBTest* pTest : tests) {
            pTest->Init(nullptr, g_sql.get());
            if (pTest->FullTest() == 0) {
                state.SkipWithError(("failed: " + pTest->GetTestName().ToUtf8()).c_str());
                return;
            }
        }
    }
}
BENCHMARK(BM_AllConsistencyTests)->Unit(benchmark::kSecond)->Iterations(2);

} // namespace

int main(int argc, char** argv) {
    if (!HaveBenchServer("DatabaseTestsBench.cpp"))
        return 2;
    CTandor2App app;
    g_sql = benchdataset::Open("");
    benchdata::Options options;
    options.database = DatabaseName();
    if (const char* scale = std::getenv("PELMAR_BENCH_SCALE"))
        options.scale = std::strtod(scale, nullptr);
    if (!benchdataset::MakeDataSet(*g_sql, options))
        return 1;
    g_sql->SelectDatabase(DatabaseName());
    CxSQL::SetAppConnection(g_sql.get());
    bench::LinkRegisterTables();

    const int benchStatus = bench::RunBenchmarks(argc, argv);

    CxSQL::SetAppConnection(nullptr);
    g_sql->Query(u"DROP DATABASE IF EXISTS " + QuoteSQLName(DatabaseName()));
    return benchStatus;
}
