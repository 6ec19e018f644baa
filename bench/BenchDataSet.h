#pragma once
// The database of the benchmarks that run on the data set: its name (PELMAR_BENCH_DATABASE, default
// pelmar_benchdata_sqllist), connections to it on the benchmark server, statements that must work,
// the data set made (seed 1) when a database does not hold its set of clients, and the peak memory.

#include "bench/BenchServer.h"
#include "bench/ByTurns.h"
#include "tandor2/database/CxMySQL.h"
#include "tests/support/benchdata/BenchData.h"

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace benchdataset {

// PELMAR_BENCH_SCALE: the share of the full data set that the benchmarks on it run on (above 0, at
// most 1; default 1). A small share lets their checks run in a minute or two.
inline double Scale() {
    const char* text = std::getenv("PELMAR_BENCH_SCALE");
    if (text == nullptr || *text == '\0')
        return 1.0;
    char* end = nullptr;
    const double scale = std::strtod(text, &end);
    if (end == text || *end != '\0' || !(scale > 0 && scale <= 1)) {
        std::fprintf(stderr, "PELMAR_BENCH_SCALE lies above 0 and at most 1: %s\n", text);
        std::exit(1);
    }
    return scale;
}

// A count of the full data set at the run's scale, as the data set's maker rounds it.
inline LONG Scaled(LONG nFull) {
    return std::max(LONG{10}, static_cast<LONG>(nFull * Scale() + 0.5));
}

// The data set's database; a share of it has a database of its own, named by its thousandths.
inline std::string DatabaseName() {
    const char* name = std::getenv("PELMAR_BENCH_DATABASE");
    std::string database = name != nullptr && *name != '\0' ? name : "pelmar_benchdata_sqllist";
    if (Scale() < 1.0)
        database += "_s" + std::to_string(static_cast<int>(Scale() * 1000 + 0.5));
    return database;
}

// A connection as root to the database ("" for none); the run ends when it cannot be made.
inline std::unique_ptr<CxMySQL> Open(const char* database) {
    auto sql = std::make_unique<CxMySQL>();
    CMySQLConnectSettings settings;
    settings.m_Server = u"localhost";
    settings.m_User = u"root";
    settings.m_Database = CString::FromUtf8(database);
    settings.m_Socket = CString::FromUtf8(BenchServerSocket());
    if (!sql->Connect(&settings)) {
        std::fprintf(stderr, "cannot connect: %s\n", sql->GetSqlErrorString().ToUtf8().c_str());
        std::exit(1);
    }
    return sql;
}

// The by-turns CPU times count the server's as well (a report's work is mostly its statements'):
// the server's process is named by its pid file, which this machine's server writes beside it.
inline void CountServerCPU(CxSQL& sql) {
    CxResult file = sql.Query(u"SELECT @@pid_file");
    long pid = 0;
    if (file.isValid() && file.FetchRow(0))
        std::ifstream(file.SFieldValue(LONG{0}).ToUtf8()) >> pid;
    if (pid <= 0)
        std::fprintf(stderr, "the server's pid is not known: the CPU times are the client's only\n");
    byturns::CountServer(pid);
}

// The first column of the statement's first row; -1 when there is none.
inline LONG Count(CxSQL& sql, const std::string& statement) {
    CxResult result = sql.Query(CString::FromUtf8(statement));
    return result.isValid() && result.FetchRow(0) ? result.LFieldValue(LONG{0}) : -1;
}

inline void Must(CxSQL& sql, const CString& statement) {
    if (!sql.Query(statement).isValid()) {
        std::fprintf(stderr, "failed: %s\n", statement.ToUtf8().c_str());
        std::exit(1);
    }
}

// Each base table of the database with its rows and CHECKSUM TABLE, by name; the report cache
// tables (named "tmp...", "_cache...") are no live tables and are left out.
using TableSums = std::map<std::string, std::pair<long long, std::string>>;

inline TableSums LiveTableSums(CxSQL& sql, const std::string& database) {
    TableSums sums;
    const CString db = CString::FromUtf8("`" + database + "`");
    CxResult tables = sql.Query(u"SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA='" +
                                CString::FromUtf8(database) + u"' AND TABLE_TYPE='BASE TABLE'");
    std::vector<std::string> names;
    while (tables.isValid() && tables.FetchRow())
        names.push_back(tables.SFieldValue(LONG{0}).ToUtf8());
    for (const std::string& name : names) {
        if (name.rfind("tmp", 0) == 0 || name.rfind("_cache", 0) == 0)
            continue;
        const CString table = db + CString::FromUtf8(".`" + name + "`");
        CxResult count = sql.Query(u"SELECT COUNT(*) FROM " + table);
        CxResult sum = sql.Query(u"CHECKSUM TABLE " + table);
        sums[name] = {count.isValid() && count.FetchRow(0) ? count.LFieldValue(LONG{0}) : -1,
                      sum.isValid() && sum.FetchRow(0) ? sum.SFieldValue(LONG{1}).ToUtf8() : "?"};
    }
    return sums;
}

// The tables whose rows or checksum differ (or that one side lacks), written out; 0 when the
// two hold the same rows.
inline int CompareTableSums(const char* pszWhat, const TableSums& got, const TableSums& expected) {
    int nDiffer = 0;
    for (const auto& [name, sum] : expected) {
        const auto found = got.find(name);
        // An empty table may be left out (the backup leaves out the logs).
        if ((found != got.end() && found->second == sum) || (found == got.end() && sum.first == 0))
            continue;
        ++nDiffer;
        std::fprintf(stderr, "%s: table %s has %lld rows (checksum %s), the source %lld (%s)\n", pszWhat,
                     name.c_str(), found != got.end() ? found->second.first : -1LL,
                     found != got.end() ? found->second.second.c_str() : "none", sum.first,
                     sum.second.c_str());
    }
    for (const auto& [name, sum] : got)
        if (!expected.count(name)) {
            ++nDiffer;
            std::fprintf(stderr, "%s: table %s is not in the source\n", pszWhat, name.c_str());
        }
    return nDiffer;
}

// The data set the options describe, made over the server connection; false (the message
// written) when it could not be made.
inline bool MakeDataSet(CxMySQL& admin, const benchdata::Options& options) {
    benchdata::Report report;
    std::string error;
    if (!benchdata::MakeBenchData(admin, options, report, error)) {
        std::fprintf(stderr, "the data set was not made: %s\n", error.c_str());
        return false;
    }
    std::fprintf(stderr, "data set %s made in %.1f s\n", options.database.ToUtf8().c_str(), report.seconds);
    return true;
}

// Makes the data set of the scale, with returning clients (some seen the year before the period,
// some every month), in the database unless it holds nClients clients and was made so; false (with
// the message written) when it could not be made.
inline bool EnsureDataSet(const std::string& database, double scale, LONG nClients) {
    auto admin = Open("");
    CxResult held = admin->Query(CString::FromUtf8("SELECT COUNT(*),(SELECT COUNT(*) FROM `" + database +
                                                   "`.dbsettings WHERE cVariable='") +
                                 benchdata::kReturningClientsSetting +
                                 CString::FromUtf8("' AND cValue='1') FROM `" + database + "`.clientdata"));
    if (held.isValid() && held.FetchRow(0) && held.LFieldValue(static_cast<LONG>(0)) == nClients &&
        held.LFieldValue(static_cast<LONG>(1)) == 1)
        return true;
    benchdata::Options options;
    options.database = CString::FromUtf8(database);
    options.scale = scale;
    options.returningClients = true;
    return MakeDataSet(*admin, options);
}

// The data set at the run's scale (nClients of the full set) in DatabaseName().
inline bool EnsureDataSet(LONG nClients) {
    return EnsureDataSet(DatabaseName(), Scale(), Scaled(nClients));
}

// A share of the full data set (nPercent of its 100 000 clients) in the database, made at that
// scale unless the database holds it.
inline bool EnsureShare(const std::string& database, int nPercent) {
    return EnsureDataSet(database, nPercent / 100.0, 1000L * nPercent);
}

// The backup benchmark's shares of the data set, which the exchange benchmarks read as well.
inline std::string ShareDatabase(int nPercent) {
    return "pelmar_benchdata_backup_" + std::to_string(nPercent);
}

inline bool EnsureShare(int nPercent) {
    return EnsureShare(ShareDatabase(nPercent), nPercent);
}

// The process's peak resident memory so far, in kilobytes.
inline long PeakKB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The resident memory of this process and of every process below it (the HTML engine's helpers),
// in kilobytes, as /proc has it now.
inline long ProcessTreeKB() {
    std::map<long, long> parent, resident;
    if (DIR* proc = ::opendir("/proc")) {
        while (dirent* entry = ::readdir(proc)) {
            const long pid = std::strtol(entry->d_name, nullptr, 10);
            if (pid <= 0)
                continue;
            std::ifstream status(std::string("/proc/") + entry->d_name + "/status");
            long ppid = 0, kb = 0;
            for (std::string line; std::getline(status, line);) {
                if (line.rfind("PPid:", 0) == 0)
                    ppid = std::strtol(line.c_str() + 5, nullptr, 10);
                else if (line.rfind("VmRSS:", 0) == 0)
                    kb = std::strtol(line.c_str() + 6, nullptr, 10);
            }
            parent[pid] = ppid;
            resident[pid] = kb;
        }
        ::closedir(proc);
    }
    const long self = ::getpid();
    long total = 0;
    for (const auto& [pid, kb] : resident) {
        long p = pid;
        for (int depth = 0; depth < 32 && p > 1 && p != self; ++depth) {
            const auto up = parent.find(p);
            p = up != parent.end() ? up->second : 0;
        }
        if (p == self)
            total += kb;
    }
    return total;
}

// The peak of ProcessTreeKB while it lives, sampled every 50 ms on a thread of its own: the
// engine's processes are no children the process waits for, so getrusage does not count them.
class TreePeakSampler {
public:
    TreePeakSampler()
        : m_thread([this] {
              while (!m_bStop) {
                  Sample();
                  std::this_thread::sleep_for(std::chrono::milliseconds(50));
              }
          }) {}
    ~TreePeakSampler() {
        m_bStop = true;
        m_thread.join();
    }
    void Sample() {
        const long kb = ProcessTreeKB();
        for (long peak = m_nPeak; kb > peak && !m_nPeak.compare_exchange_weak(peak, kb);) {
        }
    }
    long PeakKB() {
        Sample();
        return m_nPeak;
    }

private:
    std::atomic<bool> m_bStop{false};
    std::atomic<long> m_nPeak{0};
    std::thread m_thread;
};

// Runs one measuring process (a fresh one, so one run's peak memory does not hide the next one's)
// and reads the numbers it prints; false once the run is marked failed.
inline bool ReadChild(benchmark::State& state, const std::string& command, const char* pszFailure,
                      std::vector<double>& numbers) {
    FILE* child = ::popen(command.c_str(), "r");
    size_t n = 0;
    if (child != nullptr)
        while (n < numbers.size() && std::fscanf(child, "%lf", &numbers[n]) == 1)
            ++n;
    if (child == nullptr || n != numbers.size()) {
        if (child != nullptr)
            ::pclose(child);
        state.SkipWithError("the measuring process failed");
        return false;
    }
    if (::pclose(child) != 0) {
        state.SkipWithError(pszFailure);
        return false;
    }
    return true;
}

// A child's peak memory and its growth, from its kilobytes before the work and at its peak.
inline void SetPeakCounters(benchmark::State& state, double before, double peak) {
    state.counters["peak_MB"] = peak / 1024.0;
    state.counters["growth_MB"] = (peak - before) / 1024.0;
}

// The peak memory of the measuring process that command starts, a fresh one each iteration, after
// beforeEach; its counters are the last run's (SetPeakCounters).
template <typename BeforeEach>
void MeasureChildPeak(benchmark::State& state, const std::string& command, const char* pszFailure,
                      BeforeEach&& beforeEach) {
    std::vector<double> numbers(2);
    for (auto _ : state) {
        beforeEach();
        if (!ReadChild(state, command, pszFailure, numbers))
            break;
    }
    SetPeakCounters(state, numbers[0], numbers[1]);
}

inline void MeasureChildPeak(benchmark::State& state, const std::string& command, const char* pszFailure) {
    MeasureChildPeak(state, command, pszFailure, [] {});
}

// The measuring process's answer for ReadChild: its kilobytes before the work (run, which fills
// the work's log and answers whether it worked) and at its peak, or the work's log written and 1
// when the work failed. The program's connection is let go after.
template <typename Run> int AnswerPeak(Run&& run) {
    const long before = PeakKB();
    std::string log;
    const bool ok = run(log);
    const long after = PeakKB();
    CxSQL::SetAppConnection(nullptr);
    if (!ok) {
        std::fprintf(stderr, "%s\n", log.c_str());
        return 1;
    }
    std::printf("%ld %ld\n", before, after);
    return 0;
}

} // namespace benchdataset
