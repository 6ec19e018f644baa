// The menu loop: pop-up menu windows (class "#32768"), TrackPopupMenu and the tracking of a menu bar.
// The loop runs on the owner's thread and reads the queue itself, as Win32's does: keys and mouse
// input drive the menu, everything else is dispatched as usual. The owner keeps the layer's capture
// for the loop's life; the pop-ups are top-level surfaces that never take Qt's focus.

#include "platform/win/menu/MenuLoop.h"

#include <algorithm>
#include <string>

#include "platform/base/crt/WideCType.h"
#include "platform/base/sys/LastError.h"
#include "platform/win/gdi/Brush.h"
#include "platform/win/gdi/Draw.h"
#include "platform/win/input/Focus.h"
#include "platform/win/input/InputInternal.h"
#include "platform/win/input/Keyboard.h"
#include "platform/win/menu/MenuPaint.h"
#include "platform/win/menu/MenuScript.h"
#include "platform/win/msg/Messages.h"
#include "platform/win/sys/Monitors.h"
#include "platform/win/sys/SystemColors.h"
#include "platform/win/test/ModalScript.h"
#include "platform/win/test/TestDriver.h"
#include "platform/win/window/Paint.h"
#include "platform/win/window/Rect.h"
#include "platform/win/window/WindowClass.h"
#include "platform/win/window/WindowPos.h"

