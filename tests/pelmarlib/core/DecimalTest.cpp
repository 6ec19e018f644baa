/*
 * Pins down how a decimal number type reads text, calculates, compares, converts and prints. Most
 * expected results are plain text, which shows the exact decimal digits. Two things stay with an
 * object: a digit count, which rounds the values stored in it and is not taken over by copies, and
 * a validity state, which bad input or failed arithmetic takes away and a later valid store
 * restores. Text with a fixed number of digits also depends on the CRT locale, so the test that
 * changes the locale uses a fixture that resets it.
 */
#include "pelmarlib/core/Decimal.h"

#include "platform/base/crt/Locale.h"
#include "platform/base/string/CString.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

// The argument -1 asks for the plain form: no fixed number of decimals and a point in any locale.
// An invalid value gives an empty string.
std::string str(const decimal& d) {
    return d.ToString(-1).ToUtf8();
}

class DecimalLocaleTest : public testing::Test {
protected:
    void TearDown() override { platform::ResetCrtLocale(); }
};

} // namespace

TEST(Decimal, TextConstructionAndAssignmentReadTheSameWay) {
    // For refused text the expected value is empty. The last row is 2 to the power 96, one more
    // than the largest whole number that 96 bits can hold.
    struct Case {
        const char16_t* text;
        bool valid;
        const char* value;
    } cases[] = {
        {u"1,5", true, "1.5"}, // a comma is the decimal point, in the constructor and in operator=
        {u"1.5", true, "1.5"},
        {u"", true, "0"},
        {u" -12,250 ", true, "-12.25"},
        {u"+3", true, "3"},
        {u"1e2", true, "100"},
        {u".5", true, "0.5"},
        {u"0,00000000000000000000000000001", true, "0"},
        {u"abc", false, ""},
        {u"12abc", false, ""},
        {u"1,234.5", false, ""}, // two decimal points once the comma is read as one
        {u"1.2.3", false, ""},
        {u" ", false, ""},
        {u"-", false, ""},
        {u"79228162514264337593543950336", false, ""},
    };
    for (const Case& c : cases) {
        const decimal constructed(c.text);
        EXPECT_EQ(constructed.IsValid(), c.valid) << CString(c.text);
        EXPECT_EQ(str(constructed), c.value) << CString(c.text);
        // Starting from 7 shows that a failed assignment does not keep the old value: the text
        // afterwards is empty, not "7".
        decimal assigned(u"7");
        assigned = c.text;
        EXPECT_EQ(assigned.IsValid(), c.valid) << CString(c.text);
        EXPECT_EQ(str(assigned), c.value) << CString(c.text);
    }
    // A null text counts as zero, like an empty one, and is not a failure.
    const decimal none(static_cast<LPCWSTR>(nullptr));
    EXPECT_TRUE(none.IsValid());
    EXPECT_EQ(str(none), "0");
}

TEST(Decimal, DigitsRoundEveryStore) {
    decimal d;
    d.SetDigits(2);
    d = u"2.671";
    EXPECT_EQ(str(d), "2.67");
    d = u"2.679";
    EXPECT_EQ(str(d), "2.68");
    d = u"2.665"; // half to even
    EXPECT_EQ(str(d), "2.66");
    d = 2.675; // the double conversion gives 2.675 exactly, which ties and goes up to the even 8
    EXPECT_EQ(str(d), "2.68");
    d = LONG(7);
    EXPECT_EQ(str(d), "7");
    d = decimal(u"1.23456");
    EXPECT_EQ(str(d), "1.23");
    EXPECT_EQ(d.GetDigits(), 2);

    // The compound operators round as they store, and the next step starts from the rounded value.
    // 1.23 + 0.004 = 1.234 is stored as 1.23, then 1.23 - 0.006 = 1.224 as 1.22. Had the 0.004
    // been kept, the second step would reach 1.228 and give 1.23.
    d += decimal(u"0.004");
    EXPECT_EQ(str(d), "1.23");
    d -= decimal(u"0.006");
    EXPECT_EQ(str(d), "1.22");
    d *= decimal(u"1.5");
    EXPECT_EQ(str(d), "1.83");
    d /= decimal(u"3");
    EXPECT_EQ(str(d), "0.61");

    // Round rounds now and leaves the setting; SetDigits rounds at once; -1 stops rounding.
    decimal e(u"3.14159");
    e.Round(3);
    EXPECT_EQ(str(e), "3.142");
    EXPECT_EQ(e.GetDigits(), -1);
    e.SetDigits(1);
    EXPECT_EQ(str(e), "3.1");
    e.SetDigits(-1);
    e = u"3.14159";
    EXPECT_EQ(str(e), "3.14159");
}

