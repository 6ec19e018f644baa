/*
 * Keeps the process-wide table of window classes and answers queries and changes against it.
 * Registration copies the caller's description into a shared record, and lookups find that record
 * by name or atom. Predefined classes arrive through registrar functions that run once, before the
 * first lookup or application registration, so their names are already taken by then. Windows
 * point at their class record, which is how the per-window functions reach class data from a
 * handle. Table access happens under the window table lock, which must be reentrant because
 * several functions here take it again through FindClass or a registrar.
 */
#include "platform/win/window/WindowClass.h"

#include <algorithm>
#include <cstring>

#include "platform/base/sys/LastError.h"
#include "platform/win/window/WindowObject.h"

namespace platform::wnd {

namespace {

// Records are held by shared_ptr, so one handed out by FindClass stays valid after it is erased
// from the table. Unregistering a class does not wind nextAtom back.
struct ClassTable {
    std::vector<std::shared_ptr<ClassRecord>> classes;
    std::vector<SystemClassRegistrar> registrars;
    bool registrarsRun = false;
    ATOM nextAtom = 0xC100;
};

// Built on first use, so a static constructor in another unit can add a registrar whatever the
// initialisation order. The table is never deleted and therefore stays usable during static
// destruction.
ClassTable& Classes() {
    static ClassTable* t = new ClassTable;
    return *t;
}

void RunRegistrars() {
    ClassTable& t = Classes();
    if (t.registrarsRun) {
        return;
    }
    // Set before the loop because a registrar may itself look up a class, which comes back here
    // through FindClass. With the flag still false that would recurse without end.
    t.registrarsRun = true;
    for (size_t i = 0; i < t.registrars.size(); ++i) {
        t.registrars[i]();
    }
}

// Expects the caller to hold the table lock, and does not run the registrars itself. Null and
// unknown names give a null pointer without setting an error.
std::shared_ptr<ClassRecord> Lookup(LPCTSTR nameOrAtom) {
    ClassTable& t = Classes();
    if (nameOrAtom == nullptr) {
        return nullptr;
    }
    // A value that fits in the low word is an atom and must not be dereferenced as a string.
    if (IS_INTRESOURCE(nameOrAtom)) {
        const ATOM atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(nameOrAtom));
        for (auto& c : t.classes) {
            if (c->atom == atom) {
                return c;
            }
        }
        return nullptr;
    }
    for (auto& c : t.classes) {
        if (c->name.CompareNoCase(nameOrAtom) == 0) {
            return c;
        }
    }
    return nullptr;
}

// Shared by application and system registration. Returns the new atom, or 0 with the last error
// set and the table unchanged.
ATOM Register(const WNDCLASSEX& wc, bool system) {
    TableGuard g(TableLock());
    ClassTable& t = Classes();
    // Predefined classes go in first, so an application that tries to register "button" collides
    // with "BUTTON" instead of taking its name. System registrations skip this step since they
    // normally come from the registrars themselves.
    if (!system) {
        RunRegistrars();
    }
    // The name must be a real, non-empty string; an atom is refused here although lookups accept
    // one. The sizes are checked before cbClsExtra is cast to size_t, where a negative value would
    // become huge.
    if (wc.lpszClassName == nullptr || IS_INTRESOURCE(wc.lpszClassName) || wc.lpszClassName[0] == 0 ||
        wc.cbClsExtra < 0 || wc.cbWndExtra < 0 || wc.cbClsExtra > 40000 || wc.cbWndExtra > 40000) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (Lookup(wc.lpszClassName) != nullptr) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    auto c = std::make_shared<ClassRecord>();
    c->name = CString(wc.lpszClassName);
    c->wc = wc;
    c->wc.cbSize = sizeof(WNDCLASSEX);
    // The copied structure still points at the caller's buffer, so it is redirected to the
    // record's own string. The record is heap-allocated and does not move when the vector grows,
    // which keeps this pointer valid.
    c->wc.lpszClassName = c->name.GetString();
    // Only a string menu name needs a copy. An integer resource id is carried in the pointer
    // itself and was already taken over with the structure.
    if (wc.lpszMenuName != nullptr && !IS_INTRESOURCE(wc.lpszMenuName)) {
        c->menuName = CString(wc.lpszMenuName);
        c->wc.lpszMenuName = c->menuName.GetString();
    }
    if (c->wc.lpfnWndProc == nullptr) {
        c->wc.lpfnWndProc = &DefWindowProc;
    }
    c->extra.assign(static_cast<size_t>(wc.cbClsExtra), 0);
    c->system = system;
    // The first class gets 0xC100, the next 0xC101, and so on; a rejected registration uses up no
    // atom.
    c->atom = t.nextAtom++;
    t.classes.push_back(c);
    return c->atom;
}

// The caller's cbSize survives the copy. The name pointers in the result refer to the record's
// strings and are good only while that record lives.
void FillClassInfo(const ClassRecord& c, WNDCLASSEX& out) {
    const UINT size = out.cbSize;
    out = c.wc;
    out.cbSize = size;
}

} // namespace

