// Menu data: the handle table and the functions that read and change items.

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "platform/base/crt/WideCType.h"
#include "platform/base/sys/LastError.h"
#include "platform/win/menu/MenuInternal.h"
#include "platform/win/msg/MessageIds.h"

using platform::menu::Item;

namespace {

// One menu's contents. MakeSystemMenu sets system, and IsSystemMenu reads it.
struct MenuRec {
    bool popup = false;
    bool system = false;
    std::vector<Item> items;
};

// Every access goes through the lock. It is recursive because GetMenuDefaultItem calls itself for
// a sub-menu while holding it. next counts up and is not set back by ResetMenus, which keeps old
// handles stale.
struct Table {
    std::recursive_mutex lock;
    std::map<DWORD, std::unique_ptr<MenuRec>> menus;
    DWORD next = 0x00D00001;
};

// Never destroyed, so static objects can still use menus while they are built or torn down.
Table& TheTable() {
    static auto* t = new Table;
    return *t;
}

using Guard = std::lock_guard<std::recursive_mutex>;

// Call with the lock held; the pointer is good only until the menu is destroyed. A miss leaves the
// last error alone, which suits the internal queries.
MenuRec* FindRec(HMENU h) {
    auto& t = TheTable();
    auto it = t.menus.find(HandleValue(h));
    return it != t.menus.end() ? it->second.get() : nullptr;
}

// The same lookup for the public functions, which owe the caller an error code for a stale handle.
MenuRec* FindOrFail(HMENU h) {
    MenuRec* m = FindRec(h);
    if (m == nullptr) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
    }
    return m;
}

// The first menu gets 0x00D00001, the next 0x00D00002, and so on; nothing is ever handed back to
// the counter.
HMENU NewMenu(bool popup) {
    auto& t = TheTable();
    Guard g(t.lock);
    const DWORD h = t.next++;
    auto rec = std::make_unique<MenuRec>();
    rec->popup = popup;
    t.menus.emplace(h, std::move(rec));
    return HandleFromValue<HMENU>(h);
}

std::vector<platform::MenuDestroyedListener>& Listeners() {
    static auto* v = new std::vector<platform::MenuDestroyedListener>;
    return *v;
}

// Tells the listeners about menus destroyed under the lock, once it is released.
void Notify(const std::vector<HMENU>& gone) {
    if (gone.empty()) {
        return;
    }
    // The list is copied so that the listeners run without the lock: they can call menu functions
    // or add another listener without disturbing this loop. The handles they get are already
    // stale.
    std::vector<platform::MenuDestroyedListener> listeners;
    {
        Guard g(TheTable().lock);
        listeners = Listeners();
    }
    for (HMENU h : gone) {
        for (auto l : listeners) {
            l(h);
        }
    }
}

// Erases a menu and then its sub-menus, adding each handle to gone, parents before children. A
// sub-menu handle that is already stale is skipped, so it is not reported a second time.
void DestroyRec(HMENU h, std::set<DWORD>& seen, std::vector<HMENU>& gone) {
    if (!seen.insert(HandleValue(h)).second) {
        return; // a menu listed twice (or within itself) goes once
    }
    MenuRec* m = FindRec(h);
    if (m == nullptr) {
        return;
    }
    // The sub-menu handles are copied out first, because erasing the record frees its items.
    std::vector<HMENU> subs;
    for (const Item& i : m->items) {
        if (i.sub != nullptr) {
            subs.push_back(i.sub);
        }
    }
    TheTable().menus.erase(HandleValue(h));
    gone.push_back(h);
    for (HMENU s : subs) {
        DestroyRec(s, seen, gone);
    }
}

// Call with the lock held, and pass gone to Notify once it is released.
void DestroyTree(HMENU h, std::vector<HMENU>& gone) {
    std::set<DWORD> seen;
    DestroyRec(h, seen, gone);
}

// Where an item lives: its menu and position. By command the search goes into sub-menus, depth-first.
struct Where {
    MenuRec* menu = nullptr;
    size_t pos = 0;
};

