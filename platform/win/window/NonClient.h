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

// The caption the layer draws for a child window with a caption (an MDI child), in window
// coordinates of a window of that size; empty when the window has none.
RECT ChildCaptionRect(DWORD style, DWORD exStyle, int width, int height);
// The buttons of that caption, in window coordinates: close, maximise/restore and minimise/restore.
// A window without WS_SYSMENU has none; min and max are empty when it has neither box.
struct CaptionButtons {
    RECT close{};
    RECT max{};
    RECT min{};
};
bool GetCaptionButtons(DWORD style, DWORD exStyle, int width, int height, CaptionButtons& out);
// The system command a caption button (HTMINBUTTON, HTMAXBUTTON, HTCLOSE) gives in that style, or
// 0 when the button is disabled.
WPARAM CaptionButtonCommand(DWORD style, LRESULT hit);
// The button press on WM_NCLBUTTONDOWN: drawn pushed while the pointer stays over it, and the
// command sent only when the button is released over it.
void TrackCaptionButton(HWND hwnd, LRESULT hit);
// The caption button drawn pushed (HTMINBUTTON ...), or HTNOWHERE.
LRESULT PushedCaptionButton(HWND hwnd);

} // namespace platform::wnd
