#pragma once
// Invalidation and WM_PAINT. Each window keeps the area waiting to be painted; WM_PAINT is made for a
// visible window with such an area when its thread's queue is otherwise empty (parents before their
// children), and DefWindowProc(WM_PAINT) validates. BeginPaint/EndPaint, regions, erasing and
// non-client painting over the retained surfaces come with the painting unit.

#include "platform/win/Handles.h"

// A null rectangle means the whole client area.
BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase);
BOOL ValidateRect(HWND hWnd, const RECT* lpRect);
// The bounding rectangle of the waiting area (client coordinates); FALSE when nothing waits.
BOOL GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL bErase);
// Sends WM_PAINT at once when something waits (the window's own, not its children's).
BOOL UpdateWindow(HWND hWnd);

namespace platform {

// Whether WM_PAINT would be made for the window now.
bool WindowNeedsPaint(HWND hwnd);

} // namespace platform
