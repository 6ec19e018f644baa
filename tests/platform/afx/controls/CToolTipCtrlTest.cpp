/*
 * Registers two tools with a tooltip, one a rectangle in the parent and one a whole child window,
 * then reads, changes and removes them. A tool is found again by its window and id, or by the
 * window alone when it was added that way.
 */
#include "platform/afx/controls/CToolTipCtrl.h"

#include <gtest/gtest.h>

#include "tests/platform/afx/controls/AfxControlTest.h"

namespace {

class CToolTipCtrlTest : public afxtest::AfxControlTest {};

TEST_F(CToolTipCtrlTest, ToolsByRectangleAndByWindowRoundTrip) {
    CWnd parent;
    MakeParent(parent);
    CWnd child;
    MakeChild(child, parent, 21);
    CToolTipCtrl tip;
    ASSERT_TRUE(tip.Create(&parent));
    EXPECT_EQ(tip.GetStyle() & WS_CHILD, 0u); // a pop-up, never a child
    const CRect area(0, 0, 40, 20);
    ASSERT_TRUE(tip.AddTool(&parent, u"Обзор", &area, 1));
    ASSERT_TRUE(tip.AddTool(&child, u"child"));
    // An id without a rectangle is refused and must leave the count at 2.
    EXPECT_FALSE(tip.AddTool(&parent, u"no rectangle", nullptr, 2));
    EXPECT_EQ(tip.GetToolCount(), 2);

    CString text;
    tip.GetText(text, &parent, 1);
    EXPECT_EQ(text, CString(u"Обзор"));
    tip.UpdateTipText(u"Выбрать", &parent, 1);
    CToolInfo info;
    ASSERT_TRUE(tip.GetToolInfo(info, &parent, 1));
    EXPECT_EQ(CString(info.szText), CString(u"Выбрать"));
    // Changing the text must not disturb the tool's rectangle.
    EXPECT_EQ(CRect(info.rect), area);
    tip.GetText(text, &child);
    EXPECT_EQ(text, CString(u"child"));

    tip.DelTool(&child);
    EXPECT_EQ(tip.GetToolCount(), 1);
    EXPECT_FALSE(tip.GetToolInfo(info, &child));
    tip.SetMaxTipWidth(300);
    EXPECT_EQ(tip.GetMaxTipWidth(), 300);
}

} // namespace
