/*
 * Answers which monitor a point or rectangle belongs to, and what the monitors measure, from one
 * mutex-guarded table whose first entry is the primary. Queries first call EnsureTable, which puts
 * in the fixed screen if needed and replaces it with Qt's screens once they can be read; a Qt
 * change makes it read again. Only then do they take the lock, since EnsureTable takes it too.
 * SetMonitors pins a table that Qt cannot replace until ResetMonitors.
 */
#include "platform/win/sys/Monitors.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/win/sys/ScreenSource.h"

namespace {

struct Monitor {
    DWORD handle;
    RECT rcMonitor;
    RECT rcWork;
};

// Windows 7's task bar at 96 DPI is 40 pixels high.
constexpr RECT kFixedScreen{0, 0, 1280, 1024};
constexpr RECT kFixedWork{0, 0, 1280, 984};

// overridden marks a table from SetMonitors, which EnsureTable leaves alone even when it is empty.
// fromQt means Qt's screens are already in, so queries need not read them again.
struct Table {
    std::mutex lock;
    std::vector<Monitor> monitors;
    DWORD nextHandle = 0x00010001;
    bool overridden = false;
    bool fromQt = false;
};

Table& TheTable() {
    static Table* t = new Table; // never destroyed: queried from static destructors too
    return *t;
}

// nextHandle is not reset, so each refill makes the old handles stale: the fixed screen gets
// 0x00010001, and two Qt screens read after it get 0x00010002 and 0x00010003. The caller holds the
// lock.
void Fill(Table& t, const platform::MonitorSpec* specs, int count) {
    t.monitors.clear();
    for (int i = 0; i < count; ++i)
        t.monitors.push_back(Monitor{t.nextHandle++, specs[i].rcMonitor, specs[i].rcWork});
}

void FillFixed(Table& t) {
    const platform::MonitorSpec fixed{kFixedScreen, kFixedWork};
    Fill(t, &fixed, 1);
}

void OnQtScreensChanged();

// Called with the lock not held: Qt is read outside it.
void EnsureTable() {
    Table& t = TheTable();
    {
        std::lock_guard<std::mutex> g(t.lock);
        if (t.monitors.empty() && !t.overridden)
            FillFixed(t);
        if (t.overridden || t.fromQt)
            return;
    }
    // A failed read, for instance on another thread, keeps the present table and leaves fromQt
    // false, so a later query tries again.
    std::vector<platform::MonitorSpec> specs;
    if (!platform::screens::ReadQtScreens(specs))
        return;
    {
        std::lock_guard<std::mutex> g(t.lock);
        // Checked again because SetMonitors may have run while Qt was read without the lock.
        if (t.overridden)
            return;
        Fill(t, specs.data(), static_cast<int>(specs.size()));
        t.fromQt = true;
    }
    platform::screens::WatchQtScreens(&OnQtScreensChanged);
}

void OnQtScreensChanged() {
    {
        std::lock_guard<std::mutex> g(TheTable().lock);
        // Makes EnsureTable read Qt again; without this it would return early. The old monitors
        // stay in place until the new ones are read, and an overridden table is kept.
        TheTable().fromQt = false;
    }
    EnsureTable();
}

LONG Overlap(LONG a0, LONG a1, LONG b0, LONG b1) {
    // The shared length of two half-open spans: 100..300 and 0..200 share 200 - 100 = 100.
    // Disjoint spans give a negative difference, raised to 0.
    return std::max<LONG>(0, std::min(a1, b1) - std::max(a0, b0));
}

LONG Distance(LONG v, LONG lo, LONG hi) {
    // hi itself lies outside, so of two adjoining monitors only one claims the shared edge: for
    // 0..1280, 1279 gives 0 and 1280 gives 1.
    return v < lo ? lo - v : (v >= hi ? v - hi + 1 : 0);
}

// The monitor chosen by the flags when nothing matched.
HMONITOR Fallback(const Table& t, DWORD dwFlags, const RECT& r) {
    if (t.monitors.empty() || dwFlags == MONITOR_DEFAULTTONULL)
        return nullptr;
    // Any flag other than the null and nearest ones means the primary monitor.
    if (dwFlags != MONITOR_DEFAULTTONEAREST)
        return HandleFromValue<HMONITOR>(t.monitors.front().handle);
    const Monitor* best = nullptr;
    long long bestDistance = 0;
    for (const Monitor& m : t.monitors) {
        // Distance between the rectangle and the monitor along each axis (0 where they overlap).
        const long long dx =
            std::max<LONG>(0, std::max(m.rcMonitor.left - r.right, r.left - m.rcMonitor.right));
        const long long dy =
            std::max<LONG>(0, std::max(m.rcMonitor.top - r.bottom, r.top - m.rcMonitor.bottom));
        // Squared distance is enough for comparing. A rectangle with left 1300, level with a
        // monitor ending at 1280, has dx 20, dy 0 and d 400. The strict comparison below lets the
        // earlier monitor win a tie.
        const long long d = dx * dx + dy * dy;
        if (!best || d < bestDistance) {
            best = &m;
            bestDistance = d;
        }
    }
    return HandleFromValue<HMONITOR>(best->handle);
}

const Monitor* Find(const Table& t, HMONITOR h) {
    for (const Monitor& m : t.monitors)
        if (m.handle == HandleValue(h))
            return &m;
    return nullptr;
}

} // namespace

