#pragma once
// Where later units of the layer plug into the default window procedure without editing it: the menu
// bar's height (the menu unit), and a default procedure for messages the core leaves alone (the
// painting, scroll-bar and menu units chain theirs here).

#include "platform/win/Handles.h"

struct CREATESTRUCTW;

namespace platform {

// The height of the menu bar of a top-level window whose menu (GWL_ID) is hMenu, laid out in the
// given width; 0 for none. The default WM_NCCALCSIZE subtracts it.
typedef int (*MenuBarHeightHook)(HWND hwnd, HMENU hMenu, int width);
// Returns the hook it replaces.
MenuBarHeightHook SetMenuBarHeightHook(MenuBarHeightHook hook);
int MenuBarHeight(HWND hwnd, HMENU hMenu, int width);

// Extensions of DefWindowProc: tried in the order added, before the core's handling; one that
// handles the message sets *handled and returns the result.
typedef LRESULT (*DefWindowProcExtension)(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool* handled);
void AddDefWindowProcExtension(DefWindowProcExtension extension);

// Called by CreateWindowEx on the creating thread once the window exists and before its first
// message (WM_GETMINMAXINFO, WM_NCCREATE): the framework attaches its window object and installs its
// procedure here. One hook per process; null removes it.
typedef void (*CreateWindowHook)(HWND hwnd, CREATESTRUCTW* cs);
void SetCreateWindowHook(CreateWindowHook hook);

} // namespace platform
