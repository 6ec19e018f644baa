/*
 * Checks splitting a text into a string array with Explode, joining it again with Implode, and the
 * lookups SafeGetAt and Find. The split cases run from a table of separators, text and option
 * bits. Implode drops empty items that Explode keeps, so the two undo each other only for lists
 * without empty items.
 */
#include "pelmarlib/core/CStringArrayX.h"

#include "pelmarlib/core/CAccStringT.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<CString> Items(const CStringArrayX& a) {
    std::vector<CString> out;
    for (INT_PTR i = 0; i < a.GetSize(); ++i)
        out.push_back(a[i]);
    return out;
}

struct ExplodeCase {
    const char16_t* separators;
    const char16_t* text;
    UINT options;
    std::vector<CString> items;
};

TEST(CStringArrayX, ExplodeSplitsWithTheTokeniser) {
    // A separator at the end adds no item, while a leading or doubled one gives an empty item:
    // "a,b," has two items and ",," two empty ones. Without 0x80 each character of the separator
    // text splits by itself; with it "::" counts as a whole, so "b:c" stays together.
    const ExplodeCase cases[] = {
        {u",", u"a,b", 0, {u"a", u"b"}},
        {u",", u"a,b,", 0, {u"a", u"b"}},
        {u",", u",a", 0, {u"", u"a"}},
        {u",", u"a,,b", 0, {u"a", u"", u"b"}},
        {u",", u",", 0, {u""}},
        {u",", u",,", 0, {u"", u""}},
        {u",", u"", 0, {}},
        {u",", nullptr, 0, {}},
        {u",;", u"a;b,c", 0, {u"a", u"b", u"c"}},
        {u",", u"x,'y,z'", 0x02, {u"x", u"'y,z'"}},
        {u",", u"x,\"y,z\",w", 0x01, {u"x", u"\"y,z\"", u"w"}},
        {u",", u"f(a,b),[c,d]", 0x0C, {u"f(a,b)", u"[c,d]"}},
        {u",", u"a\\,b,c", 0x40, {u"a\\,b", u"c"}},
        {u"::", u"a::b:c::", 0x80, {u"a", u"b:c"}},
        {u" ", u" a  b ", 0, {u"", u"a", u"", u"b"}},
    };
    for (const ExplodeCase& c : cases) {
        CStringArrayX a;
        EXPECT_EQ(&a.Explode(c.separators, c.text, c.options), &a);
        EXPECT_EQ(Items(a), c.items) << CString(c.text ? c.text : u"(null)");
    }
}

TEST(CStringArrayX, ExplodeEmptiesTheArrayFirst) {
    CStringArrayX a;
    a.Explode(u",", u"a,b,c");
    ASSERT_EQ(a.GetSize(), 3);
    a.Explode(u",", u"");
    EXPECT_EQ(a.GetSize(), 0);
    a.Explode(u",", u"x");
    EXPECT_EQ(Items(a), (std::vector<CString>{u"x"}));
}

TEST(CStringArrayX, ImplodeSkipsEmptyItems) {
    struct Case {
        std::vector<CString> items;
        const char16_t* separator;
        const char16_t* expected;
    } cases[] = {
        {{u"a", u"", u"b"}, u",", u"a,b"},
        {{u"", u"b"}, u",", u"b"},
        {{u"a", u""}, u",", u"a"},
        {{}, u",", u""},
        {{u"a", u"b", u"c"}, u", ", u"a, b, c"},
        {{u"a", u"b"}, nullptr, u"ab"},
        {{u"'x,y'", u"z"}, u",", u"'x,y',z"},
    };
    for (const Case& c : cases) {
        CStringArrayX a;
        for (const CString& item : c.items)
            a.Add(item);
        // Both targets start with old text, to show that Implode replaces what they hold and does
        // not append.
        CxString result(u"old");
        EXPECT_EQ(&a.Implode(c.separator, result), &result);
        EXPECT_EQ(result, c.expected);

        CAccStringT acc;
        acc.Add(u"stale");
        EXPECT_EQ(CString(a.Implode(c.separator, acc)), c.expected);
        EXPECT_EQ(CString(acc.GetString()), c.expected);
    }
}

TEST(CStringArrayX, ExplodeThenImplodeKeepsQuotes) {
    CStringArrayX a;
    // The options keep the commas inside the quotes and parentheses from splitting, so three items
    // come out and joining them restores the text.
    a.Explode(u",", u"id,'a,b',(1,2)", 0x06);
    CxString joined;
    EXPECT_EQ(a.Implode(u",", joined), u"id,'a,b',(1,2)");
}

TEST(CStringArrayX, SafeGetAtAndFind) {
    CStringArrayX a;
    a.Explode(u",", u"a,A,b");
    EXPECT_EQ(a.SafeGetAt(1, u"none"), u"A");
    EXPECT_EQ(a.SafeGetAt(3, u"none"), u"none");
    EXPECT_EQ(a.SafeGetAt(-1, u"none"), u"none");
    // A null default gives an empty string.
    EXPECT_EQ(a.SafeGetAt(5, nullptr), u"");
    EXPECT_EQ(a.Find(u"A"), 1);
    EXPECT_EQ(a.Find(u"a"), 0);
    // Find compares case and returns -1 when nothing matches; "A" above is found at 1, past the
    // "a" at 0.
    EXPECT_EQ(a.Find(u"B"), -1);
    CStringArrayX b;
    b.Explode(u",", u"x,,y");
    EXPECT_EQ(b.Find(u""), 1);
}

} // namespace
