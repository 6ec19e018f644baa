/*
 * Checks the locale functions against the built-in table: single items, failures, numeric answers,
 * enumeration and the C runtime's locale. The user's default locale and the runtime locale are
 * shared by the whole process. Tests change them freely and rely on the fixture to put Russian
 * back afterwards, because several expectations hold only with a Russian default.
 */
#include "platform/base/locale/LocaleApi.h"

#include <gtest/gtest.h>

#include "platform/base/crt/Locale.h"
#include "platform/base/locale/LocaleData.h"
#include "platform/base/string/CString.h"
#include "platform/base/sys/LastError.h"

#include <vector>

using namespace platform;

namespace {

// A language identifier holds the primary language in its low ten bits and the sub-language above
// them: 0x0419 is language 0x19 with sub-language 1, and 0x0409 is language 0x09 with sub-language
// 1.
constexpr LCID kRussian = 0x0419;
constexpr LCID kEnglish = 0x0409;

class LocaleApi : public ::testing::Test {
protected:
    void TearDown() override {
        SetUserDefaultDateLcid(kRussian);
        ResetCrtLocale();
    }
};

// The returned count includes the terminator, so even an empty item gives 1 and only a failure
// gives 0. The marker text keeps the two apart.
CString Info(LCID lcid, LCTYPE type) {
    WCHAR buffer[256] = {};
    const int n = GetLocaleInfoW(lcid, type, buffer, 256);
    return n > 0 ? CString(buffer) : CString(u"<fail>");
}

struct InfoCase {
    LCID lcid;
    LCTYPE type;
    const char16_t* expected;
};

TEST_F(LocaleApi, ItemsOfTheTable) {
    // Days count from Monday, so a first day of 0 is Monday and 6 is Sunday, and the seventh day
    // name is Sunday's. 0x0809 has the primary language 0x09 and is answered from the English
    // entry. Language names follow the user's default, hence the Russian name for English.
    const InfoCase cases[] = {
        {kRussian, LOCALE_SDECIMAL, u","},
        {kRussian, LOCALE_STHOUSAND, u"\u00A0"},
        {kRussian, LOCALE_SGROUPING, u"3;0"},
        {kRussian, LOCALE_IFIRSTDAYOFWEEK, u"0"},
        {kRussian, LOCALE_ILZERO, u"1"},
        {kRussian, LOCALE_SSHORTDATE, u"dd.MM.yyyy"},
        {kRussian, LOCALE_SDATE, u"."},
        {kEnglish, LOCALE_SDATE, u"/"},
        {kRussian, LOCALE_STIMEFORMAT, u"H:mm:ss"},
        {kRussian, LOCALE_SDAYNAME1, u"понедельник"},
        {kRussian, LOCALE_SDAYNAME1 + 6, u"воскресенье"},
        {kRussian, LOCALE_SABBREVDAYNAME1 + 6, u"Вс"},
        {kRussian, LOCALE_SMONTHNAME1 + 11, u"Декабрь"},
        {kRussian, LOCALE_IDEFAULTANSICODEPAGE, u"1251"},
        {kRussian, LOCALE_IDEFAULTCODEPAGE, u"866"},
        {kRussian, LOCALE_ILANGUAGE, u"0419"},
        {kRussian, LOCALE_SNATIVELANGNAME, u"русский"},
        {kRussian, LOCALE_SLANGUAGE, u"Русский (Россия)"},
        {kEnglish, LOCALE_SDECIMAL, u"."},
        {kEnglish, LOCALE_IFIRSTDAYOFWEEK, u"6"},
        {kEnglish, LOCALE_IDEFAULTANSICODEPAGE, u"1252"},
        {kEnglish, LOCALE_SLANGUAGE, u"Английский (США)"},
        {0x0422, LOCALE_SNATIVELANGNAME, u"українська"},
        // the user's default and a sub-language the table lacks
        {LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, u","},
        {0x0809, LOCALE_SDECIMAL, u"."},
    };
    for (const InfoCase& c : cases)
        EXPECT_EQ(Info(c.lcid, c.type), CString(c.expected)) << std::hex << c.lcid << " " << c.type;
}

TEST_F(LocaleApi, InterfaceLanguageNamesLanguages) {
    SetUserDefaultDateLcid(kEnglish);
    // The locale asked about is still Russian. Only the language in which its name is given has
    // changed.
    EXPECT_EQ(Info(kRussian, LOCALE_SLANGUAGE), CString(u"Russian (Russia)"));
    EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL), CString(u"."));
    EXPECT_EQ(GetUserDefaultLangID(), 0x0409);
}