namespace platform::menu {

namespace {

// The class name Win32 itself gives its menu windows, so code that looks for or subclasses menus
// by class finds these too.
constexpr const char16_t* kPopupClass = u"#32768";

// One open level of the menu. The items are a copy taken as the level opened, and rects runs
// parallel to them, so one position indexes both. A selection of -1 means none.
struct Popup {
    HMENU menu = nullptr;
    HWND hwnd = nullptr;
    std::vector<Item> items;
    std::vector<RECT> rects; // client coordinates
    int selected = -1;
};

// The state of one loop. It lives on the stack of Track or TrackMenuBar for the loop's life, and
// handlers change the loop by changing this record: setting done ends it at the next check in
// RunLoop.
struct Tracker {
    HWND owner = nullptr;
    UINT flags = 0;
    bool trackPopup = false; // TrackPopupMenu rather than a menu bar or the system menu by key
    // Cleared by TPM_NONOTIFY. It silences the enter, init, select, idle and exit messages, but
    // OnChar still asks the owner with WM_MENUCHAR.
    bool notify = true;
    bool barMode = false;
    HMENU bar = nullptr;
    std::vector<Item> barItems;
    std::vector<RECT> barRects; // screen
    int barSel = -1;
    // Outermost first, deepest last. The keyboard acts on the last one, and opening another may
    // move the elements, so references into the vector do not outlive a push.
    std::vector<Popup> popups;
    bool done = false;
    UINT chosen = 0;
    bool chosenSys = false;
    // Kept apart from the id, so that PostChoice can tell an item whose id is 0 from no choice at
    // all.
    bool hasChoice = false;
    bool keyboard = false; // the keyboard has been used: the mnemonics show
    // A press outside every menu ends the loop and belongs to the window under it.
    bool pressedOutside = false;
    // Meaningful only with pressedOutside set. The whole message is kept, because Finish hands it
    // on after the menu has been taken down.
    MSG outsidePress{};
};

// The innermost loop running on this thread, or null. Window procedures and the public functions
// have no other way to the loop's state; Current sets and restores it.
thread_local Tracker* t_tracker = nullptr;

// True while mnemonics stay hidden: the system does not show them permanently and this loop has
// not seen a key yet.
bool NoAccel(const Tracker& t) {
    return !t.keyboard && !KeyboardCuesShown();
}

// A one-way switch for the loop's life. Pop-ups and bar are repainted only if the cues were hidden
// until now, since otherwise nothing on screen changes.
void UseKeyboard(Tracker& t) {
    if (t.keyboard) {
        return;
    }
    t.keyboard = true;
    if (!KeyboardCuesShown()) {
        for (const Popup& p : t.popups) {
            InvalidateRect(p.hwnd, nullptr, FALSE);
        }
        if (t.barMode) {
            PaintBar(t.owner, t.barSel);
        }
    }
}

// Covers the client and the non-client range. RunLoop takes all these messages for the menu and
// never dispatches them, so the windows below do not react while it is open.
bool MouseMessage(UINT m) {
    return (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK);
}

// The range holds key-ups and characters as well as key-downs, so RunLoop swallows those too.
bool KeyMessage(UINT m) {
    return m >= WM_KEYFIRST && m <= WM_KEYLAST;
}

// Sends WM_MENUSELECT for a newly selected item. The MFS_ and MFT_ bits share their values with
// the MF_ flags picked out here, so they can be copied straight across.
void SendSelect(Tracker& t, HMENU menu, int pos, const Item* item, bool mouse) {
    if (!t.notify || item == nullptr) {
        return;
    }
    UINT f = (item->state & (MF_CHECKED | MF_DISABLED | MF_GRAYED)) | MF_HILITE |
             (item->type & (MF_BITMAP | MF_OWNERDRAW | MF_SEPARATOR));
    if (item->sub != nullptr) {
        f |= MF_POPUP;
    }
    if (mouse) {
        f |= MF_MOUSESELECT;
    }
    if (IsSystemMenu(menu)) {
        f |= MF_SYSMENU;
    }
    // The message identifies an item with a sub-menu by position and any other by id. The third
    // bar item, if it opens a pop-up, is reported as 2 with MF_POPUP.
    const UINT field = item->sub != nullptr ? static_cast<UINT>(pos) : item->id;
    SendMessage(t.owner, WM_MENUSELECT, MAKEWPARAM(field, f), reinterpret_cast<LPARAM>(menu));
}

void InvalidateItem(const Popup& p, int pos) {
    if (pos >= 0 && static_cast<size_t>(pos) < p.rects.size()) {
        InvalidateRect(p.hwnd, &p.rects[static_cast<size_t>(pos)], FALSE);
    }
}

// Moves the selection of one level; pos is an index into its items, or -1 to clear it. The old
// highlight goes before the new one is set, and the owner is told last, when the menu's state
// already matches.
void SelectIn(Tracker& t, size_t level, int pos, bool mouse) {
    Popup& p = t.popups[level];
    // Without this, each mouse move within one item would send the owner another WM_MENUSELECT.
    if (p.selected == pos) {
        return;
    }
    if (p.selected >= 0) {
        SetHilite(p.menu, p.selected, false);
        InvalidateItem(p, p.selected);
    }
    p.selected = pos;
    if (pos >= 0) {
        SetHilite(p.menu, pos, true);
        InvalidateItem(p, pos);
        SendSelect(t, p.menu, pos, &p.items[static_cast<size_t>(pos)], mouse);
    }
}

// The bar's counterpart of SelectIn. It only moves the highlight: opening and closing pop-ups is
// left to the callers. The bar is repainted for -1 too, which removes the highlight.
void SelectBar(Tracker& t, int pos, bool mouse) {
    if (t.barSel == pos) {
        return;
    }
    if (t.barSel >= 0) {
        SetHilite(t.bar, t.barSel, false);
    }
    t.barSel = pos;
    if (pos >= 0) {
        SetHilite(t.bar, pos, true);
        SendSelect(t, t.bar, pos, &t.barItems[static_cast<size_t>(pos)], mouse);
    }
    PaintBar(t.owner, pos);
}

// Work area of the monitor nearest to the point, so a pop-up stays on the screen where it was
// asked for; the primary one serves if the monitor cannot be queried.
RECT WorkAreaAt(POINT pt) {
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    if (GetMonitorInfo(MonitorFromPoint(pt, MONITOR_DEFAULTTONEAREST), &mi)) {
        return mi.rcWork;
    }
    return PrimaryWorkArea();
}

// Shows a pop-up for `menu` at pt (screen) with TPM_* alignment. `exclude` is the item that opened
// it (a bar item drops below it, a sub-menu opens beside it); a pop-up that does not fit moves to
// the other side.
bool OpenPopupAt(Tracker& t, HMENU menu, POINT pt, UINT align, const RECT* exclude, bool beside,
                 int parentPos) {
    const bool sys = IsSystemMenu(menu);
    // A maximised child's system menu opens from the frame's bar: its states are the child's.
    if (sys)
        UpdateSystemMenuOf(menu);
    // The owner is told before the items are copied, so whatever it adds, greys or checks in its
    // handler shows in this pop-up.
    if (t.notify) {
        SendMessage(t.owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu),
                    MAKELPARAM(std::max(parentPos, 0), sys ? 1 : 0));
    }
    Popup p;
    p.menu = menu;
    // The owner's handler has just run and may have destroyed the menu, emptied it or closed the
    // owner window, so all three are checked again here.
    if (!Snapshot(menu, p.items) || p.items.empty() || !IsWindow(t.owner)) {
        return false;
    }
    const PopupLayout layout = LayOutPopup(t.owner, menu, p.items);
    p.rects = layout.rects;
    const int w = layout.size.cx;
    const int h = layout.size.cy;
    int x = pt.x;
    int y = pt.y;
    // TPM_LEFTALIGN and TPM_TOPALIGN are zero and cannot be tested as bits; they are the case in
    // which x and y stay as given.
    if (align & TPM_CENTERALIGN) {
        x -= w / 2;
    } else if (align & TPM_RIGHTALIGN) {
        x -= w;
    }
    if (align & TPM_VCENTERALIGN) {
        y -= h / 2;
    } else if (align & TPM_BOTTOMALIGN) {
        y -= h;
    }
    const RECT work = WorkAreaAt(pt);
    // A sub-menu without room on the right flips to the left of its parent item. With the item at
    // 800 to 1000, a width of 300 and a work area ending at 1280, x = 998 would reach 1298, so it
    // becomes 500 plus the border. Other pop-ups just slide left until they fit.
    if (x + w > work.right) {
        x = beside && exclude != nullptr ? exclude->left - w + kPopupBorder : work.right - w;
    }
    // A bar pop-up flips above its item if there is room. With the item's top at 970, a height of
    // 200 and a work area of 0 to 1040, a start at 1000 becomes 770. Without that room it slides
    // up instead.
    if (y + h > work.bottom) {
        y = !beside && exclude != nullptr && exclude->top - h >= work.top ? exclude->top - h
                                                                          : work.bottom - h;
    }
    // Done last, so that a pop-up larger than the work area keeps its top left corner in view and
    // runs off the far side.
    x = std::max<int>(x, work.left);
    y = std::max<int>(y, work.top);
    p.hwnd = CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, kPopupClass, u"", WS_POPUP,
                            x, y, w, h, GetAncestor(t.owner, GA_ROOT), nullptr, nullptr, nullptr);
    if (p.hwnd == nullptr) {
        return false;
    }
    // The record must be in the list before the window is shown, because painting finds its items
    // through PopupOf.
    t.popups.push_back(std::move(p));
    ShowWindow(t.popups.back().hwnd, SW_SHOWNOACTIVATE);
    return true;
}

// Closes the levels from the given one upwards, deepest first: 0 closes all, 1 leaves the root
// pop-up. Each record leaves the list before its window is destroyed and the owner told, so code
// that runs then no longer finds that level.
void CloseFrom(Tracker& t, size_t level) {
    while (t.popups.size() > level) {
        Popup p = std::move(t.popups.back());
        t.popups.pop_back();
        if (p.selected >= 0) {
            SetHilite(p.menu, p.selected, false);
        }
        DestroyWindow(p.hwnd);
        if (t.notify) {
            SendMessage(t.owner, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(p.menu),
                        MAKELPARAM(0, IsSystemMenu(p.menu) ? MF_SYSMENU : 0));
        }
    }
}

