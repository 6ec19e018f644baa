/*
 * Checks an image list from two sides: the pixels it draws from a masked strip, and the counts and
 * return values of adding, replacing, removing and destroying. MakeStrip paints the source bitmap
 * through a memory DC, the list slices it by its own image size, and results are read back with
 * PixelOf or from a Canvas the list drew on. Both helpers select the old bitmap back before
 * deleting their DC, because a bitmap can be selected into only one DC at a time.
 */
#include "platform/win/gdi/ImageList.h"

#include <gtest/gtest.h>

#include "platform/win/gdi/Bitmap.h"
#include "platform/win/gdi/Brush.h"
#include "platform/win/gdi/Dc.h"
#include "platform/win/gdi/Draw.h"
#include "platform/win/gdi/GdiObject.h"
#include "platform/win/gdi/Icon.h"
#include "tests/platform/win/gdi/GdiTestSupport.h"

using gditest::Canvas;

namespace {

constexpr COLORREF kMagenta = RGB(255, 0, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 160, 0);

// A strip of three 4 x 4 images on magenta: a red dot at (1, 1), (2, 2) and (3, 3).
HBITMAP MakeStrip() {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateBitmap(12, 4, 1, 32, nullptr);
    HBITMAP old = SelectObject(dc, bitmap);
    HBRUSH magenta = CreateSolidBrush(kMagenta);
    RECT all{0, 0, 12, 4};
    FillRect(dc, &all, magenta);
    DeleteObject(magenta);
    // Image i starts at x = 4 * i and has its dot at (i + 1, i + 1) inside it, so in strip
    // coordinates the dots fall at (1, 1), (6, 2) and (11, 3).
    for (int i = 0; i < 3; ++i)
        SetPixel(dc, i * 4 + i + 1, i + 1, kRed);
    SelectObject(dc, old);
    DeleteDC(dc);
    return bitmap;
}

COLORREF PixelOf(HBITMAP bitmap, int x, int y) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP old = SelectObject(dc, bitmap);
    COLORREF c = GetPixel(dc, x, y);
    SelectObject(dc, old);
    DeleteDC(dc);
    return c;
}

} // namespace

TEST(ImageListTest, AddMaskedMakesTheKeyColourTransparent) {
    // The initial size is one image, so adding a strip of three also makes the list grow.
    HIMAGELIST list = ImageList_Create(4, 4, ILC_COLORDDB | ILC_MASK, 1, 1);
    ASSERT_NE(list, nullptr);
    HBITMAP bitmap = MakeStrip();
    // The return value is the index of the first image added. The 12 pixel width divided by the
    // list's 4 gives three images from one call.
    EXPECT_EQ(ImageList_AddMasked(list, bitmap, kMagenta), 0);
    // As in Win32, the key colour of the caller's bitmap is blackened.
    EXPECT_EQ(PixelOf(bitmap, 0, 0), RGB(0, 0, 0));
    EXPECT_EQ(PixelOf(bitmap, 1, 1), kRed);
    EXPECT_EQ(ImageList_GetImageCount(list), 3);
    int cx = 0, cy = 0;
    ImageList_GetIconSize(list, &cx, &cy);
    EXPECT_EQ(cx, 4);
    EXPECT_EQ(cy, 4);

    Canvas screen(8, 8, kGreen);
    // Image 1 has its dot at (2, 2), so drawing it at (2, 2) puts red at (4, 4). The count of one
    // red pixel shows that no neighbouring image leaked in.
    ASSERT_TRUE(ImageList_Draw(list, 1, screen.dc(), 2, 2, ILD_TRANSPARENT));
    EXPECT_EQ(screen.At(4, 4), kRed);
    EXPECT_EQ(screen.At(2, 2), kGreen);
    EXPECT_EQ(screen.CountOf(kRed), 1);
    // With a background colour the masked part shows it.
    ImageList_SetBkColor(list, kBlue);
    ImageList_Draw(list, 0, screen.dc(), 0, 0, ILD_NORMAL);
    EXPECT_EQ(screen.At(0, 0), kBlue);
    EXPECT_EQ(screen.At(1, 1), kRed);
    // The mask: black where the image shows.
    ImageList_Draw(list, 2, screen.dc(), 4, 4, ILD_MASK);
    // Image 2 has its dot at (3, 3), drawn from (4, 4): that is (7, 7). The masked corner comes
    // out white.
    EXPECT_EQ(screen.At(7, 7), RGB(0, 0, 0));
    EXPECT_EQ(screen.At(4, 4), RGB(255, 255, 255));
    // Valid indices are 0 to 2, so drawing image 3 must fail.
    EXPECT_FALSE(ImageList_Draw(list, 3, screen.dc(), 0, 0, ILD_NORMAL));
    ImageList_Destroy(list);
    DeleteObject(bitmap);
}

TEST(ImageListTest, CountsRemovalAndIcons) {
    HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 0, 4);
    EXPECT_TRUE(ImageList_SetImageCount(list, 5));
    EXPECT_EQ(ImageList_GetImageCount(list), 5);
    EXPECT_TRUE(ImageList_Remove(list, 1));
    EXPECT_EQ(ImageList_GetImageCount(list), 4);
    // Four images are left, so index 9 is out of range and must leave the count alone.
    EXPECT_FALSE(ImageList_Remove(list, 9));
    EXPECT_TRUE(ImageList_SetImageCount(list, 0));
    EXPECT_EQ(ImageList_GetImageCount(list), 0);

    HBITMAP colour = CreateBitmap(16, 16, 1, 32, nullptr);
    HBITMAP mask = CreateBitmap(16, 16, 1, 1, nullptr);
    ICONINFO info{TRUE, 0, 0, mask, colour};
    HICON icon = CreateIconIndirect(&info);
    EXPECT_EQ(ImageList_AddIcon(list, icon), 0);
    EXPECT_EQ(ImageList_ReplaceIcon(list, 0, icon), 0);
    // A replace returns the index it wrote. The list holds one image here, so index 4 gives -1.
    EXPECT_EQ(ImageList_ReplaceIcon(list, 4, icon), -1);
    HICON back = ImageList_GetIcon(list, 0, ILD_NORMAL);
    EXPECT_NE(back, nullptr);
    // ImageList_GetIcon makes a new icon that the caller owns, apart from the one that was added.
    DestroyIcon(back);
    DestroyIcon(icon);
    EXPECT_TRUE(ImageList_RemoveAll(list));
    EXPECT_EQ(ImageList_GetImageCount(list), 0);
    EXPECT_TRUE(ImageList_Destroy(list));
    // The handle is dead by now: a second destroy has to report failure, and counting has to give
    // 0.
    EXPECT_FALSE(ImageList_Destroy(list));
    EXPECT_EQ(ImageList_GetImageCount(list), 0);
    DeleteObject(colour);
    DeleteObject(mask);
}
