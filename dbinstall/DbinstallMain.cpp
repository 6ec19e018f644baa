// The set-up tool's entry point.

#include "dbinstall/DbinstallApp.h"
#include "platform/win/msg/EventLoop.h"

int main() {
    platform::EnsureGuiApplication();
    CDbinstallApp app;
    if (!app.InitApplication() || !app.InitInstance()) {
        return app.ExitInstance();
    }
    return app.Run();
}
