#pragma once
// Layer-private: the message queue of one thread. Other threads add to it (posts, sends, input,
// tasks) under its mutex and wake it; only its own thread takes messages out and keeps the
// per-thread input state (focus, activation, capture, key state).

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/msg/Messages.h"
#include "platform/win/msg/Timers.h"

namespace platform::wnd {

struct ThreadQueue;

// A message sent from another thread, waiting to be delivered on the queue's thread.
struct SentMessage {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    LRESULT result = 0;
    bool done = false;    // guarded by the sender's mutex
    bool noReply = false; // SendNotifyMessage: nobody waits
    std::shared_ptr<ThreadQueue> sender;
};

// Input as it arrived from a surface or SendInput; made into a message ("cooked": hit testing,
// focus) only when retrieval reaches it, so it goes where the windows are at that moment.
struct RawInput {
    enum class Kind { Key, Char, MouseMove, MouseButton, MouseWheel };
    Kind kind = Kind::Key;
    // Key: virtual key, scan code, up/down, extended; the text the key produced (for TranslateMessage).
    int vk = 0;
    UINT scan = 0;
    bool up = false;
    bool extended = false;
    std::u16string text;
    // Key: the desktop's own code of the key (an X11 key code; 0 when the desktop did not send it),
    // and whether it only brings the key state in step with the desktop's keyboard (no window hears
    // of it).
    unsigned desktopCode = 0;
    bool stateOnly = false;
    // Mouse: screen point; button 0 left, 1 right, 2 middle; wheel delta.
    POINT pt{};
    int button = 0;
    int wheel = 0;
    HWND topHint = nullptr; // the surface the event came through
    DWORD time = 0;
    DWORD serial = 0;
    bool cooked = false;
    bool dropped = false;
    MSG msg{};
    int hitTest = 0;
};

struct TimerRecord {
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    UINT elapse = 0;
    ULONGLONG due = 0;
    TIMERPROC proc = nullptr;
    bool ready = false;
};

struct ThreadQueue {
    DWORD threadId = 0;
    std::thread::id nativeId;

    std::mutex mutex;
    std::condition_variable cv;
    // Guarded by mutex:
    std::deque<MSG> posted;
    std::deque<RawInput> input;
    std::deque<std::shared_ptr<SentMessage>> sends;
    std::deque<std::function<void()>> tasks;
    std::vector<TimerRecord> timers;
    bool quit = false;
    int quitCode = 0;
    unsigned long long changes = 0; // counts arrivals, for WaitMessage
    bool alive = true;

    // The queue's own thread only:
    unsigned long long seen = 0;
    HWND focus = nullptr;
    HWND focusLosing = nullptr; // WM_KILLFOCUS is being sent to it
    HWND active = nullptr;
    HWND capture = nullptr;
    BYTE keys[256] = {};
    DWORD lastTime = 0;
    POINT lastPos{};
    int inSendDepth = 0;
    std::deque<std::pair<DWORD, std::u16string>> keyTexts; // recent key serials and their text
    // Alt went down with nothing else held and nothing else went down or up since: its release
    // opens the menu bar.
    bool menuKeyAlone = false;
    // Double-click tracking.
    HWND lastClickHwnd = nullptr;
    int lastClickButton = -1;
    DWORD lastClickTime = 0;
    POINT lastClickPt{};
    bool lastClickWasDouble = false;
};

// The calling thread's queue (made on first use).
std::shared_ptr<ThreadQueue> CurrentQueue();
std::shared_ptr<ThreadQueue> QueueOfThread(DWORD threadId);
std::shared_ptr<ThreadQueue> UiQueue();
std::vector<std::shared_ptr<ThreadQueue>> AllQueues();
// Makes the calling thread the user-interface thread (test reset).
void SetUiThreadToCurrent();

// Wakes the queue's thread wherever it waits (condition variable or Qt's event loop). Call with the
// queue's mutex not held.
void WakeQueue(ThreadQueue& q);
// Adds under the mutex, counts the arrival and wakes.
void PostToQueue(ThreadQueue& q, const MSG& msg);
void AddInput(ThreadQueue& q, RawInput input);
void AddTask(ThreadQueue& q, std::function<void()> task);

// Delivers the messages sent to this thread from others and runs the tasks handed to it.
void ProcessIncoming(ThreadQueue& q);
// Waits on the queue's own thread until something arrives after `seen`, a timer falls due or the
// tick deadline passes (~0 none). Returns false when the test watchdog ended the wait.
bool WaitForQueue(ThreadQueue& q, ULONGLONG deadlineTick);

// The window's queue (null for a stale handle).
std::shared_ptr<ThreadQueue> QueueOfWindow(HWND hwnd);

// Purges a destroyed window's posted messages, timers and input state.
void ForgetWindowInQueue(ThreadQueue& q, HWND hwnd);
// The next due tick of the queue's timers (~0 none). Mutex held.
ULONGLONG NextTimerDue(const ThreadQueue& q);
bool AnyTimerDue(ThreadQueue& q, ULONGLONG now);

// One retrieval step in Win32's order (PeekMessage's); leaveQuit keeps a WM_QUIT in the queue.
bool PeekCore(ThreadQueue& q, MSG* out, HWND hwnd, UINT min, UINT max, UINT flags, bool leaveQuit);
// Delivers a message on another thread's queue; waits for the result unless !wait.
LRESULT SendToOtherThread(ThreadQueue& target, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, bool wait);

// Reset for tests: empties every queue and its state.
void ResetQueues();

} // namespace platform::wnd
