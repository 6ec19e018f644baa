// The monitor list against a monitor table set by the test.

#include "pelmarlib/core/CMultiMonitor.h"

#include "tests/platform/win/test/WinTestFixture.h"

namespace {

class CMultiMonitorTest : public wintest::WinTest {
protected:
    // The monitor table belongs to the process and not to the fixture, so it is reset here or the
    // next test would run with this one's monitors.
    void TearDown() override {
        platform::ResetMonitors();
        WinTest::TearDown();
    }
};

TEST_F(CMultiMonitorTest, ListsMonitorsInOrderAndRefusesBadIndexes) {
    // The second monitor stands to the right of the first and starts 100 pixels higher, so its top
    // is negative and a coordinate below zero has to come through unchanged.
    const platform::MonitorSpec two[] = {{{0, 0, 1024, 768}, {0, 0, 1024, 740}},
                                         {{1024, -100, 2304, 924}, {1024, -100, 2304, 924}}};
    platform::SetMonitors(two, 2);
    CMultiMonitor mm;
    EXPECT_EQ(mm.GetDisplayCount(), 2);
    RECT r{};
    ASSERT_TRUE(mm.GetDisplayRect(1, r));
    EXPECT_EQ(r.left, 1024);
    EXPECT_EQ(r.top, -100);
    EXPECT_EQ(r.right, 2304);
    EXPECT_EQ(r.bottom, 924);
    // With two monitors the valid indexes are 0 and 1, so -1 and 2 are the nearest wrong ones on
    // either side. A refused call must leave the caller's rectangle as it was.
    for (int bad : {-1, 2}) {
        RECT keep{1, 2, 3, 4};
        EXPECT_FALSE(mm.GetDisplayRect(bad, keep));
        EXPECT_EQ(keep.left, 1);
        EXPECT_EQ(keep.bottom, 4);
    }
    // Kept until enumerated again.
    platform::SetMonitors(two, 1);
    EXPECT_EQ(mm.GetDisplayCount(), 2);
    mm.EnumDisplayMonitors();
    EXPECT_EQ(mm.GetDisplayCount(), 1);
}

} // namespace
