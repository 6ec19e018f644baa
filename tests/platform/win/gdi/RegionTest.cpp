/*
 * Checks regions both as GDI handles and as the platform::Region value class, with
 * RegionFromHandle and CreateRgnFromRegion crossing between the two. Expected boxes and areas are
 * worked out by hand from small rectangles whose right and bottom edges are exclusive. Most
 * handles are held in Rgn, which deletes them when the scope ends, even when a failed ASSERT
 * leaves the test early.
 */
#include "platform/win/gdi/Region.h"

#include <gtest/gtest.h>

#include "platform/win/gdi/GdiObject.h"

using platform::Region;

namespace {

struct Rgn {
    explicit Rgn(HRGN h) : h(h) {}
    ~Rgn() { DeleteObject(h); }
    HRGN h;
};

RECT BoxOf(HRGN h) {
    RECT r{};
    GetRgnBox(h, &r);
    return r;
}

} // namespace

TEST(RegionTest, CombineModesGiveWin32Results) {
    // The kind is what CombineRgn returns. The areas follow from two 100 pixel squares sharing 25:
    // OR is 100 + 100 - 25 = 175, XOR 175 - 25 = 150 and DIFF 100 - 25 = 75.
    struct Case {
        int mode;
        int kind;
        RECT box;
        int area;
    };
    // a = (0,0)-(10,10), b = (5,5)-(15,15).
    const Case cases[] = {
        {RGN_AND, SIMPLEREGION, {5, 5, 10, 10}, 25},   {RGN_OR, COMPLEXREGION, {0, 0, 15, 15}, 175},
        {RGN_XOR, COMPLEXREGION, {0, 0, 15, 15}, 150}, {RGN_DIFF, COMPLEXREGION, {0, 0, 10, 10}, 75},
        {RGN_COPY, SIMPLEREGION, {0, 0, 10, 10}, 100},
    };
    for (const Case& k : cases) {
        // CombineRgn needs an existing destination region, whose content it replaces; it does not
        // create one.
        Rgn a(CreateRectRgn(0, 0, 10, 10)), b(CreateRectRgn(5, 5, 15, 15)), dst(CreateRectRgn(0, 0, 0, 0));
        EXPECT_EQ(CombineRgn(dst.h, a.h, b.h, k.mode), k.kind) << k.mode;
        RECT box = BoxOf(dst.h);
        EXPECT_EQ(box.left, k.box.left) << k.mode;
        EXPECT_EQ(box.top, k.box.top) << k.mode;
        EXPECT_EQ(box.right, k.box.right) << k.mode;
        EXPECT_EQ(box.bottom, k.box.bottom) << k.mode;
        Region r;
        ASSERT_TRUE(platform::RegionFromHandle(dst.h, r));
        // Summing gives the true area only if the rectangles of a region do not overlap, so this
        // checks that as well. The box alone could not tell OR from XOR.
        int area = 0;
        for (const RECT& part : r.Rects())
            area += (part.right - part.left) * (part.bottom - part.top);
        EXPECT_EQ(area, k.area) << k.mode;
    }
}

TEST(RegionTest, DestinationMayBeASourceAndEmptyResultsAreNullRegions) {
    Rgn a(CreateRectRgn(0, 0, 10, 10)), b(CreateRectRgn(20, 20, 30, 30));
    // The squares are disjoint, so their intersection is empty, and it overwrites a, which is also
    // a source.
    EXPECT_EQ(CombineRgn(a.h, a.h, b.h, RGN_AND), NULLREGION);
    RECT box = BoxOf(a.h);
    EXPECT_EQ(box.right, 0);
    EXPECT_EQ(GetRgnBox(a.h, &box), NULLREGION);
    // OR needs a second source and fails without one; RGN_COPY uses only the first, so null is
    // accepted there.
    EXPECT_EQ(CombineRgn(a.h, a.h, nullptr, RGN_OR), ERROR);
    EXPECT_EQ(CombineRgn(a.h, b.h, nullptr, RGN_COPY), SIMPLEREGION);
}