TEST(Decimal, OperatorsReturnUnroundedValues) {
    decimal a(u"1.005");
    a.SetDigits(2); // 1.00
    const decimal b(u"0.333");
    // The left operand enters as 1.00, already rounded, but its two digits are not applied to the
    // sum, so 1.333 keeps three decimals. The += below stores into the left operand and therefore
    // gives 1.33.
    const decimal sum = a + b;
    EXPECT_EQ(str(sum), "1.333");
    EXPECT_EQ(sum.GetDigits(), -1);
    EXPECT_EQ(str(a), "1"); // the left operand is unchanged
    a += b;
    EXPECT_EQ(str(a), "1.33");

    EXPECT_EQ(str(decimal(u"10") / decimal(u"4")), "2.5");
    EXPECT_EQ(str(decimal(u"0,5") * decimal(u"4")), "2");
    EXPECT_EQ(str(decimal(u"1") / decimal(u"3")), "0.3333333333333333333333333333");
    EXPECT_EQ(str(decimal(u"0.1") - decimal(u"0.3")), "-0.2");
    EXPECT_EQ(str(-decimal(u"1.5")), "-1.5");
    EXPECT_EQ(str(-decimal(u"0")), "0");
}

TEST(Decimal, CopiesDoNotTakeTheDigits) {
    decimal a(u"2.5");
    a.SetDigits(2);
    const decimal copy(a);
    EXPECT_EQ(copy.GetDigits(), -1);
    decimal whole;
    whole.SetDigits(0);
    whole = decimal(u"3.7");
    EXPECT_EQ(str(whole), "4");
    whole = a; // 2.5 to a whole number: half to even
    EXPECT_EQ(str(whole), "2");
    EXPECT_EQ(whole.GetDigits(), 0);
    whole = whole;
    EXPECT_EQ(str(whole), "2");
}

TEST(Decimal, ComparesByValue) {
    EXPECT_TRUE(decimal(u"1.50") == decimal(u"1.5"));
    EXPECT_FALSE(decimal(u"1.50") != decimal(u"1.5"));
    EXPECT_TRUE(decimal(u"-0") == decimal(u"0"));
    EXPECT_TRUE(decimal(u"0.1") == 0.1);
    EXPECT_TRUE(decimal(u"2") == 2);
    EXPECT_TRUE(decimal(u"2.5") > 2);
    EXPECT_TRUE(decimal(u"2.5") < 2.6);
    EXPECT_TRUE(decimal(u"-3") <= -3);
    EXPECT_TRUE(decimal(u"-3") >= -3.0);
    EXPECT_TRUE(decimal(u"-0.0000000000000000000000000001") < decimal(u"0"));
    // Giving the left side two decimals, like the right, needs the coefficient
    // 79228162514264337593543950340. That is above the 96-bit limit, which ends in 335, so scaling
    // within 96 bits is not enough to compare them.
    EXPECT_TRUE(decimal(u"792281625142643375935439503.4") > decimal(u"792281625142643375935439503.35"));
    EXPECT_TRUE(decimal(u"79228162514264337593543950335") > decimal(u"7922816251426433759354395033.5"));
    EXPECT_FALSE(decimal(u"1") > decimal(u"1"));
}

TEST(Decimal, ConvertsToNumbers) {
    // The conversion to LONG cuts the fraction towards zero, so -2.7 gives -2, and it stops at the
    // ends of the LONG range. The bool conversion looks at the full value: 0.4 is true although
    // its whole part is 0.
    struct Case {
        const char16_t* text;
        LONG whole;
        bool nonzero;
    } cases[] = {
        {u"-2.7", -2, true},
        {u"2.7", 2, true},
        {u"0.4", 0, true},
        {u"0", 0, false},
        {u"2147483647.9", 2147483647, true},
        {u"-2147483648.9", -2147483647 - 1, true},
        {u"3000000000", 2147483647, true}, // saturated
        {u"-3000000000", -2147483647 - 1, true},
        {u"79228162514264337593543950335", 2147483647, true},
        {u"-79228162514264337593543950335", -2147483647 - 1, true},
    };
    for (const Case& c : cases) {
        const decimal d(c.text);
        EXPECT_EQ(static_cast<LONG>(d), c.whole) << CString(c.text);
        EXPECT_EQ(static_cast<bool>(d), c.nonzero) << CString(c.text);
    }
    EXPECT_EQ(decimal(u"0.1").ToDouble(), 0.1);
    EXPECT_EQ(static_cast<double>(decimal(u"-1234.5678")), -1234.5678);
    // A double comes in with 15 significant digits, hence fifteen threes here, where dividing two
    // decimals gave 28.
    EXPECT_EQ(str(decimal(1.0 / 3)), "0.333333333333333");
    EXPECT_EQ(str(decimal(LONG(-7))), "-7");
}

