/*
 * Measures and paints the non-client area of a window: frame, caption, caption buttons and sunken
 * edges, with sizes taken from GetSystemMetrics. The margin functions and the caption geometry
 * share FrameOnly, so that client area, caption and buttons line up. PaintNonClient copies what it
 * needs from the window under the table lock, then draws with the lock released.
 * TrackCaptionButton runs its own mouse loop and records the held button in one process-wide slot
 * with its own mutex; the painting reads that slot to draw the button pushed.
 */
#include "platform/win/window/NonClient.h"

#include <algorithm>

#include "platform/win/sys/SystemMetrics.h"
#include "platform/win/window/WindowStyles.h"
#include "platform/win/gdi/Brush.h"
#include "platform/win/gdi/ControlDrawing.h"
#include "platform/win/gdi/Dc.h"
#include "platform/win/gdi/Draw.h"
#include "platform/win/gdi/Text.h"
#include "platform/win/input/Focus.h"
#include "platform/win/msg/Messages.h"
#include "platform/win/test/TestDriver.h"
#include "platform/win/sys/SystemColors.h"
#include "platform/win/window/Paint.h"
#include "platform/win/window/Rect.h"
#include "platform/win/window/ScrollBar.h"
#include "platform/win/window/WindowObject.h"
#include "platform/win/window/WindowPos.h"

#include <mutex>

namespace platform::wnd {

namespace {

// The RECT here holds four margin widths, not corners, so adding dx to both left and right makes
// both sides thicker: adding 3, 3 to a zero margin gives 3 on all four sides.
void Add(RECT& r, int dx, int dy) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
}

// One kind of frame applies, and the order of the tests picks it. WS_CAPTION contains WS_DLGFRAME
// as well as WS_BORDER, so a captioned window without WS_THICKFRAME gets the dialog frame and
// never reaches the WS_BORDER case.
RECT FrameOnly(DWORD style, DWORD exStyle) {
    RECT m{0, 0, 0, 0};
    if (style & WS_THICKFRAME) {
        Add(m, GetSystemMetrics(SM_CXFRAME), GetSystemMetrics(SM_CYFRAME));
    } else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) {
        Add(m, GetSystemMetrics(SM_CXDLGFRAME), GetSystemMetrics(SM_CYDLGFRAME));
    } else if (style & WS_BORDER) {
        Add(m, GetSystemMetrics(SM_CXBORDER), GetSystemMetrics(SM_CYBORDER));
    }
    return m;
}

} // namespace

bool HasDesktopFrame(DWORD style, bool topLevel) {
    // WS_CAPTION is two bits, so the masked value is compared with the whole constant; a test for
    // non-zero would also accept a window with just WS_BORDER.
    return topLevel && (style & WS_CAPTION) == WS_CAPTION;
}

