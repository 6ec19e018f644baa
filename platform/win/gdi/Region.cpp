/*
 * Implements regions twice over the same QRegion arithmetic: as the value class platform::Region
 * and as the Win32 functions that work on HRGN handles. The class keeps its QRegion in raw storage
 * and manages its lifetime by hand, while each handle leads through the ObjectTable to a
 * RegionObject. Ellipses and rounded rectangles are built row by row by helpers that both sides
 * share. RegionFromHandle, SetRegionOfHandle and CreateRgnFromRegion copy between the two forms.
 * Right and bottom edges are exclusive throughout.
 */
#include "platform/win/gdi/Region.h"

#include <QPainterPath>
#include <QPolygon>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "platform/win/gdi/Objects.h"

using platform::Region;
using namespace platform::gdi;

// The constructors place a QRegion into m_storage, so the build must stop if a QRegion ever needs
// more than one pointer's size or alignment.
static_assert(sizeof(QRegion) == sizeof(void*), "Region keeps a QRegion in place");
static_assert(alignof(QRegion) <= alignof(void*), "Region keeps a QRegion in place");

namespace {

// Puts the corners in order, so callers may give them either way round: (10, 0, 4, 5) covers x 4
// to 9 and y 0 to 4.
QRect ToQRect(int l, int t, int r, int b) {
    if (r < l)
        std::swap(l, r);
    if (b < t)
        std::swap(t, b);
    return QRect(l, t, r - l, b - t);
}

// The region class takes rectangles as they are: right <= left is empty.
QRect Exact(int l, int t, int r, int b) {
    return r > l && b > t ? QRect(l, t, r - l, b - t) : QRect();
}

int KindOf(const QRegion& r) {
    if (r.isEmpty())
        return NULLREGION;
    // A shape that needs two or more rectangles, such as an L, is complex.
    return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

QRegion EllipseRegion(QRect box) {
    if (box.isEmpty())
        return QRegion();
    // One pixel row at a time, so the region has the shape GDI gives (no polygon approximation).
    QRegion out;
    double a = box.width() / 2.0, b = box.height() / 2.0;
    double cx = box.left() + a, cy = box.top() + b;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        // Each row is measured at its pixel centre, hence the 0.5. In a 4 by 4 box at the origin,
        // row 0 has dy = -0.75 and half = 1.32, so it covers x 1 and 2; row 1 has half = 1.94 and
        // covers x 0 to 3.
        double dy = (y + 0.5 - cy) / b;
        double rem = 1.0 - dy * dy;
        if (rem <= 0)
            continue;
        double half = a * std::sqrt(rem);
        int x0 = int(std::lround(cx - half)), x1 = int(std::lround(cx + half));
        if (x1 > x0)
            out += QRect(x0, y, x1 - x0, 1);
    }
    return out;
}

QRegion RoundRectRegion(QRect box, int w, int h) {
    if (box.isEmpty())
        return QRegion();
    // w and h are the full width and height of the corner ellipse. Their sign is dropped and they
    // can't exceed the box; below 2 there is nothing to round and the plain box is returned.
    w = std::clamp(std::abs(w), 0, box.width());
    h = std::clamp(std::abs(h), 0, box.height());
    if (w < 2 || h < 2)
        return QRegion(box);
    QRegion out;
    double a = w / 2.0, b = h / 2.0;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        int inset = 0;
        double fromTop = y + 0.5 - box.top(), fromBottom = box.bottom() + 0.5 - y;
        // The distance to the nearer edge treats top and bottom corners alike. With 4 by 4
        // corners, the outermost row has d = 0.5 and an inset of 1, the next has d = 1.5 and an
        // inset of 0. Rows further in than b keep the full width.
        double d = std::min(fromTop, fromBottom);
        if (d < b) {
            double dy = (b - d) / b;
            double rem = std::max(0.0, 1.0 - dy * dy);
            inset = int(std::lround(a - a * std::sqrt(rem)));
        }
        if (box.width() - 2 * inset > 0)
            out += QRect(box.left() + inset, y, box.width() - 2 * inset, 1);
    }
    return out;
}

std::shared_ptr<RegionObject> FindRegion(HRGN h) {
    return Lookup<RegionObject>(h);
}

HRGN NewRegion(const QRegion& r) {
    auto o = std::make_shared<RegionObject>();
    o->region = r;
    return Register<RegionObject, HRGN>(o);
}

} // namespace

