/*
 * Gives drawing tests an off-screen bitmap to paint on through dc(), and reads the result back
 * pixel by pixel or saves it as a PNG. The canvas owns its DC and bitmap and frees them in the
 * destructor, so the handle from dc() must not outlive it.
 */
#pragma once
// What the HTML drawer tests share: a white 32-bit canvas DC, pixel probes, and the picture folder.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/win/WinApi.h"
#include "platform/win/gdi/Bitmap.h"

namespace htmltest {

class Canvas {
public:
    Canvas(int w, int h) : m_w(w), m_h(h) {
        HDC screen = ::GetDC(nullptr);
        m_hDC = ::CreateCompatibleDC(screen);
        // Made from the screen DC, because a new memory DC holds a monochrome bitmap and would
        // give one without colours.
        m_hBitmap = ::CreateCompatibleBitmap(screen, w, h);
        ::ReleaseDC(nullptr, screen);
        // The old object is kept so that the destructor can select it back; a bitmap cannot be
        // deleted properly while it is selected.
        m_hOld = ::SelectObject(m_hDC, reinterpret_cast<HGDIOBJ>(m_hBitmap));
        Fill(RGB(255, 255, 255));
    }
    ~Canvas() {
        ::SelectObject(m_hDC, m_hOld);
        ::DeleteObject(reinterpret_cast<HGDIOBJ>(m_hBitmap));
        ::DeleteDC(m_hDC);
    }
    // A copy would free the same handles twice.
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC dc() const { return m_hDC; }
    int Width() const { return m_w; }
    int Height() const { return m_h; }
    COLORREF At(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
    void Fill(COLORREF c) {
        RECT r{0, 0, m_w, m_h};
        HBRUSH b = ::CreateSolidBrush(c);
        ::FillRect(m_hDC, &r, b);
        ::DeleteObject(reinterpret_cast<HGDIOBJ>(b));
    }
    // Pixels in the rectangle that are mostly of one hue (smoothed text blends with the white).
    int CountLike(COLORREF c, RECT r = {0, 0, 100000, 100000}) const {
        int n = 0;
        // The limits are cut to the bitmap, so the oversized default rectangle means the whole
        // canvas.
        for (int y = std::max<LONG>(r.top, 0); y < std::min<LONG>(r.bottom, m_h); ++y) {
            for (int x = std::max<LONG>(r.left, 0); x < std::min<LONG>(r.right, m_w); ++x) {
                const COLORREF p = At(x, y);
                const int dr = std::abs(GetRValue(p) - GetRValue(c));
                const int dg = std::abs(GetGValue(p) - GetGValue(c));
                const int db = std::abs(GetBValue(p) - GetBValue(c));
                // The three channel differences are added: 59 in all still counts, 60 does not.
                n += dr + dg + db < 60 ? 1 : 0;
            }
        }
        return n;
    }
    // The number of pixels in a row that differ from white.
    int InkInRow(int y) const {
        int n = 0;
        for (int x = 0; x < m_w; ++x) {
            n += At(x, y) != RGB(255, 255, 255) ? 1 : 0;
        }
        return n;
    }
    bool Save(const char* name) const {
        const char* dir = std::getenv("PELMAR_TEST_OUTPUT");
        const std::filesystem::path out = std::filesystem::path(dir != nullptr ? dir : "test-output");
        std::filesystem::create_directories(out);
        return platform::gdi::SaveBitmapPng(m_hBitmap, (out / name).string());
    }

private:
    int m_w;
    int m_h;
    HDC m_hDC = nullptr;
    HBITMAP m_hBitmap = nullptr;
    HGDIOBJ m_hOld = nullptr;
};

} // namespace htmltest
