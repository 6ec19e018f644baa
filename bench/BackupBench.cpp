// The backup on the benchmarks' full data set against mysqldump of the same database on the same
// server. BM_Backup_ByTurns runs one form (the compound file at levels 0, 5 and 9, the XML and the
// SQL form) and "mysqldump --single-transaction" by turns, the first side changing every turn, and
// gives each side's wall and CPU time (the client's: every thread, and mysqldump as a child) and
// the backup's time over the dump's (the goal for the compound file at level 5: at most 1). Counters
// also give the file's bytes and the dump's, and the file's bytes over the same turn's dump through
// gzip (size_ratio; the goal: at most 1); the last turn's file is restored into a scratch database
// and every live table's rows and checksum are checked against the source's. BM_MysqlDump gives the bytes of
// the dump and of "mysqldump --single-transaction | gzip". PELMAR_BENCH_KEEP_FOLDER names a folder that keeps
// the last file of each form, for comparing the bytes of two builds. BM_BackupPeakMemory runs one
// compound-file and one XML backup in a fresh process on each of three sizes of the data set and records that
// process's peak resident memory and its growth over the memory it had before the backup (the goal: the same
// at every size).
//
// The full data set is the benchmarks' shared one (PELMAR_BENCH_DATABASE, made when missing); the
// peak-memory sizes are "pelmar_benchdata_backup_<percent>", scales 0.1, 0.2 and 0.4, made when
// that benchmark first needs them. On the server of PELMAR_BENCH_MYSQL_SOCKET:
//   PELMAR_BENCH_MYSQL_SOCKET=/path/mysqld.sock build/default/bin/BackupBench
#include "bench/BenchProgram.h"
#include "bench/RunBenchmarks.h"
#include "bench/TempFolder.h"
#include "bench/BenchBackup.h"
#include "bench/BenchDataSet.h"
#include "bench/ByTurns.h"
#include "dbcore/backup/CSQLBackupWizard.h"
#include "dbcore/backup/CSQLRestoreWizard.h"
#include "dbcore/backup/CSQLRestoreWizardProcessor.h"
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
constexpr LONG kFullClients = 100000;

std::string g_self;
std::string g_folder;

// One backup on the application's connection; false with the run's log.
bool RunBackup(BACKUPMODE mode, int nLevel, std::string& log) {
    bench::BackupWizard wizard(g_folder, mode, u"bench.out");
    wizard.m_settings.set_CompressionLevel(nLevel);
    auto* pProcessor = new CSQLBackupWizardProcessor;
    wizard.RegisterPage(pProcessor);
    const bool ok = pProcessor->Process() != 0;
    if (!ok)
        log = pProcessor->GetRunLog().ToUtf8();
    return ok;
}

std::string DumpCommand(bool bGzip, const std::string& out) {
    return "mysqldump --single-transaction --socket='" + std::string(BenchServerSocket()) + "' -uroot '" +
           benchdataset::DatabaseName() + "'" + (bGzip ? " | gzip" : "") + " > '" + out + "'";
}

// The file restored into a scratch database (as the program restores it) and its live tables
// against the source's; false when one differs or the restore failed.
bool RestoredAsSource(const std::string& file, const benchdataset::TableSums& source) {
    const std::string scratch = benchdataset::DatabaseName() + "_backupcheck";
    auto admin = benchdataset::Open("");
    benchdataset::Must(*admin, CString::FromUtf8("DROP DATABASE IF EXISTS `" + scratch + "`"));
    benchdataset::Must(*admin, CString::FromUtf8("CREATE DATABASE `" + scratch + "`"));
    bool ok;
    {
        auto target = benchdataset::Open(scratch.c_str());
        CxSQL* pPrevious = CxSQL::GetAppConnection();
        CxSQL::SetAppConnection(target.get());
        CSQLRestoreWizard::SetRestartFunction([] {});
        CSQLRestoreWizard wizard;
        auto* pProcessor = new CSQLRestoreWizardProcessor;
        wizard.AddConverter(pProcessor, 1);
        wizard.SetVar(u"filename", CString(platform::FromNativePath(file)));
        ok = pProcessor->Process() != 0;
        if (!ok)
            std::fprintf(stderr, "the restore failed: %s\n", pProcessor->GetRunLog().ToUtf8().c_str());
        CxSQL::SetAppConnection(pPrevious);
    }
    ok = ok && benchdataset::CompareTableSums("restored", benchdataset::LiveTableSums(*admin, scratch),
                                              source) == 0;
    admin->Query(CString::FromUtf8("DROP DATABASE IF EXISTS `" + scratch + "`"));
    return ok;
}

