#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/win/controls/TrackbarStyles.h"
#include "tests/platform/win/controls/ControlTestSupport.h"

namespace {

using platform::test::MouseDown;
using platform::test::MouseMove;
using platform::test::MouseUp;
using platform::test::PressKey;
using platform::test::RunUntilIdle;

class TrackbarTest : public wintest::ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        slider = Make(u"msctls_trackbar32", TBS_AUTOTICKS | WS_TABSTOP, u"", 6573, {10, 10, 210, 40});
        SendMessage(slider, TBM_SETRANGE, TRUE, MAKELPARAM(0, 9));
        SendMessage(slider, TBM_SETTICFREQ, 1, 0);
        SendMessage(slider, TBM_SETPOS, TRUE, 5);
    }
    // (code, position) of the WM_HSCROLL messages the parent got from the slider.
    std::vector<std::pair<int, int>> Scrolls() const {
        std::vector<std::pair<int, int>> out;
        for (const wintest::Logged& l : log) {
            if (l.hwnd == parent && l.msg == WM_HSCROLL && reinterpret_cast<HWND>(l.lParam) == slider)
                out.emplace_back(LOWORD(l.wParam), static_cast<short>(HIWORD(l.wParam)));
        }
        return out;
    }
    int Pos() const { return static_cast<int>(SendMessage(slider, TBM_GETPOS, 0, 0)); }
    // A screen point on the channel at a position's place (the channel runs 8 pixels in from each end).
    POINT At(int pos) const {
        RECT rc{};
        GetClientRect(slider, &rc);
        POINT pt{8 + (rc.right - 16) * pos / 9, 12};
        ClientToScreen(slider, &pt);
        return pt;
    }
    HWND slider = nullptr;
};

TEST_F(TrackbarTest, RangePositionAndTicks) {
    EXPECT_EQ(SendMessage(slider, TBM_GETRANGEMIN, 0, 0), 0);
    EXPECT_EQ(SendMessage(slider, TBM_GETRANGEMAX, 0, 0), 9);
    EXPECT_EQ(Pos(), 5);
    EXPECT_EQ(SendMessage(slider, TBM_GETNUMTICS, 0, 0), 10);
    const struct {
        int set;
        int expect;
    } cases[] = {{-3, 0}, {0, 0}, {9, 9}, {12, 9}, {4, 4}};
    for (const auto& c : cases) {
        SendMessage(slider, TBM_SETPOS, TRUE, c.set);
        EXPECT_EQ(Pos(), c.expect) << c.set;
    }
    // Narrowing the range moves a position that falls outside it; setting a position tells no one.
    SendMessage(slider, TBM_SETPOS, TRUE, 8);
    SendMessage(slider, TBM_SETRANGEMAX, TRUE, 6);
    EXPECT_EQ(Pos(), 6);
    EXPECT_TRUE(Scrolls().empty());
    EXPECT_EQ(SendMessage(slider, WM_GETDLGCODE, 0, 0) & DLGC_WANTARROWS, DLGC_WANTARROWS);
}

TEST_F(TrackbarTest, KeysMoveTheThumbAndTellTheParent) {
    SetFocus(slider);
    SendMessage(slider, TBM_SETPAGESIZE, 0, 3);
    const struct {
        int vk;
        int code;
        int pos;
    } keys[] = {{VK_RIGHT, TB_LINEDOWN, 6}, {VK_LEFT, TB_LINEUP, 5},  {VK_NEXT, TB_PAGEDOWN, 8},
                {VK_NEXT, TB_PAGEDOWN, 9},  {VK_PRIOR, TB_PAGEUP, 6}, {VK_HOME, TB_TOP, 0},
                {VK_UP, TB_LINEUP, 0},      {VK_END, TB_BOTTOM, 9},   {VK_DOWN, TB_LINEDOWN, 9}};
    for (const auto& k : keys) {
        log.clear();
        PressKey(k.vk);
        RunUntilIdle();
        EXPECT_EQ(Pos(), k.pos) << k.vk;
        EXPECT_EQ(Scrolls(), (std::vector<std::pair<int, int>>{{k.code, 0}, {int(TB_ENDTRACK), 0}})) << k.vk;
    }
}

TEST_F(TrackbarTest, ClicksPageAndDraggingTracks) {
    // A click beside the thumb pages toward it (the default page is a fifth of the range).
    MouseDown(At(9));
    MouseUp(At(9));
    RunUntilIdle();
    EXPECT_EQ(Pos(), 6);
    EXPECT_EQ(Scrolls(), (std::vector<std::pair<int, int>>{{int(TB_PAGEDOWN), 0}, {int(TB_ENDTRACK), 0}}));
    log.clear();
    // Dragging the thumb reports each new position, then where it was let go.
    MouseDown(At(6));
    for (int pos : {2, 2, 3}) {
        RunUntilIdle();
        MouseMove(At(pos));
    }
    RunUntilIdle();
    MouseUp(At(3));
    RunUntilIdle();
    EXPECT_EQ(Pos(), 3);
    EXPECT_EQ(Scrolls(), (std::vector<std::pair<int, int>>{{int(TB_THUMBTRACK), 2},
                                                           {int(TB_THUMBTRACK), 3},
                                                           {int(TB_THUMBPOSITION), 3},
                                                           {int(TB_ENDTRACK), 0}}));
}

} // namespace
