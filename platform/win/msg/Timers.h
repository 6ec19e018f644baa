#pragma once
// Timers on the layer's clock (platform/base/sys/Clock.h), so a test's AdvanceClock drives them.
// A due timer makes one WM_TIMER when its thread's queue is otherwise empty, however many periods
// passed (coalesced). Timers of windows live on the window's thread; thread timers (null window)
// set on a worker thread are handed to the user-interface thread.

#include "platform/win/Handles.h"
#include "platform/win/window/Window.h"

typedef void(CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

constexpr UINT USER_TIMER_MINIMUM = 0x0000000A;
constexpr UINT USER_TIMER_MAXIMUM = 0x7FFFFFFF;

// With a window: the timer (hWnd, nIDEvent), replacing one with the same id; returns nIDEvent (1 for
// id 0). Without: a thread timer with a new id, or the existing one when nIDEvent names it.
UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc);
// Also drops the timer's pending WM_TIMER.
BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent);
