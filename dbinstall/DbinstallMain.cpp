// The set-up tool's entry point.

#include <cstdio>
#include <cstdlib>

#include "dbinstall/DbinstallApp.h"
#include "platform/win/msg/EventLoop.h"

namespace {

bool Set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != 0;
}

} // namespace

int main() {
    // Without a display the dialog would wait for a person nobody can see.
    if (!Set("DISPLAY") && !Set("WAYLAND_DISPLAY") && !Set("QT_QPA_PLATFORM")) {
        std::fputs(
            "dbinstall: no display to show the set-up dialog on (DISPLAY and WAYLAND_DISPLAY are not set)\n",
            stderr);
        return 1;
    }
    platform::EnsureGuiApplication();
    CDbinstallApp app;
    if (!app.InitApplication() || !app.InitInstance()) {
        return app.ExitInstance();
    }
    return app.Run();
}
