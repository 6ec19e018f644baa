// The HTML views' engine on Qt WebEngine, in a library of its own (platform/web/EngineLibrary.h).
// Pages are served by our "res" scheme handler with an explicit UTF-8 charset (no size cap, unlike
// setHtml); main-world scripts are off, and one script in an isolated world reports link clicks with
// their raw href through the console, tagged with a per-process token, before the engine normalises
// the URL.

#include "platform/web/EngineLibrary.h"
#include "platform/web/PageLoads.h"

#include "platform/win/WinApi.h"
#include "platform/win/dialogs/PrintSetupQt.h"
#include "platform/win/input/InputInternal.h"
#include "platform/win/msg/EventLoop.h"
#include "platform/win/msg/ThreadQueue.h"
#include "platform/win/test/TestDriver.h"
#include "platform/win/window/WindowSurfaceInternal.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QElapsedTimer>
#include <QImage>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPdfDocument>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRandomGenerator>
#include <QRegion>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <map>
#include <unistd.h>

namespace platform::web {

namespace {

const QByteArray kScheme = "res";

// Before the first profile: the engine reads its scheme table and its flags once, when it starts.
void PrepareWebEngine() {
    QWebEngineUrlScheme scheme(kScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme |
                    QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);
    // Chromium refuses its sandbox as root; without a display it has no GPU either.
    if (::geteuid() == 0)
        ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    const char* qpa = std::getenv("QT_QPA_PLATFORM");
    if (::geteuid() == 0 || (qpa != nullptr && QByteArray(qpa) == "offscreen"))
        ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu", 0);
}

QString ClickToken() {
    static const QString token =
        QStringLiteral("pelmar-link-%1:").arg(QRandomGenerator::system()->generate64(), 16, 16, QChar('0'));
    return token;
}

class QtEngine;

// Keys pressed inside a page that the frame acts on (switching windows, refreshing) go to the
// layer's pre-translation as the host window's own keys; the page never sees them.
class KeyRelay : public QObject {
public:
    KeyRelay(QtEngine* engine, QObject* parent) : QObject(parent), m_engine(engine) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QtEngine* m_engine;
};

// Pages by engine number; the handler answers "res:/page/<engine>/<serial>". Never destroyed: an
// engine may outlive the library's other static objects at exit.
std::map<int, QtEngine*>& Engines() {
    static auto* engines = new std::map<int, QtEngine*>;
    return *engines;
}

class ResSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override;
};

QWebEngineProfile* g_profile = nullptr;

QWebEngineProfile* Profile() {
    // Off the record: nothing of a page (client data) is cached on disk.
    if (g_profile == nullptr) {
        PrepareWebEngine();
        g_profile = new QWebEngineProfile();
        g_profile->installUrlSchemeHandler(kScheme, new ResSchemeHandler(g_profile));
        g_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        g_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    }
    return g_profile;
}

class HostPage : public QWebEnginePage {
public:
    HostPage(QtEngine* engine, QObject* parent) : QWebEnginePage(Profile(), parent), m_engine(engine) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int,
                                  const QString&) override;

private:
    QtEngine* m_engine;
};

std::u16string ToU16(const QString& s) {
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size()));
}

