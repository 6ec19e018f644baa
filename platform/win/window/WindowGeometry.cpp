// Geometry, z-order and visibility: SetWindowPos and everything built on it, coordinate mapping and
// hit testing. A window the desktop frames is shown and restored inside the work area of its
// monitor, no larger than it, since a laptop's screen is smaller than the templates were drawn for.

#include <algorithm>

#include "platform/base/sys/LastError.h"
#include "platform/win/input/InputInternal.h"
#include "platform/win/msg/ThreadQueue.h"
#include "platform/win/sys/Monitors.h"
#include "platform/win/sys/SystemMetrics.h"
#include "platform/win/window/NonClient.h"
#include "platform/win/window/Paint.h"
#include "platform/win/window/PaintInternal.h"
#include "platform/win/window/Rect.h"
#include "platform/win/window/WindowObject.h"
#include "platform/win/window/WindowPos.h"
#include "platform/win/window/WindowSurfaceInternal.h"

using namespace platform::wnd;

namespace {

// Places, shows, hides and measures windows, and finds the window under a point. Changes of
// position, z-order or visibility end in SetWindowPos: MoveWindow, BringWindowToTop, ShowWindow
// and SetWindowPlacement work out a rectangle and flags for it. The window table is read and
// written under TableLock, but messages are sent with the lock released, so a handler may move or
// destroy the window and the code looks the handle up again afterwards. A window's stored
// rectangles are in its parent's client coordinates; screen positions are derived when asked for.
// The place to restore to is kept in normalRect, which ShowWindow saves and the two placement
// calls read and set.
bool SameSize(const RECT& a, const RECT& b) {
    return a.right - a.left == b.right - b.left && a.bottom - a.top == b.bottom - b.top;
}

// Compares the top left corner only, so {0, 0, 10, 10} and {0, 0, 50, 50} match: a client area
// that merely grew counts as not moved.
bool SameOrigin(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top;
}

// Moves w within its siblings as SetWindowPos's hWndInsertAfter says. Lock held.
void PlaceInZOrder(Window* w, HWND after) {
    // The list runs from top to bottom: the front is the highest sibling, the back the lowest.
    // Among the desktop's children the WS_EX_TOPMOST windows form a band at the front.
    auto& sib = w->parent->children;
    const auto found = std::find(sib.begin(), sib.end(), w);
    if (found == sib.end()) {
        return;
    }
    const size_t oldIndex = static_cast<size_t>(found - sib.begin());
    const bool topBand = w->parent->IsDesktop();
    Window* anchor = nullptr;
    // A real window handle is checked before anything is taken out, so an unknown anchor, one with
    // another parent, or the window itself leaves the order as it was.
    if (after != HWND_TOP && after != HWND_BOTTOM && after != HWND_TOPMOST && after != HWND_NOTOPMOST) {
        anchor = Find(after);
        if (anchor == nullptr || anchor->parent != w->parent || anchor == w) {
            return;
        }
    }
    // The erase shifts the later siblings and invalidates iterators, so each branch below finds
    // its place afresh.
    sib.erase(sib.begin() + static_cast<std::ptrdiff_t>(oldIndex));
    // The first place below the topmost band. With siblings T1, T2, A, B, where T1 and T2 are
    // topmost, it points at A, so a window inserted there becomes the highest ordinary one.
    auto afterTopmost = [&] {
        auto it = sib.begin();
        while (it != sib.end() && ((*it)->exStyle & WS_EX_TOPMOST) != 0) {
            ++it;
        }
        return it;
    };
    if (after == HWND_TOPMOST) {
        // The flag is set only among the desktop's children; elsewhere HWND_TOPMOST just means the
        // front of the siblings.
        if (topBand) {
            w->exStyle |= WS_EX_TOPMOST;
        }
        sib.insert(sib.begin(), w);
    } else if (after == HWND_NOTOPMOST) {
        w->exStyle &= ~WS_EX_TOPMOST;
        sib.insert(topBand ? afterTopmost() : sib.begin(), w);
    } else if (after == HWND_TOP) {
        // HWND_TOP keeps a top-level window in its own band: a topmost one goes to the very front,
        // an ordinary one right below the last topmost window.
        sib.insert(topBand && (w->exStyle & WS_EX_TOPMOST) == 0 ? afterTopmost() : sib.begin(), w);
    } else if (after == HWND_BOTTOM) {
        // At the bottom the window leaves the topmost band; with the flag kept, a topmost window
        // would lie below ordinary ones and afterTopmost would no longer count it.
        if (topBand) {
            w->exStyle &= ~WS_EX_TOPMOST;
        }
        sib.push_back(w);
    } else {
        auto it = std::find(sib.begin(), sib.end(), anchor);
        // Directly below the anchor, with the topmost flag left as it is.
        sib.insert(it + 1, w);
    }
}

RECT ScreenWindowRect(const Window* w) {
    const POINT o = WindowOriginOnScreen(w);
    return RECT{o.x, o.y, o.x + w->Width(), o.y + w->Height()};
}

RECT ScreenClientRect(const Window* w) {
    const POINT o = ClientOriginOnScreen(w);
    return RECT{o.x, o.y, o.x + (w->client.right - w->client.left), o.y + (w->client.bottom - w->client.top)};
}

// The window and each ancestor up to the root must have WS_VISIBLE; the root, which has no parent,
// is not tested. A null window gives false, which IsWindowVisible relies on for an unknown handle.
bool Visible(const Window* w) {
    for (; w != nullptr && w->parent != nullptr; w = w->parent) {
        if ((w->style & WS_VISIBLE) == 0) {
            return false;
        }
    }
    return w != nullptr;
}

// The maximised rectangle: the work area for a top-level window, the parent's client area (frame
// outside it) for a child.
void MaxRect(HWND hwnd, RECT& out) {
    // A proposal is filled in first, then WM_GETMINMAXINFO lets the window change it. For an
    // unknown handle the function returns early and `out` keeps what the caller put in.
    MINMAXINFO mmi{};
    bool child = false;
    RECT margins{};
    RECT parentClient{};
    {
        TableGuard g(TableLock());
        Window* w = Find(hwnd);
        if (w == nullptr) {
            return;
        }
        child = w->IsChild();
        margins = NonClientMargins(w->style, w->exStyle, w->IsTopLevel(), false);
        parentClient = RECT{0, 0, w->parent->client.right - w->parent->client.left,
                            w->parent->client.bottom - w->parent->client.top};
    }
    if (child) {
        // With margins of 4 left, 23 top, 4 right and 4 bottom in a 400 by 300 parent, the child
        // goes to (-4, -23) and is 408 by 327, so the frame lies outside and the inside fills the
        // parent.
        mmi.ptMaxPosition = POINT{-margins.left, -margins.top};
        mmi.ptMaxSize = POINT{parentClient.right + margins.left + margins.right,
                              parentClient.bottom + margins.top + margins.bottom};
    } else {
        const RECT work = platform::PrimaryWorkArea();
        mmi.ptMaxPosition = POINT{work.left, work.top};
        mmi.ptMaxSize = POINT{work.right - work.left, work.bottom - work.top};
    }
    // The track size is only information for the handler: the position and the maximum size are
    // all that is read back.
    mmi.ptMaxTrackSize = POINT{0x7FFF, 0x7FFF};
    SendMessage(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    out = RECT{mmi.ptMaxPosition.x, mmi.ptMaxPosition.y, mmi.ptMaxPosition.x + mmi.ptMaxSize.x,
               mmi.ptMaxPosition.y + mmi.ptMaxSize.y};
}

// A window that becomes visible and its visible descendants. Lock held.
void InvalidateShownTree(Window* w) {
    InvalidateWholeWindow(w);
    // A hidden child is skipped with its whole subtree; it gets its own pass when SetWindowPos
    // shows it.
    for (Window* c : w->children) {
        if ((c->style & WS_VISIBLE) != 0) {
            InvalidateShownTree(c);
        }
    }
}

RECT MinimizedRect() {
    return RECT{-32000, -32000, -32000 + 160, -32000 + 28};
}

// A minimised child is a short caption at the bottom left of its parent (the MDI client lines
// its minimised children up from there).
RECT MinimizedChildRect(HWND hwnd) {
    TableGuard g(TableLock());
    Window* w = Find(hwnd);
    if (w == nullptr || w->parent == nullptr) {
        // Without a parent to line up in, the off-screen place of a top-level window is used.
        return MinimizedRect();
    }
    const DWORD edges = WS_EX_CLIENTEDGE | WS_EX_STATICEDGE;
    // Scroll bars and edges are left out of the margins, so they do not add to the height. Where
    // the remaining margins are larger than SM_CYMINIMIZED they win, as the caption has to fit.
    const RECT m = NonClientMargins(w->style & ~(WS_VSCROLL | WS_HSCROLL), w->exStyle & ~edges, false, false);
    const int h = std::max<int>(GetSystemMetrics(SM_CYMINIMIZED), m.top + m.bottom);
    // A parent client area 300 high and a height of 30 give a top of 270 and a bottom of 300.
    const int bottom = w->parent->client.bottom - w->parent->client.top;
    return RECT{0, bottom - h, GetSystemMetrics(SM_CXMINIMIZED), bottom};
}

// A window the desktop frames (a main window, a dialog, a box) comes up inside the work area of the
// monitor it is on, the desktop's panels left out: no larger than that area, whatever size it was
// made, saved or laid out with, and moved in where it would stand over an edge; its content scrolls
// or lays itself out at that size. Lock held.
bool FitsWorkArea(const Window* w) {
    // Maximised and minimised windows are exempt, as their rectangles come from MaxRect and
    // MinimizedRect. ShowWindow clears both style bits of a window being restored before it asks,
    // so that window does qualify.
    return w->IsTopLevel() && !w->IsChild() && HasDesktopFrame(w->style, true) &&
           (w->style & (WS_MAXIMIZE | WS_MINIMIZE)) == 0;
}

// Lock not held: the monitors may be read from the desktop.
RECT FitInWorkArea(const RECT& r) {
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    if (!GetMonitorInfo(MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST), &mi)) {
        // With no monitor data the rectangle stays as asked.
        return r;
    }
    const RECT& a = mi.rcWork;
    // The size is limited first, so that a.right - w is not below a.left and std::clamp gets an
    // ordered range. In a work area of 1366 by 728 at (0, 0), a 1400 by 900 window at (100, 50)
    // becomes 1366 by 728 at (0, 0), while one 800 wide at x 700 keeps its width and moves to x
    // 566.
    const LONG w = std::min(r.right - r.left, a.right - a.left);
    const LONG h = std::min(r.bottom - r.top, a.bottom - a.top);
    const LONG x = std::clamp(r.left, a.left, a.right - w);
    const LONG y = std::clamp(r.top, a.top, a.bottom - h);
    return RECT{x, y, x + w, y + h};
}

} // namespace

