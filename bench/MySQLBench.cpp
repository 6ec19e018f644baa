// The register's connection against the bare MySQL C API on the same server: 100 000 single-row
// inserts, and a select of 1 000 000 rows fetched whole (every value read, as bytes and as UTF-16
// the way the forms read them). The goal is CxMySQL within 1.1 times the C API.
//
// It needs a server. Start the test server and point the benchmark at its socket:
//   D=$(mktemp -d) && bash scripts/testdb start $D
//   PELMAR_BENCH_MYSQL_SOCKET=$D/mysqld.sock build/default/bin/MySQLBench
//   bash scripts/testdb stop $D
// (PELMAR_TEST_MYSQL_SOCKET is read when the first is not set.) The benchmark makes a database of
// its own and drops it at the end.

#include "bench/BenchServer.h"
#include "bench/RunBenchmarks.h"
#include "tandor2/database/CxMySQL.h"
#include "tandor2/database/CxMySQLWatch.h"

#include <benchmark/benchmark.h>
#include <mysql.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <span>
#include <string>
#include <vector>

namespace {

constexpr int kInserts = 100000;
constexpr int kRows = 1000000;

std::string DatabaseName() {
    static const std::string name = "pelmar_bench_" + std::to_string(getpid());
    return name;
}

MYSQL* OpenBare() {
    MYSQL* mysql = mysql_init(nullptr);
    mysql_options(mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    if (!mysql_real_connect(mysql, "localhost", "root", nullptr, DatabaseName().c_str(), 0,
                            BenchServerSocket(), 0)) {
        std::fprintf(stderr, "cannot connect: %s\n", mysql_error(mysql));
        std::exit(1);
    }
    return mysql;
}

void Bare(MYSQL* mysql, const std::string& sql) {
    if (mysql_real_query(mysql, sql.data(), sql.size()) != 0) {
        std::fprintf(stderr, "%s: %s\n", sql.c_str(), mysql_error(mysql));
        std::exit(1);
    }
    if (MYSQL_RES* res = mysql_store_result(mysql))
        mysql_free_result(res);
}

// A watch of the benchmark's own: the connection marks its tables as the program's does.
CxMySQLWatch& Watch() {
    static CxMySQLWatch watch;
    return watch;
}

std::unique_ptr<CxMySQL> OpenRegister() {
    auto sql = std::make_unique<CxMySQL>();
    sql->SetWatch(&Watch());
    CMySQLConnectSettings settings;
    settings.m_Server = u"localhost";
    settings.m_User = u"root";
    settings.m_Database = CString::FromUtf8(DatabaseName());
    settings.m_Socket = CString::FromUtf8(BenchServerSocket());
    if (!sql->Connect(&settings)) {
        std::fprintf(stderr, "cannot connect: %s\n", sql->GetSqlErrorString().ToUtf8().c_str());
        std::exit(1);
    }
    return sql;
}

// The statements of both sides are the same bytes.
std::string InsertStatement(int i) {
    return "INSERT INTO inserts (nGroupID, cName) VALUES (" + std::to_string(i) + ", 'Клиент " +
           std::to_string(i) + "')";
}

void PrepareInserts(MYSQL* admin) {
    Bare(admin, "DROP TABLE IF EXISTS inserts");
    Bare(admin,
         "CREATE TABLE inserts (ROWID INT AUTO_INCREMENT PRIMARY KEY, nGroupID INT, cName VARCHAR(40)) "
         "ENGINE=InnoDB");
}

// The timed loops stand alone, so an instruction count can be taken of them alone:
//   valgrind --tool=callgrind --toggle-collect='*RunInserts*' build/default/bin/MySQLBench
//     --benchmark_filter=Insert
[[gnu::noinline]] void RunInsertsCApi(MYSQL* mysql, std::span<const std::string> statements) {
    for (const std::string& sql : statements) {
        if (mysql_real_query(mysql, sql.data(), sql.size()) != 0)
            std::exit(1);
        if (MYSQL_RES* res = mysql_store_result(mysql))
            mysql_free_result(res);
        benchmark::DoNotOptimize(mysql_insert_id(mysql));
        benchmark::DoNotOptimize(mysql_affected_rows(mysql));
    }
}

[[gnu::noinline]] void RunInsertsCxMySQL(CxMySQL& sql, std::span<const CString> statements) {
    for (const CString& statement : statements) {
        LONGLONG id = 0;
        CxResult result = sql.Query(statement, &id);
        if (!result.isValid())
            std::exit(1);
        benchmark::DoNotOptimize(id);
    }
}

void BM_Insert_CApi(benchmark::State& state) {
    MYSQL* mysql = OpenBare();
    std::vector<std::string> statements;
    for (int i = 0; i < kInserts; ++i)
        statements.push_back(InsertStatement(i));
    for (auto _ : state) {
        state.PauseTiming();
        PrepareInserts(mysql);
        state.ResumeTiming();
        RunInsertsCApi(mysql, statements);
    }
    state.SetItemsProcessed(state.iterations() * kInserts);
    mysql_close(mysql);
}

void BM_Insert_CxMySQL(benchmark::State& state) {
    MYSQL* admin = OpenBare();
    std::unique_ptr<CxMySQL> sql = OpenRegister();
    // The program's statements are UTF-16 already.
    std::vector<CString> statements;
    for (int i = 0; i < kInserts; ++i)
        statements.push_back(CString::FromUtf8(InsertStatement(i)));
    for (auto _ : state) {
        state.PauseTiming();
        PrepareInserts(admin);
        state.ResumeTiming();
        RunInsertsCxMySQL(*sql, statements);
    }
    state.SetItemsProcessed(state.iterations() * kInserts);
    mysql_close(admin);
}

// Wall and CPU time of this thread, summed over the turns of one side.
struct SideTimes {
    double wall = 0;
    double cpu = 0;
};

double Seconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

template <typename Run> void Measure(SideTimes& times, Run&& run) {
    const double wall = Seconds(CLOCK_MONOTONIC);
    const double cpu = Seconds(CLOCK_THREAD_CPUTIME_ID);
    run();
    times.wall += Seconds(CLOCK_MONOTONIC) - wall;
    times.cpu += Seconds(CLOCK_THREAD_CPUTIME_ID) - cpu;
}

// One turn of the two sides, the C API's first or the register's connection's.
template <typename RunCApi, typename RunRegister>
void Turn(bool bCApiFirst, SideTimes& capi, RunCApi&& runCApi, SideTimes& register_,
          RunRegister&& runRegister) {
    if (bCApiFirst) {
        Measure(capi, runCApi);
        Measure(register_, runRegister);
    } else {
        Measure(register_, runRegister);
        Measure(capi, runCApi);
    }
}

// Each side's times per run, and the ratios of the register's connection to the C API.
void ReportTurns(benchmark::State& state, const SideTimes& capi, const SideTimes& register_,
                 benchmark::IterationCount runs) {
    const double n = static_cast<double>(runs);
    state.counters["CApi_wall_ms"] = capi.wall * 1000 / n;
    state.counters["CApi_cpu_ms"] = capi.cpu * 1000 / n;
    state.counters["CxMySQL_wall_ms"] = register_.wall * 1000 / n;
    state.counters["CxMySQL_cpu_ms"] = register_.cpu * 1000 / n;
    state.counters["wall_ratio"] = register_.wall / capi.wall;
    state.counters["cpu_ratio"] = register_.cpu / capi.cpu;
}

// Both sides by turns into one table, 1 000 inserts a turn, the first side changing every turn: on a
// loaded machine the load changes within seconds, and so it falls on both sides alike. The counters
// give each side's wall and CPU time per 100 000 inserts and the ratios of the register's connection
// to the C API.
void BM_Insert_ByTurns(benchmark::State& state) {
    constexpr size_t kTurn = 1000;
    MYSQL* mysql = OpenBare();
    std::unique_ptr<CxMySQL> sql = OpenRegister();
    std::vector<std::string> narrow;
    std::vector<CString> wide;
    for (int i = 0; i < kInserts; ++i) {
        narrow.push_back(InsertStatement(i));
        wide.push_back(CString::FromUtf8(narrow.back()));
    }
    SideTimes capi, register_;
    for (auto _ : state) {
        state.PauseTiming();
        PrepareInserts(mysql);
        state.ResumeTiming();
        for (size_t at = 0; at < narrow.size(); at += kTurn) {
            const auto runCApi = [&] { RunInsertsCApi(mysql, std::span(narrow).subspan(at, kTurn)); };
            const auto runRegister = [&] { RunInsertsCxMySQL(*sql, std::span(wide).subspan(at, kTurn)); };
            Turn((at / kTurn) % 2 == 0, capi, runCApi, register_, runRegister);
        }
    }
    ReportTurns(state, capi, register_, state.iterations());
    mysql_close(mysql);
}

void PrepareRows() {
    MYSQL* mysql = OpenBare();
    Bare(mysql, "DROP TABLE IF EXISTS rows1m");
    Bare(mysql, "CREATE TABLE rows1m (ROWID INT PRIMARY KEY, nGroupID INT, cName VARCHAR(40), dDate DATE) "
                "ENGINE=InnoDB");
    Bare(mysql, "INSERT INTO rows1m SELECT seq, seq % 100, CONCAT('Клиент ', seq), "
                "DATE_ADD('2020-01-01', INTERVAL seq % 1000 DAY) FROM seq_1_to_" +
                    std::to_string(kRows));
    mysql_close(mysql);
}

constexpr const char16_t* kSelect = u"SELECT ROWID, nGroupID, cName, dDate FROM rows1m";

// The row loops of the selects stand alone as the insert loops do:
//   valgrind --tool=callgrind --toggle-collect='*ReadRows*' build/default/bin/MySQLBench
//     --benchmark_filter='BM_Select_(CApi|CxMySQL)/'
[[gnu::noinline]] size_t ReadRowsCApi(MYSQL_RES* res) {
    size_t bytes = 0;
    const unsigned n = mysql_num_fields(res);
    while (MYSQL_ROW row = mysql_fetch_row(res)) {
        const unsigned long* lengths = mysql_fetch_lengths(res);
        for (unsigned i = 0; i < n; ++i) {
            benchmark::DoNotOptimize(row[i]);
            bytes += lengths[i];
        }
    }
    return bytes;
}

void SelectCApi(MYSQL* mysql) {
    const std::string sql = CString(kSelect).ToUtf8();
    if (mysql_real_query(mysql, sql.data(), sql.size()) != 0)
        std::exit(1);
    MYSQL_RES* res = mysql_store_result(mysql);
    benchmark::DoNotOptimize(ReadRowsCApi(res));
    mysql_free_result(res);
}

// Raw values (the 8-bit accessors) as the C API reads them, through the handle as the program reads.
[[gnu::noinline]] size_t ReadRowsCxMySQL(CxResult& result) {
    size_t bytes = 0;
    const LONG n = result.FieldsCount();
    while (result.FetchRow()) {
        for (LONG i = 0; i < n; ++i) {
            benchmark::DoNotOptimize(result.FieldValue_String(i));
            bytes += result.FieldDataLen(i);
        }
    }
    return bytes;
}

void SelectCxMySQL(CxMySQL& sql) {
    CxResult result = sql.Query(kSelect);
    benchmark::DoNotOptimize(ReadRowsCxMySQL(result));
}

using CApiSelect = void (*)(MYSQL*);
using RegisterSelect = void (*)(CxMySQL&);

void SelectsCApi(benchmark::State& state, CApiSelect select) {
    MYSQL* mysql = OpenBare();
    for (auto _ : state)
        select(mysql);
    state.SetItemsProcessed(state.iterations() * kRows);
    mysql_close(mysql);
}

void SelectsCxMySQL(benchmark::State& state, RegisterSelect select) {
    std::unique_ptr<CxMySQL> sql = OpenRegister();
    for (auto _ : state)
        select(*sql);
    state.SetItemsProcessed(state.iterations() * kRows);
}

// Both sides by turns, the first side changing every turn, as the inserts by turns; the counters
// give each side's times per select of 1 000 000 rows.
void SelectsByTurns(benchmark::State& state, CApiSelect capiSelect, RegisterSelect registerSelect) {
    constexpr int kTurns = 6;
    MYSQL* mysql = OpenBare();
    std::unique_ptr<CxMySQL> sql = OpenRegister();
    SideTimes capi, register_;
    for (auto _ : state) {
        for (int turn = 0; turn < kTurns; ++turn)
            Turn(
                turn % 2 == 0, capi, [&] { capiSelect(mysql); }, register_, [&] { registerSelect(*sql); });
    }
    ReportTurns(state, capi, register_, state.iterations() * kTurns);
    mysql_close(mysql);
}

void BM_Select_CApi(benchmark::State& state) {
    SelectsCApi(state, SelectCApi);
}
void BM_Select_CxMySQL(benchmark::State& state) {
    SelectsCxMySQL(state, SelectCxMySQL);
}
void BM_Select_ByTurns(benchmark::State& state) {
    SelectsByTurns(state, SelectCApi, SelectCxMySQL);
}

// The C API's side of the wide reads: every value of a row converted to UTF-16 into room of its
// column that is kept from row to row, by a decoder of its own for the server's well-formed UTF-8.
void Utf8ToUtf16Plain(const char* p, size_t n, std::u16string& out) {
    out.resize(n);
    char16_t* o = out.data();
    const auto* s = reinterpret_cast<const unsigned char*>(p);
    const unsigned char* end = s + n;
    while (s < end) {
        const unsigned c = *s;
        if (c < 0x80) {
            *o++ = static_cast<char16_t>(c);
            ++s;
        } else if (c < 0xE0) {
            *o++ = static_cast<char16_t>(((c & 0x1F) << 6) | (s[1] & 0x3F));
            s += 2;
        } else if (c < 0xF0) {
            *o++ = static_cast<char16_t>(((c & 0x0F) << 12) | ((s[1] & 0x3F) << 6) | (s[2] & 0x3F));
            s += 3;
        } else {
            const unsigned cp =
                (((c & 0x07) << 18) | ((s[1] & 0x3F) << 12) | ((s[2] & 0x3F) << 6) | (s[3] & 0x3F)) - 0x10000;
            *o++ = static_cast<char16_t>(0xD800 + (cp >> 10));
            *o++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
            s += 4;
        }
    }
    out.resize(static_cast<size_t>(o - out.data()));
}

[[gnu::noinline]] size_t ReadRowsCApiWide(MYSQL_RES* res) {
    size_t chars = 0;
    const unsigned n = mysql_num_fields(res);
    std::vector<std::u16string> values(n);
    while (MYSQL_ROW row = mysql_fetch_row(res)) {
        const unsigned long* lengths = mysql_fetch_lengths(res);
        for (unsigned i = 0; i < n; ++i) {
            if (row[i] != nullptr)
                Utf8ToUtf16Plain(row[i], lengths[i], values[i]);
        }
        for (unsigned i = 0; i < n; ++i) {
            if (row[i] != nullptr)
                chars += values[i].c_str()[0] != 0;
        }
    }
    return chars;
}

void SelectCApiWide(MYSQL* mysql) {
    const std::string sql = CString(kSelect).ToUtf8();
    if (mysql_real_query(mysql, sql.data(), sql.size()) != 0)
        std::exit(1);
    MYSQL_RES* res = mysql_store_result(mysql);
    benchmark::DoNotOptimize(ReadRowsCApiWide(res));
    mysql_free_result(res);
}

// Every value converted to UTF-16, as the forms and lists read them through the handle.
[[gnu::noinline]] size_t ReadRowsCxMySQLWide(CxResult& result) {
    size_t chars = 0;
    const LONG n = result.FieldsCount();
    while (result.FetchRow()) {
        for (LONG i = 0; i < n; ++i) {
            if (LPCTSTR value = result.RSFieldValue(i))
                chars += value[0] != 0;
        }
    }
    return chars;
}

void SelectCxMySQLWide(CxMySQL& sql) {
    CxResult result = sql.Query(kSelect);
    benchmark::DoNotOptimize(ReadRowsCxMySQLWide(result));
}

void BM_Select_CApi_Wide(benchmark::State& state) {
    SelectsCApi(state, SelectCApiWide);
}
void BM_Select_CxMySQL_Wide(benchmark::State& state) {
    SelectsCxMySQL(state, SelectCxMySQLWide);
}
// The wide reads of both sides by turns, as the selects by turns.
void BM_Select_Wide_ByTurns(benchmark::State& state) {
    SelectsByTurns(state, SelectCApiWide, SelectCxMySQLWide);
}

BENCHMARK(BM_Insert_CApi)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_Insert_CxMySQL)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_Insert_ByTurns)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_Select_CApi)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(BM_Select_CxMySQL)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(BM_Select_ByTurns)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_Select_CApi_Wide)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(BM_Select_CxMySQL_Wide)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(BM_Select_Wide_ByTurns)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

} // namespace

int main(int argc, char** argv) {
    if (BenchServerSocket() == nullptr) {
        std::fprintf(
            stderr,
            "set PELMAR_BENCH_MYSQL_SOCKET to the socket of a server (see the top of MySQLBench.cpp)\n");
        return 2;
    }
    mysql_library_init(0, nullptr, nullptr);
    {
        MYSQL* mysql = mysql_init(nullptr);
        if (!mysql_real_connect(mysql, "localhost", "root", nullptr, nullptr, 0, BenchServerSocket(), 0)) {
            std::fprintf(stderr, "cannot connect: %s\n", mysql_error(mysql));
            return 1;
        }
        Bare(mysql, "CREATE DATABASE `" + DatabaseName() + "` CHARACTER SET utf8");
        mysql_close(mysql);
    }
    PrepareRows();
    const int benchStatus = bench::RunBenchmarks(argc, argv);
    MYSQL* mysql = OpenBare();
    Bare(mysql, "DROP DATABASE `" + DatabaseName() + "`");
    mysql_close(mysql);
    return benchStatus;
}
