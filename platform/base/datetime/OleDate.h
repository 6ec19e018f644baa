#pragma once
// The OLE automation date: days since 1899-12-30 00:00 as a double, the time of day as the fraction.
// Before that day the whole part counts days back while the fraction still runs forward from that
// day's midnight (-1.25 is 29 December 1899, 06:00), so the stored value is not a straight line
// there: comparisons and arithmetic go through the linear form (days plus the fraction of the day).
// Calendar forms exist for the years 100 to 9999; parts are exact to the second.

#include "platform/base/Types.h"

typedef double DATE;

namespace platform {

struct OleDateParts {
    int year = 0;
    int month = 0;     // 1..12
    int day = 0;       // 1..31
    int hour = 0;      // 0..23
    int minute = 0;    // 0..59
    int second = 0;    // 0..59
    int dayOfWeek = 0; // 1 Sunday .. 7 Saturday
    int dayOfYear = 0; // 1..366
};

constexpr DATE kOleMinDate = -657434.0; // 0100-01-01 00:00
constexpr DATE kOleMaxDate = 2958465.0; // 9999-12-31 00:00 (the whole of that day is allowed)
constexpr double kOleHalfSecond = 0.5 / 86400.0;

bool IsLeapYear(int year);
// Days of the month; 0 when the month is not 1..12.
int DaysInMonth(int year, int month);

// The date of the parts; false (out unchanged) when they form no date of the years 100 to 9999.
bool OleDateFromParts(int year, int month, int day, int hour, int minute, int second, DATE& out);
// The parts of a date, rounded to the nearest second; false for NaN, infinities and values outside
// the years 100 to 9999.
bool OleDateToParts(DATE date, OleDateParts& out);
// True when the date has a calendar form.
bool OleDateHasParts(DATE date);

// Days since 1899-12-30 on a straight line, and back.
double OleDateToLinear(DATE date);
DATE OleDateFromLinear(double linear);

// The day number of a date (days from 1899-12-30), and the civil date of a day number.
LONGLONG DayNumberFromCivil(int year, int month, int day);
void CivilFromDayNumber(LONGLONG dayNumber, int& year, int& month, int& day);

} // namespace platform
