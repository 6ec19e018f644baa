/*
 * Checks a spin button together with the edit control that serves as its buddy. The position set
 * on the button must appear as the edit's text, and text in the edit is read back as the position,
 * so the two windows share one value.
 */
#include "platform/afx/controls/CSpinButtonCtrl.h"

#include <gtest/gtest.h>

#include "platform/afx/controls/CEdit.h"
#include "tests/platform/afx/controls/AfxControlTest.h"

namespace {

class CSpinButtonCtrlTest : public afxtest::AfxControlTest {};

TEST_F(CSpinButtonCtrlTest, RangePositionAndBuddyRoundTrip) {
    CWnd parent;
    MakeParent(parent);
    CEdit buddy;
    ASSERT_TRUE(buddy.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 80, 30), &parent, 10));
    CSpinButtonCtrl spin;
    ASSERT_TRUE(spin.Create(WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT, CRect(80, 10, 100, 30), &parent, 11));
    spin.SetBuddy(&buddy);
    // Handles are compared, since the wrapper returned need not be the same object as the local
    // one.
    EXPECT_EQ(spin.GetBuddy()->m_hWnd, buddy.m_hWnd);
    spin.SetRange(-5, 20);
    int lo = 0;
    int hi = 0;
    spin.GetRange(lo, hi);
    EXPECT_EQ(lo, -5);
    EXPECT_EQ(hi, 20);
    spin.SetRange32(0, 100000);
    spin.GetRange32(lo, hi);
    EXPECT_EQ(hi, 100000);
    spin.SetPos32(250);
    CString shown;
    buddy.GetWindowText(shown);
    EXPECT_EQ(shown, CString(u"250"));
    // The text means "not a number": there is no position to read, which must be reported through
    // the error flag.
    buddy.SetWindowText(u"не число");
    BOOL error = FALSE;
    spin.GetPos32(&error);
    EXPECT_TRUE(error);
    EXPECT_EQ(spin.SetBase(16), 10);
    EXPECT_EQ(spin.GetBase(), 16u);
}

} // namespace
