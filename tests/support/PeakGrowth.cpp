#include "tests/support/PeakGrowth.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/support/TestInChild.h"

#if defined(__SANITIZE_ADDRESS__)
#define PELMAR_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PELMAR_ASAN 1
#endif
#endif

#ifdef PELMAR_ASAN
extern "C" void __sanitizer_purge_allocator();
#endif

namespace testsupport {
namespace {

long long StatusBytes(const std::string& key) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.compare(0, key.size(), key) == 0)
            return std::stoll(line.substr(key.size())) * 1024;
    }
    return -1;
}

} // namespace

PeakGrowth::PeakGrowth() {
    // What the allocator keeps of freed blocks goes back to the system first: a step handed those
    // resident pages again would seem to take less than it does.
#ifdef PELMAR_ASAN
    __sanitizer_purge_allocator();
#elif defined(__GLIBC__)
    malloc_trim(0);
#endif
    std::ofstream("/proc/self/clear_refs") << "5";
    m_nStart = StatusBytes("VmRSS:");
}

long long PeakGrowth::Bytes() const {
    const long long nPeak = StatusBytes("VmHWM:");
    return m_nStart < 0 || nPeak < 0 ? -1 : nPeak - m_nStart;
}

bool RanAgainWithoutQuarantine() {
#ifdef PELMAR_ASAN
    constexpr const char* kOff = "quarantine_size_mb=0";
    const char* options = std::getenv("ASAN_OPTIONS");
    const std::string given = options != nullptr ? options : "";
    // The sanitizer reads its options in order, a later one over an earlier one: the child's comes last.
    const size_t nAt = given.rfind(kOff);
    if (nAt != std::string::npos && nAt + std::char_traits<char>::length(kOff) == given.size())
        return false;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(test->test_suite_name()) + "." + test->name();
    const ChildTestResult child =
        RunChildTest(name, {"ASAN_OPTIONS=" + (given.empty() ? std::string() : given + ":") + kOff}, 900,
                     {"ASAN_OPTIONS="});
    // Passed, not skipped.
    EXPECT_TRUE(child.passed && child.output.find("[       OK ] " + name) != std::string::npos)
        << child.output;
    return true;
#else
    return false;
#endif
}

} // namespace testsupport