RECT DesktopFrameMargins(DWORD style, DWORD exStyle, bool topLevel) {
    if (!HasDesktopFrame(style, topLevel)) {
        return RECT{0, 0, 0, 0};
    }
    RECT m = FrameOnly(style, exStyle);
    m.top += GetSystemMetrics((exStyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
    return m;
}

// The parts simply add up. With a dialog frame of 3, a caption of 19 and a client edge of 2, a
// child has margins of 5 on the left, right and bottom and 3 + 19 + 2 = 24 on top.
RECT NonClientMargins(DWORD style, DWORD exStyle, bool topLevel, bool menu) {
    RECT m = FrameOnly(style, exStyle);
    if ((style & WS_CAPTION) == WS_CAPTION) {
        m.top += GetSystemMetrics((exStyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
    }
    if (menu && topLevel) {
        m.top += GetSystemMetrics(SM_CYMENU);
    }
    if (exStyle & WS_EX_CLIENTEDGE) {
        Add(m, GetSystemMetrics(SM_CXEDGE), GetSystemMetrics(SM_CYEDGE));
    }
    if (exStyle & WS_EX_STATICEDGE) {
        Add(m, GetSystemMetrics(SM_CXBORDER), GetSystemMetrics(SM_CYBORDER));
    }
    // PaintNonClient adds the same scroll bar widths back to the client rectangle to find where
    // the edges go, so a change of side or metric here must be made there too.
    if (style & WS_VSCROLL) {
        if (exStyle & WS_EX_LEFTSCROLLBAR) {
            m.left += GetSystemMetrics(SM_CXVSCROLL);
        } else {
            m.right += GetSystemMetrics(SM_CXVSCROLL);
        }
    }
    if (style & WS_HSCROLL) {
        m.bottom += GetSystemMetrics(SM_CYHSCROLL);
    }
    return m;
}

// The band is one pixel lower than the metric because PaintNonClient fills the last row as a
// separating line. A frame of 3, a caption of 19 and a window of 200 by 100 give {3, 3, 197, 21}.
// The bottom is cut at the window height.
RECT ChildCaptionRect(DWORD style, DWORD exStyle, int width, int height) {
    if ((style & WS_CAPTION) != WS_CAPTION) {
        return RECT{0, 0, 0, 0};
    }
    const RECT f = FrameOnly(style, exStyle);
    const int h = GetSystemMetrics((exStyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
    RECT cap{f.left, f.top, width - f.right, std::min<LONG>(f.top + h - 1, height)};
    // A window narrower than its two frame sides would give an inverted rectangle; callers get the
    // empty one instead and need only IsRectEmpty.
    if (cap.right <= cap.left || cap.bottom <= cap.top) {
        return RECT{0, 0, 0, 0};
    }
    return cap;
}

bool GetCaptionButtons(DWORD style, DWORD exStyle, int width, int height, CaptionButtons& out) {
    // Cleared first, so that a caller who gets false holds three empty rectangles.
    out = CaptionButtons{};
    const RECT cap = ChildCaptionRect(style, exStyle, width, height);
    if ((style & WS_SYSMENU) == 0 || IsRectEmpty(&cap)) {
        return false;
    }
    // Square-ish buttons two pixels inside the band; minimise and maximise sit side by side, the
    // close button a gap apart, as on the desktop.
    const int bh = std::max<int>(0, cap.bottom - cap.top - 4);
    const int bw = bh + 2;
    const int top = cap.top + 2;
    // Laid out from the right. For a caption of {3, 3, 197, 21} the height is 14 and the width 16,
    // so close spans 179 to 195, maximise 161 to 177 and minimise 145 to 161, all from 5 to 19
    // vertically.
    out.close = RECT{cap.right - 2 - bw, top, cap.right - 2, top + bh};
    // Either box makes room for both buttons; the one whose style bit is missing gets no command
    // from CaptionButtonCommand and is drawn inactive.
    if ((style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) != 0) {
        out.max = RECT{out.close.left - 2 - bw, top, out.close.left - 2, top + bh};
        out.min = RECT{out.max.left - bw, top, out.max.left, top + bh};
    }
    // A caption too narrow for them keeps only the buttons that fit.
    for (RECT* r : {&out.min, &out.max, &out.close}) {
        if (r->left < cap.left) {
            *r = RECT{0, 0, 0, 0};
        }
    }
    return true;
}

// WS_SYSMENU is not looked at here: HTCLOSE has a command in every style, and it is
// GetCaptionButtons that leaves the button out.
WPARAM CaptionButtonCommand(DWORD style, LRESULT hit) {
    switch (hit) {
    case HTCLOSE:
        return SC_CLOSE;
    case HTMAXBUTTON:
        if ((style & WS_MAXIMIZEBOX) == 0) {
            return 0;
        }
        // A window already maximised gets SC_RESTORE; DrawCaptionButtons picks the restore face by
        // the same style bit, so picture and command agree.
        return (style & WS_MAXIMIZE) != 0 ? SC_RESTORE : SC_MAXIMIZE;
    case HTMINBUTTON:
        if ((style & WS_MINIMIZEBOX) == 0) {
            return 0;
        }
        return (style & WS_MINIMIZE) != 0 ? SC_RESTORE : SC_MINIMIZE;
    default:
        return 0;
    }
}

} // namespace platform::wnd

namespace platform::wnd {

namespace {

// Fills just the border strips and leaves the inside alone. The strips overlap in the corners,
// which does not show because they share one brush.
void FillBand(HDC hdc, const RECT& outer, int cx, int cy, int color) {
    const RECT sides[4] = {{outer.left, outer.top, outer.right, outer.top + cy},
                           {outer.left, outer.bottom - cy, outer.right, outer.bottom},
                           {outer.left, outer.top, outer.left + cx, outer.bottom},
                           {outer.right - cx, outer.top, outer.right, outer.bottom}};
    for (const RECT& r : sides) {
        FillRect(hdc, &r, GetSysColorBrush(color));
    }
}

// Holds one window and one button; a new pair replaces the old one. The defaults stand for no
// button held.
struct Pushed {
    HWND hwnd = nullptr;
    LRESULT hit = HTNOWHERE;
};

std::mutex& PushedLock() {
    static std::mutex m;
    return m;
}
// The reference is to shared state and no lock is taken here, so the caller must hold PushedLock
// for as long as it uses it.
Pushed& PushedButton() {
    static Pushed p;
    return p;
}

// Both fields change under one lock, so a reader cannot pair the window of one press with the
// button of another.
void SetPushed(HWND hwnd, LRESULT hit) {
    std::lock_guard<std::mutex> g(PushedLock());
    PushedButton() = Pushed{hwnd, hit};
}

void DrawCaptionButtons(HDC hdc, HWND hwnd, DWORD style, DWORD exStyle, int width, int height) {
    CaptionButtons b;
    if (!GetCaptionButtons(style, exStyle, width, height, b)) {
        return;
    }
    // Read once before the loop: the three buttons are drawn from one state, and the mutex is not
    // held while drawing.
    const LRESULT pushed = PushedCaptionButton(hwnd);
    struct Face {
        // Refers into the local button rectangles above, so a Face must not outlive this call.
        const RECT& rc;
        LRESULT hit;
        UINT kind;
    };
    const Face faces[] = {
        {b.min, HTMINBUTTON, (style & WS_MINIMIZE) ? DFCS_CAPTIONRESTORE : DFCS_CAPTIONMIN},
        {b.max, HTMAXBUTTON, (style & WS_MAXIMIZE) ? DFCS_CAPTIONRESTORE : DFCS_CAPTIONMAX},
        {b.close, HTCLOSE, DFCS_CAPTIONCLOSE},
    };
    for (const Face& f : faces) {
        if (IsRectEmpty(&f.rc)) {
            continue;
        }
        UINT state = f.kind;
        // Inactive goes before pushed: a button without a command is never drawn held down.
        if (CaptionButtonCommand(style, f.hit) == 0) {
            state |= DFCS_INACTIVE;
        } else if (pushed == f.hit) {
            state |= DFCS_PUSHED;
        }
        RECT r = f.rc;
        DrawFrameControl(hdc, &r, DFC_CAPTION, state);
    }
}

} // namespace

// Any window other than the recorded one gets HTNOWHERE, so a press in one MDI child does not show
// in another.
LRESULT PushedCaptionButton(HWND hwnd) {
    std::lock_guard<std::mutex> g(PushedLock());
    return PushedButton().hwnd == hwnd ? PushedButton().hit : HTNOWHERE;
}

namespace {

// The button under a point in screen coordinates, from the window's own hit test.
bool Over(HWND hwnd, LRESULT hit, POINT screen) {
    return SendMessage(hwnd, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y)) == hit;
}

// Paints at once instead of invalidating, because the loop in TrackCaptionButton fetches mouse
// messages only and a WM_PAINT would wait until it ended.
void RepaintButtons(HWND hwnd) {
    if (IsWindowVisible(hwnd)) {
        PaintNonClient(hwnd);
    }
}

} // namespace

// Returns only when the button is released, the wait is given up or there was nothing to press.
// Window procedures run in the meantime through hit tests and painting, so the window is checked
// again before it is used at the end.
void TrackCaptionButton(HWND hwnd, LRESULT hit) {
    DWORD style = 0;
    {
        TableGuard g(TableLock());
        Window* w = Find(hwnd);
        if (w == nullptr) {
            return;
        }
        style = w->style;
    }
    // Fixed from the style at the time of the press; a style change while the button is held does
    // not alter what is sent.
    const WPARAM command = CaptionButtonCommand(style, hit);
    if (command == 0) {
        return; // a disabled button neither pushes nor acts
    }
    // Recorded before the repaint, since the painting asks PushedCaptionButton for it.
    SetPushed(hwnd, hit);
    RepaintButtons(hwnd);
    // With the capture, moves and the release arrive even when the pointer has left the window.
    SetCapture(hwnd);
    bool released = false;
    // The press began on the button, so the first move repaints only if it has left it.
    bool over = true;
    POINT last{};
    for (;;) {
        MSG msg{};
        if (!PeekMessage(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
            // With no mouse message waiting, a lost capture or a destroyed window ends the loop.
            // Released is still false then, so no command is sent.
            if (platform::test::IsTestMode() || GetCapture() != hwnd || !IsWindow(hwnd)) {
                break; // nothing will come to release the button
            }
            WaitMessage();
            continue;
        }
        if (msg.message != WM_MOUSEMOVE && msg.message != WM_LBUTTONUP) {
            continue; // other buttons do nothing while this one is held
        }
        // The coordinates are relative to the client area of the window the message was sent to,
        // which the open filter allows to be another than hwnd, so they are converted through
        // msg.hwnd.
        POINT pt{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
        ClientToScreen(msg.hwnd, &pt);
        last = pt;
        // The release is hit-tested like a move, so the point where the button comes up decides,
        // even if no move reported it before.
        const bool now = Over(hwnd, hit, pt);
        if (now != over) {
            over = now;
            SetPushed(hwnd, over ? hit : HTNOWHERE);
            RepaintButtons(hwnd);
        }
        if (msg.message == WM_LBUTTONUP) {
            released = true;
            break;
        }
    }
    // The capture may have passed to another window by now, and that one must keep it.
    if (GetCapture() == hwnd) {
        ReleaseCapture();
    }
    // Cleared before the last repaint, or the button would stay drawn pushed, and before the
    // command, whose handler may destroy the window.
    SetPushed(nullptr, HTNOWHERE);
    if (!IsWindow(hwnd)) {
        return;
    }
    RepaintButtons(hwnd);
    // Dragging off the button and letting go sends nothing; dragging off, coming back and letting
    // go does.
    if (released && over) {
        SendMessage(hwnd, WM_SYSCOMMAND, command, MAKELPARAM(last.x, last.y));
    }
}

// Draws from the outside in: r starts as the whole window and shrinks by each part of the frame,
// then come the caption, the edges and the scroll bars. Under a desktop frame the first part is
// skipped and only edges and scroll bars are drawn.
void PaintNonClient(HWND hwnd) {
    DWORD style = 0;
    DWORD exStyle = 0;
    bool topLevel = false;
    bool active = false;
    RECT window{};
    RECT client{};
    CString title;
    {
        TableGuard g(TableLock());
        Window* w = Find(hwnd);
        if (w == nullptr) {
            return;
        }
        style = w->style;
        exStyle = w->exStyle;
        topLevel = w->IsTopLevel();
        window = RECT{0, 0, w->Width(), w->Height()};
        // The window DC has its origin at the window's corner, so the client rectangle is shifted
        // to match: a window at 100, 50 with its client area at 103, 72 gives an offset of 3, 22.
        const LONG cl = w->client.left - w->window.left;
        const LONG ct = w->client.top - w->window.top;
        client =
            RECT{cl, ct, cl + (w->client.right - w->client.left), ct + (w->client.bottom - w->client.top)};
        title = w->text;
    }
    // GetActiveWindow names a top-level window, so a child counts as active when the focus is on
    // it or on something inside it.
    active = GetActiveWindow() == hwnd || (!topLevel && IsChild(hwnd, GetFocus())) || GetFocus() == hwnd;
    // Equal rectangles mean there is no non-client area, and no DC is needed.
    if (EqualRect(&window, &client)) {
        return;
    }
    HDC hdc = GetWindowDC(hwnd);
    if (hdc == nullptr) {
        return;
    }
    const bool desktop = HasDesktopFrame(style, topLevel);
    RECT r = window;
    if (!desktop) {
        if (style & WS_THICKFRAME) {
            DrawEdge(hdc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
            // BF_ADJUST has already taken the two pixels of the raised edge off r, so the flat
            // band is the rest: a metric of 4 leaves 2.
            const int cx = GetSystemMetrics(SM_CXFRAME) - 2;
            const int cy = GetSystemMetrics(SM_CYFRAME) - 2;
            FillBand(hdc, r, cx, cy, COLOR_3DFACE);
            InflateRect(&r, -cx, -cy);
        } else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) {
            DrawEdge(hdc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
            const int cx = GetSystemMetrics(SM_CXDLGFRAME) - 2;
            const int cy = GetSystemMetrics(SM_CYDLGFRAME) - 2;
            FillBand(hdc, r, cx, cy, COLOR_3DFACE);
            InflateRect(&r, -cx, -cy);
        } else if (style & WS_BORDER) {
            FrameRect(hdc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
            InflateRect(&r, -GetSystemMetrics(SM_CXBORDER), -GetSystemMetrics(SM_CYBORDER));
        }
        if ((style & WS_CAPTION) == WS_CAPTION) {
            const int h = GetSystemMetrics((exStyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
            // r has lost the same frame widths that FrameOnly adds up, which puts this band where
            // ChildCaptionRect, and so the buttons, expect it.
            RECT cap{r.left, r.top, r.right, r.top + h - 1};
            FillRect(hdc, &cap, GetSysColorBrush(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
            RECT line{r.left, cap.bottom, r.right, cap.bottom + 1};
            FillRect(hdc, &line, GetSysColorBrush(COLOR_3DFACE));
            SetBkMode(hdc, TRANSPARENT);
            SetTextColor(hdc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
            RECT text = cap;
            text.left += 4;
            CaptionButtons buttons;
            if (GetCaptionButtons(style, exStyle, window.right, window.bottom, buttons)) {
                // The title ends two pixels before the leftmost button that is shown: with
                // minimise starting at 145 the text stops at 143.
                for (const RECT& b : {buttons.min, buttons.max, buttons.close}) {
                    if (!IsRectEmpty(&b)) {
                        text.right = std::min(text.right, b.left - 2);
                    }
                }
            }
            // DT_NOPREFIX keeps an ampersand in the title from being taken as an underline mark.
            DrawText(hdc, title.GetString(), title.GetLength(), &text,
                     DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_END_ELLIPSIS | DT_NOPREFIX);
            DrawCaptionButtons(hdc, hwnd, style, exStyle, window.right, window.bottom);
        }
    }
    // The edges lie around the client area and its scroll bars.
    RECT inner = client;
    if (style & WS_VSCROLL) {
        if (exStyle & WS_EX_LEFTSCROLLBAR) {
            inner.left -= GetSystemMetrics(SM_CXVSCROLL);
        } else {
            inner.right += GetSystemMetrics(SM_CXVSCROLL);
        }
    }
    if (style & WS_HSCROLL) {
        inner.bottom += GetSystemMetrics(SM_CYHSCROLL);
    }
    // The static edge lies outside the client edge, so with both styles it is pushed out by both
    // widths: 1 + 2 = 3 pixels from the inner rectangle.
    if (exStyle & WS_EX_STATICEDGE) {
        RECT e = inner;
        InflateRect(&e, GetSystemMetrics(SM_CXBORDER), GetSystemMetrics(SM_CYBORDER));
        if (exStyle & WS_EX_CLIENTEDGE) {
            InflateRect(&e, GetSystemMetrics(SM_CXEDGE), GetSystemMetrics(SM_CYEDGE));
        }
        DrawEdge(hdc, &e, BDR_SUNKENOUTER, BF_RECT);
    }
    if (exStyle & WS_EX_CLIENTEDGE) {
        RECT e = inner;
        InflateRect(&e, GetSystemMetrics(SM_CXEDGE), GetSystemMetrics(SM_CYEDGE));
        DrawEdge(hdc, &e, EDGE_SUNKEN, BF_RECT);
    }
    DrawWindowScrollBars(hwnd, hdc);
    ReleaseDC(hwnd, hdc);
}

} // namespace platform::wnd
