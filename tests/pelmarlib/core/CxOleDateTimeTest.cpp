/*
 * Checks CxOleDateTime and the date functions beside it: validity, text and SQL forms, parsing,
 * and month and age arithmetic. CxOleDateTime::GetStatus reports dates before 1900 as invalid
 * while the base COleDateTime::GetStatus still calls them valid, so the helpers ask the base by
 * its qualified name. The table cases build a start date with Date, make one change and compare
 * with ExpectDate, often from a start hour other than 0 to show that the time is dropped. The
 * fixture pins the clock and restores the locale, because missing date parts and text forms depend
 * on them.
 */
#include "pelmarlib/core/CxOleDateTime.h"

#include <gtest/gtest.h>

#include <memory>

#include "pelmarlib/app/PelmarApp.h"
#include "platform/base/crt/Locale.h"
#include "platform/base/datetime/DateLocale.h"
#include "platform/base/except/Exception.h"
#include "platform/base/sys/Clock.h"

namespace {

struct Ymd {
    int year, month, day;
};

CxOleDateTime Date(int y, int m, int d, int h = 0, int mi = 0, int s = 0) {
    CxOleDateTime t(y, m, d, h, mi, s);
    // Asks the base class, as the tests also build dates in 1899 that CxOleDateTime itself calls
    // invalid.
    EXPECT_EQ(t.COleDateTime::GetStatus(), COleDateTime::valid) << y << "-" << m << "-" << d;
    return t;
}

// The hour defaults to 0 because most of the operations tested here clear the time. Pass it where
// the date must stay untouched.
void ExpectDate(const CxOleDateTime& t, Ymd want, int hour = 0) {
    EXPECT_EQ(t.COleDateTime::GetStatus(), COleDateTime::valid);
    EXPECT_EQ(t.GetYear(), want.year);
    EXPECT_EQ(t.GetMonth(), want.month);
    EXPECT_EQ(t.GetDay(), want.day);
    EXPECT_EQ(t.GetHour(), hour);
    EXPECT_EQ(t.GetMinute(), 0);
    EXPECT_EQ(t.GetSecond(), 0);
}

CxOleDateTime Null() {
    CxOleDateTime t;
    t.SetStatus(COleDateTime::null);
    return t;
}

// An application with a dictionary, a pinned clock (Wednesday 16 December 2026, 09:05) and the
// Russian user locale.
class CxOleDateTimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_app = std::make_unique<CPelmarApp>();
        SYSTEMTIME now{};
        now.wYear = 2026;
        now.wMonth = 12;
        now.wDay = 16;
        now.wHour = 9;
        now.wMinute = 5;
        platform::UseManualClock(now);
    }
    void TearDown() override {
        m_app.reset();
        platform::UseSystemClock();
        platform::ResetCrtLocale();
        // Some tests switch to another locale, and SetUp does not set one, so it has to be put
        // back here for the next test.
        platform::SetUserDefaultDateLcid(0x0419);
    }
    std::unique_ptr<CPelmarApp> m_app;
};

TEST_F(CxOleDateTimeTest, DatesBefore1900AreStoredButInvalid) {
    const CxOleDateTime jan1899 = Date(1899, 1, 1);
    EXPECT_EQ(jan1899.COleDateTime::GetStatus(), COleDateTime::valid);
    EXPECT_EQ(jan1899.GetStatus(), COleDateTime::invalid);
    EXPECT_EQ(Date(1899, 12, 31).GetStatus(), COleDateTime::invalid);
    EXPECT_EQ(CxOleDateTime().GetStatus(), COleDateTime::invalid); // 30 December 1899
    EXPECT_EQ(Date(1900, 1, 1).GetStatus(), COleDateTime::valid);
    // Day 0 is 30 December 1899, so 2.0 is 1 January 1900, the first date accepted.
    EXPECT_EQ(CxOleDateTime(2.0).GetStatus(), COleDateTime::valid);
    EXPECT_EQ(CxOleDateTime(1e7).GetStatus(), COleDateTime::invalid); // no calendar form
    EXPECT_EQ(Null().GetStatus(), COleDateTime::null);

    // Every text form shows the error; comparisons and sums work as for any date.
    EXPECT_EQ(jan1899.SQLDate(), CString(u"Ошибка"));
    EXPECT_EQ(jan1899.Format(), CString(u"Ошибка"));
    EXPECT_EQ(jan1899.Str(), CString(u"Ошибка"));
    EXPECT_EQ(jan1899.Format(u"%Y"), CString(u"Ошибка"));
    EXPECT_TRUE(jan1899 < Date(1900, 1, 1));
    // 1899 has 365 days, so the sum lands exactly on 1 January 1900 and becomes valid.
    EXPECT_EQ(CxOleDateTime(jan1899 + COleDateTimeSpan(365.0)).GetStatus(), COleDateTime::valid);
}

