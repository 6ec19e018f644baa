// The framework's picture: a bitmap resource loaded, drawn at its size or stretched, lent out in a
// memory DC, and given up or destroyed.

#include "platform/afx/CImage.h"

#include <gtest/gtest.h>

#include "tests/platform/win/gdi/GdiTestSupport.h"

namespace {

// Bitmap 7011 of the test program: 2 x 2, red and green on the top row, blue and white below.
HINSTANCE Program() {
    return GetModuleHandle(nullptr);
}

TEST(CImageTest, ABitmapResourceDrawsAtItsSizeAndStretched) {
    CImage picture;
    picture.LoadFromResource(Program(), 7011);
    ASSERT_FALSE(picture.IsNull());
    EXPECT_EQ(picture.GetWidth(), 2);
    EXPECT_EQ(picture.GetHeight(), 2);

    gditest::Canvas canvas(20, 20, RGB(0, 0, 0));
    EXPECT_TRUE(picture.BitBlt(canvas.dc(), 3, 4));
    EXPECT_EQ(canvas.At(3, 4), RGB(255, 0, 0));
    EXPECT_EQ(canvas.At(4, 4), RGB(0, 255, 0));
    EXPECT_EQ(canvas.At(3, 5), RGB(0, 0, 255));
    EXPECT_EQ(canvas.At(4, 5), RGB(255, 255, 255));
    EXPECT_EQ(canvas.CountOf(RGB(0, 0, 0)), 20 * 20 - 4);

    EXPECT_TRUE(picture.StretchBlt(canvas.dc(), RECT{0, 0, 20, 20}));
    EXPECT_EQ(canvas.At(0, 0), RGB(255, 0, 0));
    EXPECT_EQ(canvas.At(19, 0), RGB(0, 255, 0));
    EXPECT_EQ(canvas.At(0, 19), RGB(0, 0, 255));
    EXPECT_EQ(canvas.At(19, 19), RGB(255, 255, 255));
    EXPECT_EQ(canvas.CountOf(RGB(255, 0, 0)), 100);
}

TEST(CImageTest, ThePicturesDCIsSharedUntilTheLastRelease) {
    CImage picture;
    picture.LoadFromResource(Program(), 7011);
    HDC first = picture.GetDC();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(picture.GetDC(), first);
    EXPECT_EQ(GetPixel(first, 1, 1), RGB(255, 255, 255)); // the picture is selected in it
    picture.ReleaseDC();
    EXPECT_EQ(GetPixel(first, 0, 0), RGB(255, 0, 0)); // still lent out once
    picture.ReleaseDC();
    picture.ReleaseDC(); // one release too many changes nothing
    gditest::Canvas canvas(4, 4, RGB(0, 0, 0));
    EXPECT_TRUE(picture.BitBlt(canvas.dc(), 0, 0));
    EXPECT_EQ(canvas.At(1, 0), RGB(0, 255, 0));
}

TEST(CImageTest, AMissingResourceLeavesThePictureEmpty) {
    CImage picture;
    picture.LoadFromResource(Program(), 7011);
    picture.LoadFromResource(Program(), 9999); // the old picture goes, nothing comes
    EXPECT_TRUE(picture.IsNull());
    EXPECT_EQ(picture.GetWidth(), 0);
    EXPECT_EQ(picture.GetDC(), nullptr);
    gditest::Canvas canvas(4, 4, RGB(0, 0, 0));
    EXPECT_FALSE(picture.BitBlt(canvas.dc(), 0, 0));
    EXPECT_FALSE(picture.StretchBlt(canvas.dc(), RECT{0, 0, 4, 4}));
    EXPECT_EQ(canvas.CountOf(RGB(0, 0, 0)), 16);
}

TEST(CImageTest, AttachTakesOverAndDetachGivesBack) {
    CImage picture;
    HBITMAP first = CreateBitmap(3, 2, 1, 32, nullptr);
    picture.Attach(first);
    EXPECT_EQ(picture.GetWidth(), 3);
    EXPECT_EQ(picture.GetHeight(), 2);
    HBITMAP second = CreateBitmap(5, 5, 1, 32, nullptr);
    picture.Attach(second);
    BITMAP bm{};
    EXPECT_EQ(GetObject(first, sizeof bm, &bm), 0); // the replaced picture was destroyed
    picture.GetDC(); // a lent DC does not keep the bitmap from being given back
    EXPECT_EQ(picture.Detach(), second);
    EXPECT_TRUE(picture.IsNull());
    EXPECT_NE(GetObject(second, sizeof bm, &bm), 0);
    EXPECT_EQ(bm.bmWidth, 5);
    DeleteObject(second);
}

} // namespace
