/*
 * Makes the process's one Qt application and lets the message code wait for, drain and interrupt
 * Qt's events. Preparers have to be added before EnsureGuiApplication constructs the application,
 * as they run once, just ahead of the constructor. The event dispatcher is cached in an atomic
 * pointer so that QtWake can reach it from other threads.
 */
#include "platform/win/msg/EventLoop.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <cstdlib>
#include <vector>

namespace {

std::atomic<QAbstractEventDispatcher*> g_dispatcher{nullptr};

// A static inside the function is built on first use, so preparers can be added during static
// initialisation whatever the order of the source files.
std::vector<void (*)()>& Preparers() {
    static std::vector<void (*)()> preparers;
    return preparers;
}

} // namespace

namespace platform {

bool HasGuiApplication() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

void AddGuiApplicationPreparer(void (*prepare)()) {
    Preparers().push_back(prepare);
}

bool EnsureGuiApplication() {
    if (QCoreApplication::instance() != nullptr) {
        if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
            app->setQuitOnLastWindowClosed(false); // made elsewhere (the fonts): windows still never quit it
            return true;
        }
        // Qt allows one application object per process, so one without widget support cannot be
        // replaced here.
        return false;
    }
    // A process without a display still gets windows: they live offscreen.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr && std::getenv("DISPLAY") == nullptr &&
        std::getenv("WAYLAND_DISPLAY") == nullptr) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    // QApplication keeps references to argc and argv, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "pelmar";
    static char* argv[] = {name, nullptr};
    for (void (*prepare)() : Preparers()) {
        prepare();
    }
    auto* app = new QApplication(argc, argv); // lives as long as the process
    app->setQuitOnLastWindowClosed(false);
    g_dispatcher = QAbstractEventDispatcher::instance(app->thread());
    return true;
}

} // namespace platform

namespace platform::wnd {

bool IsQtThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

void QtWaitForEvents(unsigned ms) {
    if (g_dispatcher.load() == nullptr) {
        g_dispatcher = QAbstractEventDispatcher::instance();
    }
    // WaitForMoreEvents blocks until some event arrives; the timer's own timeout is the event that
    // ends the wait after ms.
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(static_cast<int>(ms));
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
}

void QtProcessPending() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void QtWake() {
    QAbstractEventDispatcher* d = g_dispatcher.load();
    if (d == nullptr) {
        if (QCoreApplication* app = QCoreApplication::instance()) {
            d = QAbstractEventDispatcher::instance(app->thread());
            g_dispatcher = d;
        }
    }
    // wakeUp may be called from any thread; with no application yet there is no wait to end.
    if (d != nullptr) {
        d->wakeUp();
    }
}

} // namespace platform::wnd
