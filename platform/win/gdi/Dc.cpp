/*
 * Creates and deletes device contexts and handles their drawing state, coordinate origins,
 * clipping and scrolling. A call turns its handle into a DeviceContext first and returns its
 * failure value if there is none. The settings live together in the member `s`, which lets SaveDC
 * and RestoreDC copy them as one. Only MM_TEXT is supported, so converting between logical and
 * device units is a plain shift by DeviceOffset. The clip region is optional and kept in device
 * units; without one, the DC's extent is the limit.
 */
#include "platform/win/gdi/Dc.h"

#include <QPainter>
#include <string_view>

#include "platform/win/gdi/DeviceContext.h"
#include "platform/win/gdi/Region.h"
#include "platform/win/sys/SystemMetrics.h"

using namespace platform::gdi;

namespace {

// Right and bottom are exclusive, as in RECT. An empty or inverted rectangle becomes a null QRect,
// which adds nothing to a region.
QRect LogicalRect(const DeviceContext& dc, int l, int t, int r, int b) {
    QPoint o = dc.DeviceOffset();
    return r > l && b > t ? QRect(l + o.x(), t + o.y(), r - l, b - t) : QRect();
}

int KindOf(const QRegion& r) {
    if (r.isEmpty())
        return NULLREGION;
    return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Reports the clip as cut to the DC's extent, so a clip lying wholly outside gives NULLREGION
// although the stored region isn't empty. The stored clip itself is not changed.
int ClipKind(DeviceContext& dc) {
    QRegion r = dc.DeviceExtent();
    if (dc.s.clip)
        r &= *dc.s.clip;
    return KindOf(r);
}

// Gives the region that combining calls start from. With no clip set that is the extent, so after
// the first combination the DC has an explicit clip.
QRegion CurrentClip(DeviceContext& dc) {
    return dc.s.clip ? *dc.s.clip : dc.DeviceExtent();
}

HDC NewDc(DeviceContext::Type type) {
    return Register<DeviceContext, HDC>(std::make_shared<DeviceContext>(type));
}

// Runs f on the DC, or returns fail for a bad handle. The shared pointer keeps the DC alive while
// f runs. T comes from the fail value alone, which is why the colour functions cast theirs to
// COLORREF.
template <typename T, typename F> T WithDc(HDC hdc, T fail, F f) {
    std::shared_ptr<DeviceContext> dc = FindDc(hdc);
    return dc ? f(*dc) : fail;
}

// The old point is stored before the slot changes, so the offset calls also report the origin from
// before the move.
BOOL SetPoint(QPoint& slot, int x, int y, LPPOINT old) {
    if (old)
        *old = POINT{slot.x(), slot.y()};
    slot = QPoint(x, y);
    return TRUE;
}

BOOL GetPoint(const QPoint& slot, LPPOINT out) {
    if (!out)
        return FALSE;
    *out = POINT{slot.x(), slot.y()};
    return TRUE;
}

} // namespace

HDC CreateCompatibleDC(HDC hdc) {
    // The given DC is only checked, not copied from: null is accepted, but a bad handle fails.
    if (hdc && !FindDc(hdc))
        return nullptr;
    return NewDc(DeviceContext::Type::Memory);
}

HDC CreateDCW(LPCWSTR pwszDriver, LPCWSTR pwszDevice, LPCWSTR pszPort, const void* pdm) {
    std::u16string_view driver = pwszDriver ? std::u16string_view(pwszDriver) : std::u16string_view();
    std::u16string_view device = pwszDevice ? std::u16string_view(pwszDevice) : std::u16string_view();
    auto isDisplay = [](std::u16string_view s) {
        return s == u"DISPLAY" || s == u"display" || s == u"\\\\.\\DISPLAY1";
    };
    // Accepts a display name as driver, or as device when the driver is null or empty. The
    // comparison is exact, so \"Display\" in mixed case is refused. Port and device mode are not
    // used.
    if (!isDisplay(driver) && !(driver.empty() && isDisplay(device)))
        return nullptr;
    return NewDc(DeviceContext::Type::Display);
}

HDC CreateICW(LPCWSTR pszDriver, LPCWSTR pszDevice, LPCWSTR pszPort, const void* pdm) {
    return CreateDCW(pszDriver, pszDevice, pszPort, pdm);
}

BOOL DeleteDC(HDC hdc) {
    if (!FindDc(hdc))
        return FALSE;
    ObjectTable::Instance().Remove(HandleValue(hdc));
    return TRUE;
}

int SaveDC(HDC hdc) {
    return WithDc(hdc, 0, [](DeviceContext& dc) {
        // The pushed copy takes its own hold, apart from that of the current state. The result is
        // the new depth, so the first save returns 1 and 0 can stand for failure.
        dc.saved.push_back(dc.s);
        dc.Hold(dc.saved.back());
        return int(dc.saved.size());
    });
}

BOOL RestoreDC(HDC hdc, int nSavedDC) {
    return WithDc(hdc, FALSE, [nSavedDC](DeviceContext& dc) -> BOOL {
        int count = int(dc.saved.size());
        // Positive numbers count levels from 1 and negative ones count back from the newest. With
        // three saved states, both 2 and -2 give index 1, while 0 or anything out of range fails
        // with the state untouched.
        int index = nSavedDC < 0 ? count + nSavedDC : nSavedDC - 1;
        if (nSavedDC == 0 || index < 0 || index >= count)
            return FALSE;
        // Holds must balance. The current state gives up its hold, the restored entry's hold
        // passes to dc.s with the copy, and the newer entries release theirs before being dropped.
        // Releasing the restored entry too would drop a hold that is still in use.
        dc.Release(dc.s);
        dc.s = dc.saved[size_t(index)];
        for (int i = index + 1; i < count; ++i)
            dc.Release(dc.saved[size_t(i)]);
        // The restored level goes as well: restoring level 2 of 3 leaves one saved state.
        dc.saved.resize(size_t(index));
        return TRUE;
    });
}

int GetDeviceCaps(HDC hdc, int index) {
    std::shared_ptr<DeviceContext> dc = FindDc(hdc);
    if (!dc)
        return 0;
    int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
    switch (index) {
    case DRIVERVERSION:
        return 0x4000;
    case TECHNOLOGY:
        return DT_RASDISPLAY;
    case HORZSIZE:
        // Millimetres at the 96 pixels per inch reported below, with 25.4 / 96 written in whole
        // numbers: 1920 pixels give 508.
        return int(cx * 254 / 960);
    case VERTSIZE:
        return int(cy * 254 / 960);
    case HORZRES:
    case DESKTOPHORZRES:
        return cx;
    case VERTRES:
    case DESKTOPVERTRES:
        return cy;
    case BITSPIXEL:
        return 32;
    case PLANES:
        return 1;
    case NUMBRUSHES:
    case NUMPENS:
    case NUMCOLORS:
        return -1;
    case NUMFONTS:
        return 0;
    case CURVECAPS:
        return 0xFF;
    case LINECAPS:
        return 0xFE;
    case POLYGONALCAPS:
        return 0xFF;
    case TEXTCAPS:
        return 0x7E07;
    case CLIPCAPS:
        return 1;
    case RASTERCAPS:
        return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
    case ASPECTX:
    case ASPECTY:
        return 36;
    case ASPECTXY:
        // The diagonal of the 36 by 36 aspect above, 50.9 rounded up.
        return 51;
    case LOGPIXELSX:
    case LOGPIXELSY:
        return 96;
    case SIZEPALETTE:
    case NUMRESERVED:
        return 0;
    case COLORRES:
        return 24;
    case VREFRESH:
        return 60;
    case BLTALIGNMENT:
        return 0;
    case SHADEBLENDCAPS:
        return SB_PIXEL_ALPHA | SB_CONST_ALPHA;
    default:
        return 0;
    }
}

int SetMapMode(HDC hdc, int iMode) {
    // Any mode but MM_TEXT fails with 0, which is what allows the coordinate code to do without
    // scaling.
    return WithDc(hdc, 0, [iMode](DeviceContext&) { return iMode == MM_TEXT ? MM_TEXT : 0; });
}

int GetMapMode(HDC hdc) {
    return WithDc(hdc, 0, [](DeviceContext&) { return MM_TEXT; });
}

BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
    return WithDc(hdc, FALSE, [&](DeviceContext& dc) { return SetPoint(dc.s.viewportOrg, x, y, lppt); });
}