QString ToQt(std::u16string_view s) {
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

class QtEngine : public Engine {
public:
    QtEngine(HWND host, EngineEvents events) : m_host(host), m_events(std::move(events)) {
        static int s_next = 0;
        m_id = ++s_next;
        Engines()[m_id] = this;
        m_view = new QWebEngineView();
        m_view->setAttribute(Qt::WA_DontShowOnScreen, false);
        m_page = new HostPage(this, m_view);
        QWebEngineSettings* settings = m_page->settings();
        settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
        settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        QWebEngineScript capture;
        capture.setName(QStringLiteral("pelmar-click-capture"));
        capture.setWorldId(QWebEngineScript::ApplicationWorld);
        capture.setInjectionPoint(QWebEngineScript::DocumentCreation);
        capture.setRunsOnSubFrames(true);
        capture.setSourceCode(
            QStringLiteral("document.addEventListener('click', function (e) {"
                           "  var a = e.target && e.target.closest ? e.target.closest('a[href]') : null;"
                           "  if (!a) return;"
                           "  e.preventDefault(); e.stopPropagation();"
                           "  console.log('%1' + a.getAttribute('href'));"
                           "}, true);")
                .arg(ClickToken()));
        m_page->scripts().insert(capture);
        m_view->setPage(m_page);
        m_keyRelay = new KeyRelay(this, m_view);
        // A parent hidden, moved or covered sends the view nothing: the engine looks itself.
        m_follow = new QTimer(m_view);
        m_follow->setInterval(100);
        QObject::connect(m_follow, &QTimer::timeout, [this] { FollowHost(); });
        m_follow->start();
        m_view->installEventFilter(m_keyRelay);
        QObject::connect(m_page, &QWebEnginePage::loadingChanged,
                         [this](const QWebEngineLoadingInfo& info) { OnLoadingChanged(info); });
    }

    ~QtEngine() override {
        Engines().erase(m_id);
        delete m_view.data();
    }

    // The view and its page go (before their profile); the engine stays, showing nothing.
    void EndView() { delete m_view.data(); }
    bool Ended() const { return m_view.isNull(); }

    void LoadStartPage(std::u16string_view html) override {
        m_stream = html;
        Close();
        m_startPage = m_pages;
    }
    bool HasDocument() const override { return m_bHasDocument; }
    void Write(std::u16string_view piece) override {
        if (!m_bOpen) {
            m_stream.clear();
            m_bOpen = true;
        }
        m_stream += piece;
    }
    void Close() override {
        m_bOpen = false;
        m_page_text = Utf8(m_stream);
        ++m_serial;
        ++m_pages;
        FollowHost();
        Issue(m_loads.Ask(ToU16(QStringLiteral("res:/page/%1/%2").arg(m_id).arg(m_serial))));
    }
    void Navigate(const std::u16string& url) override {
        const QUrl target(ToQt(url));
        if (target.scheme() == QLatin1String("res") && target.path().startsWith(QLatin1String("/page/")))
            return; // our own pages are only shown through Close
        ++m_pages;
        Issue(m_loads.Ask(ToU16(target.toString()), false));
    }
    std::u16string BodyHTML() override {
        if (Ended())
            return {};
        WaitFor([this] { return !m_loads.Loading(); });
        bool bDone = false;
        QString result;
        m_page->runJavaScript(QStringLiteral("document.body ? document.body.innerHTML : ''"),
                              QWebEngineScript::ApplicationWorld, [&](const QVariant& v) {
                                  result = v.toString();
                                  bDone = true;
                              });
        WaitFor([&] { return bDone; });
        return ToU16(result);
    }
    bool Exec(Command command) override {
        // The system's dialogs are modal Qt dialogs; tests have no one to answer them.
        if (platform::test::IsTestMode() || Ended())
            return false;
        // Every print starts from the process's printer settings and leaves its choice there, as
        // the print set-up command does.
        platform::ApplyPrinterSetup(m_printer);
        switch (command) {
        case Command::Print: {
            QPrintDialog dialog(&m_printer, m_view);
            if (dialog.exec() != QDialog::Accepted)
                return false;
            platform::SetPrinterSetup(platform::ReadPrinterSetup(m_printer));
            return PrintTo(m_printer);
        }
        case Command::PrintPreview: {
            QPrintPreviewDialog dialog(&m_printer, m_view);
            QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested,
                             [this](QPrinter* printer) { PrintTo(*printer); });
            dialog.exec();
            return true;
        }
        case Command::PageSetup: {
            QPageSetupDialog dialog(&m_printer, m_view);
            if (dialog.exec() != QDialog::Accepted)
                return false;
            platform::SetPrinterSetup(platform::ReadPrinterSetup(m_printer));
            return true;
        }
        }
        return false;
    }
    bool ExecPages(Command command, const std::vector<std::u16string>& pages) override {
        if (command == Command::PageSetup)
            return Exec(command);
        if (platform::test::IsTestMode() || Ended())
            return false;
        platform::ApplyPrinterSetup(m_printer);
        if (command == Command::Print) {
            QPrintDialog dialog(&m_printer, m_view);
            if (dialog.exec() != QDialog::Accepted)
                return false;
            platform::SetPrinterSetup(platform::ReadPrinterSetup(m_printer));
            return PrintPagesTo(m_printer, pages) >= 0;
        }
        QPrintPreviewDialog dialog(&m_printer, m_view);
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested,
                         [this, &pages](QPrinter* printer) { PrintPagesTo(*printer, pages); });
        dialog.exec();
        return true;
    }

    // One print job of the pages: each loaded in a page of its own (not shown), printed to PDF with
    // the printer's layout and its PDF pages drawn onto the printer, so no page holds more than
    // the engine lays out well. Answers the sheets printed, -1 on a failure.
    int PrintPagesTo(QPrinter& printer, const std::vector<std::u16string>& pages) {
        if (Ended())
            return -1;
        QWebEnginePage page(Profile());
        page.settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
        // The PDF pages carry their margins: drawn over the whole sheet.
        const bool bFullPage = printer.fullPage();
        printer.setFullPage(true);
        QPainter painter;
        int printed = 0;
        bool bFailed = false;
        for (size_t i = 0; i < pages.size() && !bFailed; ++i) {
            m_printText = Utf8(pages[i]);
            bool bLoaded = false, bOk = false;
            const QMetaObject::Connection loaded =
                QObject::connect(&page, &QWebEnginePage::loadFinished, [&](bool ok) {
                    bOk = ok;
                    bLoaded = true;
                });
            page.load(QUrl(QStringLiteral("res:/print/%1/%2").arg(m_id).arg(++m_printSerial)));
            WaitFor([&] { return bLoaded; }, kPrintWait);
            QObject::disconnect(loaded);
            QByteArray pdf;
            bool bPrinted = false;
            if (bOk)
                page.printToPdf(
                    [&](const QByteArray& data) {
                        pdf = data;
                        bPrinted = true;
                    },
                    printer.pageLayout());
            WaitFor([&] { return bPrinted || !bOk; }, kPrintWait);
            QBuffer buffer(&pdf);
            buffer.open(QIODevice::ReadOnly);
            QPdfDocument document;
            document.load(&buffer);
            bFailed = pdf.isEmpty() || document.status() != QPdfDocument::Status::Ready;
            for (int n = 0; !bFailed && n < document.pageCount(); ++n) {
                if (printed == 0 ? !painter.begin(&printer) : !printer.newPage()) {
                    bFailed = true;
                    break;
                }
                const QRect sheet(QPoint(0, 0), painter.viewport().size());
                painter.drawImage(sheet, document.render(n, sheet.size()));
                ++printed;
            }
        }
        if (painter.isActive())
            painter.end();
        printer.setFullPage(bFullPage);
        m_printText.clear();
        return bFailed ? -1 : printed;
    }

    void FollowHost() override {
        if (Ended())
            return;
        QWidget* surface = platform::wnd::TopLevelSurfaceWidget(m_host);
        if (surface == nullptr || !IsWindow(m_host)) {
            m_view->hide();
            return;
        }
        if (m_view->parentWidget() != surface)
            m_view->setParent(surface);
        RECT rc{};
        GetClientRect(m_host, &rc);
        POINT origin{0, 0};
        ClientToScreen(m_host, &origin);
        const QPoint topLeft = surface->mapFromGlobal(QPoint(origin.x, origin.y));
        const QRect geometry(topLeft.x(), topLeft.y(), rc.right - rc.left, rc.bottom - rc.top);
        if (m_view->geometry() != geometry)
            m_view->setGeometry(geometry);
        // Only the part inside every parent's client area and the shapes of the host and its
        // parents, that no window above the host (or above one of its parents) covers. A window
        // above covers only its shape: a tab control's shape has a hole where its page shows through.
        QRegion visible(0, 0, geometry.width(), geometry.height());
        for (HWND w = m_host; w != nullptr && (GetWindowLong(w, GWL_STYLE) & WS_CHILD) != 0;
             w = GetParent(w)) {
            visible &= ShapeOf(w, origin);
            if (HWND parent = GetParent(w)) {
                RECT client{};
                GetClientRect(parent, &client);
                POINT corner{0, 0};
                ClientToScreen(parent, &corner);
                visible &= QRegion(corner.x - origin.x, corner.y - origin.y, client.right, client.bottom);
            }
            for (HWND above = GetWindow(w, GW_HWNDPREV); above != nullptr;
                 above = GetWindow(above, GW_HWNDPREV)) {
                if (IsWindowVisible(above))
                    visible -= ShapeOf(above, origin);
            }
        }
        if (visible != m_mask) {
            m_mask = visible;
            if (visible == QRegion(0, 0, geometry.width(), geometry.height()))
                m_view->clearMask();
            else
                m_view->setMask(visible.isEmpty() ? QRegion(0, 0, 1, 1) : visible);
        }
        // IsWindowVisible sees hidden parents too (a tab page that was switched away).
        const bool bShow = IsWindowVisible(m_host) != FALSE && !visible.isEmpty() && !m_bHoldStartPage;
        if (m_view->isVisible() != bShow)
            m_view->setVisible(bShow);
        if (bShow)
            m_view->raise();
    }

    // The window's rectangle cut to its window region when it has one, relative to origin.
    static QRegion ShapeOf(HWND hwnd, POINT origin) {
        RECT r{};
        GetWindowRect(hwnd, &r);
        QRegion shape(r.left - origin.x, r.top - origin.y, r.right - r.left, r.bottom - r.top);
        HRGN hShape = CreateRectRgn(0, 0, 0, 0);
        platform::Region region;
        if (GetWindowRgn(hwnd, hShape) != ERROR && platform::RegionFromHandle(hShape, region))
            shape &= region.Qt().translated(r.left - origin.x, r.top - origin.y);
        DeleteObject(hShape);
        return shape;
    }

    bool IsShown(int* pVisiblePixels) const {
        if (Ended())
            return false;
        if (pVisiblePixels != nullptr) {
            const QRegion region = m_view->mask().isEmpty() ? QRegion(m_view->rect()) : m_view->mask();
            int n = 0;
            for (const QRect& r : region)
                n += r.width() * r.height();
            *pVisiblePixels = m_view->isVisible() ? n : 0;
        }
        return m_view->isVisible();
    }

    // What the view shows once the loads have ended and the engine has had a moment to paint.
    QImage Picture() {
        if (Ended())
            return {};
        WaitFor([this] { return !m_loads.Loading(); });
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 300)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return m_view->grab().toImage();
    }

    bool SavePicture(const char* path) { return Picture().save(QString::fromLocal8Bit(path), "PNG"); }

    bool ClickElement(const char* elementId) {
        if (Ended())
            return false;
        WaitFor([this] { return !m_loads.Loading(); });
        bool bDone = false, bFound = false;
        m_page->runJavaScript(
            QStringLiteral("(function(){var e=document.getElementById('%1'); if(!e) return false; e.click(); "
                           "return true;})()")
                .arg(QString::fromUtf8(elementId)),
            QWebEngineScript::ApplicationWorld, [&](const QVariant& v) {
                bFound = v.toBool();
                bDone = true;
            });
        WaitFor([&] { return bDone; });
        return bFound;
    }

    // ---- from the page and the scheme handler
    QByteArray PageBytes(int serial) const { return serial == m_serial ? m_page_text : QByteArray(); }
    QByteArray PrintBytes(int serial) const { return serial == m_printSerial ? m_printText : QByteArray(); }

    bool IsOwnPage(const QUrl& url) const { return m_loads.IsOwn(ToU16(url.toString())); }

    // Answers whether the engine may go on; the system's code runs from the layer's queue.
    bool BeforeNavigate(const std::u16string& url) {
        if (!m_events.beforeNavigate)
            return true;
        return !m_events.beforeNavigate(url);
    }

    void RelayKey(int vk, bool up, bool ctrl) {
        PostToHost([this, vk, up, ctrl] {
            MSG msg{m_host, static_cast<UINT>(up ? WM_KEYUP : WM_KEYDOWN), static_cast<WPARAM>(vk), 0, 0, {},
                    0};
            BYTE saved[256] = {};
            ::GetKeyboardState(saved);
            BYTE state[256];
            std::copy(std::begin(saved), std::end(saved), std::begin(state));
            state[VK_CONTROL] = ctrl ? 0x80 : 0;
            ::SetKeyboardState(state);
            if (platform::PumpFilter filter = platform::GetPumpFilter())
                filter(&msg);
            ::SetKeyboardState(saved);
        });
    }

    bool SendKey(int vk, bool ctrl) {
        int qtKey = 0;
        switch (vk) {
        case VK_F4:
            qtKey = Qt::Key_F4;
            break;
        case VK_F5:
            qtKey = Qt::Key_F5;
            break;
        case VK_TAB:
            qtKey = Qt::Key_Tab;
            break;
        default:
            if (vk >= 'A' && vk <= 'Z')
                qtKey = Qt::Key_A + (vk - 'A');
            break;
        }
        if (qtKey == 0 || Ended())
            return false;
        QWidget* target = m_view->focusProxy() != nullptr ? m_view->focusProxy() : m_view.data();
        QKeyEvent press(QEvent::KeyPress, qtKey, ctrl ? Qt::ControlModifier : Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, qtKey, ctrl ? Qt::ControlModifier : Qt::NoModifier);
        QCoreApplication::sendEvent(target, &press);
        QCoreApplication::sendEvent(target, &release);
        return true;
    }

    // The page's widget takes the pointer's moves from the layer; where the pointer is still counts
    // for the layer's windows that ask (a hover tracked by GetCursorPos ends over the page).
    void NotePointer(QPoint global) {
        if (Ended() || !IsWindow(m_host))
            return;
        const QPoint inView = m_view->mapFromGlobal(global);
        POINT pt{inView.x(), inView.y()};
        ClientToScreen(m_host, &pt);
        platform::wnd::SetCursorPosition(pt);
    }

    bool MovePointer(POINT client) {
        if (Ended())
            return false;
        QWidget* target = m_view->focusProxy() != nullptr ? m_view->focusProxy() : m_view.data();
        const QPointF local = target->mapFrom(m_view.data(), QPoint(client.x, client.y));
        QMouseEvent move(QEvent::MouseMove, local, target->mapToGlobal(local), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(target, &move);
        return true;
    }

    void OnLinkClicked(const std::u16string& href) {
        // Not inside Qt's console callback: the view's handlers may pump and open windows.
        PostToHost([this, href] {
            if (BeforeNavigate(href))
                Navigate(href);
        });
    }

private:
    static QByteArray Utf8(const std::u16string& text) { return ToQt(text).toUtf8(); }

    // The last page wins, one load at a time; which load counts for which page is PageLoads' rule.
    void Issue(const std::u16string& url) {
        if (!url.empty() && !Ended())
            m_page->load(QUrl(ToQt(url)));
    }

    void OnLoadingChanged(const QWebEngineLoadingInfo& info) {
        const std::u16string url = ToU16(info.url().toString());
        if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
            m_loads.Started(url);
            return;
        }
        const bool bWasShown = m_loads.Shown();
        Issue(m_loads.Ended(url, info.status() == QWebEngineLoadingInfo::LoadSucceededStatus &&
                                     !info.isErrorPage()));
        if (m_bHoldStartPage && m_loads.Shown() && m_pages != m_startPage) {
            m_bHoldStartPage = false;
            FollowHost();
        }
        if (bWasShown || !m_loads.Shown())
            return;
        // The engine's own input widget exists once a page is shown.
        if (QWidget* proxy = m_view->focusProxy(); proxy != nullptr && proxy != m_filtered) {
            proxy->installEventFilter(m_keyRelay);
            m_filtered = proxy;
        }
        m_bHasDocument = true;
        PostToHost([this] {
            if (m_events.documentComplete)
                m_events.documentComplete();
            // The start page is only the document the first page is written into: it shows only
            // when the host writes nothing over it.
            if (m_bHoldStartPage && m_pages == m_startPage) {
                m_bHoldStartPage = false;
                FollowHost();
            }
        });
    }

    void PostToHost(std::function<void()> task) {
        auto queue = platform::wnd::QueueOfWindow(m_host);
        if (!queue)
            return;
        const int id = m_id;
        platform::wnd::AddTask(*queue, [id, task = std::move(task)] {
            if (Engines().count(id) != 0)
                task();
        });
    }

    // A part of a long page may take long to load and print on a loaded machine.
    static constexpr qint64 kPrintWait = 300000;

    template <class Done> void WaitFor(Done done, qint64 limit = 10000) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < limit)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }

    bool PrintTo(QPrinter& printer) {
        bool bDone = false, bOk = false;
        // Both connections end with this call: the preview prints again on every repaint, and a
        // later print's end would reach this call's locals.
        const QMetaObject::Connection requested =
            QObject::connect(m_page, &QWebEnginePage::printRequested, [] {});
        const QMetaObject::Connection finished =
            QObject::connect(m_view, &QWebEngineView::printFinished, [&](bool ok) {
                bOk = ok;
                bDone = true;
            });
        m_view->print(&printer);
        WaitFor([&] { return bDone; });
        QObject::disconnect(requested);
        QObject::disconnect(finished);
        return bOk;
    }

    HWND m_host;
    EngineEvents m_events;
    int m_id = 0;
    QPointer<QWebEngineView> m_view;
    QPointer<HostPage> m_page;
    KeyRelay* m_keyRelay = nullptr;
    QTimer* m_follow = nullptr;
    QRegion m_mask;
    QPointer<QWidget> m_filtered;
    QPrinter m_printer;
    std::u16string m_stream;
    QByteArray m_page_text;
    int m_serial = 0;
    QByteArray m_printText; // the page being printed, served as res:/print/<engine>/<serial>
    int m_printSerial = 0;
    int m_pages = 0;              // pages asked for (written or followed)
    int m_startPage = 0;          // the start page's number among them
    bool m_bHoldStartPage = true; // the view stays hidden until a page after the start page shows
    PageLoads m_loads;
    bool m_bOpen = false;
    bool m_bHasDocument = false;
};

