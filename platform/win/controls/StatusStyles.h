#pragma once
// Styles and messages of the status bar "msctls_statusbar32", Windows' own numbers.

#include "platform/win/Handles.h"
#include "platform/win/msg/MessageIds.h"

constexpr DWORD SBARS_SIZEGRIP = 0x0100;

constexpr UINT SB_SETTEXTW = WM_USER + 11;
constexpr UINT SB_GETTEXTW = WM_USER + 13;
constexpr UINT SB_GETTEXTLENGTHW = WM_USER + 12;
constexpr UINT SB_SETTEXT = SB_SETTEXTW;
constexpr UINT SB_GETTEXT = SB_GETTEXTW;
constexpr UINT SB_GETTEXTLENGTH = SB_GETTEXTLENGTHW;
constexpr UINT SB_SETPARTS = WM_USER + 4;
constexpr UINT SB_GETPARTS = WM_USER + 6;
constexpr UINT SB_GETRECT = WM_USER + 10;

// Drawing kinds of a part's text (high byte of SB_SETTEXT's wParam).
constexpr UINT SBT_NOBORDERS = 0x0100;
constexpr UINT SBT_POPOUT = 0x0200;

namespace platform::controls {
// Parts side by side, each up to its right edge (-1: the window's right edge); WM_SETTEXT sets the
// first part's text. At most 256 parts.
LRESULT CALLBACK StatusBarWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
} // namespace platform::controls
