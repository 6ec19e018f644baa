/*
 * Drives the window system from a test: it injects raw input, dispatches queued messages and moves
 * a manual clock. BeginTest installs the hook, enters test mode and resets global state, and
 * EndTest resets again. Between them the input helpers put events into the queue, so a test calls
 * RunUntilIdle afterwards to have the windows react. AdvanceClock and MessagesOver dispatch by
 * themselves. Failures found on the way go through ReportFailure to the hook.
 */
#include "platform/win/test/TestDriver.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "platform/base/sys/Clock.h"
#include "platform/win/gdi/ImageList.h"
#include "platform/win/input/InputInternal.h"
#include "platform/win/menu/Menu.h"
#include "platform/win/msg/ThreadQueue.h"
#include "platform/win/msg/WindowsHooks.h"
#include "platform/win/input/KeyboardLayout.h"
#include "platform/win/shell/DropFiles.h"
#include "platform/win/sys/SystemTables.h"
#include "platform/win/test/ModalScript.h"
#include "platform/win/window/WindowObject.h"
#include "platform/win/window/WindowPos.h"
#include "platform/win/window/WindowSurfaceInternal.h"

using namespace platform::wnd;

namespace platform::test {

namespace {

constexpr int kRunawayLimit = 100000;

std::atomic<FailureHook> g_hook{nullptr};
std::atomic<bool> g_testMode{false};

} // namespace

void SetFailureHook(FailureHook hook) {
    g_hook = hook;
}

void ReportFailure(const char* message) {
    // Loads the hook once, so the pointer tested is the one called even if another thread replaces
    // it.
    if (FailureHook h = g_hook.load()) {
        h(message);
    } else {
        std::fprintf(stderr, "window system: %s\n", message);
    }
}

void SetTestMode(bool on) {
    g_testMode = on;
}

bool IsTestMode() {
    return g_testMode.load();
}

void ResetWindowSystem() {
    ClearModalScripts();
    platform::ResetWindowsHooks();
    ImageList_EndDrag(); // a drag left by a test would show over the next test's windows
    // Windows go before classes, since a window points to its class record.
    ClearWindows();
    platform::ResetMenus();
    ResetClasses();
    ResetQueues();
    ResetInputState();
    ResetFocusGlobals();
    ResetCursorState();
    platform::ResetKeyboardLayouts();
    platform::ResetSystemTables();
}

void BeginTest(FailureHook hook) {
    // The hook and test mode come first, so a failure reported during the reset already reaches
    // this test.
    SetFailureHook(hook);
    SetTestMode(true);
    SYSTEMTIME start{};
    start.wYear = 2024;
    start.wMonth = 1;
    start.wDay = 15;
    start.wDayOfWeek = 1;
    start.wHour = 10;
    platform::UseManualClock(start, 1000000, 0);
    ResetWindowSystem();
}

void EndTest() {
    ResetWindowSystem();
    SetTestMode(false);
}

bool DispatchOne() {
    ThreadQueue& q = *CurrentQueue();
    MSG m{};
    if (!PeekCore(q, &m, nullptr, 0, 0, PM_REMOVE, true)) {
        return false;
    }
    // WM_QUIT counts as nothing to dispatch, which also ends RunUntilIdle.
    if (m.message == WM_QUIT) {
        return false;
    }
    platform::TranslateAndDispatch(m);
    return true;
}

int RunUntilIdle() {
    int n = 0;
    while (DispatchOne()) {
        // The count includes the message just dispatched, so a runaway queue is reported once and
        // 100000 is returned.
        if (++n >= kRunawayLimit) {
            ReportFailure("RunUntilIdle: the queue never emptied (a window that never validates, or a "
                          "message that posts itself)");
            break;
        }
    }
    return n;
}

void AdvanceClock(ULONGLONG ms) {
    // The qualified name is needed: unqualified, this would call itself.
    platform::AdvanceClock(ms);
    RunUntilIdle();
}

int MessagesOver(ULONGLONG ms, ULONGLONG step) {
    int n = 0;
    // The last step is cut to what remains: 25 ms in steps of 10 advances 10, 10 and 5. The step
    // must be above zero for the loop to progress.
    for (ULONGLONG done = 0; done < ms; done += step) {
        platform::AdvanceClock(std::min(step, ms - done));
        n += RunUntilIdle();
    }
    return n;
}

bool QuitPending(int* exitCode) {
    ThreadQueue& q = *CurrentQueue();
    std::lock_guard<std::mutex> lock(q.mutex);
    if (exitCode != nullptr) {
        *exitCode = q.quit ? q.quitCode : 0;
    }
    return q.quit;
}

void KeyDown(int vk, const char16_t* text) {
    RawInput raw;
    raw.kind = RawInput::Kind::Key;
    raw.vk = vk;
    raw.scan = ScanCodeOf(vk);
    raw.extended = ExtendedKey(vk);
    // Null text means what the US layout types for the key; an empty string means a key that types
    // nothing.
    raw.text = text != nullptr ? std::u16string(text) : UsLayoutText(vk);
    InjectRaw(std::move(raw));
}

void KeyUp(int vk) {
    RawInput raw;
    raw.kind = RawInput::Kind::Key;
    raw.vk = vk;
    raw.up = true;
    raw.scan = ScanCodeOf(vk);
    raw.extended = ExtendedKey(vk);
    InjectRaw(std::move(raw));
}

void PressKey(int vk, const char16_t* text) {
    KeyDown(vk, text);
    KeyUp(vk);
}

void TypeText(const char16_t* text) {
    // Each UTF-16 unit is a separate input, so a character outside the BMP arrives as two
    // surrogates. Null text types nothing.
    for (const char16_t* p = text; p != nullptr && *p != 0; ++p) {
        RawInput raw;
        raw.kind = RawInput::Kind::Char;
        raw.text = std::u16string(1, *p);
        InjectRaw(std::move(raw));
    }
}

void MouseMove(POINT screen) {
    RawInput raw;
    raw.kind = RawInput::Kind::MouseMove;
    raw.pt = screen;
    InjectRaw(raw);
}

void MouseDown(POINT screen, int button) {
    RawInput raw;
    raw.kind = RawInput::Kind::MouseButton;
    raw.pt = screen;
    raw.button = button;
    InjectRaw(raw);
}

void MouseUp(POINT screen, int button) {
    RawInput raw;
    raw.kind = RawInput::Kind::MouseButton;
    raw.pt = screen;
    raw.button = button;
    raw.up = true;
    InjectRaw(raw);
}

void Click(POINT screen, int button) {
    MouseDown(screen, button);
    MouseUp(screen, button);
}

bool DropFiles(POINT screen, const std::vector<std::u16string>& paths) {
    return platform::DropFilesAt(screen, paths);
}

void Wheel(POINT screen, int delta) {
    RawInput raw;
    raw.kind = RawInput::Kind::MouseWheel;
    raw.pt = screen;
    raw.wheel = delta;
    InjectRaw(raw);
}

POINT ClientCenter(HWND hwnd) {
    RECT r{};
    GetClientRect(hwnd, &r);
    // Half the client size, in client coordinates until ClientToScreen converts it.
    POINT p{(r.right - r.left) / 2, (r.bottom - r.top) / 2};
    ClientToScreen(hwnd, &p);
    return p;
}

} // namespace platform::test
