/*
 * Pins down the behaviour of CString, its byte counterpart CStringA and the free functions
 * FindUnit, FindAnyUnit and HashStringKey. Most tests call a method on a short text and compare
 * the result with a literal. The word-wise search and ordering are instead compared with
 * std::u16string or a plain loop over many lengths and positions. Indexes and lengths count UTF-16
 * code units throughout, and arguments out of range are expected to be clamped, ignored or
 * answered with -1 or 0.
 */
#include "platform/base/string/CString.h"

#include <gtest/gtest.h>

#include <map>

TEST(CStringTest, LengthAndIndexCountUtf16CodeUnits) {
    // Units 0 to 5 are the word, 6 the comma, 7 the space, 8 and 9 the emoji and 10 the
    // exclamation mark.
    const CString s(_T("Привет, 😀!"));
    // The emoji is a surrogate pair: two code units.
    EXPECT_EQ(s.GetLength(), 11);
    EXPECT_EQ(s.GetAt(0), u'П');
    EXPECT_EQ(s[5], u'т');
    EXPECT_EQ(s[8], char16_t(0xD83D));
    EXPECT_EQ(s[9], char16_t(0xDE00));
    // An index equal to the length, or a negative one, reads as 0 and does not fail.
    EXPECT_EQ(s.GetAt(11), 0);
    EXPECT_EQ(s.GetAt(-1), 0);
    EXPECT_EQ(s.Find(_T("😀")), 8);
    EXPECT_EQ(s.ReverseFind(u','), 6);
}

TEST(CStringTest, OrdinalOrderIsByCodeUnit) {
    const CString upper(_T("A")), lower(_T("a")), cyr(_T("А")), yo(_T("ё"));
    EXPECT_LT(upper, lower);
    EXPECT_LT(lower, cyr);
    EXPECT_LT(cyr, yo);
    EXPECT_LT(upper.Compare(_T("a")), 0);
    EXPECT_GT(cyr.Compare(_T("z")), 0);
    EXPECT_EQ(CString(_T("ab")).Compare(_T("ab")), 0);
    // When one text is the beginning of the other, the shorter comes first.
    EXPECT_LT(CString(_T("ab")).Compare(_T("abc")), 0);
    // Code units above the surrogates order after them, as in UTF-16 ordinal comparison.
    EXPECT_LT(CString(_T("😀")), CString(_T("\uFF01")));

    // The map orders its keys by code unit: b is U+0062, Б is U+0411 and б is U+0431, so a capital
    // comes before its small letter.
    std::map<CString, int> m{{_T("б"), 2}, {_T("Б"), 1}, {_T("b"), 0}};
    EXPECT_EQ(m.begin()->first, _T("b"));
    EXPECT_EQ(m.rbegin()->first, _T("б"));
}

TEST(CStringTest, CompareNoCaseFoldsCyrillic) {
    EXPECT_EQ(CString(_T("Привет")).CompareNoCase(_T("пРИВЕТ")), 0);
    EXPECT_EQ(CString(_T("ЁЖ")).CompareNoCase(_T("ёж")), 0);
    EXPECT_EQ(CString(_T("Abc")).CompareNoCase(_T("aBC")), 0);
    // Folded to lower case, as _wcsicmp does: '_' sorts before letters.
    EXPECT_LT(CString(_T("_")).CompareNoCase(_T("A")), 0);
    // Folding decides this one: а is U+0430 and lies above Б, U+0411, but below its small form б,
    // U+0431.
    EXPECT_LT(CString(_T("а")).CompareNoCase(_T("Б")), 0);
    EXPECT_GT(CString(_T("abc")).CompareNoCase(_T("AB")), 0);
}

