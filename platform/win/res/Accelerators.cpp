/*
 * Holds accelerator tables behind numeric handles and turns key messages into WM_COMMAND. Tables
 * built from a caller's array and tables read from a resource both enter through AddTable, into
 * one map guarded by one mutex; a flag on the table decides whether it may be destroyed.
 * TranslateAccelerator filters the message, samples the modifier keys and leaves the search to
 * MatchAccelerator. The mutex is held for the search alone, so the command is sent with it free.
 */
#include "platform/win/res/Accelerators.h"

#include <map>
#include <mutex>
#include <vector>

#include "platform/base/res/ResourceRegistry.h"
#include "platform/base/sys/LastError.h"
#include "platform/win/input/Keyboard.h"
#include "platform/win/msg/MessageIds.h"
#include "platform/win/msg/Messages.h"
#include "platform/win/window/Window.h"

namespace {

struct Table {
    std::vector<ACCEL> entries;
    bool loaded; // from a resource: owned by the system
};

struct State {
    std::mutex lock;
    std::map<DWORD, Table> tables;
    // The key is the address of the data, not the resource name. Entries never go stale, because
    // DestroyAcceleratorTable refuses loaded tables.
    std::map<const void*, DWORD> loaded; // resource data -> its table
    DWORD next = 0x00C00001;
};

State& TheState() {
    // Never deleted, so the tables stay usable while other static objects are being destroyed at
    // exit.
    static auto* s = new State;
    return *s;
}

// The caller must hold s.lock. The entries are copied, so the source array may change or go away
// afterwards.
DWORD AddTable(State& s, const ACCEL* entries, size_t count, bool loaded) {
    const DWORD handle = s.next++;
    Table t{std::vector<ACCEL>(entries, entries + count), loaded};
    // Only the flags Win32 knows.
    for (ACCEL& a : t.entries)
        a.fVirt &= FVIRTKEY | FNOINVERT | FSHIFT | FCONTROL | FALT;
    s.tables.emplace(handle, std::move(t));
    return handle;
}

bool Matches(const ACCEL& a, UINT message, WPARAM key, bool shift, bool control, bool alt) {
    if (a.key != key)
        return false;
    if (a.fVirt & FVIRTKEY) {
        if (message != WM_KEYDOWN && message != WM_SYSKEYDOWN)
            return false;
        // Modifiers must be equal, not just present: an entry with FVIRTKEY and FCONTROL for 'N'
        // matches Ctrl+N but not Ctrl+Shift+N.
        return ((a.fVirt & FSHIFT) != 0) == shift && ((a.fVirt & FCONTROL) != 0) == control &&
               ((a.fVirt & FALT) != 0) == alt;
    }
    // A character entry: Shift and Ctrl are already in the character.
    if (message == WM_CHAR)
        return (a.fVirt & FALT) == 0;
    if (message == WM_SYSCHAR)
        return (a.fVirt & FALT) != 0;
    return false;
}

bool KeyDown(int vk) {
    // The high bit means the key is down; the low bit is only the toggle state.
    return (GetKeyState(vk) & 0x8000) != 0;
}

} // namespace

HACCEL CreateAcceleratorTable(LPACCEL paccel, int cAccel) {
    if (!paccel || cAccel <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    State& s = TheState();
    std::lock_guard<std::mutex> g(s.lock);
    return HandleFromValue<HACCEL>(AddTable(s, paccel, static_cast<size_t>(cAccel), false));
}

BOOL DestroyAcceleratorTable(HACCEL hAccel) {
    State& s = TheState();
    std::lock_guard<std::mutex> g(s.lock);
    auto it = s.tables.find(HandleValue(hAccel));
    if (it == s.tables.end() || it->second.loaded) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    s.tables.erase(it);
    return TRUE;
}

int CopyAcceleratorTable(HACCEL hAccelSrc, LPACCEL lpAccelDst, int cAccelEntries) {
    State& s = TheState();
    std::lock_guard<std::mutex> g(s.lock);
    auto it = s.tables.find(HandleValue(hAccelSrc));
    if (it == s.tables.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    const std::vector<ACCEL>& e = it->second.entries;
    if (!lpAccelDst)
        return static_cast<int>(e.size());
    // A buffer for 2 of 5 entries gets the first 2. A negative size makes n negative, so the loop
    // copies nothing and the result is raised to 0.
    const int n = std::min(cAccelEntries, static_cast<int>(e.size()));
    for (int i = 0; i < n; ++i)
        lpAccelDst[i] = e[static_cast<size_t>(i)];
    return std::max(n, 0);
}

HACCEL LoadAccelerators(HINSTANCE hInstance, LPCTSTR lpTableName) {
    platform::ResourceData res{};
    if (!lpTableName || !platform::FindResourceData(hInstance, RT_ACCELERATOR, lpTableName, res))
        return nullptr;
    const size_t count = res.size / sizeof(ACCEL);
    // The data must be a whole number of ACCEL structures, padding included: at 6 bytes each, 18
    // bytes are three entries and 20 are refused.
    if (count == 0 || res.size % sizeof(ACCEL) != 0) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    State& s = TheState();
    std::lock_guard<std::mutex> g(s.lock);
    // Search and insertion happen under one lock, so two threads loading the same resource cannot
    // create two tables.
    auto it = s.loaded.find(res.data);
    if (it != s.loaded.end())
        return HandleFromValue<HACCEL>(it->second);
    const DWORD handle = AddTable(s, static_cast<const ACCEL*>(res.data), count, true);
    s.loaded.emplace(res.data, handle);
    return HandleFromValue<HACCEL>(handle);
}

int TranslateAccelerator(HWND hWnd, HACCEL hAccTable, LPMSG lpMsg) {
    if (!lpMsg || !hAccTable)
        return 0;
    const UINT m = lpMsg->message;
    if (m != WM_KEYDOWN && m != WM_SYSKEYDOWN && m != WM_CHAR && m != WM_SYSCHAR)
        return 0;
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    WORD cmd = 0;
    if (!platform::MatchAccelerator(hAccTable, m, lpMsg->wParam, KeyDown(VK_SHIFT), KeyDown(VK_CONTROL),
                                    KeyDown(VK_MENU), &cmd))
        return 0;
    // The window procedure may call back into the table functions from here; that works because
    // MatchAccelerator has already released the mutex, which is not recursive. The 1 in the high
    // word marks the command as coming from an accelerator.
    SendMessage(hWnd, WM_COMMAND, MAKEWPARAM(cmd, 1), 0);
    return 1;
}

namespace platform {

bool MatchAccelerator(HACCEL hAccTable, UINT message, WPARAM key, bool shift, bool control, bool alt,
                      WORD* cmd) {
    State& s = TheState();
    std::lock_guard<std::mutex> g(s.lock);
    auto it = s.tables.find(HandleValue(hAccTable));
    if (it == s.tables.end())
        return false;
    // Table order matters: the first matching entry wins and later duplicates are never reached.
    for (const ACCEL& a : it->second.entries)
        if (Matches(a, message, key, shift, control, alt)) {
            if (cmd)
                *cmd = a.cmd;
            return true;
        }
    return false;
}

AcceleratorRegistration::AcceleratorRegistration(const char16_t* module, ResourceModuleKind kind, WORD id,
                                                 const ACCEL* entries, size_t count) {
    RegisterResource(RegisterResourceModule(module, kind), RT_ACCELERATOR, MAKEINTRESOURCE(id), entries,
                     static_cast<DWORD>(count * sizeof(ACCEL)));
}

} // namespace platform
