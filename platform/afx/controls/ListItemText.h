#pragma once
// An item's text of a list box or a combo box's list, read by its length message and its text message.

#include "platform/afx/CWnd.h"

namespace afx_detail {

// Returns the length read, or -1 (rString empty) for an index out of range.
int ReadListItemText(HWND hWnd, UINT lenMsg, UINT textMsg, int nIndex, CString& rString);

} // namespace afx_detail
