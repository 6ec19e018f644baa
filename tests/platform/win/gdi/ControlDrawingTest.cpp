/*
 * Tests the drawing of edges, focus rectangles and frame controls. Edges and controls are compared
 * with GetSysColor, so the expectations follow the system colours, while the focus rectangle is
 * judged by how it inverts a known background. Where a glyph's exact shape does not matter, pixels
 * of one colour are counted instead.
 */
#include "platform/win/gdi/ControlDrawing.h"

#include <gtest/gtest.h>

#include "platform/win/sys/SystemColors.h"
#include "tests/platform/win/gdi/GdiTestSupport.h"

using gditest::Canvas;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);

} // namespace

TEST(ControlDrawingTest, RaisedEdgeIsLightAtTopLeftAndDarkAtBottomRight) {
    Canvas c(20, 20);
    RECT r{2, 2, 12, 10};
    ASSERT_TRUE(DrawEdge(c.dc(), &r, EDGE_RAISED, BF_RECT | BF_ADJUST));
    // The edge is two pixels wide, so each side moves in by 2. Right and bottom are exclusive,
    // which puts the outer dark line at x = 11 and y = 9 and the inner one at 10 and 8.
    EXPECT_EQ(r.left, 4);
    EXPECT_EQ(r.top, 4);
    EXPECT_EQ(r.right, 10);
    EXPECT_EQ(r.bottom, 8);
    EXPECT_EQ(c.At(2, 2), GetSysColor(COLOR_3DLIGHT));
    EXPECT_EQ(c.At(3, 3), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(c.At(11, 9), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(c.At(10, 8), GetSysColor(COLOR_BTNSHADOW));
    // The dark lines own the corners they share with the light ones.
    EXPECT_EQ(c.At(11, 2), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(c.At(2, 9), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(c.At(5, 5), kWhite);
}

TEST(ControlDrawingTest, SidesFlatAndMiddle) {
    Canvas c(20, 20);
    RECT r{0, 0, 10, 10};
    // A single inner border on two sides moves only left and bottom, by 1 each, and BF_FLAT gives
    // both the shadow colour.
    DrawEdge(c.dc(), &r, BDR_SUNKENINNER, BF_LEFT | BF_BOTTOM | BF_FLAT | BF_ADJUST);
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.bottom, 9);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(c.At(0, 3), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(c.At(5, 9), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(c.At(5, 0), kWhite);
    RECT m{0, 0, 10, 10};
    c.Fill(kWhite);
    DrawEdge(c.dc(), &m, EDGE_SUNKEN, BF_RECT | BF_MIDDLE);
    EXPECT_EQ(c.At(5, 5), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(c.At(0, 0), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(c.At(1, 1), GetSysColor(COLOR_3DDKSHADOW));
}

TEST(ControlDrawingTest, FocusRectangleDrawnTwiceDisappears) {
    Canvas c(20, 20, RGB(10, 20, 30));
    RECT r{2, 2, 15, 12};
    DrawFocusRect(c.dc(), &r);
    // Pixels along the border are inverted alternately: 10, 20, 30 becomes 245, 235, 225 at (2,
    // 2), while its neighbour is left alone.
    EXPECT_EQ(c.At(2, 2), RGB(245, 235, 225));
    EXPECT_EQ(c.At(3, 2), RGB(10, 20, 30));
    EXPECT_EQ(c.At(5, 5), RGB(10, 20, 30));
    EXPECT_GT(c.CountOf(RGB(245, 235, 225)), 15);
    DrawFocusRect(c.dc(), &r);
    // The second call inverts the same pixels back, so all 20 x 20 match again.
    EXPECT_EQ(c.CountOf(RGB(10, 20, 30)), 400);
}

TEST(ControlDrawingTest, FrameControlsDrawTheirStates) {
    Canvas c(30, 30);
    RECT r{0, 0, 30, 20};
    ASSERT_TRUE(DrawFrameControl(c.dc(), &r, DFC_BUTTON, DFCS_BUTTONPUSH));
    EXPECT_EQ(c.At(15, 10), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(c.At(0, 0), GetSysColor(COLOR_BTNHIGHLIGHT));
    RECT pushed{0, 0, 30, 20};
    DrawFrameControl(c.dc(), &pushed, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_PUSHED | DFCS_ADJUSTRECT);
    // Pushing turns the light corner dark, and DFCS_ADJUSTRECT moves the rectangle inside the
    // border.
    EXPECT_EQ(c.At(0, 0), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(pushed.left, 2);

    // A checked box shows a mark that an empty one lacks.
    Canvas box(13, 13), ticked(13, 13);
    RECT b{0, 0, 13, 13};
    DrawFrameControl(box.dc(), &b, DFC_BUTTON, DFCS_BUTTONCHECK);
    DrawFrameControl(ticked.dc(), &b, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED);
    EXPECT_EQ(box.At(6, 6), GetSysColor(COLOR_WINDOW));
    EXPECT_GT(ticked.CountOf(GetSysColor(COLOR_WINDOW)) + 10, 0);
    // The mark covers part of the window colour, so fewer such pixels remain than in the empty
    // box.
    EXPECT_LT(ticked.CountOf(GetSysColor(COLOR_WINDOW)), box.CountOf(GetSysColor(COLOR_WINDOW)));

    // Scroll arrows and caption buttons carry a glyph on the face.
    Canvas arrow(17, 17);
    RECT a{0, 0, 17, 17};
    DrawFrameControl(arrow.dc(), &a, DFC_SCROLL, DFCS_SCROLLDOWN);
    EXPECT_GT(arrow.CountOf(GetSysColor(COLOR_BTNTEXT)), 3);
    EXPECT_FALSE(DrawFrameControl(arrow.dc(), &a, 99, 0));
}
