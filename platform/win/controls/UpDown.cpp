/*
 * Implements an up-down control: a pair of arrows that steps a number and can mirror it in a
 * neighbouring buddy window. UpDownWndProc keeps one UpDownState per window, created at
 * WM_NCCREATE and erased at WM_NCDESTROY. Mouse presses there and arrow keys caught by BuddyProc
 * both end in Step, which re-reads the buddy, asks the parent, moves the position, rewrites the
 * buddy and sends a scroll message. With UDS_SETBUDDYINT the buddy's text takes precedence over
 * the stored position, so code that uses the position calls SyncFromBuddy first.
 */
#include <QString>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/win/WinApi.h"
#include "platform/win/controls/CommonControls.h"
#include "platform/win/controls/ControlPaint.h"
#include "platform/win/controls/ControlSupport.h"

namespace platform::controls {
namespace {

struct UpDownState {
    int low = 100; // Windows' own default: the range runs down from 100 to 0
    // May be smaller than low. Step then reverses its sign, and the clamps sort the two ends
    // first.
    int high = 0;
    int pos = 0;
    int base = 10;
    HWND buddy = nullptr;
    // The buddy's own window procedure, set only while BuddyProc stands in for it; null means the
    // buddy is not subclassed.
    WNDPROC buddyProc = nullptr;
    // Must not become empty through UDM_SETACCEL, which refuses empty lists; Step takes its
    // increment from the first entry.
    std::vector<UDACCEL> accel{{0, 1}};
    int pressed = 0; // +1 the up (right) arrow, -1 the down (left) one
};

StateTable<UpDownState>& States() {
    static StateTable<UpDownState> t;
    return t;
}

// Buddies whose keys an UDS_ARROWKEYS up-down takes.
std::map<HWND, HWND>& BuddyOwners() {
    // Keyed by the buddy, because BuddyProc receives just the buddy's handle and has to find the
    // up-down from it.
    static std::map<HWND, HWND> m;
    return m;
}

bool Horizontal(HWND h) {
    return (StyleOf(h) & UDS_HORZ) != 0;
}

std::u16string FormatPos(HWND h, const UpDownState& s) {
    if (s.base == 16) {
        return u"0x" + QString::number(static_cast<unsigned>(s.pos), 16).toUpper().toStdU16String();
    }
    // Widened before abs, since the magnitude of INT_MIN does not fit in an int. The sign is added
    // at the end so that it does not count as a digit when grouping.
    std::u16string digits = QString::number(std::abs(static_cast<long long>(s.pos))).toStdU16String();
    if ((StyleOf(h) & UDS_NOTHOUSANDS) == 0) {
        // Working from the right keeps the remaining insert positions valid: for 1234567
        // separators go in at 4 and then at 1, giving 1 234 567.
        for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) {
            digits.insert(static_cast<size_t>(i), 1, u'\u00A0');
        }
    }
    return (s.pos < 0 ? u"-" : u"") + digits;
}

void ShowInBuddy(HWND h, const UpDownState& s) {
    if (s.buddy != nullptr && IsWindow(s.buddy) && (StyleOf(h) & UDS_SETBUDDYINT) != 0) {
        SetWindowText(s.buddy, FormatPos(h, s).c_str());
    }
}

// The buddy's text as a number; false when it is not one.
bool ReadBuddy(const UpDownState& s, int& out) {
    const int n = GetWindowTextLength(s.buddy);
    // One extra character leaves room for the terminator; the resize below then cuts the text to
    // what was really copied.
    std::u16string text(static_cast<size_t>(n) + 1, u'\0');
    const int got = GetWindowText(s.buddy, text.data(), n + 1);
    text.resize(static_cast<size_t>(std::max(got, 0)));
    QString q = QString::fromStdU16String(text).trimmed();
    // Drops the no-break spaces FormatPos inserts, so its decimal output reads back as the same
    // number; typed spaces and commas go too, so 1,234 reads as 1234.
    q.remove(QChar(u'\u00A0')).remove(QChar(u' ')).remove(QChar(u','));
    bool ok = false;
    long long v = 0;
    if (s.base == 16) {
        if (q.startsWith(u"0x", Qt::CaseInsensitive)) {
            q = q.mid(2);
        }
        v = q.toLongLong(&ok, 16);
    } else {
        v = q.toLongLong(&ok, 10);
    }
    // Parsing in 64 bits lets values too large for an int be rejected here instead of being cut
    // short by the cast.
    if (!ok || v < INT32_MIN || v > INT32_MAX) {
        return false;
    }
    out = static_cast<int>(v);
    return true;
}

// With UDS_SETBUDDYINT the buddy's number is the position; returns false when it is not a number.
bool SyncFromBuddy(HWND h, UpDownState& s) {
    // Without a live buddy that holds the number, the stored position stands and counts as valid.
    if (s.buddy == nullptr || !IsWindow(s.buddy) || (StyleOf(h) & UDS_SETBUDDYINT) == 0) {
        return true;
    }
    int v = 0;
    if (!ReadBuddy(s, v)) {
        return false;
    }
    // An out-of-range number is clamped into pos but still reported as false: 150 in a range of 0
    // to 100 stores 100. Text that is not a number leaves pos untouched.
    s.pos = std::clamp(v, std::min(s.low, s.high), std::max(s.low, s.high));
    return v == s.pos;
}

// std::clamp needs its lower bound first, and low may exceed high, hence the min and max. With the
// default range of 100 to 0, 120 becomes 100.
int Clamp(const UpDownState& s, int pos) {
    return std::clamp(pos, std::min(s.low, s.high), std::max(s.low, s.high));
}

LRESULT CALLBACK BuddyProc(HWND b, UINT msg, WPARAM wParam, LPARAM lParam);

void Attach(HWND h, UpDownState& s, HWND buddy) {
    // The old buddy gets its own procedure back before its handle and procedure are overwritten
    // below; afterwards nothing would remember them.
    if (s.buddy != nullptr && s.buddyProc != nullptr && IsWindow(s.buddy)) {
        SetWindowLongPtr(s.buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(s.buddyProc));
    }
    BuddyOwners().erase(s.buddy);
    s.buddy = buddy;
    s.buddyProc = nullptr;
    if (buddy == nullptr || !IsWindow(buddy)) {
        s.buddy = nullptr;
        return;
    }
    const DWORD style = StyleOf(h);
    if ((style & UDS_ARROWKEYS) != 0) {
        // SetWindowLongPtr returns the procedure it replaces, which BuddyProc needs for passing
        // messages on.
        s.buddyProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtr(buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&BuddyProc)));
        BuddyOwners()[buddy] = h;
    }
    if ((style & (UDS_ALIGNLEFT | UDS_ALIGNRIGHT)) != 0) {
        // The up-down takes its place at the buddy's side, which gives up that much width.
        RECT br{};
        GetWindowRect(buddy, &br);
        HWND parent = GetParent(buddy);
        POINT tl{br.left, br.top};
        // GetWindowRect gives screen coordinates, while SetWindowPos places a child in its
        // parent's client coordinates.
        ScreenToClient(parent, &tl);
        RECT ur{};
        GetWindowRect(h, &ur);
        const int width = ur.right - ur.left;
        // A buddy 100 wide beside an up-down 16 wide shrinks to 84. Right-aligned, the up-down
        // then starts 84 from the buddy's old left edge; left-aligned, the buddy starts 16 in.
        const int bw = std::max(0, static_cast<int>(br.right - br.left) - width);
        const int height = br.bottom - br.top;
        if ((style & UDS_ALIGNRIGHT) != 0) {
            SetWindowPos(buddy, nullptr, tl.x, tl.y, bw, height, SWP_NOZORDER | SWP_NOACTIVATE);
            SetWindowPos(h, nullptr, tl.x + bw, tl.y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
        } else {
            SetWindowPos(h, nullptr, tl.x, tl.y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
            SetWindowPos(buddy, nullptr, tl.x + width, tl.y, bw, height, SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    ShowInBuddy(h, s);
}

// One step of the arrows: the parent may refuse it in UDN_DELTAPOS.
void Step(HWND h, UpDownState& s, int direction) {
    SyncFromBuddy(h, s);
    // The up arrow moves toward high, whichever end is larger. With the default range of 100 to 0,
    // up from 5 gives a delta of -1 and so 4.
    const int delta =
        direction * (s.high >= s.low ? 1 : -1) * static_cast<int>(s.accel.empty() ? 1 : s.accel[0].nInc);
    NMUPDOWN nm{};
    nm.hdr.hwndFrom = h;
    nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(h));
    nm.hdr.code = UDN_DELTAPOS;
    nm.iPos = s.pos;
    nm.iDelta = delta;
    HWND parent = GetParent(h);
    if (parent != nullptr &&
        SendMessage(parent, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm)) != 0) {
        return;
    }
    // The parent's handler may have destroyed this window during the notification.
    if (!IsWindow(h)) {
        return;
    }
    const int lo = std::min(s.low, s.high);
    const int hi = std::max(s.low, s.high);
    // Uses the delta from the structure, not the local one, because the parent may have changed
    // it. The 64-bit sum cannot overflow near the ends of int.
    long long next = static_cast<long long>(s.pos) + nm.iDelta;
    if (next > hi || next < lo) {
        if ((StyleOf(h) & UDS_WRAP) == 0) {
            next = std::clamp<long long>(next, lo, hi);
        } else {
            // Wrapping lands on the opposite end and drops the overshoot: in 0 to 100, 98 plus 5
            // gives 0, not 2.
            next = next > hi ? lo : hi;
        }
    }
    const bool changed = next != s.pos;
    s.pos = static_cast<int>(next);
    if (changed) {
        ShowInBuddy(h, s);
    }
    if (parent != nullptr) {
        // Sent even when the position stayed at a limit. The message has room for just the low 16
        // bits of the position.
        SendMessage(parent, Horizontal(h) ? WM_HSCROLL : WM_VSCROLL,
                    MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(s.pos)), reinterpret_cast<LPARAM>(h));
    }
}

void EndScroll(HWND h) {
    if (HWND parent = GetParent(h)) {
        SendMessage(parent, Horizontal(h) ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0),
                    reinterpret_cast<LPARAM>(h));
    }
}

