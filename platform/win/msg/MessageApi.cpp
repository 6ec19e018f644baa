/*
 * Implements the Win32 message calls on top of one queue per thread. Posting and sending add to
 * the target's queue under its mutex and then wake it, while a send within one thread calls the
 * window procedure directly. PeekCore does the retrieval for both PeekMessage and GetMessage: it
 * delivers incoming sends, then looks for posted messages, input, quit, paint and timers, in that
 * order. Retrieved messages go through TranslateAndDispatch or the separate calls to the window
 * procedure. Code here lets go of a queue's mutex before it takes the window table's lock.
 */
#include <atomic>
#include <chrono>
#include <unordered_map>

#include "platform/base/sys/Clock.h"
#include "platform/base/sys/LastError.h"
#include "platform/win/input/InputInternal.h"
#include "platform/win/msg/EventLoop.h"
#include "platform/win/msg/ThreadQueue.h"
#include "platform/win/msg/WindowsHooks.h"
#include "platform/win/window/PaintInternal.h"
#include "platform/win/window/WindowObject.h"
#include "platform/win/window/WindowSurfaceInternal.h"
#include "platform/win/window/WndProcBoundary.h"

using namespace platform::wnd;

namespace {

const HWND kBroadcast = reinterpret_cast<HWND>(0xFFFF);

std::atomic<platform::PumpFilter> g_filter{nullptr};

struct Filter {
    HWND hwnd;
    UINT min;
    UINT max;

