/*
 * Exercises sending, posting, peeking and quitting on one thread and between two. Windows come
 * from the fixture, a handler stored under a window's handle supplies its replies, and the
 * fixture's log gives the order in which messages arrived. Tests that post do so before
 * retrieving, so the queue's own ordering rules decide what comes out first. In the tests with
 * worker threads, one side has to keep serving its messages while the other waits in SendMessage.
 */
#include <atomic>
#include <thread>

#include "tests/platform/win/test/WinTestFixture.h"

using wintest::WinTest;

namespace {

class MessageApiTest : public WinTest {};

// The value travels through both handlers: a sends 5 to b, b returns 5 * 2 = 10, and a records "a
// out 10" before it returns its own 1. The trace proves that the inner send finished before the
// outer handler went on.
TEST_F(MessageApiTest, NestedSendsRunInsideTheOuterHandler) {
    HWND a = Top(WS_POPUP);
    HWND b = Top(WS_POPUP);
    std::vector<std::string> trace;
    handlers[a] = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_USER) {
            trace.push_back("a in");
            const LRESULT r = SendMessage(b, WM_USER + 1, 5, 0);
            trace.push_back("a out " + std::to_string(r));
            return 1;
        }
        return std::nullopt;
    };
    handlers[b] = [&](HWND, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_USER + 1) {
            trace.push_back("b");
            return static_cast<LRESULT>(w * 2);
        }
        return std::nullopt;
    };
    EXPECT_EQ(SendMessage(a, WM_USER, 0, 0), 1);
    const std::vector<std::string> expected = {"a in", "b", "a out 10"};
    EXPECT_EQ(trace, expected);
}

// The timer comes due and the window is invalidated before anything is posted, so the expected
// order can come only from the queue's priorities, not from the order of the calls.
TEST_F(MessageApiTest, PostedMessagesComeInOrderBeforePaintAndTimer) {
    HWND w = Top(WS_POPUP | WS_VISIBLE, {0, 0, 50, 50});
    platform::test::RunUntilIdle();
    SetTimer(w, 1, 100, nullptr);
    platform::AdvanceClock(200); // due, but waits behind posted messages
    InvalidateRect(w, nullptr, TRUE);
    PostMessage(w, WM_USER + 1, 0, 0);
    PostMessage(w, WM_USER + 2, 0, 0);
    PostMessage(w, WM_USER + 3, 0, 0);
    // Drops what was logged while the window was created and shown, so that only the messages
    // under test are compared.
    log.clear();
    platform::test::RunUntilIdle();
    const std::vector<UINT> expected = {WM_USER + 1, WM_USER + 2, WM_USER + 3, WM_PAINT, WM_TIMER};
    EXPECT_EQ(Seq(w, {WM_USER + 1, WM_USER + 2, WM_USER + 3, WM_PAINT, WM_TIMER}), expected);
}

TEST_F(MessageApiTest, PaintIsMadeOnlyWhenNothingElseWaitsAndUntilValidated) {
    HWND w = Top(WS_POPUP | WS_VISIBLE, {0, 0, 50, 50});
    platform::test::RunUntilIdle();
    // The area is invalidated before the post, yet the posted message must be retrieved first.
    InvalidateRect(w, nullptr, FALSE);
    PostMessage(w, WM_USER, 0, 0);
    MSG m{};
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER);
    // WM_PAINT stays while the area is invalid, PM_REMOVE or not.
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_PAINT);
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_PAINT);
    DispatchMessage(&m); // the default procedure validates
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
}

// The child is invalidated before its parent, so the expected order is not simply the order of
// invalidation. The second child lacks WS_VISIBLE and must get no WM_PAINT even though it is
// invalidated too.
TEST_F(MessageApiTest, PaintGoesToParentsBeforeChildrenAndNeverToHiddenWindows) {
    HWND top = Top(WS_POPUP | WS_VISIBLE, {0, 0, 200, 200});
    HWND child = Child(top, 1);
    HWND hidden = Child(top, 2, {0, 0, 10, 10}, WS_CHILD);
    platform::test::RunUntilIdle();
    InvalidateRect(child, nullptr, TRUE);
    InvalidateRect(top, nullptr, TRUE);
    InvalidateRect(hidden, nullptr, TRUE);
    log.clear();
    platform::test::RunUntilIdle();
    const auto p = Pairs({WM_PAINT});
    const std::vector<std::pair<HWND, UINT>> expected = {{top, WM_PAINT}, {child, WM_PAINT}};
    EXPECT_EQ(p, expected);
}

