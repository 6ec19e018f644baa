/*
 * Answers GetSystemMetrics from three sources in a set order: the overrides, then values worked
 * out from the monitors, then a fixed table, and 0 when none knows the index. The overrides are
 * the only state kept here, and a mutex guards them. Some screen entries ask GetSystemMetrics
 * again for a caption or frame size, so an override of such a size changes them too.
 */
#include "platform/win/sys/SystemMetrics.h"

#include <map>
#include <mutex>

#include "platform/win/sys/Monitors.h"

namespace {

struct Fixed {
    int index;
    int value;
};

// Searched from the top, so the order of rows does not matter as long as no index appears twice. A
// row for an index that ScreenMetric handles would never be reached.
constexpr Fixed kFixed[] = {
    {SM_CXVSCROLL, 17},
    {SM_CYHSCROLL, 17},
    {SM_CYCAPTION, 19},
    {SM_CXBORDER, 1},
    {SM_CYBORDER, 1},
    {SM_CXDLGFRAME, 3},
    {SM_CYDLGFRAME, 3},
    {SM_CYVTHUMB, 17},
    {SM_CXHTHUMB, 17},
    {SM_CXICON, 32},
    {SM_CYICON, 32},
    {SM_CXCURSOR, 32},
    {SM_CYCURSOR, 32},
    {SM_CYMENU, 19},
    {SM_CYKANJIWINDOW, 0},
    {SM_MOUSEPRESENT, 1},
    {SM_CYVSCROLL, 17},
    {SM_CXHSCROLL, 17},
    {SM_DEBUG, 0},
    {SM_SWAPBUTTON, 0},
    {SM_CXMIN, 112},
    {SM_CYMIN, 27},
    {SM_CXSIZE, 18},
    {SM_CYSIZE, 18},
    {SM_CXFRAME, 4},
    {SM_CYFRAME, 4},
    {SM_CXMINTRACK, 112},
    {SM_CYMINTRACK, 27},
    {SM_CXDOUBLECLK, 4},
    {SM_CYDOUBLECLK, 4},
    {SM_CXICONSPACING, 75},
    {SM_CYICONSPACING, 75},
    {SM_MENUDROPALIGNMENT, 0},
    {SM_DBCSENABLED, 0},
    {SM_CMOUSEBUTTONS, 3},
    {SM_CXEDGE, 2},
    {SM_CYEDGE, 2},
    {SM_CXMINSPACING, 160},
    {SM_CYMINSPACING, 24},
    {SM_CXSMICON, 16},
    {SM_CYSMICON, 16},
    {SM_CYSMCAPTION, 16},
    {SM_CXSMSIZE, 15},
    {SM_CYSMSIZE, 15},
    {SM_CXMENUSIZE, 18},
    {SM_CYMENUSIZE, 18},
    {SM_ARRANGE, 8},
    {SM_CXMINIMIZED, 160},
    {SM_CYMINIMIZED, 24},
    {SM_NETWORK, 3},
    {SM_CLEANBOOT, 0},
    {SM_CXDRAG, 4},
    {SM_CYDRAG, 4},
    {SM_SHOWSOUNDS, 0},
    {SM_CXMENUCHECK, 13},
    {SM_CYMENUCHECK, 13},
    {SM_SLOWMACHINE, 0},
    {SM_MIDEASTENABLED, 0},
    {SM_MOUSEWHEELPRESENT, 1},
    {SM_SAMEDISPLAYFORMAT, 1},
    {SM_IMMENABLED, 1},
    {SM_CXFOCUSBORDER, 1},
    {SM_CYFOCUSBORDER, 1},
    {SM_TABLETPC, 0},
    {SM_MEDIACENTER, 0},
    {SM_STARTER, 0},
    {SM_SERVERR2, 0},
    {SM_MOUSEHORIZONTALWHEELPRESENT, 0},
    {SM_CXPADDEDBORDER, 0},
    {SM_REMOTESESSION, 0},
};

std::mutex g_lock;
// Callers must hold g_lock. The map is allocated once and not freed, so it stays usable while
// other static objects are destroyed at exit.
std::map<int, int>& Overrides() {
    static auto* m = new std::map<int, int>;
    return *m;
}

// Entries that follow the screens.
bool ScreenMetric(int nIndex, int& value) {
    // Must run without g_lock held, because several cases call GetSystemMetrics, which takes it.
    // Value is written only when the result is true.
    switch (nIndex) {
    case SM_CXSCREEN: {
        const RECT r = platform::PrimaryMonitorRect();
        value = r.right - r.left;
        return true;
    }
    case SM_CYSCREEN: {
        const RECT r = platform::PrimaryMonitorRect();
        value = r.bottom - r.top;
        return true;
    }
    case SM_CXFULLSCREEN: {
        const RECT r = platform::PrimaryWorkArea();
        value = r.right - r.left;
        return true;
    }
    case SM_CYFULLSCREEN: {
        // The client height of a maximised window: the work area less its caption.
        const RECT r = platform::PrimaryWorkArea();
        // With a work area 1040 high and the default caption of 19 this gives 1021; with the
        // caption overridden to 30 it gives 1010.
        value = r.bottom - r.top - GetSystemMetrics(SM_CYCAPTION);
        return true;
    }
    case SM_CXMAXIMIZED: {
        const RECT r = platform::PrimaryWorkArea();
        // A maximised window's frame hangs over both edges: a work area 1920 wide gives 1920 + 2 *
        // 4 = 1928.
        value = r.right - r.left + 2 * GetSystemMetrics(SM_CXFRAME);
        return true;
    }
    case SM_CYMAXIMIZED: {
        const RECT r = platform::PrimaryWorkArea();
        value = r.bottom - r.top + 2 * GetSystemMetrics(SM_CYFRAME);
        return true;
    }
    case SM_CXMAXTRACK: {
        // Tracking is bounded by all monitors together, not the primary one: a virtual screen 3840
        // wide gives 3848.
        const RECT r = platform::VirtualScreenRect();
        value = r.right - r.left + 2 * GetSystemMetrics(SM_CXFRAME);
        return true;
    }
    case SM_CYMAXTRACK: {
        const RECT r = platform::VirtualScreenRect();
        value = r.bottom - r.top + 2 * GetSystemMetrics(SM_CYFRAME);
        return true;
    }
    case SM_XVIRTUALSCREEN:
        // An edge, not a size, so it can be negative when a monitor lies left of the primary one.
        value = platform::VirtualScreenRect().left;
        return true;
    case SM_YVIRTUALSCREEN:
        value = platform::VirtualScreenRect().top;
        return true;
    case SM_CXVIRTUALSCREEN: {
        const RECT r = platform::VirtualScreenRect();
        value = r.right - r.left;
        return true;
    }
    case SM_CYVIRTUALSCREEN: {
        const RECT r = platform::VirtualScreenRect();
        value = r.bottom - r.top;
        return true;
    }
    case SM_CMONITORS:
        value = platform::MonitorCount();
        return true;
    default:
        return false;
    }
}

} // namespace

int GetSystemMetrics(int nIndex) {
    {
        // The inner block releases the lock before ScreenMetric runs; std::mutex is not recursive,
        // so the nested GetSystemMetrics calls would otherwise lock it twice.
        std::lock_guard<std::mutex> g(g_lock);
        auto it = Overrides().find(nIndex);
        if (it != Overrides().end())
            return it->second;
    }
    int value = 0;
    if (ScreenMetric(nIndex, value))
        return value;
    for (const Fixed& f : kFixed)
        if (f.index == nIndex)
            return f.value;
    return 0;
}

namespace platform {

void SetSystemMetric(int nIndex, int value) {
    std::lock_guard<std::mutex> g(g_lock);
    // Any index is accepted, even one neither table knows, and a second call for it replaces the
    // first value.
    Overrides()[nIndex] = value;
}

void ResetSystemMetrics() {
    std::lock_guard<std::mutex> g(g_lock);
    Overrides().clear();
}

} // namespace platform