std::shared_ptr<ClassRecord> FindClass(LPCTSTR nameOrAtom) {
    TableGuard g(TableLock());
    RunRegistrars();
    return Lookup(nameOrAtom);
}

// System records stay in the table with their window count cleared. registrarsRun is left set, so
// the registrars are not run a second time for classes that are still present.
void ResetClasses() {
    TableGuard g(TableLock());
    auto& v = Classes().classes;
    for (auto it = v.begin(); it != v.end();) {
        if (!(*it)->system) {
            it = v.erase(it);
        } else {
            (*it)->windows = 0;
            ++it;
        }
    }
}

} // namespace platform::wnd

namespace platform {

ATOM RegisterSystemClass(const WNDCLASSEX& wc) {
    return wnd::Register(wc, true);
}

void AddSystemClassRegistrar(SystemClassRegistrar registrar) {
    if (registrar == nullptr) {
        return;
    }
    // Whether the registrars have already run is read under the same lock as the insertion. A late
    // registrar is then called directly, after this guard is released, because the one-time pass
    // will not come again.
    bool runNow = false;
    {
        wnd::TableGuard g(wnd::TableLock());
        wnd::ClassTable& t = wnd::Classes();
        t.registrars.push_back(registrar);
        runNow = t.registrarsRun;
    }
    if (runNow) {
        registrar();
    }
}

} // namespace platform

using namespace platform::wnd;

