#pragma once
// The "SCROLLBAR" control (SBM_* messages; clicks and keys send WM_HSCROLL / WM_VSCROLL to the
// parent, which moves the position itself), the progress bar "msctls_progress32" (PBM_*) and the
// up-down control "msctls_updown32" (UDM_*, a buddy window that shows the number, UDN_DELTAPOS that
// the parent may refuse, then WM_VSCROLL / WM_HSCROLL with SB_THUMBPOSITION) and a simple tooltip
// "tooltips_class32": a top-level pop-up that never takes the focus; the mouse messages relayed to it
// (TTM_RELAYEVENT) show the tip of the tool under the mouse after the initial delay, asking the tool's
// window for the text (TTN_GETDISPINFO) when it is given on demand, with TTN_SHOW and TTN_POP.
// Styles and messages are in CommonStyles.h.

#include "platform/win/controls/CommonStyles.h"

namespace platform::controls {

LRESULT CALLBACK ScrollBarCtlWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ProgressWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK UpDownWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ToolTipWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// The slider "msctls_trackbar32" (TrackbarStyles.h).
LRESULT CALLBACK TrackbarWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

} // namespace platform::controls
