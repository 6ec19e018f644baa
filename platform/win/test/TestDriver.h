#pragma once
// The test driver of the window system: test mode, the reset between tests, running the queue
// (DispatchOne, RunUntilIdle), the manual clock that drives timers (AdvanceClock) and input injected
// through the queue as the desktop would deliver it. Scripts for modal loops are in ModalScript.h.

#include <string>
#include <vector>

#include "platform/win/Handles.h"

namespace platform::test {

// A failure the layer finds while a test runs (an unscripted modal loop, a wait that can never
// end, an exception at a window-procedure boundary). The tests install one that fails the test.
typedef void (*FailureHook)(const char* message);
void SetFailureHook(FailureHook hook);
// Calls the hook (or writes to stderr when there is none).
void ReportFailure(const char* message);

// In test mode nothing waits for a person: modal loops need scripts and a wait that nothing can end
// is reported instead of hanging.
void SetTestMode(bool on);
bool IsTestMode();

// Puts the window system back to its starting state without sending messages: windows (except the
// desktop), non-system classes, queues, timers, focus, activation, capture, key state, the cursor,
// modal scripts and the pump filter. The calling thread becomes the user-interface thread.
void ResetWindowSystem();

// Starts a test: test mode, the failure hook, the manual clock at 2024-01-15 10:00:00 (tick 1000000),
// and a reset. EndTest resets again and leaves test mode (the clock stays manual).
void BeginTest(FailureHook hook);
void EndTest();

// Retrieves and dispatches one message of the calling thread's queue (through the pump filter);
// false when there was none. Never waits.
bool DispatchOne();
// Dispatches until the queue is empty (WM_PAINT and WM_TIMER included); stops before a WM_QUIT,
// which stays in the queue. Returns the number of messages dispatched. A queue that never empties
// (a window that never validates, a message posting itself) is reported after 100000 messages.
int RunUntilIdle();
// Moves the manual clock on and runs until idle, so each timer that fell due fires once.
void AdvanceClock(ULONGLONG ms);
// Moves the manual clock on by `ms` in steps of `step`, running until idle after each, and returns
// the number of messages dispatched: what an idle program is woken for meanwhile.
int MessagesOver(ULONGLONG ms, ULONGLONG step = 10);
// Whether a WM_QUIT waits in the queue, and its exit code.
bool QuitPending(int* exitCode = nullptr);

// Input through the queue. Keys go to the focus window when they are retrieved; text is what the
// key types (TranslateMessage makes WM_CHAR of it). Mouse points are screen coordinates, routed by
// the layer's hit testing; button 0 is the left, 1 the right, 2 the middle button.
void KeyDown(int vk, const char16_t* text = nullptr);
void KeyUp(int vk);
void PressKey(int vk, const char16_t* text = nullptr);
// Input-method text: WM_CHAR messages for the focus window.
void TypeText(const char16_t* text);
void MouseMove(POINT screen);
void MouseDown(POINT screen, int button = 0);
void MouseUp(POINT screen, int button = 0);
void Click(POINT screen, int button = 0);
void Wheel(POINT screen, int delta);
// Files dropped at a screen point as the desktop drops them (paths in Windows form): WM_DROPFILES is
// posted to the window that accepts them there (see platform/win/shell/DropFiles.h); false when none
// does.
bool DropFiles(POINT screen, const std::vector<std::u16string>& paths);
// The centre of a window's client area in screen coordinates.
POINT ClientCenter(HWND hwnd);

} // namespace platform::test
