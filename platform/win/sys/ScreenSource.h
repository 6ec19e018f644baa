#pragma once
// The bridge from the monitor table to Qt's screens; kept apart so that only one file sees Qt.

#include <vector>

#include "platform/win/sys/Monitors.h"

namespace platform::screens {

// Qt's screens, the primary one first, when a desktop display is there and the caller is on the
// user-interface thread; false otherwise (no application, offscreen or minimal platform).
bool ReadQtScreens(std::vector<MonitorSpec>& out);
// Calls onChange on the user-interface thread whenever Qt's screens change. Idempotent.
void WatchQtScreens(void (*onChange)());

} // namespace platform::screens
