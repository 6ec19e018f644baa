// The backup on the benchmark data set against mysqldump on the same server: the compound-file
// form at levels 0, 5 and 9, the XML and SQL forms, "mysqldump --single-transaction" and
// "mysqldump | gzip". Counters: the file's bytes and the process's peak resident memory so far.
//
// It reads the data set that MakeBenchData makes (the database named by PELMAR_BENCH_DATABASE, by
// default "pelmar_benchdata"), on the server of PELMAR_BENCH_MYSQL_SOCKET:
//   build/default/bin/MakeBenchData --scale 0.1
//   PELMAR_BENCH_MYSQL_SOCKET=/path/mysqld.sock build/default/bin/BackupBench
#include "bench/BenchServer.h"
#include "dbcore/backup/CSQLBackupWizard.h"
#include "pelmarlib/core/CStringVars.h"
#include "platform/base/fs/PathMap.h"
#include "tandor2/app/Tandor2App.h"
#include "tandor2/database/CxMySQL.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

std::string g_database;
std::string g_folder;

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

double PeakMegabytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

void BM_Backup(benchmark::State& state) {
    const std::string out = g_folder + "/bench.out";
    std::uintmax_t size = 0;
    for (auto _ : state) {
        std::filesystem::remove(out);
        BenchWizard wizard;
        wizard.m_mode = BACKUPMODE(state.range(0));
        wizard.m_settings.set_CompressionLevel(int(state.range(1)));
        wizard.m_settings.set_OpenFolder(0);
        auto* pProcessor = new CSQLBackupWizardProcessor;
        wizard.RegisterPage(pProcessor);
        if (!pProcessor->Process()) {
            state.SkipWithError(pProcessor->GetRunLog().ToUtf8().c_str());
            return;
        }
        size = std::filesystem::file_size(out);
    }
    state.counters["bytes"] = double(size);
    state.counters["peak_MB"] = PeakMegabytes();
    std::filesystem::remove(out);
}
BENCHMARK(BM_Backup)
    ->ArgNames({"mode", "level"})
    ->Args({bmCompound, 0})
    ->Args({bmCompound, 5})
    ->Args({bmCompound, 9})
    ->Args({bmXML, 5})
    ->Args({bmSQLText, 5})
    ->Iterations(2)
    ->Unit(benchmark::kSecond);

void BM_MysqlDump(benchmark::State& state) {
    const std::string out = g_folder + "/dump.sql";
    const std::string command = "mysqldump --single-transaction --socket='" +
                                std::string(BenchServerSocket()) + "' -uroot " + g_database +
                                (state.range(0) ? " | gzip" : "") + " > '" + out + "'";
    std::uintmax_t size = 0;
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("mysqldump failed");
            return;
        }
        size = std::filesystem::file_size(out);
    }
    state.counters["bytes"] = double(size);
    std::filesystem::remove(out);
}
BENCHMARK(BM_MysqlDump)->ArgName("gzip")->Arg(0)->Arg(1)->Iterations(2)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    if (BenchServerSocket() == nullptr) {
        std::fprintf(stderr, "set PELMAR_BENCH_MYSQL_SOCKET to the socket of a server\n");
        return 2;
    }
    CTandor2App app;
    CMySQLConnectSettings settings;
    settings.m_Server = u"localhost";
    settings.m_User = u"root";
    settings.m_Socket = CString::FromUtf8(BenchServerSocket());
    CxMySQL sql;
    if (!sql.Connect(&settings)) {
        std::fprintf(stderr, "cannot connect\n");
        return 1;
    }
    const char* database = std::getenv("PELMAR_BENCH_DATABASE");
    g_database = database != nullptr && *database ? database : "pelmar_benchdata";
    if (!sql.SelectDatabase(CString::FromUtf8(g_database))) {
        std::fprintf(stderr, "no database %s: make it with MakeBenchData\n", g_database.c_str());
        return 1;
    }
    CxSQL::SetAppConnection(&sql);
    char folder[] = "/tmp/backupbench-XXXXXX";
    if (::mkdtemp(folder) == nullptr)
        return 1;
    g_folder = folder;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::filesystem::remove_all(g_folder);
    CxSQL::SetAppConnection(nullptr);
    return 0;
}
