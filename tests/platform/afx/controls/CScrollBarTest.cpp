/*
 * Checks how a scroll bar's range, page size and position depend on each other: once a page is
 * set, the position can no longer reach the upper bound.
 */
#include "platform/afx/controls/CScrollBar.h"

#include <gtest/gtest.h>

#include "tests/platform/afx/controls/AfxControlTest.h"

namespace {

class CScrollBarTest : public afxtest::AfxControlTest {};

TEST_F(CScrollBarTest, RangePageAndLimitRoundTrip) {
    CWnd parent;
    MakeParent(parent);
    CScrollBar bar;
    ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE | SBS_VERT, CRect(10, 10, 26, 150), &parent, 12));
    bar.SetScrollRange(0, 100);
    int lo = -1;
    int hi = -1;
    bar.GetScrollRange(&lo, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 100);
    EXPECT_EQ(bar.SetScrollPos(30), 0);
    EXPECT_EQ(bar.GetScrollPos(), 30);
    SCROLLINFO si{};
    // Just the page is marked as valid, so the range and the position set before stay as they are.
    si.fMask = SIF_PAGE;
    si.nPage = 21;
    bar.SetScrollInfo(&si);
    // The last position is the maximum less the page plus one: 100 - 21 + 1 = 80.
    EXPECT_EQ(bar.GetScrollLimit(), 80);
    bar.SetScrollPos(95);
    EXPECT_EQ(bar.GetScrollPos(), 80); // the page's last position
    SCROLLINFO got{};
    ASSERT_TRUE(bar.GetScrollInfo(&got));
    EXPECT_EQ(got.nPage, 21u);
    EXPECT_EQ(got.nPos, 80);
}

} // namespace
