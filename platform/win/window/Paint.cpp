/*
 * Keeps track of what each window still has to paint and hands out the DCs to paint it with.
 * Invalidation adds to a window's UpdateArea and may pass on to its children, validation takes
 * away, and Settle then derives the pending flag by which FindWindowNeedingPaint and UpdateTree
 * choose windows. BeginPaint takes the record, clears it, and sends WM_NCPAINT and WM_ERASEBKGND
 * where they are due. The record is changed under the table lock, but messages are sent after it
 * is released, because window procedures call back into these functions; windows are therefore
 * looked up again by handle afterwards.
 */
#include "platform/win/window/Paint.h"

#include "platform/base/sys/LastError.h"
#include "platform/win/gdi/Dc.h"
#include "platform/win/gdi/GdiObject.h"
#include "platform/win/gdi/Region.h"
#include "platform/win/gdi/SurfaceDc.h"
#include "platform/win/msg/Messages.h"
#include "platform/win/msg/ThreadQueue.h"
#include "platform/win/window/PaintInternal.h"
#include "platform/win/window/Rect.h"
#include "platform/win/window/WindowObject.h"
#include "platform/win/window/WindowPos.h"
#include "platform/win/window/WindowSurfaceInternal.h"

using namespace platform::wnd;
using platform::Region;

