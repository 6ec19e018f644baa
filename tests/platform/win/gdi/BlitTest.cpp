/*
 * Tests the calls that move or combine pixels: blits with raster operations, monochrome
 * conversion, stretching, pattern fills, blending and gradients. A small source is painted,
 * transferred and then compared by single pixels, counts or bounds with values worked out by hand.
 * Canvases start white unless given a colour, so untouched pixels stand out from copied ones.
 */
#include "platform/win/gdi/Blit.h"

#include <gtest/gtest.h>

#include "platform/win/gdi/Bitmap.h"
#include "platform/win/gdi/Brush.h"
#include "platform/win/gdi/Dc.h"
#include "platform/win/gdi/Draw.h"
#include "platform/win/gdi/GdiObject.h"
#include "tests/platform/win/gdi/GdiTestSupport.h"

using gditest::Canvas;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

void Fill(HDC dc, RECT r, COLORREF color) {
    HBRUSH b = CreateSolidBrush(color);
    FillRect(dc, &r, b);
    DeleteObject(b);
}

// A memory DC over a monochrome bitmap.
class MonoCanvas {
public:
    MonoCanvas(int w, int h) {
        dc = CreateCompatibleDC(nullptr);
        // Stays selected for the object's whole life, so tests can use the DC at once.
        bitmap = CreateBitmap(w, h, 1, 1, nullptr);
        old = SelectObject(dc, bitmap);
    }
    ~MonoCanvas() {
        // The order matters: the bitmap has to leave the DC before it is deleted, and the DC must
        // still exist for that.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    HDC dc;
    HBITMAP bitmap, old;
};

} // namespace

TEST(BlitTest, BitBltCopiesBetweenMemoryDcs) {
    Canvas src(10, 10), dst(20, 20);
    Fill(src.dc(), RECT{2, 2, 6, 5}, kRed);
    ASSERT_TRUE(BitBlt(dst.dc(), 10, 12, 10, 10, src.dc(), 0, 0, SRCCOPY));
    // The red block covers x 2 to 6 and y 2 to 5, so a copy to (10, 12) puts it at 12 to 16 and 14
    // to 17.
    RECT box = dst.BoundsNot(kWhite);
    EXPECT_EQ(box.left, 12);
    EXPECT_EQ(box.top, 14);
    EXPECT_EQ(box.right, 16);
    EXPECT_EQ(box.bottom, 17);
    // Origins of both DCs apply.
    dst.Fill(kWhite);
    // Logical (0, 0) of the source is now the corner of the red block, so the 4 x 3 copy is red
    // throughout.
    SetViewportOrgEx(src.dc(), 2, 2, nullptr);
    BitBlt(dst.dc(), 0, 0, 4, 3, src.dc(), 0, 0, SRCCOPY);
    EXPECT_EQ(dst.CountOf(kRed), 12);
    EXPECT_EQ(dst.At(0, 0), kRed);
}

TEST(BlitTest, RasterOperationsCombineSourceAndDestination) {
    struct Case {
        DWORD rop;
        COLORREF result;
    };
    // Source 0x0F0F0F over destination 0x3355AA; brush 0x00FF00 for the pattern ROPs.
    const Case cases[] = {
        {SRCCOPY, RGB(0x0F, 0x0F, 0x0F)},
        {SRCAND, RGB(0x0F & 0x33, 0x0F & 0x55, 0x0F & 0xAA)},
        {SRCPAINT, RGB(0x3F, 0x5F, 0xAF)},
        {SRCINVERT, RGB(0x3C, 0x5A, 0xA5)},
        {NOTSRCCOPY, RGB(0xF0, 0xF0, 0xF0)},
        {DSTINVERT, RGB(0xCC, 0xAA, 0x55)},
        {PATCOPY, RGB(0, 0xFF, 0)},
        {PATINVERT, RGB(0x33, 0xAA, 0xAA)},
        {MERGECOPY, RGB(0, 0x0F, 0)},
        {BLACKNESS, RGB(0, 0, 0)},
        {WHITENESS, kWhite},
    };
    for (const Case& k : cases) {
        // Built anew for each case, since the blit overwrites the destination. For example,
        // SRCINVERT gives 0x0F ^ 0x33 = 0x3C in red, and PATINVERT gives 0x55 ^ 0xFF = 0xAA in
        // green.
        Canvas src(4, 4, RGB(0x0F, 0x0F, 0x0F)), dst(4, 4, RGB(0x33, 0x55, 0xAA));
        HBRUSH green = CreateSolidBrush(RGB(0, 0xFF, 0));
        HBRUSH old = SelectObject(dst.dc(), green);
        ASSERT_TRUE(BitBlt(dst.dc(), 0, 0, 4, 4, src.dc(), 0, 0, k.rop)) << std::hex << k.rop;
        EXPECT_EQ(dst.At(2, 2), k.result) << std::hex << k.rop;
        SelectObject(dst.dc(), old);
        DeleteObject(green);
    }
}

