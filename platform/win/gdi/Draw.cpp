/*
 * Implements the GDI calls that draw lines, shapes, regions and single pixels. Most calls find the
 * DC, open a DcPainter, which already clips and shifts to logical units, and return TRUE without
 * drawing when it is not active. Shapes are filled first through FillWithBrush and then outlined,
 * mostly through StrokePolyline or StrokeCurve, so the outline lies on top; these apply the DC's
 * mix mode. FillRect, FrameRect and the region fills go through PaintWithBrush, which ignores it.
 * SetPixel and GetPixel bypass the painter and do their own shift and clip test.
 */
#include "platform/win/gdi/Draw.h"

#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/win/gdi/Brush.h"
#include "platform/win/gdi/DeviceContext.h"
#include "platform/win/gdi/GdiObject.h"
#include "platform/win/gdi/Pen.h"
#include "platform/win/gdi/Raster.h"

using namespace platform::gdi;

namespace {

bool PenIsNull(const DeviceContext& dc) {
    return !dc.s.pen || dc.s.pen->Style() == PS_NULL;
}
bool BrushIsNull(const DeviceContext& dc) {
    return !dc.s.brush || dc.s.brush->style == BS_NULL;
}

// Corners may come in either order, and right and bottom are exclusive. Normalized(10, 5, 2, 9)
// gives left 2, top 5, width 8, height 4.
QRect Normalized(int l, int t, int r, int b) {
    if (r < l)
        std::swap(l, r);
    if (b < t)
        std::swap(t, b);
    return QRect(l, t, r - l, b - t);
}

// Fills runs of pixels (rows or columns) in one colour with the DC's mix.
class RunPlotter {
public:
    RunPlotter(DcPainter& p, QRgb color) : m_p(p), m_color(color) {}
    // The last run is painted only here, so the plotter must go out of scope before the painter
    // ends.
    ~RunPlotter() { Flush(); }
    void Add(QPoint q) {
        if (m_open) {
            // A single pixel can still grow either way; after that the run keeps its direction.
            // (3, 5), (4, 5), (5, 5) become one 3 x 1 rectangle, and (5, 6) then starts a new run.
            bool single = m_run.width() == 1 && m_run.height() == 1;
            bool rowNext = (single || m_run.height() == 1) && q.y() == m_run.top() &&
                           (q.x() == m_run.left() - 1 || q.x() == m_run.right() + 1);
            bool columnNext = (single || m_run.width() == 1) && q.x() == m_run.left() &&
                              (q.y() == m_run.top() - 1 || q.y() == m_run.bottom() + 1);
            if (rowNext || columnNext) {
                m_run |= QRect(q, QSize(1, 1));
                return;
            }
            Flush();
        }
        m_run = QRect(q, QSize(1, 1));
        m_open = true;
    }
    void Flush() {
        if (m_open)
            m_p->fillRect(m_run, QColor::fromRgb(m_color));
        m_open = false;
    }

private:
    DcPainter& m_p;
    QRgb m_color;
    QRect m_run;
    bool m_open = false;
};

// A one-pixel pen along the pixels given, styled with GDI's patterns; gaps take the background
// colour in OPAQUE mode.
void PlotCosmetic(DcPainter& p, DeviceContext& dc, const std::vector<QPoint>& pixels) {
    const PenObject& pen = *dc.s.pen;
    UINT style = pen.Style();
    bool styled = (style >= PS_DASH && style <= PS_DASHDOTDOT) || style == PS_ALTERNATE;
    QRgb on = dc.Color(dc.PenColor()), off = dc.Color(dc.s.bkColor);
    QRgb forced = on;
    if (!p.SetMix(dc.s.rop2, forced))
        return;
    if (forced != on)
        on = off = forced;
    if (!styled) {
        RunPlotter plot(p, on);
        for (const QPoint& q : pixels)
            plot.Add(q);
        return;
    }
    bool gaps = dc.s.bkMode == OPAQUE;
    RunPlotter plotOn(p, on), plotOff(p, off);
    for (size_t i = 0; i < pixels.size(); ++i) {
        // The index runs over the whole list, so the pattern carries on round corners instead of
        // starting again at each vertex.
        if (PenPatternOn(style, int(i)))
            plotOn.Add(pixels[i]);
        else if (gaps)
            plotOff.Add(pixels[i]);
    }
}

QPen WidePen(const DeviceContext& dc, QRgb color) {
    const PenObject& pen = *dc.s.pen;
    QPen q(QColor::fromRgb(color));
    q.setWidth(std::max(1, pen.width));
    Qt::PenCapStyle cap = Qt::RoundCap;
    Qt::PenJoinStyle join = Qt::RoundJoin;
    if (pen.extended) {
        UINT c = pen.style & PS_ENDCAP_MASK, j = pen.style & PS_JOIN_MASK;
        cap = c == PS_ENDCAP_SQUARE ? Qt::SquareCap : c == PS_ENDCAP_FLAT ? Qt::FlatCap : Qt::RoundCap;
        join = j == PS_JOIN_BEVEL ? Qt::BevelJoin : j == PS_JOIN_MITER ? Qt::MiterJoin : Qt::RoundJoin;
    }
    q.setCapStyle(cap);
    q.setJoinStyle(join);
    return q;
}

// Pixel 3 covers 3 to 4, so its centre is 3.5. A stroke of width 3 through it spans 2 to 5 and
// fills pixels 2, 3 and 4.
QPointF Centre(QPoint p) {
    return QPointF(p.x() + 0.5, p.y() + 0.5);
}

// Outlines a polyline with the pen: closed figures include every vertex, open ones leave out the
// last pixel.
void StrokePolyline(DcPainter& p, DeviceContext& dc, const std::vector<QPoint>& pts, bool closed) {
    if (PenIsNull(dc) || pts.empty())
        return;
    if (dc.s.pen->width <= 1) {
        std::vector<QPoint> pixels;
        for (size_t i = 0; i + 1 < pts.size(); ++i)
            LinePixels(pts[i], pts[i + 1], pixels);
        if (closed) {
            if (pts.size() > 1)
                LinePixels(pts.back(), pts.front(), pixels);
            // When the segments yield no pixels, a closed figure still shows as one dot at its
            // first point.
            if (pixels.empty())
                pixels.push_back(pts.front());
        }
        PlotCosmetic(p, dc, pixels);
        return;
    }
    QRgb color = dc.Color(dc.PenColor());
    if (!p.SetMix(dc.s.rop2, color))
        return;
    QPainterPath path(Centre(pts.front()));
    for (size_t i = 1; i < pts.size(); ++i)
        path.lineTo(Centre(pts[i]));
    if (closed)
        path.closeSubpath();
    p->strokePath(path, WidePen(dc, color));
}

// Outlines a curved path with the pen.
void StrokeCurve(DcPainter& p, DeviceContext& dc, const QPainterPath& path) {
    if (PenIsNull(dc))
        return;
    QRgb color = dc.Color(dc.PenColor());
    if (!p.SetMix(dc.s.rop2, color))
        return;
    if (dc.s.pen->width > 1) {
        p->strokePath(path, WidePen(dc, color));
        return;
    }
    QPen q(QColor::fromRgb(color));
    q.setCosmetic(true);
    q.setWidth(1);
    // Dash lengths are in pen widths, which here are pixels: PS_DASH, PS_DASHDOT and PS_DASHDOTDOT
    // each repeat after 24 pixels (9 + 6 + 3 + 6 for PS_DASHDOT).
    switch (dc.s.pen->Style()) {
    case PS_DASH:
        q.setDashPattern({18, 6});
        break;
    case PS_DOT:
        q.setDashPattern({3, 3});
        break;
    case PS_DASHDOT:
        q.setDashPattern({9, 6, 3, 6});
        break;
    case PS_DASHDOTDOT:
        q.setDashPattern({9, 3, 3, 3, 3, 3});
        break;
    case PS_ALTERNATE:
        q.setDashPattern({1, 1});
        break;
    default:
        break;
    }
    p->strokePath(path, q);
}

// Fills with the selected brush and the DC's mix.
void FillWithBrush(DcPainter& p, DeviceContext& dc, const QPainterPath& path) {
    if (BrushIsNull(dc))
        return;
    QBrush brush;
    if (!dc.MakeBrush(*dc.s.brush, brush, dc.s.bkMode == OPAQUE))
        return;
    QRgb color = brush.color().rgba();
    QRgb mixed = color;
    if (!p.SetMix(dc.s.rop2, mixed))
        return;
    if (mixed != color)
        brush = QBrush(QColor::fromRgb(mixed));
    p->fillPath(path, brush);
}

void FillRectWithBrush(DcPainter& p, DeviceContext& dc, const QRect& r) {
    // Rectangle may pass a zero or negative size when the outline leaves no room inside, and
    // nothing is filled then.
    if (r.isEmpty())
        return;
    QPainterPath path;
    path.addRect(r);
    FillWithBrush(p, dc, path);
}

// Needs at least one point; the callers insist on two. Vertices are pixel corners here, not
// centres: a square from 0 to 4 fills pixels 0 to 3, and the outline, drawn through pixel 4,
// covers the far edge.
QPainterPath PolygonPath(const POINT* pts, int n, int fillMode) {
    QPainterPath path;
    path.setFillRule(fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    path.moveTo(pts[0].x, pts[0].y);
    for (int i = 1; i < n; ++i)
        path.lineTo(pts[i].x, pts[i].y);
    path.closeSubpath();
    return path;
}

std::vector<QPoint> ToPoints(const POINT* pts, int n) {
    std::vector<QPoint> out;
    out.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        out.emplace_back(pts[i].x, pts[i].y);
    return out;
}

// Degrees counter-clockwise from the right, as QPainterPath::arcTo expects. Screen y grows
// downwards, hence the minus: a point straight above the centre gives 90.
double AngleOf(QPointF c, int x, int y) {
    return std::atan2(-(y - c.y()), x - c.x()) * 180.0 / std::numbers::pi;
}

enum class ArcKind { Arc, Pie, Chord };

BOOL DrawArc(HDC hdc, int l, int t, int r, int b, int x1, int y1, int x2, int y2, ArcKind kind) {
    auto dc = FindDc(hdc);
    if (!dc)
        return FALSE;
    QRect box = Normalized(l, t, r, b);
    if (box.width() < 2 || box.height() < 2)
        return TRUE;
    DcPainter p(*dc);
    if (!p.Active())
        return TRUE;
    // The curve runs through pixel centres: a box from 0 to 10 gives 0.5 to 9.5, so the outline
    // touches pixels 0 and 9.
    QRectF ellipse(box.left() + 0.5, box.top() + 0.5, box.width() - 1, box.height() - 1);
    QPointF c = ellipse.center();
    double start = AngleOf(c, x1, y1), end = AngleOf(c, x2, y2);
    double sweep = end - start;
    // The arc runs counter-clockwise from start to end. From 90 to 0 the difference is -90, so the
    // sweep is 270; equal angles give 360, the whole ellipse.
    if (sweep <= 0)
        sweep += 360;
    QPainterPath path;
    if (kind == ArcKind::Pie) {
        path.moveTo(c);
        // Starting from the centre, arcTo adds the first radius itself and closeSubpath the
        // second.
        path.arcTo(ellipse, start, sweep);
        path.closeSubpath();
    } else {
        // Without this move arcTo would first draw a line from the path's origin to the arc.
        path.arcMoveTo(ellipse, start);
        path.arcTo(ellipse, start, sweep);
        if (kind == ArcKind::Chord)
            path.closeSubpath();
    }
    if (kind != ArcKind::Arc)
        FillWithBrush(p, *dc, path);
    StrokeCurve(p, *dc, path);
    return TRUE;
}

} // namespace

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT lppt) {
    auto dc = FindDc(hdc);
    if (!dc)
        return FALSE;
    if (lppt)
        *lppt = POINT{dc->s.pos.x(), dc->s.pos.y()};
    dc->s.pos = QPoint(x, y);
    return TRUE;
}

