/*
 * Turns a text into an OLE date in three stages: Tokenize cuts it into numbers, words, separators
 * and spaces, ParseOleDate finds the group that holds a colon and gives it to ReadTime, and the
 * remaining tokens go to ReadNamedDate when they hold a word or to ReadNumericDate when they
 * don't. The readers settle only the shape of the text and which number is which. Ranges are
 * tested once at the end, after the flags have replaced the unwanted half, and OleDateFromParts
 * then builds the value. The output stays untouched unless the result is ok.
 */
#include "platform/base/datetime/DateParse.h"

#include "platform/base/crt/WideCType.h"
#include "platform/base/datetime/DateLocale.h"
#include "platform/base/datetime/TimeFormat.h"
#include "platform/base/sys/Clock.h"
#include "platform/base/sys/LastError.h"

#include <optional>
#include <string>
#include <vector>

namespace platform {

namespace {

// The digit count is kept beside the value because it decides meaning: "05" and "5" are both 5,
// but "0005" has four digits and is read as a year.
struct Token {
    enum Kind { number, word, sep, space };
    explicit Token(Kind k, char16_t c = 0) : kind(k), ch(c) {}
    Kind kind;
    int value = 0;       // number
    int digits = 0;      // number
    char16_t ch;         // separator
    std::u16string text; // word, lower case
};

// Nine digits reach at most 999999999, which still fits a 32-bit int, so the sum in Tokenize
// cannot overflow.
constexpr int kMaxDigits = 9;

// Returns nullopt for a character outside the grammar or an overlong number, and an empty list for
// blank text; ParseOleDate refuses both.
std::optional<std::vector<Token>> Tokenize(const char16_t* text) {
    std::vector<Token> tokens;
    for (const char16_t* p = text; *p;) {
        if (iswspace(*p)) {
            while (iswspace(*p))
                ++p;
            // A run of white space becomes one token, so the readers can step over a gap by
            // skipping a single index.
            tokens.emplace_back(Token::space);
        } else if (*p >= u'0' && *p <= u'9') {
            Token t(Token::number);
            for (; *p >= u'0' && *p <= u'9'; ++p) {
                if (++t.digits > kMaxDigits)
                    return std::nullopt;
                t.value = t.value * 10 + (*p - u'0');
            }
            tokens.push_back(t);
        } else if (iswalpha(*p)) {
            Token t(Token::word);
            for (; *p && iswalpha(*p); ++p)
                t.text += towlower(*p);
            tokens.push_back(std::move(t));
        } else if (*p == u'.' || *p == u',' || *p == u'/' || *p == u'-' || *p == u':') {
            tokens.emplace_back(Token::sep, *p);
            ++p;
        } else {
            return std::nullopt;
        }
    }
    while (!tokens.empty() && tokens.back().kind == Token::space)
        tokens.pop_back();
    // One erase is enough, since a leading run was already folded into one token.
    if (!tokens.empty() && tokens.front().kind == Token::space)
        tokens.erase(tokens.begin());
    return tokens;
}

bool IsSep(const Token& t, char16_t c) {
    return t.kind == Token::sep && t.ch == c;
}

// Word tokens are stored in lower case, so names from the locale tables must pass through here
// before they are compared.
std::u16string Lower(const char16_t* s) {
    std::u16string r;
    for (; *s; ++s)
        r += towlower(*s);
    return r;
}

// 1..12 for a month name of the locale or of English, 0 otherwise.
int MonthFromName(const std::u16string& word, const DateLocale& locale) {
    const DateLocale* english = FindDateLocale(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    for (const DateLocale* l : {&locale, english}) {
        if (!l)
            continue;
        for (int m = 0; m < 12; ++m)
            if (word == Lower(l->months[m]) || word == Lower(l->monthsGenitive[m]) ||
                word == Lower(l->monthsShort[m]))
                return m + 1;
    }
    return 0;
}

// A locale may have an empty designator; the English one is accepted in either case.
bool IsDesignator(const std::u16string& word, const char16_t* mark, const char16_t* english) {
    return (*mark && word == Lower(mark)) || word == Lower(english);
}

struct Time {
    int hour = 0, minute = 0, second = 0;
};

// Reads a time at tokens[i]; on success i is past it.
bool ReadTime(const std::vector<Token>& tk, size_t& i, const DateLocale& locale, Time& time) {
    // The position moves on a copy, so i keeps its value when the time is refused; the fields of
    // time may already have changed by then.
    size_t k = i;
    auto number = [&](int& v) {
        if (k >= tk.size() || tk[k].kind != Token::number || tk[k].digits > 2)
            return false;
        v = tk[k++].value;
        return true;
    };
    if (!number(time.hour) || k >= tk.size() || !IsSep(tk[k], u':'))
        return false;
    ++k;
    if (!number(time.minute))
        return false;
    if (k < tk.size() && IsSep(tk[k], u':')) {
        ++k;
        if (!number(time.second))
            return false;
        if (k + 1 < tk.size() && (IsSep(tk[k], u'.') || IsSep(tk[k], u',')) &&
            tk[k + 1].kind == Token::number)
            k += 2; // fractions of a second are dropped
    }
    // The designator may touch the digits or follow one space: "5:30PM" and "5:30 PM" read alike.
    // Without a word there, k stays before the space, which ParseOleDate needs as the border to
    // the date.
    size_t w = k < tk.size() && tk[k].kind == Token::space ? k + 1 : k;
    if (w < tk.size() && tk[w].kind == Token::word) {
        const bool am = IsDesignator(tk[w].text, locale.am, u"AM");
        const bool pm = IsDesignator(tk[w].text, locale.pm, u"PM");
        if (!am && !pm)
            return false;
        // With a designator, 12 AM becomes 0, 12 PM stays 12 and 5 PM becomes 17. "13:00 PM" gets
        // hour 24, which the final range check turns down.
        if (time.hour > 12)
            time.hour = 24; // refused below
        else if (pm && time.hour < 12)
            time.hour += 12;
        else if (am && time.hour == 12)
            time.hour = 0;
        k = w + 1;
    }
    i = k;
    return true;
}

enum class Order { dmy, mdy, ymd };

// The first unquoted d, M or y of the short date picture decides: "M/d/yyyy" gives mdy and
// "yyyy-MM-dd" gives ymd. Quoted text is skipped because its letters are literal.
Order LocaleOrder(const DateLocale& locale) {
    bool quoted = false;
    for (const char16_t* p = locale.shortDate; *p; ++p) {
        if (*p == u'\'')
            quoted = !quoted;
        else if (!quoted && *p == u'd')
            return Order::dmy;
        else if (!quoted && *p == u'M')
            return Order::mdy;
        else if (!quoted && *p == u'y')
            return Order::ymd;
    }
    return Order::dmy;
}

// The test is on digits, not on the value: "12" is 2012, while "012" stays year 12 and ends as
// outOfRange.
int YearOf(const Token& t) {
    if (t.digits <= 2)
        return t.value < 30 ? 2000 + t.value : 1900 + t.value;
    return t.value;
}

int CurrentYear() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return now.wYear;
}

struct Date {
    int year = 0, month = 0, day = 0;
};

// Takes three tokens (number, separator, number) or five. A space token anywhere breaks the
// alternation, so "17. 05. 2012" is refused here.
bool ReadNumericDate(const std::vector<Token>& tk, const DateLocale& locale, Date& date) {
    if (tk.size() != 3 && tk.size() != 5)
        return false;
    const char16_t sep = tk[1].kind == Token::sep ? tk[1].ch : 0;
    if (sep != u'.' && sep != u'/' && sep != u'-')
        return false;
    // Odd positions must repeat the first separator and even ones must be numbers, which rules out
    // mixtures such as "17.05/2012".
    for (size_t i = 0; i < tk.size(); ++i)
        if (i % 2 ? !IsSep(tk[i], sep) : tk[i].kind != Token::number)
            return false;
    const Order order = LocaleOrder(locale);
    if (tk.size() == 3) {
        if (tk[0].digits > 2 || tk[2].digits > 2)
            return false;
        // A year-first locale puts the month before the day as well, so it shares the branch of
        // month-first locales.
        const bool dayFirst = order == Order::dmy;
        date.day = tk[dayFirst ? 0 : 2].value;
        date.month = tk[dayFirst ? 2 : 0].value;
        date.year = CurrentYear();
        return true;
    }
    const Token& a = tk[0];
    const Token& b = tk[2];
    const Token& c = tk[4];
    const Token *y, *m, *d;
    // A long first number is a year whatever the locale says; with two digits the locale decides,
    // so "10.05.06" is 10 May 2006 under "dd.MM.yyyy".
    if (a.digits > 2 || order == Order::ymd) {
        y = &a, m = &b, d = &c;
    } else if (order == Order::mdy) {
        m = &a, d = &b, y = &c;
    } else {
        d = &a, m = &b, y = &c;
    }
    // Stops a year in the wrong place: under a year-first locale "5.6.2012" would make 2012 the
    // day.
    if (m->digits > 2 || d->digits > 2)
        return false;
    date.year = YearOf(*y);
    date.month = m->value;
    date.day = d->value;
    return true;
}

// Collects the numbers and the one month word in order, then reads the first number as the day and
// the second, if present, as the year.
bool ReadNamedDate(const std::vector<Token>& tk, const DateLocale& locale, Date& date) {
    // The numbers and the month name in order; anything between them must be separators.
    std::vector<const Token*> items;
    bool betweenSeparators = true;
    for (const Token& t : tk) {
        if (t.kind == Token::space || (t.kind == Token::sep && t.ch != u':')) {
            betweenSeparators = true;
            continue;
        }
        if (t.kind == Token::sep)
            return false;
        if (!betweenSeparators && t.kind == Token::number && items.back()->kind == Token::number)
            return false;
        items.push_back(&t);
        betweenSeparators = false;
    }
    // Separators are allowed between the items but not at the ends, so "17 May 2012." is refused.
    if (tk.front().kind != Token::number && tk.front().kind != Token::word)
        return false;
    if (tk.back().kind != Token::number && tk.back().kind != Token::word)
        return false;
    if (items.size() < 2 || items.size() > 3)
        return false;
    const Token* monthName = nullptr;
    std::vector<const Token*> numbers;
    size_t monthAt = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i]->kind == Token::word) {
            if (monthName)
                return false;
            monthName = items[i];
            monthAt = i;
        } else {
            numbers.push_back(items[i]);
        }
    }
    // The month may come first or second; "17 2012 May" is refused.
    if (!monthName || monthAt > 1)
        return false;
    date.month = MonthFromName(monthName->text, locale);
    // numbers[0] exists, because there are at least two items and only one of them is a word. Its
    // length test refuses "May 2012", where the year would be taken for the day.
    if (date.month == 0 || numbers[0]->digits > 2)
        return false;
    date.day = numbers[0]->value;
    date.year = numbers.size() > 1 ? YearOf(*numbers[1]) : CurrentYear();
    return true;
}

} // namespace

