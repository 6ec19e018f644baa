#pragma once
// The caret: one per thread's windows, owned by a window, drawn by inverting its rectangle in the
// owner's client area. It starts hidden; each HideCaret needs a ShowCaret. It does not blink, so
// pictures and tests see it steadily. A window that repaints under a shown caret hides it first.

#include "platform/win/Handles.h"

// A null or (HBITMAP)1 bitmap gives a solid caret of width x height (0 means the border width).
BOOL CreateCaret(HWND hWnd, HBITMAP hBitmap, int nWidth, int nHeight);
BOOL DestroyCaret();
BOOL HideCaret(HWND hWnd);
BOOL ShowCaret(HWND hWnd);
BOOL SetCaretPos(int X, int Y);
BOOL GetCaretPos(LPPOINT lpPoint);

namespace platform {

// The caret's owner (null when there is none or its window is gone), and whether it is shown now.
HWND CaretOwner();
bool CaretVisible();

} // namespace platform
