/*
 * Implements a scroll bar as a window of its own, with a BarState per window handle. Mouse and
 * keyboard input becomes WM_HSCROLL or WM_VSCROLL messages to the parent; the bar does not move
 * its own position, so the parent must answer with SBM_SETPOS or SBM_SETSCROLLINFO. Painting, hit
 * testing and dragging take their geometry from LayoutOf, which keeps what is drawn and what is
 * clicked in agreement. Changes of range, page and position go through SetInfo, which brings the
 * values back into bounds. State exists from WM_NCCREATE to WM_NCDESTROY.
 */
#include <algorithm>

#include "platform/win/WinApi.h"
#include "platform/win/controls/CommonControls.h"
#include "platform/win/controls/ControlPaint.h"
#include "platform/win/controls/ControlSupport.h"

namespace platform::controls {
namespace {

// Named by place along the bar: Arrow1 and Page1 are above or left of the thumb, Arrow2 and Page2
// below or right of it.
enum class Part { None, Arrow1, Page1, Thumb, Page2, Arrow2 };

struct BarState {
    int min = 0;
    int max = 100;
    UINT page = 0;
    int pos = 0;
    // The position under a dragged thumb. It is kept apart from pos because pos changes only when
    // the parent sets it.
    int trackPos = 0;
    UINT disabledArrows = 0; // ESB_DISABLE_*
    Part pressed = Part::None;
    int grabOffset = 0; // where in the thumb the mouse took it
};

StateTable<BarState>& States() {
    static StateTable<BarState> t;
    return t;
}

bool Vertical(HWND h) {
    return (StyleOf(h) & SBS_VERT) != 0;
}

// The last position that still shows a full page. Range 0 to 100 with page 11 gives 90; page 0 or
// 1 gives 100.
int MaxPos(const BarState& s) {
    return std::max(s.min, s.max - std::max(static_cast<int>(s.page) - 1, 0));
}

// Lengths along the bar: the arrows at both ends and the thumb between them.
struct Layout {
    int length = 0;
    int arrow = 0;
    int thumbStart = 0;
    int thumbLength = 0; // 0 when there is no thumb
};

// Example: length 200, breadth 16, range 0 to 99, page 25, pos 30. The arrows take 16 each,
// leaving a track of 168; the thumb is 168 * 25 / 100 = 42 long. MaxPos is 75, so it starts at 16
// + 126 * 30 / 75 = 66, rounded down.
Layout LayoutOf(HWND h, const BarState& s) {
    RECT rc{};
    GetClientRect(h, &rc);
    Layout l;
    const bool vertical = Vertical(h);
    l.length = vertical ? rc.bottom : rc.right;
    const int breadth = vertical ? rc.right : rc.bottom;
    l.arrow = std::min(breadth, l.length / 2);
    const int track = l.length - 2 * l.arrow;
    // Widened before subtracting, since a range that covers most of int would overflow it.
    const long long range = static_cast<long long>(s.max) - s.min + 1;
    // With nothing to scroll, or a disabled window, the result has arrows but thumbLength 0, which
    // PartAt and Paint take as no thumb.
    if (track <= 0 || range <= 1 || MaxPos(s) <= s.min || !IsWindowEnabled(h)) {
        return l;
    }
    const int minThumb = std::max(6, breadth / 2);
    int thumb = s.page != 0 ? static_cast<int>(track * static_cast<long long>(s.page) / range) : breadth;
    thumb = std::clamp(thumb, minThumb, track);
    // A thumb that fills the track has no room to move, so none is shown.
    if (thumb >= track) {
        return l;
    }
    l.thumbLength = thumb;
    l.thumbStart = l.arrow + static_cast<int>(static_cast<long long>(track - thumb) * (s.pos - s.min) /
                                              (MaxPos(s) - s.min));
    return l;
}

// The arrows are tested first, so they keep working as targets when there is no thumb; the space
// between them is then None.
Part PartAt(HWND h, const BarState& s, POINT pt) {
    const Layout l = LayoutOf(h, s);
    const int at = Vertical(h) ? pt.y : pt.x;
    if (at < l.arrow) {
        return Part::Arrow1;
    }
    if (at >= l.length - l.arrow) {
        return Part::Arrow2;
    }
    if (l.thumbLength == 0) {
        return Part::None;
    }
    if (at < l.thumbStart) {
        return Part::Page1;
    }
    if (at < l.thumbStart + l.thumbLength) {
        return Part::Thumb;
    }
    return Part::Page2;
}

// The inverse of the thumb placement in LayoutOf, rounding down. With 126 pixels of travel and
// positions 0 to 75, an offset of 63 gives 37 and the full 126 gives exactly 75. Dragging past
// either end is clamped.
int PosForThumb(HWND h, const BarState& s, int thumbStart) {
    const Layout l = LayoutOf(h, s);
    const int track = l.length - 2 * l.arrow - l.thumbLength;
    if (track <= 0) {
        return s.pos;
    }
    const int offset = std::clamp(thumbStart - l.arrow, 0, track);
    return s.min + static_cast<int>(static_cast<long long>(MaxPos(s) - s.min) * offset / track);
}

// Only the low 16 bits of pos fit the message: 70000 arrives as 4464. A parent with longer ranges
// has to ask for SIF_TRACKPOS. The handle in lParam tells this control from the parent's built-in
// bars, which send 0.
void Send(HWND h, int code, int pos = 0) {
    if (HWND parent = GetParent(h)) {
        SendMessage(parent, Vertical(h) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(pos)),
                    reinterpret_cast<LPARAM>(h));
    }
}

void Paint(HWND h, const BarState& s, HDC dc) {
    RECT rc{};
    GetClientRect(h, &rc);
    const bool vertical = Vertical(h);
    const bool enabled = IsWindowEnabled(h) != FALSE;
    const Layout l = LayoutOf(h, s);
    HBRUSH track = ControlColors(h, WM_CTLCOLORSCROLLBAR, dc);
    FillRect(dc, &rc, track != nullptr ? track : GetSysColorBrush(COLOR_SCROLLBAR));
    // Turns a stretch along the bar into a rectangle across its full breadth, so the drawing below
    // needs no separate vertical and horizontal versions.
    auto span = [&](int from, int to) {
        return vertical ? RECT{0, from, rc.right, to} : RECT{from, 0, to, rc.bottom};
    };
    RECT a1 = span(0, l.arrow);
    RECT a2 = span(l.length - l.arrow, l.length);
    const UINT off1 = !enabled || (s.disabledArrows & ESB_DISABLE_LTUP) != 0 ? DFCS_INACTIVE : 0;
    const UINT off2 = !enabled || (s.disabledArrows & ESB_DISABLE_RTDN) != 0 ? DFCS_INACTIVE : 0;
    DrawFrameControl(dc, &a1, DFC_SCROLL,
                     (vertical ? DFCS_SCROLLUP : DFCS_SCROLLLEFT) | DFCS_FLAT | off1 |
                         (s.pressed == Part::Arrow1 ? DFCS_PUSHED : 0));
    DrawFrameControl(dc, &a2, DFC_SCROLL,
                     (vertical ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT) | DFCS_FLAT | off2 |
                         (s.pressed == Part::Arrow2 ? DFCS_PUSHED : 0));
    if (l.thumbLength > 0) {
        int start = l.thumbStart;
        if (s.pressed == Part::Thumb) {
            // A copy with the drag position moves the drawn thumb while the real pos stays as the
            // parent set it.
            BarState shown = s;
            shown.pos = s.trackPos;
            start = LayoutOf(h, shown).thumbStart;
        }
        RECT thumb = span(start, start + l.thumbLength);
        FillRect(dc, &thumb, GetSysColorBrush(COLOR_3DFACE));
        DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT);
    }
}

