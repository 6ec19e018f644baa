/*
 * Pins down the text class CxString and the free validity functions beside it by comparing exact
 * results, mostly from tables of input and expected output. Methods that return the string itself
 * are checked both for the text they leave and for chaining. Translation and error messages go
 * through two process-wide hooks; the fixtures install fakes that record their calls in global
 * vectors, clear those vectors before each test and remove the hooks after it. HTML loading and
 * the string-table formats read from resource modules that a test registers first and unregisters
 * at its end. The last part runs the expression evaluator, which shares the hook mechanism but has
 * its own fakes and globals.
 */
#include "pelmarlib/core/CxString.h"

#include "pelmarlib/core/CAccStringT.h"
#include "pelmarlib/core/Decimal.h"
#include "platform/afx/collections/CMap.h"
#include "platform/base/crt/Locale.h"
#include "platform/base/crt/WideString.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/base/res/StringTable.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// ---- SmartCopy

struct SmartCopyCase {
    // Also the base for the end pointer check, which computes an address inside this very buffer.
    const char16_t* source;
    const char16_t* stops;
    DWORD options;
    const char16_t* copy;
    // The stop character that ended the copy, or 0 when the copy ran to the end of the text or the
    // stops were one whole string (0x80).
    char16_t found;
    const char16_t* rest; // where the end pointer points
};

// gtest finds this by argument-dependent lookup when it prints a parameter, so it must stay in the
// namespace of SmartCopyCase. std::hex stays set on the stream, which is why the options come
// last.
void PrintTo(const SmartCopyCase& c, std::ostream* os) {
    *os << CString(c.source) << " stops " << CString(c.stops) << " options 0x" << std::hex << c.options;
}

class SmartCopyTable : public ::testing::TestWithParam<SmartCopyCase> {};

TEST_P(SmartCopyTable, CopiesUpToTheStopAndReportsIt) {
    const SmartCopyCase& c = GetParam();
    // The old text shows up in the result if a copy appends, or if an empty copy (",a" stopped at
    // ",") fails to clear the string.
    CxString s(u"previous");
    LPCTSTR end = nullptr;
    CxString& self = s.SmartCopy(c.source, c.stops, &end, c.options);
    EXPECT_EQ(&self, &s);
    EXPECT_EQ(s, c.copy);
    EXPECT_EQ(s.SmartCopyFoundChar(), c.found);
    // Stops the test here on null, because the next checks read through the pointer.
    ASSERT_NE(end, nullptr);
    // The end pointer lies behind the stop, not on it: "a,b" leaves "b", and "a-b--c" with the
    // stop string "--" leaves "c". Without a stop it rests on the terminator, so the rest is
    // empty.
    EXPECT_EQ(CString(end), c.rest);
    // The end pointer points into the source, not into a copy of it.
    EXPECT_EQ(end, c.source + (wcslen(c.source) - wcslen(c.rest)));
}

// Brackets are tracked as a stack. In "{a,(b},c),d" with 0x24 the "}" meets an open "(" and counts
// as ordinary text; ")" then closes "(", but "{" is still open, so even the last comma is no stop
// and the whole text is copied. With 0xC0, "a\--b--c" escapes only the first "-"; the second is
// followed by "b" and does not form "--", so the copy ends at the later pair.
INSTANTIATE_TEST_SUITE_P(
    CxString, SmartCopyTable,
    ::testing::Values(
        // Plain stop sets.
        SmartCopyCase{u"a,b", u",", 0, u"a", u',', u"b"}, SmartCopyCase{u"abc", u",", 0, u"abc", 0, u""},
        SmartCopyCase{u"a;b,c", u",;", 0, u"a", u';', u"b,c"}, SmartCopyCase{u",a", u",", 0, u"", u',', u"a"},
        SmartCopyCase{u"", u",", 0, u"", 0, u""},
        // 0x02 apostrophes, 0x01 double quotes; quotes are copied, an open quote runs to the end.
        SmartCopyCase{u"'b,c',d", u",", 0x02, u"'b,c'", u',', u"d"},
        SmartCopyCase{u"'b,c',d", u",", 0, u"'b", u',', u"c',d"},
        SmartCopyCase{u"\"b,c\",d", u",", 0x01, u"\"b,c\"", u',', u"d"},
        SmartCopyCase{u"\"b,c\",d", u",", 0x02, u"\"b", u',', u"c\",d"},
        SmartCopyCase{u"'a\"b,c',d", u",", 0x03, u"'a\"b,c'", u',', u"d"},
        SmartCopyCase{u"'a,b", u",", 0x02, u"'a,b", 0, u""},
        // 0x04 0x08 0x10 0x20 nesting; a closer that does not match the innermost bracket is ordinary.
        SmartCopyCase{u"f(a,b),c", u",", 0x04, u"f(a,b)", u',', u"c"},
        SmartCopyCase{u"f(a,b),c", u",", 0, u"f(a", u',', u"b),c"},
        SmartCopyCase{u"(a,[b,c)],d", u",", 0x0C, u"(a,[b,c)],d", 0, u""},
        SmartCopyCase{u"[a,b],c", u",", 0x08, u"[a,b]", u',', u"c"},
        SmartCopyCase{u"[a,b],c", u",", 0x04, u"[a", u',', u"b],c"},
        SmartCopyCase{u"<a,b>,c", u",", 0x10, u"<a,b>", u',', u"c"},
        SmartCopyCase{u"{a,b},c", u",", 0x20, u"{a,b}", u',', u"c"},
        SmartCopyCase{u"{a,(b},c),d", u",", 0x24, u"{a,(b},c),d", 0, u""},
        SmartCopyCase{u"a),b", u",", 0x04, u"a)", u',', u"b"},
        SmartCopyCase{u"(a,b", u",", 0x04, u"(a,b", 0, u""},
        SmartCopyCase{u"((a,b),c),d", u",", 0x04, u"((a,b),c)", u',', u"d"},
        // Quotes inside brackets and brackets inside quotes.
        SmartCopyCase{u"(a,')',b),c", u",", 0x06, u"(a,')',b)", u',', u"c"},
        SmartCopyCase{u"'(',x", u",", 0x06, u"'('", u',', u"x"},
        // 0x40 backslash escapes, also inside quotes; a final backslash ends the copy.
        SmartCopyCase{u"a\\,b,c", u",", 0x40, u"a\\,b", u',', u"c"},
        SmartCopyCase{u"a\\,b,c", u",", 0, u"a\\", u',', u"b,c"},
        SmartCopyCase{u"'a\\'b,',c", u",", 0x42, u"'a\\'b,'", u',', u"c"},
        SmartCopyCase{u"(\\),a),b", u",", 0x44, u"(\\),a)", u',', u"b"},
        SmartCopyCase{u"ab\\", u",", 0x40, u"ab\\", 0, u""},
        // 0x80: one stop string, found character 0.
        SmartCopyCase{u"a-b--c", u"--", 0x80, u"a-b", 0, u"c"},
        SmartCopyCase{u"a-b", u"--", 0x80, u"a-b", 0, u""},
        SmartCopyCase{u"a,b;c", u",;", 0x80, u"a,b;c", 0, u""},
        SmartCopyCase{u"a,;b", u",;", 0x80, u"a", 0, u"b"},
        SmartCopyCase{u"(a--b)--c", u"--", 0x84, u"(a--b)", 0, u"c"},
        SmartCopyCase{u"a\\--b--c", u"--", 0xC0, u"a\\--b", 0, u"c"}));