TEST_F(MessageApiTest, PeekNoRemoveLeavesTheMessageAndFiltersSelect) {
    HWND a = Top(WS_POPUP);
    HWND b = Top(WS_POPUP);
    PostMessage(a, WM_USER + 1, 1, 0);
    PostMessage(b, WM_USER + 2, 2, 0);
    PostMessage(a, WM_APP, 3, 0);
    MSG m{};
    // Two peeks without removal must return the same message; if the first one took it, the second
    // would see WM_USER + 2.
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, WM_USER + 1);
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, WM_USER + 1);
    // A window filter and a range filter pick later messages and leave the rest in order.
    ASSERT_TRUE(PeekMessage(&m, b, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER + 2);
    ASSERT_TRUE(PeekMessage(&m, nullptr, WM_APP, WM_APP, PM_REMOVE));
    EXPECT_EQ(m.wParam, 3u);
    // WM_APP has been taken by now. WM_USER + 1 still waits but lies below the range, so the
    // filter finds nothing.
    EXPECT_FALSE(PeekMessage(&m, nullptr, WM_APP, 0xFFFF, PM_NOREMOVE));
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER + 1);
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessageApiTest, WindowFilterTakesChildrenMessagesToo) {
    HWND top = Top(WS_POPUP);
    HWND child = Child(top, 1);
    HWND other = Top(WS_POPUP);
    // This message is posted first, so a peek that ignored the window filter would return it
    // instead of the child's.
    PostMessage(other, WM_USER, 0, 0);
    PostMessage(child, WM_USER + 1, 0, 0);
    MSG m{};
    ASSERT_TRUE(PeekMessage(&m, top, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.hwnd, child);
}

// The worker blocks in SendMessage until the UI thread has run the handler, so the handler's 41 +
// 1 = 42 is the worker's return value. The handler writes handledOn and inSend on the UI thread,
// where they are also read, so they need not be atomic.
TEST_F(MessageApiTest, SendFromWorkerIsDeliveredOnTheUiThreadWhileTheWorkerWaits) {
    HWND w = Top(WS_POPUP);
    const DWORD uiThread = GetCurrentThreadId();
    DWORD handledOn = 0;
    bool inSend = false;
    handlers[w] = [&](HWND, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_USER) {
            handledOn = GetCurrentThreadId();
            inSend = InSendMessage() != FALSE;
            return static_cast<LRESULT>(wp + 1);
        }
        return std::nullopt;
    };
    std::atomic<LRESULT> result{0};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        result = SendMessage(w, WM_USER, 41, 0);
        // Set after the result is stored, so the UI thread's loop can't end before the reply is
        // there.
        done = true;
    });
    // The send is delivered inside the UI thread's retrieval.
    MSG m{};
    // The UI thread must keep peeking until the worker is done. Joining at once would lock up,
    // since the worker waits for a reply that only this thread can give.
    while (!done) {
        PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE);
        std::this_thread::yield();
    }
    worker.join();
    EXPECT_EQ(result.load(), 42);
    EXPECT_EQ(handledOn, uiThread);
    EXPECT_TRUE(inSend);
    EXPECT_FALSE(InSendMessage());
}

