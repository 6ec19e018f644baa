/*
 * Keeps timers as records in a thread's queue, under that queue's mutex. SetTimer adds or restarts
 * a record and wakes the thread so that it works out its sleep again; the queue's wait marks the
 * record ready when due, and KillTimer erases it.
 */
#include "platform/win/msg/Timers.h"

#include <algorithm>
#include <atomic>

#include "platform/base/sys/Clock.h"
#include "platform/base/sys/LastError.h"
#include "platform/win/msg/ThreadQueue.h"
#include "platform/win/window/WindowObject.h"

using namespace platform::wnd;

namespace {

// Atomic because several threads may draw ids at once.
std::atomic<UINT_PTR> g_nextThreadTimer{0x7FF0};

} // namespace

UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc) {
    std::shared_ptr<ThreadQueue> q;
    if (hWnd != nullptr) {
        q = QueueOfWindow(hWnd);
        if (!q) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
    } else {
        // Thread timers of worker threads belong to the user-interface thread.
        q = platform::IsUiThread() ? CurrentQueue() : UiQueue();
    }
    const UINT elapse = std::clamp<UINT>(uElapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    UINT_PTR id = nIDEvent;
    {
        std::lock_guard<std::mutex> lock(q->mutex);
        TimerRecord* existing = nullptr;
        for (TimerRecord& t : q->timers) {
            // A null window with id 0 matches nothing and so asks for a new timer.
            if (t.hwnd == hWnd && t.id == nIDEvent && (hWnd != nullptr || nIDEvent != 0)) {
                existing = &t;
            }
        }
        if (existing == nullptr) {
            if (hWnd == nullptr) {
                // The requested id is not kept for a new thread timer; KillTimer needs the
                // returned one.
                id = g_nextThreadTimer.fetch_add(1);
            }
            q->timers.push_back(TimerRecord{});
            existing = &q->timers.back();
            existing->hwnd = hWnd;
            existing->id = id;
        }
        existing->elapse = elapse;
        existing->proc = lpTimerFunc;
        existing->due = platform::ClockTickMs() + elapse;
        // Restarting drops a tick not yet retrieved and begins a full period.
        existing->ready = false;
        ++q->changes;
    }
    WakeQueue(*q);
    // 0 would mean failure. The record itself keeps id 0, which is what KillTimer matches.
    return hWnd != nullptr && id == 0 ? 1 : id;
}

BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent) {
    std::vector<std::shared_ptr<ThreadQueue>> queues;
    if (hWnd != nullptr) {
        if (auto q = QueueOfWindow(hWnd)) {
            queues.push_back(q);
        }
    } else {
        queues.push_back(CurrentQueue());
        queues.push_back(UiQueue());
    }
    for (auto& q : queues) {
        std::lock_guard<std::mutex> lock(q->mutex);
        for (auto it = q->timers.begin(); it != q->timers.end(); ++it) {
            if (it->hwnd == hWnd && it->id == uIDEvent) {
                // The pending tick is the record's `ready` flag, so it goes too.
                q->timers.erase(it);
                return TRUE;
            }
        }
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}
