#pragma once
// Tests of the real engine: real time passes, since the engine works in its own processes.

#include "platform/win/msg/EventLoop.h"
#include "platform/win/test/TestDriver.h"

#include <chrono>
#include <functional>

namespace realengine {

inline bool PumpUntil(const std::function<bool()>& done, int seconds = 30) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        platform::wnd::QtWaitForEvents(20);
        platform::test::RunUntilIdle();
    }
    return true;
}

} // namespace realengine
