/*
 * Keeps one process-wide atomic flag, initially false, that both theme queries return and the two
 * platform setters write.
 */
#include "platform/win/sys/VisualStyles.h"

#include <atomic>

namespace {
std::atomic<bool> g_active{false};
}

BOOL IsThemeActive() {
    return g_active ? TRUE : FALSE;
}
BOOL IsAppThemed() {
    return g_active ? TRUE : FALSE;
}

namespace platform {

void SetVisualStylesActive(bool active) {
    g_active = active;
}
void ResetVisualStyles() {
    g_active = false;
}

} // namespace platform
