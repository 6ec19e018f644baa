/*
 * Checks icons built from a mask and a colour bitmap: how they draw, stretch, copy and report
 * their parts. A small icon with one transparent half is drawn on a green canvas, so single pixels
 * and the count of red ones show which half was painted. Destroying handles midway shows which
 * objects own their data.
 */
#include "platform/win/gdi/Icon.h"

#include <gtest/gtest.h>

#include "platform/win/gdi/Bitmap.h"
#include "platform/win/gdi/Brush.h"
#include "platform/win/gdi/Dc.h"
#include "platform/win/gdi/Draw.h"
#include "platform/win/gdi/GdiObject.h"
#include "tests/platform/win/gdi/GdiTestSupport.h"

using gditest::Canvas;

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 160, 0);

// A 4 x 4 red icon whose left half is masked out.
HICON HalfIcon() {
    HBITMAP maskBits = CreateBitmap(4, 4, 1, 32, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP old = SelectObject(dc, maskBits);
    RECT all{0, 0, 4, 4}, left{0, 0, 2, 4};
    // White in the mask means transparent and black means opaque. The whole mask is blackened
    // first and the left two columns are then whitened, so the order matters.
    FillRect(dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    FillRect(dc, &left, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // The bitmap is taken out of the DC before it goes on to become part of the icon.
    SelectObject(dc, old);
    DeleteDC(dc);
    HBITMAP colourBits = CreateBitmap(4, 4, 1, 32, nullptr);
    HDC paint = CreateCompatibleDC(nullptr);
    HBITMAP paintOld = SelectObject(paint, colourBits);
    HBRUSH red = CreateSolidBrush(kRed);
    FillRect(paint, &all, red);
    DeleteObject(red);
    SelectObject(paint, paintOld);
    DeleteDC(paint);
    ICONINFO info{TRUE, 0, 0, maskBits, colourBits};
    HICON icon = CreateIconIndirect(&info);
    // The icon holds its own copies, so both source bitmaps are deleted here and the caller has
    // just the icon to destroy.
    DeleteObject(maskBits);
    DeleteObject(colourBits);
    return icon;
}

} // namespace

TEST(IconTest, MaskedPixelsAreTransparent) {
    HICON icon = HalfIcon();
    ASSERT_NE(icon, nullptr);
    Canvas screen(10, 10, kGreen);
    // A width and height of 0 mean the icon's own size. Drawn at x = 3, its masked columns 3 and 4
    // stay green, columns 5 and 6 turn red, and column 7 lies outside. Two columns of four rows
    // give the 8 red pixels.
    ASSERT_TRUE(DrawIconEx(screen.dc(), 3, 3, icon, 0, 0, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(screen.At(3, 3), kGreen);
    EXPECT_EQ(screen.At(5, 3), kRed);
    EXPECT_EQ(screen.At(7, 3), kGreen);
    EXPECT_EQ(screen.CountOf(kRed), 8);
    // Stretched to the size asked for; a flicker-free brush fills behind it first.
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    // At double size the masked half covers columns 0 to 3, where the blue background shows
    // through, and the red half covers 4 to 7.
    DrawIconEx(screen.dc(), 0, 0, icon, 8, 8, 0, blue, DI_NORMAL);
    DeleteObject(blue);
    EXPECT_EQ(screen.At(1, 1), RGB(0, 0, 255));
    EXPECT_EQ(screen.At(6, 6), kRed);
    // The mask alone: black where the icon shows.
    DrawIconEx(screen.dc(), 0, 0, icon, 0, 0, 0, nullptr, DI_MASK);
    EXPECT_EQ(screen.At(0, 0), RGB(255, 255, 255));
    EXPECT_EQ(screen.At(3, 0), RGB(0, 0, 0));
    EXPECT_TRUE(DestroyIcon(icon));
    // The handle is dead after the first call, so neither destroying nor drawing it again
    // succeeds.
    EXPECT_FALSE(DestroyIcon(icon));
    EXPECT_FALSE(DrawIconEx(screen.dc(), 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
}

TEST(IconTest, CopiesAndInfoAreIndependent) {
    HICON icon = HalfIcon();
    HICON copy = CopyIcon(icon);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, icon);
    // The original goes first, so what follows must come from data the copy owns.
    DestroyIcon(icon);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(copy, &info));
    EXPECT_TRUE(info.fIcon);
    // An icon's hot spot is its centre, 4 / 2 = 2, whatever was passed in; HalfIcon gave 0.
    EXPECT_EQ(info.xHotspot, 2u);
    BITMAP mask{};
    GetObjectW(info.hbmMask, sizeof(mask), &mask);
    // The mask was supplied with 32 bits per pixel but is kept as a one-bit bitmap.
    EXPECT_EQ(mask.bmBitsPixel, 1);
    EXPECT_EQ(mask.bmWidth, 4);
    // GetIconInfo hands out bitmaps that belong to the caller, so they must be deleted here.
    EXPECT_TRUE(DeleteObject(info.hbmMask));
    EXPECT_TRUE(DeleteObject(info.hbmColor));
    // DrawIcon draws at the system icon size.
    Canvas screen(40, 40, kGreen);
    DrawIcon(screen.dc(), 0, 0, copy);
    // The 4 pixel icon is stretched to 32 by 32, and its opaque right half covers 16 columns of 32
    // rows.
    EXPECT_EQ(screen.CountOf(kRed), 16 * 32);
    DestroyIcon(copy);
}
