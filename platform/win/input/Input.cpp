// Raw input to messages: keys to the focus window, mouse input by the layer's hit testing, double
// clicks by the class's CS_DBLCLKS, the key state as messages leave the queue, and SendInput.

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/base/sys/Clock.h"
#include "platform/win/input/Focus.h"
#include "platform/win/input/InputInternal.h"
#include "platform/win/input/Keyboard.h"
#include "platform/win/input/SendInput.h"
#include "platform/win/sys/Monitors.h"
#include "platform/win/sys/SystemMetrics.h"
#include "platform/win/sys/SystemParameters.h"
#include "platform/win/window/WindowObject.h"
#include "platform/win/window/WindowPos.h"

using namespace platform::wnd;

namespace {

// How many key texts a queue remembers. Beyond it the oldest goes first, and KeyTextOf then finds
// nothing for that press.
constexpr size_t kKeyTextMemory = 64;

// Guards g_async, g_desktopCode and g_cursor. It is not recursive: code holding it must not call
// CursorPos, SetAsyncKey or GetAsyncKeyState.
std::mutex g_asyncMutex;
// Key state at the moment of injection, with 0x80 for down and 0x01 for toggled. Each queue's own
// keys array lags behind it, changing as input leaves that queue.
BYTE g_async[256] = {};
// The desktop's code of the press that holds each key down (0: none, or not the desktop's).
unsigned g_desktopCode[256] = {};
POINT g_cursor{};
// Starts at 1, because serial 0 stands for a message without key text.
std::atomic<DWORD> g_serial{1};

bool Down(const BYTE* keys, int vk) {
    return (keys[vk & 0xFF] & 0x80) != 0;
}

// The toggle bit flips only when the key goes from up to down, so auto-repeat leaves it alone.
// Caps Lock runs 0x00, press 0x81, repeat 0x81, release 0x01, press 0x80, release 0x00.
void SetKey(BYTE* keys, int vk, bool down) {
    BYTE& k = keys[vk & 0xFF];
    if (down) {
        if ((k & 0x80) == 0 && (vk == VK_CAPITAL || vk == VK_NUMLOCK || vk == VK_SCROLL)) {
            k ^= 0x01;
        }
        k |= 0x80;
    } else {
        k &= static_cast<BYTE>(~0x80);
    }
}

// Keeps the generic and the sided modifier codes in step.
void SetKeyWithSides(BYTE* keys, int vk, bool down) {
    // A generic code also sets the left key. A sided code sets the generic one, which stays down
    // until both sides are up: with both Shift keys held, releasing the left one leaves VK_SHIFT
    // down because VK_RSHIFT still is.
    SetKey(keys, vk, down);
    switch (vk) {
    case VK_SHIFT:
        SetKey(keys, VK_LSHIFT, down);
        break;
    case VK_CONTROL:
        SetKey(keys, VK_LCONTROL, down);
        break;
    case VK_MENU:
        SetKey(keys, VK_LMENU, down);
        break;
    case VK_LSHIFT:
    case VK_RSHIFT:
        SetKey(keys, VK_SHIFT, down || Down(keys, vk == VK_LSHIFT ? VK_RSHIFT : VK_LSHIFT));
        break;
    case VK_LCONTROL:
    case VK_RCONTROL:
        SetKey(keys, VK_CONTROL, down || Down(keys, vk == VK_LCONTROL ? VK_RCONTROL : VK_LCONTROL));
        break;
    case VK_LMENU:
    case VK_RMENU:
        SetKey(keys, VK_MENU, down || Down(keys, vk == VK_LMENU ? VK_RMENU : VK_LMENU));
        break;
    default:
        break;
    }
}

// Button numbers are 0 left, 1 right and 2 middle.
int ButtonVk(int button) {
    return button == 1 ? VK_RBUTTON : button == 2 ? VK_MBUTTON : VK_LBUTTON;
}

WPARAM MouseKeys(const BYTE* keys) {
    WPARAM mk = 0;
    if (Down(keys, VK_LBUTTON)) {
        mk |= MK_LBUTTON;
    }
    if (Down(keys, VK_RBUTTON)) {
        mk |= MK_RBUTTON;
    }
    if (Down(keys, VK_MBUTTON)) {
        mk |= MK_MBUTTON;
    }
    if (Down(keys, VK_SHIFT)) {
        mk |= MK_SHIFT;
    }
    if (Down(keys, VK_CONTROL)) {
        mk |= MK_CONTROL;
    }
    return mk;
}

HWND Alive(HWND h) {
    return h != nullptr && IsWindow(h) ? h : nullptr;
}

// Without a focus window keys go to the active window, and noFocus makes CookKey turn them into
// WM_SYSKEY messages. Null when neither is alive.
HWND KeyTarget(ThreadQueue& q, bool* noFocus) {
    HWND f = Alive(q.focus);
    *noFocus = f == nullptr;
    return f != nullptr ? f : Alive(q.active);
}

// Key messages name the modifiers without their side; the key state keeps both.
int GenericVk(int vk) {
    switch (vk) {
    case VK_LSHIFT:
    case VK_RSHIFT:
        return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL:
        return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU:
        return VK_MENU;
    default:
        return vk;
    }
}

bool IsAlt(int vk) {
    return vk == VK_MENU || vk == VK_LMENU || vk == VK_RMENU;
}

// Windows' rule for the menu key, as input leaves the queue (before the key state follows it).
void NoteMenuKey(ThreadQueue& q, const RawInput& raw) {
    if (raw.kind == RawInput::Kind::Key && IsAlt(raw.vk)) {
        // The key state does not hold this press yet, so Alt already down there means auto-repeat.
        if (!raw.up && !Down(q.keys, VK_MENU)) { // a first press, not a repeat
            q.menuKeyAlone = true;
            // Another key held at that moment spoils it, and so does a mouse button, since buttons
            // live in the same array.
            for (int vk = 1; vk < 256; ++vk) {
                q.menuKeyAlone = q.menuKeyAlone && (IsAlt(vk) || !Down(q.keys, vk));
            }
        }
        return; // its release is WM_SYSKEYUP's to read
    }
    // Pointer moves, the wheel and button releases do not disturb a lone Alt press.
    if (raw.kind == RawInput::Kind::Key || raw.kind == RawInput::Kind::Char ||
        (raw.kind == RawInput::Kind::MouseButton && !raw.up)) {
        q.menuKeyAlone = false;
    }
}

// Builds the key message from the queue's state before this key. FollowInputState applies the key
// afterwards, so an Alt press has to count itself in here.
void CookKey(ThreadQueue& q, RawInput& raw) {
    if (raw.stateOnly) {
        raw.dropped = true; // it leaves the queue only for the key state to follow it
        return;
    }
    bool noFocus = false;
    const HWND target = KeyTarget(q, &noFocus);
    if (target == nullptr) {
        raw.dropped = true;
        return;
    }
    const int vk = GenericVk(raw.vk);
    const bool alt = Down(q.keys, VK_MENU) || (vk == VK_MENU && !raw.up);
    const bool ctrl = Down(q.keys, VK_CONTROL);
    // Alt+F4 becomes WM_SYSKEYDOWN, while Ctrl+Alt+E stays WM_KEYDOWN so that such combinations
    // can type. F10 is a system key with or without Alt.
    const bool sys = noFocus || (alt && !ctrl) || vk == VK_F10 || (vk == VK_MENU && !ctrl);
    UINT message = raw.up ? (sys ? WM_SYSKEYUP : WM_KEYUP) : (sys ? WM_SYSKEYDOWN : WM_KEYDOWN);
    // Repeat count 1 in the low word, scan code in bits 16 to 23; then bit 24 extended, 29 Alt
    // held, 30 was down before, 31 release. The first press of A (scan 0x1E) gives 0x001E0001 and
    // its release 0xC01E0001.
    DWORD lp = 1 | ((raw.scan & 0xFF) << 16);
    if (raw.extended) {
        lp |= 1u << 24;
    }
    if (alt && !ctrl) {
        lp |= 1u << 29;
    }
    // Asks for the sided code, so pressing the right Shift while the left is held still counts as
    // a first press.
    if (raw.up || Down(q.keys, raw.vk)) {
        lp |= 1u << 30;
    }
    if (raw.up) {
        lp |= 1u << 31;
    }
    raw.msg =
        MSG{target, message, static_cast<WPARAM>(vk), static_cast<LPARAM>(lp), raw.time, raw.pt, raw.serial};
    // A MSG has no room for the text, so it is kept under the serial for KeyTextOf to look up.
    if (!raw.up && !raw.text.empty()) {
        q.keyTexts.emplace_back(raw.serial, raw.text);
        while (q.keyTexts.size() > kKeyTextMemory) {
            q.keyTexts.pop_front();
        }
    }
}

bool FramelessPopup(HWND top) {
    TableGuard g(TableLock());
    Window* w = Find(top);
    // WS_CAPTION is two bits, one of them WS_BORDER. Comparing with the whole mask keeps a pop-up
    // that has just a border among the frameless ones.
    return w != nullptr && (w->style & WS_POPUP) != 0 && (w->style & WS_CAPTION) != WS_CAPTION;
}

// Finds the target (the capture window, else the window under the pointer), then builds the client
// or non-client message from the hit-test code. Input without a target, or for a disabled
// top-level, is dropped.
void CookMouse(ThreadQueue& q, RawInput& raw) {
    HWND target = Alive(q.capture);
    // With capture the hit stays HTCLIENT wherever the pointer is, so the holder gets client
    // coordinates, which can be negative or beyond its size.
    int hit = HTCLIENT;
    // The wheel goes where the pointer is, as every desktop sends it, not to the focus: a focused
    // drop-down would step unseen while the user rolls over the page.
    if (target == nullptr) {
        // The hinted top-level is tried first: its children, then its own area including the
        // frame. Only if both miss is the whole desktop searched.
        HWND top = Alive(raw.topHint);
        if (top != nullptr) {
            target = WindowFromPointBelow(top, raw.pt, &hit);
            if (target == nullptr) {
                hit = HitTestWindow(top, raw.pt);
                target = hit != HTNOWHERE ? top : nullptr;
            }
        }
        if (target == nullptr) {
            target = WindowFromPointBelow(Desktop()->hwnd, raw.pt, &hit);
        }
    }
    if (target == nullptr) {
        raw.dropped = true;
        return;
    }
    {
        TableGuard g(TableLock());
        Window* w = Find(target);
        Window* top = w != nullptr ? TopLevelOf(w) : nullptr;
        if (w == nullptr || top == nullptr || (top->style & WS_DISABLED) != 0) {
            raw.dropped = true; // a disabled window (the owner of a modal dialog) takes no input
            return;
        }
    }
    // Kept for OnInputRemoved, which sends it with WM_SETCURSOR and WM_MOUSEACTIVATE.
    raw.hitTest = hit;
    const bool client = hit == HTCLIENT;
    POINT local = raw.pt;
    if (client) {
        ScreenToClient(target, &local);
    }
    BYTE keys[256];
    // A copy, because a button message must show the state after the click: WM_LBUTTONDOWN carries
    // MK_LBUTTON and WM_LBUTTONUP does not. The queue's own state changes later, in
    // FollowInputState.
    std::copy(std::begin(q.keys), std::end(q.keys), keys);
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = client ? MAKELPARAM(local.x, local.y) : MAKELPARAM(raw.pt.x, raw.pt.y);
    switch (raw.kind) {
    case RawInput::Kind::MouseMove:
        message = client ? WM_MOUSEMOVE : WM_NCMOUSEMOVE;
        wParam = client ? MouseKeys(keys) : static_cast<WPARAM>(hit);
        break;
    case RawInput::Kind::MouseWheel:
        message = WM_MOUSEWHEEL;
        // Passing through short keeps the sign in the high word: a wheel step of -120 becomes
        // 0xFF88.
        wParam = MAKEWPARAM(MouseKeys(keys), static_cast<WORD>(static_cast<short>(raw.wheel)));
        // Wheel messages carry screen coordinates, even over the client area.
        lParam = MAKELPARAM(raw.pt.x, raw.pt.y);
        break;
    case RawInput::Kind::MouseButton: {
        const int b = std::clamp(raw.button, 0, 2);
        SetKey(keys, ButtonVk(b), !raw.up);
        // The messages come in threes per button: down, up, double click. For the right button b
        // is 1, so WM_LBUTTONDOWN (0x201) becomes 0x204, its release 0x205 and its double click
        // 0x206.
        const UINT base = client ? WM_LBUTTONDOWN + 3 * b : WM_NCLBUTTONDOWN + 3 * b;
        if (raw.up) {
            message = base + 1;
        } else {
            bool dbl = false;
            // The metric is the full width of the area, so half of it is allowed to either side of
            // the first click.
            const int cx = GetSystemMetrics(SM_CXDOUBLECLK) / 2;
            const int cy = GetSystemMetrics(SM_CYDOUBLECLK) / 2;
            // Besides time and place, the window and button must match, and the last press must
            // not have been a double click itself. Four quick clicks thus give down, double, down,
            // double.
            if (q.lastClickHwnd == target && q.lastClickButton == b && !q.lastClickWasDouble &&
                raw.time - q.lastClickTime <= GetDoubleClickTime() &&
                std::abs(raw.pt.x - q.lastClickPt.x) <= cx && std::abs(raw.pt.y - q.lastClickPt.y) <= cy) {
                TableGuard g(TableLock());
                Window* w = Find(target);
                // Outside the client area double clicks do not depend on the class style.
                dbl = !client || (w != nullptr && (w->cls->wc.style & CS_DBLCLKS) != 0);
            }
            if (dbl) {
                message = base + 2;
                q.lastClickWasDouble = true;
            } else {
                // A plain press becomes the first click of a possible pair. That includes a second
                // quick press on a class without CS_DBLCLKS.
                message = base;
                q.lastClickHwnd = target;
                q.lastClickButton = b;
                q.lastClickTime = raw.time;
                q.lastClickPt = raw.pt;
                q.lastClickWasDouble = false;
            }
        }
        wParam = client ? MouseKeys(keys) : static_cast<WPARAM>(hit);
        break;
    }
    default:
        raw.dropped = true;
        return;
    }
    raw.msg = MSG{target, message, wParam, lParam, raw.time, raw.pt, raw.serial};
}

} // namespace

