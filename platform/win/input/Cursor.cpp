/*
 * Keeps one cursor handle and one display count for the whole process, and shows the handle on the
 * window surfaces while the count is 0 or more, or null below that.
 */
#include "platform/win/input/Cursor.h"

#include <atomic>

#include "platform/win/window/WindowSurfaceInternal.h"

namespace {

std::atomic<HCURSOR> g_cursor{nullptr};
std::atomic<int> g_showCount{0};

} // namespace

HCURSOR SetCursor(HCURSOR hCursor) {
    HCURSOR old = g_cursor.exchange(hCursor);
    // Setting the same shape again leaves the surfaces alone.
    if (old != hCursor) {
        platform::wnd::ShowCursorOnSurfaces(g_showCount.load() >= 0 ? hCursor : nullptr);
    }
    return old;
}

HCURSOR GetCursor() {
    return g_cursor.load();
}

int ShowCursor(BOOL bShow) {
    const int count = bShow ? ++g_showCount : --g_showCount;
    platform::wnd::ShowCursorOnSurfaces(count >= 0 ? g_cursor.load() : nullptr);
    return count;
}

namespace platform::wnd {

void ResetCursorState() {
    g_cursor = nullptr;
    g_showCount = 0;
}

} // namespace platform::wnd
