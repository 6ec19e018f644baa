// The drawing kit: frames by side and style, lines, fills, icons and strip pictures with their
// effects and shadows, tiled copies.

#include "platform/kits/drawmanager/CPPDrawManager.h"

#include <gtest/gtest.h>

#include "platform/win/WinApi.h"
#include "tests/platform/win/gdi/GdiTestSupport.h"

using gditest::Canvas;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// An opaque square icon of one colour.
HICON SquareIcon(int size, COLORREF colour) {
    // Black in an icon's mask means that the picture shows there, so an all-black mask makes the
    // whole square opaque.
    Canvas mask(size, size, RGB(0, 0, 0));
    Canvas picture(size, size, colour);
    // Both bitmaps are created without initial bits, so the two blits below have to define every
    // pixel.
    HBITMAP maskBits = ::CreateBitmap(size, size, 1, 32, nullptr);
    HBITMAP colourBits = ::CreateBitmap(size, size, 1, 32, nullptr);
    HDC dc = ::CreateCompatibleDC(nullptr);
    // The first bitmap is kept and selected back at the end, so that neither new bitmap is still
    // held by the context when it is deleted or made into an icon.
    HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(maskBits));
    ::BitBlt(dc, 0, 0, size, size, mask.dc(), 0, 0, SRCCOPY);
    ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(colourBits));
    ::BitBlt(dc, 0, 0, size, size, picture.dc(), 0, 0, SRCCOPY);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    // TRUE marks an icon rather than a cursor. CreateIconIndirect copies both bitmaps, so the
    // originals are still ours to delete.
    ICONINFO info{TRUE, 0, 0, maskBits, colourBits};
    HICON icon = ::CreateIconIndirect(&info);
    ::DeleteObject(reinterpret_cast<HGDIOBJ>(maskBits));
    ::DeleteObject(reinterpret_cast<HGDIOBJ>(colourBits));
    // The caller owns the icon and must call DestroyIcon.
    return icon;
}

// Black and white count as grey too, since only equal channels are asked for.
bool IsGrey(COLORREF c) {
    return GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c);
}

TEST(CPPDrawManagerTest, FramesTakeTheirColourBySideInEveryStyle) {
    const CPPDrawManager kit;
    Canvas c(40, 30, kWhite);
    const RECT r{5, 5, 25, 20};
    // Red goes to the left and top sides, blue to the right and bottom. The rectangle spans x 5 to
    // 24 and y 5 to 19, so a width of 2 covers x 5 and 6 on the left.
    kit.DrawRectangle(c.dc(), &r, kRed, kBlue, CPPDrawManager::PEN_SOLID, 2);
    EXPECT_EQ(c.At(5, 5), kRed);
    EXPECT_EQ(c.At(6, 10), kRed);    // left, second pixel of the width
    EXPECT_EQ(c.At(24, 10), kBlue);  // right
    EXPECT_EQ(c.At(10, 19), kBlue);  // bottom
    EXPECT_EQ(c.At(7, 7), kWhite);   // inside
    EXPECT_EQ(c.At(25, 20), kWhite); // the rectangle excludes its right and bottom edges

    struct Case {
        int style;
        int topPixels; // red pixels along the top side (the right side ends it in blue)
    };
    // A dotted top side gives 10 red pixels, as every second pixel from x = 5 to x = 23 would. The
    // null pen draws nothing.
    for (const Case k : {Case{CPPDrawManager::PEN_DOT, 10}, Case{CPPDrawManager::PEN_DASH, 13},
                         Case{CPPDrawManager::PEN_NULL, 0}}) {
        // A fresh canvas for each style, as pixels left by the one before would be counted again.
        Canvas d(40, 30, kWhite);
        kit.DrawRectangle(d.dc(), &r, kRed, kBlue, k.style, 1);
        int n = 0;
        for (int x = 5; x < 25; ++x) {
            n += d.At(x, 5) == kRed ? 1 : 0;
        }
        EXPECT_EQ(n, k.topPixels) << k.style;
    }
    // Double: two one-pixel frames with a pixel between.
    Canvas d(40, 30, kWhite);
    kit.DrawRectangle(d.dc(), &r, kRed, kBlue, CPPDrawManager::PEN_DOUBLE, 1);
    EXPECT_EQ(d.At(10, 5), kRed);
    EXPECT_EQ(d.At(10, 6), kWhite);
    EXPECT_EQ(d.At(10, 7), kRed);
    EXPECT_EQ(d.At(10, 8), kWhite);
}