TEST_F(CxOleDateTimeTest, TextFormsTranslateTheError) {
    m_app->MapString(u"Ошибка", u"<Error>");
    const CxOleDateTime invalid(2026, 2, 30, 0, 0, 0);
    EXPECT_EQ(invalid.Format(), CString(u"<Error>"));
    EXPECT_EQ(invalid.Format(u"%Y-%m-%d"), CString(u"<Error>"));
    // The translated text is escaped for HTML, so its angle brackets arrive as entities.
    EXPECT_EQ(invalid.ToHTML(), CString(u"&lt;Error&gt;"));
    // Null is not an error: it gives an empty text, and a non-breaking space in HTML.
    EXPECT_EQ(Null().Format(), CString());
    EXPECT_EQ(Null().Format(u"%Y"), CString());
    EXPECT_EQ(Null().ToHTML(), CString(u"&nbsp;"));
    EXPECT_EQ(Date(2026, 12, 16, 9, 5, 3).Format(0, 0x0407), CString(u"<Error>")); // no forms for German

    bool thrown = false;
    try {
        // The cast selects the overload that takes a format string, which raises an exception on
        // null.
        Date(2026, 12, 16).Format(static_cast<LPCTSTR>(nullptr));
    } catch (CInvalidArgException* e) {
        thrown = true;
        e->Delete();
    }
    EXPECT_TRUE(thrown);
}

TEST_F(CxOleDateTimeTest, TextFormsOfAValidDate) {
    const CxOleDateTime t = Date(2026, 12, 16, 9, 5, 3);
    EXPECT_EQ(t.Str(), CString(u"16.12.2026"));
    EXPECT_EQ(t.Format(), CString(u"16.12.2026 9:05:03"));
    EXPECT_EQ(t.Format(VAR_TIMEVALUEONLY, LOCALE_USER_DEFAULT), CString(u"9:05:03"));
    EXPECT_EQ(t.SQLDate(), CString(u"2026-12-16"));
    EXPECT_EQ(t.Format(u"%Y%m%d-%H%M%S"), CString(u"20261216-090503"));
    EXPECT_EQ(t.ToHTML(), CString(u"16.12.2026"));
    platform::SetUserDefaultDateLcid(0x0409);
    EXPECT_EQ(t.Str(), CString(u"12/16/2026"));
}

TEST_F(CxOleDateTimeTest, DateToSqlNeverCarriesText) {
    EXPECT_EQ(Date(2010, 5, 6, 10, 0, 0).DateToSQL(), CString(u"STR_TO_DATE('20100506','%Y%m%d')"));
    EXPECT_EQ(Null().DateToSQL(), CString(u"NULL"));
    // Checked before the invalid dates below, as null must give NULL without reporting an error.
    EXPECT_FALSE(m_app->HasErrors());

    m_app->MapString(u"Ошибка", u"x') OR 1=1 -- ");
    // The translated error text must not reach the SQL: an invalid date gives an empty string
    // instead.
    EXPECT_EQ(Date(1899, 1, 1).DateToSQL(), CString());
    EXPECT_EQ(CxOleDateTime(2010, 2, 30, 0, 0, 0).DateToSQL(), CString());
    EXPECT_TRUE(m_app->HasErrors()); // refused and reported
}

