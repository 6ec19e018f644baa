// The export of an exchange package (command 5191's worker with the register's hooks and data model)
// on the benchmarks' data set: the compound form at level 5 and the XML form, each run with the
// database check it starts with, and that check alone, so its share shows. Counters: the package's
// bytes. BM_ExportPeakMemory runs one compound and one XML export in a fresh process on each of
// three sizes of the data set and records that process's peak resident memory and its growth over
// the memory it had before the export (the goal: the same at every size).
//
// The data sets are the backup benchmark's ("pelmar_benchdata_backup_<percent>", scales 0.1, 0.2
// and 0.4 of the full set), made when missing, on the server of PELMAR_BENCH_MYSQL_SOCKET:
//   PELMAR_BENCH_MYSQL_SOCKET=/path/mysqld.sock build/default/bin/ExchangeExportBench
#include "bench/BenchProgram.h"
#include "bench/RunBenchmarks.h"
#include "bench/RegisterTables.h"
#include "bench/TempFolder.h"
#include "bench/BenchDataSet.h"
#include "dbcore/backup/CSQLExportWizard.h"
#include "dbcore/sqlaccess/CvDBTest.h"
#include "pelmarlib/dbmodel/CxDatabase.h"
#include "platform/base/fs/PathMap.h"
#include "platform/win/test/TestDriver.h"
#include "tandor2/app/Tandor2App.h"
#include "tandor2/database/CxMySQL.h"
#include "tandor2/database/DataDictionary.h"
#include "tandor2/exchange/TandorSQLImportWizardHelper.h"
#include "tests/support/benchdata/BenchData.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// Percent of the full data set (100 000 clients).
constexpr int kSizes[] = {10, 20, 40};
constexpr int kLargest = 40;

std::string g_self;
std::string g_folder;

// Removes the packages of earlier runs; the bytes of the one left, 0 without one.
double PackageBytes(bool bRemove) {
    double bytes = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(g_folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".upz2") == std::string::npos)
            continue;
        bytes += double(entry.file_size());
        if (bRemove)
            std::filesystem::remove(entry.path());
    }
    return bytes;
}

// One export on the application's connection; false with the run's log.
bool RunExport(bool bXML, std::string& log) {
    CTandorSQLImportWizard_Helper helper;
    CSQLExportWizard wizard(&helper);
    ExportSettings& settings = *wizard.GetExportSettings();
    settings.set_BackupFolder(CString(platform::FromNativePath(g_folder)));
    settings.set_OpenFolder(0);
    settings.set_XMLMode(bXML ? 1 : 0);
    settings.set_CompressionLevel(5);
    auto* pProcessor = new CSQLExportWizardProcessor;
    wizard.RegisterPage(pProcessor);
    const bool ok = pProcessor->Process() != 0;
    if (!ok)
        log = pProcessor->GetRunLog().ToUtf8();
    return ok;
}

void BM_Export(benchmark::State& state) {
    auto sql = benchdataset::Open(benchdataset::ShareDatabase(kLargest).c_str());
    CxSQL::SetAppConnection(sql.get());
    bench::LinkRegisterTables();
    double bytes = 0;
    for (auto _ : state) {
        PackageBytes(true);
        std::string log;
        if (!RunExport(state.range(0) != 0, log)) {
            state.SkipWithError(log.c_str());
            break;
        }
        bytes = PackageBytes(false);
    }
    state.counters["bytes"] = bytes;
    PackageBytes(true);
    CxSQL::SetAppConnection(nullptr);
}
BENCHMARK(BM_Export)->ArgName("xml")->Arg(0)->Arg(1)->Iterations(3)->UseRealTime()->Unit(benchmark::kSecond);

// The database check every export starts with.
void BM_ExportCheck(benchmark::State& state) {
    auto sql = benchdataset::Open(benchdataset::ShareDatabase(kLargest).c_str());
    CxSQL::SetAppConnection(sql.get());
    bench::LinkRegisterTables();
    CTandorSQLImportWizard_Helper helper;
    CSQLExportWizard wizard(&helper);
    for (auto _ : state) {
        if (!CSQLTestDB::Process(&wizard, dbtFull)) {
            state.SkipWithError("the database check failed");
            break;
        }
    }
    CxSQL::SetAppConnection(nullptr);
}
BENCHMARK(BM_ExportCheck)->Iterations(3)->UseRealTime()->Unit(benchmark::kSecond);

// A fresh process per size, so that one size's peak does not hide the next one's.
void BM_ExportPeakMemory(benchmark::State& state) {
    const int nPercent = int(state.range(0));
    const std::string command = "'" + g_self + "' --peak " + std::to_string(nPercent) + " '" + g_folder +
                                "' " + std::to_string(state.range(1));
    benchdataset::MeasureChildPeak(state, command, "the export failed");
}
BENCHMARK(BM_ExportPeakMemory)
    ->ArgNames({"percent", "xml"})
    ->ArgsProduct({{kSizes[0], kSizes[1], kSizes[2]}, {0, 1}})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

// The measuring process: "<peak before> <peak after>" in kilobytes on stdout.
int MeasurePeak(int nPercent, bool bXML) {
    auto sql = benchdataset::Open(benchdataset::ShareDatabase(nPercent).c_str());
    CxSQL::SetAppConnection(sql.get());
    bench::LinkRegisterTables();
    const int answer = benchdataset::AnswerPeak([&](std::string& log) { return RunExport(bXML, log); });
    PackageBytes(true);
    return answer;
}

} // namespace

int main(int argc, char** argv) {
    if (!HaveBenchServer())
        return 2;
    bench::Program program;
    int result = 0;
    if (argc == 5 && std::strcmp(argv[1], "--peak") == 0) {
        g_folder = argv[3];
        ::setenv("TANDOR2_EXCHANGE_KEY", (g_folder + "/exchange.key").c_str(), 1);
        return MeasurePeak(std::atoi(argv[2]), std::atoi(argv[4]) != 0);
    }
    const bench::TempFolder folder("exchangeexportbench");
    g_folder = folder.Path();
    // The organisation's key is the benchmark's own, made by the first export.
    ::setenv("TANDOR2_EXCHANGE_KEY", (g_folder + "/exchange.key").c_str(), 1);
    g_self = std::filesystem::read_symlink("/proc/self/exe").string();
    for (int nPercent : kSizes) {
        if (!benchdataset::EnsureShare(nPercent))
            return 1;
    }
    const int benchStatus = bench::RunBenchmarks(argc, argv);
    return result != 0 ? result : benchStatus;
}
