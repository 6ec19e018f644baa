/*
 * Implements an MDI client window on plain window calls: a record for each client holds its
 * children, the active one and the maximised one, and the WM_MDI messages read and change that
 * record. Messages reach it through the client's own procedure and through the default procedures
 * for frames and children, which turn menu commands, system commands and size changes into client
 * messages or direct helper calls. The helpers copy what they need out of the record, work on the
 * windows without the lock, and write results back in a further step. Showing or activating a
 * window re-enters this code, so the order of record updates and window calls matters. A record
 * lives from WM_NCCREATE to WM_NCDESTROY.
 */
#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <vector>

#include "platform/base/string/CString.h"
#include "platform/win/WinApi.h"
#include "platform/win/mdi/Mdi.h"

namespace {

// One client's record. The lock guards the table only; it is never held while a message is sent.
struct ClientState {
    HWND frame = nullptr;
    // Null when the client has no window list to keep; RefreshWindowList then does nothing.
    HMENU windowMenu = nullptr;
    // Base for both the children's window ids and the commands in the window list, so a command id
    // leads straight back to an index in children.
    UINT idFirst = 0;
    std::vector<HWND> children; // in id order: children[i] has the id idFirst + i
    // Changed before the activation messages go out, so a handler that asks for the active child
    // gets the new one.
    HWND active = nullptr;
    HWND maximized = nullptr; // the child whose buttons are merged into the frame's menu bar
    // The bar that really received the merged items. It is kept because the frame may have another
    // menu by the time they are taken out.
    HMENU mergedInto = nullptr;
    CString frameText; // the frame's own caption, without the maximised child's text
    // Tells an empty caption from one that has not been read yet.
    bool frameTextKnown = false;
    // Goes up with each creation request and is not lowered when a child closes; CascadeOffset
    // wraps it to the room there is.
    int cascadeNext = 0;
    std::vector<HWND> iconic; // the minimised children in the order they were minimised
};

// Not recursive: code that runs under it must not come back to WithState or IsClient on the same
// thread.
std::mutex& Lock() {
    static std::mutex m;
    return m;
}
std::map<HWND, ClientState>& Clients() {
    static std::map<HWND, ClientState> m;
    return m;
}

// Runs f on the client's record under the lock and passes on its result. For a window without a
// record f gets an empty stand-by record, so reads give null or empty values, writes are dropped,
// and callers need no separate check. Callers copy values out, since the record may change as soon
// as the lock is released.
template <class F> auto WithState(HWND client, F f) -> decltype(f(std::declval<ClientState&>())) {
    std::lock_guard<std::mutex> g(Lock());
    auto it = Clients().find(client);
    if (it == Clients().end()) {
        static ClientState none;
        // Reset on each use, so that what an earlier f wrote here does not show up in the next
        // call.
        none = ClientState{};
        return f(none);
    }
    return f(it->second);
}

bool IsClient(HWND h) {
    std::lock_guard<std::mutex> g(Lock());
    return Clients().count(h) != 0;
}

// Looks at the direct parent only. Null makes DefMDIChildProc treat the window as an ordinary one.
HWND ClientOfChild(HWND child) {
    HWND p = GetParent(child);
    return p != nullptr && IsClient(p) ? p : nullptr;
}

// Reading a caption can send messages to the window, so callers do it outside the lock. The extra
// character is for the terminating null.
CString TextOf(HWND h) {
    const int n = GetWindowTextLength(h);
    CString s;
    if (n > 0) {
        LPTSTR buf = s.GetBuffer(n + 1);
        GetWindowText(h, buf, n + 1);
        s.ReleaseBuffer();
    }
    return s;
}

// --- the frame's caption and menu bar while a child is maximised ---------------------------------

void ShowFrameText(HWND client) {
    HWND frame = nullptr;
    HWND maxed = nullptr;
    CString own;
    bool known = false;
    WithState(client, [&](ClientState& s) {
        frame = s.frame;
        maxed = s.maximized;
        own = s.frameText;
        known = s.frameTextKnown;
        return 0;
    });
    // Until the frame's own caption is known there is nothing to build on, and the shown text is
    // left alone.
    if (frame == nullptr || !known) {
        return;
    }
    CString text = own;
    if (maxed != nullptr) {
        const CString child = TextOf(maxed);
        // With the own caption "Editor" and a child "a.txt" this gives "Editor - [a.txt]"; with an
        // empty own caption just "[a.txt]".
        text = own.IsEmpty() ? CString(u"[") + child + u"]" : own + u" - [" + child + u"]";
    }
    // Goes straight to the default procedure. Sent as a message, the text would come back through
    // DefFrameProc, which would store the combined caption as the frame's own and call this
    // function again.
    DefWindowProc(frame, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.GetString()));
}

// Takes the frame's caption once, before any child's text is added to it. A later call must not
// overwrite it, because the window may by then show the combined text; further changes come in
// through WM_SETTEXT in DefFrameProc.
void RememberFrameText(HWND client) {
    HWND frame = WithState(client, [](ClientState& s) { return s.frame; });
    if (frame == nullptr) {
        return;
    }
    const CString own = TextOf(frame);
    WithState(client, [&](ClientState& s) {
        if (!s.frameTextKnown) {
            s.frameText = own;
            s.frameTextKnown = true;
        }
        return 0;
    });
}

// Knows a merged item by its predefined bitmap, not by its id: the system menu item has the id 0
// when it carries a submenu.
bool IsMergedItem(HMENU menu, int pos) {
    MENUITEMINFO mii{};
    mii.cbSize = sizeof mii;
    mii.fMask = MIIM_BITMAP | MIIM_ID | MIIM_FTYPE;
    if (!GetMenuItemInfo(menu, static_cast<UINT>(pos), TRUE, &mii)) {
        return false;
    }
    const auto bm = reinterpret_cast<INT_PTR>(mii.hbmpItem);
    return bm == reinterpret_cast<INT_PTR>(HBMMENU_SYSTEM) ||
           bm == reinterpret_cast<INT_PTR>(HBMMENU_MBAR_MINIMIZE) ||
           bm == reinterpret_cast<INT_PTR>(HBMMENU_MBAR_RESTORE) ||
           bm == reinterpret_cast<INT_PTR>(HBMMENU_MBAR_CLOSE);
}