    // Both limits at 0 mean no filter; otherwise both ends belong to the range. With 0x0100 to
    // 0x0108, WM_KEYDOWN (0x0100) and WM_CHAR (0x0102) pass and WM_MOUSEMOVE (0x0200) does not.
    bool InRange(UINT m) const { return (min == 0 && max == 0) || (m >= min && m <= max); }
    // A null filter takes everything, thread messages included; -1 takes only messages without a
    // window; a handle takes that window and its descendants. If either window no longer exists,
    // only equal handles match.
    bool Matches(HWND target) const {
        if (hwnd == nullptr) {
            return true;
        }
        if (hwnd == reinterpret_cast<HWND>(-1)) {
            return target == nullptr;
        }
        if (target == hwnd) {
            return true;
        }
        // One guard covers both lookups and the walk up the ancestors, so neither pointer can go
        // stale in between.
        TableGuard g(TableLock());
        Window* f = Find(hwnd);
        Window* t = Find(target);
        return f != nullptr && t != nullptr && t != f && IsSelfOrAncestor(f, t);
    }
    bool Matches(const MSG& m) const { return InRange(m.message) && Matches(m.hwnd); }
};

// The time and cursor position are those of this call: the moment of posting for posted messages,
// but the moment of retrieval for WM_QUIT, WM_PAINT and WM_TIMER, which are made on demand.
MSG MakeMsg(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG m{};
    m.hwnd = hwnd;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = GetTickCount();
    m.pt = CursorPos();
    return m;
}

// Feeds GetMessageTime and GetMessagePos. PeekCore calls it only for removed posted, input and
// timer messages, so a plain peek, WM_QUIT or WM_PAINT leaves the earlier values in place.
void Retrieved(ThreadQueue& q, const MSG& m) {
    q.lastTime = m.time;
    q.lastPos = m.pt;
}

bool PeekPosted(ThreadQueue& q, const Filter& f, MSG* out, bool remove) {
    std::unique_lock<std::mutex> lock(q.mutex);
    // Indexes, not iterators: other threads append while the lock is let go; only this thread
    // removes, so the positions stay good.
    for (size_t i = 0; i < q.posted.size(); ++i) {
        if (!f.InRange(q.posted[i].message)) {
            continue;
        }
        // The window filter looks at the table: never with the queue locked.
        const MSG candidate = q.posted[i];
        lock.unlock();
        const bool match = f.Matches(candidate.hwnd);
        lock.lock();
        if (!match) {
            continue;
        }
        *out = candidate;
        if (remove) {
            q.posted.erase(q.posted.begin() + static_cast<std::ptrdiff_t>(i));
        }
        return true;
    }
    return false;
}

// Takes each record through up to three steps: a dropped one only updates the input state, a raw
// one is cooked into a message and looked at again, and a cooked one is tested against the filter.
// The index moves on only past a record the filter refuses; after an erase or a cooking the same
// index is examined again.
bool PeekInput(ThreadQueue& q, const Filter& f, MSG* out, bool remove) {
    for (size_t i = 0;;) {
        RawInput raw;
        bool dropped = false;
        {
            std::lock_guard<std::mutex> lock(q.mutex);
            if (i >= q.input.size()) {
                return false;
            }
            RawInput& in = q.input[i];
            if (in.dropped) {
                raw = in;
                dropped = true;
                q.input.erase(q.input.begin() + static_cast<std::ptrdiff_t>(i));
            } else if (in.cooked) {
                // The message number is tested only on cooked records, since cooking is what fills
                // in the message.
                if (!f.InRange(in.msg.message)) {
                    ++i;
                    continue;
                }
                raw = in;
            } else {
                raw = in;
                in.cooked = true; // no more coalescing into it
            }
        }
        // No message comes out of a dropped record, but the input state still has to follow it.
        // This runs after the lock is released.
        if (dropped) {
            FollowInputState(q, raw);
            continue;
        }
        if (!raw.cooked) {
            // The copy was taken before the queue's record was flagged. Without this line, writing
            // it back would clear the flag and the record would be cooked again and again.
            raw.cooked = true;
            CookInput(q, raw);
            std::lock_guard<std::mutex> lock(q.mutex);
            // Cooking ran without the lock, so the serial number confirms that this slot still
            // holds the same record before it is overwritten.
            if (i < q.input.size() && q.input[i].serial == raw.serial) {
                q.input[i] = raw;
            }
            continue; // look at it again, cooked
        }
        if (!f.Matches(raw.msg.hwnd)) {
            ++i;
            continue;
        }
        MSG m = raw.msg;
        if (remove) {
            {
                std::lock_guard<std::mutex> lock(q.mutex);
                if (i < q.input.size() && q.input[i].serial == raw.serial) {
                    q.input.erase(q.input.begin() + static_cast<std::ptrdiff_t>(i));
                }
            }
            // Only a message that is really taken goes through this step; a peek without removal
            // returns the cooked message and leaves its record queued.
            if (!OnInputRemoved(q, raw, m)) {
                continue; // eaten (a click that only activated); i now names the next one
            }
        }
        *out = m;
        return true;
    }
}

bool PeekTimer(ThreadQueue& q, const Filter& f, MSG* out, bool remove) {
    std::unique_lock<std::mutex> lock(q.mutex);
    AnyTimerDue(q, platform::ClockTickMs());
    for (size_t i = 0; i < q.timers.size(); ++i) {
        if (!q.timers[i].ready) {
            continue;
        }
        // A copy, because the lock is let go for the window filter and the list may change
        // meanwhile.
        const TimerRecord t = q.timers[i];
        lock.unlock();
        const bool match = f.Matches(t.hwnd);
        lock.lock();
        if (!match) {
            continue;
        }
        *out = MakeMsg(t.hwnd, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc));
        if (remove) {
            // The record is found again by window and id, as its index may have shifted while the
            // lock was off. Clearing the flag consumes this WM_TIMER but keeps the timer itself.
            for (TimerRecord& r : q.timers) {
                if (r.hwnd == t.hwnd && r.id == t.id) {
                    r.ready = false;
                }
            }
        }
        return true;
    }
    return false;
}

} // namespace

namespace platform::wnd {

// One retrieval step in Win32's order. leaveQuit keeps a WM_QUIT in the queue (the test driver).
bool PeekCore(ThreadQueue& q, MSG* out, HWND hwnd, UINT min, UINT max, UINT flags, bool leaveQuit) {
    const Filter f{hwnd, min, max};
    const bool remove = (flags & PM_REMOVE) != 0;
    // Qt's events become queued input, so they are processed before the queues are searched, and
    // only on the thread that owns the Qt application.
    if (IsQtThread()) {
        PresentWholeSurfaces();
        QtProcessPending();
    }
    // Messages sent from other threads are delivered on every retrieval, whatever the caller's
    // filter.
    ProcessIncoming(q);
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        // Noted before the search, so that anything arriving during it still leaves the two
        // counters different.
        q.seen = q.changes;
    }
    if (PeekPosted(q, f, out, remove) || PeekInput(q, f, out, remove)) {
        if (remove) {
            Retrieved(q, *out);
        }
        return true;
    }
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        // Quit is a flag and not a queue entry, so matching posted messages and input come out
        // first.
        if (q.quit && f.InRange(WM_QUIT)) {
            *out = MakeMsg(nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0);
            if (remove && !leaveQuit) {
                q.quit = false;
            }
            return true;
        }
    }
    // WM_PAINT is not taken off anything: it comes back on each call for as long as a window needs
    // painting. A filter of -1 asks for messages without a window, which a paint message never is.
    if (f.InRange(WM_PAINT) && hwnd != reinterpret_cast<HWND>(-1)) {
        if (HWND p = FindWindowNeedingPaint(q, hwnd)) {
            *out = MakeMsg(p, WM_PAINT, 0, 0);
            return true;
        }
    }
    if (f.InRange(WM_TIMER) && PeekTimer(q, f, out, remove)) {
        if (remove) {
            Retrieved(q, *out);
        }
        return true;
    }
    return false;
}