BOOL GetViewportOrgEx(HDC hdc, LPPOINT lppoint) {
    return WithDc(hdc, FALSE, [&](DeviceContext& dc) { return GetPoint(dc.s.viewportOrg, lppoint); });
}

BOOL OffsetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
    return WithDc(hdc, FALSE, [&](DeviceContext& dc) {
        QPoint p = dc.s.viewportOrg;
        return SetPoint(dc.s.viewportOrg, p.x() + x, p.y() + y, lppt);
    });
}

BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
    return WithDc(hdc, FALSE, [&](DeviceContext& dc) { return SetPoint(dc.s.windowOrg, x, y, lppt); });
}

BOOL GetWindowOrgEx(HDC hdc, LPPOINT lppoint) {
    return WithDc(hdc, FALSE, [&](DeviceContext& dc) { return GetPoint(dc.s.windowOrg, lppoint); });
}

BOOL OffsetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
    return WithDc(hdc, FALSE, [&](DeviceContext& dc) {
        QPoint p = dc.s.windowOrg;
        return SetPoint(dc.s.windowOrg, p.x() + x, p.y() + y, lppt);
    });
}

BOOL LPtoDP(HDC hdc, LPPOINT lppt, int c) {
    return WithDc(hdc, FALSE, [&](DeviceContext& dc) -> BOOL {
        if (!lppt || c < 0)
            return FALSE;
        // The offset is read once and added to each point in place; DPtoLP subtracts the same
        // value, so the two undo each other as long as the origins don't change in between.
        QPoint o = dc.DeviceOffset();
        for (int i = 0; i < c; ++i) {
            lppt[i].x += o.x();
            lppt[i].y += o.y();
        }
        return TRUE;
    });
}