TEST_F(CxOleDateTimeTest, ParseSqlDateTime) {
    // The accepted texts show that separators may vary, a leading space and plus sign are skipped,
    // and whatever follows the day is ignored, the time included.
    const struct {
        const char16_t* text;
        Ymd date;
    } accepted[] = {
        {u"2010-05-06", {2010, 5, 6}},   {u"2010.5.6", {2010, 5, 6}},  {u"2010-05-06 12:30:00", {2010, 5, 6}},
        {u" +2010/05/06", {2010, 5, 6}}, {u"2010-5-6x", {2010, 5, 6}},
    };
    for (const auto& c : accepted) {
        // Starts at 7 o'clock, so a successful parse must also clear the hour, while a failed one
        // below must keep it.
        CxOleDateTime t = Date(2001, 1, 1, 7);
        EXPECT_TRUE(t.ParseSQLDateTime(c.text)) << CString(c.text);
        ExpectDate(t, c.date);
    }
    // Month or day 0 or missing: false, date unchanged.
    for (const char16_t* text : {u"2010-00-10", u"2010-05-00", u"2010-05", u"2010", u"", u"abc"}) {
        CxOleDateTime t = Date(2001, 1, 1, 7);
        EXPECT_FALSE(t.ParseSQLDateTime(text)) << CString(text);
        ExpectDate(t, {2001, 1, 1}, 7);
    }
    CxOleDateTime t = Date(2001, 1, 1);
    EXPECT_FALSE(t.ParseSQLDateTime(nullptr));
    EXPECT_FALSE(t.ParseSQLDateTime(u"2010-02-30"));
    // A complete but impossible date returns false and still changes the object to invalid, unlike
    // the incomplete texts above.
    EXPECT_EQ(t.GetStatus(), COleDateTime::invalid);
    EXPECT_FALSE(t.ParseSQLDateTime(u"2010-13-01"));
    EXPECT_TRUE(t.ParseSQLDateTime(u"1899-01-01")); // the year is not checked here
    EXPECT_EQ(t.GetStatus(), COleDateTime::invalid);
}

TEST_F(CxOleDateTimeTest, ParseDateTimeAndTextConstructorCheckValidity) {
    CxOleDateTime t;
    EXPECT_TRUE(t.ParseDateTime(u"17.05.2012"));
    // 1 January 2012 is day 40909 and 17 May is 137 days later, which gives 41046 with no fraction
    // for the time.
    EXPECT_EQ(t.m_dt, 41046.0);
    // The text is a real date, but the year is before 1900, and here that is enough to fail.
    EXPECT_FALSE(t.ParseDateTime(u"01.01.1899"));
    EXPECT_FALSE(t.ParseDateTime(u"30.02.2012"));
    EXPECT_EQ(t.GetStatus(), COleDateTime::invalid);
    EXPECT_TRUE(t.ParseDateTime(u"2012-05-17 10:11:12", VAR_DATEVALUEONLY));
    EXPECT_EQ(t.m_dt, 41046.0);

    EXPECT_EQ(CxOleDateTime(u"17.05.2012").m_dt, 41046.0);
    EXPECT_EQ(CxOleDateTime(u"17 мая 2012 10:00").GetHour(), 10);
    EXPECT_EQ(CxOleDateTime(u"soon").GetStatus(), COleDateTime::invalid);
}

TEST_F(CxOleDateTimeTest, OtherConstructors) {
    ExpectDate(CxOleDateTime(LONG(0)), {1970, 1, 1});
    // The LONGLONG cast selects another constructor than LONG(0). 365 days of 86400 seconds lead
    // from 1970 to 1 January 1971.
    ExpectDate(CxOleDateTime(LONGLONG(86400) * 365), {1971, 1, 1});
    FILETIME ft;
    UnixTimeToFileTime(86400, &ft);
    ExpectDate(CxOleDateTime(ft), {1970, 1, 2});
    // A DOS date packs the years since 1980 above bit 8, the month into bits 5 to 8 and the day
    // into the low five bits.
    const WORD dosDate = WORD(((2012 - 1980) << 9) | (5 << 5) | 17);
    ExpectDate(CxOleDateTime(dosDate, WORD(0)), {2012, 5, 17});
    SYSTEMTIME st{};
    st.wYear = 2012;
    st.wMonth = 5;
    st.wDay = 17;
    ExpectDate(CxOleDateTime(st), {2012, 5, 17});
    const COleDateTime base(2012, 5, 17, 0, 0, 0);
    const CxOleDateTime copy = base;
    EXPECT_EQ(copy.m_dt, base.m_dt);
    COleDateTime back = copy;
    EXPECT_EQ(back.m_status, COleDateTime::valid);
}

