// Retained window images and the Qt surfaces of top-level windows. Qt follows the layer: the
// surface is placed, shown and raised when the layer says so, and its events only become queued
// input or queued tasks, so no window procedure runs inside a Qt event handler.
// The desktop's window manager is told what Windows would imply (an owned window's transient parent
// and window type, the one size of a frame without a sizing border, the minimise and maximise its
// style allows); what the manager then gives is followed, and a geometry, a raise or an activation
// is asked of it only when the layer's own state changed, so the two never chase each other. An
// iconify the window's frame does not allow is undone.

#include "platform/win/window/WindowSurface.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>

#include <QApplication>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <QCloseEvent>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QMimeData>
#include <QUrl>
#include <QPixmap>
#include <QImage>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QLocale>
#include <QKeyEvent>
#include <QPainter>
#include <QRegion>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <vector>

#include <xcb/xcb.h>

#include "platform/win/input/Focus.h"
#include "platform/win/input/InputInternal.h"
#include "platform/win/input/Keyboard.h"
#include "platform/win/input/KeyboardLayout.h"
#include "platform/win/gdi/Icon.h"
#include "platform/win/input/QtKeyMap.h"
#include "platform/win/msg/EventLoop.h"
#include "platform/win/msg/ThreadQueue.h"
#include "platform/win/res/Icons.h"
#include "platform/base/fs/PathMap.h"
#include "platform/win/shell/DropFiles.h"
#include "platform/win/test/TestDriver.h"
#include "platform/win/window/NonClient.h"
#include "platform/win/window/Rect.h"
#include "platform/win/window/Window.h"
#include "platform/win/window/PaintInternal.h"
#include "platform/win/window/WindowObject.h"
#include "platform/win/window/WindowPos.h"
#include "platform/win/window/WindowSurfaceInternal.h"

namespace platform::wnd {

class SurfaceWidget;

struct SurfaceData {
    std::shared_ptr<QImage> image;
    ULONGLONG generation = 0;
    SurfaceWidget* widget = nullptr; // top-level windows only
};

namespace {

// Surfaces keeping an older picture until their tree is painted whole.
std::atomic<int>& WaitingSurfaces() {
    static std::atomic<int> n{0};
    return n;
}

std::function<void(HWND, const QImage&)>& ShownPictureHook() {
    static std::function<void(HWND, const QImage&)> hook;
    return hook;
}

// The colour of a window not yet painted: white, or what a test asks for (SetUnpaintedImageColour).
std::atomic<QRgb> g_unpainted{0xFFFFFFFFu};

ULONGLONG NextGeneration() {
    static std::atomic<ULONGLONG> g{1};
    return g.fetch_add(1);
}

SurfaceData& DataOf(Window* w) {
    if (!w->surface) {
        w->surface.reset(new SurfaceData);
    }
    return *w->surface;
}

// The desktop's frame around a top-level window's surface. A window whose client area reaches into
// that frame (WM_NCCALCSIZE left the whole window as client) draws its own frame, so the desktop
// draws none and the surface is the whole window.
RECT SurfaceMargins(const Window* w) {
    const RECT m = DesktopFrameMargins(w->style, w->exStyle, true);
    if (w->client.left - w->window.left < m.left || w->client.top - w->window.top < m.top ||
        w->window.right - w->client.right < m.right || w->window.bottom - w->client.bottom < m.bottom) {
        return RECT{0, 0, 0, 0};
    }
    return m;
}

bool IsSelfFramed(const Window* w) {
    const RECT m = SurfaceMargins(w);
    return HasDesktopFrame(w->style, true) && m.left == 0 && m.top == 0 && m.right == 0 && m.bottom == 0;
}

// The part of a top-level window's rectangle that its Qt surface covers, in screen coordinates.
RECT SurfaceRectOnScreen(const Window* w) {
    const RECT m = SurfaceMargins(w);
    return RECT{w->window.left + m.left, w->window.top + m.top, w->window.right - m.right,
                w->window.bottom - m.bottom};
}

bool IsPopupSurface(const Window* w) {
    return !HasDesktopFrame(w->style, true);
}

// A window's shape clips it and everything inside it, as a child never shows outside its parent.
void Compose(QPainter& p, Window* w, QPoint origin, const QRegion& area) {
    // origin: where w's window rectangle starts, in surface coordinates.
    const QRegion clip = w->windowRgn ? area & w->windowRgn->Qt().translated(origin) : area;
    if (clip.isEmpty()) {
        return;
    }
    if (w->surface && w->surface->image) {
        p.save();
        p.setClipRegion(clip);
        p.drawImage(origin, *w->surface->image);
        p.restore();
    } else if (g_unpainted.load() != 0xFFFFFFFFu && w->update.pending) {
        // Not painted yet (a window that never draws shows what lies below it).
        const QColor unpainted(g_unpainted.load());
        for (const QRect& r : clip.intersected(QRect(origin, QSize(w->Width(), w->Height()))))
            p.fillRect(r, unpainted);
    }
    const QPoint clientOrigin =
        origin + QPoint(w->client.left - w->window.left, w->client.top - w->window.top);
    const QRegion clientClip =
        clip & QRect(clientOrigin, QSize(w->client.right - w->client.left, w->client.bottom - w->client.top));
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
        Window* c = *it;
        if ((c->style & WS_VISIBLE) == 0) {
            continue;
        }
        const QPoint co = clientOrigin + QPoint(c->window.left, c->window.top);
        const QRegion cclip = clientClip & QRect(co, QSize(c->Width(), c->Height()));
        if (!cclip.isEmpty()) {
            Compose(p, c, co, cclip);
        }
    }
}

// Qt tells the desktop's active layout through its input method's locale (where the desktop's
// input method says it): the layer's current layout follows, on the user-interface thread.
void FollowQtLayout(HWND hwnd) {
    const QString tag = QGuiApplication::inputMethod()->locale().name();
    const std::u16string name(reinterpret_cast<const char16_t*>(tag.utf16()),
                              static_cast<size_t>(tag.size()));
    if (auto q = hwnd != nullptr ? QueueOfWindow(hwnd) : UiQueue()) {
        AddTask(*q, [name] { platform::FollowDesktopLayout(name); });
    } else {
        platform::FollowDesktopLayout(name);
    }
}

// Once, when the first surface is made: a change of the input method's locale moves the layout. A
// locale other than the system's at the start is the desktop's own word too.
void WatchDesktopLayout(HWND hwnd) {
    static bool watching = false;
    if (watching) {
        return;
    }
    watching = true;
    QInputMethod* im = QGuiApplication::inputMethod();
    QObject::connect(im, &QInputMethod::localeChanged, im, [] { FollowQtLayout(nullptr); });
    if (im->locale() != QLocale::system()) {
        FollowQtLayout(hwnd);
    }
}

struct DragOverlay {
    HWND lock = nullptr;
    QImage image;
    POINT pos{};
};

// Guarded by the table lock, as composition is.
DragOverlay& Overlay() {
    static DragOverlay o;
    return o;
}

// top's window rectangle starts at origin in surface coordinates.
void ComposeDragOverlay(QPainter& p, Window* top, QPoint origin) {
    const DragOverlay& o = Overlay();
    if (o.image.isNull())
        return;
    Window* lock = o.lock != nullptr ? Find(o.lock) : Desktop();
    if (lock == nullptr || (!lock->IsDesktop() && TopLevelOf(lock) != top))
        return;
    const QPoint toSurface = origin - QPoint(top->window.left, top->window.top);
    const POINT onScreen = WindowOriginOnScreen(lock);
    const QPoint lockOrigin = QPoint(onScreen.x, onScreen.y) + toSurface;
    p.save();
    if (!lock->IsDesktop())
        p.setClipRect(QRect(lockOrigin, QSize(lock->Width(), lock->Height())));
    p.drawImage(lockOrigin + QPoint(o.pos.x, o.pos.y), o.image);
    p.restore();
}

// The window manager's word for a pop-up surface (EWMH _NET_WM_WINDOW_TYPE_...), null for the tip
// type Qt gives every pop-up already.
// What a frame's style lets the window manager offer: as on Windows, a window minimises or
// maximises from its frame only with WS_MINIMIZEBOX or WS_MAXIMIZEBOX, and closes with WS_SYSMENU.
constexpr Qt::WindowFlags kFrameButtons = Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                                          Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint;
Qt::WindowFlags FrameButtons(DWORD style) {
    Qt::WindowFlags f = Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if ((style & WS_SYSMENU) != 0) {
        f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    }
    if ((style & WS_MINIMIZEBOX) != 0) {
        f |= Qt::WindowMinimizeButtonHint;
    }
    if ((style & WS_MAXIMIZEBOX) != 0) {
        f |= Qt::WindowMaximizeButtonHint;
    }
    return f;
}

const char* PopupWindowType(const Window* w) {
    if (w->cls && w->cls->name == CString(u"#32768")) {
        return "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU";
    }
    if (w->cls && w->cls->name == CString(u"ComboLBox")) {
        return "_NET_WM_WINDOW_TYPE_COMBO";
    }
    return nullptr;
}

xcb_connection_t* DisplayConnection() {
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 != nullptr ? x11->connection() : nullptr;
}

// The display's atom of the name, asked for once.
xcb_atom_t Atom(xcb_connection_t* c, const std::string& name) {
    static std::map<std::string, xcb_atom_t> atoms;
    auto it = atoms.find(name);
    if (it == atoms.end()) {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
        it = atoms.emplace(name, r != nullptr ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE)).first;
        free(r);
    }
    return it->second;
}