// Finds the first item with the command, in item order, entering each sub-menu as it is met. The
// seen set ends the search when menus contain each other, which ValidSub does not rule out beyond
// a direct self-reference.
bool FindByCommand(MenuRec* m, UINT cmd, Where& out, std::set<const MenuRec*>& seen) {
    if (!seen.insert(m).second) {
        return false;
    }
    for (size_t i = 0; i < m->items.size(); ++i) {
        const Item& it = m->items[i];
        if (it.sub != nullptr) {
            // The inside of a pop-up is searched before the pop-up item itself, so a command
            // within it wins over an equal id on the item that opens it.
            if (MenuRec* s = FindRec(it.sub); s != nullptr && FindByCommand(s, cmd, out, seen)) {
                return true;
            }
            if (it.id == cmd) {
                out = Where{m, i};
                return true;
            }
        } else if (it.id == cmd) {
            out = Where{m, i};
            return true;
        }
    }
    return false;
}

// Call with the lock held. A position counts in this menu alone, while a command may end in a
// sub-menu, so callers must change out.menu and not the menu they passed in. Each failure sets the
// last error.
bool Locate(HMENU h, UINT item, bool byPosition, Where& out) {
    MenuRec* m = FindOrFail(h);
    if (m == nullptr) {
        return false;
    }
    if (byPosition) {
        if (item >= m->items.size()) {
            SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
            return false;
        }
        out = Where{m, item};
        return true;
    }
    std::set<const MenuRec*> seen;
    if (!FindByCommand(m, item, out, seen)) {
        SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
        return false;
    }
    return true;
}

// The bits that may be stored in an item's type or state; others in a caller's MENUITEMINFO are
// dropped.
constexpr UINT kTypeBits = MFT_BITMAP | MFT_MENUBARBREAK | MFT_MENUBREAK | MFT_OWNERDRAW | MFT_RADIOCHECK |
                           MFT_SEPARATOR | MFT_RIGHTORDER | MFT_RIGHTJUSTIFY;
constexpr UINT kStateBits = MF_GRAYED | MF_DISABLED | MFS_CHECKED | MFS_HILITE | MFS_DEFAULT;

// An item from the classic flags of AppendMenu, InsertMenu and ModifyMenu.
Item FromFlags(UINT flags, UINT_PTR idNew, LPCTSTR newItem) {
    Item i;
    // The pop-up, bitmap and owner-draw bits are left out here because the branches below decide
    // which of them applies.
    i.type = flags & (MF_MENUBARBREAK | MF_MENUBREAK | MF_HELP | MF_USECHECKBITMAPS | MF_SEPARATOR);
    i.state = flags & kStateBits;
    if (flags & MF_POPUP) {
        i.sub = reinterpret_cast<HMENU>(idNew);
        // The id of a pop-up is the value of its sub-menu's handle, so a search by command can
        // name the item by that handle: sub-menu 0x00D00005 gives id 0x00D00005.
        i.id = static_cast<UINT>(idNew);
    } else {
        i.id = static_cast<UINT>(idNew);
    }
    // The kinds exclude each other in this order: separator, owner-draw, bitmap, text. newItem is
    // read as item data, as a bitmap handle or as a string accordingly, so the order decides how
    // the pointer is used. A separator loses its id and sub-menu.
    if (flags & MF_SEPARATOR) {
        i.id = 0;
        i.sub = nullptr;
    } else if (flags & MF_OWNERDRAW) {
        i.type |= MFT_OWNERDRAW;
        i.data = reinterpret_cast<ULONG_PTR>(newItem);
    } else if (flags & MF_BITMAP) {
        i.type |= MFT_BITMAP;
        i.bitmap = reinterpret_cast<HBITMAP>(const_cast<LPTSTR>(newItem));
    } else if (newItem != nullptr) {
        i.text = newItem;
    }
    return i;
}

// Accepts no sub-menu, or a live one other than the menu it goes into; otherwise it sets the last
// error. The lock must be held, or the sub-menu could go stale before it is stored.
bool ValidSub(HMENU sub, HMENU into) {
    if (sub == nullptr) {
        return true;
    }
    if (FindRec(sub) == nullptr || sub == into) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return false;
    }
    return true;
}

