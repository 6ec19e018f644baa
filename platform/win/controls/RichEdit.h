#pragma once
// The "RichEdit20W" class: formatted text over a document the layer lays out (QTextDocument inside the
// layer). It edits like the multi-line edit (keys, mouse, clipboard, undo and redo, scroll bars), keeps
// character and paragraph formats, streams text and RTF in and out through EDITSTREAM callbacks, and
// tells its parent what its event mask asks for: EN_CHANGE/EN_UPDATE (WM_COMMAND) under
// ENM_CHANGE/ENM_UPDATE, EN_SELCHANGE, EN_MSGFILTER (a non-zero answer drops the message) and EN_LINK
// as WM_NOTIFY. Positions count a paragraph break as "\r\n", two characters, as the edit's do.

#include "platform/win/controls/ControlStyles.h"
#include "platform/win/controls/RichEditStyles.h"

namespace platform::controls {

LRESULT CALLBACK RichEditWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The limit a new rich edit has, and the one EM_EXLIMITTEXT with zero sets.
constexpr int kDefaultRichEditLimit = 32767;
constexpr int kRichEditLimitForZero = 65536;

} // namespace platform::controls
