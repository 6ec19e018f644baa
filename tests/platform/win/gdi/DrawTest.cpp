/*
 * Pins down which pixels lines, rectangles, ellipses, polygons and region fills paint, and how the
 * pen, brush, origins, clip and raster mode change that. The checks use the bounds of everything
 * that is not white, the count of one colour, or single probes. Rectangles include their left and
 * top but not their right and bottom, and many of the expected numbers rest on this.
 */
#include "platform/win/gdi/Draw.h"

#include <gtest/gtest.h>

#include "platform/win/gdi/Bitmap.h"
#include "platform/win/gdi/Brush.h"
#include "platform/win/gdi/Dc.h"
#include "platform/win/gdi/GdiObject.h"
#include "platform/win/gdi/Pen.h"
#include "platform/win/gdi/Region.h"
#include "platform/win/sys/SystemColors.h"
#include "tests/platform/win/gdi/GdiTestSupport.h"

using gditest::Canvas;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 128, 0);

// Selects a pen and a brush for the fixture's lifetime.
class Tools {
public:
    // Takes over both handles, which callers create in the argument list and never free
    // themselves. Declare it after the canvas, so that it is destroyed first, while the DC still
    // exists.
    Tools(HDC dc, HPEN pen, HBRUSH brush) : m_dc(dc), m_pen(pen), m_brush(brush) {
        m_oldPen = SelectObject(dc, pen);
        m_oldBrush = SelectObject(dc, brush);
    }
    ~Tools() {
        // Both old objects go back before the deletions, so that neither tool is still selected
        // when it is deleted.
        SelectObject(m_dc, m_oldPen);
        SelectObject(m_dc, m_oldBrush);
        DeleteObject(m_pen);
        DeleteObject(m_brush);
    }

private:
    HDC m_dc;
    HPEN m_pen, m_oldPen;
    HBRUSH m_brush, m_oldBrush;
};

RECT Box(LONG l, LONG t, LONG r, LONG b) {
    return RECT{l, t, r, b};
}

// Compares side by side, so a failure names the edge that is off.
void ExpectBox(const RECT& actual, const RECT& expected) {
    EXPECT_EQ(actual.left, expected.left);
    EXPECT_EQ(actual.top, expected.top);
    EXPECT_EQ(actual.right, expected.right);
    EXPECT_EQ(actual.bottom, expected.bottom);
}

} // namespace

TEST(DrawTest, FillRectCoversLeftTopButNotRightBottom) {
    Canvas c(20, 20);
    HBRUSH red = CreateSolidBrush(kRed);
    RECT r{3, 4, 10, 12};
    ASSERT_TRUE(FillRect(c.dc(), &r, red));
    DeleteObject(red);
    ExpectBox(c.BoundsNot(kWhite), r);
    // Columns 3 to 9 and rows 4 to 11.
    EXPECT_EQ(c.CountOf(kRed), 7 * 8);
}

TEST(DrawTest, FillRectTakesSystemColourIndexPlusOne) {
    Canvas c(4, 4);
    RECT r{0, 0, 4, 4};
    // FillRect takes such a small handle value as a system colour index plus one. The offset keeps
    // index 0 apart from a null handle.
    FillRect(c.dc(), &r, reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOWTEXT + 1)));
    EXPECT_EQ(c.At(2, 2), RGB(0, 0, 0));
}

TEST(DrawTest, RectangleOutlinesWithPenAndFillsInside) {
    Canvas c(20, 20);
    Tools t(c.dc(), CreatePen(PS_SOLID, 1, kBlue), CreateSolidBrush(kRed));
    ASSERT_TRUE(Rectangle(c.dc(), 2, 3, 12, 10));
    ExpectBox(c.BoundsNot(kWhite), Box(2, 3, 12, 10));
    // With right 12 and bottom 10 exclusive, the outline's last column is 11 and its last row 9.
    // That leaves 8 x 5 pixels inside for the brush.
    for (int x = 2; x < 12; ++x) {
        EXPECT_EQ(c.At(x, 3), kBlue) << x;
        EXPECT_EQ(c.At(x, 9), kBlue) << x;
    }
    for (int y = 3; y < 10; ++y) {
        EXPECT_EQ(c.At(2, y), kBlue) << y;
        EXPECT_EQ(c.At(11, y), kBlue) << y;
    }
    EXPECT_EQ(c.CountOf(kRed), 8 * 5);
    EXPECT_EQ(c.At(3, 4), kRed);
    EXPECT_EQ(c.At(10, 8), kRed);
}

