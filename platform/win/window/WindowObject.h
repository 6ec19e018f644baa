#pragma once
// Layer-private: the window record, the class record and the handle table. Included only by the
// window system's own sources.
//
// Locking: one recursive table lock guards every record and the tree. It is held only while records
// are read or changed, never while a window procedure runs: code copies what it needs, unlocks,
// calls out, and looks the handle up again afterwards (the window may be gone).

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/base/string/CString.h"
#include "platform/base/sys/LastError.h"
#include "platform/win/gdi/Region.h"
#include "platform/win/window/WindowClass.h"

namespace platform::wnd {

struct ThreadQueue;
struct SurfaceData;
struct SurfaceDataDeleter {
    void operator()(SurfaceData* p) const;
};

struct ClassRecord {
    CString name;
    ATOM atom = 0;
    WNDCLASSEX wc{}; // lpszClassName points into name, lpszMenuName into menuName
    CString menuName;
    bool menuIsId = false;
    std::vector<BYTE> extra;
    bool system = false;
    int windows = 0;
};

// The area waiting for WM_PAINT, in client coordinates; `nonClient` asks for WM_NCPAINT first.
struct UpdateArea {
    bool pending = false;
    bool erase = false;
    bool nonClient = false;
    bool internal = false; // RDW_INTERNALPAINT: WM_PAINT with nothing to paint
    platform::Region region;
};

// A window's own scroll bar (WS_HSCROLL / WS_VSCROLL).
struct ScrollBarState {
    int min = 0;
    int max = 100;
    UINT page = 0;
    int pos = 0;
    int trackPos = 0;
    UINT arrows = 0; // ESB_DISABLE_* bits
    bool tracking = false;
    bool ranged = false; // a range or page was set; without it only a window with the bar's style has one
};

struct Window {
    HWND hwnd = nullptr;
    std::shared_ptr<ClassRecord> cls;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    LONG_PTR id = 0; // GWL_ID: a child's control id, a top-level window's menu
    HINSTANCE instance = nullptr;
    LONG_PTR userData = 0;
    Window* parent = nullptr; // the desktop for top-level windows; null only for the desktop
    HWND owner = nullptr;
    std::vector<Window*> children; // z-order: the first is on top
    RECT window{};                 // in the parent's client coordinates (screen for top-level)
    RECT client{};                 // in the parent's client coordinates too
    CString text;
    std::vector<std::pair<CString, HANDLE>> props; // names upper-cased; atoms as "#n"
    std::vector<BYTE> extra;
    std::shared_ptr<ThreadQueue> queue;
    DWORD threadId = 0;

    bool ncCreated = false;  // WM_NCCREATE has returned TRUE
    bool destroying = false; // inside DestroyWindow
    bool sizeSent = false;   // a WM_WINDOWPOSCHANGED has told the window its size
    bool hasNormalRect = false;
    RECT normalRect{}; // the restored rectangle while maximised or minimised
    HWND lastActivePopup = nullptr;
    UpdateArea update;
    ScrollBarState scroll[2];                    // SB_HORZ, SB_VERT
    std::unique_ptr<platform::Region> windowRgn; // SetWindowRgn, window coordinates
    std::unique_ptr<SurfaceData, SurfaceDataDeleter> surface;

    bool IsChild() const { return (style & WS_CHILD) != 0; }
    bool IsDesktop() const { return parent == nullptr; }
    bool IsTopLevel() const { return parent != nullptr && parent->parent == nullptr; }
    int Width() const { return window.right - window.left; }
    int Height() const { return window.bottom - window.top; }
};

std::recursive_mutex& TableLock();
using TableGuard = std::lock_guard<std::recursive_mutex>;

// Null for a null, stale or never-issued handle and for windows past WM_NCDESTROY. Lock held.
Window* Find(HWND hwnd);
Window* Desktop();
// Adds a record (the table owns it) with a new handle; removes one (the handle goes stale).
Window* AddWindow(std::unique_ptr<Window> w);
void RemoveWindow(Window* w);
// Every live window record (desktop excluded), for resets and enumeration. Lock held.
std::vector<Window*> AllWindows();
// Drops every window without messages (test reset); the desktop stays.
void ClearWindows();

// The window's top-level ancestor (itself for a top-level window). Lock held.
Window* TopLevelOf(Window* w);
// Whether a is w or one of w's ancestors.
bool IsSelfOrAncestor(const Window* a, const Window* w);
// The window's client origin in screen coordinates.
POINT ClientOriginOnScreen(const Window* w);
POINT WindowOriginOnScreen(const Window* w);

// The hit-test code of a window for a screen point (WM_NCHITTEST on the window's own thread), and the
// deepest window under a point below `from` (a top-level window or the desktop). Lock not held.
int HitTestWindow(HWND hwnd, POINT screen);
HWND WindowFromPointBelow(HWND from, POINT screen, int* hitOut);

// Class look-up by name or atom (runs the system registrars on first use). Lock held.
std::shared_ptr<ClassRecord> FindClass(LPCTSTR nameOrAtom);
void ResetClasses();

} // namespace platform::wnd
