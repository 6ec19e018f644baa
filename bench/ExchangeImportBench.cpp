// The import of an exchange package (command 5192's worker with the register's hooks and data
// model) against loading the same rows with "LOAD DATA LOCAL INFILE" by the mariadb client, on the
// benchmarks' data set. The package is the one the register exports from the data set; the
// receiving database holds the same tables, empty but for its settings and its own organisation,
// and is emptied again before each run. Counters: the rows the import wrote. BM_ImportPeakMemory
// runs one import in a fresh process on each of three sizes of the data set and records that
// process's peak resident memory and its growth over the memory it had before the import.
// BM_PackageCopy times the private copy of the package that every import makes first.
//
// The data sets are the backup benchmark's ("pelmar_benchdata_backup_<percent>", scales 0.1, 0.2
// and 0.4 of the full set, and 0.03 for the package of about 100 000 rows), made when missing, on the server
// of PELMAR_BENCH_MYSQL_SOCKET, whose local_infile must be on; the receiving databases are
// "pelmar_benchimport_<percent>" and "pelmar_benchimport_<percent>_load":
//   PELMAR_BENCH_MYSQL_SOCKET=/path/mysqld.sock build/default/bin/ExchangeImportBench
#include "bench/BenchDataSet.h"
#include "dbcore/backup/CSQLExportWizard.h"
#include "dbcore/backup/CSQLImportWizardProcessor.h"
#include "dbcore/backup/CSQLRestoreWizard.h"
#include "dbcore/backup/PackageSignature.h"
#include "dbcore/sqlaccess/CxSQLDBUpdater.h"
#include "dbcore/sqlaccess/SystemTables.h"
#include "pelmarlib/core/CAccessManager.h"
#include "pelmarlib/dbmodel/CxDatabase.h"
#include "platform/base/fs/PathMap.h"
#include "platform/win/test/ModalScript.h"
#include "platform/win/test/TestDriver.h"
#include "tandor2/app/Tandor2App.h"
#include "tandor2/database/CSQLDBUpdater.h"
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
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Percent of the full data set (100 000 clients); the smallest package holds about 100 000 rows and
// is timed only.
constexpr int kSmallest = 3;
constexpr int kSizes[] = {10, 20, 40};

std::string g_self;
std::string g_folder;

std::string DataSetOf(int nPercent) {
    return "pelmar_benchdata_backup_" + std::to_string(nPercent);
}
std::string TargetOf(int nPercent) {
    return "pelmar_benchimport_" + std::to_string(nPercent);
}
std::string FolderOf(int nPercent) {
    return g_folder + "/" + std::to_string(nPercent);
}

void MakeModel() {
    if (g_pDatabase != nullptr)
        return;
    CxDatabase::SetPrefix(u"");
    g_pDatabase = new CxDatabase;
    g_SelfTablesTandor.CreateTables();
    g_SelfTablesTandor.LinkTables();
}

std::vector<std::string> Column(CxSQL& sql, const std::string& statement) {
    std::vector<std::string> values;
    CxResult result = sql.Query(CString::FromUtf8(statement));
    if (!result.isValid()) {
        std::fprintf(stderr, "failed: %s\n", statement.c_str());
        std::exit(1);
    }
    for (LONG i = 0; result.FetchRow(i); ++i)
        values.push_back(result.SFieldValue(static_cast<LONG>(0)).ToUtf8());
    return values;
}

void Must(CxSQL& sql, const std::string& statement) {
    benchdataset::Must(sql, CString::FromUtf8(statement));
}

std::vector<std::string> TablesOf(CxSQL& sql, const std::string& database) {
    return Column(sql, "SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA='" + database +
                           "' AND TABLE_TYPE='BASE TABLE' ORDER BY TABLE_NAME");
}

std::string PackageOf(int nPercent) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(FolderOf(nPercent), error))
        if (entry.path().filename().string().find(".upz2") != std::string::npos)
            return entry.path().string();
    return {};
}

// Empties the receiving database but for its settings, and puts its own organisation back.
void Reset(CxSQL& admin, int nPercent) {
    const std::string target = TargetOf(nPercent), source = DataSetOf(nPercent);
    for (const std::string& table : TablesOf(admin, target))
        if (table != "dbsettings")
            Must(admin, "TRUNCATE TABLE `" + target + "`.`" + table + "`");
    Must(admin, "INSERT INTO `" + target + "`.orginf SELECT * FROM `" + source + "`.orginf WHERE ROWID=0");
    Must(admin, "UPDATE `" + target + "`.orginf SET cOrgID='BNCH' WHERE ROWID=0");
}

