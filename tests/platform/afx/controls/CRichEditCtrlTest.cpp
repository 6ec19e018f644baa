#include "platform/afx/controls/CRichEditCtrl.h"

#include <gtest/gtest.h>

#include "tests/platform/afx/controls/AfxControlTest.h"

namespace {

class CRichEditCtrlTest : public afxtest::AfxControlTest {};

TEST_F(CRichEditCtrlTest, SelectionRangesAndLimitRoundTrip) {
    CWnd parent;
    MakeParent(parent);
    CRichEditCtrl edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE, CRect(10, 10, 250, 120), &parent, 13));
    edit.SetWindowText(u"Привет\r\nмир");
    EXPECT_EQ(edit.GetTextLength(), 11);
    EXPECT_EQ(edit.GetLineCount(), 2);
    edit.SetSel(8, 11);
    long from = 0;
    long to = 0;
    edit.GetSel(from, to);
    EXPECT_EQ(from, 8);
    EXPECT_EQ(to, 11);
    EXPECT_EQ(edit.GetSelText(), CString(u"мир"));
    EXPECT_EQ(edit.LineFromChar(9), 1);
    CString range;
    EXPECT_EQ(edit.GetTextRange(0, 6, range), 6);
    EXPECT_EQ(range, CString(u"Привет"));
    EXPECT_EQ(edit.GetTextRange(8, -1, range), 3); // -1: to the end
    EXPECT_EQ(range, CString(u"мир"));
    EXPECT_EQ(edit.GetTextRange(5, 5, range), 0);
    EXPECT_TRUE(range.IsEmpty());
    edit.ReplaceSel(u"всем", TRUE);
    EXPECT_TRUE(edit.CanUndo());
    edit.LimitText(64);
    EXPECT_EQ(edit.GetLimitText(), 64);
    edit.SetEventMask(ENM_CHANGE | ENM_SELCHANGE);
    EXPECT_EQ(edit.GetEventMask(), ENM_CHANGE | ENM_SELCHANGE);
    EXPECT_TRUE(edit.IsKindOf(RUNTIME_CLASS(CRichEditCtrl)));
}

} // namespace