// Takes out what Merge put in. A null or already destroyed menu is skipped, and a bar without
// merged items stays as it is.
void Unmerge(HMENU menu) {
    if (menu == nullptr || !IsMenu(menu)) {
        return;
    }
    // Backwards, so that a removal does not shift the positions still to be visited.
    for (int i = GetMenuItemCount(menu) - 1; i >= 0; --i) {
        if (IsMergedItem(menu, i)) {
            RemoveMenu(menu, static_cast<UINT>(i), MF_BYPOSITION); // the system menu stays the child's
        }
    }
}

// Puts the child's system menu in front of the bar and three buttons behind it: a bar of 5 items
// grows to 9. It does not look for items merged earlier, so SetMaximized runs Unmerge first.
void Merge(HMENU menu, HWND child) {
    if (menu == nullptr || !IsMenu(menu)) {
        return;
    }
    HMENU sys = GetSystemMenu(child, FALSE);
    MENUITEMINFO mii{};
    mii.cbSize = sizeof mii;
    mii.fMask = MIIM_BITMAP | MIIM_ID | MIIM_FTYPE | MIIM_DATA | (sys != nullptr ? MIIM_SUBMENU : 0);
    mii.fType = MFT_BITMAP;
    mii.hbmpItem = HBMMENU_SYSTEM;
    mii.dwItemData = reinterpret_cast<ULONG_PTR>(child); // the bar draws the child's icon
    mii.hSubMenu = sys;
    // A child without a system menu gets a plain command here instead of a submenu; DefFrameProc
    // passes SC_CLOSE on to the maximised child.
    mii.wID = sys != nullptr ? 0 : static_cast<UINT>(SC_CLOSE);
    InsertMenuItem(menu, 0, TRUE, &mii);
    struct Button {
        HBITMAP bmp;
        WPARAM cmd;
    };
    const Button buttons[] = {{HBMMENU_MBAR_MINIMIZE, SC_MINIMIZE},
                              {HBMMENU_MBAR_RESTORE, SC_RESTORE},
                              {HBMMENU_MBAR_CLOSE, SC_CLOSE}};
    for (size_t i = 0; i < std::size(buttons); ++i) {
        MENUITEMINFO b{};
        b.cbSize = sizeof b;
        b.fMask = MIIM_BITMAP | MIIM_ID | MIIM_FTYPE;
        // The flag pushes this item and those after it to the right edge, so only the first button
        // needs it.
        b.fType = MFT_BITMAP | (i == 0 ? MFT_RIGHTJUSTIFY : 0);
        b.hbmpItem = buttons[i].bmp;
        b.wID = static_cast<UINT>(buttons[i].cmd);
        // The count is read again each round, as the bar has grown by one; inserting at the count
        // appends.
        InsertMenuItem(menu, static_cast<UINT>(GetMenuItemCount(menu)), TRUE, &b);
    }
}

// Records which child is maximised and brings the frame's menu bar and caption in line.
void SetMaximized(HWND client, HWND child) {
    HWND frame = nullptr;
    HMENU old = nullptr;
    bool same = false;
    WithState(client, [&](ClientState& s) {
        frame = s.frame;
        same = s.maximized == child;
        old = s.mergedInto;
        return 0;
    });
    // Makes repeated calls harmless. Showing a child maximised usually sends it WM_SIZE, and
    // DefMDIChildProc records the state from there; the caller's own SetMaximized afterwards then
    // ends here instead of merging a second set of buttons.
    if (same) {
        return;
    }
    // Has to come before ShowFrameText, while the window still shows the frame's own caption.
    RememberFrameText(client);
    // Works on the bar recorded at the merge, which need not be the one the frame has now.
    Unmerge(old);
    HMENU bar = frame != nullptr ? GetMenu(frame) : nullptr;
    if (child != nullptr) {
        Merge(bar, child);
    }
    WithState(client, [&](ClientState& s) {
        s.maximized = child;
        s.mergedInto = child != nullptr ? bar : nullptr;
        return 0;
    });
    // Changes to a menu bar do not show until it is redrawn.
    if (frame != nullptr) {
        DrawMenuBar(frame);
    }
    ShowFrameText(client);
}

// --- the Window menu -------------------------------------------------------------------------

void RefreshWindowList(HWND client) {
    HMENU menu = nullptr;
    UINT first = 0;
    std::vector<HWND> kids;
    HWND active = nullptr;
    // Works on copies from here on, because reading the children's captions below must not happen
    // under the lock.
    WithState(client, [&](ClientState& s) {
        menu = s.windowMenu;
        first = s.idFirst;
        kids = s.children;
        active = s.active;
        return 0;
    });
    if (menu == nullptr || !IsMenu(menu)) {
        return;
    }
    // Drop the old list, then the separator the list put before it. The separator is found by its
    // place, not by a mark: an owner-drawn menu look rewrites every item's data.
    int listStart = -1;
    for (int i = GetMenuItemCount(menu) - 1; i >= 0; --i) {
        const UINT id = GetMenuItemID(menu, i);
        if (id >= first && id < first + static_cast<UINT>(MDI_MAX_LISTED)) {
            RemoveMenu(menu, static_cast<UINT>(i), MF_BYPOSITION);
            // Ends up as the lowest position of a list item, since the loop runs downwards. With
            // two commands, a separator and list items at 3 and 4, it becomes 4, then 3, and the
            // check below looks at position 2. It stays -1 when no list was there.
            listStart = i;
        }
    }
    if (listStart > 0 &&
        (GetMenuState(menu, static_cast<UINT>(listStart - 1), MF_BYPOSITION) & MF_SEPARATOR) != 0) {
        RemoveMenu(menu, static_cast<UINT>(listStart - 1), MF_BYPOSITION);
    }
    // Without children neither a separator nor a list is added. SetMenus relies on this to clear
    // the list from a menu that is being replaced.
    if (kids.empty()) {
        return;
    }
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    // Children past the limit get no menu item but keep their place in the record.
    const size_t listed = std::min<size_t>(kids.size(), MDI_MAX_LISTED);
    for (size_t i = 0; i < listed; ++i) {
        CString item;
        // The number shown starts at 1 while the ids start at the base: with idFirst 100 the first
        // child is listed as "&1 a.txt" under the command 100, which is also its window id.
        item.Format(u"&%d %s", static_cast<int>(i + 1), TextOf(kids[i]).GetString());
        AppendMenu(menu, MF_STRING | (kids[i] == active ? MF_CHECKED : MF_UNCHECKED),
                   first + static_cast<UINT>(i), item.GetString());
    }
}

