#pragma once
// The painting messages of a control that draws itself whole (layer-private): WM_PAINT into the DC
// in wParam when one is given, else through BeginPaint, and WM_PRINTCLIENT, both with one function.

#include "platform/win/WinApi.h"

namespace platform::controls {

template <class Draw> LRESULT PaintMessage(HWND h, UINT msg, WPARAM wParam, Draw&& draw) {
    if (msg == WM_PRINTCLIENT) {
        draw(reinterpret_cast<HDC>(wParam));
        return 0;
    }
    PAINTSTRUCT ps{};
    HDC dc = wParam != 0 ? reinterpret_cast<HDC>(wParam) : BeginPaint(h, &ps);
    if (dc != nullptr) {
        draw(dc);
    }
    if (wParam == 0) {
        EndPaint(h, &ps);
    }
    return 0;
}

} // namespace platform::controls
