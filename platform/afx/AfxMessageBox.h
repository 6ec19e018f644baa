#pragma once
// The framework's message box: the layer's MessageBox over the active window (the main window when
// none is active), captioned with the application's name. The result is the ID* of the button pressed.

#include "platform/win/controls/MessageBox.h"

int AfxMessageBox(LPCTSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
// The text is string resource nIDPrompt; a missing string shows its number rather than an empty box.
int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = static_cast<UINT>(-1));

namespace afx_detail {
// The framework's own texts follow the layer's message language.
LPCTSTR FrameworkText(LPCTSTR russian, LPCTSTR english);
} // namespace afx_detail
