#pragma once
// The register's date and time value: the framework's OLE date with a stricter validity (no dates
// before 1900), the texts that SQL statements and HTML views need, and the month arithmetic of
// reporting periods. Month operations clear the time of day.

#include "pelmarlib/core/CxString.h"
#include "platform/base/Types.h"
#include "platform/base/datetime/COleDateTime.h"
#include "platform/base/string/CString.h"

class CxOleDateTime : public COleDateTime {
public:
    CxOleDateTime() = default;
    CxOleDateTime(const COleDateTime& date) : COleDateTime(date) {}
    CxOleDateTime(DATE date) : COleDateTime(date) {}
    // A text read as a date and time in the user's default locale; invalid when it is none.
    explicit CxOleDateTime(LPCTSTR text);
    // Seconds since 1970-01-01 00:00 UTC, as local time.
    CxOleDateTime(LONG seconds) : COleDateTime(static_cast<__int64>(seconds)) {}
    CxOleDateTime(LONGLONG seconds) : COleDateTime(static_cast<__int64>(seconds)) {}
    CxOleDateTime(const SYSTEMTIME& st) : COleDateTime(st) {}
    CxOleDateTime(const FILETIME& ft) : COleDateTime(ft) {}
    CxOleDateTime(int year, int month, int day, int hour, int minute, int second)
        : COleDateTime(year, month, day, hour, minute, second) {}
    CxOleDateTime(WORD dosDate, WORD dosTime) : COleDateTime(dosDate, dosTime) {}

    // The stored status when it is not valid; otherwise invalid for a day number without a calendar
    // form or a year before 1900.
    DateTimeStatus GetStatus() const;

    // Empty for a null date, the translated "Ошибка" for an invalid one (and when the conversion
    // fails).
    CString Format(DWORD dwFlags = 0, LCID lcid = LANG_USER_DEFAULT) const;
    // strftime codes; a null pattern raises the invalid-argument exception.
    CString Format(LPCTSTR pszFormat) const;
    // The date only, in the user's default locale.
    CString Str() const;
    // "%Y-%m-%d".
    CString SQLDate() const;
    // STR_TO_DATE('yyyymmdd','%Y%m%d'); NULL for a null date. An invalid date is refused: it is
    // reported to the application's errors and the result is empty, never a text inside the SQL.
    CString DateToSQL() const;
    CxString ToHTML() const;

    // True only when the text gave a date that is valid by GetStatus.
    bool ParseDateTime(LPCTSTR lpszDate, DWORD dwFlags = 0, LCID lcid = LANG_USER_DEFAULT);
    // Year, month and day, each after one separator character ("2010-05-06", "2010.5.6"); anything
    // after the day is ignored. False, and the date unchanged, when the month or the day is 0 (or
    // missing); otherwise whether the parts formed a date (the year is not checked against 1900).
    int ParseSQLDateTime(LPCTSTR pszText);

    // -1 for the year or month keeps the date's own; a day of 0 or past the month's end becomes its
    // last day. Returns the day used.
    int SetDay(int nDay, int nYear = -1, int nMonth = -1);
    CxOleDateTime& SetDayToLast();
    // Days of the date's month; -1 for a date without a calendar form.
    int GetLastMonthDay() const;
    // The last day of the nMonths-th month when the date's month is the first (0: the month before).
    CxOleDateTime& SetEndRange(int nMonths, int nUnused = 0);
    // The first day of the one-year period that ends on the date.
    void SetMinusYearPlusOne();
    // Days first (time kept), then months and years with the day clamped to the month; time cleared.
    CxOleDateTime& Add(int nDays, int nMonths, int nYears);
    // Whole months with the day clamped to the month; time cleared.
    CxOleDateTime& AddMonthes(int nMonths);
    // True when this date and both ends are valid (by GetStatus) and from <= date <= to, the ends
    // included and dates within half a second equal.
    int Between(const COleDateTime& from, const COleDateTime& to) const;
};

// Days of the month; -1 when the pair forms no month.
int GetLastMonthDay(int nYear, int nMonth);
int GetLastMonthDay(CxOleDateTime& date);
// Quarter 1-4 of the date's month.
int GetKvartal(CxOleDateTime date);
// The same day of the next month, or that month's last day when the day does not exist there.
CxOleDateTime GetNextMonth(CxOleDateTime date);
// Whole years from the birth to the reference date, and in *pMonths (when given) the whole months;
// -1 (months 0) when either date is not valid.
int CalcAge(const COleDateTime& birth, const COleDateTime& reference, int* pMonths);
// A typed date in the user's form: a full date as typed, or "day[.month]" in the current month and
// year; the fallback when it is neither.
CString ReformatDate(LPCTSTR pszText, LPCTSTR pszFallback);
// A typed date as "%Y-%m-%d", or the fallback.
CString ToSQLDate(LPCTSTR pszText, LPCTSTR pszFallback);
// 100-ns units since 1601-01-01 of Unix seconds.
void UnixTimeToFileTime(LONGLONG seconds, FILETIME* pFileTime);
