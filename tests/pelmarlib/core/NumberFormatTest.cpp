/*
 * Checks how numbers are formatted, parsed and rounded, and the texts of system error codes. The
 * TEST_P cases run once under each of two locales, because DoubleToString has to write a point and
 * ExtStrToD has to read a point or a comma whatever the locale says; StoredTextReadsBack joins the
 * two. The other tests set no locale and cover integer formats, halves in Round and the message
 * language.
 */
#include "pelmarlib/core/NumberFormat.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/base/crt/Locale.h"
#include "platform/base/sys/LastError.h"

namespace {

// Each case runs under "C" and under a locale whose decimal separator is a comma.
class NumberFormat : public ::testing::TestWithParam<const char16_t*> {
protected:
    // _wsetlocale returns null for a locale it cannot set; without the check the comma cases would
    // run under the old locale and prove nothing.
    void SetUp() override { ASSERT_NE(_wsetlocale(LC_ALL, GetParam()), nullptr); }
    void TearDown() override { platform::ResetCrtLocale(); }
};

TEST_P(NumberFormat, DoubleToStringWritesAPointAndTrims) {
    const struct {
        double value;
        const char16_t* format;
        DWORD flags;
        const char16_t* text;
    } cases[] = {
        {2.5, u"%f", 0, u"2.500000"},
        {2.5, u"%f", DTS_TRIM_ZEROS, u"2.5"},
        {3.0, u"%.3f", DTS_TRIM_ZEROS, u"3"},
        {0.0, u"%.2f", DTS_TRIM_ZEROS, u"0"},
        {100.0, u"%.0f", DTS_TRIM_ZEROS, u"100"}, // no point: the zeros are the number's own
        {-1.25, u"%.2f", DTS_TRIM_ZEROS, u"-1.25"},
        {0.001, u"%.2f", DTS_ZERO_TEXT, u"-"},
        {-0.001, u"%.2f", DTS_ZERO_TEXT, u"-"},
        {0.001, u"%.3f", DTS_ZERO_TEXT | DTS_TRIM_ZEROS, u"0.001"},
        {1.5, u"%.1f;%.1f", 0, u"1.5;%.1f"}, // a conversion without its argument stays text
        {1e21, u"%g", 0, u"1e+21"},
    };
    // The zero text is chosen by the digits written, not by the value: 0.001 gives 0.00 with
    // "%.2f" and becomes "-", but "%.3f" keeps 0.001.
    for (const auto& c : cases)
        EXPECT_EQ(DoubleToString(c.value, c.format, c.flags, u"-"), CString(c.text))
            << c.value << " " << CString(c.format);
}

TEST_P(NumberFormat, ExtStrToDTakesEitherSeparatorOnce) {
    const struct {
        const char16_t* text;
        double value;
        int used; // characters taken
    } cases[] = {
        {u"1,5", 1.5, 3},   {u"1.5", 1.5, 3},     {u"  -2,25 руб.", -2.25, 7},
        {u"3.", 3.0, 2},    {u"1e3", 1000.0, 3},  {u"abc", 0.0, 0},
        {u"", 0.0, 0},      {u"1,234.5", 0.0, 0}, // two separators: not read as 1.234
        {u"1.2.3", 0.0, 0},
    };
    for (const auto& c : cases) {
        TCHAR* end = nullptr;
        EXPECT_DOUBLE_EQ(ExtStrToD(c.text, &end), c.value) << CString(c.text);
        // An end still at the start tells unreadable text from a real zero. In the third row two
        // blanks and the five characters of -2,25 make 7.
        EXPECT_EQ(end - c.text, c.used) << CString(c.text);
        EXPECT_DOUBLE_EQ(ExtStrToD(c.text), c.value) << CString(c.text);
    }
    EXPECT_EQ(ExtStrToD(nullptr), 0.0);
}

TEST_P(NumberFormat, StoredTextReadsBack) {
    for (double v : {0.1, -1234.5678, 1e-7, 98765.4321}) {
        // Ten digits are enough for each of these values. 1e-7 is written as 1e-07, so the reader
        // has to take exponents.
        const CString text = DoubleToString(v, u"%.10g", 0, u"");
        EXPECT_DOUBLE_EQ(ExtStrToD(text), v) << text;
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, NumberFormat, ::testing::Values(u"C", u"Russian_Russia.1251"));

TEST(NumberFormatLong, ZeroCanBeEmpty) {
    EXPECT_EQ(LongToString(0, u"%d", 1), CString());
    EXPECT_EQ(LongToString(0, u"%d", 0), CString(u"0"));
    EXPECT_EQ(LongToString(0, u"%03d", 1), CString(u"000")); // only exactly "0" is dropped
    EXPECT_EQ(LongToString(255, u"_%x", 1), CString(u"_ff"));
    EXPECT_EQ(LongToString(-7), CString(u"-7"));
    EXPECT_EQ(Format(u"%s=%d", u"n", 5), CString(u"n=5"));
}

TEST(NumberFormatRound, HalvesAwayFromZero) {
    // 1.005 is stored slightly below its decimal value, so adding a half and cutting at two places
    // would give 1.00; the rows ask for the rounding of the decimal as written. Negative decimals
    // round left of the point: 1250 at -2 is 12.5 hundreds, so 1300.
    const struct {
        double value;
        int decimals;
        double rounded;
    } cases[] = {
        {2.5, 0, 3.0},        {-2.5, 0, -3.0},
        {2.4999, 0, 2.0},     {1234.0, -2, 1200.0},
        {1250.0, -2, 1300.0}, {-1250.0, -2, -1300.0},
        {1.005, 2, 1.01},     {2.675, 2, 2.68},
        {-2.675, 2, -2.68},   {0.125, 2, 0.13},
        {1.0049, 2, 1.0},     {0.0, 3, 0.0},
        {1e300, 2, 1e300},    {123456789.125, 2, 123456789.13},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(Round(c.value, c.decimals), c.rounded) << c.value << " " << c.decimals;
    EXPECT_TRUE(std::isnan(Round(std::nan(""), 2)));
}

TEST(NumberFormatErrors, LastErrorText) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    // Read at once, since other system calls may replace the last error. This text must not end in
    // a line break, unlike that of SysErrorToString.
    const CString text = GetLastErrorString();
    EXPECT_EQ(text.Left(4), CString(u"(2) "));
    EXPECT_GT(text.GetLength(), 4);
    EXPECT_NE(text.Right(1), CString(u"\n"));
    EXPECT_EQ(SysErrorToString(0xDEAD), CString());
}

// The text is the system's own, line break included, in the user's language; a language without
// texts of its own falls back to English.
TEST(NumberFormatErrors, SystemTextAsTheSystemGivesIt) {
    // The default language outlives the test, so it is put back at the end; a failed EXPECT,
    // unlike ASSERT, still lets the test get there.
    const LANGID saved = platform::GetDefaultMessageLanguage();
    platform::SetDefaultMessageLanguage(MAKELANGID(LANG_RUSSIAN, SUBLANG_DEFAULT));
    EXPECT_EQ(SysErrorToString(ERROR_ACCESS_DENIED), CString(u"Отказано в доступе.\r\n"));
    platform::SetDefaultMessageLanguage(MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT));
    EXPECT_EQ(SysErrorToString(ERROR_ACCESS_DENIED), CString(u"Access is denied.\r\n"));
    constexpr WORD kGerman = 0x07;
    platform::SetDefaultMessageLanguage(MAKELANGID(kGerman, SUBLANG_DEFAULT));
    EXPECT_EQ(SysErrorToString(ERROR_ACCESS_DENIED), CString(u"Access is denied.\r\n"));
    platform::SetDefaultMessageLanguage(saved);
}

} // namespace