LRESULT CALLBACK BuddyProc(HWND b, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto it = BuddyOwners().find(b);
    HWND h = it != BuddyOwners().end() ? it->second : nullptr;
    auto sp = h != nullptr ? States().Get(h) : nullptr;
    if (!sp || sp->buddyProc == nullptr) {
        return DefWindowProc(b, msg, wParam, lParam);
    }
    // Copied now because the WM_NCDESTROY branch clears the field before the final call still
    // needs it.
    const WNDPROC base = sp->buddyProc;
    // Arrow keys along the control's axis are consumed here; those across it reach the buddy's own
    // procedure, so a vertical up-down leaves Left and Right to an edit's caret.
    if (msg == WM_KEYDOWN && (wParam == VK_UP || wParam == VK_DOWN) && !Horizontal(h)) {
        Step(h, *sp, wParam == VK_UP ? 1 : -1);
        return 0;
    }
    if (msg == WM_KEYDOWN && (wParam == VK_LEFT || wParam == VK_RIGHT) && Horizontal(h)) {
        Step(h, *sp, wParam == VK_RIGHT ? 1 : -1);
        return 0;
    }
    if (msg == WM_KEYUP &&
        (wParam == VK_UP || wParam == VK_DOWN || wParam == VK_LEFT || wParam == VK_RIGHT)) {
        EndScroll(h);
    }
    if (msg == WM_NCDESTROY) {
        BuddyOwners().erase(b);
        sp->buddy = nullptr;
        sp->buddyProc = nullptr;
    }
    return CallWindowProc(base, b, msg, wParam, lParam);
}

