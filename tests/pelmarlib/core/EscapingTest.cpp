/*
 * Covers the functions that escape text for HTML, XML, file names and the program's own item
 * format, along with their inverses. Most tests run a table of inputs and exact results. Where a
 * pair should be lossless, random texts are also sent through both directions. Decoding an item
 * can report damage, so those tests use a fixture that redirects the error sink into a global
 * list.
 */
#include "pelmarlib/core/Escaping.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

struct Collected {
    std::u16string text;
    std::u16string key;
};
// The sink is a plain function pointer and cannot carry state, so what it receives has to be kept
// in a global.
std::vector<Collected> g_collected;

void Collect(LPCTSTR pszText, LPCTSTR pszKey) {
    g_collected.push_back({pszText, pszKey});
}

// Messages that would reach the application's error collection land in g_collected.
class EscapingErrorsTest : public ::testing::Test {
protected:
    // The list is emptied before the sink is installed, so each test starts with no messages. The
    // previous sink is kept and goes back in TearDown, or later tests would report into this list.
    void SetUp() override {
        g_collected.clear();
        m_old = pelmar_detail::SetAppErrorSink(&Collect);
    }
    void TearDown() override { pelmar_detail::SetAppErrorSink(m_old); }

    pelmar_detail::AppErrorSink m_old = nullptr;
};

std::u16string Str(const CString& s) {
    return s.Str();
}

// Random texts over the characters that the escapers treat specially.
std::vector<CString> RandomTexts(const std::u16string& alphabet, int count) {
    // The seed is fixed, so a text that fails once fails again on the next run.
    std::mt19937 gen(20240517);
    // Both bounds are inclusive, hence size() - 1. The alphabet must not be empty, because the
    // unsigned subtraction would wrap around.
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
    // Length 0 is allowed, so empty texts turn up among the samples too.
    std::uniform_int_distribution<int> length(0, 24);
    std::vector<CString> texts;
    for (int i = 0; i < count; ++i) {
        std::u16string s;
        for (int n = length(gen); n > 0; --n)
            s += alphabet[pick(gen)];
        texts.emplace_back(s);
    }
    return texts;
}

} // namespace