namespace platform::wnd {

DWORD NextInputSerial() {
    return g_serial.fetch_add(1);
}

// Routes and builds the message, or marks the input as dropped. It reads the queue's focus,
// capture and key state as they are now, not as they were at injection.
void CookInput(ThreadQueue& q, RawInput& raw) {
    switch (raw.kind) {
    case RawInput::Kind::Key:
        CookKey(q, raw);
        break;
    case RawInput::Kind::Char: {
        bool noFocus = false;
        const HWND target = KeyTarget(q, &noFocus);
        if (target == nullptr || raw.text.empty()) {
            raw.dropped = true;
            return;
        }
        // Delivers just the first unit of the text, and serial 0, since the character is already
        // in wParam.
        raw.msg = MSG{target, WM_CHAR, raw.text[0], 1, raw.time, raw.pt, 0};
        break;
    }
    default:
        CookMouse(q, raw);
        break;
    }
}

void FollowInputState(ThreadQueue& q, const RawInput& raw) {
    if (raw.stateOnly) {
        q.menuKeyAlone = false; // a key whose release nobody heard ends no Alt press
    } else {
        // Must run before the key state changes below: NoteMenuKey tells a first Alt press from a
        // repeat by the old state.
        NoteMenuKey(q, raw);
    }
    if (raw.kind == RawInput::Kind::Key) {
        SetKeyWithSides(q.keys, raw.vk, !raw.up);
    } else if (raw.kind == RawInput::Kind::MouseButton) {
        SetKey(q.keys, ButtonVk(std::clamp(raw.button, 0, 2)), !raw.up);
    }
}

// Runs the side effects of taking input out of the queue: key state, then cursor, then activation
// by click. False means that the message must not reach the program.
bool OnInputRemoved(ThreadQueue& q, const RawInput& raw, MSG& msg) {
    FollowInputState(q, raw);
    // Keys, characters and the wheel neither set the cursor nor activate a window.
    switch (raw.kind) {
    case RawInput::Kind::Key:
    case RawInput::Kind::Char:
    case RawInput::Kind::MouseWheel:
        return true;
    default:
        break;
    }
    if (!IsWindow(msg.hwnd)) {
        return false;
    }
    // While a window holds the capture it is not asked for a cursor.
    const bool captured = Alive(q.capture) == msg.hwnd;
    if (!captured) {
        SendMessage(msg.hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(msg.hwnd),
                    MAKELPARAM(raw.hitTest, msg.message));
    }
    // The window is checked again, since its WM_SETCURSOR handler may have destroyed it.
    if (raw.kind == RawInput::Kind::MouseButton && !raw.up && IsWindow(msg.hwnd)) {
        const HWND top = GetAncestor(msg.hwnd, GA_ROOT);
        if (top != nullptr && top != Alive(q.active)) {
            const LRESULT r = SendMessage(msg.hwnd, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top),
                                          MAKELPARAM(raw.hitTest, msg.message));
            // Clicking a list or menu pop-up leaves the activation with the window that opened it,
            // whatever the reply.
            if ((r == MA_ACTIVATE || r == MA_ACTIVATEANDEAT) && !FramelessPopup(top)) {
                ActivateInternal(q, top, WA_CLICKACTIVE);
            }
            // The press is swallowed, but the key state has already followed it, so the button
            // still reads as down.
            if (r == MA_ACTIVATEANDEAT || r == MA_NOACTIVATEANDEAT) {
                return false;
            }
        }
    }
    // Activation handlers may have closed the clicked window.
    return IsWindow(msg.hwnd);
}

