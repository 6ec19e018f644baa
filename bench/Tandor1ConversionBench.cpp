// The conversion of a previous-version backup through the stand-in loader module (tests/libs): a
// generated file of 100 000 clients, 50 000 statements and 1 000 000 visit lines (PELMAR_BENCH_SCALE,
// default 1; 0.01 for a quick run) with the directories, referrals and dated rows the conversion reads,
// and the conversion file that names every entry. Each run converts in a fresh process, so that its
// peak resident memory is the conversion's; its growth over the memory before the conversion is the
// figure that should not follow the size. Compare the time with RestoreBench's compound-file restore of
// the data set's backup.
//   PELMAR_BENCH_MYSQL_SOCKET=/path/mysqld.sock build/default/bin/Tandor1ConversionBench
// The stand-in is taken from the program's folder (build/default/bin/libkestrane_standin.so, built with
// the tests).
#include "bench/BenchDataSet.h"
#include "bench/RunBenchmarks.h"
#include "dbcore/backup/CSQLRestoreWizard.h"
#include "pelmarlib/core/FolderMacros.h"
#include "pelmarlib/dbmodel/SafeSQL.h"
#include "pelmarlib/resources/WizardDialogs.h"
#include "platform/base/fs/PathMap.h"
#include "platform/win/test/TestDriver.h"
#include "tandor2/app/Tandor2App.h"
#include "tandor2/database/CxMySQL.h"
#include "tandor2/exchange/CSQLRestoreWizard_Converter_Tandor1.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

