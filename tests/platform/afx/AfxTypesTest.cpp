// The value types: packed points keep their sign, empty intersections are zeroed, and a CRect stands
// in for a RECT pointer.

#include <gtest/gtest.h>

#include "platform/afx/AfxTypes.h"

namespace {

TEST(AfxTypesTest, PointsRectsAndTheirArithmetic) {
    const CPoint p(static_cast<LPARAM>(MAKELPARAM(static_cast<WORD>(-5), 7)));
    EXPECT_EQ(p.x, -5);
    EXPECT_EQ(p.y, 7);
    CRect r(10, 20, 110, 70);
    EXPECT_EQ(r.Width(), 100);
    EXPECT_EQ(r.Height(), 50);
    EXPECT_EQ(r.CenterPoint(), CPoint(60, 45));
    EXPECT_TRUE(r.PtInRect(CPoint(10, 20)));
    EXPECT_FALSE(r.PtInRect(CPoint(110, 20))); // right and bottom edges are outside
    CRect both;
    EXPECT_TRUE(both.IntersectRect(&r, CRect(100, 60, 200, 200)));
    EXPECT_EQ(both, CRect(100, 60, 110, 70));
    EXPECT_FALSE(both.IntersectRect(&r, CRect(200, 200, 300, 300)));
    EXPECT_TRUE(both.IsRectNull());
    CRect all;
    all.UnionRect(&r, CRect(0, 0, 5, 5));
    EXPECT_EQ(all, CRect(0, 0, 110, 70));
    LPRECT raw = r;
    raw->left = 0;
    EXPECT_EQ(r.left, 0);
    CRect flipped(50, 40, 10, 0);
    flipped.NormalizeRect();
    EXPECT_EQ(flipped, CRect(10, 0, 50, 40));
}

} // namespace