// The next position in direction dir (1 or -1), wrapping at the ends. Separators are skipped but
// disabled items are not, as they can be selected without being chosen. Returns -1 for an empty
// list or one of separators only.
int Step(const std::vector<Item>& items, int from, int dir) {
    const int n = static_cast<int>(items.size());
    if (n == 0) {
        return -1;
    }
    // With no selection the search starts just outside the list, so that the first step lands on
    // item 0 going down or on item n - 1 going up.
    int i = from < 0 ? (dir > 0 ? -1 : n) : from;
    for (int k = 0; k < n; ++k) {
        // The remainder keeps the sign in C++, hence the added n: from 0 upwards in a list of 5,
        // -1 % 5 is -1, and (-1 + 5) % 5 gives 4.
        i = ((i + dir) % n + n) % n;
        if (!items[static_cast<size_t>(i)].Separator()) {
            return i;
        }
    }
    return -1;
}

// Only records the choice and ends the loop. The owner hears of it after Finish, once the pop-ups
// are closed.
void Choose(Tracker& t, HMENU menu, const Item& item) {
    t.chosen = item.id;
    t.chosenSys = IsSystemMenu(menu);
    t.hasChoice = true;
    t.done = true;
}

// Opens the sub-menu of the level's selected item as the next level. One that is already open
// stays as it is, so asking twice neither flickers nor repeats the owner's notifications.
void OpenSub(Tracker& t, size_t level, bool selectFirst) {
    Popup& p = t.popups[level];
    if (p.selected < 0) {
        return;
    }
    // A copy, because OpenPopupAt adds to the vector that holds this item and may move it. For the
    // same reason the code below goes through t.popups again instead of using p.
    const Item item = p.items[static_cast<size_t>(p.selected)];
    if (item.sub == nullptr || item.Disabled()) {
        return;
    }
    if (t.popups.size() <= level + 1 || t.popups[level + 1].menu != item.sub) {
        CloseFrom(t, level + 1);
        RECT r = t.popups[level].rects[static_cast<size_t>(t.popups[level].selected)];
        POINT o{0, 0};
        ClientToScreen(t.popups[level].hwnd, &o);
        OffsetRect(&r, o.x, o.y);
        // The sub-menu overlaps its parent by 2 pixels and starts one border width above the item,
        // to allow for its own frame.
        if (!OpenPopupAt(t, item.sub, POINT{r.right - 2, r.top - kPopupBorder}, TPM_LEFTALIGN, &r, true,
                         t.popups[level].selected)) {
            return;
        }
    }
    // An existing selection is kept, so only a sub-menu without one gets its first item selected.
    if (selectFirst && t.popups.size() > level + 1 && t.popups[level + 1].selected < 0) {
        SelectIn(t, level + 1, Step(t.popups[level + 1].items, -1, 1), false);
    }
}

// Refuses while any pop-up is open, so callers that switch bar items must run CloseFrom(t, 0)
// first.
void OpenBarPopup(Tracker& t, bool selectFirst) {
    if (t.barSel < 0 || !t.popups.empty()) {
        return;
    }
    const Item& item = t.barItems[static_cast<size_t>(t.barSel)];
    if (item.sub == nullptr || item.Disabled()) {
        return;
    }
    const RECT r = t.barRects[static_cast<size_t>(t.barSel)];
    if (OpenPopupAt(t, item.sub, POINT{r.left, r.bottom}, TPM_LEFTALIGN, &r, false, t.barSel) &&
        selectFirst) {
        SelectIn(t, 0, Step(t.popups[0].items, -1, 1), false);
    }
}

// Steps along the bar and keeps its mode: if a pop-up was open the neighbour's opens too,
// otherwise only the highlight moves. Whether one was open has to be read before CloseFrom.
void MoveBar(Tracker& t, int dir) {
    const bool wasOpen = !t.popups.empty();
    const int next = Step(t.barItems, t.barSel, dir);
    if (next < 0) {
        return;
    }
    CloseFrom(t, 0);
    SelectBar(t, next, false);
    if (wasOpen) {
        OpenBarPopup(t, true);
    }
}

// Enter on an item, or its mnemonic: open what it opens, or choose it.
void Execute(Tracker& t, int level, int pos) {
    // A level of -1 stands for the bar itself.
    if (level < 0) {
        SelectBar(t, pos, false);
        const Item& item = t.barItems[static_cast<size_t>(pos)];
        if (item.sub != nullptr) {
            // OpenBarPopup does nothing while a pop-up is open, so an open one has to go first.
            CloseFrom(t, 0);
            OpenBarPopup(t, true);
        } else if (item.Choosable()) {
            Choose(t, t.bar, item);
        }
        return;
    }
    const size_t l = static_cast<size_t>(level);
    SelectIn(t, l, pos, false);
    // Copied, since OpenSub may move the pop-up records. A disabled item falls through both
    // branches below: it ends up selected and the menu stays open.
    const Item item = t.popups[l].items[static_cast<size_t>(pos)];
    if (item.sub != nullptr) {
        OpenSub(t, l, true);
    } else if (item.Choosable()) {
        Choose(t, t.popups[l].menu, item);
    }
}

