// The default window procedure: Win32's default handling of the window system's own messages.
// Messages of units that come later (painting, scroll bars, menus, the dialog manager) fall through
// to 0 here until those units add their handling.

#include <algorithm>
#include <cstring>

#include "platform/win/gdi/Brush.h"
#include "platform/win/gdi/Dc.h"
#include "platform/win/gdi/Draw.h"
#include "platform/win/input/Cursor.h"
#include "platform/win/input/Focus.h"
#include "platform/win/input/Keyboard.h"
#include "platform/win/msg/Messages.h"
#include "platform/win/sys/SystemColors.h"
#include "platform/win/sys/SystemMetrics.h"
#include "platform/win/window/NonClient.h"
#include "platform/win/window/Paint.h"
#include "platform/win/window/Rect.h"
#include "platform/win/window/ScrollBar.h"
#include "platform/win/window/WindowHooks.h"
#include "platform/win/window/WindowObject.h"
#include "platform/win/window/WindowPos.h"
#include "platform/win/window/WindowSurfaceInternal.h"

#include <atomic>
#include <vector>

using namespace platform::wnd;

namespace {

constexpr UINT NFR_UNICODE = 2;

// Null until a hook is set; MenuBarHeight then answers 0 and menus take no room in the frame.
std::atomic<platform::MenuBarHeightHook> g_menuBarHeight{nullptr};

// Guarded by the table lock, both when an extension is added and when DefWindowProc copies the
// list. Never deleted, so it outlives static destruction.
std::vector<platform::DefWindowProcExtension>& Extensions() {
    static auto* v = new std::vector<platform::DefWindowProcExtension>;
    return *v;
}

// Shrinks the proposed window rectangle in place to the client rectangle. What it needs from the
// window is copied under the table lock, so the menu bar hook runs after the lock is released.
LRESULT CalcSize(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    RECT margins{};
    HMENU menu = nullptr;
    bool iconicChild = false;
    {
        TableGuard g(TableLock());
        Window* w = Find(hwnd);
        if (w == nullptr) {
            return 0;
        }
        // The id field holds the menu handle only for a top-level window that is not a child, so a
        // child's id is never taken for a menu.
        if (w->IsTopLevel() && !w->IsChild()) {
            menu = reinterpret_cast<HMENU>(w->id);
        }
        margins = NonClientMargins(w->style, w->exStyle, w->IsTopLevel(), false);
        iconicChild = w->IsChild() && (w->style & WS_MINIMIZE) != 0;
    }
    // With wParam set, lParam points to NCCALCSIZE_PARAMS, whose first rectangle is the new window
    // position; otherwise it points to a plain RECT.
    RECT* r =
        wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
    if (r == nullptr) {
        return 0;
    }
    // The height is asked for the width left between the side margins, as a bar may wrap: a window
    // 400 wide with margins of 4 asks for 392.
    if (menu != nullptr) {
        margins.top +=
            platform::MenuBarHeight(hwnd, menu, (r->right - r->left) - margins.left - margins.right);
    }
    r->left += margins.left;
    r->top += margins.top;
    r->right -= margins.right;
    r->bottom -= margins.bottom;
    // A window smaller than its margins gets an empty client area, not an inverted one: with left
    // 0, right 6 and margins of 4, the edges become 4 and 2, and right is raised to 4.
    r->right = std::max(r->right, r->left);
    r->bottom = std::max(r->bottom, r->top);
    if (iconicChild) {
        // A minimised child is its caption alone.
        r->right = r->left;
        r->bottom = r->top;
    }
    return 0;
}

// Names the part of the window under a screen point. The order matters: points outside the window
// or its region drop out first, then come the client area, the scroll bars, the caption and menu,
// and last the sizing frame, whose tests are so broad that they would claim the earlier parts too.
LRESULT HitTest(HWND hwnd, LPARAM lParam) {
    // The macros keep the sign, so points on a monitor left of or above the primary one stay
    // negative.
    const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    TableGuard g(TableLock());
    Window* w = Find(hwnd);
    if (w == nullptr) {
        return HTNOWHERE;
    }
    const POINT wo = WindowOriginOnScreen(w);
    const RECT win{wo.x, wo.y, wo.x + w->Width(), wo.y + w->Height()};
    if (!PtInRect(&win, pt)) {
        return HTNOWHERE;
    }
    // The region is in window coordinates, so the window origin is subtracted first.
    if (w->windowRgn && !w->windowRgn->Contains(POINT{pt.x - wo.x, pt.y - wo.y})) {
        return HTNOWHERE;
    }
    const POINT co = ClientOriginOnScreen(w);
    const RECT client{co.x, co.y, co.x + (w->client.right - w->client.left),
                      co.y + (w->client.bottom - w->client.top)};
    if (PtInRect(&client, pt)) {
        return HTCLIENT;
    }
    // The bars lie just outside the client rectangle. With client.right at 300 and a bar 17 wide,
    // x from 300 to 316 is the vertical bar; WS_EX_LEFTSCROLLBAR moves the strip to the other
    // side. The corner where both bars meet matches neither test.
    if ((w->style & WS_VSCROLL) != 0 && pt.y >= client.top && pt.y < client.bottom) {
        const int cx = GetSystemMetrics(SM_CXVSCROLL);
        const bool left = (w->exStyle & WS_EX_LEFTSCROLLBAR) != 0;
        if (left ? (pt.x < client.left && pt.x >= client.left - cx)
                 : (pt.x >= client.right && pt.x < client.right + cx)) {
            return HTVSCROLL;
        }
    }
    if ((w->style & WS_HSCROLL) != 0 && pt.x >= client.left && pt.x < client.right && pt.y >= client.bottom &&
        pt.y < client.bottom + GetSystemMetrics(SM_CYHSCROLL)) {
        return HTHSCROLL;
    }
    if (!HasDesktopFrame(w->style, w->IsTopLevel())) {
        // The caption the layer draws, with its buttons.
        const POINT in{pt.x - wo.x, pt.y - wo.y};
        const RECT cap = ChildCaptionRect(w->style, w->exStyle, w->Width(), w->Height());
        if (PtInRect(&cap, in)) {
            // The buttons lie within the caption, so they are tested before the caption is
            // reported.
            CaptionButtons b;
            if (GetCaptionButtons(w->style, w->exStyle, w->Width(), w->Height(), b)) {
                if (PtInRect(&b.close, in)) {
                    return HTCLOSE;
                }
                if (PtInRect(&b.max, in)) {
                    return HTMAXBUTTON;
                }
                if (PtInRect(&b.min, in)) {
                    return HTMINBUTTON;
                }
            }
            return HTCAPTION;
        }
        if ((w->style & WS_MINIMIZE) != 0 && w->IsChild()) {
            return HTCAPTION; // the frame of a minimised child is not for sizing
        }
    }
    if (pt.y < client.top && pt.x >= client.left && pt.x < client.right) {
        // Below the frame: the caption, then the menu bar of a top-level window with a menu.
        const DWORD bars = WS_VSCROLL | WS_HSCROLL;
        const DWORD edges = WS_EX_CLIENTEDGE | WS_EX_STATICEDGE;
        // Margins without the caption give the frame's thickness, and margins with it give the
        // caption's lower edge. If their tops were 4 and 23, rows 0 to 3 would go on to the sizing
        // tests, rows 4 to 22 would be caption, and rows from 23 down to the client area would be
        // menu, or still caption when there is no menu.
        const RECT frame =
            NonClientMargins(w->style & ~(WS_CAPTION | bars), w->exStyle & ~edges, false, false);
        const RECT withCaption = NonClientMargins(w->style & ~bars, w->exStyle & ~edges, false, false);
        if (pt.y >= win.top + frame.top) {
            const bool hasMenu = w->IsTopLevel() && !w->IsChild() && w->id != 0;
            if (hasMenu && pt.y >= win.top + withCaption.top) {
                return HTMENU;
            }
            if ((w->style & WS_CAPTION) == WS_CAPTION) {
                return HTCAPTION;
            }
        }
    }
    // Corners come before sides, because a corner point also satisfies both side tests. The point
    // is known to be outside the client area, so when left, right and top all fail, only the
    // bottom remains.
    if (w->style & WS_THICKFRAME) {
        const bool left = pt.x < client.left;
        const bool right = pt.x >= client.right;
        const bool top = pt.y < client.top;
        const bool bottom = pt.y >= client.bottom;
        if (top && left) {
            return HTTOPLEFT;
        }
        if (top && right) {
            return HTTOPRIGHT;
        }
        if (bottom && left) {
            return HTBOTTOMLEFT;
        }
        if (bottom && right) {
            return HTBOTTOMRIGHT;
        }
        if (left) {
            return HTLEFT;
        }
        if (right) {
            return HTRIGHT;
        }
        if (top) {
            return HTTOP;
        }
        return HTBOTTOM;
    }
    // Inside the frame, what the window's WM_NCCALCSIZE added (a list's left area, an edit's button)
    // is no part the system knows: HTNOWHERE, which such windows answer for themselves.
    const RECT frame = NonClientMargins(w->style & ~(WS_VSCROLL | WS_HSCROLL), w->exStyle, false, false);
    const RECT inner{win.left + frame.left, win.top + frame.top, win.right - frame.right,
                     win.bottom - frame.bottom};
    // Without a sizing frame, only the outer strip of the margins is HTBORDER.
    return PtInRect(&inner, pt) ? HTNOWHERE : HTBORDER;
}

// Fills the DC's reach (the update region in BeginPaint) with the class brush; a brush value of
// COLOR_xxx + 1 stands for that system colour.
LRESULT EraseBackground(HWND hwnd, HDC hdc) {
    HBRUSH brush = nullptr;
    RECT client{};
    {
        TableGuard g(TableLock());
        Window* w = Find(hwnd);
        if (w == nullptr || hdc == nullptr) {
            return 0;
        }
        // The brush and size are copied so that the drawing happens without the table lock. The
        // rectangle starts at 0,0 because the DC uses client coordinates.
        brush = w->cls->wc.hbrBackground;
        client = RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
    }
    if (brush == nullptr) {
        // Zero tells the sender that nothing was erased, so the background is still left to the
        // window's own painting.
        return 0;
    }
    const auto value = reinterpret_cast<UINT_PTR>(brush);
    // COLOR_WINDOW is 5, so a class brush of 6 selects system colour 5. Larger values are real
    // brush handles.
    if (value >= 1 && value <= static_cast<UINT_PTR>(platform::SYSTEM_COLOR_COUNT)) {
        brush = GetSysColorBrush(static_cast<int>(value) - 1);
    }
    FillRect(hdc, &client, brush);
    return 1;
}

// Null for anything but a child window, which is what stops messages passed up from parent to
// parent at the top-level window.
HWND ParentOfChild(HWND hwnd) {
    TableGuard g(TableLock());
    Window* w = Find(hwnd);
    return w != nullptr && w->IsChild() ? w->parent->hwnd : nullptr;
}

// Turns WM_WINDOWPOSCHANGED into WM_MOVE and WM_SIZE. A window that handles that message without
// calling DefWindowProc therefore receives neither from here. The state is read under the lock and
// the messages are sent after it, as their handlers may move or destroy the window.
LRESULT PosChanged(HWND hwnd, const WINDOWPOS* wp) {
    if (wp == nullptr) {
        return 0;
    }
    RECT client{};
    WPARAM kind = SIZE_RESTORED;
    {
        TableGuard g(TableLock());
        Window* w = Find(hwnd);
        if (w == nullptr) {
            return 0;
        }
        client = w->client;
        // Minimised is tested first and wins when both style bits are set.
        if (w->style & WS_MINIMIZE) {
            kind = SIZE_MINIMIZED;
        } else if (w->style & WS_MAXIMIZE) {
            kind = SIZE_MAXIMIZED;
        }
    }
    if ((wp->flags & SWP_NOCLIENTMOVE) == 0) {
        SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(client.left, client.top));
    }
    // A frame change on a minimised or maximised window sends WM_SIZE even when the client size
    // stayed the same, so the window still learns its new state.
    if ((wp->flags & SWP_NOCLIENTSIZE) == 0 ||
        (kind != SIZE_RESTORED && (wp->flags & SWP_FRAMECHANGED) != 0)) {
        // A minimised window reports a size of 0 by 0, whatever its client rectangle holds.
        const int cx = kind == SIZE_MINIMIZED ? 0 : client.right - client.left;
        const int cy = kind == SIZE_MINIMIZED ? 0 : client.bottom - client.top;
        SendMessage(hwnd, WM_SIZE, kind, MAKELPARAM(cx, cy));
    }
    return 0;
}

