/*
 * Feeds date texts to ParseOleDate and checks the result code and the day number together. Tables
 * cover accepted and refused texts under Russian and English rules; the remaining tests cover the
 * flags and the user default locale. Expected values are built from calendar parts by a small
 * helper, so they do not depend on the parser. The clock is pinned because a text without a year
 * takes the current one.
 */
#include "platform/base/datetime/DateParse.h"

#include <gtest/gtest.h>

#include "platform/base/datetime/DateLocale.h"
#include "platform/base/datetime/TimeFormat.h"
#include "platform/base/sys/Clock.h"

using namespace platform;

namespace {

constexpr LCID kRussian = 0x0419;
constexpr LCID kEnglish = 0x0409;

// Starts from an arbitrary value and reports a test failure if the parts are refused, so a
// mistyped table row shows up as such.
DATE Day(int y, int m, int d, int h = 0, int mi = 0, int s = 0) {
    DATE v = -99999;
    EXPECT_TRUE(OleDateFromParts(y, m, d, h, mi, s, v));
    return v;
}

class DateParse : public ::testing::Test {
protected:
    // Fixes the current year at 2026, which rows such as "5.3" and "17 мая" rely on; with the real
    // clock they would fail in other years.
    void SetUp() override {
        SYSTEMTIME now{};
        now.wYear = 2026;
        now.wMonth = 12;
        now.wDay = 16;
        now.wHour = 9;
        UseManualClock(now);
    }
    void TearDown() override {
        UseSystemClock();
        SetUserDefaultDateLcid(kRussian);
    }
};

struct Accepted {
    const char16_t* text;
    LCID lcid;
    DATE expected;
};

TEST_F(DateParse, ReadsTheLocaleFormsAndTheSqlForm) {
    // Two-digit years turn at 30: 29 gives 2029 and 30 gives 1930. A leading four-digit year is
    // read year, month, day in either locale. A time alone lands on day zero, fractions of a
    // second are dropped, and 12:30 am becomes 00:30. AM and PM are understood under Russian rules
    // too.
    const Accepted cases[] = {
        {u"17.05.2012", kRussian, Day(2012, 5, 17)},
        {u"  17.05.2012\t", kRussian, Day(2012, 5, 17)},
        {u"17.5.12", kRussian, Day(2012, 5, 17)},
        {u"1.1.29", kRussian, Day(2029, 1, 1)},
        {u"1.1.30", kRussian, Day(1930, 1, 1)},
        {u"5.3", kRussian, Day(2026, 3, 5)}, // day and month in the current year
        {u"2012-05-17", kRussian, Day(2012, 5, 17)},
        {u"2012-05-17", kEnglish, Day(2012, 5, 17)},
        {u"2010.5.6", kRussian, Day(2010, 5, 6)},
        {u"2010-05-06 12:30:00", kRussian, Day(2010, 5, 6, 12, 30, 0)},
        {u"2010-05-06 12:30:00.250", kRussian, Day(2010, 5, 6, 12, 30, 0)},
        {u"17.05.2012 9:05", kRussian, Day(2012, 5, 17, 9, 5, 0)},
        {u"9:05:07 17.05.2012", kRussian, Day(2012, 5, 17, 9, 5, 7)},
        {u"10:11", kRussian, Day(1899, 12, 30, 10, 11, 0)},
        {u"17 мая 2012", kRussian, Day(2012, 5, 17)},
        {u"17 МАЙ 2012", kRussian, Day(2012, 5, 17)},
        {u"17 дек. 2012", kRussian, Day(2012, 12, 17)},
        {u"17-May-2012", kRussian, Day(2012, 5, 17)},
        {u"May 17, 2012", kEnglish, Day(2012, 5, 17)},
        {u"17 мая", kRussian, Day(2026, 5, 17)},
        {u"5/17/2012", kEnglish, Day(2012, 5, 17)},
        {u"5/17", kEnglish, Day(2026, 5, 17)},
        {u"5/17/2012 1:05:00 PM", kEnglish, Day(2012, 5, 17, 13, 5, 0)},
        {u"12:30 am", kEnglish, Day(1899, 12, 30, 0, 30, 0)},
        {u"12:30 PM", kRussian, Day(1899, 12, 30, 12, 30, 0)},
        {u"29.02.2000", kRussian, Day(2000, 2, 29)},
        {u"01.01.1800", kRussian, Day(1800, 1, 1)},
    };
    for (const Accepted& c : cases) {
        // None of the rows expects -7, so a parser that returned ok without writing the result
        // would be caught.
        DATE d = -7;
        EXPECT_EQ(ParseOleDate(c.text, 0, c.lcid, d), OleDateParse::ok) << CString(c.text);
        EXPECT_DOUBLE_EQ(d, c.expected) << CString(c.text);
    }
}

TEST_F(DateParse, RefusesWhatIsNoDate) {
    // outOfRange is kept for well-formed dates whose year lies outside 100 to 9999. The year 0050
    // is such a case, because four digits are taken literally and not as a two-digit year. Month
    // names must match as words: "смарт" contains "март" and is still refused. Separators may not
    // be mixed within a date, and a time may not split it.
    const struct {
        const char16_t* text;
        LCID lcid;
        OleDateParse result;
    } cases[] = {
        {u"", kRussian, OleDateParse::notADate},
        {u"   ", kRussian, OleDateParse::notADate},
        {u"abc", kRussian, OleDateParse::notADate},
        {u"30.02.2010", kRussian, OleDateParse::notADate},
        {u"29.02.2011", kRussian, OleDateParse::notADate},
        {u"32.01.2012", kRussian, OleDateParse::notADate},
        {u"17.13.2012", kRussian, OleDateParse::notADate},
        {u"17/5/2012", kEnglish, OleDateParse::notADate}, // month 17: no swapping
        {u"17.05.2012x", kRussian, OleDateParse::notADate},
        {u"17.05-2012", kRussian, OleDateParse::notADate},
        {u"1.2.3.4", kRussian, OleDateParse::notADate},
        {u"17.05.2012 25:00", kRussian, OleDateParse::notADate},
        {u"12:60", kRussian, OleDateParse::notADate},
        {u"13:00 PM", kRussian, OleDateParse::notADate},
        {u"17.05.2012 10:11 12:00", kRussian, OleDateParse::notADate},
        {u"17 10:11 .05.2012", kRussian, OleDateParse::notADate},
        {u"0000-00-00", kRussian, OleDateParse::notADate},
        {u"2010-00-10", kRussian, OleDateParse::notADate},
        {u"17 смарт 2012", kRussian, OleDateParse::notADate},
        {u"17 мая мая", kRussian, OleDateParse::notADate},
        {u"1234567890.1.1", kRussian, OleDateParse::notADate},
        {u"17;05;2012", kRussian, OleDateParse::notADate},
        {u"10000-01-01", kRussian, OleDateParse::outOfRange},
        {u"01.01.0050", kRussian, OleDateParse::outOfRange},
        {u"17.05.2012", 0x0407, OleDateParse::notADate}, // no forms for German
    };
    for (const auto& c : cases) {
        DATE d = 123;
        EXPECT_EQ(ParseOleDate(c.text, 0, c.lcid, d), c.result) << CString(c.text);
        // A refused text must leave the caller's value as it was; COleDateTime sets its own value
        // after a failed parse.
        EXPECT_EQ(d, 123) << CString(c.text);
    }
    DATE d = 0;
    EXPECT_EQ(ParseOleDate(nullptr, 0, kRussian, d), OleDateParse::notADate);
}

TEST_F(DateParse, FlagsKeepTheDateOrTheTime) {
    DATE d = 0;
    ASSERT_EQ(ParseOleDate(u"17.05.2012 10:11:12", VAR_DATEVALUEONLY, kRussian, d), OleDateParse::ok);
    EXPECT_DOUBLE_EQ(d, Day(2012, 5, 17));
    ASSERT_EQ(ParseOleDate(u"17.05.2012 10:11:12", VAR_TIMEVALUEONLY, kRussian, d), OleDateParse::ok);
    EXPECT_DOUBLE_EQ(d, Day(1899, 12, 30, 10, 11, 12));
    // This flag is accepted and changes nothing in the parse.
    ASSERT_EQ(ParseOleDate(u"17.05.2012", LOCALE_NOUSEROVERRIDE, kRussian, d), OleDateParse::ok);
    EXPECT_DOUBLE_EQ(d, Day(2012, 5, 17));
}

// The same text is 5 March under day-first Russian rules and 3 May under month-first English ones.
// English also accepts dots between the numbers.
TEST_F(DateParse, UserDefaultLocaleDecidesTheOrder) {
    DATE d = 0;
    ASSERT_EQ(ParseOleDate(u"5.3.2012", 0, LOCALE_USER_DEFAULT, d), OleDateParse::ok);
    EXPECT_DOUBLE_EQ(d, Day(2012, 3, 5));
    SetUserDefaultDateLcid(kEnglish);
    ASSERT_EQ(ParseOleDate(u"5.3.2012", 0, LOCALE_USER_DEFAULT, d), OleDateParse::ok);
    EXPECT_DOUBLE_EQ(d, Day(2012, 5, 3));
}

} // namespace