// The menu's own keys; false for the others, which may type a mnemonic.
bool OnKey(Tracker& t, WPARAM vk) {
    // Keys go to the deepest pop-up; -1 means that only the bar is active.
    const int level = static_cast<int>(t.popups.size()) - 1;
    switch (vk) {
    case VK_ESCAPE:
        // Escape goes back one step. From a bar's only pop-up it returns to the highlighted bar,
        // and a second Escape ends the loop; the only level of a tracked pop-up ends it at once.
        if (t.popups.size() > 1 || (t.popups.size() == 1 && t.barMode)) {
            CloseFrom(t, t.popups.size() - 1);
        } else {
            t.done = true;
        }
        return true;
    case VK_MENU:
    case VK_F10:
        t.done = true;
        return true;
    case VK_UP:
    case VK_DOWN: {
        // With just the bar active, Up and Down alike open the selected item's pop-up and select
        // its first item.
        if (level < 0) {
            OpenBarPopup(t, true);
            return true;
        }
        Popup& p = t.popups[static_cast<size_t>(level)];
        SelectIn(t, static_cast<size_t>(level), Step(p.items, p.selected, vk == VK_DOWN ? 1 : -1), false);
        return true;
    }
    case VK_RIGHT:
        // Right enters a sub-menu if the selected item has an enabled one; otherwise it moves on
        // to the next bar item, even from deep within nested pop-ups.
        if (level >= 0) {
            const Popup& p = t.popups[static_cast<size_t>(level)];
            if (p.selected >= 0) {
                const Item& item = p.items[static_cast<size_t>(p.selected)];
                if (item.sub != nullptr && !item.Disabled()) {
                    OpenSub(t, static_cast<size_t>(level), true);
                    return true;
                }
            }
        }
        if (t.barMode) {
            MoveBar(t, 1);
        }
        // Reported as handled even if nothing moved, so that the arrow key is not passed to
        // TranslateMessage. Left and Enter do the same.
        return true;
    case VK_LEFT:
        // Left closes one nested level, and only from the first level does it move to the previous
        // bar item.
        if (t.popups.size() > 1) {
            CloseFrom(t, t.popups.size() - 1);
        } else if (t.barMode) {
            MoveBar(t, -1);
        }
        return true;
    case VK_RETURN:
        if (level < 0) {
            if (t.barSel >= 0) {
                Execute(t, -1, t.barSel);
            }
        } else if (t.popups[static_cast<size_t>(level)].selected >= 0) {
            Execute(t, level, t.popups[static_cast<size_t>(level)].selected);
        }
        return true;
    default:
        return false;
    }
}

// Looks for the typed character among the mnemonics of the deepest pop-up, or of the bar if none
// is open. A single match is executed, several only move the selection, and with none the owner
// decides through WM_MENUCHAR.
void OnChar(Tracker& t, char16_t ch) {
    const int level = static_cast<int>(t.popups.size()) - 1;
    if (level < 0 && !t.barMode) {
        return;
    }
    const std::vector<Item>& items = level < 0 ? t.barItems : t.popups[static_cast<size_t>(level)].items;
    const HMENU menu = level < 0 ? t.bar : t.popups[static_cast<size_t>(level)].menu;
    const int sel = level < 0 ? t.barSel : t.popups[static_cast<size_t>(level)].selected;
    // Mnemonic returns upper case, so the typed character has to match that.
    const char16_t key = towupper(ch);
    const int n = static_cast<int>(items.size());
    int first = -1;
    int matches = 0;
    for (int k = 1; k <= n; ++k) {
        // Starts just after the selection and ends with the selected item itself. With 4 items and
        // 2 selected the order is 3, 0, 1, 2; with none selected it is 0, 1, 2, 3.
        const int i = ((sel < 0 ? -1 : sel) + k + n) % n;
        const Item& item = items[static_cast<size_t>(i)];
        if (item.Separator() || item.OwnerDraw() || Mnemonic(item.text) != key) {
            continue;
        }
        if (first < 0) {
            first = i;
        }
        ++matches;
    }
    if (matches == 1) {
        Execute(t, level, first);
        return;
    }
    // When items share a mnemonic, first is the next one after the selection, so pressing the key
    // repeatedly walks through them and Enter confirms.
    if (matches > 1) {
        if (level < 0) {
            SelectBar(t, first, false);
        } else {
            SelectIn(t, static_cast<size_t>(level), first, false);
        }
        return;
    }
    // The owner knows owner-drawn items' mnemonics.
    UINT flags = level >= 0 ? MF_POPUP : 0;
    if (IsSystemMenu(menu)) {
        flags |= MF_SYSMENU;
    }
    const LRESULT r =
        SendMessage(t.owner, WM_MENUCHAR, MAKEWPARAM(ch, flags), reinterpret_cast<LPARAM>(menu));
    // The reply packs the position in the low word and the action in the high word.
    const int pos = LOWORD(r);
    switch (HIWORD(r)) {
    case MNC_CLOSE:
        t.done = true;
        return;
    case MNC_EXECUTE:
    case MNC_SELECT:
        // The position comes from the owner's code, so it is checked before it is used as an
        // index.
        if (pos >= n || items[static_cast<size_t>(pos)].Separator()) {
            return;
        }
        if (HIWORD(r) == MNC_EXECUTE) {
            Execute(t, level, pos);
        } else if (level < 0) {
            SelectBar(t, pos, false);
        } else {
            SelectIn(t, static_cast<size_t>(level), pos, false);
        }
        return;
    default:
        return;
    }
}

// What lies under a screen point: a pop-up level and its item, or a bar item.
struct Hit {
    int level = -1;
    int item = -1;
    int bar = -1;
};

// Searches the pop-ups deepest first, because a sub-menu lies over its parent, and the bar last.
Hit HitAt(const Tracker& t, POINT pt) {
    Hit h;
    for (int l = static_cast<int>(t.popups.size()) - 1; l >= 0; --l) {
        const Popup& p = t.popups[static_cast<size_t>(l)];
        RECT wr{};
        GetWindowRect(p.hwnd, &wr);
        if (!PtInRect(&wr, pt)) {
            continue;
        }
        h.level = l;
        POINT local = pt;
        ScreenToClient(p.hwnd, &local);
        for (size_t i = 0; i < p.rects.size(); ++i) {
            if (PtInRect(&p.rects[i], local)) {
                h.item = static_cast<int>(i);
                break;
            }
        }
        // Returns even if no item was hit. A level with item -1 means the pop-up's frame, and
        // nothing beneath it may answer for that point.
        return h;
    }
    if (t.barMode) {
        for (size_t i = 0; i < t.barRects.size(); ++i) {
            if (PtInRect(&t.barRects[i], pt)) {
                h.bar = static_cast<int>(i);
                break;
            }
        }
    }
    return h;
}

// The mouse is on an item: select it and show its sub-menu. The Hit must carry a valid level and
// item.
void HoverItem(Tracker& t, const Hit& h) {
    const size_t l = static_cast<size_t>(h.level);
    const Item& item = t.popups[l].items[static_cast<size_t>(h.item)];
    // Passing over a separator leaves the selection and any open sub-menu alone.
    if (item.Separator()) {
        return;
    }
    // Closes the deeper levels unless they belong to this item. An item without a sub-menu has a
    // null sub, which equals no open menu, so they close then as well.
    if (t.popups.size() > l + 1 && t.popups[l + 1].menu != item.sub) {
        CloseFrom(t, l + 1);
    }
    SelectIn(t, l, h.item, true);
    // The mouse opened it, so no item in it is selected in advance.
    if (item.sub != nullptr && t.popups.size() == l + 1) {
        OpenSub(t, l, false);
    }
}

