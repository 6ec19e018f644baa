// Loading filled-in statement workbooks of 200 and of 5 000 client rows, every row with a quantity
// in each of the 254 material columns: reading the file (with the peak memory the read adds, against
// the file's size), building the statement from it (the directory and client lookups included), and
// both together. The database is pelmar_bench_workbook on the benchmark server (BenchServer.h),
// made when missing: 254 materials, a service point, a worker and 5 000 clients.
#include "bench/BenchProgram.h"
#include "bench/RunBenchmarks.h"
#include "bench/BenchDataSet.h"
#include "tandor2/app/Tandor2App.h"
#include "tandor2/database/CxMySQL.h"
#include "tandor2/exchange/CExcelXML.h"
#include "tandor2/exchange/CXMLLoad.h"
#include "platform/win/test/TestDriver.h"
#include "tests/tandor2/exchange/WorkbookTestSupport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

// The material columns start at 2, so a filled workbook uses columns 2 to 255.
constexpr int kMaterials = 254;
// No benchmark may ask for more rows than this, or the workbook would hold codes with no client in
// the table.
constexpr int kClients = 5000;
std::filesystem::path g_folder;

// Makes the codes that both the client table and the workbooks use, so every row's lookup finds
// its client. Starting at 100000 keeps them one width: 0 gives c100000 and 4999 gives c104999.
std::string Code(int i) {
    return "c" + std::to_string(100000 + i);
}

// Keeps a database that already holds kClients clients and otherwise builds it anew. The clients
// go in last, in one statement, so a full count means the steps before them have run. Only that
// count is compared: after changing kMaterials or a table, drop the database by hand.
void MakeDatabase() {
    auto admin = benchdataset::Open("");
    // When the database or table is missing the result is not valid, which leads to the build
    // below.
    CxResult held = admin->Query(u"SELECT COUNT(*) FROM pelmar_bench_workbook.clientdata");
    if (held.isValid() && held.FetchRow() && held.LFieldValue(static_cast<LONG>(0)) == kClients)
        return;
    benchdataset::Must(*admin, u"DROP DATABASE IF EXISTS pelmar_bench_workbook");
    benchdataset::Must(*admin, u"CREATE DATABASE pelmar_bench_workbook");
    auto sql = benchdataset::Open("pelmar_bench_workbook");
    benchdataset::Must(
        *sql,
        u"CREATE TABLE dir (ROWID INT NOT NULL AUTO_INCREMENT PRIMARY KEY, cString VARCHAR(255), nType INT "
        u"NOT NULL DEFAULT 0, nSpecFlags INT NOT NULL DEFAULT 0, nDirType INT NOT NULL, bHidden TINYINT "
        u"NULL, "
        u"bIsFolder TINYINT NOT NULL DEFAULT 0, KEY (nDirType, cString))");
    benchdataset::Must(
        *sql,
        u"CREATE TABLE clientdata (ROWID INT NOT NULL AUTO_INCREMENT PRIMARY KEY, cClientCode VARCHAR(64), "
        u"cOClientCode VARCHAR(64), bIsFolder TINYINT NOT NULL DEFAULT 0, KEY (cClientCode), KEY "
        u"(cOClientCode))");
    // nDirType tells the entries apart: 1 the service point, 2 the worker, 3 the materials. The
    // strings must stay equal to those WriteBook puts in the workbook.
    benchdataset::Must(*sql, u"INSERT INTO dir (cString,nDirType) VALUES ('Пункт',1),('Иванов',2)");
    CString values;
    for (int m = 0; m < kMaterials; ++m)
        values += CString::FromUtf8((m ? ",('Материал " : "('Материал ") + std::to_string(m) + "',65537,3)");
    benchdataset::Must(*sql, u"INSERT INTO dir (cString,nType,nDirType) VALUES " + values);
    values.Empty();
    for (int i = 0; i < kClients; ++i)
        values += CString::FromUtf8((i ? ",('" : "('") + Code(i) + "')");
    benchdataset::Must(*sql, u"INSERT INTO clientdata (cClientCode) VALUES " + values);
}

std::filesystem::path WriteBook(int nRows) {
    workbooktest::FilledBook b;
    b.nListRows = kMaterials;
    b.place = "Пункт";
    b.worker1 = "Иванов";
    for (int m = 0; m < kMaterials; ++m)
        b.materials[2 + m] = "Материал " + std::to_string(m);
    for (int i = 0; i < nRows; ++i) {
        workbooktest::FilledRow row{Code(i), {}};
        // Quantities run from 1 to 5 and are never 0, so no cell counts as empty: row 0 starts 1,
        // 2, 3, 4, 5, 1 and row 1 starts 2, 3, 4, 5, 1.
        for (int m = 0; m < kMaterials; ++m)
            row.cells[2 + m] = std::to_string(1 + (i + m) % 5);
        b.rows.push_back(std::move(row));
    }
    const auto path = g_folder / ("filled-" + std::to_string(nRows) + ".xml");
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is returned.
    std::ofstream(path, std::ios::binary) << workbooktest::Write(b);
    return path;
}

