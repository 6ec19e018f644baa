#pragma once
// Layer-private: the menu records and what the menu bar, the pop-up windows and the menu loop read of
// them. One lock guards the table; it is never held while a window procedure runs, so readers take
// copies of the items.

#include <string>
#include <vector>

#include "platform/win/menu/Menu.h"

namespace platform::menu {

struct Item {
    UINT type = MFT_STRING; // MFT_* bits
    UINT state = 0;         // MFS_* bits
    UINT id = 0;            // a pop-up item's id is its sub-menu's handle value
    HMENU sub = nullptr;
    ULONG_PTR data = 0;
    std::u16string text;
    HBITMAP bitmap = nullptr;
    HBITMAP checked = nullptr;
    HBITMAP unchecked = nullptr;

    bool Separator() const { return (type & MFT_SEPARATOR) != 0; }
    bool OwnerDraw() const { return (type & MFT_OWNERDRAW) != 0; }
    bool Disabled() const { return (state & MFS_GRAYED) != 0; }
    bool Grayed() const { return (state & MF_GRAYED) != 0; }
    // Can be chosen: not a separator, not disabled.
    bool Choosable() const { return !Separator() && !Disabled(); }
};

// A copy of the menu's items; false for a stale handle.
bool Snapshot(HMENU menu, std::vector<Item>& items);
// Whether the menu is a window's system menu.
bool IsSystemMenu(HMENU menu);
// Sets or clears MFS_HILITE of the item at a position (the menu loop's selection).
void SetHilite(HMENU menu, int pos, bool on);

// The mnemonic of a text (the character after the first single "&"), upper-cased; 0 for none.
char16_t Mnemonic(const std::u16string& text);
// The text before the first tab and the accelerator text after it.
std::u16string Caption(const std::u16string& text);
std::u16string Accelerator(const std::u16string& text);

// The system menu a window's copy starts from (a document window's, with Ctrl+F4 and Ctrl+F6, for
// an MDI child).
HMENU MakeSystemMenu(bool mdiChild);
// Greys the system menu's commands that do not apply to the window's state (a maximised window
// cannot be moved, sized or maximised), as the menu's own window stands, whoever shows the menu.
void UpdateSystemMenuOf(HMENU menu);
// Destroys the window's menus (its bar and its system-menu copy) when the window goes away.
void WindowDestroyed(HWND hwnd);
// Forgets every window's system-menu copy (test reset).
void ResetSystemMenus();

} // namespace platform::menu
