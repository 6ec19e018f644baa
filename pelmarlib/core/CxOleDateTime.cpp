/*
 * Reads, formats and shifts calendar dates on top of the framework's OLE date, refusing years
 * before 1900. GetStatus is the gate: formatting, ParseDateTime, Between, CalcAge and GetNextMonth
 * ask it rather than the stored status alone. The month operations split the date into year, month
 * and day, use floor arithmetic on a zero-based month, clamp the day with the free GetLastMonthDay
 * and store the result through SetDate. Text becomes a date through the framework's locale parser
 * or through ReadNumber, which takes one number at a time.
 */
#include "pelmarlib/core/CxOleDateTime.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/Escaping.h"
#include "platform/base/crt/WideNumber.h"
#include "platform/base/datetime/OleDate.h"
#include "platform/base/except/Exception.h"
#include "platform/base/sys/Clock.h"

#include <algorithm>

namespace {

// Without an application object the source text itself is the answer.
CString Translated(LPCTSTR text, LPCTSTR key) {
    return g_pThisAPP ? CString(g_pThisAPP->TranslateString(text, key)) : CString(text);
}

void ReportError(LPCTSTR text, LPCTSTR key) {
    if (g_pThisAPP)
        g_pThisAPP->AddErrorMessage(Translated(text, key));
}

CString FormatError() {
    return Translated(u"Ошибка", u"CxOleDateTime::Format");
}

// C++ division rounds towards zero, so one is taken off when a remainder is left and the signs
// differ: FloorDiv(-1, 12) is 0 - 1 = -1, and FloorMod(-1, 12) is -1 + 12 = 11, December of the
// year before.
int FloorDiv(int a, int b) {
    return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0);
}

int FloorMod(int a, int b) {
    return a - FloorDiv(a, b) * b;
}

// Reads a decimal number as the C run-time does (white space, a sign, digits).
int ReadNumber(LPCTSTR& p) {
    // Without digits wcstol leaves end at p, so the result is 0 and the position does not move.
    char16_t* end = nullptr;
    const LONG v = wcstol(p, &end, 10);
    p = end;
    return static_cast<int>(v);
}

} // namespace

CxOleDateTime::CxOleDateTime(LPCTSTR text) {
    COleDateTime::ParseDateTime(text, 0, LANG_USER_DEFAULT);
}

CxOleDateTime::DateTimeStatus CxOleDateTime::GetStatus() const {
    if (m_status != valid)
        return m_status;
    // Worked out afresh on each call while m_status stays as it is, so the 1900 limit holds
    // however the date was set.
    platform::OleDateParts p;
    if (!platform::OleDateToParts(m_dt, p) || p.year < 1900)
        return invalid;
    return valid;
}

CString CxOleDateTime::Format(DWORD dwFlags, LCID lcid) const {
    // Tested before GetStatus, since a null date also differs from valid and would come out as the
    // error text.
    if (m_status == null)
        return CString();
    CString text;
    if (GetStatus() != valid || !platform::FormatOleDate(m_dt, dwFlags, lcid, text))
        return FormatError();
    return text;
}

CString CxOleDateTime::Format(LPCTSTR pszFormat) const {
    if (!pszFormat)
        AfxThrowInvalidArgException();
    if (m_status == null)
        return CString();
    if (GetStatus() != valid)
        return FormatError();
    return COleDateTime::Format(pszFormat);
}

CString CxOleDateTime::Str() const {
    return Format(VAR_DATEVALUEONLY, LANG_USER_DEFAULT);
}

CString CxOleDateTime::SQLDate() const {
    return Format(u"%Y-%m-%d");
}

CString CxOleDateTime::DateToSQL() const {
    if (m_status == null)
        return CString(u"NULL");
    if (GetStatus() != valid) {
        ReportError(u"Неверная дата в запросе к базе данных", u"CxOleDateTime::DateToSQL");
        return CString();
    }
    return CString(u"STR_TO_DATE('") + Format(u"%Y%m%d") + u"','%Y%m%d')";
}

CxString CxOleDateTime::ToHTML() const {
    // The text may be the translated error word from the dictionary, so it is escaped as well.
    return CxString(SafeHTML(Str()));
}