void OnMouse(Tracker& t, const MSG& msg) {
    // The message's own screen point is used, as lParam is relative to whichever window received
    // it.
    const Hit h = HitAt(t, msg.pt);
    const UINT m = msg.message;
    const bool move = m == WM_MOUSEMOVE || m == WM_NCMOUSEMOVE;
    const bool up = m == WM_LBUTTONUP || m == WM_RBUTTONUP || m == WM_MBUTTONUP || m == WM_NCLBUTTONUP ||
                    m == WM_NCRBUTTONUP || m == WM_NCMBUTTONUP;
    // Double clicks count as presses too, so the second of two quick clicks is not lost.
    const bool down = !move && !up && m != WM_MOUSEWHEEL && m != WM_MOUSEHWHEEL;
    if (h.level >= 0 && h.item >= 0) {
        // Moving and pressing only select and open; choosing waits for the release. This is what
        // lets a user press on the bar, drag to a command and let go.
        if (move || down) {
            HoverItem(t, h);
            return;
        }
        const bool right = m == WM_RBUTTONUP || m == WM_NCRBUTTONUP;
        const bool middle = m == WM_MBUTTONUP || m == WM_NCMBUTTONUP;
        // The middle button never chooses, and the right one only if the caller passed
        // TPM_RIGHTBUTTON.
        if (middle || (right && (t.flags & TPM_RIGHTBUTTON) == 0)) {
            return;
        }
        const Popup& p = t.popups[static_cast<size_t>(h.level)];
        const Item item = p.items[static_cast<size_t>(h.item)];
        // Releasing over a disabled item or one with a sub-menu leaves the menu open.
        if (item.sub == nullptr && item.Choosable()) {
            Choose(t, p.menu, item);
        }
        return;
    }
    if (h.level >= 0) {
        return; // the pop-up's frame
    }
    if (h.bar >= 0) {
        if (up && h.bar == t.barSel && t.popups.empty()) {
            // A command on the bar itself runs when the button comes up over it.
            const Item& item = t.barItems[static_cast<size_t>(h.bar)];
            if (item.sub == nullptr && item.Choosable()) {
                Choose(t, t.bar, item);
            }
            return;
        }
        if (down && h.bar == t.barSel && !t.popups.empty()) {
            t.done = true; // a second click on the open item closes it
            return;
        }
        // Sliding along the bar switches items only while a pop-up is open. With none open it
        // takes a press, which also opens the item that is already selected.
        if ((move && h.bar != t.barSel && !t.popups.empty()) || (down && h.bar != t.barSel) ||
            (down && t.popups.empty())) {
            CloseFrom(t, 0);
            SelectBar(t, h.bar, true);
            OpenBarPopup(t, false);
        }
        return;
    }
    // Moves and releases outside are ignored, so letting go of the button that opened the menu
    // does not close it.
    if (down) {
        // A click outside the menus dismisses them and still reaches what it was aimed at.
        t.done = true;
        t.pressedOutside = true;
        t.outsidePress = msg;
    }
}

// The path of positions from `menu` to the item with the command, searching sub-menus.
bool PathTo(HMENU menu, UINT cmd, std::vector<int>& path, int depth = 0) {
    std::vector<Item> items;
    // The depth limit ends the search in a menu that contains itself; a stale handle counts as not
    // found.
    if (depth > 32 || !Snapshot(menu, items)) {
        return false;
    }
    for (size_t i = 0; i < items.size(); ++i) {
        const Item& item = items[i];
        // The position is pushed before descending and popped on failure, so path holds just the
        // way to the match. A command at position 3 of the first bar item's pop-up gives 0, 3.
        path.push_back(static_cast<int>(i));
        if (item.sub != nullptr ? PathTo(item.sub, cmd, path, depth + 1)
                                : (!item.Separator() && item.id == cmd)) {
            return true;
        }
        path.pop_back();
    }
    return false;
}

// A scripted choice goes the way a person would: it opens the pop-ups on the way (so their owners
// update the items) and chooses the item only when it is enabled then.
void ChooseScripted(Tracker& t, UINT cmd) {
    // The bar, or the outermost pop-up when no bar is tracked; the path is counted from there.
    const HMENU root = t.barMode ? t.bar : t.popups.empty() ? nullptr : t.popups[0].menu;
    std::vector<int> path;
    if (root == nullptr || !PathTo(root, cmd, path)) {
        test::ReportFailure(
            ("the script chose command " + std::to_string(cmd) + ", which the menu lacks").c_str());
        t.done = true;
        return;
    }
    size_t step = 0;
    if (t.barMode) {
        CloseFrom(t, 0);
        SelectBar(t, path[0], false);
        if (path.size() > 1) {
            OpenBarPopup(t, false);
        }
        // The path's first position was spent on the bar, so the first pop-up takes the second
        // one.
        step = 1;
    } else {
        CloseFrom(t, 1);
    }
    // step walks the path and level the open pop-ups. If a sub-menu does not open, level runs out
    // first, step stays short of the path's end, and the check below finds no item.
    for (size_t level = 0; step < path.size() && level < t.popups.size(); ++step, ++level) {
        SelectIn(t, level, path[step], false);
        if (step + 1 < path.size()) {
            OpenSub(t, level, false);
        }
    }
    const Item* item = nullptr;
    HMENU in = nullptr;
    if (t.barMode && path.size() == 1) {
        item = &t.barItems[static_cast<size_t>(path[0])];
        in = t.bar;
    } else if (step == path.size() && !t.popups.empty()) {
        const Popup& p = t.popups.back();
        if (p.selected >= 0) {
            item = &p.items[static_cast<size_t>(p.selected)];
            in = p.menu;
        }
    }
    // The path was found before the pop-ups opened, and their owner may have changed the items
    // since, so the id is compared again along with the enabled state.
    if (item == nullptr || item->id != cmd || !item->Choosable()) {
        test::ReportFailure(
            ("the script chose command " + std::to_string(cmd) + ", which is not enabled").c_str());
        t.done = true;
        return;
    }
    Choose(t, in, *item);
}

