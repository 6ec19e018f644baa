/*
 * Checks printf-style formatting through CString::Format, AppendFormat and the engine calls
 * FormatAppend and FormatText against expected text. In the table tests each CASE formats its
 * arguments through fmt while the table is being built, and check then compares the finished
 * strings, so a wrong entry doesn't hide those after it. The other tests call the functions
 * directly, for pointers, for a chosen decimal point and for a string formatted into itself. The
 * floating-point test changes the locale and resets it as its last step.
 */
#include "platform/base/string/Format.h"

#include "platform/base/crt/Locale.h"
#include "platform/base/string/CString.h"
#include "platform/base/string/CodePage.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

namespace {

struct Case {
    CString got;
    CString want;
    // The comparison sits in one loop, so a failure would be reported at the same place for every
    // entry; this carries the line of the entry itself.
    int line;
};

// The arguments are handed on by reference with their own types, so a CString, a null pointer
// literal or a bool reaches Format as what it is. The tests of mismatched specifiers depend on
// that.
template <typename... Args> CString fmt(LPCTSTR format, const Args&... args) {
    CString s;
    s.Format(format, args...);
    return s;
}

void check(std::initializer_list<Case> cases) {
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want) << "line " << c.line;
}

// The format belongs to __VA_ARGS__, so an entry without arguments leaves no stray comma. __LINE__
// expands where CASE is used, which gives the line of the entry.
#define CASE(want, ...)                                                                                      \
    Case {                                                                                                   \
        fmt(__VA_ARGS__), CString(want), __LINE__                                                            \
    }

// Unscoped, so it converts to int by itself; the entry with Red expects %d to print 3.
enum Colour { Red = 3 };

} // namespace

// The h and hh prefixes narrow the value: %hhd reads the low 8 bits of 200 as signed, 200 - 256 =
// -56, and %hx shows -2 as its 16 bits, fffe. The l prefix means 32 bits, as on Windows, so -42
// under %lu gives 2^32 - 42 = 4294967254.
TEST(FormatTest, Integers) {
    const int minus = -42;
    const unsigned big = 4000000000u;
    // Too large for 32 bits: cut to its low half it would print as 410065408, so a lost upper half
    // shows at once.
    const LONGLONG huge = 9000000000LL;
    const short sh = -2;
    const BYTE b = 200;
    // A star takes its number from the argument before the value: 5, 42 under %*d pads to five
    // places, and a width of -5 means five places aligned left. Precision is the least number of
    // digits, so zero under %.0d prints none.
    check({
        CASE(_T("42"), _T("%d"), 42),
        CASE(_T("-42"), _T("%i"), minus),
        CASE(_T("4000000000"), _T("%u"), big),
        CASE(_T("-294967296"), _T("%d"), big), // unsigned 32-bit read as signed, as printf does
        CASE(_T("4294967254"), _T("%u"), minus),
        CASE(_T("ffffffd6"), _T("%x"), minus),
        CASE(_T("FF"), _T("%X"), 255),
        CASE(_T("17"), _T("%o"), 15),
        CASE(_T("-42"), _T("%ld"), minus),
        CASE(_T("4294967254"), _T("%lu"), minus),
        CASE(_T("9000000000"), _T("%I64d"), huge),
        CASE(_T("9000000000"), _T("%lld"), huge),
        CASE(_T("18446744073709551574"), _T("%I64u"), LONGLONG(-42)),
        CASE(_T("18446744073709551574"), _T("%I64u"), minus), // sign-extended to 64 bits first
        CASE(_T("ffffffffffffffd6"), _T("%I64x"), minus),
        CASE(_T("9000000000"), _T("%d"), huge), // the value, never half of it
        CASE(_T("-2"), _T("%d"), sh),
        CASE(_T("200"), _T("%d"), b),
        CASE(_T("fffe"), _T("%hx"), sh),
        CASE(_T("-56"), _T("%hhd"), b),
        CASE(_T("3"), _T("%d"), Red),
        CASE(_T("1"), _T("%d"), true),
        CASE(_T("1103"), _T("%d"), u'я'),
        CASE(_T("[   42]"), _T("[%5d]"), 42),
        CASE(_T("[42   ]"), _T("[%-5d]"), 42),
        CASE(_T("[00042]"), _T("[%05d]"), 42),
        CASE(_T("[-0042]"), _T("[%05d]"), -42),
        CASE(_T("[  042]"), _T("[%05.3d]"), 42), // a precision cancels the zero flag
        CASE(_T("[+42]"), _T("[%+d]"), 42),
        CASE(_T("[ 42]"), _T("[% d]"), 42),
        CASE(_T("[42]"), _T("[%+u]"), 42u),
        CASE(_T("[0x2a]"), _T("[%#x]"), 42),
        CASE(_T("[0X2A]"), _T("[%#X]"), 42),
        CASE(_T("[0]"), _T("[%#x]"), 0),
        CASE(_T("[017]"), _T("[%#o]"), 15),
        CASE(_T("[]"), _T("[%.0d]"), 0),
        CASE(_T("[000000042]"), _T("[%09d]"), 42),
        CASE(_T("[0000002a]"), _T("[%08x]"), 42),
        CASE(_T("[   42]"), _T("[%*d]"), 5, 42),
        CASE(_T("[42   ]"), _T("[%*d]"), -5, 42),
        CASE(_T("[00042]"), _T("[%.*d]"), 5, 42),
        CASE(_T("-2147483648"), _T("%d"), std::numeric_limits<int>::min()),
        CASE(_T("-9223372036854775808"), _T("%I64d"), std::numeric_limits<LONGLONG>::min()),
        CASE(_T("%0"), _T("%%%d"), 0),
    });
}