// Qt has no word for menus and lists dropped from a control: the property is set on the X window
// before it is mapped.
void SetDesktopWindowType(QWidget* widget, const char* type) {
    xcb_connection_t* c = DisplayConnection();
    if (c == nullptr) {
        return;
    }
    const xcb_atom_t property = Atom(c, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t value = Atom(c, type);
    if (property != XCB_ATOM_NONE && value != XCB_ATOM_NONE) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(widget->winId()), property,
                            XCB_ATOM_ATOM, 32, 1, &value);
    }
}

// Whether a window manager runs on the display (EWMH's check window on the root), asked only while
// none was seen: without one nobody places a maximised window but the layer.
bool WindowManagerRunning() {
    static bool seen = false;
    xcb_connection_t* c = seen ? nullptr : DisplayConnection();
    if (c == nullptr) {
        return seen;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_atom_t check = Atom(c, "_NET_SUPPORTING_WM_CHECK");
    if (screen == nullptr || check == XCB_ATOM_NONE) {
        return false;
    }
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        c, xcb_get_property(c, 0, screen->root, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
    seen = r != nullptr && xcb_get_property_value_length(r) > 0;
    free(r);
    return seen;
}

std::function<bool(BYTE*)>& DesktopKeymapSource() {
    static std::function<bool(BYTE*)> source;
    return source;
}

// The keys the display holds down, as a bitmap of its key codes (32 bytes); false where there is
// no X11 display to ask.
bool ReadDesktopKeymap(BYTE* codesDown) {
    if (DesktopKeymapSource()) {
        return DesktopKeymapSource()(codesDown);
    }
    xcb_connection_t* c = DisplayConnection();
    if (c == nullptr) {
        return false;
    }
    xcb_query_keymap_reply_t* r = xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr);
    if (r == nullptr) {
        return false;
    }
    std::copy(std::begin(r->keys), std::end(r->keys), codesDown);
    free(r);
    return true;
}

// The surfaces the layer asked the desktop to activate, oldest first, not yet answered.
std::vector<HWND>& ActivationRequests() {
    static std::vector<HWND> requests;
    return requests;
}

void RecordActivationRequest(HWND hwnd) {
    auto& r = ActivationRequests();
    r.push_back(hwnd);
    if (r.size() > 8) {
        r.erase(r.begin()); // a desktop that refuses some requests never answers them
    }
}

// Whether the desktop's activation of the surface answers a request of the layer's (that one or a
// later one is the layer's state already); an activation the layer did not ask for is the user's.
bool AnswersActivationRequest(HWND hwnd) {
    auto& r = ActivationRequests();
    const auto it = std::find(r.begin(), r.end(), hwnd);
    if (it == r.end()) {
        r.clear();
        return false;
    }
    r.erase(r.begin(), it + 1);
    return true;
}

// The desktop activated a window (the user clicked it or chose it in a task bar). A window disabled
// by a modal loop hands the activation to its modal box, as on Windows, and the desktop is told.
void FollowDesktopActivation(ThreadQueue& q, HWND hwnd) {
    if (!IsWindow(hwnd)) {
        return;
    }
    HWND target = hwnd;
    if (!IsWindowEnabled(hwnd)) {
        target = GetLastActivePopup(hwnd);
        if (target == hwnd || !IsWindowEnabled(target) || !IsWindowVisible(target)) {
            return;
        }
    }
    if (q.active != target) {
        ActivateInternal(q, target, WA_ACTIVE);
    } else if (target != hwnd) {
        RaiseSurface(target, true);
    }
}

} // namespace

void FollowDesktopGeometry(HWND hwnd);