// One import into the receiving database on the application's connection; false with its log.
bool RunImport(int nPercent, std::string& log) {
    CTandorSQLImportWizard_Helper hooks;
    CSQLRestoreWizard wizard;
    auto* pProcessor = new CSQLImportWizardProcessor(&hooks);
    wizard.AddConverter(pProcessor, 1);
    wizard.SetVar(u"filename", CString(platform::FromNativePath(PackageOf(nPercent))));
    wizard.SetVar(u"gencompare", u"0");
    // The sender's key is new to the receiver: its fingerprint is confirmed.
    for (int i = 0; i < 3; ++i)
        platform::test::ScriptModal(platform::test::kModalMessageBox,
                                    [](platform::test::ModalContext&) { return INT_PTR(IDYES); });
    const bool ok = pProcessor->Process() != 0;
    platform::test::ClearModalScripts();
    if (!ok)
        log = pProcessor->GetRunLog().ToUtf8() + "\n" + pProcessor->GetHistory().ToUtf8();
    return ok;
}

// The database's connection as the application's one, with the register's data model and updaters
// as the program holds them after its start (the version a package states is the updaters').
std::unique_ptr<CxMySQL> OpenAsApplication(const std::string& database) {
    auto sql = benchdataset::Open(database.c_str());
    CxSQL::SetAppConnection(sql.get());
    MakeModel();
    GetAccessManager()->SetAllowAll(TRUE);
    g_SQLDBUpdater_dbcore.Init(1);
    RegisterDBUpdater(&RegisterDBUpdaterInstance());
    RegisterDBUpdaterInstance().Init(1);
    if (UpdateDatabase() != 1) {
        std::fprintf(stderr, "the updaters failed on %s\n", database.c_str());
        std::exit(1);
    }
    return sql;
}

std::unique_ptr<CxMySQL> OpenTarget(int nPercent) {
    return OpenAsApplication(TargetOf(nPercent));
}

// The rows an import wrote, table by table.
std::map<std::string, long> Written(CxSQL& admin, int nPercent) {
    std::map<std::string, long> rows;
    const std::string target = TargetOf(nPercent);
    for (const std::string& table : TablesOf(admin, target)) {
        if (table == "dbsettings" || table == "watchdog" || table == "syslog" || table == "profiles")
            continue;
        const long n =
            std::stol(Column(admin, "SELECT COUNT(*) FROM `" + target + "`.`" + table + "`").at(0));
        if (n > 0)
            rows[table] = n;
    }
    return rows;
}

std::map<int, std::map<std::string, long>> g_written;

// The data set, its package, the receiving database with the sender trusted, and the rows of one
// import written out for the loader; false with the reason on stderr.
bool Prepare(int nPercent) {
    if (!benchdataset::EnsureDataSet(DataSetOf(nPercent), nPercent / 100.0, 1000L * nPercent))
        return false;
    auto admin = benchdataset::Open("");
    const std::string source = DataSetOf(nPercent), target = TargetOf(nPercent);
    std::filesystem::create_directories(FolderOf(nPercent));
    {
        auto sql = OpenAsApplication(source);
        CTandorSQLImportWizard_Helper helper;
        CSQLExportWizard wizard(&helper);
        ExportSettings& settings = *wizard.GetExportSettings();
        settings.set_BackupFolder(CString(platform::FromNativePath(FolderOf(nPercent))));
        settings.set_OpenFolder(0);
        settings.set_XMLMode(0);
        settings.set_CompressionLevel(5);
        auto* pProcessor = new CSQLExportWizardProcessor;
        wizard.RegisterPage(pProcessor);
        if (pProcessor->Process() == 0) {
            std::fprintf(stderr, "the export failed: %s\n", pProcessor->GetRunLog().ToUtf8().c_str());
            return false;
        }
        CxSQL::SetAppConnection(nullptr);
    }
    Must(*admin, "DROP DATABASE IF EXISTS `" + target + "__load`");
    for (const std::string& database : {target, target + "_load"}) {
        Must(*admin, "DROP DATABASE IF EXISTS `" + database + "`");
        Must(*admin, "CREATE DATABASE `" + database + "`");
        for (const std::string& table : TablesOf(*admin, source))
            Must(*admin,
                 "CREATE TABLE `" + database + "`.`" + table + "` LIKE `" + source + "`.`" + table + "`");
        Must(*admin, "INSERT INTO `" + database + "`.dbsettings SELECT * FROM `" + source + "`.dbsettings");
    }
    Reset(*admin, nPercent);
    std::string log;
    {
        auto sql = OpenTarget(nPercent);
        const bool ok = RunImport(nPercent, log);
        CxSQL::SetAppConnection(nullptr);
        if (!ok) {
            std::fprintf(stderr, "the import failed: %s\n", log.c_str());
            return false;
        }
    }
    g_written[nPercent] = Written(*admin, nPercent);
    for (const auto& [table, n] : g_written[nPercent]) {
        const std::string file = FolderOf(nPercent) + "/" + table + ".tsv";
        std::filesystem::remove(file);
        Must(*admin, "SELECT * INTO OUTFILE '" + file + "' FROM `" + target + "`.`" + table + "`");
    }
    return true;
}

// A size is made ready the first time a benchmark chosen by the filter asks for it.
bool Prepared(int nPercent, benchmark::State& state) {
    static std::map<int, bool> ready;
    const auto it = ready.find(nPercent);
    const bool ok = it != ready.end() ? it->second : (ready[nPercent] = Prepare(nPercent));
    if (!ok)
        state.SkipWithError("the data set or its package was not made");
    return ok;
}

