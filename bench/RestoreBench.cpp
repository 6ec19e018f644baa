// The restore of the benchmarks' full data set's backup against loading "mysqldump
// --single-transaction" output with the mariadb client into the same server, by turns, the first
// side changing every turn: BM_Restore_ByTurns gives each side's wall and CPU time (the client's:
// every thread, and the mariadb client as a child), the restore's time over the load's, and the
// process's peak resident memory so far; one for the compound-file and one for the XML backup.
// Each turn's restored database and loaded dump are checked against the source (every live table's
// rows and CHECKSUM TABLE) and the run fails when one differs.
// BM_Swap times the swap of a loaded database alone.
//
// It restores the benchmarks' shared data set (PELMAR_BENCH_DATABASE, made when missing) into a
// database of its own ("<name>_restore"), on the server of PELMAR_BENCH_MYSQL_SOCKET:
//   PELMAR_BENCH_MYSQL_SOCKET=/path/mysqld.sock build/default/bin/RestoreBench
#include "bench/TempFolder.h"
#include "bench/RunBenchmarks.h"
#include "bench/BenchBackup.h"
#include "bench/BenchDataSet.h"
#include "bench/ByTurns.h"
#include "bench/BenchServer.h"
#include "dbcore/backup/CBackupStaging.h"
#include "dbcore/backup/CSQLBackupWizard.h"
#include "dbcore/backup/CSQLRestoreWizard.h"
#include "dbcore/backup/CSQLRestoreWizardProcessor.h"
#include "pelmarlib/core/CStringVars.h"
#include "pelmarlib/dbmodel/SafeSQL.h"
#include "platform/base/fs/PathMap.h"
#include "tandor2/app/Tandor2App.h"
#include "tandor2/database/CxMySQL.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr LONG kFullClients = 100000;

std::string g_database, g_target, g_folder;
CxMySQL* g_pSQL = nullptr;

double PeakMegabytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

std::string Client(const char* program) {
    return std::string(program) + " --socket='" + BenchServerSocket() + "' -uroot ";
}

bool RunRestore(const CString& path, std::string& log) {
    CSQLRestoreWizard wizard;
    auto* pProcessor = new CSQLRestoreWizardProcessor;
    wizard.AddConverter(pProcessor, 1);
    wizard.SetVar(u"filename", path);
    if (pProcessor->Process())
        return true;
    log = pProcessor->GetRunLog().ToUtf8();
    return false;
}

void BM_Restore_ByTurns(benchmark::State& state) {
    const CString path = CString(platform::FromNativePath(g_folder)) +
                         (state.range(0) == bmXML ? u"\\bench.xml" : u"\\bench.bkz2");
    const CString loaded = QuoteSQLName(CString::FromUtf8(g_target + "_dump"));
    const std::string command = Client("mariadb") + "'" + g_target + "_dump' < '" + g_folder + "/dump.sql'";
    byturns::Side restore, load;
    std::string log;
    const auto runRestore = [&] { return byturns::Measure(restore, [&] { return RunRestore(path, log); }); };
    const auto runLoad = [&] {
        g_pSQL->Query(u"DROP DATABASE IF EXISTS " + loaded);
        g_pSQL->Query(u"CREATE DATABASE " + loaded);
        return byturns::Measure(load, [&] { return std::system(command.c_str()) == 0; });
    };
    int nTurn = 0;
    const benchdataset::TableSums source = benchdataset::LiveTableSums(*g_pSQL, g_database);
    for (auto _ : state) {
        const bool ok = nTurn++ % 2 == 0 ? runRestore() && runLoad() : runLoad() && runRestore();
        if (!ok) {
            state.SkipWithError(log.empty() ? "mariadb failed" : log.c_str());
            break;
        }
        // Each turn's restored and loaded tables against the source's, untimed.
        state.PauseTiming();
        const int nDiffer = benchdataset::CompareTableSums(
                                "restored", benchdataset::LiveTableSums(*g_pSQL, g_target), source) +
                            benchdataset::CompareTableSums(
                                "loaded", benchdataset::LiveTableSums(*g_pSQL, g_target + "_dump"), source);
        state.ResumeTiming();
        if (nDiffer != 0) {
            state.SkipWithError("a restored or loaded table differs from the source");
            break;
        }
    }
    state.counters["tables_checked"] = static_cast<double>(source.size());
    g_pSQL->Query(u"DROP DATABASE IF EXISTS " + loaded);
    byturns::Report(state, "restore", restore, "mariadb", load);
    state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_Restore_ByTurns)
    ->ArgName("mode")
    ->Arg(bmCompound)
    ->Arg(bmXML)
    ->Iterations(2)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