// Fits the asked rectangle, lets the window adjust it, gets the client area from WM_NCCALCSIZE,
// stores everything under the lock, then updates surface and activation and reports with
// WM_WINDOWPOSCHANGED. The lock is dropped between these steps because the messages can run code
// that calls back in here.
BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags) {
    std::shared_ptr<ThreadQueue> q;
    {
        TableGuard g(TableLock());
        Window* w = Find(hWnd);
        if (w == nullptr || w->IsDesktop()) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        // The shared_ptr keeps the queue alive once the lock is released, even if the window goes
        // away meanwhile.
        q = w->queue;
    }
    if (q != CurrentQueue()) {
        // Another thread's window: placed on its own thread.
        AddTask(*q, [=] { SetWindowPos(hWnd, hWndInsertAfter, X, Y, cx, cy, uFlags); });
        // TRUE here means only that the task was queued; the change happens later and its result
        // is not passed back.
        return TRUE;
    }
    WINDOWPOS wp{hWnd, hWndInsertAfter, X, Y, cx, cy, uFlags};
    if ((uFlags & SWP_SHOWWINDOW) != 0) {
        bool fits = false;
        RECT asked{};
        {
            TableGuard g(TableLock());
            Window* w = Find(hWnd);
            // Only the step from hidden to shown is fitted. A window that is already visible keeps
            // the place it is given.
            fits = w != nullptr && (w->style & WS_VISIBLE) == 0 && FitsWorkArea(w);
            if (fits) {
                asked = w->window;
            }
        }
        if (fits) {
            // Builds the rectangle the window would have after this call. Under SWP_NOMOVE or
            // SWP_NOSIZE the arguments mean nothing, so the stored position or size is used.
            if ((uFlags & SWP_NOMOVE) == 0) {
                OffsetRect(&asked, X - asked.left, Y - asked.top);
            }
            if ((uFlags & SWP_NOSIZE) == 0) {
                asked.right = asked.left + std::max(cx, 0);
                asked.bottom = asked.top + std::max(cy, 0);
            }
            const RECT fit = FitInWorkArea(asked);
            if (!EqualRect(&fit, &asked)) {
                wp.x = fit.left;
                wp.y = fit.top;
                wp.cx = fit.right - fit.left;
                wp.cy = fit.bottom - fit.top;
                // Both flags have to go once fitting changed something: ShowWindow often passes
                // SWP_NOMOVE and SWP_NOSIZE, and the corrected rectangle would be ignored.
                wp.flags &= ~(SWP_NOMOVE | SWP_NOSIZE);
            }
        }
    }
    if ((uFlags & SWP_NOSENDCHANGING) == 0) {
        // The handler gets wp itself and may change it, so the geometry below is worked out from
        // wp and not from the arguments.
        SendMessage(hWnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
    }
    RECT oldWindow{};
    RECT oldClient{};
    RECT newWindow{};
    {
        TableGuard g(TableLock());
        Window* w = Find(hWnd);
        if (w == nullptr) {
            return FALSE;
        }
        oldWindow = w->window;
        oldClient = w->client;
        newWindow = oldWindow;
        // The move keeps the old size, and a new size is then measured from the new top left
        // corner. A negative width or height counts as zero.
        if ((wp.flags & SWP_NOMOVE) == 0) {
            OffsetRect(&newWindow, wp.x - oldWindow.left, wp.y - oldWindow.top);
        }
        if ((wp.flags & SWP_NOSIZE) == 0) {
            newWindow.right = newWindow.left + std::max(wp.cx, 0);
            newWindow.bottom = newWindow.top + std::max(wp.cy, 0);
        }
    }
    const bool sized = !SameSize(oldWindow, newWindow);
    RECT newClient = oldClient;
    // A plain move cannot change the frame, so the client area is just shifted by the same
    // distance. A new size or SWP_FRAMECHANGED makes the window work it out again.
    if (sized || (wp.flags & SWP_FRAMECHANGED) != 0) {
        NCCALCSIZE_PARAMS p{};
        // The new window, old window and old client rectangles go in; the new client area comes
        // back in the first element.
        p.rgrc[0] = newWindow;
        p.rgrc[1] = oldWindow;
        p.rgrc[2] = oldClient;
        p.lppos = &wp;
        SendMessage(hWnd, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&p));
        newClient = p.rgrc[0];
        // A window smaller than its frame can come back with an inverted client area, such as left
        // 10 and right 6; it is made empty instead, here with right 10.
        newClient.right = std::max(newClient.right, newClient.left);
        newClient.bottom = std::max(newClient.bottom, newClient.top);
    } else {
        OffsetRect(&newClient, newWindow.left - oldWindow.left, newWindow.top - oldWindow.top);
    }
    bool topLevel = false;
    bool child = false;
    bool visibleNow = false;
    bool shown = false;
    bool wasVisible = false;
    HWND uncoveredParent = nullptr; // the parent of a child that was hidden here
    {
        TableGuard g(TableLock());
        Window* w = Find(hWnd);
        if (w == nullptr) {
            return FALSE;
        }
        // Read before the style changes, so that comparing it with visibleNow below tells whether
        // this call made the window disappear.
        wasVisible = Visible(w);
        w->window = newWindow;
        w->client = newClient;
        if (!SameSize(oldWindow, newWindow)) {
            DropSurfaceImage(w);
        }
        if ((wp.flags & SWP_NOZORDER) == 0) {
            PlaceInZOrder(w, wp.hwndInsertAfter);
        }
        if (wp.flags & SWP_SHOWWINDOW) {
            // True only if this call sets WS_VISIBLE itself. The window can still be out of sight
            // then, under a hidden ancestor, so visibleNow is asked separately.
            shown = (w->style & WS_VISIBLE) == 0;
            w->style |= WS_VISIBLE;
        } else if (wp.flags & SWP_HIDEWINDOW) {
            w->style &= ~WS_VISIBLE;
        }
        // These two flags go out with WM_WINDOWPOSCHANGED and tell its handler that the client
        // area kept its size or its place.
        if (SameSize(oldClient, newClient)) {
            wp.flags |= SWP_NOCLIENTSIZE;
        }
        if (SameOrigin(oldClient, newClient)) {
            wp.flags |= SWP_NOCLIENTMOVE;
        }
        // CreateWindowEx reads this: a window already placed during WM_CREATE gets no initial
        // WM_SIZE and WM_MOVE from there.
        w->sizeSent = true;
        topLevel = w->IsTopLevel();
        child = (w->style & WS_CHILD) != 0;
        visibleNow = Visible(w);
        if (visibleNow && shown) {
            // Children painted while this window was hidden drew nowhere: they show now, as it does.
            InvalidateShownTree(w);
        } else if (visibleNow && (!SameSize(oldClient, newClient) || (wp.flags & SWP_FRAMECHANGED) != 0)) {
            InvalidateWholeWindow(w);
        }
        if (wasVisible && !visibleNow) {
            // A window out of sight has nothing to paint, so its pending area is dropped;
            // InvalidateShownTree marks the whole window again when it is next shown.
            w->update = UpdateArea{};
            if (child && !topLevel && (wp.flags & SWP_NOREDRAW) == 0 && w->parent != nullptr) {
                uncoveredParent = w->parent->hwnd;
            }
        }
    }
    // As in Win32 the parent paints what a hidden child covered: a parent that leaves its children
    // out when it erases has nothing of its own there yet.
    if (uncoveredParent != nullptr) {
        // The old rectangle is already in the parent's client coordinates and needs no mapping.
        // The parent's handle was copied out so that this call runs after the lock is released.
        InvalidateRect(uncoveredParent, &oldWindow, TRUE);
    }
    // A top-level window goes on the desktop only once it is laid out (WM_WINDOWPOSCHANGED sizes
    // its children) and painted whole: its first picture is never a blank or half-drawn one.
    const bool showsNow = topLevel && shown && visibleNow;
    // A top-level window that was hidden or merely moved is synchronised at once; one that is just
    // appearing waits until after WM_WINDOWPOSCHANGED.
    if (topLevel && !showsNow) {
        SyncSurface(hWnd);
    } else if (!topLevel && (wasVisible || visibleNow)) {
        RepaintSurfaceOf(hWnd); // a hidden child placed while its form loads changes nothing shown
    }
    if ((uFlags & SWP_NOACTIVATE) == 0 && topLevel && visibleNow) {
        if (shown && q->active == hWnd) {
            // Activated while hidden (a dialog focusing its first control before it shows): the
            // desktop hears of it now, or keys keep going wherever the pointer is.
            RaiseSurface(hWnd, true);
        } else {
            ActivateInternal(*q, hWnd, WA_ACTIVE);
        }
    }
    // Sent after the new state is stored, so a handler that asks for the rectangles gets the new
    // ones.
    SendMessage(hWnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
    // The handler may have destroyed the window, so the handle is tested before painting, and
    // again before raising because painting can run window code too.
    if (showsNow && IsWindow(hWnd)) {
        PaintTreeNow(hWnd);
        SyncSurface(hWnd);
        if ((uFlags & SWP_NOACTIVATE) == 0 && IsWindow(hWnd)) {
            RaiseSurface(hWnd, q->active == hWnd);
        }
    }
    // A child brought forward without SWP_NOACTIVATE is activated as a child (an MDI child becomes
    // the active document).
    if ((uFlags & (SWP_NOACTIVATE | SWP_NOZORDER)) == 0 && child && visibleNow && IsWindow(hWnd)) {
        SendMessage(hWnd, WM_CHILDACTIVATE, 0, 0);
    }
    return TRUE;
}

// The null hWndInsertAfter has the same value as HWND_TOP, so without SWP_NOZORDER each move would
// also bring the window to the front.
BOOL MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint) {
    return SetWindowPos(hWnd, nullptr, X, Y, nWidth, nHeight,
                        SWP_NOZORDER | SWP_NOACTIVATE | (bRepaint ? 0 : SWP_NOREDRAW));
}

