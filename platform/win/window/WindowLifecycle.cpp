// CreateWindowEx and DestroyWindow with their messages in Win32's order.

#include <algorithm>
#include <atomic>

#include "platform/base/sys/LastError.h"
#include "platform/win/input/Focus.h"
#include "platform/win/input/InputInternal.h"
#include "platform/win/msg/ThreadQueue.h"
#include "platform/win/sys/Monitors.h"
#include "platform/win/window/WindowHooks.h"
#include "platform/win/window/WindowObject.h"
#include "platform/win/window/Rect.h"
#include "platform/win/window/WindowPos.h"
#include "platform/win/window/WindowSurfaceInternal.h"

using namespace platform::wnd;

namespace {

// Creates and destroys windows, sending the messages that belong to each step. CreateWindowEx
// enters the window in the table hidden, runs the hook and the creation messages, and shows it
// last through ShowWindow. DestroyWindow hides the window and then walks its tree twice:
// SendDestroy tells parents before children, FreeWindow finishes children before parents and
// removes them from the table. Handlers run without the table lock and may destroy the window, so
// it is looked up again by handle before its fields are used. The hook is atomic because it can be
// set on one thread while another creates a window.
std::atomic<platform::CreateWindowHook> g_createHook{nullptr};

const HWND kMessageParent = reinterpret_cast<HWND>(-3); // HWND_MESSAGE

// Where CW_USEDEFAULT puts the next top-level window: cascading from the work area's corner.
POINT NextDefaultPosition() {
    // Shared by all threads; CreateWindowEx calls this with the table lock held, which keeps the
    // count consistent.
    static int step = 0;
    const RECT work = platform::PrimaryWorkArea();
    // The cascade starts over after eight windows: the offsets are 0, 26, 52 and so on up to 182,
    // then 0 again.
    const int n = step++ % 8;
    return POINT{work.left + 26 * n, work.top + 26 * n};
}

void InsertAtCreation(Window* parent, Window* w) {
    auto& sib = parent->children;
    if (!parent->IsDesktop()) {
        sib.push_back(w); // a new child goes to the bottom
        return;
    }
    // A new top-level window goes on top of its band (topmost windows above the others).
    auto it = sib.begin();
    // With T1, T2, A in the list, T1 and T2 being topmost, an ordinary window lands between T2 and
    // A and a topmost one before T1.
    if ((w->exStyle & WS_EX_TOPMOST) == 0) {
        while (it != sib.end() && ((*it)->exStyle & WS_EX_TOPMOST) != 0) {
            ++it;
        }
    }
    sib.insert(it, w);
}

void SendParentNotify(HWND hwnd, UINT event) {
    HWND child = hwnd;
    for (;;) {
        HWND parent = nullptr;
        LONG_PTR id = 0;
        {
            TableGuard g(TableLock());
            Window* w = Find(child);
            // The climb ends at the first window that is not a child, that has
            // WS_EX_NOPARENTNOTIFY, or whose parent is the desktop. The lock covers one step at a
            // time, as each message may change the tree.
            if (w == nullptr || !w->IsChild() || (w->exStyle & WS_EX_NOPARENTNOTIFY) != 0 ||
                w->parent == nullptr || w->parent->IsDesktop()) {
                return;
            }
            parent = w->parent->hwnd;
            id = w->id;
        }
        // Each ancestor is told of the window the climb began with, but the id is that of the
        // ancestor's own child on the path.
        SendMessage(parent, WM_PARENTNOTIFY, MAKEWPARAM(event, static_cast<WORD>(id)),
                    reinterpret_cast<LPARAM>(hwnd));
        child = parent;
    }
}

void SendDestroy(HWND hwnd) {
    std::vector<HWND> children;
    {
        TableGuard g(TableLock());
        Window* w = Find(hwnd);
        if (w == nullptr) {
            return;
        }
        // Marked before the message, so a handler that calls DestroyWindow on the same window gets
        // FALSE and does not start a second round.
        w->destroying = true;
    }
    SendMessage(hwnd, WM_DESTROY, 0, 0);
    {
        TableGuard g(TableLock());
        Window* w = Find(hwnd);
        if (w == nullptr) {
            return;
        }
        // Listed after WM_DESTROY, so children the handler created or destroyed itself are taken
        // into account. Handles are kept and not pointers, as a recursive call can remove a
        // sibling.
        for (Window* c : w->children) {
            children.push_back(c->hwnd);
        }
    }
    for (HWND c : children) {
        SendDestroy(c);
    }
}

void FreeWindow(HWND hwnd) {
    std::vector<HWND> children;
    {
        TableGuard g(TableLock());
        Window* w = Find(hwnd);
        if (w == nullptr) {
            return;
        }
        w->destroying = true;
        for (Window* c : w->children) {
            children.push_back(c->hwnd);
        }
    }
    // Children go first, so a parent gets WM_NCDESTROY when they have already left the table.
    for (HWND c : children) {
        FreeWindow(c);
    }
    SendMessage(hwnd, WM_NCDESTROY, 0, 0);
    std::shared_ptr<ThreadQueue> q;
    {
        TableGuard g(TableLock());
        Window* w = Find(hwnd);
        if (w == nullptr) {
            return;
        }
        // Holds the queue beyond RemoveWindow, so that it can be cleared of this window after the
        // lock is released.
        q = w->queue;
        // Children created during WM_NCDESTROY go with it, silently.
        while (!w->children.empty()) {
            // The loop ends only because RemoveWindow takes the child out of this list.
            RemoveWindow(w->children.front());
        }
        // Other windows refer to this one by handle; clearing those here leaves no owner or last
        // popup naming a window that is gone.
        for (Window* other : AllWindows()) {
            if (other->owner == hwnd) {
                other->owner = nullptr;
            }
            if (other->lastActivePopup == hwnd) {
                other->lastActivePopup = nullptr;
            }
        }
        RemoveWindow(w);
    }
    if (q) {
        ForgetWindowInQueue(*q, hwnd);
        // These fields are touched only when the queue is the calling thread's own. A handler may
        // have set them to this window again during the teardown.
        if (q == CurrentQueue()) {
            if (q->focus == hwnd) {
                q->focus = nullptr;
            }
            if (q->active == hwnd) {
                q->active = nullptr;
            }
            if (q->capture == hwnd) {
                q->capture = nullptr;
            }
            if (q->lastClickHwnd == hwnd) {
                q->lastClickHwnd = nullptr;
            }
        }
    }
}

} // namespace