TEST(BlitTest, MonochromeAndColourConvertThroughTheDcColours) {
    MonoCanvas mono(8, 8);
    Canvas colour(8, 8, kRed);
    Fill(colour.dc(), RECT{0, 0, 4, 8}, kBlue);
    // Colour to monochrome: the source's background colour becomes white, all else black.
    SetBkColor(colour.dc(), kBlue);
    // Blue fills columns 0 to 3 and red 4 to 7, so the probes at x = 1 and x = 6 fall on either
    // side. The result is also the source of the second conversion.
    BitBlt(mono.dc, 0, 0, 8, 8, colour.dc(), 0, 0, SRCCOPY);
    EXPECT_EQ(GetPixel(mono.dc, 1, 1), kWhite);
    EXPECT_EQ(GetPixel(mono.dc, 6, 1), RGB(0, 0, 0));
    // Monochrome to colour: black takes the text colour, white the background colour.
    Canvas out(8, 8);
    SetTextColor(out.dc(), RGB(0, 128, 0));
    SetBkColor(out.dc(), RGB(200, 200, 0));
    BitBlt(out.dc(), 0, 0, 8, 8, mono.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(out.At(1, 1), RGB(200, 200, 0));
    EXPECT_EQ(out.At(6, 1), RGB(0, 128, 0));
}

TEST(BlitTest, MaskedTransparencyTheClassicWay) {
    // The AND-mask and XOR-image idiom that draws a picture with a transparent colour.
    Canvas picture(6, 6, kBlue);
    Fill(picture.dc(), RECT{2, 2, 4, 4}, kRed);
    MonoCanvas mask(6, 6);
    SetBkColor(picture.dc(), kBlue);
    // Blue is the source's background colour, so the mask turns white around the red block and
    // black on it.
    BitBlt(mask.dc, 0, 0, 6, 6, picture.dc(), 0, 0, SRCCOPY);
    BitBlt(picture.dc(), 0, 0, 6, 6, mask.dc, 0, 0, 0x00220326); // DSna: the key colour goes black
    Canvas screen(6, 6, RGB(0, 200, 0));
    // AND with the white part of the mask keeps the green, and the black part clears a hole that
    // SRCPAINT then fills with red. In the opposite order the mask would wipe out the picture just
    // painted.
    BitBlt(screen.dc(), 0, 0, 6, 6, mask.dc, 0, 0, SRCAND);
    BitBlt(screen.dc(), 0, 0, 6, 6, picture.dc(), 0, 0, SRCPAINT);
    EXPECT_EQ(screen.At(0, 0), RGB(0, 200, 0));
    EXPECT_EQ(screen.At(2, 3), kRed);
}

TEST(BlitTest, StretchAndMirror) {
    Canvas src(2, 2), dst(8, 8);
    SetPixel(src.dc(), 0, 0, kRed);
    SetPixel(src.dc(), 1, 1, kBlue);
    // Each source pixel becomes a 4 x 4 block, so (3, 3) is the last red pixel on the diagonal and
    // (4, 4) the first blue one.
    ASSERT_TRUE(StretchBlt(dst.dc(), 0, 0, 8, 8, src.dc(), 0, 0, 2, 2, SRCCOPY));
    EXPECT_EQ(dst.At(3, 3), kRed);
    EXPECT_EQ(dst.At(4, 4), kBlue);
    EXPECT_EQ(dst.At(5, 2), kWhite);
    // A negative destination width mirrors.
    dst.Fill(kWhite);
    StretchBlt(dst.dc(), 8, 0, -8, 8, src.dc(), 0, 0, 2, 2, SRCCOPY);
    EXPECT_EQ(dst.At(7, 0), kRed);
    EXPECT_EQ(dst.At(0, 7), kBlue);
}

TEST(BlitTest, OverlappingCopyWithinOneDc) {
    Canvas c(10, 10);
    for (int x = 0; x < 10; ++x)
        SetPixel(c.dc(), x, 0, RGB(x * 20, 0, 0));
    // Columns 2 to 7 are both read and written. A naive copy from left to right would overwrite
    // column 2 before reading it, and column 4 would end up with 0 instead of 40.
    BitBlt(c.dc(), 2, 0, 8, 1, c.dc(), 0, 0, SRCCOPY);
    for (int x = 2; x < 10; ++x)
        EXPECT_EQ(c.At(x, 0), RGB((x - 2) * 20, 0, 0)) << x;
}

TEST(BlitTest, PatBltWithHatchAndClip) {
    Canvas c(16, 16);
    HBRUSH hatch = CreateHatchBrush(HS_HORIZONTAL, kRed);
    HBRUSH old = SelectObject(c.dc(), hatch);
    SetBkColor(c.dc(), kBlue);
    IntersectClipRect(c.dc(), 0, 0, 8, 16);
    ASSERT_TRUE(PatBlt(c.dc(), 0, 0, 16, 16, PATCOPY));
    // Row 7 holds a hatch line, row 6 a gap filled with the background colour, and x = 12 lies
    // beyond the clip's right edge at 8.
    EXPECT_EQ(c.At(3, 7), kRed);
    EXPECT_EQ(c.At(3, 6), kBlue);
    EXPECT_EQ(c.At(12, 7), kWhite);
    // SRCCOPY needs a source, which PatBlt does not have.
    EXPECT_FALSE(PatBlt(c.dc(), 0, 0, 4, 4, SRCCOPY));
    SelectObject(c.dc(), old);
    DeleteObject(hatch);
}

TEST(BlitTest, AlphaBlendAndTransparentBlt) {
    Canvas src(4, 4, kRed), dst(4, 4, kBlue);
    // A constant alpha of 128 in 255 leaves 128 of the red and 127 of the blue; the tolerance of 2
    // allows for rounding.
    BLENDFUNCTION half{AC_SRC_OVER, 0, 128, 0};
    ASSERT_TRUE(AlphaBlend(dst.dc(), 0, 0, 4, 4, src.dc(), 0, 0, 4, 4, half));
    COLORREF mixed = dst.At(1, 1);
    EXPECT_NEAR(GetRValue(mixed), 128, 2);
    EXPECT_NEAR(GetBValue(mixed), 127, 2);
    // Reading 4 x 4 pixels from (2, 2) would run past the source, so the call must fail.
    EXPECT_FALSE(AlphaBlend(dst.dc(), 0, 0, 4, 4, src.dc(), 2, 2, 4, 4, half));

    Canvas key(4, 4, RGB(255, 0, 255)), out(4, 4, kBlue);
    SetPixel(key.dc(), 1, 1, kRed);
    ASSERT_TRUE(TransparentBlt(out.dc(), 0, 0, 4, 4, key.dc(), 0, 0, 4, 4, RGB(255, 0, 255)));
    EXPECT_EQ(out.At(1, 1), kRed);
    EXPECT_EQ(out.At(2, 2), kBlue);
}

TEST(BlitTest, HorizontalGradientRunsBetweenTheVertexColours) {
    Canvas c(11, 2);
    // Channels have 16 bits, so 0xFF00 means 255. Red at x = 5 is about 255 * 5 / 11 = 116, and at
    // x = 10 about 232.
    TRIVERTEX v[2] = {{0, 0, 0, 0, 0, 0}, {11, 2, 0xFF00, 0, 0xA000, 0}};
    GRADIENT_RECT r{0, 1};
    ASSERT_TRUE(GradientFill(c.dc(), v, 2, &r, 1, GRADIENT_FILL_RECT_H));
    EXPECT_EQ(c.At(0, 0), RGB(0, 0, 0));
    EXPECT_GT(GetRValue(c.At(5, 1)), 100);
    EXPECT_LT(GetRValue(c.At(5, 1)), 140);
    EXPECT_GT(GetRValue(c.At(10, 0)), 220);
    // Index 5 lies beyond the two vertices given.
    GRADIENT_RECT bad{0, 5};
    EXPECT_FALSE(GradientFill(c.dc(), v, 2, &bad, 1, GRADIENT_FILL_RECT_H));
}