TEST(Decimal, FailuresLeaveAFlaggedValue) {
    const decimal bad(u"abc");
    const decimal one(u"1");
    struct Case {
        const char* what;
        decimal value;
    } cases[] = {
        {"parse", bad},
        {"division by zero", one / decimal(u"0")},
        {"overflow", decimal(u"79228162514264337593543950335") + one},
        {"product overflow", decimal(u"1e20") * decimal(u"1e20")},
        {"from NaN", decimal(std::numeric_limits<double>::quiet_NaN())},
        {"from a huge double", decimal(1e300)},
        {"invalid operand", bad + one},
        {"invalid divisor", one / bad},
        {"negated", -bad},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(c.value.IsValid());
        EXPECT_EQ(c.value.ToString(-1), CString());
        EXPECT_EQ(c.value.ToString(2), CString());
        EXPECT_EQ(c.value.ToSqlString(), CString(u"NULL"));
        EXPECT_FALSE(static_cast<bool>(c.value));
        // Neither this 0 nor the false above tells an invalid value from a real zero; IsValid
        // does.
        EXPECT_EQ(static_cast<LONG>(c.value), 0);
        EXPECT_TRUE(std::isnan(c.value.ToDouble()));
        EXPECT_FALSE(c.value == decimal(u"0"));
        EXPECT_FALSE(c.value == 0);
        EXPECT_TRUE(c.value != 0);
        // All four orderings are false, as with a NaN, so the failure of one does not imply its
        // opposite.
        EXPECT_FALSE(c.value < 1 || c.value > -1 || c.value <= 0 || c.value >= 0);
    }

    // Compound operators keep the flag; a valid store clears it.
    decimal sum(u"10");
    sum.SetDigits(2);
    sum /= decimal(u"0");
    EXPECT_FALSE(sum.IsValid());
    sum += one;
    EXPECT_FALSE(sum.IsValid());
    // The digit count set before the failure still applies: 2.345 is a tie and goes to the even
    // 2.34.
    sum = u"2.345";
    EXPECT_TRUE(sum.IsValid());
    EXPECT_EQ(str(sum), "2.34");
    sum = bad;
    EXPECT_FALSE(sum.IsValid());
    sum = LONG(3);
    EXPECT_TRUE(sum.IsValid());
}

TEST_F(DecimalLocaleTest, FixedDigitTextUsesTheUsersSeparator) {
    // The row with -0.004 rounds to zero at two digits and is printed without a minus sign.
    struct Case {
        const char16_t* text;
        LONG digits;
        const char16_t* russian;
        const char16_t* neutral;
    } cases[] = {
        {u"5", 2, u"5,00", u"5.00"},
        {u"5", 0, u"5", u"5"},
        {u"2.675", 2, u"2,68", u"2.68"},
        {u"2.665", 2, u"2,66", u"2.66"},
        {u"1.5", 0, u"2", u"2"},
        {u"-0.004", 2, u"0,00", u"0.00"},
        {u"-1234.5", 3, u"-1234,500", u"-1234.500"},
        {u"0.1", 4, u"0,1000", u"0.1000"},
    };
    for (const Case& c : cases) {
        // The previous row left the Russian locale in force, so the neutral text needs a reset
        // first.
        platform::ResetCrtLocale();
        EXPECT_EQ(decimal(c.text).ToString(c.digits), CString(c.neutral)) << CString(c.text);
        _wsetlocale(LC_ALL, u"Russian_Russia.1251");
        EXPECT_EQ(decimal(c.text).ToString(c.digits), CString(c.russian)) << CString(c.text);
        // The plain and SQL forms never follow the locale.
        EXPECT_EQ(decimal(c.text).ToString(-1).Find(u','), -1);
        EXPECT_EQ(decimal(c.text).ToSqlString(), decimal(c.text).ToString(-1));
    }
    // The Russian locale is still set from the last row, yet the SQL text has a point and drops
    // the trailing zero.
    EXPECT_EQ(decimal(u"-12,50").ToSqlString(), CString(u"-12.5"));
}
