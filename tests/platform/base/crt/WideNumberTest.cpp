/*
 * Checks the conversions from wide text to integers and floating point: the value, how far reading
 * went, and whether errno reports a value out of range. Integer parsing is tried with explicit and
 * detected bases, and floating point under several locales, because the numeric category decides
 * which decimal point is read. The floating-point test therefore changes process-wide state and
 * resets it at the end.
 */
#include "platform/base/crt/WideNumber.h"

#include "platform/base/crt/Locale.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>

TEST(WideNumberTest, WtolClampsToThirtyTwoBits) {
    struct Case {
        LPCTSTR text;
        LONG value;
        bool range;
    } cases[] = {
        {u"123", 123, false},
        {u"  \t-45xyz", -45, false},
        {u"+7", 7, false},
        {u"2147483647", 2147483647, false},
        {u"2147483648", 2147483647, true},
        {u"-2147483648", -2147483647 - 1, false},
        {u"-2147483649", -2147483647 - 1, true},
        {u"99999999999999999999999", 2147483647, true},
        {u"", 0, false},
        {u"abc", 0, false},
        {u"- 5", 0, false},
        {u"0x1F", 0, false}, // decimal only
        {u"\u00A012", 12, false},
    };
    for (const Case& c : cases) {
        // A successful conversion doesn't clear errno, so an ERANGE from the row before would
        // otherwise be taken for this one's.
        errno = 0;
        EXPECT_EQ(_wtol(c.text), c.value) << testing::PrintToString(std::u16string(c.text));
        EXPECT_EQ(errno == ERANGE, c.range);
        EXPECT_EQ(_wtoi(c.text), c.value);
    }
    EXPECT_EQ(_wtol(nullptr), 0);
}

TEST(WideNumberTest, Wtoi64) {
    EXPECT_EQ(_wtoi64(u"9000000000"), 9000000000LL);
    EXPECT_EQ(_wtoi64(u"-9223372036854775808"), std::numeric_limits<LONGLONG>::min());
    errno = 0;
    // One above the maximum, so the result stays at the limit and errno tells it from a true
    // maximum.
    EXPECT_EQ(_wtoi64(u"9223372036854775808"), std::numeric_limits<LONGLONG>::max());
    EXPECT_EQ(errno, ERANGE);
}

TEST(WideNumberTest, WcstolBasesAndEnd) {
    struct Case {
        LPCTSTR text;
        int base;
        LONG value;
        int consumed;
    } cases[] = {
        {u"010", 0, 8, 3},
        {u"0x1F", 0, 31, 4},
        {u"0x1F", 16, 31, 4},
        {u"1F", 16, 31, 2},
        {u"0xg", 0, 0, 1},
        {u"  -12 ", 10, -12, 5},
        {u"", 10, 0, 0},
        {u"-", 10, 0, 0},
        {u"z", 36, 35, 1},
        {u"w12", 10, 0, 0},
        {u"12", 1, 0, 0},
        {u"9", 8, 0, 0},
        {u"4294967296", 10, 2147483647, 10},
    };
    for (const Case& c : cases) {
        char16_t* end = nullptr;
        // Base 0 takes the base from the prefix: "010" is octal 8 and "0x1F" is 31. Base 1 is
        // invalid and reads nothing.
        EXPECT_EQ(wcstol(c.text, &end, c.base), c.value) << testing::PrintToString(std::u16string(c.text));
        // Without digits the end goes back to the start, before any spaces or sign, so "-"
        // consumes 0. "0xg" consumes 1, as the zero alone is a number. An overflowing number is
        // still read to its last digit.
        EXPECT_EQ(end - c.text, c.consumed) << testing::PrintToString(std::u16string(c.text));
    }
    EXPECT_EQ(wcstol(u"42", nullptr, 10), 42);
}

TEST(WideNumberTest, WcstoulWrapsNegativesAndClamps) {
    EXPECT_EQ(wcstoul(u"4294967295", nullptr, 10), 4294967295u);
    // The minus is applied in unsigned arithmetic: 2^32 - 1 = 4294967295, with no clamping.
    EXPECT_EQ(wcstoul(u"-1", nullptr, 10), 4294967295u);
    errno = 0;
    EXPECT_EQ(wcstoul(u"4294967296", nullptr, 10), 4294967295u);
    EXPECT_EQ(errno, ERANGE);
    EXPECT_EQ(_wcstoui64(u"18446744073709551615", nullptr, 10), ~0ULL);
    EXPECT_EQ(_wcstoi64(u"-0x10", nullptr, 0), -16);
}

TEST(WideNumberTest, WcstodReadsTheLocalesDecimalPoint) {
    struct Case {
        LPCTSTR locale;
        LPCTSTR text;
        double value;
        int consumed;
    } cases[] = {
        {u"C", u"3.5", 3.5, 3},
        {u"C", u"3,5", 3.0, 1},
        {u"C", u"  -1.25e2x", -125.0, 9},
        {u"C", u"1e", 1.0, 1},
        {u"C", u".5", 0.5, 2},
        {u"C", u"abc", 0.0, 0},
        {u"C", u"inf", INFINITY, 3},
        {u"Russian_Russia.1251", u"3,5", 3.5, 3},
        {u"Russian_Russia.1251", u"3.5", 3.0, 1},
        {u"Russian_Russia.1251", u"-0,125E1", -1.25, 8},
        {u"English_United States.1252", u"3.5", 3.5, 3},
    };
    for (const Case& c : cases) {
        // An assertion, because after a refused name the row would be read with the previous row's
        // decimal point.
        ASSERT_NE(_wsetlocale(LC_ALL, c.locale), nullptr);
        char16_t* end = nullptr;
        // Exact comparison works because the expected finite values, such as -1.25, have exact
        // binary forms.
        EXPECT_EQ(wcstod(c.text, &end), c.value) << testing::PrintToString(std::u16string(c.text));
        // The other locale's separator ends the number: "3,5" under C stops after 1 character. An
        // exponent without digits is left unread, so "1e" also consumes 1.
        EXPECT_EQ(end - c.text, c.consumed) << testing::PrintToString(std::u16string(c.text));
        EXPECT_EQ(_wtof(c.text), c.value);
    }
    // Only the numeric category decides.
    _wsetlocale(LC_ALL, u"C");
    _wsetlocale(LC_NUMERIC, u"Russian");
    EXPECT_EQ(_wtof(u"2,5"), 2.5);
    errno = 0;
    EXPECT_TRUE(std::isinf(wcstod(u"1e999", nullptr)));
    EXPECT_EQ(errno, ERANGE);
    // There is no fixture here, so the locale is reset by hand for the tests that run later in
    // this process.
    platform::ResetCrtLocale();
}
