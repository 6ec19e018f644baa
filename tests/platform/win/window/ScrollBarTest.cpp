/*
 * Checks the standard scroll bars of a window: how range, page and position are stored and
 * clamped, when the bar shows, and which WM_VSCROLL messages the mouse produces. The fixture
 * builds one child with a vertical bar, and the tests compare its stored values, its bar layout
 * and the messages in the fixture's log. Mouse tests read the layout first, turn its window points
 * into screen points, and pump messages before looking at the log.
 */
#include "platform/win/window/ScrollBar.h"

#include "tests/platform/win/test/WinTestFixture.h"

using wintest::WinTest;

namespace {

class ScrollBarTest : public WinTest {
protected:
    void SetUp() override {
        WinTest::SetUp();
        top = Top(WS_POPUP | WS_VISIBLE, {0, 0, 300, 300});
        h = Child(top, 1, {10, 10, 110, 160}, WS_CHILD | WS_VISIBLE | WS_VSCROLL);
        SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 10, 50, 0};
        // Range 0 to 100, page 10, position 50: the tests below count on these numbers, such as
        // the highest position 100 - 10 + 1 = 91.
        SetScrollInfo(h, SB_VERT, &si, TRUE);
        platform::test::RunUntilIdle();
        // Creating and showing the windows logs messages too; clearing after the pump leaves the
        // log to what the test itself causes.
        log.clear();
    }

    // The screen point of a window point of the child.
    POINT Screen(POINT inWindow) const {
        RECT wr{};
        GetWindowRect(h, &wr);
        return POINT{wr.left + inWindow.x, wr.top + inWindow.y};
    }
    static POINT Mid(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

    // The low word of wParam is the scroll code; the high word, which carries the thumb position,
    // is dropped here.
    std::vector<int> Codes() const {
        std::vector<int> out;
        for (const wintest::Logged& l : Find(WM_VSCROLL, h)) {
            out.push_back(LOWORD(l.wParam));
        }
        return out;
    }

    HWND top = nullptr;
    HWND h = nullptr;
};

TEST_F(ScrollBarTest, InfoIsClampedAndHidesOrDisablesTheBar) {
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(h, SB_VERT, &si));
    EXPECT_EQ(si.nMin, 0);
    EXPECT_EQ(si.nMax, 100);
    EXPECT_EQ(si.nPage, 10u);
    EXPECT_EQ(si.nPos, 50);
    // SetScrollPos returns the position before the call, so the old 50 comes back here and the
    // clamped 91 in the next call.
    EXPECT_EQ(SetScrollPos(h, SB_VERT, 500, TRUE), 50);
    EXPECT_EQ(GetScrollPos(h, SB_VERT), 91); // max - page + 1
    EXPECT_EQ(SetScrollPos(h, SB_VERT, -5, TRUE), 91);
    EXPECT_EQ(GetScrollPos(h, SB_VERT), 0);
    RECT before{};
    GetClientRect(h, &before);
    // Nothing to scroll: the bar goes and the client area grows; with SIF_DISABLENOSCROLL it stays.
    SetScrollRange(h, SB_VERT, 0, 0, TRUE);
    EXPECT_EQ(GetWindowLong(h, GWL_STYLE) & WS_VSCROLL, 0);
    RECT after{};
    GetClientRect(h, &after);
    EXPECT_EQ(after.right, before.right + GetSystemMetrics(SM_CXVSCROLL));
    SetScrollRange(h, SB_VERT, 0, 50, TRUE);
    EXPECT_NE(GetWindowLong(h, GWL_STYLE) & WS_VSCROLL, 0);
    SCROLLINFO none{sizeof none, SIF_RANGE | SIF_DISABLENOSCROLL, 0, 0, 0, 0, 0};
    SetScrollInfo(h, SB_VERT, &none, TRUE);
    EXPECT_NE(GetWindowLong(h, GWL_STYLE) & WS_VSCROLL, 0);
    // The bar kept by SIF_DISABLENOSCROLL has nothing to scroll: its first arrow is off and it has
    // no thumb to grab.
    platform::wnd::ScrollBarLayout l;
    ASSERT_TRUE(platform::wnd::GetScrollBarLayout(h, SB_VERT, l));
    EXPECT_FALSE(l.enabled1);
    EXPECT_TRUE(IsRectEmpty(&l.thumb));
}

