// The month calendar: the selection and its range, the colours, the size it asks for, and what a
// click on a day or on a month arrow selects and tells the parent. The test clock stands at
// 2024-01-15; January 2024 starts on a Monday, the first column of the Russian week.

#include <gtest/gtest.h>

#include <vector>

#include "platform/win/controls/DateTimeStyles.h"
#include "tests/platform/win/controls/ControlTestSupport.h"

namespace {

using platform::test::RunUntilIdle;

struct Selection {
    UINT code;
    WORD year;
    WORD month;
    WORD day;
};

class MonthCalTest : public wintest::ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        handlers[parent] = [this](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
            if (m == WM_NOTIFY) {
                const auto* nm = reinterpret_cast<const NMSELCHANGE*>(l);
                if (nm->nmhdr.code == MCN_SELECT || nm->nmhdr.code == MCN_SELCHANGE)
                    got.push_back(
                        {nm->nmhdr.code, nm->stSelStart.wYear, nm->stSelStart.wMonth, nm->stSelStart.wDay});
            }
            return std::nullopt;
        };
        cal = Make(MONTHCAL_CLASS, 0, u"", 3, {10, 10, 200, 200});
        RECT r{};
        ASSERT_TRUE(SendMessage(cal, MCM_GETMINREQRECT, 0, reinterpret_cast<LPARAM>(&r)));
        SetWindowPos(cal, nullptr, 0, 0, r.right, r.bottom, SWP_NOMOVE | SWP_NOZORDER);
    }
    SYSTEMTIME Sel() {
        SYSTEMTIME st{};
        EXPECT_TRUE(SendMessage(cal, MCM_GETCURSEL, 0, reinterpret_cast<LPARAM>(&st)));
        return st;
    }
    void ClickAt(int x, int y) {
        POINT p{x, y};
        ClientToScreen(cal, &p);
        platform::test::Click(p);
        RunUntilIdle();
    }
    // The centre of a day cell of the shown month's grid.
    static POINT Cell(int row, int col) { return {4 + col * 24 + 12, 20 + 16 + row * 16 + 8}; }

    HWND cal = nullptr;
    std::vector<Selection> got;
};

TEST_F(MonthCalTest, TheSelectionStartsTodayAndStaysInTheRange) {
    SYSTEMTIME st = Sel();
    EXPECT_EQ(st.wYear, 2024);
    EXPECT_EQ(st.wMonth, 1);
    EXPECT_EQ(st.wDay, 15);
    EXPECT_EQ(st.wDayOfWeek, 1); // Monday

    SYSTEMTIME range[2]{{2024, 2, 0, 1, 0, 0, 0, 0}, {2024, 3, 0, 31, 0, 0, 0, 0}};
    EXPECT_TRUE(SendMessage(cal, MCM_SETRANGE, GDTR_MIN | GDTR_MAX, reinterpret_cast<LPARAM>(range)));
    EXPECT_EQ(Sel().wMonth, 2) << "a selection before the range moves onto it";
    SYSTEMTIME read[2]{};
    EXPECT_EQ(SendMessage(cal, MCM_GETRANGE, 0, reinterpret_cast<LPARAM>(read)), GDTR_MIN | GDTR_MAX);
    EXPECT_EQ(read[1].wDay, 31);

    SYSTEMTIME outside{2024, 4, 0, 2, 0, 0, 0, 0};
    EXPECT_FALSE(SendMessage(cal, MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&outside)));
    SYSTEMTIME impossible{2024, 2, 0, 30, 0, 0, 0, 0};
    EXPECT_FALSE(SendMessage(cal, MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&impossible)));
    SYSTEMTIME inside{2024, 3, 0, 9, 0, 0, 0, 0};
    EXPECT_TRUE(SendMessage(cal, MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&inside)));
    EXPECT_EQ(Sel().wDay, 9);
}

TEST_F(MonthCalTest, ColoursAreKeptByIndex) {
    const COLORREF before = static_cast<COLORREF>(SendMessage(cal, MCM_GETCOLOR, MCSC_TITLEBK, 0));
    EXPECT_EQ(static_cast<COLORREF>(SendMessage(cal, MCM_SETCOLOR, MCSC_TITLEBK, RGB(9, 8, 7))), before);
    EXPECT_EQ(static_cast<COLORREF>(SendMessage(cal, MCM_GETCOLOR, MCSC_TITLEBK, 0)), RGB(9, 8, 7));
    EXPECT_EQ(static_cast<COLORREF>(SendMessage(cal, MCM_SETCOLOR, 6, RGB(1, 1, 1))),
              static_cast<COLORREF>(-1));
}

TEST_F(MonthCalTest, ClickingADaySelectsItAndAnArrowMovesAMonth) {
    ClickAt(Cell(3, 2).x, Cell(3, 2).y); // Wednesday the 24th
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].code, MCN_SELCHANGE);
    EXPECT_EQ(got[1].code, MCN_SELECT);
    EXPECT_EQ(got[1].day, 24);

    got.clear();
    RECT r{};
    GetClientRect(cal, &r);
    ClickAt(r.right - 5, 10); // the next month
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].code, MCN_SELCHANGE);
    EXPECT_EQ(got[0].month, 2);
    EXPECT_EQ(got[0].day, 24);

    got.clear();
    ClickAt(5, 10); // back, twice: into the last year
    ClickAt(5, 10);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].year, 2023);
    EXPECT_EQ(got[1].month, 12);

    // February 2024 has 29 days: the 31st of a month lands on its last day.
    SYSTEMTIME last{2024, 1, 0, 31, 0, 0, 0, 0};
    SendMessage(cal, MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&last));
    got.clear();
    ClickAt(r.right - 5, 10);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].day, 29);
}

TEST_F(MonthCalTest, DaysOutsideTheRangeCannotBeClicked) {
    SYSTEMTIME range[2]{{2024, 1, 0, 10, 0, 0, 0, 0}, {}};
    SendMessage(cal, MCM_SETRANGE, GDTR_MIN, reinterpret_cast<LPARAM>(range));
    ClickAt(Cell(0, 2).x, Cell(0, 2).y); // the 3rd
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(Sel().wDay, 15);
}

} // namespace
