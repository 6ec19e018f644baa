/*
 * Drives timers with a clock that the tests move by hand, so nothing depends on real time. Window
 * timers are observed as WM_TIMER in the fixture's log or in a handler, and thread timers through
 * a counting procedure. The cases cover when a tick is due, how missed periods merge, and what
 * killing a timer, resetting it or destroying its window does to its ticks.
 */
#include <thread>

#include "tests/platform/win/test/WinTestFixture.h"

using wintest::WinTest;

namespace {

class TimersTest : public WinTest {};

// A timer procedure is a plain function without a context argument, so its calls are recorded in
// globals, which tests reset before use.
int g_procCalls = 0;
UINT_PTR g_procId = 0;
void CALLBACK CountingProc(HWND, UINT, UINT_PTR id, DWORD) {
    ++g_procCalls;
    g_procId = id;
}

// At 99 ms neither timer is due; one more millisecond reaches the first period of 100, while the
// timer of 250 stays silent.
TEST_F(TimersTest, AdvanceClockFiresEachDueTimerOnceCoalesced) {
    HWND w = Top(WS_POPUP);
    SetTimer(w, 1, 100, nullptr);
    SetTimer(w, 2, 250, nullptr);
    platform::test::AdvanceClock(99);
    EXPECT_TRUE(Find(WM_TIMER).empty());
    platform::test::AdvanceClock(1);
    ASSERT_EQ(Find(WM_TIMER).size(), 1u);
    EXPECT_EQ(Find(WM_TIMER)[0].wParam, 1u);
    log.clear();
    // Ten periods pass at once: one WM_TIMER per timer.
    platform::test::AdvanceClock(1000);
    const auto t = Find(WM_TIMER, w);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_NE(t[0].wParam, t[1].wParam);
}

TEST_F(TimersTest, KillTimerInsideTheHandlerStopsIt) {
    HWND w = Top(WS_POPUP);
    int fired = 0;
    handlers[w] = [&](HWND h, UINT m, WPARAM id, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_TIMER) {
            ++fired;
            EXPECT_TRUE(KillTimer(h, id));
            return 0;
        }
        return std::nullopt;
    };
    SetTimer(w, 5, 50, nullptr);
    platform::test::AdvanceClock(60);
    platform::test::AdvanceClock(60);
    platform::test::AdvanceClock(60);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(KillTimer(w, 5));
}

TEST_F(TimersTest, KillTimerDropsAPendingTick) {
    HWND w = Top(WS_POPUP);
    SetTimer(w, 1, 10, nullptr);
    // Leaves the due tick waiting, so the peek below can see it and KillTimer has something to
    // drop.
    platform::AdvanceClock(20);
    MSG m{};
    ASSERT_TRUE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_NOREMOVE));
    KillTimer(w, 1);
    EXPECT_FALSE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_NOREMOVE));
}

// After the reset at 80 ms the period counts from zero, so another 80 ms is too early, though 160
// ms have passed since the first call. The last 20 ms complete the new 100.
TEST_F(TimersTest, ResettingATimerRestartsItsPeriod) {
    HWND w = Top(WS_POPUP);
    SetTimer(w, 1, 100, nullptr);
    platform::test::AdvanceClock(80);
    SetTimer(w, 1, 100, nullptr);
    platform::test::AdvanceClock(80);
    EXPECT_TRUE(Find(WM_TIMER).empty());
    platform::test::AdvanceClock(20);
    EXPECT_EQ(Find(WM_TIMER).size(), 1u);
}

TEST_F(TimersTest, ThreadTimerCallsItsProcedure) {
    g_procCalls = 0;
    // Without a window the passed id is ignored and the call returns a new one, which the
    // procedure receives and KillTimer needs.
    const UINT_PTR id = SetTimer(nullptr, 0, 10, &CountingProc);
    ASSERT_NE(id, 0u);
    platform::test::AdvanceClock(10);
    EXPECT_EQ(g_procCalls, 1);
    EXPECT_EQ(g_procId, id);
    EXPECT_TRUE(KillTimer(nullptr, id));
    platform::test::AdvanceClock(100);
    EXPECT_EQ(g_procCalls, 1);
}

// No timer 77 was set, so dispatch must not call the address in lParam merely because the message
// carries one.
TEST_F(TimersTest, AForgedTimerProcedureIsNotCalled) {
    g_procCalls = 0;
    MSG m{};
    m.message = WM_TIMER;
    m.wParam = 77;
    m.lParam = reinterpret_cast<LPARAM>(&CountingProc);
    DispatchMessage(&m);
    EXPECT_EQ(g_procCalls, 0);
}

TEST_F(TimersTest, ThreadTimerSetOnAWorkerRunsOnTheUiThread) {
    g_procCalls = 0;
    UINT_PTR id = 0;
    std::thread worker([&] { id = SetTimer(nullptr, 0, 10, &CountingProc); });
    // The worker has already ended when the clock moves, so the tick can't depend on its thread.
    worker.join();
    ASSERT_NE(id, 0u);
    platform::test::AdvanceClock(10);
    EXPECT_EQ(g_procCalls, 1);
    KillTimer(nullptr, id);
}

TEST_F(TimersTest, DestroyedWindowLosesItsTimers) {
    HWND w = Top(WS_POPUP);
    SetTimer(w, 1, 10, nullptr);
    DestroyWindow(w);
    log.clear();
    platform::test::AdvanceClock(100);
    EXPECT_TRUE(Find(WM_TIMER).empty());
}

} // namespace
