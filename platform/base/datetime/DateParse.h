#pragma once
// The OLE text-to-date conversion (what VarDateFromStr does for ParseDateTime), written down as our
// own rules. Leading and trailing white space is ignored; the text is a date, a time, or a date
// followed by a time (or a time followed by a date), separated by white space.
//
// Dates:
//   - three numbers joined by one of "." "/" "-" (the same one twice): year-month-day when the first
//     number has three or four digits ("2010-05-06", the SQL form), otherwise in the order of the
//     locale's short date picture (day.month.year for "dd.MM.yyyy", month/day/year for "M/d/yyyy");
//   - two numbers joined that way: day and month in the locale's order, in the current year;
//   - a month name (the locale's nominative, genitive or short name, or the English ones, any case)
//     with a day before it ("17 мая 2012", "17-May-2012") or after it ("May 17, 2012"), and an
//     optional year; without a year, the current year.
//   A year of one or two digits is 2000-2029 for 00-29 and 1930-1999 for 30-99.
// Times: hours ":" minutes [":" seconds [("." | ",") fraction, dropped]], then an optional AM/PM
//   designator (the locale's or "AM"/"PM", any case) with hours 0-12.
// A text with a time only lies on 30 December 1899; VAR_DATEVALUEONLY drops the time that a text
// carries, VAR_TIMEVALUEONLY its date. LOCALE_NOUSEROVERRIDE changes nothing (the layer has no user
// overrides).

#include "platform/base/Types.h"
#include "platform/base/datetime/OleDate.h"

namespace platform {

enum class OleDateParse {
    ok,
    notADate,   // no date or time can be read, or its parts form none (30 February, 25:00)
    outOfRange, // a well-formed date outside the years 100 to 9999
};

OleDateParse ParseOleDate(const char16_t* text, DWORD flags, LCID lcid, DATE& out);

} // namespace platform
