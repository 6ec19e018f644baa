#pragma once
// Bitmaps: monochrome (1 bit) and colour (32 bits, the screen's format). A new colour bitmap is
// black; a DC's stock bitmap is 1 x 1 monochrome, so a bitmap compatible with a fresh memory DC is
// monochrome, as in Win32.

#include <string>

#include "platform/win/Handles.h"

class QImage;

struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
};
typedef BITMAP* LPBITMAP;

// Bits (when given) are rows of nBitCount 1, 24 or 32, each row padded to 2 bytes; 32-bit pixels
// are B, G, R, A. Other depths are refused.
HBITMAP CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* lpBits);
HBITMAP CreateBitmapIndirect(const BITMAP* pbm);
HBITMAP CreateCompatibleBitmap(HDC hdc, int cx, int cy);

namespace platform::gdi {
// A bitmap of a decoded picture: opaque pictures become plain colour bitmaps, pictures with alpha
// keep it (premultiplied).
HBITMAP CreateBitmapFromImage(const QImage& image);
// The pixels behind a bitmap, for the layer's code that works in Qt terms; null for a stale handle.
const QImage* BitmapImage(HBITMAP hbm);
// Writes the bitmap as a PNG file at a native path (for people looking at test output).
bool SaveBitmapPng(HBITMAP hbm, const std::string& nativePath);
} // namespace platform::gdi
