#include "platform/win/window/Rect.h"

#include <gtest/gtest.h>

namespace {

bool Same(const RECT& a, const RECT& b) {
    return EqualRect(&a, &b) != FALSE;
}

TEST(RectTest, EdgesAreExcludedOnTheRightAndBottom) {
    const RECT r{10, 20, 30, 40};
    EXPECT_TRUE(PtInRect(&r, POINT{10, 20}));
    EXPECT_TRUE(PtInRect(&r, POINT{29, 39}));
    EXPECT_FALSE(PtInRect(&r, POINT{30, 39}));
    EXPECT_FALSE(PtInRect(&r, POINT{29, 40}));
    const RECT flat{5, 5, 5, 9};
    EXPECT_TRUE(IsRectEmpty(&flat));
    EXPECT_FALSE(PtInRect(&flat, POINT{5, 5}));
}

TEST(RectTest, IntersectUnionAndSubtract) {
    struct Case {
        RECT a, b;
        BOOL intersects;
        RECT intersection, unionRect, difference;
    };
    const Case cases[] = {
        // overlap
        {{0, 0, 10, 10}, {5, 5, 15, 15}, TRUE, {5, 5, 10, 10}, {0, 0, 15, 15}, {0, 0, 10, 10}},
        // touching edges do not intersect
        {{0, 0, 10, 10}, {10, 0, 20, 10}, FALSE, {0, 0, 0, 0}, {0, 0, 20, 10}, {0, 0, 10, 10}},
        // b covers a's right side: the difference shrinks
        {{0, 0, 10, 10}, {6, -1, 12, 11}, TRUE, {6, 0, 10, 10}, {0, -1, 12, 11}, {0, 0, 6, 10}},
        // b covers a's top: the difference shrinks from the top
        {{0, 0, 10, 10}, {-2, -2, 12, 4}, TRUE, {0, 0, 10, 4}, {-2, -2, 12, 10}, {0, 4, 10, 10}},
        // b in the middle: no rectangle remains, so a stays whole
        {{0, 0, 10, 10}, {3, 3, 6, 6}, TRUE, {3, 3, 6, 6}, {0, 0, 10, 10}, {0, 0, 10, 10}},
        // an empty one does not widen the union
        {{0, 0, 10, 10}, {50, 50, 50, 60}, FALSE, {0, 0, 0, 0}, {0, 0, 10, 10}, {0, 0, 10, 10}},
    };
    for (const Case& c : cases) {
        RECT r{};
        EXPECT_EQ(IntersectRect(&r, &c.a, &c.b), c.intersects);
        EXPECT_TRUE(Same(r, c.intersection));
        UnionRect(&r, &c.a, &c.b);
        EXPECT_TRUE(Same(r, c.unionRect));
        SubtractRect(&r, &c.a, &c.b);
        EXPECT_TRUE(Same(r, c.difference)) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
    RECT whole{0, 0, 10, 10};
    RECT out{1, 1, 1, 1};
    EXPECT_FALSE(SubtractRect(&out, &whole, &whole));
    EXPECT_TRUE(IsRectEmpty(&out));
}

TEST(RectTest, OffsetAndInflate) {
    RECT r{0, 0, 10, 10};
    OffsetRect(&r, 5, -5);
    EXPECT_TRUE(Same(r, RECT{5, -5, 15, 5}));
    InflateRect(&r, 2, -1);
    EXPECT_TRUE(Same(r, RECT{3, -4, 17, 4}));
    EXPECT_FALSE(OffsetRect(nullptr, 1, 1));
}

} // namespace
