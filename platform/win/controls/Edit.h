#pragma once
// The "EDIT" class: single- and multi-line text fields. The control keeps its text and selection,
// lays the text out and hit-tests it with QTextLayout, takes typed and input-method text as WM_CHAR
// and editing keys as WM_KEYDOWN (a subclass that swallows either refuses the key), and tells its
// parent of changes with WM_COMMAND (EN_UPDATE before EN_CHANGE). One level of undo, as Windows
// has it: undoing twice redoes. Styles and messages are in ControlStyles.h.

#include "platform/win/controls/ControlStyles.h"

namespace platform::controls {

LRESULT CALLBACK EditWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The limit a new edit control has until EM_SETLIMITTEXT changes it.
constexpr int kDefaultEditLimit = 32767;

} // namespace platform::controls
