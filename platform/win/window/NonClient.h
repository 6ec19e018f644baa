#pragma once
// Layer-private: the frame sizes of the default non-client area. Child windows draw theirs in the
// layer (borders, edges, caption, scroll bars); top-level windows with a caption get the desktop's
// decorations, which the layer sizes with the same metrics so that window and client rectangles
// agree with GetSystemMetrics and AdjustWindowRectEx.

#include "platform/win/Handles.h"

namespace platform::wnd {

// How far the client area lies inside the window rectangle on each side.
RECT NonClientMargins(DWORD style, DWORD exStyle, bool topLevel, bool menu);
// The part of those margins that the desktop draws (caption and frame of a top-level window with a
// caption); the rest of the window lies on the window's Qt surface.
RECT DesktopFrameMargins(DWORD style, DWORD exStyle, bool topLevel);
// Whether a top-level window gets the desktop's frame.
bool HasDesktopFrame(DWORD style, bool topLevel);
// The default WM_NCPAINT: the frame, an MDI child's caption, the edges and the scroll bars, in a flat
// look from the system colours. The desktop's part of a top-level window is left to the desktop.
void PaintNonClient(HWND hwnd);

} // namespace platform::wnd
