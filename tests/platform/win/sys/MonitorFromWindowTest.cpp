/*
 * Checks which monitor a window is assigned to on a desktop of two screens side by side, the left
 * one 1000 wide. The fixture sets up the test driver, the monitor table and a window class, in
 * that order, before any window is made.
 */
#include "platform/win/sys/Monitors.h"

#include <gtest/gtest.h>

#include "platform/win/test/TestDriver.h"
#include "platform/win/window/WindowClass.h"
#include "platform/win/window/WindowPos.h"
#include "platform/win/window/WindowStyles.h"

namespace {

class MonitorFromWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Problems the driver reports through this callback become failures of the running test.
        platform::test::BeginTest([](const char* m) { ADD_FAILURE() << m; });
        const platform::MonitorSpec specs[] = {
            {{0, 0, 1000, 800}, {0, 0, 1000, 760}},
            {{1000, 0, 1600, 600}, {1000, 0, 1600, 600}},
        };
        platform::SetMonitors(specs, 2);
        WNDCLASS wc{};
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = u"MonitorTestWindow";
        RegisterClass(&wc);
    }
    void TearDown() override { platform::test::EndTest(); }

    static HWND Window(int x, int y, int w, int h) {
        return CreateWindowEx(0, u"MonitorTestWindow", u"", WS_POPUP, x, y, w, h, nullptr, nullptr, nullptr,
                              nullptr);
    }
};

TEST_F(MonitorFromWindowTest, WindowBelongsToTheMonitorItOverlapsMost) {
    HMONITOR primary = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTONULL);
    HMONITOR second = MonitorFromPoint(POINT{1200, 0}, MONITOR_DEFAULTTONULL);
    // Spans x 900 to 1050: 100 pixels on the primary screen, 50 on the second. The next window
    // spans 950 to 1250, so 50 against 250.
    HWND left = Window(900, 10, 150, 100);
    HWND right = Window(950, 10, 300, 100);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(MonitorFromWindow(left, MONITOR_DEFAULTTONULL), primary);
    EXPECT_EQ(MonitorFromWindow(right, MONITOR_DEFAULTTONULL), second);
    // Moved off every screen, the nearest one.
    SetWindowPos(right, nullptr, 1700, 700, 100, 100, SWP_NOZORDER);
    EXPECT_EQ(MonitorFromWindow(right, MONITOR_DEFAULTTONULL), nullptr);
    EXPECT_EQ(MonitorFromWindow(right, MONITOR_DEFAULTTONEAREST), second);

    DestroyWindow(left);
    // A destroyed window has no monitor, not even the primary one asked for as a fallback.
    EXPECT_EQ(MonitorFromWindow(left, MONITOR_DEFAULTTOPRIMARY), nullptr);
}

} // namespace
