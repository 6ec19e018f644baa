/*
 * Checks three ways of turning a time into text: strftime codes, regional date pictures, and the
 * default text of an OLE date. The first depends on the CRT locale and the last can follow the
 * user default date locale, so the fixture restores both after each test. Sample times come from
 * small helpers with fixed fields, which keeps the expected texts independent of the clock.
 */
#include "platform/base/datetime/TimeFormat.h"

#include <gtest/gtest.h>

#include "platform/base/crt/Locale.h"
#include "platform/base/datetime/DateLocale.h"

using namespace platform;

namespace {

constexpr LCID kRussian = 0x0419;
constexpr LCID kEnglish = 0x0409;

// Wednesday 16 December 2026, 09:05:03.
struct tm Sample(int hour = 9) {
    struct tm t {};
    t.tm_year = 126;
    t.tm_mon = 11;
    t.tm_mday = 16;
    t.tm_hour = hour;
    t.tm_min = 5;
    t.tm_sec = 3;
    t.tm_wday = 3;
    t.tm_yday = 349;
    return t;
}

// Formats into a local buffer and checks that the returned count equals the length of the text.
// The size passed in must not exceed 256.
CString Strf(const char16_t* format, const struct tm& t, size_t size = 256) {
    char16_t buffer[256];
    const size_t n = wcsftime(buffer, size, format, &t);
    EXPECT_EQ(n, std::char_traits<char16_t>::length(buffer));
    return CString(buffer);
}

// The weekday here runs from 1 for Sunday, unlike tm_wday, so Thursday 5 March 2026 is passed as
// 5.
OleDateParts Parts(int y, int mo, int d, int h, int mi, int s, int dow) {
    OleDateParts p;
    p.year = y;
    p.month = mo;
    p.day = d;
    p.hour = h;
    p.minute = mi;
    p.second = s;
    p.dayOfWeek = dow;
    return p;
}

class TimeFormat : public ::testing::Test {
protected:
    void TearDown() override {
        ResetCrtLocale();
        SetUserDefaultDateLcid(kRussian);
    }
};

TEST_F(TimeFormat, StrftimeCodesInTheCLocale) {
    const struct tm t = Sample();
    // %U and %W count weeks from the first Sunday and the first Monday: (349 + 7 - 3) / 7 and (349
    // + 7 - 2) / 7 both give 50. The # flag drops leading zeros, or selects the long form of %x.
    // %z yields no text but does not fail.
    const struct {
        const char16_t* format;
        const char16_t* text;
    } cases[] = {
        {u"%Y-%m-%d %H:%M:%S", u"2026-12-16 09:05:03"},
        {u"%Y%m%d", u"20261216"},
        {u"%Y%m%d-%H%M%S", u"20261216-090503"},
        {u"%a %A %b %B", u"Wed Wednesday Dec December"},
        {u"%c|%x|%X", u"12/16/26 09:05:03|12/16/26|09:05:03"},
        {u"%#x", u"Wednesday, December 16, 2026"},
        {u"%j %#j %y %w %U %W", u"350 350 26 3 50 50"},
        {u"%#d.%#m.%#H %I%p", u"16.12.9 09AM"},
        {u"100%% %z", u"100% "},
        {u"", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Strf(c.format, t), CString(c.text)) << CString(c.format);
    // Midnight and noon both show as 12 on the twelve-hour clock; only AM or PM tells them apart.
    EXPECT_EQ(Strf(u"%I %p", Sample(0)), CString(u"12 AM"));
    EXPECT_EQ(Strf(u"%I %p", Sample(12)), CString(u"12 PM"));
    EXPECT_EQ(Strf(u"%I %p", Sample(23)), CString(u"11 PM"));
}

TEST_F(TimeFormat, StrftimeReadsTheEmulatedTimeLocale) {
    ASSERT_NE(_wsetlocale(LC_ALL, u"Russian_Russia.1251"), nullptr);
    const struct tm t = Sample();
    EXPECT_EQ(Strf(u"%A %a %B %b", t), CString(u"среда Ср Декабрь дек"));
    EXPECT_EQ(Strf(u"%x|%X|%c", t), CString(u"16.12.2026|9:05:03|16.12.2026 9:05:03"));
    // The long date puts the month in the genitive, декабря, where %B alone gives Декабрь.
    EXPECT_EQ(Strf(u"%#x", t), CString(u"16 декабря 2026 г."));
    EXPECT_EQ(Strf(u"%d.%m.%Y", t), CString(u"16.12.2026"));
    // English as a named locale differs from the C locale: a four-digit year and a twelve-hour
    // time with AM.
    ASSERT_NE(_wsetlocale(LC_TIME, u"English"), nullptr);
    EXPECT_EQ(Strf(u"%x %X", t), CString(u"12/16/2026 9:05:03 AM"));
}

TEST_F(TimeFormat, StrftimeFailsOnBadCodesFieldsAndShortBuffers) {
    // The old text makes it visible that a failed call empties the buffer as well as returning 0.
    char16_t buffer[64] = u"stale";
    struct tm t = Sample();
    EXPECT_EQ(wcsftime(buffer, 64, u"%Q", &t), 0u);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(wcsftime(buffer, 64, u"trailing %", &t), 0u);
    EXPECT_EQ(wcsftime(buffer, 8, u"%Y-%m-%d", &t), 0u); // 10 characters do not fit in 8
    EXPECT_EQ(buffer[0], 0);
    // Ten characters and the terminator just fit in 11 units.
    EXPECT_EQ(wcsftime(buffer, 11, u"%Y-%m-%d", &t), 10u);
    // Months run from 0 to 11, so %B has no name to print for 12.
    t.tm_mon = 12;
    EXPECT_EQ(wcsftime(buffer, 64, u"%B", &t), 0u);
    EXPECT_EQ(wcsftime(buffer, 64, u"%Y", &t), 4u); // fields a code does not use are not checked
    EXPECT_EQ(wcsftime(buffer, 64, nullptr, &t), 0u);
}

TEST_F(TimeFormat, PicturesOfTheRegionalSettings) {
    const DateLocale& ru = *FindDateLocale(kRussian);
    const DateLocale& en = *FindDateLocale(kEnglish);
    const OleDateParts morning = Parts(2026, 3, 5, 9, 5, 3, 5);
    const OleDateParts evening = Parts(2026, 3, 5, 21, 5, 3, 5);
    // In the Russian pictures MMMM takes the genitive after a day ("5 марта") and the nominative
    // without one ("Март 2026"). Text in single quotes is copied as it stands, and a doubled quote
    // inside it gives one. H is the 24-hour clock and h the 12-hour one.
    const struct {
        const DateLocale& locale;
        const char16_t* picture;
        const OleDateParts& parts;
        const char16_t* text;
    } cases[] = {
        {ru, u"dd.MM.yyyy", morning, u"05.03.2026"},
        {ru, u"d.M.yy", morning, u"5.3.26"},
        {ru, u"d MMMM yyyy 'г.'", morning, u"5 марта 2026 г."},
        {ru, u"MMMM yyyy", morning, u"Март 2026"},
        {ru, u"ddd, dddd MMM", morning, u"Чт, четверг мар"},
        {ru, u"H:mm:ss", evening, u"21:05:03"},
        {en, u"h:mm:ss tt", evening, u"9:05:03 PM"},
        {en, u"hh:mm t", morning, u"09:05 A"},
        {en, u"'It''s' yyyy", morning, u"It's 2026"},
        {en, u"dddd, MMMM dd, yyyy", morning, u"Thursday, March 05, 2026"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDatePicture(c.locale, c.picture, c.parts), CString(c.text)) << CString(c.picture);
}

TEST_F(TimeFormat, OleDateTextsShowDateTimeOrBoth) {
    DATE date = 0, withTime = 0;
    ASSERT_TRUE(OleDateFromParts(2026, 12, 16, 0, 0, 0, date));
    ASSERT_TRUE(OleDateFromParts(2026, 12, 16, 9, 5, 3, withTime));
    // Without flags, a midnight time is left out, and so is the date when the value lies on day
    // zero; 0.0 therefore shows as a time only. The VAR_ flags override this and force the one
    // part, which gives 0:00:00 for a plain date and 30.12.1899 for 0.0.
    const struct {
        DATE value;
        DWORD flags;
        LCID lcid;
        const char16_t* text;
    } cases[] = {
        {date, 0, kRussian, u"16.12.2026"},
        {withTime, 0, kRussian, u"16.12.2026 9:05:03"},
        {withTime, VAR_DATEVALUEONLY, kRussian, u"16.12.2026"},
        {withTime, VAR_TIMEVALUEONLY, kRussian, u"9:05:03"},
        {date, VAR_TIMEVALUEONLY, kRussian, u"0:00:00"},
        {0.0, 0, kRussian, u"0:00:00"},
        {0.5, 0, kRussian, u"12:00:00"},
        {0.0, VAR_DATEVALUEONLY, kRussian, u"30.12.1899"},
        {-1.25, 0, kRussian, u"29.12.1899 6:00:00"},
        {withTime, 0, kEnglish, u"12/16/2026 9:05:03 AM"},
        {withTime, LOCALE_NOUSEROVERRIDE | VAR_DATEVALUEONLY, LOCALE_USER_DEFAULT, u"16.12.2026"},
    };
    for (const auto& c : cases) {
        CString text;
        ASSERT_TRUE(FormatOleDate(c.value, c.flags, c.lcid, text)) << c.value;
        EXPECT_EQ(text, CString(c.text)) << c.value;
    }
    CString text = u"x";
    EXPECT_FALSE(FormatOleDate(1e9, 0, kRussian, text));
    // 0x0407 has no date forms here, so formatting fails instead of falling back to another
    // locale.
    EXPECT_FALSE(FormatOleDate(date, 0, 0x0407, text));
    SetUserDefaultDateLcid(kEnglish);
    ASSERT_TRUE(FormatOleDate(date, 0, LOCALE_USER_DEFAULT, text));
    EXPECT_EQ(text, CString(u"12/16/2026"));
}

} // namespace
