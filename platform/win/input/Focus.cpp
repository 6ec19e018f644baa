// Focus, activation and capture of the calling thread.

#include "platform/win/input/Focus.h"

#include <atomic>

#include "platform/base/sys/LastError.h"
#include "platform/win/input/InputInternal.h"
#include "platform/win/msg/ThreadQueue.h"
#include "platform/win/window/WindowObject.h"
#include "platform/win/window/WindowPos.h"
#include "platform/win/window/WindowSurfaceInternal.h"

using namespace platform::wnd;

namespace {

// Shared by the threads, hence atomic. It may outlive its window, so GetForegroundWindow checks it
// again.
std::atomic<HWND> g_foreground{nullptr};

// The queue keeps bare handles, which can outlast their windows; stored ones pass through here
// before use.
bool Alive(HWND h) {
    return h != nullptr && IsWindow(h);
}

// Gives a handle, not a Window pointer, because the pointer must not be used once the table lock
// is gone. Unknown handles and the desktop give null.
HWND TopLevelHwnd(HWND h) {
    TableGuard g(TableLock());
    Window* w = Find(h);
    Window* t = w != nullptr ? TopLevelOf(w) : nullptr;
    return t != nullptr && !t->IsDesktop() ? t->hwnd : nullptr;
}

bool Within(HWND root, HWND h) {
    TableGuard g(TableLock());
    Window* r = Find(root);
    Window* w = Find(h);
    return r != nullptr && w != nullptr && IsSelfOrAncestor(r, w);
}

WPARAM ActivateWParam(WORD how, HWND hwnd) {
    return MAKEWPARAM(how, IsIconic(hwnd) ? 1 : 0);
}

// The handles are gathered under the table lock and the messages sent after it: a handler may
// create or destroy windows, which would change the list being walked.
void SendActivateApp(ThreadQueue& q, BOOL active) {
    std::vector<HWND> tops;
    {
        TableGuard g(TableLock());
        for (Window* t : Desktop()->children) {
            if (t->queue.get() == &q) {
                tops.push_back(t->hwnd);
            }
        }
    }
    for (HWND t : tops) {
        SendMessage(t, WM_ACTIVATEAPP, static_cast<WPARAM>(active), 0);
    }
}

} // namespace

