/*
 * Tests the state a DC carries and what later calls make of it: origins, clip region, saved state
 * and the selected bitmap. The clip tests change the clip and then query its box, its region or
 * the visibility of points, without drawing anything. Scrolling and the display DC, which can be
 * measured but not read, are covered as well.
 */
#include "platform/win/gdi/Dc.h"

#include <gtest/gtest.h>

#include "platform/win/gdi/Bitmap.h"
#include "platform/win/gdi/Brush.h"
#include "platform/win/gdi/Draw.h"
#include "platform/win/gdi/GdiObject.h"
#include "platform/win/gdi/Region.h"
#include "tests/platform/win/gdi/GdiTestSupport.h"

using gditest::Canvas;

namespace {

// Gives the bounds in logical units; the optional kind tells a single rectangle from a more
// complex shape.
RECT ClipBox(HDC dc, int* kind = nullptr) {
    RECT r{};
    int k = GetClipBox(dc, &r);
    if (kind)
        *kind = k;
    return r;
}

} // namespace

TEST(DcTest, OriginsConvertBetweenLogicalAndDeviceUnits) {
    Canvas c(50, 50);
    POINT old{};
    SetViewportOrgEx(c.dc(), 10, 20, &old);
    EXPECT_EQ(old.x, 0);
    OffsetViewportOrgEx(c.dc(), 1, 1, nullptr);
    SetWindowOrgEx(c.dc(), 3, 4, nullptr);
    POINT p{0, 0};
    // Device is logical minus window origin plus viewport origin: 0 - 3 + 11 = 8 across and 0 - 4
    // + 21 = 17 down.
    LPtoDP(c.dc(), &p, 1);
    EXPECT_EQ(p.x, 8);
    EXPECT_EQ(p.y, 17);
    DPtoLP(c.dc(), &p, 1);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
    // Clip boxes are logical.
    RECT box = ClipBox(c.dc());
    // The device area 0 to 50 mapped back: 0 - 8 = -8 and 50 - 8 = 42.
    EXPECT_EQ(box.left, -8);
    EXPECT_EQ(box.top, -17);
    EXPECT_EQ(box.right, 42);
    EXPECT_EQ(GetMapMode(c.dc()), MM_TEXT);
    EXPECT_EQ(SetMapMode(c.dc(), MM_LOMETRIC), 0);
    EXPECT_EQ(GetDeviceCaps(c.dc(), LOGPIXELSY), 96);
}

TEST(DcTest, ClipFunctionsCombineAsWin32Does) {
    Canvas c(40, 40);
    int kind = 0;
    RECT box = ClipBox(c.dc(), &kind);
    EXPECT_EQ(kind, SIMPLEREGION);
    EXPECT_EQ(box.right, 40);
    // GetClipRgn fills a region that already exists, so an empty one is made first. Its result of
    // 0 means that the DC has no clip of its own.
    HRGN probe = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetClipRgn(c.dc(), probe), 0);

    EXPECT_EQ(IntersectClipRect(c.dc(), 5, 5, 30, 30), SIMPLEREGION);
    // Cutting a hole leaves a ring, which no single rectangle can describe.
    EXPECT_EQ(ExcludeClipRect(c.dc(), 10, 10, 20, 20), COMPLEXREGION);
    EXPECT_EQ(GetClipRgn(c.dc(), probe), 1);
    EXPECT_FALSE(PtInRegion(probe, 15, 15));
    EXPECT_TRUE(PtInRegion(probe, 6, 6));
    EXPECT_FALSE(PtVisible(c.dc(), 15, 15));
    // The first rectangle lies wholly within the hole from 10 to 20; the second starts at 8, so
    // part of it is still visible.
    RECT inside{11, 11, 19, 19}, across{8, 8, 12, 12};
    EXPECT_FALSE(RectVisible(c.dc(), &inside));
    EXPECT_TRUE(RectVisible(c.dc(), &across));

    HRGN extra = CreateRectRgn(30, 30, 35, 35);
    EXPECT_EQ(ExtSelectClipRgn(c.dc(), extra, RGN_OR), COMPLEXREGION);
    box = ClipBox(c.dc());
    // The added square reaches from 30 to 35 and widens the bounds, which ended at 30.
    EXPECT_EQ(box.right, 35);
    EXPECT_EQ(ExtSelectClipRgn(c.dc(), nullptr, RGN_AND), ERROR);
    // Here a null region removes the clip, whereas the RGN_AND call above reports an error for it.
    EXPECT_EQ(SelectClipRgn(c.dc(), nullptr), SIMPLEREGION);
    EXPECT_EQ(ClipBox(c.dc()).right, 40);
    // Without a clip of its own, RGN_DIFF starts from the whole device.
    EXPECT_EQ(ExtSelectClipRgn(c.dc(), extra, RGN_DIFF), COMPLEXREGION);
    EXPECT_FALSE(PtVisible(c.dc(), 31, 31));
    EXPECT_TRUE(PtVisible(c.dc(), 1, 1));
    DeleteObject(extra);
    DeleteObject(probe);
}

