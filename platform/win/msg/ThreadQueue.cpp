/*
 * Gives a thread its message queue on first use and lets other threads reach it through a registry
 * of weak references. They append posts, input, tasks and sends under the queue's mutex, raise
 * `changes` and wake the owner. The owner sleeps in WaitForQueue until `changes` differs from
 * `seen`, a send or task waits, or a timer or deadline falls due, and ProcessIncoming then runs
 * the sends and tasks. Callbacks run with the queue's mutex released, since they may post to or
 * re-enter the same queue.
 */
#include "platform/win/msg/ThreadQueue.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <unordered_map>

#include "platform/base/sys/Clock.h"
#include "platform/base/sys/ThreadId.h"
#include "platform/win/msg/EventLoop.h"
#include "platform/win/msg/WindowsHooks.h"
#include "platform/win/test/TestDriver.h"
#include "platform/win/window/WndProcBoundary.h"
#include "platform/win/window/WindowObject.h"

namespace platform::wnd {

namespace {

// The largest tick value, so std::min against a real due time picks the real one.
constexpr ULONGLONG kNoDeadline = ~0ULL;
// In test mode a wait on the user-interface thread that nothing ends within this real time is a
// test that would hang.
constexpr auto kTestWaitLimit = std::chrono::seconds(10);
// A waiting thread wakes for its timers on the ticks of a 16 ms clock, as Windows serves timers at
// its system tick: timers that fall due close together (every tip's animation, the change watch)
// share one wake-up instead of one each.
constexpr ULONGLONG kTimerTickMs = 16;

// The mutex guards `queues` and `listening`; `uiThread` is atomic and read without it, 0 meaning
// that no thread has the role yet. Weak references leave a queue's lifetime to its thread and to
// whoever is using it.
struct Registry {
    std::mutex mutex;
    std::unordered_map<DWORD, std::weak_ptr<ThreadQueue>> queues;
    std::atomic<DWORD> uiThread{0};
    bool listening = false;
};

// Allocated and never freed, because a thread's QueueHolder may still need it while static objects
// are being destroyed.
Registry& Reg() {
    static Registry* r = new Registry;
    return *r;
}

void WakeAll(void*, ULONGLONG) {
    for (auto& q : AllQueues()) {
        WakeQueue(*q);
    }
}

// Takes the queue out of the registry when its thread ends. Other threads may still hold a
// reference, so `alive` tells them that nobody will serve it. The two mutexes are locked one after
// the other, never nested.
struct QueueHolder {
    std::shared_ptr<ThreadQueue> queue;
    ~QueueHolder() {
        if (queue) {
            {
                std::lock_guard<std::mutex> lock(queue->mutex);
                queue->alive = false;
            }
            Registry& r = Reg();
            std::lock_guard<std::mutex> lock(r.mutex);
            r.queues.erase(queue->threadId);
        }
    }
};

thread_local QueueHolder t_holder;

} // namespace

std::shared_ptr<ThreadQueue> CurrentQueue() {
    if (!t_holder.queue) {
        auto q = std::make_shared<ThreadQueue>();
        Registry& r = Reg();
        q->threadId = ::GetCurrentThreadId();
        q->nativeId = std::this_thread::get_id();
        bool listen = false;
        {
            std::lock_guard<std::mutex> lock(r.mutex);
            r.queues[q->threadId] = q;
            DWORD expected = 0;
            // Succeeds only while the role is unclaimed: the first thread to get here becomes the
            // user-interface thread, and later ones leave the value alone.
            r.uiThread.compare_exchange_strong(expected, q->threadId);
            listen = !r.listening;
            r.listening = true;
        }
        t_holder.queue = q;
        // Registered after the registry's mutex is released, as WakeAll locks that mutex through
        // AllQueues. The flag set above lets one thread alone do it.
        if (listen) {
            platform::AddClockListener(&WakeAll, nullptr);
        }
    }
    return t_holder.queue;
}

std::shared_ptr<ThreadQueue> QueueOfThread(DWORD threadId) {
    Registry& r = Reg();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.queues.find(threadId);
    return it == r.queues.end() ? nullptr : it->second.lock();
}

// Never null: with no user-interface thread recorded, or with its queue gone, the caller's own
// queue stands in. In the second case the recorded id stays as it was.
std::shared_ptr<ThreadQueue> UiQueue() {
    const DWORD id = Reg().uiThread.load();
    if (id == 0) {
        return CurrentQueue();
    }
    auto q = QueueOfThread(id);
    return q ? q : CurrentQueue();
}

void SetUiThreadToCurrent() {
    Reg().uiThread = CurrentQueue()->threadId;
}

// Returns strong references, so callers can lock each queue without holding the registry's mutex.
std::vector<std::shared_ptr<ThreadQueue>> AllQueues() {
    Registry& r = Reg();
    std::lock_guard<std::mutex> lock(r.mutex);
    std::vector<std::shared_ptr<ThreadQueue>> out;
    for (auto& [id, weak] : r.queues) {
        if (auto q = weak.lock()) {
            out.push_back(q);
        }
    }
    return out;
}

// Does not know where the owner waits, so it signals both the condition variable and, once there
// is a Qt application, Qt's loop.
void WakeQueue(ThreadQueue& q) {
    q.cv.notify_all();
    if (HasGuiApplication()) {
        QtWake();
    }
}

void PostToQueue(ThreadQueue& q, const MSG& msg) {
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        q.posted.push_back(msg);
        ++q.changes;
    }
    WakeQueue(q);
}

