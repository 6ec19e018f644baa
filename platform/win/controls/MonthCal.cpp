// The month calendar "SysMonthCal32": one month at a time with arrows to the months before and
// after, the selected day marked, a range outside which no day can be chosen, six colours, and the
// MCN_SELCHANGE / MCN_SELECT notifications to the parent. A click on a day selects it (both
// notifications); an arrow moves to the same day of the other month (MCN_SELCHANGE only), so a
// parent sees each move.

#include <algorithm>
#include <string>

#include "platform/base/datetime/COleDateTime.h"
#include "platform/base/locale/LocaleApi.h"
#include "platform/win/WinApi.h"
#include "platform/win/controls/ControlPaint.h"
#include "platform/win/controls/ControlSupport.h"
#include "platform/win/controls/DateTimeStyles.h"
#include "platform/win/window/WindowClass.h"

namespace platform::controls {
namespace {

// The grid has six rows because a month can need them: 31 days starting in column 6 end at index
// 36, which is row 5. The whole control comes to 176 by 152 pixels.
constexpr int kCellWidth = 24;
constexpr int kCellHeight = 16;
constexpr int kMargin = 4;
constexpr int kTitleHeight = 20;
constexpr int kArrowWidth = 20;
constexpr int kWidth = 7 * kCellWidth + 2 * kMargin;
constexpr int kHeight = kTitleHeight + kCellHeight + 6 * kCellHeight + kMargin + kCellHeight;

// A calendar date without a time. Key packs it into one number that sorts like the date, so 15
// March 2024 becomes 20240315; the largest year accepted, 9999, still fits a 32-bit long.
struct Day {
    int year = 0;
    int month = 0;
    int day = 0;
    long Key() const { return year * 10000L + month * 100L + day; }
};

// State of one calendar window. Painting, hit tests and month moves work from shownYear and
// shownMonth, not from the month of sel. min and max count only while their GDTR_ bit is set in
// rangeFlags, and colors is indexed by the MCSC_ constants.
struct MonthCalState {
    Day sel;
    Day today;
    int shownYear = 0;
    int shownMonth = 0;
    DWORD rangeFlags = 0;
    Day min;
    Day max;
    COLORREF colors[6]{};
    HFONT font = nullptr;
};

StateTable<MonthCalState>& States() {
    static StateTable<MonthCalState> t;
    return t;
}

// The month must be 1 to 12, as it indexes the table directly. 2000 and 2024 are leap years, 1900
// is not.
int DaysIn(int year, int month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// Checks the date and drops the time of day; out is written only on success. The month is tested
// before DaysIn uses it as an index, and the years 100 to 9999 are the ones COleDateTime can hold,
// which ToSystemTime and Column depend on.
bool FromSystemTime(const SYSTEMTIME& st, Day& out) {
    if (st.wYear < 100 || st.wYear > 9999 || st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1 ||
        st.wDay > DaysIn(st.wYear, st.wMonth))
        return false;
    out = {st.wYear, st.wMonth, st.wDay};
    return true;
}

SYSTEMTIME ToSystemTime(const Day& d) {
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(d.year);
    st.wMonth = static_cast<WORD>(d.month);
    st.wDay = static_cast<WORD>(d.day);
    // GetDayOfWeek counts from 1 for Sunday, SYSTEMTIME from 0.
    st.wDayOfWeek = static_cast<WORD>(COleDateTime(d.year, d.month, d.day, 0, 0, 0).GetDayOfWeek() - 1);
    return st;
}

// Both limits are inclusive, and the upper one is applied last, so it wins if the two are
// reversed. Callers also use this as a range test: a day that comes back changed lies outside.
Day Clamp(const MonthCalState& s, Day d) {
    if ((s.rangeFlags & GDTR_MIN) != 0 && d.Key() < s.min.Key())
        d = s.min;
    if ((s.rangeFlags & GDTR_MAX) != 0 && d.Key() > s.max.Key())
        d = s.max;
    return d;
}

// 0 Monday .. 6 Sunday, the locale's first day of the week.
int FirstDayOfWeek() {
    // The locale gives the value as text, a single digit; anything else falls back to Monday.
    char16_t buf[4]{};
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IFIRSTDAYOFWEEK, buf, 4) > 0 && buf[0] >= u'0' &&
        buf[0] <= u'6')
        return buf[0] - u'0';
    return 0;
}

// The column (0-6) of a day of the shown month's first row.
int Column(int year, int month, int day) {
    const int sundayBased = COleDateTime(year, month, day, 0, 0, 0).GetDayOfWeek() - 1; // 0 Sunday
    // Turns Sunday-based numbers into Monday-based ones to match FirstDayOfWeek. A Sunday becomes
    // (0 + 6) % 7 = 6, and in a week that starts on Sunday (6 - 6 + 7) % 7 puts it in column 0.
    const int mondayBased = (sundayBased + 6) % 7;
    return (mondayBased - FirstDayOfWeek() + 7) % 7;
}

// Row 0 is the first week. Row -1 is valid too and gives the line of weekday names just under the
// title.
RECT GridCell(int row, int col) {
    const int left = kMargin + col * kCellWidth;
    const int top = kTitleHeight + kCellHeight + row * kCellHeight;
    return {left, top, left + kCellWidth, top + kCellHeight};
}

// Sends the current selection to the parent as a range of one day. SendMessage returns only after
// the parent has handled it, so the parent may have changed or destroyed the control by then.
void Notify(HWND h, UINT code, const MonthCalState& s) {
    NMSELCHANGE nm{};
    nm.nmhdr.hwndFrom = h;
    nm.nmhdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(h));
    nm.nmhdr.code = code;
    nm.stSelStart = ToSystemTime(s.sel);
    nm.stSelEnd = nm.stSelStart;
    SendMessage(GetParent(h), WM_NOTIFY, nm.nmhdr.idFrom, reinterpret_cast<LPARAM>(&nm));
}

