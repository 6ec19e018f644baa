#pragma once
// The "STATIC" class: text (aligned, wrapped or not, with & prefixes and ellipses), filled and
// framed rectangles, etched lines and frames, icons and bitmaps, owner drawing. Without SS_NOTIFY a
// static lets the mouse through to the window below (HTTRANSPARENT), as Windows does.

#include "platform/win/controls/ControlStyles.h"

namespace platform::controls {

LRESULT CALLBACK StaticWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

} // namespace platform::controls
