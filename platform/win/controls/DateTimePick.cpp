// The date picker "SysDateTimePick32", in its least form: it holds one date (or none), shows it in
// the locale's short form, keeps a range, and Up and Down move it by a day with DTN_DATETIMECHANGE
// to the parent. The calendar colours and font are kept for whoever asks; it opens no calendar of
// its own, so DTM_GETMONTHCAL answers none. Setting an empty window text leaves it without a date.

#include <memory>

#include "platform/base/datetime/COleDateTime.h"
#include "platform/win/WinApi.h"
#include "platform/win/controls/ControlPaint.h"
#include "platform/win/controls/ControlSupport.h"
#include "platform/win/controls/DateTimeStyles.h"
#include "platform/win/window/WindowClass.h"

namespace platform::controls {
namespace {

// Record behind one picker window. none overrules date: while it is true the last date stays
// stored but is neither painted nor reported. min and max count only while their bit in rangeFlags
// is set, because a rejected range request may leave anything in them.
struct PickerState {
    COleDateTime date;
    bool none = false;
    DWORD rangeFlags = 0;
    COleDateTime min;
    COleDateTime max;
    // Indexed by the MCSC_ numbers 0 to 5, so the array must grow with any new colour index.
    COLORREF colors[6]{};
    HFONT calendarFont = nullptr;
    HFONT font = nullptr;
};

StateTable<PickerState>& States() {
    static StateTable<PickerState> t;
    return t;
}

// Returns false for a null pointer or a time that makes no valid date. In the second case out has
// already been overwritten, so callers must go by the result and not by out.
bool Read(const SYSTEMTIME* st, COleDateTime& out) {
    if (st == nullptr)
        return false;
    out = COleDateTime(*st);
    return out.GetStatus() == COleDateTime::valid;
}

// The lower bound is applied first, so the upper one wins if the two are crossed: with a minimum
// of the 10th and a maximum of the 5th, the 7th becomes the 10th and then the 5th.
COleDateTime Clamp(const PickerState& s, COleDateTime d) {
    if ((s.rangeFlags & GDTR_MIN) != 0 && d < s.min)
        d = s.min;
    if ((s.rangeFlags & GDTR_MAX) != 0 && d > s.max)
        d = s.max;
    return d;
}

// The record lives on this stack and SendMessage returns only after the parent has handled it, so
// the parent must copy what it wants to keep. Without a date, st stays all zero.
void NotifyChange(HWND h, const PickerState& s) {
    NMDATETIMECHANGE nm{};
    nm.nmhdr.hwndFrom = h;
    nm.nmhdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(h));
    nm.nmhdr.code = DTN_DATETIMECHANGE;
    nm.dwFlags = s.none ? static_cast<DWORD>(GDT_NONE) : static_cast<DWORD>(GDT_VALID);
    if (!s.none)
        s.date.GetAsSystemTime(nm.st);
    SendMessage(GetParent(h), WM_NOTIFY, nm.nmhdr.idFrom, reinterpret_cast<LPARAM>(&nm));
}

void Paint(HWND h, HDC dc, const PickerState& s) {
    RECT rc{};
    GetClientRect(h, &rc);
    HBRUSH bg = CreateSolidBrush(GetSysColor(IsWindowEnabled(h) ? COLOR_WINDOW : COLOR_BTNFACE));
    FillRect(dc, &rc, bg);
    DeleteObject(bg);
    // Without a date the filled background is the whole picture.
    if (s.none)
        return;
    const CString text = s.date.Format(VAR_DATEVALUEONLY, LANG_USER_DEFAULT);
    HFONT old = SelectObject(dc, ControlFont(s.font));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(IsWindowEnabled(h) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    RECT r = rc;
    r.left += 2;
    DrawText(dc, text.GetString(), text.GetLength(), &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    // The DC belongs to the caller, so its former font goes back in before returning.
    SelectObject(dc, old);
}

} // namespace

LRESULT CALLBACK DateTimePickWndProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<PickerState> s = States().Get(h);
    if (msg == WM_NCCREATE) {
        s = States().Create(h);
        SYSTEMTIME now{};
        GetLocalTime(&now);
        s->date = COleDateTime(now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
        // All bits set marks a colour nobody has chosen. DTM_SETMCCOLOR and DTM_GETMCCOLOR answer
        // the same value for an index out of range.
        for (COLORREF& c : s->colors)
            c = static_cast<COLORREF>(-1);
        return DefWindowProc(h, msg, wParam, lParam);
    }
    // Messages that arrive before WM_NCCREATE or after WM_NCDESTROY find no record.
    if (s == nullptr)
        return DefWindowProc(h, msg, wParam, lParam);
    switch (msg) {
    case WM_NCDESTROY:
        States().Erase(h);
        break;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return PaintMessage(h, msg, wParam, [&](HDC dc) { Paint(h, dc, *s); });
    case WM_ERASEBKGND:
        // Paint fills the whole client area itself, so erasing first would only add flicker.
        return 1;
    case WM_SETFONT:
        s->font = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(lParam) != 0)
            InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s->font);
    case WM_SETTEXT: {
        const auto* text = reinterpret_cast<const char16_t*>(lParam);
        // Other text is accepted with TRUE but not parsed, and the date stays as it is.
        if (text == nullptr || *text == 0) {
            s->none = true;
            InvalidateRect(h, nullptr, TRUE);
        }
        return TRUE;
    }
    case WM_ENABLE:
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_GETDLGCODE:
        // Without this answer a dialog would use Up and Down to move between its controls.
        return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN:
        SetFocus(h);
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_UP || wParam == VK_DOWN) {
            // From the empty state the step starts at the current time, so Up gives tomorrow,
            // subject to the range.
            const COleDateTime base = s->none ? COleDateTime::GetCurrentTime() : s->date;
            s->date = Clamp(*s, base + COleDateTimeSpan(wParam == VK_UP ? 1 : -1, 0, 0, 0));
            s->none = false;
            InvalidateRect(h, nullptr, TRUE);
            // Sent last, so a parent that asks for the date inside its handler already gets the
            // new one. It is also sent when the range held the date where it was.
            NotifyChange(h, *s);
            return 0;
        }
        break;
    case DTM_GETSYSTEMTIME:
        if (s->none)
            return GDT_NONE;
        if (lParam != 0)
            s->date.GetAsSystemTime(*reinterpret_cast<SYSTEMTIME*>(lParam));
        return GDT_VALID;
    case DTM_SETSYSTEMTIME: {
        if (wParam == static_cast<WPARAM>(GDT_NONE)) {
            // Only a picker with DTS_SHOWNONE can be emptied through this message.
            if ((GetWindowLong(h, GWL_STYLE) & DTS_SHOWNONE) == 0)
                return FALSE;
            s->none = true;
            InvalidateRect(h, nullptr, TRUE);
            return TRUE;
        }
        COleDateTime d;
        if (wParam != static_cast<WPARAM>(GDT_VALID) || !Read(reinterpret_cast<const SYSTEMTIME*>(lParam), d))
            return FALSE;
        // A date set by message is clamped like one from the keyboard, but the parent gets no
        // DTN_DATETIMECHANGE.
        s->date = Clamp(*s, d);
        s->none = false;
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case DTM_GETRANGE: {
        auto* range = reinterpret_cast<SYSTEMTIME*>(lParam);
        if (range != nullptr) {
            // Both entries are cleared first, so a bound that is not set reads as a zero time.
            range[0] = SYSTEMTIME{};
            range[1] = SYSTEMTIME{};
            if ((s->rangeFlags & GDTR_MIN) != 0)
                s->min.GetAsSystemTime(range[0]);
            if ((s->rangeFlags & GDTR_MAX) != 0)
                s->max.GetAsSystemTime(range[1]);
        }
        return static_cast<LRESULT>(s->rangeFlags);
    }
    case DTM_SETRANGE: {
        const auto* range = reinterpret_cast<const SYSTEMTIME*>(lParam);
        // Each request replaces the whole range: a bound that is not named, or is not a valid
        // date, is dropped.
        s->rangeFlags = 0;
        if (range != nullptr && (wParam & GDTR_MIN) != 0 && Read(&range[0], s->min))
            s->rangeFlags |= GDTR_MIN;
        if (range != nullptr && (wParam & GDTR_MAX) != 0 && Read(&range[1], s->max))
            s->rangeFlags |= GDTR_MAX;
        if (!s->none)
            s->date = Clamp(*s, s->date);
        return TRUE;
    }
    case DTM_SETMCCOLOR: {
        // wParam is unsigned, so this one comparison also turns away negative indexes.
        if (wParam > MCSC_TRAILINGTEXT)
            return static_cast<LRESULT>(static_cast<COLORREF>(-1));
        const COLORREF previous = s->colors[wParam];
        s->colors[wParam] = static_cast<COLORREF>(lParam);
        return static_cast<LRESULT>(previous);
    }
    case DTM_GETMCCOLOR:
        return wParam > MCSC_TRAILINGTEXT ? static_cast<LRESULT>(static_cast<COLORREF>(-1))
                                          : static_cast<LRESULT>(s->colors[wParam]);
    case DTM_GETMONTHCAL:
        return 0;
    case DTM_SETMCFONT:
        // Only the handle is kept. It is never deleted here, so it stays the caller's to free.
        s->calendarFont = reinterpret_cast<HFONT>(wParam);
        return 0;
    case DTM_GETMCFONT:
        return reinterpret_cast<LRESULT>(s->calendarFont);
    case DTM_SETFORMATA:
    case DTM_SETFORMATW:
        return FALSE; // the short form only
    default:
        break;
    }
    return DefWindowProc(h, msg, wParam, lParam);
}

} // namespace platform::controls