TEST_F(CxOleDateTimeTest, SetDayClampsToTheMonth) {
    for (int day : {0, 29, 30, 40}) {
        CxOleDateTime t = Date(2012, 2, 10, 15);
        // February 2012 has 29 days. 30 and 40 are cut down to that, and 0 also stands for the
        // last day.
        EXPECT_EQ(t.SetDay(day), 29) << day;
        ExpectDate(t, {2012, 2, 29});
    }
    CxOleDateTime t = Date(2012, 2, 10);
    EXPECT_EQ(t.SetDay(31, 2011, 4), 30);
    ExpectDate(t, {2011, 4, 30});
    // Year -1 keeps the current year, here 2011 from the call before.
    EXPECT_EQ(t.SetDay(5, -1, 6), 5);
    ExpectDate(t, {2011, 6, 5});
    // The day is clamped but the month is not: 13 makes the date invalid.
    t.SetDay(15, -1, 13);
    EXPECT_EQ(t.GetStatus(), COleDateTime::invalid);
    CxOleDateTime last = Date(2011, 2, 3, 8);
    ExpectDate(last.SetDayToLast(), {2011, 2, 28});
    EXPECT_EQ(Date(2012, 2, 3).GetLastMonthDay(), 29);
    EXPECT_EQ(Null().GetLastMonthDay(), -1);
}

TEST_F(CxOleDateTimeTest, SetEndRange) {
    const struct {
        Ymd from;
        int months;
        Ymd to;
    } cases[] = {
        {{2011, 2, 10}, 1, {2011, 2, 28}},   {{2011, 7, 1}, 12, {2012, 6, 30}},
        {{2011, 1, 31}, 3, {2011, 3, 31}},   {{2011, 4, 1}, 3, {2011, 6, 30}},
        {{2011, 11, 5}, 4, {2012, 2, 29}},   {{2011, 1, 15}, 0, {2010, 12, 31}},
        {{2011, 2, 15}, -1, {2010, 12, 31}}, {{2011, 1, 15}, -13, {2009, 11, 30}},
    };
    for (const auto& c : cases) {
        CxOleDateTime t = Date(c.from.year, c.from.month, c.from.day, 10);
        // The start month counts as the first one, so the result is the last day of month + months
        // - 1. July 2011 with 12 ends in June 2012, and 0 ends in the month before the start.
        t.SetEndRange(c.months);
        ExpectDate(t, c.to);
    }
    CxOleDateTime null = Null();
    EXPECT_EQ(null.SetEndRange(1).GetStatus(), COleDateTime::invalid);
}

TEST_F(CxOleDateTimeTest, AddMonthes) {
    const struct {
        Ymd from;
        int months;
        Ymd to;
    } cases[] = {
        {{2012, 1, 15}, -1, {2011, 12, 15}},  {{2012, 3, 31}, -12, {2011, 3, 31}},
        {{2012, 1, 31}, 1, {2012, 2, 29}},    {{2011, 1, 31}, 1, {2011, 2, 28}},
        {{2012, 1, 15}, -13, {2010, 12, 15}}, {{2012, 2, 29}, 12, {2013, 2, 28}},
        {{2011, 12, 31}, 1, {2012, 1, 31}},   {{2012, 5, 31}, -3, {2012, 2, 29}},
    };
    for (const auto& c : cases) {
        CxOleDateTime t = Date(c.from.year, c.from.month, c.from.day, 10);
        // The day is kept where the target month has it and cut otherwise: 31 January 2012 plus
        // one month is 29 February, and 29 February 2012 plus twelve is 28 February 2013.
        t.AddMonthes(c.months);
        ExpectDate(t, c.to);
    }
}

TEST_F(CxOleDateTimeTest, AddDaysThenMonthsAndYears) {
    const struct {
        Ymd from;
        int days, months, years;
        Ymd to;
    } cases[] = {
        {{2012, 3, 31}, 1, -3, 0, {2012, 1, 1}},   {{2012, 2, 29}, 0, 0, 1, {2013, 2, 28}},
        {{2012, 1, 31}, 0, -1, 0, {2011, 12, 31}}, {{2012, 2, 15}, 0, -14, 0, {2010, 12, 15}},
        {{2012, 12, 31}, 1, 0, 0, {2013, 1, 1}},   {{2012, 1, 1}, -1, 0, 1, {2012, 12, 31}},
        {{2012, 1, 31}, 0, 1, 0, {2012, 2, 29}},
    };
    for (const auto& c : cases) {
        CxOleDateTime t = Date(c.from.year, c.from.month, c.from.day, 23);
        // For 31 March 2012 with one day and -3 months, the day leads to 1 April and the months to
        // 1 January. The start hour 23 is dropped.
        t.Add(c.days, c.months, c.years);
        ExpectDate(t, c.to);
    }
    // A report year: one year on, then one day back.
    CxOleDateTime t = Date(2012, 1, 1);
    // Add returns the object itself, so the second call works on 1 January 2013 and t ends on 31
    // December 2012.
    t.Add(0, 0, 1).Add(-1, 0, 0);
    ExpectDate(t, {2012, 12, 31});
}