// Reads and clears, so that one Alt press is answered at most once.
bool TakeMenuKeyAlone() {
    ThreadQueue& q = *CurrentQueue();
    const bool alone = q.menuKeyAlone;
    q.menuKeyAlone = false;
    return alone;
}

void ForgetMenuKey() {
    CurrentQueue()->menuKeyAlone = false;
}

// Empty for serial 0, for a press that had no text and for one pushed out of the memory.
std::u16string KeyTextOf(ThreadQueue& q, DWORD serial) {
    if (serial == 0) {
        return {};
    }
    for (auto& [s, text] : q.keyTexts) {
        if (s == serial) {
            return text;
        }
    }
    return {};
}

POINT CursorPos() {
    std::lock_guard<std::mutex> lock(g_asyncMutex);
    return g_cursor;
}

void SetCursorPosition(POINT pt) {
    std::lock_guard<std::mutex> lock(g_asyncMutex);
    g_cursor = pt;
}

void SetAsyncKey(int vk, bool down) {
    std::lock_guard<std::mutex> lock(g_asyncMutex);
    SetKeyWithSides(g_async, vk, down);
}

// The serial counter is left running, so new input cannot share a number with key texts a queue
// still remembers.
void ResetInputState() {
    std::lock_guard<std::mutex> lock(g_asyncMutex);
    std::fill(std::begin(g_async), std::end(g_async), BYTE{0});
    std::fill(std::begin(g_desktopCode), std::end(g_desktopCode), 0u);
    g_cursor = POINT{};
}