// The one path for user selections: limits the day to the range, shows its month, repaints and
// notifies, even if the day stayed the same. The state is updated first, so a parent that asks for
// the selection inside the notification gets the new day.
void Select(HWND h, MonthCalState& s, Day d, bool final) {
    s.sel = Clamp(s, d);
    s.shownYear = s.sel.year;
    s.shownMonth = s.sel.month;
    InvalidateRect(h, nullptr, TRUE);
    Notify(h, MCN_SELCHANGE, s);
    // The parent may destroy the control during the first notification. The state itself survives
    // that, because MonthCalWndProc holds a shared_ptr to it.
    if (final && IsWindow(h))
        Notify(h, MCN_SELECT, s);
}

// Handles steps of one month only, as the wrap corrects a single year. From January back it lands
// in December of the year before.
void MoveMonth(HWND h, MonthCalState& s, int delta) {
    int month = s.shownMonth + delta;
    int year = s.shownYear;
    if (month < 1) {
        month = 12;
        --year;
    } else if (month > 12) {
        month = 1;
        ++year;
    }
    if (year < 100 || year > 9999)
        return;
    // The day is cut to the length of the new month: 31 March moves to 29 February in 2024, and
    // the next step forward gives 29 March. Select may then pull the date back into the allowed
    // range.
    Select(h, s, {year, month, std::min(s.sel.day, DaysIn(year, month))}, false);
}

std::u16string Text(LCTYPE type) {
    char16_t buf[64]{};
    const int n = GetLocaleInfoW(LOCALE_USER_DEFAULT, type, buf, 64);
    // The returned length includes the terminating null, hence n - 1; a failed call gives an empty
    // string.
    return n > 0 ? std::u16string(buf, static_cast<size_t>(n - 1)) : std::u16string();
}