BOOL DPtoLP(HDC hdc, LPPOINT lppt, int c) {
    return WithDc(hdc, FALSE, [&](DeviceContext& dc) -> BOOL {
        if (!lppt || c < 0)
            return FALSE;
        QPoint o = dc.DeviceOffset();
        for (int i = 0; i < c; ++i) {
            lppt[i].x -= o.x();
            lppt[i].y -= o.y();
        }
        return TRUE;
    });
}

BOOL GetDCOrgEx(HDC hdc, LPPOINT lppt) {
    return WithDc(hdc, FALSE, [&](DeviceContext& dc) { return GetPoint(dc.origin, lppt); });
}

COLORREF SetBkColor(HDC hdc, COLORREF color) {
    return WithDc(hdc, COLORREF(0xFFFFFFFF), [&](DeviceContext& dc) {
        COLORREF old = dc.s.bkColor;
        // The top byte is cleared, so a previous colour set here can't look like the failure value
        // 0xFFFFFFFF.
        dc.s.bkColor = color & 0x00FFFFFF;
        return old;
    });
}

COLORREF GetBkColor(HDC hdc) {
    return WithDc(hdc, COLORREF(0xFFFFFFFF), [](DeviceContext& dc) { return dc.s.bkColor; });
}

int SetBkMode(HDC hdc, int mode) {
    return WithDc(hdc, 0, [&](DeviceContext& dc) {
        // An unknown mode returns 0 and leaves the old one in force. The valid modes are not 0, so
        // callers can tell failure from a previous mode.
        if (mode != TRANSPARENT && mode != OPAQUE)
            return 0;
        int old = dc.s.bkMode;
        dc.s.bkMode = mode;
        return old;
    });
}

int GetBkMode(HDC hdc) {
    return WithDc(hdc, 0, [](DeviceContext& dc) { return dc.s.bkMode; });
}

COLORREF SetTextColor(HDC hdc, COLORREF color) {
    return WithDc(hdc, COLORREF(0xFFFFFFFF), [&](DeviceContext& dc) {
        COLORREF old = dc.s.textColor;
        dc.s.textColor = color & 0x00FFFFFF;
        return old;
    });
}

COLORREF GetTextColor(HDC hdc) {
    return WithDc(hdc, COLORREF(0xFFFFFFFF), [](DeviceContext& dc) { return dc.s.textColor; });
}

int SetROP2(HDC hdc, int rop2) {
    return WithDc(hdc, 0, [&](DeviceContext& dc) {
        if (rop2 < R2_BLACK || rop2 > R2_WHITE)
            return 0;
        int old = dc.s.rop2;
        dc.s.rop2 = rop2;
        return old;
    });
}

