#pragma once
// Keyboard focus, activation and mouse capture, kept by the layer per thread (the foreground window
// for the process). Focus changes send WM_KILLFOCUS to the old window, then WM_SETFOCUS to the new,
// each with the other's handle as wParam; activation sends WM_NCACTIVATE and WM_ACTIVATE to the
// window losing it, then to the window gaining it (WM_ACTIVATEAPP when the program's activation
// comes or goes), whose default procedure gives itself the focus.

#include "platform/win/Handles.h"

HWND SetFocus(HWND hWnd);
HWND GetFocus();
HWND SetActiveWindow(HWND hWnd);
HWND GetActiveWindow();
BOOL SetForegroundWindow(HWND hWnd);
HWND GetForegroundWindow();
HWND SetCapture(HWND hWnd);
BOOL ReleaseCapture();
HWND GetCapture();
// The last active pop-up owned by the window (the window itself when none).
HWND GetLastActivePopup(HWND hWnd);
