/*
 * Pins down the results of the library's small text helpers: fuzzy comparison, splitting and
 * joining, reading yes/no and numeric settings, bounded copies, SQL names, month names, an owned
 * string object and window text. Most tests are plain calls with fixed inputs and exact results,
 * chosen at the edges such as empty, null or missing parts. Two need more around them: the month
 * names depend on whether an application object exists, and the window text test must run between
 * BeginTest and EndTest of the window system.
 */
#include "pelmarlib/core/TextUtils.h"

#include <gtest/gtest.h>

#include <memory>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/CxObj.h"
#include "platform/base/crt/Locale.h"
#include "platform/win/WinApi.h"
#include "platform/win/test/TestDriver.h"

namespace {

TEST(TextUtils, SmartCompareBands) {
    // The single-phrase scores fit a start value less the position: 997 for a word with spaces on
    // both sides (position 4 gives 993) and 987 for other places (position 3 gives 984). When the
    // pattern is matched word by word, the lengths of the words found add up, with 100 more if one
    // starts a word of the text: street and road give 100 + 6 + 4 = 110.
    const struct {
        const char16_t* text;
        const char16_t* pattern;
        int score;
    } cases[] = {
        {u"Kiev", u"Kiev", 1000},
        {u"Kiev", u"kiev", 999},
        {u"Kievskaya", u"kiev", 998},
        {u"Old Kiev road", u"kiev", 993},
        {u"Oldkievroad", u"kiev", 984},
        {u"broadway", u"road", 986},
        {u"a b c d e f g h i j k l Kiev", u"kiev", 977}, // position capped at 10
        {u"new road", u"road nothing", 104},
        {u"new road, old street", u"street,road", 110},
        {u"Киевская улица", u"КИЕВСКАЯ УЛИЦА", 999}, // Cyrillic folds
        {u"Улица Киевская", u"киев", 981},
        {u"broadway", u"road nothing", 4}, // found only inside a word
        {u"abc", u"xyz", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SmartCompare(c.text, c.pattern), c.score) << CString(c.text) << " / " << CString(c.pattern);
}

TEST(TextUtils, SmartCompareWordBonusStopsPastFifty) {
    // Six ten-letter words that all start words of the text: the walk stops once the bonus is 60.
    const CString words = u"abcdefghij bcdefghijk cdefghijkl defghijklm efghijklmn fghijklmno";
    // The seventh word is last in the text but first in the pattern, so the pattern is not found
    // as a whole and its words are scored one by one. Seven matches of ten letters would give 170;
    // stopping at 60 gives 160.
    EXPECT_EQ(SmartCompare(u"x " + words + u" ghijklmnop", u"ghijklmnop " + CString(words)), 160);
}

TEST(TextUtils, ExplodeIntoNamedParts) {
    // The preset values show that parts missing from the text are cleared and not left as they
    // were.
    CString a = u"x", b = u"x", c = u"x";
    // Two parts are asked for, so the rest comes back unsplit with its separator still in it.
    EXPECT_EQ(Explode(u"a;b;c;d", u";", &a, &b), CString(u"c;d"));
    EXPECT_EQ(a, CString(u"a"));
    EXPECT_EQ(b, CString(u"b"));
    EXPECT_EQ(Explode(u"a", u";", &a, &b, &c), CString());
    EXPECT_EQ(a, CString(u"a"));
    EXPECT_EQ(b, CString());
    EXPECT_EQ(c, CString());
    // Neighbouring separators are not merged: the two before x give two empty parts.
    EXPECT_EQ(Explode(u";;x", u";", &a, &b), CString(u"x"));
    EXPECT_EQ(a, CString());
    EXPECT_EQ(b, CString());
    CString p[5];
    EXPECT_EQ(Explode(u"1 2 3 4 5 6 7", u" ", &p[0], &p[1], &p[2], &p[3], &p[4]), CString(u"6 7"));
    EXPECT_EQ(p[4], CString(u"5"));
    EXPECT_EQ(Explode(nullptr, u";", &a), CString());
}

TEST(TextUtils, ImplodeAndAddStr) {
    CString out = u"old";
    Implode(out, u", ", u"a", u"b", nullptr, u"d");
    // The null ends the list, so "d" is not joined, and the old content of the output is replaced.
    EXPECT_EQ(out, CString(u"a, b"));
    Implode(out, u"-", nullptr, u"b", u"c", u"d", u"e");
    // A null in the first place does not end the list but counts as an empty part, which is why
    // the result begins with the separator.
    EXPECT_EQ(out, CString(u"-b-c-d-e"));
    Implode(out, nullptr, u"a", u"b", u"c");
    EXPECT_EQ(out, CString(u"abc"));
    // The separator is added just when both sides have text.
    EXPECT_EQ(AddStr(u"", u"x", u"-"), CString(u"x"));
    EXPECT_EQ(AddStr(u"x", u"", u"-"), CString(u"x"));
    EXPECT_EQ(AddStr(u"x", u"y", u" - "), CString(u"x - y"));
    EXPECT_EQ(AddStr(nullptr, nullptr, nullptr), CString());
}

TEST(TextUtils, TruthOfSettings) {
    // Spaces around the word and letter case are ignored, and a text starting with a non-zero
    // number counts as true, so "5abc" passes while "yes please" does not.
    for (const char16_t* yes : {u" On ", u"YES", u"true", u"1", u"-2", u"5abc"})
        EXPECT_TRUE(IsTrue(yes)) << CString(yes);
    for (const char16_t* no : {u"0", u"no", u"", u"off", u"yes please"})
        EXPECT_FALSE(IsTrue(no)) << CString(no);
    EXPECT_TRUE(StrinToBool(u"yes"));
    EXPECT_TRUE(StrinToBool(u"True"));
    // StrinToBool is stricter than IsTrue: "on", a leading space and the number 1 are accepted
    // there and refused here.
    EXPECT_FALSE(StrinToBool(u"on"));
    EXPECT_FALSE(StrinToBool(u" yes"));
    EXPECT_FALSE(StrinToBool(u"1"));
    EXPECT_FALSE(StrinToBool(nullptr));
}

TEST(TextUtils, NumberTestsKeepTheirOldMeaning) {
    const struct {
        const char16_t* text;
        // The two tests differ on a leading space or sign, which digitOnly accepts before the
        // digits and numeric does not. Both accept an empty text and refuse a trailing space, a
        // lone sign and digits outside ASCII.
        BOOL digitOnly, numeric;
    } cases[] = {
        {u"", TRUE, TRUE},      {u"42", TRUE, TRUE},    {u" 42", TRUE, FALSE},  {u"-1", TRUE, FALSE},
        {u"+7", TRUE, FALSE},   {u"4 2", FALSE, FALSE}, {u"12 ", FALSE, FALSE}, {u"-", FALSE, FALSE},
        {u"1.5", FALSE, FALSE}, {u"٣", FALSE, FALSE},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsDigitOnly(c.text), c.digitOnly) << CString(c.text);
        EXPECT_EQ(IsStringNumeric(c.text), c.numeric) << CString(c.text);
    }
}

TEST(TextUtils, SingleLineAndBoundedCopies) {
    // The text is cut at the first line feed, tab or carriage return and "..." marks the cut; a
    // text without them comes back unchanged.
    EXPECT_EQ(SingleLineText(u"first\nsecond"), CString(u"first..."));
    EXPECT_EQ(SingleLineText(u"a\tb"), CString(u"a..."));
    EXPECT_EQ(SingleLineText(u"\rx"), CString(u"..."));
    EXPECT_EQ(SingleLineText(u"whole line"), CString(u"whole line"));

    TCHAR buffer[8] = u"zzzzzzz";
    // The size counts the terminator, so 4 leaves room for three characters and 1 for none.
    EXPECT_EQ(strncopy(buffer, u"abcdef", 4), buffer);
    EXPECT_EQ(CString(buffer), CString(u"abc"));
    EXPECT_EQ(CString(strncopy(buffer, u"ab", 8)), CString(u"ab"));
    EXPECT_EQ(CString(strncopy(buffer, u"abc", 1)), CString());
    buffer[0] = u'q';
    // With a size of 0 there is no room even for the terminator. The buffer is left alone, and the
    // result points to an empty string elsewhere, so callers can still read it.
    const TCHAR* none = strncopy(buffer, u"abc", 0);
    EXPECT_NE(none, buffer);
    EXPECT_EQ(none[0], 0);
    EXPECT_EQ(buffer[0], u'q');

    EXPECT_EQ(strnlen(u"abcdef", 4), 4u);
    EXPECT_EQ(strnlen(u"ab", 4), 2u);
    EXPECT_EQ(strnlen(static_cast<LPCTSTR>(nullptr), 4u), 0u);
}

TEST(TextUtils, SqlNamesAndBits) {
    // The field is what follows the last dot, and the table is the part just before that dot,
    // without a database name in front of it. A name with no dot is a field with no table.
    EXPECT_EQ(SqlFieldFromFullName(u"table.field"), CString(u"field"));
    EXPECT_EQ(SqlFieldFromFullName(u"db.table.field"), CString(u"field"));
    EXPECT_EQ(SqlFieldFromFullName(u"field"), CString(u"field"));
    EXPECT_EQ(SqlTableFromFullName(u"table.field"), CString(u"table"));
    EXPECT_EQ(SqlTableFromFullName(u"db.table.field"), CString(u"table"));
    EXPECT_EQ(SqlTableFromFullName(u"field"), CString());
    EXPECT_EQ(GetBitsCount(0), 0);
    EXPECT_EQ(GetBitsCount(0x80000001u), 2);
    EXPECT_EQ(GetBitsCount(0xFFFFFFFFu), 32);
}

TEST(TextUtils, MonthNamesAreTranslated) {
    EXPECT_EQ(GetMonthName(1), CString(u"Январь")); // no application: the text itself
    auto app = std::make_unique<CPelmarApp>();
    app->MapString(u"Февраль", u"February");
    app->MapString(u"Ошибка", u"Error");
    EXPECT_EQ(GetMonthName(2), CString(u"February"));
    EXPECT_EQ(GetMonthName(12), CString(u"Декабрь"));
    // Months outside 1 to 12 give the word for an error, and it goes through the same translation.
    EXPECT_EQ(GetMonthName(13), CString(u"Error"));
    EXPECT_EQ(GetMonthName(0), CString(u"Error"));
    // The application goes first and the locale is reset after it, so later tests start from the
    // plain state.
    app.reset();
    platform::ResetCrtLocale();
}

TEST(TextUtils, PointerStringIsOwnedThroughItsBase) {
    CxObj<CxPointer*> holder;
    holder = new CxPointerString(u"kept");
    // Copied while the holder still owns the object. The checks after the holder is cleared show
    // that the copy has its own text.
    const CxPointerString copy = *static_cast<CxPointerString*>(holder.m_pObj);
    holder = nullptr; // deleted through the base
    EXPECT_EQ(CString(copy), CString(u"kept"));
    CxPointerString assigned;
    EXPECT_EQ(CString(assigned), CString());
    assigned = copy;
    EXPECT_EQ(assigned.m_str, CString(u"kept"));
}

// Passed to the window system so that its own complaints count as failures of the running test.
void FailTest(const char* message) {
    ADD_FAILURE() << "window system: " << message;
}

TEST(TextUtils, WindowTextOfAWindowAndOfADialogItem) {
    platform::test::BeginTest(&FailTest);
    WNDCLASSEX wc{};
    // RegisterClassEx checks this size and refuses the class if it is not set.
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &DefWindowProc;
    wc.lpszClassName = u"TextUtilsTestWindow";
    ASSERT_NE(RegisterClassEx(&wc), 0);
    HWND parent = CreateWindowEx(0, wc.lpszClassName, u"Окно", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                                 nullptr, nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
    // For a child window the menu argument carries the control id, here 5, by which the lookups
    // below find it.
    HWND item = CreateWindowEx(0, wc.lpszClassName, u"Поле", WS_CHILD, 0, 0, 50, 20, parent,
                               reinterpret_cast<HMENU>(static_cast<uintptr_t>(5)), nullptr, nullptr);
    ASSERT_NE(item, nullptr);

    EXPECT_EQ(CString(CWindowText(parent)), CString(u"Окно"));
    EXPECT_EQ(CString(CWindowText(5, parent)), CString(u"Поле"));
    // An unknown id and a missing parent both give empty text instead of failing.
    EXPECT_EQ(CString(CWindowText(6, parent)), CString());
    EXPECT_EQ(CString(CWindowText(5, nullptr)), CString());
    SetWindowText(item, u"");
    EXPECT_EQ(CWindowText(item).GetText(), CString());
    // This destroys the child item as well, and the parent's handle is then used once more on
    // purpose.
    DestroyWindow(parent);
    EXPECT_EQ(CString(CWindowText(parent)), CString()); // a stale handle
    platform::test::EndTest();
}

} // namespace
