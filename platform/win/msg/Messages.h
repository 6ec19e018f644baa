#pragma once
// The message queue and pump, one queue per thread. Retrieval order is Win32's: messages sent from
// other threads (processed inside the retrieval), posted messages in order, input messages as they
// arrived, then WM_QUIT, then WM_PAINT and WM_TIMER, made only when nothing else is waiting.

#include "platform/base/sys/ThreadId.h"
#include "platform/win/Handles.h"
#include "platform/win/msg/MessageIds.h"
#include "platform/win/window/Window.h"

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
    DWORD lPrivate; // the layer's: ties a key message to the text its key produced
};
typedef MSG* LPMSG;

constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;
constexpr UINT PM_NOYIELD = 0x0002;

// GetQueueStatus / MsgWaitForMultipleObjects wake masks.
constexpr UINT QS_KEY = 0x0001;
constexpr UINT QS_MOUSEMOVE = 0x0002;
constexpr UINT QS_MOUSEBUTTON = 0x0004;
constexpr UINT QS_POSTMESSAGE = 0x0008;
constexpr UINT QS_TIMER = 0x0010;
constexpr UINT QS_PAINT = 0x0020;
constexpr UINT QS_SENDMESSAGE = 0x0040;
constexpr UINT QS_HOTKEY = 0x0080;
constexpr UINT QS_ALLPOSTMESSAGE = 0x0100;
constexpr UINT QS_MOUSE = QS_MOUSEMOVE | QS_MOUSEBUTTON;
constexpr UINT QS_INPUT = QS_MOUSE | QS_KEY;
constexpr UINT QS_ALLEVENTS = QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY;
constexpr UINT QS_ALLINPUT = QS_ALLEVENTS | QS_SENDMESSAGE;

// Same thread: a direct call of the window procedure. Another thread's window: delivered on that
// thread while the caller waits (and handles messages sent to it meanwhile). 0 for a stale handle.
LRESULT SendMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// Like SendMessage, but a window of another thread gets it without the caller waiting.
BOOL SendNotifyMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// From any thread. A null window posts to the calling thread. Pending posts to a window are dropped
// when it is destroyed.
BOOL PostMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessage(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int nExitCode);
// FALSE when WM_QUIT is retrieved, -1 for a stale window filter.
BOOL GetMessage(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
BOOL PeekMessage(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);
// Key messages: posts WM_CHAR (WM_SYSCHAR for system keys) for the text the key produced.
BOOL TranslateMessage(const MSG* lpMsg);
LRESULT DispatchMessage(const MSG* lpMsg);
// Waits until something new arrives in the calling thread's queue.
BOOL WaitMessage();
DWORD GetQueueStatus(UINT flags);
// The time and the cursor position (screen, packed) of the last message retrieved.
LONG GetMessageTime();
DWORD GetMessagePos();
// Whether the calling thread is inside a message sent from another thread.
BOOL InSendMessage();
// Ids from 0xC000, the same for the same name (case-insensitive) within the process.
UINT RegisterWindowMessage(LPCTSTR lpString);

namespace platform {

// Runs before TranslateMessage/DispatchMessage in the layer's own pumps (the test driver, modal
// helpers); the framework installs its pre-translation (PreTranslateMessage along the parents,
// accelerators, the dialog manager). Returns true when it has handled the message.
typedef bool (*PumpFilter)(MSG* msg);
void SetPumpFilter(PumpFilter filter);
PumpFilter GetPumpFilter();
// The filter, then TranslateMessage and DispatchMessage.
void TranslateAndDispatch(MSG& msg);

// The thread whose queue serves the windows of the program: the first thread that used the window
// system. Thread timers set on other threads are handed to it.
DWORD UiThreadId();
bool IsUiThread();

} // namespace platform