namespace platform {

Region::Region() {
    // Even an empty Region holds a live QRegion, because the accessors and the destructor count on
    // one being there.
    new (m_storage) QRegion();
}
Region::Region(const RECT& rect) {
    new (m_storage) QRegion(Exact(rect.left, rect.top, rect.right, rect.bottom));
}
Region::Region(int left, int top, int right, int bottom) {
    new (m_storage) QRegion(Exact(left, top, right, bottom));
}
Region::Region(const Region& other) {
    new (m_storage) QRegion(other.Qt());
}
Region::Region(Region&& other) noexcept {
    // The source still holds a live QRegion afterwards, which its own destructor ends.
    new (m_storage) QRegion(std::move(other.q()));
}
Region& Region::operator=(const Region& other) {
    q() = other.Qt();
    return *this;
}
Region& Region::operator=(Region&& other) noexcept {
    // The swap leaves the old value in other, to be released with it, and makes a move onto itself
    // harmless.
    q().swap(other.q());
    return *this;
}
Region::~Region() {
    // Objects made by placement new aren't destroyed automatically, so the QRegion's data would
    // leak without this call.
    q().~QRegion();
}

QRegion& Region::q() {
    // Launder is needed to reach the QRegion that placement new created inside the raw storage.
    return *std::launder(reinterpret_cast<QRegion*>(m_storage));
}
const QRegion& Region::Qt() const {
    return *std::launder(reinterpret_cast<const QRegion*>(m_storage));
}

Region Region::FromQt(const QRegion& region) {
    Region r;
    r.q() = region;
    return r;
}

Region Region::Ellipse(const RECT& b) {
    return FromQt(EllipseRegion(ToQRect(b.left, b.top, b.right, b.bottom)));
}
Region Region::RoundRect(const RECT& b, int w, int h) {
    return FromQt(RoundRectRegion(ToQRect(b.left, b.top, b.right, b.bottom), w, h));
}
// Null or fewer than three points gives an empty region. Each fillMode other than WINDING counts
// as odd-even.
Region Region::Polygon(const POINT* points, int count, int fillMode) {
    if (!points || count < 3)
        return Region();
    QPolygon poly;
    for (int i = 0; i < count; ++i)
        poly << QPoint(points[i].x, points[i].y);
    // QRegion takes the pixels whose centres lie inside, right and bottom edges excluded.
    return FromQt(QRegion(poly, fillMode == WINDING ? ::Qt::WindingFill : ::Qt::OddEvenFill));
}

bool Region::IsEmpty() const {
    return Qt().isEmpty();
}
int Region::Kind() const {
    return KindOf(Qt());
}
RECT Region::Bounds() const {
    QRect b = Qt().boundingRect();
    if (b.isEmpty())
        return RECT{0, 0, 0, 0};
    // QRect::right() is the last pixel inside, while a RECT's right edge lies one past it, so the
    // edges come from width and height: three pixels starting at x = 2 give left 2, right 5.
    // Rects() converts the same way.
    return RECT{b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
}
bool Region::Contains(POINT pt) const {
    return Qt().contains(QPoint(pt.x, pt.y));
}
bool Region::Intersects(const RECT& rect) const {
    // An inverted or empty rect becomes a null QRect and meets nothing. RectInRegion differs: it
    // puts the corners in order first.
    return Qt().intersects(Exact(rect.left, rect.top, rect.right, rect.bottom));
}
std::vector<RECT> Region::Rects() const {
    std::vector<RECT> out;
    for (const QRect& r : Qt())
        out.push_back(RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
    return out;
}
Region Region::United(const Region& other) const {
    return FromQt(Qt().united(other.Qt()));
}
Region Region::Intersected(const Region& other) const {
    return FromQt(Qt().intersected(other.Qt()));
}
Region Region::Subtracted(const Region& other) const {
    return FromQt(Qt().subtracted(other.Qt()));
}
Region Region::Xored(const Region& other) const {
    return FromQt(Qt().xored(other.Qt()));
}
Region Region::Translated(int dx, int dy) const {
    return FromQt(Qt().translated(dx, dy));
}
void Region::Translate(int dx, int dy) {
    q().translate(dx, dy);
}
bool Region::operator==(const Region& other) const {
    return Qt() == other.Qt();
}

// Hands out a copy, so later changes to the handle's region don't show in out. When the handle
// isn't a region, out stays as it was.
bool RegionFromHandle(HRGN hrgn, Region& out) {
    auto o = FindRegion(hrgn);
    if (!o)
        return false;
    out = Region::FromQt(o->region);
    return true;
}

bool SetRegionOfHandle(HRGN hrgn, const Region& region) {
    auto o = FindRegion(hrgn);
    if (!o)
        return false;
    // Replaces the contents under the same handle, so whoever holds the handle sees the new shape.
    o->region = region.Qt();
    return true;
}

HRGN CreateRgnFromRegion(const Region& region) {
    // Each call registers a new object, which stays in the table until its handle is removed.
    return NewRegion(region.Qt());
}

} // namespace platform

HRGN CreateRectRgn(int x1, int y1, int x2, int y2) {
    return NewRegion(QRegion(ToQRect(x1, y1, x2, y2)));
}

HRGN CreateRectRgnIndirect(const RECT* lprect) {
    return lprect ? CreateRectRgn(lprect->left, lprect->top, lprect->right, lprect->bottom) : nullptr;
}

HRGN CreateEllipticRgn(int x1, int y1, int x2, int y2) {
    return NewRegion(EllipseRegion(ToQRect(x1, y1, x2, y2)));
}

HRGN CreateEllipticRgnIndirect(const RECT* lprect) {
    return lprect ? CreateEllipticRgn(lprect->left, lprect->top, lprect->right, lprect->bottom) : nullptr;
}

HRGN CreateRoundRectRgn(int x1, int y1, int x2, int y2, int w, int h) {
    return NewRegion(RoundRectRegion(ToQRect(x1, y1, x2, y2), w, h));
}

HRGN CreatePolygonRgn(const POINT* pptl, int cPoint, int iMode) {
    if (!pptl || cPoint < 0 || (iMode != ALTERNATE && iMode != WINDING))
        return nullptr;
    // A count of 0, 1 or 2 isn't an error here: it gives a valid handle to an empty region, unlike
    // null points or an unknown mode.
    return NewRegion(Region::Polygon(pptl, cPoint, iMode).Qt());
}

BOOL SetRectRgn(HRGN hrgn, int left, int top, int right, int bottom) {
    auto o = FindRegion(hrgn);
    if (!o)
        return FALSE;
    o->region = QRegion(ToQRect(left, top, right, bottom));
    return TRUE;
}

// The destination must already exist and may also be one of the sources, since each result is
// complete before it is assigned. On ERROR the destination is unchanged.
int CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode) {
    auto dst = FindRegion(hrgnDst);
    auto a = FindRegion(hrgnSrc1);
    if (!dst || !a)
        return ERROR;
    // Handled before hrgnSrc2 is looked up, because a copy needs no second source and callers may
    // pass null for it.
    if (iMode == RGN_COPY) {
        dst->region = a->region;
        return KindOf(dst->region);
    }
    auto b = FindRegion(hrgnSrc2);
    if (!b)
        return ERROR;
    switch (iMode) {
    case RGN_AND:
        dst->region = a->region.intersected(b->region);
        break;
    case RGN_OR:
        dst->region = a->region.united(b->region);
        break;
    case RGN_XOR:
        dst->region = a->region.xored(b->region);
        break;
    case RGN_DIFF:
        // Order matters here: the second source is cut out of the first.
        dst->region = a->region.subtracted(b->region);
        break;
    default:
        return ERROR;
    }
    return KindOf(dst->region);
}

int OffsetRgn(HRGN hrgn, int x, int y) {
    auto o = FindRegion(hrgn);
    if (!o)
        return ERROR;
    // Moves the region itself, so the offsets of repeated calls add up.
    o->region.translate(x, y);
    return KindOf(o->region);
}

BOOL PtInRegion(HRGN hrgn, int x, int y) {
    auto o = FindRegion(hrgn);
    return o && o->region.contains(QPoint(x, y));
}

BOOL RectInRegion(HRGN hrgn, const RECT* lprect) {
    auto o = FindRegion(hrgn);
    if (!o || !lprect)
        return FALSE;
    return o->region.intersects(ToQRect(lprect->left, lprect->top, lprect->right, lprect->bottom));
}

// Compares the area covered, not the handles, so two separate objects can be equal. ERROR is 0 in
// Win32, so a bad handle reads as not equal.
BOOL EqualRgn(HRGN hrgn1, HRGN hrgn2) {
    auto a = FindRegion(hrgn1), b = FindRegion(hrgn2);
    if (!a || !b)
        return ERROR;
    return a->region == b->region;
}

int GetRgnBox(HRGN hrgn, LPRECT lprc) {
    auto o = FindRegion(hrgn);
    if (!o || !lprc)
        return ERROR;
    *lprc = Region::FromQt(o->region).Bounds();
    // An empty region gives NULLREGION and a rectangle of zeros; on ERROR the caller's rectangle
    // isn't written.
    return KindOf(o->region);
}
