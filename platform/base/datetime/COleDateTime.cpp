/*
 * Turns calendar parts, system times, file times, Unix seconds and DOS stamps into a day number
 * with a status, and back into parts and text. Unix seconds become a FILETIME, a FILETIME becomes
 * a local SYSTEMTIME, and that ends in SetDateTime, where the parts are checked. Reading parts
 * goes through GetParts, which refuses a date that is not valid. Arithmetic on dates is done in
 * linear form and converted back, and a null operand outranks an invalid one in the result's
 * status.
 */
#include "platform/base/datetime/COleDateTime.h"

#include "platform/base/archive/CArchive.h"
#include "platform/base/datetime/DateParse.h"
#include "platform/base/except/Exception.h"
#include "platform/base/sys/Clock.h"

#include <cmath>
#include <ctime>

namespace {

constexpr const char16_t* kInvalidDateTime = u"Invalid DateTime";
constexpr const char16_t* kInvalidDateTimeSpan = u"Invalid DateTimeSpan";
// The Unix epoch on the FILETIME scale, which counts 100-nanosecond ticks from 1601: 134774 days *
// 86400 seconds * 10^7.
constexpr ULONGLONG kFileTimeUnixEpoch = 116444736000000000ULL;

// All the whole parts and the totals below start from this one rounding, so they agree with each
// other: a span that computes to 59.9999999 seconds reads as 1 minute 0 seconds, not 59 seconds.
// Spans that are not finite or exceed 10^12 days count as 0, which keeps llround within its range.
LONGLONG RoundedSeconds(double span) {
    if (!std::isfinite(span) || std::fabs(span) > 1e12)
        return 0;
    return std::llround(span * 86400.0);
}

} // namespace

// ---- COleDateTimeSpan

COleDateTimeSpan::COleDateTimeSpan(LONG lDays, int nHours, int nMins, int nSecs) {
    SetDateTimeSpan(lDays, nHours, nMins, nSecs);
}

void COleDateTimeSpan::SetDateTimeSpan(LONG lDays, int nHours, int nMins, int nSecs) {
    // The parts may exceed their usual ranges and simply add up: 1 day and 36 hours give 2.5. The
    // floating factors keep large hour and minute counts from overflowing an int.
    m_span = lDays + (nHours * 3600.0 + nMins * 60.0 + nSecs) / 86400.0;
    m_status = valid;
}

COleDateTimeSpan& COleDateTimeSpan::operator=(double dblSpanSrc) {
    m_span = dblSpanSrc;
    m_status = valid;
    return *this;
}

LONG COleDateTimeSpan::GetDays() const {
    return static_cast<LONG>(RoundedSeconds(m_span) / 86400);
}

LONG COleDateTimeSpan::GetHours() const {
    // The remainder takes the sign of the span: -1.5 days is -129600 seconds, which gives -1 day
    // here and in GetDays -43200 / 3600 = -12 hours.
    return static_cast<LONG>(RoundedSeconds(m_span) % 86400 / 3600);
}

LONG COleDateTimeSpan::GetMinutes() const {
    return static_cast<LONG>(RoundedSeconds(m_span) % 3600 / 60);
}

LONG COleDateTimeSpan::GetSeconds() const {
    return static_cast<LONG>(RoundedSeconds(m_span) % 60);
}

double COleDateTimeSpan::GetTotalHours() const {
    return static_cast<double>(RoundedSeconds(m_span)) / 3600.0;
}

double COleDateTimeSpan::GetTotalMinutes() const {
    return static_cast<double>(RoundedSeconds(m_span)) / 60.0;
}

double COleDateTimeSpan::GetTotalSeconds() const {
    return static_cast<double>(RoundedSeconds(m_span));
}

bool COleDateTimeSpan::operator==(const COleDateTimeSpan& other) const {
    if (m_status != other.m_status)
        return false;
    // Spans that share a status other than valid are equal whatever their numbers are.
    return m_status != valid || std::fabs(m_span - other.m_span) < platform::kOleHalfSecond;
}

namespace {

// Builds the result of an addition or subtraction from the number already computed. Null is tested
// first, so null with invalid gives null, and its number is cleared; an invalid result keeps the
// computed number.
COleDateTimeSpan CombineSpans(const COleDateTimeSpan& a, const COleDateTimeSpan& b, double value) {
    COleDateTimeSpan r(value);
    if (a.m_status == COleDateTimeSpan::null || b.m_status == COleDateTimeSpan::null) {
        r.m_span = 0;
        r.m_status = COleDateTimeSpan::null;
    } else if (a.m_status != COleDateTimeSpan::valid || b.m_status != COleDateTimeSpan::valid) {
        r.m_status = COleDateTimeSpan::invalid;
    }
    return r;
}

} // namespace