bool CxOleDateTime::ParseDateTime(LPCTSTR lpszDate, DWORD dwFlags, LCID lcid) {
    COleDateTime::ParseDateTime(lpszDate, dwFlags, lcid);
    // The base parser's own result is not used, as the 1900 limit is applied by GetStatus.
    return GetStatus() == valid;
}

int CxOleDateTime::ParseSQLDateTime(LPCTSTR pszText) {
    LPCTSTR p = pszText ? pszText : u"";
    const int year = ReadNumber(p);
    int month = 0, day = 0;
    if (*p) {
        // The separator must be stepped over first: wcstol would read the "-05" in "2010-05-06" as
        // -5.
        ++p;
        month = ReadNumber(p);
    }
    if (*p) {
        ++p;
        day = ReadNumber(p);
    }
    if (month == 0 || day == 0)
        return FALSE;
    return SetDate(year, month, day) == valid;
}

int CxOleDateTime::SetDay(int nDay, int nYear, int nMonth) {
    if (nYear == -1)
        nYear = GetYear();
    if (nMonth == -1)
        nMonth = GetMonth();
    const int last = ::GetLastMonthDay(nYear, nMonth);
    // When the year and month form no month, last is -1, so a day of 0 or more becomes -1, SetDate
    // refuses it and -1 is returned.
    if (nDay == 0 || nDay > last)
        nDay = last;
    SetDate(nYear, nMonth, nDay);
    return nDay;
}

CxOleDateTime& CxOleDateTime::SetDayToLast() {
    SetDay(0);
    return *this;
}

int CxOleDateTime::GetLastMonthDay() const {
    return ::GetLastMonthDay(GetYear(), GetMonth());
}

CxOleDateTime& CxOleDateTime::SetEndRange(int nMonths, int) {
    const int year = GetYear();
    const int month = GetMonth(); // -1 without a calendar form, which leaves the date invalid
    // Floor division, so that a range ending before January lands in the previous year.
    const int a = nMonths + month - 2;
    // From January, nMonths 3 gives a = 2, March of the same year; nMonths 0 gives a = -1,
    // December of the year before.
    SetDay(0, year + FloorDiv(a, 12), FloorMod(a, 12) + 1);
    return *this;
}

void CxOleDateTime::SetMinusYearPlusOne() {
    const int year = GetYear();
    if (year < 0)
        return;
    const int month = GetMonth();
    // 29 February 2012 is clamped to 28 February 2011, and the added day makes it 1 March 2011.
    const int day = std::min(GetDay(), ::GetLastMonthDay(year - 1, month));
    if (SetDate(year - 1, month, day) == valid)
        *this = *this + COleDateTimeSpan(1.0);
}

CxOleDateTime& CxOleDateTime::Add(int nDays, int nMonths, int nYears) {
    *this = *this + COleDateTimeSpan(static_cast<double>(nDays));
    // The parts are read after the days are added, and the order matters: 30 January 2011 plus one
    // day and one month passes through 31 January and ends on 28 February, not on 1 March.
    const int year = GetYear();
    const int month = GetMonth();
    int day = GetDay();
    if (year < 0) {
        SetDate(-1, -1, -1);
        return *this;
    }
    const int b = nMonths + month - 1;
    const int newMonth = FloorMod(b, 12) + 1;
    const int newYear = year + nYears + FloorDiv(b, 12);
    const int last = ::GetLastMonthDay(newYear, newMonth);
    if (day >= last)
        day = last;
    SetDate(newYear, newMonth, day);
    return *this;
}

CxOleDateTime& CxOleDateTime::AddMonthes(int nMonths) {
    const int year = GetYear();
    if (year < 0) {
        SetDate(-1, -1, -1);
        return *this;
    }
    const int day = GetDay();
    // Months counted from year 0: November 2010 plus 3 is 2010 * 12 + 10 + 3 = 24133, which splits
    // into year 2011 and remainder 1, February.
    const int total = year * 12 + GetMonth() - 1 + nMonths;
    const int newYear = FloorDiv(total, 12);
    const int newMonth = FloorMod(total, 12) + 1;
    SetDate(newYear, newMonth, std::min(day, ::GetLastMonthDay(newYear, newMonth)));
    return *this;
}