class SurfaceWidget : public QWidget {
public:
    SurfaceWidget(HWND hwnd, Qt::WindowFlags flags) : QWidget(nullptr, flags), m_hwnd(hwnd) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_InputMethodEnabled);
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
        setAcceptDrops(true);
    }

    ~SurfaceWidget() override { SetWaiting(false); }

    HWND hwnd() const { return m_hwnd; }
    // Whether the screen keeps the last whole picture because the tree waits for paint (and starts
    // that wait). Lock held.
    bool HoldsPicture(Window* top) {
        if (m_shown.size() != size() || !isVisible() || !TreeWaitsForPaint(top)) {
            return false;
        }
        if (!m_since.isValid()) {
            m_since.start();
        }
        if (m_since.elapsed() >= kLongestWaitMs) {
            return false;
        }
        SetWaiting(true);
        return true;
    }
    // Shows what the layer has painted once the tree is whole (or has waited too long).
    void PresentIfWhole() {
        if (!m_waiting) {
            return;
        }
        bool due = true;
        {
            TableGuard g(TableLock());
            Window* w = Find(m_hwnd);
            due = w == nullptr || !TreeWaitsForPaint(w) || m_since.elapsed() >= kLongestWaitMs;
        }
        if (due) {
            update();
        }
    }
    bool syncing = false;
    // The geometry the layer and the desktop last agreed on (asked for by the layer, or given by
    // the desktop and followed), and the layer's requests the desktop has not yet answered: the
    // desktop's notice of a geometry the layer asked for is no change to follow.
    QRect agreed;
    std::vector<QRect> sent;
    // The layer's own geometry when it last synced the surface or followed the desktop: only a
    // change of it is asked for (a sync while the desktop's geometry waits to be followed is none).
    QRect layerGeometry;
    bool following = false;        // a task to follow the desktop's geometry and state is queued
    bool managedMaximised = false; // the window manager said the surface is maximised
    bool fixedSize = false;        // the window manager was told the surface has one size
    unsigned geometryRequests = 0;
    ULONGLONG raisedAt = 0;    // when the layer last put it on top (Qt has no stacking order to ask)
    ULONGLONG activatedAt = 0; // when the layer last asked the desktop to activate it
    unsigned paints = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        ++paints;
        QPainter p(this);
        TableGuard g(TableLock());
        Window* w = Find(m_hwnd);
        if (w == nullptr) {
            p.fillRect(rect(), Qt::white);
            return;
        }
        // While a shown window of the tree waits for its WM_PAINT (a form whose controls are still
        // being made and filled) the screen keeps the last picture that was painted whole, so
        // nobody sees blank or half-drawn controls. A tree that never finishes still shows.
        if (HoldsPicture(w)) {
            Show(p);
            return;
        }
        m_since.invalidate();
        SetWaiting(false);
        if (m_shown.size() != size()) {
            m_shown = QImage(size(), QImage::Format_RGB32);
        }
        m_shown.fill(g_unpainted.load());
        {
            QPainter shown(&m_shown);
            const RECT m = SurfaceMargins(w);
            Compose(shown, w, QPoint(-m.left, -m.top), rect());
            ComposeDragOverlay(shown, w, QPoint(-m.left, -m.top));
        }
        Show(p);
    }

    void mousePressEvent(QMouseEvent* e) override { Mouse(e, RawInput::Kind::MouseButton, false); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { Mouse(e, RawInput::Kind::MouseButton, false); }
    void mouseReleaseEvent(QMouseEvent* e) override { Mouse(e, RawInput::Kind::MouseButton, true); }
    void mouseMoveEvent(QMouseEvent* e) override { Mouse(e, RawInput::Kind::MouseMove, false); }

    void wheelEvent(QWheelEvent* e) override {
        RawInput raw;
        raw.kind = RawInput::Kind::MouseWheel;
        raw.pt = ToScreen(e->position().toPoint());
        raw.wheel = e->angleDelta().y();
        raw.topHint = m_hwnd;
        if (raw.wheel != 0) {
            InjectRaw(raw);
        }
        e->accept();
    }

    void keyPressEvent(QKeyEvent* e) override { Key(e, false); }
    void keyReleaseEvent(QKeyEvent* e) override { Key(e, true); }

    void inputMethodEvent(QInputMethodEvent* e) override {
        const QString commit = e->commitString();
        InjectText(std::u16string_view(reinterpret_cast<const char16_t*>(commit.utf16()),
                                       static_cast<size_t>(commit.size())),
                   m_hwnd);
        e->accept();
    }

    bool focusNextPrevChild(bool) override { return false; } // Tab is the dialog manager's

    // Local files may be dropped; which window takes them (if any) is found on the window's thread,
    // since hit testing runs window procedures.
    void dragEnterEvent(QDragEnterEvent* e) override {
        if (!LocalFiles(e->mimeData()).empty()) {
            e->acceptProposedAction();
        }
    }
    void dragMoveEvent(QDragMoveEvent* e) override {
        if (!LocalFiles(e->mimeData()).empty()) {
            e->acceptProposedAction();
        }
    }
    void dropEvent(QDropEvent* e) override {
        std::vector<std::u16string> paths = LocalFiles(e->mimeData());
        if (paths.empty()) {
            return;
        }
        const POINT pt = ToScreen(e->position().toPoint());
        if (auto q = QueueOfWindow(m_hwnd)) {
            AddTask(*q, [pt, paths = std::move(paths)] { platform::DropFilesAt(pt, paths); });
        }
        e->acceptProposedAction();
    }

    void closeEvent(QCloseEvent* e) override {
        // The desktop's close button: the window decides (WM_SYSCOMMAND SC_CLOSE).
        e->ignore();
        if (auto q = QueueOfWindow(m_hwnd)) {
            PostToQueue(*q, MSG{m_hwnd, WM_SYSCOMMAND, SC_CLOSE, 0, 0, {}, 0});
        }
    }

    bool event(QEvent* e) override {
        // On a desktop the user may activate a window through the desktop (a task bar, a key): the
        // layer follows on the window's thread. Offscreen and in tests only the layer activates.
        // Without an input method of the desktop Qt's locale is the system's, which says nothing
        // of the layout.
        if (e->type() == QEvent::KeyboardLayoutChange &&
            QGuiApplication::inputMethod()->locale() != QLocale::system()) {
            FollowQtLayout(m_hwnd);
        }
        // The releases sent while no surface of the program had the desktop's focus reached none.
        if (e->type() == QEvent::WindowActivate) {
            BYTE codesDown[32] = {};
            if (ReadDesktopKeymap(codesDown)) {
                FollowDesktopKeyboard(codesDown);
            }
        }
        if (e->type() == QEvent::WindowActivate && !platform::test::IsTestMode() &&
            QGuiApplication::platformName() != QLatin1String("offscreen") &&
            !AnswersActivationRequest(m_hwnd)) {
            const HWND hwnd = m_hwnd;
            if (auto q = QueueOfWindow(hwnd)) {
                AddTask(*q, [q, hwnd] { FollowDesktopActivation(*q, hwnd); });
            }
        }
        if (e->type() == QEvent::WindowStateChange && !syncing) {
            FollowDesktopLater();
        }
        // Qt makes the native window anew (its id goes to 0, then to a new one) when a child first
        // needs another kind of surface (the HTML view's): the new window starts without the states
        // the window manager held for the old one, which the manager would then report as the
        // user's. The layer's are told again.
        if (e->type() == QEvent::WinIdChange && internalWinId() != 0) {
            if (m_bNativeMade) {
                QMetaObject::invokeMethod(
                    this, [this] { RetellStates(); }, Qt::QueuedConnection);
            }
            m_bNativeMade = true;
        }
        return QWidget::event(e);
    }

    // The layer's maximised state told to a native window made anew.
    void RetellStates() {
        QWindow* window = windowHandle();
        if (window == nullptr || !isVisible()) {
            return;
        }
        bool maximised = false;
        {
            TableGuard g(TableLock());
            const Window* w = Find(m_hwnd);
            maximised = w != nullptr && !IsPopupSurface(w) && (w->style & WS_MAXIMIZE) != 0;
        }
        if (!maximised) {
            return;
        }
        syncing = true;
        window->setWindowStates((window->windowStates() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
        syncing = false;
    }

    void moveEvent(QMoveEvent*) override { GeometryFromDesktop(); }
    void resizeEvent(QResizeEvent*) override { GeometryFromDesktop(); }

private:
    static std::vector<std::u16string> LocalFiles(const QMimeData* data) {
        std::vector<std::u16string> paths;
        if (data == nullptr || !data->hasUrls()) {
            return paths;
        }
        for (const QUrl& url : data->urls()) {
            if (url.isLocalFile()) {
                paths.push_back(platform::FromNativePath(url.toLocalFile().toStdString()));
            }
        }
        return paths;
    }

    POINT ToScreen(QPoint local) {
        TableGuard g(TableLock());
        Window* w = Find(m_hwnd);
        if (w == nullptr) {
            return POINT{local.x(), local.y()};
        }
        const RECT s = SurfaceRectOnScreen(w);
        return POINT{s.left + local.x(), s.top + local.y()};
    }

    void Mouse(QMouseEvent* e, RawInput::Kind kind, bool up) {
        RawInput raw;
        raw.kind = kind;
        raw.up = up;
        raw.pt = ToScreen(e->position().toPoint());
        raw.topHint = m_hwnd;
        if (kind == RawInput::Kind::MouseButton) {
            switch (e->button()) {
            case Qt::LeftButton:
                raw.button = 0;
                break;
            case Qt::RightButton:
                raw.button = 1;
                break;
            case Qt::MiddleButton:
                raw.button = 2;
                break;
            default:
                return;
            }
        }
        InjectRaw(raw);
        e->accept();
    }

    void Key(QKeyEvent* e, bool up) {
        e->accept();
        KeyFromDesktop(m_hwnd, *e, up);
    }

    // The desktop moved or sized the surface (the user dragged its frame, the window manager
    // placed or maximised it): the layer's window follows, with its messages, on the window's
    // thread. The desktop's answer to the layer's own request is not followed: the layer is there
    // already, or on its way to a later place it asked for.
    void GeometryFromDesktop() {
        if (syncing || !isVisible()) {
            return;
        }
        const QRect g = geometry();
        const auto it = std::find(sent.begin(), sent.end(), g);
        if (it != sent.end()) {
            sent.erase(sent.begin(), it + 1);
            return;
        }
        if (g == agreed) {
            return;
        }
        sent.clear();
        agreed = g;
        FollowDesktopLater();
    }

    // One task follows whatever the desktop changed meanwhile (a maximise gives a state and a
    // geometry), so the window hears of it once.
    void FollowDesktopLater() {
        if (following) {
            return;
        }
        std::shared_ptr<ThreadQueue> q;
        {
            TableGuard lock(TableLock());
            Window* w = Find(m_hwnd);
            if (w == nullptr) {
                return;
            }
            q = w->queue;
        }
        if (q) {
            following = true;
            const HWND hwnd = m_hwnd;
            AddTask(*q, [hwnd] { FollowDesktopGeometry(hwnd); });
        }
    }

    void Show(QPainter& p) {
        p.drawImage(QPoint(0, 0), m_shown);
        if (ShownPictureHook()) {
            ShownPictureHook()(m_hwnd, m_shown);
        }
    }

    void SetWaiting(bool waiting) {
        if (waiting != m_waiting) {
            m_waiting = waiting;
            WaitingSurfaces().fetch_add(waiting ? 1 : -1);
        }
    }

    static constexpr qint64 kLongestWaitMs = 5000;
    HWND m_hwnd;
    bool m_bNativeMade = false; // a native window was made for the surface before
    QImage m_shown;             // the last picture composed whole
    QElapsedTimer m_since;      // how long the screen has kept it over a tree still painting
    bool m_waiting = false;
};

void SurfaceDataDeleter::operator()(SurfaceData* p) const {
    if (p != nullptr) {
        if (p->widget != nullptr) {
            p->widget->hide();
            delete p->widget;
        }
        delete p;
    }
}

void DropSurfaceImage(Window* w) {
    if (w->surface) {
        w->surface->image.reset();
        w->surface->generation = NextGeneration();
    }
}

void ShowThroughToChild(HWND hwnd, const platform::Region& area) {
    if (area.IsEmpty()) {
        return;
    }
    QImage* image = platform::WindowSurfaceImage(hwnd);
    TableGuard g(TableLock());
    Window* w = Find(hwnd);
    if (image == nullptr || w == nullptr || !w->IsChild() || w->parent == nullptr || w->parent->IsDesktop()) {
        return;
    }
    Window* p = w->parent;
    if ((p->style & WS_CLIPCHILDREN) != 0) {
        return; // the parent never paints under its children
    }
    QImage below(image->size(), image->format());
    below.fill(Qt::white);
    {
        QPainter painter(&below);
        // Where the parent's window rectangle starts in the child's window coordinates.
        const QPoint parentOrigin(-(w->window.left + p->client.left - p->window.left),
                                  -(w->window.top + p->client.top - p->window.top));
        if (p->surface && p->surface->image) {
            painter.drawImage(parentOrigin, *p->surface->image);
        }
        // The siblings behind the child, the lowest first.
        for (auto it = p->children.rbegin(); it != p->children.rend() && *it != w; ++it) {
            Window* c = *it;
            if ((c->style & WS_VISIBLE) != 0) {
                Compose(painter, c, QPoint(c->window.left - w->window.left, c->window.top - w->window.top),
                        below.rect());
            }
        }
    }
    QPainter painter(image);
    painter.setClipRegion(
        area.Qt().translated(w->client.left - w->window.left, w->client.top - w->window.top));
    painter.drawImage(QPoint(0, 0), below);
}

void SyncSurface(HWND hwnd) {
    RECT rect{};
    bool visible = false;
    bool popup = false;
    bool selfFramed = false;
    bool topmost = false;
    bool tool = false;
    bool maximised = false;
    DWORD style = 0;
    const char* popupType = nullptr;
    QWidget* ownerSurface = nullptr;
    CString title;
    {
        TableGuard g(TableLock());
        Window* w = Find(hwnd);
        if (w == nullptr) {
            return;
        }
        if (!w->IsTopLevel()) {
            // No longer top-level: its Qt surface goes, its image stays.
            if (w->surface && w->surface->widget != nullptr) {
                delete w->surface->widget;
                w->surface->widget = nullptr;
            }
            return;
        }
        visible = (w->style & WS_VISIBLE) != 0;
        if (!visible && (!w->surface || w->surface->widget == nullptr)) {
            return; // never shown: no Qt surface needed yet
        }
        rect = SurfaceRectOnScreen(w);
        popup = IsPopupSurface(w);
        selfFramed = IsSelfFramed(w);
        topmost = (w->exStyle & WS_EX_TOPMOST) != 0;
        tool = (w->exStyle & WS_EX_TOOLWINDOW) != 0;
        maximised = !popup && (w->style & WS_MAXIMIZE) != 0;
        style = w->style;
        popupType = popup ? PopupWindowType(w) : nullptr;
        title = w->text;
        const Window* owner = Find(w->owner);
        if (owner != nullptr && owner->surface && owner->surface->widget != nullptr) {
            ownerSurface = owner->surface->widget;
        }
    }
    if (!IsUiThread() || !platform::EnsureGuiApplication() || !IsQtThread()) {
        return;
    }
    SurfaceWidget* widget = nullptr;
    {
        TableGuard g(TableLock());
        Window* w = Find(hwnd);
        if (w == nullptr) {
            return;
        }
        SurfaceData& d = DataOf(w);
        if (d.widget == nullptr) {
            Qt::WindowFlags flags;
            if (popup) {
                flags = Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus;
            } else {
                // An owned window is the owner's dialog to the window manager: kept above it.
                flags = tool ? Qt::Tool : (ownerSurface != nullptr ? Qt::Dialog : Qt::Window);
                flags |= FrameButtons(style);
                if (selfFramed) {
                    flags |= Qt::FramelessWindowHint;
                }
            }
            if (topmost) {
                flags |= Qt::WindowStaysOnTopHint;
            }
            WatchDesktopLayout(hwnd);
            d.widget = new SurfaceWidget(hwnd, flags);
            if (popup) {
                d.widget->setAttribute(Qt::WA_ShowWithoutActivating);
                d.widget->setFocusPolicy(Qt::NoFocus);
            }
        } else {
            popupType = nullptr; // told when the surface was made
        }
        widget = d.widget;
    }
    widget->syncing = true;
    // A change of the frame's buttons is told without making the native window again.
    if (!popup) {
        const Qt::WindowFlags flags = (widget->windowFlags() & ~kFrameButtons) | FrameButtons(style);
        if (flags != widget->windowFlags()) {
            widget->overrideWindowFlags(flags);
            if (widget->windowHandle() != nullptr) {
                widget->windowHandle()->setFlags(flags);
            }
        }
    }
    if (popupType != nullptr && QGuiApplication::platformName() == QLatin1String("xcb")) {
        SetDesktopWindowType(widget, popupType);
    }
    // Owned windows (dialogs, message boxes, lists, menus, tips) are transient for their owner's
    // surface, so the window manager stacks them above it.
    if (ownerSurface != nullptr && ownerSurface != widget) {
        if (widget->windowHandle() == nullptr) {
            widget->winId();
        }
        QWindow* parent = ownerSurface->windowHandle();
        if (widget->windowHandle() != nullptr && parent != nullptr &&
            widget->windowHandle()->transientParent() != parent) {
            widget->windowHandle()->setTransientParent(parent);
        }
    }
    const QRect target(rect.left, rect.top, std::max<LONG>(rect.right - rect.left, 1),
                       std::max<LONG>(rect.bottom - rect.top, 1));
    // A window manager owns a maximised window's geometry: the layer says maximised, and asks for a
    // geometry only while no manager said it is maximised (a configure request would restore it).
    // Without a window manager nobody answers, and the layer places it.
    const bool desktopMaximised = (widget->windowState() & Qt::WindowMaximized) != 0;
    const bool tellState = !popup && maximised != desktopMaximised &&
                           QGuiApplication::platformName() != QLatin1String("offscreen");
    if (tellState && !maximised) {
        widget->setWindowState(widget->windowState() & ~Qt::WindowMaximized);
    }
    // A frame without WS_THICKFRAME cannot be sized: the window manager is told its one size (which
    // also keeps it from maximising it) whenever the layer sizes it, never on the manager's notice.
    const bool fixed = !popup && (style & WS_THICKFRAME) == 0;
    if (fixed && widget->windowHandle() == nullptr) {
        widget->winId(); // the manager reads the sizes when the window is mapped
    }
    if (!fixed && widget->fixedSize) {
        widget->setMinimumSize(0, 0);
        widget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        widget->fixedSize = false;
    }
    bool sized = false;
    if (target != widget->layerGeometry) {
        widget->layerGeometry = target;
        if (!(maximised && desktopMaximised && widget->isVisible() && WindowManagerRunning())) {
            widget->agreed = target;
            widget->sent.push_back(target);
            if (widget->sent.size() > 8) {
                widget->sent.erase(widget->sent.begin());
            }
            ++widget->geometryRequests;
            if (fixed && widget->fixedSize && widget->size() != target.size()) {
                // Bounds that hold both sizes first: the window manager holds a requested size to
                // the bounds it knows, and Qt resizes a window that falls outside new ones.
                widget->setMinimumSize(widget->size().boundedTo(target.size()));
                widget->setMaximumSize(widget->size().expandedTo(target.size()));
            }
            widget->setGeometry(target);
            sized = true;
        }
    }
    if (fixed && (sized || !widget->fixedSize)) {
        const QSize size = sized ? target.size() : widget->size();
        widget->setMinimumSize(size);
        widget->setMaximumSize(size);
        widget->fixedSize = true;
    }
    if (tellState && maximised) {
        widget->setWindowState(widget->windowState() | Qt::WindowMaximized);
    }
    const QString qtitle = QString::fromUtf16(title.GetString(), title.GetLength());
    if (widget->windowTitle() != qtitle) {
        widget->setWindowTitle(qtitle);
    }
    if (visible && !widget->isVisible()) {
        widget->show(); // shown on top
        widget->raisedAt = NextGeneration();
    } else if (!visible && widget->isVisible()) {
        widget->hide();
    }
    widget->update();
    widget->syncing = false;
}

// As on Windows, only an enabled window with WS_MINIMIZEBOX minimises from its frame.
static bool MinimisesFromItsFrame(const Window* w) {
    return (w->style & WS_MINIMIZEBOX) != 0 && (w->style & WS_DISABLED) == 0;
}

// Whether the desktop iconified the window with an owner (or an owner's owner) that may be minimised,
// as a window manager hides owned windows with their owner. Table lock held.
static bool IconifiedWithItsOwner(const Window* w) {
    const Window* o = Find(w->owner);
    for (int guard = 0; o != nullptr && guard < 1000; ++guard, o = Find(o->owner)) {
        if (o->surface && o->surface->widget != nullptr &&
            (o->surface->widget->windowState() & Qt::WindowMinimized) != 0 && MinimisesFromItsFrame(o)) {
            return true;
        }
    }
    return false;
}

// The surface of a window the desktop iconified although it cannot be minimised from its frame
// (a window manager may offer it to any window, and iconify the owner with an owned window): a
// message box hidden so would leave its disabled owner nothing to click. Null for any other window.
static SurfaceWidget* IconifiedAgainstItsFrame(HWND hwnd) {
    TableGuard g(TableLock());
    Window* w = Find(hwnd);
    if (w == nullptr || !w->IsTopLevel() || !w->surface || w->surface->widget == nullptr) {
        return nullptr;
    }
    SurfaceWidget* widget = w->surface->widget;
    if ((widget->windowState() & Qt::WindowMinimized) == 0 || !widget->isVisible() || IsPopupSurface(w) ||
        MinimisesFromItsFrame(w) || IconifiedWithItsOwner(w)) {
        return nullptr;
    }
    widget->following = false;
    return widget;
}

// The desktop changed a top-level surface's geometry or maximised state: the window follows with
// the messages Windows sends (WM_WINDOWPOSCHANGING/CHANGED, WM_MOVE, WM_SIZE with SIZE_MAXIMIZED or
// SIZE_RESTORED), once, and the layer asks for nothing back.
void FollowDesktopGeometry(HWND hwnd) {
    if (SurfaceWidget* back = IconifiedAgainstItsFrame(hwnd)) {
        back->setWindowState(back->windowState() & ~Qt::WindowMinimized);
        return;
    }
    RECT target{};
    bool stateChanged = false;
    {
        TableGuard g(TableLock());
        Window* w = Find(hwnd);
        if (w == nullptr || !w->surface || w->surface->widget == nullptr) {
            return;
        }
        SurfaceWidget* widget = w->surface->widget;
        widget->following = false;
        if (!w->IsTopLevel() || !widget->isVisible()) {
            return;
        }
        const QRect geo = widget->geometry();
        const Qt::WindowStates state = widget->windowState();
        if ((state & Qt::WindowMinimized) != 0) {
            return; // iconified by the desktop: the window keeps its place for when it comes back
        }
        const bool maximised = (state & Qt::WindowMaximized) != 0 && !IsPopupSurface(w);
        if (maximised != ((w->style & WS_MAXIMIZE) != 0)) {
            if (maximised && (w->style & WS_MINIMIZE) == 0) {
                w->normalRect = w->window;
                w->hasNormalRect = true;
            }
            w->style = maximised ? (w->style | WS_MAXIMIZE) : (w->style & ~WS_MAXIMIZE);
            stateChanged = true;
        }
        const RECT m = SurfaceMargins(w);
        target = RECT{geo.x() - m.left, geo.y() - m.top, geo.x() + geo.width() + m.right,
                      geo.y() + geo.height() + m.bottom};
        widget->agreed = geo;
        widget->layerGeometry = geo;
        if (!stateChanged && EqualRect(&target, &w->window)) {
            return;
        }
    }
    SetWindowPos(hwnd, nullptr, target.left, target.top, target.right - target.left,
                 target.bottom - target.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | (stateChanged ? SWP_FRAMECHANGED : 0));
}

// The shown top-level windows owned by owner, directly or through other owned windows, from the
// bottom of the layer's z-order to its top.
static std::vector<SurfaceWidget*> ShownOwnedSurfaces(HWND owner) {
    std::vector<SurfaceWidget*> out;
    TableGuard g(TableLock());
    const std::vector<Window*>& tops = Desktop()->children; // the first is on top
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        const Window* t = *it;
        if (t->hwnd == owner || !t->surface || t->surface->widget == nullptr ||
            !t->surface->widget->isVisible()) {
            continue;
        }
        const Window* o = Find(t->owner);
        for (int guard = 0; o != nullptr && o->hwnd != owner && guard < 1000; ++guard) {
            o = Find(o->owner);
        }
        if (o != nullptr) {
            out.push_back(t->surface->widget);
        }
    }
    return out;
}

void RaiseSurface(HWND hwnd, bool activate) {
    if (!IsQtThread()) {
        return;
    }
    SurfaceWidget* widget = nullptr;
    bool popup = false;
    {
        TableGuard g(TableLock());
        Window* w = Find(hwnd);
        if (w == nullptr || !w->surface || w->surface->widget == nullptr) {
            return;
        }
        widget = w->surface->widget;
        popup = IsPopupSurface(w);
    }
    if (!widget->isVisible()) {
        return;
    }
    widget->raise();
    widget->raisedAt = NextGeneration();
    // As in Win32 owned windows stay above their owner: raising the owner alone would hide an
    // open drop-down or tool window under it (no window manager keeps them apart for us).
    for (SurfaceWidget* owned : ShownOwnedSurfaces(hwnd)) {
        owned->raise();
        owned->raisedAt = NextGeneration();
    }
    if (activate && !popup) {
        widget->activatedAt = NextGeneration();
        // Qt's activation waits for the display server: asked only when the desktop's active
        // window is another one, and its answer is not followed back.
        if (!platform::test::IsTestMode() && !widget->isActiveWindow()) {
            RecordActivationRequest(hwnd);
            widget->activateWindow();
        }
    }
}

bool RepaintSurfaceOf(HWND hwnd) {
    if (!IsQtThread()) {
        return false;
    }
    SurfaceWidget* widget = nullptr;
    {
        TableGuard g(TableLock());
        Window* w = Find(hwnd);
        Window* top = w != nullptr ? TopLevelOf(w) : nullptr;
        if (top == nullptr || top->IsDesktop() || !top->surface || top->surface->widget == nullptr) {
            return false;
        }
        widget = top->surface->widget;
        // Nothing new can show while the tree waits for paint and the old picture stays: each
        // present costs a whole frame of the desktop, so a form loading asks for none.
        if (widget->HoldsPicture(top)) {
            return widget->isVisible();
        }
    }
    widget->update();
    return widget->isVisible();
}

void PresentSurfaceNow(HWND hwnd) {
    // Qt paints and flushes on its own events (the expose of a window just shown, the update request).
    if (RepaintSurfaceOf(hwnd)) {
        QtProcessPending();
    }
}

void PresentWholeSurfaces() {
    if (!IsQtThread()) {
        return;
    }
    bool everyStep = false;
    {
        TableGuard g(TableLock());
        everyStep = static_cast<bool>(ShownPictureHook());
    }
    if (WaitingSurfaces().load() == 0 && !everyStep) {
        return;
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* s = dynamic_cast<SurfaceWidget*>(w)) {
            if (everyStep && s->isVisible()) {
                s->repaint();
            } else {
                s->PresentIfWhole();
            }
        }
    }
}

