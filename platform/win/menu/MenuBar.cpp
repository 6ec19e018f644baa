// The menu bar of a top-level window: it lies in the non-client area below the caption, drawn by the
// layer, and the default window procedure opens it on a click (HTMENU), on F10 or Alt alone, and on
// Alt with a mnemonic. Also the windows' system menus.

#include <map>
#include <mutex>

#include "platform/base/crt/WideCType.h"
#include "platform/base/sys/LastError.h"
#include "platform/win/gdi/Brush.h"
#include "platform/win/gdi/Dc.h"
#include "platform/win/gdi/Draw.h"
#include "platform/win/input/InputInternal.h"
#include "platform/win/input/Keyboard.h"
#include "platform/win/menu/MenuLoop.h"
#include "platform/win/menu/MenuPaint.h"
#include "platform/win/msg/Messages.h"
#include "platform/win/sys/SystemColors.h"
#include "platform/win/sys/SystemMetrics.h"
#include "platform/win/window/NonClient.h"
#include "platform/win/window/Paint.h"
#include "platform/win/window/Rect.h"
#include "platform/win/window/WindowHooks.h"
#include "platform/win/window/WindowObject.h"
#include "platform/win/window/WindowPos.h"

namespace platform::menu {

namespace {

// Maps a window's handle value to the copy GetSystemMenu made for it. GetSystemMenu calls IsMenu
// while it holds this lock, so code already holding the menu table's lock must not take this one.
struct SystemMenus {
    std::mutex lock;
    std::map<DWORD, HMENU> copies; // window -> its system menu
};

// Built on first use and never destroyed, so calls made during static construction or at exit
// still find it.
SystemMenus& TheSystemMenus() {
    static auto* s = new SystemMenus;
    return *s;
}

// The bar's place in window coordinates: its top-left corner and the width it is laid out in.
struct BarPlace {
    HMENU menu = nullptr;
    POINT origin{0, 0};
    int width = 0;
    POINT windowOnScreen{0, 0};
};

// Copies what the bar needs while the window table is locked, so no Window pointer outlives the
// guard. A top-level window keeps its menu handle in id, hence id 0 means there is no bar; child
// windows and unknown handles also give false and leave out as it was.
bool PlaceOfBar(HWND hwnd, BarPlace& out) {
    wnd::TableGuard g(wnd::TableLock());
    wnd::Window* w = wnd::Find(hwnd);
    if (w == nullptr || !w->IsTopLevel() || w->IsChild() || w->id == 0) {
        return false;
    }
    out.menu = reinterpret_cast<HMENU>(w->id);
    const DWORD bars = WS_VSCROLL | WS_HSCROLL;
    const DWORD edges = WS_EX_CLIENTEDGE | WS_EX_STATICEDGE;
    // Scroll bars and client edges are stripped for these margins, which give the corner, but kept
    // for the next ones, which give the width.
    const RECT top = wnd::NonClientMargins(w->style & ~bars, w->exStyle & ~edges, false, false);
    const RECT all = wnd::NonClientMargins(w->style, w->exStyle, true, false);
    out.origin = POINT{top.left, top.top};
    // With a window 400 wide and full margins of 6 on the left and 22 on the right, the bar is
    // laid out in 372.
    out.width = w->Width() - all.left - all.right;
    out.windowOnScreen = wnd::WindowOriginOnScreen(w);
    return true;
}

// Answers the height hook: 0 for a stale menu, one standard row for a menu without items, else
// what LayOutBar finds for this width. PaintBar picks its height by the same rule; the two must
// agree, or the painted strip no longer fits the room in the frame.
int BarHeight(HWND hwnd, HMENU menu, int width) {
    std::vector<Item> items;
    if (!Snapshot(menu, items)) {
        return 0;
    }
    if (items.empty()) {
        return GetSystemMetrics(SM_CYMENU);
    }
    return LayOutBar(hwnd, menu, items, width).height;
}

// Key messages reach the focused window, often a child, while the bar belongs to its root. A
// window without a root ancestor stands for itself.
HWND RootOf(HWND hwnd) {
    HWND root = GetAncestor(hwnd, GA_ROOT);
    return root != nullptr ? root : hwnd;
}

// Alt with a character, Alt alone or F10 (ch 0), Alt+Space (the system menu).
void KeyMenu(HWND hwnd, char16_t ch) {
    // A loop that is already running keeps the keyboard; a second one is not started inside it.
    if (InMenuLoop()) {
        return;
    }
    if (ch == u' ') {
        if ((GetWindowLong(hwnd, GWL_STYLE) & WS_SYSMENU) != 0) {
            POINT pt{0, 0};
            ClientToScreen(hwnd, &pt);
            RECT wr{};
            GetWindowRect(hwnd, &wr);
            // The menu drops at the window's left edge, level with the top of the client area.
            TrackSystemMenu(hwnd, POINT{wr.left, pt.y});
        }
        return;
    }
    HMENU bar = nullptr;
    std::vector<RECT> rects;
    // An empty bar also succeeds in BarItems, so the rectangles are checked too: there must be an
    // item 0 to start on.
    if (!BarItems(hwnd, bar, rects) || rects.empty()) {
        return;
    }
    if (ch == 0) {
        TrackMenuBar(hwnd, 0, false, false);
        return;
    }
    std::vector<Item> items;
    Snapshot(bar, items);
    // Mnemonic returns upper case, or 0 for a text without one, so the typed character is raised
    // before comparing and an item without a mnemonic cannot match.
    const char16_t key = towupper(ch);
    for (size_t i = 0; i < items.size(); ++i) {
        if (!items[i].Separator() && !items[i].OwnerDraw() && Mnemonic(items[i].text) == key) {
            TrackMenuBar(hwnd, static_cast<int>(i), true, true);
            return;
        }
    }
    // No item claims the character, so the window is asked. Its answer holds an action in the high
    // word and a position in the low word: 0x00020001 is MNC_EXECUTE on item 1. The position comes
    // from the window and is checked against the item count.
    const LRESULT r = SendMessage(hwnd, WM_MENUCHAR, MAKEWPARAM(ch, 0), reinterpret_cast<LPARAM>(bar));
    if ((HIWORD(r) == MNC_EXECUTE || HIWORD(r) == MNC_SELECT) && LOWORD(r) < items.size()) {
        TrackMenuBar(hwnd, LOWORD(r), HIWORD(r) == MNC_EXECUTE, true);
    }
}

// The states of the system menu follow the window, as the default procedure keeps them.
void UpdateSystemMenu(HWND hwnd, HMENU menu) {
    const DWORD style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
    const bool zoomed = (style & WS_MAXIMIZE) != 0;
    const bool iconic = (style & WS_MINIMIZE) != 0;
    // A maximised window with a sizing frame and both boxes ends with Restore and Minimize enabled
    // and Move, Size and Maximize grayed.
    auto set = [&](UINT cmd, bool on) {
        EnableMenuItem(menu, cmd, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
    };
    set(SC_RESTORE, zoomed || iconic);
    set(SC_MOVE, !zoomed);
    set(SC_SIZE, !zoomed && !iconic && (style & WS_THICKFRAME) != 0);
    set(SC_MINIMIZE, !iconic && (style & WS_MINIMIZEBOX) != 0);
    set(SC_MAXIMIZE, !zoomed && (style & WS_MAXIMIZEBOX) != 0);
}

// An extension of the default window procedure: it sets *handled when it has dealt with the
// message and otherwise leaves the flag alone, so that the usual handling goes on.
LRESULT MenuDefProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool* handled) {
    switch (msg) {
    case WM_NCPAINT: {
        BarPlace place;
        if (PlaceOfBar(hwnd, place)) {
            // The frame is painted first and the bar over it. A window without a bar leaves the
            // whole message to the usual handling.
            wnd::PaintNonClient(hwnd);
            PaintBar(hwnd, CurrentBarSelection(hwnd));
            *handled = true;
        }
        return 0;
    }
    case WM_NCLBUTTONDOWN:
        if (wParam == HTMENU) {
            HMENU bar = nullptr;
            std::vector<RECT> rects;
            // The message carries screen coordinates, as do the rectangles of BarItems. The signed
            // macros keep positions left of or above the primary monitor negative.
            const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            if (BarItems(hwnd, bar, rects)) {
                for (size_t i = 0; i < rects.size(); ++i) {
                    if (PtInRect(&rects[i], pt)) {
                        TrackMenuBar(hwnd, static_cast<int>(i), true, false);
                        break;
                    }
                }
            }
            *handled = true;
        }
        return 0;
    case WM_SYSCOMMAND:
        // The system uses the low four bits of wParam internally, so they are masked off before
        // comparing.
        if ((wParam & 0xFFF0) == SC_KEYMENU) {
            KeyMenu(hwnd, static_cast<char16_t>(lParam));
            *handled = true;
        }
        return 0;
    case WM_SYSKEYDOWN:
        // GetKeyState is negative while a key is down, so F10 opens the bar only with Shift and
        // Ctrl up.
        if (wParam == VK_F10 && GetKeyState(VK_SHIFT) >= 0 && GetKeyState(VK_CONTROL) >= 0) {
            SendMessage(RootOf(hwnd), WM_SYSCOMMAND, SC_KEYMENU, 0);
            *handled = true;
        }
        return 0;
    case WM_SYSKEYUP:
        if (wParam == VK_MENU && wnd::TakeMenuKeyAlone()) {
            SendMessage(RootOf(hwnd), WM_SYSCOMMAND, SC_KEYMENU, 0);
            *handled = true;
        }
        return 0;
    case WM_SYSCHAR:
        // Enter, Escape and Tab with Alt are no mnemonics and pass on unhandled. Other characters
        // go to the root as SC_KEYMENU and come back through the WM_SYSCOMMAND case above to
        // KeyMenu.
        if (wParam != VK_RETURN && wParam != VK_ESCAPE && wParam != VK_TAB) {
            SendMessage(RootOf(hwnd), WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(wParam));
            *handled = true;
        }
        return 0;
    case WM_NCDESTROY:
        WindowDestroyed(hwnd); // and on to the core's handling
        return 0;
    default:
        return 0;
    }
}

// Its static instance hooks the bar into the frame computation and the default window procedure
// during static initialisation.
struct Installer {
    Installer() {
        SetMenuBarHeightHook(&BarHeight);
        AddDefWindowProcExtension(&MenuDefProc);
    }
} s_installer;

} // namespace

// False when the window has no bar or its menu is stale; menu is then left untouched, though
// screenRects is emptied. A bar without items gives true and no rectangles.
bool BarItems(HWND hwnd, HMENU& menu, std::vector<RECT>& screenRects) {
    screenRects.clear();
    BarPlace place;
    std::vector<Item> items;
    if (!PlaceOfBar(hwnd, place) || !Snapshot(place.menu, items)) {
        return false;
    }
    menu = place.menu;
    const BarLayout layout = LayOutBar(hwnd, place.menu, items, place.width);
    for (RECT r : layout.rects) {
        // Layout is relative to the bar, so two offsets are added: an item at x 0, with the bar at
        // 4 in a window at 100, lands at 104.
        OffsetRect(&r, place.windowOnScreen.x + place.origin.x, place.windowOnScreen.y + place.origin.y);
        screenRects.push_back(r);
    }
    return true;
}

void PaintBar(HWND hwnd, int selected) {
    BarPlace place;
    std::vector<Item> items;
    if (!PlaceOfBar(hwnd, place) || !Snapshot(place.menu, items)) {
        return;
    }
    const BarLayout layout = LayOutBar(hwnd, place.menu, items, place.width);
    const bool noAccel = BarNoAccel(hwnd);
    const int height = items.empty() ? GetSystemMetrics(SM_CYMENU) : layout.height;
    HDC hdc = GetWindowDC(hwnd);
    if (hdc == nullptr) {
        return;
    }
    // A window DC has its origin at the window's corner, so only the bar's origin is added here,
    // not the window's place on screen.
    const RECT whole{place.origin.x, place.origin.y, place.origin.x + place.width, place.origin.y + height};
    FillRect(hdc, &whole, GetSysColorBrush(COLOR_MENU));
    for (size_t i = 0; i < items.size() && i < layout.rects.size(); ++i) {
        RECT r = layout.rects[i];
        OffsetRect(&r, place.origin.x, place.origin.y);
        // An item lights up either because the menu loop has it selected or because HiliteMenuItem
        // set its state.
        const bool on = static_cast<int>(i) == selected || (items[i].state & MFS_HILITE) != 0;
        DrawBarItem(hwnd, place.menu, hdc, items[i], r, on, noAccel);
    }
    ReleaseDC(hwnd, hdc);
}

// Searches the copies backwards, from menu to window; a menu that is nobody's system menu is
// ignored. The lock is released before the window and menu calls that follow.
void UpdateSystemMenuOf(HMENU menu) {
    HWND owner = nullptr;
    {
        SystemMenus& s = TheSystemMenus();
        std::lock_guard<std::mutex> g(s.lock);
        for (const auto& [window, copy] : s.copies) {
            if (copy == menu) {
                owner = HandleFromValue<HWND>(window);
                break;
            }
        }
    }
    if (owner != nullptr && IsWindow(owner))
        UpdateSystemMenu(owner, menu);
}

// Forgets the handles without destroying the menus; ResetMenus clears the table itself right
// after.
void ResetSystemMenus() {
    SystemMenus& s = TheSystemMenus();
    std::lock_guard<std::mutex> g(s.lock);
    s.copies.clear();
}

// Destroys the window's bar menu and its system menu copy. GetMenu answers null for a child, so a
// child's id is never taken for a menu handle here.
void WindowDestroyed(HWND hwnd) {
    HMENU bar = GetMenu(hwnd);
    if (bar != nullptr && IsMenu(bar)) {
        DestroyMenu(bar);
    }
    HMENU sys = nullptr;
    {
        SystemMenus& s = TheSystemMenus();
        std::lock_guard<std::mutex> g(s.lock);
        auto it = s.copies.find(HandleValue(hwnd));
        if (it != s.copies.end()) {
            sys = it->second;
            s.copies.erase(it);
        }
    }
    // DestroyMenu runs listeners, which may call back into this code, so it waits until the lock
    // is released.
    if (sys != nullptr) {
        DestroyMenu(sys);
    }
}

} // namespace platform::menu