int GetROP2(HDC hdc) {
    return WithDc(hdc, 0, [](DeviceContext& dc) { return dc.s.rop2; });
}

int SetPolyFillMode(HDC hdc, int mode) {
    return WithDc(hdc, 0, [&](DeviceContext& dc) {
        if (mode != ALTERNATE && mode != WINDING)
            return 0;
        int old = dc.s.polyFillMode;
        dc.s.polyFillMode = mode;
        return old;
    });
}

int GetPolyFillMode(HDC hdc) {
    return WithDc(hdc, 0, [](DeviceContext& dc) { return dc.s.polyFillMode; });
}

int SetStretchBltMode(HDC hdc, int mode) {
    return WithDc(hdc, 0, [&](DeviceContext& dc) {
        if (mode < BLACKONWHITE || mode > HALFTONE)
            return 0;
        int old = dc.s.stretchMode;
        dc.s.stretchMode = mode;
        return old;
    });
}

int GetStretchBltMode(HDC hdc) {
    return WithDc(hdc, 0, [](DeviceContext& dc) { return dc.s.stretchMode; });
}

int SelectClipRgn(HDC hdc, HRGN hrgn) {
    return ExtSelectClipRgn(hdc, hrgn, RGN_COPY);
}

int ExtSelectClipRgn(HDC hdc, HRGN hrgn, int mode) {
    std::shared_ptr<DeviceContext> dc = FindDc(hdc);
    if (!dc)
        return ERROR;
    auto region = Lookup<RegionObject>(hrgn);
    // A null region removes the clip, but only with RGN_COPY; the other modes need a region to
    // combine with. A handle that is not null but unknown is an error and leaves the clip alone.
    if (!hrgn) {
        if (mode != RGN_COPY)
            return ERROR;
        dc->s.clip.reset();
        return ClipKind(*dc);
    }
    if (!region)
        return ERROR;
    const QRegion& r = region->region;
    switch (mode) {
    case RGN_COPY:
        // The region is copied by value, so the caller may change or delete its own afterwards.
        // Region coordinates are device units, so no offset is added here, unlike in
        // IntersectClipRect.
        dc->s.clip = r;
        break;
    case RGN_AND:
        dc->s.clip = CurrentClip(*dc).intersected(r);
        break;
    case RGN_OR:
        dc->s.clip = CurrentClip(*dc).united(r);
        break;
    case RGN_XOR:
        dc->s.clip = CurrentClip(*dc).xored(r);
        break;
    case RGN_DIFF:
        dc->s.clip = CurrentClip(*dc).subtracted(r);
        break;
    default:
        return ERROR;
    }
    return ClipKind(*dc);
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
    std::shared_ptr<DeviceContext> dc = FindDc(hdc);
    if (!dc)
        return ERROR;
    dc->s.clip = CurrentClip(*dc).intersected(LogicalRect(*dc, left, top, right, bottom));
    return ClipKind(*dc);
}

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
    std::shared_ptr<DeviceContext> dc = FindDc(hdc);
    if (!dc)
        return ERROR;
    dc->s.clip = CurrentClip(*dc).subtracted(LogicalRect(*dc, left, top, right, bottom));
    return ClipKind(*dc);
}

int OffsetClipRgn(HDC hdc, int x, int y) {
    std::shared_ptr<DeviceContext> dc = FindDc(hdc);
    if (!dc)
        return ERROR;
    // Without a clip there is nothing to move, and the extent stays where it is. The shift is in
    // device units.
    if (dc->s.clip)
        dc->s.clip->translate(x, y);
    return ClipKind(*dc);
}

int GetClipBox(HDC hdc, LPRECT lprect) {
    std::shared_ptr<DeviceContext> dc = FindDc(hdc);
    if (!dc || !lprect)
        return ERROR;
    QRegion r = dc->DeviceExtent();
    if (dc->s.clip)
        r &= *dc->s.clip;
    // The box goes back to logical units for the caller. Right and bottom are built from width and
    // height because QRect's own right() and bottom() are inclusive, one less than RECT needs.
    QRect box = r.boundingRect().translated(-dc->DeviceOffset());
    *lprect = r.isEmpty() ? RECT{0, 0, 0, 0}
                          : RECT{box.left(), box.top(), box.left() + box.width(), box.top() + box.height()};
    return KindOf(r);
}