// The entry for new input: stamps serial and time over the caller's values, brings the async state
// and cursor position up to date, then queues the input. GetAsyncKeyState and GetCursorPos
// therefore know of it before its message is taken.
void InjectRaw(RawInput raw) {
    raw.serial = NextInputSerial();
    raw.time = GetTickCount();
    switch (raw.kind) {
    case RawInput::Kind::Key: {
        std::lock_guard<std::mutex> lock(g_asyncMutex);
        SetKeyWithSides(g_async, raw.vk, !raw.up);
        // Remembers which desktop key holds this code down, so that FollowDesktopKeyboard can
        // notice a release nobody reported.
        g_desktopCode[raw.vk & 0xFF] = raw.up ? 0 : raw.desktopCode;
        // Read directly, because CursorPos would lock the mutex already held here.
        raw.pt = g_cursor;
        break;
    }
    case RawInput::Kind::Char:
        raw.pt = CursorPos();
        break;
    case RawInput::Kind::MouseButton:
        SetAsyncKey(ButtonVk(std::clamp(raw.button, 0, 2)), !raw.up);
        SetCursorPosition(raw.pt);
        break;
    default:
        SetCursorPosition(raw.pt);
        break;
    }
    std::shared_ptr<ThreadQueue> q;
    if (raw.topHint != nullptr) {
        q = QueueOfWindow(raw.topHint);
    }
    // Without a hint, or when the hinted window has no queue, the input goes to the UI queue.
    if (!q) {
        q = UiQueue();
    }
    AddInput(*q, std::move(raw));
}

