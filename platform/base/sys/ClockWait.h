#pragma once
// Waiting with a time-out on the layer's clock: with the manual clock a time-out expires only when the
// test moves the clock past it.

#include <condition_variable>
#include <functional>
#include <mutex>

#include "platform/base/Types.h"

namespace platform {

// Waits on cv (lock held on entry and on return) until pred() holds or the tick count reaches
// deadlineTick; ~0ULL waits without a deadline. Returns pred(). The waker must notify cv after
// changing what pred reads under the same mutex.
bool WaitUntilTick(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, ULONGLONG deadlineTick,
                   const std::function<bool()>& pred);

// The deadline for a time-out in milliseconds from now (INFINITE gives no deadline).
ULONGLONG DeadlineAfter(DWORD timeoutMs);

} // namespace platform