TEST_F(CxOleDateTimeTest, SetMinusYearPlusOne) {
    const struct {
        Ymd from, to;
    } cases[] = {
        {{2013, 12, 31}, {2013, 1, 1}},
        {{2012, 2, 29}, {2011, 3, 1}},
        {{2012, 6, 30}, {2011, 7, 1}},
        {{2012, 3, 1}, {2011, 3, 2}},
    };
    for (const auto& c : cases) {
        CxOleDateTime t = Date(c.from.year, c.from.month, c.from.day, 12);
        // One year back with the day cut to the month, then one day on: 29 February 2012 becomes
        // 28 February 2011 and then 1 March 2011.
        t.SetMinusYearPlusOne();
        ExpectDate(t, c.to);
    }
    CxOleDateTime null = Null();
    null.SetMinusYearPlusOne();
    // Null stays null here, whereas SetEndRange turns it into invalid.
    EXPECT_EQ(null.GetStatus(), COleDateTime::null);
}

TEST_F(CxOleDateTimeTest, Between) {
    const CxOleDateTime from = Date(2012, 1, 1), to = Date(2012, 12, 31);
    EXPECT_TRUE(Date(2012, 1, 1).Between(from, to));
    EXPECT_TRUE(Date(2012, 12, 31).Between(from, to));
    EXPECT_TRUE(Date(2012, 6, 1).Between(from, to));
    // 0.4 / 86400 is 0.4 seconds as a fraction of a day. A full second past the end, on the next
    // line, is outside.
    EXPECT_TRUE(CxOleDateTime(to.m_dt + 0.4 / 86400).Between(from, to)); // within half a second
    EXPECT_FALSE(Date(2012, 12, 31, 0, 0, 1).Between(from, to));
    EXPECT_FALSE(Date(2011, 12, 31).Between(from, to));
    EXPECT_FALSE(Null().Between(from, to));
    // The value lies between the bounds, but a date before 1900 is not valid and so never matches.
    EXPECT_FALSE(Date(1899, 6, 1).Between(Date(1899, 1, 1), to));
    COleDateTime openEnd;
    openEnd.SetStatus(COleDateTime::invalid);
    // An invalid bound does not mean an open range; the answer is false.
    EXPECT_FALSE(Date(2012, 6, 1).Between(from, openEnd));
}

TEST_F(CxOleDateTimeTest, CalcAge) {
    const CxOleDateTime birth = Date(2000, 2, 29);
    const struct {
        Ymd at;
        int years, months;
    } cases[] = {
        {{2001, 2, 28}, 0, 11}, {{2001, 3, 1}, 1, 12}, {{2004, 2, 28}, 3, 47},
        {{2004, 2, 29}, 4, 48}, {{2000, 2, 29}, 0, 0}, {{2026, 12, 16}, 26, 321},
    };
    for (const auto& c : cases) {
        // The preset -5 shows that CalcAge writes the months itself, even when the answer is 0.
        int months = -5;
        EXPECT_EQ(CalcAge(birth, Date(c.at.year, c.at.month, c.at.day), &months), c.years) << c.at.year;
        // Only completed months count. From 29 February 2000, 28 February 2001 completes 11 and 1
        // March completes 12. By 16 December 2026 there are 26 * 12 + 9 = 321.
        EXPECT_EQ(months, c.months) << c.at.year << "-" << c.at.month << "-" << c.at.day;
        EXPECT_EQ(CalcAge(birth, Date(c.at.year, c.at.month, c.at.day), nullptr), c.years);
    }
    int months = 7;
    EXPECT_EQ(CalcAge(Null(), Date(2001, 1, 1), &months), -1);
    // A null or invalid date returns -1 and also sets the months to 0, replacing the 7 set above.
    EXPECT_EQ(months, 0);
    EXPECT_EQ(CalcAge(CxOleDateTime(2001, 2, 30, 0, 0, 0), Date(2001, 1, 1), &months), -1);
    EXPECT_EQ(CalcAge(birth, Null(), &months), -1);
    EXPECT_EQ(months, 0);
    EXPECT_EQ(CalcAge(Date(1899, 5, 5), Date(2001, 1, 1), nullptr), -1);
}

