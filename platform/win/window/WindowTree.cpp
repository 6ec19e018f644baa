// The window tree: parent, owner, the z-ordered sibling lists and the look-ups over them.

#include <algorithm>

#include "platform/base/sys/LastError.h"
#include "platform/win/msg/ThreadQueue.h"
#include "platform/win/window/PaintInternal.h"
#include "platform/win/window/WindowObject.h"
#include "platform/win/window/WindowSurfaceInternal.h"

using namespace platform::wnd;

namespace {

// Depth first, front to back: a window comes before its own children, and those before its next
// sibling. Handles are collected rather than pointers, so the list can outlive the lock.
void Descendants(Window* w, std::vector<HWND>& out) {
    for (Window* c : w->children) {
        out.push_back(c->hwnd);
        Descendants(c, out);
    }
}

// A null pattern matches any text; otherwise the whole text must match, ignoring case.
bool NameMatches(const CString& have, LPCTSTR want) {
    return want == nullptr || have.CompareNoCase(want) == 0;
}

bool ClassMatches(const Window* w, LPCTSTR cls) {
    if (cls == nullptr) {
        return true;
    }
    // A class may be given as an atom in the pointer's low word; it must not be read as a string
    // then.
    if (IS_INTRESOURCE(cls)) {
        return w->cls->atom == static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(cls));
    }
    return w->cls->name.CompareNoCase(cls) == 0;
}

} // namespace

HWND GetDesktopWindow() {
    return Desktop()->hwnd;
}