// --- activation ------------------------------------------------------------------------------

// bToldChild: the child is handling WM_CHILDACTIVATE already, so it is not sent again.
void Activate(HWND client, HWND child, bool bToldChild = false) {
    HWND old = nullptr;
    HWND maxed = nullptr;
    bool known = false;
    WithState(client, [&](ClientState& s) {
        old = s.active;
        maxed = s.maximized;
        // Null is accepted and means that no child is to be active. A window not in the record
        // leaves everything unchanged.
        known =
            child == nullptr || std::find(s.children.begin(), s.children.end(), child) != s.children.end();
        if (known) {
            // Recorded before anything is sent. The WM_CHILDACTIVATE below makes DefMDIChildProc
            // call Activate again, and that inner call finds old equal to child and returns.
            s.active = child;
        }
        return 0;
    });
    if (!known || old == child) {
        return;
    }
    if (child != nullptr && !bToldChild) {
        SendMessage(child, WM_CHILDACTIVATE, 0, 0);
    }
    // The outgoing child is told first. Both sides get the same pair in WM_MDIACTIVATE, the old
    // window in wParam and the new one in lParam, and tell by comparing which side they are on.
    if (old != nullptr && IsWindow(old)) {
        SendMessage(old, WM_NCACTIVATE, FALSE, 0);
        SendMessage(old, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(old), reinterpret_cast<LPARAM>(child));
    }
    if (child != nullptr) {
        // The maximised state goes over to the window that becomes active.
        if (maxed != nullptr && maxed != child && IsWindow(maxed)) {
            // Cleared first, so that the new child's WM_SIZE finds no maximised child to push
            // aside. The new one is maximised before the old one shrinks, and the old one's
            // WM_SIZE then no longer touches the record. The last call covers the case where no
            // WM_SIZE recorded the child.
            SetMaximized(client, nullptr);
            ShowWindow(child, SW_SHOWMAXIMIZED);
            ShowWindow(maxed, SW_SHOWNOACTIVATE);
            SetMaximized(client, child);
        }
        // Brings the child to the top of the z-order, which Next, Cascade and Forget use as the
        // order of recent use.
        SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        SendMessage(child, WM_NCACTIVATE, TRUE, 0);
        SendMessage(child, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(old), reinterpret_cast<LPARAM>(child));
        HWND focus = GetFocus();
        // Focus already inside the child stays where it is, for instance on a control the child
        // chose while handling WM_MDIACTIVATE.
        if (focus == nullptr || (focus != child && !IsChild(child, focus))) {
            SetFocus(child);
        }
    }
    // Moves the check mark to the new active child.
    RefreshWindowList(client);
}

// The children in z-order, top first.
std::vector<HWND> ZOrder(HWND client) {
    std::vector<HWND> out;
    for (HWND h = GetWindow(client, GW_CHILD); h != nullptr; h = GetWindow(h, GW_HWNDNEXT)) {
        // The record is asked anew for each window. A child that Forget has taken out is left out
        // here even while its window still exists.
        if (WithState(client, [&](ClientState& s) {
                return std::find(s.children.begin(), s.children.end(), h) != s.children.end();
            })) {
            out.push_back(h);
        }
    }
    return out;
}

void ArrangeIcons(HWND client);

// Removes a child from the record: the last child takes over the freed id; another child becomes
// active (and maximised, when this one was).
void Forget(HWND client, HWND child) {
    bool wasActive = false;
    bool wasMax = false;
    bool wasIconic = false;
    bool found = false;
    WithState(client, [&](ClientState& s) {
        auto it = std::find(s.children.begin(), s.children.end(), child);
        if (it == s.children.end()) {
            return 0;
        }
        found = true;
        const size_t idx = static_cast<size_t>(it - s.children.begin());
        if (idx + 1 != s.children.size()) {
            // Only one id changes. With idFirst 100 and the children A, B, C, D, removing B moves
            // D to index 1 and gives it the id 101, while A and C keep 100 and 102.
            s.children[idx] = s.children.back();
        }
        s.children.pop_back();
        auto icon = std::find(s.iconic.begin(), s.iconic.end(), child);
        wasIconic = icon != s.iconic.end();
        if (wasIconic) {
            s.iconic.erase(icon);
        }
        // False when the removed child was the last one; then no other child needs a new id.
        if (idx < s.children.size()) {
            SetWindowLongPtr(s.children[idx], GWLP_ID, static_cast<LONG_PTR>(s.idFirst + idx));
        }
        // The going child stays the active one until its successor takes over, so it is told.
        wasActive = s.active == child;
        wasMax = s.maximized == child;
        return 0;
    });
    // The usual end of the second call: WM_MDIDESTROY forgets the child and then destroys it, and
    // the child's WM_DESTROY comes here again.
    if (!found) {
        return;
    }
    HWND next = nullptr;
    // The successor is the topmost visible child. Hidden ones are passed over, and with none
    // visible the client has no active child.
    if (wasActive) {
        for (HWND h : ZOrder(client)) {
            if (h != child && IsWindowVisible(h)) {
                next = h;
                break;
            }
        }
    }
    // The successor is maximised and recorded before Activate runs, so Activate finds no other
    // maximised child and skips its own hand-over.
    if (wasMax) {
        SetMaximized(client, nullptr);
        if (next != nullptr) {
            ShowWindow(next, SW_SHOWMAXIMIZED);
            SetMaximized(client, next);
        }
    }
    if (wasActive && next != nullptr) {
        Activate(client, next);
    } else if (wasActive) {
        WithState(client, [&](ClientState& s) {
            s.active = nullptr;
            return 0;
        });
        // With no successor the child gets the same farewell Activate would send; the zero lParam
        // says that no window follows it.
        SendMessage(child, WM_NCACTIVATE, FALSE, 0);
        SendMessage(child, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child), 0);
    }
    // Closes the gap the child leaves in the row of minimised windows.
    if (wasIconic) {
        ArrangeIcons(client);
    }
    RefreshWindowList(client);
}

