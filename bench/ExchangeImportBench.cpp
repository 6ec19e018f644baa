// The import of an exchange package (command 5192's worker with the register's hooks and data
// model) against loading the same rows with "LOAD DATA LOCAL INFILE" by the mariadb client, on the
// benchmarks' data set, by turns in one run (BM_ImportByTurns). The package is the one the register
// exports from the data set (3, 10, 20 and 40 % of it, and the whole); the receiving database holds
// the same tables, with its settings, its own organisation and the rows an earlier package of the
// sender brought (its clients and directories, and its statements of the first half of its period),
// set so again before each run; the reference loads the same rows with LOAD DATA ... REPLACE into
// a copy of the same tables in the same state. After each turn both sides' written tables (their
// rows and CHECKSUM TABLE) are checked against the rows the first import into an empty receiver
// wrote, and the run fails when one differs. Besides both times and their ratio it reports the import's
// shares (see BM_ImportByTurns). BM_ImportPeakMemory runs one import in a fresh process on each of three
// sizes of the data set and records that process's peak resident memory and its growth over the memory it had
// before the import. BM_PackageCopy times the private copy of the package that every import makes first.
//
// The data sets are the backup benchmark's ("pelmar_benchdata_backup_<percent>", scales 0.1, 0.2
// and 0.4 of the full set, and 0.03 for the package of about 100 000 rows), made when missing, on the server
// of PELMAR_BENCH_MYSQL_SOCKET, whose local_infile must be on; the receiving databases are
// "pelmar_benchimport_<percent>" and "pelmar_benchimport_<percent>_load":
//   PELMAR_BENCH_MYSQL_SOCKET=/path/mysqld.sock build/default/bin/ExchangeImportBench
#include "bench/BenchProgram.h"
#include "bench/RunBenchmarks.h"
#include "bench/RegisterTables.h"
#include "bench/TempFolder.h"
#include "bench/BenchDataSet.h"
#include "dbcore/backup/CBackupStdFile.h"
#include "dbcore/backup/CSQLExportWizard.h"
#include "dbcore/backup/CSQLImportWizardProcessor.h"
#include "dbcore/backup/CSQLRestoreWizard.h"
#include "dbcore/backup/PackageSignature.h"
#include "dbcore/backup/SRD.h"
#include "dbcore/sqlaccess/CxSQLDBUpdater.h"
#include "dbcore/sqlaccess/SystemTables.h"
#include "pelmarlib/core/CAccessManager.h"
#include "pelmarlib/dbmodel/CxDatabase.h"
#include "platform/afx/collections/CMapStringToString.h"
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

#include <algorithm>
#include <chrono>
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

// The whole data set is the benchmarks' shared one.
constexpr int kWhole = 100;

