#pragma once
// The multiple-document interface: the "MDIClient" window class, which keeps the document windows
// (MDI children) of a frame, activates, maximises, cycles and arranges them, lists them in the frame's
// Window menu and, while one is maximised, merges its system menu and buttons into the frame's menu
// bar and its text into the frame's caption. DefFrameProc and DefMDIChildProc are the default
// procedures of the frame and of the children. A new child's default place and a cascade stay
// inside the client area, so no document opens with its buttons out of reach.

#include "platform/win/Handles.h"
#include "platform/win/msg/Messages.h"
#include "platform/win/window/Window.h"

#define WC_MDICLIENT (u"MDIClient")

// The creation parameter of an "MDIClient" window.
struct CLIENTCREATESTRUCT {
    HANDLE hWindowMenu; // the pop-up that gets the window list, or null
    UINT idFirstChild;  // the command id of the first child in that list
};
typedef CLIENTCREATESTRUCT* LPCLIENTCREATESTRUCT;

// WM_MDICREATE's parameter; it is also the child's lpCreateParams.
struct MDICREATESTRUCTW {
    LPCTSTR szClass;
    LPCTSTR szTitle;
    HANDLE hOwner;
    int x;
    int y;
    int cx;
    int cy;
    DWORD style;
    LPARAM lParam;
};
typedef MDICREATESTRUCTW MDICREATESTRUCT;
typedef MDICREATESTRUCTW* LPMDICREATESTRUCT;

// The client's own style: children get exactly the style asked for.
constexpr DWORD MDIS_ALLCHILDSTYLES = 0x0001;

// WM_MDITILE / WM_MDICASCADE
constexpr UINT MDITILE_VERTICAL = 0x0000;
constexpr UINT MDITILE_HORIZONTAL = 0x0001;
constexpr UINT MDITILE_SKIPDISABLED = 0x0002;
constexpr UINT MDITILE_ZORDER = 0x0004;

// The most children listed in the Window menu.
constexpr int MDI_MAX_LISTED = 9;

LRESULT DefFrameProc(HWND hWnd, HWND hWndMDIClient, UINT uMsg, WPARAM wParam, LPARAM lParam);
LRESULT DefMDIChildProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
// Ctrl+F4 closes the active child, Ctrl+F6 and Ctrl+Tab (with Shift: backwards) go to the next one.
BOOL TranslateMDISysAccel(HWND hWndClient, LPMSG lpMsg);
HWND CreateMDIWindow(LPCTSTR lpClassName, LPCTSTR lpWindowName, DWORD dwStyle, int X, int Y, int nWidth,
                     int nHeight, HWND hWndParent, HINSTANCE hInstance, LPARAM lParam);