// The swap alone: every table of the restored database against an empty copy of it.
void BM_Swap(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        CBackupStaging staging(g_pSQL);
        CString error;
        if (!staging.Begin(error)) {
            state.SkipWithError(error.ToUtf8().c_str());
            return;
        }
        CStringArray tables;
        g_pSQL->GetTables(tables);
        for (INT_PTR i = 0; i < tables.GetSize(); ++i)
            staging.GetConnection()->Query(u"CREATE TABLE " + QuoteSQLName(tables[i]) + u" LIKE " +
                                           QuoteSQLName(CString::FromUtf8(g_target)) + u"." +
                                           QuoteSQLName(tables[i]));
        state.ResumeTiming();
        if (!staging.Swap({}, error)) {
            state.SkipWithError(error.ToUtf8().c_str());
            return;
        }
    }
}
BENCHMARK(BM_Swap)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (!HaveBenchServer())
        return 2;
    CTandor2App app;
    CSQLRestoreWizard::SetRestartFunction([] {});
    CMySQLConnectSettings settings;
    settings.m_Server = u"localhost";
    settings.m_User = u"root";
    settings.m_Socket = CString::FromUtf8(BenchServerSocket());
    CxMySQL sql;
    if (!sql.Connect(&settings)) {
        std::fprintf(stderr, "cannot connect\n");
        return 1;
    }
    g_pSQL = &sql;
    g_database = benchdataset::DatabaseName();
    g_target = g_database + "_restore";
    if (!benchdataset::EnsureDataSet(kFullClients) || !sql.SelectDatabase(CString::FromUtf8(g_database)))
        return 1;
    CxSQL::SetAppConnection(&sql);
    const bench::TempFolder folder("restorebench");
    g_folder = folder.Path();
    // The backups and the dump of the data set, made once in a process of their own, so that the
    // peak memory counted here is the restore's.
    const pid_t pid = ::fork();
    if (pid == 0) {
        CxMySQL own;
        if (!own.Connect(&settings) || !own.SelectDatabase(CString::FromUtf8(g_database)))
            ::_exit(1);
        CxSQL::SetAppConnection(&own);
        for (BACKUPMODE mode : {bmCompound, bmXML}) {
            bench::BackupWizard wizard(g_folder, mode, mode == bmXML ? u"bench.xml" : u"bench.bkz2");
            auto* pProcessor = new CSQLBackupWizardProcessor;
            wizard.RegisterPage(pProcessor);
            if (!pProcessor->Process())
                ::_exit(1);
        }
        const std::string dump =
            Client("mysqldump") + "--single-transaction '" + g_database + "' > '" + g_folder + "/dump.sql'";
        ::_exit(std::system(dump.c_str()) == 0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "the backups or the dump failed\n");
        return 1;
    }
    sql.Query(CString(u"DROP DATABASE IF EXISTS ") + QuoteSQLName(CString::FromUtf8(g_target)));
    sql.Query(CString(u"CREATE DATABASE ") + QuoteSQLName(CString::FromUtf8(g_target)));
    sql.SelectDatabase(CString::FromUtf8(g_target));

    const int benchStatus = bench::RunBenchmarks(argc, argv);

    sql.Query(CString(u"DROP DATABASE IF EXISTS ") + QuoteSQLName(CString::FromUtf8(g_target)));
    CxSQL::SetAppConnection(nullptr);
    return benchStatus;
}
