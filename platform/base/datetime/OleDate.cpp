/*
 * Converts between calendar parts and the OLE date, with a whole day number counted from
 * 1899-12-30 as the middle step. DaysFromCivil and CivilFromDayNumber do the calendar arithmetic
 * in integers, and the OLE functions add or split off the time of day. Values before day zero go
 * through the linear form, since their stored fraction runs against the sign.
 */
#include "platform/base/datetime/OleDate.h"

#include <cmath>

namespace platform {

namespace {

constexpr LONGLONG kDaysFrom1970To1899_12_30 = -25569;
constexpr int kSecondsPerDay = 86400;

// Days since 1970-01-01 of a proleptic Gregorian date (any year).
LONGLONG DaysFromCivil(LONGLONG y, unsigned m, unsigned d) {
    // Years are counted from March, which puts the leap day at the end and lets one formula give
    // the month offsets. January and February therefore belong to the year before.
    y -= m <= 2 ? 1 : 0;
    // Rounds down for negative years too, so yoe stays within 0 to 399.
    const LONGLONG era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<LONGLONG>(doe) - 719468;
}

} // namespace

bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

LONGLONG DayNumberFromCivil(int year, int month, int day) {
    return DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) -
           kDaysFrom1970To1899_12_30;
}

// The inverse of DayNumberFromCivil. Day 0 gives z = 693899, era 4, yoe 299, doy 304 and mp 9,
// which is 30 December 1899.
void CivilFromDayNumber(LONGLONG dayNumber, int& year, int& month, int& day) {
    const LONGLONG z = dayNumber + kDaysFrom1970To1899_12_30 + 719468;
    const LONGLONG era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(static_cast<LONGLONG>(yoe) + era * 400 + (month <= 2 ? 1 : 0));
}

bool OleDateFromParts(int year, int month, int day, int hour, int minute, int second, DATE& out) {
    if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) ||
        hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return false;
    const LONGLONG n = DayNumberFromCivil(year, month, day);
    const double t = (hour * 3600 + minute * 60 + second) / static_cast<double>(kSecondsPerDay);
    // The time moves away from zero on negative days: 28 December 1899, 18:00 is day -2 with 0.75,
    // stored as -2.75.
    out = n >= 0 ? static_cast<double>(n) + t : static_cast<double>(n) - t;
    return true;
}

// Maps -2.75 to -1.25, so that later moments have larger values. Inputs between -1 and 0 fall on
// day zero: -0.5 becomes 0.5.
double OleDateToLinear(DATE date) {
    if (date >= 0)
        return date;
    const double whole = std::trunc(date);
    return whole + (whole - date); // the day counted back plus the time forward from its midnight
}

DATE OleDateFromLinear(double linear) {
    if (linear >= 0)
        return linear;
    const double whole = std::floor(linear);
    return whole - (linear - whole);
}

bool OleDateToParts(DATE date, OleDateParts& out) {
    if (!std::isfinite(date))
        return false;
    const double linear = OleDateToLinear(date);
    // A coarse bound that keeps the cast to an integer in range; the exact limit is the year test
    // after rounding.
    if (linear < kOleMinDate - 1 || linear > kOleMaxDate + 2)
        return false;
    LONGLONG n = static_cast<LONGLONG>(std::floor(linear));
    LONGLONG secs = std::llround((linear - static_cast<double>(n)) * kSecondsPerDay);
    // 23:59:59.6 rounds to 86400 seconds, which is midnight of the next day.
    if (secs >= kSecondsPerDay) {
        ++n;
        secs -= kSecondsPerDay;
    }
    OleDateParts p;
    CivilFromDayNumber(n, p.year, p.month, p.day);
    if (p.year < 100 || p.year > 9999)
        return false;
    p.hour = static_cast<int>(secs / 3600);
    p.minute = static_cast<int>(secs / 60 % 60);
    p.second = static_cast<int>(secs % 60);
    // Adding 7 keeps the remainder positive before day zero: n = -1 gives 5 + 1 = 6, a Friday.
    p.dayOfWeek = static_cast<int>(((n % 7) + 7 + 6) % 7) + 1; // 1899-12-30 was a Saturday
    p.dayOfYear = static_cast<int>(n - DayNumberFromCivil(p.year, 1, 1)) + 1;
    out = p;
    return true;
}

bool OleDateHasParts(DATE date) {
    OleDateParts p;
    return OleDateToParts(date, p);
}

} // namespace platform