void platform::SetCreateWindowHook(CreateWindowHook hook) {
    g_createHook = hook;
}

HWND CreateWindowEx(DWORD dwExStyle, LPCTSTR lpClassName, LPCTSTR lpWindowName, DWORD dwStyle, int X, int Y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                    LPVOID lpParam) {
    auto cls = FindClass(lpClassName);
    if (!cls) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    const bool child = (dwStyle & WS_CHILD) != 0;
    const bool wantVisible = (dwStyle & WS_VISIBLE) != 0;
    if ((dwStyle & (WS_CHILD | WS_POPUP)) == 0) {
        dwStyle |= WS_CAPTION | WS_CLIPSIBLINGS; // overlapped windows always have a caption
        dwExStyle |= WS_EX_WINDOWEDGE;
    }
    // Without WS_CHILD, a message-only window is made as a top-level window with no owner.
    if (hWndParent == kMessageParent) {
        hWndParent = nullptr;
    }
    HWND hwnd = nullptr;
    CREATESTRUCT cs{};
    {
        TableGuard g(TableLock());
        Window* parent = nullptr;
        HWND owner = nullptr;
        if (child) {
            parent = Find(hWndParent);
            if (parent == nullptr) {
                SetLastError(hWndParent == nullptr ? ERROR_TLW_WITH_WSCHILD : ERROR_INVALID_WINDOW_HANDLE);
                return nullptr;
            }
        } else {
            parent = Desktop();
            if (hWndParent != nullptr) {
                Window* o = Find(hWndParent);
                if (o == nullptr) {
                    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                    return nullptr;
                }
                // The owner is always a top-level window.
                Window* top = TopLevelOf(o);
                owner = top != nullptr && !top->IsDesktop() ? top->hwnd : nullptr;
            }
        }
        // Default placement is for overlapped windows only; for a child or popup CW_USEDEFAULT
        // turns into 0 further down. X decides for both coordinates, so a given Y is replaced
        // along with it, and nWidth decides for the height in the same way.
        if (!child && (dwStyle & WS_POPUP) == 0) {
            if (X == CW_USEDEFAULT) {
                const POINT p = NextDefaultPosition();
                X = p.x;
                Y = p.y;
            }
            if (nWidth == CW_USEDEFAULT) {
                const RECT work = platform::PrimaryWorkArea();
                // A work area of 1600 by 800 gives a window of 1200 by 600.
                nWidth = (work.right - work.left) * 3 / 4;
                nHeight = (work.bottom - work.top) * 3 / 4;
            }
        }
        if (X == CW_USEDEFAULT) {
            X = Y = 0;
        }
        if (nWidth == CW_USEDEFAULT) {
            nWidth = nHeight = 0;
        }
        nWidth = std::max(nWidth, 0);
        nHeight = std::max(nHeight, 0);

        auto w = std::make_unique<Window>();
        w->cls = cls;
        w->proc = cls->wc.lpfnWndProc;
        // The window starts hidden even when WS_VISIBLE was asked for. wantVisible remembers the
        // wish, and ShowWindow fulfils it once the window is created and laid out.
        w->style = dwStyle & ~WS_VISIBLE;
        w->exStyle = dwExStyle;
        w->id = reinterpret_cast<LONG_PTR>(hMenu);
        w->instance = hInstance;
        w->parent = parent;
        w->owner = owner;
        w->window = RECT{X, Y, X + nWidth, Y + nHeight};
        // Until WM_NCCALCSIZE has answered, the client area is the whole window.
        w->client = w->window;
        w->extra.assign(static_cast<size_t>(cls->wc.cbWndExtra), 0);
        w->queue = CurrentQueue();
        w->threadId = w->queue->threadId;
        // The table takes the window over. The raw pointer is used only while the lock is held;
        // later steps go by hwnd.
        Window* raw = AddWindow(std::move(w));
        ++cls->windows;
        InsertAtCreation(parent, raw);
        hwnd = raw->hwnd;

        cs.lpCreateParams = lpParam;
        cs.hInstance = hInstance;
        cs.hMenu = hMenu;
        cs.hwndParent = child ? parent->hwnd : owner;
        cs.x = X;
        cs.y = Y;
        cs.cx = nWidth;
        cs.cy = nHeight;
        cs.style = static_cast<LONG>(dwStyle);
        cs.lpszName = lpWindowName;
        cs.lpszClass = lpClassName;
        cs.dwExStyle = dwExStyle;
    }
    // Loaded once, so a hook removed by another thread cannot become null between the test and the
    // call.
    if (platform::CreateWindowHook hook = g_createHook.load()) {
        hook(hwnd, &cs);
    }

    if (!child || (dwStyle & WS_THICKFRAME) != 0) {
        MINMAXINFO mmi{};
        const RECT work = platform::PrimaryWorkArea();
        mmi.ptMaxSize = POINT{work.right - work.left, work.bottom - work.top};
        mmi.ptMaxPosition = POINT{work.left, work.top};
        mmi.ptMinTrackSize = POINT{0, 0};
        mmi.ptMaxTrackSize = POINT{0x7FFF, 0x7FFF};
        SendMessage(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
        TableGuard g(TableLock());
        if (Window* w = Find(hwnd)) {
            // The upper limit is raised to at least the lower one, as std::clamp needs an ordered
            // range. A width of 250 with a minimum of 300 and a maximum of 200 becomes 300.
            const int cx = std::clamp<int>(w->Width(), mmi.ptMinTrackSize.x,
                                           std::max(mmi.ptMinTrackSize.x, mmi.ptMaxTrackSize.x));
            const int cy = std::clamp<int>(w->Height(), mmi.ptMinTrackSize.y,
                                           std::max(mmi.ptMinTrackSize.y, mmi.ptMaxTrackSize.y));
            w->window.right = w->window.left + cx;
            w->window.bottom = w->window.top + cy;
            w->client = w->window;
            // WM_NCCREATE and WM_CREATE get this struct, so it has to carry the corrected size.
            cs.cx = cx;
            cs.cy = cy;
        }
    }

    if (!SendMessage(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        // A window that refuses WM_NCCREATE was never fully created, so it gets WM_NCDESTROY from
        // FreeWindow but no WM_DESTROY.
        FreeWindow(hwnd);
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    RECT rc{};
    {
        TableGuard g(TableLock());
        Window* w = Find(hwnd);
        if (w == nullptr) {
            return nullptr;
        }
        w->ncCreated = true;
        rc = w->window;
    }
    // With FALSE a single rectangle is passed: the window's goes in and the client area comes back
    // in its place.
    SendMessage(hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&rc));
    {
        TableGuard g(TableLock());
        Window* w = Find(hwnd);
        if (w == nullptr) {
            return nullptr;
        }
        rc.right = std::max(rc.right, rc.left);
        rc.bottom = std::max(rc.bottom, rc.top);
        w->client = rc;
    }
    if (SendMessage(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        // By now the window is complete, so a refusal goes through the full DestroyWindow, unlike
        // one at WM_NCCREATE.
        DestroyWindow(hwnd);
        return nullptr;
    }
    bool sendSize = false;
    RECT client{};
    {
        TableGuard g(TableLock());
        Window* w = Find(hwnd);
        if (w == nullptr) {
            return nullptr;
        }
        // SetWindowPos sets sizeSent, so a window that was already placed during its creation does
        // not get a second initial size here.
        sendSize = !w->sizeSent;
        w->sizeSent = true;
        client = w->client; // parent client coordinates, as WM_MOVE reports them
    }
    if (sendSize) {
        SendMessage(hwnd, WM_SIZE, SIZE_RESTORED,
                    MAKELPARAM(client.right - client.left, client.bottom - client.top));
        SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(client.left, client.top));
    }
    if (child) {
        SendParentNotify(hwnd, WM_CREATE);
    }
    if (wantVisible && IsWindow(hwnd)) {
        // Creation only stored the maximised or minimised style bit; ShowWindow works out the
        // rectangle that goes with it.
        int cmd = SW_SHOW;
        if (dwStyle & WS_MAXIMIZE) {
            cmd = SW_SHOWMAXIMIZED;
        } else if (dwStyle & WS_MINIMIZE) {
            cmd = SW_SHOWMINIMIZED;
        }
        ShowWindow(hwnd, cmd);
    }
    // A handler may have destroyed the window during any of the last steps, so the handle is
    // returned only if it still exists.
    return IsWindow(hwnd) ? hwnd : nullptr;
}

BOOL DestroyWindow(HWND hWnd) {
    std::vector<HWND> owned;
    bool visible = false;
    bool child = false;
    {
        TableGuard g(TableLock());
        Window* w = Find(hWnd);
        if (w == nullptr || w->IsDesktop()) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        if (w->queue != CurrentQueue()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        if (w->destroying) {
            return FALSE;
        }
        w->destroying = true;
        visible = (w->style & WS_VISIBLE) != 0;
        child = w->IsChild();
        // Owned windows are gathered as handles and destroyed before their owner, once the lock is
        // released. Each takes the same full path, so windows they own in turn go too.
        for (Window* other : AllWindows()) {
            if (other->owner == hWnd && !other->destroying) {
                owned.push_back(other->hwnd);
            }
        }
    }
    if (child) {
        SendParentNotify(hWnd, WM_DESTROY);
    }
    for (HWND o : owned) {
        DestroyWindow(o);
    }
    MoveFocusAndActivationAway(hWnd, true);
    // The parent notification and the owned windows' handlers have run since the lookup, so the
    // window is tested again. It is hidden while its tree is whole, and its children go out of
    // sight with it.
    if (visible && IsWindow(hWnd)) {
        SetWindowPos(hWnd, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    SendDestroy(hWnd);
    {
        ThreadQueue& q = *CurrentQueue();
        TableGuard g(TableLock());
        Window* root = Find(hWnd);
        Window* cap = Find(q.capture);
        // The capture may be held by a descendant, hence the ancestor test. It has to come before
        // FreeWindow, which takes apart the parent links it follows.
        if (root != nullptr && cap != nullptr && IsSelfOrAncestor(root, cap)) {
            q.capture = nullptr;
        }
    }
    FreeWindow(hWnd);
    return TRUE;
}
