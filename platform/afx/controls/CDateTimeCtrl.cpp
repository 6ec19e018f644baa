/*
 * Wraps the date picker and the month calendar, translating between COleDateTime and the
 * SYSTEMTIME that the controls' messages carry. Each value has a raw overload close to the message
 * and a COleDateTime overload that also maps status: valid, null for no date, invalid for a
 * failure. Ranges of both controls share two helpers, RangeOf on the way in and ReadRange on the
 * way out, which keep the bounds and their GDTR_* flags in step. The dates themselves are held by
 * the control windows.
 */
#include "platform/afx/controls/CDateTimeCtrl.h"

#include "platform/afx/AfxGdi.h"
#include "platform/win/WinApi.h"

IMPLEMENT_DYNAMIC(CDateTimeCtrl, CWnd)
IMPLEMENT_DYNAMIC(CMonthCalCtrl, CWnd)

namespace {

// The pair of bounds of a range request; flags say which sides are set.
DWORD RangeOf(const COleDateTime* pMin, const COleDateTime* pMax, SYSTEMTIME (&range)[2]) {
    // Both entries are cleared first, so an open side never carries stack garbage to the control.
    // With no minimum and a valid maximum the result is GDTR_MAX alone and range[0] stays zero.
    DWORD flags = 0;
    range[0] = SYSTEMTIME{};
    range[1] = SYSTEMTIME{};
    // The flag is set only after the conversion succeeds, so a flagged entry always holds a
    // converted date.
    if (pMin != nullptr && pMin->GetStatus() == COleDateTime::valid && pMin->GetAsSystemTime(range[0]))
        flags |= GDTR_MIN;
    if (pMax != nullptr && pMax->GetStatus() == COleDateTime::valid && pMax->GetAsSystemTime(range[1]))
        flags |= GDTR_MAX;
    return flags;
}

void ReadRange(DWORD flags, const SYSTEMTIME (&range)[2], COleDateTime* pMin, COleDateTime* pMax) {
    // Either pointer may be null when the caller wants only one side. A side without its flag
    // becomes a null date, since its SYSTEMTIME holds no bound.
    if (pMin != nullptr) {
        if ((flags & GDTR_MIN) != 0)
            *pMin = COleDateTime(range[0]);
        else
            pMin->SetStatus(COleDateTime::null);
    }
    if (pMax != nullptr) {
        if ((flags & GDTR_MAX) != 0)
            *pMax = COleDateTime(range[1]);
        else
            pMax->SetStatus(COleDateTime::null);
    }
}

} // namespace

// ---- CDateTimeCtrl

BOOL CDateTimeCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(DATETIMEPICK_CLASS, nullptr, dwStyle, rect, pParentWnd, nID);
}

DWORD CDateTimeCtrl::GetTime(LPSYSTEMTIME pTimeDest) const {
    // GDT_ERROR is -1 and arrives here as 0xFFFFFFFF, so compare against it as a DWORD.
    return static_cast<DWORD>(SendMessage(DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(pTimeDest)));
}

BOOL CDateTimeCtrl::GetTime(COleDateTime& timeDest) const {
    SYSTEMTIME st{};
    const LRESULT result = SendMessage(DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st));
    if (result == GDT_VALID) {
        timeDest = COleDateTime(st);
        // The control's answer alone is not enough: the converted date must also be valid for the
        // call to succeed.
        return timeDest.GetStatus() == COleDateTime::valid;
    }
    // An unticked picker is a successful read, so callers must check the status, not just the TRUE
    // result, before using the date.
    if (result == GDT_NONE) {
        timeDest.SetStatus(COleDateTime::null);
        return TRUE;
    }
    timeDest.SetStatus(COleDateTime::invalid);
    return FALSE;
}

BOOL CDateTimeCtrl::SetTime(LPSYSTEMTIME pTimeNew) {
    // A null pointer means no date; the picker accepts that only with the DTS_SHOWNONE style.
    const WPARAM flag = pTimeNew == nullptr ? GDT_NONE : GDT_VALID;
    return static_cast<BOOL>(SendMessage(DTM_SETSYSTEMTIME, flag, reinterpret_cast<LPARAM>(pTimeNew)));
}

BOOL CDateTimeCtrl::SetTime(const COleDateTime& timeNew) {
    // A null date is a legitimate value and clears the picker, while an invalid one is refused
    // below without a message being sent. The cast selects the pointer overload.
    if (timeNew.GetStatus() == COleDateTime::null)
        return SetTime(static_cast<LPSYSTEMTIME>(nullptr));
    SYSTEMTIME st{};
    if (timeNew.GetStatus() != COleDateTime::valid || !timeNew.GetAsSystemTime(st))
        return FALSE;
    return SetTime(&st);
}

DWORD CDateTimeCtrl::GetRange(COleDateTime* pMinRange, COleDateTime* pMaxRange) const {
    SYSTEMTIME range[2]{};
    const auto flags = static_cast<DWORD>(SendMessage(DTM_GETRANGE, 0, reinterpret_cast<LPARAM>(range)));
    ReadRange(flags, range, pMinRange, pMaxRange);
    return flags;
}

BOOL CDateTimeCtrl::SetRange(const COleDateTime* pMinRange, const COleDateTime* pMaxRange) {
    // Needs no initializer, because RangeOf clears both entries before filling them.
    SYSTEMTIME range[2];
    const DWORD flags = RangeOf(pMinRange, pMaxRange, range);
    SendMessage(DTM_SETRANGE, flags, reinterpret_cast<LPARAM>(range));
    return TRUE;
}

