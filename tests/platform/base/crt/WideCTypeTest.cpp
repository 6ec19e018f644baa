/*
 * Checks upper and lower case mapping and character classes for wide characters, with Cyrillic,
 * symbols and Unicode spaces beside ASCII. Each function is called with char16_t and in places
 * with int, since the argument type may select a different overload and both must agree.
 */
#include "platform/base/crt/WideCType.h"

#include <gtest/gtest.h>

#include <cwctype>

TEST(WideCTypeTest, CaseMappingIsUnicodes) {
    EXPECT_EQ(towupper(u'я'), u'Я');
    EXPECT_EQ(towlower(u'Ё'), u'ё');
    EXPECT_EQ(towupper(u'a'), u'A');
    EXPECT_EQ(towupper(u'1'), u'1');
    // Half of a surrogate pair has no case of its own, so it comes back unchanged.
    EXPECT_EQ(towupper(char16_t(0xD801)), char16_t(0xD801));
    // An int argument (as from a character read into an int) still takes the Unicode mapping,
    // not glibc's C-locale towupper.
    const int c = u'ж';
    EXPECT_EQ(towupper(c), int(u'Ж'));
    // The end-of-file value -1 must pass through as it is, not be cut to 0xFFFF.
    EXPECT_EQ(towlower(-1), -1);
    EXPECT_EQ(towupper('b'), int('B'));
}

TEST(WideCTypeTest, Classification) {
    struct Case {
        char16_t c;
        bool alpha, digit, space, upper, lower, punct;
    } cases[] = {
        {u'a', true, false, false, false, true, false},
        {u'Ж', true, false, false, true, false, false},
        {u'ё', true, false, false, false, true, false},
        {u'7', false, true, false, false, false, false},
        {u'٣', false, false, false, false, false, false}, // only '0'..'9' are digits
        {u' ', false, false, true, false, false, false},
        {u'\t', false, false, true, false, false, false},
        {u'\u00A0', false, false, true, false, false, false},
        {u'\u3000', false, false, true, false, false, false},
        {u',', false, false, false, false, false, true},
        {u'№', false, false, false, false, false, true},
        {u'«', false, false, false, false, false, true},
    };
    // The functions promise just zero or nonzero, hence the comparison with 0 before matching a
    // bool. The code unit is printed as a number to identify a failing row.
    for (const Case& k : cases) {
        EXPECT_EQ(iswalpha(k.c) != 0, k.alpha) << int(k.c);
        EXPECT_EQ(iswdigit(k.c) != 0, k.digit) << int(k.c);
        EXPECT_EQ(iswspace(k.c) != 0, k.space) << int(k.c);
        EXPECT_EQ(iswupper(k.c) != 0, k.upper) << int(k.c);
        EXPECT_EQ(iswlower(k.c) != 0, k.lower) << int(k.c);
        EXPECT_EQ(iswpunct(k.c) != 0, k.punct) << int(k.c);
        EXPECT_EQ(iswalnum(k.c) != 0, k.alpha || k.digit) << int(k.c);
        EXPECT_EQ(iswalpha(int(k.c)) != 0, k.alpha) << int(k.c);
    }
    EXPECT_TRUE(iswxdigit(u'F'));
    EXPECT_FALSE(iswxdigit(u'g'));
    EXPECT_TRUE(iswcntrl(u'\n'));
    EXPECT_FALSE(iswprint(u'\n'));
    EXPECT_TRUE(iswprint(u' '));
    // A space is printable but leaves no mark, which is where iswprint and iswgraph part.
    EXPECT_FALSE(iswgraph(u' '));
    EXPECT_FALSE(iswalpha(-1));
    // One past the last code point, 0x10FFFF; cut to 16 bits it would be 0.
    EXPECT_FALSE(iswspace(0x110000));
}