TEST(CxStringSmartCopy, LoopsOverTokensAndResetsTheFoundCharacter) {
    const char16_t* p = u"a,'b,c',d";
    CxString token;
    std::vector<CString> tokens;
    std::vector<char16_t> found;
    // The end pointer feeds the next round, and the loop ends once it reaches the terminator. A
    // text ending in a separator would therefore yield no final empty token.
    while (*p) {
        // p is passed by value as the source and by address as the end, so each call starts where
        // the last one stopped. Bit 0x02 keeps the comma inside 'b,c' from splitting that token.
        token.SmartCopy(p, u",", &p, 0x02);
        tokens.push_back(token);
        found.push_back(token.SmartCopyFoundChar());
    }
    EXPECT_EQ(tokens, (std::vector<CString>{u"a", u"'b,c'", u"d"}));
    EXPECT_EQ(found, (std::vector<char16_t>{u',', u',', 0}));

    // A stop string leaves 0, even after a copy that stopped at a character.
    token.SmartCopy(u"x,y", u",");
    // Establishes that a character is stored; otherwise the 0 expected after the next copy would
    // prove nothing.
    ASSERT_EQ(token.SmartCopyFoundChar(), u',');
    token.SmartCopy(u"x--y", u"--", nullptr, 0x80);
    EXPECT_EQ(token.SmartCopyFoundChar(), 0);
}

// The found character travels with the object through copy construction and assignment from
// another CxString, so code that reads it must know which kind of assignment came last.
TEST(CxStringSmartCopy, FoundCharacterFollowsCopiesOnly) {
    CxString a;
    a.SmartCopy(u"x;y", u";");
    CxString b(a);
    EXPECT_EQ(b.SmartCopyFoundChar(), u';');
    CxString c;
    c = a;
    EXPECT_EQ(c.SmartCopyFoundChar(), u';');
    // Assigning a plain string or text replaces the text only; other operations leave it alone.
    c = CString(u"text");
    c = u"other";
    // The text goes "other", "Other", "0ther", "0ther!"; each step works on the same object, which
    // is why its found character can be checked afterwards.
    c.UCFirst().ReplaceEx(u"O", u"0") << u"!";
    EXPECT_EQ(c, u"0ther!");
    EXPECT_EQ(c.SmartCopyFoundChar(), u';');
}

// ---- numbers

struct LongCase {
    const char16_t* text;
    LONG value;
    int ok;
};

// The prefix picks the base: "010" is octal 8 and "0x1F" is 31, with a sign allowed in front. "08"
// stops at the 8, which is no octal digit, and gives 0 with a cleared flag. A number that is too
// large is clamped to the LONG maximum and still counts as ok, so the flag does not reveal
// overflow. The empty text is 0 and ok.
TEST(CxStringNumbers, ToLongDetectsTheBase) {
    const LongCase cases[] = {{u"010", 8, 1},   {u"0x1F", 31, 1},
                              {u"0X1f", 31, 1}, {u"-12", -12, 1},
                              {u"12", 12, 1},   {u"12a", 12, 0},
                              {u"08", 0, 0},    {u"0x", 0, 0},
                              {u"", 0, 1},      {u"99999999999", 2147483647, 1},
                              {u"abc", 0, 0},   {u"-0x10", -16, 1}};
    for (const LongCase& c : cases) {
        // Neither 0 nor 1, so a call that forgets to write the flag fails the check.
        int ok = -1;
        EXPECT_EQ(CxString(c.text).ToLong(&ok), c.value) << CString(c.text);
        EXPECT_EQ(ok, c.ok) << CString(c.text);
    }
    EXPECT_EQ(CxString(u"7").ToLong(), 7);
}