std::string DataSetOf(int nPercent) {
    return nPercent == kWhole ? benchdataset::DatabaseName() : benchdataset::ShareDatabase(nPercent);
}
std::string TargetOf(int nPercent) {
    return "pelmar_benchimport_" + std::to_string(nPercent);
}
std::string FolderOf(int nPercent) {
    return g_folder + "/" + std::to_string(nPercent);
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

// The rows the first import into an empty receiver wrote, table by table, per size.
std::map<int, std::map<std::string, long>> g_written;

// The day before which the sender's statements came in an earlier package.
std::map<int, std::string> g_earlierThan;

// The receiver as a later package finds it (the realistic merge): the sender's statements before
// the middle of its period with their sheets, and every other row the earlier package brought
// (its clients and directories), as the first import wrote them; the reference's database the
// same. Tables the package does not write keep the receiver's own rows.
void ResetWithEarlierRows(CxSQL& admin, int nPercent, const std::string& database) {
    const std::string target = TargetOf(nPercent), load = target + "_rows";
    if (database == target)
        Reset(admin, nPercent);
    const std::string mid = g_earlierThan[nPercent];
    // LOAD DATA ... REPLACE merges by the primary key (a unique key over nullable columns lets rows
    // in twice): the reference's tables without one start empty.
    const std::vector<std::string> keyed =
        Column(admin, "SELECT DISTINCT TABLE_NAME FROM information_schema.STATISTICS WHERE TABLE_SCHEMA='" +
                          target + "' AND INDEX_NAME='PRIMARY'");
    for (const auto& [table, n] : g_written[nPercent]) {
        if (database != target)
            Must(admin, "TRUNCATE TABLE `" + database + "`.`" + table + "`");
        if (database != target && std::find(keyed.begin(), keyed.end(), table) == keyed.end())
            continue;
        std::string where;
        if (table == "dailyreport")
            where = " WHERE dDate<'" + mid + "'";
        else if (table == "dailyvisits" || table == "dailyvisitssubhdr" || table == "dailyredirects")
            where = " WHERE nReportID IN (SELECT ROWID FROM `" + load + "`.dailyreport WHERE dDate<'" + mid +
                    "')";
        else if (table == "orginf" && database == target)
            where = " WHERE ROWID<>0";
        Must(admin, "INSERT INTO `" + database + "`.`" + table + "` SELECT * FROM `" + load + "`.`" + table +
                        "`" + where);
    }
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
    bench::LinkRegisterTables();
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

// The data set, its package, the receiving database with the sender trusted, and the rows of one
// import written out for the loader; false with the reason on stderr.
bool Prepare(int nPercent) {
    if (!benchdataset::EnsureShare(DataSetOf(nPercent), nPercent))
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
    // The first import's rows, kept for the receivers' earlier rows and the checks.
    const std::string rows = target + "_rows";
    Must(*admin, "DROP DATABASE IF EXISTS `" + rows + "`");
    Must(*admin, "CREATE DATABASE `" + rows + "`");
    for (const auto& [table, n] : g_written[nPercent]) {
        Must(*admin, "CREATE TABLE `" + rows + "`.`" + table + "` LIKE `" + target + "`.`" + table + "`");
        Must(*admin,
             "INSERT INTO `" + rows + "`.`" + table + "` SELECT * FROM `" + target + "`.`" + table + "`");
    }
    const long nStatements =
        g_written[nPercent].count("dailyreport") ? g_written[nPercent]["dailyreport"] : 0;
    g_earlierThan[nPercent] = Column(*admin, "SELECT IFNULL((SELECT dDate FROM `" + rows +
                                                 "`.dailyreport ORDER BY dDate LIMIT 1 OFFSET " +
                                                 std::to_string(nStatements / 2) + "),'9999-12-31')")
                                  .at(0);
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

// The moments of one import, from the points where its worker can be made to fail (none is made
// to): the private copy begins, the lock is asked for (copy and signature done), the scratch
// database is loaded, updated and checked, and the merge's transaction commits.
struct ImportMoments {
    using Clock = std::chrono::steady_clock;
    Clock::time_point start, copy, lock, update, transaction, firstMerge, commit, end;
    double Seconds(Clock::time_point from, Clock::time_point to) const {
        return from == Clock::time_point() || to == Clock::time_point()
                   ? 0
                   : std::chrono::duration<double>(to - from).count();
    }
};

bool RunTimedImport(int nPercent, ImportMoments& moments, std::string& log) {
    moments = ImportMoments();
    CSQLImportWizardProcessor::SetFaultFunction([&moments](LPCWSTR pszPoint) {
        const CString point(pszPoint);
        const auto now = ImportMoments::Clock::now();
        if (point == u"copy")
            moments.copy = now;
        else if (point == u"lock")
            moments.lock = now;
        else if (point == u"update")
            moments.update = now;
        else if (point == u"transaction")
            moments.transaction = now;
        else if (point.Left(9) == u"premerge:" && moments.firstMerge == ImportMoments::Clock::time_point())
            moments.firstMerge = now;
        else if (point == u"commit")
            moments.commit = now;
        return false;
    });
    moments.start = ImportMoments::Clock::now();
    const bool ok = RunImport(nPercent, log);
    moments.end = ImportMoments::Clock::now();
    CSQLImportWizardProcessor::SetFaultFunction(nullptr);
    return ok;
}

// Reads the package's records as the import does, up to the rows it would send, and sends nothing:
// what decoding alone costs (decompression, checks, escaping into LOAD DATA's form).
class DecodeOnly : public CBackupStreamReceiver {
public:
    explicit DecodeOnly(CBackupStdFile& file) : m_file(file) {}
    STREAM_READ_RESULT OnStreamRead_OpenTag(SRD* pSRD, LPCTSTR pszTag,
                                            CMapStringToString* pAttributes) override {
        const CString tag(pszTag);
        if (tag.CompareNoCase(u"TABLE") == 0) {
            CString name, rows, cols;
            pAttributes->Lookup(u"NAME", name);
            pAttributes->Lookup(u"ROWS", rows);
            pAttributes->Lookup(u"COLS", cols);
            pSRD->sTable = name;
            pSRD->nRows = std::atoll(rows.ToUtf8().c_str());
            pSRD->nCols = std::atoi(cols.ToUtf8().c_str());
        } else if (tag.CompareNoCase(u"TDATA") == 0) {
            return m_file.StreamReadData(pSRD) ? srrContinue : srrStop;
        }
        return srrContinue;
    }
    STREAM_READ_RESULT OnStreamRead_Data(SRD*, LPCTSTR, LPCTSTR, CMapStringToString*) override {
        return srrContinue;
    }
    STREAM_READ_RESULT OnStreamRead_CloseTag(SRD*, LPCTSTR, CMapStringToString*) override {
        return srrContinue;
    }
    void OnStreamRead_Step() override {}
    void OnStreamRead_Warning(LPCWSTR) override {}
    int OnStreamRead_Statement(const std::string&) override { return 1; }
    bool CanStreamReadRows(const SRD*) override { return true; }
    int OnStreamRead_Rows(const SRD*, std::string& rows, ULONGLONG nRows) override {
        m_nBytes += rows.size();
        m_nRows += nRows;
        return 1;
    }
    ULONGLONG GetStreamStatementLimit() override { return m_nLimit; }
    CxSQL* GetStreamConnection() override { return nullptr; }

    ULONGLONG m_nLimit = 16 * 1024 * 1024;
    ULONGLONG m_nBytes = 0, m_nRows = 0;

private:
    CBackupStdFile& m_file;
};

// Seconds of decoding the package's data section; negative when it could not be read.
double DecodeSeconds(int nPercent, ULONGLONG nLimit, ULONGLONG& nRows) {
    const auto t0 = std::chrono::steady_clock::now();
    CNDXBackup reader;
    if (!reader.Open(CString(platform::FromNativePath(PackageOf(nPercent))), 1))
        return -1;
    DecodeOnly receiver(reader);
    receiver.m_nLimit = nLimit;
    SRD srd;
    srd.pReceiver = &receiver;
    srd.nState = 1;
    const int bRead = reader.StreamReadSection(u"Data", &srd);
    reader.Close();
    nRows = receiver.m_nRows;
    return bRead ? std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() : -1;
}

// The same rows into the same tables by the mariadb client, one statement per table; the files hold
// each column's stored bytes (ucs2 text among them), taken as they are.
struct Reference {
    std::string command, database;
    long rows = 0;
};

Reference MakeReference(int nPercent) {
    Reference reference;
    reference.database = TargetOf(nPercent) + "_load";
    std::string statements = "SET foreign_key_checks=0;";
    for (const auto& [table, n] : g_written[nPercent]) {
        statements += "LOAD DATA LOCAL INFILE '" + FolderOf(nPercent) + "/" + table +
                      ".tsv' REPLACE INTO TABLE `" + table + "` CHARACTER SET binary;";
        reference.rows += n;
    }
    const std::string script = FolderOf(nPercent) + "/load.sql";
    if (FILE* file = std::fopen(script.c_str(), "w")) {
        std::fputs(statements.c_str(), file);
        std::fclose(file);
    }
    reference.command = "mariadb --local-infile=1 -uroot -S '" + std::string(BenchServerSocket()) + "' '" +
                        reference.database + "' < '" + script + "'";
    return reference;
}

// The import and the reference by turns (the first of each pair alternating), each from empty
// tables; the time is the import's. Counters, in seconds a run: both sides and their ratio, and the
// import's shares: the private copy and the signature check ("copy"), reading the records and
// loading the scratch database ("load"; "decode" is the reading alone, timed on its own beside it,
// and "scratch" the rest), the update and checks of the scratch tables ("update"), the analysis
// ("analyse"), the merge's copying ("merge") and the end (dropping the scratch database).
void BM_ImportByTurns(benchmark::State& state) {
    const int nPercent = int(state.range(0));
    if (!Prepared(nPercent, state))
        return;
    auto admin = benchdataset::Open("");
    const Reference reference = MakeReference(nPercent);
    ULONGLONG nLimit = 0;
    {
        CxResult packet = admin->Query(u"SELECT @@max_allowed_packet");
        if (packet.isValid() && packet.FetchRow(-1))
            nLimit = std::strtoull(packet.SFieldValue(LONG(0)).ToUtf8().c_str(), nullptr, 10);
    }
    double import = 0, load = 0, copy = 0, loading = 0, decode = 0, update = 0, analyse = 0, merge = 0,
           end = 0;
    ULONGLONG nDecoded = 0;
    bool bImportFirst = true;
    // What every turn must leave in the written tables: the first import's rows.
    const auto written = [&](const std::string& database) {
        benchdataset::TableSums sums = benchdataset::LiveTableSums(*admin, database), kept;
        for (const auto& entry : g_written[nPercent])
            kept[entry.first] = sums[entry.first];
        return kept;
    };
    const benchdataset::TableSums expected = written(TargetOf(nPercent) + "_rows");
    for (auto _ : state) {
        ResetWithEarlierRows(*admin, nPercent, TargetOf(nPercent));
        ResetWithEarlierRows(*admin, nPercent, reference.database);
        auto runReference = [&] {
            const auto t0 = std::chrono::steady_clock::now();
            const bool ok = std::system(reference.command.c_str()) == 0;
            load += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            return ok;
        };
        if (!bImportFirst && !runReference()) {
            state.SkipWithError("the client failed");
            break;
        }
        ImportMoments moments;
        std::string log;
        bool ok = false;
        {
            auto sql = OpenTarget(nPercent);
            ok = RunTimedImport(nPercent, moments, log);
            CxSQL::SetAppConnection(nullptr);
        }
        if (!ok) {
            state.SkipWithError(log.c_str());
            break;
        }
        const double seconds = moments.Seconds(moments.start, moments.end);
        state.SetIterationTime(seconds);
        import += seconds;
        copy += moments.Seconds(moments.start, moments.lock);
        loading += moments.Seconds(moments.lock, moments.update);
        update += moments.Seconds(moments.update, moments.transaction);
        analyse += moments.Seconds(moments.transaction, moments.firstMerge);
        merge += moments.Seconds(moments.firstMerge, moments.commit);
        end += moments.Seconds(moments.commit, moments.end);
        if (bImportFirst && !runReference()) {
            state.SkipWithError("the client failed");
            break;
        }
        const double decoded = DecodeSeconds(nPercent, nLimit, nDecoded);
        if (decoded < 0) {
            state.SkipWithError("the package could not be decoded");
            break;
        }
        decode += decoded;
        bImportFirst = !bImportFirst;
        if (benchdataset::CompareTableSums("imported", written(TargetOf(nPercent)), expected) +
                benchdataset::CompareTableSums("loaded", written(reference.database), expected) !=
            0) {
            state.SkipWithError("the rows written differ from the first import's");
            break;
        }
    }
    const double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["rows"] = double(reference.rows);
    state.counters["import_s"] = import / n;
    state.counters["reference_s"] = load / n;
    state.counters["ratio"] = load > 0 ? import / load : 0;
    state.counters["copy_s"] = copy / n;
    state.counters["load_s"] = loading / n;
    state.counters["decode_s"] = decode / n;
    state.counters["scratch_s"] = std::max(0.0, loading - decode) / n;
    state.counters["update_s"] = update / n;
    state.counters["analyse_s"] = analyse / n;
    state.counters["merge_s"] = merge / n;
    state.counters["end_s"] = end / n;
    state.counters["decoded_rows"] = double(nDecoded);
}
BENCHMARK(BM_ImportByTurns)
    ->ArgName("percent")
    ->Arg(kSmallest)
    ->Arg(kSizes[0])
    ->Arg(kSizes[1])
    ->Arg(kSizes[2])
    ->Arg(kWhole)
    ->Iterations(4)
    ->UseManualTime()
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

// A fresh process per size, so that one size's peak does not hide the next one's.
void BM_ImportPeakMemory(benchmark::State& state) {
    const int nPercent = int(state.range(0));
    if (!Prepared(nPercent, state))
        return;
    const std::string command = "'" + g_self + "' --peak " + std::to_string(nPercent) + " '" + g_folder + "'";
    auto admin = benchdataset::Open("");
    benchdataset::MeasureChildPeak(state, command, "the import failed", [&] { Reset(*admin, nPercent); });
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
    return benchdataset::AnswerPeak([&](std::string& log) { return RunImport(nPercent, log); });
}

} // namespace

int main(int argc, char** argv) {
    if (!HaveBenchServer())
        return 2;
    bench::Program program;
    if (argc == 4 && std::strcmp(argv[1], "--peak") == 0) {
        g_folder = argv[3];
        return MeasurePeak(std::atoi(argv[2]));
    }
    const bench::TempFolder folder("exchangeimportbench");
    g_folder = folder.Path();
    // The sending organisation's key is the benchmark's own, made by the first export.
    ::setenv("TANDOR2_EXCHANGE_KEY", (g_folder + "/exchange.key").c_str(), 1);
    g_self = std::filesystem::read_symlink("/proc/self/exe").string();
    const int benchStatus = bench::RunBenchmarks(argc, argv);
    return benchStatus;
}
