/*
 * Checks GetSystemMetrics from its three sources: fixed sizes, values worked out from the monitor
 * table, and overrides that beat both until the tables are reset. The fixture resets them after
 * each test, since they are shared by the process.
 */
#include "platform/win/sys/SystemMetrics.h"

#include <gtest/gtest.h>

#include "platform/win/sys/Monitors.h"
#include "platform/win/sys/SystemTables.h"

namespace {

class SystemMetricsTest : public ::testing::Test {
protected:
    void TearDown() override { platform::ResetSystemTables(); }
};

TEST_F(SystemMetricsTest, FixedSizesOfTheClassicLook) {
    struct Case {
        int index;
        int value;
    } cases[] = {
        {SM_CXVSCROLL, 17},    {SM_CYHSCROLL, 17},     {SM_CXBORDER, 1},    {SM_CYBORDER, 1},
        {SM_CXEDGE, 2},        {SM_CYEDGE, 2},         {SM_CXFRAME, 4},     {SM_CXICON, 32},
        {SM_CXSMICON, 16},     {SM_CXDRAG, 4},         {SM_CXDOUBLECLK, 4}, {SM_CYCAPTION, 19},
        {SM_REMOTESESSION, 0}, {SM_CXPADDEDBORDER, 0}, {12345, 0},
    };
    // An unknown index such as 12345 gives 0, the same as a metric whose value is 0.
    for (const Case& c : cases)
        EXPECT_EQ(GetSystemMetrics(c.index), c.value) << c.index;
}

TEST_F(SystemMetricsTest, ScreenEntriesFollowTheMonitors) {
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1024);
    EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 1);
    // The work area's height less one caption: 984 - 19 = 965.
    EXPECT_EQ(GetSystemMetrics(SM_CYFULLSCREEN), 984 - 19);

    const platform::MonitorSpec specs[] = {
        {{0, 0, 800, 600}, {0, 30, 800, 600}},
        {{-1024, 0, 0, 768}, {-1024, 0, 0, 768}},
    };
    platform::SetMonitors(specs, 2);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
    EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 2);
    EXPECT_EQ(GetSystemMetrics(SM_XVIRTUALSCREEN), -1024);
    // From -1024 to 800 is 1824 wide; the height is that of the taller screen, 768.
    EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), 1824);
    EXPECT_EQ(GetSystemMetrics(SM_CYVIRTUALSCREEN), 768);
    // The work area runs from 30 to 600, so 570, plus the 4-pixel frame at top and bottom.
    EXPECT_EQ(GetSystemMetrics(SM_CYMAXIMIZED), 570 + 8);
}

TEST_F(SystemMetricsTest, OverridesWinUntilReset) {
    platform::SetSystemMetric(SM_CXVSCROLL, 20);
    platform::SetSystemMetric(SM_CXSCREEN, 640);
    EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 20);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
    platform::ResetSystemTables();
    EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 17);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
}

} // namespace
