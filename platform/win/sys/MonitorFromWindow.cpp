#include "platform/win/sys/Monitors.h"

#include "platform/base/sys/LastError.h"
#include "platform/win/window/WindowPos.h"

// Apart from the monitor table, which needs no windows.
HMONITOR MonitorFromWindow(HWND hwnd, DWORD dwFlags) {
    RECT r{};
    if (!GetWindowRect(hwnd, &r)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return MonitorFromRect(&r, dwFlags);
}