// --- arranging -------------------------------------------------------------------------------

std::vector<HWND> Arrangeable(HWND client, UINT how) {
    std::vector<HWND> out;
    // The result keeps the z-order, top first; Cascade turns it round, Tile uses it as it is.
    for (HWND h : ZOrder(client)) {
        if (!IsWindowVisible(h) || IsIconic(h)) {
            continue;
        }
        if ((how & MDITILE_SKIPDISABLED) != 0 && !IsWindowEnabled(h)) {
            continue;
        }
        out.push_back(h);
    }
    return out;
}

// Cascade and Tile call this before they collect windows, so the child that was maximised is
// arranged like the others and its buttons are gone from the bar. If its WM_SIZE has already
// cleared the record, the second call does nothing.
void RestoreMaximized(HWND client) {
    HWND maxed = WithState(client, [](ClientState& s) { return s.maximized; });
    if (maxed != nullptr) {
        ShowWindow(maxed, SW_SHOWNOACTIVATE);
        SetMaximized(client, nullptr);
    }
}

RECT ArrangeArea(HWND client) {
    RECT rc{};
    GetClientRect(client, &rc);
    // Minimised children keep their rows at the bottom.
    for (HWND h : ZOrder(client)) {
        if (IsWindowVisible(h) && IsIconic(h)) {
            RECT wr{};
            GetWindowRect(h, &wr);
            // From screen to client coordinates; the rectangle is converted as two points.
            MapWindowPoints(nullptr, client, reinterpret_cast<POINT*>(&wr), 2);
            // The highest minimised window sets the limit: in a client 600 high with icons
            // starting at 570 and 540, the area ends at 540.
            rc.bottom = std::min(rc.bottom, wr.top);
        }
    }
    return rc;
}

int CascadeStep() {
    // At least 1, because CascadeOffset divides by it.
    return std::max(1, GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME));
}

// How far the n-th window of a cascade of windows of this size stands from the corner of the area:
// a caption's height a step, starting over at the corner before a window would reach past the
// area's right or bottom edge.
int CascadeOffset(const RECT& area, SIZE size, int n) {
    const int step = CascadeStep();
    const int room = std::min(area.right - area.left - size.cx, area.bottom - area.top - size.cy);
    // In an area of 1000 by 700 with windows of 750 by 525 and a step of 30, the room is min(250,
    // 175) = 175, which gives 175 / 30 + 1 = 6 places: offsets 0 to 150, and n = 6 is back at 0. A
    // window larger than the area makes the room negative; the lower limit of 1 then keeps it at
    // the corner.
    const int slots = std::max(1, room / step + 1);
    return step * (n % slots);
}

BOOL Cascade(HWND client, UINT how) {
    RestoreMaximized(client);
    std::vector<HWND> kids = Arrangeable(client, how);
    if (kids.empty()) {
        return FALSE;
    }
    std::reverse(kids.begin(), kids.end()); // the bottom one first, the active one ends on top
    const RECT rc = ArrangeArea(client);
    const int step = CascadeStep();
    const int n = static_cast<int>(kids.size());
    // Leaves room for all steps but does not go below three quarters of the area. In a width of
    // 1000 with a step of 30, 4 windows get 910; 12 windows would get 670 and so take 750, and
    // their offsets start over.
    const int w = std::max((rc.right - rc.left) * 3 / 4, rc.right - rc.left - step * (n - 1));
    const int h = std::max((rc.bottom - rc.top) * 3 / 4, rc.bottom - rc.top - step * (n - 1));
    for (int i = 0; i < n; ++i) {
        const int offset = CascadeOffset(rc, SIZE{w, h}, i);
        SetWindowPos(kids[static_cast<size_t>(i)], HWND_TOP, rc.left + offset, rc.top + offset, w, h,
                     SWP_NOACTIVATE);
    }
    return TRUE;
}

BOOL Tile(HWND client, UINT how) {
    RestoreMaximized(client);
    const std::vector<HWND> kids = Arrangeable(client, how);
    if (kids.empty()) {
        return FALSE;
    }
    const RECT rc = ArrangeArea(client);
    const int n = static_cast<int>(kids.size());
    // Vertical tiling makes columns (side by side), horizontal tiling rows, of about sqrt(n) windows;
    // the last lines take the rest.
    const int perLine = std::max(1, static_cast<int>(std::sqrt(static_cast<double>(n))));
    // Rounded up, so that a remainder gets a line of its own.
    const int lines = (n + perLine - 1) / perLine;
    const bool horizontal = (how & MDITILE_HORIZONTAL) != 0;
    // The lines are stacked along span, and the windows of one line share across.
    const int span = horizontal ? rc.bottom - rc.top : rc.right - rc.left;
    const int across = horizontal ? rc.right - rc.left : rc.bottom - rc.top;
    int k = 0;
    for (int line = 0; line < lines; ++line) {
        // The last n % lines lines hold one window more. For 7 windows, perLine is 2 and lines is
        // 4, so the lines hold 1, 2, 2 and 2.
        const int inLine = n / lines + (line >= lines - n % lines ? 1 : 0);
        // Each edge comes from its index instead of a summed width, so neighbours share an edge
        // and rounding leaves no gap: a span of 100 in 3 lines is cut at 0, 33, 66 and 100.
        const int l0 = span * line / lines;
        const int l1 = span * (line + 1) / lines;
        for (int j = 0; j < inLine; ++j, ++k) {
            const int a0 = across * j / inLine;
            const int a1 = across * (j + 1) / inLine;
            const RECT r = horizontal ? RECT{rc.left + a0, rc.top + l0, rc.left + a1, rc.top + l1}
                                      : RECT{rc.left + l0, rc.top + a0, rc.left + l1, rc.top + a1};
            SetWindowPos(kids[static_cast<size_t>(k)], nullptr, r.left, r.top, r.right - r.left,
                         r.bottom - r.top, SWP_NOACTIVATE | SWP_NOZORDER);
        }
    }
    return TRUE;
}