bool KeyRelay::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::MouseMove) {
        m_engine->NotePointer(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        return false;
    }
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool ctrl = (key->modifiers() & Qt::ControlModifier) != 0;
    int vk = 0;
    if (key->key() == Qt::Key_F4)
        vk = VK_F4;
    else if (key->key() == Qt::Key_F5)
        vk = VK_F5;
    else if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && ctrl)
        vk = VK_TAB;
    if (vk == 0)
        return false;
    m_engine->RelayKey(vk, event->type() == QEvent::KeyRelease, ctrl);
    return true;
}

void ResSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    const QStringList parts = job->requestUrl().path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const bool bPrint = parts.size() == 3 && parts[0] == QLatin1String("print");
    if (parts.size() == 3 && (parts[0] == QLatin1String("page") || bPrint)) {
        auto it = Engines().find(parts[1].toInt());
        if (it != Engines().end()) {
            auto* buffer = new QBuffer(job);
            const int serial = parts[2].toInt();
            buffer->setData(bPrint ? it->second->PrintBytes(serial) : it->second->PageBytes(serial));
            buffer->open(QIODevice::ReadOnly);
            job->reply("text/html;charset=utf-8", buffer);
            return;
        }
    }
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
}

bool HostPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) {
    if (m_engine->IsOwnPage(url))
        return true;
    // Frames inside a page load only our own pages; they start no application links.
    if (!isMainFrame)
        return url.scheme() == QLatin1String("res") || url.scheme() == QLatin1String("about");
    // A navigation the click capture did not see (a form, a refresh): the same rule, with the URL
    // as the engine has it.
    return m_engine->BeforeNavigate(ToU16(url.toString()));
}

void HostPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int,
                                        const QString&) {
    if (message.startsWith(ClickToken()))
        m_engine->OnLinkClicked(ToU16(message.mid(ClickToken().size())));
}

QtEngine* AsQt(Engine& engine) {
    return dynamic_cast<QtEngine*>(&engine);
}

std::unique_ptr<Engine> Create(HWND host, EngineEvents events) {
    return std::make_unique<QtEngine>(host, std::move(events));
}

void End() {
    for (const auto& [id, engine] : Engines())
        engine->EndView();
    delete g_profile;
    g_profile = nullptr;
    // What the views and the profile left to do arrives as posted events.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool ClickElement(Engine& engine, const char* elementId) {
    QtEngine* qt = AsQt(engine);
    return qt != nullptr && qt->ClickElement(elementId);
}

bool SendKey(Engine& engine, int vk, bool ctrl) {
    QtEngine* qt = AsQt(engine);
    return qt != nullptr && qt->SendKey(vk, ctrl);
}

bool MovePointer(Engine& engine, POINT client) {
    QtEngine* qt = AsQt(engine);
    return qt != nullptr && qt->MovePointer(client);
}

bool IsShown(Engine& engine, int* pVisiblePixels) {
    QtEngine* qt = AsQt(engine);
    return qt != nullptr && qt->IsShown(pVisiblePixels);
}

