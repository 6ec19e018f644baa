#pragma once
// The "BUTTON" class: push and default push buttons, check boxes (2- and 3-state, automatic or
// not), radio buttons (automatic ones uncheck the others of their group), group boxes and owner-drawn
// buttons. Clicks arrive as WM_LBUTTONDOWN/WM_LBUTTONUP or the space bar; BM_CLICK sends the two
// mouse messages to the button, so a subclass that refuses them refuses the faked click as well.
// Styles and messages are in ControlStyles.h.

#include "platform/win/controls/ControlStyles.h"

namespace platform::controls {

LRESULT CALLBACK ButtonWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

} // namespace platform::controls