void SetDragOverlay(HWND lock, const QImage* image, POINT pos) {
    std::vector<QWidget*> repaint;
    {
        TableGuard g(TableLock());
        DragOverlay& o = Overlay();
        // Both the old and the new place repaint.
        for (HWND h : {o.lock, lock}) {
            Window* w = h != nullptr ? Find(h) : nullptr;
            Window* top = w != nullptr ? TopLevelOf(w) : nullptr;
            if (h == nullptr || (w != nullptr && w->IsDesktop())) {
                for (Window* t : Desktop()->children)
                    if (t->surface && t->surface->widget != nullptr)
                        repaint.push_back(t->surface->widget);
            } else if (top != nullptr && !top->IsDesktop() && top->surface &&
                       top->surface->widget != nullptr) {
                repaint.push_back(top->surface->widget);
            }
        }
        o.lock = lock;
        o.image = image != nullptr ? *image : QImage();
        o.pos = pos;
    }
    if (!IsQtThread())
        return;
    for (QWidget* w : repaint)
        w->update();
}

QWidget* TopLevelSurfaceWidget(HWND hwnd) {
    if (!IsQtThread()) {
        return nullptr;
    }
    TableGuard g(TableLock());
    Window* w = Find(hwnd);
    Window* top = w != nullptr ? TopLevelOf(w) : nullptr;
    if (top == nullptr || top->IsDesktop() || !top->surface) {
        return nullptr;
    }
    return top->surface->widget;
}