TEST(CPPDrawManagerTest, LinesAndFills) {
    const CPPDrawManager kit;
    Canvas c(60, 30, kWhite);
    kit.DrawLine(c.dc(), 10, 10, 50, 10, kBlue, CPPDrawManager::PEN_SOLID, 3);
    // The end point is excluded, so x runs from 10 to 49. The width of 3 is centred on y = 10 and
    // covers rows 9 to 11, giving 120 pixels.
    EXPECT_EQ(c.CountOf(kBlue), 40 * 3);
    EXPECT_EQ(c.At(10, 9), kBlue);
    EXPECT_EQ(c.At(49, 11), kBlue);
    EXPECT_EQ(c.At(50, 10), kWhite);

    // With 101 columns, x = 50 is exactly halfway, so the expected colour needs no rounding: 200 *
    // 50 / 100 = 100 and 100 * 50 / 100 = 50.
    Canvas g(101, 10, kWhite);
    const RECT all{0, 0, 101, 10};
    // The middle colour is black here, yet the centre is expected to be the plain average of the
    // two ends, so this effect must ignore it.
    kit.FillEffect(g.dc(), CPPDrawManager::EFFECT_HGRADIENT, &all, RGB(0, 0, 0), 0, RGB(200, 100, 0));
    EXPECT_EQ(g.At(0, 5), RGB(0, 0, 0));
    EXPECT_EQ(g.At(100, 5), RGB(200, 100, 0));
    EXPECT_EQ(g.At(50, 5), RGB(100, 50, 0));
    kit.FillEffect(g.dc(), CPPDrawManager::EFFECT_3VGRADIENT, &all, kRed, RGB(0, 255, 0), kBlue);
    EXPECT_EQ(g.At(50, 0), kRed);
    EXPECT_EQ(g.At(50, 9), kBlue);
    // Every effect fills the whole rectangle and nothing else; none (-1) draws nothing.
    for (int effect = 0; effect <= CPPDrawManager::EFFECT_METAL; ++effect) {
        // The background differs from all the colours passed in, so its count gives the untouched
        // pixels: 600 - 200 = 400.
        Canvas e(30, 20, RGB(1, 2, 3));
        const RECT r{5, 5, 25, 15};
        kit.FillEffect(e.dc(), effect, &r, RGB(120, 160, 200), RGB(20, 40, 60), RGB(250, 250, 250), 5);
        EXPECT_EQ(e.CountOf(RGB(1, 2, 3)), 30 * 20 - 20 * 10) << effect;
    }
    Canvas none(10, 10, kWhite);
    const RECT r{0, 0, 10, 10};
    kit.FillEffect(none.dc(), -1, &r, kRed);
    EXPECT_EQ(none.CountOf(kWhite), 100);
}

