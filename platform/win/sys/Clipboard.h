#pragma once
// The clipboard. The layer's store is the truth: data set here is kept here and, when the clipboard
// is closed, its text is handed to Qt's clipboard (the desktop's); text another program put on the
// desktop's clipboard is taken in when the clipboard is next opened. Both only happen on the
// user-interface thread of a Qt application; tests may switch the mirroring off.
// Text formats are converted into each other as Windows does: CF_UNICODETEXT, CF_TEXT (the ANSI code
// page) and CF_OEMTEXT (the OEM code page).

#include "platform/win/Handles.h"

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_BITMAP = 2;
constexpr UINT CF_OEMTEXT = 7;
constexpr UINT CF_DIB = 8;
constexpr UINT CF_UNICODETEXT = 13;
constexpr UINT CF_HDROP = 15;
constexpr UINT CF_LOCALE = 16;

// Fails (ERROR_ACCESS_DENIED) while another thread has the clipboard open.
BOOL OpenClipboard(HWND hWndNewOwner);
BOOL CloseClipboard();
// Frees every format; the window that opened the clipboard becomes its owner.
BOOL EmptyClipboard();
// The clipboard takes the block (a global memory block for the text formats) and frees it when the
// data is replaced or emptied. A null block (delayed rendering) is not supported and fails.
HANDLE SetClipboardData(UINT uFormat, HANDLE hMem);
// The clipboard's own block (do not free it), valid until the clipboard changes; text formats are
// made from another text format when needed. Needs the clipboard open.
HANDLE GetClipboardData(UINT uFormat);
BOOL IsClipboardFormatAvailable(UINT format);
int CountClipboardFormats();
// The formats in the order they were set (converted text formats after them); 0 after the last.
UINT EnumClipboardFormats(UINT format);
HWND GetClipboardOwner();
HWND GetOpenClipboardWindow();

namespace platform {

// Whether closing and opening the clipboard exchange text with Qt's clipboard (on by default).
void SetClipboardMirroring(bool on);
// Empties and closes the clipboard without touching Qt's (between tests).
void ResetClipboard();

} // namespace platform
