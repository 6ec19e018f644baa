#pragma once

// Runs the test clock, timers and posted messages until the condition holds; a benchmark whose
// window never gets there ends the program, naming what did not come.

#include "platform/win/test/TestDriver.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

namespace bench {

inline void PumpUntil(const std::function<bool()>& done, const char* what) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) {
            std::fprintf(stderr, "%s did not load\n", what);
            std::exit(1);
        }
        platform::test::AdvanceClock(60);
        platform::test::RunUntilIdle();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

} // namespace bench
