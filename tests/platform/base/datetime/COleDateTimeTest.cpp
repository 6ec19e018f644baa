/*
 * Exercises date-time and span values end to end: building them from parts and system times,
 * comparing, arithmetic, formatting, parsing and archiving. A value is a double plus a status, and
 * many checks look at the two separately, since a failed operation may change one without the
 * other. The fixture undoes changes to the clock, the CRT locale and the default date locale,
 * which tests share. Helpers compare calendar parts and move values through an in-memory archive.
 */
#include "platform/base/datetime/COleDateTime.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/base/archive/CArchive.h"
#include "platform/base/crt/Locale.h"
#include "platform/base/except/Exception.h"
#include "platform/base/file/CMemFile.h"
#include "platform/base/sys/Clock.h"

namespace {

constexpr LCID kRussian = 0x0419;

class COleDateTimeTest : public ::testing::Test {
protected:
    // Runs after each test, also after a failed one, so a pinned clock or a changed locale cannot
    // leak into the next test.
    void TearDown() override {
        platform::UseSystemClock();
        platform::ResetCrtLocale();
        platform::SetUserDefaultDateLcid(kRussian);
    }

    // Pins the clock to a local time with 700 ms in it. A current time that rounded instead of
    // dropping the fraction would then show second 4 where 3 is expected. The offset is in
    // minutes, local minus UTC: 180 puts local time three hours ahead.
    static void PinClock(WORD y, WORD mo, WORD d, WORD h, WORD mi, WORD s, LONG utcOffsetMinutes = 0) {
        SYSTEMTIME st{};
        st.wYear = y;
        st.wMonth = mo;
        st.wDay = d;
        st.wHour = h;
        st.wMinute = mi;
        st.wSecond = s;
        st.wMilliseconds = 700;
        platform::UseManualClock(st, 0, utcOffsetMinutes);
    }
};

// Checks the status first, because the parts of a date that is not valid read as -1 and the
// mismatches would otherwise be hard to explain.
void ExpectParts(const COleDateTime& t, int y, int mo, int d, int h, int mi, int s) {
    EXPECT_EQ(t.GetStatus(), COleDateTime::valid);
    EXPECT_EQ(t.GetYear(), y);
    EXPECT_EQ(t.GetMonth(), mo);
    EXPECT_EQ(t.GetDay(), d);
    EXPECT_EQ(t.GetHour(), h);
    EXPECT_EQ(t.GetMinute(), mi);
    EXPECT_EQ(t.GetSecond(), s);
}

TEST_F(COleDateTimeTest, DefaultIsDayZeroAndValid) {
    const COleDateTime t;
    EXPECT_EQ(t.m_dt, 0.0);
    ExpectParts(t, 1899, 12, 30, 0, 0, 0);
    // Days of the week run from 1 for Sunday to 7 for Saturday.
    EXPECT_EQ(t.GetDayOfWeek(), 7); // a Saturday
}

TEST_F(COleDateTimeTest, PartsAreMinusOneWithoutAValidCalendarForm) {
    COleDateTime invalid(2012, 2, 30, 0, 0, 0);
    COleDateTime null;
    null.SetStatus(COleDateTime::null);
    // 1e7 is past the last day number, 2958465 (9999-12-31), so there is no calendar form although
    // the status says valid.
    const COleDateTime outOfRange(1e7);
    for (const COleDateTime* t : std::initializer_list<const COleDateTime*>{&invalid, &null, &outOfRange}) {
        EXPECT_EQ(t->GetYear(), -1);
        EXPECT_EQ(t->GetMonth(), -1);
        EXPECT_EQ(t->GetDay(), -1);
        EXPECT_EQ(t->GetHour(), -1);
        EXPECT_EQ(t->GetMinute(), -1);
        EXPECT_EQ(t->GetSecond(), -1);
        EXPECT_EQ(t->GetDayOfWeek(), -1);
        EXPECT_EQ(t->GetDayOfYear(), -1);
        SYSTEMTIME st{};
        EXPECT_FALSE(t->GetAsSystemTime(st));
    }
    EXPECT_EQ(invalid.GetStatus(), COleDateTime::invalid);
    EXPECT_EQ(outOfRange.GetStatus(), COleDateTime::valid); // the stored status is not re-checked
}

// A refused SetDate leaves m_dt alone and changes only the status; the next successful call makes
// the object valid again.
TEST_F(COleDateTimeTest, SettingImpossiblePartsKeepsTheValueAndMarksItInvalid) {
    COleDateTime t(2026, 12, 16, 9, 5, 3);
    const DATE before = t.m_dt;
    EXPECT_EQ(t.SetDate(2026, 13, 1), COleDateTime::invalid);
    EXPECT_EQ(t.m_dt, before);
    EXPECT_EQ(t.SetDate(2026, 2, 28), COleDateTime::valid);
    ExpectParts(t, 2026, 2, 28, 0, 0, 0);
    EXPECT_EQ(t.SetTime(13, 14, 15), COleDateTime::valid);
    // SetTime replaces the whole value instead of merging: the date set just before is gone and
    // the day becomes day zero, 30 December 1899.
    ExpectParts(t, 1899, 12, 30, 13, 14, 15);
    EXPECT_EQ(t.SetDateTime(99, 12, 31, 0, 0, 0), COleDateTime::invalid);
    EXPECT_EQ(t.SetDateTime(1800, 1, 1, 12, 0, 0), COleDateTime::valid);
    // Before day zero the whole part counts days back and the fraction still runs forward: 36522
    // days back is 1 January 1800, and .5 is its noon.
    EXPECT_EQ(t.m_dt, -36522.5);
}

TEST_F(COleDateTimeTest, WeekdayYearDayAndSystemTime) {
    const COleDateTime t(2026, 12, 16, 9, 5, 3);
    EXPECT_EQ(t.GetDayOfWeek(), 4); // Wednesday
    EXPECT_EQ(t.GetDayOfYear(), 350);
    EXPECT_EQ(COleDateTime(2012, 12, 31, 0, 0, 0).GetDayOfYear(), 366);
    SYSTEMTIME st{};
    ASSERT_TRUE(t.GetAsSystemTime(st));
    EXPECT_EQ(st.wYear, 2026);
    EXPECT_EQ(st.wMonth, 12);
    EXPECT_EQ(st.wDay, 16);
    // SYSTEMTIME counts Sunday as 0, so Wednesday is 3 here and 4 from GetDayOfWeek.
    EXPECT_EQ(st.wDayOfWeek, 3);
    EXPECT_EQ(st.wHour, 9);
    EXPECT_EQ(st.wMinute, 5);
    EXPECT_EQ(st.wSecond, 3);
    // Were the 999 ms kept, the two values would differ by more than the half second that equality
    // allows.
    st.wMilliseconds = 999; // dropped
    EXPECT_EQ(COleDateTime(st), t);
    st.wMonth = 0;
    EXPECT_EQ(COleDateTime(st).GetStatus(), COleDateTime::invalid);
}

TEST_F(COleDateTimeTest, ClockAndUnixAndFileTimesAreLocal) {
    PinClock(2026, 12, 16, 9, 5, 3, 180);
    ExpectParts(COleDateTime::GetCurrentTime(), 2026, 12, 16, 9, 5, 3);
    // Unix time 0 is midnight UTC, shown as 03:00 with the 180-minute offset.
    ExpectParts(COleDateTime(__int64(0)), 1970, 1, 1, 3, 0, 0);
    // 1781600000 is 20620 whole days and 32000 seconds, that is 08:53:20 UTC, or 11:53:20 local.
    ExpectParts(COleDateTime(__int64(1781600000)), 2026, 6, 16, 11, 53, 20);
    EXPECT_EQ(COleDateTime(__int64(-1)).GetStatus(), COleDateTime::invalid);
    FILETIME ft;
    ft.dwLowDateTime = 0xD53E8000u; // 1970-01-01 00:00 UTC
    ft.dwHighDateTime = 0x019DB1DEu;
    ExpectParts(COleDateTime(ft), 1970, 1, 1, 3, 0, 0);
    // The top bit of the high half makes the 64-bit tick count negative when read as signed, and
    // such a time is refused.
    ft.dwHighDateTime = 0x80000000u;
    EXPECT_EQ(COleDateTime(ft).GetStatus(), COleDateTime::invalid);
}

TEST_F(COleDateTimeTest, DosDateAndTime) {
    // A DOS date packs the years since 1980 from bit 9, the month from bit 5 and the day in the
    // low five bits.
    const WORD date = WORD(((2012 - 1980) << 9) | (5 << 5) | 17);
    // DOS seconds are stored in steps of two, so the 6 here reads back as 12.
    const WORD time = WORD((10 << 11) | (11 << 5) | 6);
    ExpectParts(COleDateTime(date, time), 2012, 5, 17, 10, 11, 12);
    // Month 13 fits in the four-bit field but is no month, so the unpacked parts must still be
    // validated.
    EXPECT_EQ(COleDateTime(WORD((32 << 9) | (13 << 5) | 1), WORD(0)).GetStatus(), COleDateTime::invalid);
}

// Ordering has to use the same tolerance as equality: a value 0.49 s later is equal and so not
// less, while 0.51 s later is both unequal and greater.
TEST_F(COleDateTimeTest, EqualWithinHalfASecond) {
    const COleDateTime a(2026, 12, 16, 9, 5, 3);
    const COleDateTime nearly(a.m_dt + 0.49 / 86400);
    const COleDateTime later(a.m_dt + 0.51 / 86400);
    EXPECT_TRUE(a == nearly);
    EXPECT_FALSE(a < nearly);
    EXPECT_FALSE(nearly < a);
    EXPECT_TRUE(a <= nearly && a >= nearly);
    EXPECT_TRUE(a != later);
    EXPECT_TRUE(a < later);
    EXPECT_TRUE(later > a);

    COleDateTime invalid1(2026, 2, 30, 0, 0, 0), invalid2;
    invalid2.SetStatus(COleDateTime::invalid);
    COleDateTime null;
    null.SetStatus(COleDateTime::null);
    // Status is compared before value. Two invalid dates are equal, while the null date below
    // differs from a default one although both hold 0.0.
    EXPECT_TRUE(invalid1 == invalid2);
    EXPECT_FALSE(null == COleDateTime());
    EXPECT_FALSE(null == invalid2);
}

// The raw doubles mislead before day zero: -1.25 is greater than -1.75 yet is the earlier moment.
// Comparison and arithmetic therefore have to work on a continuous time line, where these two are
// -0.75 and -0.25.
TEST_F(COleDateTimeTest, NegativeDatesCompareAndAddOnTheLine) {
    const COleDateTime morningBefore(-1.25); // 29 December 1899, 06:00
    const COleDateTime eveningBefore(-1.75); // 29 December 1899, 18:00
    EXPECT_TRUE(morningBefore < eveningBefore);
    EXPECT_TRUE(eveningBefore < COleDateTime(0.0));

    // On the line this is -0.75 + 1 = 0.25; adding to the raw double would give -0.25.
    COleDateTime t = morningBefore + COleDateTimeSpan(1.0);
    EXPECT_DOUBLE_EQ(t.m_dt, 0.25);
    // 0.25 - 0.5 is -0.25 on the line, which is stored as -1.75: the day before day zero at 18:00.
    t = COleDateTime(0.25) - COleDateTimeSpan(0.5);
    EXPECT_DOUBLE_EQ(t.m_dt, -1.75);
    ExpectParts(t, 1899, 12, 29, 18, 0, 0);
    EXPECT_DOUBLE_EQ(double(COleDateTime(0.25) - eveningBefore), 0.5);
    EXPECT_DOUBLE_EQ(double(eveningBefore - morningBefore), 0.5);

    t = COleDateTime(2026, 12, 16, 23, 0, 0);
    t += COleDateTimeSpan(0, 2, 0, 0);
    ExpectParts(t, 2026, 12, 17, 1, 0, 0);
    t -= COleDateTimeSpan(365, 0, 0, 0);
    ExpectParts(t, 2025, 12, 17, 1, 0, 0);
}

TEST_F(COleDateTimeTest, ArithmeticCarriesStatus) {
    COleDateTime null;
    null.SetStatus(COleDateTime::null);
    COleDateTime invalid;
    invalid.SetStatus(COleDateTime::invalid);
    COleDateTimeSpan nullSpan;
    nullSpan.SetStatus(COleDateTimeSpan::null);
    const COleDateTime day(2026, 12, 16, 0, 0, 0);

    EXPECT_EQ((null + COleDateTimeSpan(1.0)).GetStatus(), COleDateTime::null);
    EXPECT_EQ((day + nullSpan).GetStatus(), COleDateTime::null);
    EXPECT_EQ((invalid + COleDateTimeSpan(1.0)).GetStatus(), COleDateTime::invalid);
    // The sum falls on 1 January 10000, beyond the last day, so two valid operands can still give
    // an invalid result.
    EXPECT_EQ((COleDateTime(9999, 12, 31, 0, 0, 0) + COleDateTimeSpan(1.0)).GetStatus(),
              COleDateTime::invalid);
    EXPECT_EQ((day - null).GetStatus(), COleDateTimeSpan::null);
    EXPECT_EQ((day - invalid).GetStatus(), COleDateTimeSpan::invalid);
    EXPECT_EQ((day - day).GetStatus(), COleDateTimeSpan::valid);
}

TEST_F(COleDateTimeTest, SpanParts) {
    const COleDateTimeSpan span(2, 3, 4, 5);
    EXPECT_EQ(span.GetDays(), 2);
    EXPECT_EQ(span.GetHours(), 3);
    EXPECT_EQ(span.GetMinutes(), 4);
    EXPECT_EQ(span.GetSeconds(), 5);
    EXPECT_DOUBLE_EQ(span.GetTotalSeconds(), 2 * 86400 + 3 * 3600 + 4 * 60 + 5);
    EXPECT_DOUBLE_EQ(span.GetTotalHours(), (2 * 86400 + 3 * 3600 + 4 * 60 + 5) / 3600.0);
    EXPECT_EQ(span.Format(u"%D days %H:%M:%S %%"), CString(u"2 days 03:04:05 %"));

    // Negation gives each part the sign, so the parts still add up to the whole span.
    const COleDateTimeSpan back = -span;
    EXPECT_EQ(back.GetDays(), -2);
    EXPECT_EQ(back.GetHours(), -3);
    EXPECT_EQ(back.GetSeconds(), -5);

    // A second computed from doubles stays a whole second.
    const COleDateTimeSpan oneSecond = COleDateTime(2026, 1, 1, 0, 0, 1) - COleDateTime(2026, 1, 1, 0, 0, 0);
    // Near day 46023 neighbouring doubles are about 7e-12 days apart, so the raw difference is not
    // exactly 1/86400. Without rounding, the total would miss 1.0 and a truncated seconds part
    // could come out as 0.
    EXPECT_DOUBLE_EQ(oneSecond.GetTotalSeconds(), 1.0);
    EXPECT_EQ(oneSecond.GetSeconds(), 1);
    EXPECT_TRUE(oneSecond == COleDateTimeSpan(0, 0, 0, 1));

    COleDateTimeSpan nullSpan;
    nullSpan.SetStatus(COleDateTimeSpan::null);
    EXPECT_EQ(nullSpan.Format(u"%D"), CString());
    EXPECT_EQ((nullSpan + span).GetStatus(), COleDateTimeSpan::null);
}

TEST_F(COleDateTimeTest, FormatsByLocaleAndByPattern) {
    const COleDateTime t(2026, 12, 16, 9, 5, 3);
    // The locale form writes the hour without a leading zero, unlike %H in the pattern below.
    EXPECT_EQ(t.Format(), CString(u"16.12.2026 9:05:03"));
    EXPECT_EQ(t.Format(VAR_DATEVALUEONLY), CString(u"16.12.2026"));
    EXPECT_EQ(t.Format(VAR_TIMEVALUEONLY, LOCALE_USER_DEFAULT), CString(u"9:05:03"));
    EXPECT_EQ(t.Format(0, 0x0409), CString(u"12/16/2026 9:05:03 AM"));
    EXPECT_EQ(t.Format(u"%Y-%m-%d %H:%M:%S"), CString(u"2026-12-16 09:05:03"));
    EXPECT_EQ(COleDateTime(1800, 1, 1, 0, 0, 0).Format(u"%Y-%m-%d"), CString(u"1800-01-01"));

    COleDateTime null;
    null.SetStatus(COleDateTime::null);
    EXPECT_EQ(null.Format(), CString());
    EXPECT_EQ(null.Format(u"%Y"), CString());
    COleDateTime invalid(2026, 2, 30, 0, 0, 0);
    EXPECT_EQ(invalid.Format(), CString(u"Invalid DateTime"));
    EXPECT_EQ(invalid.Format(u"%Y"), CString(u"Invalid DateTime"));
    // The status is valid here, but 1e9 has no calendar form, so formatting must check the value
    // too.
    EXPECT_EQ(COleDateTime(1e9).Format(), CString(u"Invalid DateTime"));
    EXPECT_EQ(t.Format(0, 0x0407), CString(u"Invalid DateTime")); // a locale without forms

    // Longer than 255 characters: nothing.
    const std::u16string longPattern(300, u'x');
    // Too long a result gives an empty string, not a shortened one.
    EXPECT_EQ(t.Format(longPattern.c_str()), CString());

    bool thrown = false;
    try {
        t.Format(static_cast<LPCTSTR>(nullptr));
    } catch (CInvalidArgException* e) {
        thrown = true;
        // The exception is thrown as a pointer, so the handler has to release it.
        e->Delete();
    }
    EXPECT_TRUE(thrown);
}

TEST_F(COleDateTimeTest, ParseSetsValueAndStatus) {
    COleDateTime t;
    EXPECT_TRUE(t.ParseDateTime(u"17.05.2012"));
    EXPECT_EQ(t.m_dt, 41046.0);
    EXPECT_EQ(t.GetStatus(), COleDateTime::valid);
    EXPECT_TRUE(t.ParseDateTime(u"17.05.2012 10:11:12", VAR_DATEVALUEONLY));
    EXPECT_EQ(t.m_dt, 41046.0);

    EXPECT_FALSE(t.ParseDateTime(u"no date"));
    // Text that is no date resets the value to 0.0, whereas a date outside the range leaves -1.0,
    // as checked below. The return value and status are the same for both.
    EXPECT_EQ(t.m_dt, 0.0);
    EXPECT_EQ(t.GetStatus(), COleDateTime::invalid);

    // Sets a value that is neither 0.0 nor -1.0, so the -1.0 below must come from the failed
    // parse.
    t = 5.0;
    EXPECT_FALSE(t.ParseDateTime(u"01.01.10000"));
    EXPECT_EQ(t.m_dt, -1.0);
    EXPECT_EQ(t.GetStatus(), COleDateTime::invalid);

    EXPECT_FALSE(t.ParseDateTime(nullptr));
    EXPECT_EQ(t.GetStatus(), COleDateTime::invalid);
}

// Returns the raw bytes that storing a date produces. The archive is closed before the file is
// read, because it may still hold buffered output.
std::string Stored(const COleDateTime& t) {
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        ar << t;
        ar.Close();
    }
    std::string bytes(size_t(file.GetLength()), '\0');
    file.SeekToBegin();
    file.Read(bytes.data(), UINT(bytes.size()));
    return bytes;
}