COLORREF CDateTimeCtrl::SetMonthCalColor(int iColor, COLORREF ref) {
    return static_cast<COLORREF>(
        SendMessage(DTM_SETMCCOLOR, static_cast<WPARAM>(iColor), static_cast<LPARAM>(ref)));
}

COLORREF CDateTimeCtrl::GetMonthCalColor(int iColor) const {
    return static_cast<COLORREF>(SendMessage(DTM_GETMCCOLOR, static_cast<WPARAM>(iColor)));
}

void CDateTimeCtrl::SetMonthCalFont(HFONT hFont, BOOL bRedraw) {
    SendMessage(DTM_SETMCFONT, reinterpret_cast<WPARAM>(hFont), MAKELPARAM(bRedraw, 0));
}

CFont* CDateTimeCtrl::GetMonthCalFont() const {
    return CFont::FromHandle(reinterpret_cast<HFONT>(SendMessage(DTM_GETMCFONT)));
}

CMonthCalCtrl* CDateTimeCtrl::GetMonthCalCtrl() const {
    // The drop-down calendar exists only while it is open, so null is the usual answer at other
    // times and the result should not be kept after it closes.
    const HWND h = reinterpret_cast<HWND>(SendMessage(DTM_GETMONTHCAL));
    if (h == nullptr)
        return nullptr;
    return static_cast<CMonthCalCtrl*>(CWnd::FromHandle(h));
}

BOOL CDateTimeCtrl::SetFormat(LPCTSTR pstrFormat) {
    // A null format puts back the default format for the picker's style.
    return static_cast<BOOL>(SendMessage(DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(pstrFormat)));
}

// ---- CMonthCalCtrl

BOOL CMonthCalCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(MONTHCAL_CLASS, nullptr, dwStyle, rect, pParentWnd, nID);
}

BOOL CMonthCalCtrl::GetCurSel(LPSYSTEMTIME pDateTime) const {
    return static_cast<BOOL>(SendMessage(MCM_GETCURSEL, 0, reinterpret_cast<LPARAM>(pDateTime)));
}

BOOL CMonthCalCtrl::GetCurSel(COleDateTime& refDateTime) const {
    SYSTEMTIME st{};
    // The control refuses this message when it has the MCS_MULTISELECT style, which then ends as
    // an invalid date.
    if (!GetCurSel(&st)) {
        refDateTime.SetStatus(COleDateTime::invalid);
        return FALSE;
    }
    // Only the day is meaningful in a calendar. Clearing the time makes two reads of the same day
    // equal: 14:30:05 becomes 00:00:00. The raw overload leaves these fields as the control gave
    // them.
    st.wHour = st.wMinute = st.wSecond = st.wMilliseconds = 0;
    refDateTime = COleDateTime(st);
    return TRUE;
}

BOOL CMonthCalCtrl::SetCurSel(const LPSYSTEMTIME pDateTime) {
    return static_cast<BOOL>(SendMessage(MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(pDateTime)));
}

BOOL CMonthCalCtrl::SetCurSel(const COleDateTime& refDateTime) {
    SYSTEMTIME st{};
    // A null date is refused here as well, unlike in the picker, because a calendar has no empty
    // state.
    if (refDateTime.GetStatus() != COleDateTime::valid || !refDateTime.GetAsSystemTime(st))
        return FALSE;
    return SetCurSel(&st);
}

BOOL CMonthCalCtrl::SetRange(const COleDateTime* pMinRange, const COleDateTime* pMaxRange) {
    SYSTEMTIME range[2];
    const DWORD flags = RangeOf(pMinRange, pMaxRange, range);
    return static_cast<BOOL>(SendMessage(MCM_SETRANGE, flags, reinterpret_cast<LPARAM>(range)));
}

DWORD CMonthCalCtrl::GetRange(COleDateTime* pMinRange, COleDateTime* pMaxRange) const {
    SYSTEMTIME range[2]{};
    const auto flags = static_cast<DWORD>(SendMessage(MCM_GETRANGE, 0, reinterpret_cast<LPARAM>(range)));
    ReadRange(flags, range, pMinRange, pMaxRange);
    return flags;
}

COLORREF CMonthCalCtrl::SetColor(int nRegion, COLORREF ref) {
    return static_cast<COLORREF>(
        SendMessage(MCM_SETCOLOR, static_cast<WPARAM>(nRegion), static_cast<LPARAM>(ref)));
}

COLORREF CMonthCalCtrl::GetColor(int nRegion) const {
    return static_cast<COLORREF>(SendMessage(MCM_GETCOLOR, static_cast<WPARAM>(nRegion)));
}

BOOL CMonthCalCtrl::GetMinReqRect(RECT* pRect) const {
    return static_cast<BOOL>(SendMessage(MCM_GETMINREQRECT, 0, reinterpret_cast<LPARAM>(pRect)));
}

BOOL CMonthCalCtrl::SizeMinReq(BOOL bRepaint) {
    RECT r{};
    if (!GetMinReqRect(&r))
        return FALSE;
    // SWP_NOMOVE and SWP_NOZORDER make the null window and the 0, 0 position ignored, so only the
    // size changes. A rectangle of 0, 0, 220, 160 gives 220 by 160.
    return SetWindowPos(nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                        SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | (bRepaint ? 0 : SWP_NOREDRAW));
}