COleDateTimeSpan COleDateTimeSpan::operator+(const COleDateTimeSpan& other) const {
    return CombineSpans(*this, other, m_span + other.m_span);
}

COleDateTimeSpan COleDateTimeSpan::operator-(const COleDateTimeSpan& other) const {
    return CombineSpans(*this, other, m_span - other.m_span);
}

COleDateTimeSpan COleDateTimeSpan::operator-() const {
    COleDateTimeSpan r(-m_span);
    // The constructor from a double starts as valid, so the status has to be carried over by hand.
    r.m_status = m_status;
    return r;
}

CString COleDateTimeSpan::Format(LPCTSTR pFormat) const {
    if (m_status == null)
        return CString();
    if (m_status != valid)
        return CString(kInvalidDateTimeSpan);
    CString out;
    for (LPCTSTR p = pFormat ? pFormat : u""; *p; ++p) {
        // A percent sign at the very end is copied as text; stepping over it would put p on the
        // terminator and the loop would run past it.
        if (*p != u'%' || !p[1]) {
            out += *p;
            continue;
        }
        switch (*++p) {
        case u'D':
            out.AppendFormat(u"%d", GetDays());
            break;
        case u'H':
            // This is the hour within the day, not the total: 1.5 days with "%D %H:%M" gives "1
            // 12:00", and "%H" alone gives "12".
            out.AppendFormat(u"%02d", GetHours());
            break;
        case u'M':
            out.AppendFormat(u"%02d", GetMinutes());
            break;
        case u'S':
            out.AppendFormat(u"%02d", GetSeconds());
            break;
        default:
            // An unknown code loses its percent sign and keeps its letter; the same path turns
            // "%%" into "%".
            out += *p;
            break;
        }
    }
    return out;
}

// ---- COleDateTime

COleDateTime COleDateTime::GetCurrentTime() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    // The conversion takes nothing finer than wSecond, so the milliseconds are dropped.
    return COleDateTime(now);
}

COleDateTime::COleDateTime(__int64 timeSrc) {
    *this = timeSrc;
}

COleDateTime::COleDateTime(const SYSTEMTIME& systimeSrc) {
    *this = systimeSrc;
}

COleDateTime::COleDateTime(const FILETIME& filetimeSrc) {
    *this = filetimeSrc;
}

COleDateTime::COleDateTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec) {
    SetDateTime(nYear, nMonth, nDay, nHour, nMin, nSec);
}

COleDateTime::COleDateTime(WORD wDosDate, WORD wDosTime) {
    // The date packs the years since 1980 in the top 7 bits, then 4 bits of month and 5 of day:
    // 0x5A21 gives 45 + 1980 = 2025, month 1, day 1. The time packs 5 bits of hour, 6 of minute
    // and 5 of seconds halved, so only even seconds occur.
    SetDateTime((wDosDate >> 9) + 1980, (wDosDate >> 5) & 0x0F, wDosDate & 0x1F, wDosTime >> 11,
                (wDosTime >> 5) & 0x3F, (wDosTime & 0x1F) * 2);
}

COleDateTime& COleDateTime::operator=(DATE dtSrc) {
    // Any number is accepted as valid here, even one without a calendar form; that shows only when
    // GetParts tries to split it.
    m_dt = dtSrc;
    m_status = valid;
    return *this;
}

COleDateTime& COleDateTime::operator=(const SYSTEMTIME& systimeSrc) {
    SetDateTime(systimeSrc.wYear, systimeSrc.wMonth, systimeSrc.wDay, systimeSrc.wHour, systimeSrc.wMinute,
                systimeSrc.wSecond);
    return *this;
}

COleDateTime& COleDateTime::operator=(const FILETIME& filetimeSrc) {
    FILETIME local;
    SYSTEMTIME st;
    // Values of 2^63 and above are no time at all; the conversions below are not asked about them.
    if ((filetimeSrc.dwHighDateTime & 0x80000000u) != 0 || !FileTimeToLocalFileTime(&filetimeSrc, &local) ||
        !FileTimeToSystemTime(&local, &st)) {
        // Only the status changes; m_dt keeps its former number.
        m_status = invalid;
        return *this;
    }
    return *this = st;
}

COleDateTime& COleDateTime::operator=(__int64 timeSrc) {
    // As the C run-time's local time: nothing before 1970.
    if (timeSrc < 0 || timeSrc > 1000000000000LL) {
        m_status = invalid;
        return *this;
    }
    // The limit of 10^12 seconds keeps the product and the sum, about 1.01 * 10^19, within an
    // unsigned 64-bit value. Results of 2^63 and above still get this far and are turned down by
    // the FILETIME assignment.
    const ULONGLONG value = static_cast<ULONGLONG>(timeSrc) * 10000000ULL + kFileTimeUnixEpoch;
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(value);
    ft.dwHighDateTime = static_cast<DWORD>(value >> 32);
    return *this = ft;
}