// Holds a new size within the limits the window gives for WM_GETMINMAXINFO, before the change
// takes effect. This applies only to windows with a sizing frame that are neither maximised nor
// minimised.
LRESULT PosChanging(HWND hwnd, WINDOWPOS* wp) {
    if (wp == nullptr || (wp->flags & SWP_NOSIZE) != 0) {
        return 0;
    }
    bool limits = false;
    {
        TableGuard g(TableLock());
        Window* w = Find(hwnd);
        limits =
            w != nullptr && (w->style & WS_THICKFRAME) != 0 && (w->style & (WS_MAXIMIZE | WS_MINIMIZE)) == 0;
    }
    if (!limits) {
        return 0;
    }
    MINMAXINFO mmi{};
    // The defaults a window sees if it changes nothing: a minimum of 0 and a maximum of 32767 each
    // way.
    mmi.ptMaxTrackSize = POINT{0x7FFF, 0x7FFF};
    SendMessage(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    // std::clamp needs an upper bound no lower than the lower one, so the minimum wins over a
    // smaller maximum: with minimum 200 and maximum 100, a width of 50 or 500 becomes 200.
    wp->cx =
        std::clamp<int>(wp->cx, mmi.ptMinTrackSize.x, std::max(mmi.ptMinTrackSize.x, mmi.ptMaxTrackSize.x));
    wp->cy =
        std::clamp<int>(wp->cy, mmi.ptMinTrackSize.y, std::max(mmi.ptMinTrackSize.y, mmi.ptMaxTrackSize.y));
    return 0;
}

LRESULT SysCommand(HWND hwnd, WPARAM wParam) {
    // The low four bits of wParam are reserved for the system and masked off, so SC_MAXIMIZE
    // (0xF030) is still recognised when it arrives as 0xF032.
    switch (wParam & 0xFFF0) {
    case SC_CLOSE:
        SendMessage(hwnd, WM_CLOSE, 0, 0);
        return 0;
    case SC_MINIMIZE:
        ShowWindow(hwnd, SW_MINIMIZE);
        return 0;
    case SC_MAXIMIZE:
        ShowWindow(hwnd, SW_MAXIMIZE);
        return 0;
    case SC_RESTORE:
        ShowWindow(hwnd, SW_RESTORE);
        return 0;
    default:
        return 0;
    }
}

} // namespace

