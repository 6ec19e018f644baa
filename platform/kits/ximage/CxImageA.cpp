/*
 * Decodes picture bytes into a 32-bit QImage and answers size, pixel and drawing requests from it.
 * Decode drops the old picture first and stores a new one only on success, so a null image is the
 * sign of "no picture" that IsValid and Draw test. The alpha flag is set together with the image
 * and picks how Draw copies it.
 */
#include "platform/kits/ximage/CxImageA.h"

#include <QImage>

#include <cstring>

#include "platform/win/WinApi.h"
#include "platform/win/res/ImageDecode.h"

namespace {

// The reader would take any picture whatever the hint; the component reads only the type asked for.
bool HasSignature(const BYTE* p, DWORD n, const char* magic, DWORD len) {
    // The length is tested first, so memcmp never reads past a short buffer.
    return n >= len && std::memcmp(p, magic, len) == 0;
}

} // namespace

struct CxImageA::Data {
    QImage image;
    bool bAlpha = false;
};

CxImageA::CxImageA() : m_data(std::make_unique<Data>()) {}

CxImageA::~CxImageA() = default;

bool CxImageA::Decode(const BYTE* pData, DWORD nSize, int nType) {
    m_data->image = QImage();
    if (pData == nullptr || nSize == 0) {
        return false;
    }
    QImage image;
    bool ok = false;
    switch (nType) {
    case CXIMAGE_FORMAT_JPG:
        ok = HasSignature(pData, nSize, "\xFF\xD8", 2) && platform::DecodeImage(pData, nSize, "JPG", image);
        break;
    case CXIMAGE_FORMAT_PNG:
        ok = HasSignature(pData, nSize, "\x89PNG", 4) && platform::DecodeImage(pData, nSize, "PNG", image);
        break;
    case CXIMAGE_FORMAT_GIF:
        ok = HasSignature(pData, nSize, "GIF8", 4) && platform::DecodeImage(pData, nSize, "GIF", image);
        break;
    case CXIMAGE_FORMAT_BMP:
        ok = platform::DecodeBitmap(pData, nSize, image);
        break;
    default:
        ok = platform::DecodeImage(pData, nSize, nullptr, image);
        break;
    }
    if (!ok || image.isNull()) {
        return false;
    }
    // Asked before the conversion: ARGB32 has an alpha channel by definition, so afterwards every
    // picture would count as transparent.
    m_data->bAlpha = image.hasAlphaChannel();
    m_data->image = image.convertToFormat(QImage::Format_ARGB32);
    return true;
}

bool CxImageA::IsValid() const {
    return !m_data->image.isNull();
}

DWORD CxImageA::GetWidth() const {
    return static_cast<DWORD>(m_data->image.width());
}

DWORD CxImageA::GetHeight() const {
    return static_cast<DWORD>(m_data->image.height());
}

COLORREF CxImageA::GetPixelColor(int x, int y) const {
    const QImage& im = m_data->image;
    // A null image has width and height 0, so every coordinate ends here.
    if (x < 0 || y < 0 || x >= im.width() || y >= im.height()) {
        return 0;
    }
    const QRgb p = im.pixel(x, y);
    // QRgb keeps red in bits 16-23, COLORREF in the low byte, and alpha is dropped: 0xFFFF8000
    // becomes 0x000080FF.
    return static_cast<COLORREF>(qRed(p) | (qGreen(p) << 8) | (qBlue(p) << 16));
}

bool CxImageA::Draw(HDC hDC, const RECT& rc) const {
    const QImage& im = m_data->image;
    if (hDC == nullptr || im.isNull())
        return false;
    HBITMAP hBitmap = platform::gdi::CreateBitmapFromImage(im);
    if (hBitmap == nullptr)
        return false;
    HDC hMem = ::CreateCompatibleDC(hDC);
    // The previous object is kept to be selected back, because a bitmap must not be deleted while
    // a DC holds it.
    HGDIOBJ hOld = ::SelectObject(hMem, reinterpret_cast<HGDIOBJ>(hBitmap));
    const int cx = rc.right - rc.left;
    const int cy = rc.bottom - rc.top;
    BOOL ok = FALSE;
    if (m_data->bAlpha) {
        // A constant alpha of 255 leaves the blending to each pixel's own alpha.
        const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        ok = ::AlphaBlend(hDC, rc.left, rc.top, cx, cy, hMem, 0, 0, im.width(), im.height(), blend);
    } else {
        ok = ::StretchBlt(hDC, rc.left, rc.top, cx, cy, hMem, 0, 0, im.width(), im.height(), SRCCOPY);
    }
    ::SelectObject(hMem, hOld);
    ::DeleteDC(hMem);
    ::DeleteObject(hBitmap);
    return ok != FALSE;
}
