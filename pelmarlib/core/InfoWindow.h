#pragma once
// Small modeless information windows of the library (wait windows) and the main window they belong
// to.

#include "platform/win/WinApi.h"

// The application's main window, the owner of the library's information windows. The framework's
// application object sets it once its main window exists; null until then.
HWND GetAppMainWindow();
void SetAppMainWindow(HWND hWnd);

// Creates the library dialog templateId as a modeless window owned by parent (the main window when
// null), centres it over its owner (over the work area without one), shows it and paints it at once,
// so it is visible before the caller starts work that pumps no messages. With textId the control of
// that id shows pszText. Null when it cannot be made.
HWND ShowInfoWindow(int templateId, HWND parent = nullptr, int textId = 0, LPCWSTR pszText = nullptr);

// Centres the window over its owner's window rectangle, or over the primary work area without one.
void CenterWindowOver(HWND hWnd, HWND over);
