/*
 * Writes dates as text along two paths that share the locale's names. wcsftime walks a percent
 * format through FormatPattern and FormatCode, while FormatOleDate splits an OLE date into parts
 * and hands the locale's pictures to FormatDatePicture. The paths meet at %c, %x and %X, which
 * under a locale are written from its pictures. Text is built in a string first and delivered when
 * complete, so a failed call leaves no partial text behind.
 */
#include "platform/base/datetime/TimeFormat.h"

#include "platform/base/datetime/DateLocale.h"
#include "platform/base/sys/LastError.h"

#include <cerrno>
#include <string>

namespace {

using platform::DateLocale;
using platform::OleDateParts;

// The "C" locale comes as a null pointer, and its names are taken from here. The locale table must
// hold the US English entry, as the result is dereferenced directly.
const DateLocale& EnglishNames() {
    return *platform::FindDateLocale(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
}

// Pads with zeros up to minDigits without counting a minus sign: 7 with 2 gives "07", -5 with 4
// gives "-0005". Zero still yields one digit because the loop body runs before its test.
void AppendNumber(std::u16string& out, int value, int minDigits) {
    if (value < 0) {
        out += u'-';
        value = -value;
    }
    char16_t digits[12];
    int n = 0;
    do {
        digits[n++] = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    } while (value);
    for (int i = n; i < minDigits; ++i)
        out += u'0';
    while (n)
        out += digits[--n];
}

// Decides between the two month forms: "d MMMM yyyy" has a day number and takes the genitive,
// "dddd, MMMM yyyy" has just a day name and takes the nominative.
bool HasDayNumber(const char16_t* picture) {
    bool quoted = false;
    for (const char16_t* p = picture; *p; ++p) {
        if (*p == u'\'') {
            quoted = !quoted;
        } else if (!quoted && *p == u'd') {
            int run = 0;
            while (p[run] == u'd')
                ++run;
            if (run <= 2)
                return true;
            // Goes to the last letter of the run, as the loop itself adds the final step.
            p += run - 1;
        }
    }
    return false;
}

// Shifts the zero-based month, weekday and day of the year to the one-based parts. Nothing is
// checked here, so the caller must have tested the fields that FormatDatePicture uses as indexes.
OleDateParts PartsFromTm(const struct tm& t) {
    OleDateParts p;
    p.year = t.tm_year + 1900;
    p.month = t.tm_mon + 1;
    p.day = t.tm_mday;
    p.hour = t.tm_hour;
    p.minute = t.tm_min;
    p.second = t.tm_sec;
    p.dayOfWeek = t.tm_wday + 1;
    p.dayOfYear = t.tm_yday + 1;
    return p;
}

bool InRange(int v, int lo, int hi) {
    return v >= lo && v <= hi;
}

// Declared ahead because the two functions call each other: %c, %x and %X in the "C" locale expand
// to a longer format. Those formats hold none of the three codes, so the recursion goes one level
// deep.
bool FormatPattern(std::u16string& out, const char16_t* format, const struct tm& t, const DateLocale* locale);

// One code of wcsftime; false for an unknown code or a field out of range.
bool FormatCode(std::u16string& out, char16_t code, bool alt, const struct tm& t, const DateLocale* locale) {
    const DateLocale& names = locale ? *locale : EnglishNames();
    // The "#" flag drops leading zeros by lowering the minimum width to one digit.
    const int lead = alt ? 1 : 2;
    switch (code) {
    case u'a':
    case u'A':
        if (!InRange(t.tm_wday, 0, 6))
            return false;
        out += code == u'a' ? names.daysShort[t.tm_wday] : names.days[t.tm_wday];
        return true;
    case u'b':
    case u'B':
        if (!InRange(t.tm_mon, 0, 11))
            return false;
        out += code == u'b' ? names.monthsShort[t.tm_mon] : names.months[t.tm_mon];
        return true;
    case u'c':
    case u'x':
    case u'X': {
        // The whole set is tested up front, since the pictures index the name tables by month and
        // weekday without checks of their own. tm_yday is left out because no picture shows it.
        if (!InRange(t.tm_mon, 0, 11) || !InRange(t.tm_mday, 1, 31) || !InRange(t.tm_hour, 0, 23) ||
            !InRange(t.tm_min, 0, 59) || !InRange(t.tm_sec, 0, 61) || !InRange(t.tm_wday, 0, 6))
            return false;
        if (!locale) {
            static const char16_t* const kC[2][3] = {
                {u"%m/%d/%y %H:%M:%S", u"%m/%d/%y", u"%H:%M:%S"},
                {u"%A, %B %d, %Y %H:%M:%S", u"%A, %B %d, %Y", u"%H:%M:%S"}};
            return FormatPattern(out, kC[alt ? 1 : 0][code == u'c' ? 0 : code == u'x' ? 1 : 2], t, nullptr);
        }
        const OleDateParts parts = PartsFromTm(t);
        const char16_t* date = alt ? locale->longDate : locale->shortDate;
        if (code != u'X')
            out += platform::FormatDatePicture(*locale, date, parts).Str();
        if (code == u'c')
            out += u' ';
        if (code != u'x')
            out += platform::FormatDatePicture(*locale, locale->time, parts).Str();
        return true;
    }
    case u'd':
        if (!InRange(t.tm_mday, 1, 31))
            return false;
        AppendNumber(out, t.tm_mday, lead);
        return true;
    case u'H':
        if (!InRange(t.tm_hour, 0, 23))
            return false;
        AppendNumber(out, t.tm_hour, lead);
        return true;
    case u'I':
        if (!InRange(t.tm_hour, 0, 23))
            return false;
        // Hours 0 and 12 both show as 12, and 13 shows as 01.
        AppendNumber(out, t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12, lead);
        return true;
    case u'j':
        if (!InRange(t.tm_yday, 0, 365))
            return false;
        AppendNumber(out, t.tm_yday + 1, alt ? 1 : 3);
        return true;
    case u'm':
        if (!InRange(t.tm_mon, 0, 11))
            return false;
        AppendNumber(out, t.tm_mon + 1, lead);
        return true;
    case u'M':
        if (!InRange(t.tm_min, 0, 59))
            return false;
        AppendNumber(out, t.tm_min, lead);
        return true;
    case u'p':
        if (!InRange(t.tm_hour, 0, 23))
            return false;
        // A locale with empty designators adds nothing here, and the code still succeeds.
        out += t.tm_hour < 12 ? names.am : names.pm;
        return true;
    case u'S':
        // Up to 61, which leaves room for leap seconds.
        if (!InRange(t.tm_sec, 0, 61))
            return false;
        AppendNumber(out, t.tm_sec, lead);
        return true;
    case u'U':
    case u'W': {
        if (!InRange(t.tm_wday, 0, 6) || !InRange(t.tm_yday, 0, 365))
            return false;
        // Counts weeks from the first Sunday (%U) or the first Monday (%W); days before it are
        // week 0. If 1 January is a Wednesday, %U gives (0 + 7 - 3) / 7 = 0, and the Sunday four
        // days later gives (4 + 7 - 0) / 7 = 1.
        const int wday = code == u'U' ? t.tm_wday : (t.tm_wday + 6) % 7;
        AppendNumber(out, (t.tm_yday + 7 - wday) / 7, lead);
        return true;
    }
    case u'w':
        if (!InRange(t.tm_wday, 0, 6))
            return false;
        AppendNumber(out, t.tm_wday, 1);
        return true;
    case u'y':
        // The second remainder keeps the result within 0 to 99 for negative years.
        AppendNumber(out, ((t.tm_year + 1900) % 100 + 100) % 100, lead);
        return true;
    case u'Y':
        AppendNumber(out, t.tm_year + 1900, alt ? 1 : 4);
        return true;
    case u'z':
    case u'Z':
        return true; // no time zone in the structure
    case u'%':
        out += u'%';
        return true;
    default:
        return false;
    }
}

bool FormatPattern(std::u16string& out, const char16_t* format, const struct tm& t,
                   const DateLocale* locale) {
    for (const char16_t* p = format; *p; ++p) {
        if (*p != u'%') {
            out += *p;
            continue;
        }
        bool alt = false;
        if (p[1] == u'#') {
            alt = true;
            ++p;
        }
        // A percent sign at the end of the format, with or without "#", is an error like an
        // unknown code.
        if (!p[1] || !FormatCode(out, p[1], alt, t, locale))
            return false;
        ++p;
    }
    return true;
}

} // namespace

size_t wcsftime(char16_t* buffer, size_t maxSize, const char16_t* format, const struct tm* time) {
    if (!buffer || maxSize == 0)
        return 0;
    // Emptied before anything can fail, so the caller finds a terminated string after each later
    // return.
    buffer[0] = 0;
    if (!format || !time) {
        errno = EINVAL;
        return 0;
    }
    std::u16string out;
    if (!FormatPattern(out, format, *time, platform::CrtTimeLocale())) {
        errno = EINVAL;
        return 0;
    }
    // maxSize includes the terminator: a text of 10 characters needs 11. Unlike a bad format, a
    // short buffer does not set errno, and an empty result also returns 0.
    if (out.size() >= maxSize)
        return 0;
    out.copy(buffer, out.size());
    buffer[out.size()] = 0;
    return out.size();
}

namespace platform {

// Reads the picture as runs of one letter, whose length selects the form. The month and weekday
// must be in range when the picture shows their names, because they index the tables.
CString FormatDatePicture(const DateLocale& locale, const char16_t* picture, const OleDateParts& parts) {
    std::u16string out;
    const bool genitive = HasDayNumber(picture);
    for (const char16_t* p = picture; *p;) {
        const char16_t c = *p;
        if (c == u'\'') {
            // Copies quoted text as it stands: 'o''clock' gives o'clock. A quote that is not
            // closed runs to the end of the picture.
            for (++p; *p; ++p) {
                if (*p == u'\'') {
                    if (p[1] != u'\'')
                        break;
                    ++p; // '' inside quotes is one quote
                }
                out += *p;
            }
            if (*p)
                ++p;
            continue;
        }
        int run = 1;
        while (p[run] == c)
            ++run;
        const int two = run >= 2 ? 2 : 1;
        switch (c) {
        case u'd':
            if (run <= 2)
                AppendNumber(out, parts.day, two);
            else
                out += run == 3 ? locale.daysShort[parts.dayOfWeek - 1] : locale.days[parts.dayOfWeek - 1];
            break;
        case u'M':
            if (run <= 2)
                AppendNumber(out, parts.month, two);
            else if (run == 3)
                out += locale.monthsShort[parts.month - 1];
            else
                out += genitive ? locale.monthsGenitive[parts.month - 1] : locale.months[parts.month - 1];
            break;
        case u'y':
            // One or two letters show the year within its century, three or more the year with at
            // least four digits: 2005 is "5", "05" or "2005".
            if (run <= 2)
                AppendNumber(out, parts.year % 100, two);
            else
                AppendNumber(out, parts.year, 4);
            break;
        case u'h':
            AppendNumber(out, parts.hour % 12 == 0 ? 12 : parts.hour % 12, two);
            break;
        case u'H':
            AppendNumber(out, parts.hour, two);
            break;
        case u'm':
            AppendNumber(out, parts.minute, two);
            break;
        case u's':
            AppendNumber(out, parts.second, two);
            break;
        case u't': {
            // A single t takes the first character of the designator; an empty designator stays
            // empty.
            const std::u16string_view mark = parts.hour < 12 ? locale.am : locale.pm;
            out += run == 1 ? mark.substr(0, 1) : mark;
            break;
        }
        case u'g':
            break; // the era is not shown
        default:
            // Other characters, such as dots, colons and spaces, are copied as they are.
            out.append(static_cast<size_t>(run), c);
            break;
        }
        p += run;
    }
    return CString(std::move(out));
}

bool FormatOleDate(DATE date, DWORD flags, LCID lcid, CString& out) {
    const DateLocale* locale = FindDateLocale(lcid);
    OleDateParts parts;
    if (!locale || !OleDateToParts(date, parts))
        return false;
    // As OLE writes it: the time alone on day 0, the date alone at midnight.
    const bool dayZero = parts.year == 1899 && parts.month == 12 && parts.day == 30;
    // Tested on the rounded parts, so a time less than half a second before midnight counts as
    // midnight of the next day.
    const bool midnight = parts.hour == 0 && parts.minute == 0 && parts.second == 0;
    bool withDate = !dayZero;
    bool withTime = dayZero || !midnight;
    // If both flags are set, the date wins.
    if (flags & VAR_DATEVALUEONLY) {
        withDate = true;
        withTime = false;
    } else if (flags & VAR_TIMEVALUEONLY) {
        withDate = false;
        withTime = true;
    }
    CString text;
    if (withDate)
        text = FormatDatePicture(*locale, locale->shortDate, parts);
    if (withDate && withTime)
        text += u' ';
    if (withTime)
        text += FormatDatePicture(*locale, locale->time, parts);
    out = text;
    return true;
}

} // namespace platform