// The common end of AppendMenu, InsertMenu and InsertMenuItem. The sub-menu is checked before
// anything changes, so a failed call leaves the menu as it was.
BOOL InsertAt(HMENU hMenu, UINT position, bool byPosition, Item item) {
    auto& t = TheTable();
    Guard g(t.lock);
    MenuRec* m = FindOrFail(hMenu);
    if (m == nullptr || !ValidSub(item.sub, hMenu)) {
        return FALSE;
    }
    // A position past the end appends: 7 in a menu of 3 items becomes 3. The value -1 appends even
    // by command, where it would otherwise be searched for as an id.
    if (byPosition || position == static_cast<UINT>(-1)) {
        const size_t at = std::min<size_t>(position, m->items.size());
        m->items.insert(m->items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
        return TRUE;
    }
    Where w;
    std::set<const MenuRec*> seen;
    if (!FindByCommand(m, position, w, seen)) {
        SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
        return FALSE;
    }
    if (item.sub == hMenu) {
        return FALSE;
    }
    // By command the new item goes in front of the one found, in whichever sub-menu that one
    // lives.
    w.menu->items.insert(w.menu->items.begin() + static_cast<std::ptrdiff_t>(w.pos), std::move(item));
    return TRUE;
}

// Applies the MENUITEMINFO fields its mask names.
bool ApplyInfo(Item& i, const MENUITEMINFO& mii) {
    const UINT mask = mii.fMask;
    // MIIM_TYPE is applied first, as it resets both text and bitmap. The newer mask bits come
    // after it and win when a caller sets both forms.
    if (mask & MIIM_TYPE) {
        // The old form: type and its data in dwTypeData.
        i.type = mii.fType & kTypeBits;
        i.bitmap = nullptr;
        i.text.clear();
        if (i.type & MFT_BITMAP) {
            i.bitmap = reinterpret_cast<HBITMAP>(mii.dwTypeData);
        } else if ((i.type & (MFT_SEPARATOR | MFT_OWNERDRAW)) == 0 && mii.dwTypeData != nullptr) {
            i.text = mii.dwTypeData;
        }
    }
    // Changes the type alone; text and bitmap stay, unlike with MIIM_TYPE.
    if (mask & MIIM_FTYPE) {
        i.type = mii.fType & kTypeBits;
    }
    if (mask & MIIM_STRING) {
        i.text = mii.dwTypeData != nullptr ? std::u16string(mii.dwTypeData) : std::u16string();
    }
    if (mask & MIIM_BITMAP) {
        i.bitmap = mii.hbmpItem;
    }
    if (mask & MIIM_STATE) {
        i.state = mii.fState & kStateBits;
    }
    if (mask & MIIM_ID) {
        i.id = mii.wID;
    }
    if (mask & MIIM_SUBMENU) {
        i.sub = mii.hSubMenu;
    }
    if (mask & MIIM_CHECKMARKS) {
        i.checked = mii.hbmpChecked;
        i.unchecked = mii.hbmpUnchecked;
    }
    if (mask & MIIM_DATA) {
        i.data = mii.dwItemData;
    }
    return true;
}

// The least size accepted ends just before hbmpItem, so callers built with the shorter structure
// that lacks this last field still pass.
bool ValidInfo(LPCMENUITEMINFO mii) {
    if (mii == nullptr || mii->cbSize < offsetof(MENUITEMINFO, hbmpItem)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return true;
}

// Returns the characters copied, without the terminator, or the full length when there is no
// buffer.
int CopyText(const std::u16string& s, LPTSTR out, int cchMax) {
    if (out == nullptr) {
        return static_cast<int>(s.size());
    }
    if (cchMax <= 0) {
        return 0;
    }
    // One place is kept for the terminator: "Close" with cchMax 4 gives "Clo" and returns 3.
    const int n = std::min(static_cast<int>(s.size()), cchMax - 1);
    std::memcpy(out, s.data(), static_cast<size_t>(n) * sizeof(TCHAR));
    out[n] = 0;
    return n;
}

} // namespace

HMENU CreateMenu() {
    return NewMenu(false);
}

HMENU CreatePopupMenu() {
    return NewMenu(true);
}

// The inner block ends the lock before Notify calls the listeners. An item elsewhere that still
// names a destroyed menu keeps the stale handle; GetSubMenu answers null for it.
BOOL DestroyMenu(HMENU hMenu) {
    std::vector<HMENU> gone;
    {
        auto& t = TheTable();
        Guard g(t.lock);
        if (FindOrFail(hMenu) == nullptr) {
            return FALSE;
        }
        DestroyTree(hMenu, gone);
    }
    Notify(gone);
    return TRUE;
}

BOOL IsMenu(HMENU hMenu) {
    auto& t = TheTable();
    Guard g(t.lock);
    return FindRec(hMenu) != nullptr ? TRUE : FALSE;
}

BOOL AppendMenu(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCTSTR lpNewItem) {
    // Always by position, so the flags' MF_BYPOSITION bit makes no difference when appending.
    return InsertAt(hMenu, static_cast<UINT>(-1), true, FromFlags(uFlags, uIDNewItem, lpNewItem));
}

BOOL InsertMenu(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCTSTR lpNewItem) {
    return InsertAt(hMenu, uPosition, (uFlags & MF_BYPOSITION) != 0,
                    FromFlags(uFlags, uIDNewItem, lpNewItem));
}

namespace {

// Works under the lock and hands destroyed menus back in gone, so that ModifyMenu can notify after
// the guard has ended. The new sub-menu is checked before the item is touched.
BOOL ModifyItem(HMENU hMnu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCTSTR lpNewItem,
                std::vector<HMENU>& gone) {
    auto& t = TheTable();
    Guard g(t.lock);
    Where w;
    if (!Locate(hMnu, uPosition, (uFlags & MF_BYPOSITION) != 0, w)) {
        return FALSE;
    }
    Item next = FromFlags(uFlags, uIDNewItem, lpNewItem);
    if (!ValidSub(next.sub, hMnu)) {
        return FALSE;
    }
    Item& old = w.menu->items[w.pos];
    // Read before the item is overwritten; otherwise the old sub-menu could no longer be found and
    // destroyed.
    const HMENU oldSub = old.sub;
    // The item keeps what the classic flags cannot say.
    next.data = (next.type & MFT_OWNERDRAW) ? next.data : old.data;
    next.checked = old.checked;
    next.unchecked = old.unchecked;
    old = std::move(next);
    // A replaced sub-menu belonged to the item.
    if (oldSub != nullptr && oldSub != old.sub) {
        // Passing the same sub-menu again keeps it alive; just a different one, or none, ends the
        // old one.
        DestroyTree(oldSub, gone);
    }
    return TRUE;
}

} // namespace

BOOL ModifyMenu(HMENU hMnu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCTSTR lpNewItem) {
    std::vector<HMENU> gone;
    const BOOL r = ModifyItem(hMnu, uPosition, uFlags, uIDNewItem, lpNewItem, gone);
    // On failure gone is empty and nobody is called.
    Notify(gone);
    return r;
}

BOOL RemoveMenu(HMENU hMenu, UINT uPosition, UINT uFlags) {
    auto& t = TheTable();
    Guard g(t.lock);
    Where w;
    if (!Locate(hMenu, uPosition, (uFlags & MF_BYPOSITION) != 0, w)) {
        return FALSE;
    }
    // The sub-menu's record stays in the table, and destroying it falls to the caller from here
    // on.
    w.menu->items.erase(w.menu->items.begin() + static_cast<std::ptrdiff_t>(w.pos));
    return TRUE;
}

BOOL DeleteMenu(HMENU hMenu, UINT uPosition, UINT uFlags) {
    std::vector<HMENU> gone;
    {
        auto& t = TheTable();
        Guard g(t.lock);
        Where w;
        if (!Locate(hMenu, uPosition, (uFlags & MF_BYPOSITION) != 0, w)) {
            return FALSE;
        }
        // The handle is taken out before the erase, since the item that holds it goes away.
        const HMENU sub = w.menu->items[w.pos].sub;
        w.menu->items.erase(w.menu->items.begin() + static_cast<std::ptrdiff_t>(w.pos));
        if (sub != nullptr) {
            DestroyTree(sub, gone);
        }
    }
    Notify(gone);
    return TRUE;
}

HMENU GetSubMenu(HMENU hMenu, int nPos) {
    auto& t = TheTable();
    Guard g(t.lock);
    MenuRec* m = FindOrFail(hMenu);
    if (m == nullptr || nPos < 0 || static_cast<size_t>(nPos) >= m->items.size()) {
        return nullptr;
    }
    const HMENU sub = m->items[static_cast<size_t>(nPos)].sub;
    // A sub-menu destroyed on its own leaves its handle in the item, so it is looked up again. A
    // position out of range gives null without setting the last error.
    return FindRec(sub) != nullptr ? sub : nullptr;
}

int GetMenuItemCount(HMENU hMenu) {
    auto& t = TheTable();
    Guard g(t.lock);
    MenuRec* m = FindOrFail(hMenu);
    return m != nullptr ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU hMenu, int nPos) {
    auto& t = TheTable();
    Guard g(t.lock);
    MenuRec* m = FindOrFail(hMenu);
    if (m == nullptr || nPos < 0 || static_cast<size_t>(nPos) >= m->items.size()) {
        return static_cast<UINT>(-1);
    }
    const Item& i = m->items[static_cast<size_t>(nPos)];
    // A pop-up answers -1 even though its item does store an id. An ordinary item can have id 0,
    // as separators do, so 0 is no sign of failure.
    return i.sub != nullptr ? static_cast<UINT>(-1) : i.id;
}

int GetMenuString(HMENU hMenu, UINT uIDItem, LPTSTR lpString, int cchMax, UINT flags) {
    auto& t = TheTable();
    Guard g(t.lock);
    Where w;
    if (!Locate(hMenu, uIDItem, (flags & MF_BYPOSITION) != 0, w)) {
        // The buffer is emptied on failure, so a caller that ignores the result does not read old
        // contents.
        if (lpString != nullptr && cchMax > 0) {
            lpString[0] = 0;
        }
        return 0;
    }
    return CopyText(w.menu->items[w.pos].text, lpString, cchMax);
}

namespace {

// The item an item-info call names, lock held; null (the last error set) for a bad record or item.
Item* InfoTarget(HMENU hmenu, UINT item, BOOL byPosition, LPCMENUITEMINFO mii) {
    Where w;
    if (!ValidInfo(mii) || !Locate(hmenu, item, byPosition != FALSE, w)) {
        return nullptr;
    }
    return &w.menu->items[w.pos];
}

} // namespace

// Copies out just the fields the mask names and leaves the others alone. The target points into
// the table, so the guard has to last to the end of the function.
BOOL GetMenuItemInfo(HMENU hmenu, UINT item, BOOL fByPosition, LPMENUITEMINFO lpmii) {
    Guard g(TheTable().lock);
    const Item* target = InfoTarget(hmenu, item, fByPosition, lpmii);
    if (target == nullptr) {
        return FALSE;
    }
    const Item& i = *target;
    const UINT mask = lpmii->fMask;
    if (mask & (MIIM_TYPE | MIIM_FTYPE)) {
        lpmii->fType = i.type;
    }
    if (mask & MIIM_TYPE) {
        if (i.type & MFT_BITMAP) {
            // For a bitmap item the pointer field carries the handle itself, not a buffer; cch is
            // left as it was.
            lpmii->dwTypeData = reinterpret_cast<LPWSTR>(i.bitmap);
        } else if ((i.type & (MFT_SEPARATOR | MFT_OWNERDRAW)) == 0) {
            // cch is the buffer size going in and the text length coming out, so a caller must set
            // it again before reusing the record. A null dwTypeData asks for the length.
            lpmii->cch = static_cast<UINT>(CopyText(i.text, lpmii->dwTypeData, static_cast<int>(lpmii->cch)));
        }
    }
    if (mask & MIIM_STRING) {
        lpmii->cch = static_cast<UINT>(CopyText(i.text, lpmii->dwTypeData, static_cast<int>(lpmii->cch)));
    }
    if (mask & MIIM_BITMAP) {
        lpmii->hbmpItem = i.bitmap;
    }
    if (mask & MIIM_STATE) {
        lpmii->fState = i.state;
    }
    if (mask & MIIM_ID) {
        lpmii->wID = i.id;
    }
    if (mask & MIIM_SUBMENU) {
        lpmii->hSubMenu = i.sub;
    }
    if (mask & MIIM_CHECKMARKS) {
        lpmii->hbmpChecked = i.checked;
        lpmii->hbmpUnchecked = i.unchecked;
    }
    if (mask & MIIM_DATA) {
        lpmii->dwItemData = i.data;
    }
    return TRUE;
}

BOOL SetMenuItemInfo(HMENU hmenu, UINT item, BOOL fByPositon, LPCMENUITEMINFO lpmii) {
    Guard g(TheTable().lock);
    Item* target = InfoTarget(hmenu, item, fByPositon, lpmii);
    // The sub-menu is checked before any field is applied, so a refused call changes nothing. A
    // sub-menu replaced here is not destroyed, unlike in ModifyMenu.
    if (target == nullptr || ((lpmii->fMask & MIIM_SUBMENU) && !ValidSub(lpmii->hSubMenu, hmenu))) {
        return FALSE;
    }
    ApplyInfo(*target, *lpmii);
    return TRUE;
}

// Builds the item from a blank one, so fields outside the mask keep their defaults. InsertAt
// checks the sub-menu.
BOOL InsertMenuItem(HMENU hmenu, UINT item, BOOL fByPosition, LPCMENUITEMINFO lpmi) {
    if (!ValidInfo(lpmi)) {
        return FALSE;
    }
    Item i;
    ApplyInfo(i, *lpmi);
    return InsertAt(hmenu, item, fByPosition != FALSE, std::move(i));
}

DWORD CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck) {
    auto& t = TheTable();
    Guard g(t.lock);
    Where w;
    if (!Locate(hMenu, uIDCheckItem, (uCheck & MF_BYPOSITION) != 0, w)) {
        return static_cast<DWORD>(-1);
    }
    Item& i = w.menu->items[w.pos];
    const DWORD old = i.state & MF_CHECKED;
    // Unchecking works because MF_UNCHECKED is 0: the bit is cleared first and then set from
    // uCheck. The other state bits stay.
    i.state = (i.state & ~MF_CHECKED) | (uCheck & MF_CHECKED);
    return old;
}