void AddInput(ThreadQueue& q, RawInput input) {
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        // Moves coalesce, as the desktop's do: only the latest position of a run waits.
        if (input.kind == RawInput::Kind::MouseMove && !q.input.empty()) {
            RawInput& last = q.input.back();
            // Only the last entry is looked at, so a click keeps its place between moves: A, B,
            // press, C becomes B, press, C. A cooked move already has its message and is left
            // alone.
            if (last.kind == RawInput::Kind::MouseMove && !last.cooked) {
                last.pt = input.pt;
                last.time = input.time;
                last.topHint = input.topHint;
                ++q.changes;
                return;
            }
        }
        q.input.push_back(std::move(input));
        ++q.changes;
    }
    WakeQueue(q);
}

void AddTask(ThreadQueue& q, std::function<void()> task) {
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        q.tasks.push_back(std::move(task));
        ++q.changes;
    }
    WakeQueue(q);
}

void ProcessIncoming(ThreadQueue& q) {
    for (;;) {
        std::shared_ptr<SentMessage> sent;
        std::function<void()> task;
        {
            std::lock_guard<std::mutex> lock(q.mutex);
            // Sends go before tasks, and the choice is made afresh on each pass: a send that
            // arrives during a task runs before the next task.
            if (!q.sends.empty()) {
                sent = q.sends.front();
                q.sends.pop_front();
            } else if (!q.tasks.empty()) {
                task = std::move(q.tasks.front());
                q.tasks.pop_front();
            } else {
                return;
            }
        }
        if (task) {
            task();
            continue;
        }
        WNDPROC proc = nullptr;
        bool alive = false;
        {
            TableGuard g(TableLock());
            alive = Find(sent->hwnd) != nullptr;
        }
        if (alive) {
            platform::RunCallWndProcHooks(sent->hwnd, sent->message, sent->wParam, sent->lParam, false);
        }
        {
            // Looked up again because the hook may have destroyed the window. If it is gone or
            // belongs to another queue, `proc` stays null and the sender still gets its reply,
            // with result 0.
            TableGuard g(TableLock());
            if (Window* w = Find(sent->hwnd); w != nullptr && w->queue.get() == &q) {
                proc = w->proc;
            }
        }
        LRESULT result = 0;
        if (proc != nullptr) {
            // A depth and not a flag, since the window procedure can pump and land here again.
            ++q.inSendDepth;
            result =
                platform::CallWindowProcGuarded(proc, sent->hwnd, sent->message, sent->wParam, sent->lParam);
            --q.inSendDepth;
        }
        if (!sent->noReply && sent->sender) {
            {
                std::lock_guard<std::mutex> lock(sent->sender->mutex);
                sent->result = result;
                sent->done = true;
                // Counted as an arrival on the sender's queue, which ends the sender's wait there.
                ++sent->sender->changes;
            }
            WakeQueue(*sent->sender);
        }
    }
}

ULONGLONG NextTimerDue(const ThreadQueue& q) {
    ULONGLONG next = kNoDeadline;
    for (const TimerRecord& t : q.timers) {
        if (!t.ready) {
            next = std::min(next, t.due);
        }
    }
    return next;
}

bool AnyTimerDue(ThreadQueue& q, ULONGLONG now) {
    bool any = false;
    for (TimerRecord& t : q.timers) {
        if (!t.ready && now >= t.due) {
            t.ready = true;
            // Counted from now, not from the missed due time, so late periods merge: elapse 100,
            // due 1000, seen at 1350 gives one tick and a next due time of 1450.
            t.due = now + t.elapse;
            ++q.changes;
        }
        any = any || t.ready;
    }
    return any;
}