// Each turn also gzips the dump it made (untimed), so the file's bytes are set against
// "mysqldump | gzip" of the same turn (size_ratio, the goal: at most 1); the last turn's file is
// restored and checked against the source.
void BM_Backup_ByTurns(benchmark::State& state) {
    auto sql = benchdataset::Open(benchdataset::DatabaseName().c_str());
    CxSQL::SetAppConnection(sql.get());
    const std::string out = g_folder + "/bench.out";
    const std::string dump = g_folder + "/dump.sql";
    const std::string command = DumpCommand(false, dump);
    const std::string gzip = "gzip -c '" + dump + "' > '" + dump + ".gz'";
    byturns::Side backup, mysqldump;
    std::string log;
    int nTurn = 0;
    double bytes = 0, gzipBytes = 0;
    for (auto _ : state) {
        const bool ok = byturns::Turn(
            nTurn++, backup,
            [&] {
                std::filesystem::remove(out);
                return RunBackup(BACKUPMODE(state.range(0)), int(state.range(1)), log);
            },
            mysqldump, [&] { return std::system(command.c_str()) == 0; });
        if (!ok) {
            state.SkipWithError(log.empty() ? "mysqldump failed" : log.c_str());
            break;
        }
        state.PauseTiming();
        std::error_code error;
        const bool bZipped = std::system(gzip.c_str()) == 0;
        bytes += double(std::filesystem::file_size(out, error));
        gzipBytes += double(std::filesystem::file_size(dump + ".gz", error));
        state.ResumeTiming();
        if (!bZipped) {
            state.SkipWithError("gzip failed");
            break;
        }
    }
    if (nTurn > 0 &&
        !RestoredAsSource(out, benchdataset::LiveTableSums(*sql, benchdataset::DatabaseName()))) {
        state.SkipWithError("the restored backup differs from the source");
        return;
    }
    byturns::Report(state, "backup", backup, "mysqldump", mysqldump);
    std::error_code error;
    state.counters["bytes"] = double(std::filesystem::file_size(out, error));
    state.counters["gzip_bytes"] = double(std::filesystem::file_size(dump + ".gz", error));
    state.counters["size_ratio"] = gzipBytes > 0 ? bytes / gzipBytes : 0;
    std::filesystem::remove(dump + ".gz");
    // For comparing two builds' bytes: the last file of each form stays in that folder.
    if (const char* keep = std::getenv("PELMAR_BENCH_KEEP_FOLDER"))
        std::filesystem::copy_file(out,
                                   std::string(keep) + "/backup-" + std::to_string(state.range(0)) + "-" +
                                       std::to_string(state.range(1)) + ".out",
                                   std::filesystem::copy_options::overwrite_existing, error);
    state.counters["dump_bytes"] = double(std::filesystem::file_size(dump, error));
    std::filesystem::remove(out);
    std::filesystem::remove(dump);
    CxSQL::SetAppConnection(nullptr);
}
BENCHMARK(BM_Backup_ByTurns)
    ->ArgNames({"mode", "level"})
    ->Args({bmCompound, 5})
    ->Args({bmCompound, 0})
    ->Args({bmCompound, 9})
    ->Args({bmXML, 5})
    ->Args({bmSQLText, 5})
    ->Iterations(6)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

void BM_MysqlDump(benchmark::State& state) {
    const std::string out = g_folder + "/dump.sql";
    const std::string command = DumpCommand(state.range(0) != 0, out);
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
    ->Iterations(2)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

// A fresh process per size, so that one size's peak does not hide the next one's.
void BM_BackupPeakMemory(benchmark::State& state) {
    const int nPercent = int(state.range(0));
    const std::string command =
        "'" + g_self + "' --peak " + std::to_string(nPercent) + " " + std::to_string(state.range(1));
    if (!benchdataset::EnsureShare(nPercent)) {
        state.SkipWithError("the data set was not made");
        return;
    }
    benchdataset::MeasureChildPeak(state, command, "the backup failed");
}
BENCHMARK(BM_BackupPeakMemory)
    ->ArgNames({"percent", "mode"})
    ->ArgsProduct({{kSizes[0], kSizes[1], kSizes[2]}, {bmCompound, bmXML}})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

// The measuring process: "<peak before> <peak after>" in kilobytes on stdout.
int MeasurePeak(int nPercent, BACKUPMODE mode) {
    auto sql = benchdataset::Open(benchdataset::ShareDatabase(nPercent).c_str());
    CxSQL::SetAppConnection(sql.get());
    return benchdataset::AnswerPeak([&](std::string& log) { return RunBackup(mode, 5, log); });
}

} // namespace

int main(int argc, char** argv) {
    if (!HaveBenchServer())
        return 2;
    bench::Program program;
    const bench::TempFolder folder("backupbench");
    g_folder = folder.Path();
    int result = 0;
    if (argc == 4 && std::strcmp(argv[1], "--peak") == 0) {
        result = MeasurePeak(std::atoi(argv[2]), BACKUPMODE(std::atoi(argv[3])));
    } else {
        g_self = std::filesystem::read_symlink("/proc/self/exe").string();
        if (!benchdataset::EnsureDataSet(kFullClients))
            return 1;
        result = bench::RunBenchmarks(argc, argv);
    }
    return result;
}