// SWP_NOACTIVATE is left out, so a visible top-level window is activated as well, and a visible
// child gets WM_CHILDACTIVATE.
BOOL BringWindowToTop(HWND hWnd) {
    return SetWindowPos(hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// Turns the command into a wanted state, an activation choice and a z-order choice, changes the
// style bits, and leaves the rest to one SetWindowPos call. The result tells whether WS_VISIBLE
// was set before, not whether the call succeeded.
BOOL ShowWindow(HWND hWnd, int nCmdShow) {
    bool wasVisible = false;
    bool child = false;
    bool maximized = false;
    bool minimized = false;
    {
        TableGuard g(TableLock());
        Window* w = Find(hWnd);
        if (w == nullptr || w->IsDesktop()) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        wasVisible = (w->style & WS_VISIBLE) != 0;
        child = w->IsChild();
        maximized = (w->style & WS_MAXIMIZE) != 0;
        minimized = (w->style & WS_MINIMIZE) != 0;
    }
    if (nCmdShow == SW_HIDE) {
        // Hiding a hidden window sends no message and changes nothing.
        if (!wasVisible) {
            return FALSE;
        }
        SendMessage(hWnd, WM_SHOWWINDOW, FALSE, 0);
        // This comes before the hide, so focus and activation are handed on while the window is
        // still shown.
        if (!child) {
            MoveFocusAndActivationAway(hWnd, false);
        }
        SetWindowPos(hWnd, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return TRUE;
    }
    // The cases below only switch these two off, so a child keeps its place among its siblings
    // whatever the command.
    bool activate = !child;
    bool zorder = !child;
    enum { Keep, Normal, Max, Min } state = Keep;
    switch (nCmdShow) {
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
        // Only a maximised or minimised window has something to restore; any other keeps the
        // rectangle it has.
        state = (maximized || minimized) ? Normal : Keep;
        if (nCmdShow == SW_RESTORE && minimized && maximized) {
            state = Max;
        }
        break;
    case SW_SHOWNOACTIVATE:
        state = (maximized || minimized) ? Normal : Keep;
        activate = false;
        break;
    case SW_SHOWMAXIMIZED:
        state = Max;
        break;
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE:
        state = Min;
        activate = false;
        break;
    case SW_SHOWMINIMIZED:
        state = Min;
        break;
    case SW_SHOWNA:
        // Unlike SW_SHOWNOACTIVATE, this command leaves the z-order alone too.
        activate = false;
        zorder = false;
        break;
    case SW_SHOW:
    // An unknown command acts like SW_SHOW.
    default:
        break;
    }
    if (!wasVisible) {
        SendMessage(hWnd, WM_SHOWWINDOW, TRUE, 0);
    }
    UINT flags = SWP_SHOWWINDOW;
    RECT target{};
    bool place = false;
    if (state != Keep) {
        TableGuard g(TableLock());
        Window* w = Find(hWnd);
        if (w == nullptr) {
            return wasVisible;
        }
        // Saved only from the normal state. Going from maximised to minimised would otherwise
        // store the maximised rectangle and lose the place to restore to.
        if ((w->style & (WS_MAXIMIZE | WS_MINIMIZE)) == 0) {
            w->normalRect = w->window;
            w->hasNormalRect = true;
        }
        w->style &= ~(WS_MAXIMIZE | WS_MINIMIZE);
        if (state == Max) {
            w->style |= WS_MAXIMIZE;
        } else if (state == Min) {
            w->style |= WS_MINIMIZE;
        }
        // A window created with WS_MAXIMIZE or WS_MINIMIZE may have no saved rectangle yet; its
        // present one is used then.
        target = w->hasNormalRect ? w->normalRect : w->window;
        place = true;
    }
    if (place && state == Max) {
        // MaxRect sends a message, so it runs after the guard above has ended. If the window is
        // gone by then, target keeps its value.
        MaxRect(hWnd, target);
    } else if (place && state == Min) {
        target = child ? MinimizedChildRect(hWnd) : MinimizedRect();
    } else if (place && state == Normal) {
        // Restored to a place kept from another screen, or from before the panels changed.
        bool fits = false;
        {
            TableGuard g(TableLock());
            Window* w = Find(hWnd);
            fits = w != nullptr && FitsWorkArea(w);
        }
        // Fitted here because SetWindowPos fits only hidden windows, and a window being restored
        // is often visible. The test needs the lock and FitInWorkArea must run without it, hence
        // the two steps.
        if (fits) {
            target = FitInWorkArea(target);
        }
    }
    // Without a new state target is still all zero and must not be applied. With one,
    // SWP_FRAMECHANGED has the client area worked out again, since the style bits may have changed
    // even where the size did not.
    if (!place) {
        flags |= SWP_NOMOVE | SWP_NOSIZE;
    } else {
        flags |= SWP_FRAMECHANGED;
    }
    if (!activate) {
        flags |= SWP_NOACTIVATE;
    }
    if (!zorder) {
        flags |= SWP_NOZORDER;
    }
    SetWindowPos(hWnd, HWND_TOP, target.left, target.top, target.right - target.left,
                 target.bottom - target.top, flags);
    return wasVisible;
}

// A child with WS_VISIBLE inside a hidden form gives FALSE, as the whole chain of parents is
// looked at.
BOOL IsWindowVisible(HWND hWnd) {
    TableGuard g(TableLock());
    return Visible(Find(hWnd)) ? TRUE : FALSE;
}

BOOL IsIconic(HWND hWnd) {
    TableGuard g(TableLock());
    Window* w = Find(hWnd);
    return w != nullptr && (w->style & WS_MINIMIZE) != 0;
}

BOOL IsZoomed(HWND hWnd) {
    TableGuard g(TableLock());
    Window* w = Find(hWnd);
    return w != nullptr && (w->style & WS_MAXIMIZE) != 0;
}

BOOL GetWindowPlacement(HWND hWnd, WINDOWPLACEMENT* lpwndpl) {
    TableGuard g(TableLock());
    Window* w = Find(hWnd);
    if (w == nullptr || lpwndpl == nullptr) {
        SetLastError(w == nullptr ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    lpwndpl->flags = 0;
    if (w->style & WS_MAXIMIZE) {
        lpwndpl->showCmd = SW_SHOWMAXIMIZED;
    } else if (w->style & WS_MINIMIZE) {
        lpwndpl->showCmd = SW_SHOWMINIMIZED;
    } else {
        lpwndpl->showCmd = SW_SHOWNORMAL;
    }
    // No minimised or maximised position is kept for a window, so both are given as (-1, -1).
    lpwndpl->ptMinPosition = POINT{-1, -1};
    lpwndpl->ptMaxPosition = POINT{-1, -1};
    // In the normal state the current rectangle is the answer, since normalRect may date from an
    // earlier maximise and the window may have moved since.
    const bool restored = (w->style & (WS_MAXIMIZE | WS_MINIMIZE)) == 0 || !w->hasNormalRect;
    lpwndpl->rcNormalPosition = restored ? w->window : w->normalRect;
    return TRUE;
}

BOOL SetWindowPlacement(HWND hWnd, const WINDOWPLACEMENT* lpwndpl) {
    if (lpwndpl == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    bool restored = false;
    {
        TableGuard g(TableLock());
        Window* w = Find(hWnd);
        if (w == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        // Stored before ShowWindow runs, which reads it when it restores a maximised or minimised
        // window.
        w->normalRect = lpwndpl->rcNormalPosition;
        w->hasNormalRect = true;
        restored = (w->style & (WS_MAXIMIZE | WS_MINIMIZE)) == 0;
    }
    // A window in the normal state is moved now, because ShowWindow saves its current rectangle
    // before maximising or minimising it. Without the move, the old place would overwrite the one
    // stored above.
    if (restored) {
        const RECT& r = lpwndpl->rcNormalPosition;
        SetWindowPos(hWnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ShowWindow(hWnd, static_cast<int>(lpwndpl->showCmd));
    return TRUE;
}

BOOL GetWindowRect(HWND hWnd, LPRECT lpRect) {
    TableGuard g(TableLock());
    Window* w = Find(hWnd);
    if (w == nullptr || lpRect == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // The desktop's rectangles follow the primary monitor and are refreshed at each query, so a
    // changed resolution shows up here.
    if (w->IsDesktop()) {
        w->window = w->client = platform::PrimaryMonitorRect();
    }
    *lpRect = ScreenWindowRect(w);
    return TRUE;
}

BOOL GetClientRect(HWND hWnd, LPRECT lpRect) {
    TableGuard g(TableLock());
    Window* w = Find(hWnd);
    if (w == nullptr || lpRect == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Refreshed here as well, as this may be the first query after the screen changed.
    if (w->IsDesktop()) {
        w->window = w->client = platform::PrimaryMonitorRect();
    }
    *lpRect = RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
    return TRUE;
}

BOOL AdjustWindowRectEx(LPRECT lpRect, DWORD dwStyle, BOOL bMenu, DWORD dwExStyle) {
    if (lpRect == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // As Windows does, scroll bars are not counted.
    const RECT m = NonClientMargins(dwStyle & ~(WS_VSCROLL | WS_HSCROLL), dwExStyle,
                                    (dwStyle & WS_CHILD) == 0, bMenu != FALSE);
    // The rectangle grows outwards by the margins: {0, 0, 200, 100} with margins of 4, 23, 4 and 4
    // becomes {-4, -23, 204, 104}, which is 208 by 127.
    lpRect->left -= m.left;
    lpRect->top -= m.top;
    lpRect->right += m.right;
    lpRect->bottom += m.bottom;
    return TRUE;
}

BOOL AdjustWindowRect(LPRECT lpRect, DWORD dwStyle, BOOL bMenu) {
    return AdjustWindowRectEx(lpRect, dwStyle, bMenu, 0);
}

BOOL ClientToScreen(HWND hWnd, LPPOINT lpPoint) {
    TableGuard g(TableLock());
    Window* w = Find(hWnd);
    if (w == nullptr || lpPoint == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    const POINT o = ClientOriginOnScreen(w);
    lpPoint->x += o.x;
    lpPoint->y += o.y;
    return TRUE;
}

BOOL ScreenToClient(HWND hWnd, LPPOINT lpPoint) {
    TableGuard g(TableLock());
    Window* w = Find(hWnd);
    if (w == nullptr || lpPoint == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    const POINT o = ClientOriginOnScreen(w);
    lpPoint->x -= o.x;
    lpPoint->y -= o.y;
    return TRUE;
}

int MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints) {
    TableGuard g(TableLock());
    // A null handle stands for the screen, whose origin is (0, 0).
    POINT from{0, 0};
    POINT to{0, 0};
    if (hWndFrom != nullptr) {
        Window* w = Find(hWndFrom);
        if (w == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        from = ClientOriginOnScreen(w);
    }
    if (hWndTo != nullptr) {
        Window* w = Find(hWndTo);
        if (w == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        to = ClientOriginOnScreen(w);
    }
    // The points all shift by the distance between the two client origins. From (300, 200) to
    // (100, 150) that is 200 and 50, so (5, 5) becomes (205, 55).
    const int dx = from.x - to.x;
    const int dy = from.y - to.y;
    for (UINT i = 0; lpPoints != nullptr && i < cPoints; ++i) {
        lpPoints[i].x += dx;
        lpPoints[i].y += dy;
    }
    // Two windows with the same origin give a valid result of 0. Clearing the last error lets a
    // caller tell that from a failure, which sets one.
    SetLastError(0);
    return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

namespace platform::wnd {

// The hit-test answer of a window for a screen point (WM_NCHITTEST for windows of the calling
// thread, the default answer for others).
int HitTestWindow(HWND hwnd, POINT screen) {
    std::shared_ptr<ThreadQueue> q = QueueOfWindow(hwnd);
    if (!q) {
        return HTNOWHERE;
    }
    if (q == CurrentQueue()) {
        return static_cast<int>(SendMessage(hwnd, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y)));
    }
    // A window of another thread is judged by its rectangle alone, so neither HTTRANSPARENT nor a
    // border code can come back for it.
    TableGuard g(TableLock());
    Window* w = Find(hwnd);
    if (w == nullptr) {
        return HTNOWHERE;
    }
    const RECT r = ScreenWindowRect(w);
    return PtInRect(&r, screen) ? HTCLIENT : HTNOWHERE;
}

namespace {

// The deepest window under a screen point among the descendants of `parent`. A window's children are
// looked at before the window itself is asked, so a child of a window that answers HTTRANSPARENT (a
// control inside a group box) still gets the mouse. Children show outside their parent's shape, so the
// shape only decides the window's own answer. Disabled children pass the point to their parent.
HWND HitAmongChildren(HWND parent, POINT screen, int* hitOut) {
    struct Candidate {
        HWND hwnd;
        bool inClient;
        bool inShape;
    };
    // Collected under the lock and asked after it is released, since WM_NCHITTEST runs window
    // code. The order is that of the children list, so the highest window under the point comes
    // first.
    std::vector<Candidate> candidates;
    {
        TableGuard g(TableLock());
        Window* w = Find(parent);
        if (w == nullptr) {
            return nullptr;
        }
        const RECT clientRect = ScreenClientRect(w);
        // The desktop's rectangle is that of the primary monitor, so it is not used for clipping:
        // a window on a second monitor could not be hit otherwise.
        if (!w->IsDesktop() && !PtInRect(&clientRect, screen)) {
            return nullptr; // children are clipped to the client area
        }
        for (Window* c : w->children) {
            const RECT r = ScreenWindowRect(c);
            if ((c->style & WS_VISIBLE) == 0 || !PtInRect(&r, screen)) {
                continue;
            }
            // A disabled top-level window stays a candidate, so a click on a form blocked by a
            // dialog does not fall through to the window behind it.
            if (c->IsChild() && (c->style & WS_DISABLED) != 0) {
                continue;
            }
            const RECT cr = ScreenClientRect(c);
            // The region is measured from the window's own top left corner: for a window at (100,
            // 50) the screen point (130, 60) is tested as (30, 10). Without a region the whole
            // rectangle counts.
            const bool inShape =
                !c->windowRgn || c->windowRgn->Contains(POINT{screen.x - r.left, screen.y - r.top});
            candidates.push_back({c->hwnd, PtInRect(&cr, screen) != FALSE, inShape});
        }
    }
    for (const Candidate& c : candidates) {
        if (c.inClient) {
            if (HWND deeper = HitAmongChildren(c.hwnd, screen, hitOut)) {
                return deeper;
            }
        }
        if (!c.inShape) {
            continue;
        }
        const int h = HitTestWindow(c.hwnd, screen);
        // A transparent window lets the search go on with the next sibling below it. hitOut is
        // written only together with a window that is returned.
        if (h != HTTRANSPARENT) {
            *hitOut = h;
            return c.hwnd;
        }
    }
    return nullptr;
}

} // namespace

// The deepest window under a screen point below `from` (a top-level window or the desktop), and its
// hit-test code.
HWND WindowFromPointBelow(HWND from, POINT screen, int* hitOut) {
    // This code stays when nothing is found. The window `from` is not a candidate itself, so a
    // point on its bare client area gives null.
    int hit = HTNOWHERE;
    HWND result = HitAmongChildren(from, screen, &hit);
    if (hitOut != nullptr) {
        *hitOut = hit;
    }
    return result;
}

} // namespace platform::wnd

HWND WindowFromPoint(POINT Point) {
    return WindowFromPointBelow(Desktop()->hwnd, Point, nullptr);
}

// Looks at direct children only and sends no message, so the lock can be held throughout. The
// point is in the window's client coordinates, the same ones its children's rectangles are stored
// in.
HWND ChildWindowFromPointEx(HWND hwnd, POINT pt, UINT flags) {
    TableGuard g(TableLock());
    Window* w = Find(hwnd);
    if (w == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    const RECT client{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
    if (!PtInRect(&client, pt)) {
        return nullptr;
    }
    for (Window* c : w->children) {
        if ((flags & CWP_SKIPINVISIBLE) && (c->style & WS_VISIBLE) == 0) {
            continue;
        }
        if ((flags & CWP_SKIPDISABLED) && (c->style & WS_DISABLED) != 0) {
            continue;
        }
        if ((flags & CWP_SKIPTRANSPARENT) && (c->exStyle & WS_EX_TRANSPARENT) != 0) {
            continue;
        }
        if (PtInRect(&c->window, pt)) {
            return c->hwnd;
        }
    }
    // Inside the client area but on no accepted child, the answer is the window itself; outside
    // it, null was returned above.
    return hwnd;
}

HWND ChildWindowFromPoint(HWND hWndParent, POINT Point) {
    return ChildWindowFromPointEx(hWndParent, Point, CWP_ALL);
}

HWND RealChildWindowFromPoint(HWND hwndParent, POINT pt) {
    std::vector<HWND> candidates;
    // Two forms of the point are needed: the client one for the children's stored rectangles, the
    // screen one for the hit test.
    POINT screen = pt;
    {
        TableGuard g(TableLock());
        Window* w = Find(hwndParent);
        if (w == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        const POINT o = ClientOriginOnScreen(w);
        screen.x += o.x;
        screen.y += o.y;
        for (Window* c : w->children) {
            if ((c->style & WS_VISIBLE) != 0 && PtInRect(&c->window, pt)) {
                candidates.push_back(c->hwnd);
            }
        }
    }
    for (HWND c : candidates) {
        if (HitTestWindow(c, screen) != HTTRANSPARENT) {
            return c;
        }
    }
    // If all candidates are transparent the highest of them is the answer, as when the point lies
    // only on a group box.
    return candidates.empty() ? hwndParent : candidates.front();
}