void ShowCursorOnSurfaces(HCURSOR cursor) {
    if (!IsQtThread() || !HasGuiApplication()) {
        return;
    }
    QCursor qc(Qt::BlankCursor);
    if (cursor != nullptr) {
        const int shape = platform::CursorShapeOf(cursor);
        POINT hot{0, 0};
        if (shape >= 0) {
            qc = QCursor(static_cast<Qt::CursorShape>(shape));
        } else if (const QImage* img = platform::gdi::IconImage(cursor, &hot)) {
            qc = QCursor(QPixmap::fromImage(*img), hot.x, hot.y);
        } else {
            qc = QCursor(Qt::ArrowCursor);
        }
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* s = dynamic_cast<SurfaceWidget*>(w)) {
            s->setCursor(qc);
        }
    }
}

} // namespace platform::wnd

using namespace platform::wnd;

namespace platform {

QImage* WindowSurfaceImage(HWND hwnd) {
    TableGuard g(TableLock());
    Window* w = Find(hwnd);
    if (w == nullptr || w->IsDesktop()) {
        return nullptr;
    }
    SurfaceData& d = DataOf(w);
    const QSize size(std::max(w->Width(), 1), std::max(w->Height(), 1));
    if (!d.image || d.image->size() != size) {
        d.image = std::make_shared<QImage>(size, QImage::Format_RGB32);
        d.image->fill(g_unpainted.load());
        d.generation = NextGeneration();
    }
    return d.image.get();
}

ULONGLONG WindowSurfaceGeneration(HWND hwnd) {
    TableGuard g(TableLock());
    Window* w = Find(hwnd);
    return w != nullptr && w->surface ? w->surface->generation : 0;
}

POINT WindowClientOrigin(HWND hwnd) {
    TableGuard g(TableLock());
    Window* w = Find(hwnd);
    if (w == nullptr) {
        return POINT{0, 0};
    }
    return POINT{w->client.left - w->window.left, w->client.top - w->window.top};
}

RECT WindowClientRectInSurface(HWND hwnd) {
    TableGuard g(TableLock());
    Window* w = Find(hwnd);
    if (w == nullptr) {
        return RECT{0, 0, 0, 0};
    }
    const LONG x = w->client.left - w->window.left;
    const LONG y = w->client.top - w->window.top;
    return RECT{x, y, x + (w->client.right - w->client.left), y + (w->client.bottom - w->client.top)};
}

void WindowSurfaceChanged(HWND hwnd, const RECT*) {
    RepaintSurfaceOf(hwnd);
}

bool GrabTopLevelWindow(HWND hwnd, QImage& out) {
    TableGuard g(TableLock());
    Window* w = Find(hwnd);
    if (w == nullptr || !w->IsTopLevel()) {
        return false;
    }
    const RECT s = SurfaceRectOnScreen(w);
    out = QImage(std::max<LONG>(s.right - s.left, 1), std::max<LONG>(s.bottom - s.top, 1),
                 QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    const RECT m = SurfaceMargins(w);
    Compose(p, w, QPoint(-m.left, -m.top), out.rect());
    ComposeDragOverlay(p, w, QPoint(-m.left, -m.top));
    return true;
}

bool GrabTopLevelWindowPixels(HWND hwnd, std::vector<COLORREF>& pixels, SIZE& size) {
    QImage img;
    if (!GrabTopLevelWindow(hwnd, img)) {
        return false;
    }
    size = SIZE{img.width(), img.height()};
    pixels.resize(static_cast<size_t>(img.width()) * static_cast<size_t>(img.height()));
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = img.pixel(x, y);
            pixels[static_cast<size_t>(y) * static_cast<size_t>(img.width()) + static_cast<size_t>(x)] =
                RGB(qRed(c), qGreen(c), qBlue(c));
        }
    }
    return true;
}