namespace {

// Climbs to the window that has no parent and asks for WS_VISIBLE on each one before it. The style
// of that root itself is not looked at, and null gives false.
bool Visible(const Window* w) {
    for (; w != nullptr && w->parent != nullptr; w = w->parent) {
        if ((w->style & WS_VISIBLE) == 0) {
            return false;
        }
    }
    return w != nullptr;
}

RECT ClientArea(const Window* w) {
    return RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
}

// Adding this offset turns client coordinates into window coordinates, and subtracting it goes
// back; ClientDc does both.
POINT ClientInWindow(const Window* w) {
    return POINT{w->client.left - w->window.left, w->client.top - w->window.top};
}

// The counter goes up under the queue's mutex, which is released before the wake. Callers in here
// already hold the table lock, so the order is table lock first, then queue mutex; taking them the
// other way round elsewhere could deadlock.
void Touch(Window* w) {
    if (w->queue) {
        {
            std::lock_guard<std::mutex> lock(w->queue->mutex);
            ++w->queue->changes;
        }
        WakeQueue(*w->queue);
    }
}

// Must follow each change to region, nonClient or internal, as pending is derived from them. An
// erase flag alone does not keep a window pending: once the other three are empty the whole record
// is reset, erase included.
void Settle(UpdateArea& u) {
    u.pending = !u.region.IsEmpty() || u.nonClient || u.internal;
    if (!u.pending) {
        u = UpdateArea{};
    }
}

// Goes parent first, so a window comes up before the children lying on it. A hidden window cuts
// off its whole subtree, and the desktop is passed through but never returned. Visibility above w
// is not checked here; that is up to the caller.
Window* FirstNeedingPaint(Window* w) {
    if (!w->IsDesktop() && (w->style & WS_VISIBLE) == 0) {
        return nullptr;
    }
    if (!w->IsDesktop() && w->update.pending) {
        return w;
    }
    for (Window* c : w->children) {
        if (Window* p = FirstNeedingPaint(c)) {
            return p;
        }
    }
    return nullptr;
}

enum class Children { Default, All, None };

// In the default mode WS_CLIPCHILDREN is asked again at each level, so the walk stops at the first
// window that clips its children.
bool GoesToChildren(const Window* w, Children children) {
    return children == Children::All || (children == Children::Default && (w->style & WS_CLIPCHILDREN) == 0);
}

// area: client coordinates of w, null for the whole client area. Lock held.
void InvalidateIn(Window* w, const Region* area, bool erase, bool frame, Children children) {
    if (!Visible(w)) {
        return; // a hidden window has nothing to paint
    }
    const Region client(ClientArea(w));
    // Cut to the client area, so the update region cannot grow beyond what the window can paint.
    const Region add = area != nullptr ? area->Intersected(client) : client;
    // A frame request goes on even with an empty area, since WM_NCPAINT may be due alone.
    if (add.IsEmpty() && !frame) {
        return;
    }
    w->update.region = w->update.region.United(add);
    // An earlier erase request stays: invalidating again without erase does not cancel it. With
    // nothing added to the region, no new erase is noted.
    w->update.erase = w->update.erase || (erase && !add.IsEmpty());
    w->update.nonClient = w->update.nonClient || frame;
    Settle(w->update);
    Touch(w);
    if (!GoesToChildren(w, children)) {
        return;
    }
    for (Window* c : w->children) {
        if ((c->style & WS_VISIBLE) == 0) {
            continue;
        }
        const RECT cw = c->window;
        // A child's rectangles are in the client coordinates of its parent, so they compare
        // directly with the area. An empty area meets no child, so a request for the frame alone
        // stops at this window.
        if (!add.Intersects(cw)) {
            continue;
        }
        // Into the child's client coordinates.
        const Region inChild = add.Translated(-c->client.left, -c->client.top);
        // The child cuts the area to its own client area again. With a child client area at 20,
        // 30, a parent area of 25, 40 to 60, 80 arrives as 5, 10 to 40, 50.
        InvalidateIn(c, &inChild, erase, frame, children == Children::None ? Children::None : children);
    }
}

// A null area stands for everything and also drops a frame or internal paint that is due. A given
// area is only subtracted, so the rest of the region keeps its erase flag unless noErase is set.
void ValidateIn(Window* w, const Region* area, bool noErase, bool noFrame, Children children) {
    if (w->update.pending) {
        if (area == nullptr) {
            w->update.region = Region();
            w->update.internal = false;
        } else {
            w->update.region = w->update.region.Subtracted(*area);
        }
        if (w->update.region.IsEmpty()) {
            // Nothing of the client area waits: a frame still due is dropped too, so that a window
            // validating its client area by hand never gets WM_PAINT forever.
            w->update.erase = false;
            w->update.nonClient = false;
        }
        if (noErase) {
            w->update.erase = false;
        }
        if (noFrame || area == nullptr) {
            w->update.nonClient = false;
        }
        Settle(w->update);
    }
    // Reached even when this window had nothing pending, because its children keep records of
    // their own.
    if (!GoesToChildren(w, children)) {
        return;
    }
    for (Window* c : w->children) {
        if (area == nullptr) {
            ValidateIn(c, nullptr, noErase, noFrame, children);
        } else if (area->Intersects(c->window)) {
            const Region inChild = area->Translated(-c->client.left, -c->client.top);
            ValidateIn(c, &inChild, noErase, noFrame, children);
        }
    }
}

// False for a null handle and for one that cannot be read. InvalidateRgn and ValidateRgn then take
// the whole client area, and RedrawWindow turns to its rectangle.
bool RegionArg(HRGN hrgn, Region& out) {
    return hrgn != nullptr && platform::RegionFromHandle(hrgn, out);
}

// The part of the window a DC may reach: `area` (window coordinates) within the window's shape.
Region Shaped(const Window* w, const Region& area) {
    return w->windowRgn ? area.Intersected(*w->windowRgn) : area;
}

// A null clip gives the whole client area. The caller owns the DC and must delete it, which
// EndPaint and ReleaseDC do. The lock is released before the DC is created.
HDC ClientDc(HWND hwnd, const Region* clipClient) {
    POINT origin{};
    Region visible;
    {
        TableGuard g(TableLock());
        Window* w = Find(hwnd);
        if (w == nullptr) {
            return nullptr;
        }
        origin = ClientInWindow(w);
        Region area(ClientArea(w));
        if (clipClient != nullptr) {
            area = area.Intersected(*clipClient);
        }
        // The window's shape is in window coordinates, so the area is shifted there to be cut and
        // then back to client coordinates for the DC.
        visible = Shaped(w, area.Translated(origin.x, origin.y)).Translated(-origin.x, -origin.y);
    }
    return platform::gdi::CreateWindowSurfaceDC(hwnd, origin, visible);
}

// WM_NCPAINT and WM_ERASEBKGND when due, without WM_PAINT. Returns whether the window still has to
// erase (WM_ERASEBKGND answered 0).
bool SendNcPaintAndErase(HWND hwnd, bool* erasedAsked) {
    bool frame = false;
    bool erase = false;
    Region area;
    {
        TableGuard g(TableLock());
        Window* w = Find(hwnd);
        if (w == nullptr || !Visible(w)) {
            return false;
        }
        // The flags are taken and cleared before the messages go out, so that an invalidation made
        // by a handler is kept rather than wiped afterwards. The region stays, since WM_PAINT is
        // still to come.
        frame = w->update.nonClient;
        erase = w->update.erase;
        area = w->update.region;
        w->update.nonClient = false;
        w->update.erase = false;
        Settle(w->update);
    }
    if (frame) {
        // A wParam of 1 asks for the whole frame instead of passing an update region.
        SendMessage(hwnd, WM_NCPAINT, 1, 0);
    }
    if (erasedAsked != nullptr) {
        *erasedAsked = erase;
    }
    if (!erase || area.IsEmpty()) {
        return false;
    }
    ShowThroughToChild(hwnd, area);
    // Clipped to the update region, so erasing cannot touch pixels that are still valid.
    HDC hdc = ClientDc(hwnd, &area);
    const bool erased =
        hdc != nullptr && SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0) != 0;
    if (hdc != nullptr) {
        DeleteDC(hdc);
    }
    // Also true when no DC could be made; the callers then set the erase flag again, so that
    // BeginPaint repeats the request.
    return !erased;
}

