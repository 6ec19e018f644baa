/*
 * Fixes the codes that SafeXMLData writes for special characters, a # and one more character, and
 * that UnsafeXMLData undoes. A table gives exact results, random strings go there and back, and
 * the StrTr helpers must agree with the functions.
 */
#include "pelmarlib/config/SafeXMLData.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

struct EscapeCase {
    const char16_t* text;
    const char16_t* written;   // SafeXMLData
    // The ends are trimmed before escaping, so blanks and tabs there vanish instead of becoming
    // codes.
    const char16_t* canonical; // SafeXMLDataTrimmed
};

const EscapeCase kEscapes[] = {
    {u"", u"", u""},
    {u"plain", u"plain", u"plain"},
    {u"<>#\n\r'\"&", u"#1#2#3#6#7#9#0#A", u"#1#2#3#6#7#9#0#A"},
    // blanks and tabs at the ends are kept as codes; inside they stay as they are
    {u" a < b ", u"#4a #1 b#4", u"a #1 b"},
    {u"\t x\ty \t", u"#8#4x\ty#4#8", u"x\ty"},
    {u"   ", u"#4#4#4", u""},
    {u"\n a \n", u"#6 a #6", u"a"},
    {u"a#b", u"a#3b", u"a#3b"},
    {u"x &y", u"x #Ay", u"x #Ay"},
};

TEST(SafeXMLData, Table) {
    for (const EscapeCase& c : kEscapes) {
        SCOPED_TRACE(CString(c.text).ToUtf8());
        EXPECT_EQ(SafeXMLData(c.text), c.written);
        EXPECT_EQ(SafeXMLDataTrimmed(c.text), c.canonical);
        // A CxString argument must give the same text as a plain pointer.
        CxString inPlace(c.text);
        EXPECT_EQ(SafeXMLData(inPlace), c.written);
    }
}

TEST(SafeXMLData, UnsafeOnePass) {
    // A code is undone once: "#31" is "#" followed by "1"; "#8" is a tab; unknown codes stay.
    EXPECT_EQ(UnsafeXMLData(u"#31"), u"#1");
    // The last # has no character after it and stays.
    EXPECT_EQ(UnsafeXMLData(u"#1#8#Z#"), u"<\t#Z#");
    // Two plain blanks, one from #4 and one more plain make four.
    EXPECT_EQ(UnsafeXMLData(u"  #4 "), u"    ");
    // The cast selects the pointer overload; null reads as empty text.
    EXPECT_EQ(UnsafeXMLData(static_cast<LPCTSTR>(nullptr)), u"");
    CxString inPlace(u"#A#0");
    EXPECT_EQ(UnsafeXMLData(inPlace), u"&\"");
}

TEST(SafeXMLData, RoundTripKeepsEveryCharacter) {
    // Holds # and digits, so raw text often looks like a code: "#1" must be written as "#31" to
    // come back unchanged.
    const std::u16string alphabet = u" \t\n\r<>#'\"&a1Жz#1#8";
    // The fixed seed repeats the same strings on each run.
    std::mt19937 gen(1234);
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> length(0, 12);
    for (int i = 0; i < 2000; ++i) {
        std::u16string s;
        for (int n = length(gen); n > 0; --n)
            s += alphabet[pick(gen)];
        const CString text(s);
        const CString written = SafeXMLData(text.GetString());
        EXPECT_EQ(UnsafeXMLData(written.GetString()), text) << written.ToUtf8();
        // What the writer emits never holds a quote, a bracket or a line break, nor blanks at the ends.
        EXPECT_EQ(written.FindOneOf(u"<>'\"\n\r&"), -1);
        // Length 0 is drawn too, and an empty string has no ends to look at.
        if (!written.IsEmpty()) {
            EXPECT_NE(written[0], u' ');
            EXPECT_NE(written[written.GetLength() - 1], u'\t');
        }
    }
}

TEST(SafeXMLData, StrTrTablesAgreeWithTheEscapers) {
    const CxStringTrHelper_SafeXML safe;
    const CxStringTrHelper_UnSafeXML unsafe;
    // Neither text has blanks or tabs at its ends, so their special treatment is not compared
    // here.
    for (LPCTSTR text : {u"a<b>&'\"#x\n\r", u"#1#2#3#6#7#8#9#0#A#4#Q"}) {
        CxString viaTable(text);
        viaTable.StrTr(&safe);
        EXPECT_EQ(viaTable, SafeXMLData(text));
        CxString back(text);
        back.StrTr(&unsafe);
        EXPECT_EQ(back, UnsafeXMLData(text));
    }
}

TEST(SafeXMLData, SkipInvisible) {
    // Only the leading characters go; the inner blank stays.
    EXPECT_EQ(CString(SkipInvisible(u" \t\r\nx y")), u"x y");
    EXPECT_EQ(CString(SkipInvisible(u"  ")), u"");
}

} // namespace
