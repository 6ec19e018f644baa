// The data a window keeps: styles, ids, the window procedure, extra bytes, text, properties and
// the enabled state.

#include <algorithm>
#include <cstring>

#include "platform/base/sys/LastError.h"
#include "platform/win/input/InputInternal.h"
#include "platform/win/msg/ThreadQueue.h"
#include "platform/win/window/WindowObject.h"
#include "platform/win/window/WindowSurfaceInternal.h"

using namespace platform::wnd;

namespace {

// Builds the key under which a property is stored: atom 5 becomes "#5" and "Tip" becomes "TIP", so
// later comparisons can be exact. An atom and its "#5" spelling therefore name the same property.
// Callers reject null first, because it would pass as atom 0.
CString PropKey(LPCTSTR name) {
    if (IS_INTRESOURCE(name)) {
        CString key;
        key.Format(u"#%u", static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name)));
        return key;
    }
    CString key(name);
    key.MakeUpper();
    return key;
}

// Compares message queues rather than thread ids. Callers use it to decide whether the window may
// be sent messages or have its input state changed directly from here.
bool SameThread(HWND hwnd) {
    return QueueOfWindow(hwnd) == CurrentQueue();
}

// Shared by the Long, LongPtr and Word getters. width selects how many extra bytes to read and has
// no effect on negative indexes. A 0 result may be a genuine value, since the last error is set
// only on failure.
LONG_PTR GetLongValue(HWND hWnd, int nIndex, size_t width) {
    TableGuard g(TableLock());
    Window* w = Find(hWnd);
    if (w == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (nIndex >= 0) {
        if (static_cast<size_t>(nIndex) + width > w->extra.size()) {
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
        }
        LONG_PTR v = 0;
        std::memcpy(&v, w->extra.data() + nIndex, width);
        // Re-read as a signed LONG so the value is sign-extended: bytes FF FF FF FF give -1 rather
        // than 4294967295. Word reads skip this and stay zero-extended.
        if (width == sizeof(LONG)) {
            LONG l = 0;
            std::memcpy(&l, w->extra.data() + nIndex, sizeof l);
            v = l;
        }
        return v;
    }
    switch (nIndex) {
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT:
        // One index serves two relations: a child reports its parent, any other window its owner.
        return reinterpret_cast<LONG_PTR>(w->IsChild() ? w->parent->hwnd : w->owner);
    case GWL_ID:
        return w->id;
    case GWL_STYLE:
        return static_cast<LONG>(w->style);
    case GWL_EXSTYLE:
        return static_cast<LONG>(w->exStyle);
    case GWLP_USERDATA:
        return w->userData;
    default:
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
}

// Shared by the setters and returns the previous value. Styles take a separate path because they
// involve notifications; everything else is a plain swap under the lock.
LONG_PTR SetLongValue(HWND hWnd, int nIndex, LONG_PTR value, size_t width) {
    if (nIndex == GWL_STYLE || nIndex == GWL_EXSTYLE) {
        STYLESTRUCT ss{};
        bool same = false;
        {
            // The guard covers only this snapshot. It is released before the message is sent, so
            // the window procedure does not run with the table locked by this function.
            TableGuard g(TableLock());
            Window* w = Find(hWnd);
            if (w == nullptr) {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return 0;
            }
            ss.styleOld = nIndex == GWL_STYLE ? w->style : w->exStyle;
            ss.styleNew = static_cast<DWORD>(value);
        }
        same = SameThread(hWnd);
        if (same) {
            // The handler receives a pointer to ss and may alter styleNew; whatever it leaves
            // there is what gets stored below. A window on another thread has its style changed
            // without either notification.
            SendMessage(hWnd, WM_STYLECHANGING, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&ss));
        }
        bool topLevel = false;
        {
            TableGuard g(TableLock());
            // Looked up afresh because the WM_STYLECHANGING handler may have destroyed the window,
            // which would leave the earlier pointer dangling.
            Window* w = Find(hWnd);
            if (w == nullptr) {
                return 0;
            }
            (nIndex == GWL_STYLE ? w->style : w->exStyle) = ss.styleNew;
            // Read after the new style is in place and kept in a local, since the lock is gone by
            // the time the surface is synchronised.
            topLevel = w->IsTopLevel();
        }
        if (same) {
            SendMessage(hWnd, WM_STYLECHANGED, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&ss));
            if (topLevel) {
                SyncSurface(hWnd);
            }
        }
        return static_cast<LONG>(ss.styleOld);
    }
    TableGuard g(TableLock());
    Window* w = Find(hWnd);
    if (w == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    LONG_PTR old = 0;
    if (nIndex >= 0) {
        if (static_cast<size_t>(nIndex) + width > w->extra.size()) {
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
        }
        // The LONG case goes through a signed variable so the returned old value is sign-extended,
        // matching GetLongValue. Other widths copy raw bytes, and a 2-byte write leaves the
        // neighbouring bytes alone.
        if (width == sizeof(LONG)) {
            LONG o = 0;
            const LONG n = static_cast<LONG>(value);
            std::memcpy(&o, w->extra.data() + nIndex, sizeof o);
            std::memcpy(w->extra.data() + nIndex, &n, sizeof n);
            old = o;
        } else {
            std::memcpy(&old, w->extra.data() + nIndex, width);
            std::memcpy(w->extra.data() + nIndex, &value, width);
        }
        return old;
    }
    switch (nIndex) {
    case GWLP_WNDPROC:
        old = reinterpret_cast<LONG_PTR>(w->proc);
        // A null procedure is refused and the current one stays in place, so the window keeps
        // something to call.
        if (value == 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        w->proc = reinterpret_cast<WNDPROC>(value);
        return old;
    case GWLP_HINSTANCE:
        old = reinterpret_cast<LONG_PTR>(w->instance);
        w->instance = reinterpret_cast<HINSTANCE>(value);
        return old;
    case GWLP_HWNDPARENT: {
        old = reinterpret_cast<LONG_PTR>(w->owner);
        if (!w->IsChild()) {
            Window* o = Find(reinterpret_cast<HWND>(value));
            // The owner is normalised to a top-level window: passing a button inside a dialog
            // makes the dialog the owner. The window itself, the desktop or a handle that is not
            // found clears the owner instead.
            Window* top = o != nullptr ? TopLevelOf(o) : nullptr;
            w->owner = top != nullptr && top != w && !top->IsDesktop() ? top->hwnd : nullptr;
        }
        return old;
    }
    case GWL_ID:
        old = w->id;
        w->id = value;
        return old;
    case GWLP_USERDATA:
        old = w->userData;
        w->userData = value;
        return old;
    default:
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
}

} // namespace

BOOL IsWindow(HWND hWnd) {
    TableGuard g(TableLock());
    return Find(hWnd) != nullptr ? TRUE : FALSE;
}

// Every live window counts as Unicode, so this is the same test as IsWindow.
BOOL IsWindowUnicode(HWND hWnd) {
    return IsWindow(hWnd);
}

DWORD GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId) {
    TableGuard g(TableLock());
    Window* w = Find(hWnd);
    if (w == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (lpdwProcessId != nullptr) {
        *lpdwProcessId = GetCurrentProcessId();
    }
    // The desktop window is reported as belonging to the UI thread instead of using its stored
    // threadId.
    return w->IsDesktop() ? platform::UiThreadId() : w->threadId;
}

LONG GetWindowLong(HWND hWnd, int nIndex) {
    return static_cast<LONG>(GetLongValue(hWnd, nIndex, sizeof(LONG)));
}

// The LONG is sign-extended on its way into SetLongValue, so -1 stored as user data reads back as
// -1 through GetWindowLongPtr too.
LONG SetWindowLong(HWND hWnd, int nIndex, LONG dwNewLong) {
    return static_cast<LONG>(SetLongValue(hWnd, nIndex, dwNewLong, sizeof(LONG)));
}

LONG_PTR GetWindowLongPtr(HWND hWnd, int nIndex) {
    return GetLongValue(hWnd, nIndex, sizeof(LONG_PTR));
}

LONG_PTR SetWindowLongPtr(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
    return SetLongValue(hWnd, nIndex, dwNewLong, sizeof(LONG_PTR));
}

WORD GetWindowWord(HWND hWnd, int nIndex) {
    // Named fields are read whole and cut to their low 16 bits, so an id of 0x12345 yields 0x2345.
    // Extra bytes are read as exactly two bytes, which lets the last word of the block be
    // addressed.
    if (nIndex < 0) {
        return static_cast<WORD>(GetLongValue(hWnd, nIndex, sizeof(LONG)));
    }
    return static_cast<WORD>(GetLongValue(hWnd, nIndex, sizeof(WORD)));
}

WORD SetWindowWord(HWND hWnd, int nIndex, WORD wNewWord) {
    return static_cast<WORD>(SetLongValue(hWnd, nIndex, wNewWord, sizeof(WORD)));
}

BOOL SetWindowText(HWND hWnd, LPCTSTR lpString) {
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Null is sent as an empty string, so handlers of WM_SETTEXT get a readable pointer from here.
    // The result is whatever the window procedure returns.
    return static_cast<BOOL>(
        SendMessage(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString != nullptr ? lpString : u"")));
}

int GetWindowText(HWND hWnd, LPTSTR lpString, int nMaxCount) {
    if (lpString == nullptr || nMaxCount <= 0) {
        return 0;
    }
    // Terminated up front so that the failure returns below leave an empty string and not old
    // buffer contents.
    lpString[0] = 0;
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (!SameThread(hWnd)) {
        // Another thread's window: its stored text, without a message (as Windows does).
        TableGuard g(TableLock());
        Window* w = Find(hWnd);
        if (w == nullptr) {
            return 0;
        }
        // nMaxCount includes the terminator: text of 10 characters with nMaxCount 5 copies 4,
        // writes the zero at index 4 and returns 4.
        const int n = std::min(w->text.GetLength(), nMaxCount - 1);
        std::memcpy(lpString, w->text.GetString(), static_cast<size_t>(n) * sizeof(TCHAR));
        lpString[n] = 0;
        return n;
    }
    // On its own thread the window is asked by message, so a procedure that handles WM_GETTEXT
    // itself can supply text other than the stored string.
    return static_cast<int>(
        SendMessage(hWnd, WM_GETTEXT, static_cast<WPARAM>(nMaxCount), reinterpret_cast<LPARAM>(lpString)));
}

int GetWindowTextLength(HWND hWnd) {
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // Follows the same split as GetWindowText: the stored length for another thread's window, a
    // message for one of ours. The count excludes the terminator.
    if (!SameThread(hWnd)) {
        TableGuard g(TableLock());
        Window* w = Find(hWnd);
        return w != nullptr ? w->text.GetLength() : 0;
    }
    return static_cast<int>(SendMessage(hWnd, WM_GETTEXTLENGTH, 0, 0));
}

BOOL SetProp(HWND hWnd, LPCTSTR lpString, HANDLE hData) {
    if (lpString == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    TableGuard g(TableLock());
    Window* w = Find(hWnd);
    if (w == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // An existing entry is overwritten in place, so each key appears at most once and RemoveProp
    // can stop at its first match.
    const CString key = PropKey(lpString);
    for (auto& [name, value] : w->props) {
        if (name == key) {
            value = hData;
            return TRUE;
        }
    }
    w->props.emplace_back(key, hData);
    return TRUE;
}

// Null means either that the property is missing or that a null handle was stored; no error is set
// to tell them apart.
HANDLE GetProp(HWND hWnd, LPCTSTR lpString) {
    if (lpString == nullptr) {
        return nullptr;
    }
    TableGuard g(TableLock());
    Window* w = Find(hWnd);
    if (w == nullptr) {
        return nullptr;
    }
    const CString key = PropKey(lpString);
    for (auto& [name, value] : w->props) {
        if (name == key) {
            return value;
        }
    }
    return nullptr;
}

HANDLE RemoveProp(HWND hWnd, LPCTSTR lpString) {
    if (lpString == nullptr) {
        return nullptr;
    }
    TableGuard g(TableLock());
    Window* w = Find(hWnd);
    if (w == nullptr) {
        return nullptr;
    }
    const CString key = PropKey(lpString);
    for (auto it = w->props.begin(); it != w->props.end(); ++it) {
        if (it->first == key) {
            // Copied out before the erase, which invalidates the iterator. The handle goes back to
            // the caller and is not closed here.
            HANDLE v = it->second;
            w->props.erase(it);
            return v;
        }
    }
    return nullptr;
}

BOOL EnableWindow(HWND hWnd, BOOL bEnable) {
    bool wasDisabled = false;
    {
        TableGuard g(TableLock());
        Window* w = Find(hWnd);
        if (w == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        wasDisabled = (w->style & WS_DISABLED) != 0;
        // Nothing to change, so no message is sent. Disabling a disabled window compares true with
        // !FALSE and returns TRUE; enabling an enabled one compares false with !TRUE and returns
        // FALSE. The negation also lets any non-zero bEnable count as true.
        if (wasDisabled == !bEnable) {
            return wasDisabled;
        }
        if (bEnable) {
            w->style &= ~WS_DISABLED;
        } else {
            w->style |= WS_DISABLED;
        }
    }
    // A disabled window must not keep the mouse capture or the keyboard focus. The style bit is
    // already set by now, so code that runs during the release sees the window as disabled. Only
    // the calling thread's queue is touched.
    if (!bEnable && SameThread(hWnd)) {
        ThreadQueue& q = *CurrentQueue();
        if (q.capture == hWnd) {
            ReleaseCaptureInternal(q);
        }
        if (q.focus == hWnd) {
            SetFocusInternal(q, nullptr);
        }
    }
    // Sent after the lock is released and after capture and focus are given up, so the handler
    // sees the final state.
    SendMessage(hWnd, WM_ENABLE, bEnable ? TRUE : FALSE, 0);
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND hWnd) {
    TableGuard g(TableLock());
    Window* w = Find(hWnd);
    // Tests the window's own style bit and ignores disabled ancestors. A handle that is not found
    // counts as not enabled, with no error set.
    return w != nullptr && (w->style & WS_DISABLED) == 0;
}