// Releases the keys that the desktop no longer reports as down. codesDown is a bitmap of 256 bits,
// one per desktop code: code 38 is bit 6 of byte 4.
void FollowDesktopKeyboard(const BYTE* codesDown) {
    std::vector<int> released;
    {
        std::lock_guard<std::mutex> lock(g_asyncMutex);
        for (int vk = 1; vk < 256; ++vk) {
            const unsigned code = g_desktopCode[vk];
            // Code 0 means not pressed from the desktop, and codes from 256 up have no bit in the
            // map; both are left alone.
            if (code != 0 && code < 256 && (codesDown[code / 8] & (1u << (code % 8))) == 0) {
                g_desktopCode[vk] = 0;
                if (Down(g_async, vk)) {
                    released.push_back(vk);
                }
            }
        }
    }
    // Injected after the lock is dropped, since InjectRaw takes it again. With stateOnly the
    // release corrects the key state but reaches no window as a message.
    for (const int vk : released) {
        RawInput raw;
        raw.kind = RawInput::Kind::Key;
        raw.vk = vk;
        raw.up = true;
        raw.stateOnly = true;
        raw.scan = ScanCodeOf(vk);
        raw.extended = ExtendedKey(vk);
        InjectRaw(std::move(raw));
    }
}

// Turns a button press already taken from the queue back into raw input, so that it is routed
// afresh. It bypasses InjectRaw to keep its time and to leave the async state alone, which already
// counted the press. Other messages are ignored.
void GiveBackPress(const MSG& msg) {
    RawInput raw;
    raw.kind = RawInput::Kind::MouseButton;
    switch (msg.message) {
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONDBLCLK:
        raw.button = 1;
        break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_NCMBUTTONDOWN:
    case WM_NCMBUTTONDBLCLK:
        raw.button = 2;
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
        break;
    default:
        return;
    }
    raw.pt = msg.pt;
    raw.time = msg.time;
    raw.serial = NextInputSerial();
    ThreadQueue& q = *CurrentQueue();
    // Its first routing counted it as a click on the loop's owner; a double click needs two more.
    q.lastClickHwnd = nullptr;
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        // At the front, so the press comes out again before later input such as its own release.
        q.input.push_front(std::move(raw));
        ++q.changes;
    }
    WakeQueue(q);
}

} // namespace platform::wnd