// Describes the open menu to the test script and acts on its answer. A result of 0 chooses nothing
// and lets the loop go on with any input the script has queued.
void RunScript(Tracker& t) {
    test::MenuLoopDetails details;
    details.menu = t.barMode ? t.bar : t.popups.empty() ? nullptr : t.popups[0].menu;
    details.owner = t.owner;
    details.popup = t.popups.empty() ? nullptr : t.popups.back().hwnd;
    details.menuBar = t.barMode;
    test::ModalContext ctx;
    ctx.kind = test::kModalPopupMenu;
    ctx.hwnd = t.owner;
    ctx.flags = t.flags;
    ctx.details = &details;
    INT_PTR result = 0;
    // No script is waiting for this menu, so the loop ends without a choice instead of waiting for
    // input that will not come.
    if (test::RunModalScript(ctx, result) == test::ModalOutcome::Unscripted) {
        t.done = true;
        return;
    }
    // The script may have ended the menu itself; its result is then dropped.
    if (result != 0 && !t.done) {
        ChooseScripted(t, static_cast<UINT>(result));
    }
}

// Reads the queue until something sets done, the owner window is gone or WM_QUIT arrives. Both
// conditions are checked before each message, because any handler may have changed them.
void RunLoop(Tracker& t) {
    bool idleSent = false;
    bool scriptRan = false;
    while (!t.done && IsWindow(t.owner)) {
        MSG msg{};
        if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // WM_ENTERIDLE is sent once each time the queue runs dry; the next message rearms it.
            // The loop then looks at the queue again, as the owner's handler may have posted
            // something.
            if (t.notify && !idleSent) {
                idleSent = true;
                HWND top = t.popups.empty() ? nullptr : t.popups.back().hwnd;
                SendMessage(t.owner, WM_ENTERIDLE, MSGF_MENU, reinterpret_cast<LPARAM>(top));
                continue;
            }
            if (test::IsTestMode()) {
                // In test mode the script runs once, at the first empty queue. The input it leaves
                // behind is worked through before this point is reached again.
                if (scriptRan) {
                    break; // the script's input is used up and nothing was chosen
                }
                scriptRan = true;
                RunScript(t);
                continue;
            }
            WaitMessage();
            continue;
        }
        idleSent = false;
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam)); // the outer loop must see it
            break;
        }
        if (KeyMessage(msg.message)) {
            UseKeyboard(t);
            if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) {
                // Only other keys become characters: Enter or Escape must leave no WM_CHAR behind.
                if (!OnKey(t, msg.wParam)) {
                    TranslateMessage(&msg);
                }
            } else if (msg.message == WM_CHAR || msg.message == WM_SYSCHAR) {
                // The character that TranslateMessage posts for a key comes back through this same
                // queue.
                OnChar(t, static_cast<char16_t>(msg.wParam));
            }
            continue;
        }
        if (MouseMessage(msg.message)) {
            OnMouse(t, msg);
            continue;
        }
        // Painting, timers and the rest go on as usual, which is also how the pop-ups get their
        // own WM_PAINT.
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