// Queues a send for the thread that owns the window. Without waiting it returns TRUE once queued;
// with waiting it returns the window procedure's result. It returns 0 when the target thread's
// queue is no longer alive. The record is shared, so it outlives whichever side lets go of it
// first.
LRESULT SendToOtherThread(ThreadQueue& target, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, bool wait) {
    auto rec = std::make_shared<SentMessage>();
    rec->hwnd = hWnd;
    rec->message = Msg;
    rec->wParam = wParam;
    rec->lParam = lParam;
    rec->noReply = !wait;
    if (wait) {
        rec->sender = CurrentQueue();
    }
    {
        std::lock_guard<std::mutex> lock(target.mutex);
        // Tested under the same lock as the append, so nothing is added to a queue already marked
        // dead.
        if (!target.alive) {
            return 0;
        }
        target.sends.push_back(rec);
        ++target.changes;
    }
    WakeQueue(target);
    if (!wait) {
        return TRUE;
    }
    ThreadQueue& me = *rec->sender;
    for (;;) {
        // Messages sent to this thread meanwhile are delivered, so two threads sending to each
        // other do not lock up.
        ProcessIncoming(me);
        std::unique_lock<std::mutex> lock(me.mutex);
        if (rec->done) {
            return rec->result;
        }
        {
            std::lock_guard<std::mutex> tlock(target.mutex);
            if (!target.alive) {
                return 0;
            }
        }
        // The limit of 50 ms makes the loop check again whether the target is alive, even if
        // nothing signals this thread.
        me.cv.wait_for(lock, std::chrono::milliseconds(50),
                       [&] { return rec->done || !me.sends.empty() || !me.tasks.empty(); });
    }
}

} // namespace platform::wnd

LRESULT SendMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    WNDPROC proc = nullptr;
    std::shared_ptr<ThreadQueue> q;
    {
        TableGuard g(TableLock());
        Window* w = Find(hWnd);
        if (w == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        proc = w->proc;
        q = w->queue;
    }
    // Within one thread the send is a plain call that bypasses the queue. The table's lock is
    // already released, so the procedure can itself create, find or destroy windows.
    if (q == CurrentQueue()) {
        if (platform::RunCallWndProcHooks(hWnd, Msg, wParam, lParam, true)) {
            // A hook may have subclassed the window.
            TableGuard g(TableLock());
            if (Window* w = Find(hWnd)) {
                proc = w->proc;
            }
        }
        return platform::CallWindowProcGuarded(proc, hWnd, Msg, wParam, lParam);
    }
    return SendToOtherThread(*q, hWnd, Msg, wParam, lParam, true);
}

// For a window of the calling thread this is a full SendMessage whose result is discarded; for
// another thread it returns without waiting.
BOOL SendNotifyMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<ThreadQueue> q = QueueOfWindow(hWnd);
    if (!q) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (q == CurrentQueue()) {
        SendMessage(hWnd, Msg, wParam, lParam);
        return TRUE;
    }
    return static_cast<BOOL>(SendToOtherThread(*q, hWnd, Msg, wParam, lParam, false));
}