// Range comes first, then page, then position, because each limit depends on the one before. The
// final clamp runs even without SIF_POS, since a new range or page can strand the old position: 95
// becomes 90 when the range is 0 to 100 and the page turns 11.
int SetInfo(HWND h, BarState& s, const SCROLLINFO& si, bool redraw) {
    if ((si.fMask & SIF_RANGE) != 0) {
        s.min = si.nMin;
        s.max = std::max(si.nMax, si.nMin);
    }
    if ((si.fMask & SIF_PAGE) != 0) {
        s.page = si.nPage;
    }
    const long long span = static_cast<long long>(s.max) - s.min + 1;
    if (static_cast<long long>(s.page) > span) {
        s.page = static_cast<UINT>(span);
    }
    if ((si.fMask & SIF_POS) != 0) {
        s.pos = si.nPos;
    }
    s.pos = std::clamp(s.pos, s.min, MaxPos(s));
    if (redraw) {
        InvalidateRect(h, nullptr, TRUE);
    }
    return s.pos;
}

void OnKey(HWND h, int vk) {
    const bool vertical = Vertical(h);
    switch (vk) {
    case VK_UP:
    case VK_LEFT:
        // True for Up on a vertical bar and Left on a horizontal one; the arrow keys across the
        // bar are ignored.
        if ((vk == VK_UP) == vertical) {
            Send(h, SB_LINEUP);
            Send(h, SB_ENDSCROLL);
        }
        break;
    case VK_DOWN:
    case VK_RIGHT:
        if ((vk == VK_DOWN) == vertical) {
            Send(h, SB_LINEDOWN);
            Send(h, SB_ENDSCROLL);
        }
        break;
    case VK_PRIOR:
        Send(h, SB_PAGEUP);
        Send(h, SB_ENDSCROLL);
        break;
    case VK_NEXT:
        Send(h, SB_PAGEDOWN);
        Send(h, SB_ENDSCROLL);
        break;
    case VK_HOME:
        Send(h, SB_TOP);
        Send(h, SB_ENDSCROLL);
        break;
    case VK_END:
        Send(h, SB_BOTTOM);
        Send(h, SB_ENDSCROLL);
        break;
    default:
        break;
    }
}

} // namespace