// A child yields its parent, a pop-up its owner, which may be null. Any other window yields null
// without an error being set, so null alone does not mean failure.
HWND GetParent(HWND hWnd) {
    TableGuard g(TableLock());
    Window* w = Find(hWnd);
    if (w == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (w->IsChild()) {
        return w->parent->hwnd;
    }
    return (w->style & WS_POPUP) != 0 ? w->owner : nullptr;
}

// Moves the window in the tree under the lock, then lets the Qt surfaces follow once the lock's
// scope has ended. The style and the window rectangle stay as they are: a window at (10, 10) in
// its old parent is at (10, 10) in the new one. The result is the real former parent, so for a
// top-level window it is the desktop, unlike GetParent.
HWND SetParent(HWND hWndChild, HWND hWndNewParent) {
    HWND old = nullptr;
    bool wasTop = false;
    bool nowTop = false;
    {
        TableGuard g(TableLock());
        Window* w = Find(hWndChild);
        Window* np = hWndNewParent != nullptr ? Find(hWndNewParent) : Desktop();
        if (w == nullptr || w->IsDesktop() || np == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        // Refuses the window itself or one of its descendants as the new parent. With B inside A,
        // putting A into B would close a loop, and walks up the parents such as TopLevelOf would
        // not end.
        if (IsSelfOrAncestor(w, np)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        old = w->parent->hwnd;
        wasTop = w->IsTopLevel();
        auto& sib = w->parent->children;
        sib.erase(std::remove(sib.begin(), sib.end(), w), sib.end());
        w->parent = np;
        np->children.insert(np->children.begin(), w); // on top of its new siblings
        nowTop = w->IsTopLevel();
        if ((w->style & WS_VISIBLE) != 0) {
            InvalidateWholeWindow(w);
        }
    }
    // wasTop counts too: a window that has just become a child may still have a surface of its own
    // to give up.
    if (wasTop || nowTop) {
        SyncSurface(hWndChild);
    }
    RepaintSurfaceOf(hWndChild);
    // The old parent's surface must repaint as well, since the window no longer covers its place
    // there.
    if (old != nullptr) {
        RepaintSurfaceOf(old);
    }
    return old;
}

// Sibling lists run from the top of the z-order to the bottom, so the front is GW_HWNDFIRST and
// GW_HWNDNEXT goes one step down. The desktop has no siblings and yields null for these commands.
HWND GetWindow(HWND hWnd, UINT uCmd) {
    TableGuard g(TableLock());
    Window* w = Find(hWnd);
    if (w == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    auto siblings = [&]() -> std::vector<Window*>* {
        return w->parent != nullptr ? &w->parent->children : nullptr;
    };
    switch (uCmd) {
    case GW_CHILD:
        return w->children.empty() ? nullptr : w->children.front()->hwnd;
    case GW_OWNER:
        return w->owner;
    case GW_HWNDFIRST:
    case GW_HWNDLAST: {
        auto* s = siblings();
        if (s == nullptr || s->empty()) {
            return nullptr;
        }
        return uCmd == GW_HWNDFIRST ? s->front()->hwnd : s->back()->hwnd;
    }
    case GW_HWNDNEXT:
    case GW_HWNDPREV: {
        auto* s = siblings();
        if (s == nullptr) {
            return nullptr;
        }
        auto it = std::find(s->begin(), s->end(), w);
        if (it == s->end()) {
            return nullptr;
        }
        if (uCmd == GW_HWNDNEXT) {
            ++it;
            return it == s->end() ? nullptr : (*it)->hwnd;
        }
        return it == s->begin() ? nullptr : (*(it - 1))->hwnd;
    }
    case GW_ENABLEDPOPUP:
        // The search runs from the top down, so of several visible and enabled windows with this
        // direct owner the topmost is taken.
        for (Window* t : Desktop()->children) {
            if (t->owner == hWnd && (t->style & WS_VISIBLE) != 0 && (t->style & WS_DISABLED) == 0) {
                return t->hwnd;
            }
        }
        return nullptr;
    default:
        SetLastError(ERROR_INVALID_GW_COMMAND);
        return nullptr;
    }
}

HWND GetTopWindow(HWND hWnd) {
    return GetWindow(hWnd != nullptr ? hWnd : GetDesktopWindow(), GW_CHILD);
}

HWND GetAncestor(HWND hwnd, UINT gaFlags) {
    TableGuard g(TableLock());
    Window* w = Find(hwnd);
    if (w == nullptr || w->IsDesktop()) {
        return nullptr;
    }
    switch (gaFlags) {
    case GA_PARENT:
        // The tree's parent whatever the style: the desktop for a top-level window, where
        // GetParent gives the owner or null.
        return w->parent->hwnd;
    case GA_ROOT:
        return TopLevelOf(w)->hwnd;
    case GA_ROOTOWNER: {
        Window* r = TopLevelOf(w);
        // The limit ends the climb should owners ever form a loop. An owner that is null or no
        // longer in the table ends it earlier.
        for (int guard = 0; guard < 1000; ++guard) {
            Window* o = (r->style & WS_POPUP) != 0 ? Find(r->owner) : nullptr;
            if (o == nullptr) {
                break;
            }
            r = o;
        }
        return r->hwnd;
    }
    default:
        return nullptr;
    }
}

BOOL IsChild(HWND hWndParent, HWND hWnd) {
    TableGuard g(TableLock());
    Window* p = Find(hWndParent);
    Window* w = Find(hWnd);
    if (p == nullptr || w == nullptr) {
        return FALSE;
    }
    // Climbs while the window is a child, so a grandchild counts: for G in C in D, the parent C is
    // compared first, then D. A window is not its own child.
    for (; w != nullptr && w->IsChild(); w = w->parent) {
        if (w->parent == p) {
            return TRUE;
        }
    }
    return FALSE;
}

// Works on a list of handles taken under the lock, and calls back without this function's hold on
// it, so the callback may create, move or destroy windows. Windows created meanwhile are not
// visited. A null parent means the desktop, and so the whole tree.
BOOL EnumChildWindows(HWND hWndParent, WNDENUMPROC lpEnumFunc, LPARAM lParam) {
    if (lpEnumFunc == nullptr) {
        return FALSE;
    }
    std::vector<HWND> list;
    {
        TableGuard g(TableLock());
        Window* p = hWndParent != nullptr ? Find(hWndParent) : Desktop();
        if (p == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        Descendants(p, list);
    }
    for (HWND h : list) {
        // An earlier callback may have destroyed this window, so the handle is checked again just
        // before its turn.
        if (IsWindow(h) && !lpEnumFunc(h, lParam)) {
            return FALSE;
        }
    }
    return TRUE;
}

BOOL EnumWindows(WNDENUMPROC lpEnumFunc, LPARAM lParam) {
    if (lpEnumFunc == nullptr) {
        return FALSE;
    }
    std::vector<HWND> list;
    {
        TableGuard g(TableLock());
        for (Window* t : Desktop()->children) {
            list.push_back(t->hwnd);
        }
    }
    for (HWND h : list) {
        if (IsWindow(h) && !lpEnumFunc(h, lParam)) {
            return FALSE;
        }
    }
    return TRUE;
}

// The same scheme as EnumWindows, with the thread compared while the list is taken. A thread
// without top-level windows gives TRUE, as no callback stopped it.
BOOL EnumThreadWindows(DWORD dwThreadId, WNDENUMPROC lpfn, LPARAM lParam) {
    if (lpfn == nullptr) {
        return FALSE;
    }
    std::vector<HWND> list;
    {
        TableGuard g(TableLock());
        for (Window* t : Desktop()->children) {
            if (t->threadId == dwThreadId) {
                list.push_back(t->hwnd);
            }
        }
    }
    for (HWND h : list) {
        if (IsWindow(h) && !lpfn(h, lParam)) {
            return FALSE;
        }
    }
    return TRUE;
}

// Looks at direct children, topmost first. Passing the last result as hWndChildAfter continues the
// search: with children A, B, C and A given, A just sets the flag and B is the first one tested. A
// handle that is not among the children never sets it, so the result is null.
HWND FindWindowEx(HWND hWndParent, HWND hWndChildAfter, LPCTSTR lpszClass, LPCTSTR lpszWindow) {
    TableGuard g(TableLock());
    Window* p = hWndParent != nullptr ? Find(hWndParent) : Desktop();
    if (p == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    bool started = hWndChildAfter == nullptr;
    for (Window* c : p->children) {
        if (!started) {
            started = c->hwnd == hWndChildAfter;
            continue;
        }
        if (ClassMatches(c, lpszClass) && NameMatches(c->text, lpszWindow)) {
            return c->hwnd;
        }
    }
    return nullptr;
}

HWND FindWindow(LPCTSTR lpClassName, LPCTSTR lpWindowName) {
    return FindWindowEx(nullptr, nullptr, lpClassName, lpWindowName);
}

HWND GetDlgItem(HWND hDlg, int nIDDlgItem) {
    TableGuard g(TableLock());
    Window* p = Find(hDlg);
    if (p == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // Direct children are searched from the top, so among duplicate ids the topmost wins. Not
    // finding one sets no error.
    for (Window* c : p->children) {
        if (static_cast<int>(c->id) == nIDDlgItem) {
            return c->hwnd;
        }
    }
    return nullptr;
}

// Zero is also a possible id, so the last error is what tells a bad handle from it.
int GetDlgCtrlID(HWND hWnd) {
    TableGuard g(TableLock());
    Window* w = Find(hWnd);
    if (w == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return static_cast<int>(w->id);
}
