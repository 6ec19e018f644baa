#pragma once
// Small fixtures for the drawing tests: a memory DC over a colour bitmap, pixel reads, and where
// pictures for people go.

#include <string>

#include "platform/win/Handles.h"

namespace gditest {

// A memory DC with a colour bitmap selected, filled with one colour.
class Canvas {
public:
    Canvas(int width, int height, COLORREF fill = RGB(255, 255, 255));
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC dc() const { return m_dc; }
    HBITMAP bitmap() const { return m_bitmap; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    COLORREF At(int x, int y) const;
    void Fill(COLORREF color);
    // The box of every pixel that differs from the colour; empty (all zero) when none does.
    RECT BoundsNot(COLORREF color) const;
    int CountOf(COLORREF color) const;

private:
    class Reader;
    HDC m_dc;
    HBITMAP m_bitmap;
    HGDIOBJ m_old;
    int m_width, m_height;
};

// A folder for pictures that tests leave for a person to look at (created when missing).
std::string PictureFolder();

} // namespace gditest
