/*
 * Checks the wide setlocale call and the platform queries that depend on it: accepted names,
 * refused names, categories set one by one, and the decimal point and digit grouping in force. The
 * locale is shared by the whole process, so the fixture puts it back after each test. A test sets
 * a category, then reads it back with a null name or asks for the number form.
 */
#include "platform/base/crt/Locale.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

// Copying the text at once means a later call can't change what a test compares. A null result
// becomes "<null>", so tables can list a refusal like any other outcome.
std::u16string set(int category, const char16_t* name) {
    const char16_t* r = _wsetlocale(category, name);
    return r ? std::u16string(r) : std::u16string(u"<null>");
}

class LocaleTest : public testing::Test {
protected:
    void TearDown() override {
        platform::ResetCrtLocale();
        // The user default is a setting of its own, which one test changes; the results expected
        // for "" and ".1251" rest on it being Russian.
        platform::SetCrtUserDefaultLocale(u"Russian_Russia.1251");
    }
};

} // namespace

TEST_F(LocaleTest, NamesAreReadAsWindowsReadsThem) {
    struct Case {
        const char16_t* name;
        const char16_t* result;
    } cases[] = {
        {u"Russian_Russia.1251", u"Russian_Russia.1251"},
        {u"russian", u"Russian_Russia.1251"},
        {u"RUS", u"Russian_Russia.1251"},
        {u"ru-RU", u"Russian_Russia.1251"},
        {u"Russian_Russia.866", u"Russian_Russia.866"},
        {u"English_United States.1252", u"English_United States.1252"},
        {u".1251", u"Russian_Russia.1251"}, // the user's language with that code page
        {u"", u"Russian_Russia.1251"},
        {u"C", u"C"},
        {u"Klingon_Qo'noS.1251", u"<null>"},
        {u"Russian_France", u"<null>"},
        {u"Russian.12x", u"<null>"},
    };
    // Rows run without a reset between them. ".1251" follows the English row and still gives
    // Russian, so its language comes from the user default, not from the locale in force.
    for (const Case& c : cases)
        EXPECT_EQ(set(LC_ALL, c.name), c.result) << testing::PrintToString(std::u16string(c.name));
}

TEST_F(LocaleTest, AFailedCallKeepsTheLocale) {
    set(LC_ALL, u"Russian");
    EXPECT_EQ(set(LC_ALL, u"Nowhere"), u"<null>");
    EXPECT_EQ(set(LC_ALL, nullptr), u"Russian_Russia.1251");
    EXPECT_EQ(platform::GetCrtDecimalPoint(), u',');
    EXPECT_EQ(set(LC_MESSAGES, u"C"), u"<null>"); // not a category of the Windows run-time
}

TEST_F(LocaleTest, CategoriesAreSetApart) {
    set(LC_ALL, u"C");
    set(LC_NUMERIC, u"Russian");
    EXPECT_EQ(set(LC_NUMERIC, nullptr), u"Russian_Russia.1251");
    EXPECT_EQ(set(LC_TIME, nullptr), u"C");
    // While categories differ, the LC_ALL query lists them as name=value pairs; once LC_NUMERIC is
    // back to C, it shrinks to the single name.
    EXPECT_EQ(set(LC_ALL, nullptr),
              u"LC_COLLATE=C;LC_CTYPE=C;LC_MONETARY=C;LC_NUMERIC=Russian_Russia.1251;LC_TIME=C");
    const platform::CrtNumberForm ru = platform::GetCrtNumberForm();
    EXPECT_EQ(ru.decimalPoint, u',');
    EXPECT_EQ(ru.thousandsSeparator, u'\u00A0');
    EXPECT_EQ(ru.grouping, 3);
    set(LC_NUMERIC, u"C");
    const platform::CrtNumberForm c = platform::GetCrtNumberForm();
    EXPECT_EQ(c.decimalPoint, u'.');
    EXPECT_EQ(c.thousandsSeparator, 0);
    EXPECT_EQ(set(LC_ALL, nullptr), u"C");
}

TEST_F(LocaleTest, UserDefaultIsSettable) {
    platform::SetCrtUserDefaultLocale(u"English_United States.1252");
    EXPECT_EQ(set(LC_ALL, u""), u"English_United States.1252");
    EXPECT_EQ(platform::GetCrtDecimalPoint(), u'.');
}

// Report builders format dates on several threads at once: a query on one thread must leave the
// text another thread got from its own call as it was.
TEST_F(LocaleTest, EachThreadKeepsTheTextItsLastCallReturned) {
    // Holds the raw pointer instead of using the helper, whose copy would hide an overwrite by the
    // other thread.
    const char16_t* mine = _wsetlocale(LC_TIME, u"C");
    ASSERT_NE(mine, nullptr);
    std::thread other([] {
        for (int i = 0; i < 100; ++i) {
            _wsetlocale(LC_TIME, i % 2 ? u"English_United States.1252" : u"Russian_Russia.1251");
            _wsetlocale(LC_TIME, nullptr);
        }
    });
    other.join();
    EXPECT_EQ(std::u16string(mine), u"C");
    // The last turn has i = 99, which is odd, so English is what remains.
    EXPECT_EQ(set(LC_TIME, nullptr), u"English_United States.1252"); // the setting itself is shared
}
