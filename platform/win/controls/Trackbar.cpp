// The slider "msctls_trackbar32": a channel with a thumb and tick marks. Keys and clicks move the
// thumb and tell the parent (WM_HSCROLL / WM_VSCROLL) as Windows' slider does; the parent reads the
// position with TBM_GETPOS.

#include <algorithm>

#include "platform/win/WinApi.h"
#include "platform/win/controls/CommonControls.h"
#include "platform/win/controls/ControlSupport.h"
#include "platform/win/controls/TrackbarStyles.h"

namespace platform::controls {
namespace {

constexpr int kMargin = 8;      // channel end to client edge
constexpr int kThumbWidth = 10; // across the channel's direction of travel

// SetPos keeps pos within min and max. pageSet records that the owner chose page with
// TBM_SETPAGESIZE; until then SetRange works it out from the range.
struct TrackbarState {
    int min = 0;
    int max = 100;
    int pos = 0;
    int line = 1;
    int page = 20;
    int freq = 1;
    bool dragging = false;
    bool pageSet = false;
};

StateTable<TrackbarState>& States() {
    static StateTable<TrackbarState> t;
    return t;
}

bool Vertical(HWND h) {
    return (StyleOf(h) & TBS_VERT) != 0;
}

// The channel's extent along the direction of travel.
void Channel(HWND h, int& from, int& to) {
    RECT rc{};
    GetClientRect(h, &rc);
    const int length = Vertical(h) ? rc.bottom : rc.right;
    from = kMargin;
    // The far end is kept at least one pixel past the near one however small the window is, since
    // PosAt divides by their distance.
    to = std::max(from + 1, length - kMargin);
}

// Maps a position to a pixel. In a client area 216 long the channel runs from 8 to 208, so with
// range 0 to 100 position 25 lies at 8 + 200 * 25 / 100 = 58. The product is formed in 64 bits
// because a wide range would overflow an int.
int Offset(HWND h, const TrackbarState& s, int pos) {
    int from = 0, to = 0;
    Channel(h, from, to);
    const int span = s.max - s.min;
    return span <= 0 ? from
                     : from + static_cast<int>(static_cast<long long>(to - from) * (pos - s.min) / span);
}

// The inverse of Offset, rounded to the nearest position by adding half the channel length before
// dividing: with channel 8 to 208 and range 0 to 100, pixel 59 gives (51 * 100 + 100) / 200 = 26.
// Pixels beyond either end are clamped to the range.
int PosAt(HWND h, const TrackbarState& s, int offset) {
    int from = 0, to = 0;
    Channel(h, from, to);
    const int span = s.max - s.min;
    const long long step = static_cast<long long>(offset - from) * span;
    const int pos = s.min + static_cast<int>((step + (to - from) / 2) / (to - from));
    return std::clamp(pos, s.min, s.max);
}

RECT ThumbRect(HWND h, const TrackbarState& s) {
    RECT rc{};
    GetClientRect(h, &rc);
    const int at = Offset(h, s, s.pos);
    if (Vertical(h))
        return RECT{2, at - kThumbWidth / 2, rc.right - 2, at + kThumbWidth / 2 + 1};
    // The right edge is exclusive, so the thumb covers 11 pixels centred on its position: at 58 it
    // runs from 53 to 64. Stopping at 22 leaves room for ticks in a taller window.
    return RECT{at - kThumbWidth / 2, 2, at + kThumbWidth / 2 + 1, std::min<LONG>(rc.bottom - 2, 22)};
}

// Range 0 to 100 with frequency 30 has 99 / 30 = 3 inner ticks, 5 with the ends. Taking one off
// the range keeps the end from being counted twice: frequency 10 gives 9 inner ticks, not 10.
int TickCount(HWND h, const TrackbarState& s) {
    if ((StyleOf(h) & TBS_NOTICKS) != 0 || s.max <= s.min)
        return (StyleOf(h) & TBS_NOTICKS) != 0 ? 0 : 2;
    if ((StyleOf(h) & TBS_AUTOTICKS) == 0)
        return 2;
    // The two ends and every freq-th position between them.
    const int inner = (s.max - s.min - 1) / std::max(1, s.freq);
    return 2 + inner;
}

void Paint(HWND h, const TrackbarState& s, HDC dc) {
    RECT rc{};
    GetClientRect(h, &rc);
    FillRect(dc, &rc, GetSysColorBrush(COLOR_3DFACE));
    int from = 0, to = 0;
    Channel(h, from, to);
    const bool vertical = Vertical(h);
    const RECT thumb = ThumbRect(h, s);
    const int mid = vertical ? (thumb.left + thumb.right) / 2 : (thumb.top + thumb.bottom) / 2;
    RECT channel = vertical ? RECT{mid - 2, from, mid + 2, to + 1} : RECT{from, mid - 2, to + 1, mid + 2};
    FillRect(dc, &channel, GetSysColorBrush(COLOR_WINDOW));
    FrameRect(dc, &channel, GetSysColorBrush(COLOR_3DSHADOW));
    if ((StyleOf(h) & TBS_NOTICKS) == 0 && s.max > s.min) {
        HBRUSH tick = GetSysColorBrush(COLOR_BTNTEXT);
        const int step = (StyleOf(h) & TBS_AUTOTICKS) != 0 ? std::max(1, s.freq) : s.max - s.min;
        // Each step is cut off at max, so the last tick falls on max whatever the frequency and
        // the loop ends there. Without TBS_AUTOTICKS the step is the whole range, which leaves
        // just the two ends.
        for (int p = s.min;; p = std::min(p + step, s.max)) {
            const int at = Offset(h, s, p);
            RECT mark = vertical ? RECT{thumb.right + 1, at, thumb.right + 4, at + 1}
                                 : RECT{at, thumb.bottom + 1, at + 1, thumb.bottom + 4};
            FillRect(dc, &mark, tick);
            if (p == s.max)
                break;
        }
    }
    RECT face = thumb;
    const bool enabled = IsWindowEnabled(h) != FALSE;
    FillRect(dc, &face, GetSysColorBrush(enabled ? COLOR_HIGHLIGHT : COLOR_3DSHADOW));
    FrameRect(dc, &face, GetSysColorBrush(COLOR_3DDKSHADOW));
    if (GetFocus() == h) {
        InflateRect(&rc, -1, -1);
        DrawFocusRect(dc, &rc);
    }
}

void Notify(HWND h, const TrackbarState& s, UINT code) {
    const WPARAM wParam =
        MAKEWPARAM(code, code == TB_THUMBTRACK || code == TB_THUMBPOSITION ? static_cast<WORD>(s.pos) : 0);
    SendMessage(GetParent(h), Vertical(h) ? WM_VSCROLL : WM_HSCROLL, wParam, reinterpret_cast<LPARAM>(h));
}

// Returns whether the position changed, which dragging uses to tell the parent only of real moves.
// The inner max keeps the clamp's bounds in order when min lies above max; pos is then min. The
// parent isn't told from here, so TBM_SETPOS stays silent.
bool SetPos(HWND h, TrackbarState& s, int pos) {
    const int old = s.pos;
    s.pos = std::clamp(pos, s.min, std::max(s.min, s.max));
    if (s.pos != old)
        InvalidateRect(h, nullptr, FALSE);
    return s.pos != old;
}

void SetRange(HWND h, TrackbarState& s, int min, int max) {
    s.min = min;
    s.max = max;
    // A fifth of the range, at least 1: 0 to 100 gives 20, 0 to 3 gives 1.
    if (!s.pageSet)
        s.page = std::max(1, (max - min) / 5);
    SetPos(h, s, s.pos);
    // Needed even if the position held, as its place on the channel depends on the range.
    InvalidateRect(h, nullptr, FALSE);
}

// While the mouse is captured it can be left of or above the client area, so the word is read as
// signed: 0xFFF6 is -10, not 65526.
int Coordinate(HWND h, LPARAM lParam) {
    return Vertical(h) ? static_cast<short>(HIWORD(lParam)) : static_cast<short>(LOWORD(lParam));
}

} // namespace

LRESULT CALLBACK TrackbarWndProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto sp = States().Get(h);
    if (!sp) {
        if (msg != WM_NCCREATE)
            return DefWindowProc(h, msg, wParam, lParam);
        sp = States().Create(h);
    }
    TrackbarState& s = *sp;
    switch (msg) {
    case WM_NCDESTROY:
        States().Erase(h);
        return DefWindowProc(h, msg, wParam, lParam);
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        PaintMessage(h, msg, wParam, [&](HDC dc) { Paint(h, s, dc); });
        return 0;
    case WM_GETDLGCODE:
        // Without this a dialog would use the arrow keys to move the focus.
        return DLGC_WANTARROWS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
    case WM_SIZE:
        InvalidateRect(h, nullptr, FALSE);
        return DefWindowProc(h, msg, wParam, lParam);
    case WM_KEYDOWN: {
        UINT code = 0;
        int target = s.pos;
        switch (wParam) {
        case VK_LEFT:
        case VK_UP:
            code = TB_LINEUP;
            target = s.pos - s.line;
            break;
        case VK_RIGHT:
        case VK_DOWN:
            code = TB_LINEDOWN;
            target = s.pos + s.line;
            break;
        case VK_PRIOR:
            code = TB_PAGEUP;
            target = s.pos - s.page;
            break;
        case VK_NEXT:
            code = TB_PAGEDOWN;
            target = s.pos + s.page;
            break;
        case VK_HOME:
            code = TB_TOP;
            target = s.min;
            break;
        case VK_END:
            code = TB_BOTTOM;
            target = s.max;
            break;
        default:
            return DefWindowProc(h, msg, wParam, lParam);
        }
        // The position is set before the parent is told, as the parent may send TBM_GETPOS while
        // handling the message. The message goes out even when the thumb was already at its end.
        SetPos(h, s, target);
        Notify(h, s, code);
        return 0;
    }
    case WM_KEYUP:
        switch (wParam) {
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_HOME:
        case VK_END:
            Notify(h, s, TB_ENDTRACK);
            return 0;
        default:
            return DefWindowProc(h, msg, wParam, lParam);
        }
    case WM_LBUTTONDOWN: {
        SetFocus(h);
        const POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        const RECT thumb = ThumbRect(h, s);
        // Capture is taken for a click on the channel too, because WM_LBUTTONUP sends TB_ENDTRACK
        // only while this window holds it.
        SetCapture(h);
        if (PtInRect(&thumb, pt)) {
            s.dragging = true;
            return 0;
        }
        // Worked out before SetPos, since the thumb then moves and Notify still needs the side
        // that was clicked.
        const bool before = Coordinate(h, lParam) < Offset(h, s, s.pos);
        SetPos(h, s, before ? s.pos - s.page : s.pos + s.page);
        Notify(h, s, before ? TB_PAGEUP : TB_PAGEDOWN);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (s.dragging && SetPos(h, s, PosAt(h, s, Coordinate(h, lParam))))
            Notify(h, s, TB_THUMBTRACK);
        return 0;
    case WM_LBUTTONUP:
        if (GetCapture() != h)
            return 0;
        {
            // Letting the capture go clears the drag (WM_CAPTURECHANGED).
            const bool dragged = s.dragging;
            ReleaseCapture();
            s.dragging = false;
            if (dragged)
                Notify(h, s, TB_THUMBPOSITION);
        }
        Notify(h, s, TB_ENDTRACK);
        return 0;
    case WM_CAPTURECHANGED:
        // Reached also when another window takes the capture in mid-drag: the thumb stays where it
        // is, and later moves no longer drag it.
        s.dragging = false;
        return 0;
    case TBM_GETPOS:
        return s.pos;
    case TBM_GETRANGEMIN:
        return s.min;
    case TBM_GETRANGEMAX:
        return s.max;
    case TBM_SETPOS:
        SetPos(h, s, static_cast<int>(lParam));
        return 0;
    case TBM_SETRANGE:
        // Both ends are packed as signed 16-bit words, so this message reaches from -32768 to
        // 32767; TBM_SETRANGEMIN and TBM_SETRANGEMAX take a full int.
        SetRange(h, s, static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        return 0;
    case TBM_SETRANGEMIN:
        SetRange(h, s, static_cast<int>(lParam), s.max);
        return 0;
    case TBM_SETRANGEMAX:
        SetRange(h, s, s.min, static_cast<int>(lParam));
        return 0;
    case TBM_SETTICFREQ:
        s.freq = std::max(1, static_cast<int>(wParam));
        InvalidateRect(h, nullptr, FALSE);
        return 0;
    case TBM_CLEARTICS:
        return 0;
    case TBM_GETNUMTICS:
        return TickCount(h, s);
    case TBM_SETPAGESIZE: {
        const int old = s.page;
        s.page = static_cast<int>(lParam);
        s.pageSet = true;
        return old;
    }
    case TBM_GETPAGESIZE:
        return s.page;
    case TBM_SETLINESIZE: {
        const int old = s.line;
        s.line = static_cast<int>(lParam);
        return old;
    }
    case TBM_GETLINESIZE:
        return s.line;
    default:
        return DefWindowProc(h, msg, wParam, lParam);
    }
}

} // namespace platform::controls
