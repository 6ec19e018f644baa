#pragma once
// Layer-private: WM_PAINT synthesis for the queue.

#include "platform/win/msg/ThreadQueue.h"

namespace platform::wnd {

// The first window of the queue's thread (top-level windows in z-order, each before its children)
// that is visible and waits for painting and passes the filter (null: any; else the window or a
// descendant of it).
HWND FindWindowNeedingPaint(ThreadQueue& q, HWND filter);
// The window's whole client area (and non-client area) is to be painted again. Lock held.
struct Window;
void InvalidateWholeWindow(Window* w);
// Whether a shown window of the tree (the window itself or a descendant) still waits for its
// WM_PAINT, so that its pixels are not yet what it shows. Lock held.
bool TreeWaitsForPaint(Window* w);
// Sends WM_PAINT at once to every shown window of the tree that waits for it, parents first.
void PaintTreeNow(HWND hwnd);

} // namespace platform::wnd