TEST_F(CxOleDateTimeTest, MonthHelpers) {
    EXPECT_EQ(GetLastMonthDay(2012, 2), 29);
    EXPECT_EQ(GetLastMonthDay(2011, 2), 28);
    EXPECT_EQ(GetLastMonthDay(2011, 12), 31);
    // A month outside 1 to 12 gives -1 instead of a day.
    EXPECT_EQ(GetLastMonthDay(2011, 13), -1);
    EXPECT_EQ(GetLastMonthDay(2011, 0), -1);
    CxOleDateTime april = Date(2011, 4, 7);
    EXPECT_EQ(GetLastMonthDay(april), 30);

    const int quarters[12] = {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4};
    for (int m = 1; m <= 12; ++m)
        EXPECT_EQ(GetKvartal(Date(2011, m, 1)), quarters[m - 1]) << m;

    // The day is cut to the shorter month, and the time is dropped as in the next case.
    ExpectDate(GetNextMonth(Date(2011, 1, 31)), {2011, 2, 28});
    ExpectDate(GetNextMonth(Date(2011, 12, 15, 10)), {2012, 1, 15});
    ExpectDate(GetNextMonth(Date(2011, 3, 31)), {2011, 4, 30});

    FILETIME ft{1, 1};
    UnixTimeToFileTime(0, &ft);
    // FILETIME counts steps of 100 nanoseconds from 1601, so the Unix epoch is 11644473600 seconds
    // times 10000000.
    EXPECT_EQ((ULONGLONG(ft.dwHighDateTime) << 32) | ft.dwLowDateTime, 116444736000000000ULL);
    UnixTimeToFileTime(-11644473600LL, &ft); // 1601-01-01
    EXPECT_EQ(ft.dwHighDateTime, 0u);
    EXPECT_EQ(ft.dwLowDateTime, 0u);
    // A null target must be tolerated; there is nothing to compare, only the call to survive.
    UnixTimeToFileTime(0, nullptr);
}

TEST_F(CxOleDateTimeTest, ReformatAndToSqlDate) {
    // Missing parts come from the pinned clock: 5.3 gets the year 2026, and a lone 5 gets December
    // 2026 as well. Text that yields no date, such as 31.2, returns the fallback given as the
    // second argument.
    const struct {
        const char16_t* typed;
        const char16_t* shown;
    } cases[] = {
        {u"17.05.2012", u"17.05.2012"},
        {u"17 мая 2012", u"17.05.2012"},
        {u"5.3", u"05.03.2026"},
        {u"5,3", u"05.03.2026"},
        {u"5", u"05.12.2026"},
        {u" 7 ", u"07.12.2026"},
        {u"", u"?"},
        {u"abc", u"?"},
        {u"0.5", u"?"},
        {u"31.2", u"?"},
        {u"01.01.1899", u"01.01.2026"}, // day and month only
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReformatDate(c.typed, u"?"), CString(c.shown)) << CString(c.typed);
    EXPECT_EQ(ReformatDate(nullptr, u"?"), CString(u"?"));

    EXPECT_EQ(ToSQLDate(u"17.05.2012", u"?"), CString(u"2012-05-17"));
    EXPECT_EQ(ToSQLDate(u"5.3", u"?"), CString(u"2026-03-05"));
    // The year before 1900 gives the fallback here, not a date moved into the current year.
    EXPECT_EQ(ToSQLDate(u"17.05.1899", u"?"), CString(u"?"));
    EXPECT_EQ(ToSQLDate(u"next week", u"?"), CString(u"?"));

    platform::SetUserDefaultDateLcid(0x0409);
    // The locale changes only the output order: 5 is still the day, and December still comes from
    // the clock.
    EXPECT_EQ(ReformatDate(u"5", u"?"), CString(u"12/5/2026"));
}

} // namespace
