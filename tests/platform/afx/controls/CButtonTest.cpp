/*
 * Drives real button windows under a visible parent. The first test sends clicks and state changes
 * through the wrapper and reads the result back from the control. The second follows drawing the
 * other way: the control asks its parent to draw, the parent's handler reflects the message, and
 * it ends in the button object's DrawItem.
 */
#include "platform/afx/controls/CButton.h"

#include <gtest/gtest.h>

#include "tests/platform/afx/controls/AfxControlTest.h"

namespace {

class CButtonTest : public afxtest::AfxControlTest {};

// A button class that draws itself, as the library's buttons do, reached through the parent's
// reflection of WM_DRAWITEM.
class OwnDrawn : public CButton {
public:
    int draws = 0;
    UINT lastState = 0;
    void DrawItem(LPDRAWITEMSTRUCT dis) override {
        ++draws;
        lastState = dis->itemState;
    }
};

TEST_F(CButtonTest, CheckStateAndClicksGoThroughTheControl) {
    CWnd parent;
    MakeParent(parent);
    CButton box;
    ASSERT_TRUE(
        box.Create(u"&Check", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, CRect(10, 10, 110, 30), &parent, 7));
    EXPECT_EQ(box.GetButtonStyle() & BS_TYPEMASK, static_cast<UINT>(BS_AUTOCHECKBOX));
    box.Click();
    EXPECT_EQ(box.GetCheck(), BST_CHECKED);
    box.SetCheck(BST_UNCHECKED);
    EXPECT_EQ(box.GetCheck(), BST_UNCHECKED);
    box.SetState(TRUE);
    EXPECT_NE(box.GetState() & BST_PUSHED, 0u);
    // Only Click notifies the parent; SetCheck and SetState change the button without a
    // WM_COMMAND.
    EXPECT_EQ(Find(WM_COMMAND, parent.m_hWnd).size(), 1u);
    EXPECT_TRUE(box.IsKindOf(RUNTIME_CLASS(CButton)));
}

TEST_F(CButtonTest, OwnerDrawnButtonDrawsInDrawItemWhenReflected) {
    CWnd parent;
    MakeParent(parent);
    // The parent reflects WM_DRAWITEM to the button's object, as a framework parent does.
    handlers[parent.m_hWnd] = [&](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
        if (m == WM_DRAWITEM) {
            LRESULT r = 0;
            // The window handle in the draw structure identifies the button, and through it the
            // object whose DrawItem is to run.
            CWnd::ReflectLastMsg(reinterpret_cast<LPDRAWITEMSTRUCT>(l)->hwndItem, &r);
            return TRUE;
        }
        return std::nullopt;
    };
    OwnDrawn b;
    ASSERT_TRUE(b.Create(u"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(10, 10, 110, 40), &parent, 8));
    // Painting is delivered through the message loop, so the first draw needs the queue to be run.
    platform::test::RunUntilIdle();
    EXPECT_GT(b.draws, 0);
    b.SetState(TRUE);
    // The loop is not run again, so SetState itself must have caused the redraw with the selected
    // state.
    EXPECT_NE(b.lastState & ODS_SELECTED, 0u);
}

} // namespace
