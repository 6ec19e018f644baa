#pragma once
// Menus opened from a list or its header take the library's menu look: after the default
// WM_INITMENUPOPUP the popup gets the window's look; measure and draw requests and menu characters of
// owner-drawn menus go to the renderer first.

#include "platform/afx/CWnd.h"

// TRUE when the message was a menu-look message; pResult then holds the answer.
BOOL ListMenuLookMessage(CWnd* pWnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