// Null without an error means a child window or a window without a menu; an unknown window also
// sets the last error.
HMENU GetMenu(HWND hWnd) {
    using namespace platform::wnd;
    TableGuard g(TableLock());
    Window* w = Find(hWnd);
    if (w == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return w->IsTopLevel() && !w->IsChild() ? reinterpret_cast<HMENU>(w->id) : nullptr;
}

// A null menu takes the bar away. The previous menu is not destroyed and no longer goes with the
// window, so the caller has to keep or destroy it.
BOOL SetMenu(HWND hWnd, HMENU hMenu) {
    using namespace platform::wnd;
    if (hMenu != nullptr && !IsMenu(hMenu)) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    {
        TableGuard g(TableLock());
        Window* w = Find(hWnd);
        if (w == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        if (!w->IsTopLevel() || w->IsChild()) {
            SetLastError(ERROR_CHILD_WINDOW_MENU);
            return FALSE;
        }
        w->id = reinterpret_cast<LONG_PTR>(hMenu);
    }
    // The table guard is gone by now, since the frame change can send messages to the window.
    return DrawMenuBar(hWnd);
}

BOOL DrawMenuBar(HWND hWnd) {
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // The bar's height may have changed with its items.
    SetWindowPos(hWnd, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    RedrawWindow(hWnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
    return TRUE;
}

BOOL HiliteMenuItem(HWND hWnd, HMENU hMenu, UINT uIDHiliteItem, UINT uHilite) {
    MENUITEMINFO mii{};
    mii.cbSize = sizeof mii;
    mii.fMask = MIIM_STATE;
    const BOOL byPos = (uHilite & MF_BYPOSITION) != 0;
    if (!GetMenuItemInfo(hMenu, uIDHiliteItem, byPos, &mii)) {
        return FALSE;
    }
    // Just the highlight bit changes; the rest of the state read above is written back, because
    // MIIM_STATE replaces the whole state.
    mii.fState = (uHilite & MF_HILITE) ? (mii.fState | MFS_HILITE) : (mii.fState & ~MFS_HILITE);
    SetMenuItemInfo(hMenu, uIDHiliteItem, byPos, &mii);
    if (GetMenu(hWnd) == hMenu) {
        platform::menu::PaintBar(hWnd, platform::menu::CurrentBarSelection(hWnd));
    }
    return TRUE;
}

// Finds or makes the window's copy. Reverting destroys the copy and returns null; the next plain
// call makes a fresh one.
HMENU GetSystemMenu(HWND hWnd, BOOL bRevert) {
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    auto& s = platform::menu::TheSystemMenus();
    HMENU old = nullptr;
    {
        std::lock_guard<std::mutex> g(s.lock);
        auto it = s.copies.find(HandleValue(hWnd));
        if (it != s.copies.end()) {
            // The program may have destroyed the copy itself; a stale handle is dropped and
            // replaced below.
            if (!bRevert && IsMenu(it->second)) {
                return it->second;
            }
            old = it->second;
            s.copies.erase(it);
        }
    }
    if (old != nullptr) {
        DestroyMenu(old);
    }
    if (bRevert) {
        return nullptr;
    }
    HMENU copy = platform::menu::MakeSystemMenu((GetWindowLong(hWnd, GWL_EXSTYLE) & WS_EX_MDICHILD) != 0);
    std::lock_guard<std::mutex> g(s.lock);
    s.copies[HandleValue(hWnd)] = copy;
    return copy;
}