// Minimised children in a row along the bottom, in the order they were minimised (so that a slot
// does not change when another child comes to the top), rows growing upwards.
void ArrangeIcons(HWND client) {
    RECT rc{};
    GetClientRect(client, &rc);
    std::vector<HWND> kids;
    WithState(client, [&](ClientState& s) {
        kids = s.iconic;
        for (HWND h : s.children) {
            // Adds children whether minimised or not; the loop below drops those that are not.
            if (std::find(kids.begin(), kids.end(), h) == kids.end()) {
                kids.push_back(h); // minimised before the client knew it
            }
        }
        return 0;
    });
    int x = 0;
    // The lower edge of the current row, not the top of a window.
    int y = rc.bottom;
    int row = 0;
    for (HWND kid : kids) {
        if (!IsWindow(kid) || !IsIconic(kid)) {
            continue;
        }
        RECT wr{};
        GetWindowRect(kid, &wr);
        const int w = wr.right - wr.left;
        const int h = wr.bottom - wr.top;
        if (row == 0) {
            row = h;
        }
        // Three icons 160 wide in a client 400 wide: the third would reach 480, so it starts a new
        // row above. The test for x > 0 lets an icon wider than the client keep a row to itself
        // without first leaving an empty one.
        if (x > 0 && x + w > rc.right) {
            x = 0;
            y -= row;
        }
        SetWindowPos(kid, nullptr, x, y - h, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        x += w;
    }
}

// --- the client's procedure --------------------------------------------------------------------

// A child made hidden while another one is maximised (the framework shows it once its view is
// ready) takes the maximised state and place at once, still hidden: its content lays itself out at
// the size it is shown at, and nothing of it is painted before. Its normal place stays the one it
// was made with; the maximised child on show keeps its state until the new one is activated.
void MaximizeHidden(HWND client, HWND child) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    // Read before the resize below, because that would replace the normal position with the
    // maximised one.
    GetWindowPlacement(child, &placement);
    const auto style = static_cast<DWORD>(GetWindowLong(child, GWL_STYLE));
    RECT rc{};
    GetClientRect(client, &rc);
    // Grown by the borders and the caption, so that the child's inner area matches the client and
    // its frame lies outside.
    AdjustWindowRectEx(&rc, style, FALSE, static_cast<DWORD>(GetWindowLong(child, GWL_EXSTYLE)));
    // Sized first, then marked: a maximised size would make the maximised child on show give way.
    SetWindowPos(child, nullptr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    // The style bit is set directly, since ShowWindow would make the child visible.
    SetWindowLong(child, GWL_STYLE, static_cast<LONG>(style | WS_MAXIMIZE));
    placement.showCmd = SW_HIDE;
    // Puts the normal position back, with the child still hidden.
    SetWindowPlacement(child, &placement);
}

HWND CreateChild(HWND client, const MDICREATESTRUCT* mcs) {
    if (mcs == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    UINT id = 0;
    HWND maxed = nullptr;
    int cascade = 0;
    WithState(client, [&](ClientState& s) {
        id = s.idFirst + static_cast<UINT>(s.children.size());
        maxed = s.maximized;
        // Counted even when the caller gives an explicit position or the creation fails later.
        cascade = s.cascadeNext++;
        return 0;
    });
    DWORD style = mcs->style;
    // Without MDIS_ALLCHILDSTYLES the usual child window styles are forced on; with it the
    // caller's style decides.
    if ((GetWindowLong(client, GWL_STYLE) & MDIS_ALLCHILDSTYLES) == 0) {
        style |= WS_CLIPSIBLINGS | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    }
    // A new child also starts maximised when another one is maximised at that moment.
    const bool wantMax = (style & WS_MAXIMIZE) != 0 || maxed != nullptr;
    const bool wantMin = (style & WS_MINIMIZE) != 0;
    const bool visible = (style & WS_VISIBLE) != 0;
    // Created hidden and in normal state. The requested state is applied further down, when the
    // child is in the record and the messages this causes can find it.
    style = (style | WS_CHILD) & ~(WS_VISIBLE | WS_MAXIMIZE | WS_MINIMIZE | WS_POPUP);
    RECT rc{};
    GetClientRect(client, &rc);
    int x = mcs->x;
    int y = mcs->y;
    int cx = mcs->cx;
    int cy = mcs->cy;
    // A default width makes the height default too, whatever cy says; x does the same for y below.
    if (cx == CW_USEDEFAULT) {
        cx = (rc.right - rc.left) * 3 / 4;
        cy = (rc.bottom - rc.top) * 3 / 4;
    }
    if (x == CW_USEDEFAULT) {
        // The default place stays inside the client area: no larger than it, and the cascade
        // starts over at the corner where its next step would reach past an edge.
        if (rc.right > rc.left && rc.bottom > rc.top) {
            // Skipped while the client has no area yet, as the limit would shrink the child to
            // nothing.
            cx = std::min(cx, static_cast<int>(rc.right - rc.left));
            cy = std::min(cy, static_cast<int>(rc.bottom - rc.top));
        }
        const int offset = CascadeOffset(rc, SIZE{cx, cy}, cascade);
        x = offset;
        y = offset;
    }
    HWND child = CreateWindowEx(WS_EX_MDICHILD, mcs->szClass, mcs->szTitle, style, x, y, cx, cy, client,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                static_cast<HINSTANCE>(mcs->hOwner), const_cast<MDICREATESTRUCT*>(mcs));
    if (child == nullptr) {
        return nullptr;
    }
    // The child may have been registered already (and removed again) while it was being created.
    WithState(client, [&](ClientState& s) {
        if (std::find(s.children.begin(), s.children.end(), child) == s.children.end()) {
            // Uses the count at this moment, not the id worked out earlier: handlers run during
            // the creation may have added or removed children.
            SetWindowLongPtr(child, GWLP_ID, static_cast<LONG_PTR>(s.idFirst + s.children.size()));
            s.children.push_back(child);
        }
        return 0;
    });
    // A handler may have destroyed the child while it was being set up.
    if (!IsWindow(child)) {
        return nullptr;
    }
    // Minimised wins over maximised, and it shows the child even when WS_VISIBLE was not asked
    // for.
    if (wantMin) {
        ShowWindow(child, SW_SHOWMINNOACTIVE);
    } else if (wantMax && !visible) {
        MaximizeHidden(client, child);
    } else if (wantMax) {
        if (maxed != nullptr && IsWindow(maxed)) {
            SetMaximized(client, nullptr);
            ShowWindow(maxed, SW_SHOWNOACTIVATE);
        }
        ShowWindow(child, SW_SHOWMAXIMIZED);
        SetMaximized(client, child);
    } else if (visible) {
        ShowWindow(child, SW_SHOW);
    }
    // A child that stays hidden is not activated here, so the active child keeps its role.
    if (visible || (wantMax && IsWindowVisible(child)) || wantMin) {
        Activate(client, child);
    }
    RefreshWindowList(client);
    return child;
}

void Maximize(HWND client, HWND child) {
    if (child == nullptr || !IsWindow(child)) {
        return;
    }
    HWND maxed = WithState(client, [](ClientState& s) { return s.maximized; });
    if (maxed != nullptr && maxed != child && IsWindow(maxed)) {
        // The old child gives up the state before it shrinks, so its WM_SIZE finds nothing left to
        // undo.
        SetMaximized(client, nullptr);
        ShowWindow(maxed, SW_SHOWNOACTIVATE);
    }
    ShowWindow(child, SW_SHOWMAXIMIZED);
    SetMaximized(client, child);
    // Last, when the record already names this child as maximised; Activate then has no state to
    // hand over.
    Activate(client, child);
}

void Restore(HWND client, HWND child) {
    if (child == nullptr || !IsWindow(child)) {
        return;
    }
    HWND maxed = WithState(client, [](ClientState& s) { return s.maximized; });
    if (maxed == child) {
        // The buttons leave the bar before the window changes. A child that was minimised instead
        // just goes on to the restore.
        SetMaximized(client, nullptr);
    }
    ShowWindow(child, SW_RESTORE);
}

void Next(HWND client, HWND from, bool previous) {
    std::vector<HWND> z = ZOrder(client);
    z.erase(
        std::remove_if(z.begin(), z.end(), [](HWND h) { return !IsWindowVisible(h) || !IsWindowEnabled(h); }),
        z.end());
    if (z.size() < 2) {
        return;
    }
    // DefFrameProc sends null, meaning the active child.
    if (from == nullptr) {
        from = WithState(client, [](ClientState& s) { return s.active; });
    }
    HWND target = nullptr;
    if (previous) {
        // Going back raises the bottom window, going forward activates the one below and sends the
        // old one to the bottom, so the two undo each other: A, B, C becomes B, C, A going
        // forward, and going back raises A again.
        target = z.back();
    } else {
        auto it = std::find(z.begin(), z.end(), from);
        // From the last window, or one not in the list, it wraps round to the top.
        target = (it == z.end() || it + 1 == z.end()) ? z.front() : *(it + 1);
    }
    if (target == from) {
        return;
    }
    Activate(client, target);
    if (!previous && from != nullptr) {
        SetWindowPos(from, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
}

// Swaps the frame's menu bar, the Window menu or both; null leaves that one as it is. Returns the
// bar the frame had before.
HMENU SetMenus(HWND client, HMENU frameMenu, HMENU windowMenu) {
    HWND frame = nullptr;
    HWND maxed = nullptr;
    HMENU oldWindow = nullptr;
    WithState(client, [&](ClientState& s) {
        frame = s.frame;
        maxed = s.maximized;
        oldWindow = s.windowMenu;
        return 0;
    });
    HMENU old = frame != nullptr ? GetMenu(frame) : nullptr;
    if (windowMenu != nullptr && windowMenu != oldWindow) {
        // The list leaves the old Window menu.
        std::vector<HWND> keep;
        // With the children taken out for a moment, RefreshWindowList only removes its items from
        // the old menu. They go back together with the new menu.
        WithState(client, [&](ClientState& s) {
            keep.swap(s.children);
            return 0;
        });
        RefreshWindowList(client);
        WithState(client, [&](ClientState& s) {
            s.children.swap(keep);
            s.windowMenu = windowMenu;
            return 0;
        });
    }
    if (frameMenu != nullptr && frameMenu != old) {
        if (maxed != nullptr) {
            // The order matters: the buttons leave the old bar, the frame gets the new one, and
            // the second SetMaximized merges into whatever bar the frame has by then.
            SetMaximized(client, nullptr);
        }
        if (frame != nullptr) {
            SetMenu(frame, frameMenu);
        }
        if (maxed != nullptr) {
            SetMaximized(client, maxed);
        }
    }
    RefreshWindowList(client);
    return old;
}

LRESULT CALLBACK MdiClientProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_NCCREATE: {
        const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
        ClientState st;
        st.frame = GetParent(hWnd);
        // Without creation data the client has no Window menu and its ids start at 0.
        if (cs != nullptr && cs->lpCreateParams != nullptr) {
            const auto* ccs = static_cast<const CLIENTCREATESTRUCT*>(cs->lpCreateParams);
            st.windowMenu = static_cast<HMENU>(ccs->hWindowMenu);
            st.idFirst = ccs->idFirstChild;
        }
        // The guard ends with this block, so the lock is free again before DefWindowProc runs.
        std::lock_guard<std::mutex> g(Lock());
        Clients()[hWnd] = st;
        break;
    }
    case WM_MDICREATE:
        return reinterpret_cast<LRESULT>(CreateChild(hWnd, reinterpret_cast<const MDICREATESTRUCT*>(lParam)));
    case WM_MDIDESTROY: {
        HWND child = reinterpret_cast<HWND>(wParam);
        if (child != nullptr && GetParent(child) == hWnd) {
            // Before the destruction, so that a successor is active, and maximised if need be,
            // while the child's window still exists.
            Forget(hWnd, child);
            DestroyWindow(child);
        }
        return 0;
    }
    case WM_MDIACTIVATE:
        Activate(hWnd, reinterpret_cast<HWND>(wParam));
        return 0;
    case WM_MDIGETACTIVE: {
        HWND active = nullptr;
        bool maxed = false;
        WithState(hWnd, [&](ClientState& s) {
            active = s.active;
            // Speaks of the active child only: a maximised child that is not active gives FALSE.
            maxed = s.active != nullptr && s.maximized == s.active;
            return 0;
        });
        if (lParam != 0) {
            *reinterpret_cast<BOOL*>(lParam) = maxed ? TRUE : FALSE;
        }
        return reinterpret_cast<LRESULT>(active);
    }
    case WM_MDINEXT:
        Next(hWnd, reinterpret_cast<HWND>(wParam), lParam != 0);
        return 0;
    case WM_MDIMAXIMIZE:
        Maximize(hWnd, reinterpret_cast<HWND>(wParam));
        return 0;
    case WM_MDIRESTORE:
        Restore(hWnd, reinterpret_cast<HWND>(wParam));
        return 0;
    case WM_MDITILE:
        return Tile(hWnd, static_cast<UINT>(wParam));
    case WM_MDICASCADE:
        return Cascade(hWnd, static_cast<UINT>(wParam));
    case WM_MDIICONARRANGE:
        ArrangeIcons(hWnd);
        return 0;
    case WM_MDISETMENU:
        return reinterpret_cast<LRESULT>(
            SetMenus(hWnd, reinterpret_cast<HMENU>(wParam), reinterpret_cast<HMENU>(lParam)));
    case WM_MDIREFRESHMENU: {
        RefreshWindowList(hWnd);
        HWND frame = WithState(hWnd, [](ClientState& s) { return s.frame; });
        return reinterpret_cast<LRESULT>(frame != nullptr ? GetMenu(frame) : nullptr);
    }
    case WM_SETFOCUS: {
        HWND active = WithState(hWnd, [](ClientState& s) { return s.active; });
        // Hands the focus on to the active child; a minimised one does not get it.
        if (active != nullptr && IsWindow(active) && !IsIconic(active)) {
            SetFocus(active);
        }
        return 0;
    }
    case WM_SIZE: {
        HWND maxed = WithState(hWnd, [](ClientState& s) { return s.maximized; });
        if (maxed != nullptr && IsWindow(maxed)) {
            // A maximised child follows the client's size.
            ShowWindow(maxed, SW_RESTORE);
            // The restore just before makes this a real change of state, so the child is sized
            // anew. Both steps pass through the child's WM_SIZE, which unmerges and merges the
            // buttons.
            ShowWindow(maxed, SW_SHOWMAXIMIZED);
        }
        ArrangeIcons(hWnd); // minimised children keep to the bottom
        break;
    }
    case WM_ERASEBKGND: {
        RECT rc{};
        GetClientRect(hWnd, &rc);
        FillRect(reinterpret_cast<HDC>(wParam), &rc, GetSysColorBrush(COLOR_APPWORKSPACE));
        // Nonzero reports the background as painted.
        return TRUE;
    }
    case WM_NCDESTROY: {
        std::lock_guard<std::mutex> g(Lock());
        // Children are destroyed before their parent's WM_NCDESTROY, so their own clean-up in
        // Forget still finds the record.
        Clients().erase(hWnd);
        break;
    }
    default:
        break;
    }
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

void RegisterMdiClientClass() {
    // No background brush is set, because the procedure paints the background itself.
    WNDCLASSEX wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &MdiClientProc;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = WC_MDICLIENT;
    platform::RegisterSystemClass(wc);
}

// The static object hands the registration function over during static initialisation; the class
// itself is registered when that function is called.
struct ClassRegistrar {
    ClassRegistrar() { platform::AddSystemClassRegistrar(&RegisterMdiClientClass); }
} s_registrar;

} // namespace

LRESULT DefFrameProc(HWND hWnd, HWND hWndMDIClient, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (hWndMDIClient == nullptr || !IsClient(hWndMDIClient)) {
        return DefWindowProc(hWnd, uMsg, wParam, lParam);
    }
    switch (uMsg) {
    case WM_COMMAND: {
        const UINT id = LOWORD(wParam);
        HWND target = nullptr;
        HWND maxed = nullptr;
        WithState(hWndMDIClient, [&](ClientState& s) {
            // With idFirst 100 and 3 children, 101 means children[1], while 103 is left to the
            // checks below.
            if (id >= s.idFirst && id < s.idFirst + s.children.size()) {
                target = s.children[id - s.idFirst];
            }
            maxed = s.maximized;
            return 0;
        });
        if (target != nullptr) {
            SendMessage(hWndMDIClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(target), 0);
            return 0;
        }
        // Merge gave its buttons SC_ values as ids, which start at this range. Children's ids are
        // matched first.
        if (id >= 0xF000 && maxed != nullptr) {
            // The merged buttons of the maximised child.
            SendMessage(maxed, WM_SYSCOMMAND, id, lParam);
            return 0;
        }
        break;
    }
    case WM_SETFOCUS:
        // First link of a chain: the client passes the focus on to its active child.
        SetFocus(hWndMDIClient);
        return 0;
    case WM_SIZE: {
        RECT rc{};
        GetClientRect(hWnd, &rc);
        // The client fills the frame, and its own WM_SIZE then refits the maximised child and the
        // minimised ones.
        MoveWindow(hWndMDIClient, 0, 0, rc.right - rc.left, rc.bottom - rc.top, TRUE);
        return 0;
    }
    case WM_SETTEXT: {
        const auto* text = reinterpret_cast<LPCTSTR>(lParam);
        WithState(hWndMDIClient, [&](ClientState& s) {
            // Holds the plain caption only; ShowFrameText adds the child's text each time it is
            // shown.
            s.frameText = CString(text != nullptr ? text : u"");
            s.frameTextKnown = true;
            return 0;
        });
        const HWND maxed = WithState(hWndMDIClient, [](ClientState& s) { return s.maximized; });
        if (maxed == nullptr) {
            return DefWindowProc(hWnd, uMsg, wParam, lParam);
        }
        ShowFrameText(hWndMDIClient);
        return TRUE;
    }
    case WM_SYSCOMMAND:
        // The low four bits of a system command are used by the system, so they are masked off
        // before comparing.
        if ((wParam & 0xFFF0) == SC_NEXTWINDOW || (wParam & 0xFFF0) == SC_PREVWINDOW) {
            SendMessage(hWndMDIClient, WM_MDINEXT, 0, (wParam & 0xFFF0) == SC_PREVWINDOW);
            return 0;
        }
        break;
    default:
        break;
    }
    return DefWindowProc(hWnd, uMsg, wParam, lParam);
}

LRESULT DefMDIChildProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    HWND client = ClientOfChild(hWnd);
    if (client == nullptr) {
        return DefWindowProc(hWnd, uMsg, wParam, lParam);
    }
    switch (uMsg) {
    case WM_SETTEXT: {
        // First the default handling, so that the list and the frame's caption are built from the
        // new title.
        const LRESULT r = DefWindowProc(hWnd, uMsg, wParam, lParam);
        RefreshWindowList(client);
        if (WithState(client, [](ClientState& s) { return s.maximized; }) == hWnd) {
            ShowFrameText(client);
        }
        return r;
    }
    case WM_CHILDACTIVATE:
        Activate(client, hWnd, true);
        return 0;
    case WM_MOUSEACTIVATE: {
        // The default handling of a click on a control passes this message up to its parent, so
        // clicks inside the child's controls can activate the child too.
        Activate(client, hWnd);
        const LRESULT r = DefWindowProc(hWnd, uMsg, wParam, lParam);
        return r;
    }
    case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0) {
        // Goes through the client, which also handles the merged buttons and any other maximised
        // child. Commands not listed here, such as closing or minimising, take the default way.
        case SC_MAXIMIZE:
            SendMessage(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(hWnd), 0);
            return 0;
        case SC_RESTORE:
            SendMessage(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(hWnd), 0);
            return 0;
        case SC_NEXTWINDOW:
        case SC_PREVWINDOW:
            SendMessage(client, WM_MDINEXT, reinterpret_cast<WPARAM>(hWnd),
                        (wParam & 0xFFF0) == SC_PREVWINDOW);
            return 0;
        default:
            break;
        }
        break;
    case WM_SIZE: {
        // Maximising or restoring by other means than the client still merges or unmerges.
        const HWND maxed = WithState(client, [](ClientState& s) { return s.maximized; });
        if (wParam == SIZE_MAXIMIZED && maxed != hWnd) {
            if (maxed != nullptr && IsWindow(maxed)) {
                // Cleared first, so the other child's WM_SIZE during the next call leaves the
                // record alone.
                SetMaximized(client, nullptr);
                ShowWindow(maxed, SW_SHOWNOACTIVATE);
            }
            SetMaximized(client, hWnd);
        } else if (wParam != SIZE_MAXIMIZED && maxed == hWnd) {
            SetMaximized(client, nullptr);
        }
        // A child minimised takes its place in the row at the bottom; one restored leaves it.
        const bool wasIconic = WithState(client, [&](ClientState& s) {
            auto it = std::find(s.iconic.begin(), s.iconic.end(), hWnd);
            const bool was = it != s.iconic.end();
            if (wParam != SIZE_MINIMIZED && was) {
                s.iconic.erase(it);
            } else if (wParam == SIZE_MINIMIZED && !was) {
                s.iconic.push_back(hWnd);
            }
            // The state before this message, so the row is arranged again both when a child enters
            // it and when one leaves it.
            return was;
        });
        if (wParam == SIZE_MINIMIZED || wasIconic) {
            ArrangeIcons(client);
        }
        break;
    }
    case WM_CLOSE:
        // Closing goes through the client, so a successor is chosen before the window is
        // destroyed.
        SendMessage(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(hWnd), 0);
        return 0;
    case WM_DESTROY:
        // Also catches a child destroyed directly, without WM_MDIDESTROY; for the others Forget
        // finds nothing left to do.
        Forget(client, hWnd);
        break;
    default:
        break;
    }
    return DefWindowProc(hWnd, uMsg, wParam, lParam);
}

