#pragma once
// Hooks on the window procedure calls of a thread. Only WH_CALLWNDPROC exists: its procedure sees
// every sent message of the hooked thread before the window procedure does, and the window
// procedure is looked up after the hooks ran, so a hook that subclasses the window on WM_CREATE
// hands that very message to the new procedure, as Win32 does.

#include "platform/win/Handles.h"

DECLARE_HANDLE(HHOOK);

typedef LRESULT(CALLBACK* HOOKPROC)(int code, WPARAM wParam, LPARAM lParam);

constexpr int WH_CALLWNDPROC = 4;
constexpr int HC_ACTION = 0;

// lParam of a WH_CALLWNDPROC hook; its wParam is non-zero when the current thread sent the message.
struct CWPSTRUCT {
    LPARAM lParam;
    WPARAM wParam;
    UINT message;
    HWND hwnd;
};
typedef CWPSTRUCT* LPCWPSTRUCT;

// dwThreadId 0 hooks every thread. Other hook kinds fail with ERROR_INVALID_PARAMETER. The newest
// hook runs first; each passes on with CallNextHookEx.
HHOOK SetWindowsHookEx(int idHook, HOOKPROC lpfn, HINSTANCE hmod, DWORD dwThreadId);
BOOL UnhookWindowsHookEx(HHOOK hhk);
LRESULT CallNextHookEx(HHOOK hhk, int nCode, WPARAM wParam, LPARAM lParam);

namespace platform {

// Runs the calling thread's WH_CALLWNDPROC hooks for a message about to reach its procedure; false
// when the thread has none.
bool RunCallWndProcHooks(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool sentByThisThread);
// Drops every hook (test reset).
void ResetWindowsHooks();

} // namespace platform