LRESULT CALLBACK ScrollBarCtlWndProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto sp = States().Get(h);
    if (!sp) {
        // Messages that arrive before WM_NCCREATE or after the state is erased have nothing to
        // work on and get the default handling.
        if (msg != WM_NCCREATE) {
            return DefWindowProc(h, msg, wParam, lParam);
        }
        sp = States().Create(h);
    }
    BarState& s = *sp;
    switch (msg) {
    case WM_NCDESTROY:
        States().Erase(h);
        return DefWindowProc(h, msg, wParam, lParam);
    case WM_ERASEBKGND:
        // Paint fills the whole client area, so erasing first would only add flicker.
        return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return PaintMessage(h, msg, wParam, [&](HDC dc) { Paint(h, s, dc); });
    case WM_ENABLE:
    case WM_SIZE:
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_GETDLGCODE:
        // Keeps a dialog from using the arrow keys to move the focus to another control.
        return DLGC_WANTARROWS;
    case WM_KEYDOWN:
        OnKey(h, static_cast<int>(wParam));
        return 0;
    case WM_LBUTTONDOWN:
    // Handled like a single press; otherwise every second click of a quick series would be lost.
    case WM_LBUTTONDBLCLK: {
        const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if ((StyleOf(h) & WS_TABSTOP) != 0 && GetFocus() != h) {
            SetFocus(h);
        }
        const Part part = PartAt(h, s, pt);
        if (part == Part::None || (part == Part::Arrow1 && (s.disabledArrows & ESB_DISABLE_LTUP) != 0) ||
            (part == Part::Arrow2 && (s.disabledArrows & ESB_DISABLE_RTDN) != 0)) {
            return 0;
        }
        s.pressed = part;
        SetCapture(h);
        switch (part) {
        case Part::Arrow1:
            Send(h, SB_LINEUP);
            break;
        case Part::Arrow2:
            Send(h, SB_LINEDOWN);
            break;
        case Part::Page1:
            Send(h, SB_PAGEUP);
            break;
        case Part::Page2:
            Send(h, SB_PAGEDOWN);
            break;
        case Part::Thumb:
            // Remembering where the thumb was taken keeps it from jumping its start to the pointer
            // on the first move.
            s.grabOffset = (Vertical(h) ? pt.y : pt.x) - LayoutOf(h, s).thumbStart;
            s.trackPos = s.pos;
            break;
        case Part::None:
            break;
        }
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (s.pressed == Part::Thumb) {
            const int at = Vertical(h) ? GET_Y_LPARAM(lParam) : GET_X_LPARAM(lParam);
            const int pos = PosForThumb(h, s, at - s.grabOffset);
            // Several pixels can map to one position, so the parent hears only of real changes.
            if (pos != s.trackPos) {
                s.trackPos = pos;
                InvalidateRect(h, nullptr, TRUE);
                Send(h, SB_THUMBTRACK, pos);
            }
        }
        return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED: {
        if (s.pressed == Part::None) {
            return 0;
        }
        const Part was = s.pressed;
        // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED straight back into this
        // case; the nested call then returns at the check above and the parent gets a single
        // SB_ENDSCROLL. Losing the capture to another window ends a drag the same way.
        s.pressed = Part::None;
        if (msg == WM_LBUTTONUP && GetCapture() == h) {
            ReleaseCapture();
        }
        if (was == Part::Thumb) {
            Send(h, SB_THUMBPOSITION, s.trackPos);
        }
        Send(h, SB_ENDSCROLL);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    case SBM_SETPOS: {
        const int old = s.pos;
        SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, static_cast<int>(wParam), 0};
        SetInfo(h, s, si, lParam != 0);
        // Returns the position from before the change, unlike SBM_SETSCROLLINFO, which returns the
        // resulting one.
        return old;
    }
    case SBM_GETPOS:
        return s.pos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
        const int old = s.pos;
        SCROLLINFO si{sizeof si, SIF_RANGE, static_cast<int>(wParam), static_cast<int>(lParam), 0, 0, 0};
        SetInfo(h, s, si, msg == SBM_SETRANGEREDRAW);
        return old;
    }
    case SBM_GETRANGE:
        if (auto* lo = reinterpret_cast<int*>(wParam)) {
            *lo = s.min;
        }
        if (auto* hi = reinterpret_cast<int*>(lParam)) {
            *hi = s.max;
        }
        return 0;
    case SBM_ENABLE_ARROWS:
        s.disabledArrows = static_cast<UINT>(wParam) & ESB_DISABLE_BOTH;
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    case SBM_SETSCROLLINFO: {
        const auto* si = reinterpret_cast<const SCROLLINFO*>(lParam);
        return si != nullptr ? SetInfo(h, s, *si, wParam != 0) : s.pos;
    }
    case SBM_GETSCROLLINFO: {
        auto* si = reinterpret_cast<SCROLLINFO*>(lParam);
        if (si == nullptr) {
            return FALSE;
        }
        if ((si->fMask & SIF_RANGE) != 0) {
            si->nMin = s.min;
            si->nMax = s.max;
        }
        if ((si->fMask & SIF_PAGE) != 0) {
            si->nPage = s.page;
        }
        if ((si->fMask & SIF_POS) != 0) {
            si->nPos = s.pos;
        }
        if ((si->fMask & SIF_TRACKPOS) != 0) {
            // Outside a drag trackPos may be left over from an earlier one, so pos is reported
            // instead.
            si->nTrackPos = s.pressed == Part::Thumb ? s.trackPos : s.pos;
        }
        return TRUE;
    }
    default:
        return DefWindowProc(h, msg, wParam, lParam);
    }
}

} // namespace platform::controls