// With range 10 to 12 and check 11, item 11 gets the radio mark while 10 and 12 lose their check.
BOOL CheckMenuRadioItem(HMENU hmenu, UINT first, UINT last, UINT check, UINT flags) {
    auto& t = TheTable();
    Guard g(t.lock);
    const bool byPos = (flags & MF_BYPOSITION) != 0;
    Where w;
    if (!Locate(hmenu, check, byPos, w)) {
        return FALSE;
    }
    // The range is applied in the menu where the checked item was found, which by command may be a
    // sub-menu of hmenu.
    MenuRec* m = w.menu;
    bool found = false;
    for (size_t p = 0; p < m->items.size(); ++p) {
        Item& i = m->items[p];
        const UINT key = byPos ? static_cast<UINT>(p) : i.id;
        // Pop-ups and separators inside the range are passed over. If check itself lies outside
        // the range, the others are still unchecked and the result is FALSE.
        if (key < first || key > last || i.sub != nullptr || i.Separator()) {
            continue;
        }
        if (p == w.pos) {
            i.state |= MFS_CHECKED;
            i.type |= MFT_RADIOCHECK;
            found = true;
        } else {
            i.state &= ~MFS_CHECKED;
        }
    }
    return found ? TRUE : FALSE;
}

BOOL EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable) {
    auto& t = TheTable();
    Guard g(t.lock);
    Where w;
    if (!Locate(hMenu, uIDEnableItem, (uEnable & MF_BYPOSITION) != 0, w)) {
        return -1;
    }
    Item& i = w.menu->items[w.pos];
    // Both bits are returned and replaced together, so enabling clears grayed and disabled alike.
    // A result of 0 means the item was enabled before, while -1 means it was not found.
    const UINT old = i.state & (MF_GRAYED | MF_DISABLED);
    i.state = (i.state & ~(MF_GRAYED | MF_DISABLED)) | (uEnable & (MF_GRAYED | MF_DISABLED));
    return static_cast<BOOL>(old);
}

