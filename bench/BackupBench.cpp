// The backup on the benchmarks' data set against mysqldump on the same server: the compound-file
// form at levels 0, 5 and 9, the XML and SQL forms, "mysqldump --single-transaction" and
// "mysqldump --single-transaction | gzip", all of the same database in one run. Counters: the
// file's bytes. BM_BackupPeakMemory runs one compound-file and one XML backup in a fresh process on
// each of three sizes of the data set and records that process's peak resident memory and its
// growth over the memory it had before the backup (the goal: the same at every size).
//
// The data sets are made when missing ("pelmar_benchdata_backup_<percent>", scales 0.1, 0.2 and
// 0.4 of the full set; the comparison with mysqldump runs on the largest), on the server of
// PELMAR_BENCH_MYSQL_SOCKET:
//   PELMAR_BENCH_MYSQL_SOCKET=/path/mysqld.sock build/default/bin/BackupBench
#include "bench/BenchDataSet.h"
#include "dbcore/backup/CSQLBackupWizard.h"
#include "pelmarlib/core/CStringVars.h"
#include "platform/base/fs/PathMap.h"
#include "platform/win/test/TestDriver.h"
#include "tandor2/app/Tandor2App.h"
#include "tandor2/database/CxMySQL.h"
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

std::string DatabaseOf(int nPercent) {
    return "pelmar_benchdata_backup_" + std::to_string(nPercent);
}

bool EnsureDataSet(int nPercent) {
    return benchdataset::EnsureDataSet(DatabaseOf(nPercent), nPercent / 100.0, 1000L * nPercent);
}

class BenchWizard : public CSQLBackupBase {
public:
    CString GetWizardTitle() override { return u"bench"; }
    void OnInitPages() override {}
    CString GetBackupPath() override { return CString(platform::FromNativePath(g_folder)); }
    BACKUPMODE OnGetBackupMode() override { return m_mode; }
    CString OnGetFileName() override { return GetBackupPath() + u"\\bench.out"; }
    void OnSetHeader(CStringVars& header) override { header.SetVar(u"DataType", u"Backup"); }
    BackupSettings* GetBackupSettings() override { return &m_settings; }
    BACKUPMODE m_mode = bmCompound;
    BackupSettings m_settings;
};

// One backup on the application's connection; false with the run's log.
bool RunBackup(BACKUPMODE mode, int nLevel, std::string& log) {
    BenchWizard wizard;
    wizard.m_mode = mode;
    wizard.m_settings.set_CompressionLevel(nLevel);
    wizard.m_settings.set_OpenFolder(0);
    auto* pProcessor = new CSQLBackupWizardProcessor;
    wizard.RegisterPage(pProcessor);
    const bool ok = pProcessor->Process() != 0;
    if (!ok)
        log = pProcessor->GetRunLog().ToUtf8();
    return ok;
}

void BM_Backup(benchmark::State& state) {
    auto sql = benchdataset::Open(DatabaseOf(kLargest).c_str());
    CxSQL::SetAppConnection(sql.get());
    const std::string out = g_folder + "/bench.out";
    std::uintmax_t size = 0;
    for (auto _ : state) {
        std::filesystem::remove(out);
        std::string log;
        if (!RunBackup(BACKUPMODE(state.range(0)), int(state.range(1)), log)) {
            state.SkipWithError(log.c_str());
            break;
        }
        size = std::filesystem::file_size(out);
    }
    state.counters["bytes"] = double(size);
    std::filesystem::remove(out);
    CxSQL::SetAppConnection(nullptr);
}
BENCHMARK(BM_Backup)
    ->ArgNames({"mode", "level"})
    ->Args({bmCompound, 0})
    ->Args({bmCompound, 5})
    ->Args({bmCompound, 9})
    ->Args({bmXML, 5})
    ->Args({bmSQLText, 5})
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

void BM_MysqlDump(benchmark::State& state) {
    const std::string out = g_folder + "/dump.sql";
    const std::string command = "mysqldump --single-transaction --socket='" +
                                std::string(BenchServerSocket()) + "' -uroot " + DatabaseOf(kLargest) +
                                (state.range(0) ? " | gzip" : "") + " > '" + out + "'";
    std::uintmax_t size = 0;
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("mysqldump failed");
            break;
        }
        size = std::filesystem::file_size(out);
    }
    state.counters["bytes"] = double(size);
    std::filesystem::remove(out);
}
BENCHMARK(BM_MysqlDump)
    ->ArgName("gzip")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

// A fresh process per size, so that one size's peak does not hide the next one's.
void BM_BackupPeakMemory(benchmark::State& state) {
    const int nPercent = int(state.range(0));
    const std::string command =
        "'" + g_self + "' --peak " + std::to_string(nPercent) + " " + std::to_string(state.range(1));
    std::vector<double> numbers(2);
    for (auto _ : state) {
        if (!benchdataset::ReadChild(state, command, "the backup failed", numbers))
            break;
    }
    benchdataset::SetPeakCounters(state, numbers[0], numbers[1]);
}
BENCHMARK(BM_BackupPeakMemory)
    ->ArgNames({"percent", "mode"})
    ->ArgsProduct({{kSizes[0], kSizes[1], kSizes[2]}, {bmCompound, bmXML}})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

// The measuring process: "<peak before> <peak after>" in kilobytes on stdout.
int MeasurePeak(int nPercent, BACKUPMODE mode) {
    auto sql = benchdataset::Open(DatabaseOf(nPercent).c_str());
    CxSQL::SetAppConnection(sql.get());
    const long before = benchdataset::PeakKB();
    std::string log;
    const bool ok = RunBackup(mode, 5, log);
    const long after = benchdataset::PeakKB();
    CxSQL::SetAppConnection(nullptr);
    if (!ok) {
        std::fprintf(stderr, "%s\n", log.c_str());
        return 1;
    }
    std::printf("%ld %ld\n", before, after);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (BenchServerSocket() == nullptr) {
        std::fprintf(stderr, "set PELMAR_BENCH_MYSQL_SOCKET to the socket of a server\n");
        return 2;
    }
    platform::test::BeginTest(nullptr);
    CTandor2App app;
    char folder[] = "/tmp/backupbench-XXXXXX";
    if (::mkdtemp(folder) == nullptr)
        return 1;
    g_folder = folder;
    int result = 0;
    if (argc == 4 && std::strcmp(argv[1], "--peak") == 0) {
        result = MeasurePeak(std::atoi(argv[2]), BACKUPMODE(std::atoi(argv[3])));
    } else {
        g_self = std::filesystem::read_symlink("/proc/self/exe").string();
        for (int nPercent : kSizes) {
            if (!EnsureDataSet(nPercent))
                return 1;
        }
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    std::filesystem::remove_all(g_folder);
    return result;
}
