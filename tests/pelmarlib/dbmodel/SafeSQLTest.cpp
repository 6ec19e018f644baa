/*
 * Pins the exact text that SafeSQL and QuoteSQLName make of values, dates and names before they go
 * into a statement. Values get backslash escapes and, unless the option says otherwise, single
 * quotes; names get backquotes. For both, a null pointer gives the same text as an empty string.
 */
#include "pelmarlib/dbmodel/SafeSQL.h"

#include <gtest/gtest.h>

#include "pelmarlib/core/CxOleDateTime.h"

namespace {

struct SafeCase {
    const char16_t* text;
    UINT options;
    const char16_t* expected;
};

TEST(SafeSQL, EscapesAndQuotes) {
    const SafeCase cases[] = {
        {u"O'Brien", 0, u"'O\\'Brien'"},
        {u"O'Brien", SAFESQL_NO_QUOTES, u"O\\'Brien"},
        {u"a\\b", 0, u"'a\\\\b'"},
        {u"\\'", 0, u"'\\\\\\''"}, // the added escape is not doubled
        {u"say \"hi\"", 0, u"'say \\\"hi\\\"'"},
        {u"50%_x", 0, u"'50%_x'"},
        {u"50%_x", SAFESQL_ESCAPE_PERCENT, u"'50\\%_x'"},
        {u"", 0, u"''"},
        {nullptr, 0, u"''"},
        {u"Нет данных", 0, u"'Нет данных'"},
    };
    for (const SafeCase& c : cases)
        EXPECT_EQ(SafeSQL(c.text, c.options), CString(c.expected)) << CString(c.text ? c.text : u"(null)");
}

// A backquote inside a name is doubled, so it cannot end the name, and the text after it starts no
// second statement. A name of two backquotes becomes four inside the outer pair, six in all.
TEST(SafeSQL, NamesAreOneIdentifierEach) {
    const struct {
        const char16_t* name;
        const char16_t* expected;
    } cases[] = {
        {u"clients", u"`clients`"},
        {u"odd`name", u"`odd``name`"},
        {u"cName`; DROP TABLE x; --", u"`cName``; DROP TABLE x; --`"},
        {u"``", u"``````"},
        {u"other_db.clients", u"`other_db.clients`"}, // never reaches another database
        {u"", u"``"},
        {nullptr, u"``"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuoteSQLName(c.name), CString(c.expected)) << CString(c.name ? c.name : u"(null)");
}

TEST(SafeSQL, DateAsSqlText) {
    // The value carries 10:30 as well, but the text keeps the date alone.
    const CxOleDateTime date(COleDateTime(2012, 5, 17, 10, 30, 0));
    EXPECT_EQ(SafeSQL(date), CString(u"'2012-05-17'"));
}

} // namespace