TEST(CStringTest, EqualityWithPointersAndOperands) {
    CString s(_T("ab"));
    EXPECT_TRUE(s == _T("ab"));
    EXPECT_TRUE(_T("ab") == s);
    EXPECT_TRUE(s != _T("abc"));
    EXPECT_TRUE(s < _T("b"));
    EXPECT_TRUE(_T("b") > s);
    EXPECT_EQ(s + _T("c"), _T("abc"));
    EXPECT_EQ(_T("c") + s, _T("cab"));
    EXPECT_EQ(s + u'c', _T("abc"));
    EXPECT_EQ(u'c' + s, _T("cab"));
    EXPECT_EQ(s + s, _T("abab"));
    // The text appended is the string's own buffer, which must stay readable if the string has to
    // grow.
    s += s;
    EXPECT_EQ(s, _T("abab"));
    // The source begins one unit into the text being replaced, so "abab" must yield "bab" without
    // the buffer being lost or overwritten first.
    s = s.GetString() + 1; // assignment from its own buffer
    EXPECT_EQ(s, _T("bab"));
    s = u'x';
    EXPECT_EQ(s, _T("x"));
    // The cast picks the pointer overload. A null pointer counts as an empty text.
    s = static_cast<LPCTSTR>(nullptr);
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(CString(u'-', 3), _T("---"));
    EXPECT_EQ(CString(_T("abcdef"), 3), _T("abc"));
    // With an explicit length a zero unit is ordinary content and does not end the text.
    EXPECT_EQ(CString(_T("a\0b"), 3).GetLength(), 3);
}