// The status is returned, so success is 0 (valid) and failure is nonzero.
int COleDateTime::SetDateTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec) {
    m_status = platform::OleDateFromParts(nYear, nMonth, nDay, nHour, nMin, nSec, m_dt) ? valid : invalid;
    return m_status;
}

bool COleDateTime::GetParts(platform::OleDateParts& parts) const {
    // Both tests are needed, since a number assigned directly or read from an archive can be
    // marked valid and still have no calendar form.
    return m_status == valid && platform::OleDateToParts(m_dt, parts);
}

bool COleDateTime::GetAsSystemTime(SYSTEMTIME& sysTime) const {
    platform::OleDateParts p;
    // On failure sysTime is left untouched.
    if (!GetParts(p))
        return false;
    sysTime.wYear = static_cast<WORD>(p.year);
    sysTime.wMonth = static_cast<WORD>(p.month);
    // The parts count weekdays from 1 for Sunday, SYSTEMTIME from 0.
    sysTime.wDayOfWeek = static_cast<WORD>(p.dayOfWeek - 1);
    sysTime.wDay = static_cast<WORD>(p.day);
    sysTime.wHour = static_cast<WORD>(p.hour);
    sysTime.wMinute = static_cast<WORD>(p.minute);
    sysTime.wSecond = static_cast<WORD>(p.second);
    sysTime.wMilliseconds = 0;
    return true;
}

// Each getter splits the whole date anew and returns -1 when that fails. Code that needs several
// parts can get them with one split through GetAsSystemTime.
#define PELMAR_DATE_PART(name, field)                                                                        \
    int COleDateTime::name() const {                                                                         \
        platform::OleDateParts p;                                                                            \
        return GetParts(p) ? p.field : -1;                                                                   \
    }
PELMAR_DATE_PART(GetYear, year)
PELMAR_DATE_PART(GetMonth, month)
PELMAR_DATE_PART(GetDay, day)
PELMAR_DATE_PART(GetHour, hour)
PELMAR_DATE_PART(GetMinute, minute)
PELMAR_DATE_PART(GetSecond, second)
PELMAR_DATE_PART(GetDayOfWeek, dayOfWeek)
PELMAR_DATE_PART(GetDayOfYear, dayOfYear)
#undef PELMAR_DATE_PART

bool COleDateTime::operator==(const COleDateTime& date) const {
    // Unless both dates are valid, the statuses alone decide, so two invalid dates are equal
    // whatever their numbers are.
    if (m_status != valid || date.m_status != valid)
        return m_status == date.m_status;
    // In an OLE date below zero the fraction still counts forward from midnight: -1.25 is 06:00
    // and -1.75 is 18:00 of the same day. The linear form, -0.75 and -0.25 here, puts them in time
    // order and makes their difference the real distance.
    return std::fabs(platform::OleDateToLinear(m_dt) - platform::OleDateToLinear(date.m_dt)) <
           platform::kOleHalfSecond;
}

bool COleDateTime::operator<(const COleDateTime& date) const {
    const double a = platform::OleDateToLinear(m_dt);
    const double b = platform::OleDateToLinear(date.m_dt);
    if (m_status == valid && date.m_status == valid)
        return b - a >= platform::kOleHalfSecond; // dates within half a second are equal
    // With a status other than valid on either side, the bare numbers are compared, without the
    // half-second tolerance.
    return a < b;
}

namespace {

// Serves both operators, with sign 1 to add and -1 to subtract. A null operand gives a null result
// whose number stays 0.
COleDateTime AddToDate(const COleDateTime& date, const COleDateTimeSpan& span, double sign) {
    COleDateTime r;
    if (date.m_status == COleDateTime::null || span.m_status == COleDateTimeSpan::null) {
        r.m_status = COleDateTime::null;
        return r;
    }
    r.m_dt = platform::OleDateFromLinear(platform::OleDateToLinear(date.m_dt) + sign * span.m_span);
    const bool ok = date.m_status == COleDateTime::valid && span.m_status == COleDateTimeSpan::valid;
    // Two valid operands are not enough: one day after the last day of the year 9999 has no
    // calendar form, so the sum is invalid.
    r.m_status = ok && platform::OleDateHasParts(r.m_dt) ? COleDateTime::valid : COleDateTime::invalid;
    return r;
}

} // namespace