HMONITOR MonitorFromPoint(POINT pt, DWORD dwFlags) {
    EnsureTable();
    Table& t = TheTable();
    std::lock_guard<std::mutex> g(t.lock);
    for (const Monitor& m : t.monitors)
        if (Distance(pt.x, m.rcMonitor.left, m.rcMonitor.right) == 0 &&
            Distance(pt.y, m.rcMonitor.top, m.rcMonitor.bottom) == 0)
            return HandleFromValue<HMONITOR>(m.handle);
    // The point becomes a 1x1 rectangle so that Fallback can measure it.
    return Fallback(t, dwFlags, RECT{pt.x, pt.y, pt.x + 1, pt.y + 1});
}

HMONITOR MonitorFromRect(LPCRECT lprc, DWORD dwFlags) {
    if (!lprc)
        return nullptr;
    EnsureTable();
    Table& t = TheTable();
    std::lock_guard<std::mutex> g(t.lock);
    const RECT r = *lprc;
    const Monitor* best = nullptr;
    long long bestArea = 0;
    for (const Monitor& m : t.monitors) {
        const long long area =
            static_cast<long long>(Overlap(r.left, r.right, m.rcMonitor.left, m.rcMonitor.right)) *
            Overlap(r.top, r.bottom, m.rcMonitor.top, m.rcMonitor.bottom);
        // On equal areas the earlier monitor stays, so a window split evenly between the primary
        // and another belongs to the primary.
        if (area > bestArea) {
            best = &m;
            bestArea = area;
        }
    }
    if (best)
        return HandleFromValue<HMONITOR>(best->handle);
    // An empty rectangle still belongs to the monitor its corner is on.
    if (r.right <= r.left || r.bottom <= r.top) {
        for (const Monitor& m : t.monitors)
            if (Distance(r.left, m.rcMonitor.left, m.rcMonitor.right) == 0 &&
                Distance(r.top, m.rcMonitor.top, m.rcMonitor.bottom) == 0)
                return HandleFromValue<HMONITOR>(m.handle);
    }
    return Fallback(t, dwFlags, r);
}

BOOL GetMonitorInfo(HMONITOR hMonitor, LPMONITORINFO lpmi) {
    if (!lpmi || (lpmi->cbSize != sizeof(MONITORINFO) && lpmi->cbSize != sizeof(MONITORINFOEX)))
        return FALSE;
    EnsureTable();
    Table& t = TheTable();
    std::lock_guard<std::mutex> g(t.lock);
    const Monitor* m = Find(t, hMonitor);
    if (!m)
        return FALSE;
    lpmi->rcMonitor = m->rcMonitor;
    lpmi->rcWork = m->rcWork;
    // m points into the table itself, so its address tells the primary and, below, its position
    // gives the display number; both need the lock held.
    lpmi->dwFlags = m == &t.monitors.front() ? MONITORINFOF_PRIMARY : 0;
    if (lpmi->cbSize == sizeof(MONITORINFOEX)) {
        // "\\.\DISPLAY1", "\\.\DISPLAY2", ... as Windows names them.
        auto* ex = static_cast<MONITORINFOEX*>(lpmi);
        const std::u16string name = u"\\\\.\\DISPLAY" + [](size_t n) {
            std::u16string digits;
            do {
                // Digits come lowest first and go in at the front: 12 puts in '2', then '1' before
                // it.
                digits.insert(digits.begin(), static_cast<char16_t>(u'0' + n % 10));
                n /= 10;
            } while (n);
            return digits;
        }(static_cast<size_t>(m - t.monitors.data()) + 1);
        // Zeroing first ends the name. The prefix has 11 characters and a 64-bit number at most 20
        // digits, so 31 plus the terminator fit the 32.
        std::memset(ex->szDevice, 0, sizeof(ex->szDevice));
        std::copy(name.begin(), name.end(), ex->szDevice);
    }
    return TRUE;
}

