/*
 * Checks the driver that takes the place of a message loop: DispatchOne handles one queued
 * message, RunUntilIdle drains the queue, and both the pump filter and the failure hook can be
 * swapped. A filter that returns true consumes the message before any window procedure sees it.
 * The clock starts at a fixed value and AdvanceClock moves it.
 */
#include "platform/win/test/TestDriver.h"

#include "tests/platform/win/test/WinTestFixture.h"

using wintest::WinTest;
namespace drv = platform::test;

namespace {

std::vector<std::string> g_reports;
std::vector<UINT> g_filtered;

class TestDriverTest : public WinTest {
protected:
    void SetUp() override {
        WinTest::SetUp();
        g_reports.clear();
        g_filtered.clear();
    }
    void TearDown() override {
        // The filter is global, so it goes before the next test pumps.
        platform::SetPumpFilter(nullptr);
        WinTest::TearDown();
    }
    static void Collect(const char* m) { g_reports.push_back(m); }
};

bool EatUser(MSG* msg) {
    g_filtered.push_back(msg->message);
    return msg->message == WM_USER;
}

TEST_F(TestDriverTest, TheDriverPumpsThroughTheFrameworksFilter) {
    platform::SetPumpFilter(&EatUser);
    HWND w = Top(WS_POPUP);
    PostMessage(w, WM_USER, 0, 0);
    PostMessage(w, WM_USER + 1, 0, 0);
    EXPECT_TRUE(drv::DispatchOne());
    EXPECT_TRUE(drv::DispatchOne());
    // A filtered message still counts as dispatched: two true results, then an empty queue.
    EXPECT_FALSE(drv::DispatchOne());
    EXPECT_EQ(g_filtered, (std::vector<UINT>{WM_USER, WM_USER + 1}));
    EXPECT_TRUE(Find(WM_USER).empty()); // handled by the filter
    EXPECT_EQ(Find(WM_USER + 1).size(), 1u);
}

TEST_F(TestDriverTest, ARunawayQueueIsReportedInsteadOfHanging) {
    // The fixture's own hook would fail this test for the very report it expects.
    drv::SetFailureHook(&Collect);
    HWND w = Top(WS_POPUP);
    handlers[w] = [](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_USER) {
            PostMessage(h, WM_USER, 0, 0); // forever
            return 0;
        }
        return std::nullopt;
    };
    PostMessage(w, WM_USER, 0, 0);
    drv::RunUntilIdle();
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_NE(g_reports[0].find("never emptied"), std::string::npos);
    drv::SetFailureHook(&Fail);
}

TEST_F(TestDriverTest, EachTestStartsFromTheSameClock) {
    EXPECT_EQ(GetTickCount64(), 1000000u);
    SYSTEMTIME now{};
    GetLocalTime(&now);
    EXPECT_EQ(now.wYear, 2024);
    EXPECT_EQ(now.wHour, 10);
    drv::AdvanceClock(1500);
    EXPECT_EQ(GetTickCount64(), 1001500u);
}

} // namespace