BOOL GetCurrentPositionEx(HDC hdc, LPPOINT lppt) {
    auto dc = FindDc(hdc);
    if (!dc || !lppt)
        return FALSE;
    *lppt = POINT{dc->s.pos.x(), dc->s.pos.y()};
    return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
    auto dc = FindDc(hdc);
    if (!dc)
        return FALSE;
    QPoint from = dc->s.pos, to(x, y);
    // The position moves even when nothing can be drawn. An open thin line leaves out its last
    // pixel, so the next LineTo begins with it and does not paint it twice, which matters for
    // R2_XORPEN.
    dc->s.pos = to;
    DcPainter p(*dc);
    if (p.Active())
        StrokePolyline(p, *dc, {from, to}, false);
    return TRUE;
}

BOOL Polyline(HDC hdc, const POINT* apt, int cpt) {
    auto dc = FindDc(hdc);
    // The current position is neither used nor moved, unlike in PolylineTo.
    if (!dc || !apt || cpt < 2)
        return FALSE;
    DcPainter p(*dc);
    if (p.Active())
        StrokePolyline(p, *dc, ToPoints(apt, cpt), false);
    return TRUE;
}

BOOL PolylineTo(HDC hdc, const POINT* apt, DWORD cpt) {
    auto dc = FindDc(hdc);
    if (!dc || !apt || cpt == 0 || cpt > 0x7FFFFFFF)
        return FALSE;
    // The current position is the first point, so a single point in apt is enough for a line.
    std::vector<QPoint> pts{dc->s.pos};
    for (DWORD i = 0; i < cpt; ++i)
        pts.emplace_back(apt[i].x, apt[i].y);
    dc->s.pos = pts.back();
    DcPainter p(*dc);
    if (p.Active())
        StrokePolyline(p, *dc, pts, false);
    return TRUE;
}

