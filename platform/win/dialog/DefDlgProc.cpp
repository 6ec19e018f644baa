/*
 * Supplies the window procedure of the dialog class and the per-window record behind it. A creator
 * parks a record for its thread with SetPendingState, and the first message of the new window
 * binds it to the handle in a map guarded by a mutex. From then on DefDlgProc runs the dialog's
 * own procedure first and passes what it leaves to DefaultDialogWork, which handles focus, default
 * button, font, background and closing. WM_NCDESTROY ends the record's life in the map.
 */
#include <algorithm>
#include <map>
#include <mutex>

#include "platform/win/WinApi.h"
#include "platform/win/dialog/DialogInternal.h"

namespace platform::dlg {

namespace {

struct States {
    std::mutex lock;
    std::map<HWND, std::shared_ptr<DialogState>> byWindow;
};

// Allocated once and not deleted, so lookups still work for windows that get messages during
// static destruction.
States& TheStates() {
    static auto* s = new States;
    return *s;
}

// One slot per thread, because creation messages arrive on the thread that creates the window.
thread_local std::shared_ptr<DialogState> t_pending;

bool ReturnsProcResult(UINT msg) {
    switch (msg) {
    case WM_INITDIALOG:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
        return true;
    default:
        return false;
    }
}

// The saved handle may since have been destroyed, moved to another parent or disabled, so it is
// checked again before use. Otherwise the first tab stop is taken, which can be null.
HWND FirstFocusable(HWND hDlg, const DialogState& st) {
    HWND saved = st.savedFocus;
    if (saved != nullptr && IsWindow(saved) && IsChild(hDlg, saved) && IsWindowEnabled(saved)) {
        return saved;
    }
    return GetNextDlgTabItem(hDlg, nullptr, FALSE);
}

// Focus outside the dialog leaves the earlier saved control in place.
void SaveFocus(HWND hDlg, DialogState& st) {
    HWND focus = GetFocus();
    if (focus != nullptr && IsChild(hDlg, focus)) {
        st.savedFocus = focus;
    }
}

void SetDefId(HWND hDlg, DialogState& st, int id) {
    // The old button has to be looked up before st.defId is overwritten below.
    HWND oldButton = st.defId != 0 ? ControlById(hDlg, st.defId) : nullptr;
    if (oldButton == nullptr) {
        // A button made default by its template style loses the look too.
        for (HWND c : FlatControls(hDlg)) {
            if (DlgCode(c) & DLGC_DEFPUSHBUTTON) {
                oldButton = c;
                break;
            }
        }
    }
    // The id is kept even when no control carries it; DefaultId then still reports it.
    st.defId = id;
    HWND newButton = ControlById(hDlg, id);
    // Only a control that reports itself as a default push button is restyled, so BM_SETSTYLE does
    // not reach other kinds of control.
    if (oldButton != nullptr && oldButton != newButton && (DlgCode(oldButton) & DLGC_DEFPUSHBUTTON)) {
        SendMessage(oldButton, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    }
    if (newButton != nullptr && (DlgCode(newButton) & DLGC_UNDEFPUSHBUTTON)) {
        SendMessage(newButton, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    }
}

void NextDlgCtl(HWND hDlg, WPARAM wParam, LPARAM lParam) {
    HWND target = nullptr;
    // A nonzero low word means wParam is the window to focus; with zero, wParam is a direction,
    // nonzero for the previous tab stop.
    if (LOWORD(lParam) != 0) {
        target = reinterpret_cast<HWND>(wParam);
    } else {
        HWND focus = GetFocus();
        if (focus != nullptr && !IsChild(hDlg, focus)) {
            focus = nullptr;
        }
        target = GetNextDlgTabItem(hDlg, focus, wParam != 0 ? TRUE : FALSE);
    }
    if (target != nullptr && IsWindow(target)) {
        DlgSetFocus(hDlg, target, true);
    }
}

// Moves a top-level dialog back inside the work area (a part that is off the screen comes back).
void Reposition(HWND hDlg) {
    if (GetWindowLong(hDlg, GWL_STYLE) & WS_CHILD) {
        return;
    }
    RECT r{};
    GetWindowRect(hDlg, &r);
    const RECT area = platform::PrimaryWorkArea();
    int x = r.left;
    int y = r.top;
    // The lower bound is applied last, so an oversized dialog keeps its left and top edges
    // visible. With an area from 0 to 1024, a 300 wide dialog at 900 moves to 724; a 1200 wide one
    // gets min(x, -176), then 0.
    x = std::max(std::min(x, static_cast<int>(area.right - (r.right - r.left))), static_cast<int>(area.left));
    y = std::max(std::min(y, static_cast<int>(area.bottom - (r.bottom - r.top))), static_cast<int>(area.top));
    if (x != r.left || y != r.top) {
        SetWindowPos(hDlg, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

LRESULT DefaultDialogWork(HWND hDlg, DialogState* st, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG:
        return TRUE; // a dialog without a procedure takes the usual focus
    case WM_ACTIVATE:
        if (st == nullptr) {
            break;
        }
        if (LOWORD(wParam) == WA_INACTIVE) {
            SaveFocus(hDlg, *st);
        } else if (HWND to = FirstFocusable(hDlg, *st)) {
            // A modal dialog is created hidden: its first focus comes with its first activation.
            DlgSetFocus(hDlg, to, !st->focusGiven);
        } else {
            // With no control to take it, the dialog itself holds the focus, so keys still reach
            // it.
            SetFocus(hDlg);
        }
        return 0;
    case WM_SHOWWINDOW:
        if (st != nullptr && wParam == 0) {
            SaveFocus(hDlg, *st);
        }
        return 0;
    case WM_SETFOCUS:
        if (st != nullptr) {
            if (HWND to = FirstFocusable(hDlg, *st)) {
                DlgSetFocus(hDlg, to, false);
            }
        }
        return 0;
    case WM_CLOSE: {
        HWND cancel = GetDlgItem(hDlg, IDCANCEL);
        // A disabled cancel button blocks closing, while a dialog without one still gets the
        // command, with a null lParam. It is posted, so WM_CLOSE returns before the command is
        // handled.
        if (cancel == nullptr || IsWindowEnabled(cancel)) {
            PostMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
        }
        return 0;
    }
    case DM_GETDEFID: {
        const int id = DefaultId(hDlg);
        // Id 1 gives 0x534B0001; the high word tells a real id from the plain 0 for none.
        return id != 0 ? static_cast<LRESULT>(MAKELONG(id, DC_HASDEFID)) : 0;
    }
    case DM_SETDEFID:
        if (st != nullptr) {
            SetDefId(hDlg, *st, static_cast<int>(wParam));
        }
        return TRUE;
    case DM_REPOSITION:
        Reposition(hDlg);
        return 0;
    case WM_NEXTDLGCTL:
        NextDlgCtl(hDlg, wParam, lParam);
        return 0;
    case WM_SETFONT:
        if (st != nullptr) {
            // Only a font the record owns is deleted, and not when the same handle is being set
            // again. Afterwards the font belongs to the sender.
            if (st->ownsFont && st->font != reinterpret_cast<HFONT>(wParam)) {
                DeleteObject(st->font);
            }
            st->ownsFont = false;
            st->font = reinterpret_cast<HFONT>(wParam);
            st->baseUnits = DialogBaseUnitsOfFont(st->font);
        }
        return 0;
    case WM_GETFONT:
        return st != nullptr ? reinterpret_cast<LRESULT>(st->font) : 0;
    case WM_ERASEBKGND: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        // Sent to the dialog itself so that its procedure can choose the brush, which DefDlgProc
        // returns directly. The brush is not deleted here.
        auto brush = reinterpret_cast<HBRUSH>(
            SendMessage(hDlg, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(hDlg)));
        if (brush == nullptr) {
            brush = GetSysColorBrush(COLOR_3DFACE);
        }
        RECT rc{};
        GetClientRect(hDlg, &rc);
        FillRect(dc, &rc, brush);
        return TRUE;
    }
    case WM_NCDESTROY:
        // The font goes before the record, since DropState only erases the map entry. st stays
        // valid after that because DefDlgProc holds a reference.
        if (st != nullptr && st->ownsFont) {
            DeleteObject(st->font);
            st->font = nullptr;
            st->ownsFont = false;
        }
        DropState(hDlg);
        break;
    default:
        break;
    }
    return DefWindowProc(hDlg, msg, wParam, lParam);
}

void RegisterDialogClass() {
    WNDCLASSEX wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS | CS_SAVEBITS;
    wc.lpfnWndProc = &DefDlgProc;
    // Must cover DWLP_USER and its value: with 8-byte pointers that is 16 + 8 = 24 of the 30
    // bytes.
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = WC_DIALOG;
    platform::RegisterSystemClass(wc);
}

struct ClassRegistrar {
    ClassRegistrar() { platform::AddSystemClassRegistrar(&RegisterDialogClass); }
} s_registrar;

} // namespace

// Returns a shared reference, so the record outlives its map entry while a caller uses it, and the
// lock is not held while messages are sent.
std::shared_ptr<DialogState> StateOf(HWND hDlg) {
    States& s = TheStates();
    std::lock_guard<std::mutex> g(s.lock);
    auto it = s.byWindow.find(hDlg);
    return it != s.byWindow.end() ? it->second : nullptr;
}

void SetPendingState(std::shared_ptr<DialogState> state) {
    t_pending = std::move(state);
}

// Moving empties the slot, so a second dialog window on this thread cannot pick up the same
// record.
std::shared_ptr<DialogState> TakePendingState() {
    return std::move(t_pending);
}

// The state must not be null. The procedure is stored in the window first, because DefDlgProc
// reads it from there right after binding.
void BindState(HWND hDlg, std::shared_ptr<DialogState> state) {
    SetWindowLongPtr(hDlg, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(state->proc));
    States& s = TheStates();
    std::lock_guard<std::mutex> g(s.lock);
    // Records of windows that went without WM_NCDESTROY (a test reset) are dropped here.
    for (auto it = s.byWindow.begin(); it != s.byWindow.end();) {
        if (!IsWindow(it->first)) {
            if (it->second->ownsFont) {
                DeleteObject(it->second->font);
                // Cleared because another holder of the record could otherwise delete the font
                // again.
                it->second->ownsFont = false;
            }
            it = s.byWindow.erase(it);
        } else {
            ++it;
        }
    }
    s.byWindow[hDlg] = std::move(state);
}

void DropState(HWND hDlg) {
    States& s = TheStates();
    std::lock_guard<std::mutex> g(s.lock);
    s.byWindow.erase(hDlg);
}

// An id set through DM_SETDEFID wins over button styles; without one, the first control reporting
// a default push button decides. 0 means none.
int DefaultId(HWND hDlg) {
    if (auto st = StateOf(hDlg); st != nullptr && st->defId != 0) {
        return st->defId;
    }
    for (HWND c : FlatControls(hDlg)) {
        if (DlgCode(c) & DLGC_DEFPUSHBUTTON) {
            return GetDlgCtrlID(c);
        }
    }
    return 0;
}

} // namespace platform::dlg

using namespace platform::dlg;

LRESULT DefDlgProc(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam) {
    // Held for the whole call, since the procedure may destroy the dialog and with it the map
    // entry.
    std::shared_ptr<DialogState> st = StateOf(hDlg);
    if (st == nullptr) {
        // The first message of a dialog being created: it takes its record now, so its procedure
        // sees the creation messages and the first WM_SIZE.
        if (auto pending = TakePendingState()) {
            BindState(hDlg, pending);
            st = std::move(pending);
        }
    }
    // Read from the window on each message, so a procedure replaced through DWLP_DLGPROC takes
    // effect at once.
    auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtr(hDlg, DWLP_DLGPROC));
    if (proc != nullptr) {
        const INT_PTR r = proc(hDlg, Msg, wParam, lParam);
        if (r != 0) {
            if (ReturnsProcResult(Msg)) {
                return r;
            }
            // The procedure may have destroyed the window, and then its DWLP_MSGRESULT can no
            // longer be read.
            if (!IsWindow(hDlg)) {
                return 0;
            }
            return GetWindowLongPtr(hDlg, DWLP_MSGRESULT);
        }
        // WM_NCDESTROY goes on even if the handle is already invalid, because the default work
        // releases the font and the record.
        if (!IsWindow(hDlg) && Msg != WM_NCDESTROY) {
            return 0;
        }
        // Must stop here: the default work would answer TRUE and so give the focus away.
        if (Msg == WM_INITDIALOG) {
            return FALSE; // the procedure asked for no focus
        }
    }
    return DefaultDialogWork(hDlg, st.get(), Msg, wParam, lParam);
}
