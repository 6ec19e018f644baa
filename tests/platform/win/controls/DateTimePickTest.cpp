// The least date picker: a date or none, its range, and Up and Down moving the date by a day with
// DTN_DATETIMECHANGE to the parent. The test clock stands at 2024-01-15.

#include <gtest/gtest.h>

#include <vector>

#include "platform/win/controls/DateTimeStyles.h"
#include "tests/platform/win/controls/ControlTestSupport.h"

namespace {

using platform::test::RunUntilIdle;

// Gives each test a picker that may hold no date, and collects the change notices its parent
// receives.
class DateTimePickTest : public wintest::ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        // The structure behind lParam belongs to the sender and is good only during the message,
        // so a copy is kept. The handler is set before the picker exists.
        handlers[parent] = [this](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
            if (m == WM_NOTIFY && reinterpret_cast<const NMHDR*>(l)->code == DTN_DATETIMECHANGE)
                changes.push_back(*reinterpret_cast<const NMDATETIMECHANGE*>(l));
            return std::nullopt;
        };
        pick = Make(DATETIMEPICK_CLASS, DTS_SHOWNONE, u"", 4);
    }
    HWND pick = nullptr;
    std::vector<NMDATETIMECHANGE> changes;
};

TEST_F(DateTimePickTest, ItHoldsADateOrNoneAndUpAndDownMoveIt) {
    SYSTEMTIME st{};
    EXPECT_EQ(SendMessage(pick, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st)), GDT_VALID);
    EXPECT_EQ(st.wDay, 15);

    // The third field is the day of the week, left at 0; the fourth is the day. One day after 31
    // December 2023 is 1 January 2024, so Up has to carry into month and year.
    SYSTEMTIME set{2023, 12, 0, 31, 0, 0, 0, 0};
    EXPECT_TRUE(SendMessage(pick, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&set)));
    SetFocus(pick);
    platform::test::PressKey(VK_UP);
    RunUntilIdle();
    // Exactly one notice: the key press sent it, while setting the date by message sent none.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].dwFlags, static_cast<DWORD>(GDT_VALID));
    EXPECT_EQ(changes[0].st.wYear, 2024);
    EXPECT_EQ(changes[0].st.wDay, 1);

    EXPECT_TRUE(SendMessage(pick, DTM_SETSYSTEMTIME, GDT_NONE, 0));
    EXPECT_EQ(SendMessage(pick, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st)), GDT_NONE);
    // 30 February does not exist, so the call must fail.
    SYSTEMTIME bad{2023, 2, 0, 30, 0, 0, 0, 0};
    EXPECT_FALSE(SendMessage(pick, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&bad)));

    // Without DTS_SHOWNONE a picker always has a date.
    HWND plain = Make(DATETIMEPICK_CLASS, 0, u"", 5, {10, 40, 130, 64});
    EXPECT_FALSE(SendMessage(plain, DTM_SETSYSTEMTIME, GDT_NONE, 0));
    EXPECT_EQ(SendMessage(plain, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st)), GDT_VALID);
}

TEST_F(DateTimePickTest, TheRangeHoldsTheDate) {
    SYSTEMTIME range[2]{{2024, 1, 0, 10, 0, 0, 0, 0}, {2024, 1, 0, 20, 0, 0, 0, 0}};
    EXPECT_TRUE(SendMessage(pick, DTM_SETRANGE, GDTR_MIN | GDTR_MAX, reinterpret_cast<LPARAM>(range)));
    SYSTEMTIME read[2]{};
    EXPECT_EQ(SendMessage(pick, DTM_GETRANGE, 0, reinterpret_cast<LPARAM>(read)), GDTR_MIN | GDTR_MAX);
    EXPECT_EQ(read[0].wDay, 10);
    SYSTEMTIME late{2024, 1, 0, 25, 0, 0, 0, 0};
    // A date past the range is not refused: the call succeeds and the 25th is pulled back to the
    // 20th.
    EXPECT_TRUE(SendMessage(pick, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&late)));
    SYSTEMTIME st{};
    SendMessage(pick, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st));
    EXPECT_EQ(st.wDay, 20);
    SetFocus(pick);
    platform::test::PressKey(VK_UP);
    RunUntilIdle();
    SendMessage(pick, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st));
    EXPECT_EQ(st.wDay, 20) << "Up stops at the range's end";
}

} // namespace