bool SaveTopLevelWindowPng(HWND hwnd, const char* path) {
    QImage img;
    return path != nullptr && GrabTopLevelWindow(hwnd, img) && img.save(QString::fromUtf8(path), "PNG");
}

bool SaveTopLevelWindowWithPopupsPng(HWND hwnd, const char* path) {
    if (path == nullptr) {
        return false;
    }
    QImage img;
    {
        TableGuard g(TableLock());
        Window* w = Find(hwnd);
        if (w == nullptr || !w->IsTopLevel()) {
            return false;
        }
        const RECT s = SurfaceRectOnScreen(w);
        img = QImage(std::max<LONG>(s.right - s.left, 1), std::max<LONG>(s.bottom - s.top, 1),
                     QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        const RECT m = SurfaceMargins(w);
        Compose(p, w, QPoint(-m.left, -m.top), img.rect());
        // The desktop's children run from the top of the z-order down: paint the bottom one first.
        const auto& tops = Desktop()->children;
        for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
            Window* o = *it;
            if (o == w || o->owner != hwnd || (o->style & WS_VISIBLE) == 0) {
                continue;
            }
            const RECT os = SurfaceRectOnScreen(o);
            const RECT om = SurfaceMargins(o);
            const QPoint at(os.left - s.left - om.left, os.top - s.top - om.top);
            Compose(p, o, at, img.rect());
        }
    }
    return img.save(QString::fromUtf8(path), "PNG");
}