int GetClipRgn(HDC hdc, HRGN hrgn) {
    std::shared_ptr<DeviceContext> dc = FindDc(hdc);
    auto region = Lookup<RegionObject>(hrgn);
    if (!dc || !region)
        return -1;
    // 0 means no clip is set and hrgn stays unchanged, 1 means the clip was copied into it, and -1
    // is an error.
    if (!dc->s.clip)
        return 0;
    region->region = *dc->s.clip;
    return 1;
}

BOOL PtVisible(HDC hdc, int x, int y) {
    return WithDc(hdc, FALSE, [&](DeviceContext& dc) -> BOOL {
        QRegion r = dc.DeviceExtent();
        if (dc.s.clip)
            r &= *dc.s.clip;
        // The point is logical and the region is in device units, so the offset is added before
        // the test.
        return r.contains(QPoint(x, y) + dc.DeviceOffset());
    });
}

BOOL RectVisible(HDC hdc, const RECT* lprect) {
    return WithDc(hdc, FALSE, [&](DeviceContext& dc) -> BOOL {
        if (!lprect)
            return FALSE;
        QRegion r = dc.DeviceExtent();
        if (dc.s.clip)
            r &= *dc.s.clip;
        return r.intersects(LogicalRect(dc, lprect->left, lprect->top, lprect->right, lprect->bottom));
    });
}

BOOL ScrollDC(HDC hDC, int dx, int dy, const RECT* lprcScroll, const RECT* lprcClip, HRGN hrgnUpdate,
              LPRECT lprcUpdate) {
    std::shared_ptr<DeviceContext> dc = FindDc(hDC);
    if (!dc)
        return FALSE;
    QRegion reach = dc->DeviceExtent();
    if (dc->s.clip)
        reach &= *dc->s.clip;
    QRegion scroll = lprcScroll ? QRegion(LogicalRect(*dc, lprcScroll->left, lprcScroll->top,
                                                      lprcScroll->right, lprcScroll->bottom))
                                : reach;
    // The clip defaults to the scroll rectangle, and the scroll rectangle to all that is
    // reachable. The area is cut to the reachable part, so nothing outside the DC's clip is moved
    // or reported.
    QRegion clip =
        lprcClip ? QRegion(LogicalRect(*dc, lprcClip->left, lprcClip->top, lprcClip->right, lprcClip->bottom))
                 : scroll;
    QRegion area = clip & reach;
    // Pixels that arrive from inside the scrolled area; everything else in the area needs painting.
    QRegion moved = (scroll & reach).translated(dx, dy) & area;
    QImage* target = dc->Target();
    if (target && !moved.isEmpty() && (dx || dy)) {
        // The source is where the arriving pixels come from: the destination's bounds moved back
        // by the scroll distance, plus the origin to get image coordinates.
        QRect src = moved.boundingRect().translated(-dx, -dy).translated(dc->origin);
        // Source and destination usually overlap, so the pixels are copied out before any are
        // overwritten.
        QImage copy = target->copy(src);
        QPainter p(target);
        // The copy is a bounding rectangle, while the moved region may have gaps; the clip keeps
        // those pixels out. Source mode then replaces pixels instead of blending them.
        p.setClipRegion(moved.translated(dc->origin));
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(src.topLeft() + QPoint(dx, dy), copy);
    }
    // What no pixel moved into has to be repainted. Scrolling a 100-wide area by dx = 10 fills
    // columns 10 to 99 and leaves 0 to 9 as the update region. Without a shift the update is
    // empty.
    QRegion update = dx || dy ? area.subtracted(moved) : QRegion();
    QPoint o = dc->DeviceOffset();
    if (hrgnUpdate) {
        auto region = Lookup<RegionObject>(hrgnUpdate);
        // The update region and its bounds are handed back in logical units, hence the negative
        // offset in both.
        if (region)
            region->region = update.translated(-o);
    }
    if (lprcUpdate) {
        QRect b = update.boundingRect().translated(-o);
        *lprcUpdate = update.isEmpty() ? RECT{0, 0, 0, 0}
                                       : RECT{b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
    }
    return TRUE;
}