int PrintPagesToPdf(Engine& engine, const std::vector<std::u16string>& pages, const char* path) {
    QtEngine* qt = AsQt(engine);
    if (qt == nullptr)
        return -1;
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromLocal8Bit(path));
    return qt->PrintPagesTo(printer, pages);
}

bool SavePicture(Engine& engine, const char* path) {
    QtEngine* qt = AsQt(engine);
    return qt != nullptr && qt->SavePicture(path);
}

int CountPixels(Engine& engine, COLORREF color) {
    QtEngine* qt = AsQt(engine);
    const QImage picture = qt != nullptr ? qt->Picture().convertToFormat(QImage::Format_RGB32) : QImage();
    if (picture.isNull())
        return -1;
    const QRgb wanted = qRgb(GetRValue(color), GetGValue(color), GetBValue(color));
    int n = 0;
    for (int y = 0; y < picture.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            n += (line[x] & 0xFFFFFFu) == (wanted & 0xFFFFFFu) ? 1 : 0;
    }
    return n;
}

const EngineLibrary kLibrary = {.version = EngineLibrary::kVersion,
                                .create = &Create,
                                .end = &End,
                                .savePicture = &SavePicture,
                                .printPagesToPdf = &PrintPagesToPdf,
                                .clickElement = &ClickElement,
                                .sendKey = &SendKey,
                                .movePointer = &MovePointer,
                                .isShown = &IsShown,
                                .countPixels = &CountPixels};

} // namespace

} // namespace platform::web

extern "C" __attribute__((visibility("default"))) const platform::web::EngineLibrary*
PlatformWebEngineLibrary() {
    return &platform::web::kLibrary;
}
