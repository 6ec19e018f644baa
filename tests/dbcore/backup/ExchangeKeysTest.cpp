// The names of the senders' key variables: one name for every spelling of a code, within the
// 64 characters the column holds, and read back into the code they name.

#include "dbcore/backup/ExchangeKeys.h"

#include <gtest/gtest.h>

namespace {

TEST(ExchangeKeysTest, EverySpellingOfACodeHasOneNameThatFitsTheColumn) {
    const struct {
        const char16_t *code, *other;
    } spellings[] = {
        {u"aaa", u" AAA "},
        {u"ёлка", u"ЕЛКА"},
        {u"ORG№1", u"orgno1"},
        {u"областной центр помощи 1", u"ОБЛАСТНОЙ ЦЕНТР ПОМОЩИ 1"},
    };
    for (const auto& s : spellings) {
        EXPECT_EQ(ExchangeKeyVariable(s.code), ExchangeKeyVariable(s.other)) << CString(s.code).ToUtf8();
        EXPECT_LE(ExchangeKeyVariable(s.code).GetLength(), 64);
    }
    EXPECT_NE(ExchangeKeyVariable(u"ЙВА"), ExchangeKeyVariable(u"ИВА"));
    // Long codes that begin alike are named apart.
    EXPECT_NE(ExchangeKeyVariable(u"ОБЛАСТНОЙ ЦЕНТР ПОМОЩИ 1"),
              ExchangeKeyVariable(u"ОБЛАСТНОЙ ЦЕНТР ПОМОЩИ 2"));
}

TEST(ExchangeKeysTest, ANameIsReadBackIntoItsCodeOrIntoNone) {
    CString code;
    ASSERT_TRUE(ExchangeKeyCode(ExchangeKeyVariable(u"йод"), code));
    EXPECT_EQ(code, CString(u"ЙОД"));
    for (const char16_t* name : {u"ExchangeKey.", u"ExchangeKey.4", u"ExchangeKey.zz", u"ExchangeKey.ff",
                                 u"DatabaseVersion", u"ExchangeKey.=00"}) {
        EXPECT_FALSE(ExchangeKeyCode(name, code)) << CString(name).ToUtf8();
    }
    EXPECT_FALSE(ExchangeKeyCode(ExchangeKeyVariable(u"ОБЛАСТНОЙ ЦЕНТР ПОМОЩИ 1"), code));
}

} // namespace
