#pragma once
// The bounded message pump that long work calls to keep windows painted and timers running.

#include "platform/win/WinApi.h"

// Dispatches at most 100 pending messages of the thread's queue (any window). With bStopAtInput the
// first key, mouse-button or focus message (set-focus to a window other than hWnd, kill-focus of
// hWnd) ends the pump and stays queued, so the user's action is handled afterwards. A pending
// WM_QUIT also ends it and stays queued. With uWaitMsg, messages of hWnd are dispatched as they
// come until uWaitMsg itself has been dispatched.
void Yell(HWND hWnd = nullptr, int bStopAtInput = 0, UINT uWaitMsg = 0);