UINT GetMenuState(HMENU hMenu, UINT uId, UINT uFlags) {
    auto& t = TheTable();
    Guard g(t.lock);
    Where w;
    if (!Locate(hMenu, uId, (uFlags & MF_BYPOSITION) != 0, w)) {
        return static_cast<UINT>(-1);
    }
    const Item& i = w.menu->items[w.pos];
    UINT r = i.type | i.state;
    if (i.sub != nullptr) {
        const MenuRec* s = FindRec(i.sub);
        const UINT n = s != nullptr ? static_cast<UINT>(std::min<size_t>(s->items.size(), 0xFF)) : 0;
        // The count takes the second byte, so type and state bits above the low byte are dropped
        // for a pop-up. A grayed pop-up with 3 items gives 0x0311; the count stops at 255.
        r = (r & 0xFF) | MF_POPUP | (n << 8);
    }
    return r;
}

BOOL SetMenuDefaultItem(HMENU hMenu, UINT uItem, UINT fByPos) {
    auto& t = TheTable();
    Guard g(t.lock);
    MenuRec* m = FindOrFail(hMenu);
    if (m == nullptr) {
        return FALSE;
    }
    // -1 clears the default; another item is looked up in this menu only.
    size_t pos = m->items.size();
    if (uItem != static_cast<UINT>(-1)) {
        for (size_t p = 0; p < m->items.size(); ++p) {
            if (fByPos ? p == uItem : m->items[p].id == uItem) {
                pos = p;
                break;
            }
        }
        // pos still at the end means no match; the old default is left in place. For -1 this check
        // is skipped, and the loop below then clears the flag everywhere.
        if (pos == m->items.size()) {
            SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
            return FALSE;
        }
    }
    for (size_t p = 0; p < m->items.size(); ++p) {
        Item& i = m->items[p];
        // Setting and clearing in one pass leaves at most one default item in the menu.
        i.state = p == pos ? (i.state | MFS_DEFAULT) : (i.state & ~MFS_DEFAULT);
    }
    return TRUE;
}

