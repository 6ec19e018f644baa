/*
 * Implements the window procedure of a progress bar. Each window has a ProgressState in a shared
 * table, created at WM_NCCREATE and erased at WM_NCDESTROY. The PBM_ messages that set a position
 * or range go through SetPos or SetRange, which keep the position inside the range and ask for a
 * repaint. Paint then works out the filled part from the state alone.
 */
#include <algorithm>

#include "platform/win/WinApi.h"
#include "platform/win/controls/CommonControls.h"
#include "platform/win/controls/ControlPaint.h"
#include "platform/win/controls/ControlSupport.h"

namespace platform::controls {
namespace {

struct ProgressState {
    int low = 0;
    int high = 100;
    int pos = 0;
    int step = 10;
    int state = PBST_NORMAL;
    COLORREF bar = CLR_DEFAULT;
    COLORREF back = CLR_DEFAULT;
};

StateTable<ProgressState>& States() {
    static StateTable<ProgressState> t;
    return t;
}

void Paint(HWND h, const ProgressState& s, HDC dc) {
    RECT rc{};
    GetClientRect(h, &rc);
    FrameRect(dc, &rc, GetSysColorBrush(COLOR_3DSHADOW));
    InflateRect(&rc, -1, -1);
    // System brushes belong to Windows and must not be deleted, so only a brush created for a
    // custom colour is freed below.
    HBRUSH back = s.back == CLR_DEFAULT ? GetSysColorBrush(COLOR_3DFACE) : CreateSolidBrush(s.back);
    FillRect(dc, &rc, back);
    if (s.back != CLR_DEFAULT) {
        DeleteObject(back);
    }
    // Widened to 64 bits because a range set with PBM_SETRANGE32 can span more than an int holds.
    // An empty or reversed range shows just the background.
    const long long span = static_cast<long long>(s.high) - s.low;
    if (span <= 0) {
        return;
    }
    const long long done = std::clamp(static_cast<long long>(s.pos) - s.low, 0LL, span);
    RECT bar = rc;
    if ((StyleOf(h) & PBS_VERTICAL) != 0) {
        bar.top = rc.bottom - static_cast<LONG>((rc.bottom - rc.top) * done / span);
    } else {
        // With the range 0 to 100, position 25 and an inner width of 200, the bar is 200 * 25 /
        // 100 = 50 pixels wide.
        bar.right = rc.left + static_cast<LONG>((rc.right - rc.left) * done / span);
    }
    COLORREF color = s.bar;
    // The state colours apply only while no bar colour has been set.
    if (color == CLR_DEFAULT) {
        color = s.state == PBST_ERROR    ? RGB(0xC0, 0x30, 0x30)
                : s.state == PBST_PAUSED ? RGB(0xC0, 0xA0, 0x20)
                                         : GetSysColor(COLOR_HIGHLIGHT);
    }
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &bar, brush);
    DeleteObject(brush);
}

int SetPos(HWND h, ProgressState& s, int pos) {
    const int old = s.pos;
    // std::clamp needs its limits in order, and low may be above high. Returns the position before
    // the change, which the messages pass on to the caller.
    s.pos = std::clamp(pos, std::min(s.low, s.high), std::max(s.low, s.high));
    if (s.pos != old) {
        InvalidateRect(h, nullptr, FALSE);
    }
    return old;
}

void SetRange(HWND h, ProgressState& s, int low, int high) {
    s.low = low;
    s.high = high;
    // Clamps the old position to the new range. The repaint below is needed even if the position
    // stays, since its share of the range has changed.
    SetPos(h, s, s.pos);
    InvalidateRect(h, nullptr, FALSE);
}

} // namespace

LRESULT CALLBACK ProgressWndProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto sp = States().Get(h);
    // WM_NCCREATE creates the state and then goes on through the switch to DefWindowProc, which
    // lets creation continue.
    if (!sp) {
        if (msg != WM_NCCREATE) {
            return DefWindowProc(h, msg, wParam, lParam);
        }
        sp = States().Create(h);
    }
    ProgressState& s = *sp;
    switch (msg) {
    case WM_NCDESTROY:
        States().Erase(h);
        return DefWindowProc(h, msg, wParam, lParam);
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return PaintMessage(h, msg, wParam, [&](HDC dc) { Paint(h, s, dc); });
    case PBM_SETRANGE: {
        const LRESULT old = MAKELONG(s.low, s.high);
        // Takes two unsigned 16-bit limits, 0 to 65535; PBM_SETRANGE32 takes full ints. Both
        // return the old limits packed into 16 bits each.
        SetRange(h, s, LOWORD(lParam), HIWORD(lParam));
        return old;
    }
    case PBM_SETRANGE32: {
        const LRESULT old = MAKELONG(s.low, s.high);
        SetRange(h, s, static_cast<int>(wParam), static_cast<int>(lParam));
        return old;
    }
    case PBM_GETRANGE:
        if (auto* r = reinterpret_cast<PBRANGE*>(lParam)) {
            r->iLow = s.low;
            r->iHigh = s.high;
        }
        return wParam != 0 ? s.low : s.high;
    case PBM_SETPOS:
        return SetPos(h, s, static_cast<int>(wParam));
    case PBM_DELTAPOS:
        return SetPos(h, s, s.pos + static_cast<int>(wParam));
    case PBM_GETPOS:
        return s.pos;
    case PBM_SETSTEP: {
        const int old = s.step;
        s.step = static_cast<int>(wParam);
        return old;
    }
    case PBM_GETSTEP:
        return s.step;
    case PBM_STEPIT: {
        // Past the end the bar starts again from the beginning.
        const int old = s.pos;
        int next = s.pos + s.step;
        if (next > std::max(s.low, s.high) || next < std::min(s.low, s.high)) {
            // The overshoot carries over: with 0 to 100 and step 10, position 95 goes to 105 and
            // wraps to 5. With step -10, position 5 goes to -5 and wraps to 95. SetPos still
            // clamps a step larger than the range.
            next = s.step >= 0 ? s.low + (next - s.high) : s.high - (s.low - next);
        }
        SetPos(h, s, next);
        return old;
    }
    case PBM_SETBARCOLOR: {
        const COLORREF old = s.bar;
        // Setting CLR_DEFAULT brings back the colours chosen by state.
        s.bar = static_cast<COLORREF>(lParam);
        InvalidateRect(h, nullptr, FALSE);
        return static_cast<LRESULT>(old);
    }
    case PBM_GETBARCOLOR:
        return static_cast<LRESULT>(s.bar);
    case PBM_SETBKCOLOR: {
        const COLORREF old = s.back;
        s.back = static_cast<COLORREF>(lParam);
        InvalidateRect(h, nullptr, FALSE);
        return static_cast<LRESULT>(old);
    }
    case PBM_GETBKCOLOR:
        return static_cast<LRESULT>(s.back);
    case PBM_SETSTATE: {
        const int old = s.state;
        s.state = static_cast<int>(wParam);
        InvalidateRect(h, nullptr, FALSE);
        return old;
    }
    case PBM_GETSTATE:
        return s.state;
    case PBM_SETMARQUEE:
        return TRUE;
    default:
        return DefWindowProc(h, msg, wParam, lParam);
    }
}

} // namespace platform::controls
