#pragma once
// The Qt application under the window system. The layer owns it: it is made on the user-interface
// thread the first time a surface is needed (or when asked), once per process, and Qt's event loop
// is used only to wait and to deliver Qt's events, which become queued messages. Without a display
// (and with no platform named) the offscreen platform is used.

namespace platform {

// Makes the application when there is none (on the calling thread); true when one exists after.
bool EnsureGuiApplication();
bool HasGuiApplication();
// Runs just before the application is made (Qt WebEngine registers its URL schemes and sharing of
// GL contexts there); a preparer added after that never runs.
void AddGuiApplicationPreparer(void (*prepare)());

} // namespace platform

namespace platform::wnd {

// Whether the calling thread runs the Qt application's event loop.
bool IsQtThread();
// Processes Qt's events, waiting at most ms for one to arrive. Qt thread only.
void QtWaitForEvents(unsigned ms);
// Processes Qt's pending events without waiting (surface events become queued input). Qt thread only.
void QtProcessPending();
// Ends a QtWaitForEvents from any thread.
void QtWake();

} // namespace platform::wnd
