#pragma once
// Scripting the menu loop in tests. When a menu loop (TrackPopupMenu, a tracked menu bar, the system
// menu) becomes idle in test mode it runs the next script of kind kModalPopupMenu (ModalScript.h)
// with a MenuLoopDetails record in the context's details. A responder that returns a command id
// chooses that item the way a person would: the pop-ups on the way open (their owners get
// WM_INITMENUPOPUP) and the item must be enabled then, else the test fails. A responder may instead
// give input (keys, clicks) and return 0; the loop handles it, and once it is idle again with
// nothing chosen the menu is dismissed. With no script the test fails and the menu is dismissed.

#include <initializer_list>
#include <string>

#include "platform/win/test/ModalScript.h"

namespace platform::test {

struct MenuLoopDetails {
    HMENU menu = nullptr; // the tracked pop-up, or the menu bar
    HWND owner = nullptr; // the window that gets the menu's messages
    HWND popup = nullptr; // the open pop-up window (class "#32768"), when one is open
    bool menuBar = false; // the loop tracks a menu bar
};

// The details of a menu loop's context (null for another kind of loop).
const MenuLoopDetails* MenuDetails(const ModalContext& context);

// Responders.
ModalResponder ChooseMenuCommand(UINT id);
// The item whose caption, without "&" and the accelerator text after a tab, equals `caption`
// (searched in the menu and its sub-menus); a caption the menu lacks fails the test.
ModalResponder ChooseMenuItemByText(std::u16string caption);
// Presses the keys in order (letters and digits type their lower-case character).
ModalResponder PressMenuKeys(std::initializer_list<int> keys);
// Closes the menu with nothing chosen.
ModalResponder DismissMenu();

// The command of the first item with that caption in the menu or its sub-menus; 0 when none.
UINT FindMenuCommand(HMENU menu, const std::u16string& caption);

} // namespace platform::test