BOOL EnumDisplayMonitors(HDC hdc, LPCRECT lprcClip, MONITORENUMPROC lpfnEnum, LPARAM dwData) {
    if (!lpfnEnum)
        return FALSE;
    EnsureTable();
    std::vector<Monitor> copy;
    {
        std::lock_guard<std::mutex> g(TheTable().lock);
        copy = TheTable().monitors;
    }
    // The callback runs without the lock: it may ask about monitors itself.
    for (const Monitor& m : copy) {
        // A fresh copy for each call, so the callback may change it freely. A monitor that only
        // touches the clip's edge comes out empty and is skipped.
        RECT r = m.rcMonitor;
        if (lprcClip) {
            r.left = std::max(r.left, lprcClip->left);
            r.top = std::max(r.top, lprcClip->top);
            r.right = std::min(r.right, lprcClip->right);
            r.bottom = std::min(r.bottom, lprcClip->bottom);
            if (r.right <= r.left || r.bottom <= r.top)
                continue;
        }
        if (!lpfnEnum(HandleFromValue<HMONITOR>(m.handle), hdc, &r, dwData))
            return TRUE;
    }
    return TRUE;
}

namespace platform {

void SetMonitors(const MonitorSpec* monitors, int count) {
    Table& t = TheTable();
    std::lock_guard<std::mutex> g(t.lock);
    // A null array or a count of 0 or less leaves no monitors; as the table is then overridden,
    // EnsureTable does not fill it, and the queries return null handles or empty rectangles.
    Fill(t, monitors, monitors ? std::max(count, 0) : 0);
    t.overridden = true;
    t.fromQt = false;
}

void ResetMonitors() {
    Table& t = TheTable();
    std::lock_guard<std::mutex> g(t.lock);
    FillFixed(t);
    t.overridden = false;
    // With both flags cleared, the next query tries Qt's screens again.
    t.fromQt = false;
}

int MonitorCount() {
    EnsureTable();
    std::lock_guard<std::mutex> g(TheTable().lock);
    return static_cast<int>(TheTable().monitors.size());
}

RECT PrimaryMonitorRect() {
    EnsureTable();
    std::lock_guard<std::mutex> g(TheTable().lock);
    return TheTable().monitors.empty() ? RECT{0, 0, 0, 0} : TheTable().monitors.front().rcMonitor;
}

RECT PrimaryWorkArea() {
    EnsureTable();
    std::lock_guard<std::mutex> g(TheTable().lock);
    return TheTable().monitors.empty() ? RECT{0, 0, 0, 0} : TheTable().monitors.front().rcWork;
}

RECT VirtualScreenRect() {
    EnsureTable();
    std::lock_guard<std::mutex> g(TheTable().lock);
    const std::vector<Monitor>& all = TheTable().monitors;
    if (all.empty())
        return RECT{0, 0, 0, 0};
    // Starts from a real monitor, not from zeros, so that a layout away from the origin is not
    // stretched to it. With 0..1280 and a second monitor at -1024..0, the result spans
    // -1024..1280.
    RECT r = all.front().rcMonitor;
    for (const Monitor& m : all) {
        r.left = std::min(r.left, m.rcMonitor.left);
        r.top = std::min(r.top, m.rcMonitor.top);
        r.right = std::max(r.right, m.rcMonitor.right);
        r.bottom = std::max(r.bottom, m.rcMonitor.bottom);
    }
    return r;
}

} // namespace platform