// Sends WM_PAINT directly, parent before children, without going through the message queue. A
// window with nothing pending gets no message, but its children are still visited.
void UpdateTree(HWND hwnd) {
    if (platform::WindowNeedsPaint(hwnd)) {
        SendMessage(hwnd, WM_PAINT, 0, 0);
    }
    // Handles are collected, not pointers: painting one child may destroy another, and a Window
    // pointer would dangle where a dead handle is just not found. The list is made after the
    // parent's WM_PAINT, so it has the children that exist by then.
    std::vector<HWND> children;
    {
        TableGuard g(TableLock());
        Window* w = Find(hwnd);
        if (w == nullptr || !Visible(w)) {
            return;
        }
        for (Window* c : w->children) {
            children.push_back(c->hwnd);
        }
    }
    for (HWND c : children) {
        UpdateTree(c);
    }
}

} // namespace

namespace platform::wnd {

// Works on a raw Window and takes no lock, so the caller must hold the table lock during the call.
bool TreeWaitsForPaint(Window* w) {
    return w != nullptr && FirstNeedingPaint(w) != nullptr;
}

void PaintTreeNow(HWND hwnd) {
    UpdateTree(hwnd);
}

// Replaces the region instead of joining it, as the whole client area covers whatever was waiting.
// Children are not touched and visibility is not tested; SetWindowRgn checks it first. The caller
// holds the table lock.
void InvalidateWholeWindow(Window* w) {
    w->update.region = Region(ClientArea(w));
    w->update.erase = true;
    w->update.nonClient = true;
    Settle(w->update);
    Touch(w);
}

// Without a filter all top-level windows of the queue are searched, with one only that window and
// its descendants. The result is a handle because the lock ends on return.
HWND FindWindowNeedingPaint(ThreadQueue& q, HWND filter) {
    TableGuard g(TableLock());
    Window* root = filter != nullptr ? Find(filter) : Desktop();
    if (root == nullptr || !Visible(root)) {
        return nullptr;
    }
    if (root->IsDesktop()) {
        for (Window* top : root->children) {
            // Another thread's windows are passed over: their painting belongs to their own queue.
            // Only the top-level window is compared, not each child.
            if (top->queue.get() != &q) {
                continue;
            }
            if (Window* p = FirstNeedingPaint(top)) {
                return p->hwnd;
            }
        }
        return nullptr;
    }
    if (root->queue.get() != &q) {
        return nullptr;
    }
    Window* p = FirstNeedingPaint(root);
    return p != nullptr ? p->hwnd : nullptr;
}

} // namespace platform::wnd

BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase) {
    TableGuard g(TableLock());
    Window* w = hWnd != nullptr ? Find(hWnd) : nullptr;
    if (w == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (lpRect != nullptr) {
        const Region r(*lpRect);
        InvalidateIn(w, &r, bErase != FALSE, false, Children::Default);
    } else {
        InvalidateIn(w, nullptr, bErase != FALSE, false, Children::Default);
    }
    return TRUE;
}

BOOL InvalidateRgn(HWND hWnd, HRGN hRgn, BOOL bErase) {
    Region r;
    // The handle is read before the table lock is taken, so the region lookup does not run inside
    // it.
    const bool some = RegionArg(hRgn, r);
    TableGuard g(TableLock());
    Window* w = hWnd != nullptr ? Find(hWnd) : nullptr;
    if (w == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    InvalidateIn(w, some ? &r : nullptr, bErase != FALSE, false, Children::Default);
    return TRUE;
}

BOOL ValidateRect(HWND hWnd, const RECT* lpRect) {
    TableGuard g(TableLock());
    Window* w = Find(hWnd);
    if (w == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (lpRect != nullptr) {
        const Region r(*lpRect);
        // Children keep what they have pending: validating a parent says nothing about whether
        // they have been painted.
        ValidateIn(w, &r, false, false, Children::None);
    } else {
        ValidateIn(w, nullptr, false, false, Children::None);
    }
    return TRUE;
}

BOOL ValidateRgn(HWND hWnd, HRGN hRgn) {
    Region r;
    const bool some = RegionArg(hRgn, r);
    TableGuard g(TableLock());
    Window* w = Find(hWnd);
    if (w == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    ValidateIn(w, some ? &r : nullptr, false, false, Children::None);
    return TRUE;
}

// With bErase a due frame and background are dealt with first, by messages; the region itself
// stays until it is validated. Returns FALSE when only a frame or an internal paint is pending, as
// there is no area to report.
BOOL GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL bErase) {
    if (bErase && platform::WindowNeedsPaint(hWnd)) {
        bool asked = false;
        if (SendNcPaintAndErase(hWnd, &asked)) {
            TableGuard g(TableLock());
            if (Window* w = Find(hWnd)) {
                w->update.erase = true; // still to be erased by the window's own painting
            }
        }
    }
    // Looked up only now, after the messages, so that whatever their handlers validated or
    // destroyed is taken into account.
    TableGuard g(TableLock());
    Window* w = Find(hWnd);
    if (w == nullptr || !w->update.pending || !Visible(w) || w->update.region.IsEmpty()) {
        if (lpRect != nullptr) {
            *lpRect = RECT{0, 0, 0, 0};
        }
        return FALSE;
    }
    if (lpRect != nullptr) {
        *lpRect = w->update.region.Bounds();
    }
    return TRUE;
}

int GetUpdateRgn(HWND hWnd, HRGN hRgn, BOOL bErase) {
    RECT ignored{};
    // Called for its messages alone; the rectangle is thrown away and the exact region is read
    // below.
    GetUpdateRect(hWnd, &ignored, bErase);
    Region r;
    {
        TableGuard g(TableLock());
        Window* w = Find(hWnd);
        if (w == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return ERROR;
        }
        // With nothing pending, or a hidden window, r stays empty and the caller's region is
        // overwritten with that.
        if (w->update.pending && Visible(w)) {
            r = w->update.region;
        }
    }
    if (!platform::SetRegionOfHandle(hRgn, r)) {
        return ERROR;
    }
    return r.Kind();
}

// Paints before returning, then presents the surface, so the result does not wait for the message
// loop.
BOOL UpdateWindow(HWND hWnd) {
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    UpdateTree(hWnd);
    platform::wnd::PresentSurfaceNow(hWnd);
    return TRUE;
}

// First changes the update record under the lock, then sends messages without it. When flags
// contradict each other the first one tested wins: invalidate over validate, all children over
// none, update now over erase now.
BOOL RedrawWindow(HWND hWnd, const RECT* lprcUpdate, HRGN hrgnUpdate, UINT flags) {
    if (hWnd == nullptr) {
        return TRUE; // the desktop has nothing of its own to paint
    }
    Region area;
    // The region goes before the rectangle. With neither, the whole client area is meant.
    bool some = RegionArg(hrgnUpdate, area);
    if (!some && lprcUpdate != nullptr) {
        area = Region(*lprcUpdate);
        some = true;
    }
    const Children children = (flags & RDW_ALLCHILDREN)  ? Children::All
                              : (flags & RDW_NOCHILDREN) ? Children::None
                                                         : Children::Default;
    {
        TableGuard g(TableLock());
        Window* w = Find(hWnd);
        if (w == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        if (flags & RDW_INVALIDATE) {
            InvalidateIn(w, some ? &area : nullptr, (flags & RDW_ERASE) != 0, (flags & RDW_FRAME) != 0,
                         children);
        } else if (flags & RDW_VALIDATE) {
            ValidateIn(w, some ? &area : nullptr, (flags & RDW_NOERASE) != 0, (flags & RDW_NOFRAME) != 0,
                       children);
        }
        // Makes the window pending with an empty region, so it gets a WM_PAINT although nothing is
        // invalid.
        if ((flags & RDW_INTERNALPAINT) && Visible(w)) {
            w->update.internal = true;
            Settle(w->update);
            Touch(w);
        } else if (flags & RDW_NOINTERNALPAINT) {
            w->update.internal = false;
            Settle(w->update);
        }
    }
    if (flags & RDW_UPDATENOW) {
        UpdateTree(hWnd);
    } else if (flags & RDW_ERASENOW) {
        if (SendNcPaintAndErase(hWnd, nullptr)) {
            TableGuard g(TableLock());
            if (Window* w = Find(hWnd)) {
                // The window refused to erase, so the request is put back for its next BeginPaint.
                w->update.erase = true;
            }
        }
    }
    if (flags & RDW_UPDATENOW) {
        platform::wnd::PresentSurfaceNow(hWnd);
    } else {
        platform::wnd::RepaintSurfaceOf(hWnd);
    }
    return TRUE;
}

HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint) {
    if (lpPaint == nullptr) {
        return nullptr;
    }
    *lpPaint = PAINTSTRUCT{};
    bool frame = false;
    bool erase = false;
    Region area;
    {
        TableGuard g(TableLock());
        Window* w = Find(hWnd);
        if (w == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        // Otherwise the area stays empty: the caller still gets a DC, but with nothing visible in
        // it and an empty rcPaint.
        if (w->update.pending && Visible(w)) {
            frame = w->update.nonClient;
            erase = w->update.erase;
            area = w->update.region;
        }
        // What the handlers below or the painting itself invalidate lands in a fresh record and
        // leads to another WM_PAINT. Clearing it later would lose that, and not clearing it would
        // bring WM_PAINT again and again.
        w->update = UpdateArea{}; // validated before anything is drawn, as Win32 does
    }
    if (frame) {
        SendMessage(hWnd, WM_NCPAINT, 1, 0);
    }
    // Only an erase shows what lies below: a paint without one keeps the child's own pixels, as the
    // screen of Win32 does, so a control that draws on erasing is not wiped by its parent's
    // invalidation without erase.
    if (erase) {
        ShowThroughToChild(hWnd, area);
    }
    // The DC reaches just the update region, so a window may redraw itself whole without touching
    // valid pixels.
    HDC hdc = ClientDc(hWnd, &area);
    if (hdc == nullptr) {
        return nullptr;
    }
    lpPaint->hdc = hdc;
    lpPaint->rcPaint = area.IsEmpty() ? RECT{0, 0, 0, 0} : area.Bounds();
    if (erase) {
        // Set when the window answered 0, which leaves the background to whoever paints with this
        // structure.
        lpPaint->fErase = SendMessage(hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0) == 0;
    }
    return hdc;
}

// The update record was already cleared in BeginPaint, so the DC is all that is left to give back
// and the window handle is not needed.
BOOL EndPaint(HWND, const PAINTSTRUCT* lpPaint) {
    if (lpPaint != nullptr && lpPaint->hdc != nullptr) {
        DeleteDC(lpPaint->hdc);
    }
    return TRUE;
}

// Makes a new DC on each call, so each needs its own ReleaseDC. The clip ignores the update
// region: drawing reaches the whole client area within the window's shape.
HDC GetDC(HWND hWnd) {
    if (hWnd == nullptr) {
        return platform::gdi::CreateDisplayDC(nullptr);
    }
    return ClientDc(hWnd, nullptr);
}

// The origin is the corner of the window, not of the client area, which lets PaintNonClient draw
// the frame.
HDC GetWindowDC(HWND hWnd) {
    if (hWnd == nullptr) {
        return platform::gdi::CreateDisplayDC(nullptr);
    }
    Region visible;
    {
        TableGuard g(TableLock());
        Window* w = Find(hWnd);
        if (w == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        visible = Shaped(w, Region(0, 0, w->Width(), w->Height()));
    }
    return platform::gdi::CreateWindowSurfaceDC(hWnd, POINT{0, 0}, visible);
}

// The DC is deleted, not kept for reuse, so colours and modes set on it do not carry over to the
// next GetDC.
int ReleaseDC(HWND, HDC hDC) {
    return hDC != nullptr && DeleteDC(hDC) ? 1 : 0;
}

// Moves the pixels first, then the pending update region, then the children if asked, and last
// invalidates what was uncovered. The lock is dropped between these steps, so the window is looked
// up again each time.
int ScrollWindowEx(HWND hWnd, int dx, int dy, const RECT* prcScroll, const RECT* prcClip, HRGN hrgnUpdate,
                   LPRECT prcUpdate, UINT flags) {
    RECT client{};
    {
        TableGuard g(TableLock());
        Window* w = Find(hWnd);
        if (w == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return ERROR;
        }
        client = ClientArea(w);
    }
    // Scroll and clip rectangles are both held within the client area, so frame and scroll bars
    // are never moved.
    RECT scroll = client;
    if (prcScroll != nullptr) {
        IntersectRect(&scroll, &client, prcScroll);
    }
    RECT clip = client;
    if (prcClip != nullptr) {
        IntersectRect(&clip, &client, prcClip);
    }
    HRGN uncovered = CreateRectRgn(0, 0, 0, 0);
    HDC hdc = GetDC(hWnd);
    ScrollDC(hdc, dx, dy, &scroll, &clip, uncovered, nullptr);
    ReleaseDC(hWnd, hdc);
    Region fresh;
    platform::RegionFromHandle(uncovered, fresh);
    DeleteObject(uncovered);

    std::vector<HWND> moved;
    {
        TableGuard g(TableLock());
        Window* w = Find(hWnd);
        if (w == nullptr) {
            return ERROR;
        }
        // What waited for painting inside the scrolled area moves with the pixels.
        if (w->update.pending && !w->update.region.IsEmpty()) {
            // The part outside the scrolled area stays, and what moves out of the clip is dropped.
            // With dy at -10, rows 50 to 60 waiting for paint become rows 40 to 50; without this
            // the window would repaint the wrong rows.
            const Region inside = w->update.region.Intersected(Region(scroll));
            w->update.region = w->update.region.Subtracted(inside).United(
                inside.Translated(dx, dy).Intersected(Region(clip)));
            Settle(w->update);
        }
        if (flags & SW_SCROLLCHILDREN) {
            for (Window* c : w->children) {
                // Without a scroll rectangle each child moves; with one, those that touch it do.
                if (prcScroll == nullptr || Region(scroll).Intersects(c->window)) {
                    moved.push_back(c->hwnd);
                }
            }
        }
    }
    // Done after the lock is released, since SetWindowPos sends messages to the child.
    for (HWND c : moved) {
        RECT r{};
        GetWindowRect(c, &r);
        POINT p{r.left, r.top};
        // GetWindowRect answers in screen coordinates, but a child is placed in the client
        // coordinates of its parent.
        ScreenToClient(hWnd, &p);
        SetWindowPos(c, nullptr, p.x + dx, p.y + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (flags & SW_INVALIDATE) {
        TableGuard g(TableLock());
        if (Window* w = Find(hWnd)) {
            InvalidateIn(w, &fresh, (flags & SW_ERASE) != 0, false, Children::None);
        }
    }
    // Both outputs report the area uncovered by the scroll, not older updates that moved along,
    // and are filled whether or not SW_INVALIDATE was given.
    if (hrgnUpdate != nullptr) {
        platform::SetRegionOfHandle(hrgnUpdate, fresh);
    }
    if (prcUpdate != nullptr) {
        *prcUpdate = fresh.IsEmpty() ? RECT{0, 0, 0, 0} : fresh.Bounds();
    }
    platform::wnd::RepaintSurfaceOf(hWnd);
    return fresh.Kind();
}

// Without a rectangle the whole client area scrolls and the children go with it; with one they
// stay where they are.
BOOL ScrollWindow(HWND hWnd, int XAmount, int YAmount, const RECT* lpRect, const RECT* lpClipRect) {
    const UINT flags = SW_INVALIDATE | SW_ERASE | (lpRect == nullptr ? SW_SCROLLCHILDREN : 0);
    return ScrollWindowEx(hWnd, XAmount, YAmount, lpRect, lpClipRect, nullptr, nullptr, flags) != ERROR;
}

// A null region takes the shape away again. On success the handle is deleted here and the caller
// must not use it any more; on failure it still belongs to the caller.
int SetWindowRgn(HWND hWnd, HRGN hRgn, BOOL bRedraw) {
    std::unique_ptr<Region> shape;
    if (hRgn != nullptr) {
        shape = std::make_unique<Region>();
        // Copied before the table lock is taken and before the window changes, so an unreadable
        // handle leaves the old shape in place.
        if (!platform::RegionFromHandle(hRgn, *shape)) {
            return 0;
        }
    }
    {
        TableGuard g(TableLock());
        Window* w = Find(hWnd);
        if (w == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        w->windowRgn = std::move(shape);
        if (bRedraw && Visible(w)) {
            InvalidateWholeWindow(w);
        }
    }
    if (hRgn != nullptr) {
        DeleteObject(hRgn); // the window owns the region now
    }
    platform::wnd::RepaintSurfaceOf(hWnd);
    return 1;
}

// A window without a shape gives ERROR, the same as an unknown handle, and the caller's region is
// then left as it was.
int GetWindowRgn(HWND hWnd, HRGN hRgn) {
    Region shape;
    {
        TableGuard g(TableLock());
        Window* w = Find(hWnd);
        if (w == nullptr || !w->windowRgn) {
            return ERROR;
        }
        shape = *w->windowRgn;
    }
    return platform::SetRegionOfHandle(hRgn, shape) ? shape.Kind() : ERROR;
}

namespace platform {

// A hidden window answers false but keeps its record, so the paint falls due once it is visible
// again. The answer holds only for the moment of the call, as the lock is released on return.
bool WindowNeedsPaint(HWND hwnd) {
    TableGuard g(wnd::TableLock());
    Window* w = Find(hwnd);
    return w != nullptr && w->update.pending && Visible(w);
}

} // namespace platform