namespace {

// main sets g_folder before it installs the folder source, to a new folder in the parent and to
// the one named by argv[2] in the child. g_command is filled in the parent alone.
std::string g_command, g_folder;
double g_scale = 1.0;

const char* kDatabase = "pelmar_convbench";

std::string BackupPath() {
    return g_folder + "/tnxbkp.bench.bkz";
}

// Every folder of the user's is the bench's own; the program's folder holds the stand-in.
class BenchFolders : public CFolderMacroSource {
public:
    // The source that was installed before this one; main keeps it here to answer GetAppString and
    // to put it back at the end.
    CFolderMacroSource* pRest = nullptr;
    // The last part, bench, is only a name to make a full path; what counts is the folder program,
    // where main copies the module.
    CString GetModuleFileName() override {
        return CString(platform::FromNativePath(g_folder + "/program/bench"));
    }
    // The folder number is ignored, so parent and child get the same path from the same g_folder.
    CString GetShellFolder(int) override { return CString(platform::FromNativePath(g_folder)); }
    CString GetAppString(UINT nIndex) override {
        return pRest != nullptr ? pRest->GetAppString(nIndex) : CString();
    }
};

// Writes the low byte of each unit first: U+042D becomes 2D 04. A surrogate pair goes through as
// its two units. No byte order mark is added here; MakeFixture writes it.
std::string Utf16Le(const std::u16string& text) {
    std::string bytes;
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

// The backup in the stand-in's form and the conversion file for it.
void MakeFixture(const std::string& conversionFile) {
    // The counts are rounded, not cut: a scale of 0.01 gives 1000 clients, 500 statements, 10 000
    // visits and 1000 referrals.
    const long nClients = std::lround(100000 * g_scale);
    const long nReports = std::lround(50000 * g_scale);
    const long nVisits = std::lround(1000000 * g_scale);
    const long nReferrals = std::lround(100000 * g_scale);
    // The seed is fixed so that runs of one build at one scale convert the same data. A pick added
    // or moved changes the values drawn after it.
    std::mt19937 random(1);
    // Both ends are included, so pick(20) gives 1 to 20.
    auto pick = [&](long n) { return std::uniform_int_distribution<long>(1, n)(random); };
    std::ofstream out(BackupPath(), std::ios::binary);
    std::u16string conversion;
    out << "tandor1-standin\ninfo bench\n";
    // A table line names the columns, and the row lines after it give tab-separated values in that
    // order. A changed column list needs the same change in its rows.
    out << "table mekt3_orginfo ROWID INT, cValue TEXT, nRegionID INT\n";
    for (int id : {2, 4, 5, 7, 8, 9, 11, 12, 13, 14, 15, 18, 24, 26})
        out << "row " << id << "\tvalue " << id << "\t0\n";
    out << "table mekt3_traininglist ROWID INT, nTopicID INT, nNumberOfClients INT, nTimeInHours INT, dDate "
           "DATE, "
           "cTrainers TEXT, cComment TEXT, nForType INT, nGroupID INT, bIsFolder INT, cName VARCHAR(50)\n";
    // At least one training is written, even where a small scale rounds the count to 0.
    for (long i = 1; i <= std::max(1L, std::lround(2000 * g_scale)); ++i)
        out << "row " << i << "\t" << pick(20) << "\t" << pick(30)
            << "\t2\t2008-05-01\tТренер\tЗанятие\t1\t0\t0\tТренинг " << i << "\n";
    // Directories: ids 1000 + n by type; types 5 and 6 are looked up in the conversion file.
    out << "table mekt3_directories ROWID INT, nGroupID INT, nDirectoryType INT, bIsFolder INT, cString "
           "TEXT, "
           "cDescription TEXT, cOtherInfo TEXT, nWorkplaceType INT, nType INT, nMinValue INT, nMaxValue INT, "
           "nDefValue INT, nCircul INT\n";
    // Indexed by type, so entry 0 is unused. The rows below draw directory ids from these ranges:
    // 1001 to 1020 for workplaces and 2001 to 2050 for workers, for example. Lowering a count
    // without its pick leaves ids that name no entry.
    const int counts[] = {0, 20, 50, 100, 20, 10, 10, 10};
    for (int type = 1; type <= 7; ++type)
        for (int n = 1; n <= counts[type]; ++n) {
            // Type 5, n 3 gives 5003. A count of 1000 or more would run into the ids of the next
            // type.
            const int id = type * 1000 + n;
            const std::string name = "(п) Элемент " + std::to_string(n);
            // The nType value carries n above the low 16 bits: n 3 gives 196608.
            out << "row " << id << "\t" << type << "\t" << type << "\t0\t" << name << "\tописание\tещё\t1\t"
                << 65536 * n << "\t1\t2\t3\t4\n";
            // The key is the type's digit, a colon and the name without its "(п) " prefix; the
            // value after the tab is n. For type 5, n 3 the line is "5:Элемент 3", a tab and 3.
            if (type == 5 || type == 6)
                conversion += std::u16string(1, char16_t(u'0' + type)) + u":Элемент " +
                              CString::FromUtf8(std::to_string(n)).GetString() + u"\t" +
                              CString::FromUtf8(std::to_string(n)).GetString() + u"\r\n";
        }
    out << "table mekt3_dailygeneral ROWID INT, nGroupID INT, nCount INT\n";
    for (long i = 1; i <= nReferrals; ++i) {
        // A statement's referral rows differ in their type, as the old table's key wants.
        out << "row " << i << "\t" << i % nReports + 1 << "\t" << pick(3) << "\n";
        // The upper part is the type, raised by one after each full round of statements; the lower
        // part is 1 to 4. With 50 000 statements, rows 1 and 50 001 both belong to statement 2 and
        // get types 1 and 2, so 65536 and 131072 before the lower part is added.
        const long value = ((i / nReports) % 12 + 1) << 16 | pick(4);
        conversion += u"DG." + std::u16string(CString::FromUtf8(std::to_string(i)).GetString()) + u"\t" +
                      CString::FromUtf8(std::to_string(value)).GetString() + u"\r\n";
    }
    out << "table mekt3_dailyvisits nReportID INT, nClientID INT, nItem INT, nCount INT, NPP INT\n";
    for (long i = 1; i <= nVisits; ++i) {
        const long roll = pick(50);
        // About one visit line in 50 gets -3 and as many get -2; the rest name an entry of type 3,
        // 3001 to 3100.
        const long item = roll == 1 ? -3 : roll == 2 ? -2 : 3000 + pick(counts[3]);
        out << "row " << pick(nReports) << "\t" << pick(nClients) << "\t" << item << "\t" << pick(20) << "\t"
            << i % 20 << "\n";
    }
    out << "table mekt3_clientdata ROWID INT, cClientCode VARCHAR(64), dFirstDate DATE, dUpdateDate DATE, "
           "nBirthYear "
           "INT, dStartInPrjDate DATE, nSex INT, cComment TEXT, nGroupID INT, bIsFolder INT, nClientType "
           "INT, "
           "bSecondary INT, bFromOther INT\n";
    // The row number is the client's id, and the four tables after this one use the same numbers,
    // so each client has one row in each. Birth years run from 1961 to 2000.
    for (long i = 1; i <= nClients; ++i)
        out << "row " << i << "\tK" << i << "\t2008-01-02\t2008-02-03\t" << 1960 + pick(40)
            << "\t2008-01-05\t" << pick(2) << "\tкомментарий\t0\t0\t" << pick(8) << "\t0\t0\n";
    out << "table mekt3_drugusedata ROWID INT, dUpdateDate DATE, nBasicDrug INT, nMainRoute INT, "
           "nSecondaryDrug INT, "
           "nUseFrequency INT, nParticipation INT, nDrugStartDate INT\n";
    for (long i = 1; i <= nClients; ++i)
        out << "row " << i << "\t2008-02-03\t" << 4000 + pick(20) << "\t1\t2\t4\t" << 5000 + pick(10)
            << "\t1999\n";
    out << "table mekt3_riskbehavior ROWID INT, nUseDirtySyr INT, nDesinfectionWay INT, nGivingUsed INT, "
           "nLastInjectWith INT, nUsingCondom INT, nLastSexualPart INT, dFirstDate DATE, dUpdateDate INT\n";
    // The update date in this table is a number, 20080203, where the client table has a date in
    // text.
    for (long i = 1; i <= nClients; ++i)
        out << "row " << i << "\t1\t2\t3\t4\t5\t" << pick(3) << "\t2008-01-02\t20080203\n";
    out << "table mekt3_socialstatus ROWID INT, nEploymentStatus INT, cOtherEployment VARCHAR(30), "
           "nPlaceOfLiving "
           "INT, nEducationLevel INT, nLegalProblem INT, nChildCount INT, dUpdateDate INT, bRegPolice INT, "
           "bNarcoDisp INT\n";
    for (long i = 1; i <= nClients; ++i)
        out << "row " << i << "\t1\tx\t2\t3\t0\t1\t20080203\t1\t0\n";
    out << "table mekt3_healthstatus nClientID INT, nDisease INT, nStatus INT, nTreatmentStartDate TEXT\n";
    // The status is 0 or 1, and the disease is an entry of type 6, 6001 to 6010.
    for (long i = 1; i <= nClients; ++i)
        out << "row " << i << "\t" << 6000 + pick(10) << "\t" << pick(2) - 1 << "\t2005-03-04\n";
    out << "table mekt3_dailyreport ROWID INT, dDate DATE, nWorker1 INT, nWorker2 INT, nWorker3 INT, "
           "nWorkPlace INT, "
           "cComment VARCHAR(50), nGroupID INT, bIsFolder INT\n";
    for (long i = 1; i <= nReports; ++i)
        out << "row " << i << "\t2008-03-01\t" << 2000 + pick(50) << "\t" << 2000 + pick(50) << "\t-1\t"
            << 1000 + pick(20) << "\tОтчет\t0\t0\n";
    out << "table mekt3_blanks x INT\n";
    // The text starts with the UTF-16 little-endian byte order mark. The folder must exist
    // already; main makes it. The unnamed stream closes at the end of this statement.
    std::ofstream(conversionFile, std::ios::binary) << "\xFF\xFE" << Utf16Le(conversion);
}

// A fresh process per run: "<seconds> <peak before> <peak after>" (kilobytes) on stdout.
void BM_Conversion(benchmark::State& state) {
    const std::string& command = g_command;
    std::vector<double> numbers(3);
    for (auto _ : state) {
        if (!benchdataset::ReadChild(state, command, "the conversion failed", numbers))
            break;
        // The time is the one the child measured around the conversion, so starting the process
        // and connecting are left out.
        state.SetIterationTime(numbers[0]);
    }
    benchdataset::SetPeakCounters(state, numbers[1], numbers[2]);
}
BENCHMARK(BM_Conversion)->Iterations(2)->UseManualTime()->Unit(benchmark::kSecond);

// Runs in the child. Standard output carries only the line of three numbers that BM_Conversion
// reads, so complaints go to the error output and a failure returns 1.
int Convert() {
    auto sql = benchdataset::Open(kDatabase);
    CxSQL::SetAppConnection(sql.get());
    // Taken after the connection is open, so that its memory counts as before the conversion.
    const long before = benchdataset::PeakKB();
    const auto start = std::chrono::steady_clock::now();
    int nResult = 0;
    CString log;
    {
        CSQLRestoreWizard wizard;
        auto* pConverter = new CSQLRestoreWizard_Converter_Tandor1;
        wizard.AddConverter(pConverter, 0);
        wizard.SetVar(u"filename", CString(platform::FromNativePath(BackupPath())));
        // On the wizard's window, as in the program: its log and count text are part of the work.
        if (!wizard.Create(IDD_WIZARD, nullptr) || !pConverter->Create(&wizard)) {
            std::fprintf(stderr, "the wizard's window was not made\n");
            return 1;
        }
        nResult = pConverter->Process();
        // The log is copied out while the converter's window still exists; it is printed after the
        // wizard is gone.
        if (nResult != 1)
            log = pConverter->GetHistory();
        pConverter->DestroyWindow();
        wizard.DestroyWindow();
    }
    // The wizard's block has ended, so the time includes making and destroying its windows.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long after = benchdataset::PeakKB();
    // The application must not keep a pointer to the connection, which is destroyed when this
    // function returns.
    CxSQL::SetAppConnection(nullptr);
    if (nResult != 1) {
        std::fprintf(stderr, "%s\n", log.ToUtf8().c_str());
        return 1;
    }
    std::printf("%f %ld %ld\n", seconds, before, after);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (!HaveBenchServer())
        return 2;
    if (const char* scale = std::getenv("PELMAR_BENCH_SCALE"))
        g_scale = std::strtod(scale, nullptr);
    platform::test::BeginTest(nullptr);
    CTandor2App app;
    CSQLRestoreWizard::SetRestartFunction([] {});
    // The folder is read from argv[2], hence at least three arguments. Other arguments are left
    // for RunBenchmarks.
    const bool bChild = argc >= 3 && std::strcmp(argv[1], "--convert") == 0;
    if (bChild) {
        g_folder = argv[2];
    } else {
        // A writable array, because mkdtemp replaces the X letters in place.
        char folder[] = "/tmp/conversionbench-XXXXXX";
        if (::mkdtemp(folder) == nullptr)
            return 1;
        g_folder = folder;
    }
    BenchFolders folders;
    folders.pRest = pelmar_detail::SetFolderMacroSource(&folders);
    int result = 0;
    if (bChild) {
        result = Convert();
    } else {
        const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        std::filesystem::create_directories(g_folder + "/program");
        std::filesystem::copy_file(std::filesystem::path(self).parent_path() / "libkestrane_standin.so",
                                   g_folder + "/program/Kestrane.so");
        std::string conversion;
        // The path is asked for after the bench's folder source is installed, so that it is
        // resolved through that source.
        if (!platform::ToNativePath(CSQLRestoreWizard_Converter_Tandor1::ConversionFilePath(), conversion))
            return 1;
        std::filesystem::create_directories(std::filesystem::path(conversion).parent_path());
        const auto start = std::chrono::steady_clock::now();
        MakeFixture(conversion);
        std::fprintf(stderr, "fixture of %.1f MB made in %.1f s\n",
                     double(std::filesystem::file_size(BackupPath())) / 1e6,
                     std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        auto admin = benchdataset::Open("");
        // Removes what an interrupted run may have left. The database is made once here, not anew
        // between the two iterations.
        admin->Query(CString(u"DROP DATABASE IF EXISTS ") + QuoteSQLName(CString::FromUtf8(kDatabase)));
        admin->Query(CString(u"CREATE DATABASE ") + QuoteSQLName(CString::FromUtf8(kDatabase)));
        // The quotes keep a path with spaces as one argument. The form must match the test for
        // --convert above.
        g_command = "'" + self + "' --convert '" + g_folder + "'";
        result = bench::RunBenchmarks(argc, argv);
        admin->Query(CString(u"DROP DATABASE IF EXISTS ") + QuoteSQLName(CString::FromUtf8(kDatabase)));
        std::filesystem::remove_all(g_folder);
    }
    // The source is a local object, so the earlier one goes back before it is destroyed.
    pelmar_detail::SetFolderMacroSource(folders.pRest);
    return result;
}