COleDateTime COleDateTime::operator+(const COleDateTimeSpan& dateSpan) const {
    return AddToDate(*this, dateSpan, 1);
}

COleDateTime COleDateTime::operator-(const COleDateTimeSpan& dateSpan) const {
    return AddToDate(*this, dateSpan, -1);
}

COleDateTimeSpan COleDateTime::operator-(const COleDateTime& date) const {
    // The difference is signed, negative when this date is the earlier one. It is kept as computed
    // if an operand is invalid, and cleared if one is null.
    COleDateTimeSpan r(platform::OleDateToLinear(m_dt) - platform::OleDateToLinear(date.m_dt));
    if (m_status == null || date.m_status == null) {
        r.m_span = 0;
        r.m_status = COleDateTimeSpan::null;
    } else if (m_status != valid || date.m_status != valid) {
        r.m_status = COleDateTimeSpan::invalid;
    }
    return r;
}

CString COleDateTime::Format(DWORD dwFlags, LCID lcid) const {
    if (m_status == null)
        return CString();
    CString text;
    // A valid date that FormatOleDate cannot write out reads the same as an invalid one.
    if (m_status != valid || !platform::FormatOleDate(m_dt, dwFlags, lcid, text))
        return CString(kInvalidDateTime);
    return text;
}

CString COleDateTime::Format(LPCTSTR lpszFormat) const {
    // Comes before the status tests, so a null format throws even for a null or invalid date.
    if (!lpszFormat)
        AfxThrowInvalidArgException();
    if (m_status == null)
        return CString();
    platform::OleDateParts p;
    if (!GetParts(p))
        return CString(kInvalidDateTime);
    struct tm t {};
    // struct tm counts years from 1900 and months, weekdays and days of the year from 0, while the
    // parts count from 1. Tuesday, 2 January 2024 becomes year 124, month 0, weekday 2 and day of
    // the year 1.
    t.tm_year = p.year - 1900;
    t.tm_mon = p.month - 1;
    t.tm_mday = p.day;
    t.tm_hour = p.hour;
    t.tm_min = p.minute;
    t.tm_sec = p.second;
    t.tm_wday = p.dayOfWeek - 1;
    t.tm_yday = p.dayOfYear - 1;
    t.tm_isdst = 0;
    char16_t buffer[256];
    // The returned count is not looked at: the empty result for text that does not fit relies on
    // wcsftime leaving an empty, terminated buffer.
    wcsftime(buffer, 256, lpszFormat, &t);
    return CString(buffer);
}

bool COleDateTime::ParseDateTime(LPCTSTR lpszDate, DWORD dwFlags, LCID lcid) {
    DATE value = 0;
    // Unlike SetDateTime, a failure here also replaces the number, so the previous date does not
    // survive. The two failures differ only in that number, -1 or 0.
    switch (platform::ParseOleDate(lpszDate, dwFlags, lcid, value)) {
    case platform::OleDateParse::ok:
        m_dt = value;
        m_status = valid;
        return true;
    case platform::OleDateParse::outOfRange:
        m_dt = -1;
        m_status = invalid;
        return false;
    case platform::OleDateParse::notADate:
        break;
    }
    m_dt = 0;
    m_status = invalid;
    return false;
}

// ---- archive forms

CArchive& operator<<(CArchive& ar, const COleDateTime& date) {
    // The status is widened to LONG to fix its size in the archive; operator>> must read the same
    // types in the same order.
    ar << static_cast<LONG>(date.m_status);
    return ar << date.m_dt;
}

CArchive& operator>>(CArchive& ar, COleDateTime& date) {
    LONG status = 0;
    ar >> status;
    ar >> date.m_dt;
    // The archive may hold any 32-bit number, so it is checked against the enum's range, valid (0)
    // to null (2), before the cast; a stored 7 becomes invalid. New enum values would need this
    // test to be widened.
    date.m_status = status >= COleDateTime::valid && status <= COleDateTime::null
                        ? static_cast<COleDateTime::DateTimeStatus>(status)
                        : COleDateTime::invalid;
    return ar;
}

CArchive& operator<<(CArchive& ar, const COleDateTimeSpan& span) {
    ar << static_cast<LONG>(span.m_status);
    return ar << span.m_span;
}

CArchive& operator>>(CArchive& ar, COleDateTimeSpan& span) {
    LONG status = 0;
    ar >> status;
    // The number is read even when the status is out of range, so that the archive stands at the
    // next item.
    ar >> span.m_span;
    span.m_status = status >= COleDateTimeSpan::valid && status <= COleDateTimeSpan::null
                        ? static_cast<COleDateTimeSpan::DateTimeSpanStatus>(status)
                        : COleDateTimeSpan::invalid;
    return ar;
}
