/*
 * Keeps the range, page and position of a window's own two scroll bars, draws them and runs the
 * mouse loop while one is held. The numbers live in the window's scroll array, indexed by SB_HORZ
 * or SB_VERT and used under the table lock. SetScrollInfo brings them into range, and Layout turns
 * them into the rectangles that drawing, hit testing and dragging share. Scroll messages and
 * drawing come after the lock is released, since drawing takes it again and a handler may do so
 * too.
 */
#include "platform/win/window/ScrollBar.h"

#include <algorithm>

#include "platform/win/gdi/Brush.h"
#include "platform/win/gdi/ControlDrawing.h"
#include "platform/win/gdi/Draw.h"
#include "platform/win/input/Focus.h"
#include "platform/win/msg/Messages.h"
#include "platform/win/sys/SystemColors.h"
#include "platform/win/sys/SystemMetrics.h"
#include "platform/win/test/TestDriver.h"
#include "platform/win/window/Paint.h"
#include "platform/win/window/Rect.h"
#include "platform/win/window/WindowObject.h"
#include "platform/win/window/WindowPos.h"

using namespace platform::wnd;

namespace {

constexpr int kMinThumb = 8;

int MaxPos(const ScrollBarState& s) {
    // The last page ends at max, so with range 0 to 99 and page 10 the highest position is 90.
    // Pages 0 and 1 both allow max itself. The result is not below min, which std::clamp in
    // SetScrollInfo relies on.
    return std::max(s.min, s.max - std::max(static_cast<int>(s.page) - 1, 0));
}

bool Scrollable(const ScrollBarState& s) {
    // For range 0 to 99, page 99 still allows positions 0 and 1, while page 100 shows everything
    // and leaves nothing to scroll.
    return s.max > s.min && (s.page == 0 || static_cast<int>(s.page) <= s.max - s.min);
}

DWORD StyleBit(int bar) {
    return bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
}

// Scroll bars are redrawn at once, not in the next painting round.
void RedrawFrame(HWND hwnd) {
    if (!IsWindowVisible(hwnd)) {
        return;
    }
    HDC hdc = GetWindowDC(hwnd);
    if (hdc != nullptr) {
        DrawWindowScrollBars(hwnd, hdc);
        ReleaseDC(hwnd, hdc);
    }
}

// The scroll bar's rectangle in window coordinates. Lock held.
RECT BarRect(const Window* w, int bar) {
    // The bars lie just outside the client rectangle: the vertical one at its right, or left with
    // WS_EX_LEFTSCROLLBAR, the horizontal one below. Subtracting the window's corner gives window
    // coordinates. A bar whose style bit is off gets an empty rectangle.
    const LONG cl = w->client.left - w->window.left;
    const LONG ct = w->client.top - w->window.top;
    const LONG cr = cl + (w->client.right - w->client.left);
    const LONG cb = ct + (w->client.bottom - w->client.top);
    if (bar == SB_VERT) {
        if ((w->style & WS_VSCROLL) == 0) {
            return RECT{};
        }
        const int cx = GetSystemMetrics(SM_CXVSCROLL);
        if (w->exStyle & WS_EX_LEFTSCROLLBAR) {
            return RECT{cl - cx, ct, cl, cb};
        }
        return RECT{cr, ct, cr + cx, cb};
    }
    if ((w->style & WS_HSCROLL) == 0) {
        return RECT{};
    }
    return RECT{cl, cb, cr, cb + GetSystemMetrics(SM_CYHSCROLL)};
}

// The caller holds the lock. False means there is no bar; true with an empty thumb means the bar
// is there but has nothing to drag.
bool Layout(const Window* w, int bar, ScrollBarLayout& out) {
    out = ScrollBarLayout{};
    out.bar = BarRect(w, bar);
    if (IsRectEmpty(&out.bar)) {
        return false;
    }
    const ScrollBarState& s = w->scroll[bar];
    const bool vert = bar == SB_VERT;
    const int length = vert ? out.bar.bottom - out.bar.top : out.bar.right - out.bar.left;
    const int thick = vert ? out.bar.right - out.bar.left : out.bar.bottom - out.bar.top;
    const int arrow = std::min(thick, length / 2);
    const bool enabled = Scrollable(s) && (w->style & WS_DISABLED) == 0;
    out.enabled1 = enabled && (s.arrows & ESB_DISABLE_LTUP) == 0;
    out.enabled2 = enabled && (s.arrows & ESB_DISABLE_RTDN) == 0;
    auto span = [&](int from, int to) {
        return vert ? RECT{out.bar.left, out.bar.top + from, out.bar.right, out.bar.top + to}
                    : RECT{out.bar.left + from, out.bar.top, out.bar.left + to, out.bar.bottom};
    };
    out.arrow1 = span(0, arrow);
    out.arrow2 = span(length - arrow, length);
    const int track = length - 2 * arrow;
    const int range = s.max - s.min + 1;
    if (!enabled || track <= 0 || range <= 0) {
        return true;
    }
    // A bar 200 long and 16 thick has a track of 168; for range 0 to 99 and page 10 the thumb is
    // 168 * 10 / 100 = 16. Page 0 gives a square thumb. The product is formed in 64 bits because
    // it can exceed an int.
    int thumb = s.page == 0 ? thick : static_cast<int>(static_cast<long long>(track) * s.page / range);
    // The minimum keeps the thumb for a tiny page large enough to grab, without exceeding the
    // track. A thumb that fills the track could not move, so none is shown.
    thumb = std::max(thumb, std::min(kMinThumb, track));
    if (thumb >= track) {
        return true;
    }
    const int posRange = MaxPos(s) - s.min;
    // During a drag the thumb follows trackPos, even if the window has not changed pos yet.
    // Continuing the example, position 45 of 90 gives (168 - 16) * 45 / 90 = 76, so the thumb
    // starts at 92.
    const int pos = (s.tracking ? s.trackPos : s.pos) - s.min;
    const int offset =
        posRange > 0 ? static_cast<int>(static_cast<long long>(track - thumb) * pos / posRange) : 0;
    out.thumb = span(arrow + offset, arrow + offset + thumb);
    return true;
}

// The position the thumb's leading edge at `edge` (along the bar, from its start) stands for.
int PosForThumb(const Window* w, int bar, int edge) {
    // Reverses the offset computed in Layout: with arrow and thumb of 16 on a bar of 200, free is
    // 152, and edge 92 gives 90 * 76 / 152 = 45. An absent bar leaves the lengths at 0 and so
    // yields min.
    ScrollBarLayout l;
    Layout(w, bar, l);
    const ScrollBarState& s = w->scroll[bar];
    const bool vert = bar == SB_VERT;
    const int arrow = vert ? l.arrow1.bottom - l.arrow1.top : l.arrow1.right - l.arrow1.left;
    const int length = vert ? l.bar.bottom - l.bar.top : l.bar.right - l.bar.left;
    const int thumb = vert ? l.thumb.bottom - l.thumb.top : l.thumb.right - l.thumb.left;
    const int free = length - 2 * arrow - thumb;
    if (free <= 0) {
        return s.min;
    }
    const int at = std::clamp(edge - arrow, 0, free);
    return s.min + static_cast<int>(static_cast<long long>(MaxPos(s) - s.min) * at / free);
}

bool IsWindowBar(int bar) {
    return bar == SB_HORZ || bar == SB_VERT;
}

void DrawArrow(HDC hdc, RECT r, UINT kind, bool enabled) {
    FillRect(hdc, &r, GetSysColorBrush(COLOR_3DFACE));
    FrameRect(hdc, &r, GetSysColorBrush(COLOR_3DSHADOW));
    const int cx = (r.left + r.right) / 2;
    const int cy = (r.top + r.bottom) / 2;
    // Line i is 2 * i + 1 pixels long and i = 0 is the tip, so a 16-pixel button gets four lines
    // of 1, 3, 5 and 7 pixels.
    const int h = std::max(1, std::min(r.right - r.left, r.bottom - r.top) / 4);
    HBRUSH brush = GetSysColorBrush(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    // A filled triangle drawn as lines of one pixel so that it needs no pen.
    for (int i = 0; i < h; ++i) {
        RECT line{};
        switch (kind) {
        case DFCS_SCROLLUP:
            line = RECT{cx - i, cy - h / 2 + i, cx + i + 1, cy - h / 2 + i + 1};
            break;
        case DFCS_SCROLLDOWN:
            line = RECT{cx - i, cy + h / 2 - i, cx + i + 1, cy + h / 2 - i + 1};
            break;
        case DFCS_SCROLLLEFT:
            line = RECT{cx - h / 2 + i, cy - i, cx - h / 2 + i + 1, cy + i + 1};
            break;
        default:
            line = RECT{cx + h / 2 - i, cy - i, cx + h / 2 - i + 1, cy + i + 1};
            break;
        }
        FillRect(hdc, &line, brush);
    }
}

void SendScroll(HWND hwnd, int bar, int code, int pos) {
    // MAKEWPARAM keeps 16 bits of the position, so 70000 arrives as 4464. During a drag a handler
    // gets the full value from GetScrollInfo with SIF_TRACKPOS.
    SendMessage(hwnd, bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, pos), 0);
}

} // namespace

