#pragma once
// What the owner-drawn menu tests share: a memory DC to draw items into, with pixel counts, the
// menu font selected; the application with its dictionary; a clean registry of captions.

#include <gtest/gtest.h>

#include <memory>

#include "pelmarlib/app/CMenuItem.h"
#include "pelmarlib/app/CXMenu.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/controls/ColorFunctions.h"
#include "platform/base/crt/Locale.h"
#include "tests/platform/afx/AfxTestFixture.h"

namespace menutest {

class Canvas {
public:
    Canvas(int w, int h, COLORREF fill = RGB(255, 255, 255)) : m_w(w), m_h(h) {
        m_dc = CreateCompatibleDC(nullptr);
        HDC screen = GetDC(nullptr);
        m_bmp = CreateCompatibleBitmap(screen, w, h);
        ReleaseDC(nullptr, screen);
        m_old = SelectObject(m_dc, reinterpret_cast<HGDIOBJ>(m_bmp));
        RECT r{0, 0, w, h};
        HBRUSH b = CreateSolidBrush(fill);
        FillRect(m_dc, &r, b);
        DeleteObject(b);
        m_font = CXMenu::CreateMenuFont();
        m_oldFont = SelectObject(m_dc, reinterpret_cast<HGDIOBJ>(m_font));
    }
    ~Canvas() {
        SelectObject(m_dc, m_oldFont);
        DeleteObject(m_font);
        SelectObject(m_dc, m_old);
        DeleteObject(m_bmp);
        DeleteDC(m_dc);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC dc() const { return m_dc; }
    COLORREF At(int x, int y) const { return GetPixel(m_dc, x, y); }
    // Pixels of the colour inside [x0, x1) x [y0, y1) (the whole canvas by default).
    int Count(COLORREF c, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1) const {
        int n = 0;
        for (int y = y0; y < (y1 < 0 ? m_h : y1); ++y) {
            for (int x = x0; x < (x1 < 0 ? m_w : x1); ++x) {
                n += At(x, y) == c ? 1 : 0;
            }
        }
        return n;
    }

    // Pixels darker than mid-grey (text in the menu-text colour, antialiased or not).
    int CountDark(int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1) const {
        int n = 0;
        for (int y = y0; y < (y1 < 0 ? m_h : y1); ++y) {
            for (int x = x0; x < (x1 < 0 ? m_w : x1); ++x) {
                const COLORREF c = At(x, y);
                n += GetRValue(c) < 128 && GetGValue(c) < 128 && GetBValue(c) < 128 ? 1 : 0;
            }
        }
        return n;
    }

private:
    int m_w;
    int m_h;
    HDC m_dc = nullptr;
    HBITMAP m_bmp = nullptr;
    HGDIOBJ m_old = nullptr;
    HFONT m_font = nullptr;
    HGDIOBJ m_oldFont = nullptr;
};

inline COLORREF Hls(int nColor, double l, double s) {
    return HLS_Adjust(GetSysColor(nColor), 0, l, s);
}

inline int MenuTextHeight() {
    Canvas c(1, 1);
    TEXTMETRICW tm{};
    GetTextMetricsW(c.dc(), &tm);
    return tm.tmHeight;
}

// A window fixture with an application object (for the dictionary) and empty menu registries.
class MenuTest : public afxtest::AfxTest {
protected:
    void SetUp() override {
        AfxTest::SetUp();
        app = std::make_unique<CPelmarApp>();
        CXMenu::ResetRegistries();
        CMenuItem::ms_nCheck = 0;
    }
    void TearDown() override {
        CXMenu::ResetRegistries();
        app.reset();
        platform::ResetCrtLocale();
        AfxTest::TearDown();
    }
    std::unique_ptr<CPelmarApp> app;
};

} // namespace menutest
