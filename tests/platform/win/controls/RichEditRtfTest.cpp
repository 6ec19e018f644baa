/*
 * Checks the RTF writer and reader through their in-memory document of paragraphs, runs and
 * formats. One test writes a document and reads it back; the others feed hand-written RTF to the
 * reader and check the resulting text, colours, fonts and length limit. Malformed input is
 * expected to yield whatever text can be recovered, not an error.
 */
#include "platform/win/controls/RichEditRtf.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace platform::controls;

TEST(RichEditRtfTest, WriteThenReadKeepsTextAndFormats) {
    rtf::Document doc;
    // Cleared so that the document holds exactly the three paragraphs pushed below.
    doc.paragraphs.clear();
    rtf::Paragraph first;
    first.format.align = 3;
    first.format.startIndent = 720;
    first.format.offset = -360;
    first.format.rightIndent = 144;
    rtf::CharFormat bold;
    bold.bold = true;
    bold.hasColor = true;
    bold.color = RGB(10, 20, 30);
    bold.face = u"Arial";
    bold.halfPoints = 24;
    // Braces and the backslash are RTF syntax, so they survive only if the writer escapes them.
    // The Cyrillic, Chinese and euro characters check text beyond ASCII.
    first.runs.push_back({u"Жирный {x}\\", bold});
    rtf::CharFormat other;
    other.italic = true;
    other.underline = true;
    other.strike = true;
    other.hasBack = true;
    other.back = RGB(255, 255, 0);
    first.runs.push_back({u"\tкурсив \u4E2D €", other});
    doc.paragraphs.push_back(first);
    // An empty paragraph between two full ones must come back as a paragraph with no runs, neither
    // dropped nor merged.
    doc.paragraphs.push_back(rtf::Paragraph{});
    doc.paragraphs.push_back(rtf::Paragraph{{}, {{u"end", {}}}});

    const std::string bytes = rtf::Write(doc, u"Tahoma");
    ASSERT_TRUE(rtf::LooksLikeRtf(bytes));
    const rtf::Document back = rtf::Read(bytes, 1000);
    ASSERT_EQ(back.paragraphs.size(), 3u);
    EXPECT_EQ(back.PlainText(), doc.PlainText());
    EXPECT_EQ(back.paragraphs[0].format, first.format);
    ASSERT_EQ(back.paragraphs[0].runs.size(), 2u);
    EXPECT_EQ(back.paragraphs[0].runs[0].format, bold);
    EXPECT_EQ(back.paragraphs[0].runs[1].format, other);
    EXPECT_TRUE(back.paragraphs[1].runs.empty());
}

// Text from outside: whatever it holds, the reader keeps what it understands and nothing else.
TEST(RichEditRtfTest, ReadsForeignAndBrokenInputSafely) {
    struct Case {
        std::string in;
        std::u16string text;
    };
    const Case cases[] = {
        {"{\\rtf1 plain}", u"plain"},
        {"{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2}", u"Привет"},
        {"{\\rtf1\\uc1 \\u1046?\\u-3913?x}", u"Ж\xF0B7x"},
        {"{\\rtf1\\uc2 \\u1046\\'3f\\'3fy}", u"Жy"},
        {"{\\rtf1 a{\\*\\unknown hidden {nested}}b}", u"ab"},
        {"{\\rtf1 a{\\info{\\title T}}b{\\stylesheet{\\s0 Normal;}}c}", u"abc"},
        {"{\\rtf1 a\\unknownword123 b\\zz-5 c}", u"abc"},
        {"{\\rtf1 one\\par two\\line three}", u"one\r\ntwo\r\nthree"},
        {"{\\rtf1 \\{\\}\\\\\\~\\tab\\emdash}", u"{}\\\xA0\t\x2014"},
        {"{\\rtf1 x\\'zz\\'4", u"xzz4"}, // a bad escape is dropped, what follows is text
        {"{\\rtf1 unterminated {\\b bold", u"unterminated bold"},
        {"{\\rtf1 a}} after the end", u"a"},
        {"{\\rtf1 \\b99999999999999999999 big\\fs-5 x}", u"bigx"},
        {std::string("{\\rtf1 a\0b}", 11), u"ab"},
        {"{\\rtf1 " + std::string(5000, '{') + "deep" + std::string(5000, '}') + "ok}", u"ok"},
        {"{\\rtf1 " + std::string(10, '{') + "shallow" + std::string(10, '}') + "}", u"shallow"},
        {"{\\rtf1 \\" + std::string(100, 'a') + " x}", u"x"},
        {"", u""},
        {"\\", u""},
    };
    for (const Case& c : cases) {
        // The trace is cut because the deeply nested input runs to over 10,000 characters.
        SCOPED_TRACE(c.in.substr(0, 60));
        EXPECT_EQ(rtf::Read(c.in, 1000).PlainText(), c.text);
    }
}

TEST(RichEditRtfTest, TablesAreBoundedAndIndexesChecked) {
    // The leading semicolon makes entry 0 an empty one, which stands for the automatic colour.
    std::string colors = "{\\rtf1{\\colortbl ;";
    for (int i = 0; i < 3000; ++i) {
        colors += "\\red1\\green2\\blue3;";
    }
    colors += "}{\\cf2000 over}{\\cf5 in}{\\cf0 auto}{\\cf-1 neg}}";
    const rtf::Document d = rtf::Read(colors, 100);
    // Four groups give three runs: "auto" and "neg" both end up without a colour, so the reader
    // joins them. "over" has none either, but the coloured "in" separates it.
    ASSERT_EQ(d.paragraphs[0].runs.size(), 3u);
    EXPECT_FALSE(d.paragraphs[0].runs[0].format.hasColor); // index beyond the kept table
    EXPECT_TRUE(d.paragraphs[0].runs[1].format.hasColor);
    EXPECT_EQ(d.paragraphs[0].runs[1].format.color, RGB(1, 2, 3));
    EXPECT_EQ(d.paragraphs[0].runs[2].text, u"autoneg");
    EXPECT_FALSE(d.paragraphs[0].runs[2].format.hasColor);

    // Font 0 has a group of its own with a nested one that must not leak into the name, while font
    // 1 stands directly in the table. Font 7 is not declared, so its run gets an empty face.
    const rtf::Document f =
        rtf::Read("{\\rtf1{\\fonttbl{\\f0\\fswiss{\\*\\panose 0}Arial Cyr;}\\f1 Courier New;}"
                  "{\\f1 a}{\\f7 b}{\\f0 c}}",
                  100);
    ASSERT_EQ(f.paragraphs[0].runs.size(), 3u);
    EXPECT_EQ(f.paragraphs[0].runs[0].format.face, u"Courier New");
    EXPECT_EQ(f.paragraphs[0].runs[1].format.face, u"");
    EXPECT_EQ(f.paragraphs[0].runs[2].format.face, u"Arial Cyr");
}

TEST(RichEditRtfTest, MaxCharsStopsTheText) {
    EXPECT_EQ(rtf::Read("{\\rtf1 abcdef}", 4).PlainText(), u"abcd");
    // A paragraph break counts as two characters, \r\n, and is never split: after "ab" a limit of
    // 3 leaves it out, while 4 fits it exactly and leaves no room for "c".
    EXPECT_EQ(rtf::Read("{\\rtf1 ab\\par cd}", 3).PlainText(), u"ab");
    EXPECT_EQ(rtf::Read("{\\rtf1 ab\\par cd}", 4).PlainText(), u"ab\r\n");
}

} // namespace