// The UI thread sends 5 to the worker's window, whose procedure sends the 5 back to the UI window
// before it answers. The UI thread must therefore serve an incoming send while it waits for its
// own reply. The inner handler returns 5 + 100 = 105, which comes back through both sends.
TEST_F(MessageApiTest, ThreadsSendingToEachOtherDoNotLockUp) {
    HWND ui = Top(WS_POPUP);
    handlers[ui] = [](HWND, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_USER + 1) {
            return static_cast<LRESULT>(w + 100);
        }
        return std::nullopt;
    };
    std::atomic<HWND> workerWindow{nullptr};
    std::atomic<DWORD> workerThread{0};
    std::atomic<LRESULT> inner{0};
    std::thread worker([&] {
        // The worker's window answers by sending back to the user-interface thread's window.
        WNDCLASSEX wc{};
        wc.cbSize = sizeof wc;
        wc.lpszClassName = u"WorkerWindow";
        // The procedure has to be a plain function pointer, so the lambda can't capture anything;
        // the window to answer travels in lParam instead.
        wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            if (m == WM_USER) {
                return SendMessage(reinterpret_cast<HWND>(l), WM_USER + 1, w, 0);
            }
            return DefWindowProc(h, m, w, l);
        };
        RegisterClassEx(&wc);
        // A window belongs to the thread that creates it, so it is created here rather than by the
        // test's main thread.
        HWND mine =
            CreateWindowEx(0, u"WorkerWindow", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        // Stored before workerWindow, because the main thread waits for the window alone and then
        // reads the thread id.
        workerThread = GetCurrentThreadId();
        workerWindow = mine;
        MSG m{};
        while (GetMessage(&m, nullptr, 0, 0)) {
            DispatchMessage(&m);
        }
        // Runs on the worker after its loop has ended, since a window can be destroyed only by the
        // thread that owns it.
        DestroyWindow(mine);
    });
    while (workerWindow.load() == nullptr) {
        std::this_thread::yield();
    }
    EXPECT_EQ(GetWindowThreadProcessId(workerWindow, nullptr), workerThread.load());
    inner = SendMessage(workerWindow, WM_USER, 5, reinterpret_cast<LPARAM>(ui));
    EXPECT_EQ(inner.load(), 105);
    // WM_QUIT makes the worker's GetMessage return zero and ends its loop; without it the join
    // would wait forever.
    PostThreadMessage(workerThread, WM_QUIT, 0, 0);
    worker.join();
}

// The post may land before or during the wait in GetMessage; both must end with the same message.
TEST_F(MessageApiTest, PostFromWorkerWakesGetMessage) {
    HWND w = Top(WS_POPUP);
    std::thread worker([&] { PostMessage(w, WM_USER + 7, 0, 0); });
    MSG m{};
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    worker.join();
    EXPECT_EQ(m.message, WM_USER + 7);
    EXPECT_EQ(m.hwnd, w);
}

// The quit is requested before the post, yet the posted message comes out first. WM_QUIT is held
// back until no posted message waits, and its wParam carries the exit code 3.
TEST_F(MessageApiTest, QuitEndsGetMessageAfterPostedMessages) {
    HWND w = Top(WS_POPUP);
    PostQuitMessage(3);
    PostMessage(w, WM_USER, 0, 0);
    MSG m{};
    EXPECT_TRUE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, WM_USER);
    EXPECT_FALSE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 3u);
}

TEST_F(MessageApiTest, RunUntilIdleLeavesQuitInTheQueue) {
    PostQuitMessage(9);
    EXPECT_EQ(platform::test::RunUntilIdle(), 0);
    int code = 0;
    EXPECT_TRUE(platform::test::QuitPending(&code));
    EXPECT_EQ(code, 9);
}

TEST_F(MessageApiTest, ThreadMessagesHaveNoWindow) {
    ASSERT_TRUE(PostThreadMessage(GetCurrentThreadId(), WM_APP + 5, 1, 2));
    MSG m{};
    // A window filter of -1 selects only messages that were posted to the thread and have no
    // window.
    ASSERT_TRUE(PeekMessage(&m, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE));
    EXPECT_EQ(m.hwnd, nullptr);
    EXPECT_EQ(m.message, WM_APP + 5);
    EXPECT_FALSE(PostThreadMessage(0xFFFFFF0, WM_APP, 0, 0));
}

// Registered names ignore case, so two spellings share one number. The numbers start at 0xC000,
// above the range that applications assign themselves.
TEST_F(MessageApiTest, RegisteredMessagesAreSharedByName) {
    const UINT a = RegisterWindowMessage(u"PelmarTest.Msg");
    EXPECT_GE(a, 0xC000u);
    EXPECT_EQ(RegisterWindowMessage(u"pelmartest.msg"), a);
    EXPECT_NE(RegisterWindowMessage(u"PelmarTest.Other"), a);
}

} // namespace
