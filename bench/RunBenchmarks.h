#pragma once
// The benchmarks the command line names, run between a benchmark's own set-up and clean-up.

#include <benchmark/benchmark.h>

namespace bench {

inline void RunBenchmarks(int& argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}

} // namespace bench