TEST(DcTest, ClipStateIsSavedWithTheDc) {
    Canvas c(40, 40);
    // Saved before there is a clip, so restoring must bring back the full width of 40.
    int saved = SaveDC(c.dc());
    IntersectClipRect(c.dc(), 0, 0, 10, 10);
    EXPECT_EQ(ClipBox(c.dc()).right, 10);
    RestoreDC(c.dc(), saved);
    EXPECT_EQ(ClipBox(c.dc()).right, 40);
}

TEST(DcTest, ScrollDcMovesPixelsAndReportsWhatWasUncovered) {
    Canvas c(20, 20);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT stripe{0, 10, 20, 12};
    FillRect(c.dc(), &stripe, red);
    DeleteObject(red);
    RECT scroll{0, 0, 20, 20}, update{};
    HRGN uncovered = CreateRectRgn(0, 0, 0, 0);
    // Moving up by 5 takes the stripe from rows 10 and 11 to 5 and 6. Row 10 receives the white of
    // row 15, and rows 15 to 19 are left uncovered.
    ASSERT_TRUE(ScrollDC(c.dc(), 0, -5, &scroll, &scroll, uncovered, &update));
    EXPECT_EQ(c.At(5, 5), RGB(255, 0, 0));
    EXPECT_EQ(c.At(5, 6), RGB(255, 0, 0));
    EXPECT_EQ(c.At(5, 10), RGB(255, 255, 255));
    EXPECT_EQ(update.top, 15);
    EXPECT_EQ(update.bottom, 20);
    EXPECT_TRUE(PtInRegion(uncovered, 0, 19));
    EXPECT_FALSE(PtInRegion(uncovered, 0, 14));
    DeleteObject(uncovered);
}

TEST(DcTest, CompatibleBitmapsTakeTheFormatOfTheDc) {
    HDC fresh = CreateCompatibleDC(nullptr);
    HBITMAP mono = CreateCompatibleBitmap(fresh, 8, 8);
    BITMAP b{};
    GetObjectW(mono, sizeof(b), &b);
    // A fresh memory DC holds its 1 x 1 monochrome bitmap, so this is monochrome, as in Win32.
    EXPECT_EQ(b.bmBitsPixel, 1);
    HBITMAP colour = CreateCompatibleBitmap(nullptr, 8, 8);
    GetObjectW(colour, sizeof(b), &b);
    EXPECT_EQ(b.bmBitsPixel, 32);
    HBITMAP old = SelectObject(fresh, colour);
    // The same call that gave a monochrome bitmap now gives 32 bits, because the depth follows the
    // bitmap selected in the DC.
    HBITMAP again = CreateCompatibleBitmap(fresh, 3, 3);
    GetObjectW(again, sizeof(b), &b);
    EXPECT_EQ(b.bmBitsPixel, 32);
    EXPECT_EQ(GetObjectType(fresh), OBJ_MEMDC);
    SelectObject(fresh, old);
    for (HBITMAP h : {mono, colour, again})
        DeleteObject(h);
    DeleteDC(fresh);
}

TEST(DcTest, DisplayDcMeasuresButHasNoPixels) {
    HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(GetPixel(screen, 0, 0), CLR_INVALID);
    RECT r{0, 0, 10, 10};
    // Drawing reports success even though no pixel can be read back from this DC.
    EXPECT_TRUE(FillRect(screen, &r, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))));
    EXPECT_GT(GetDeviceCaps(screen, HORZRES), 0);
    EXPECT_EQ(CreateDCW(u"WINSPOOL", nullptr, nullptr, nullptr), nullptr);
    EXPECT_TRUE(DeleteDC(screen));
    // The first call ended the handle's life, so a second one must report failure.
    EXPECT_FALSE(DeleteDC(screen));
}
