/*
 * Runs the tables' own resets one after another with no lock over the whole, so another thread can
 * meanwhile see some tables reset and others not.
 */
#include "platform/win/sys/SystemTables.h"

#include "platform/win/sys/Clipboard.h"
#include "platform/win/sys/Monitors.h"
#include "platform/win/sys/SystemColors.h"
#include "platform/win/sys/SystemMetrics.h"
#include "platform/win/sys/SystemParameters.h"
#include "platform/win/sys/Version.h"
#include "platform/win/sys/VisualStyles.h"

namespace platform {

void ResetSystemTables() {
    ResetSystemColors();
    ResetSystemMetrics();
    ResetSystemParameters();
    ResetVersion();
    ResetVisualStyles();
    ResetMonitors();
    ResetClipboard();
}

} // namespace platform