BOOL Polygon(HDC hdc, const POINT* apt, int cpt) {
    auto dc = FindDc(hdc);
    if (!dc || !apt || cpt < 2)
        return FALSE;
    DcPainter p(*dc);
    if (!p.Active())
        return TRUE;
    FillWithBrush(p, *dc, PolygonPath(apt, cpt, dc->s.polyFillMode));
    StrokePolyline(p, *dc, ToPoints(apt, cpt), true);
    return TRUE;
}

BOOL PolyPolygon(HDC hdc, const POINT* apt, const INT* asz, int csz) {
    auto dc = FindDc(hdc);
    if (!dc || !apt || !asz || csz <= 0)
        return FALSE;
    DcPainter p(*dc);
    QPainterPath all;
    // All polygons share one path, so the fill rule works across them: with ALTERNATE a square
    // inside another becomes a hole.
    all.setFillRule(dc->s.polyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    const POINT* at = apt;
    for (int i = 0; i < csz; ++i) {
        // A bad count ends the call before anything is painted.
        if (asz[i] < 2)
            return FALSE;
        all.addPath(PolygonPath(at, asz[i], dc->s.polyFillMode));
        at += asz[i];
    }
    if (!p.Active())
        return TRUE;
    FillWithBrush(p, *dc, all);
    at = apt;
    for (int i = 0; i < csz; ++i) {
        StrokePolyline(p, *dc, ToPoints(at, asz[i]), true);
        at += asz[i];
    }
    return TRUE;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    auto dc = FindDc(hdc);
    if (!dc)
        return FALSE;
    QRect box = Normalized(left, top, right, bottom);
    if (box.isEmpty())
        return TRUE;
    DcPainter p(*dc);
    if (!p.Active())
        return TRUE;
    int l = box.left(), t = box.top(), r = l + box.width(), b = t + box.height();
    if (PenIsNull(*dc)) {
        // Without a pen GDI fills one pixel less to the right and bottom.
        FillRectWithBrush(p, *dc, QRect(l, t, r - l - 1, b - t - 1));
        return TRUE;
    }
    const PenObject& pen = *dc->s.pen;
    int w = std::max(1, pen.width);
    // The outline is centred on the edge pixels. For l = 0, r = 10 and a width of 3, lo and hi are
    // 1: it covers columns -1 to 1 and 8 to 10, and the brush fills 2 to 7.
    int lo = w / 2, hi = w - 1 - lo;
    if (pen.Style() == PS_INSIDEFRAME) {
        // This style keeps the outline within the box, so its width is held to half the smaller
        // side: a width of 5 in a 10 x 6 box becomes 3.
        w = std::min({w, box.width() / 2, box.height() / 2});
        w = std::max(1, w);
        lo = 0, hi = w - 1;
    }
    // The outline runs through the pixels l..r-1, t..b-1; the brush fills inside it.
    int il = l + hi + 1, it = t + hi + 1, ir = r - 1 - hi, ib = b - 1 - hi;
    if (pen.Style() == PS_INSIDEFRAME)
        il = l + w, it = t + w, ir = r - w, ib = b - w;
    FillRectWithBrush(p, *dc, QRect(il, it, ir - il, ib - it));
    if (w == 1) {
        StrokePolyline(p, *dc, {QPoint(l, t), QPoint(r - 1, t), QPoint(r - 1, b - 1), QPoint(l, b - 1)},
                       true);
        return TRUE;
    }
    QRgb color = dc->Color(dc->PenColor());
    if (!p.SetMix(dc->s.rop2, color))
        return TRUE;
    QColor c = QColor::fromRgb(color);
    int ol = pen.Style() == PS_INSIDEFRAME ? l : l - lo, ot = pen.Style() == PS_INSIDEFRAME ? t : t - lo;
    int orr = pen.Style() == PS_INSIDEFRAME ? r : r + hi, ob = pen.Style() == PS_INSIDEFRAME ? b : b + hi;
    // The bands of a region do not overlap, so each outline pixel is painted once, as mixes like
    // R2_XORPEN need. If the inner rectangle is empty, the whole outer one is painted.
    QRegion frame = QRegion(ol, ot, orr - ol, ob - ot).subtracted(QRegion(il, it, ir - il, ib - it));
    for (const QRect& band : frame)
        p->fillRect(band, c);
    return TRUE;
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height) {
    auto dc = FindDc(hdc);
    if (!dc)
        return FALSE;
    QRect box = Normalized(left, top, right, bottom);
    if (box.width() < 2 || box.height() < 2)
        return TRUE;
    DcPainter p(*dc);
    if (!p.Active())
        return TRUE;
    QRectF shape(box.left() + 0.5, box.top() + 0.5, box.width() - 1, box.height() - 1);
    QPainterPath path;
    // width and height are the full size of the corner ellipse, so they are halved into radii.
    // They are capped at the box: 50 in a box 20 wide gives a radius of 10.
    path.addRoundedRect(shape, std::min(std::abs(width), box.width()) / 2.0,
                        std::min(std::abs(height), box.height()) / 2.0);
    FillWithBrush(p, *dc, path);
    StrokeCurve(p, *dc, path);
    return TRUE;
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
    auto dc = FindDc(hdc);
    if (!dc)
        return FALSE;
    QRect box = Normalized(left, top, right, bottom);
    if (box.width() < 2 || box.height() < 2)
        return TRUE;
    DcPainter p(*dc);
    if (!p.Active())
        return TRUE;
    QPainterPath path;
    // Inset by half a pixel as in DrawArc, to keep the outline's last pixel inside right and
    // bottom.
    path.addEllipse(QRectF(box.left() + 0.5, box.top() + 0.5, box.width() - 1, box.height() - 1));
    FillWithBrush(p, *dc, path);
    StrokeCurve(p, *dc, path);
    return TRUE;
}

BOOL Arc(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    return DrawArc(hdc, x1, y1, x2, y2, x3, y3, x4, y4, ArcKind::Arc);
}

BOOL Pie(HDC hdc, int left, int top, int right, int bottom, int xr1, int yr1, int xr2, int yr2) {
    return DrawArc(hdc, left, top, right, bottom, xr1, yr1, xr2, yr2, ArcKind::Pie);
}

BOOL Chord(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    return DrawArc(hdc, x1, y1, x2, y2, x3, y3, x4, y4, ArcKind::Chord);
}

namespace {

// Paints a region (logical units) with a brush, as PATCOPY does: the mix mode plays no part.
BOOL PaintWithBrush(DeviceContext& dc, const QRegion& region, const BrushObject& brushObject) {
    if (brushObject.style == BS_NULL || region.isEmpty())
        return TRUE;
    QBrush brush;
    if (!dc.MakeBrush(brushObject, brush, dc.s.bkMode == OPAQUE))
        return TRUE;
    DcPainter p(dc);
    if (!p.Active())
        return TRUE;
    for (const QRect& r : region)
        p->fillRect(r, brush);
    return TRUE;
}

QRegion FrameOf(const QRegion& region, int w, int h) {
    // A pixel is inner when its neighbours w to the left and right and h above and below are in
    // the region as well. A 10 x 10 square with w = h = 1 has the inner part 1 to 8, leaving a
    // frame of one pixel inside the edge. With w = 0 the left and right sides get no frame.
    QRegion inner = region & region.translated(w, 0) & region.translated(-w, 0) & region.translated(0, h) &
                    region.translated(0, -h);
    return region.subtracted(inner);
}

QRegion RegionOf(HRGN hrgn, bool& ok) {
    auto r = Lookup<RegionObject>(hrgn);
    // Tells an invalid handle from a valid but empty region, since both return an empty QRegion.
    ok = r != nullptr;
    return r ? r->region : QRegion();
}

} // namespace

int FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
    auto dc = FindDc(hDC);
    auto brush = ResolveBrush(hbr);
    if (!dc || !lprc || !brush)
        return FALSE;
    // The corners are not swapped as in Rectangle, so a reversed rectangle is empty: it paints
    // nothing and succeeds.
    QRect r(lprc->left, lprc->top, lprc->right - lprc->left, lprc->bottom - lprc->top);
    return r.isEmpty() ? TRUE : PaintWithBrush(*dc, QRegion(r), *brush);
}

int FrameRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
    auto dc = FindDc(hDC);
    auto brush = ResolveBrush(hbr);
    if (!dc || !lprc || !brush)
        return FALSE;
    QRect r(lprc->left, lprc->top, lprc->right - lprc->left, lprc->bottom - lprc->top);
    if (r.isEmpty())
        return TRUE;
    return PaintWithBrush(*dc, FrameOf(QRegion(r), 1, 1), *brush);
}

BOOL InvertRect(HDC hDC, const RECT* lprc) {
    auto dc = FindDc(hDC);
    if (!dc || !lprc)
        return FALSE;
    QRect r(lprc->left, lprc->top, lprc->right - lprc->left, lprc->bottom - lprc->top);
    if (r.isEmpty())
        return TRUE;
    DcPainter p(*dc);
    if (p.Active()) {
        p->setCompositionMode(QPainter::RasterOp_NotDestination);
        // RasterOp_NotDestination ignores the source, so the colour given here has no effect.
        p->fillRect(r, Qt::white);
    }
    return TRUE;
}

BOOL FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr) {
    auto dc = FindDc(hdc);
    auto brush = ResolveBrush(hbr);
    bool ok = false;
    QRegion region = RegionOf(hrgn, ok);
    if (!dc || !brush || !ok)
        return FALSE;
    return PaintWithBrush(*dc, region, *brush);
}