ATOM RegisterClassEx(const WNDCLASSEX* lpWndClass) {
    // The size must match exactly, so a caller that forgets to fill in cbSize is turned away
    // before the other fields are read.
    if (lpWndClass == nullptr || lpWndClass->cbSize != sizeof(WNDCLASSEX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return Register(*lpWndClass, false);
}

ATOM RegisterClass(const WNDCLASS* lpWndClass) {
    if (lpWndClass == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Zero-initialised, so hIconSm, which the shorter structure lacks, is null.
    WNDCLASSEX wc{};
    wc.cbSize = sizeof(WNDCLASSEX);
    wc.style = lpWndClass->style;
    wc.lpfnWndProc = lpWndClass->lpfnWndProc;
    wc.cbClsExtra = lpWndClass->cbClsExtra;
    wc.cbWndExtra = lpWndClass->cbWndExtra;
    wc.hInstance = lpWndClass->hInstance;
    wc.hIcon = lpWndClass->hIcon;
    wc.hCursor = lpWndClass->hCursor;
    wc.hbrBackground = lpWndClass->hbrBackground;
    wc.lpszMenuName = lpWndClass->lpszMenuName;
    wc.lpszClassName = lpWndClass->lpszClassName;
    return Register(wc, false);
}

BOOL UnregisterClass(LPCTSTR lpClassName, HINSTANCE) {
    // Held from the lookup to the erase, so the window count cannot change under the lock between
    // the check and the removal.
    TableGuard g(TableLock());
    auto c = FindClass(lpClassName);
    if (!c || c->system) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    if (c->windows > 0) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    auto& v = Classes().classes;
    for (auto it = v.begin(); it != v.end(); ++it) {
        if (*it == c) {
            v.erase(it);
            break;
        }
    }
    return TRUE;
}

BOOL GetClassInfoEx(HINSTANCE, LPCTSTR lpszClass, LPWNDCLASSEX lpwcx) {
    TableGuard g(TableLock());
    auto c = FindClass(lpszClass);
    if (!c || lpwcx == nullptr) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    FillClassInfo(*c, *lpwcx);
    // Success is reported as the class atom, so callers should test for non-zero rather than
    // compare with TRUE.
    return c->atom != 0 ? c->atom : TRUE;
}

BOOL GetClassInfo(HINSTANCE hInstance, LPCTSTR lpClassName, LPWNDCLASS lpWndClass) {
    WNDCLASSEX wc{};
    wc.cbSize = sizeof(wc);
    const BOOL r = GetClassInfoEx(hInstance, lpClassName, &wc);
    if (!r || lpWndClass == nullptr) {
        return FALSE;
    }
    lpWndClass->style = wc.style;
    lpWndClass->lpfnWndProc = wc.lpfnWndProc;
    lpWndClass->cbClsExtra = wc.cbClsExtra;
    lpWndClass->cbWndExtra = wc.cbWndExtra;
    lpWndClass->hInstance = wc.hInstance;
    lpWndClass->hIcon = wc.hIcon;
    lpWndClass->hCursor = wc.hCursor;
    lpWndClass->hbrBackground = wc.hbrBackground;
    lpWndClass->lpszMenuName = wc.lpszMenuName;
    lpWndClass->lpszClassName = wc.lpszClassName;
    return r;
}

int GetClassName(HWND hWnd, LPTSTR lpClassName, int nMaxCount) {
    TableGuard g(TableLock());
    Window* w = Find(hWnd);
    if (w == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (lpClassName == nullptr || nMaxCount <= 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    const CString& name = w->cls->name;
    // Leaves room for the terminator and truncates silently. For "BUTTON" with nMaxCount 4, n is
    // min(6, 3) = 3, so the buffer receives "BUT" plus a zero and 3 is returned.
    const int n = std::min(name.GetLength(), nMaxCount - 1);
    std::memcpy(lpClassName, name.GetString(), static_cast<size_t>(n) * sizeof(TCHAR));
    lpClassName[n] = 0;
    return n;
}

namespace {

// Reads the fields addressed by negative indexes; false means the index is unknown and value is
// untouched. More indexes can be read here than ClassLong allows to be written.
bool ClassValue(const ClassRecord& c, int nIndex, ULONG_PTR& value) {
    switch (nIndex) {
    case GCLP_MENUNAME:
        value = reinterpret_cast<ULONG_PTR>(c.wc.lpszMenuName);
        return true;
    case GCLP_HBRBACKGROUND:
        value = reinterpret_cast<ULONG_PTR>(c.wc.hbrBackground);
        return true;
    case GCLP_HCURSOR:
        value = reinterpret_cast<ULONG_PTR>(c.wc.hCursor);
        return true;
    case GCLP_HICON:
        value = reinterpret_cast<ULONG_PTR>(c.wc.hIcon);
        return true;
    case GCLP_HICONSM:
        value = reinterpret_cast<ULONG_PTR>(c.wc.hIconSm);
        return true;
    case GCLP_HMODULE:
        value = reinterpret_cast<ULONG_PTR>(c.wc.hInstance);
        return true;
    case GCL_CBWNDEXTRA:
        value = static_cast<ULONG_PTR>(c.wc.cbWndExtra);
        return true;
    case GCL_CBCLSEXTRA:
        value = static_cast<ULONG_PTR>(c.wc.cbClsExtra);
        return true;
    case GCLP_WNDPROC:
        value = reinterpret_cast<ULONG_PTR>(c.wc.lpfnWndProc);
        return true;
    case GCL_STYLE:
        value = c.wc.style;
        return true;
    case GCW_ATOM:
        value = c.atom;
        return true;
    default:
        return false;
    }
}

// Common body of the four Get/SetClassLong functions. width matters only for extra bytes, and the
// previous value is returned for both reads and writes. Since 0 can also be a stored value, only
// the last error tells a failure apart.
ULONG_PTR ClassLong(HWND hWnd, int nIndex, bool set, LONG_PTR newValue, size_t width) {
    TableGuard g(TableLock());
    Window* w = Find(hWnd);
    if (w == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    ClassRecord& c = *w->cls;
    if (nIndex >= 0) {
        // The whole item must fit. With 8 extra bytes and width 4, index 4 passes (4 + 4 = 8) and
        // index 5 fails (9 > 8).
        if (static_cast<size_t>(nIndex) + width > c.extra.size()) {
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
        }
        ULONG_PTR old = 0;
        // old starts at zero, so a 4-byte read leaves its upper half clear. Copying just width
        // bytes to or from a wider integer uses the low-order part, which relies on little-endian
        // storage.
        std::memcpy(&old, c.extra.data() + nIndex, width);
        if (set) {
            std::memcpy(c.extra.data() + nIndex, &newValue, width);
        }
        return old;
    }
    ULONG_PTR old = 0;
    if (!ClassValue(c, nIndex, old)) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    // Writes change the shared class record, not the procedure stored in an individual window.
    // Readable indexes without a case, such as the atom, the menu name and the extra-byte sizes,
    // end in ERROR_INVALID_INDEX with nothing changed.
    if (set) {
        switch (nIndex) {
        case GCLP_HBRBACKGROUND:
            c.wc.hbrBackground = reinterpret_cast<HBRUSH>(newValue);
            break;
        case GCLP_HCURSOR:
            c.wc.hCursor = reinterpret_cast<HCURSOR>(newValue);
            break;
        case GCLP_HICON:
            c.wc.hIcon = reinterpret_cast<HICON>(newValue);
            break;
        case GCLP_HICONSM:
            c.wc.hIconSm = reinterpret_cast<HICON>(newValue);
            break;
        case GCLP_WNDPROC:
            c.wc.lpfnWndProc = reinterpret_cast<WNDPROC>(newValue);
            break;
        case GCL_STYLE:
            c.wc.style = static_cast<UINT>(newValue);
            break;
        default:
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
        }
    }
    return old;
}

} // namespace

// Keeps just the low 32 bits; handles and procedure addresses need the Ptr variant where pointers
// are wider.
DWORD GetClassLong(HWND hWnd, int nIndex) {
    return static_cast<DWORD>(ClassLong(hWnd, nIndex, false, 0, sizeof(DWORD)));
}

ULONG_PTR GetClassLongPtr(HWND hWnd, int nIndex) {
    return ClassLong(hWnd, nIndex, false, 0, sizeof(ULONG_PTR));
}

DWORD SetClassLong(HWND hWnd, int nIndex, LONG dwNewLong) {
    return static_cast<DWORD>(ClassLong(hWnd, nIndex, true, dwNewLong, sizeof(DWORD)));
}

ULONG_PTR SetClassLongPtr(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
    return ClassLong(hWnd, nIndex, true, dwNewLong, sizeof(ULONG_PTR));
}