// The state as of the input this thread has taken so far, not the present one. Down is the sign
// bit, so the result is negative: Caps Lock held and toggled on gives 0x8001.
SHORT GetKeyState(int nVirtKey) {
    ThreadQueue& q = *CurrentQueue();
    const BYTE k = q.keys[nVirtKey & 0xFF];
    return static_cast<SHORT>(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

// Reports only whether the key is down now; the toggle bit is not passed on.
SHORT GetAsyncKeyState(int vKey) {
    std::lock_guard<std::mutex> lock(g_asyncMutex);
    return static_cast<SHORT>((g_async[vKey & 0xFF] & 0x80) ? 0x8000 : 0);
}

BOOL GetKeyboardState(BYTE* lpKeyState) {
    if (lpKeyState == nullptr) {
        return FALSE;
    }
    ThreadQueue& q = *CurrentQueue();
    std::copy(std::begin(q.keys), std::end(q.keys), lpKeyState);
    return TRUE;
}

// Replaces this thread's 256 states, so the buffer must hold that many bytes. GetAsyncKeyState
// does not see the change.
BOOL SetKeyboardState(BYTE* lpKeyState) {
    if (lpKeyState == nullptr) {
        return FALSE;
    }
    ThreadQueue& q = *CurrentQueue();
    std::copy(lpKeyState, lpKeyState + 256, std::begin(q.keys));
    return TRUE;
}

namespace {

// One key of the layout; a character of 0 means that the key types nothing.
struct KeyInfo {
    int vk;
    UINT scan;
    char16_t plain;
    char16_t shifted;
};

// The US layout: scan codes and the characters of the keys that type.
const KeyInfo kKeys[] = {
    {VK_ESCAPE, 0x01, 0x1B, 0x1B},
    {'1', 0x02, u'1', u'!'},
    {'2', 0x03, u'2', u'@'},
    {'3', 0x04, u'3', u'#'},
    {'4', 0x05, u'4', u'$'},
    {'5', 0x06, u'5', u'%'},
    {'6', 0x07, u'6', u'^'},
    {'7', 0x08, u'7', u'&'},
    {'8', 0x09, u'8', u'*'},
    {'9', 0x0A, u'9', u'('},
    {'0', 0x0B, u'0', u')'},
    {VK_OEM_MINUS, 0x0C, u'-', u'_'},
    {VK_OEM_PLUS, 0x0D, u'=', u'+'},
    {VK_BACK, 0x0E, 0x08, 0x08},
    {VK_TAB, 0x0F, 0x09, 0x09},
    {'Q', 0x10, u'q', u'Q'},
    {'W', 0x11, u'w', u'W'},
    {'E', 0x12, u'e', u'E'},
    {'R', 0x13, u'r', u'R'},
    {'T', 0x14, u't', u'T'},
    {'Y', 0x15, u'y', u'Y'},
    {'U', 0x16, u'u', u'U'},
    {'I', 0x17, u'i', u'I'},
    {'O', 0x18, u'o', u'O'},
    {'P', 0x19, u'p', u'P'},
    {VK_OEM_4, 0x1A, u'[', u'{'},
    {VK_OEM_6, 0x1B, u']', u'}'},
    {VK_RETURN, 0x1C, 0x0D, 0x0D},
    {VK_CONTROL, 0x1D, 0, 0},
    {'A', 0x1E, u'a', u'A'},
    {'S', 0x1F, u's', u'S'},
    {'D', 0x20, u'd', u'D'},
    {'F', 0x21, u'f', u'F'},
    {'G', 0x22, u'g', u'G'},
    {'H', 0x23, u'h', u'H'},
    {'J', 0x24, u'j', u'J'},
    {'K', 0x25, u'k', u'K'},
    {'L', 0x26, u'l', u'L'},
    {VK_OEM_1, 0x27, u';', u':'},
    {VK_OEM_7, 0x28, u'\'', u'"'},
    {VK_OEM_3, 0x29, u'`', u'~'},
    {VK_SHIFT, 0x2A, 0, 0},
    {VK_OEM_5, 0x2B, u'\\', u'|'},
    {'Z', 0x2C, u'z', u'Z'},
    {'X', 0x2D, u'x', u'X'},
    {'C', 0x2E, u'c', u'C'},
    {'V', 0x2F, u'v', u'V'},
    {'B', 0x30, u'b', u'B'},
    {'N', 0x31, u'n', u'N'},
    {'M', 0x32, u'm', u'M'},
    {VK_OEM_COMMA, 0x33, u',', u'<'},
    {VK_OEM_PERIOD, 0x34, u'.', u'>'},
    {VK_OEM_2, 0x35, u'/', u'?'},
    {VK_RSHIFT, 0x36, 0, 0},
    {VK_MULTIPLY, 0x37, u'*', u'*'},
    {VK_MENU, 0x38, 0, 0},
    {VK_SPACE, 0x39, u' ', u' '},
    {VK_CAPITAL, 0x3A, 0, 0},
    {VK_F1, 0x3B, 0, 0},
    {VK_F2, 0x3C, 0, 0},
    {VK_F3, 0x3D, 0, 0},
    {VK_F4, 0x3E, 0, 0},
    {VK_F5, 0x3F, 0, 0},
    {VK_F6, 0x40, 0, 0},
    {VK_F7, 0x41, 0, 0},
    {VK_F8, 0x42, 0, 0},
    {VK_F9, 0x43, 0, 0},
    {VK_F10, 0x44, 0, 0},
    {VK_NUMLOCK, 0x45, 0, 0},
    {VK_SCROLL, 0x46, 0, 0},
    {VK_HOME, 0x47, 0, 0},
    {VK_UP, 0x48, 0, 0},
    {VK_PRIOR, 0x49, 0, 0},
    {VK_SUBTRACT, 0x4A, u'-', u'-'},
    {VK_LEFT, 0x4B, 0, 0},
    {VK_RIGHT, 0x4D, 0, 0},
    {VK_ADD, 0x4E, u'+', u'+'},
    {VK_END, 0x4F, 0, 0},
    {VK_DOWN, 0x50, 0, 0},
    {VK_NEXT, 0x51, 0, 0},
    {VK_INSERT, 0x52, 0, 0},
    {VK_DELETE, 0x53, 0, 0},
    {VK_OEM_102, 0x56, u'\\', u'|'},
    {VK_F11, 0x57, 0, 0},
    {VK_F12, 0x58, 0, 0},
    {VK_LWIN, 0x5B, 0, 0},
    {VK_RWIN, 0x5C, 0, 0},
    {VK_APPS, 0x5D, 0, 0},
    {VK_NUMPAD0, 0x52, u'0', u'0'},
    {VK_NUMPAD1, 0x4F, u'1', u'1'},
    {VK_NUMPAD2, 0x50, u'2', u'2'},
    {VK_NUMPAD3, 0x51, u'3', u'3'},
    {VK_NUMPAD4, 0x4B, u'4', u'4'},
    {VK_NUMPAD5, 0x4C, u'5', u'5'},
    {VK_NUMPAD6, 0x4D, u'6', u'6'},
    {VK_NUMPAD7, 0x47, u'7', u'7'},
    {VK_NUMPAD8, 0x48, u'8', u'8'},
    {VK_NUMPAD9, 0x49, u'9', u'9'},
    {VK_DECIMAL, 0x53, u'.', u'.'},
    {VK_DIVIDE, 0x35, u'/', u'/'},
    {VK_LSHIFT, 0x2A, 0, 0},
    {VK_LCONTROL, 0x1D, 0, 0},
    {VK_RCONTROL, 0x1D, 0, 0},
    {VK_LMENU, 0x38, 0, 0},
    {VK_RMENU, 0x38, 0, 0},
};

// Null for a key outside the table; the callers turn that into 0 or an empty text.
const KeyInfo* KeyOf(int vk) {
    for (const KeyInfo& k : kKeys) {
        if (k.vk == vk) {
            return &k;
        }
    }
    return nullptr;
}

// Marks keys that need the extended bit. Many share a scan code with another key: VK_RIGHT and
// VK_NUMPAD6 are both 0x4D, and only this bit separates them in lParam.
bool IsExtendedKey(int vk) {
    switch (vk) {
    case VK_INSERT:
    case VK_DELETE:
    case VK_HOME:
    case VK_END:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_DIVIDE:
    case VK_RCONTROL:
    case VK_RMENU:
    case VK_LWIN:
    case VK_RWIN:
    case VK_APPS:
        return true;
    default:
        return false;
    }
}

} // namespace

namespace platform::wnd {

// The key's text under the US layout with the async modifier state.
std::u16string UsLayoutText(int vk) {
    const KeyInfo* k = KeyOf(vk);
    if (k == nullptr || k->plain == 0) {
        return {};
    }
    const bool shift = (GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0;
    const bool ctrl = (GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0;
    const bool alt = (GetAsyncKeyState(VK_MENU) & 0x8000) != 0;
    // Ctrl alone gives control characters; Ctrl with Alt goes on to the ordinary ones.
    if (ctrl && !alt) {
        return ControlCharOf(vk);
    }
    bool upper = shift;
    if (vk >= 'A' && vk <= 'Z') {
        std::lock_guard<std::mutex> lock(g_asyncMutex);
        // Caps Lock reverses Shift for letters only: with both on, A gives 'a' while 1 still gives
        // '!'. The toggle bit is read from g_async because GetAsyncKeyState leaves it out.
        upper = upper != ((g_async[VK_CAPITAL] & 0x01) != 0);
    }
    return std::u16string(1, upper ? k->shifted : k->plain);
}

std::u16string ControlCharOf(int vk) {
    if (vk >= 'A' && vk <= 'Z') {
        // Ctrl+A is 1, so Ctrl+C is 'C' - 'A' + 1 = 3.
        return std::u16string(1, static_cast<char16_t>(vk - 'A' + 1));
    }
    switch (vk) {
    case VK_OEM_4:
        return u"\x1B";
    case VK_OEM_5:
    case VK_OEM_102:
        return u"\x1C";
    case VK_OEM_6:
        return u"\x1D";
    case VK_RETURN:
        return u"\n";
    case VK_BACK:
        return u"\x7F";
    case VK_SPACE:
        return u" ";
    default:
        return {};
    }
}

void InjectText(std::u16string_view text, HWND topHint) {
    // One input per UTF-16 unit, as WM_CHAR carries a single one; a surrogate pair arrives as two
    // messages in order.
    for (char16_t c : text) {
        RawInput raw;
        raw.kind = RawInput::Kind::Char;
        raw.text.assign(1, c);
        raw.topHint = topHint;
        InjectRaw(std::move(raw));
    }
}

UINT ScanCodeOf(int vk) {
    const KeyInfo* k = KeyOf(vk);
    return k != nullptr ? k->scan : 0;
}

bool ExtendedKey(int vk) {
    return IsExtendedKey(vk);
}

} // namespace platform::wnd

UINT MapVirtualKey(UINT uCode, UINT uMapType) {
    switch (uMapType) {
    case MAPVK_VK_TO_VSC: {
        const KeyInfo* k = KeyOf(static_cast<int>(uCode));
        return k != nullptr ? k->scan : 0;
    }
    case MAPVK_VSC_TO_VK:
        // The first match in table order wins where keys share a scan code: 0x2A gives VK_SHIFT,
        // not VK_LSHIFT, and 0x52 gives VK_INSERT, not VK_NUMPAD0.
        for (const KeyInfo& k : kKeys) {
            if (k.scan == uCode) {
                return static_cast<UINT>(k.vk);
            }
        }
        return 0;
    case MAPVK_VK_TO_CHAR: {
        const KeyInfo* k = KeyOf(static_cast<int>(uCode));
        if (k == nullptr) {
            return 0;
        }
        // Letters are reported in upper case, other keys by their unshifted character: the A key
        // gives 'A', VK_OEM_2 gives '/'.
        return k->plain >= u'a' && k->plain <= u'z' ? static_cast<UINT>(k->shifted)
                                                    : static_cast<UINT>(k->plain);
    }
    default:
        return 0;
    }
}

// Injects the entries in order. A null array or a cbSize other than that of INPUT injects nothing
// and returns 0.
UINT SendInput(UINT cInputs, LPINPUT pInputs, int cbSize) {
    if (pInputs == nullptr || cbSize != static_cast<int>(sizeof(INPUT))) {
        return 0;
    }
    for (UINT i = 0; i < cInputs; ++i) {
        const INPUT& in = pInputs[i];
        if (in.type == INPUT_KEYBOARD) {
            RawInput raw;
            raw.kind = RawInput::Kind::Key;
            raw.up = (in.ki.dwFlags & KEYEVENTF_KEYUP) != 0;
            if (in.ki.dwFlags & KEYEVENTF_UNICODE) {
                // The character travels in the scan code and, on the press, as the text; no key of
                // the layout is involved.
                raw.vk = VK_PACKET;
                raw.scan = in.ki.wScan;
                if (!raw.up) {
                    raw.text = std::u16string(1, static_cast<char16_t>(in.ki.wScan));
                }
            } else {
                raw.vk = in.ki.wVk;
                raw.scan = (in.ki.dwFlags & KEYEVENTF_SCANCODE) ? in.ki.wScan : ScanCodeOf(raw.vk);
                raw.extended = (in.ki.dwFlags & KEYEVENTF_EXTENDEDKEY) != 0 || ExtendedKey(raw.vk);
                if (!raw.up) {
                    // Must be worked out entry by entry: a Shift press earlier in the same call is
                    // already in the async state, so the next letter comes out in upper case.
                    raw.text = UsLayoutText(raw.vk);
                }
            }
            InjectRaw(std::move(raw));
        } else if (in.type == INPUT_MOUSE) {
            POINT pt = CursorPos();
            if (in.mi.dwFlags & MOUSEEVENTF_MOVE) {
                if (in.mi.dwFlags & MOUSEEVENTF_ABSOLUTE) {
                    // Absolute positions run over the primary monitor in 65536 steps: dx 32768 on
                    // a monitor 1920 wide with left 0 gives x 960. The product is taken in 64 bits
                    // so that it cannot overflow.
                    const RECT s = platform::PrimaryMonitorRect();
                    pt.x = s.left +
                           static_cast<LONG>((static_cast<long long>(in.mi.dx) * (s.right - s.left)) / 65536);
                    pt.y = s.top +
                           static_cast<LONG>((static_cast<long long>(in.mi.dy) * (s.bottom - s.top)) / 65536);
                } else {
                    pt.x += in.mi.dx;
                    pt.y += in.mi.dy;
                }
                RawInput raw;
                raw.kind = RawInput::Kind::MouseMove;
                raw.pt = pt;
                InjectRaw(raw);
            }
            // One entry may combine flags. The move above goes first, so buttons act at the new
            // place, and down stands before up, so LEFTDOWN with LEFTUP makes a whole click.
            const struct {
                DWORD flag;
                int button;
                bool up;
            } buttons[] = {{MOUSEEVENTF_LEFTDOWN, 0, false},   {MOUSEEVENTF_LEFTUP, 0, true},
                           {MOUSEEVENTF_RIGHTDOWN, 1, false},  {MOUSEEVENTF_RIGHTUP, 1, true},
                           {MOUSEEVENTF_MIDDLEDOWN, 2, false}, {MOUSEEVENTF_MIDDLEUP, 2, true}};
            for (const auto& b : buttons) {
                if (in.mi.dwFlags & b.flag) {
                    RawInput raw;
                    raw.kind = RawInput::Kind::MouseButton;
                    raw.pt = pt;
                    raw.button = b.button;
                    raw.up = b.up;
                    InjectRaw(raw);
                }
            }
            if (in.mi.dwFlags & MOUSEEVENTF_WHEEL) {
                RawInput raw;
                raw.kind = RawInput::Kind::MouseWheel;
                raw.pt = pt;
                // mouseData is unsigned; through LONG a value of 0xFFFFFF88 becomes -120, a roll
                // the other way.
                raw.wheel = static_cast<int>(static_cast<LONG>(in.mi.mouseData));
                InjectRaw(raw);
            }
        }
    }
    return cInputs;
}

BOOL GetCursorPos(LPPOINT lpPoint) {
    if (lpPoint == nullptr) {
        return FALSE;
    }
    *lpPoint = CursorPos();
    return TRUE;
}

// Goes in as a mouse move, so the window there gets its move message as from the real mouse.
// GetCursorPos gives the new place as soon as this returns.
BOOL SetCursorPos(int X, int Y) {
    RawInput raw;
    raw.kind = RawInput::Kind::MouseMove;
    raw.pt = POINT{X, Y};
    InjectRaw(raw);
    return TRUE;
}