TEST(DrawTest, RectangleWithoutPenIsOnePixelSmaller) {
    Canvas c(20, 20);
    Tools t(c.dc(), CreatePen(PS_NULL, 1, 0), CreateSolidBrush(kRed));
    Rectangle(c.dc(), 2, 3, 12, 10);
    // The fill does not grow into the place of the missing outline, so it ends at 11 and 9 instead
    // of 12 and 10.
    ExpectBox(c.BoundsNot(kWhite), Box(2, 3, 11, 9));
}

TEST(DrawTest, WidePenIsCentredOnTheOutline) {
    Canvas c(30, 30);
    Tools t(c.dc(), CreatePen(PS_SOLID, 3, kBlue), reinterpret_cast<HBRUSH>(GetStockObject(NULL_BRUSH)));
    Rectangle(c.dc(), 10, 10, 20, 20);
    // The outline runs through columns 10 and 19, and a width of 3 adds one pixel on either side.
    // The left line thus covers 9 to 11, and the exclusive right bound is 21.
    ExpectBox(c.BoundsNot(kWhite), Box(9, 9, 21, 21));
    EXPECT_EQ(c.At(11, 15), kBlue);
    EXPECT_EQ(c.At(12, 15), kWhite);
}

TEST(DrawTest, InsideFramePenStaysInsideTheRectangle) {
    Canvas c(30, 30);
    Tools t(c.dc(), CreatePen(PS_INSIDEFRAME, 3, kBlue), CreateSolidBrush(kRed));
    Rectangle(c.dc(), 10, 10, 20, 20);
    // The same pen width now grows inwards only: columns 10 to 12 belong to the pen, and 13 is the
    // first one filled by the brush.
    ExpectBox(c.BoundsNot(kWhite), Box(10, 10, 20, 20));
    EXPECT_EQ(c.At(12, 15), kBlue);
    EXPECT_EQ(c.At(13, 15), kRed);
}

TEST(DrawTest, LineToLeavesOutItsLastPixelAndMovesThePosition) {
    struct Case {
        POINT from, to;
        int pixels;
    };
    const Case cases[] = {
        {{2, 5}, {12, 5}, 10}, // horizontal
        {{5, 2}, {5, 9}, 7},   // vertical
        {{12, 5}, {2, 5}, 10}, // right to left
        {{1, 1}, {9, 9}, 8},   // diagonal
    };
    for (const Case& k : cases) {
        // A new canvas for each case keeps the counts apart. Since the end pixel is left out, the
        // count is the longer distance between the points: 12 - 2 = 10 for the first, 9 - 1 = 8
        // for the diagonal.
        Canvas c(20, 20);
        Tools t(c.dc(), CreatePen(PS_SOLID, 1, kBlue), CreateSolidBrush(kRed));
        MoveToEx(c.dc(), k.from.x, k.from.y, nullptr);
        ASSERT_TRUE(LineTo(c.dc(), k.to.x, k.to.y));
        EXPECT_EQ(c.CountOf(kBlue), k.pixels);
        EXPECT_EQ(c.At(k.from.x, k.from.y), kBlue);
        EXPECT_EQ(c.At(k.to.x, k.to.y), kWhite);
        POINT pos{};
        GetCurrentPositionEx(c.dc(), &pos);
        // The position is the exact end point although its pixel stays unpainted, so a following
        // line would start on it and leave no gap.
        EXPECT_EQ(pos.x, k.to.x);
        EXPECT_EQ(pos.y, k.to.y);
    }
}