namespace platform::wnd {

bool GetScrollBarLayout(HWND hwnd, int bar, ScrollBarLayout& out) {
    TableGuard g(TableLock());
    Window* w = Find(hwnd);
    return w != nullptr && IsWindowBar(bar) && Layout(w, bar, out);
}

void DrawWindowScrollBars(HWND hwnd, HDC hdc) {
    ScrollBarLayout bars[2];
    bool has[2] = {false, false};
    for (int bar = SB_HORZ; bar <= SB_VERT; ++bar) {
        has[bar] = GetScrollBarLayout(hwnd, bar, bars[bar]);
    }
    for (int bar = SB_HORZ; bar <= SB_VERT; ++bar) {
        if (!has[bar]) {
            continue;
        }
        const ScrollBarLayout& l = bars[bar];
        FillRect(hdc, &l.bar, GetSysColorBrush(COLOR_SCROLLBAR));
        const bool vert = bar == SB_VERT;
        DrawArrow(hdc, l.arrow1, vert ? DFCS_SCROLLUP : DFCS_SCROLLLEFT, l.enabled1);
        DrawArrow(hdc, l.arrow2, vert ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT, l.enabled2);
        if (!IsRectEmpty(&l.thumb)) {
            FillRect(hdc, &l.thumb, GetSysColorBrush(COLOR_3DFACE));
            FrameRect(hdc, &l.thumb, GetSysColorBrush(COLOR_3DSHADOW));
        }
    }
    // Neither bar covers the corner between them. Its columns come from the vertical bar and its
    // rows from the horizontal one, which also suits a vertical bar on the left.
    if (has[SB_HORZ] && has[SB_VERT]) {
        const RECT box{bars[SB_VERT].bar.left, bars[SB_HORZ].bar.top, bars[SB_VERT].bar.right,
                       bars[SB_HORZ].bar.bottom};
        FillRect(hdc, &box, GetSysColorBrush(COLOR_3DFACE));
    }
}

// Returns only when the mouse action is over. bar must be SB_HORZ or SB_VERT, because it indexes
// the scroll array.
void TrackWindowScrollBar(HWND hwnd, int bar, POINT screen) {
    ScrollBarLayout l;
    POINT pt = screen;
    {
        TableGuard g(TableLock());
        Window* w = Find(hwnd);
        if (w == nullptr || !Layout(w, bar, l)) {
            return;
        }
        const POINT o = WindowOriginOnScreen(w);
        pt.x -= o.x;
        pt.y -= o.y;
    }
    const bool vert = bar == SB_VERT;
    int code = -1;
    bool thumb = false;
    if (PtInRect(&l.arrow1, pt)) {
        code = l.enabled1 ? SB_LINEUP : -1;
    } else if (PtInRect(&l.arrow2, pt)) {
        code = l.enabled2 ? SB_LINEDOWN : -1;
    } else if (PtInRect(&l.thumb, pt)) {
        // A bar that cannot scroll has an empty thumb, so a click in its track finds no code and
        // returns below without sending anything, not even SB_ENDSCROLL.
        thumb = true;
    } else if (!IsRectEmpty(&l.thumb)) {
        const bool before = vert ? pt.y < l.thumb.top : pt.x < l.thumb.left;
        code = before ? SB_PAGEUP : SB_PAGEDOWN;
    }
    if (code < 0 && !thumb) {
        return;
    }
    // Where the mouse holds the thumb, from its leading edge.
    const int grip = vert ? pt.y - l.thumb.top : pt.x - l.thumb.left;
    const int barStart = vert ? l.bar.top : l.bar.left;
    int trackPos = 0;
    {
        TableGuard g(TableLock());
        if (Window* w = Find(hwnd)) {
            // While tracking is set, GetScrollInfo reports trackPos for SIF_TRACKPOS and Layout
            // places the thumb there. It starts at pos, so a click without movement ends with the
            // position unchanged.
            w->scroll[bar].tracking = thumb;
            w->scroll[bar].trackPos = w->scroll[bar].pos;
            trackPos = w->scroll[bar].pos;
        }
    }
    if (!thumb) {
        // An arrow or page click sends one code, however long the button is held.
        SendScroll(hwnd, bar, code, 0);
    }
    SetCapture(hwnd);
    for (;;) {
        MSG msg{};
        if (!PeekMessage(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
            if (platform::test::IsTestMode() || GetCapture() != hwnd || !IsWindow(hwnd)) {
                break; // nothing will come to release the button
            }
            WaitMessage();
            continue;
        }
        if (msg.message == WM_LBUTTONUP) {
            break;
        }
        if (msg.message == WM_MOUSEMOVE && thumb && msg.hwnd == hwnd) {
            POINT m{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
            ClientToScreen(hwnd, &m);
            int pos = 0;
            {
                TableGuard g(TableLock());
                Window* w = Find(hwnd);
                if (w == nullptr) {
                    break;
                }
                const POINT o = WindowOriginOnScreen(w);
                const int along = vert ? m.y - o.y : m.x - o.x;
                // Subtracting grip turns the mouse position into the thumb's leading edge, so the
                // thumb does not jump when it is picked up.
                pos = PosForThumb(w, bar, along - barStart - grip);
                w->scroll[bar].trackPos = pos;
            }
            if (pos != trackPos) {
                trackPos = pos;
                SendScroll(hwnd, bar, SB_THUMBTRACK, pos);
                RedrawFrame(hwnd);
            }
        } else if (msg.message != WM_MOUSEMOVE) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    if (GetCapture() == hwnd) {
        ReleaseCapture();
    }
    if (thumb) {
        // tracking is still set here, so the handler can read the full position with SIF_TRACKPOS.
        // Once it is cleared, the last redraw shows pos: if the window did not store the new
        // position, its thumb goes back.
        SendScroll(hwnd, bar, SB_THUMBPOSITION, trackPos);
    }
    {
        TableGuard g(TableLock());
        if (Window* w = Find(hwnd)) {
            w->scroll[bar].tracking = false;
        }
    }
    SendScroll(hwnd, bar, SB_ENDSCROLL, 0);
    RedrawFrame(hwnd);
}

} // namespace platform::wnd

int SetScrollInfo(HWND hwnd, int nBar, LPCSCROLLINFO lpsi, BOOL redraw) {
    if (lpsi == nullptr) {
        return 0;
    }
    if (nBar == SB_CTL) {
        return static_cast<int>(SendMessage(hwnd, SBM_SETSCROLLINFO, static_cast<WPARAM>(redraw),
                                            reinterpret_cast<LPARAM>(lpsi)));
    }
    if (!IsWindowBar(nBar)) {
        return 0;
    }
    int pos = 0;
    bool show = false;
    bool hide = false;
    {
        TableGuard g(TableLock());
        Window* w = Find(hwnd);
        if (w == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        ScrollBarState& s = w->scroll[nBar];
        // As in Win32, a window without the bar has no position to set until it is given a range.
        if ((lpsi->fMask & (SIF_RANGE | SIF_PAGE)) == 0 && !s.ranged && (w->style & StyleBit(nBar)) == 0) {
            SetLastError(ERROR_NO_SCROLLBARS);
            return 0;
        }
        if (lpsi->fMask & (SIF_RANGE | SIF_PAGE)) {
            // ranged stays set when the bar is hidden later, so the position can still be set and
            // read without the style bit.
            s.ranged = true;
        }
        if (lpsi->fMask & SIF_RANGE) {
            s.min = lpsi->nMin;
            s.max = std::max(lpsi->nMax, lpsi->nMin);
        }
        if (lpsi->fMask & SIF_PAGE) {
            s.page = lpsi->nPage;
        }
        const long long span = static_cast<long long>(s.max) - s.min + 1;
        // The page is cut to the range before the position is clamped, since MaxPos depends on it.
        // Range 0 to 9 with page 50 gives page 10, which leaves only position 0. The clamp runs
        // whatever fMask holds, so a smaller range also pulls an old position in.
        if (static_cast<long long>(s.page) > span) {
            s.page = static_cast<UINT>(span);
        }
        if (lpsi->fMask & SIF_POS) {
            s.pos = lpsi->nPos;
        }
        s.pos = std::clamp(s.pos, s.min, MaxPos(s));
        pos = s.pos;
        if (lpsi->fMask & (SIF_RANGE | SIF_PAGE)) {
            const bool has = (w->style & StyleBit(nBar)) != 0;
            if (lpsi->fMask & SIF_DISABLENOSCROLL) {
                show = !has;
            } else if (Scrollable(s)) {
                show = !has;
            } else {
                hide = has;
            }
        }
    }
    if (show || hide) {
        // Called after the lock is released, because a frame change sends messages to the window.
        // It happens even when redraw is FALSE.
        ShowScrollBar(hwnd, nBar, show);
    } else if (redraw) {
        RedrawFrame(hwnd);
    }
    return pos;
}

BOOL GetScrollInfo(HWND hwnd, int nBar, LPSCROLLINFO lpsi) {
    if (lpsi == nullptr) {
        return FALSE;
    }
    if (nBar == SB_CTL) {
        return static_cast<BOOL>(SendMessage(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(lpsi)));
    }
    TableGuard g(TableLock());
    Window* w = Find(hwnd);
    if (w == nullptr || !IsWindowBar(nBar)) {
        return FALSE;
    }
    const ScrollBarState& s = w->scroll[nBar];
    if (!s.ranged && (w->style & StyleBit(nBar)) == 0) {
        SetLastError(ERROR_NO_SCROLLBARS);
        return FALSE;
    }
    if (lpsi->fMask & SIF_RANGE) {
        lpsi->nMin = s.min;
        lpsi->nMax = s.max;
    }
    if (lpsi->fMask & SIF_PAGE) {
        lpsi->nPage = s.page;
    }
    if (lpsi->fMask & SIF_POS) {
        lpsi->nPos = s.pos;
    }
    if (lpsi->fMask & SIF_TRACKPOS) {
        lpsi->nTrackPos = s.tracking ? s.trackPos : s.pos;
    }
    return TRUE;
}

int SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw) {
    if (nBar == SB_CTL) {
        return static_cast<int>(SendMessage(hWnd, SBM_SETPOS, static_cast<WPARAM>(nPos), bRedraw));
    }
    const int old = GetScrollPos(hWnd, nBar);
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, nPos, 0};
    SetScrollInfo(hWnd, nBar, &si, bRedraw);
    return old;
}

int GetScrollPos(HWND hWnd, int nBar) {
    if (nBar == SB_CTL) {
        return static_cast<int>(SendMessage(hWnd, SBM_GETPOS, 0, 0));
    }
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0};
    return GetScrollInfo(hWnd, nBar, &si) ? si.nPos : 0;
}

BOOL SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL bRedraw) {
    if (nBar == SB_CTL) {
        SendMessage(hWnd, bRedraw ? SBM_SETRANGEREDRAW : SBM_SETRANGE, static_cast<WPARAM>(nMinPos), nMaxPos);
        return TRUE;
    }
    // A new range may also show or hide the bar and move the position into it.
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE, nMinPos, nMaxPos, 0, 0, 0};
    SetScrollInfo(hWnd, nBar, &si, bRedraw);
    return TRUE;
}

