#pragma once
// The standard controls of the window system: "BUTTON", "STATIC", "EDIT", "LISTBOX", "COMBOBOX" and
// the others are registered as system classes the first time any class is looked up; their styles,
// messages and notifications are in ControlStyles.h and ListStyles.h, the caret they use in Caret.h.

#include "platform/win/controls/Caret.h"
#include "platform/win/controls/ControlStyles.h"
#include "platform/win/controls/ListStyles.h"