// Turns an absolute path into the drive form the loader is given: /tmp/a.xml becomes Z:\tmp\a.xml.
CString Windows(const std::filesystem::path& path) {
    CString text = u"Z:" + CString::FromUtf8(path.string());
    text.Replace(u'/', u'\\');
    return text;
}

// The field is passed with its colon and must begin the line; atol then skips the padding and
// stops before the unit. A field that is not found gives 0.
long StatusKB(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + std::string(field).size());
    return 0;
}

class NullLog : public CWorkbookStatementBuilder::ILog {
public:
    void Info(LPCTSTR, int) override {}
    void Warning(LPCTSTR) override { ++warnings; }
    int warnings = 0;
};

void BM_Read(benchmark::State& state) {
    const auto path = WriteBook(static_cast<int>(state.range(0)));
    const CString file = Windows(path);
    double peak = 0;
    for (auto _ : state) {
        // The peak resident size starts again from the current one (Linux: clear_refs 5).
        std::ofstream("/proc/self/clear_refs") << "5";
        // Read after the reset, so that the peak is measured against what the process holds just
        // before the load.
        const long before = StatusKB("VmRSS:");
        {
            // The book is freed inside the timing. The peak read afterwards still includes it, as
            // freeing memory does not lower the high-water mark.
            CExcelXML book;
            if (!book.Load(file))
                state.SkipWithError("not read");
            benchmark::DoNotOptimize(book.GetCellCount());
        }
        // The largest growth of all passes is kept, since memory left with the process by one pass
        // can raise the next one's baseline. From 20000 kB to a peak of 50000 kB is 30720000
        // bytes.
        peak = std::max(peak, static_cast<double>(StatusKB("VmHWM:") - before) * 1024.0);
    }
    const double size = static_cast<double>(std::filesystem::file_size(path));
    state.counters["file_bytes"] = size;
    state.counters["peak_bytes"] = peak;
    state.counters["peak_per_file_byte"] = peak / size;
}

// The workbook is loaded once, outside the timing, and every pass builds from it with a new
// builder and an empty draft. Reading the consultation names is part of the measured time.
void BM_Build(benchmark::State& state) {
    const auto path = WriteBook(static_cast<int>(state.range(0)));
    CExcelXML book;
    if (!book.Load(Windows(path))) {
        state.SkipWithError("not read");
        return;
    }
    size_t nVisits = 0;
    NullLog log;
    for (auto _ : state) {
        CWorkbookStatementBuilder builder(log);
        builder.ReadConsultationNames();
        CStatementDraft draft;
        builder.Build(book, u"Z:\\bench.xml", 0, draft);
        nVisits = draft.visits.size();
    }
    state.counters["visits"] = static_cast<double>(nVisits);
    // Summed over all passes, while the visits are those of the last pass: 2 warnings a pass over
    // 10 passes show as 20.
    state.counters["warnings"] = log.warnings;
}

void BM_ReadAndBuild(benchmark::State& state) {
    const auto path = WriteBook(static_cast<int>(state.range(0)));
    const CString file = Windows(path);
    NullLog log;
    for (auto _ : state) {
        CExcelXML book;
        book.Load(file);
        CWorkbookStatementBuilder builder(log);
        builder.ReadConsultationNames();
        CStatementDraft draft;
        builder.Build(book, u"Z:\\bench.xml", 0, draft);
        benchmark::DoNotOptimize(draft.visits.size());
    }
}

BENCHMARK(BM_Read)
    ->Arg(200)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
// Waiting for the server shows in the real time only; the CPU time covers all threads of this
// process but not the server's work.
BENCHMARK(BM_Build)
    ->Arg(200)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_ReadAndBuild)
    ->Arg(200)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    if (!HaveBenchServer())
        return 2;
    bench::Program program;
    MakeDatabase();
    auto sql = benchdataset::Open("pelmar_bench_workbook");
    CxSQL::SetAppConnection(sql.get());
    // The process id keeps two runs at once from overwriting or removing each other's workbooks.
    g_folder =
        std::filesystem::temp_directory_path() / ("statement-workbook-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(g_folder);
    const int benchStatus = bench::RunBenchmarks(argc, argv);
    std::filesystem::remove_all(g_folder);
    // Cleared before sql closes the connection on return, so the application is not left with a
    // dangling pointer.
    CxSQL::SetAppConnection(nullptr);
    return benchStatus;
}
