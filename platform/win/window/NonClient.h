#pragma once
// Layer-private: the frame sizes of the default non-client area. Child windows draw theirs in the
// layer (borders, edges, caption, scroll bars); top-level windows with a caption get the desktop's
// decorations, which the layer sizes with the same metrics so that window and client rectangles
// agree with GetSystemMetrics and AdjustWindowRectEx.

#include "platform/base/Types.h"

namespace platform::wnd {

// How far the client area lies inside the window rectangle on each side.
RECT NonClientMargins(DWORD style, DWORD exStyle, bool topLevel, bool menu);
// The part of those margins that the desktop draws (caption and frame of a top-level window with a
// caption); the rest of the window lies on the window's Qt surface.
RECT DesktopFrameMargins(DWORD style, DWORD exStyle, bool topLevel);
// Whether a top-level window gets the desktop's frame.
bool HasDesktopFrame(DWORD style, bool topLevel);

} // namespace platform::wnd
