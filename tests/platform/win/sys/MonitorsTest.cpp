/*
 * Checks the monitor table behind the Win32 monitor calls: the single default screen, lookup by
 * point and rectangle, the life of handles, and enumeration with clipping and early stop. Tests
 * start from the default table, and some replace it with two screens whose heights differ, which
 * leaves a gap below the second. The table is shared by the process, so the fixture resets it
 * after each test.
 */
#include "platform/win/sys/Monitors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The tests use this inside EXPECT_TRUE, because gtest's EXPECT_EQ looks for operators in the
// type's own namespace and may miss one declared here.
bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The caller must set cbSize first, as GetMonitorInfo uses it to tell which structure it was
// given. If the call fails, the test is marked failed and a zeroed structure comes back.
MONITORINFO Info(HMONITOR m) {
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    EXPECT_TRUE(GetMonitorInfo(m, &mi));
    return mi;
}

class MonitorsTest : public ::testing::Test {
protected:
    void TearDown() override { platform::ResetMonitors(); }

    // A primary 1000x800 screen and a second one to its right.
    void UseTwoMonitors() {
        const platform::MonitorSpec specs[] = {
            {{0, 0, 1000, 800}, {0, 0, 1000, 760}},
            {{1000, 0, 1600, 600}, {1000, 0, 1600, 600}},
        };
        platform::SetMonitors(specs, 2);
    }
};

TEST_F(MonitorsTest, OffscreenHasOneFixedScreenWithATaskBar) {
    HMONITOR m = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTONULL);
    ASSERT_NE(m, nullptr);
    const MONITORINFO mi = Info(m);
    EXPECT_TRUE(mi.rcMonitor == (RECT{0, 0, 1280, 1024}));
    // The task bar takes the bottom 40 pixels: 1024 - 40 = 984.
    EXPECT_TRUE(mi.rcWork == (RECT{0, 0, 1280, 984}));
    EXPECT_EQ(mi.dwFlags, MONITORINFOF_PRIMARY);

    MONITORINFOEX ex{};
    // The larger size asks for the extended form, which adds the device name.
    ex.cbSize = sizeof(ex);
    ASSERT_TRUE(GetMonitorInfo(m, &ex));
    EXPECT_EQ(std::u16string(ex.szDevice), u"\\\\.\\DISPLAY1");

    MONITORINFO bad{};
    // 12 is the size of neither form, so the call must refuse it.
    bad.cbSize = 12;
    EXPECT_FALSE(GetMonitorInfo(m, &bad));
}

TEST_F(MonitorsTest, PointsAndRectanglesFindTheirMonitor) {
    UseTwoMonitors();
    HMONITOR primary = MonitorFromPoint(POINT{10, 10}, MONITOR_DEFAULTTONULL);
    // Right and bottom edges are exclusive: x = 999 is still on the primary screen, x = 1000 is
    // already on the second.
    HMONITOR second = MonitorFromPoint(POINT{1000, 10}, MONITOR_DEFAULTTONULL);
    ASSERT_NE(primary, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(primary, second);
    EXPECT_EQ(Info(second).dwFlags, 0u);

    struct Case {
        POINT pt;
        DWORD flags;
        HMONITOR expected;
    } points[] = {
        {{999, 799}, MONITOR_DEFAULTTONULL, primary},
        {{1000, 700}, MONITOR_DEFAULTTONULL, nullptr}, // below the second screen
        {{1000, 700}, MONITOR_DEFAULTTOPRIMARY, primary},
        {{1500, 700}, MONITOR_DEFAULTTONEAREST, second},
        {{-50, -50}, MONITOR_DEFAULTTONEAREST, primary},
    };
    for (const Case& c : points)
        EXPECT_EQ(MonitorFromPoint(c.pt, c.flags), c.expected) << c.pt.x << "," << c.pt.y;

    // The monitor that holds most of the rectangle.
    const RECT mostlyRight{900, 0, 1200, 100};
    const RECT mostlyLeft{800, 0, 1050, 100};
    const RECT outside{2000, 0, 2100, 100};
    // mostlyRight has 100 pixels of its width on the primary screen and 200 on the second;
    // mostlyLeft has 200 and 50.
    EXPECT_EQ(MonitorFromRect(&mostlyRight, MONITOR_DEFAULTTONULL), second);
    EXPECT_EQ(MonitorFromRect(&mostlyLeft, MONITOR_DEFAULTTONULL), primary);
    EXPECT_EQ(MonitorFromRect(&outside, MONITOR_DEFAULTTONULL), nullptr);
    EXPECT_EQ(MonitorFromRect(&outside, MONITOR_DEFAULTTONEAREST), second);

    // The smallest rectangle around both screens: 1600 wide, and as high as the taller one, 800.
    EXPECT_TRUE(platform::VirtualScreenRect() == (RECT{0, 0, 1600, 800}));
}

TEST_F(MonitorsTest, NewTableMakesOldHandlesStale) {
    HMONITOR before = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    UseTwoMonitors();
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    EXPECT_FALSE(GetMonitorInfo(before, &mi));
    platform::ResetMonitors();
    // Going back to the default table does not revive a handle from before: it has to be fetched
    // anew.
    EXPECT_FALSE(GetMonitorInfo(before, &mi));
    EXPECT_TRUE(Info(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY)).rcMonitor ==
                (RECT{0, 0, 1280, 1024}));
}

TEST_F(MonitorsTest, EnumerationClipsAndStopsWhenAsked) {
    UseTwoMonitors();
    struct Seen {
        std::vector<RECT> rects;
        size_t stopAfter;
    };
    // The callback captures nothing, so it converts to a plain function pointer; its state travels
    // through the LPARAM. Returning FALSE once stopAfter rectangles are in ends the enumeration.
    auto collect = [](HMONITOR, HDC, LPRECT r, LPARAM data) -> BOOL {
        auto* seen = reinterpret_cast<Seen*>(data);
        seen->rects.push_back(*r);
        return seen->rects.size() < seen->stopAfter;
    };
    Seen all{{}, 10};
    ASSERT_TRUE(EnumDisplayMonitors(nullptr, nullptr, collect, reinterpret_cast<LPARAM>(&all)));
    ASSERT_EQ(all.rects.size(), 2u);
    EXPECT_TRUE(all.rects[0] == (RECT{0, 0, 1000, 800}));

    // The primary screen ends at x = 1000, left of the clip, and is skipped. The second is
    // reported as the part inside the clip, not as its full rectangle.
    const RECT clip{1100, 100, 3000, 3000};
    Seen clipped{{}, 10};
    EnumDisplayMonitors(nullptr, &clip, collect, reinterpret_cast<LPARAM>(&clipped));
    ASSERT_EQ(clipped.rects.size(), 1u);
    EXPECT_TRUE(clipped.rects[0] == (RECT{1100, 100, 1600, 600}));

    // After the first rectangle 1 < 1 is false, so the second monitor is never visited.
    Seen first{{}, 1};
    EnumDisplayMonitors(nullptr, nullptr, collect, reinterpret_cast<LPARAM>(&first));
    EXPECT_EQ(first.rects.size(), 1u);
}

} // namespace