void BM_Import(benchmark::State& state) {
    const int nPercent = int(state.range(0));
    if (!Prepared(nPercent, state))
        return;
    auto admin = benchdataset::Open("");
    long rows = 0;
    for (const auto& entry : g_written[nPercent])
        rows += entry.second;
    for (auto _ : state) {
        state.PauseTiming();
        Reset(*admin, nPercent);
        auto sql = OpenTarget(nPercent);
        state.ResumeTiming();
        std::string log;
        const bool ok = RunImport(nPercent, log);
        CxSQL::SetAppConnection(nullptr);
        if (!ok) {
            state.SkipWithError(log.c_str());
            break;
        }
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_Import)
    ->ArgName("percent")
    ->Arg(kSmallest)
    ->Arg(kSizes[0])
    ->Arg(kSizes[1])
    ->Arg(kSizes[2])
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

// What the import's private copy of the package costs alone (made and removed), beside BM_Import
// of the same size in one run.
void BM_PackageCopy(benchmark::State& state) {
    const int nPercent = int(state.range(0));
    if (!Prepared(nPercent, state))
        return;
    const CString package(platform::FromNativePath(PackageOf(nPercent)));
    for (auto _ : state) {
        CPackageCopy copy;
        if (!copy.Make(package)) {
            state.SkipWithError("the copy was not made");
            break;
        }
    }
    state.counters["bytes"] = double(std::filesystem::file_size(PackageOf(nPercent)));
}
BENCHMARK(BM_PackageCopy)
    ->ArgName("percent")
    ->Arg(kSmallest)
    ->Arg(kSizes[0])
    ->Arg(kSizes[1])
    ->Arg(kSizes[2])
    ->Unit(benchmark::kMillisecond);

// The same rows into the same empty tables by the mariadb client, one statement per table.
void BM_LoadDataLocalInfile(benchmark::State& state) {
    const int nPercent = int(state.range(0));
    if (!Prepared(nPercent, state))
        return;
    const std::string database = TargetOf(nPercent) + "_load";
    auto admin = benchdataset::Open("");
    std::string statements = "SET foreign_key_checks=0;";
    long rows = 0;
    for (const auto& [table, n] : g_written[nPercent]) {
        statements += "LOAD DATA LOCAL INFILE '" + FolderOf(nPercent) + "/" + table + ".tsv' INTO TABLE `" +
                      table + "`;";
        rows += n;
    }
    const std::string script = FolderOf(nPercent) + "/load.sql";
    if (FILE* file = std::fopen(script.c_str(), "w")) {
        std::fputs(statements.c_str(), file);
        std::fclose(file);
    }
    const std::string command = "mariadb --local-infile=1 -uroot -S '" + std::string(BenchServerSocket()) +
                                "' '" + database + "' < '" + script + "'";
    for (auto _ : state) {
        state.PauseTiming();
        for (const auto& entry : g_written[nPercent])
            Must(*admin, "TRUNCATE TABLE `" + database + "`.`" + entry.first + "`");
        state.ResumeTiming();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("the client failed");
            break;
        }
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_LoadDataLocalInfile)
    ->ArgName("percent")
    ->Arg(kSmallest)
    ->Arg(kSizes[0])
    ->Arg(kSizes[1])
    ->Arg(kSizes[2])
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

// A fresh process per size, so that one size's peak does not hide the next one's.
void BM_ImportPeakMemory(benchmark::State& state) {
    const int nPercent = int(state.range(0));
    if (!Prepared(nPercent, state))
        return;
    const std::string command = "'" + g_self + "' --peak " + std::to_string(nPercent) + " '" + g_folder + "'";
    std::vector<double> numbers(2);
    auto admin = benchdataset::Open("");
    for (auto _ : state) {
        Reset(*admin, nPercent);
        if (!benchdataset::ReadChild(state, command, "the import failed", numbers))
            break;
    }
    benchdataset::SetPeakCounters(state, numbers[0], numbers[1]);
}
BENCHMARK(BM_ImportPeakMemory)
    ->ArgName("percent")
    ->Arg(kSizes[0])
    ->Arg(kSizes[1])
    ->Arg(kSizes[2])
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

// The measuring process: "<peak before> <peak after>" in kilobytes on stdout.
int MeasurePeak(int nPercent) {
    auto sql = OpenTarget(nPercent);
    const long before = benchdataset::PeakKB();
    std::string log;
    const bool ok = RunImport(nPercent, log);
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
    if (argc == 4 && std::strcmp(argv[1], "--peak") == 0) {
        g_folder = argv[3];
        return MeasurePeak(std::atoi(argv[2]));
    }
    char folder[] = "/tmp/exchangeimportbench-XXXXXX";
    if (::mkdtemp(folder) == nullptr)
        return 1;
    g_folder = folder;
    // The sending organisation's key is the benchmark's own, made by the first export.
    ::setenv("TANDOR2_EXCHANGE_KEY", (g_folder + "/exchange.key").c_str(), 1);
    g_self = std::filesystem::read_symlink("/proc/self/exe").string();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(g_folder);
    return 0;
}
