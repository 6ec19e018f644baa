// The one form of organisation codes: which codes a package may carry, which spellings are one
// organisation, and how a question shows a code that only looks like another.

#include "dbcore/backup/OrgCode.h"

#include <gtest/gtest.h>

namespace {

TEST(OrgCodeTest, APackageCarriesOnlyPlainCodesOfOneAlphabet) {
    const struct {
        const char16_t* code;
        bool bPlain;
    } cases[] = {
        {u"ORG-A", true},      {u"Орг №5 (юг)", true}, {u"Їжак.Ґ/1_#", true},
        {u"", false},          {u"ÀAA", false}, // a Latin letter with an accent
        {u"AAA\u200B", false},                  // a zero-width space
        {u"\u202EAAA", false},                  // a direction override
        {u"\u0410AA", false},                   // a Cyrillic A among Latin ones
        {u"A\tA", false},      {u"A'A", false},        {u"A<b>", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsPlainOrgCode(c.code), c.bPlain) << CString(c.code).ToUtf8();
    EXPECT_TRUE(IsPlainOrgCode(CString(u'A', 64)));
    EXPECT_FALSE(IsPlainOrgCode(CString(u'A', 65)));
}

TEST(OrgCodeTest, SpellingsTheServerComparesAsEqualHaveOneKey) {
    EXPECT_EQ(OrgCodeKey(u" org-a "), CString(u"ORG-A"));
    EXPECT_EQ(OrgCodeKey(u"їжак ґ №1"), CString(u"ЇЖАК Г NO1"));
    const struct {
        const char16_t *one, *other;
        bool bSame;
    } pairs[] = {
        {u"ёлка", u"ЕЛКА", true},      {u"ҐРУПА", u"ГРУПА", true}, {u"ORG№1", u"ORGNO1", true},
        {u"abc", u"ABC", true},        {u"йод", u"иод", false},    {u"ЇВА", u"ІВА", false},
        {u"ЎЛА", u"УЛА", false},       {u"ЄВА", u"ЕВА", false},    {u"\u0410\u0410\u0410", u"AAA", false},
        {u"ORG №1", u"ORGNO1", false},
    };
    for (const auto& c : pairs)
        EXPECT_EQ(OrgCodeKey(c.one) == OrgCodeKey(c.other), c.bSame)
            << CString(c.one).ToUtf8() << " " << CString(c.other).ToUtf8();
}

// Key variables of earlier builds are named by the fold they made.
TEST(OrgCodeTest, TheEarlierFormFoldedThreeLettersMore) {
    EXPECT_EQ(EarlierOrgCodeKey(u" йод їжак ўлада ёлка ґ№ "), CString(u"ИОД ІЖАК УЛАДА ЕЛКА Ґ№"));
}

TEST(OrgCodeTest, AQuestionShowsEveryCharacterBeyondAsciiByItsNumber) {
    EXPECT_EQ(VisibleOrgCode(u"AAA"), CString(u"AAA"));
    EXPECT_EQ(VisibleOrgCode(u"\u0410AA"), CString(u"\u0410AA (U+0410)"));
    EXPECT_EQ(VisibleOrgCode(u"A\u200B<"), CString(u"A\u200B&lt; (U+200B)"));
}

} // namespace