std::u16string Num(int n) {
    std::u16string t;
    for (; n > 0; n /= 10)
        t.insert(t.begin(), static_cast<char16_t>(u'0' + n % 10));
    return t.empty() ? u"0" : t;
}

void Fill(HDC dc, const RECT& r, COLORREF color) {
    HBRUSH b = CreateSolidBrush(color);
    FillRect(dc, &r, b);
    DeleteObject(b);
}

void DrawLabel(HDC dc, RECT r, const std::u16string& text, COLORREF color, UINT format = DT_CENTER) {
    SetTextColor(dc, color);
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r, format | DT_VCENTER | DT_SINGLELINE);
}

// Draws from back to front, so the order of the fills matters: background, title bar, month area,
// then the days with their marks.
void Paint(HWND h, HDC dc, const MonthCalState& s) {
    RECT client{};
    GetClientRect(h, &client);
    Fill(dc, client, s.colors[MCSC_BACKGROUND]);
    HFONT oldFont = SelectObject(dc, ControlFont(s.font));
    SetBkMode(dc, TRANSPARENT);

    const RECT title{0, 0, client.right, kTitleHeight};
    Fill(dc, title, s.colors[MCSC_TITLEBK]);
    DrawLabel(dc, {0, 0, kArrowWidth, kTitleHeight}, u"<", s.colors[MCSC_TITLETEXT]);
    DrawLabel(dc, {client.right - kArrowWidth, 0, client.right, kTitleHeight}, u">",
              s.colors[MCSC_TITLETEXT]);
    const std::u16string caption =
        Text(LOCALE_SMONTHNAME1 + static_cast<LCTYPE>(s.shownMonth - 1)) + u" " + Num(s.shownYear);
    DrawLabel(dc, title, caption, s.colors[MCSC_TITLETEXT]);

    const RECT days{kMargin, kTitleHeight, kWidth - kMargin, client.bottom};
    Fill(dc, days, s.colors[MCSC_MONTHBK]);
    const int first = FirstDayOfWeek();
    for (int col = 0; col < 7; ++col) {
        // The locale's day names start at Monday, the same base as FirstDayOfWeek. With first = 6
        // the columns read Sunday, Monday and so on.
        const LCTYPE name = LOCALE_SABBREVDAYNAME1 + static_cast<LCTYPE>((first + col) % 7);
        DrawLabel(dc, GridCell(-1, col), Text(name), s.colors[MCSC_TITLEBK]);
    }
    const int lead = Column(s.shownYear, s.shownMonth, 1);
    const int count = DaysIn(s.shownYear, s.shownMonth);
    for (int day = 1; day <= count; ++day) {
        // Counts cells from the top left of the grid. With the 1st in column 3, day 15 has index
        // 17, which is row 2, column 3. DayAt does the reverse and must change together with this.
        const int index = lead + day - 1;
        RECT cell = GridCell(index / 7, index % 7);
        const Day d{s.shownYear, s.shownMonth, day};
        const bool outside = Clamp(s, d).Key() != d.Key();
        COLORREF color = outside ? s.colors[MCSC_TRAILINGTEXT] : s.colors[MCSC_TEXT];
        if (d.Key() == s.sel.Key()) {
            Fill(dc, cell, GetSysColor(COLOR_HIGHLIGHT));
            color = GetSysColor(COLOR_HIGHLIGHTTEXT);
        }
        // Comes after the selection fill, which would otherwise cover the frame when today is also
        // selected.
        if (d.Key() == s.today.Key()) {
            HBRUSH frame = CreateSolidBrush(s.colors[MCSC_TITLEBK]);
            FrameRect(dc, &cell, frame);
            DeleteObject(frame);
        }
        DrawLabel(dc, cell, Num(day), color);
    }
    SelectObject(dc, oldFont);
}