TEST(DrawTest, DottedPenFillsGapsOnlyInOpaqueMode) {
    Canvas c(30, 4);
    Tools t(c.dc(), CreatePen(PS_DOT, 1, kBlue), CreateSolidBrush(kRed));
    SetBkColor(c.dc(), kGreen);
    SetBkMode(c.dc(), TRANSPARENT);
    MoveToEx(c.dc(), 0, 1, nullptr);
    LineTo(c.dc(), 24, 1);
    // Three pixels on and three off make 12 blue ones in 24, and in transparent mode the gaps keep
    // the white of the canvas.
    EXPECT_EQ(c.CountOf(kBlue), 12);
    EXPECT_EQ(c.CountOf(kGreen), 0);
    for (int x = 0; x < 3; ++x)
        EXPECT_EQ(c.At(x, 1), kBlue);
    EXPECT_EQ(c.At(3, 1), kWhite);
    SetBkMode(c.dc(), OPAQUE);
    // Uses the next row, so the first line cannot disturb the count of green pixels, which are the
    // 12 gaps of this one.
    MoveToEx(c.dc(), 0, 2, nullptr);
    LineTo(c.dc(), 24, 2);
    EXPECT_EQ(c.At(3, 2), kGreen);
    EXPECT_EQ(c.CountOf(kGreen), 12);
}

TEST(DrawTest, XorPenTwiceRestoresThePicture) {
    Canvas c(10, 10, RGB(10, 200, 30));
    Tools t(c.dc(), CreatePen(PS_SOLID, 1, RGB(255, 255, 255)), CreateSolidBrush(kRed));
    SetROP2(c.dc(), R2_XORPEN);
    MoveToEx(c.dc(), 0, 5, nullptr);
    LineTo(c.dc(), 10, 5);
    // A white pen under XOR inverts each channel: 10 becomes 245, 200 becomes 55 and 30 becomes
    // 225.
    EXPECT_EQ(c.At(4, 5), RGB(245, 55, 225));
    MoveToEx(c.dc(), 0, 5, nullptr);
    LineTo(c.dc(), 10, 5);
    // The second pass must cover exactly the pixels of the first, or some of the 100 would keep
    // the inverted colour.
    EXPECT_EQ(c.CountOf(RGB(10, 200, 30)), 100);
}

TEST(DrawTest, OriginsMoveDrawing) {
    Canvas c(20, 20);
    HBRUSH red = CreateSolidBrush(kRed);
    SetViewportOrgEx(c.dc(), 5, 6, nullptr);
    SetWindowOrgEx(c.dc(), 1, 1, nullptr);
    RECT r{0, 0, 2, 2};
    FillRect(c.dc(), &r, red);
    DeleteObject(red);
    // Logical 0 lands at 0 - 1 + 5 = 4 across and 0 - 1 + 6 = 5 down.
    ExpectBox(c.BoundsNot(kWhite), Box(4, 5, 6, 7));
}

TEST(DrawTest, ClipRegionsLimitDrawing) {
    Canvas c(20, 20);
    HBRUSH red = CreateSolidBrush(kRed);
    IntersectClipRect(c.dc(), 2, 2, 12, 12);
    ExcludeClipRect(c.dc(), 4, 4, 8, 8);
    RECT all{0, 0, 20, 20};
    FillRect(c.dc(), &all, red);
    DeleteObject(red);
    // The 4 x 4 hole lies inside the 10 x 10 clip, so it lowers the count to 84 but leaves the
    // bounds as they were.
    ExpectBox(c.BoundsNot(kWhite), Box(2, 2, 12, 12));
    EXPECT_EQ(c.CountOf(kRed), 100 - 16);
    EXPECT_EQ(c.At(5, 5), kWhite);

    // A clip of one rectangle, one that is empty, and none again after one was selected.
    struct Case {
        const char* name;
        int clip; // 0: one rectangle, 1: empty, 2: selected and taken off
        int red;
    };
    // An empty clip and no clip at all are easily confused but are opposites: the first lets
    // nothing through, the second all 400 pixels.
    for (const Case k : {Case{"rectangle", 0, 3 * 4}, {"empty", 1, 0}, {"none", 2, 400}}) {
        SCOPED_TRACE(k.name);
        Canvas d(20, 20);
        if (k.clip == 0)
            IntersectClipRect(d.dc(), 5, 6, 8, 10);
        // Left and right are both 5, so the intersection has no width.
        if (k.clip == 1)
            IntersectClipRect(d.dc(), 5, 6, 5, 10);
        if (k.clip == 2) {
            IntersectClipRect(d.dc(), 5, 6, 8, 10);
            SelectClipRgn(d.dc(), nullptr);
        }
        HBRUSH brush = CreateSolidBrush(kRed);
        FillRect(d.dc(), &all, brush);
        DeleteObject(brush);
        EXPECT_EQ(d.CountOf(kRed), k.red);
        if (k.clip == 0)
            ExpectBox(d.BoundsNot(kWhite), Box(5, 6, 8, 10));
    }
}