TEST(FormatTest, TextAndCharacters) {
    const CString name(_T("Иван"));
    // These bytes read as the expected letters only while the ANSI code page is Windows-1251, so a
    // test that changes the page has to put it back.
    const CStringA narrow("\xcf\xe5\xf2\xf0"); // "Петр" in Windows-1251
    // A null pointer with a text type; the bare nullptr in the table has a type of its own, and
    // both must print (null).
    LPCTSTR none = nullptr;
    check({
        CASE(_T("Иван"), _T("%s"), name),
        CASE(_T("Иван!"), _T("%s!"), name.GetString()),
        CASE(_T("[  Иван]"), _T("[%6s]"), name),
        CASE(_T("[Иван  ]"), _T("[%-6s]"), name),
        CASE(_T("[Ив]"), _T("[%.2s]"), name),
        CASE(_T("[abc]"), _T("[%s]"), _T("abc")),
        CASE(_T("(null)"), _T("%s"), none),
        CASE(_T("(null)"), _T("%s"), nullptr),
        CASE(_T("Петр"), _T("%S"), narrow),
        CASE(_T("Петр"), _T("%hs"), narrow.GetString()),
        CASE(_T("Иван"), _T("%ls"), name),
        CASE(_T("Иван"), _T("%ws"), name),
        CASE(_T("Иван"), _T("%lS"), name),
        CASE(_T("я"), _T("%c"), u'я'),
        CASE(_T("A"), _T("%c"), 65),
        CASE(_T("[  x]"), _T("[%3c]"), u'x'),
        CASE(_T("П"), _T("%C"), '\xcf'),
        CASE(_T("П"), _T("%c"), '\xcf'), // a narrow char is read in the ANSI code page
        CASE(_T("%%"), _T("%%%%")),
        CASE(_T("100%"), _T("%d%%"), 100),
        CASE(_T("%STYLE%"), _T("%%%s%%"), _T("STYLE")),
    });
}

TEST(FormatTest, FloatingPointUsesADotWhateverTheLocale) {
    // Russian uses a decimal comma, so a formatter that followed this locale would give 2,500000
    // for the first entry. If the locale can't be set, the test stops here, as the entries would
    // no longer show that it is ignored.
    ASSERT_NE(_tsetlocale(LC_ALL, _T("Russian_Russia.1251")), nullptr);
    const char* glibcBefore = std::setlocale(LC_NUMERIC, nullptr);
    // %g keeps six significant digits and turns to the exponent form when the exponent is below -4
    // or at least 6: 0.0001 stays as it is, 0.00001 becomes 1e-05, 123456.7 rounds to 123457 and
    // 1234567.0 becomes 1.23457e+06.
    check({
        CASE(_T("2.500000"), _T("%f"), 2.5),
        CASE(_T("2.50"), _T("%.2f"), 2.5),
        CASE(_T("0.1"), _T("%.1f"), 0.05000001),
        CASE(_T("3"), _T("%.0f"), 2.5000001),
        CASE(_T("2"), _T("%.0f"), 2.5), // to nearest, ties to even, as the exact binary value says
        CASE(_T("3."), _T("%#.0f"), 3.0),
        CASE(_T("-1.235"), _T("%.3f"), -1.2345678),
        CASE(_T("1.500000"), _T("%f"), 1.5f),
        CASE(_T("[   1.50]"), _T("[%7.2f]"), 1.5),
        CASE(_T("[-0001.50]"), _T("[%08.2f]"), -1.5),
        CASE(_T("[+1.5]"), _T("[%+.1f]"), 1.5),
        CASE(_T("1.234568e+03"), _T("%e"), 1234.5678),
        CASE(_T("1.23E-05"), _T("%.2E"), 0.0000123),
        CASE(_T("1e+100"), _T("%g"), 1e100),
        CASE(_T("0.0001"), _T("%g"), 0.0001),
        CASE(_T("1e-05"), _T("%g"), 0.00001),
        CASE(_T("123457"), _T("%g"), 123456.7),
        CASE(_T("1.23457e+06"), _T("%g"), 1234567.0),
        CASE(_T("2.5"), _T("%g"), 2.5),
        CASE(_T("2.50000"), _T("%#g"), 2.5),
        CASE(_T("1E+20"), _T("%G"), 1e20),
        CASE(_T("0"), _T("%g"), 0.0),
        CASE(_T("-0.000000"), _T("%f"), -0.0),
        CASE(_T("inf"), _T("%f"), std::numeric_limits<double>::infinity()),
        CASE(_T("-INF"), _T("%F"), -std::numeric_limits<double>::infinity()),
        CASE(_T("nan"), _T("%g"), std::nan("")),
        CASE(_T("[1.500]"), _T("[%.*f]"), 3, 1.5),
    });
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), glibcBefore);
    // Later tests in the same process must not inherit the Russian locale. A failed EXPECT doesn't
    // leave the test, so this is reached even when an entry is wrong.
    platform::ResetCrtLocale();
}