// The Qt surface of a top-level window, null when it has none (for the desktop's test stand-ins).
static QWidget* QtSurfaceOf(HWND hwnd) {
    TableGuard g(TableLock());
    Window* w = Find(hwnd);
    return w != nullptr && w->surface ? w->surface->widget : nullptr;
}

void GiveSurfaceFromDesktop(HWND hwnd, const RECT& surface, bool maximised) {
    QWidget* widget = QtSurfaceOf(hwnd);
    if (widget == nullptr) {
        return;
    }
    widget->setWindowState(maximised ? (widget->windowState() | Qt::WindowMaximized)
                                     : (widget->windowState() & ~Qt::WindowMaximized));
    widget->setGeometry(
        QRect(surface.left, surface.top, surface.right - surface.left, surface.bottom - surface.top));
}

void SetDesktopKeymapForTests(std::function<bool(BYTE* codesDown)> source) {
    DesktopKeymapSource() = std::move(source);
}

void FocusSurfaceFromDesktop(HWND hwnd) {
    if (QWidget* widget = QtSurfaceOf(hwnd)) {
        QEvent e(QEvent::WindowActivate);
        QCoreApplication::sendEvent(widget, &e);
    }
}

void KeyFromDesktopForTests(HWND hwnd, int vk, unsigned x11Code, bool up) {
    if (QWidget* widget = QtSurfaceOf(hwnd)) {
        QKeyEvent e(up ? QEvent::KeyRelease : QEvent::KeyPress, QtKeyOf(vk), Qt::NoModifier, x11Code, 0, 0);
        QCoreApplication::sendEvent(widget, &e);
    }
}

