/*
 * Reads Qt's screens into monitor specs and passes on Qt's screen signals through one stored
 * callback. Both entry points first ask HasDesktop, so they do nothing off the application's
 * thread or on a platform without a display.
 */
#include "platform/win/sys/ScreenSource.h"

#include <QGuiApplication>
#include <QScreen>
#include <QThread>

namespace platform::screens {

namespace {

RECT ToRect(const QRect& r) {
    // QRect::right() is left + width - 1, while a RECT's right edge lies outside: a 1280 wide
    // screen at 0 has right() 1279 but needs 1280.
    return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

bool HasDesktop() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread())
        return false;
    const QString name = QGuiApplication::platformName();
    return name != QLatin1String("offscreen") && name != QLatin1String("minimal");
}

// Also the mark that the signals are connected: set once, before any connection, so the handlers
// can call it unchecked.
void (*g_onChange)() = nullptr;

void WatchScreen(QScreen* screen) {
    QObject::connect(screen, &QScreen::geometryChanged, qApp, [] { g_onChange(); });
    QObject::connect(screen, &QScreen::availableGeometryChanged, qApp, [] { g_onChange(); });
}

} // namespace

bool ReadQtScreens(std::vector<MonitorSpec>& out) {
    if (!HasDesktop())
        return false;
    QScreen* primary = QGuiApplication::primaryScreen();
    const QList<QScreen*> all = QGuiApplication::screens();
    if (!primary || all.isEmpty())
        return false;
    out.clear();
    out.push_back(MonitorSpec{ToRect(primary->geometry()), ToRect(primary->availableGeometry())});
    for (QScreen* s : all)
        if (s != primary)
            out.push_back(MonitorSpec{ToRect(s->geometry()), ToRect(s->availableGeometry())});
    return true;
}

void WatchQtScreens(void (*onChange)()) {
    if (g_onChange || !HasDesktop())
        return;
    g_onChange = onChange;
    for (QScreen* s : QGuiApplication::screens())
        WatchScreen(s);
    QObject::connect(qApp, &QGuiApplication::screenAdded, qApp, [](QScreen* s) {
        // A new screen needs its own geometry connections, or later changes to it would go
        // unnoticed.
        WatchScreen(s);
        g_onChange();
    });
    QObject::connect(qApp, &QGuiApplication::screenRemoved, qApp, [] { g_onChange(); });
    QObject::connect(qApp, &QGuiApplication::primaryScreenChanged, qApp, [] { g_onChange(); });
}

} // namespace platform::screens