// The digits are upper case, padded with zeros to the full 64 bits and without 0x. A null pointer
// is printed as zeros here, unlike the (null) of %s.
TEST(FormatTest, PointersAreSixteenHexDigits) {
    const void* p = reinterpret_cast<const void*>(uintptr_t{0x12ab});
    EXPECT_EQ(fmt(_T("%p"), p), _T("00000000000012AB"));
    EXPECT_EQ(fmt(_T("%p"), nullptr), _T("0000000000000000"));
}

// A mismatched or missing argument leaves its specifier in the text; each specifier still takes its
// argument slot, so the ones after it keep their arguments.
TEST(FormatTest, MismatchedSpecifiersAreWrittenAsText) {
    // Often passed last to show which slot comes next: in "%-08.3d|%s" the 1.5 doesn't fit %d, so
    // that specifier stays as typed, flags included, yet uses up the 1.5, and %s prints x.
    const CString s(_T("x"));
    // Numbers aren't converted between kinds, so the integer 1 doesn't fit %f. A star needs an
    // integer of its own: with only 5 given, "%*d" takes it as the width and has no value left.
    check({
        CASE(_T("a %s b"), _T("a %s b")),
        CASE(_T("x and %s"), _T("%s and %s"), s),
        CASE(_T("%d"), _T("%d"), s),
        CASE(_T("%s 7"), _T("%s %d"), 5, 7),
        CASE(_T("%-08.3d|x"), _T("%-08.3d|%s"), 1.5, s),
        CASE(_T("%f"), _T("%f"), 1),
        CASE(_T("%c"), _T("%c"), s),
        CASE(_T("%c"), _T("%c"), 1.0),
        CASE(_T("%p"), _T("%p"), 3.0),
        CASE(_T("%*d"), _T("%*d"), s, 5),
        CASE(_T("%*d"), _T("%*d"), 5),
        CASE(_T("%.*f"), _T("%.*f"), 1.0, 2.0),
        CASE(_T("%s"), _T("%s"), CStringA("narrow")), // narrow text needs %S in the wide context
        CASE(_T("%S"), _T("%S"), s),
        CASE(_T("%n|x"), _T("%n|%s"), nullptr, s), // %n never writes
        CASE(_T("%y|1"), _T("%y|%d"), 1),          // an unknown conversion takes no argument
        CASE(_T("%a|x"), _T("%a|%s"), 1.0, s),     // unsupported, but it still takes its argument
        CASE(_T("1 %"), _T("%d %"), 1),            // a format ending inside a specifier
        CASE(_T("1 %-5"), _T("%d %-5"), 1),
        CASE(_T("1"), _T("%d"), 1, 2, s),              // extra arguments are ignored
        CASE(_T("%999999999d"), _T("%999999999d"), 1), // no unbounded padding
        CASE(_T("%.99999999f"), _T("%.99999999f"), 1.0),
        CASE(_T("%*d"), _T("%*d"), 1 << 30, 1),
    });
}

TEST(FormatTest, EngineAppendsWithTheGivenDecimalPoint) {
    std::u16string out = u"v=";
    platform::FormatAppend(out, u"%.1f %s", platform::MakeFormatArgs(3.25, u"z"), u',');
    // 3.25 is exact in binary and lies halfway between 3.2 and 3.3, so the tie goes to the even
    // digit, 2. The text already in out stays in front.
    EXPECT_EQ(out, u"v=3,2 z");
    EXPECT_EQ(platform::FormatText(u"%d-%d", 1, 2), u"1-2");
    out.clear();
    // A null format adds nothing; out was emptied first so that the check can see it.
    platform::FormatAppend(out, nullptr, {});
    EXPECT_TRUE(out.empty());
}

TEST(FormatTest, AppendFormatAndSelfReference) {
    CString s(_T("ab"));
    s.AppendFormat(_T("-%d"), 5);
    EXPECT_EQ(s, _T("ab-5"));
    // The old text has to stay readable until the result is complete; writing straight into the
    // buffer of s would destroy the argument while it is being read.
    s.Format(_T("[%s]"), s); // the argument is the string being formatted
    EXPECT_EQ(s, _T("[ab-5]"));
    // The format starts at the second character of the buffer of s, "ab-5]". It has no specifier,
    // so the 0 is an extra argument and is ignored.
    s.Format(s.GetString() + 1, 0); // so is the format
    EXPECT_EQ(s, _T("ab-5]"));
    s.Format(_T(""));
    EXPECT_TRUE(s.IsEmpty());
}