// Reports the first item marked as default, as a position or an id, and -1 when there is none.
UINT GetMenuDefaultItem(HMENU hMenu, UINT fByPos, UINT gmdiFlags) {
    auto& t = TheTable();
    Guard g(t.lock);
    MenuRec* m = FindOrFail(hMenu);
    if (m == nullptr) {
        return static_cast<UINT>(-1);
    }
    for (size_t p = 0; p < m->items.size(); ++p) {
        const Item& i = m->items[p];
        if ((i.state & MFS_DEFAULT) == 0) {
            continue;
        }
        // A disabled default ends the search with -1 unless the caller accepts it; no later item
        // is tried.
        if (i.Disabled() && (gmdiFlags & GMDI_USEDISABLED) == 0) {
            return static_cast<UINT>(-1);
        }
        if (i.sub != nullptr && (gmdiFlags & GMDI_GOINTOPOPUPS) != 0) {
            // The default inside the pop-up is preferred. By position, the result then counts in
            // that inner menu. When the inner menu has no default, the pop-up item itself is the
            // answer.
            const UINT inner = GetMenuDefaultItem(i.sub, fByPos, gmdiFlags);
            if (inner != static_cast<UINT>(-1)) {
                return inner;
            }
        }
        return fByPos ? static_cast<UINT>(p) : i.id;
    }
    return static_cast<UINT>(-1);
}

