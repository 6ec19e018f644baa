/*
 * Creates bitmaps as BitmapObjects holding a QImage and hands them out as registered handles. The
 * creating functions check the size before allocating, and monochrome bitmaps too have 32-bit
 * pixels here, limited to black and white. Caller's bits are unpacked row by row into that form.
 * The functions in platform::gdi go between handles and Qt images.
 */
#include "platform/win/gdi/Bitmap.h"

#include <QString>
#include <cstring>

#include "platform/win/gdi/DeviceContext.h"

using namespace platform::gdi;

namespace {

// Larger bitmaps are refused rather than failing to allocate somewhere later.
constexpr int kMaxSide = 32768;
// 2^27 pixels is reached by 32768 x 4096, which is still allowed; 32768 x 32768 passes the side
// limit but fails this one.
constexpr int64_t kMaxPixels = int64_t(1) << 27;

bool SizeAllowed(int w, int h) {
    // The product is taken in 64 bits.
    return w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide && int64_t(w) * h <= kMaxPixels;
}

HBITMAP Make(int w, int h, bool mono) {
    std::shared_ptr<BitmapObject> b = NewBitmap(w, h, mono);
    return b ? Register<BitmapObject, HBITMAP>(b) : nullptr;
}

} // namespace

HBITMAP CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* lpBits) {
    if (nWidth < 0 || nHeight < 0 || nPlanes > 1)
        return nullptr;
    // As in Win32, a zero side gives a 1 x 1 monochrome bitmap. This comes before the depth check,
    // so the depth and the bits do not matter here.
    if (nWidth == 0 || nHeight == 0)
        return Make(1, 1, true);
    if (!SizeAllowed(nWidth, nHeight) || (nBitCount != 1 && nBitCount != 24 && nBitCount != 32))
        return nullptr;
    std::shared_ptr<BitmapObject> b = NewBitmap(nWidth, nHeight, nBitCount == 1);
    if (!b)
        return nullptr;
    if (lpBits) {
        const auto* bytes = static_cast<const uint8_t*>(lpBits);
        // Rows are padded to 16 bits: 5 pixels of 24 bits are 120 bits, (120 + 15) / 16 = 8 words,
        // so 16 bytes.
        size_t stride = size_t(((int64_t(nWidth) * nBitCount + 15) / 16) * 2);
        bool alpha = false;
        for (int y = 0; y < nHeight; ++y) {
            const uint8_t* row = bytes + stride * size_t(y);
            QRgb* out = reinterpret_cast<QRgb*>(b->image.scanLine(y));
            for (int x = 0; x < nWidth; ++x) {
                if (nBitCount == 1) {
                    // The leftmost pixel is the highest bit: x = 10 reads byte 1 with mask 0x20.
                    // Set bits are white, clear ones black.
                    bool set = row[x / 8] & (0x80 >> (x % 8));
                    out[x] = set ? 0xFFFFFFFFu : 0xFF000000u;
                } else if (nBitCount == 24) {
                    const uint8_t* p = row + x * 3;
                    out[x] = qRgb(p[2], p[1], p[0]);
                } else {
                    const uint8_t* p = row + x * 4;
                    out[x] = (QRgb(p[3]) << 24) | (QRgb(p[2]) << 16) | (QRgb(p[1]) << 8) | p[0];
                    alpha = alpha || p[3] != 0;
                }
            }
        }
        // 32-bit pixels keep their alpha byte; without any it is an opaque bitmap.
        if (nBitCount == 32) {
            // Reinterpreting changes the format label and not the pixels, so the colours given
            // must already be multiplied by their alpha. If every alpha byte was 0, the pixels are
            // made opaque instead; otherwise the picture would be fully transparent.
            if (alpha)
                b->image.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
            else
                for (int y = 0; y < nHeight; ++y) {
                    QRgb* out = reinterpret_cast<QRgb*>(b->image.scanLine(y));
                    for (int x = 0; x < nWidth; ++x)
                        out[x] |= 0xFF000000u;
                }
        }
    }
    return Register<BitmapObject, HBITMAP>(b);
}

HBITMAP CreateBitmapIndirect(const BITMAP* pbm) {
    if (!pbm)
        return nullptr;
    return CreateBitmap(pbm->bmWidth, pbm->bmHeight, pbm->bmPlanes, pbm->bmBitsPixel, pbm->bmBits);
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int cx, int cy) {
    std::shared_ptr<DeviceContext> dc = FindDc(hdc);
    // A null DC is accepted and gives a colour bitmap; a handle that is not null but unknown is
    // refused.
    if (hdc && !dc)
        return nullptr;
    if (cx < 0 || cy < 0)
        return nullptr;
    if (cx == 0 || cy == 0)
        return Make(1, 1, true);
    if (!SizeAllowed(cx, cy))
        return nullptr;
    return Make(cx, cy, dc && dc->IsMono());
}

namespace platform::gdi {

HBITMAP CreateBitmapFromImage(const QImage& image) {
    if (image.isNull() || !SizeAllowed(image.width(), image.height()))
        return nullptr;
    auto bitmap = std::make_shared<BitmapObject>();
    bitmap->image = image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                            : image.convertToFormat(QImage::Format_RGB32);
    // A conversion that runs out of memory yields a null image, which must not be registered.
    if (bitmap->image.isNull())
        return nullptr;
    return Register<BitmapObject, HBITMAP>(bitmap);
}

// The pointer does not keep the bitmap alive, so it must not be used once the bitmap is gone.
const QImage* BitmapImage(HBITMAP hbm) {
    auto bitmap = Lookup<BitmapObject>(hbm);
    return bitmap ? &bitmap->image : nullptr;
}

bool SaveBitmapPng(HBITMAP hbm, const std::string& nativePath) {
    auto bitmap = Lookup<BitmapObject>(hbm);
    if (!bitmap || bitmap->image.isNull())
        return false;
    return bitmap->image.save(QString::fromStdString(nativePath), "PNG");
}

} // namespace platform::gdi
