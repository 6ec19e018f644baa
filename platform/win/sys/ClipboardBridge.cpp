/*
 * Moves text between the layer's clipboard and Qt's and notes when others change Qt's. Each
 * exchange goes through Clipboard(), which gives null off the application's thread and connects
 * the change signal on its first success. That handler sets g_changed unless g_writing marks a
 * write made here; TakeQtChanged reads and clears it.
 */
#include "platform/win/sys/ClipboardBridge.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QThread>

namespace platform::clipboard {

namespace {

bool g_connected = false;
bool g_changed = false;
bool g_writing = false;

QClipboard* Clipboard() {
    if (!QtAvailable())
        return nullptr;
    QClipboard* c = QGuiApplication::clipboard();
    if (c && !g_connected) {
        QObject::connect(c, &QClipboard::dataChanged, c, [] {
            if (!g_writing)
                g_changed = true;
        });
        g_connected = true;
    }
    return c;
}

} // namespace

bool QtAvailable() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

QtChange TakeQtChanged() {
    // Must be read before Clipboard(), which sets g_connected; an earlier ReadQtText or
    // WriteQtText that reached Qt has also used up the first look.
    const bool first = !g_connected;
    if (!Clipboard())
        return QtChange::None;
    const bool changed = g_changed;
    g_changed = false;
    return first ? QtChange::FirstLook : (changed ? QtChange::Changed : QtChange::None);
}

bool ReadQtText(std::u16string& text) {
    QClipboard* c = Clipboard();
    const QMimeData* data = c ? c->mimeData() : nullptr;
    if (!data || !data->hasText())
        return false;
    const QString s = data->text();
    // s.size() counts UTF-16 units, so surrogate pairs and embedded zeros come through whole.
    text.assign(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size()));
    return true;
}

void WriteQtText(const std::u16string& text, bool hasText) {
    QClipboard* c = Clipboard();
    if (!c)
        return;
    g_writing = true;
    if (hasText)
        c->setText(QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
    else
        c->clear();
    g_writing = false;
    // Qt may tell of the change later (from the desktop's answer): the next open then reads back
    // what was just written, which changes nothing.
}

} // namespace platform::clipboard