// Leaves `seen` untouched: the caller must bring it up to date, or the next wait returns at once.
bool WaitForQueue(ThreadQueue& q, ULONGLONG deadlineTick) {
    const auto start = std::chrono::steady_clock::now();
    const bool watched = platform::test::IsTestMode() && platform::IsUiThread();
    for (;;) {
        const ULONGLONG now = platform::ClockTickMs();
        ULONGLONG next = kNoDeadline;
        {
            std::lock_guard<std::mutex> lock(q.mutex);
            if (q.changes != q.seen || !q.sends.empty() || !q.tasks.empty()) {
                return true;
            }
            if (!q.timers.empty()) {
                const unsigned long long before = q.changes;
                AnyTimerDue(q, now);
                // Tests for a newly due timer, not AnyTimerDue's result. One that was already
                // ready but not yet retrieved would otherwise end each wait immediately.
                if (q.changes != before) {
                    return true;
                }
            }
            if (deadlineTick != kNoDeadline && now >= deadlineTick) {
                return true;
            }
            next = NextTimerDue(q);
            if (next != kNoDeadline && !platform::IsManualClock()) {
                // Rounds up to the tick: timers due at 1001 and 1006 both wake the thread at 1008.
                // The caller's deadline is applied afterwards, unrounded.
                next = (next + kTimerTickMs - 1) / kTimerTickMs * kTimerTickMs;
            }
            next = std::min(next, deadlineTick);
        }
        // Measured in real time, because a manual clock may stand still for the whole wait.
        if (watched && std::chrono::steady_clock::now() - start > kTestWaitLimit) {
            platform::test::ReportFailure("the user-interface thread waited for messages that never came");
            return false;
        }
        // The longest sleep before the loop looks at the clock and the watchdog again. A manual
        // clock's ticks say nothing about real time, so no shorter sleep is worked out for it.
        unsigned ms = 200;
        if (!platform::IsManualClock() && next != kNoDeadline) {
            ms = static_cast<unsigned>(std::clamp<ULONGLONG>(next > now ? next - now : 1, 1, 200));
        }
        // The Qt thread has to sleep in Qt's loop to keep its events flowing. For other threads
        // the predicate is checked under the mutex, so an arrival since the check above is not
        // missed.
        if (IsQtThread()) {
            QtWaitForEvents(ms);
        } else {
            std::unique_lock<std::mutex> lock(q.mutex);
            q.cv.wait_for(lock, std::chrono::milliseconds(ms),
                          [&] { return q.changes != q.seen || !q.sends.empty() || !q.tasks.empty(); });
        }
    }
}

std::shared_ptr<ThreadQueue> QueueOfWindow(HWND hwnd) {
    TableGuard g(TableLock());
    Window* w = Find(hwnd);
    return w != nullptr ? w->queue : nullptr;
}

void ForgetWindowInQueue(ThreadQueue& q, HWND hwnd) {
    std::lock_guard<std::mutex> lock(q.mutex);
    q.posted.erase(
        std::remove_if(q.posted.begin(), q.posted.end(), [&](const MSG& m) { return m.hwnd == hwnd; }),
        q.posted.end());
    q.timers.erase(std::remove_if(q.timers.begin(), q.timers.end(),
                                  [&](const TimerRecord& t) { return t.hwnd == hwnd; }),
                   q.timers.end());
    for (RawInput& in : q.input) {
        // Only cooked input has a target window. Raw input stays and loses just its hint, as its
        // target is chosen at retrieval.
        if (in.cooked && in.msg.hwnd == hwnd) {
            in.dropped = true;
        }
        if (in.topHint == hwnd) {
            in.topHint = nullptr;
        }
    }
}

// Sends are kept, since their senders may be waiting for a reply. Fields without a lock are reset
// only on the calling thread's queue, which then takes the user-interface role.
void ResetQueues() {
    for (auto& q : AllQueues()) {
        std::lock_guard<std::mutex> lock(q->mutex);
        q->posted.clear();
        q->input.clear();
        q->tasks.clear();
        q->timers.clear();
        q->quit = false;
        q->quitCode = 0;
        ++q->changes;
        if (q->nativeId == std::this_thread::get_id()) {
            // Keeps the reset itself from counting as something new to retrieve.
            q->seen = q->changes;
            q->focus = q->focusLosing = q->active = q->capture = nullptr;
            std::fill(std::begin(q->keys), std::end(q->keys), BYTE{0});
            q->lastTime = 0;
            q->lastPos = POINT{};
            q->keyTexts.clear();
            q->menuKeyAlone = false;
            q->lastClickHwnd = nullptr;
            q->lastClickButton = -1;
            q->lastClickWasDouble = false;
        }
    }
    SetUiThreadToCurrent();
}

} // namespace platform::wnd

namespace platform {

DWORD UiThreadId() {
    return wnd::UiQueue()->threadId;
}

// Asking creates the caller's queue if it has none, and the first thread to do so becomes the
// user-interface thread.
bool IsUiThread() {
    return wnd::UiQueue() == wnd::CurrentQueue();
}

} // namespace platform