// Begins a loop: capture, the entry notifications.
void Begin(Tracker& t, HMENU menu) {
    // Taken before the owner is notified. Finish gives it up again, so each Begin needs its
    // Finish, even if no pop-up could be opened.
    SetCapture(t.owner);
    if (t.notify) {
        SendMessage(t.owner, WM_ENTERMENULOOP, t.trackPopup ? TRUE : FALSE, 0);
        SendMessage(t.owner, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
    }
}

// Undoes Begin and whatever the loop left open. The owner may have been destroyed meanwhile, so
// its window is checked before it is painted or sent anything.
void Finish(Tracker& t) {
    CloseFrom(t, 0);
    if (t.barMode) {
        if (t.barSel >= 0) {
            SetHilite(t.bar, t.barSel, false);
        }
        t.barSel = -1;
        if (IsWindow(t.owner)) {
            PaintBar(t.owner, -1);
        }
    }
    if (t.notify && IsWindow(t.owner)) {
        // Flags of 0xFFFF with a null menu are Win32's sign that the menu has closed, on which
        // owners usually clear their status text.
        SendMessage(t.owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
        SendMessage(t.owner, WM_EXITMENULOOP, t.trackPopup ? TRUE : FALSE, 0);
    }
    // Someone else may have taken the capture during the loop, and theirs must not be released.
    if (GetCapture() == t.owner) {
        ReleaseCapture();
    }
    // Comes after the capture is released and the exit messages are sent, so the menu is over when
    // the press is handed on.
    if (t.pressedOutside) {
        wnd::GiveBackPress(t.outsidePress);
    }
    wnd::ForgetMenuKey(); // the Alt that closed the menu opens nothing as it is let go
}

// Runs a whole loop with t as the thread's current one.
class Current {
public:
    // Remembers the loop that was current before. With TPM_RECURSE one loop can run inside
    // another, and the outer one must become current again on every way out of the scope.
    explicit Current(Tracker& t) : m_prev(t_tracker) { t_tracker = &t; }
    ~Current() { t_tracker = m_prev; }
    Current(const Current&) = delete;
    Current& operator=(const Current&) = delete;

private:
    Tracker* m_prev;
};

// Posted rather than sent, so the command runs from the message queue after the tracking function
// has returned. Items of a system menu arrive as WM_SYSCOMMAND.
void PostChoice(const Tracker& t) {
    if (t.hasChoice && IsWindow(t.owner)) {
        PostMessage(t.owner, t.chosenSys ? WM_SYSCOMMAND : WM_COMMAND, t.chosen, 0);
    }
}

// Searches the current loop alone. The pointer lasts only until that loop's list of pop-ups
// changes.
const Popup* PopupOf(HWND hwnd) {
    if (t_tracker != nullptr) {
        for (const Popup& p : t_tracker->popups) {
            if (p.hwnd == hwnd) {
                return &p;
            }
        }
    }
    return nullptr;
}

// The items of an open pop-up into a DC over its client area.
void PaintPopupItems(HWND hwnd, HDC hdc, const RECT& client) {
    const Popup* p = PopupOf(hwnd);
    if (p == nullptr) {
        return;
    }
    const Popup copy = *p; // the owner's WM_DRAWITEM may change the loop
    // Read before the first item is drawn for the same reason: the drawing may run owner code.
    const HWND owner = t_tracker->owner;
    const bool noAccel = NoAccel(*t_tracker);
    for (size_t i = 0; i < copy.items.size() && i < copy.rects.size(); ++i) {
        DrawPopupItem(owner, copy.menu, hdc, copy.items[i], copy.rects[i],
                      static_cast<int>(i) == copy.selected, noAccel);
        // The first item has no column to its left, so a break on it draws no line.
        if (i > 0 && (copy.items[i].type & MFT_MENUBARBREAK) != 0) {
            // A bar break: a line between the columns.
            const RECT line{copy.rects[i].left - 1, kPopupBorder, copy.rects[i].left,
                            client.bottom - kPopupBorder};
            FillRect(hdc, &line, GetSysColorBrush(COLOR_3DSHADOW));
        }
    }
}

// The client rectangle used here spans the frame as well, so filling it whole would paint over the
// border. With a border of 3, a width of 0 to 200 shrinks to 3 to 197.
RECT InsideFrame(const RECT& client) {
    RECT inside = client;
    InflateRect(&inside, -kPopupBorder, -kPopupBorder);
    return inside;
}

// The frame is the pop-up's non-client part: it is painted on WM_NCPAINT (which subclassing code
// may paint instead) and WM_PAINT leaves it alone.
LRESULT CALLBACK PopupProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    // A click on the menu must not activate it, or the owner would lose the activation.
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    // Claims the background as erased. WM_PAINT fills it right before drawing the items, so
    // erasing here as well would only flicker.
    case WM_ERASEBKGND:
        return 1;
    case WM_NCPAINT: {
        HDC hdc = GetWindowDC(hwnd);
        if (hdc != nullptr) {
            RECT client{};
            GetClientRect(hwnd, &client);
            DrawPopupFrame(hdc, client);
            ReleaseDC(hwnd, hdc);
        }
        return 0;
    }
    case WM_PRINT:
    case WM_PRINTCLIENT: {
        HDC hdc = reinterpret_cast<HDC>(wParam);
        RECT client{};
        GetClientRect(hwnd, &client);
        // WM_PRINT draws the parts its flags ask for, while WM_PRINTCLIENT always means the
        // contents without the frame.
        if (msg == WM_PRINT && (lParam & PRF_NONCLIENT) != 0) {
            DrawPopupFrame(hdc, client);
        }
        if (msg == WM_PRINTCLIENT || (lParam & PRF_CLIENT) != 0) {
            const RECT inside = InsideFrame(client);
            FillRect(hdc, &inside, GetSysColorBrush(COLOR_MENU));
            PaintPopupItems(hwnd, hdc, client);
        }
        return 0;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps{};
        HDC hdc = BeginPaint(hwnd, &ps);
        if (hdc != nullptr) {
            RECT client{};
            GetClientRect(hwnd, &client);
            const RECT inside = InsideFrame(client);
            FillRect(hdc, &inside, GetSysColorBrush(COLOR_MENU));
            PaintPopupItems(hwnd, hdc, client);
            EndPaint(hwnd, &ps);
        }
        return 0;
    }
    default:
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

void RegisterPopupClass() {
    WNDCLASSEX wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_SAVEBITS | CS_DBLCLKS;
    wc.lpfnWndProc = &PopupProc;
    wc.lpszClassName = kPopupClass;
    RegisterSystemClass(wc);
}

// A static object: its constructor hands over the registrar during static initialisation, so
// nothing in the loop has to register the class before opening a pop-up.
struct ClassInstaller {
    ClassInstaller() { AddSystemClassRegistrar(&RegisterPopupClass); }
} s_classInstaller;

// Runs a pop-up from start to end. With TPM_RETURNCMD the result is the chosen id, or 0, and
// nothing is posted; otherwise the choice is posted and the result says whether there was one.
// shown tells a menu that failed to open from one that was dismissed.
UINT Track(HMENU menu, UINT flags, POINT pt, HWND owner, const RECT* exclude, bool trackPopup, bool* shown) {
    Tracker t;
    t.owner = owner;
    t.flags = flags;
    t.trackPopup = trackPopup;
    t.notify = (flags & TPM_NONOTIFY) == 0;
    Current current(t);
    Begin(t, menu);
    *shown = OpenPopupAt(t, menu, pt, flags, exclude, false, 0);
    if (*shown) {
        RunLoop(t);
    }
    Finish(t);
    if (!IsWindow(owner)) {
        t.hasChoice = false; // nobody is left to act on a choice
    }
    if ((flags & TPM_RETURNCMD) != 0) {
        return t.hasChoice ? t.chosen : 0;
    }
    PostChoice(t);
    return t.hasChoice ? 1 : 0;
}

} // namespace

// Concerns the calling thread only; a menu open on another thread does not count.
bool InMenuLoop() {
    return t_tracker != nullptr;
}

// Tracks the window's bar from the item at pos, and does nothing if this thread already has a menu
// open. open drops the item's pop-up at once; selectFirst also selects the first item in it.
void TrackMenuBar(HWND hwnd, int pos, bool open, bool selectFirst) {
    if (t_tracker != nullptr) {
        return;
    }
    Tracker t;
    t.owner = hwnd;
    t.barMode = true;
    // Only an open without selectFirst leaves the mnemonics hidden at the start; the other entries
    // count as keyboard use.
    t.keyboard = selectFirst || !open;
    // The bar's handle is needed for the entry notifications, and a window without a bar leaves
    // here before any are sent.
    if (!BarItems(hwnd, t.bar, t.barRects)) {
        return;
    }
    Current current(t);
    Begin(t, t.bar);
    // WM_INITMENU may have changed the bar.
    if (!BarItems(hwnd, t.bar, t.barRects) || !Snapshot(t.bar, t.barItems) || t.barItems.empty() ||
        t.barRects.size() != t.barItems.size()) {
        Finish(t);
        return;
    }
    // The position may be out of range, not least because the owner may just have shortened the
    // bar. A position on a separator moves on to the next item.
    pos = std::clamp(pos, 0, static_cast<int>(t.barItems.size()) - 1);
    if (t.barItems[static_cast<size_t>(pos)].Separator()) {
        pos = Step(t.barItems, pos, 1);
    }
    SelectBar(t, pos, !selectFirst);
    if (open) {
        OpenBarPopup(t, selectFirst);
    }
    RunLoop(t);
    Finish(t);
    PostChoice(t);
}

// Runs the window's own system-menu copy as a pop-up at pt. With flags of 0 it is aligned left and
// top, notifies the window and posts the choice as WM_SYSCOMMAND.
void TrackSystemMenu(HWND hwnd, POINT pt) {
    if (t_tracker != nullptr) {
        return;
    }
    HMENU sys = GetSystemMenu(hwnd, FALSE);
    if (sys == nullptr) {
        return;
    }
    bool shown = false;
    Track(sys, 0, pt, hwnd, nullptr, false, &shown);
}

// For the bar's painting: the tracked bar follows its loop's keyboard use, any other bar just the
// system setting.
bool BarNoAccel(HWND hwnd) {
    if (t_tracker != nullptr && t_tracker->barMode && t_tracker->owner == hwnd) {
        return NoAccel(*t_tracker);
    }
    return !KeyboardCuesShown();
}

// The highlighted position while this window's bar is being tracked, otherwise -1.
int CurrentBarSelection(HWND hwnd) {
    return t_tracker != nullptr && t_tracker->barMode && t_tracker->owner == hwnd ? t_tracker->barSel : -1;
}

// Finds an item in the current loop's open pop-ups and converts its rectangle from client to
// screen coordinates. False if that menu is not open or the position is past its end.
bool OpenItemRect(HMENU menu, UINT pos, RECT& screen) {
    if (t_tracker == nullptr) {
        return false;
    }
    for (const Popup& p : t_tracker->popups) {
        if (p.menu == menu && pos < p.rects.size()) {
            screen = p.rects[pos];
            POINT o{0, 0};
            ClientToScreen(p.hwnd, &o);
            OffsetRect(&screen, o.x, o.y);
            return true;
        }
    }
    return false;
}

} // namespace platform::menu