// Feeds raw bytes to an archive and reports whether a date could be read. Only an archive
// exception counts as failure; an odd status does not.
bool Loaded(const std::string& bytes, COleDateTime& t) {
    CMemFile file;
    file.Write(bytes.data(), UINT(bytes.size()));
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    try {
        ar >> t;
    } catch (CArchiveException* e) {
        e->Delete();
        return false;
    }
    return true;
}

// The form is 12 bytes, little-endian: a four-byte status, then an eight-byte double. The s suffix
// on the literals is needed because a plain C string would end at the first zero byte.
TEST_F(COleDateTimeTest, ArchiveFormIsStatusThenDouble) {
    using namespace std::string_literals;
    EXPECT_EQ(Stored(COleDateTime(2012, 5, 17, 0, 0, 0)),
              "\x00\x00\x00\x00\x00\x00\x00\x00\xc0\x0a\xe4\x40"s);
    COleDateTime null(-1.25);
    null.SetStatus(COleDateTime::null);
    // The value -1.25 is stored even though the date is null.
    EXPECT_EQ(Stored(null), "\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00\xf4\xbf"s);

    COleDateTime t;
    ASSERT_TRUE(Loaded("\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\xe0\x3f"s, t));
    EXPECT_EQ(t.m_status, COleDateTime::invalid);
    EXPECT_EQ(t.m_dt, 0.5);
    ASSERT_TRUE(Loaded("\x07\x00\x00\x00\x00\x00\x00\x00\x00\x00\xe0\x3f"s, t)); // an unknown status
    EXPECT_EQ(t.m_status, COleDateTime::invalid);
    // Seven bytes hold the status and only three of the eight bytes of the double.
    EXPECT_FALSE(Loaded("\x00\x00\x00\x00\x00\x00\xe0"s, t)); // cut short

    COleDateTimeSpan span(1.5);
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        ar << span;
        ar.Close();
    }
    EXPECT_EQ(file.GetLength(), 12u);
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    COleDateTimeSpan back;
    // Starting from null shows that the valid status below was read from the archive.
    back.SetStatus(COleDateTimeSpan::null);
    ar >> back;
    EXPECT_EQ(back.m_span, 1.5);
    EXPECT_EQ(back.GetStatus(), COleDateTimeSpan::valid);
}

} // namespace