BOOL GetScrollRange(HWND hWnd, int nBar, int* lpMinPos, int* lpMaxPos) {
    if (nBar == SB_CTL) {
        SendMessage(hWnd, SBM_GETRANGE, reinterpret_cast<WPARAM>(lpMinPos),
                    reinterpret_cast<LPARAM>(lpMaxPos));
        return TRUE;
    }
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE, 0, 0, 0, 0, 0};
    if (!GetScrollInfo(hWnd, nBar, &si)) {
        return FALSE;
    }
    if (lpMinPos != nullptr) {
        *lpMinPos = si.nMin;
    }
    if (lpMaxPos != nullptr) {
        *lpMaxPos = si.nMax;
    }
    return TRUE;
}

BOOL ShowScrollBar(HWND hWnd, int wBar, BOOL bShow) {
    DWORD bits = 0;
    if (wBar == SB_HORZ || wBar == SB_BOTH) {
        bits |= WS_HSCROLL;
    }
    if (wBar == SB_VERT || wBar == SB_BOTH) {
        bits |= WS_VSCROLL;
    }
    if (wBar == SB_CTL) {
        ShowWindow(hWnd, bShow ? SW_SHOW : SW_HIDE);
        return TRUE;
    }
    const DWORD style = static_cast<DWORD>(GetWindowLong(hWnd, GWL_STYLE));
    const DWORD next = bShow ? (style | bits) : (style & ~bits);
    // An unchanged style needs no frame work. SWP_FRAMECHANGED makes the window work out its
    // client area again; changing the style bits alone would not make or remove room for the bar.
    if (next != style) {
        SetWindowLong(hWnd, GWL_STYLE, static_cast<LONG>(next));
        SetWindowPos(hWnd, nullptr, 0, 0, 0, 0,
                     SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return TRUE;
}

BOOL EnableScrollBar(HWND hWnd, UINT wSBflags, UINT wArrows) {
    if (wSBflags == static_cast<UINT>(SB_CTL)) {
        return static_cast<BOOL>(SendMessage(hWnd, SBM_ENABLE_ARROWS, wArrows, 0));
    }
    {
        TableGuard g(TableLock());
        Window* w = Find(hWnd);
        if (w == nullptr) {
            return FALSE;
        }
        for (int bar = SB_HORZ; bar <= SB_VERT; ++bar) {
            if (wSBflags == static_cast<UINT>(bar) || wSBflags == static_cast<UINT>(SB_BOTH)) {
                // The new mask replaces the old one, so ESB_ENABLE_BOTH turns both arrows on
                // again. Layout uses it for the arrows alone; the thumb can still be dragged when
                // both are off.
                w->scroll[bar].arrows = wArrows & ESB_DISABLE_BOTH;
            }
        }
    }
    RedrawFrame(hWnd);
    return TRUE;
}