BOOL FrameRgn(HDC hdc, HRGN hrgn, HBRUSH hbr, int w, int h) {
    auto dc = FindDc(hdc);
    auto brush = ResolveBrush(hbr);
    bool ok = false;
    QRegion region = RegionOf(hrgn, ok);
    if (!dc || !brush || !ok || w < 0 || h < 0)
        return FALSE;
    return PaintWithBrush(*dc, FrameOf(region, w, h), *brush);
}

BOOL InvertRgn(HDC hdc, HRGN hrgn) {
    auto dc = FindDc(hdc);
    bool ok = false;
    QRegion region = RegionOf(hrgn, ok);
    if (!dc || !ok)
        return FALSE;
    DcPainter p(*dc);
    if (p.Active()) {
        p->setCompositionMode(QPainter::RasterOp_NotDestination);
        // Inverting a pixel twice would restore it; the rectangles of a region do not overlap, so
        // that does not happen.
        for (const QRect& r : region)
            p->fillRect(r, Qt::white);
    }
    return TRUE;
}

BOOL PaintRgn(HDC hdc, HRGN hrgn) {
    auto dc = FindDc(hdc);
    if (!dc || !dc->s.brush)
        return FALSE;
    return FillRgn(hdc, hrgn, HandleOf<HBRUSH>(dc->s.brush.get()));
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
    auto dc = FindDc(hdc);
    if (!dc)
        return 0xFFFFFFFF;
    QImage* target = dc->Target();
    // No painter is used, so the shift from logical units to target pixels is done by hand.
    QPoint at = QPoint(x, y) + dc->Offset();
    // Clip lies within the image, so this test also keeps the scan line index in range.
    if (!target || !dc->Clip().contains(at))
        return 0xFFFFFFFF;
    QRgb c = dc->Color(color);
    reinterpret_cast<QRgb*>(target->scanLine(at.y()))[at.x()] = c;
    // Returns the colour stored, which on a mono bitmap can differ from the one asked for.
    return FromRgb(c);
}

BOOL SetPixelV(HDC hdc, int x, int y, COLORREF color) {
    return SetPixel(hdc, x, y, color) != 0xFFFFFFFF;
}

COLORREF GetPixel(HDC hdc, int x, int y) {
    auto dc = FindDc(hdc);
    if (!dc)
        return 0xFFFFFFFF;
    QImage* target = dc->Target();
    QPoint at = QPoint(x, y) + dc->Offset();
    // A pixel outside the clip cannot be read either, although it may exist in the image.
    if (!target || !dc->Clip().contains(at))
        return 0xFFFFFFFF;
    return FromRgb(reinterpret_cast<const QRgb*>(target->constScanLine(at.y()))[at.x()]);
}
