/*
 * Drives a vertical SCROLLBAR control through the scroll API and through simulated mouse input.
 * Mouse actions reach the parent as scroll messages, which the fixture's log records and Codes
 * reduces to pairs of code and position. RunUntilIdle has to come between the input and the
 * reading of the log.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/win/controls/CommonControls.h"
#include "tests/platform/win/controls/ControlTestSupport.h"

namespace {

using platform::test::Click;
using platform::test::RunUntilIdle;

class ScrollBarControlTest : public wintest::ControlTest {
protected:
    std::vector<std::pair<int, int>> Codes(HWND bar) const {
        std::vector<std::pair<int, int>> out;
        for (const wintest::Logged& l : log) {
            // The lParam of a scroll message holds the control's handle, so messages from another
            // bar are left out.
            if (l.hwnd == parent && (l.msg == WM_VSCROLL || l.msg == WM_HSCROLL) &&
                reinterpret_cast<HWND>(l.lParam) == bar) {
                // The position is the signed high word: 0xFFFF reads as -1, not 65535.
                out.emplace_back(LOWORD(l.wParam), static_cast<short>(HIWORD(l.wParam)));
            }
        }
        return out;
    }
    static POINT At(HWND h, int x, int y) {
        POINT pt{x, y};
        ClientToScreen(h, &pt);
        return pt;
    }
};

TEST_F(ScrollBarControlTest, InfoThroughTheScrollApi) {
    HWND h = Make(u"SCROLLBAR", SBS_VERT, u"", 3, {10, 10, 27, 210});
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 95, 0};
    // The last position is max - page + 1 = 99 - 10 + 1 = 90, so the requested 95 becomes 90.
    EXPECT_EQ(SetScrollInfo(h, SB_CTL, &si, TRUE), 90); // kept to the last page
    EXPECT_EQ(GetScrollPos(h, SB_CTL), 90);
    // SetScrollPos returns the position before the call.
    EXPECT_EQ(SetScrollPos(h, SB_CTL, 20, TRUE), 90);
    int lo = -1;
    int hi = -1;
    GetScrollRange(h, SB_CTL, &lo, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 99);
    SCROLLINFO got{sizeof got, SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(h, SB_CTL, &got));
    EXPECT_EQ(got.nPage, 10u);
    EXPECT_EQ(got.nPos, 20);
}

TEST_F(ScrollBarControlTest, MouseSendsScrollCodesToTheParent) {
    HWND h = Make(u"SCROLLBAR", SBS_VERT, u"", 3, {10, 10, 27, 210}); // 17 x 200
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0, 0};
    SetScrollInfo(h, SB_CTL, &si, TRUE);
    Click(At(h, 8, 195)); // the down arrow
    Click(At(h, 8, 150)); // the track below the thumb
    RunUntilIdle();
    EXPECT_EQ(Codes(h), (std::vector<std::pair<int, int>>{
                            {SB_LINEDOWN, 0}, {SB_ENDSCROLL, 0}, {SB_PAGEDOWN, 0}, {SB_ENDSCROLL, 0}}));
    EXPECT_EQ(GetScrollPos(h, SB_CTL), 0); // the parent moves it, not the bar

    log.clear();
    platform::test::MouseDown(At(h, 8, 20)); // on the thumb at the top of the track
    // With arrows 17 pixels high the track is 200 - 34 = 166 and a page of 10 in 100 gives a thumb
    // of about 16. The thumb then travels 150 pixels for 90 positions, so 83 pixels come to about
    // 50.
    platform::test::MouseMove(At(h, 8, 20 + 83));
    platform::test::MouseUp(At(h, 8, 20 + 83));
    RunUntilIdle();
    const auto codes = Codes(h);
    ASSERT_EQ(codes.size(), 3u);
    EXPECT_EQ(codes[0].first, SB_THUMBTRACK);
    EXPECT_EQ(codes[1].first, SB_THUMBPOSITION);
    EXPECT_EQ(codes[1].second, codes[0].second);
    EXPECT_GT(codes[1].second, 40);
    EXPECT_LT(codes[1].second, 60);
    EXPECT_EQ(codes[2].first, SB_ENDSCROLL);
    EXPECT_EQ(GetCapture(), nullptr);

    log.clear();
    // With the arrow disabled the click sends nothing, not even SB_ENDSCROLL.
    EnableScrollBar(h, SB_CTL, ESB_DISABLE_DOWN);
    Click(At(h, 8, 195));
    RunUntilIdle();
    EXPECT_TRUE(Codes(h).empty());
}

} // namespace