// TRUE means that the key has been used up here and the caller has no need to dispatch it.
BOOL TranslateMDISysAccel(HWND hWndClient, LPMSG lpMsg) {
    if (lpMsg == nullptr || hWndClient == nullptr || !IsClient(hWndClient)) {
        return FALSE;
    }
    if (lpMsg->message != WM_KEYDOWN && lpMsg->message != WM_SYSKEYDOWN) {
        return FALSE;
    }
    // A negative key state means the key is down: Ctrl must be held and Alt must not.
    if (GetKeyState(VK_CONTROL) >= 0 || GetKeyState(VK_MENU) < 0) {
        return FALSE;
    }
    HWND active = WithState(hWndClient, [](ClientState& s) { return s.active; });
    if (active == nullptr) {
        return FALSE;
    }
    switch (lpMsg->wParam) {
    case VK_F4:
        SendMessage(active, WM_SYSCOMMAND, SC_CLOSE, 0);
        return TRUE;
    case VK_F6:
    case VK_TAB:
        // Shift turns the direction round.
        SendMessage(hWndClient, WM_MDINEXT, reinterpret_cast<WPARAM>(active), GetKeyState(VK_SHIFT) < 0);
        return TRUE;
    default:
        return FALSE;
    }
}

HWND CreateMDIWindow(LPCTSTR lpClassName, LPCTSTR lpWindowName, DWORD dwStyle, int X, int Y, int nWidth,
                     int nHeight, HWND hWndParent, HINSTANCE hInstance, LPARAM lParam) {
    MDICREATESTRUCT mcs{lpClassName, lpWindowName, hInstance, X, Y, nWidth, nHeight, dwStyle, lParam};
    // The structure lives on this stack frame. That is enough because SendMessage returns only
    // after the creation, but a child must not keep the pointer.
    return reinterpret_cast<HWND>(SendMessage(hWndParent, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
}
