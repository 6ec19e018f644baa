/*
 * Keeps one list of window-procedure hooks for the process, newest first. RunCallWndProcHooks
 * calls the newest hook that applies to the current thread, and older ones run only if that hook
 * passes the call on through CallNextHookEx. Hooks are copied out under the lock and called after
 * it is released, so they may install, remove or chain hooks themselves.
 */
#include "platform/win/msg/WindowsHooks.h"

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/base/sys/LastError.h"
#include "platform/base/sys/ThreadId.h"

namespace {

struct Hook {
    DWORD handle;
    HOOKPROC proc;
    DWORD thread; // 0: every thread
};

std::mutex g_lock;
std::vector<Hook> g_hooks; // newest first
// Raised before use, so 0 is never a first handle, and not reset with the list, so old handles do
// not match newer hooks.
DWORD g_nextHandle = 0;
// Follows the list's size so that it can be tested without the lock.
std::atomic<int> g_count{0};

// The first hook at or after `from` that the calling thread runs.
bool NextFor(size_t from, DWORD thread, Hook& out) {
    for (size_t i = from; i < g_hooks.size(); ++i) {
        if (g_hooks[i].thread == 0 || g_hooks[i].thread == thread) {
            out = g_hooks[i];
            return true;
        }
    }
    return false;
}

// Returns the list's size when nothing matches. Positions shift with each insertion, so handles
// are looked up afresh. Call with the lock held.
size_t IndexOf(DWORD handle) {
    for (size_t i = 0; i < g_hooks.size(); ++i) {
        if (g_hooks[i].handle == handle) {
            return i;
        }
    }
    return g_hooks.size();
}

} // namespace

HHOOK SetWindowsHookEx(int idHook, HOOKPROC lpfn, HINSTANCE, DWORD dwThreadId) {
    if (idHook != WH_CALLWNDPROC || lpfn == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::lock_guard<std::mutex> g(g_lock);
    const DWORD handle = ++g_nextHandle;
    g_hooks.insert(g_hooks.begin(), Hook{handle, lpfn, dwThreadId});
    ++g_count;
    return HandleFromValue<HHOOK>(handle);
}

BOOL UnhookWindowsHookEx(HHOOK hhk) {
    std::lock_guard<std::mutex> g(g_lock);
    const size_t i = IndexOf(HandleValue(hhk));
    if (hhk == nullptr || i == g_hooks.size()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    g_hooks.erase(g_hooks.begin() + static_cast<std::ptrdiff_t>(i));
    --g_count;
    return TRUE;
}

LRESULT CallNextHookEx(HHOOK hhk, int nCode, WPARAM wParam, LPARAM lParam) {
    Hook next{};
    {
        std::lock_guard<std::mutex> g(g_lock);
        const size_t i = IndexOf(HandleValue(hhk));
        // A hook removed while it runs passes on to nobody.
        if (i == g_hooks.size() || !NextFor(i + 1, GetCurrentThreadId(), next)) {
            return 0;
        }
    }
    return next.proc(nCode, wParam, lParam);
}

namespace platform {

bool RunCallWndProcHooks(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool sentByThisThread) {
    // Spares message delivery the lock while no hook is installed.
    if (g_count.load(std::memory_order_relaxed) == 0) {
        return false;
    }
    Hook first{};
    {
        std::lock_guard<std::mutex> g(g_lock);
        if (!NextFor(0, GetCurrentThreadId(), first)) {
            return false;
        }
    }
    // Lives on this stack frame, so a hook must not keep the pointer after it returns.
    CWPSTRUCT cwp{lParam, wParam, msg, hwnd};
    first.proc(HC_ACTION, sentByThisThread ? 1 : 0, reinterpret_cast<LPARAM>(&cwp));
    return true;
}

void ResetWindowsHooks() {
    std::lock_guard<std::mutex> g(g_lock);
    g_hooks.clear();
    g_count = 0;
}

} // namespace platform