// The search and the order take eight or four units at a time: a unit is found, and two texts
// ordered, alike at every place of a run, and a unit whose byte alone matches is no match.
TEST(CStringTest, SearchAndOrderByWordsAgreeWithUnitByUnitAtEveryPlace) {
    // The unit searched for, '<', is 0x003C. These hold the byte 3C in the high half, the low half
    // or both, so a search that compared bytes would stop at them.
    const char16_t decoys[] = {u'\u3C00', u'\u013C', u'\uFF3C', u'\u3C3C'};
    // Lengths up to 20 give no full run of eight, one or two, with remainders of different sizes,
    // so the step from words to single units is crossed at many places.
    for (size_t length = 0; length <= 20; ++length) {
        std::u16string base(length, u'a');
        for (size_t k = 0; k < length; ++k)
            base[k] = decoys[k % 4];
        // The last round, with at equal to length, places no '<', so nothing may be found.
        for (size_t at = 0; at <= length; ++at) {
            std::u16string text = base;
            if (at < length)
                text[at] = u'<';
            const CString s(text);
            for (size_t from = 0; from <= length + 1; ++from) {
                // With length 5 and at 3, a start from 0 to 3 finds 3, and a start from 4 to 6
                // finds nothing.
                const size_t want = from <= at && at < length ? at : std::u16string_view::npos;
                EXPECT_EQ(FindUnit(text, u'<', from), want) << length << ' ' << at << ' ' << from;
                const int wantFind = want == std::u16string_view::npos ? -1 : static_cast<int>(want);
                EXPECT_EQ(s.Find(u'<', static_cast<int>(from)), wantFind);
            }
            // The same text with one unit raised or lowered at `at`, and its shorter and longer forms.
            for (const char16_t other : {char16_t(0x0001), char16_t(0xFFFF), char16_t(u'<' + 1)}) {
                std::u16string changed = text;
                // Past the last unit there is nothing to change, so one is appended and the
                // shorter text is compared with its own extension.
                if (at < length)
                    changed[at] = other;
                else
                    changed += other;
                const CString c(changed);
                // The standard string compares char16_t values as unsigned units and serves as the
                // reference; 0xFFFF would come out below '<' if units were taken as signed.
                EXPECT_EQ(s <=> c, text <=> changed) << length << ' ' << at;
                EXPECT_EQ(c <=> s, changed <=> text);
                EXPECT_EQ(s == c, text == changed);
                EXPECT_EQ(s <=> s, std::strong_ordering::equal);
            }
        }
    }
    // Any of a set, as a walk over the text would find it: sets within one pass and beyond it.
    const std::u16string sets[] = {u"&\r\n\t", u"<", std::u16string(u"0123456789"), std::u16string()};
    for (const std::u16string& units : sets) {
        for (size_t length = 0; length <= 20; ++length) {
            for (size_t at = 0; at <= length; ++at) {
                std::u16string text(length, u'\u260D'); // its low byte is that of "\r"
                if (at < length && !units.empty())
                    text[at] = units[at % units.size()];
                // The start runs up to the length itself, where nothing is left to search.
                for (size_t from = 0; from <= length; ++from) {
                    size_t want = std::u16string_view::npos;
                    // The plain loop gives the expected answer: the first unit from the start
                    // position that is in the set. With an empty set it finds none.
                    for (size_t k = from; k < length && want == std::u16string_view::npos; ++k)
                        if (units.find(text[k]) != std::u16string::npos)
                            want = k;
                    EXPECT_EQ(FindAnyUnit(text, units, from), want) << length << ' ' << at << ' ' << from;
                }
            }
        }
    }
    // Against a terminated text, the first difference or the end of either decides.
    struct Case {
        // The stored length counts, so "a", zero, "b" differs from "a", and a single zero unit
        // differs from the empty text. A null pointer equals the empty string and nothing longer.
        CString s;
        LPCTSTR p;
        bool equal;
    } cases[] = {
        {CString(_T("a\0b"), 3), _T("a"), false},
        {CString(_T("a")), _T("a"), true},
        {CString(_T("ab")), _T("abc"), false},
        {CString(_T("abc")), _T("ab"), false},
        {CString(), _T(""), true},
        {CString(), nullptr, true},
        {CString(_T("a")), nullptr, false},
        {CString(_T("\0"), 1), _T(""), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.s == c.p, c.equal) << c.s.GetLength();
}

TEST(CStringTest, MidLeftRightClampToTheText) {
    const CString s(_T("абвгд"));
    // The text has five units. A negative start is taken as 0, a count running past the end is
    // cut, as Mid(4, 10) gives one unit, and a negative count gives an empty text.
    struct Case {
        CString got;
        LPCTSTR want;
    } cases[] = {
        {s.Mid(1, 2), _T("бв")}, {s.Mid(3), _T("гд")},  {s.Mid(-2, 2), _T("аб")}, {s.Mid(4, 10), _T("д")},
        {s.Mid(5), _T("")},      {s.Mid(9, 1), _T("")}, {s.Mid(1, -1), _T("")},   {s.Left(2), _T("аб")},
        {s.Left(-1), _T("")},    {s.Left(99), s},       {s.Right(2), _T("гд")},   {s.Right(99), s},
        {s.Right(-3), _T("")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want);
}

TEST(CStringTest, FindHonoursTheStartPosition) {
    const CString s(_T("a.b.c"));
    EXPECT_EQ(s.Find(u'.'), 1);
    EXPECT_EQ(s.Find(u'.', 2), 3);
    EXPECT_EQ(s.Find(u'.', 4), -1);
    // A start outside the text finds nothing; it is not moved to the nearest valid position.
    EXPECT_EQ(s.Find(u'.', -1), -1);
    EXPECT_EQ(s.Find(u'.', 50), -1);
    EXPECT_EQ(s.Find(_T("b.c")), 2);
    EXPECT_EQ(s.Find(_T("b"), 3), -1);
    // The empty text is found at the start position itself as long as that is not beyond the
    // length, here 5.
    EXPECT_EQ(s.Find(_T(""), 5), 5);
    EXPECT_EQ(s.Find(_T(""), 6), -1);
    EXPECT_EQ(s.ReverseFind(u'.'), 3);
    EXPECT_EQ(s.ReverseFind(u'x'), -1);
}

TEST(CStringTest, BufferRoundTrip) {
    CString s(_T("abc"));
    LPTSTR p = s.GetBuffer(10);
    EXPECT_EQ(p[0], u'a');
    p[3] = u'd';
    // ReleaseBuffer without an argument takes the length up to the first zero unit, so the
    // terminator has to be written by hand after the added unit.
    p[4] = 0;
    s.ReleaseBuffer();
    EXPECT_EQ(s, _T("abcd"));

    p = s.GetBuffer(10);
    p[1] = u'X';
    // An explicit length wins over the terminator: "aXcd" is cut to two units.
    s.ReleaseBuffer(2);
    EXPECT_EQ(s, _T("aX"));

    // A length beyond what was asked for is cut to the buffer.
    p = s.GetBufferSetLength(3);
    p[2] = u'Z';
    // Three units were asked for, so 7 becomes 3 and the zero unit after the text is not taken in.
    s.ReleaseBuffer(7);
    EXPECT_EQ(s, CString(_T("aXZ")));

    // Asking for no extra room still gives the string's own buffer with its text intact; the
    // release with length 0 is what empties it.
    p = s.GetBuffer(0);
    EXPECT_EQ(p, s.GetString());
    s.ReleaseBuffer(0);
    EXPECT_TRUE(s.IsEmpty());
}

TEST(CStringTest, SetAtWritesOnlyInsideTheText) {
    CString s(_T("ab"));
    s.SetAt(1, u'я');
    // Index 2 is the length, where the terminator stands. Writing there is ignored, so the text
    // stays terminated.
    s.SetAt(2, u'x');
    s.SetAt(-1, u'x');
    EXPECT_EQ(s, _T("aя"));
}

TEST(CStringATest, BasicsAndByteOrder) {
    CStringA a("abc");
    EXPECT_EQ(a.GetLength(), 3);
    EXPECT_EQ(a.Mid(1), "bc");
    EXPECT_EQ(a.Find('c'), 2);
    a += "\xE0";
    // Bytes compare unsigned, as strcmp does.
    EXPECT_GT(a.Compare("abcz"), 0);
    EXPECT_EQ(CStringA("ABC").CompareNoCase("abc"), 0);
    LPSTR p = a.GetBuffer(8);
    // The zero byte at index 1 makes the release measure a length of 1.
    p[1] = 0;
    a.ReleaseBuffer();
    EXPECT_EQ(a, "a");
}

TEST(CStringTest, ReplaceRemoveInsertDelete) {
    CString s(_T("a,b,,c"));
    EXPECT_EQ(s.Replace(u',', u';'), 3);
    EXPECT_EQ(s, _T("a;b;;c"));
    EXPECT_EQ(s.Replace(_T(";;"), _T("--")), 1);
    EXPECT_EQ(s, _T("a;b--c"));
    EXPECT_EQ(s.Replace(_T("-"), _T("")), 2);
    EXPECT_EQ(s, _T("a;bc"));
    // An empty search text matches nowhere, so the call returns 0 and the text is unchanged.
    EXPECT_EQ(s.Replace(_T(""), _T("x")), 0);
    EXPECT_EQ(s.Replace(_T("zz"), _T("x")), 0);
    EXPECT_EQ(s, _T("a;bc"));

    // Non-overlapping, left to right; the replacement is not searched again.
    CString t(_T("aaaa"));
    // Two pairs are replaced in one pass. Searching the result again would shrink "aa" further to
    // "a".
    EXPECT_EQ(t.Replace(_T("aa"), _T("a")), 2);
    EXPECT_EQ(t, _T("aa"));
    CString u(_T("ab"));
    EXPECT_EQ(u.Replace(_T("a"), _T("aa")), 1);
    EXPECT_EQ(u, _T("aab"));

    CString r(_T("шалаш"));
    EXPECT_EQ(r.Remove(u'ш'), 2);
    EXPECT_EQ(r, _T("ала"));
    // Insert returns the new length, not a position. Below, -5 is taken as the front and 99 as the
    // end.
    EXPECT_EQ(r.Insert(1, u'-'), 4);
    EXPECT_EQ(r.Insert(-5, _T("<")), 5);
    EXPECT_EQ(r.Insert(99, _T(">")), 6);
    EXPECT_EQ(r, _T("<а-ла>"));
    // The source is the last two units, "а>", which lie behind the insertion point. Opening the
    // gap moves them, so they must be saved first or be read from the old buffer.
    EXPECT_EQ(r.Insert(1, r.GetString() + 4), 8); // inserting a part of itself
    EXPECT_EQ(r, _T("<а>а-ла>"));

    CString d(_T("abcdef"));
    // Delete returns the length that remains.
    EXPECT_EQ(d.Delete(1, 2), 4);
    EXPECT_EQ(d, _T("adef"));
    // Position 3 of "adef" has one unit left, so a count of 10 removes just that one.
    EXPECT_EQ(d.Delete(3, 10), 3);
    // The count defaults to 1 and a negative position is taken as 0, so "ade" becomes "de". The
    // two calls after it, one past the end and one with a negative count, change nothing.
    EXPECT_EQ(d.Delete(-1), 2);
    EXPECT_EQ(d.Delete(5, 1), 2);
    EXPECT_EQ(d.Delete(0, -1), 2);
    EXPECT_EQ(d, _T("de"));
}

TEST(CStringTest, TrimForms) {
    struct Case {
        // Without an argument white space goes, including the no-break space U+00A0 and the
        // ideographic space U+3000, while spaces inside the text stay. A text argument is a set of
        // units in no particular order, and an empty set removes nothing.
        CString got;
        LPCTSTR want;
    } cases[] = {
        {CString(_T(" \t\r\n a b \u00A0\u3000")).Trim(), _T("a b")},
        {CString(_T("  a ")).TrimLeft(), _T("a ")},
        {CString(_T("  a ")).TrimRight(), _T("  a")},
        {CString(_T("xxaxx")).Trim(u'x'), _T("a")},
        {CString(_T("xxaxx")).TrimLeft(u'x'), _T("axx")},
        {CString(_T("xxaxx")).TrimRight(u'x'), _T("xxa")},
        {CString(_T("-=a=-")).Trim(_T("=-")), _T("a")},
        {CString(_T("-=a=-")).TrimLeft(_T("-")), _T("=a=-")},
        {CString(_T("-=a=-")).TrimRight(_T("")), _T("-=a=-")},
        {CString(_T("   ")).Trim(), _T("")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want);
}

TEST(CStringTest, CaseMappingIsUnicodes) {
    CString s(_T("Привет, Ёжик! abc ß 𐐨"));
    s.MakeUpper();
    // ß has no one-character capital; the Deseret letter is a surrogate pair and maps as one.
    EXPECT_EQ(s, _T("ПРИВЕТ, ЁЖИК! ABC ß 𐐀"));
    s.MakeLower();
    EXPECT_EQ(s, _T("привет, ёжик! abc ß 𐐨"));
    // Ѐ, U+0400, maps 80 places up to U+0450, whereas Я, U+042F, maps 32 up to U+044F, so one
    // fixed distance for Cyrillic would get one of them wrong.
    EXPECT_EQ(CString(_T("ЀЯ")).MakeLower(), _T("ѐя"));
}

TEST(CStringTest, MakeReverseKeepsSurrogatePairs) {
    EXPECT_EQ(CString(_T("абв")).MakeReverse(), _T("вба"));
    // Reversing unit by unit would put the low surrogate before the high one and leave no valid
    // character.
    EXPECT_EQ(CString(_T("a😀b")).MakeReverse(), _T("b😀a"));
    EXPECT_EQ(CString().MakeReverse(), _T(""));
}

TEST(CStringTest, FindOneOf) {
    const CString s(_T("key=value;x"));
    // The earliest place in the text counts, not the order in the set: '=' stands at 3 and ';' at
    // 9, although ';' is listed first.
    EXPECT_EQ(s.FindOneOf(_T(";=")), 3);
    EXPECT_EQ(s.FindOneOf(_T("#")), -1);
    EXPECT_EQ(s.FindOneOf(_T("")), -1);
}

TEST(CStringTest, ConversionsToAndFromBytes) {
    const CString s(_T("Привет, мир 😀"));
    EXPECT_EQ(CString::FromUtf8(s.ToUtf8()), s);
    EXPECT_EQ(s.ToUtf8(), "Привет, мир 😀"); // the source file is UTF-8

    // The ANSI code page (1251) has no emoji: it becomes '?'.
    const CStringA ansi(s);
    // Cyrillic letters take one byte in this code page. The emoji is two code units but yields a
    // single '?'.
    EXPECT_EQ(ansi, "\xcf\xf0\xe8\xe2\xe5\xf2, \xec\xe8\xf0 ?");
    EXPECT_EQ(s.ToAnsi(), ansi);
    // The way back cannot restore the emoji, so this is no round trip, unlike the one through
    // UTF-8 above.
    EXPECT_EQ(CString(ansi), _T("Привет, мир ?"));
    EXPECT_EQ(CString("\xdf"), _T("Я"));
    EXPECT_EQ(CString::FromAnsi("\xe0\xe1"), _T("аб"));
    // The byte 0xFF never occurs in valid UTF-8; it is replaced by U+FFFD and the text before it
    // is kept.
    EXPECT_EQ(CString::FromUtf8("a\xff"), _T("a\uFFFD"));
}

TEST(CStringTest, HashIsMfcs) {
    // h = h * 33 + c over the code units, as MFC's hash maps compute it.
    EXPECT_EQ(HashStringKey(_T("")), 0u);
    EXPECT_EQ(HashStringKey(_T("a")), 97u);
    // 97 * 33 + 98 is 3299.
    EXPECT_EQ(HashStringKey(_T("ab")), 97u * 33 + 98);
    // A single unit hashes to its own value, here U+042F, so whole code units go in and not their
    // bytes.
    EXPECT_EQ(HashStringKey(_T("Я")), 0x42Fu);
    // The standard hash has to give the same value as HashStringKey.
    EXPECT_EQ(std::hash<CString>()(CString(_T("ab"))), 97u * 33 + 98);
    EXPECT_EQ(HashStringKey(nullptr), 0u);
}