namespace platform {

// Returns the previous hook, so a caller can put it back or chain to it.
MenuBarHeightHook SetMenuBarHeightHook(MenuBarHeightHook hook) {
    return g_menuBarHeight.exchange(hook);
}

int MenuBarHeight(HWND hwnd, HMENU hMenu, int width) {
    MenuBarHeightHook hook = g_menuBarHeight.load();
    return hook != nullptr ? hook(hwnd, hMenu, width) : 0;
}

// Extensions are asked in the order they were added. A null one is ignored, but one added twice is
// asked twice.
void AddDefWindowProcExtension(DefWindowProcExtension extension) {
    if (extension != nullptr) {
        TableGuard g(TableLock());
        Extensions().push_back(extension);
    }
}

} // namespace platform

// Offers the message to the extensions first; the first that sets handled decides the result, and
// the switch is not reached. Many cases send further messages to the same window or its parent, so
// one call can nest several deep.
LRESULT DefWindowProc(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    std::vector<platform::DefWindowProcExtension> extensions;
    {
        TableGuard g(TableLock());
        // Works on a copy, so extensions run without the lock and may add others without upsetting
        // the loop. An addition takes effect from the next message.
        extensions = Extensions();
    }
    for (auto ext : extensions) {
        bool handled = false;
        const LRESULT r = ext(hWnd, Msg, wParam, lParam, &handled);
        if (handled) {
            return r;
        }
    }
    switch (Msg) {
    case WM_NCCREATE: {
        const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
        // The name may be a resource ordinal in place of a pointer, which must not be read as a
        // string.
        if (cs != nullptr && cs->lpszName != nullptr && !IS_INTRESOURCE(cs->lpszName)) {
            TableGuard g(TableLock());
            if (Window* w = Find(hWnd)) {
                w->text = CString(cs->lpszName);
            }
        }
        // FALSE here would make the window's creation fail.
        return TRUE;
    }
    case WM_NCCALCSIZE:
        return CalcSize(hWnd, wParam, lParam);
    case WM_NCHITTEST:
        return HitTest(hWnd, lParam);
    case WM_NCACTIVATE:
        return TRUE;
    case WM_WINDOWPOSCHANGING:
        return PosChanging(hWnd, reinterpret_cast<WINDOWPOS*>(lParam));
    case WM_WINDOWPOSCHANGED:
        return PosChanged(hWnd, reinterpret_cast<const WINDOWPOS*>(lParam));
    case WM_SETTEXT: {
        bool topLevel = false;
        bool childCaption = false;
        {
            TableGuard g(TableLock());
            Window* w = Find(hWnd);
            if (w == nullptr) {
                return FALSE;
            }
            const auto* text = reinterpret_cast<LPCTSTR>(lParam);
            // A null text clears the caption.
            w->text = CString(text != nullptr ? text : u"");
            topLevel = w->IsTopLevel();
            childCaption = !topLevel && (w->style & WS_CAPTION) == WS_CAPTION;
        }
        // The flags were taken under the lock; the repaint follows outside it, since WM_NCPAINT
        // runs the window's own procedure.
        if (topLevel) {
            SyncSurface(hWnd); // the desktop's caption shows the text
        } else if (childCaption && IsWindowVisible(hWnd)) {
            SendMessage(hWnd, WM_NCPAINT, 1, 0); // the layer draws a child's caption (MDI children)
        }
        return TRUE;
    }
    case WM_GETTEXT: {
        auto* buf = reinterpret_cast<LPTSTR>(lParam);
        const int size = static_cast<int>(wParam);
        if (buf == nullptr || size <= 0) {
            return 0;
        }
        TableGuard g(TableLock());
        Window* w = Find(hWnd);
        if (w == nullptr) {
            buf[0] = 0;
            return 0;
        }
        // The size includes the terminator: ten characters into a buffer of 5 copies 4, ends with
        // a zero and returns 4. A size of 1 yields just the terminator.
        const int n = std::min(w->text.GetLength(), size - 1);
        std::memcpy(buf, w->text.GetString(), static_cast<size_t>(n) * sizeof(TCHAR));
        buf[n] = 0;
        return n;
    }
    case WM_GETTEXTLENGTH: {
        TableGuard g(TableLock());
        Window* w = Find(hWnd);
        return w != nullptr ? w->text.GetLength() : 0;
    }
    case WM_SETREDRAW: {
        // Redraw off clears WS_VISIBLE without hiding (nothing paints), on sets it back; the caller
        // invalidates afterwards.
        TableGuard g(TableLock());
        Window* w = Find(hWnd);
        if (w != nullptr) {
            if (wParam) {
                w->style |= WS_VISIBLE;
            } else {
                w->style &= ~WS_VISIBLE;
            }
        }
        return 0;
    }
    case WM_CLOSE:
        // A window that wants to ask or refuse handles WM_CLOSE itself and does not pass it on.
        DestroyWindow(hWnd);
        return 0;
    case WM_SYSCOMMAND:
        return SysCommand(hWnd, wParam);
    case WM_ACTIVATE:
        // A minimised window is activated without taking the focus.
        if (LOWORD(wParam) != WA_INACTIVE && !IsIconic(hWnd)) {
            SetFocus(hWnd);
        }
        return 0;
    case WM_MOUSEACTIVATE:
        // The parent is asked first, and through this same case its own parent, so any nonzero
        // answer up the chain overrides MA_ACTIVATE.
        if (HWND parent = ParentOfChild(hWnd)) {
            if (LRESULT r = SendMessage(parent, WM_MOUSEACTIVATE, wParam, lParam)) {
                return r;
            }
        }
        return MA_ACTIVATE;
    case WM_SETCURSOR:
        // A parent that returns TRUE has settled the cursor, and the child must not set its own
        // over it.
        if (HWND parent = ParentOfChild(hWnd)) {
            if (SendMessage(parent, WM_SETCURSOR, wParam, lParam)) {
                return TRUE;
            }
        }
        if (LOWORD(lParam) == HTCLIENT) {
            HCURSOR cursor = nullptr;
            {
                TableGuard g(TableLock());
                Window* w = Find(hWnd);
                cursor = w != nullptr ? w->cls->wc.hCursor : nullptr;
            }
            // A class without a cursor leaves the current one in place, yet the message still
            // counts as handled.
            if (cursor != nullptr) {
                SetCursor(cursor);
            }
            return TRUE;
        }
        return FALSE;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
        // An unhandled wheel message climbs from child to parent until a window handles it or the
        // top-level window is reached.
        if (HWND parent = ParentOfChild(hWnd)) {
            return SendMessage(parent, Msg, wParam, lParam);
        }
        return 0;
    case WM_CONTEXTMENU:
        if (HWND parent = ParentOfChild(hWnd)) {
            SendMessage(parent, WM_CONTEXTMENU, wParam, lParam);
        }
        return 0;
    case WM_RBUTTONUP: {
        // The button message carries client coordinates, but WM_CONTEXTMENU carries screen
        // coordinates.
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(hWnd, &pt);
        SendMessage(hWnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hWnd), MAKELPARAM(pt.x, pt.y));
        return 0;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP:
        if (wParam == VK_APPS) {
            // An lParam of -1 marks a menu asked for by keyboard, with no mouse point.
            SendMessage(hWnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hWnd), static_cast<LPARAM>(-1));
        }
        return 0;
    case WM_SYSKEYDOWN:
        // Bit 0x2000 of the high word is bit 29 of lParam, set while Alt is down. F10 also arrives
        // as a system key without Alt; with Shift (a negative key state means down) it opens the
        // context menu.
        if (wParam == VK_F4 && (HIWORD(lParam) & 0x2000) != 0) {
            // The window the focus sits in closes; a control that closed would be destroyed.
            SendMessage(GetAncestor(hWnd, GA_ROOT), WM_SYSCOMMAND, SC_CLOSE, 0);
        } else if (wParam == VK_F10 && GetKeyState(VK_SHIFT) < 0) {
            SendMessage(hWnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hWnd), static_cast<LPARAM>(-1));
        }
        return 0;
    case WM_CANCELMODE:
        // Releases only its own capture, so another window's drag goes on.
        if (GetCapture() == hWnd) {
            ReleaseCapture();
        }
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps{};
        // The empty pair validates the update region; without it WM_PAINT would keep coming back.
        if (BeginPaint(hWnd, &ps) != nullptr) {
            EndPaint(hWnd, &ps);
        }
        return 0;
    }
    case WM_ERASEBKGND:
        return EraseBackground(hWnd, reinterpret_cast<HDC>(wParam));
    case WM_NCPAINT:
        PaintNonClient(hWnd);
        return 0;
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
        // Tested before the double-click case, so the second press of a fast double click on a
        // button still works as a press.
        if (wParam == HTMINBUTTON || wParam == HTMAXBUTTON || wParam == HTCLOSE) {
            TrackCaptionButton(hWnd, static_cast<LRESULT>(wParam));
            return 0;
        }
        if (Msg == WM_NCLBUTTONDBLCLK && wParam == HTCAPTION) {
            const DWORD style = static_cast<DWORD>(GetWindowLong(hWnd, GWL_STYLE));
            // A maximised or minimised window is restored even without a maximise box; a normal
            // one is maximised only if it has the box.
            if ((style & (WS_MAXIMIZE | WS_MINIMIZE)) != 0) {
                SendMessage(hWnd, WM_SYSCOMMAND, SC_RESTORE, lParam);
            } else if ((style & WS_MAXIMIZEBOX) != 0) {
                SendMessage(hWnd, WM_SYSCOMMAND, SC_MAXIMIZE, lParam);
            }
            return 0;
        }
        if (wParam == HTVSCROLL || wParam == HTHSCROLL) {
            TrackWindowScrollBar(hWnd, wParam == HTVSCROLL ? SB_VERT : SB_HORZ,
                                 POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        }
        return 0;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        // These are system brushes, which the receiver must not delete.
        return reinterpret_cast<LRESULT>(GetSysColorBrush(
            Msg == WM_CTLCOLOREDIT || Msg == WM_CTLCOLORLISTBOX ? COLOR_WINDOW : COLOR_3DFACE));
    case WM_NOTIFYFORMAT:
        return NFR_UNICODE;
    case WM_QUERYENDSESSION:
    case WM_QUERYOPEN:
        // TRUE agrees to the session ending and to a minimised window being opened.
        return TRUE;
    case WM_GETMINMAXINFO:
    case WM_SHOWWINDOW:
    case WM_PARENTNOTIFY:
    default:
        return 0;
    }
}

// A null procedure yields 0, so the end of a subclass chain needs no check by the caller.
LRESULT CallWindowProc(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    // A direct call: an exception from a procedure further down the chain reaches the boundary of the
    // message, as in Win32 with MFC.
    return lpPrevWndFunc != nullptr ? lpPrevWndFunc(hWnd, Msg, wParam, lParam) : 0;
}