// IsNumber is stricter than ToLong: it refuses "0x1F" and a trailing blank. A separator is allowed
// only with real set, and only one of them, so "1,5.3" fails. The empty text passes in both modes,
// so callers that need a value must test for emptiness themselves.
TEST(CxStringNumbers, IsNumberAndToDoubleTakeBothSeparators) {
    struct Case {
        const char16_t* text;
        int real;
        int expected;
    } cases[] = {{u"", 0, 1},     {u" ", 0, 0},   {u"12", 0, 1},  {u"-12", 0, 1}, {u"012", 0, 1},
                 {u"0x1F", 0, 0}, {u"1.5", 0, 0}, {u"1.5", 1, 1}, {u"1,5", 1, 1}, {u"1,5.3", 1, 0},
                 {u"abc", 1, 0},  {u"", 1, 1},    {u"12 ", 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(CxString(c.text).IsNumber(c.real), c.expected) << CString(c.text) << " real=" << c.real;

    int ok = 0;
    EXPECT_DOUBLE_EQ(CxString(u"1,5").ToDouble(&ok), 1.5);
    EXPECT_EQ(ok, 1);
    // Trailing text does not discard the number: the part read so far is returned and only the
    // flag tells that something was left over.
    EXPECT_DOUBLE_EQ(CxString(u"2.25x").ToDouble(&ok), 2.25);
    EXPECT_EQ(ok, 0);

    // Under a locale whose decimal separator is "," the point still reads.
    ASSERT_NE(_wsetlocale(LC_ALL, u"Russian_Russia.1251"), nullptr);
    EXPECT_DOUBLE_EQ(CxString(u"3.75").ToDouble(&ok), 3.75);
    EXPECT_EQ(ok, 1);
    EXPECT_DOUBLE_EQ(CxString(u"3,75").ToDouble(&ok), 3.75);
    // The locale is process-wide and would change number handling in later tests. The checks above
    // are EXPECTs, which do not leave the test, so this line is reached even when one of them
    // fails.
    platform::ResetCrtLocale();
}

// ---- case and transliteration

TEST(CxStringCase, UCFirstCapitalisesWordsOrTheFirstCharacter) {
    // With 1, every word gets a capital and its other letters are lowered; both blanks between the
    // words are kept.
    EXPECT_EQ(CxString(u"иВАНОВ  пЁТР").UCFirst(1), u"Иванов  Пётр");
    EXPECT_EQ(CxString(u"hELLO World").UCFirst(0), u"Hello world");
    EXPECT_EQ(CxString(u"hELLO World").UCFirst(), u"Hello world");
    // Only the blank separates words.
    EXPECT_EQ(CxString(u"анна-мария\tи ЖАН").UCFirst(1), u"Анна-мария\tи Жан");
    EXPECT_EQ(CxString().UCFirst(1), u"");
    // NCopy and UCFirst chain on one string.
    CxString s;
    // NCopy takes "пЕТ" first, and UCFirst then sees only those three letters.
    EXPECT_EQ(s.NCopy(u"пЕТРОВ", 3).UCFirst(), u"Пет");
}

// Case is folded but letters are not merged: Ё and ё match, while Ё and Е stay different. The
// order follows the folded letters, so "абв" comes before "АБГ".
TEST(CxStringCase, CompareNoCaseFoldsCyrillic) {
    const CxString s(u"Ёлка Пётр");
    EXPECT_EQ(s.CompareNoCase(u"ёЛКА пЁТР"), 0);
    EXPECT_NE(s.CompareNoCase(u"Елка Петр"), 0);
    EXPECT_LT(CxString(u"абв").CompareNoCase(u"АБГ"), 0);
}

// One letter may become several, or an underscore for the hard and soft signs, so the text can
// grow: "Щука" has four characters and "SCHuka" six. The flag reports whether any letter was
// replaced; text that is already Latin, or holds only letters outside the table, gives 0.
TEST(CxStringCase, CyrToEngTransliterates) {
    struct Case {
        const char16_t* text;
        const char16_t* latin;
        int changed;
    } cases[] = {
        {u"Щука", u"SCHuka", 1},
        {u"объём", u"ob_em", 1},
        {u"Hello, world 1", u"Hello, world 1", 0},
        {u"", u"", 0},
        {u"АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ", u"ABVGDEEJZIYIKLMNOPRSTUFHCCHSHSCH_Y_EYUYA", 1},
        {u"абвгдеёжзийклмнопрстуфхцчшщъыьэюя", u"abvgdeejziyiklmnoprstufhcchshsch_y_eyuya", 1},
        {u"ЂђЃѓЄєІіЇїЈј", u"HhGgEeIiYIyiJj", 1},
        // Letters outside the table stay.
        {u"ЅѕЉљЏѐѢ", u"ЅѕЉљЏѐѢ", 0},
        {u"Лёд-42", u"Led-42", 1},
    };
    for (const Case& c : cases) {
        int changed = -1;
        CxString s(c.text);
        EXPECT_EQ(s.CyrToEng(&changed), c.latin);
        EXPECT_EQ(changed, c.changed) << CString(c.text);
    }
}

// ---- searching

TEST(CxStringSearch, FindOneOfStringFindsTheEarliestOfTheTexts) {
    // The argument list has no count, so the closing empty text is what ends it.
    auto find = [](const char16_t* text, int start) {
        return CxString(text).FindOneOfString(start, u"update", u"delete", u"insert", u"replace", u"");
    };
    EXPECT_EQ(find(u"select 1", 0), -1);
    EXPECT_EQ(find(u"x update", 0), 2);
    // Position in the text decides, not order in the list: "insert" at 0 wins over "update" at 8,
    // although "update" is listed first.
    EXPECT_EQ(find(u"insert; update", 0), 0);
    // The search starts behind the first letter of "insert", so that word no longer matches and
    // "update" at 8 is found.
    EXPECT_EQ(find(u"insert; update", 1), 8);
    // A start equal to the length of the text is accepted and finds nothing.
    EXPECT_EQ(find(u"x update", 8), -1);
    EXPECT_EQ(find(u"", 0), -1);
    // The list ends at the first empty text.
    EXPECT_EQ(CxString(u"a delete").FindOneOfString(0, u"update", u"", u"delete"), -1);
    EXPECT_EQ(CxString(u"a delete").FindOneOfString(0, CString(u"delete")), 2);
}

TEST(CxStringSearch, CharacterSearches) {
    const CxString s(u"  ab,c;d");
    EXPECT_EQ(s.FindOneOf(u",;"), 4);
    EXPECT_EQ(s.FindOneOf(u",;", 5), 6);
    EXPECT_EQ(s.FindOneOf(u"xyz"), -1);
    // The reverse of FindOneOf: the first character that is not in the set, here the "a" behind
    // the two blanks.
    EXPECT_EQ(s.FindOtherChar(u" "), 2);
    EXPECT_EQ(s.FindOtherChar(u" abc,;d"), -1);
    EXPECT_EQ(s.ReverseFind(u'a'), 2);
    EXPECT_EQ(s.ReverseFind(u'd'), 7);
    EXPECT_EQ(s.ReverseFind(u'd', 6), -1);
    // The second argument is the last index examined, itself included: the comma at 4 is found
    // from 4 but not from 3.
    EXPECT_EQ(s.ReverseFind(u',', 4), 4);
    EXPECT_EQ(s.ReverseFind(u',', 3), -1);
}

TEST(CxStringSearch, SkipEscPassesEscapesAndQuotedParts) {
    // \a 'b\' c  — the backslash inside the quotes is ordinary.
    const CxString s(u"\\a'b\\'c");
    int pos = 0;
    LPCTSTR stop = s.SkipEsc(pos);
    EXPECT_EQ(*stop, u'c');
    EXPECT_EQ(stop, s.GetString() + 6);
    // The call returns the address of "c" at index 6 and moves pos behind it, so a loop can pass
    // the same variable again without handling the same character twice.
    EXPECT_EQ(pos, 7);
    stop = s.SkipEsc(pos);
    EXPECT_EQ(*stop, 0);
    // At the end the terminator is returned and pos stays at the length, so further calls cannot
    // run past the text.
    EXPECT_EQ(pos, 7);

    // An unterminated quote and a final backslash run to the end.
    const CxString open(u"'abc");
    pos = 0;
    EXPECT_EQ(*open.SkipEsc(pos), 0);
    EXPECT_EQ(pos, 4);
    const CxString tail(u"x\\");
    // Starts on the backslash itself, which has no character to escape; both the pointer and pos
    // still stop at the terminator.
    pos = 1;
    EXPECT_EQ(*tail.SkipEsc(pos), 0);
    EXPECT_EQ(pos, 2);

    // The pointer form starts after the character it is given.
    const CxString t(u"x\\yz");
    // From "x" the scan goes on at index 1, passes the escaped "y" and stops at "z", index 3.
    EXPECT_EQ(t.SkipEsc(t.GetString()), t.GetString() + 3);
}

// ---- changing

TEST(CxStringChange, ReplaceExPlainAndWithEscapes) {
    EXPECT_EQ(CxString(u"{id}-{id}").ReplaceEx(u"{id}", u"7"), u"7-7");
    EXPECT_EQ(CxString(u"{id}-{id}").ReplaceEx(u"{id}", 42), u"42-42");
    // Matches are taken from left to right and do not overlap: the first two letters become "b"
    // and the third stays.
    EXPECT_EQ(CxString(u"aaa").ReplaceEx(u"aa", u"b"), u"ba");
    // An empty token matches nothing; it neither loops nor inserts text.
    EXPECT_EQ(CxString(u"abc").ReplaceEx(u"", u"x"), u"abc");
    // Escape mode: an escaped pair is never matched and stays as written.
    EXPECT_EQ(CxString(u"$a \\$a $a").ReplaceEx(u"$a", u"X", 1), u"X \\$a X");
    // The two backslashes form one escaped pair, so the "$" behind them is not escaped and the
    // token is replaced.
    EXPECT_EQ(CxString(u"\\\\$a").ReplaceEx(u"$a", u"X", 1), u"\\\\X");
    // A token holding a backslash leaves the string alone.
    EXPECT_EQ(CxString(u"a\\b").ReplaceEx(u"\\b", u"X", 1), u"a\\b");
}

// Fields count from 0. An index past the last field appends exactly one field and adds no empty
// ones between, so 3 and 5 both turn "a,b,c" into "a,b,c,X". Empty fields count: "a,b," has an
// empty third field that index 2 fills. An empty string becomes just the new text, without a
// separator.
TEST(CxStringChange, ReplaceSubTokenReplacesOrAppendsAField) {
    struct Case {
        const char16_t* text;
        LONG index;
        const char16_t* expected;
    } cases[] = {{u"a,b,c", 1, u"a,X,c"},
                 {u"a,b,c", 0, u"X,b,c"},
                 {u"a,b,c", 2, u"a,b,X"},
                 {u"a,b,c", 3, u"a,b,c,X"},
                 {u"a,b,c", 5, u"a,b,c,X"},
                 {u"", 0, u"X"},
                 {u"", 3, u"X"},
                 {u"a,,c", 1, u"a,X,c"},
                 {u"a,b,", 2, u"a,b,X"},
                 {u"abc", 0, u"X"}};
    for (const Case& c : cases)
        EXPECT_EQ(CxString(c.text).ReplaceSubToken(u',', c.index, u"X"), c.expected)
            << CString(c.text) << " #" << c.index;
}

TEST(CxStringChange, CharacterSetOperations) {
    EXPECT_EQ(CxString(u"a-b_c d").ReplaceOneOf(u"-_ ", u'.'), u"a.b.c.d");
    EXPECT_EQ(CxString(u"(12) 34-56").RemoveOneOf(u"() -"), u"123456");
    // Characters are exchanged by position in the two sets: "a" for "x", "b" for "y", "c" for "z".
    EXPECT_EQ(CxString(u"abcabc").ConvertString(u"abc", u"xyz"), u"xyzxyz");
    // A target text shorter than the source set leaves the unmatched positions alone.
    EXPECT_EQ(CxString(u"abc").ConvertString(u"abc", u"x"), u"xbc");
    // The arguments are start, count and new text. A count that runs past the end is cut to what
    // is there, and a start past the end appends.
    EXPECT_EQ(CxString(u"Hello").ReplacePart(1, 3, u"ipp"), u"Hippo");
    EXPECT_EQ(CxString(u"Hello").ReplacePart(4, 10, u"!"), u"Hell!");
    EXPECT_EQ(CxString(u"Hi").ReplacePart(5, 1, u"!"), u"Hi!");
}

TEST(CxStringChange, EscapeAndUnEscape) {
    EXPECT_EQ(CxString(u"a\\b'c\"d").Escape(), u"a\\\\b\\'c\\\"d");
    // An unknown escape such as "\q" loses only its backslash, and a lone backslash at the end is
    // dropped.
    EXPECT_EQ(CxString(u"a\\nb\\tc\\rd\\qe\\").UnEscape(), u"a\nb\tc\rdqe");
    // The text is read once from the left: the doubled backslash yields one, and the "n" behind it
    // is then plain text, not a line break.
    EXPECT_EQ(CxString(u"\\\\n").UnEscape(), u"\\n");
    // Escape must double backslashes for this round trip to hold; otherwise the "\n" in the path
    // would come back as a line break.
    for (const char16_t* text : {u"plain", u"it's \"q\"", u"c:\\dir\\n", u"\\", u"'\\'"}) {
        CxString s(text);
        EXPECT_EQ(s.Escape().UnEscape(), text);
    }
}

TEST(CxStringChange, AddPutsTheSeparatorOnlyAfterText) {
    EXPECT_EQ(CxString().Add(u"x", u", "), u"x");
    EXPECT_EQ(CxString(u"a").Add(u"x", u", "), u"a, x");
    // Only the text already present decides about the separator, so adding an empty text still
    // leaves one behind.
    EXPECT_EQ(CxString(u"a").Add(u"", u", "), u"a, ");
    EXPECT_EQ(CxString(u"a").Add(u"b", nullptr), u"ab");
}

// Both helpers return the string and set the end pointer inside the source, on the character that
// stopped them. Digits end CopyWhileAlpha but not CopyWhileValidName, which also takes underscores
// and any characters passed as extras.
TEST(CxStringCopy, CopyHelpersStopAtTheFirstOtherCharacter) {
    CxString s;
    LPCTSTR text = u"Имя1 rest";
    LPCTSTR end = nullptr;
    EXPECT_EQ(s.CopyWhileAlpha(text, &end), u"Имя");
    EXPECT_EQ(end, text + 3);
    EXPECT_EQ(s.CopyWhileValidName(text, &end), u"Имя1");
    EXPECT_EQ(end, text + 4);
    LPCTSTR name = u"a_b.c-d e";
    EXPECT_EQ(s.CopyWhileValidName(name, &end, u".-"), u"a_b.c-d");
    EXPECT_EQ(*end, u' ');
    EXPECT_EQ(s.CopyWhileValidName(name, &end, nullptr), u"a_b");
    EXPECT_EQ(s.NCopy(u"abcdef", 3), u"abc");
    EXPECT_EQ(s.NCopy(u"ab", 5), u"ab");
    // With three arguments the second is the start and the third the count: from index 2, three
    // characters. With two arguments the second is the count.
    EXPECT_EQ(s.NCopy(u"abcdef", 2, 3), u"cde");
    // A start beyond the text never reads past its terminator.
    EXPECT_EQ(s.NCopy(u"ab", 7, 3), u"");
    EXPECT_EQ(s.NCopy(nullptr, 3), u"");
}

TEST(CxStringFormat, FormattingHelpers) {
    CxString s;
    // The casts to LONG pick the overload, since a plain literal is an int.
    EXPECT_EQ(s.AnyToString(LONG(-5)), u"-5");
    EXPECT_EQ(s.AnyToString(1.5), u"1.500000");
    EXPECT_EQ(s.AnyToString(u"txt"), u"txt");
    RECT rc{1, 2, 3, 4};
    EXPECT_EQ(s.AnyToString(rc), u"rc(1,2,3,4)");
    POINT pt{5, -6};
    EXPECT_EQ(s.AnyToString(pt), u"pt(5,-6)");
    EXPECT_EQ(s.Fmt(LONG(12), u"[%04d]"), u"[0012]");
    EXPECT_EQ(s.Fmt(2.5, u"%.2f"), u"2.50");
    EXPECT_EQ((CxString(u"a") << u"b" << u'c' << CString(u"d")), u"abcd");

    // The resource form takes its format from the string table.
    static const StringResource kStrings[] = {{61500, u"%d шт. из %s"}};
    // The string table is attached to the module's handle, so the module has to be registered
    // first.
    HINSTANCE module =
        platform::RegisterResourceModule(u"cxstring-strings", platform::ResourceModuleKind::Library);
    platform::RegisterStringTable(module, kStrings, 1);
    EXPECT_EQ(s.Format(61500u, 3, u"пяти"), u"3 шт. из пяти");
    EXPECT_EQ(s.LoadStringEx(61500), u"%d шт. из %s");
    // The string still holds the format loaded one line earlier, so this also shows that an
    // unknown id clears it.
    EXPECT_EQ(s.LoadStringEx(61501), u"");
    platform::UnregisterResourceModule(module);
}

// ---- validity

TEST(CxStringValidity, IsValidCharClasses) {
    // The class bits are combined, and some work only together: in these rows "-" passes with
    // 0x002A but fails with 0x0022, which lacks 0x0008.
    struct Case {
        char16_t ch;
        DWORD classes;
        // Characters admitted on top of the classes, or null for none. The row with character 0
        // matters here, because wcschr finds the terminator when asked for 0 and a bare lookup
        // would accept it.
        const char16_t* extra;
        BOOL valid;
    } cases[] = {
        {u'a', 0x0001, nullptr, TRUE},  {u'Z', 0x0001, nullptr, TRUE},  {u'ж', 0x0001, nullptr, FALSE},
        {u'5', 0x0001, nullptr, FALSE}, {u'5', 0x0002, nullptr, TRUE},  {u'ж', 0x0008, nullptr, TRUE},
        {u'q', 0x0008, nullptr, TRUE},  {u'-', 0x000A, nullptr, FALSE}, {u'-', 0x002A, nullptr, TRUE},
        {u':', 0x002A, nullptr, TRUE},  {u'_', 0x002A, nullptr, TRUE},  {u'-', 0x0022, nullptr, FALSE},
        {u'\t', 0x0040, nullptr, TRUE}, {u' ', 0x0040, nullptr, TRUE},  {u' ', 0x0001, nullptr, FALSE},
        {u'_', 0x0080, nullptr, TRUE},  {u'.', 0x0100, nullptr, TRUE},  {u',', 0x0100, nullptr, FALSE},
        {u',', 0x0400, nullptr, TRUE},  {u'.', 0x0200, nullptr, FALSE}, {u'#', 0x0001, u"#@", TRUE},
        {u'%', 0x0001, u"#@", FALSE},   {0, 0x0001, u"#", FALSE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidChar(c.ch, c.classes, c.extra), c.valid)
            << "char " << int(c.ch) << " classes " << std::hex << c.classes;
}

// Beyond the check of each character, some bits set rules for the whole text: 0x0010 lets an empty
// text pass and 0x0004 refuses a leading digit. The separators admitted by 0x0100 and 0x0400 may
// each occur once, counted separately, so "1,5.3" passes with 0x0502 while "1,,5" fails.
TEST(CxStringValidity, IsValidStringRules) {
    struct Case {
        const char16_t* text;
        DWORD classes;
        BOOL valid;
    } cases[] = {
        {u"", 0x0001, FALSE},      {u"", 0x0011, TRUE},      {u"abc", 0x0001, TRUE},
        {u"ab1", 0x0001, FALSE},   {u"ab1", 0x0003, TRUE},   {u"1ab", 0x0003, TRUE},
        {u"1ab", 0x0007, FALSE},   {u"Имя_1", 0x008A, TRUE}, {u"1.5", 0x0102, TRUE},
        {u"1.5.3", 0x0102, FALSE}, {u"1,5", 0x0402, TRUE},   {u"1,5,3", 0x0402, FALSE},
        {u"1,5.3", 0x0502, TRUE},  {u"1,,5", 0x0502, FALSE}, {u"1..5", 0x0002, FALSE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsValidString(c.text, c.classes), c.valid)
            << CString(c.text) << " " << std::hex << c.classes;
        // The member and the free function must agree on every row.
        EXPECT_EQ(CxString(c.text).IsValidString(c.classes), c.valid) << CString(c.text);
    }
    // Separators admitted through the extra text count too once a counting bit is set.
    EXPECT_TRUE(IsValidString(u"1.5.3", 0x0002, u"."));
    EXPECT_FALSE(IsValidString(u"1.5.3", 0x0802, u"."));
    EXPECT_FALSE(IsValidString(nullptr, 0x0001));
}

// By default each invalid character becomes its own underscore. 0x1000 drops them instead, and
// 0x2000 turns a whole run into one underscore, also at the start and the end of the text.
TEST(CxStringValidity, MakeValidStringReplacesDropsOrCollapses) {
    EXPECT_EQ(MakeValidString(u"a b--c", 0x0001), u"a_b__c");
    EXPECT_EQ(MakeValidString(u"a b--c", 0x1001), u"abc");
    EXPECT_EQ(MakeValidString(u"a b--c", 0x2001), u"a_b_c");
    EXPECT_EQ(MakeValidString(u"--a--", 0x2001), u"_a_");
    EXPECT_EQ(MakeValidString(u"a-b c", 0x0001, u"-"), u"a-b_c");
    EXPECT_EQ(MakeValidString(u"", 0x0001), u"");
}

// ---- the application seam: translation and error collection

std::map<std::u16string, std::u16string> g_dictionary;
// One entry for each call, in order, whether or not the text was in the dictionary.
std::vector<CString> g_translatedKeys;
std::vector<CString> g_errors;

// Stands in for the application's translator. A known text gives its entry; an unknown one is
// returned unchanged unless add is set. With add, the part before the tilde becomes the
// translation and is stored under the full text: "Имя~клиент" maps to "Имя".
CString FakeTranslate(LPCTSTR text, LPCTSTR key, BOOL add) {
    g_translatedKeys.push_back(CString(key));
    auto it = g_dictionary.find(text);
    if (it != g_dictionary.end())
        return CString(it->second);
    std::u16string own(text);
    if (!add)
        return CString(own);
    const size_t tilde = own.find(u'~');
    std::u16string translation = tilde == std::u16string::npos ? own : own.substr(0, tilde);
    g_dictionary[own] = translation;
    return CString(translation);
}

void FakeAddError(LPCTSTR text) {
    g_errors.push_back(CString(text));
}

// The hooks are free functions without a context argument, so what they record lives in globals,
// which must be emptied before each test to keep earlier calls out of the comparisons.
class CxStringAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_dictionary.clear();
        g_translatedKeys.clear();
        g_errors.clear();
        cxstring::SetAppHooks(FakeTranslate, FakeAddError);
    }
    void TearDown() override { cxstring::SetAppHooks(nullptr, nullptr); }
};

TEST_F(CxStringAppTest, TranslateHTMLReplacesMarkedParts) {
    g_dictionary[u"b"] = u"B";
    EXPECT_EQ(CxString().TranslateHTML(u"a`b`c"), u"aBc");
    // Compared at once, before the later calls in this test add more keys.
    EXPECT_EQ(g_translatedKeys, (std::vector<CString>{u"CxString::TranslateHTML"}));
    // A backquote without a partner marks the rest of the text.
    EXPECT_EQ(CxString().TranslateHTML(u"a`b"), u"aB");
    EXPECT_EQ(CxString().TranslateHTML(u"plain"), u"plain");
    // Each pair of marks encloses nothing and vanishes; "x" lies outside them and is copied as it
    // stands.
    EXPECT_EQ(CxString().TranslateHTML(u"``x``"), u"x");
    // An escaped backquote is neither a mark nor removed.
    EXPECT_EQ(CxString().TranslateHTML(u"a\\`b`b`"), u"a\\`bB");
    // A missing text is added to the dictionary; the tilde context is cut.
    EXPECT_EQ(CxString().TranslateHTML(u"<td>`Имя~клиент`</td>"), u"<td>Имя</td>");
    EXPECT_EQ(g_dictionary.at(u"Имя~клиент"), u"Имя");

    // The string's own text, by a null source or by its own pointer.
    CxString s(u"`b`!");
    EXPECT_EQ(s.TranslateHTML(), u"B!");
    CxString t(u"`b`?");
    // Here the source is the buffer of the string being changed, so TranslateHTML must not
    // overwrite or release it before it has been read to the end.
    EXPECT_EQ(t.TranslateHTML(t.GetString()), u"B?");
}

// A translation that differs from the template's text is escaped, apart from a few plain tags.
// Here b, u and the closed red and blue font elements stay markup, while script, the unclosed
// green font tag, quotation marks and a bare ampersand become entities.
TEST_F(CxStringAppTest, TranslateHTMLInsertsATranslationAsText) {
    g_dictionary[u"x"] = u"<script>alert('1')</script> & more";
    g_dictionary[u"y"] = u"<b>Y</b> \"q\" <font color=red>r</font> <font color=green>";
    g_dictionary[u"z"] = u"<u>ok</u><font color=blue>b</font>";
    EXPECT_EQ(CxString().TranslateHTML(u"<p>`x`</p>"),
              u"<p>&lt;script&gt;alert(&#39;1&#39;)&lt;/script&gt; &amp; more</p>");
    // The mark stands inside an attribute value, where an unescaped quotation mark from the
    // translation would end the attribute.
    EXPECT_EQ(CxString().TranslateHTML(u"<p title=\"`y`\">"),
              u"<p title=\"<b>Y</b> &quot;q&quot; <font color=red>r</font> &lt;font color=green&gt;\">");
    EXPECT_EQ(CxString().TranslateHTML(u"`z`"), u"<u>ok</u><font color=blue>b</font>");
    // The template's own text (not translated) keeps its markup.
    EXPECT_EQ(CxString().TranslateHTML(u"`Итого:&nbsp;<i>всего</i>`"), u"Итого:&nbsp;<i>всего</i>");
}

// Adds a library module to the hook fixture. The base is set up first and torn down last, so the
// hooks are in place as long as the module is registered.
class CxStringLoadHTMLTest : public CxStringAppTest {
protected:
    void SetUp() override {
        CxStringAppTest::SetUp();
        m_module = platform::RegisterResourceModule(u"cxstring-html", platform::ResourceModuleKind::Library);
    }
    void TearDown() override {
        platform::UnregisterResourceModule(m_module);
        CxStringAppTest::TearDown();
    }
    // The bytes stay in m_data until the fixture is destroyed, after the module is unregistered.
    // When m_data grows, its inner vectors are moved and keep their heap buffers, so earlier
    // addresses stay valid. A failed assertion here leaves only this helper, not the test that
    // called it.
    void Add(UINT id, std::vector<unsigned char> bytes) {
        m_data.push_back(std::move(bytes));
        const std::vector<unsigned char>& data = m_data.back();
        ASSERT_TRUE(platform::RegisterResourceCopy(m_module, RT_HTML, MAKEINTRESOURCE(id), data.data(),
                                                   static_cast<DWORD>(data.size()), false));
    }
    // Writes the low byte first, so "a" becomes 61 00, with FF FE in front on request. The view
    // carries its length, which lets zero characters inside the text through.
    static std::vector<unsigned char> Utf16(std::u16string_view text, bool bom) {
        std::vector<unsigned char> out;
        if (bom)
            out = {0xFF, 0xFE};
        for (char16_t c : text) {
            out.push_back(static_cast<unsigned char>(c & 0xFF));
            out.push_back(static_cast<unsigned char>(c >> 8));
        }
        return out;
    }
    static std::vector<unsigned char> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

    HINSTANCE m_module = nullptr;
    std::vector<std::vector<unsigned char>> m_data;
};

TEST_F(CxStringLoadHTMLTest, ReadsTheEncodingsAndCutsAtTheEndMarker) {
    Add(61001, Utf16(u"<p>Привет</p>{--}хвост{--}", true));
    Add(61002, Bytes("\xCF\xF0\xE8\xE2\xE5\xF2 1251"));       // "Привет 1251" in Windows-1251
    Add(61003, Bytes("\xD0\x9F\xD1\x80\xD0\xB8 \xFF!{--}x")); // UTF-8 "При", a bad byte
    Add(61004, Utf16(u"ab", false));
    // The explicit length is needed, since a string built from the literal alone would end at the
    // zero byte.
    Add(61005, Bytes(std::string("ab\0cd", 5)));
    Add(61006, Utf16(std::u16string(u"ab\0cd", 5), true));
    Add(61007, {0xFF, 0xFE, 0x41, 0x00, 0x42}); // an odd last byte

    // Encoding 0 decides by the data: with the FF FE mark it reads UTF-16, otherwise Windows-1251.
    // 1 forces UTF-8, 2 Windows-1251 and 3 UTF-16, where the first two bytes are skipped without
    // being checked. A zero character ends the text, the first "{--}" cuts it, and an odd last
    // byte is dropped.
    struct Case {
        UINT id;
        int encoding;
        const char16_t* text;
    } cases[] = {
        {61001, 0, u"<p>Привет</p>"},
        {61001, 3, u"<p>Привет</p>"},
        {61002, 0, u"Привет 1251"},
        {61002, 2, u"Привет 1251"},
        {61003, 1, u"При \xFFFD!"},
        {61004, 3, u"b"}, // the first two bytes are taken as the mark
        {61005, 0, u"ab"},
        {61005, 1, u"ab"},
        {61006, 0, u"ab"},
        {61007, 0, u"A"},
        {61007, 3, u"A"},
    };
    for (const Case& c : cases) {
        CxString s(u"old");
        // This call does the loading as well as showing that the string itself is returned; the
        // next line checks its text.
        EXPECT_EQ(&s.LoadHTML(c.id, c.encoding), &s);
        EXPECT_EQ(s, c.text) << c.id << " encoding " << c.encoding;
    }
    EXPECT_TRUE(g_errors.empty());

    // Any other encoding leaves the string unchanged.
    CxString s(u"old");
    EXPECT_EQ(s.LoadHTML(61001, 7), u"old");
    // Encoding 0 is the default.
    EXPECT_EQ(s.LoadHTML(61001), u"<p>Привет</p>");
}

TEST_F(CxStringLoadHTMLTest, ReadsNoFurtherThanTheResource) {
    // Data without any terminator, kept in a buffer of exactly its size.
    Add(61010, Bytes("abc"));
    Add(61011, Utf16(u"xyz", true));
    EXPECT_EQ(CxString().LoadHTML(61010, 2), u"abc");
    EXPECT_EQ(CxString().LoadHTML(61011, 0), u"xyz");
    Add(61012, {});
    // A resource of length zero counts as found: the old text goes, but no message is collected,
    // unlike for a missing id.
    EXPECT_EQ(CxString(u"old").LoadHTML(61012, 0), u"");
    // Encoding 3 skips a two-byte mark that this resource is too short to have; the length must
    // not wrap around.
    EXPECT_EQ(CxString(u"old").LoadHTML(61012, 3), u"");
    EXPECT_TRUE(g_errors.empty());
}

// The library is registered first and the program second, so the order of registration cannot
// explain the result. Once the program module is gone, the same id gives the library's text.
TEST_F(CxStringLoadHTMLTest, TheProgramsResourceComesFirst) {
    Add(61020, Utf16(u"library", true));
    HINSTANCE program =
        platform::RegisterResourceModule(u"cxstring-program", platform::ResourceModuleKind::Program);
    const std::vector<unsigned char> own = Utf16(u"program", true);
    ASSERT_TRUE(platform::RegisterResourceCopy(program, RT_HTML, MAKEINTRESOURCE(61020), own.data(),
                                               static_cast<DWORD>(own.size()), false));
    EXPECT_EQ(CxString().LoadHTML(61020), u"program");
    platform::UnregisterResourceModule(program);
    EXPECT_EQ(CxString().LoadHTML(61020), u"library");
}

TEST_F(CxStringLoadHTMLTest, AMissingResourceGivesAnEmptyStringAndOneMessage) {
    CxString s(u"old");
    EXPECT_EQ(s.LoadHTML(61099, 0), u"");
    ASSERT_EQ(g_errors.size(), 1u);
    EXPECT_EQ(g_errors[0], u"Ресурс HTML с кодом 61099 не найден");
    // The whole list is compared, so the message must be translated exactly once.
    EXPECT_EQ(g_translatedKeys, (std::vector<CString>{u"msgResourceHTMLNotFound"}));

    // The message goes through the dictionary.
    g_dictionary[u"Ресурс HTML с кодом {id} не найден"] = u"HTML resource {id} not found";
    // The dictionary entry holds {id} and the result holds 61098, so the number is put in after
    // the translation. Inserting it earlier would make a different key for every id.
    EXPECT_EQ(s.LoadHTML(61098, 1), u"");
    ASSERT_EQ(g_errors.size(), 2u);
    EXPECT_EQ(g_errors[1], u"HTML resource 61098 not found");
}

TEST(CxStringSplit, SplitToMapMapsTokensToTheirLastPosition) {
    CMap<CString, LPCTSTR, int, int> map;
    map[u"z"] = 9;
    EXPECT_EQ(CxString(u"a,b,a,'c,d'").SplitToMap(u",", map, 0x02), 4);
    // Equal to the number of tokens only by chance: "a" occurs twice but takes one entry, and "z"
    // was there before. The map is added to, not cleared.
    EXPECT_EQ(map.GetCount(), 4);
    int v = -1;
    EXPECT_TRUE(map.Lookup(u"a", v));
    EXPECT_EQ(v, 2);
    EXPECT_TRUE(map.Lookup(u"b", v));
    EXPECT_EQ(v, 1);
    EXPECT_TRUE(map.Lookup(u"'c,d'", v));
    EXPECT_EQ(v, 3);
    EXPECT_TRUE(map.Lookup(u"z", v));
    EXPECT_EQ(v, 9);
    EXPECT_EQ(CxString().SplitToMap(u",", map), 0);
}

// The second argument selects the direction: null appends the value to the list, the address of a
// cursor reads the next item. Values must be read in the order and with the types they were
// written, because the items carry no names.
TEST(CxStringExch, WritesAndReadsAnExchangeList) {
    CxString list;
    CxString text(u"a b");
    int number = 255;
    int negative = -2;
    EXPECT_EQ(list.Exch(text, nullptr), 1);
    EXPECT_EQ(list.Exch(number, nullptr), 1);
    // The blank is written as "@20", its code in hexadecimal, and the number 255 as "ff".
    EXPECT_EQ(list, u"{a@20b},{ff}");
    list.Exch(negative, nullptr);

    // A cursor that is null itself means the start of the list; each read moves it on.
    LPCTSTR cursor = nullptr;
    CxString readText;
    int readNumber = 0;
    EXPECT_EQ(list.Exch(readText, &cursor), 1);
    EXPECT_EQ(readText, u"a b");
    EXPECT_EQ(list.Exch(readNumber, &cursor), 1);
    EXPECT_EQ(readNumber, 255);
    EXPECT_EQ(list.Exch(readNumber, &cursor), 1);
    EXPECT_EQ(readNumber, -2);
    EXPECT_EQ(list.Exch(readNumber, &cursor), 0);
    // A read past the last item returns 0 and leaves the variable as it was.
    EXPECT_EQ(readNumber, -2);

    // Text that is not an item ends the list instead of reading the same place for ever.
    CxString damaged(u"{a},x,{b}");
    cursor = nullptr;
    EXPECT_EQ(damaged.Exch(readText, &cursor), 1);
    EXPECT_EQ(damaged.Exch(readText, &cursor), 0);
}

TEST(CxStringConstruct, FromAccumulatorAndAssignments) {
    CAccStringT acc;
    acc.Add(u"a");
    // The separator goes in front of the added text, giving "a+b".
    acc.Add(u"b", u"+");
    CxString s(acc);
    EXPECT_EQ(s, u"a+b");
    // Puts other text in between, so the next check shows that assigning the accumulator replaces
    // it.
    s = u"x";
    s = acc;
    EXPECT_EQ(s, u"a+b");
    const CString& base = s;
    EXPECT_EQ(base, u"a+b");
    EXPECT_EQ(s[1], u'+');
    LPCTSTR p = s;
    EXPECT_EQ(CString(p), u"a+b");
}

} // namespace

