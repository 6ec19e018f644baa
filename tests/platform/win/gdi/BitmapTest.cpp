/*
 * Tests how bitmaps are built from raw bits and from pictures, which sizes and depths are refused,
 * and how long a picture can be found through its handle. Pixels are read back through a
 * short-lived memory DC. The last test draws shapes, controls and text into one canvas, saves it
 * as a PNG and loads the file again.
 */
#include "platform/win/gdi/Bitmap.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/win/gdi/Brush.h"
#include "platform/win/gdi/ControlDrawing.h"
#include "platform/win/gdi/Dc.h"
#include "platform/win/gdi/Draw.h"
#include "platform/win/gdi/GdiObject.h"
#include "platform/win/gdi/Icon.h"
#include "platform/win/gdi/Pen.h"
#include "platform/win/gdi/Text.h"
#include "platform/win/sys/SystemColors.h"
#include "tests/platform/win/gdi/GdiTestSupport.h"

namespace {

// The old bitmap goes back before the DC is deleted, so the caller's bitmap is left unselected and
// can be deleted or selected elsewhere.
COLORREF PixelOf(HBITMAP bitmap, int x, int y) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP old = SelectObject(dc, bitmap);
    COLORREF c = GetPixel(dc, x, y);
    SelectObject(dc, old);
    DeleteDC(dc);
    return c;
}

} // namespace

