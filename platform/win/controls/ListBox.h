#pragma once
// The "LISTBOX" class: single, multiple (LBS_MULTIPLESEL) and extended (LBS_EXTENDEDSEL) selection,
// sorted lists, item data, owner drawing with fixed or per-item heights (WM_MEASUREITEM when an item
// is added), scrolling, the keyboard and the LB_* messages. "ComboLBox" is the same procedure for a
// combo's list (LBS_COMBOBOX): its notifications go to the combo, its owner drawing to the combo's
// parent as ODT_COMBOBOX, and as a pop-up it never takes the focus.
// Styles, messages and notifications are in ListStyles.h.

#include "platform/win/controls/ListStyles.h"

namespace platform::controls {

LRESULT CALLBACK ListBoxWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The height of a line of text of the font, the default item height of lists and combos.
int TextLineHeight(HWND h, HFONT font);

} // namespace platform::controls