// ---- the expression evaluator

namespace {

std::vector<CString> g_evalKeys;   // keys the evaluator translated
std::vector<CString> g_evalErrors; // messages it collected

// Puts the key in front of the text, as in "[msgDivZerro] ...", so a test can tell from the
// collected message which key produced it without knowing the wording.
CString EvalTranslate(LPCTSTR pszText, LPCTSTR pszKey, BOOL) {
    g_evalKeys.push_back(pszKey);
    return CString(u"[") + pszKey + u"] " + pszText;
}

void EvalCollect(LPCTSTR pszText) {
    g_evalErrors.push_back(pszText);
}

class CxStringEval : public ::testing::Test {
protected:
    void SetUp() override {
        g_evalKeys.clear();
        g_evalErrors.clear();
        cxstring::SetAppHooks(&EvalTranslate, &EvalCollect);
    }
    void TearDown() override { cxstring::SetAppHooks(nullptr, nullptr); }
};

// Operators of equal rank group from the left, so 8/2/2 is 2 and not 8. A minus after an operator
// is a sign: 2--3 is 5. Each step is rounded to the precision of decimal, which is why 1/3*3 ends
// in nines. Zeros at the end of a fraction are dropped, and an empty or blank expression is 0.
TEST_F(CxStringEval, Results) {
    const struct {
        const char16_t* expression;
        const char16_t* result;
    } cases[] = {
        {u"2+3*4", u"14"},
        {u"(2+3)*4", u"20"},
        {u"10/4", u"2.5"},
        {u"8/2/2", u"2"},
        {u"8-2-2", u"4"},
        {u"-5+2", u"-3"},
        {u"2*-3", u"-6"},
        {u"2--3", u"5"},
        {u"--2", u"2"},
        {u"-(2+3)", u"-5"},
        {u"5-(1-3)", u"7"},
        {u"0,5*4", u"2"},
        {u".5+1", u"1.5"},
        {u"", u"0"},
        {u"  \t ", u"0"},
        {u"((1+2)*(3+4))", u"21"},
        {u"1/3*3", u"0.9999999999999999999999999999"},
        {u"2*(1-3)", u"-4"},
        {u" 7 ", u"7"},
        {u"1.10+2.20", u"3.3"},
        {u"5.", u"5"},
        {u"(-2)", u"-2"},
        {u"0.1+0.2", u"0.3"}, // exact, unlike double
    };
    for (const auto& c : cases) {
        CxString s(c.expression);
        // Eval overwrites the expression with its result and also returns the value, so both are
        // compared.
        const decimal value = s.Eval();
        EXPECT_EQ(s, CString(c.result)) << CString(c.expression);
        EXPECT_EQ(value, decimal(c.result)) << CString(c.expression);
    }
    EXPECT_TRUE(g_evalErrors.empty());
}

// A failure empties the string, returns -1 and collects one message. Since 1-2 also gives -1, only
// the empty string tells a caller that the evaluation failed.
TEST_F(CxStringEval, Errors) {
    // "1.2.3" is read as 1.2 followed by .3 with no operator between them. Overflow has two keys:
    // a literal beyond the range of decimal is an invalid number, while the largest decimal times
    // 10 fails only during the calculation.
    const struct {
        const char16_t* expression;
        const char16_t* key;
    } cases[] = {
        {u"+2", u"msgNoOperands"},
        {u"2**3", u"msgNoOperands"},
        {u"2 3", u"msgOpMissed"},
        {u"2(3)", u"msgOpMissed"},
        {u"1.2.3", u"msgOpMissed"},
        {u"5(1-3)", u"msgOpMissed"}, // a bracket is one operand
        {u"(2)3", u"msgOpMissed"},
        {u"2+", u"msgNoOperands"}, // an operator at the end is not dropped
        {u"2*-", u"msgNoOperands"},
        {u"-", u"msgNoOperands"},
        {u".", u"msgInvalidNumber"},
        {u"1+.", u"msgInvalidNumber"},
        {u"99999999999999999999999999999999", u"msgInvalidNumber"},
        {u",5", u"msgUnknowChar"},
        {u"2)", u"msgUnknowChar"},
        {u"2x", u"msgUnknowChar"},
        {u"()", u"msgEmptyExpression"},
        {u"( )", u"msgEmptyExpression"},
        {u"1+(2*())", u"msgEmptyExpression"}, // the innermost error ends it
        {u"(2", u"msgCloseSQNotFound"},
        {u"2 3 (", u"msgCloseSQNotFound"}, // brackets are read first
        {u"1/0", u"msgDivZerro"},
        {u"1/(2-2)", u"msgDivZerro"},
        {u"79228162514264337593543950335*10", u"msgUnknowError"},
    };
    for (const auto& c : cases) {
        // The fixture clears these once per test, but each row needs empty lists for its count of
        // one message.
        g_evalKeys.clear();
        g_evalErrors.clear();
        CxString s(c.expression);
        const decimal value = s.Eval();
        EXPECT_TRUE(s.IsEmpty()) << CString(c.expression);
        EXPECT_EQ(value, decimal(static_cast<LONG>(-1))) << CString(c.expression);
        ASSERT_EQ(g_evalErrors.size(), 1u) << CString(c.expression);
        ASSERT_FALSE(g_evalKeys.empty());
        EXPECT_EQ(g_evalKeys.back(), CString(c.key)) << CString(c.expression);
        // The two extra characters are the brackets: for "msgDivZerro" the first 11 + 2 = 13
        // characters must be "[msgDivZerro]". This ties the collected message to the last key
        // translated.
        EXPECT_EQ(g_evalErrors[0].Left(g_evalKeys.back().GetLength() + 2), u"[" + g_evalKeys.back() + u"]");
    }
}

} // namespace
