#pragma once
// The "COMBOBOX" class: simple (an edit over a list that is always shown), drop-down (an edit and a
// drop-down list) and drop-down list (a selection field and a drop-down list) combos, sorted, with
// item data and owner drawing. The edit is an "EDIT" child; the drop-down list is a "ComboLBox"
// pop-up that has the mouse captured while it is open and never takes the focus from the combo, so
// the keys keep going to the combo (or its edit). A choice closes it with CBN_SELCHANGE (when the
// selection changed), CBN_SELENDOK and CBN_CLOSEUP; Escape, a press outside it or the loss of the
// focus with CBN_SELENDCANCEL and CBN_CLOSEUP. Messages and notifications are in ListStyles.h.

#include "platform/win/controls/ListStyles.h"

namespace platform::controls {

LRESULT CALLBACK ComboBoxWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

} // namespace platform::controls