// The day under a client point of the shown month; false outside the days.
bool DayAt(const MonthCalState& s, POINT p, Day& out) {
    // Division rounds towards zero, so a point left of the margin would also give column 0; the
    // separate test of p.x rules that out.
    const int col = (p.x - kMargin) / kCellWidth;
    const int top = kTitleHeight + kCellHeight;
    if (p.x < kMargin || col > 6 || p.y < top)
        return false;
    const int row = (p.y - top) / kCellHeight;
    // Row 2, column 3 in a month starting in column 3 gives 14 + 3 - 3 + 1 = 15. Blank cells
    // before the 1st come out below 1 and are rejected.
    const int day = row * 7 + col - Column(s.shownYear, s.shownMonth, 1) + 1;
    if (row > 5 || day < 1 || day > DaysIn(s.shownYear, s.shownMonth))
        return false;
    out = {s.shownYear, s.shownMonth, day};
    return true;
}

Day Today() {
    SYSTEMTIME st{};
    GetLocalTime(&st);
    Day d;
    FromSystemTime(st, d);
    return d;
}

} // namespace

LRESULT CALLBACK MonthCalWndProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The shared_ptr keeps the state alive for the whole call, even if a notification leads to the
    // window being destroyed.
    std::shared_ptr<MonthCalState> s = States().Get(h);
    if (msg == WM_NCCREATE) {
        s = States().Create(h);
        s->today = Today();
        s->sel = s->today;
        s->shownYear = s->sel.year;
        s->shownMonth = s->sel.month;
        s->colors[MCSC_BACKGROUND] = GetSysColor(COLOR_WINDOW);
        s->colors[MCSC_TEXT] = GetSysColor(COLOR_WINDOWTEXT);
        s->colors[MCSC_TITLEBK] = GetSysColor(COLOR_ACTIVECAPTION);
        s->colors[MCSC_TITLETEXT] = GetSysColor(COLOR_CAPTIONTEXT);
        s->colors[MCSC_MONTHBK] = GetSysColor(COLOR_WINDOW);
        s->colors[MCSC_TRAILINGTEXT] = GetSysColor(COLOR_GRAYTEXT);
        return DefWindowProc(h, msg, wParam, lParam);
    }
    // Windows sends some messages, such as WM_GETMINMAXINFO, before WM_NCCREATE, when there is no
    // state yet.
    if (s == nullptr)
        return DefWindowProc(h, msg, wParam, lParam);
    switch (msg) {
    case WM_NCDESTROY:
        States().Erase(h);
        break;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return PaintMessage(h, msg, wParam, [&](HDC dc) { Paint(h, dc, *s); });
    // Paint fills the whole client area itself, so erasing first would only add flicker.
    case WM_ERASEBKGND:
        return 1;
    case WM_SETFONT:
        s->font = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(lParam) != 0)
            InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s->font);
    // Without this a dialog would use the arrow keys to move between its controls.
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: { // a quick second click on an arrow moves on again
        const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        RECT client{};
        GetClientRect(h, &client);
        Day d;
        // The title bar holds the arrows and the rest is the grid. A day outside the range is
        // ignored here, not moved to the nearest limit as the keyboard does.
        if (p.y < kTitleHeight) {
            if (p.x < kArrowWidth)
                MoveMonth(h, *s, -1);
            else if (p.x >= client.right - kArrowWidth)
                MoveMonth(h, *s, +1);
        } else if (DayAt(*s, p, d) && Clamp(*s, d).Key() == d.Key()) {
            Select(h, *s, d, true);
        }
        return 0;
    }
    case WM_KEYDOWN: {
        const int step = wParam == VK_LEFT    ? -1
                         : wParam == VK_RIGHT ? 1
                         : wParam == VK_UP    ? -7
                         : wParam == VK_DOWN  ? 7
                                              : 0;
        if (step != 0) {
            // Going through COleDateTime carries over month and year ends: left from 1 March 2024
            // gives 29 February.
            const COleDateTime moved = COleDateTime(s->sel.year, s->sel.month, s->sel.day, 0, 0, 0) +
                                       COleDateTimeSpan(step, 0, 0, 0);
            Select(h, *s, {moved.GetYear(), moved.GetMonth(), moved.GetDay()}, false);
            return 0;
        }
        if (wParam == VK_PRIOR || wParam == VK_NEXT) {
            MoveMonth(h, *s, wParam == VK_PRIOR ? -1 : 1);
            return 0;
        }
        break;
    }
    case MCM_GETCURSEL:
        if (lParam == 0)
            return FALSE;
        *reinterpret_cast<SYSTEMTIME*>(lParam) = ToSystemTime(s->sel);
        return TRUE;
    // Refuses a day outside the range and sends no notification, unlike a choice made by the user.
    case MCM_SETCURSEL: {
        Day d;
        if (lParam == 0 || !FromSystemTime(*reinterpret_cast<const SYSTEMTIME*>(lParam), d) ||
            Clamp(*s, d).Key() != d.Key())
            return FALSE;
        s->sel = d;
        s->shownYear = d.year;
        s->shownMonth = d.month;
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case MCM_SETRANGE: {
        const auto* range = reinterpret_cast<const SYSTEMTIME*>(lParam);
        // Each call replaces the whole range: a limit that is not passed, or whose date is
        // invalid, is switched off. The selection is then moved inside the new limits without
        // notifying the parent.
        s->rangeFlags = 0;
        if (range != nullptr && (wParam & GDTR_MIN) != 0 && FromSystemTime(range[0], s->min))
            s->rangeFlags |= GDTR_MIN;
        if (range != nullptr && (wParam & GDTR_MAX) != 0 && FromSystemTime(range[1], s->max))
            s->rangeFlags |= GDTR_MAX;
        s->sel = Clamp(*s, s->sel);
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case MCM_GETRANGE: {
        auto* range = reinterpret_cast<SYSTEMTIME*>(lParam);
        if (range != nullptr) {
            // A limit that is not set is reported as an all-zero SYSTEMTIME.
            range[0] = (s->rangeFlags & GDTR_MIN) != 0 ? ToSystemTime(s->min) : SYSTEMTIME{};
            range[1] = (s->rangeFlags & GDTR_MAX) != 0 ? ToSystemTime(s->max) : SYSTEMTIME{};
        }
        return static_cast<LRESULT>(s->rangeFlags);
    }
    case MCM_SETCOLOR: {
        // wParam is unsigned, so this one test keeps the index inside the six colours; -1 reports
        // a bad index.
        if (wParam > MCSC_TRAILINGTEXT)
            return static_cast<LRESULT>(static_cast<COLORREF>(-1));
        const COLORREF previous = s->colors[wParam];
        s->colors[wParam] = static_cast<COLORREF>(lParam);
        InvalidateRect(h, nullptr, TRUE);
        return static_cast<LRESULT>(previous);
    }
    case MCM_GETCOLOR:
        return wParam > MCSC_TRAILINGTEXT ? static_cast<LRESULT>(static_cast<COLORREF>(-1))
                                          : static_cast<LRESULT>(s->colors[wParam]);
    case MCM_GETMINREQRECT:
        if (lParam == 0)
            return FALSE;
        *reinterpret_cast<RECT*>(lParam) = {0, 0, kWidth, kHeight};
        return TRUE;
    case MCM_SETTODAY: {
        Day d;
        // A null or invalid date goes back to the system's current day.
        s->today =
            lParam != 0 && FromSystemTime(*reinterpret_cast<const SYSTEMTIME*>(lParam), d) ? d : Today();
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    case MCM_GETTODAY:
        if (lParam == 0)
            return FALSE;
        *reinterpret_cast<SYSTEMTIME*>(lParam) = ToSystemTime(s->today);
        return TRUE;
    default:
        break;
    }
    return DefWindowProc(h, msg, wParam, lParam);
}

} // namespace platform::controls
