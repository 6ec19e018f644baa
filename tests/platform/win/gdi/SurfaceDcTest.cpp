/*
 * Checks a DC that draws straight into a shared QImage standing for a window surface. Client
 * coordinates are shifted by an origin and then limited to a visible region, both of which can be
 * replaced while the DC lives. The tests draw through GDI calls and read the image itself, so they
 * see surface coordinates. A fresh DC's default attributes are checked too.
 */
#include "platform/win/gdi/SurfaceDc.h"

#include <gtest/gtest.h>

#include <QImage>
#include <memory>

#include "platform/win/gdi/Bitmap.h"
#include "platform/win/gdi/Brush.h"
#include "platform/win/gdi/Dc.h"
#include "platform/win/gdi/Draw.h"
#include "platform/win/gdi/GdiObject.h"
#include "platform/win/gdi/Region.h"

namespace {

// A marker value: the test passes it in and compares what WindowFromDC gives back.
const HWND kWindow = reinterpret_cast<HWND>(uintptr_t(0x1234));

} // namespace

TEST(SurfaceDcTest, DrawsAtTheOriginAndOnlyInTheVisiblePart) {
    auto image = std::make_shared<QImage>(40, 30, QImage::Format_RGB32);
    image->fill(Qt::white);
    // A client area at (5, 4) of the surface; a sibling covers client x >= 20.
    HDC dc = platform::gdi::CreateImageDC(image, POINT{5, 4}, platform::Region(RECT{0, 0, 20, 20}), kWindow);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(WindowFromDC(dc), kWindow);
    RECT box{};
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.right, 20);
    EXPECT_EQ(box.bottom, 20);

    // Larger than the client area on every side, so only the visible region limits the fill.
    // Client (0, 0) is surface (5, 4) and client (19, 19) is surface (24, 23); the pixels just
    // beyond must stay white.
    RECT all{-10, -10, 100, 100};
    FillRect(dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(image->pixel(5, 4), qRgb(0, 0, 0));
    EXPECT_EQ(image->pixel(24, 23), qRgb(0, 0, 0));
    EXPECT_EQ(image->pixel(4, 4), qRgb(255, 255, 255));
    EXPECT_EQ(image->pixel(25, 10), qRgb(255, 255, 255));
    EXPECT_EQ(image->pixel(10, 24), qRgb(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 0));
    // Client x = 20 is outside the visible region, so reading fails there just as drawing does.
    EXPECT_EQ(GetPixel(dc, 20, 0), CLR_INVALID);

    // The window moved within its surface and a new part shows.
    ASSERT_TRUE(platform::gdi::SetSurfaceDCGeometry(dc, POINT{0, 0}, platform::Region(RECT{30, 0, 40, 5})));
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &all, red);
    DeleteObject(red);
    // With the origin at (0, 0) client and surface coordinates agree, and only x 30 to 39, y 0 to
    // 4 may change. The black pixel at (5, 4) shows that new geometry leaves earlier drawing in
    // place.
    EXPECT_EQ(image->pixel(35, 2), qRgb(255, 0, 0));
    EXPECT_EQ(image->pixel(35, 6), qRgb(255, 255, 255));
    EXPECT_EQ(image->pixel(5, 4), qRgb(0, 0, 0));

    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_EQ(WindowFromDC(dc), nullptr);
}

TEST(SurfaceDcTest, ANewDcHasWin32Defaults) {
    auto image = std::make_shared<QImage>(4, 4, QImage::Format_ARGB32_Premultiplied);
    HDC dc = platform::gdi::CreateImageDC(image, POINT{0, 0}, platform::Region(RECT{0, 0, 4, 4}), nullptr);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), GetStockObject(SYSTEM_FONT));
    EXPECT_EQ(GetBkMode(dc), OPAQUE);
    EXPECT_EQ(GetBkColor(dc), RGB(255, 255, 255));
    EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
    // It reports a plain DC, not OBJ_MEMDC, which is why the bitmap below is refused.
    EXPECT_EQ(GetObjectType(dc), OBJ_DC);
    // Bitmaps go into memory DCs only.
    HBITMAP bm = CreateCompatibleBitmap(dc, 2, 2);
    // Null means nothing was selected, so the bitmap can be deleted before the DC.
    EXPECT_EQ(SelectObject(dc, bm), nullptr);
    DeleteObject(bm);
    DeleteDC(dc);
}
