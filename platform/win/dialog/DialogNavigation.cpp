// The keyboard interface of dialogs: tab and group order, Enter, Escape, mnemonics.

#include <algorithm>

#include "platform/base/crt/WideCType.h"
#include "platform/win/WinApi.h"
#include "platform/win/dialog/DialogInternal.h"

namespace platform::dlg {

namespace {

DWORD StyleOf(HWND h) {
    return static_cast<DWORD>(GetWindowLong(h, GWL_STYLE));
}

bool IsControlParent(HWND h) {
    return (static_cast<DWORD>(GetWindowLong(h, GWL_EXSTYLE)) & WS_EX_CONTROLPARENT) != 0;
}

// Walks the children in z-order and descends at once into embedded dialogs, so their controls
// stand in the list exactly where the container was. Hidden or disabled plain controls are kept;
// callers test them with Usable.
void Collect(HWND parent, std::vector<HWND>& out) {
    for (HWND c = GetWindow(parent, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
        if (IsControlParent(c)) {
            // Its controls take its place, unless it is hidden or disabled as a whole.
            if (Usable(c)) {
                Collect(c, out);
            }
            continue;
        }
        out.push_back(c);
    }
}

bool IsPushButton(UINT code) {
    return (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

// The character after the single '&' of a control's text, upper-cased; 0 when it has none.
char16_t MnemonicOf(HWND h) {
    const int len = GetWindowTextLength(h);
    if (len <= 0) {
        return 0;
    }
    std::vector<char16_t> buf(static_cast<size_t>(len) + 1, 0);
    GetWindowText(h, buf.data(), len + 1);
    // Stops one before the terminator so that the next character can always be read. In "Save &&
    // E&xit" the doubled sign is skipped as a pair and the result is X; a lone '&' at the end
    // gives 0.
    for (int i = 0; i + 1 < len + 1 && buf[static_cast<size_t>(i)] != 0; ++i) {
        if (buf[static_cast<size_t>(i)] != u'&') {
            continue;
        }
        const char16_t next = buf[static_cast<size_t>(i) + 1];
        if (next == u'&') {
            ++i; // "&&" is a literal ampersand
            continue;
        }
        return next != 0 ? towupper(next) : 0;
    }
    return 0;
}

// A window inside a control (a list's in-place editor, a combo's edit) stands at its control's place.
size_t IndexOf(const std::vector<HWND>& list, HWND h) {
    // Climbs from h through its parents until one is in the list, and stops at the first window
    // that is not a child. The list's size is returned for "not found", also when h is null.
    for (HWND w = h; w != nullptr; w = (StyleOf(w) & WS_CHILD) != 0 ? GetParent(w) : nullptr) {
        auto it = std::find(list.begin(), list.end(), w);
        if (it != list.end()) {
            return static_cast<size_t>(it - list.begin());
        }
    }
    return list.size();
}

// Null when the focus is elsewhere, and also when the dialog window itself has it, since IsChild
// does not count the window as its own child.
HWND FocusWithin(HWND root) {
    HWND f = GetFocus();
    return f != nullptr && IsChild(root, f) ? f : nullptr;
}

void PressButton(HWND hDlg, int id) {
    HWND button = ControlById(hDlg, id);
    if (button != nullptr && !IsWindowEnabled(button)) {
        return; // a disabled default button does nothing
    }
    // Sent even if no control has this id, with a null lParam: Escape thus reaches the dialog
    // procedure as IDCANCEL in a dialog without a Cancel button.
    SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

void PressEnter(HWND hDlg, HWND focus) {
    // A focused push button takes precedence over the default button, matching the look that
    // UpdateDefaultButtonLook gives it.
    if (focus != nullptr && IsPushButton(DlgCode(focus)) && IsWindowEnabled(focus)) {
        PressButton(hDlg, GetDlgCtrlID(focus));
        return;
    }
    const LRESULT def = SendMessage(hDlg, DM_GETDEFID, 0, 0);
    // If the dialog names no default id, Enter counts as IDOK.
    PressButton(hDlg, HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK);
}

// Finds the control whose mnemonic is c, starting after the focus and wrapping; a static label
// hands over to the next control that can take the focus.
bool HandleMnemonic(HWND hDlg, char16_t c) {
    if (c == 0) {
        return false;
    }
    const char16_t key = towupper(c);
    const std::vector<HWND> list = FlatControls(hDlg);
    if (list.empty()) {
        return false;
    }
    const size_t n = list.size();
    const size_t focusAt = IndexOf(list, FocusWithin(hDlg));
    // Starting behind the focus lets repeated presses cycle through controls that share a
    // mnemonic. With 5 controls and the focus at 3, the order is 4, 0, 1, 2, 3.
    const size_t start = focusAt < n ? focusAt + 1 : 0;
    for (size_t k = 0; k < n; ++k) {
        HWND h = list[(start + k) % n];
        if (!Usable(h)) {
            continue;
        }
        const UINT code = DlgCode(h);
        // In a static with SS_NOPREFIX the '&' is ordinary text and marks no mnemonic.
        if ((code & DLGC_STATIC) && (StyleOf(h) & SS_NOPREFIX)) {
            continue;
        }
        if (MnemonicOf(h) != key) {
            continue;
        }
        HWND target = h;
        UINT targetCode = code;
        if (code & DLGC_STATIC) {
            target = nullptr;
            // Searches onward from the label, wrapping at the end, for the first usable control
            // that is not itself a static.
            for (size_t j = 1; j < n; ++j) {
                HWND t = list[((start + k) + j) % n];
                const UINT tc = DlgCode(t);
                if (Usable(t) && (tc & DLGC_STATIC) == 0) {
                    target = t;
                    targetCode = tc;
                    break;
                }
            }
            if (target == nullptr) {
                // The label matched but has nothing to hand over to; the key still counts as
                // handled and is not dispatched.
                return true;
            }
        }
        // Push buttons are clicked without an explicit focus change, check boxes and radio buttons
        // get the focus and a click, and other controls only the focus, with their text selected.
        if (IsPushButton(targetCode)) {
            SendMessage(target, BM_CLICK, 0, 0);
        } else if (targetCode & (DLGC_BUTTON | DLGC_RADIOBUTTON)) {
            DlgSetFocus(hDlg, target, false);
            SendMessage(target, BM_CLICK, 0, 0);
        } else {
            DlgSetFocus(hDlg, target, true);
        }
        return true;
    }
    return false;
}

BOOL Dispatch(MSG* msg) {
    TranslateMessage(msg);
    DispatchMessage(msg);
    return TRUE;
}

} // namespace

UINT DlgCode(HWND hwnd, const MSG* msg) {
    if (hwnd == nullptr) {
        return 0;
    }
    // The message goes along in lParam, so a control can decide for this particular key whether it
    // wants it.
    return static_cast<UINT>(
        SendMessage(hwnd, WM_GETDLGCODE, msg != nullptr ? msg->wParam : 0, reinterpret_cast<LPARAM>(msg)));
}

// Climbs only while the window is both a child and a control parent, so a plain child dialog
// remains its own root.
HWND NavigationRoot(HWND hDlg) {
    HWND root = hDlg;
    while (root != nullptr && (StyleOf(root) & WS_CHILD) && IsControlParent(root)) {
        HWND parent = GetParent(root);
        if (parent == nullptr) {
            break;
        }
        root = parent;
    }
    return root;
}

std::vector<HWND> FlatControls(HWND hDlg) {
    std::vector<HWND> out;
    if (IsWindow(hDlg)) {
        Collect(hDlg, out);
    }
    return out;
}

HWND ControlById(HWND hDlg, int id) {
    if (HWND h = GetDlgItem(hDlg, id)) {
        return h;
    }
    // GetDlgItem sees direct children only; the flat list adds those of embedded dialogs. The
    // dialog's own controls win when an id occurs twice.
    for (HWND c : FlatControls(hDlg)) {
        if (GetDlgCtrlID(c) == id) {
            return c;
        }
    }
    return nullptr;
}

// Reads the window's own style bits and not its ancestors', so controls count as usable while the
// dialog is still hidden, as it is when the first focus is chosen. Collect already leaves out
// controls inside an unusable container.
bool Usable(HWND hwnd) {
    const DWORD s = StyleOf(hwnd);
    return (s & WS_VISIBLE) != 0 && (s & WS_DISABLED) == 0;
}

void DlgSetFocus(HWND hDlg, HWND hCtl, bool selectText) {
    if (hCtl == nullptr || !IsWindow(hCtl)) {
        return;
    }
    if (selectText && (DlgCode(hCtl) & DLGC_HASSETSEL)) {
        // From 0 to -1 selects the whole text, so typing replaces it.
        SendMessage(hCtl, EM_SETSEL, 0, -1);
    }
    // Recorded before SetFocus, which sends its messages at once: a handler running inside it
    // already finds the new control in the record.
    if (auto st = StateOf(hDlg)) {
        st->savedFocus = hCtl;
        st->focusGiven = true;
    }
    SetFocus(hCtl);
    // The look is updated from the navigation root, because the button that loses the default
    // frame may lie outside an embedded dialog.
    UpdateDefaultButtonLook(NavigationRoot(hDlg), hCtl);
}

void UpdateDefaultButtonLook(HWND hDlg, HWND hFocus) {
    const UINT focusCode = DlgCode(hFocus);
    HWND target = nullptr;
    // The focused push button takes the frame; with the focus elsewhere, it goes back to the
    // button stored in defId.
    if (IsPushButton(focusCode)) {
        target = hFocus;
    } else if (auto st = StateOf(hDlg); st != nullptr && st->defId != 0) {
        target = ControlById(hDlg, st->defId);
    }
    // Other buttons lose the frame before the target gets it, so two defaults are never shown
    // together. Only buttons whose state differs are sent a style change, which avoids needless
    // repainting.
    for (HWND c : FlatControls(hDlg)) {
        if (c != target && (DlgCode(c) & DLGC_DEFPUSHBUTTON)) {
            SendMessage(c, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
        }
    }
    if (target != nullptr && (DlgCode(target) & DLGC_UNDEFPUSHBUTTON)) {
        SendMessage(target, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    }
}

} // namespace platform::dlg

using namespace platform::dlg;

// Returns hCtl itself when it is the only tab stop, since the search wraps and tries it last. A
// null or foreign hCtl starts at the first control, or at the last one when going backwards.
HWND GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
    const std::vector<HWND> list = FlatControls(hDlg);
    const size_t n = list.size();
    if (n == 0) {
        return nullptr;
    }
    const size_t at = IndexOf(list, hCtl);
    for (size_t k = 1; k <= n; ++k) {
        size_t i = 0;
        if (at == n) {
            i = bPrevious ? n - k : k - 1;
        } else {
            // Adding n keeps the unsigned difference from going below zero: of 4 controls, one
            // step back from index 0 gives (0 + 4 - 1) % 4 = 3.
            i = bPrevious ? (at + n - k) % n : (at + k) % n;
        }
        HWND h = list[i];
        if (Usable(h) && (StyleOf(h) & WS_TABSTOP)) {
            return h;
        }
    }
    // No tab stop at all: the control itself stays.
    return at < n ? hCtl : nullptr;
}

HWND GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
    const std::vector<HWND> list = FlatControls(hDlg);
    const size_t n = list.size();
    if (n == 0) {
        return nullptr;
    }
    size_t at = IndexOf(list, hCtl);
    if (at == n) {
        at = 0;
    }
    // The group runs from a WS_GROUP control (or the first) up to the next WS_GROUP control.
    size_t first = at;
    // Goes back to the control that opens the group; if hCtl has WS_GROUP itself, it is the start
    // already.
    while (first > 0 && (StyleOf(list[first]) & WS_GROUP) == 0) {
        --first;
    }
    size_t end = at + 1;
    while (end < n && (StyleOf(list[end]) & WS_GROUP) == 0) {
        ++end;
    }
    const size_t size = end - first;
    for (size_t k = 1; k <= size; ++k) {
        const size_t offset = at - first;
        // Wraps inside the group. If it covers indices 2 to 4 and the control is at 4, the offset
        // is 2 and the next one (2 + 1) % 3 = 0, which is index 2 again.
        const size_t i = first + (bPrevious ? (offset + size - k) % size : (offset + k) % size);
        if (Usable(list[i])) {
            return list[i];
        }
    }
    return list[at];
}

// TRUE means the message has been dealt with, whether as a dialog key or by ordinary dispatch, and
// the caller must not dispatch it again. FALSE leaves it entirely to the caller.
BOOL IsDialogMessage(HWND hDlg, LPMSG lpMsg) {
    if (lpMsg == nullptr || !IsWindow(hDlg)) {
        return FALSE;
    }
    // Navigation works from the outermost dialog, so Tab leaves an embedded page and goes on
    // through the surrounding controls.
    const HWND root = NavigationRoot(hDlg);
    if (lpMsg->hwnd != root && !IsChild(root, lpMsg->hwnd)) {
        return FALSE;
    }
    const UINT m = lpMsg->message;
    if (m != WM_KEYDOWN && m != WM_CHAR && m != WM_SYSCHAR) {
        return Dispatch(lpMsg);
    }
    const UINT code = DlgCode(lpMsg->hwnd, lpMsg);
    // A control that claims this very message gets it before any dialog key is considered, Enter
    // and Escape included.
    if (code & DLGC_WANTMESSAGE) {
        return Dispatch(lpMsg);
    }
    HWND focus = FocusWithin(root);
    if (m == WM_KEYDOWN) {
        switch (lpMsg->wParam) {
        case VK_TAB: {
            if (code & DLGC_WANTTAB) {
                return Dispatch(lpMsg);
            }
            const bool back = GetKeyState(VK_SHIFT) < 0;
            if (HWND next = GetNextDlgTabItem(root, focus, back ? TRUE : FALSE)) {
                DlgSetFocus(root, next, true);
            }
            // The key is consumed even if there is no tab stop, so a control that did not ask for
            // tabs never receives one.
            return TRUE;
        }
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
            if ((code & DLGC_WANTARROWS) || focus == nullptr) {
                return Dispatch(lpMsg);
            }
            const bool back = lpMsg->wParam == VK_LEFT || lpMsg->wParam == VK_UP;
            HWND next = GetNextDlgGroupItem(root, focus, back ? TRUE : FALSE);
            if (next != nullptr && next != focus) {
                DlgSetFocus(root, next, true);
                // Moving to a radio button also chooses it, so the arrow keys change the selection
                // along with the focus.
                if (DlgCode(next) & DLGC_RADIOBUTTON) {
                    SendMessage(next, BM_CLICK, 0, 0);
                }
            }
            return TRUE;
        }
        case VK_RETURN:
        case VK_EXECUTE:
            PressEnter(root, focus);
            return TRUE;
        case VK_ESCAPE:
        case VK_CANCEL:
            PressButton(root, IDCANCEL);
            return TRUE;
        default:
            return Dispatch(lpMsg);
        }
    }
    const auto ch = static_cast<char16_t>(lpMsg->wParam);
    // Plain typing goes to controls that want characters, so letters in an edit do not trigger
    // mnemonics. WM_SYSCHAR skips this test, which is why Alt with a letter works from there too.
    // Control characters such as Tab or Enter are no mnemonics.
    if (m == WM_CHAR && ((code & DLGC_WANTCHARS) || ch < 0x20)) {
        return Dispatch(lpMsg);
    }
    if (HandleMnemonic(root, ch)) {
        return TRUE;
    }
    return Dispatch(lpMsg);
}
