#pragma once
// The mouse cursor's shape. The default procedure sets the class cursor on WM_SETCURSOR in the client
// area; the Qt surfaces show it.

#include "platform/win/Handles.h"

HCURSOR SetCursor(HCURSOR hCursor);
HCURSOR GetCursor();
// The display count: the cursor shows while it is 0 or more.
int ShowCursor(BOOL bShow);
