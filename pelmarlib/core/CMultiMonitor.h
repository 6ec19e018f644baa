#pragma once
// The display monitors in the platform's order, read once and kept until enumerated again.

#include <vector>

#include "platform/win/WinApi.h"

class CMultiMonitor {
public:
    struct MONITOR {
        HMONITOR hMonitor;
        HDC hDC;   // null: monitors are enumerated without a device context
        RECT rect; // virtual-screen coordinates
    };

    CMultiMonitor() = default;

    // Forgets the records and reads the monitors again.
    void EnumDisplayMonitors();
    int GetDisplayCount();
    // FALSE (rect unchanged) for an index outside 0 .. count - 1.
    BOOL GetDisplayRect(int nIndex, RECT& rect);

private:
    std::vector<MONITOR> m_monitors;
};
