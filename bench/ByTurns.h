#pragma once
// Two sides of a comparison run by turns within one benchmark, the first side changing every
// turn: on a shared machine the load changes within seconds, and so it falls on both sides alike.
// Each side's wall time and CPU time (every thread of this process and the children it waited
// for, such as a server's client program, and the database server's once CountServer named it:
// a report's work is mostly the server's) are summed over its runs.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>

namespace byturns {

struct Side {
    double wall = 0;
    double cpu = 0;
    int runs = 0;
};

inline double Now(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

inline double ChildrenCPU() {
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// The database server process whose CPU time each side counts as well; 0 for none.
inline long& ServerPid() {
    static long pid = 0;
    return pid;
}

inline void CountServer(long pid) {
    ServerPid() = pid;
}

// The server's user and system time from /proc (in clock ticks there); 0 when none is named.
inline double ServerCPU() {
    if (ServerPid() <= 0)
        return 0;
    std::ifstream stat("/proc/" + std::to_string(ServerPid()) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The fields after the command's closing parenthesis: state is the 3rd, utime the 14th.
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    const char* p = text.c_str() + close + 1;
    double ticks = 0;
    for (int field = 3; field <= 15 && *p != '\0'; ++field) {
        char* end = nullptr;
        while (*p == ' ')
            ++p;
        const double value = std::strtod(p, &end);
        if (field >= 14)
            ticks += value;
        p = end != nullptr && end != p ? end : p + 1;
        while (*p != ' ' && *p != '\0')
            ++p;
    }
    return ticks / double(::sysconf(_SC_CLK_TCK));
}

inline double CPUNow() {
    return Now(CLOCK_PROCESS_CPUTIME_ID) + ChildrenCPU() + ServerCPU();
}

// Times one run of the side; false when the run says it failed.
template <typename Run> bool Measure(Side& side, Run&& run) {
    const double wall = Now(CLOCK_MONOTONIC);
    const double cpu = CPUNow();
    const bool ok = run();
    side.wall += Now(CLOCK_MONOTONIC) - wall;
    side.cpu += CPUNow() - cpu;
    ++side.runs;
    return ok;
}

// Turn nTurn of the two: a then b on even turns, b then a on odd ones; false once one failed.
template <typename RunA, typename RunB> bool Turn(int nTurn, Side& a, RunA&& runA, Side& b, RunB&& runB) {
    if (nTurn % 2 == 0)
        return Measure(a, runA) && Measure(b, runB);
    return Measure(b, runB) && Measure(a, runA);
}

// Each side's mean seconds per run as counters, and a's wall and CPU time over b's; server_cpu 1
// when the CPU times count the server's.
inline void Report(benchmark::State& state, const std::string& a, const Side& sideA, const std::string& b,
                   const Side& sideB) {
    if (sideA.runs == 0 || sideB.runs == 0)
        return;
    state.counters[a + "_s"] = sideA.wall / sideA.runs;
    state.counters[a + "_cpu_s"] = sideA.cpu / sideA.runs;
    state.counters[b + "_s"] = sideB.wall / sideB.runs;
    state.counters[b + "_cpu_s"] = sideB.cpu / sideB.runs;
    state.counters["ratio"] = (sideA.wall / sideA.runs) / (sideB.wall / sideB.runs);
    state.counters["cpu_ratio"] = (sideA.cpu / sideA.runs) / (sideB.cpu / sideB.runs);
    state.counters["server_cpu"] = ServerPid() > 0 ? 1 : 0;
}

} // namespace byturns
