/*
 * Holds the one main window handle of the process and makes it the default owner of the modeless
 * dialogs created here, which are centred and painted before their handle is returned.
 */
#include "pelmarlib/core/InfoWindow.h"

#include <atomic>

namespace {
std::atomic<HWND> s_mainWindow{nullptr};
}

HWND GetAppMainWindow() {
    // One read serves both the check and the result; a handle whose window is gone gives null.
    HWND h = s_mainWindow.load();
    return h != nullptr && IsWindow(h) ? h : nullptr;
}

void SetAppMainWindow(HWND hWnd) {
    s_mainWindow.store(hWnd);
}

void CenterWindowOver(HWND hWnd, HWND over) {
    RECT self{};
    if (!GetWindowRect(hWnd, &self)) {
        return;
    }
    RECT area = platform::PrimaryWorkArea();
    if (over != nullptr) {
        GetWindowRect(over, &area);
    }
    const int w = self.right - self.left;
    const int h = self.bottom - self.top;
    // An area from 0 to 1000 and a width of 400 give x = 300.
    const int x = area.left + (area.right - area.left - w) / 2;
    const int y = area.top + (area.bottom - area.top - h) / 2;
    SetWindowPos(hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

HWND ShowInfoWindow(int templateId, HWND parent, int textId, LPCWSTR pszText) {
    if (parent == nullptr) {
        parent = GetAppMainWindow();
    }
    HWND h = CreateDialogParam(nullptr, MAKEINTRESOURCE(templateId), parent, nullptr, 0);
    if (h == nullptr) {
        return nullptr;
    }
    if (textId != 0) {
        SetDlgItemText(h, textId, pszText);
    }
    CenterWindowOver(h, parent);
    ShowWindow(h, SW_SHOWNOACTIVATE);
    UpdateWindow(h);
    return h;
}