TEST_F(LocaleApi, Failures) {
    WCHAR buffer[4] = {};
    SetLastError(0);
    // Unlike 0x0809 above, 0x0411 has a primary language that the table lacks altogether, so there
    // is no entry to fall back on.
    EXPECT_EQ(GetLocaleInfoW(0x0411, LOCALE_SDECIMAL, buffer, 4), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(GetLocaleInfoW(kRussian, 0x7777, buffer, 4), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
    // The item exists but is a text, so it cannot be asked for as a number.
    EXPECT_EQ(GetLocaleInfoW(kRussian, LOCALE_SNATIVELANGNAME | LOCALE_RETURN_NUMBER, buffer, 4), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
    // "русский" needs 8 characters with its terminator
    EXPECT_EQ(GetLocaleInfoW(kRussian, LOCALE_SNATIVELANGNAME, nullptr, 0), 8);
    EXPECT_EQ(GetLocaleInfoW(kRussian, LOCALE_SNATIVELANGNAME, buffer, 4), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST_F(LocaleApi, ReturnNumber) {
    DWORD value = 99;
    // With LOCALE_RETURN_NUMBER the buffer receives a binary DWORD instead of digits. Sizes are
    // still counted in WCHARs, so its four bytes are passed and reported as 2.
    EXPECT_EQ(GetLocaleInfoW(kEnglish, LOCALE_IFIRSTDAYOFWEEK | LOCALE_RETURN_NUMBER,
                             reinterpret_cast<LPWSTR>(&value), 2),
              2);
    EXPECT_EQ(value, 6u);
}

// The enumeration callback receives nothing but the identifier, so the list and the limit reach it
// through globals.
std::vector<CString>* g_seen = nullptr;
int g_stopAfter = 0;

BOOL CALLBACK Collect(LPWSTR id) {
    g_seen->push_back(CString(id));
    // The new item is already counted here. With a limit of 1 the first call returns false and
    // ends the enumeration after one locale.
    return static_cast<int>(g_seen->size()) < g_stopAfter;
}

TEST_F(LocaleApi, EnumeratesEveryLocaleAndStopsWhenAsked) {
    std::vector<CString> seen;
    g_seen = &seen;
    // The limit must stay above the size of the table, or the callback would end the full
    // enumeration early.
    g_stopAfter = 100;
    EXPECT_TRUE(EnumSystemLocalesW(Collect, LCID_INSTALLED));
    ASSERT_EQ(seen.size(), AllLocaleData().size());
    EXPECT_EQ(seen[0], CString(u"00000419"));
    EXPECT_EQ(seen[1], CString(u"00000409"));

    seen.clear();
    g_stopAfter = 1;
    // Being stopped by the callback is not a failure, so the result is still TRUE.
    EXPECT_TRUE(EnumSystemLocalesW(Collect, LCID_SUPPORTED));
    EXPECT_EQ(seen.size(), 1u);

    SetLastError(0);
    EXPECT_FALSE(EnumSystemLocalesW(Collect, 0x10));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
    // The list is local to this test, so the global must not keep pointing at it.
    g_seen = nullptr;
}

TEST_F(LocaleApi, CrtLocaleReadsTheTable) {
    ASSERT_NE(_wsetlocale(LC_ALL, u"Ukrainian_Ukraine.1251"), nullptr);
    EXPECT_EQ(GetCrtDecimalPoint(), u',');
    // A language name alone is enough to select an entry; country and code page may be left out.
    ASSERT_NE(_wsetlocale(LC_ALL, u"English"), nullptr);
    EXPECT_EQ(GetCrtDecimalPoint(), u'.');
    EXPECT_EQ(CString(_wsetlocale(LC_ALL, u"")), CString(u"Russian_Russia.1251"));
    EXPECT_EQ(GetCrtNumberForm().thousandsSeparator, u'\u00A0');
}

} // namespace