TEST(EscapingTest, SafeHtmlFollowsItsOptionBits) {
    // Seventeen letters are two full runs of eight and one left over, so break-words puts soft
    // hyphens after the 8th and the 16th. Exactly eight letters get none, because nothing follows
    // that could be split off.
    const std::u16string word17 = u"abcdefghijklmnopq";
    // Without SAFEHTML_KEEPSPACE the text is trimmed, and whatever is then empty becomes a
    // non-breaking space. With both break options set, breaking anywhere wins. A space, comma or
    // question mark ends a run, so seven letters on either side stay whole. The tilde is a soft
    // hyphen only under SAFEHTML_BREAKWORDS and an ordinary character without options.
    struct Case {
        std::u16string text;
        DWORD options;
        std::u16string result;
    } cases[] = {
        {u"", 0, u"&nbsp;"},
        {u"", SAFEHTML_KEEPSPACE | SAFEHTML_BREAKALL, u"&nbsp;"},
        {u" \t\r\n ", 0, u"&nbsp;"},
        {u"  ", SAFEHTML_KEEPSPACE, u"  "},
        {u"a<b & c", 0, u"a&lt;b &amp; c"},
        {u"<>&amp;", 0, u"&lt;&gt;&amp;amp;"},
        {u" x ", 0, u"x"},
        {u" x ", SAFEHTML_KEEPSPACE, u" x "},
        {u"\"q\" 'a'", 0, u"\"q\" 'a'"},
        {u"a~b", 0, u"a~b"},
        // Break anywhere: a soft hyphen after every character but the last and spaces.
        {u"ab c", SAFEHTML_BREAKALL, u"a&shy;b&shy; c"},
        {u"ab c", SAFEHTML_BREAKALL | SAFEHTML_BREAKWORDS, u"a&shy;b&shy; c"},
        {u"a&", SAFEHTML_BREAKALL, u"a&shy;&amp;"},
        {u"a ", SAFEHTML_BREAKALL, u"a&shy;"},
        {u"x", SAFEHTML_BREAKALL, u"x"},
        // Break long words: after every eighth letter of a run.
        {word17, SAFEHTML_BREAKWORDS, u"abcdefgh&shy;ijklmnop&shy;q"},
        {u"abcdefgh", SAFEHTML_BREAKWORDS, u"abcdefgh"},
        {u"абвгдежзи", SAFEHTML_BREAKWORDS, u"абвгдежз&shy;и"},
        {u"abcdefg hijklmn", SAFEHTML_BREAKWORDS, u"abcdefg hijklmn"},
        {u"abcdefg,hijklmn?opqrstu", SAFEHTML_BREAKWORDS, u"abcdefg,hijklmn?opqrstu"},
        {u"abcd1234efgh", SAFEHTML_BREAKWORDS, u"abcd1234efgh"},
        {u"abcd-efghij", SAFEHTML_BREAKWORDS, u"abcd-efghi&shy;j"},
        {u"a~b", SAFEHTML_BREAKWORDS, u"a&shy;b"},
        {u"x<y", SAFEHTML_BREAKWORDS, u"x&lt;y"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Str(SafeHTML(CString(c.text), c.options)), c.result)
            << CString(c.text) << " options " << c.options;
}

// Unlike SafeHTML, this keeps outer spaces, leaves an empty text empty and escapes both kinds of
// quotes, so a value cannot end the attribute it stands in whichever quote surrounds it.
TEST(EscapingTest, AttributeValuesEscapeQuotesAndKeepTheirText) {
    EXPECT_EQ(Str(SafeHTMLAttribute(CString(u"x\"y'<&>"))), u"x&quot;y&#39;&lt;&amp;&gt;");
    EXPECT_EQ(Str(SafeHTMLAttribute(CString(u"' onclick='alert(1)"))), u"&#39; onclick=&#39;alert(1)");
    EXPECT_EQ(Str(SafeHTMLAttribute(CString())), u"");
    EXPECT_EQ(Str(SafeHTMLAttribute(CString(u" a "))), u" a ");
    EXPECT_EQ(Str(UnSafeHTML(SafeHTMLAttribute(CString(u"a&b \"c\"")))), u"a&b \"c\"");
}

TEST(EscapingTest, OutsideTranslationsKeepOnlyTheMarkupTags) {
    // The tags let through are matched as exact strings: an upper-case B or the colour green is
    // escaped like other text. Quotes are escaped here too, and an ampersand that already begins
    // an entity is escaped once more.
    struct Case {
        const char16_t* text;
        const char16_t* result;
    } cases[] = {
        {u"<b>B</b> <u>U</u> <font color=red>R</font> <font color=blue>L</font>",
         u"<b>B</b> <u>U</u> <font color=red>R</font> <font color=blue>L</font>"},
        {u"<script>x()</script>", u"&lt;script&gt;x()&lt;/script&gt;"},
        {u"<B>not</B> <font color=green>", u"&lt;B&gt;not&lt;/B&gt; &lt;font color=green&gt;"},
        {u"\" onclick='a' & &amp;", u"&quot; onclick=&#39;a&#39; &amp; &amp;amp;"},
        {u" keep  spaces ", u" keep  spaces "},
        {u"", u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Str(SafeTranslationHTML(CString(c.text))), c.result) << CString(c.text);
}

TEST(EscapingTest, UnSafeHtmlResolvesFiveEntitiesInItsOrder) {
    EXPECT_EQ(Str(UnSafeHTML(CString(u"&lt;b&gt; &quot;x&quot;&nbsp;&amp;"))), u"<b> \"x\" &");
    // "&amp;" last: an escaped entity comes back as that entity's text.
    EXPECT_EQ(Str(UnSafeHTML(CString(u"&amp;lt;"))), u"&lt;");
    // The round trip is exact because this text has no outer spaces, which SafeHTML would trim
    // with options 0.
    EXPECT_EQ(Str(UnSafeHTML(SafeHTML(CString(u"a<b & c>d"), 0))), u"a<b & c>d");
}

TEST(EscapingTest, SafeHtmlLongWritesZeroAsASpace) {
    EXPECT_EQ(Str(SafeHTMLLong(0)), u"&nbsp;");
    EXPECT_EQ(Str(SafeHTMLLong(42)), u"42");
    // The lowest 32-bit value has no positive counterpart of the same width, so code that negated
    // it first would go wrong. It is written as a subtraction because the literal 2147483648 does
    // not fit an int.
    EXPECT_EQ(Str(SafeHTMLLong(-2147483647 - 1)), u"-2147483648");
}

TEST(EscapingTest, SafeXmlEscapesFiveCharactersAndReadsTheOldApostrophe) {
    EXPECT_EQ(Str(SafeXML(CString(u"a&b<c>'d\""))), u"a&amp;b&lt;c&gt;&apos;d&quot;");
    EXPECT_EQ(Str(SafeXML(CString(u"\t\x01Ёж"))), u"\t\x01Ёж");
    // Two spellings of the apostrophe are read, the short "&ap;" and the standard one, though
    // SafeXML writes only the standard one. A non-breaking space entity comes back as a plain
    // space.
    EXPECT_EQ(Str(UnsafeXML(CString(u"&ap;&apos;&quot;&gt;&lt;&nbsp;&amp;"))), u"''\">< &");
    EXPECT_EQ(Str(UnsafeXML(CString(u"&amp;nbsp;"))), u"&nbsp;");
}

TEST(EscapingTest, UnsafeXmlOfSafeXmlGivesTheTextBack) {
    // The fixed samples look like entities themselves, and a decoder that resolved the ampersand
    // too early would spoil them. The random alphabet below consists mostly of the letters of
    // entity names, so that near misses and nested forms are common.
    std::vector<CString> texts = {
        CString(),
        CString(u"&nbsp;"),
        CString(u"&ap;"),
        CString(u"&apos;&quot;"),
        CString(u"&amp;lt;"),
        CString(u"'\"<>& Привет"),
        CString(u"&&;;"),
        CString(u"&a&p;"),
    };
    for (const CString& t : RandomTexts(u"&;apoqutlgnbsm<>'\" x", 500))
        texts.push_back(t);
    for (const CString& t : texts)
        EXPECT_EQ(UnsafeXML(SafeXML(t)), t) << t;
}

TEST(EscapingTest, SafeStringWritesOneItem) {
    // An item stands in braces, with letters and digits written as they are. Other characters
    // become a sign and a hex code, and the sign tells the number of digits: ! one, @ two, # three
    // and $ four. A line feed is thus !a, a comma @2c and U+20AC $20ac. The signs and braces are
    // encoded too, so they cannot be mistaken for structure.
    struct Case {
        std::u16string text;
        std::u16string item;
    } cases[] = {
        {u"a b", u"{a@20b}"},
        {u"", u"{}"},
        {u",", u"{@2c}"},
        {u"\n", u"{!a}"},
        {u"\x01", u"{!1}"},
        {u"{}", u"{@7b@7d}"},
        {u"!@#$", u"{@21@40@23@24}"},
        {u"Привет 123", u"{Привет@20123}"},
        {u"a\u00D7b", u"{a@d7b}"},
        {u"\u05BE", u"{#5be}"},
        {u"\u20AC", u"{$20ac}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Str(SafeString(c.text.c_str())), c.item) << CString(c.text);
    // A null pointer gives the same item as an empty text.
    EXPECT_EQ(Str(SafeString(nullptr)), u"{}");
}

TEST_F(EscapingErrorsTest, UnSafeStringDecodesAnItemAndMovesPastIt) {
    // The consumed count includes both braces, so "{a@20b}" moves the position by 7. Text that
    // does not start with a brace is left alone, with nothing consumed. A missing closing brace is
    // accepted, but a code cut short by the end of the text counts as damage: "{a$00" has two of
    // its four digits, so only "a" is returned.
    struct Case {
        std::u16string input;
        std::u16string result;
        size_t consumed;
        bool damaged;
    } cases[] = {
        {u"{a@20b},rest", u"a b", 7, false},
        {u"{}", u"", 2, false},
        {u"{ab", u"ab", 3, false},
        {u"{%5}", u"%5", 4, false},
        {u"{@7b@7d}x", u"{}", 8, false},
        {u"{$20ac}", u"\u20AC", 7, false},
        {u"{a$00", u"a", 5, true},
        {u"{a$0", u"a", 4, true},
        {u"{@2", u"", 3, true},
        {u"{@}}", u"", 4, false},    // a sign takes the next characters whatever they are
        {u"{a@zz}", u"a", 6, false}, // no number, no NUL in the text
        {u"abc", u"", 0, false},
        {u"", u"", 0, false},
    };
    for (const Case& c : cases) {
        // The fixture empties the list once per test, not per case, so each row has to clear what
        // the row before it collected.
        g_collected.clear();
        // UnSafeString moves this pointer itself, so every case needs a fresh one at the start of
        // its input.
        LPCTSTR pos = c.input.c_str();
        EXPECT_EQ(Str(UnSafeString(pos)), c.result) << CString(c.input);
        EXPECT_EQ(static_cast<size_t>(pos - c.input.c_str()), c.consumed) << CString(c.input);
        // Stops the test on a wrong count, so that the first element is never read from an empty
        // list.
        ASSERT_EQ(g_collected.size(), c.damaged ? 1u : 0u) << CString(c.input);
        if (c.damaged) {
            EXPECT_EQ(g_collected[0].text, u"Строка данных подлежащая распаковке испорченна...");
            EXPECT_EQ(g_collected[0].key, u"msgDataStringForUncompressCorrupted");
        }
    }
}

TEST_F(EscapingErrorsTest, SafeStringItemsReadBackInSequence) {
    // The alphabet holds the separator, braces and signs, and a character for each code length.
    // The two halves of a surrogate pair are drawn separately, so lone halves occur as well and
    // must survive.
    std::u16string alphabet = u"aZ09 ,{}!@#$%\n\t\x01Ёж\u00D7\u05BE\u20AC\xD83D\xDE00~";
    std::vector<CString> texts = RandomTexts(alphabet, 300);
    std::u16string list;
    for (const CString& t : texts) {
        if (!list.empty())
            list += u',';
        list += SafeString(t).Str();
    }
    LPCTSTR pos = list.c_str();
    for (const CString& t : texts) {
        EXPECT_EQ(UnSafeString(pos), t);
        // A comma inside a text was encoded as @2c, so one found here can only be the separator
        // between two items.
        if (*pos == u',')
            ++pos;
    }
    // Reaching the terminator shows that the items were read exactly to their ends, with nothing
    // skipped or left over.
    EXPECT_EQ(*pos, 0);
    EXPECT_TRUE(g_collected.empty());
}

TEST(EscapingTest, UnEscapeStringResolvesBackslashEscapes) {
    // Octal digits are read until one does not fit: \1018 is 101 octal, the letter A, followed by
    // a plain 8. More than three digits are allowed, so \177777 gives U+FFFF. In \12345678 the
    // number is 1234567 octal, or 342391, which is above 65535, and the escape stays as written.
    struct Case {
        std::u16string text;
        std::u16string result;
    } cases[] = {
        {u"a\\101b", u"aAb"},
        {u"\\101\\102", u"AB"},
        {u"\\1018", u"A8"},
        {u"\\60x", u"0x"},
        {u"x\\q", u"x\\q"},
        {u"\\x41", u"\\x41"},
        {u"end\\", u"end\\"},
        {u"\\\\", u"\\"},
        {u"\\\\n", u"\\n"},
        {u"\\n\\r\\t", u"\n\r\t"},
        {u"\\N", u"\\N"},
        // Nothing turns into NUL or beyond UTF-16: such escapes stay as written.
        {u"\\8", u"\\8"},
        {u"a\\9b", u"a\\9b"},
        {u"\\0", u"\\0"},
        {u"\\000z", u"\\000z"},
        {u"\\12345678", u"\\12345678"},
        {u"\\177777", u"\uFFFF"},
        {u"", u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Str(UnEscapeString(CString(c.text))), c.result) << CString(c.text);
}

TEST(EscapingTest, SafeFileNameTransliteratesInOnePass) {
    // Cyrillic capitals come out as lower-case Latin, while Latin letters keep their case. One
    // letter may give up to four, and the hard and soft signs become underscores. The ASCII hyphen
    // turns into an underscore, but the long dash turns into a hyphen, which one pass leaves
    // alone.
    struct Case {
        std::u16string text;
        std::u16string result;
    } cases[] = {
        {u"Отчёт за май.xml", u"otchet_za_mayi.xml"},
        {u"Ы", u"y"},
        {u"В", u"v"},
        {u"Щука и ёж", u"shchuka_i_ej"},
        {u"ЮЯЁЙЦЧШЪЬЭ", u"yuyaeyicchsh__e"},
        {u"абвгдежзийклмнопрстуфхцчшщъыьэюя", u"abvgdejziyiklmnoprstufhcchshshch_y_eyuya"},
        {u"a/b:c\\d*e+f-g&h|i?j@k#l!m,n=o`p\"q\u00ABr\u00BBs t", u"a_b_c_d_e_f_g_h_i_j_k_l_m_n_o_p_q_r_s_t"},
        {u"\u2014", u"-"},
        {u"\u0456\u0406\u0457\u0454", u"iiie"},
        {u"\u0407\u0404<>.", u"\u0407\u0404<>."},
        {u"Report 2024.txt", u"Report_2024.txt"},
        {u"", u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Str(SafeFileName(CString(c.text))), c.result) << CString(c.text);
}
