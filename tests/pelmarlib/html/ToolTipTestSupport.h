#pragma once
// Tooltip helpers of the tests.

#include <algorithm>

#include "platform/win/test/TestDriver.h"

namespace tooltiptest {

// One fade step: the 2 ms step timers tick at the timers' shortest period of 10 ms.
constexpr int kFadeTickMs = 10;

// A tip asked for while another fades out follows the fade: five ticks, one timer message each.
inline void FinishFades() {
    for (int i = 0; i < 6; ++i) {
        platform::test::AdvanceClock(kFadeTickMs);
    }
}

// Time passing as it does on a screen: a timer message for every tick due, not one for a long jump.
inline void Wait(int ms) {
    for (; ms > 0; ms -= kFadeTickMs) {
        platform::test::AdvanceClock(static_cast<ULONGLONG>(std::min(ms, kFadeTickMs)));
    }
}

} // namespace tooltiptest
