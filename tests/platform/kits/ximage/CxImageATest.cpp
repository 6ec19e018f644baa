// The imaging component's picture drawn stretched into a DC: opaque pictures copied, transparent
// ones blended.

#include "platform/kits/ximage/CxImageA.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include "platform/win/WinApi.h"
#include "tests/platform/win/gdi/GdiTestSupport.h"

namespace {

// Encodes in memory, so the tests need no picture on disk. PNG is lossless, so the exact colours
// and alpha set on the image are what the decoder gets.
QByteArray Png(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

TEST(CxImageADraw, APictureIsStretchedOverTheRectangle) {
    QImage image(2, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(255, 0, 0));
    image.setPixel(1, 0, qRgb(0, 0, 255));
    const QByteArray png = Png(image);
    CxImageA picture;
    ASSERT_TRUE(picture.Decode(reinterpret_cast<const BYTE*>(png.data()), static_cast<DWORD>(png.size()),
                               CXIMAGE_FORMAT_PNG));
    gditest::Canvas canvas(30, 10, RGB(0, 255, 0));
    // The rectangle leaves out its right and bottom edges: 20 columns by 6 rows, ten columns for
    // each of the two source pixels.
    EXPECT_TRUE(picture.Draw(canvas.dc(), RECT{5, 2, 25, 8}));
    EXPECT_EQ(canvas.At(5, 2), RGB(255, 0, 0));
    EXPECT_EQ(canvas.At(24, 7), RGB(0, 0, 255));
    EXPECT_EQ(canvas.At(4, 2), RGB(0, 255, 0));
    EXPECT_EQ(canvas.At(25, 8), RGB(0, 255, 0));
    // Of 300 pixels, 120 are covered and 180 stay green, so nothing is painted outside the
    // rectangle and no green is left inside it.
    EXPECT_EQ(canvas.CountOf(RGB(0, 255, 0)), 30 * 10 - 20 * 6);

    // A picture that was never decoded and a null DC both make Draw return false.
    CxImageA empty;
    EXPECT_FALSE(empty.Draw(canvas.dc(), RECT{0, 0, 5, 5}));
    EXPECT_FALSE(picture.Draw(nullptr, RECT{0, 0, 5, 5}));
}

TEST(CxImageADraw, TransparentPixelsLetTheBackgroundThrough) {
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(255, 0, 0, 255));
    // The colour is still red at alpha 0, so a draw that ignored alpha would turn the right end
    // red.
    image.setPixel(1, 0, qRgba(255, 0, 0, 0));
    const QByteArray png = Png(image);
    CxImageA picture;
    ASSERT_TRUE(picture.Decode(reinterpret_cast<const BYTE*>(png.data()), static_cast<DWORD>(png.size()),
                               CXIMAGE_FORMAT_PNG));
    gditest::Canvas canvas(20, 4, RGB(0, 255, 0));
    EXPECT_TRUE(picture.Draw(canvas.dc(), RECT{0, 0, 20, 4}));
    EXPECT_EQ(canvas.At(0, 0), RGB(255, 0, 0));
    EXPECT_EQ(canvas.At(19, 3), RGB(0, 255, 0));
}

} // namespace
