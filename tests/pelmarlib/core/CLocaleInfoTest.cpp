/*
 * Checks locale settings and the Russian names of languages. An object made without an argument
 * follows the user's default locale even when that changes later, while one made with an id keeps
 * to it.
 */
#include "pelmarlib/core/CLocaleInfo.h"

#include <gtest/gtest.h>

#include "platform/base/datetime/DateLocale.h"
#include "platform/base/locale/LocaleData.h"

namespace {

class LocaleInfo : public ::testing::Test {
protected:
    // The default locale outlives a test, so it is set back for the ones that follow.
    void TearDown() override { platform::SetUserDefaultDateLcid(0x0419); }
};

TEST_F(LocaleInfo, SettingsOfTheUsersAndOtherLocales) {
    CLocaleInfo user;
    EXPECT_EQ(user.FirstDayOfWeek(), 0);
    EXPECT_TRUE(user.IsLeadingZero());
    EXPECT_EQ(user.GetDecimalPoint(), CString(u","));
    CLocaleInfo english(0x0409);
    // Days count from Monday as 0, so 6 is Sunday.
    EXPECT_EQ(english.FirstDayOfWeek(), 6);
    EXPECT_EQ(english.GetDecimalPoint(), CString(u"."));
    platform::SetUserDefaultDateLcid(0x0409);
    EXPECT_EQ(user.GetDecimalPoint(), CString(u"."));
}

TEST_F(LocaleInfo, LanguageNames) {
    EXPECT_EQ(CLocaleInfo::GetLocalName(0x0419), CString(u"Русский (Россия)"));
    EXPECT_EQ(CLocaleInfo::GetLocalName(0x0411), CString());

    CxMap<int, CString> locales;
    // The leftover entry shows that EnumLocales empties the map before filling it.
    locales.AddElement(1, 0)->value = u"stale";
    EXPECT_TRUE(CLocaleInfo().EnumLocales(locales));
    EXPECT_EQ(locales.GetCount(), static_cast<int>(platform::AllLocaleData().size()));
    EXPECT_EQ(locales.Find(1, CString(u"none")), CString(u"none"));
    EXPECT_EQ(locales.Find(0x0409, CString()), CString(u"Английский (США)"));
    EXPECT_EQ(locales.Find(0x0422, CString()), CString(u"Украинский (Украина)"));
}

} // namespace
