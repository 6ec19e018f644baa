/*
 * Keeps the windows in one map from handle value to owned object, with the desktop as the root
 * that is made on first use. The other pointers between windows (parent, children) are plain ones
 * into this map, so a window's links have to be undone before its entry is erased. One recursive
 * lock guards it all, which lets these functions call each other while a caller already holds it.
 */
#include <atomic>
#include <unordered_map>

#include "platform/win/msg/Messages.h"
#include "platform/win/sys/Monitors.h"
#include "platform/win/window/UserHandles.h"
#include "platform/win/window/WindowObject.h"

namespace platform {

DWORD NewUserHandleValue() {
    // Even values in a range that no small integer (ids, counts, HWND_* markers) reaches.
    static std::atomic<DWORD> next{0x00010010};
    // Steps by four: 0x10010, 0x10014, 0x10018. The counter is atomic, so this needs no table
    // lock.
    return next.fetch_add(4);
}

} // namespace platform

namespace platform::wnd {

namespace {

struct Table {
    std::unordered_map<DWORD, std::unique_ptr<Window>> windows;
    Window* desktop = nullptr;
};

Table& TheTable() {
    static Table* table = new Table; // never destroyed: windows may be touched during exit
    return *table;
}

void MakeDesktop(Table& t) {
    auto cls = std::make_shared<ClassRecord>();
    cls->name = CString(u"#32769");
    cls->system = true;
    cls->wc.cbSize = sizeof(WNDCLASSEX);
    cls->wc.lpfnWndProc = &DefWindowProc;
    cls->wc.lpszClassName = cls->name.GetString();
    auto w = std::make_unique<Window>();
    w->hwnd = HandleFromValue<HWND>(NewUserHandleValue());
    w->cls = cls;
    w->proc = &DefWindowProc;
    w->style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    w->window = platform::PrimaryMonitorRect();
    w->client = w->window;
    w->ncCreated = true;
    // The plain pointer is taken before the move; the object itself stays where it is when the map
    // takes ownership.
    t.desktop = w.get();
    t.windows.emplace(HandleValue(w->hwnd), std::move(w));
}

} // namespace

std::recursive_mutex& TableLock() {
    static std::recursive_mutex* lock = new std::recursive_mutex;
    return *lock;
}

Window* Desktop() {
    TableGuard g(TableLock());
    Table& t = TheTable();
    if (t.desktop == nullptr) {
        MakeDesktop(t);
    }
    return t.desktop;
}

// The pointer is good while the window stays in the table, so hold TableLock from the look-up to
// the last use.
Window* Find(HWND hwnd) {
    if (hwnd == nullptr) {
        return nullptr;
    }
    TableGuard g(TableLock());
    Desktop();
    auto& map = TheTable().windows;
    auto it = map.find(HandleValue(hwnd));
    return it == map.end() ? nullptr : it->second.get();
}

// Gives the handle and takes ownership, but neither links the window into its parent's children
// nor raises the class's window count, both of which RemoveWindow undoes.
Window* AddWindow(std::unique_ptr<Window> w) {
    TableGuard g(TableLock());
    Desktop();
    w->hwnd = HandleFromValue<HWND>(NewUserHandleValue());
    Window* raw = w.get();
    TheTable().windows.emplace(HandleValue(raw->hwnd), std::move(w));
    return raw;
}

// Children are not touched and would keep a dangling parent pointer, so they must be removed
// first. The erase comes last because it destroys w.
void RemoveWindow(Window* w) {
    TableGuard g(TableLock());
    if (w == nullptr || w->IsDesktop()) {
        return;
    }
    if (w->parent != nullptr) {
        auto& sib = w->parent->children;
        for (auto it = sib.begin(); it != sib.end(); ++it) {
            if (*it == w) {
                sib.erase(it);
                break;
            }
        }
    }
    if (w->cls) {
        --w->cls->windows;
    }
    TheTable().windows.erase(HandleValue(w->hwnd));
}

// In the map's order, which is not z-order.
std::vector<Window*> AllWindows() {
    TableGuard g(TableLock());
    Desktop();
    std::vector<Window*> out;
    for (auto& [value, w] : TheTable().windows) {
        if (!w->IsDesktop()) {
            out.push_back(w.get());
        }
    }
    return out;
}

void ClearWindows() {
    TableGuard g(TableLock());
    Table& t = TheTable();
    Window* desktop = Desktop();
    // These pointers refer to windows destroyed just below.
    desktop->children.clear();
    for (auto it = t.windows.begin(); it != t.windows.end();) {
        if (it->second.get() != desktop) {
            it = t.windows.erase(it);
        } else {
            ++it;
        }
    }
}

Window* TopLevelOf(Window* w) {
    while (w != nullptr && w->parent != nullptr && !w->IsTopLevel()) {
        w = w->parent;
    }
    return w;
}

bool IsSelfOrAncestor(const Window* a, const Window* w) {
    for (; w != nullptr; w = w->parent) {
        if (w == a) {
            return true;
        }
    }
    return false;
}

// Sums client offsets up to the desktop: a child's client at (10, 20) in a window whose client is
// at (100, 130) gives (110, 150).
POINT ClientOriginOnScreen(const Window* w) {
    POINT p{0, 0};
    for (; w != nullptr && w->parent != nullptr; w = w->parent) {
        p.x += w->client.left;
        p.y += w->client.top;
    }
    return p;
}

POINT WindowOriginOnScreen(const Window* w) {
    if (w == nullptr || w->parent == nullptr) {
        return POINT{0, 0};
    }
    POINT p = ClientOriginOnScreen(w->parent);
    p.x += w->window.left;
    p.y += w->window.top;
    return p;
}

} // namespace platform::wnd
