#include "platform/base/sys/ClockWait.h"

#include <algorithm>
#include <chrono>

#include "platform/base/sys/Clock.h"

namespace platform {

namespace {

constexpr ULONGLONG kNoDeadline = ~0ULL;

void WakeWaiter(void* context, ULONGLONG) {
    static_cast<std::condition_variable*>(context)->notify_all();
}

} // namespace

bool WaitUntilTick(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, ULONGLONG deadlineTick,
                   const std::function<bool()>& pred) {
    // The listener wakes the waiter when the manual clock moves; it takes no lock of the caller's, so a
    // thread that holds that lock may move the clock. A wake-up that falls between the check and the
    // wait is caught by the short period of the manual wait.
    const int listener = AddClockListener(&WakeWaiter, &cv);
    while (!pred()) {
        const ULONGLONG now = ClockTickMs();
        if (deadlineTick != kNoDeadline && now >= deadlineTick) {
            break;
        }
        if (IsManualClock()) {
            cv.wait_for(lock, std::chrono::milliseconds(10));
        } else {
            // Bounded, so a switch to the manual clock is noticed.
            const ULONGLONG left =
                deadlineTick == kNoDeadline ? 1000 : std::min<ULONGLONG>(deadlineTick - now, 1000);
            cv.wait_for(lock, std::chrono::milliseconds(left));
        }
    }
    const bool result = pred();
    RemoveClockListener(listener);
    return result;
}

ULONGLONG DeadlineAfter(DWORD timeoutMs) {
    return timeoutMs == INFINITE ? kNoDeadline : ClockTickMs() + timeoutMs;
}

} // namespace platform
