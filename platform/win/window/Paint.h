#pragma once
// Invalidation and painting. Each window keeps the region waiting to be painted (client coordinates);
// WM_PAINT is made for a visible window with such a region when its thread's queue is otherwise empty
// (parents before their children). BeginPaint sends WM_NCPAINT and WM_ERASEBKGND when they are due,
// hands out a DC over the window's retained surface clipped to the region, and validates it. GetDC
// draws into the same surface, so its drawing stays until something paints over it.

#include "platform/win/Handles.h"

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase; // TRUE when WM_ERASEBKGND did not erase: the window must erase itself
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};
typedef PAINTSTRUCT* LPPAINTSTRUCT;

// RedrawWindow flags
constexpr UINT RDW_INVALIDATE = 0x0001;
constexpr UINT RDW_INTERNALPAINT = 0x0002;
constexpr UINT RDW_ERASE = 0x0004;
constexpr UINT RDW_VALIDATE = 0x0008;
constexpr UINT RDW_NOINTERNALPAINT = 0x0010;
constexpr UINT RDW_NOERASE = 0x0020;
constexpr UINT RDW_NOCHILDREN = 0x0040;
constexpr UINT RDW_ALLCHILDREN = 0x0080;
constexpr UINT RDW_UPDATENOW = 0x0100;
constexpr UINT RDW_ERASENOW = 0x0200;
constexpr UINT RDW_FRAME = 0x0400;
constexpr UINT RDW_NOFRAME = 0x0800;

// ScrollWindowEx flags
constexpr UINT SW_SCROLLCHILDREN = 0x0001;
constexpr UINT SW_INVALIDATE = 0x0002;
constexpr UINT SW_ERASE = 0x0004;
constexpr UINT SW_SMOOTHSCROLL = 0x0010;

// A null rectangle or region means the whole client area. Hidden windows collect nothing.
BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase);
BOOL InvalidateRgn(HWND hWnd, HRGN hRgn, BOOL bErase);
BOOL ValidateRect(HWND hWnd, const RECT* lpRect);
BOOL ValidateRgn(HWND hWnd, HRGN hRgn);
// The bounding rectangle of the waiting region (client coordinates); FALSE when nothing waits.
// bErase sends WM_ERASEBKGND (and WM_NCPAINT) now when they are due.
BOOL GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL bErase);
// Copies the waiting region into hRgn; returns its kind (NULLREGION when nothing waits).
int GetUpdateRgn(HWND hWnd, HRGN hRgn, BOOL bErase);
// Paints the window at once when something waits, then its children that wait.
BOOL UpdateWindow(HWND hWnd);
BOOL RedrawWindow(HWND hWnd, const RECT* lprcUpdate, HRGN hrgnUpdate, UINT flags);

HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint);
BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint);
// A DC over the client area (GetDC) or the whole window (GetWindowDC); GetDC(NULL) measures only.
HDC GetDC(HWND hWnd);
HDC GetWindowDC(HWND hWnd);
int ReleaseDC(HWND hWnd, HDC hDC);

// Moves the client area's pixels and invalidates what they uncover; children move with them when the
// whole client area scrolls (ScrollWindow with no rectangle, or SW_SCROLLCHILDREN).
BOOL ScrollWindow(HWND hWnd, int XAmount, int YAmount, const RECT* lpRect, const RECT* lpClipRect);
int ScrollWindowEx(HWND hWnd, int dx, int dy, const RECT* prcScroll, const RECT* prcClip, HRGN hrgnUpdate,
                   LPRECT prcUpdate, UINT flags);

// The window's shape (window coordinates); the window owns the region afterwards. Null removes it.
int SetWindowRgn(HWND hWnd, HRGN hRgn, BOOL bRedraw);
// Copies the shape into hRgn; ERROR when the window has none.
int GetWindowRgn(HWND hWnd, HRGN hRgn);

namespace platform {

// Whether WM_PAINT would be made for the window now.
bool WindowNeedsPaint(HWND hwnd);

} // namespace platform