TEST(CPPDrawManagerTest, IconEffectsAndShadows) {
    const CPPDrawManager kit;
    HICON icon = SquareIcon(8, RGB(200, 40, 40));
    SIZE size{};
    kit.GetSizeOfIcon(icon, &size);
    EXPECT_EQ(size.cx, 8);
    // A null icon must overwrite the 8 left by the previous call with 0.
    kit.GetSizeOfIcon(nullptr, &size);
    EXPECT_EQ(size.cx, 0);

    struct Case {
        DWORD effect;
        bool grey;
        // RGB leaves the top byte zero, so this marker cannot equal a real colour.
        COLORREF exact; // 0xFFFFFFFF: any
    };
    // Darkening keeps three quarters of each channel: 200 becomes 150 and 40 becomes 30.
    // Lightening goes halfway to white, rounded down: 200 + 55 / 2 = 227 and 40 + 215 / 2 = 147.
    const Case cases[] = {
        {0, false, RGB(200, 40, 40)},
        {CPPDrawManager::IMAGE_EFFECT_GRAYEN, true, 0xFFFFFFFF},
        {CPPDrawManager::IMAGE_EFFECT_DARKEN, false, RGB(150, 30, 30)},
        {CPPDrawManager::IMAGE_EFFECT_LIGHTEN, false, RGB(227, 147, 147)},
        {CPPDrawManager::IMAGE_EFFECT_MONOCHROME, true, RGB(0, 0, 0)},
    };
    for (const Case& k : cases) {
        Canvas c(30, 30, kWhite);
        kit.DrawIcon(c.dc(), 4, 4, 0, 0, icon, k.effect, FALSE, 0, 0, 0, 0, RGB(0, 0, 0));
        // The icon covers 4 to 11 in both directions, so (6, 6) is inside it and (13, 13) is
        // outside.
        const COLORREF p = c.At(6, 6);
        EXPECT_EQ(IsGrey(p), k.grey) << k.effect;
        if (k.exact != 0xFFFFFFFF) {
            EXPECT_EQ(p, k.exact) << k.effect;
        }
        EXPECT_EQ(c.At(13, 13), kWhite);
    }
    // A hard shadow lies below and right of the picture; no offset, no shadow.
    Canvas s(30, 30, kWhite);
    kit.DrawIcon(s.dc(), 4, 4, 0, 0, icon, CPPDrawManager::IMAGE_EFFECT_SHADOW, TRUE, 4, 4, 0, 0,
                 RGB(0, 0, 0));
    // Moved by 4, the shadow of the 8 x 8 square reaches to 15, so (14, 14) shows shadow where the
    // picture itself does not reach.
    EXPECT_NE(s.At(14, 14), kWhite);
    EXPECT_TRUE(IsGrey(s.At(14, 14)));
    EXPECT_EQ(s.At(3, 3), kWhite);
    Canvas n(30, 30, kWhite);
    kit.DrawIcon(n.dc(), 4, 4, 0, 0, icon, CPPDrawManager::IMAGE_EFFECT_SHADOW, TRUE, 0, 0, 0, 0,
                 RGB(0, 0, 0));
    // The first pixel past the picture's corner, where even a shift by one would show.
    EXPECT_EQ(n.At(12, 12), kWhite);
    // Stretched to the size asked for.
    Canvas big(30, 30, kWhite);
    // The calls above pass 0 for width and height and get the icon at its own size. Here (15, 15)
    // is the last pixel of the 16 x 16 target.
    kit.DrawIcon(big.dc(), 0, 0, 16, 16, icon, 0);
    EXPECT_EQ(big.At(15, 15), RGB(200, 40, 40));
    ::DestroyIcon(icon);
}

TEST(CPPDrawManagerTest, StripPicturesByIndexWithTheirMaskAndTiledCopies) {
    const CPPDrawManager kit;
    // Four 4 x 4 pictures in two rows: red, blue / magenta (the mask), white.
    Canvas strip(8, 8, kRed);
    // Pictures are numbered along each row, then downwards: this is number 1 and the magenta one
    // number 2. The other two cells keep the red that the strip was created with.
    const RECT blue{4, 0, 8, 4};
    const RECT magenta{0, 4, 4, 8};
    HBRUSH b = ::CreateSolidBrush(kBlue);
    HBRUSH m = ::CreateSolidBrush(RGB(255, 0, 255));
    ::FillRect(strip.dc(), &blue, b);
    ::FillRect(strip.dc(), &magenta, m);
    ::DeleteObject(reinterpret_cast<HGDIOBJ>(b));
    ::DeleteObject(reinterpret_cast<HGDIOBJ>(m));
    SIZE size{};
    kit.GetSizeOfBitmap(strip.bitmap(), &size);
    EXPECT_EQ(size.cx, 8);
    EXPECT_EQ(size.cy, 8);

    Canvas c(20, 20, RGB(0, 255, 0));
    kit.DrawImageList(c.dc(), 0, 0, 4, 4, strip.bitmap(), 1, 4, 4, FALSE, 0, 0);
    EXPECT_EQ(c.At(1, 1), kBlue);
    // The mask colour is left undrawn, so the green background has to stay visible.
    kit.DrawImageList(c.dc(), 10, 0, 4, 4, strip.bitmap(), 2, 4, 4, TRUE, RGB(255, 0, 255), 0);
    EXPECT_EQ(c.At(11, 1), RGB(0, 255, 0)); // masked out
    // Four pictures have indexes 0 to 3, so 4 is the first one out of range.
    kit.DrawImageList(c.dc(), 10, 10, 4, 4, strip.bitmap(), 4, 4, 4, FALSE, 0, 0);
    EXPECT_EQ(c.At(11, 11), RGB(0, 255, 0)); // beyond the strip: nothing

    Canvas tiled(10, 10, kWhite);
    kit.MultipleCopy(tiled.dc(), 0, 0, 10, 10, strip.dc(), 0, 0, 8, 8);
    // The source is 8 wide, so x = 9 reads its column 1. In the same way y = 9 reads row 1 in the
    // check below.
    EXPECT_EQ(tiled.At(9, 1), kRed); // the second tile starts again at the strip's corner
    EXPECT_EQ(tiled.At(1, 9), kRed);
    EXPECT_EQ(tiled.At(5, 1), kBlue);
}

} // namespace
