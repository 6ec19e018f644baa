/*
 * Collects the monitors through a callback that receives the target vector in its LPARAM, and
 * answers later queries from that list.
 */
#include "pelmarlib/core/CMultiMonitor.h"

namespace {

BOOL AddMonitor(HMONITOR hMonitor, HDC hdc, LPRECT rect, LPARAM data) {
    reinterpret_cast<std::vector<CMultiMonitor::MONITOR>*>(data)->push_back({hMonitor, hdc, *rect});
    return TRUE;
}

} // namespace

void CMultiMonitor::EnumDisplayMonitors() {
    m_monitors.clear();
    ::EnumDisplayMonitors(nullptr, nullptr, &AddMonitor, reinterpret_cast<LPARAM>(&m_monitors));
}

int CMultiMonitor::GetDisplayCount() {
    // Fills the list on first use; later display changes show only after EnumDisplayMonitors is
    // called again.
    if (m_monitors.empty()) {
        EnumDisplayMonitors();
    }
    return static_cast<int>(m_monitors.size());
}

BOOL CMultiMonitor::GetDisplayRect(int nIndex, RECT& rect) {
    // GetDisplayCount also loads the list, so the indexing below needs no earlier enumeration.
    if (nIndex < 0 || nIndex >= GetDisplayCount()) {
        return FALSE;
    }
    rect = m_monitors[static_cast<size_t>(nIndex)].rect;
    return TRUE;
}