BOOL TrackPopupMenuEx(HMENU hMenu, UINT uFlags, int x, int y, HWND hwnd, LPTPMPARAMS lptpm) {
    if (!IsMenu(hMenu)) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // A second menu on the same thread needs TPM_RECURSE. It gets its own Tracker, and the outer
    // one resumes when it ends.
    if (platform::menu::InMenuLoop() && (uFlags & TPM_RECURSE) == 0) {
        SetLastError(ERROR_POPUP_ALREADY_ACTIVE);
        return FALSE;
    }
    // The exclusion rectangle is read only if cbSize says that the caller's structure is large
    // enough to hold it.
    const RECT* exclude =
        lptpm != nullptr && lptpm->cbSize >= sizeof(TPMPARAMS) ? &lptpm->rcExclude : nullptr;
    bool shown = false;
    const UINT r = platform::menu::Track(hMenu, uFlags, POINT{x, y}, hwnd, exclude, true, &shown);
    // The two forms answer differently: the chosen id, with 0 for none, or whether the menu was
    // shown, which is TRUE even if the user dismissed it.
    if ((uFlags & TPM_RETURNCMD) != 0) {
        return static_cast<BOOL>(r);
    }
    return shown ? TRUE : FALSE;
}

// The unnamed parameters are the ones Win32 reserves or ignores.
BOOL TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int, HWND hWnd, const RECT*) {
    return TrackPopupMenuEx(hMenu, uFlags, x, y, hWnd, nullptr);
}

// Only marks this thread's innermost loop as done. The pop-ups are still open when this returns;
// they close once control is back in RunLoop.
BOOL EndMenu() {
    using platform::menu::t_tracker;
    if (t_tracker == nullptr) {
        return FALSE;
    }
    t_tracker->done = true;
    return TRUE;
}

BOOL GetMenuItemRect(HWND hWnd, HMENU hMenu, UINT uItem, LPRECT lprcItem) {
    if (lprcItem == nullptr) {
        return FALSE;
    }
    // Open pop-ups are tried first and the window's bar second. A pop-up that is not on screen has
    // no rectangle, so the call fails for it.
    if (platform::menu::OpenItemRect(hMenu, uItem, *lprcItem)) {
        return TRUE;
    }
    HMENU bar = nullptr;
    std::vector<RECT> rects;
    if (platform::menu::BarItems(hWnd, bar, rects) && bar == hMenu && uItem < rects.size()) {
        *lprcItem = rects[uItem];
        return TRUE;
    }
    return FALSE;
}

// Needs no item count: GetMenuItemRect fails past the last item, which ends the loop with -1. A
// menu that is not on screen fails at position 0 already.
int MenuItemFromPoint(HWND hWnd, HMENU hMenu, POINT ptScreen) {
    for (UINT i = 0;; ++i) {
        RECT r{};
        if (!GetMenuItemRect(hWnd, hMenu, i, &r)) {
            return -1;
        }
        if (PtInRect(&r, ptScreen)) {
            return static_cast<int>(i);
        }
    }
}

namespace platform {

// The deepest pop-up of this thread's current loop, or null when none is open, as with a bar that
// is only highlighted.
HWND OpenPopupMenuWindow() {
    using menu::t_tracker;
    return t_tracker != nullptr && !t_tracker->popups.empty() ? t_tracker->popups.back().hwnd : nullptr;
}

} // namespace platform