namespace platform::menu {

// Hands out a copy, so layout, painting and tracking can work without the lock while the menu
// changes. A stale menu empties the list and leaves the last error alone.
bool Snapshot(HMENU menu, std::vector<Item>& items) {
    auto& t = TheTable();
    Guard g(t.lock);
    MenuRec* m = FindRec(menu);
    if (m == nullptr) {
        items.clear();
        return false;
    }
    items = m->items;
    return true;
}

bool IsSystemMenu(HMENU menu) {
    auto& t = TheTable();
    Guard g(t.lock);
    MenuRec* m = FindRec(menu);
    return m != nullptr && m->system;
}

// Sets the highlight directly, without messages or repainting. A position of -1 or past the end,
// or a stale menu, is ignored.
void SetHilite(HMENU menu, int pos, bool on) {
    auto& t = TheTable();
    Guard g(t.lock);
    MenuRec* m = FindRec(menu);
    if (m != nullptr && pos >= 0 && static_cast<size_t>(pos) < m->items.size()) {
        UINT& s = m->items[static_cast<size_t>(pos)].state;
        s = on ? (s | MFS_HILITE) : (s & ~MFS_HILITE);
    }
}

// Returns the upper-case character after the first single ampersand, or 0. In "a&&b&c" the pair is
// skipped and the result is C. A lone ampersand at the end counts for nothing, as the loop stops
// one character early.
char16_t Mnemonic(const std::u16string& text) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&') {
            continue;
        }
        if (text[i + 1] == u'&') {
            ++i; // "&&" is a literal ampersand
            continue;
        }
        // An ampersand right before the tab has no character of the caption to mark.
        if (text[i + 1] == u'\t') {
            return 0;
        }
        return towupper(text[i + 1]);
    }
    return 0;
}