TEST(BitmapTest, BitsAreReadInEachDepth) {
    // Rows are padded to two bytes.
    const uint8_t mono[] = {0xA0, 0x00, 0x40, 0x00};
    // The high bit is the leftmost pixel and a set bit reads as white: 0xA0 is 1010 0000, so row 0
    // is white, black, white, and 0x40 in row 1 sets only x = 1.
    HBITMAP m = CreateBitmap(3, 2, 1, 1, mono);
    EXPECT_EQ(PixelOf(m, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(PixelOf(m, 1, 0), RGB(0, 0, 0));
    EXPECT_EQ(PixelOf(m, 2, 0), RGB(255, 255, 255));
    EXPECT_EQ(PixelOf(m, 1, 1), RGB(255, 255, 255));
    const uint8_t rgb[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // Bytes run blue, green, red. A row of two pixels takes 6 bytes, already an even number, so
    // row 1 starts at index 6 and pixel (1, 1) is made of 10, 11 and 12.
    HBITMAP c = CreateBitmap(2, 2, 1, 24, rgb);
    EXPECT_EQ(PixelOf(c, 0, 0), RGB(3, 2, 1));
    EXPECT_EQ(PixelOf(c, 1, 1), RGB(12, 11, 10));
    const uint8_t bgra[] = {10, 20, 30, 0};
    HBITMAP q = CreateBitmap(1, 1, 1, 32, bgra);
    EXPECT_EQ(PixelOf(q, 0, 0), RGB(30, 20, 10));
    EXPECT_EQ(CreateBitmap(2, 2, 1, 8, rgb), nullptr);
    for (HBITMAP h : {m, c, q})
        DeleteObject(h);
}

TEST(BitmapTest, DegenerateAndHugeSizes) {
    // A width of zero still gives a bitmap, 1 x 1 and monochrome whatever depth was asked for,
    // while a negative width gives null.
    HBITMAP empty = CreateBitmap(0, 5, 1, 32, nullptr);
    BITMAP b{};
    GetObjectW(empty, sizeof(b), &b);
    EXPECT_EQ(b.bmWidth, 1);
    EXPECT_EQ(b.bmHeight, 1);
    EXPECT_EQ(b.bmBitsPixel, 1);
    EXPECT_EQ(CreateBitmap(-1, 5, 1, 32, nullptr), nullptr);
    // At 32 bits a pixel this would take 40 GB, so null is expected.
    EXPECT_EQ(CreateCompatibleBitmap(nullptr, 100000, 100000), nullptr);
    DeleteObject(empty);
}

TEST(BitmapTest, PicturesBecomeBitmapsAndIcons) {
    QImage picture(3, 2, QImage::Format_ARGB32);
    picture.fill(qRgba(0, 0, 255, 255));
    picture.setPixel(0, 0, qRgba(255, 0, 0, 0));
    HBITMAP bm = platform::gdi::CreateBitmapFromImage(picture);
    ASSERT_NE(bm, nullptr);
    EXPECT_EQ(PixelOf(bm, 2, 1), RGB(0, 0, 255));
    ASSERT_NE(platform::gdi::BitmapImage(bm), nullptr);
    EXPECT_TRUE(platform::gdi::BitmapImage(bm)->hasAlphaChannel());
    DeleteObject(bm);
    // The picture is looked up by handle, and the lookup must end with the bitmap's life.
    EXPECT_EQ(platform::gdi::BitmapImage(bm), nullptr);

    // This icon has to outlast DestroyIcon: the call reports success, yet the image and its hot
    // spot can still be read.
    HICON shared = platform::gdi::CreateIconFromImage(picture, true, POINT{1, 1}, true);
    EXPECT_TRUE(DestroyIcon(shared));
    POINT hot{};
    ASSERT_NE(platform::gdi::IconImage(shared, &hot), nullptr);
    EXPECT_EQ(hot.x, 1);
}

// Leaves a picture of the drawing primitives for a person to look at.
TEST(BitmapTest, SamplePictureIsWrittenAsPng) {
    gditest::Canvas c(320, 200, GetSysColor(COLOR_BTNFACE));
    HDC dc = c.dc();
    RECT edge{8, 8, 152, 60};
    DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    // BF_ADJUST has shrunk the rectangle to the area inside the border, so neither this fill nor
    // the text paints over the edge.
    FillRect(dc, &edge, reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1)));
    // Only the object first displaced in each slot is remembered. The dotted pen and the later
    // fonts displace objects that need no restoring.
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, u"Карта &клиента: данные о посещениях пункта", -1, &edge, DT_WORDBREAK | DT_CENTER);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 160));
    HBRUSH brush = CreateSolidBrush(RGB(255, 220, 120));
    HPEN oldPen = SelectObject(dc, pen);
    HBRUSH oldBrush = SelectObject(dc, brush);
    Rectangle(dc, 168, 8, 232, 60);
    Ellipse(dc, 240, 8, 312, 60);
    POINT tri[] = {{168, 120}, {232, 70}, {296, 120}};
    Polygon(dc, tri, 3);
    HPEN dotted = CreatePen(PS_DOT, 1, RGB(160, 0, 0));
    SelectObject(dc, dotted);
    MoveToEx(dc, 8, 70, nullptr);
    LineTo(dc, 152, 70);
    RECT button{8, 80, 90, 104};
    DrawFrameControl(dc, &button, DFC_BUTTON, DFCS_BUTTONPUSH);
    DrawTextW(dc, u"&OK", -1, &button, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    RECT focus = button;
    focus.left += 4, focus.top += 4, focus.right -= 4, focus.bottom -= 4;
    DrawFocusRect(dc, &focus);
    RECT check{100, 84, 113, 97};
    DrawFrameControl(dc, &check, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED);
    RECT ellipsis{8, 112, 150, 130};
    DrawTextW(dc, u"C:\\Program Files\\Tandor\\Reports\\statement.xml", -1, &ellipsis,
              DT_SINGLELINE | DT_PATH_ELLIPSIS);
    // An escapement of 900 tenths of a degree makes the text run upwards, which is why it starts
    // near the bottom, at y = 190 of 200.
    HFONT up = CreateFontW(-14, 0, 900, 900, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Arial");
    SelectObject(dc, up);
    TextOutW(dc, 300, 190, u"Вверх", 5);
    HFONT marlett = CreateFontW(-16, 0, 0, 0, 0, 0, 0, 0, SYMBOL_CHARSET, 0, 0, 0, 0, u"Marlett");
    SelectObject(dc, marlett);
    TextOutW(dc, 8, 140, u"3456ra", 6);
    SelectObject(dc, oldFont);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    // The originals are selected back first, because an object should not be deleted while a DC
    // still holds it.
    for (HGDIOBJ o :
         {reinterpret_cast<HGDIOBJ>(pen), reinterpret_cast<HGDIOBJ>(brush), reinterpret_cast<HGDIOBJ>(dotted),
          reinterpret_cast<HGDIOBJ>(up), reinterpret_cast<HGDIOBJ>(marlett)})
        EXPECT_TRUE(DeleteObject(o));

    std::string path = gditest::PictureFolder() + "/gdi-sample.png";
    ASSERT_TRUE(platform::gdi::SaveBitmapPng(c.bitmap(), path)) << path;
    EXPECT_GT(std::filesystem::file_size(path), 1000u);
    QImage back(QString::fromStdString(path));
    EXPECT_EQ(back.size(), QSize(320, 200));
}
