#include "platform/win/window/NonClient.h"

#include "platform/win/sys/SystemMetrics.h"
#include "platform/win/window/WindowStyles.h"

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
