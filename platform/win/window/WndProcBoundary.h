#pragma once
// The window-procedure boundary. Every call the layer makes into a window procedure (SendMessage,
// DispatchMessage, messages sent from other threads, the layer's own notifications) goes through
// CallWindowProcGuarded: a CException* or std::exception thrown by the procedure stops there, as
// MFC's window procedure does, and never reaches Qt or the caller. The framework installs its own
// handler (MFC's ProcessWndProcException); the default one deletes the exception, reports it in
// test mode and answers as if the message failed (WM_CREATE -1, WM_NCCREATE FALSE, else 0).

#include "platform/win/msg/Messages.h"
#include "platform/win/msg/Timers.h"

class CException;

namespace platform {

// e is the caught exception (the handler owns it: Delete() it) or null for a std::exception, whose
// what() is in text. Returns the message's result.
typedef LRESULT (*WndProcExceptionHandler)(const MSG& msg, CException* e, const char* text);
void SetWndProcExceptionHandler(WndProcExceptionHandler handler);
WndProcExceptionHandler GetWndProcExceptionHandler();

LRESULT CallWindowProcGuarded(WNDPROC proc, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
// A TIMERPROC behind the same boundary (reported as its WM_TIMER).
void CallTimerProcGuarded(TIMERPROC proc, HWND hWnd, UINT_PTR id, DWORD time);
// The default handler's answer for a message whose procedure failed.
LRESULT FailedMessageResult(UINT msg);

} // namespace platform
