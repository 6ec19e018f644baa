#include "platform/afx/controls/CListCtrl.h"

#include <gtest/gtest.h>

#include "tests/platform/afx/controls/AfxControlTest.h"

namespace {

class CListCtrlTest : public afxtest::AfxControlTest {};

TEST_F(CListCtrlTest, CountColoursAndExtendedStyleGoThroughTheControl) {
    CWnd parent;
    MakeParent(parent);
    CListCtrl list;
    ASSERT_TRUE(
        list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT, CRect(10, 10, 200, 150), &parent, 9));
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_TRUE(list.SetItemCount(5));
    EXPECT_EQ(list.GetItemCount(), 5);
    EXPECT_TRUE(list.DeleteAllItems());
    EXPECT_EQ(list.GetItemCount(), 0);
    list.SetBkColor(RGB(9, 8, 7));
    list.SetTextColor(RGB(1, 1, 1));
    list.SetTextBkColor(RGB(2, 2, 2));
    EXPECT_EQ(list.GetBkColor(), RGB(9, 8, 7));
    EXPECT_EQ(list.GetTextColor(), RGB(1, 1, 1));
    EXPECT_EQ(list.GetTextBkColor(), RGB(2, 2, 2));
    EXPECT_EQ(list.SetExtendedStyle(LVS_EX_FULLROWSELECT), 0u);
    EXPECT_EQ(list.SetExtendedStyle(LVS_EX_GRIDLINES), static_cast<DWORD>(LVS_EX_FULLROWSELECT));
    EXPECT_EQ(list.GetExtendedStyle(), static_cast<DWORD>(LVS_EX_GRIDLINES));
}

} // namespace
