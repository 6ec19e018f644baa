/*
 * Works out which pixels a thin line covers and which of them a dashed or dotted pen draws.
 */
#include "platform/win/gdi/Raster.h"

#include <cstdlib>

#include "platform/win/gdi/Pen.h"

namespace platform::gdi {

void LinePixels(QPoint a, QPoint b, std::vector<QPoint>& out) {
    int x = a.x(), y = a.y();
    int dx = std::abs(b.x() - x), dy = -std::abs(b.y() - y);
    int sx = x < b.x() ? 1 : -1, sy = y < b.y() ? 1 : -1;
    // Bresenham's algorithm: err decides whether x, y or both step next. From (0,0) to (3,1) err
    // starts at 2 and the pixels are (0,0), (1,0), (2,1). Pixels are appended to out, and equal
    // end points add none.
    int err = dx + dy;
    while (x != b.x() || y != b.y()) {
        out.emplace_back(x, y);
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

bool PenPatternOn(UINT style, int n) {
    // On and off runs of GDI's cosmetic styles, starting with "on".
    static constexpr int kDash[] = {18, 6};
    static constexpr int kDot[] = {3, 3};
    static constexpr int kDashDot[] = {9, 6, 3, 6};
    static constexpr int kDashDotDot[] = {9, 3, 3, 3, 3, 3};
    const int* runs = nullptr;
    int count = 0, period = 0;
    switch (style & PS_STYLE_MASK) {
    case PS_DASH:
        runs = kDash, count = 2, period = 24;
        break;
    case PS_DOT:
        runs = kDot, count = 2, period = 6;
        break;
    case PS_DASHDOT:
        runs = kDashDot, count = 4, period = 24;
        break;
    case PS_DASHDOTDOT:
        runs = kDashDotDot, count = 6, period = 24;
        break;
    case PS_ALTERNATE:
        return n % 2 == 0;
    default:
        return true;
    }
    // Walks the runs until pos falls inside one; even runs are on. For PS_DASHDOT and n = 40, pos
    // goes 16, 7, 1 and lands in the third run, so the pixel is drawn.
    int pos = n % period;
    for (int i = 0; i < count; ++i) {
        if (pos < runs[i])
            return i % 2 == 0;
        pos -= runs[i];
    }
    return true;
}

} // namespace platform::gdi