TEST(DrawTest, FrameAndInvertRect) {
    Canvas c(10, 10);
    HBRUSH red = CreateSolidBrush(kRed);
    RECT r{1, 1, 6, 5};
    FrameRect(c.dc(), &r, red);
    DeleteObject(red);
    // The frame is 5 wide and 4 high: two full rows of 5, plus two side pixels in each of the two
    // rows between, 14 in all.
    EXPECT_EQ(c.CountOf(kRed), 5 * 2 + 2 * 2);
    EXPECT_EQ(c.At(2, 2), kWhite);
    // Works on the whole rectangle, not just the frame: red turns to cyan and the white inside to
    // black. A second call undoes it.
    InvertRect(c.dc(), &r);
    EXPECT_EQ(c.At(1, 1), RGB(0, 255, 255));
    EXPECT_EQ(c.At(2, 2), RGB(0, 0, 0));
    InvertRect(c.dc(), &r);
    EXPECT_EQ(c.At(1, 1), kRed);
}

TEST(DrawTest, PixelsOutsideTheClipAreInvalid) {
    Canvas c(10, 10);
    EXPECT_EQ(SetPixel(c.dc(), 3, 4, kRed), kRed);
    EXPECT_EQ(GetPixel(c.dc(), 3, 4), kRed);
    // The canvas is 10 wide, so x = 10 is the first column outside it.
    EXPECT_EQ(GetPixel(c.dc(), 10, 4), CLR_INVALID);
    EXPECT_EQ(SetPixel(c.dc(), -1, 0, kRed), CLR_INVALID);
    ExcludeClipRect(c.dc(), 0, 0, 5, 5);
    // This pixel was read as red above; now it lies in the excluded corner, and reading obeys the
    // clip just as drawing does.
    EXPECT_EQ(GetPixel(c.dc(), 3, 4), CLR_INVALID);
}

TEST(DrawTest, EllipseAndPolygonStayInsideTheirBounds) {
    Canvas c(40, 40);
    Tools t(c.dc(), CreatePen(PS_SOLID, 1, kBlue), CreateSolidBrush(kRed));
    Ellipse(c.dc(), 5, 6, 25, 20);
    // The curve touches all four sides of its box, while the corner itself stays white.
    ExpectBox(c.BoundsNot(kWhite), Box(5, 6, 25, 20));
    EXPECT_EQ(c.At(15, 13), kRed);
    EXPECT_EQ(c.At(5, 6), kWhite);
    c.Fill(kWhite);
    POINT tri[] = {{10, 10}, {30, 10}, {10, 30}};
    Polygon(c.dc(), tri, 3);
    // Unlike the right and bottom of a rectangle, the corner points are painted themselves, so
    // points at 30 give exclusive bounds of 31.
    ExpectBox(c.BoundsNot(kWhite), Box(10, 10, 31, 31));
    EXPECT_EQ(c.At(10, 10), kBlue);
    EXPECT_EQ(c.At(14, 14), kRed);
    // The slanted side runs along x + y = 40, so (14, 14) is inside and (28, 28) lies beyond it.
    EXPECT_EQ(c.At(28, 28), kWhite);
}

TEST(DrawTest, FillRgnPaintsTheRegion) {
    Canvas c(20, 20);
    HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 15, 15);
    // The first region is both an input and the result. XOR drops the shared 5 x 5 square from
    // both sides, so 2 * 100 - 2 * 25 = 150 pixels remain.
    CombineRgn(a, a, b, RGN_XOR);
    HBRUSH red = CreateSolidBrush(kRed);
    FillRgn(c.dc(), a, red);
    EXPECT_EQ(c.CountOf(kRed), 200 - 50);
    EXPECT_EQ(c.At(7, 7), kWhite);
    DeleteObject(red);
    DeleteObject(a);
    DeleteObject(b);
}
