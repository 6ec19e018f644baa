// The restore of the benchmark data set's backup against loading "mysqldump --single-transaction"
// output with the mariadb client into the same server: the compound-file and the XML backup, the
// dump, and the swap of a loaded database alone. Counters: the process's peak resident memory so far.
//
// It restores the data set that MakeBenchData makes (the database named by PELMAR_BENCH_DATABASE, by
// default "pelmar_benchdata") into a database of its own ("<name>_restore"), on the server of
// PELMAR_BENCH_MYSQL_SOCKET:
//   build/default/bin/MakeBenchData --scale 0.1
//   PELMAR_BENCH_MYSQL_SOCKET=/path/mysqld.sock build/default/bin/RestoreBench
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

std::string g_database, g_target, g_folder;
CxMySQL* g_pSQL = nullptr;

class BenchWizard : public CSQLBackupBase {
public:
    CString GetWizardTitle() override { return u"bench"; }
    void OnInitPages() override {}
    CString GetBackupPath() override { return CString(platform::FromNativePath(g_folder)); }
    BACKUPMODE OnGetBackupMode() override { return m_mode; }
    CString OnGetFileName() override { return GetBackupPath() + (m_mode == bmXML ? u"\\bench.xml" : u"\\bench.bkz2"); }
    void OnSetHeader(CStringVars& header) override { header.SetVar(u"DataType", u"Backup"); }
    BackupSettings* GetBackupSettings() override { return &m_settings; }
    BACKUPMODE m_mode = bmCompound;
    BackupSettings m_settings;
};

double PeakMegabytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

std::string Client(const char* program) {
    return std::string(program) + " --socket='" + BenchServerSocket() + "' -uroot ";
}

void BM_Restore(benchmark::State& state) {
    const CString path = CString(platform::FromNativePath(g_folder)) +
                         (state.range(0) == bmXML ? u"\\bench.xml" : u"\\bench.bkz2");
    for (auto _ : state) {
        CSQLRestoreWizard wizard;
        auto* pProcessor = new CSQLRestoreWizardProcessor;
        wizard.AddConverter(pProcessor, 1);
        wizard.SetVar(u"filename", path);
        if (!pProcessor->Process()) {
            state.SkipWithError(pProcessor->GetRunLog().ToUtf8().c_str());
            return;
        }
    }
    state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_Restore)->ArgName("mode")->Arg(bmCompound)->Arg(bmXML)->Iterations(2)->Unit(benchmark::kSecond);

void BM_MysqlLoad(benchmark::State& state) {
    const std::string dump = g_folder + "/dump.sql";
    const std::string command = Client("mariadb") + g_target + "_dump < '" + dump + "'";
    for (auto _ : state) {
        state.PauseTiming();
        g_pSQL->Query(CString(u"DROP DATABASE IF EXISTS ") + QuoteSQLName(CString::FromUtf8(g_target + "_dump")));
        g_pSQL->Query(CString(u"CREATE DATABASE ") + QuoteSQLName(CString::FromUtf8(g_target + "_dump")));
        state.ResumeTiming();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("mariadb failed");
            return;
        }
    }
    g_pSQL->Query(CString(u"DROP DATABASE IF EXISTS ") + QuoteSQLName(CString::FromUtf8(g_target + "_dump")));
}
BENCHMARK(BM_MysqlLoad)->Iterations(2)->Unit(benchmark::kSecond);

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
                                           QuoteSQLName(CString::FromUtf8(g_target)) + u"." + QuoteSQLName(tables[i]));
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
    if (BenchServerSocket() == nullptr) {
        std::fprintf(stderr, "set PELMAR_BENCH_MYSQL_SOCKET to the socket of a server\n");
        return 2;
    }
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
    const char* database = std::getenv("PELMAR_BENCH_DATABASE");
    g_database = database != nullptr && *database ? database : "pelmar_benchdata";
    g_target = g_database + "_restore";
    if (!sql.SelectDatabase(CString::FromUtf8(g_database))) {
        std::fprintf(stderr, "no database %s: make it with MakeBenchData\n", g_database.c_str());
        return 1;
    }
    CxSQL::SetAppConnection(&sql);
    char folder[] = "/tmp/restorebench-XXXXXX";
    if (::mkdtemp(folder) == nullptr)
        return 1;
    g_folder = folder;
    // The backups and the dump of the data set, made once in a process of their own, so that the
    // peak memory counted here is the restore's.
    const pid_t pid = ::fork();
    if (pid == 0) {
        CxMySQL own;
        if (!own.Connect(&settings) || !own.SelectDatabase(CString::FromUtf8(g_database)))
            ::_exit(1);
        CxSQL::SetAppConnection(&own);
        for (BACKUPMODE mode : {bmCompound, bmXML}) {
            BenchWizard wizard;
            wizard.m_mode = mode;
            wizard.m_settings.set_OpenFolder(0);
            auto* pProcessor = new CSQLBackupWizardProcessor;
            wizard.RegisterPage(pProcessor);
            if (!pProcessor->Process())
                ::_exit(1);
        }
        const std::string dump = Client("mysqldump") + "--single-transaction " + g_database + " > '" + g_folder + "/dump.sql'";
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

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    sql.Query(CString(u"DROP DATABASE IF EXISTS ") + QuoteSQLName(CString::FromUtf8(g_target)));
    std::filesystem::remove_all(g_folder);
    CxSQL::SetAppConnection(nullptr);
    return 0;
}
