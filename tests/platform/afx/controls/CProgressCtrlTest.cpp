/*
 * Checks a progress bar's range, position, step and colour through its wrapper. Calls that move
 * the position answer the old one, so the expected values form a chain and the order of the calls
 * matters.
 */
#include "platform/afx/controls/CProgressCtrl.h"

#include <gtest/gtest.h>

#include "tests/platform/afx/controls/AfxControlTest.h"

namespace {

class CProgressCtrlTest : public afxtest::AfxControlTest {};

TEST_F(CProgressCtrlTest, RangePositionAndStepsStayInRange) {
    CWnd parent;
    MakeParent(parent);
    CProgressCtrl bar;
    ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 200, 30), &parent, 9));
    // Neither a negative bound nor 70000 would survive being cut to an unsigned or a 16-bit value.
    bar.SetRange32(-50, 70000);
    int lo = 0;
    int hi = 0;
    bar.GetRange(lo, hi);
    EXPECT_EQ(lo, -50);
    EXPECT_EQ(hi, 70000);
    bar.SetRange(0, 10);
    bar.GetRange(lo, hi);
    EXPECT_EQ(hi, 10);
    EXPECT_EQ(bar.SetPos(4), 0);
    EXPECT_EQ(bar.OffsetPos(3), 4);
    EXPECT_EQ(bar.GetPos(), 7);
    bar.SetStep(5);
    EXPECT_EQ(bar.GetStep(), 5);
    EXPECT_EQ(bar.StepIt(), 7);
    // One step of 5 from 7 would reach 12, past the upper bound. The check accepts any way of
    // staying within 10.
    EXPECT_LE(bar.GetPos(), 10);
    bar.SetBarColor(RGB(1, 2, 3));
    EXPECT_EQ(bar.GetBarColor(), RGB(1, 2, 3));
}

} // namespace