TEST(RegionTest, EdgesAndTests) {
    Rgn r(CreateRectRgn(2, 3, 8, 9));
    // The region holds x from 2 to 7 and y from 3 to 8; x = 8 and y = 9 are already outside.
    EXPECT_TRUE(PtInRegion(r.h, 2, 3));
    EXPECT_TRUE(PtInRegion(r.h, 7, 8));
    EXPECT_FALSE(PtInRegion(r.h, 8, 5));
    EXPECT_FALSE(PtInRegion(r.h, 5, 9));
    // The first rectangle starts at the excluded edge x = 8 and shares no pixel. The second shares
    // exactly one, (7, 8).
    RECT touching{8, 3, 12, 9}, overlapping{7, 8, 12, 12};
    EXPECT_FALSE(RectInRegion(r.h, &touching));
    EXPECT_TRUE(RectInRegion(r.h, &overlapping));
    // Moving (2, 3)-(8, 9) by (10, -3) gives (12, 0)-(18, 6), the rectangle compared below.
    EXPECT_EQ(OffsetRgn(r.h, 10, -3), SIMPLEREGION);
    EXPECT_TRUE(PtInRegion(r.h, 12, 0));
    Rgn same(CreateRectRgn(12, 0, 18, 6)), other(CreateRectRgn(12, 0, 18, 7));
    EXPECT_TRUE(EqualRgn(r.h, same.h));
    EXPECT_FALSE(EqualRgn(r.h, other.h));
    // Corners given in any order make the same rectangle.
    Rgn swapped(CreateRectRgn(18, 6, 12, 0));
    EXPECT_TRUE(EqualRgn(swapped.h, same.h));
}

TEST(RegionTest, EllipsesAndRoundedRectanglesKeepToTheirBounds) {
    Rgn e(CreateEllipticRgn(10, 10, 30, 20));
    RECT box = BoxOf(e.h);
    EXPECT_EQ(box.left, 10);
    EXPECT_EQ(box.top, 10);
    EXPECT_EQ(box.right, 30);
    EXPECT_EQ(box.bottom, 20);
    EXPECT_FALSE(PtInRegion(e.h, 10, 10));
    EXPECT_TRUE(PtInRegion(e.h, 20, 15));
    // The 8 x 8 ellipse cuts the corners off, while points midway along the edges stay inside.
    Rgn rr(CreateRoundRectRgn(0, 0, 20, 20, 8, 8));
    EXPECT_FALSE(PtInRegion(rr.h, 0, 0));
    EXPECT_TRUE(PtInRegion(rr.h, 10, 0));
    EXPECT_TRUE(PtInRegion(rr.h, 0, 10));
    // The long side runs along x + y = 10, so (1, 1) is inside. (8, 8) is outside the triangle.
    POINT tri[] = {{0, 0}, {10, 0}, {0, 10}};
    Rgn t(CreatePolygonRgn(tri, 3, ALTERNATE));
    EXPECT_TRUE(PtInRegion(t.h, 1, 1));
    EXPECT_FALSE(PtInRegion(t.h, 8, 8));
}

TEST(RegionTest, ValueClassForTheWindowSystem) {
    Region update(RECT{0, 0, 100, 50});
    update = update.United(Region(RECT{90, 40, 120, 60}));
    EXPECT_EQ(update.Kind(), COMPLEXREGION);
    RECT b = update.Bounds();
    EXPECT_EQ(b.right, 120);
    EXPECT_EQ(b.bottom, 60);
    // What remains is the part of the second rectangle outside the first: (110, 55) belongs to it,
    // (95, 45) lay in the overlap and is gone.
    Region rest = update.Subtracted(Region(RECT{0, 0, 100, 50}));
    EXPECT_TRUE(rest.Contains(POINT{110, 55}));
    EXPECT_FALSE(rest.Contains(POINT{95, 45}));
    // Left is greater than right, which makes the value class empty. CreateRectRgn differs: it
    // sorts its corners.
    EXPECT_TRUE(Region(RECT{5, 5, 4, 10}).IsEmpty());
    Region moved = rest.Translated(-90, -40);
    // This pixel was (90, 50) before the move, the first row below the subtracted rectangle.
    EXPECT_TRUE(moved.Intersects(RECT{0, 10, 1, 11}));
    HRGN h = platform::CreateRgnFromRegion(moved);
    Region back;
    ASSERT_TRUE(platform::RegionFromHandle(h, back));
    EXPECT_EQ(back, moved);
    DeleteObject(h);
    EXPECT_FALSE(platform::RegionFromHandle(h, back));
}