// +1 for the up (or right) half, -1 for the other.
int PartAt(HWND h, POINT pt) {
    RECT rc{};
    GetClientRect(h, &rc);
    if (Horizontal(h)) {
        return pt.x >= rc.right / 2 ? 1 : -1;
    }
    return pt.y < rc.bottom / 2 ? 1 : -1;
}

void Paint(HWND h, const UpDownState& s, HDC dc) {
    RECT rc{};
    GetClientRect(h, &rc);
    RECT first = rc;
    RECT second = rc;
    UINT firstKind = DFCS_SCROLLUP;
    UINT secondKind = DFCS_SCROLLDOWN;
    if (Horizontal(h)) {
        first.right = second.left = rc.right / 2;
        firstKind = DFCS_SCROLLLEFT;
        secondKind = DFCS_SCROLLRIGHT;
    } else {
        first.bottom = second.top = rc.bottom / 2;
    }
    const UINT off = IsWindowEnabled(h) ? 0 : DFCS_INACTIVE;
    // The first drawn part is the up arrow (vertical) or the left one (horizontal, the -1 side).
    const int firstPart = Horizontal(h) ? -1 : 1;
    // A pressed value of 0 matches neither part, so both are drawn raised.
    DrawFrameControl(dc, &first, DFC_SCROLL, firstKind | off | (s.pressed == firstPart ? DFCS_PUSHED : 0));
    DrawFrameControl(dc, &second, DFC_SCROLL, secondKind | off | (s.pressed == -firstPart ? DFCS_PUSHED : 0));
}

} // namespace

