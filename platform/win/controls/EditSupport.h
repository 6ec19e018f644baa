#pragma once
// What the edit and the rich edit share (layer-private): clipboard text, the dialog code they answer,
// case conversion of typed text and the style bits their messages switch.

#include <optional>
#include <string>
#include <string_view>

#include "platform/win/WinApi.h"

namespace platform::controls {

// Puts text on the clipboard as CF_UNICODETEXT, owned by owner.
bool PutClipboardText(HWND owner, std::u16string_view text);
// The clipboard's CF_UNICODETEXT up to its first null; nullopt when the clipboard cannot be opened.
std::optional<std::u16string> ClipboardText(HWND owner);

// WM_GETDLGCODE of a text field: multi-line ones want all keys but Escape, Tab, and Enter without
// ES_WANTRETURN.
LRESULT EditDlgCode(DWORD style, const MSG* msg);

// ES_UPPERCASE / ES_LOWERCASE applied to typed or pasted text.
void ConvertEditCase(DWORD style, std::u16string& text);

// What a typed character (WM_CHAR) asks of a text field. For Insert, text is what goes in: a line
// break as "\r\n" and a tab only in multi-line fields, ES_NUMBER and the case styles applied.
enum class EditChar { Ignore, SelectAll, Copy, Paste, Cut, Undo, Redo, Backspace, WordBackspace, Insert };
EditChar ClassifyEditChar(char16_t c, DWORD style, std::u16string& text);

// Sets or clears style bits of the window.
void SetStyleBits(HWND h, DWORD bits, bool on);

} // namespace platform::controls