BOOL PostMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    if (hWnd == nullptr) {
        PostToQueue(*CurrentQueue(), MakeMsg(nullptr, Msg, wParam, lParam));
        return TRUE;
    }
    if (hWnd == kBroadcast) {
        // The top-level windows are collected first and posted to afterwards, so the window table
        // is not locked while queues are. Holding the queues by shared pointer keeps them valid
        // even if a window goes away in between.
        std::vector<std::pair<HWND, std::shared_ptr<ThreadQueue>>> targets;
        {
            TableGuard g(TableLock());
            for (Window* w : Desktop()->children) {
                targets.emplace_back(w->hwnd, w->queue);
            }
        }
        for (auto& [h, q] : targets) {
            PostToQueue(*q, MakeMsg(h, Msg, wParam, lParam));
        }
        return TRUE;
    }
    std::shared_ptr<ThreadQueue> q = QueueOfWindow(hWnd);
    if (!q) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    PostToQueue(*q, MakeMsg(hWnd, Msg, wParam, lParam));
    return TRUE;
}

// The message has no window, so DispatchMessage drops it; the receiving thread's loop has to act
// on it by itself.
BOOL PostThreadMessage(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<ThreadQueue> q = QueueOfThread(idThread);
    if (!q) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    PostToQueue(*q, MakeMsg(nullptr, Msg, wParam, lParam));
    return TRUE;
}

// Only sets the flag that PeekCore turns into WM_QUIT. A second call before that replaces the exit
// code and still yields a single WM_QUIT.
void PostQuitMessage(int nExitCode) {
    ThreadQueue& q = *CurrentQueue();
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        q.quit = true;
        q.quitCode = nExitCode;
        ++q.changes;
    }
    WakeQueue(q);
}

BOOL PeekMessage(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
    MSG m{};
    if (!PeekCore(*CurrentQueue(), &m, hWnd, wMsgFilterMin, wMsgFilterMax, wRemoveMsg, false)) {
        return FALSE;
    }
    if (lpMsg != nullptr) {
        *lpMsg = m;
    }
    return TRUE;
}

// Returns -1 for a window that does not exist, so a loop that tests only for non-zero would go on;
// test for greater than 0. On WM_QUIT it returns FALSE but still fills in the message, whose
// wParam is the exit code.
BOOL GetMessage(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
    if (hWnd != nullptr && hWnd != reinterpret_cast<HWND>(-1) && !IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    ThreadQueue& q = *CurrentQueue();
    MSG m{};
    for (;;) {
        if (PeekCore(q, &m, hWnd, wMsgFilterMin, wMsgFilterMax, PM_REMOVE, false)) {
            break;
        }
        if (!WaitForQueue(q, ~0ULL)) {
            // The test watchdog ended a wait that could never end: leave the loop as WM_QUIT would.
            m = MSG{};
            m.message = WM_QUIT;
            break;
        }
    }
    if (lpMsg != nullptr) {
        *lpMsg = m;
    }
    return m.message == WM_QUIT ? FALSE : TRUE;
}

BOOL WaitMessage() {
    return WaitForQueue(*CurrentQueue(), ~0ULL) ? TRUE : FALSE;
}

// Reports what is waiting now, with the same bits in both halves of the result: one posted message
// queried with QS_POSTMESSAGE (0x0008) gives 0x00080008.
DWORD GetQueueStatus(UINT flags) {
    ThreadQueue& q = *CurrentQueue();
    UINT status = 0;
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        if (!q.posted.empty() || q.quit) {
            status |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
        }
        for (const RawInput& in : q.input) {
            status |= in.kind == RawInput::Kind::MouseMove ? QS_MOUSEMOVE
                      : in.kind == RawInput::Kind::MouseButton || in.kind == RawInput::Kind::MouseWheel
                          ? QS_MOUSEBUTTON
                          : QS_KEY;
        }
        if (!q.sends.empty()) {
            status |= QS_SENDMESSAGE;
        }
        if (AnyTimerDue(q, platform::ClockTickMs())) {
            status |= QS_TIMER;
        }
    }
    if (FindWindowNeedingPaint(q, nullptr) != nullptr) {
        status |= QS_PAINT;
    }
    status &= flags;
    return MAKELONG(status, status);
}

