#pragma once
// Regions: platform::Region is the value the window system keeps update and clip regions in (sets
// of pixels, banded rectangles, right and bottom edges excluded); the HRGN functions wrap it as GDI
// objects.

#include <vector>

#include "platform/win/Handles.h"

class QRegion;

// Region kinds (results of CombineRgn, SelectClipRgn, GetRgnBox, ...).
constexpr int ERROR = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;
constexpr int RGN_ERROR = ERROR;

// Combine modes.
constexpr int RGN_AND = 1;
constexpr int RGN_OR = 2;
constexpr int RGN_XOR = 3;
constexpr int RGN_DIFF = 4;
constexpr int RGN_COPY = 5;

// Polygon fill modes (also SetPolyFillMode).
constexpr int ALTERNATE = 1;
constexpr int WINDING = 2;

namespace platform {

class Region {
public:
    Region();
    explicit Region(const RECT& rect);
    Region(int left, int top, int right, int bottom);
    Region(const Region& other);
    Region(Region&& other) noexcept;
    Region& operator=(const Region& other);
    Region& operator=(Region&& other) noexcept;
    ~Region();

    static Region Ellipse(const RECT& bounds);
    static Region RoundRect(const RECT& bounds, int cornerWidth, int cornerHeight);
    static Region Polygon(const POINT* points, int count, int fillMode);

    bool IsEmpty() const;
    // NULLREGION, SIMPLEREGION (one rectangle) or COMPLEXREGION.
    int Kind() const;
    RECT Bounds() const;
    bool Contains(POINT pt) const;
    bool Intersects(const RECT& rect) const;
    std::vector<RECT> Rects() const;

    Region United(const Region& other) const;
    Region Intersected(const Region& other) const;
    Region Subtracted(const Region& other) const;
    Region Xored(const Region& other) const;
    Region Translated(int dx, int dy) const;
    void Translate(int dx, int dy);

    bool operator==(const Region& other) const;
    bool operator!=(const Region& other) const { return !(*this == other); }

    // For the layer's code that works in Qt terms (needs <QRegion>).
    const QRegion& Qt() const;
    static Region FromQt(const QRegion& region);

private:
    QRegion& q();
    alignas(void*) unsigned char m_storage[sizeof(void*)];
};

// The region behind a handle (false for a handle that is not a live region).
bool RegionFromHandle(HRGN hrgn, Region& out);
// Replaces the contents of a live region handle.
bool SetRegionOfHandle(HRGN hrgn, const Region& region);
HRGN CreateRgnFromRegion(const Region& region);

} // namespace platform

HRGN CreateRectRgn(int x1, int y1, int x2, int y2);
HRGN CreateRectRgnIndirect(const RECT* lprect);
HRGN CreateEllipticRgn(int x1, int y1, int x2, int y2);
HRGN CreateEllipticRgnIndirect(const RECT* lprect);
HRGN CreateRoundRectRgn(int x1, int y1, int x2, int y2, int w, int h);
HRGN CreatePolygonRgn(const POINT* pptl, int cPoint, int iMode);
BOOL SetRectRgn(HRGN hrgn, int left, int top, int right, int bottom);
// The destination must exist already; it may be one of the sources.
int CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode);
int OffsetRgn(HRGN hrgn, int x, int y);
BOOL PtInRegion(HRGN hrgn, int x, int y);
BOOL RectInRegion(HRGN hrgn, const RECT* lprect);
BOOL EqualRgn(HRGN hrgn1, HRGN hrgn2);
int GetRgnBox(HRGN hrgn, LPRECT lprc);