void IconifySurfaceFromDesktop(HWND hwnd) {
    if (QWidget* widget = QtSurfaceOf(hwnd)) {
        widget->setWindowState(widget->windowState() | Qt::WindowMinimized);
    }
}

void SetShownPictureHook(std::function<void(HWND, const QImage&)> hook) {
    TableGuard g(TableLock());
    ShownPictureHook() = std::move(hook);
}

void SetUnpaintedImageColour(COLORREF colour) {
    g_unpainted = qRgb(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

namespace {
// Where each picture held the colour, one bit a pixel.
std::vector<QImage>& WatchedPictures() {
    static std::vector<QImage> pictures;
    return pictures;
}
} // namespace

void WatchShownPictures(HWND top, COLORREF unpainted) {
    SetUnpaintedImageColour(unpainted);
    WatchedPictures().clear();
    const QRgb colour = qRgb(GetRValue(unpainted), GetGValue(unpainted), GetBValue(unpainted)) & 0xFFFFFFu;
    SetShownPictureHook([top, colour](HWND h, const QImage& picture) {
        if (h != top) {
            return;
        }
        QImage holds(picture.size(), QImage::Format_Mono);
        holds.fill(0);
        for (int y = 0; y < picture.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
            for (int x = 0; x < picture.width(); ++x) {
                if ((row[x] & 0xFFFFFFu) == colour) {
                    holds.setPixel(x, y, 1);
                }
            }
        }
        WatchedPictures().push_back(std::move(holds));
    });
}

void StopWatchingShownPictures(int* pictures, int* halfDrawn) {
    SetShownPictureHook(nullptr);
    SetUnpaintedImageColour(RGB(255, 255, 255));
    std::vector<QImage> all = std::move(WatchedPictures());
    WatchedPictures().clear();
    int half = 0;
    // What the last picture still holds is a window that never paints there, not one yet to paint.
    const QImage* last = all.empty() ? nullptr : &all.back();
    for (const QImage& holds : all) {
        bool more = false;
        for (int y = 0; y < holds.height() && !more; ++y) {
            for (int x = 0; x < holds.width() && !more; ++x) {
                more = holds.pixelIndex(x, y) == 1 &&
                       (last->size() != holds.size() || last->pixelIndex(x, y) == 0);
            }
        }
        half += more ? 1 : 0;
    }
    if (pictures != nullptr) {
        *pictures = static_cast<int>(all.size());
    }
    if (halfDrawn != nullptr) {
        *halfDrawn = half;
    }
}

bool GetSurfaceState(HWND hwnd, SurfaceState& state) {
    state = SurfaceState{};
    TableGuard g(TableLock());
    Window* w = Find(hwnd);
    if (w == nullptr) {
        return false;
    }
    if (w->surface && w->surface->widget != nullptr) {
        SurfaceWidget* widget = w->surface->widget;
        state.exists = true;
        state.paints = widget->paints;
        state.visible = widget->isVisible();
        state.qtActive = widget->isActiveWindow();
        state.raisedAt = widget->raisedAt;
        state.activatedAt = widget->activatedAt;
        state.geometryRequests = widget->geometryRequests;
        state.maximised = (widget->windowState() & Qt::WindowMaximized) != 0;
        state.iconified = (widget->windowState() & Qt::WindowMinimized) != 0;
        // What Qt tells the window manager (WM_NORMAL_HINTS and the frame's functions).
        const QWindow* handle = widget->windowHandle();
        const QSize least = handle != nullptr ? handle->minimumSize() : widget->minimumSize();
        const QSize most = handle != nullptr ? handle->maximumSize() : widget->maximumSize();
        state.minimumSize = SIZE{least.width(), least.height()};
        state.maximumSize = SIZE{most.width(), most.height()};
        const Qt::WindowFlags flags = handle != nullptr ? handle->flags() : widget->windowFlags();
        state.minimiseButton = (flags & Qt::WindowMinimizeButtonHint) != 0;
        state.maximiseButton = (flags & Qt::WindowMaximizeButtonHint) != 0;
        const QRect r = widget->geometry();
        state.geometry = RECT{r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
    }
    return true;
}

} // namespace platform
