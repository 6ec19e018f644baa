/*
 * Checks the UTF-16 string functions against literal results: comparison and searching, copying
 * into fixed buffers, and in-place case change. Each test stands alone and keeps its data in local
 * buffers. Cyrillic text runs beside Latin, so code units above 0xFF and case folding outside
 * ASCII are covered as well.
 */
#include "platform/base/crt/WideCrt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

TEST(WideStringTest, OrdinalAndCaseInsensitiveComparison) {
    EXPECT_EQ(wcslen(u"Привет"), 6u);
    EXPECT_LT(wcscmp(u"A", u"a"), 0);
    EXPECT_LT(wcscmp(u"z", u"а"), 0);
    EXPECT_GT(wcscmp(u"ab", u"a"), 0);
    EXPECT_EQ(wcsncmp(u"abcX", u"abcY", 3), 0);
    EXPECT_EQ(_wcsicmp(u"ПрИвЕт", u"привет"), 0);
    EXPECT_EQ(_tcsicmp(u"Ёлка", u"ёЛКА"), 0);
    // '_' is 0x5F, between 'A' (0x41) and 'a' (0x61), so folding to upper case would turn the sign
    // round.
    EXPECT_LT(_wcsicmp(u"_", u"a"), 0); // lower-case folding, as MSVC's
    EXPECT_LT(_wcsicmp(u"аб", u"АБВ"), 0);
    EXPECT_EQ(_wcsnicmp(u"ABCx", u"abcy", 3), 0);
    EXPECT_NE(_tcsnicmp(u"ABCx", u"abcy", 4), 0);
}

// The length is read in aligned blocks: the end is found wherever the text starts and ends within
// them, and units before the text (NULs included) do not count.
TEST(WideStringTest, LengthAtEveryStartAndEndWithinABlock) {
    alignas(16) char16_t buffer[64];
    for (size_t start = 0; start < 9; ++start) {
        for (size_t length = 0; length < 40; ++length) {
            std::fill(std::begin(buffer), std::end(buffer), u'\0');
            // Units such as 0x0100 have a zero low byte, so a scan that tested bytes instead of
            // whole units would stop early.
            for (size_t i = 0; i < length; ++i)
                buffer[start + i] =
                    i % 3 == 0 ? u'я' : static_cast<char16_t>(0x100 * (i % 5 + 1)); // low bytes 0
            EXPECT_EQ(wcslen(buffer + start), length) << start << " " << length;
        }
    }
}

TEST(WideStringTest, SearchAndCopy) {
    char16_t buf[16] = u"a.b.c";
    EXPECT_EQ(wcschr(buf, u'.') - buf, 1);
    EXPECT_EQ(wcschr(buf, u'\0') - buf, 5);
    EXPECT_EQ(_tcsrchr(buf, u'.') - buf, 3);
    EXPECT_EQ(wcschr(buf, u'x'), nullptr);
    EXPECT_EQ(wcsstr(buf, u"b.c") - buf, 2);
    EXPECT_EQ(wcsstr(buf, u"") - buf, 0);
    EXPECT_EQ(wcsstr(buf, u"c."), nullptr);
    EXPECT_EQ(wcspbrk(buf, u"cb") - buf, 2);
    EXPECT_EQ(wcsspn(u"aab", u"a"), 2u);
    EXPECT_EQ(wcscspn(u"aab", u"b"), 2u);

    wcscpy(buf, u"ab");
    wcscat(buf, u"вг");
    EXPECT_EQ(std::u16string(buf), u"abвг");
    wcsncat(buf, u"xyz", 2);
    EXPECT_EQ(std::u16string(buf), u"abвгxy");

    char16_t pad[5] = {u'q', u'q', u'q', u'q', u'q'};
    wcsncpy(pad, u"ab", 4);
    // The explicit length 5 makes the comparison cover the padding NULs and the untouched last
    // 'q'.
    EXPECT_EQ(std::u16string(pad, 5), std::u16string(u"ab\0\0q", 5));
    // The NUL at pad[3] is left from the previous call.
    wcsncpy(pad, u"abcdef", 3); // a full copy is not terminated
    EXPECT_EQ(std::u16string(pad, 5), std::u16string(u"abc\0q", 5));
}

TEST(WideStringTest, UpperAndLowerInPlace) {
    char16_t s[] = u"Щука and ёж";
    EXPECT_EQ(_wcsupr(s), s);
    EXPECT_EQ(std::u16string(s), u"ЩУКА AND ЁЖ");
    _tcslwr(s);
    EXPECT_EQ(std::u16string(s), u"щука and ёж");
}
