#pragma once
// The benchmarks the command line names, run between a benchmark's own set-up and clean-up. A run
// that a benchmark ended with an error (a build that failed, a page whose figures differ from the
// reference) makes the process's status non-zero, so that a wrong page fails whoever runs it.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <vector>

namespace bench {

// The console's report, noting whether any run ended with an error.
class ErrorNotingReporter : public benchmark::ConsoleReporter {
public:
    // Coloured only on a terminal, as the library's own report is.
    ErrorNotingReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            m_bError = m_bError || run.error_occurred;
        ConsoleReporter::ReportRuns(runs);
    }
    bool ErrorOccurred() const { return m_bError; }

private:
    bool m_bError = false;
};

// The benchmarks named, after the library has read its flags; 3 when one of them ended with an
// error, else 0.
inline int RunSpecifiedBenchmarks() {
    ErrorNotingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    return reporter.ErrorOccurred() ? 3 : 0;
}

// Reads the library's flags, runs the benchmarks named and answers as RunSpecifiedBenchmarks.
inline int RunBenchmarks(int& argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const int status = RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return status;
}

} // namespace bench
