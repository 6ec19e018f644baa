/*
 * Implements a list box, both as a control of its own and as the list of a combo box. Each
 * window's ListState holds the items, the scroll position, the caret, the anchor and the
 * selection; it is made at WM_NCCREATE and erased at WM_NCDESTROY. Mouse and keys lead to
 * UserSelect, which changes the selection by the style's rules, scrolls and notifies, while LB_
 * messages use the lower helpers and send no LBN_SELCHANGE. Changes to items or heights end in
 * UpdateScroll and Redraw, which do nothing while redraw is off. Owner drawing, measuring,
 * comparing and deleting go to the window OwnerOf names.
 */
#include "platform/win/controls/ListBox.h"

#include <QString>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/win/WinApi.h"
#include "platform/win/controls/ControlPaint.h"
#include "platform/win/controls/ControlSupport.h"

namespace platform::controls {
namespace {

// A row. Lists without strings keep the caller's value in data and leave text empty. The selected
// flag counts in multiple-selection lists only; the others use ListState::cur.
struct Item {
    std::u16string text;
    ULONG_PTR data = 0;
    bool selected = false;
    int height = 0; // owner-drawn variable lists only
};

// The indexes caret, anchor and cur are -1 when there is none, and Insert and Delete shift them
// along with the items.
struct ListState {
    std::vector<Item> items;
    // Index of the first item shown. SetTop, Delete and the size and height messages keep it
    // within 0..MaxTop.
    int top = 0;
    int caret = -1;
    // The fixed end of a Shift range in extended-selection lists.
    int anchor = -1;
    int cur = -1; // single selection
    int itemHeight = 16;
    int horizontalExtent = 0;
    HFONT font = nullptr;
    // Off between WM_SETREDRAW with 0 and the next with non-zero; painting requests and scroll bar
    // updates are skipped meanwhile and made up for when it is switched on.
    bool redraw = true;
    bool focused = false;
    bool tracking = false;
    bool vscroll = false; // made with WS_VSCROLL: the bar comes and goes with what there is to scroll
    HWND combo = nullptr; // the combo this list belongs to (LBS_COMBOBOX)
};

StateTable<ListState>& States() {
    static StateTable<ListState> t;
    return t;
}

bool IsMulti(DWORD style) {
    return (style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
}
bool IsExtended(DWORD style) {
    return (style & LBS_EXTENDEDSEL) != 0;
}
bool IsOwnerDraw(DWORD style) {
    return (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
}
bool IsVariable(DWORD style) {
    return (style & LBS_OWNERDRAWVARIABLE) != 0;
}
// Owner-drawn lists hold plain values unless LBS_HASSTRINGS is set. This decides how the lParam of
// an insertion or a search is read: as a text pointer or as data.
bool HasStrings(DWORD style) {
    return !IsOwnerDraw(style) || (style & LBS_HASSTRINGS) != 0;
}
// A combo's drop-down list: a pop-up that follows the mouse through the capture the combo gives it.
bool IsDropDownList(HWND h, const ListState& s) {
    return s.combo != nullptr && (StyleOf(h) & WS_POPUP) != 0;
}

int Count(const ListState& s) {
    return static_cast<int>(s.items.size());
}
bool Valid(const ListState& s, int i) {
    return i >= 0 && i < Count(s);
}

// Where owner drawing, measuring, comparing and deleting go.
struct Owner {
    HWND to = nullptr;
    UINT type = ODT_LISTBOX;
    UINT id = 0;
    HWND item = nullptr;
};
// A combo's list speaks in the combo's name: the messages go to the combo's parent with the
// combo's id, so the form does not have to know the inner list.
Owner OwnerOf(HWND h, const ListState& s) {
    if (s.combo != nullptr) {
        return Owner{GetParent(s.combo), ODT_COMBOBOX, static_cast<UINT>(GetDlgCtrlID(s.combo)), s.combo};
    }
    return Owner{GetParent(h), ODT_LISTBOX, static_cast<UINT>(GetDlgCtrlID(h)), h};
}

// At least 1, so loops that add up heights always advance and nothing divides by zero. An invalid
// index in a variable list falls back to the common height.
int HeightOf(HWND h, const ListState& s, int i) {
    if (IsVariable(StyleOf(h)) && Valid(s, i)) {
        return std::max(1, s.items[static_cast<size_t>(i)].height);
    }
    return std::max(1, s.itemHeight);
}

RECT Client(HWND h) {
    RECT rc{};
    GetClientRect(h, &rc);
    return rc;
}

// The item's rectangle in client coordinates (above or below the client area when scrolled away).
RECT ItemRect(HWND h, const ListState& s, int i) {
    const RECT rc = Client(h);
    int y = 0;
    if (i >= s.top) {
        for (int k = s.top; k < i; ++k) {
            y += HeightOf(h, s, k);
        }
    } else {
        for (int k = i; k < s.top; ++k) {
            y -= HeightOf(h, s, k);
        }
    }
    return RECT{0, y, rc.right, y + HeightOf(h, s, i)};
}

// Items wholly visible from `from` down (at least one).
int FullyVisibleFrom(HWND h, const ListState& s, int from) {
    const int height = Client(h).bottom;
    int y = 0;
    int n = 0;
    for (int k = from; k < Count(s); ++k) {
        y += HeightOf(h, s, k);
        if (y > height) {
            break;
        }
        ++n;
    }
    return std::max(1, n);
}

// The largest top that still fills the window, found by fitting items in from the end: ten items
// of 16 in a height of 100 give 4. If even the last item does not fit, it is the last index; an
// empty list gives 0.
int MaxTop(HWND h, const ListState& s) {
    const int height = Client(h).bottom;
    int y = 0;
    int top = Count(s);
    while (top > 0 && y + HeightOf(h, s, top - 1) <= height) {
        y += HeightOf(h, s, top - 1);
        --top;
    }
    return std::min(top, std::max(0, Count(s) - 1));
}

// Asks for a repaint of the whole list unless WM_SETREDRAW has switched that off.
void Redraw(HWND h, const ListState& s) {
    if (s.redraw) {
        InvalidateRect(h, nullptr, TRUE);
    }
}

void UpdateScroll(HWND h, const ListState& s) {
    const DWORD style = StyleOf(h);
    if (!s.redraw || !s.vscroll) {
        return;
    }
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask =
        SIF_RANGE | SIF_PAGE | SIF_POS | ((style & LBS_DISABLENOSCROLL) != 0 ? SIF_DISABLENOSCROLL : 0);
    si.nMin = 0;
    // The range counts items, not pixels. Ten items with a page of 6 let the thumb go to 9 - 6 + 1
    // = 4, the same as MaxTop. An empty list gets range 0 and page 1, which leaves nothing to
    // scroll.
    si.nMax = std::max(0, Count(s) - 1);
    si.nPage = Count(s) == 0 ? 1u : static_cast<UINT>(FullyVisibleFrom(h, s, s.top));
    si.nPos = s.top;
    SetScrollInfo(h, SB_VERT, &si, TRUE);
}

// Every scroll request ends here, so callers may pass numbers out of range, such as -3 or Count,
// and have them clamped.
void SetTop(HWND h, ListState& s, int top) {
    top = std::clamp(top, 0, MaxTop(h, s));
    if (top == s.top) {
        return;
    }
    s.top = top;
    UpdateScroll(h, s);
    Redraw(h, s);
}

// Scrolls as little as needed: an item above becomes the top one, an item below ends up at the
// bottom.
void EnsureVisible(HWND h, ListState& s, int i) {
    if (!Valid(s, i)) {
        return;
    }
    if (i < s.top) {
        SetTop(h, s, i);
        return;
    }
    const int bottom = Client(h).bottom;
    int top = s.top;
    // Moves the top down until top..i fits. With a height of 48, items of 16, top 0 and i 5 it
    // stops at 3. An item taller than the window ends the loop by becoming the top itself.
    while (top < i) {
        int y = 0;
        for (int k = top; k <= i; ++k) {
            y += HeightOf(h, s, k);
        }
        if (y <= bottom) {
            break;
        }
        ++top;
    }
    SetTop(h, s, top);
}

// A combo is told of every code under kComboListId and decides itself what to pass on. A plain
// list needs LBS_NOTIFY, except for the three codes below.
void Notify(HWND h, const ListState& s, UINT code) {
    if (s.combo != nullptr) {
        SendMessage(s.combo, WM_COMMAND, MAKEWPARAM(kComboListId, code), reinterpret_cast<LPARAM>(h));
        return;
    }
    const bool always = code == LBN_SETFOCUS || code == LBN_KILLFOCUS || code == LBN_ERRSPACE;
    if (always || (StyleOf(h) & LBS_NOTIFY) != 0) {
        NotifyParent(h, code);
    }
}

int DefaultItemHeight(HWND h, const ListState& s) {
    return TextLineHeight(h, s.font);
}

// Asks the owner for a height. The default is filled in beforehand, so an owner that leaves the
// field alone gets the height of a text line; 0 is raised to 1.
int Measure(HWND h, const ListState& s, int index, ULONG_PTR data) {
    const Owner o = OwnerOf(h, s);
    MEASUREITEMSTRUCT mis{};
    mis.CtlType = o.type;
    mis.CtlID = o.id;
    mis.itemID = static_cast<UINT>(index);
    mis.itemWidth = static_cast<UINT>(Client(h).right);
    mis.itemHeight = static_cast<UINT>(DefaultItemHeight(h, s));
    mis.itemData = data;
    if (o.to != nullptr) {
        SendMessage(o.to, WM_MEASUREITEM, o.id, reinterpret_cast<LPARAM>(&mis));
    }
    return std::max(1, static_cast<int>(mis.itemHeight));
}

// Sends WM_DELETEITEM so that the owner can free what the item's data refers to. Lists that are
// not owner-drawn send it only for items with non-zero data. It must run while the item is still
// in the list.
void DeleteNote(HWND h, const ListState& s, int index) {
    const Item& it = s.items[static_cast<size_t>(index)];
    if (!IsOwnerDraw(StyleOf(h)) && it.data == 0) {
        return;
    }
    const Owner o = OwnerOf(h, s);
    DELETEITEMSTRUCT dis{o.type, o.id, static_cast<UINT>(index), o.item, it.data};
    if (o.to != nullptr) {
        SendMessage(o.to, WM_DELETEITEM, o.id, reinterpret_cast<LPARAM>(&dis));
    }
}

QString Q(const std::u16string& s) {
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

// <0, 0, >0 as the new item sorts before, with or after item i.
int CompareWith(HWND h, const ListState& s, const Item& item, int i) {
    const Item& other = s.items[static_cast<size_t>(i)];
    // Texts are compared here without regard to case; without strings only the owner knows the
    // order and is asked by WM_COMPAREITEM.
    if (HasStrings(StyleOf(h))) {
        return QString::compare(Q(item.text), Q(other.text), Qt::CaseInsensitive);
    }
    const Owner o = OwnerOf(h, s);
    // The new item has no index yet, so its id is -1.
    COMPAREITEMSTRUCT cis{o.type,     o.id, o.item, static_cast<UINT>(-1), item.data, static_cast<UINT>(i),
                          other.data, 0};
    if (o.to == nullptr) {
        // With nobody to ask, the new item sorts after the others and so lands at the end.
        return 1;
    }
    return static_cast<int>(SendMessage(o.to, WM_COMPAREITEM, o.id, reinterpret_cast<LPARAM>(&cis)));
}

// Keeps an index on the same item after an insertion at or before it; -1 stays -1, since at is
// never negative here.
void ShiftAfterInsert(int& index, int at) {
    if (index >= at) {
        ++index;
    }
}

// Returns the index the item got, or LB_ERR. A null text pointer adds an item with empty text.
int Insert(HWND h, ListState& s, int at, LPARAM value, bool sorted) {
    const DWORD style = StyleOf(h);
    Item item;
    if (HasStrings(style)) {
        if (const auto* text = reinterpret_cast<const char16_t*>(value)) {
            item.text = text;
        }
    } else {
        item.data = static_cast<ULONG_PTR>(value);
    }
    if (sorted) {
        at = Count(s);
        // Stops at the first item that sorts after the new one: "b" goes to index 1 in {"a", "c"}.
        // Equal items keep the order in which they were added.
        for (int i = 0; i < Count(s); ++i) {
            if (CompareWith(h, s, item, i) < 0) {
                at = i;
                break;
            }
        }
    } else if (at < 0 || at > Count(s)) {
        // -1 appends; any other index outside 0..Count is refused and nothing is added.
        if (at != -1) {
            return LB_ERR;
        }
        at = Count(s);
    }
    s.items.insert(s.items.begin() + at, item);
    // The indexes are shifted before Measure, because the owner may send messages to the list
    // while it answers.
    ShiftAfterInsert(s.cur, at);
    ShiftAfterInsert(s.caret, at);
    ShiftAfterInsert(s.anchor, at);
    if (IsVariable(style)) {
        s.items[static_cast<size_t>(at)].height = Measure(h, s, at, item.data);
    }
    UpdateScroll(h, s);
    Redraw(h, s);
    return at;
}

// An index on the deleted item becomes -1 and later ones move down by one; count is the number of
// items left.
void ShiftAfterDelete(int& index, int at, int count) {
    if (index == at) {
        index = -1;
    } else if (index > at) {
        --index;
    }
    if (index >= count) {
        index = count - 1;
    }
}

// Returns the number of items left, or LB_ERR. The selection goes when its item is deleted; the
// caret stays near.
int Delete(HWND h, ListState& s, int at) {
    if (!Valid(s, at)) {
        return LB_ERR;
    }
    DeleteNote(h, s, at);
    if (!Valid(s, at)) { // the owner changed the list while told
        return LB_ERR;
    }
    s.items.erase(s.items.begin() + at);
    const int n = Count(s);
    ShiftAfterDelete(s.cur, at, n);
    // ShiftAfterDelete sets a caret on the deleted item to -1, so the old value is kept to put it
    // on the item that moved up. Deleting index 4 of five leaves four and puts the caret on 3.
    const int oldCaret = s.caret;
    ShiftAfterDelete(s.caret, at, n);
    if (oldCaret == at && n > 0) {
        s.caret = std::min(at, n - 1);
    }
    ShiftAfterDelete(s.anchor, at, n);
    // Fewer items can make the old top too large and leave empty room at the bottom.
    s.top = std::clamp(s.top, 0, MaxTop(h, s));
    UpdateScroll(h, s);
    Redraw(h, s);
    return n;
}

// Tells the owner about the items from the last to the first while they are still stored, then
// clears them and the positions.
void Reset(HWND h, ListState& s) {
    for (int i = Count(s) - 1; i >= 0; --i) {
        DeleteNote(h, s, i);
    }
    s.items.clear();
    s.top = 0;
    s.cur = s.caret = s.anchor = -1;
    UpdateScroll(h, s);
    Redraw(h, s);
}

// The two kinds of list store the selection differently, so other code should ask here instead of
// reading the flag or cur.
bool IsSelected(HWND h, const ListState& s, int i) {
    if (!Valid(s, i)) {
        return false;
    }
    return IsMulti(StyleOf(h)) ? s.items[static_cast<size_t>(i)].selected : s.cur == i;
}

void InvalidateItem(HWND h, const ListState& s, int i) {
    if (s.redraw && Valid(s, i)) {
        RECT r = ItemRect(h, s, i);
        InvalidateRect(h, &r, TRUE);
    }
}

// Single selection; true when it changed.
bool SelectSingle(HWND h, ListState& s, int i) {
    if (!Valid(s, i)) {
        i = -1;
    }
    const int old = s.cur;
    const int oldCaret = s.caret;
    s.cur = i;
    if (i >= 0) {
        s.caret = i;
        s.anchor = i;
    }
    // The old caret is repainted too, since it carries the focus rectangle and need not be the
    // selected item.
    InvalidateItem(h, s, old);
    InvalidateItem(h, s, oldCaret);
    InvalidateItem(h, s, i);
    return old != i;
}

// The index must be valid. Returns false when the flag already had that value, which keeps
// LBN_SELCHANGE from being sent for nothing.
bool SetItemSelected(HWND h, ListState& s, int i, bool on) {
    Item& it = s.items[static_cast<size_t>(i)];
    if (it.selected == on) {
        return false;
    }
    it.selected = on;
    InvalidateItem(h, s, i);
    return true;
}

// Selects first..last (either order); with `only` everything else is deselected.
bool SelectRange(HWND h, ListState& s, int first, int last, bool on, bool only) {
    if (first > last) {
        std::swap(first, last);
    }
    bool changed = false;
    for (int i = 0; i < Count(s); ++i) {
        const bool inside = i >= first && i <= last;
        if (inside) {
            // The |= makes the call in each round; a short-circuiting || would stop selecting
            // after the first change.
            changed |= SetItemSelected(h, s, i, on);
        } else if (only) {
            changed |= SetItemSelected(h, s, i, false);
        }
    }
    return changed;
}

// Moves the focus mark without touching the selection or the anchor, and repaints both places.
void MoveCaret(HWND h, ListState& s, int i) {
    const int old = s.caret;
    s.caret = i;
    InvalidateItem(h, s, old);
    InvalidateItem(h, s, i);
}

// -1 when the point is below the last item or outside the client area.
int ItemAt(HWND h, const ListState& s, POINT pt, bool* outside = nullptr) {
    const RECT rc = Client(h);
    int y = 0;
    int last = -1;
    for (int k = s.top; k < Count(s) && y < rc.bottom; ++k) {
        const int hk = HeightOf(h, s, k);
        last = k;
        if (pt.y >= y && pt.y < y + hk) {
            if (outside != nullptr) {
                *outside = pt.x < 0 || pt.x >= rc.right;
            }
            return k;
        }
        y += hk;
    }
    if (outside != nullptr) {
        *outside = true;
    }
    if (pt.y < 0 && Valid(s, s.top)) {
        return s.top;
    }
    return pt.y >= y ? last : -1;
}

// The user chose item i with the mouse or keys (modifier state given).
void UserSelect(HWND h, ListState& s, int i, bool shift, bool ctrl, bool toggle) {
    const DWORD style = StyleOf(h);
    if (!Valid(s, i) || (style & LBS_NOSEL) != 0) {
        if (Valid(s, i)) {
            // With LBS_NOSEL the list can be walked through, but nothing is selected and nothing
            // is reported.
            MoveCaret(h, s, i);
        }
        return;
    }
    bool changed = false;
    if (!IsMulti(style)) {
        // The caret, the anchor and the selection move together in a single-selection list.
        changed = SelectSingle(h, s, i);
    } else if (!IsExtended(style)) {
        MoveCaret(h, s, i);
        // In a multiple-selection list a click toggles its item and leaves the others alone;
        // callers that pass toggle as false move just the caret.
        if (toggle) {
            changed = SetItemSelected(h, s, i, !s.items[static_cast<size_t>(i)].selected);
        }
    } else if (shift) {
        // The range runs from the anchor, which stays put: with anchor 2, Shift on 5 selects 2..5
        // and then Shift on 1 selects 1..2 and drops 3..5. With Ctrl as well, items outside the
        // range keep their state.
        if (!Valid(s, s.anchor)) {
            s.anchor = i;
        }
        changed = SelectRange(h, s, s.anchor, i, true, !ctrl);
        MoveCaret(h, s, i);
    } else if (ctrl) {
        MoveCaret(h, s, i);
        // Ctrl with an arrow key moves the caret only; a Ctrl click also toggles and sets the
        // anchor for a later Shift.
        if (toggle) {
            changed = SetItemSelected(h, s, i, !s.items[static_cast<size_t>(i)].selected);
            s.anchor = i;
        }
    } else {
        changed = SelectRange(h, s, i, i, true, true);
        s.anchor = i;
        MoveCaret(h, s, i);
    }
    // Scrolling comes before the notification, as the parent may change the list while it handles
    // LBN_SELCHANGE.
    EnsureVisible(h, s, i);
    if (changed) {
        Notify(h, s, LBN_SELCHANGE);
    }
}

bool KeyIsDown(int vk) {
    // The high bit says the key is down; the low bit is only the toggle state.
    return (GetKeyState(vk) & 0x8000) != 0;
}

// The owner may take the key first; otherwise the key is turned into a target index, clamped, and
// passed to UserSelect.
void OnKeyDown(HWND h, ListState& s, int vk) {
    const DWORD style = StyleOf(h);
    if ((style & LBS_WANTKEYBOARDINPUT) != 0) {
        const Owner o = OwnerOf(h, s);
        // The answer -2 means the owner dealt with the key, an index of 0 or more selects that
        // item, and -1 leaves the key to the list. Without an owner -1 is assumed.
        const LRESULT r = o.to != nullptr
                              ? SendMessage(o.to, WM_VKEYTOITEM, MAKEWPARAM(vk, std::max(s.caret, 0)),
                                            reinterpret_cast<LPARAM>(h))
                              : -1;
        if (r == -2) {
            return;
        }
        if (r >= 0) {
            UserSelect(h, s, static_cast<int>(r), false, false, false);
            return;
        }
    }
    if (Count(s) == 0) {
        return;
    }
    const bool shift = KeyIsDown(VK_SHIFT);
    const bool ctrl = KeyIsDown(VK_CONTROL);
    // Without a caret the first arrow key lands on item 0 instead of stepping past it.
    const int from = Valid(s, s.caret) ? s.caret : 0;
    // One less than fits, so an item of the old page stays in view: with 6 visible, a page is 5.
    const int page = std::max(1, FullyVisibleFrom(h, s, s.top) - 1);
    int to = from;
    switch (vk) {
    case VK_UP:
    case VK_LEFT:
        to = from - (Valid(s, s.caret) ? 1 : 0);
        break;
    case VK_DOWN:
    case VK_RIGHT:
        to = from + (Valid(s, s.caret) ? 1 : 0);
        break;
    case VK_PRIOR:
        to = from - page;
        break;
    case VK_NEXT:
        to = from + page;
        break;
    case VK_HOME:
        to = 0;
        break;
    case VK_END:
        to = Count(s) - 1;
        break;
    case VK_SPACE:
        if (IsMulti(style)) {
            // Space acts on the caret item. In an extended list plain Space selects it alone and
            // Ctrl+Space toggles it; in a multiple-selection list it toggles either way.
            UserSelect(h, s, from, false, IsExtended(style) ? ctrl : true, true);
        }
        return;
    default:
        return;
    }
    to = std::clamp(to, 0, Count(s) - 1);
    // Arrow keys only move the caret here; selecting is left to Space or a click.
    if (IsMulti(style) && !IsExtended(style)) {
        MoveCaret(h, s, to);
        EnsureVisible(h, s, to);
        return;
    }
    UserSelect(h, s, to, shift, ctrl, false);
}

// Type-ahead: the next item after the caret whose text starts with the character.
void OnChar(HWND h, ListState& s, char16_t c) {
    // Characters below 0x20 are control codes such as Enter or Escape, not type-ahead.
    if (!HasStrings(StyleOf(h)) || c < 0x20 || Count(s) == 0) {
        return;
    }
    const QString key = QString(QChar(c));
    const int n = Count(s);
    for (int k = 1; k <= n; ++k) {
        // Goes once round the list and tries the caret item last. With five items and the caret on
        // 2 the order is 3, 4, 0, 1, 2, so typing the same letter again steps through the matches.
        const int i = (std::max(s.caret, -1) + k + n) % n;
        if (Q(s.items[static_cast<size_t>(i)].text).startsWith(key, Qt::CaseInsensitive)) {
            UserSelect(h, s, i, false, false, false);
            return;
        }
    }
}

// Searches from the item after the given one, wraps round and ends with the given one itself, so a
// search can find its own starting item. Returns the index or LB_ERR.
int Find(HWND h, const ListState& s, int after, LPARAM value, bool exact) {
    const int n = Count(s);
    if (n == 0) {
        return LB_ERR;
    }
    const bool strings = HasStrings(StyleOf(h));
    const QString key =
        strings && value != 0 ? QString::fromUtf16(reinterpret_cast<const char16_t*>(value)) : QString();
    // -1 starts at item 0; other indexes out of range are treated like it.
    const int start = after < -1 || after >= n ? -1 : after;
    for (int k = 1; k <= n; ++k) {
        const int i = (start + k) % n;
        const Item& it = s.items[static_cast<size_t>(i)];
        // Without strings the value itself is looked for, and exact makes no difference.
        if (!strings) {
            if (it.data == static_cast<ULONG_PTR>(value)) {
                return i;
            }
            continue;
        }
        const QString text = Q(it.text);
        if (exact ? text.compare(key, Qt::CaseInsensitive) == 0 : text.startsWith(key, Qt::CaseInsensitive)) {
            return i;
        }
    }
    return LB_ERR;
}

void DrawItem(HWND h, const ListState& s, HDC dc, int i, const RECT& r) {
    const DWORD style = StyleOf(h);
    const bool selected = IsSelected(h, s, i);
    // In a combo's list no focus rectangle is drawn.
    const bool focus = s.focused && i == s.caret && s.combo == nullptr;
    const bool enabled = IsWindowEnabled(h) != FALSE;
    if (IsOwnerDraw(style)) {
        const Owner o = OwnerOf(h, s);
        DRAWITEMSTRUCT dis{};
        dis.CtlType = o.type;
        dis.CtlID = o.id;
        dis.itemID = static_cast<UINT>(i);
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState =
            (selected ? ODS_SELECTED : 0) | (focus ? ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED);
        dis.hwndItem = o.item;
        dis.hDC = dc;
        dis.rcItem = r;
        dis.itemData = Valid(s, i) ? s.items[static_cast<size_t>(i)].data : 0;
        if (o.to != nullptr) {
            // The owner may select its own fonts and colours into the DC; the saved state keeps
            // them from reaching the next item.
            const int saved = SaveDC(dc);
            SendMessage(o.to, WM_DRAWITEM, o.id, reinterpret_cast<LPARAM>(&dis));
            RestoreDC(dc, saved);
        }
        return;
    }
    // The colour set by the parent through ControlColors. It is put back after the text, so a
    // selected item does not colour those after it.
    const COLORREF text = GetTextColor(dc);
    if (selected) {
        FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else if (!enabled) {
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    }
    if (Valid(s, i)) {
        const std::u16string& t = s.items[static_cast<size_t>(i)].text;
        RECT tr = r;
        tr.left += 2;
        // DT_NOPREFIX shows an ampersand in the text as it is instead of underlining the next
        // letter.
        UINT flags = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
        if ((style & LBS_USETABSTOPS) != 0) {
            flags |= DT_EXPANDTABS;
        }
        DrawText(dc, t.c_str(), static_cast<int>(t.size()), &tr, flags);
    }
    SetTextColor(dc, text);
    if (focus) {
        DrawFocusRect(dc, &r);
    }
}

// Draws from the top item to the bottom edge, including a last item that is cut off. The colours
// are asked for in the combo's name when the list belongs to one.
void Paint(HWND h, const ListState& s, HDC dc) {
    const RECT rc = Client(h);
    const int saved = SaveDC(dc);
    HBRUSH brush = ControlColors(s.combo != nullptr ? s.combo : h, WM_CTLCOLORLISTBOX, dc);
    FillRect(dc, &rc, brush);
    SelectObject(dc, ControlFont(s.font));
    SetBkMode(dc, TRANSPARENT);
    int y = 0;
    for (int i = s.top; i < Count(s) && y < rc.bottom; ++i) {
        const RECT r{0, y, rc.right, y + HeightOf(h, s, i)};
        DrawItem(h, s, dc, i, r);
        y = r.bottom;
    }
    // An empty list has no item to carry the focus mark, so it is drawn where the first would be.
    if (Count(s) == 0 && s.focused && s.combo == nullptr) {
        const RECT r{0, 0, rc.right, HeightOf(h, s, 0)};
        DrawFocusRect(dc, &r);
    }
    RestoreDC(dc, saved);
}

// Each scroll bar action is turned into a new top, and SetTop clamps it; SB_BOTTOM can therefore
// simply ask for Count.
void OnVScroll(HWND h, ListState& s, int code) {
    const int page = std::max(1, FullyVisibleFrom(h, s, s.top) - 1);
    switch (code) {
    case SB_LINEUP:
        SetTop(h, s, s.top - 1);
        break;
    case SB_LINEDOWN:
        SetTop(h, s, s.top + 1);
        break;
    case SB_PAGEUP:
        SetTop(h, s, s.top - page);
        break;
    case SB_PAGEDOWN:
        SetTop(h, s, s.top + page);
        break;
    case SB_TOP:
        SetTop(h, s, 0);
        break;
    case SB_BOTTOM:
        SetTop(h, s, Count(s));
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        // The position in the message has 16 bits only; asking the scroll bar gives the full
        // number in long lists.
        si.fMask = SIF_TRACKPOS;
        GetScrollInfo(h, SB_VERT, &si);
        SetTop(h, s, si.nTrackPos);
        break;
    }
    default:
        break;
    }
}

// Lists that are not owner-drawn with per-item heights show whole items only: the window is cut
// down to a whole number of them.
void FitIntegralHeight(HWND h, const ListState& s) {
    const DWORD style = StyleOf(h);
    if ((style & LBS_NOINTEGRALHEIGHT) != 0 || IsVariable(style) || s.combo != nullptr) {
        return;
    }
    const RECT rc = Client(h);
    const int ih = std::max(1, s.itemHeight);
    // A client height of 100 with items of 16 leaves 4 over, so the window becomes 4 pixels lower
    // and shows 6 items. A window lower than one item is left alone.
    const int extra = rc.bottom % ih;
    if (extra == 0 || rc.bottom < ih) {
        return;
    }
    RECT wr{};
    GetWindowRect(h, &wr);
    SetWindowPos(h, nullptr, 0, 0, wr.right - wr.left, wr.bottom - wr.top - extra,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// A press in a combo's drop-down list, which has the mouse captured: inside it picks, outside it
// closes the list; on the list's own scroll bar it scrolls.
void DropDownButtonDown(HWND h, ListState& s, POINT pt) {
    POINT screen = pt;
    ClientToScreen(h, &screen);
    RECT wr{};
    GetWindowRect(h, &wr);
    const RECT rc = Client(h);
    if (pt.x >= 0 && pt.y >= 0 && pt.x < rc.right && pt.y < rc.bottom) {
        s.tracking = true;
        // Only marks the item; the choice is reported at the release, which tracking allows.
        SelectSingle(h, s, ItemAt(h, s, pt));
        return;
    }
    if (PtInRect(&wr, screen)) {
        // While the list holds the capture, a press on its scroll bar arrives as a client message.
        // It is hit-tested and sent again as a non-client press so that the bar reacts.
        const LRESULT hit = SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
        SendMessage(h, WM_NCLBUTTONDOWN, static_cast<WPARAM>(hit), MAKELPARAM(screen.x, screen.y));
        // Scroll bar handling can end with the capture gone. It is taken back while the list is
        // still open, otherwise a later press outside would not reach it.
        if (IsWindowVisible(h) && GetCapture() != h) {
            SetCapture(h);
        }
        return;
    }
    Notify(h, s, LBN_SELCANCEL);
}

} // namespace

// The height of a line in the given font, never below 1; 16 when no DC can be had. The old font
// goes back into the DC before the DC is released.
int TextLineHeight(HWND h, HFONT font) {
    HDC dc = GetDC(h);
    if (dc == nullptr) {
        return 16;
    }
    HFONT old = SelectObject(dc, ControlFont(font));
    TEXTMETRICW tm{};
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(h, dc);
    return std::max(1, static_cast<int>(tm.tmHeight));
}

// Messages before WM_NCCREATE go to the default procedure, as there is no state yet. After that,
// input and window messages come first in the switch and the LB_ messages follow.
LRESULT CALLBACK ListBoxWndProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto sp = States().Get(h);
    if (!sp) {
        if (msg != WM_NCCREATE) {
            return DefWindowProc(h, msg, wParam, lParam);
        }
        sp = States().Create(h);
        const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
        // The creator of a combo's list passes the combo's window as the creation parameter; it is
        // known from here on, before WM_CREATE measures.
        if (cs != nullptr && (static_cast<DWORD>(cs->style) & LBS_COMBOBOX) != 0) {
            sp->combo = static_cast<HWND>(cs->lpCreateParams);
        }
    }
    ListState& s = *sp;
    const DWORD style = StyleOf(h);
    switch (msg) {
    case WM_NCDESTROY:
        States().Erase(h);
        return DefWindowProc(h, msg, wParam, lParam);
    case WM_CREATE:
        s.redraw = (style & LBS_NOREDRAW) == 0;
        s.vscroll = (style & WS_VSCROLL) != 0;
        // Fixed owner-drawn lists ask the owner once for the height of all items; variable ones
        // are measured one by one in Insert.
        s.itemHeight = (style & LBS_OWNERDRAWFIXED) != 0 ? Measure(h, s, 0, 0) : DefaultItemHeight(h, s);
        FitIntegralHeight(h, s);
        UpdateScroll(h, s);
        return 0;
    case WM_DESTROY:
        // The owner hears of the remaining items while the window and its state still exist;
        // WM_NCDESTROY then drops the state.
        for (int i = Count(s) - 1; i >= 0; --i) {
            DeleteNote(h, s, i);
        }
        s.items.clear();
        return 0;
    case WM_SIZE:
        // A higher window shows more items, so the old top may now be beyond MaxTop.
        s.top = std::clamp(s.top, 0, MaxTop(h, s));
        UpdateScroll(h, s);
        Redraw(h, s);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_MOUSEACTIVATE:
        if (IsDropDownList(h, s)) {
            // Clicking the pop-up must not take the activation away from the window the combo is
            // in.
            return MA_NOACTIVATE;
        }
        return DefWindowProc(h, msg, wParam, lParam);
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return PaintMessage(h, msg, wParam, [&](HDC dc) { Paint(h, s, dc); });
    case WM_SETFONT:
        s.font = reinterpret_cast<HFONT>(wParam);
        // Owner-drawn lists keep the heights their owner gave.
        if (!IsOwnerDraw(style)) {
            s.itemHeight = DefaultItemHeight(h, s);
            FitIntegralHeight(h, s);
            UpdateScroll(h, s);
        }
        if (LOWORD(lParam) != 0) {
            InvalidateRect(h, nullptr, TRUE);
        }
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s.font);
    case WM_SETREDRAW:
        s.redraw = wParam != 0;
        // Makes up for what UpdateScroll and Redraw skipped while redraw was off.
        if (s.redraw) {
            UpdateScroll(h, s);
            InvalidateRect(h, nullptr, TRUE);
        }
        return 0;
    case WM_ENABLE:
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_SETFOCUS:
        s.focused = true;
        InvalidateItem(h, s, s.caret);
        // The focus rectangle of an empty list belongs to no item, so the whole list is repainted.
        if (Count(s) == 0) {
            Redraw(h, s);
        }
        Notify(h, s, LBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        s.focused = false;
        // Losing the focus ends a drag selection, so later moves do not go on selecting.
        if (s.tracking && GetCapture() == h) {
            s.tracking = false;
            ReleaseCapture();
        }
        InvalidateItem(h, s, s.caret);
        if (Count(s) == 0) {
            Redraw(h, s);
        }
        Notify(h, s, LBN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (IsDropDownList(h, s)) {
            DropDownButtonDown(h, s, pt);
            return 0;
        }
        // The combo keeps the keyboard focus for its list.
        if (s.combo != nullptr) {
            SetFocus(s.combo);
        } else if (GetFocus() != h) {
            SetFocus(h);
        }
        const int i = ItemAt(h, s, pt);
        if (i < 0) {
            return 0;
        }
        s.tracking = true;
        SetCapture(h);
        // Modifiers come from the message, so they are those held at the time of the click. The
        // second press of a double click passes here too, so LBN_SELCHANGE, if due, comes before
        // LBN_DBLCLK.
        UserSelect(h, s, i, (wParam & MK_SHIFT) != 0, (wParam & MK_CONTROL) != 0, true);
        if (msg == WM_LBUTTONDBLCLK) {
            Notify(h, s, LBN_DBLCLK);
        }
        return 0;
    }
    case WM_MOUSEMOVE: {
        const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (IsDropDownList(h, s)) {
            bool outside = false;
            const int i = ItemAt(h, s, pt, &outside);
            // The item follows the mouse without a button held and without telling the combo. A
            // mouse outside leaves the last one marked, which needs this test because ItemAt
            // returns an item there as well.
            if (!outside && i >= 0) {
                SelectSingle(h, s, i);
            }
            return 0;
        }
        if (!s.tracking || (wParam & MK_LBUTTON) == 0) {
            return 0;
        }
        const int i = ItemAt(h, s, pt);
        // A drag in a multiple-selection list does nothing, as it would toggle items in passing.
        if (i >= 0 && i != s.caret && (!IsMulti(style) || IsExtended(style))) {
            // Shift is passed as held in an extended list, so the drag selects from the anchor set
            // by the press to the current item.
            UserSelect(h, s, i, IsExtended(style), (wParam & MK_CONTROL) != 0, false);
        }
        return 0;
    }
    case WM_LBUTTONUP: {
        const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        const bool wasTracking = s.tracking;
        s.tracking = false;
        if (IsDropDownList(h, s)) {
            bool outside = false;
            const int i = ItemAt(h, s, pt, &outside);
            // A release counts only if the press was made inside this list; the one that ends the
            // click which opened the list chooses nothing.
            if (wasTracking && !outside && i >= 0) {
                SelectSingle(h, s, i);
                Notify(h, s, LBN_SELCHANGE); // the combo takes it as the choice
            }
            return 0;
        }
        if (GetCapture() == h) {
            ReleaseCapture();
        }
        return 0;
    }
    case WM_MOUSEWHEEL: {
        // One notch scrolls three items; a turn away from the user is positive and moves towards
        // the start.
        const int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
        const int top = s.top;
        SetTop(h, s, s.top - notches * 3);
        // A list with nowhere to scroll hands the wheel on to the form it lies in.
        if (s.top == top)
            return DefWindowProc(h, msg, wParam, lParam);
        return 0;
    }
    case WM_VSCROLL:
        OnVScroll(h, s, LOWORD(wParam));
        return 0;
    case WM_KEYDOWN:
        OnKeyDown(h, s, static_cast<int>(wParam));
        return 0;
    case WM_CHAR:
        OnChar(h, s, static_cast<char16_t>(wParam));
        return 0;

    case LB_ADDSTRING:
        return Insert(h, s, -1, lParam, (style & LBS_SORT) != 0);
    case LB_INSERTSTRING:
        // Goes exactly where asked, even in a list with LBS_SORT.
        return Insert(h, s, static_cast<int>(wParam), lParam, false);
    case LB_DELETESTRING:
        return Delete(h, s, static_cast<int>(wParam));
    case LB_RESETCONTENT:
        Reset(h, s);
        return 0;
    case LB_GETCOUNT:
        return Count(s);
    case LB_INITSTORAGE:
        // wParam is the number of items to come on top of those present, so that adding them need
        // not reallocate.
        s.items.reserve(s.items.size() + static_cast<size_t>(wParam));
        return static_cast<LRESULT>(s.items.capacity());
    case LB_SETCOUNT:
        return LB_ERR;
    case LB_GETCURSEL:
        if (IsMulti(style)) {
            // In a multiple-selection list this is the caret, whether or not that item is
            // selected.
            return Valid(s, s.caret) ? s.caret : LB_ERR;
        }
        return Valid(s, s.cur) ? s.cur : LB_ERR;
    case LB_SETCURSEL: {
        if (IsMulti(style)) {
            return LB_ERR;
        }
        const int i = static_cast<int>(wParam);
        // An index of -1 clears the selection and still returns LB_ERR. The parent is not notified
        // of a change made by message.
        SelectSingle(h, s, i);
        if (!Valid(s, i)) {
            return LB_ERR;
        }
        EnsureVisible(h, s, i);
        return i;
    }
    case LB_GETSEL: {
        const int i = static_cast<int>(wParam);
        return Valid(s, i) ? (IsSelected(h, s, i) ? 1 : 0) : LB_ERR;
    }
    case LB_SETSEL: {
        if (!IsMulti(style)) {
            return LB_ERR;
        }
        const int i = static_cast<int>(lParam);
        // -1 means all items; caret and anchor stay as they are.
        if (i == -1) {
            SelectRange(h, s, 0, Count(s) - 1, wParam != 0, false);
            return LB_OKAY;
        }
        if (!Valid(s, i)) {
            return LB_ERR;
        }
        SetItemSelected(h, s, i, wParam != 0);
        if (wParam != 0) {
            MoveCaret(h, s, i);
            s.anchor = i;
        }
        return LB_OKAY;
    }
    case LB_SELITEMRANGE:
    case LB_SELITEMRANGEEX: {
        if (!IsMulti(style)) {
            return LB_ERR;
        }
        // LB_SELITEMRANGE packs two 16-bit indexes into lParam and has the state in wParam. The EX
        // form uses both parameters for indexes, and their order is the state: 2, 5 selects 2..5,
        // while 5, 2 deselects it.
        int first = msg == LB_SELITEMRANGE ? LOWORD(lParam) : static_cast<int>(wParam);
        int last = msg == LB_SELITEMRANGE ? HIWORD(lParam) : static_cast<int>(lParam);
        bool on = msg == LB_SELITEMRANGE ? wParam != 0 : first <= last;
        if (Count(s) == 0) {
            return LB_OKAY;
        }
        // Clamped to the list: with ten items 3..99 becomes 3..9.
        first = std::clamp(first, 0, Count(s) - 1);
        last = std::clamp(last, 0, Count(s) - 1);
        SelectRange(h, s, first, last, on, false);
        return LB_OKAY;
    }
    case LB_GETSELCOUNT: {
        if (!IsMulti(style)) {
            return LB_ERR;
        }
        return std::count_if(s.items.begin(), s.items.end(), [](const Item& it) { return it.selected; });
    }
    case LB_GETSELITEMS: {
        if (!IsMulti(style)) {
            return LB_ERR;
        }
        auto* out = reinterpret_cast<int*>(lParam);
        const int room = static_cast<int>(wParam);
        int n = 0;
        // Writes the selected indexes in ascending order, at most room of them, and returns how
        // many were written.
        for (int i = 0; i < Count(s) && n < room && out != nullptr; ++i) {
            if (s.items[static_cast<size_t>(i)].selected) {
                out[n++] = i;
            }
        }
        return n;
    }
    case LB_GETTEXTLEN: {
        const int i = static_cast<int>(wParam);
        if (!Valid(s, i)) {
            return LB_ERR;
        }
        // The terminating null is not counted, so a buffer for LB_GETTEXT needs one character
        // more.
        return HasStrings(style) ? static_cast<LRESULT>(s.items[static_cast<size_t>(i)].text.size())
                                 : static_cast<LRESULT>(sizeof(ULONG_PTR));
    }
    case LB_GETTEXT: {
        const int i = static_cast<int>(wParam);
        if (!Valid(s, i) || lParam == 0) {
            return LB_ERR;
        }
        const Item& it = s.items[static_cast<size_t>(i)];
        if (!HasStrings(style)) {
            *reinterpret_cast<ULONG_PTR*>(lParam) = it.data;
            return static_cast<LRESULT>(sizeof(ULONG_PTR));
        }
        // The message carries no buffer size; the caller must have made room for the text and its
        // null.
        auto* out = reinterpret_cast<char16_t*>(lParam);
        std::copy(it.text.begin(), it.text.end(), out);
        out[it.text.size()] = u'\0';
        return static_cast<LRESULT>(it.text.size());
    }
    case LB_GETITEMDATA: {
        const int i = static_cast<int>(wParam);
        return Valid(s, i) ? static_cast<LRESULT>(s.items[static_cast<size_t>(i)].data) : LB_ERR;
    }
    case LB_SETITEMDATA: {
        const int i = static_cast<int>(wParam);
        if (!Valid(s, i)) {
            return LB_ERR;
        }
        s.items[static_cast<size_t>(i)].data = static_cast<ULONG_PTR>(lParam);
        return LB_OKAY;
    }
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
        return Find(h, s, static_cast<int>(wParam), lParam, msg == LB_FINDSTRINGEXACT);
    case LB_SELECTSTRING: {
        // A prefix search as in LB_FINDSTRING; a hit is selected and scrolled into view without
        // LBN_SELCHANGE.
        const int i = Find(h, s, static_cast<int>(wParam), lParam, false);
        if (i < 0) {
            return LB_ERR;
        }
        if (IsMulti(style)) {
            SetItemSelected(h, s, i, true);
            MoveCaret(h, s, i);
        } else {
            SelectSingle(h, s, i);
        }
        EnsureVisible(h, s, i);
        return i;
    }
    case LB_GETTOPINDEX:
        return s.top;
    case LB_SETTOPINDEX: {
        const int i = static_cast<int>(wParam);
        // Index 0 is accepted for an empty list, though no such item exists.
        if (!Valid(s, i) && !(i == 0 && Count(s) == 0)) {
            return LB_ERR;
        }
        SetTop(h, s, i);
        return LB_OKAY;
    }
    case LB_GETITEMHEIGHT: {
        const int i = static_cast<int>(wParam);
        if (IsVariable(style) && !Valid(s, i)) {
            return LB_ERR;
        }
        return HeightOf(h, s, i);
    }
    case LB_SETITEMHEIGHT: {
        const int height = LOWORD(lParam);
        // Heights from 1 to 255 are taken. In a variable list the height is for the item in
        // wParam, in the others it is for all of them.
        if (height <= 0 || height > 255) {
            return LB_ERR;
        }
        if (IsVariable(style)) {
            const int i = static_cast<int>(wParam);
            if (!Valid(s, i)) {
                return LB_ERR;
            }
            s.items[static_cast<size_t>(i)].height = height;
        } else {
            s.itemHeight = height;
        }
        // Lower items let more of them fit, which can make the old top too large.
        s.top = std::clamp(s.top, 0, MaxTop(h, s));
        UpdateScroll(h, s);
        Redraw(h, s);
        return LB_OKAY;
    }
    case LB_GETITEMRECT: {
        const int i = static_cast<int>(wParam);
        auto* out = reinterpret_cast<RECT*>(lParam);
        // An empty list answers for index 0 with the place a first item would have.
        if (out == nullptr || (!Valid(s, i) && !(i == 0 && Count(s) == 0))) {
            return LB_ERR;
        }
        *out = ItemRect(h, s, i);
        return 1;
    }
    case LB_ITEMFROMPOINT: {
        const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        bool outside = false;
        int i = ItemAt(h, s, pt, &outside);
        if (i < 0) {
            i = std::max(0, Count(s) - 1);
            outside = true;
        }
        // The low word is the nearest item, the high word 1 when the point lies outside; an empty
        // list gives index 0 and 1.
        return MAKELONG(i, outside ? 1 : 0);
    }
    case LB_GETCARETINDEX:
        return Valid(s, s.caret) ? s.caret : (IsMulti(style) ? 0 : LB_ERR);
    case LB_SETCARETINDEX: {
        const int i = static_cast<int>(wParam);
        if (!Valid(s, i)) {
            return LB_ERR;
        }
        if (IsMulti(style)) {
            MoveCaret(h, s, i);
        } else {
            // In a single-selection list the caret cannot move alone, so the selection goes with
            // it.
            SelectSingle(h, s, i);
        }
        // A non-zero low word leaves the scroll position alone.
        if (LOWORD(lParam) == 0) {
            EnsureVisible(h, s, i);
        }
        return LB_OKAY;
    }
    case LB_GETANCHORINDEX:
        return Valid(s, s.anchor) ? s.anchor : 0;
    case LB_SETANCHORINDEX: {
        const int i = static_cast<int>(wParam);
        if (!Valid(s, i)) {
            return LB_ERR;
        }
        s.anchor = i;
        return LB_OKAY;
    }
    case LB_GETHORIZONTALEXTENT:
        return s.horizontalExtent;
    case LB_SETHORIZONTALEXTENT:
        s.horizontalExtent = static_cast<int>(wParam);
        return 0;
    case LB_SETTABSTOPS:
    case LB_SETCOLUMNWIDTH:
        return TRUE;
    case LB_GETLOCALE:
    case LB_SETLOCALE:
        return 0;
    default:
        return DefWindowProc(h, msg, wParam, lParam);
    }
}

} // namespace platform::controls
