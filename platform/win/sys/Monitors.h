#pragma once
// Display monitors. The layer keeps its own table: on a desktop it follows Qt's screens (read on the
// user-interface thread when first asked and again whenever Qt reports a change); without a display
// (offscreen, tests) it is one fixed 1280x1024 screen with a task bar at the bottom. Tests may set
// any table and put the default back.

#include "platform/win/Handles.h"

constexpr DWORD MONITOR_DEFAULTTONULL = 0x00000000;
constexpr DWORD MONITOR_DEFAULTTOPRIMARY = 0x00000001;
constexpr DWORD MONITOR_DEFAULTTONEAREST = 0x00000002;
constexpr DWORD MONITORINFOF_PRIMARY = 0x00000001;
constexpr int CCHDEVICENAME = 32;

struct MONITORINFO {
    DWORD cbSize;
    RECT rcMonitor;
    RECT rcWork;
    DWORD dwFlags;
};
typedef MONITORINFO* LPMONITORINFO;

struct MONITORINFOEXW : MONITORINFO {
    WCHAR szDevice[CCHDEVICENAME];
};
typedef MONITORINFOEXW MONITORINFOEX;

typedef BOOL (*MONITORENUMPROC)(HMONITOR hMonitor, HDC hdc, LPRECT lprcMonitor, LPARAM dwData);

HMONITOR MonitorFromPoint(POINT pt, DWORD dwFlags);
// The monitor that the rectangle overlaps most.
HMONITOR MonitorFromRect(LPCRECT lprc, DWORD dwFlags);
// The monitor of the window's rectangle; null for a window that is not there.
HMONITOR MonitorFromWindow(HWND hwnd, DWORD dwFlags);
// cbSize chooses MONITORINFO or MONITORINFOEX; any other size fails.
BOOL GetMonitorInfo(HMONITOR hMonitor, LPMONITORINFO lpmi);
// The layer's device contexts never span monitors, so hdc only has to be a DC or null: the
// monitors (clipped to lprcClip when given) are enumerated in virtual-screen coordinates.
BOOL EnumDisplayMonitors(HDC hdc, LPCRECT lprcClip, MONITORENUMPROC lpfnEnum, LPARAM dwData);

namespace platform {

struct MonitorSpec {
    RECT rcMonitor;
    RECT rcWork;
};

// Replaces the table (the first entry is the primary monitor) and stops following Qt's screens.
// Every call gives new handles; the old ones become stale.
void SetMonitors(const MonitorSpec* monitors, int count);
// The default table again (Qt's screens on a desktop, else the fixed screen).
void ResetMonitors();

int MonitorCount();
RECT PrimaryMonitorRect();
RECT PrimaryWorkArea();
// The bounding rectangle of all monitors.
RECT VirtualScreenRect();

} // namespace platform
