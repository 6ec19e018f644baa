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
    EXPECT_EQ(OrgCodeKey(u"ёлка"), OrgCodeKey(u"ЕЛКА"));
    EXPECT_EQ(OrgCodeKey(u"йод"), OrgCodeKey(u"иод"));
    EXPECT_EQ(OrgCodeKey(u"їжак ґ"), CString(u"ІЖАК Ґ"));
    // Letters of the other alphabet are another code, however alike they look.
    EXPECT_NE(OrgCodeKey(u"\u0410\u0410\u0410"), OrgCodeKey(u"AAA"));
}

TEST(OrgCodeTest, AQuestionShowsEveryCharacterBeyondAsciiByItsNumber) {
    EXPECT_EQ(VisibleOrgCode(u"AAA"), CString(u"AAA"));
    EXPECT_EQ(VisibleOrgCode(u"\u0410AA"), CString(u"\u0410AA (U+0410)"));
    EXPECT_EQ(VisibleOrgCode(u"A\u200B<"), CString(u"A\u200B&lt; (U+200B)"));
}

} // namespace
