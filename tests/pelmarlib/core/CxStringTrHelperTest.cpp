/*
 * Checks text replacement driven by an ordered table of search and replacement pairs. The cases
 * fill a table through chained Map or HTMLMap calls, or pass the pairs as an argument list, run
 * StrTr on a string and compare the changed string with the expected text. Where several pairs
 * match at one position the earliest in the table decides, and replaced text is not searched
 * again, so the order of the Map calls is part of the input. The last test copies single pairs.
 */
#include "pelmarlib/core/CxStringTrHelper.h"

#include "pelmarlib/core/CxString.h"

#include <gtest/gtest.h>

namespace {

struct StrTrCase {
    const char16_t* text;
    const char16_t* expected;
};

TEST(CxStringTrHelper, FirstPairInTableOrderWinsWithoutChaining) {
    CxStringTrHelper names;
    names.Map(u"{name}", u"Ann").Map(u"{n}", u"1");
    CxStringTrHelper swap;
    swap.Map(u"a", u"b").Map(u"b", u"a");
    // Both pairs match at the start of "ab". With "a" entered first the result is x and the
    // untouched b; longFirst enters "ab" first and gets y.
    CxStringTrHelper shortFirst;
    shortFirst.Map(u"a", u"x").Map(u"ab", u"y");
    CxStringTrHelper longFirst;
    longFirst.Map(u"ab", u"y").Map(u"a", u"x");
    CxStringTrHelper self;
    self.Map(u"{v}", u"{v}{v}");

    struct Case {
        CxStringTrHelper* map;
        const char16_t* text;
        const char16_t* expected;
    } cases[] = {
        {&names, u"{name}/{n}", u"Ann/1"},
        {&names, u"{nam}{n}{", u"{nam}1{"},
        {&swap, u"ab", u"ba"},
        {&swap, u"abba-c", u"baab-c"},
        {&shortFirst, u"ab", u"xb"},
        {&longFirst, u"ab a", u"y x"},
        // A replacement holding the search text is not scanned again.
        {&self, u"{v}", u"{v}{v}"},
        {&names, u"", u""},
    };
    for (const Case& c : cases) {
        CxString s(c.text);
        EXPECT_EQ(&s.StrTr(c.map), &s);
        EXPECT_EQ(s, c.expected) << CString(c.text);
    }
}

TEST(CxStringTrHelper, MapReplacesAnExistingPairInItsPlace) {
    CxStringTrHelper map;
    // The second Map for "a" overwrites slot 0 instead of appending, so "a" keeps its priority
    // over "ab" and the text "ab" becomes "3b".
    map.Map(u"a", u"1").Map(u"ab", u"2").Map(u"a", u"3");
    ASSERT_EQ(map.GetSize(), 2);
    EXPECT_EQ(map[0]->m_sFrom, u"a");
    EXPECT_EQ(map[0]->m_sTo, u"3");
    EXPECT_EQ(map[0]->m_nLen, 1);
    EXPECT_EQ(map[1]->m_nLen, 2);
    EXPECT_EQ(CxString(u"ab").StrTr(&map), u"3b");
    // Case matters for the search text.
    map.Map(u"A", u"4");
    EXPECT_EQ(map.GetSize(), 3);
}

TEST(CxStringTrHelper, EmptySearchTextIsNeverTaken) {
    CxStringTrHelper map;
    map.Map(u"", u"X").Map(nullptr, u"Y").Map(u"b", u"B");
    EXPECT_EQ(CxString(u"abc").StrTr(&map), u"aBc");
}

TEST(CxStringTrHelper, HTMLMapEscapesTheReplacement) {
    CxStringTrHelper map;
    map.HTMLMap(u"{name}", u" <Ann & Bob> ").HTMLMap(u"{empty}", u"").Map(u"{raw}", u"<b>");
    EXPECT_EQ(CxString(u"{name}|{empty}|{raw}").StrTr(&map), u"&lt;Ann &amp; Bob&gt;|&nbsp;|<b>");
}

TEST(CxStringTrHelper, ListFormStopsAtTheFirstNullOrEmptySearch) {
    // The null stands where a search text is expected, so the pair c, 3 behind it is not applied.
    EXPECT_EQ(CxString(u"a-b-c").StrTr(u"a", u"1", u"b", u"2", nullptr, u"c", u"3"), u"1-2-c");
    EXPECT_EQ(CxString(u"a-b-c").StrTr(u"a", u"1", u"", u"x", u"c", u"3"), u"1-b-c");
    // Later duplicates replace earlier ones; a search without its replacement ends the list.
    EXPECT_EQ(CxString(u"a-b").StrTr(u"a", u"1", u"a", u"9", u"b"), u"9-b");
    EXPECT_EQ(CxString(u"").StrTr(u"", u"x"), u"");
    const CString from(u"{x}");
    EXPECT_EQ(CxString(u"<{x}>").StrTr(from, CString(u"y")), u"<y>");
}

TEST(CxStringTrHelper, CopiesOfAPairKeepAllFields) {
    StrTr_ST a(u"abc", u"x");
    StrTr_ST b(a);
    StrTr_ST c;
    EXPECT_EQ(c.m_nLen, 0);
    c = a;
    EXPECT_EQ(b.m_sFrom, u"abc");
    EXPECT_EQ(b.m_nLen, 3);
    EXPECT_EQ(c.m_sTo, u"x");
    EXPECT_EQ(c.m_nLen, 3);
}

} // namespace
