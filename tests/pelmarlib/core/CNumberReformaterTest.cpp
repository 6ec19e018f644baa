/*
 * Checks how typed text, numbers, dates and amounts of money are turned into stored or shown text.
 * A reformater is first set up through its parameters; ReformateString then rewrites a string in
 * place and returns whether it was accepted, while FormatNumber and FormatAsString build new
 * strings. Stored text follows a fixed form, such as a decimal point or year-month-day, and shown
 * text follows the locale. The results therefore depend on process-wide locale settings, which the
 * fixture pins before each test.
 */
#include "pelmarlib/core/CNumberReformater.h"

#include <gtest/gtest.h>

#include "pelmarlib/core/Decimal.h"
#include "platform/base/crt/Locale.h"
#include "platform/base/datetime/DateLocale.h"

namespace {

// Formatting follows the process locale, pinned to Russian here.
class NumberReformater : public ::testing::Test {
protected:
    // The C runtime locale and the user's date locale are separate settings, so both are pinned. A
    // null return means that the runtime does not have the locale, and the test stops there
    // instead of failing on each comma.
    void SetUp() override {
        ASSERT_NE(_wsetlocale(LC_ALL, u"Russian_Russia.1251"), nullptr);
        platform::SetUserDefaultDateLcid(0x0419);
    }
    void TearDown() override { platform::ResetCrtLocale(); }
};

struct ReformatCase {
    const char16_t* text;
    REFPARAM form;
    BOOL result;
    const char16_t* after;
};

// ReformateString changes its argument, so each case works on a fresh copy and checks both the
// result and the text left behind. A refused text is not always left as typed, which is why a case
// with FALSE also names the text expected afterwards.
void Check(CStringReformater& r, std::initializer_list<ReformatCase> cases) {
    for (const ReformatCase& c : cases) {
        CxString text(c.text);
        EXPECT_EQ(r.ReformateString(text, c.form), c.result) << CString(c.text) << " form " << c.form;
        EXPECT_EQ(CString(text), CString(c.after)) << CString(c.text) << " form " << c.form;
    }
}

TEST_F(NumberReformater, Integers) {
    CNumberReformater r;
    // With no parameter set the text is taken as an integer: the leading blank goes, a minus is
    // allowed, and a trailing letter or a comma is refused with the text unchanged. Empty text is
    // accepted.
    Check(r, {{u" 5", REFPARAM_DISPLAY, TRUE, u"5"},
              {u"5x", REFPARAM_STORED, FALSE, u"5x"},
              {u"0", REFPARAM_DISPLAY, TRUE, u"0"},
              {u"", REFPARAM_DISPLAY, TRUE, u""},
              {u"-12", REFPARAM_STORED, TRUE, u"-12"},
              {u"1,5", REFPARAM_STORED, FALSE, u"1,5"}});
    r.SetParameter(REFPARAM_ZERO_TEXT, u"-").SetParameter(REFPARAM_EMPTY_TEXT, u"n/a");
    r.SetParameter(REFPARAM_FORMAT, u"%05d");
    // The zero text wins over the format, so 0 becomes a dash and not 00000, while 42 is padded to
    // five digits.
    Check(r, {{u"0", REFPARAM_DISPLAY, TRUE, u"-"},
              {u"", REFPARAM_STORED, TRUE, u"n/a"},
              {u"  ", REFPARAM_STORED, FALSE, u"  "}, // blanks only are no integer
              {u"42", REFPARAM_DISPLAY, TRUE, u"00042"}});
}

TEST_F(NumberReformater, FloatsStoredWithAPointShownWithTheLocale) {
    CNumberReformater r;
    // Setting a digit count also writes the format parameter and makes the reformater accept
    // fractions.
    r.SetFloatDigitCount(2);
    EXPECT_EQ(CString(r.GetParameter(REFPARAM_FORMAT, u"")), CString(u"%.2f"));
    // The stored form takes a comma or a point and writes a point. It turns junk into 0.00 and
    // still succeeds, whereas the shown form refuses junk and keeps it.
    Check(r, {{u"3,14159", REFPARAM_STORED, TRUE, u"3.14"},
              {u"3.14159", REFPARAM_STORED, TRUE, u"3.14"},
              {u"junk", REFPARAM_STORED, TRUE, u"0.00"},
              {u"2,5", REFPARAM_DISPLAY, TRUE, u"2,50"},
              {u"junk", REFPARAM_DISPLAY, FALSE, u"junk"},
              {u"0", REFPARAM_DISPLAY, TRUE, u"0,00"}});
    r.SetParameter(REFPARAM_ZERO_TEXT, u"—");
    // The zero text replaces only a shown zero; the stored one stays a number.
    Check(r, {{u"0", REFPARAM_DISPLAY, TRUE, u"—"}, {u"0", REFPARAM_STORED, TRUE, u"0.00"}});
    // A type name that is not recognised makes even 1 fail. The same object works again once a
    // recognised name is set.
    r.SetParameter(REFPARAM_NUMBER_TYPE, u"Money");
    Check(r, {{u"1", REFPARAM_DISPLAY, FALSE, u"1"}});
    r.SetParameter(REFPARAM_NUMBER_TYPE, u"DOUBLE");
    Check(r, {{u"1", REFPARAM_STORED, TRUE, u"1.00"}});
}

TEST_F(NumberReformater, FormatsNumbersAndDecimals) {
    CNumberReformater r;
    EXPECT_EQ(r.FormatNumber(1.5), CString(u"1,500000"));
    r.SetFloatDigitCount(2);
    // The last argument picks the separator: 1 gives the locale's comma, 0 the point.
    EXPECT_EQ(r.FormatNumber(decimal(u"5"), 1), CString(u"5,00"));
    EXPECT_EQ(r.FormatNumber(decimal(u"5"), 0), CString(u"5.00"));
    EXPECT_EQ(r.FormatNumber(decimal(u"2.345"), 1), CString(u"2,34")); // the platform rounds half to even
    EXPECT_EQ(r.FormatNumber(decimal(u"-1.5"), 0), CString(u"-1.50"));
    r.SetFloatDigitCount(0);
    EXPECT_EQ(r.FormatNumber(decimal(u"5"), 1), CString(u"5"));
    r.SetParameter(REFPARAM_ZERO_TEXT, u"нет");
    EXPECT_EQ(r.FormatNumber(decimal(u"0"), 1), CString(u"нет"));
    EXPECT_EQ(r.FormatNumber(0.0), CString(u"нет"));
}

// A copy made by the copy constructor must not share its parameter table with the source, or
// setting the zero text of b would change that of a.
TEST_F(NumberReformater, CopiesOwnTheirParameters) {
    CNumberReformater a;
    a.SetParameter(REFPARAM_ZERO_TEXT, u"a");
    CNumberReformater b(a);
    b.SetParameter(REFPARAM_ZERO_TEXT, u"b");
    EXPECT_EQ(CString(a.GetParameter(REFPARAM_ZERO_TEXT, u"")), CString(u"a"));
    EXPECT_EQ(CString(b.GetParameter(REFPARAM_ZERO_TEXT, u"")), CString(u"b"));
    EXPECT_FALSE(CNumberReformater().IsSet(REFPARAM_ZERO_TEXT));
}

// Ten forms of the unit, picked by the last digit: 0 takes the first, 1 the second, and so on. The
// teens are an exception, so 113 takes the plural form although it ends in 3.
constexpr const char16_t* kRoubles = u"рублей,рубль,рубля,рубля,рубля,рублей,рублей,рублей,рублей,рублей";
constexpr const char16_t* kKopecks =
    u"копеек,копейка,копейки,копейки,копейки,копеек,копеек,копеек,копеек,копеек";

TEST_F(NumberReformater, AmountsInWords) {
    CNumberReformater words;
    // The range runs from 0 to 999999999999, and anything outside gives the error word.
    // 21474836480 is 5 times 2 to the 32nd, so its low 32 bits are zero and an amount cut to 32
    // bits would come out as empty text.
    struct Case {
        LONGLONG amount;
        const char16_t* text;
    } cases[] = {
        {2001, u"Две тысячи один"},
        {11000, u"Одиннадцать тысяч"},
        {1000000000, u"Один миллиард"},
        {0, u""},
        {-1, u"Ошибка"},
        {1000000000000LL, u"Ошибка"},
        {999999999999LL, u"Девятьсот девяносто девять миллиардов девятьсот девяносто девять миллионов "
                         u"девятьсот девяносто девять тысяч девятьсот девяносто девять"},
        {21474836480LL, u"Двадцать один миллиард четыреста семьдесят четыре миллиона восемьсот тридцать "
                        u"шесть тысяч четыреста восемьдесят"},
        {112, u"Сто двенадцать"},
        {3000000, u"Три миллиона"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(words.FormatAsString(c.amount, -1), CString(c.text)) << c.amount;

    CNumberReformater money;
    // The 1 selects masculine numerals, as in 21 roubles. With a unit set, an amount of 0 has no
    // numeral and the capital letter moves to the unit.
    money.SetFormatAsStringParam(nullptr, kRoubles, 1, kKopecks);
    EXPECT_EQ(
        money.FormatAsString(1234567, 5),
        CString(u"Один миллион двести тридцать четыре тысячи пятьсот шестьдесят семь рублей 05 копеек"));
    EXPECT_EQ(money.FormatAsString(21, 1), CString(u"Двадцать один рубль 01 копейка"));
    EXPECT_EQ(money.FormatAsString(113, 12), CString(u"Сто тринадцать рублей 12 копеек"));
    EXPECT_EQ(money.FormatAsString(0, 0), CString(u"Рублей 00 копеек"));
    // The fraction is cut to two digits and not rounded: 42.999 gives 99 kopecks, not 43 roubles.
    EXPECT_EQ(money.FormatAsString(decimal(u"42.999")), CString(u"Сорок два рубля 99 копеек"));
    EXPECT_EQ(money.FormatAsString(decimal(u"30000000000.5")),
              CString(u"Тридцать миллиардов рублей 50 копеек"));
    EXPECT_EQ(money.FormatAsString(decimal(u"-3")), CString(u"Ошибка"));

    CNumberReformater feminine;
    // The numeral list has too few words and is not used: the usual numerals still appear. The 0
    // selects the feminine form, which shows in the word for 2 in 22.
    feminine.SetFormatAsStringParam(u"too,short", u"штук,штука,штуки", 0, nullptr);
    EXPECT_EQ(feminine.FormatAsString(22, -1), CString(u"Двадцать две штуки"));
    EXPECT_EQ(feminine.FormatAsString(15, -1),
              CString(u"Пятнадцать штуки")); // the last word stands for the rest
}

class DateReformater : public NumberReformater {};

TEST_F(DateReformater, TypedStoredAndShownDates) {
    CDateReformater r;
    // Six digits are read as day, month and two-digit year, eight as day, month and full year, and
    // seven are refused. 31 February is refused in both spellings, but 310203 has already been
    // given its points by then. Unlike an integer, an empty date is refused.
    Check(r, {{u"010203", REFPARAM_STORED, TRUE, u"2003-02-01"},
              {u"01022003", REFPARAM_STORED, TRUE, u"2003-02-01"},
              {u"1.2.2003", REFPARAM_STORED, TRUE, u"2003-02-01"},
              {u"31.02.2003", REFPARAM_STORED, FALSE, u"31.02.2003"},
              {u"310203", REFPARAM_STORED, FALSE, u"31.02.03"},
              {u"1234567", REFPARAM_STORED, FALSE, u"1234567"},
              {u"", REFPARAM_DISPLAY, FALSE, u""}});
    CxString shown(u"2003-02-01");
    EXPECT_TRUE(r.ReformateString(shown, REFPARAM_DISPLAY));
    EXPECT_EQ(CString(shown), CString(u"01.02.2003"));
    EXPECT_EQ(r.GetMask(), CString(u"##\\.##\\.####"));
    EXPECT_EQ(g_BaseStringReformater.GetMask(), CString());
    // The base reformater accepts any text as it is and has no mask.
    CxString any(u"x");
    EXPECT_TRUE(g_BaseStringReformater.ReformateString(any, REFPARAM_STORED));
    EXPECT_EQ(CString(any), CString(u"x"));
}

} // namespace