OleDateParse ParseOleDate(const char16_t* text, DWORD flags, LCID lcid, DATE& out) {
    const DateLocale* locale = FindDateLocale(lcid);
    std::optional<std::vector<Token>> tokens = Tokenize(text ? text : u"");
    if (!locale || !tokens || tokens->empty())
        return OleDateParse::notADate;
    const std::vector<Token>& tk = *tokens;

    // The time, when there is one, is the first group or the last one.
    Time time;
    bool hasTime = false;
    std::vector<Token> dateTokens;
    for (size_t i = 0; i < tk.size(); ++i) {
        if (tk[i].kind != Token::number || i + 1 >= tk.size() || !IsSep(tk[i + 1], u':'))
            continue;
        // The time must stand apart from the date: "17.05.2012 10:30" passes, "17.05.10:30" does
        // not.
        if (i > 0 && tk[i - 1].kind != Token::space)
            return OleDateParse::notADate;
        size_t end = i;
        if (!ReadTime(tk, end, *locale, time))
            return OleDateParse::notADate;
        if (end < tk.size() && tk[end].kind != Token::space)
            return OleDateParse::notADate;
        if (i > 0 && end < tk.size())
            return OleDateParse::notADate; // a date cut in two by the time
        // Leaves out the space next to the time on either side, so the date readers see neither a
        // leading nor a trailing space token.
        dateTokens.assign(tk.begin(), tk.begin() + static_cast<std::ptrdiff_t>(i > 0 ? i - 1 : 0));
        if (end < tk.size())
            dateTokens.assign(tk.begin() + static_cast<std::ptrdiff_t>(end + 1), tk.end());
        hasTime = true;
        break;
    }
    if (!hasTime)
        dateTokens = tk;

    // Day zero of the OLE calendar, kept when the text holds just a time.
    Date date{1899, 12, 30};
    const bool hasDate = !dateTokens.empty();
    if (hasDate) {
        bool named = false;
        for (const Token& t : dateTokens)
            named = named || t.kind == Token::word;
        if (!(named ? ReadNamedDate(dateTokens, *locale, date) : ReadNumericDate(dateTokens, *locale, date)))
            return OleDateParse::notADate;
    }
    // Replacing the unwanted half before the range check means its numbers are not range-checked,
    // though it still had to be readable.
    if (flags & VAR_TIMEVALUEONLY)
        date = {1899, 12, 30};
    if (flags & VAR_DATEVALUEONLY)
        time = {};

    // The day is tested before the year, so 30 February is notADate even in a year that would be
    // outOfRange.
    if (date.month < 1 || date.month > 12 || date.day < 1 || date.day > DaysInMonth(date.year, date.month) ||
        time.hour > 23 || time.minute > 59 || time.second > 59)
        return OleDateParse::notADate;
    if (date.year < 100 || date.year > 9999)
        return OleDateParse::outOfRange;
    return OleDateFromParts(date.year, date.month, date.day, time.hour, time.minute, time.second, out)
               ? OleDateParse::ok
               : OleDateParse::notADate;
}

} // namespace platform