TEST_F(ScrollBarTest, AWindowWithoutTheBarHasNoPositionUntilGivenARange) {
    // A dialog that scrolls with the wheel asks its bar's limit: without a bar it must find none.
    HWND plain = Child(top, 2, {120, 10, 220, 160}, WS_CHILD | WS_VISIBLE);
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    // Cleared first, so that the error checked below can come from no earlier call.
    SetLastError(0);
    EXPECT_FALSE(GetScrollInfo(plain, SB_VERT, &si));
    EXPECT_EQ(GetLastError(), ERROR_NO_SCROLLBARS);
    EXPECT_EQ(SetScrollPos(plain, SB_VERT, 40, TRUE), 0);
    EXPECT_EQ(GetScrollPos(plain, SB_VERT), 0);
    int lo = -1, hi = -1;
    EXPECT_FALSE(GetScrollRange(plain, SB_VERT, &lo, &hi));
    // A range gives it one; the bar appears as the range asks.
    SetScrollRange(plain, SB_VERT, 0, 300, FALSE);
    EXPECT_NE(GetWindowLong(plain, GWL_STYLE) & WS_VSCROLL, 0);
    SetScrollPos(plain, SB_VERT, 40, TRUE);
    EXPECT_EQ(GetScrollPos(plain, SB_VERT), 40);
    // The style alone gives the default range, as before.
    HWND styled = Child(top, 3, {230, 10, 290, 160}, WS_CHILD | WS_VISIBLE | WS_HSCROLL);
    ASSERT_TRUE(GetScrollInfo(styled, SB_HORZ, &si));
    EXPECT_EQ(si.nMax, 100);
    // The horizontal style gives a range to that bar alone; the vertical one is still missing.
    EXPECT_FALSE(GetScrollInfo(styled, SB_VERT, &si));
}

TEST_F(ScrollBarTest, ClicksSendTheScrollCodes) {
    platform::wnd::ScrollBarLayout l;
    ASSERT_TRUE(platform::wnd::GetScrollBarLayout(h, SB_VERT, l));
    ASSERT_FALSE(IsRectEmpty(&l.thumb));
    struct Case {
        POINT at;
        int code;
    };
    // One layout serves all the clicks, since the bar reports a click but leaves the position, and
    // so the thumb, to the window. The page cases aim two pixels above and below the thumb, into
    // the shaft.
    const Case cases[] = {
        {Mid(l.arrow1), SB_LINEUP},
        {Mid(l.arrow2), SB_LINEDOWN},
        {POINT{Mid(l.bar).x, l.thumb.top - 2}, SB_PAGEUP},
        {POINT{Mid(l.bar).x, l.thumb.bottom + 2}, SB_PAGEDOWN},
    };
    for (const Case& c : cases) {
        log.clear();
        platform::test::Click(Screen(c.at));
        platform::test::RunUntilIdle();
        // The press gives the code and the release gives SB_ENDSCROLL, so one click makes two
        // messages.
        EXPECT_EQ(Codes(), (std::vector<int>{c.code, SB_ENDSCROLL})) << c.code;
    }
    // A disabled arrow sends nothing.
    EnableScrollBar(h, SB_VERT, ESB_DISABLE_UP);
    log.clear();
    platform::test::Click(Screen(Mid(l.arrow1)));
    platform::test::RunUntilIdle();
    EXPECT_TRUE(Codes().empty());
}

TEST_F(ScrollBarTest, DraggingTheThumbTracksAndEndsWithItsPosition) {
    platform::wnd::ScrollBarLayout l;
    ASSERT_TRUE(platform::wnd::GetScrollBarLayout(h, SB_VERT, l));
    const POINT grip = Mid(l.thumb);
    platform::test::MouseDown(Screen(grip));
    // The pointer is well below the bar, yet the drag goes on and the tracked position stops at
    // 91, the same limit as SetScrollPos.
    platform::test::MouseMove(Screen(POINT{grip.x, l.bar.bottom + 50})); // past the end
    platform::test::MouseUp(Screen(POINT{grip.x, l.bar.bottom + 50}));
    platform::test::RunUntilIdle();
    const std::vector<wintest::Logged> msgs = Find(WM_VSCROLL, h);
    ASSERT_EQ(msgs.size(), 3u);
    EXPECT_EQ(LOWORD(msgs[0].wParam), SB_THUMBTRACK);
    EXPECT_EQ(HIWORD(msgs[0].wParam), 91);
    EXPECT_EQ(LOWORD(msgs[1].wParam), SB_THUMBPOSITION);
    EXPECT_EQ(HIWORD(msgs[1].wParam), 91);
    EXPECT_EQ(LOWORD(msgs[2].wParam), SB_ENDSCROLL);
    EXPECT_EQ(GetScrollPos(h, SB_VERT), 50); // the window moves the position itself
}

} // namespace
