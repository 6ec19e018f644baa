// The backup on the benchmark data set against mysqldump on the same server: the compound-file
// form at levels 0, 5 and 9, the XML and SQL forms, "mysqldump --single-transaction" and
// "mysqldump | gzip". Counters: the file's bytes and the process's peak resident memory so far.
//
// It needs a server and makes the data set itself (PELMAR_BENCH_SCALE, default 0.1 of the full set):
//   PELMAR_BENCH_MYSQL_SOCKET=/path/mysqld.sock build/default/bin/BackupBench
// The database "pelmar_backupbench" is dropped at the end.
#include "bench/BenchServer.h"
#include "dbcore/backup/CSQLBackupWizard.h"
#include "pelmarlib/core/CStringVars.h"
#include "platform/base/fs/PathMap.h"
#include "tandor2/app/Tandor2App.h"
#include "tandor2/database/CxMySQL.h"
#include "tests/support/benchdata/BenchData.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

const char* kDatabase = "pelmar_backupbench";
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
                                std::string(BenchServerSocket()) + "' -uroot " + kDatabase +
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
    benchdata::Options options;
    options.database = CString::FromUtf8(kDatabase);
    const char* scale = std::getenv("PELMAR_BENCH_SCALE");
    options.scale = scale != nullptr ? std::strtod(scale, nullptr) : 0.1;
    benchdata::Report report;
    std::string error;
    if (!benchdata::MakeBenchData(sql, options, report, error)) {
        std::fprintf(stderr, "data set: %s\n", error.c_str());
        return 1;
    }
    long long rows = 0;
    for (const auto& table : report.tables)
        rows += table.rows;
    std::fprintf(stderr, "data set: scale %g, %lld rows\n", options.scale, rows);
    sql.SelectDatabase(options.database);
    CxSQL::SetAppConnection(&sql);
    char folder[] = "/tmp/backupbench-XXXXXX";
    if (::mkdtemp(folder) == nullptr)
        return 1;
    g_folder = folder;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::filesystem::remove_all(g_folder);
    sql.Query(CString(u"DROP DATABASE `") + options.database + u"`");
    CxSQL::SetAppConnection(nullptr);
    return 0;
}
