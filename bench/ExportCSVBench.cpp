// The CSV export for analysis programs (command 6713) on the benchmarks' data set at three sizes:
// 10 % and 40 % of the full set and the full set (100 000 clients, 1 000 000 visit lines; goal: under
// 60 s). Each export runs in a fresh process, so that its peak resident memory is the export's own;
// the growth over the memory before the export is the figure that should stay the same at every size
// (the summed visits are read in pages of 100 000 rows). Counters: the bytes written.
//
// The data sets are made when missing ("pelmar_benchdata_csv_<percent>"; the full one is
// "pelmar_benchdata", which RestoreBench also reads), with the sample deployment's configuration
// giving the material groups, on the server of PELMAR_BENCH_MYSQL_SOCKET:
//   PELMAR_BENCH_MYSQL_SOCKET=/path/mysqld.sock build/default/bin/ExportCSVBench
#include "bench/BenchProgram.h"
#include "bench/RunBenchmarks.h"
#include "bench/RegisterTables.h"
#include "bench/TempFolder.h"
#include "bench/BenchDataSet.h"
#include "pelmarlib/core/TextFile.h"
#include "pelmarlib/dbmodel/CxDatabase.h"
#include "platform/base/fs/PathMap.h"
#include "platform/win/shell/Shell.h"
#include "platform/win/test/TestDriver.h"
#include "tandor2/app/Tandor2App.h"
#include "tandor2/database/DataDictionary.h"
#include "tandor2/exchange/CExportCSV.h"
#include "tandor2/shell/TNConfiguration.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

constexpr int kSizes[] = {10, 40, 100};

std::string g_self, g_folder;

std::string DatabaseOf(int nPercent) {
    return nPercent == 100 ? std::string("pelmar_benchdata")
                           : "pelmar_benchdata_csv_" + std::to_string(nPercent);
}

void BM_ExportCSV(benchmark::State& state) {
    const std::string command =
        "'" + g_self + "' --export " + std::to_string(state.range(0)) + " '" + g_folder + "'";
    std::vector<double> numbers(4);
    for (auto _ : state) {
        if (!benchdataset::ReadChild(state, command, "the export failed", numbers))
            break;
        state.SetIterationTime(numbers[0]);
    }
    state.counters["bytes"] = numbers[1];
    benchdataset::SetPeakCounters(state, numbers[2], numbers[3]);
}
BENCHMARK(BM_ExportCSV)
    ->ArgName("percent")
    ->Arg(kSizes[0])
    ->Arg(kSizes[1])
    ->Arg(kSizes[2])
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// The sample deployment's lists, as the program holds them once its configuration is loaded.
xTNConfiguration g_config;

int Export(CTandor2App& app, int nPercent) {
    CString text;
    if (!LoadXML(CString(platform::FromNativePath(benchdata::DefaultConfigPath()).c_str()), text) ||
        !g_config.ParseConfig(text, u"") || g_config.GetCurrentConfigLanguage() == nullptr) {
        std::fprintf(stderr, "the sample configuration does not read\n");
        return 1;
    }
    SetLanguageListSource(
        [](LPCTSTR pszTag) { return g_config.GetCurrentConfigLanguage()->FindList(pszTag); });
    platform::SetShellHandler([](const CString&, const CString&, const CString&) { return true; });
    auto sql = benchdataset::Open(DatabaseOf(nPercent).c_str());
    CxSQL::SetAppConnection(sql.get());
    bench::LinkRegisterTables();
    const long before = benchdataset::PeakKB();
    const auto start = std::chrono::steady_clock::now();
    CExportCSV wizard;
    const int nResult = wizard.Process();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long after = benchdataset::PeakKB();
    // The material groups' table goes while its connection is there.
    app.TemporaryTables().RemoveTemporaryTables();
    CxSQL::SetAppConnection(nullptr);
    std::string folder;
    double bytes = 0;
    if (platform::ToNativePath(wizard.GetFolder(), folder)) {
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            bytes += double(entry.file_size());
        std::filesystem::remove_all(folder);
    }
    if (nResult != 1) {
        std::fprintf(stderr, "the export failed\n");
        return 1;
    }
    std::printf("%f %.0f %ld %ld\n", seconds, bytes, before, after);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (!HaveBenchServer())
        return 2;
    bench::Program program;
    CTandor2App& app = program.app;
    if (argc == 4 && std::strcmp(argv[1], "--export") == 0) {
        // The export's folder goes under the benchmark's own temporary folder.
        ::setenv("TMPDIR", argv[3], 1);
        return Export(app, std::atoi(argv[2]));
    }
    const bench::TempFolder folder("exportcsvbench");
    g_folder = folder.Path();
    g_self = std::filesystem::read_symlink("/proc/self/exe").string();
    for (int nPercent : kSizes)
        if (!benchdataset::EnsureShare(DatabaseOf(nPercent), nPercent))
            return 1;
    const int benchStatus = bench::RunBenchmarks(argc, argv);
    return benchStatus;
}
