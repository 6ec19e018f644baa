#include "platform/win/window/NonClient.h"

#include "platform/win/sys/SystemMetrics.h"
#include "platform/win/window/WindowStyles.h"
#include "platform/win/gdi/Brush.h"
#include "platform/win/gdi/ControlDrawing.h"
#include "platform/win/gdi/Dc.h"
#include "platform/win/gdi/Draw.h"
#include "platform/win/gdi/Text.h"
#include "platform/win/input/Focus.h"
#include "platform/win/sys/SystemColors.h"
#include "platform/win/window/Paint.h"
#include "platform/win/window/Rect.h"
#include "platform/win/window/ScrollBar.h"
#include "platform/win/window/WindowObject.h"

namespace platform::wnd {

namespace {

void Add(RECT& r, int dx, int dy) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
}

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

} // namespace platform::wnd

namespace platform::wnd {

namespace {

void FillBand(HDC hdc, const RECT& outer, int cx, int cy, int color) {
    const RECT sides[4] = {{outer.left, outer.top, outer.right, outer.top + cy},
                           {outer.left, outer.bottom - cy, outer.right, outer.bottom},
                           {outer.left, outer.top, outer.left + cx, outer.bottom},
                           {outer.right - cx, outer.top, outer.right, outer.bottom}};
    for (const RECT& r : sides) {
        FillRect(hdc, &r, GetSysColorBrush(color));
    }
}

} // namespace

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
        const LONG cl = w->client.left - w->window.left;
        const LONG ct = w->client.top - w->window.top;
        client =
            RECT{cl, ct, cl + (w->client.right - w->client.left), ct + (w->client.bottom - w->client.top)};
        title = w->text;
    }
    active = GetActiveWindow() == hwnd || (!topLevel && IsChild(hwnd, GetFocus())) || GetFocus() == hwnd;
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
            RECT cap{r.left, r.top, r.right, r.top + h - 1};
            FillRect(hdc, &cap, GetSysColorBrush(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
            RECT line{r.left, cap.bottom, r.right, cap.bottom + 1};
            FillRect(hdc, &line, GetSysColorBrush(COLOR_3DFACE));
            SetBkMode(hdc, TRANSPARENT);
            SetTextColor(hdc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
            RECT text = cap;
            text.left += 4;
            DrawText(hdc, title.GetString(), title.GetLength(), &text,
                     DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_END_ELLIPSIS | DT_NOPREFIX);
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