LRESULT CALLBACK UpDownWndProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto sp = States().Get(h);
    if (!sp) {
        // Messages that arrive before WM_NCCREATE have no state to work on. WM_NCCREATE itself
        // creates it and then falls to the default case, whose result lets creation go on.
        if (msg != WM_NCCREATE) {
            return DefWindowProc(h, msg, wParam, lParam);
        }
        sp = States().Create(h);
    }
    UpDownState& s = *sp;
    switch (msg) {
    case WM_NCDESTROY:
        // Must come before the erase, since the buddy's original procedure is kept in this state.
        Attach(h, s, nullptr);
        States().Erase(h);
        return DefWindowProc(h, msg, wParam, lParam);
    case WM_CREATE:
        if ((StyleOf(h) & UDS_AUTOBUDDY) != 0) {
            // Picks the sibling just above in the z-order, normally the control created just
            // before this one.
            Attach(h, s, GetWindow(h, GW_HWNDPREV));
        }
        return 0;
    case WM_ERASEBKGND:
        // Reports the background as erased, because the two arrow halves cover the whole client
        // area.
        return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return PaintMessage(h, msg, wParam, [&](HDC dc) { Paint(h, s, dc); });
    case WM_ENABLE:
        InvalidateRect(h, nullptr, FALSE);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        s.pressed = PartAt(h, pt);
        // Capture brings the button release here even if the pointer has left the control.
        SetCapture(h);
        InvalidateRect(h, nullptr, FALSE);
        if (s.buddy != nullptr && IsWindow(s.buddy) && GetFocus() != s.buddy) {
            SetFocus(s.buddy);
        }
        Step(h, s, s.pressed);
        return 0;
    }
    case WM_LBUTTONUP:
        if (s.pressed != 0) {
            s.pressed = 0;
            InvalidateRect(h, nullptr, FALSE);
            if (GetCapture() == h) {
                ReleaseCapture();
            }
            EndScroll(h);
        }
        return 0;
    case UDM_SETRANGE: {
        // The low word holds high and the high word holds low. Casting to short keeps the sign, so
        // 0xFFF6 becomes -10.
        s.high = static_cast<short>(LOWORD(lParam));
        s.low = static_cast<short>(HIWORD(lParam));
        return 0;
    }
    case UDM_GETRANGE:
        return MAKELONG(static_cast<WORD>(s.high), static_cast<WORD>(s.low));
    case UDM_SETRANGE32:
        // The position is not adjusted here; the next step or set brings it into the new range.
        s.low = static_cast<int>(wParam);
        s.high = static_cast<int>(lParam);
        return 0;
    case UDM_GETRANGE32:
        if (auto* lo = reinterpret_cast<int*>(wParam)) {
            *lo = s.low;
        }
        if (auto* hi = reinterpret_cast<int*>(lParam)) {
            *hi = s.high;
        }
        return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
        // Makes the returned old position match a number typed into the buddy since the last
        // change.
        SyncFromBuddy(h, s);
        const int old = s.pos;
        s.pos = Clamp(s, msg == UDM_SETPOS ? static_cast<short>(LOWORD(lParam)) : static_cast<int>(lParam));
        ShowInBuddy(h, s);
        return old;
    }
    case UDM_GETPOS: {
        const bool ok = SyncFromBuddy(h, s);
        // The high word is the error flag and the low word holds the position's low 16 bits.
        return MAKELONG(static_cast<WORD>(s.pos), ok ? 0 : 1);
    }
    case UDM_GETPOS32: {
        const bool ok = SyncFromBuddy(h, s);
        if (auto* error = reinterpret_cast<BOOL*>(lParam)) {
            *error = ok ? FALSE : TRUE;
        }
        return s.pos;
    }
    case UDM_SETBUDDY: {
        // Read first, because Attach overwrites it.
        HWND old = s.buddy;
        Attach(h, s, reinterpret_cast<HWND>(wParam));
        return reinterpret_cast<LRESULT>(old);
    }
    case UDM_GETBUDDY:
        return reinterpret_cast<LRESULT>(s.buddy);
    case UDM_SETBASE: {
        // 0 signals refusal and cannot be mistaken for a previous base, which is 10 or 16.
        if (wParam != 10 && wParam != 16) {
            return 0;
        }
        const int old = s.base;
        s.base = static_cast<int>(wParam);
        ShowInBuddy(h, s);
        return old;
    }
    case UDM_GETBASE:
        return s.base;
    case UDM_SETACCEL: {
        const auto* a = reinterpret_cast<const UDACCEL*>(lParam);
        if (a == nullptr || wParam == 0) {
            return FALSE;
        }
        s.accel.assign(a, a + wParam);
        return TRUE;
    }
    case UDM_GETACCEL: {
        auto* out = reinterpret_cast<UDACCEL*>(lParam);
        // Copies no more than the caller has room for but returns the full count, so a call with a
        // null buffer just asks for the size.
        const size_t n = std::min(s.accel.size(), static_cast<size_t>(wParam));
        if (out != nullptr) {
            std::copy(s.accel.begin(), s.accel.begin() + static_cast<std::ptrdiff_t>(n), out);
        }
        return static_cast<LRESULT>(s.accel.size());
    }
    default:
        return DefWindowProc(h, msg, wParam, lParam);
    }
}

} // namespace platform::controls