int CxOleDateTime::Between(const COleDateTime& from, const COleDateTime& to) const {
    // The ends are wrapped in CxOleDateTime so that the 1900 limit applies to them too.
    if (GetStatus() != valid || CxOleDateTime(from).GetStatus() != valid ||
        CxOleDateTime(to).GetStatus() != valid)
        return FALSE;
    return !(*this < from) && !(*this > to);
}

int GetLastMonthDay(int nYear, int nMonth) {
    if (nYear < 100 || nYear > 9999)
        return -1;
    const int days = platform::DaysInMonth(nYear, nMonth);
    return days > 0 ? days : -1;
}

int GetLastMonthDay(CxOleDateTime& date) {
    return date.GetLastMonthDay();
}

int GetKvartal(CxOleDateTime date) {
    return (date.GetMonth() - 1) / 3 + 1;
}

CxOleDateTime GetNextMonth(CxOleDateTime date) {
    const int year = date.GetYear();
    const int month = date.GetMonth();
    const int nextYear = month == 12 ? year + 1 : year;
    const int nextMonth = month == 12 ? 1 : month + 1;
    CxOleDateTime next;
    next.SetDate(nextYear, nextMonth, date.GetDay());
    // From 31 January 2011, SetDate refuses 31 February and SetDay(0) picks 28 February.
    if (next.GetStatus() != COleDateTime::valid)
        next.SetDay(0, nextYear, nextMonth);
    return next;
}

int CalcAge(const COleDateTime& birth, const COleDateTime& reference, int* pMonths) {
    if (pMonths)
        *pMonths = 0;
    if (CxOleDateTime(birth).GetStatus() != COleDateTime::valid ||
        CxOleDateTime(reference).GetStatus() != COleDateTime::valid)
        return -1;
    const int years = reference.GetYear() - birth.GetYear();
    const bool dayNotReached = reference.GetDay() < birth.GetDay();
    // Birth 15 May 2000, reference 10 May 2010: the day is not reached, so the months are 120 - 1
    // = 119 and the years 10 - 1 = 9.
    if (pMonths)
        *pMonths = years * 12 + reference.GetMonth() - birth.GetMonth() - (dayNotReached ? 1 : 0);
    if (birth.GetMonth() < reference.GetMonth() ||
        (birth.GetMonth() == reference.GetMonth() && !dayNotReached))
        return years;
    return years - 1;
}

CString ReformatDate(LPCTSTR pszText, LPCTSTR pszFallback) {
    CxOleDateTime date;
    if (date.ParseDateTime(pszText, 0, LANG_USER_DEFAULT))
        return date.Format(0, LANG_USER_DEFAULT);
    LPCTSTR p = pszText ? pszText : u"";
    const int day = ReadNumber(p);
    int month = 0;
    if (*p) {
        ++p;
        month = ReadNumber(p);
    }
    if (day == 0)
        return CString(pszFallback);
    SYSTEMTIME now;
    GetLocalTime(&now);
    if (month == 0)
        month = now.wMonth;
    if (date.SetDate(now.wYear, month, day) != COleDateTime::valid)
        return CString(pszFallback);
    return date.Format(0, LANG_USER_DEFAULT);
}

CString ToSQLDate(LPCTSTR pszText, LPCTSTR pszFallback) {
    CxOleDateTime date;
    if (date.ParseDateTime(pszText, 0, LANG_USER_DEFAULT))
        return date.Format(u"%Y-%m-%d");
    return CString(pszFallback);
}

void UnixTimeToFileTime(LONGLONG seconds, FILETIME* pFileTime) {
    if (!pFileTime)
        return;
    // Unsigned arithmetic wraps modulo 2^64, so seconds before 1970 also work: -1 gives the offset
    // of 1970 less 10000000.
    const ULONGLONG value = static_cast<ULONGLONG>(seconds) * 10000000ULL + 116444736000000000ULL;
    pFileTime->dwLowDateTime = static_cast<DWORD>(value);
    pFileTime->dwHighDateTime = static_cast<DWORD>(value >> 32);
}
