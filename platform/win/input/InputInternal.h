#pragma once
// Layer-private: turning raw input into messages, the key state and the cursor, and the focus and
// activation steps other units of the layer call.

#include "platform/win/msg/ThreadQueue.h"

namespace platform::wnd {

struct Window;

// Makes the message of a raw input (hit testing with WM_NCHITTEST, the focus window, double
// clicks); sets raw.dropped when nobody gets it. Queue's thread, queue mutex not held.
void CookInput(ThreadQueue& q, RawInput& raw);
// After a cooked input message left the queue: the key state, WM_SETCURSOR, activation by a click
// (WM_MOUSEACTIVATE). False when the message is eaten.
bool OnInputRemoved(ThreadQueue& q, const RawInput& raw, MSG& msg);
// The key state (and the menu key's rule) follows every input that leaves the queue, one that no
// window took too: a key released after its window went (Enter closing a dialog) is up again.
void FollowInputState(ThreadQueue& q, const RawInput& raw);
// The desktop's keyboard as a bitmap of its key codes held down (32 bytes, X11's numbering), read
// when a surface gets the desktop's focus: a key the desktop pressed into the program whose code is
// up there was let go where no window of the program heard it (Enter that closed the login dialog,
// a key held while the focus went elsewhere). It goes up without a message to any window, the
// thread's key state as the input leaves the queue.
void FollowDesktopKeyboard(const BYTE* codesDown);
// Whether the Alt just let go was pressed alone (Windows' rule for the menu key: no other key nor
// mouse button went down or up while it was held, and none was held as it went down); the answer
// is given once. The calling thread's queue.
bool TakeMenuKeyAlone();
// A loop that took Alt's press for itself (a menu closed by it) leaves its release nothing to open.
void ForgetMenuKey();
// The text a key message's key produced (empty when none).
std::u16string KeyTextOf(ThreadQueue& q, DWORD serial);

POINT CursorPos();
void SetCursorPosition(POINT pt);
void SetAsyncKey(int vk, bool down);
void ResetInputState();
// Puts raw input into the queue that serves the screen point (mouse) or the focus (keys).
void InjectRaw(RawInput raw);
// A button press a loop took from the calling thread's queue and ends on (a click outside a menu)
// goes back to the front of the queue, to be routed anew to the window under its point, as a first
// click. Call it once the loop's capture is gone.
void GiveBackPress(const MSG& msg);
DWORD NextInputSerial();
// The US layout's text of a key with the current modifiers, its scan code, whether it is extended.
std::u16string UsLayoutText(int vk);
// What a key types with Ctrl held (and no Alt) on Windows, whatever the layout: the control
// characters of the letters and of [ \\ ], line feed for Enter, DEL for Backspace, a space.
// Empty for the keys that type nothing with Ctrl.
std::u16string ControlCharOf(int vk);
// Text with no key behind it (an input method's commit, a character the desktop typed on a key
// with no position or known key): one WM_CHAR per UTF-16 unit to the focus window.
void InjectText(std::u16string_view text, HWND topHint);
UINT ScanCodeOf(int vk);
bool ExtendedKey(int vk);
void ResetFocusGlobals();

// Focus and activation steps used by window destruction and ShowWindow.
HWND SetFocusInternal(ThreadQueue& q, HWND hwnd);
HWND ActivateInternal(ThreadQueue& q, HWND hwnd, WORD how);
// Ends the capture with WM_CAPTURECHANGED to the window that had it.
void ReleaseCaptureInternal(ThreadQueue& q);
// Before a window and its descendants go away or are hidden: moves focus and activation off them.
void MoveFocusAndActivationAway(HWND hwnd, bool destroying);
// The next top-level window to activate when `leaving` loses activation (its owner when visible
// and enabled, else the topmost visible, enabled top-level window of the thread).
HWND NextActivationCandidate(ThreadQueue& q, HWND leaving);

} // namespace platform::wnd