namespace platform::wnd {

// Returns the earlier focus window, or null if it had died. Both messages run program code that
// can call back into this function, so the state is checked again after WM_KILLFOCUS.
HWND SetFocusInternal(ThreadQueue& q, HWND hwnd) {
    HWND old = q.focus;
    if (!Alive(old)) {
        old = nullptr;
        q.focus = nullptr;
    }
    if (hwnd == old) {
        return old;
    }
    // During WM_KILLFOCUS q.focus still names the old window. If its handler sets the focus, the
    // nested call sees focusLosing and does not send a second WM_KILLFOCUS to it.
    if (old != nullptr && old != q.focusLosing) {
        q.focusLosing = old;
        SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
        q.focusLosing = nullptr;
        if (q.focus != old) {
            return old; // the handler moved the focus itself; its change stands
        }
    }
    // The WM_KILLFOCUS handler may have destroyed the window that was to get the focus.
    if (hwnd != nullptr && !Alive(hwnd)) {
        q.focus = nullptr;
        return old;
    }
    q.focus = hwnd;
    if (hwnd != nullptr) {
        SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    }
    return old;
}

// Tells the loser first, then the gainer, and returns the window that was active before. A null
// hwnd only takes the activation away. Nothing is sent when the window is already active.
HWND ActivateInternal(ThreadQueue& q, HWND hwnd, WORD how) {
    HWND old = q.active;
    if (!Alive(old)) {
        old = nullptr;
        q.active = nullptr;
    }
    if (hwnd == old) {
        return old;
    }
    if (hwnd != nullptr) {
        // The window comes to the top of its band; its owner's popups stay in their places.
        SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    // Set before the messages go out, so that a nested activation by a handler shows as a
    // different q.active below and this call can stop.
    q.active = hwnd;
    if (old != nullptr) {
        SendMessage(old, WM_NCACTIVATE, FALSE, 0);
        SendMessage(old, WM_ACTIVATE, ActivateWParam(WA_INACTIVE, old), reinterpret_cast<LPARAM>(hwnd));
    }
    if (q.active != hwnd) {
        return old; // a handler activated another window meanwhile
    }
    // Going from one active window to another sends no WM_ACTIVATEAPP; only a change from none to
    // some, or back, does.
    if (old == nullptr && hwnd != nullptr) {
        SendActivateApp(q, TRUE);
    } else if (old != nullptr && hwnd == nullptr) {
        SendActivateApp(q, FALSE);
    }
    // Reached for a plain deactivation and also when a handler above destroyed hwnd; either way
    // the foreground and the focus are cleared too.
    if (hwnd == nullptr || !Alive(hwnd)) {
        q.active = nullptr;
        g_foreground = nullptr;
        if (q.focus != nullptr) {
            SetFocusInternal(q, nullptr);
        }
        return old;
    }
    g_foreground = hwnd;
    {
        TableGuard g(TableLock());
        Window* w = Find(hwnd);
        Window* owner = w != nullptr ? Find(w->owner) : nullptr;
        // The whole owner chain learns of the pop-up: if A is owned by B and B by C, activating A
        // records A in both B and C.
        for (; owner != nullptr; owner = Find(owner->owner)) {
            owner->lastActivePopup = hwnd;
            if (owner->owner == nullptr) {
                break;
            }
        }
    }
    RaiseSurface(hwnd, true);
    SendMessage(hwnd, WM_NCACTIVATE, TRUE, 0);
    SendMessage(hwnd, WM_ACTIVATE, ActivateWParam(how, hwnd), reinterpret_cast<LPARAM>(old));
    // Keys must not keep going to a window of the top-level that lost activation.
    if (q.active == hwnd && q.focus != nullptr && !Within(hwnd, q.focus)) {
        SetFocusInternal(q, nullptr);
    }
    return old;
}

// Picks the window to activate when one leaves: its owner if usable, else the first usable framed
// one in the desktop's child order, else null. Candidates must belong to this queue, be visible
// and enabled, and not be under destruction.
HWND NextActivationCandidate(ThreadQueue& q, HWND leaving) {
    TableGuard g(TableLock());
    Window* w = Find(leaving);
    auto usable = [&](Window* t) {
        return t != nullptr && t != w && !t->destroying && t->queue.get() == &q &&
               (t->style & WS_VISIBLE) != 0 && (t->style & WS_DISABLED) == 0 && (t->style & WS_CHILD) == 0 &&
               t->IsTopLevel();
    };
    if (w != nullptr) {
        Window* owner = Find(w->owner);
        // The owner qualifies even as a frameless pop-up; that filter applies to the scan below.
        if (usable(owner)) {
            return owner->hwnd;
        }
    }
    for (Window* t : Desktop()->children) {
        // Frameless pop-ups (lists, menus, tips) are not given the activation.
        const bool popupOnly = (t->style & WS_POPUP) != 0 && (t->style & WS_CAPTION) != WS_CAPTION;
        if (usable(t) && !popupOnly) {
            return t->hwnd;
        }
    }
    return nullptr;
}

// Needs hwnd still in the table, else it does nothing. Activation moves first, since that may
// already carry the focus elsewhere; the focus is then handled only if it is still inside hwnd.
void MoveFocusAndActivationAway(HWND hwnd, bool destroying) {
    ThreadQueue& q = *CurrentQueue();
    HWND top = nullptr;
    HWND parent = nullptr;
    {
        TableGuard g(TableLock());
        Window* w = Find(hwnd);
        if (w == nullptr) {
            return;
        }
        // Stays null for a child, so that a leaving child never passes the activation on.
        top = w->IsTopLevel() ? hwnd : nullptr;
        parent = w->IsChild() ? w->parent->hwnd : nullptr;
    }
    if (q.active != nullptr && top != nullptr && q.active == top) {
        ActivateInternal(q, NextActivationCandidate(q, top), WA_ACTIVE);
    }
    if (q.focus != nullptr && Within(hwnd, q.focus)) {
        // A destroyed child hands the focus to its parent; otherwise nobody has it.
        HWND to = nullptr;
        if (destroying && parent != nullptr) {
            TableGuard g(TableLock());
            Window* p = Find(parent);
            to = p != nullptr && !p->destroying ? parent : nullptr;
        }
        SetFocusInternal(q, to);
    }
}

void ReleaseCaptureInternal(ThreadQueue& q) {
    // Cleared before the message, so the handler finds no capture, and a nested release has nobody
    // to notify.
    HWND old = q.capture;
    q.capture = nullptr;
    if (Alive(old)) {
        SendMessage(old, WM_CAPTURECHANGED, 0, 0);
    }
}

} // namespace platform::wnd

HWND SetFocus(HWND hWnd) {
    ThreadQueue& q = *CurrentQueue();
    if (hWnd == nullptr) {
        return SetFocusInternal(q, nullptr);
    }
    HWND top = nullptr;
    {
        TableGuard g(TableLock());
        Window* w = Find(hWnd);
        if (w == nullptr || w->IsDesktop()) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        if (w->queue.get() != &q) {
            SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
            return nullptr;
        }
        top = TopLevelOf(w)->hwnd;
    }
    // Read before activating, because WM_ACTIVATE handlers can move the focus and the caller wants
    // the window that had it at the start.
    HWND old = q.focus;
    if (q.active != top) {
        ActivateInternal(q, top, WA_ACTIVE);
        // The activation handlers may have destroyed the window.
        if (!IsWindow(hWnd)) {
            return old;
        }
    }
    SetFocusInternal(q, hWnd);
    return old;
}

HWND GetFocus() {
    ThreadQueue& q = *CurrentQueue();
    return Alive(q.focus) ? q.focus : nullptr;
}

// A child handle activates its top-level window; null deactivates the current one.
HWND SetActiveWindow(HWND hWnd) {
    ThreadQueue& q = *CurrentQueue();
    HWND top = hWnd != nullptr ? TopLevelHwnd(hWnd) : nullptr;
    if (hWnd != nullptr && top == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return ActivateInternal(q, top, WA_ACTIVE);
}

HWND GetActiveWindow() {
    ThreadQueue& q = *CurrentQueue();
    return Alive(q.active) ? q.active : nullptr;
}

// TRUE means that the top-level window was found, not that it is active yet.
BOOL SetForegroundWindow(HWND hWnd) {
    HWND top = TopLevelHwnd(hWnd);
    if (top == nullptr) {
        return FALSE;
    }
    std::shared_ptr<ThreadQueue> q = QueueOfWindow(top);
    if (q == CurrentQueue()) {
        ActivateInternal(*q, top, WA_ACTIVE);
    } else if (q) {
        // The activation works on the window's own queue, so it is left there as a task; the
        // captured shared_ptr keeps that queue alive until then.
        AddTask(*q, [q, top] { ActivateInternal(*q, top, WA_ACTIVE); });
    }
    return TRUE;
}

HWND GetForegroundWindow() {
    HWND h = g_foreground.load();
    return Alive(h) ? h : nullptr;
}

HWND SetCapture(HWND hWnd) {
    ThreadQueue& q = *CurrentQueue();
    HWND old = Alive(q.capture) ? q.capture : nullptr;
    // A null or dead handle leaves the capture where it is; ReleaseCapture is the way to drop it.
    if (hWnd == nullptr || !IsWindow(hWnd)) {
        return old;
    }
    if (old == hWnd) {
        return old;
    }
    // Stored before WM_CAPTURECHANGED, so the old holder's handler already sees the new one.
    q.capture = hWnd;
    if (old != nullptr) {
        SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hWnd));
    }
    return old;
}

BOOL ReleaseCapture() {
    ReleaseCaptureInternal(*CurrentQueue());
    return TRUE;
}

HWND GetCapture() {
    ThreadQueue& q = *CurrentQueue();
    return Alive(q.capture) ? q.capture : nullptr;
}

HWND GetLastActivePopup(HWND hWnd) {
    TableGuard g(TableLock());
    Window* w = Find(hWnd);
    if (w == nullptr) {
        return nullptr;
    }
    Window* p = Find(w->lastActivePopup);
    // A recorded pop-up that is gone or hidden no longer counts, and the window itself is
    // returned.
    if (p != nullptr && (p->style & WS_VISIBLE) != 0) {
        return p->hwnd;
    }
    return hWnd;
}

namespace platform::wnd {

void ResetFocusGlobals() {
    g_foreground = nullptr;
}

} // namespace platform::wnd