// Key-up messages return TRUE but produce no characters. The characters are posted, and PeekCore
// looks at posted messages before input, so they arrive ahead of the next key. Text of two UTF-16
// units gives two messages, in order.
BOOL TranslateMessage(const MSG* lpMsg) {
    if (lpMsg == nullptr) {
        return FALSE;
    }
    const UINT m = lpMsg->message;
    if (m != WM_KEYDOWN && m != WM_SYSKEYDOWN && m != WM_KEYUP && m != WM_SYSKEYUP) {
        return FALSE;
    }
    if (m == WM_KEYDOWN || m == WM_SYSKEYDOWN) {
        ThreadQueue& q = *CurrentQueue();
        const std::u16string text = KeyTextOf(q, lpMsg->lPrivate);
        const UINT charMsg = m == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
        for (char16_t c : text) {
            MSG cm = *lpMsg;
            cm.message = charMsg;
            cm.wParam = c;
            // The key's text is looked up through this field, so the character message must not
            // carry it on.
            cm.lPrivate = 0;
            PostToQueue(q, cm);
        }
    }
    return TRUE;
}

LRESULT DispatchMessage(const MSG* lpMsg) {
    if (lpMsg == nullptr) {
        return 0;
    }
    if (lpMsg->message == WM_TIMER && lpMsg->lParam != 0) {
        // Only a timer that still exists with that procedure is called (a forged lParam is not).
        TIMERPROC proc = reinterpret_cast<TIMERPROC>(lpMsg->lParam);
        bool known = false;
        {
            ThreadQueue& q = *CurrentQueue();
            std::lock_guard<std::mutex> lock(q.mutex);
            for (const TimerRecord& t : q.timers) {
                known = known || (t.hwnd == lpMsg->hwnd && t.id == lpMsg->wParam && t.proc == proc);
            }
        }
        // Called after the queue's mutex is released, so the procedure may set or kill timers. The
        // window procedure does not see this WM_TIMER, and a timer without a window works as well.
        if (known) {
            platform::CallTimerProcGuarded(proc, lpMsg->hwnd, lpMsg->wParam, GetTickCount());
        }
        return 0;
    }
    if (lpMsg->hwnd == nullptr) {
        return 0;
    }
    WNDPROC proc = nullptr;
    {
        TableGuard g(TableLock());
        Window* w = Find(lpMsg->hwnd);
        // A window procedure must run on the thread that owns the window, so another thread's
        // message is refused.
        if (w == nullptr || w->queue != CurrentQueue()) {
            SetLastError(w == nullptr ? ERROR_INVALID_WINDOW_HANDLE : ERROR_ACCESS_DENIED);
            return 0;
        }
        proc = w->proc;
    }
    return platform::CallWindowProcGuarded(proc, lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

LONG GetMessageTime() {
    return static_cast<LONG>(CurrentQueue()->lastTime);
}

// x goes into the low word and y into the high word, each cut to 16 bits: (-5, 10) gives
// 0x000AFFFB. Callers must read the halves as signed values, since monitors can lie at negative
// coordinates.
DWORD GetMessagePos() {
    const POINT p = CurrentQueue()->lastPos;
    return static_cast<DWORD>(MAKELONG(p.x, p.y));
}

BOOL InSendMessage() {
    return CurrentQueue()->inSendDepth > 0 ? TRUE : FALSE;
}

// Gives equal names the same number throughout the process, ignoring case: "MyMsg" and "MYMSG"
// share one. Numbers are handed out in sequence and never taken back.
UINT RegisterWindowMessage(LPCTSTR lpString) {
    if (lpString == nullptr || lpString[0] == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    static std::mutex mutex;
    // Never freed, so it can still be used while static objects are destroyed at exit.
    static auto* names = new std::unordered_map<std::u16string, UINT>;
    static UINT next = WM_REGISTERED_FIRST;
    CString key(lpString);
    key.MakeUpper();
    std::lock_guard<std::mutex> lock(mutex);
    auto it = names->find(key.Str());
    if (it != names->end()) {
        return it->second;
    }
    // 0xFFFF is the last number given out. Names already registered are still found after that,
    // because the lookup comes first.
    if (next > 0xFFFF) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    names->emplace(key.Str(), next);
    return next++;
}

namespace platform {

void SetPumpFilter(PumpFilter filter) {
    g_filter = filter;
}

PumpFilter GetPumpFilter() {
    return g_filter.load();
}

// A filter that returns true has handled the message, which is then neither translated nor
// dispatched. Translation comes before dispatch, so a key's characters are queued ahead of
// anything its key-down handler posts.
void TranslateAndDispatch(MSG& msg) {
    if (PumpFilter f = g_filter.load(); f != nullptr && f(&msg)) {
        return;
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
}

} // namespace platform