// The part before the first tab, ampersands included: "&New\tCtrl+N" gives "&New", and Accelerator
// gives "Ctrl+N".
std::u16string Caption(const std::u16string& text) {
    const size_t tab = text.find(u'\t');
    return tab == std::u16string::npos ? text : text.substr(0, tab);
}

std::u16string Accelerator(const std::u16string& text) {
    const size_t tab = text.find(u'\t');
    return tab == std::u16string::npos ? std::u16string() : text.substr(tab + 1);
}

// Builds a fresh menu that the caller owns; GetSystemMenu stores it per window. The SC_ commands
// serve as ids, and UpdateSystemMenu finds the items by them, so an item renumbered here would no
// longer follow the window's state.
HMENU MakeSystemMenu(bool mdiChild) {
    // In the language of the system's own texts, as the message boxes have theirs.
    const bool russian = PRIMARYLANGID(GetDefaultMessageLanguage()) != LANG_ENGLISH;
    // Any primary language other than English takes the Russian text.
    const auto text = [russian](const char16_t* ru, const char16_t* en) { return russian ? ru : en; };
    HMENU m = CreatePopupMenu();
    AppendMenu(m, MF_STRING, SC_RESTORE, text(u"&Восстановить", u"&Restore"));
    AppendMenu(m, MF_STRING, SC_MOVE, text(u"&Переместить", u"&Move"));
    AppendMenu(m, MF_STRING, SC_SIZE, text(u"&Размер", u"&Size"));
    AppendMenu(m, MF_STRING, SC_MINIMIZE, text(u"&Свернуть", u"Mi&nimize"));
    AppendMenu(m, MF_STRING, SC_MAXIMIZE, text(u"Р&азвернуть", u"Ma&ximize"));
    AppendMenu(m, MF_SEPARATOR, 0, nullptr);
    if (mdiChild) {
        // A document window closes with Ctrl+F4 and hands over to the next one with Ctrl+F6.
        AppendMenu(m, MF_STRING | MF_DEFAULT, SC_CLOSE, text(u"&Закрыть\tCtrl+F4", u"&Close\tCtrl+F4"));
        AppendMenu(m, MF_SEPARATOR, 0, nullptr);
        AppendMenu(m, MF_STRING, SC_NEXTWINDOW, text(u"С&ледующее\tCtrl+F6", u"Nex&t\tCtrl+F6"));
    } else {
        AppendMenu(m, MF_STRING | MF_DEFAULT, SC_CLOSE, text(u"&Закрыть\tAlt+F4", u"&Close\tAlt+F4"));
    }
    auto& t = TheTable();
    Guard g(t.lock);
    // The mark is set last, once the items are in; the handle is looked up again because
    // AppendMenu works by handle and the record is not held in between.
    if (MenuRec* r = FindRec(m)) {
        r->system = true;
    }
    return m;
}

} // namespace platform::menu

namespace platform {

// Listeners stay registered for good: there is no removal, ResetMenus keeps them, and one added
// twice is called twice.
void AddMenuDestroyedListener(MenuDestroyedListener listener) {
    if (listener != nullptr) {
        Guard g(TheTable().lock);
        Listeners().push_back(listener);
    }
}

void ResetMenus() {
    // Comes before the table lock is taken: GetSystemMenu locks the copies first and the table
    // second, and the opposite order here could deadlock with it.
    menu::ResetSystemMenus();
    auto& t = TheTable();
    Guard g(t.lock);
    t.menus.clear(); // handles go stale; the counter goes on, so none is reused
}

} // namespace platform
