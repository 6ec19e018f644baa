#pragma once
// Where later units of the layer plug into the default window procedure without editing it: the menu
// bar's height (the menu unit), and a default procedure for messages the core leaves alone (the
// painting, scroll-bar and menu units chain theirs here).

#include "platform/win/Handles.h"

namespace platform {

// The height of the menu bar of a top-level window whose menu (GWL_ID) is hMenu, laid out in the
// given width; 0 for none. The default WM_NCCALCSIZE subtracts it.
typedef int (*MenuBarHeightHook)(HWND hwnd, HMENU hMenu, int width);
void SetMenuBarHeightHook(MenuBarHeightHook hook);
int MenuBarHeight(HWND hwnd, HMENU hMenu, int width);

// Extensions of DefWindowProc: tried in the order added, before the core's handling; one that
// handles the message sets *handled and returns the result.
typedef LRESULT (*DefWindowProcExtension)(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool* handled);
void AddDefWindowProcExtension(DefWindowProcExtension extension);

} // namespace platform
