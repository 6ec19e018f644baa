/*
 * Tip markup passes through three stages here: Parse turns a string into styled tokens, Measure
 * arranges the tokens in lines under a width limit, and Draw paints the finished layout. The
 * parser cases need no device context and compare a compact text form of the tokens. The layout
 * cases share a memory DC and one Fonts object made from the stock GUI font. Expected widths are
 * measured with those same fonts instead of being written down as pixel counts, so the results
 * hold whatever font the system supplies.
 */
#include "pelmarlib/html/TipMarkup.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/base/string/CString.h"

namespace {

using namespace tipmarkup;

// The default colour handed to Parse. It equals none of the colours the cases name, so Describe
// can leave it out and a changed colour still shows.
constexpr COLORREF kText = RGB(1, 2, 3);

// A readable form of the tokens: T[bu]{colour}(text), BR, HR{colour}/size, C+ and C-.
std::string Describe(const std::vector<Token>& tokens) {
    std::string out;
    for (const Token& t : tokens) {
        if (!out.empty()) {
            out += ' ';
        }
        // A COLORREF keeps red in its low byte, so the six digits read blue, green, red: #00FF80
        // in the markup is expected as 80FF00, and red as 0000FF.
        char colour[16] = {};
        std::snprintf(colour, sizeof colour, "%06X", static_cast<unsigned>(t.style.color));
        const std::string c = t.style.color == kText ? "" : "{" + std::string(colour) + "}";
        switch (t.kind) {
        case Kind::Text:
            out += "T";
            if (t.style.bBold || t.style.bUnderline) {
                out += std::string("[") + (t.style.bBold ? "b" : "") + (t.style.bUnderline ? "u" : "") + "]";
            }
            out += c + "(" + CString(t.text.c_str()).ToUtf8() + ")";
            break;
        case Kind::Break:
            out += "BR";
            break;
        case Kind::Rule:
            out += "HR" + c + "/" + std::to_string(t.nRuleSize);
            break;
        case Kind::CenterOn:
            out += "C+";
            break;
        case Kind::CenterOff:
            out += "C-";
            break;
        }
    }
    return out;
}

TEST(TipMarkupTest, ParsesTheSubsetAndSkipsOtherTags) {
    struct Case {
        const char16_t* html;
        const char* tokens;
    };
    // Closing an inner bold tag returns to the outer one, so y stays bold. An unknown colour name
    // keeps the current colour, and an unknown entity stays as written. Skipped tags don't split
    // text: the x and y around the table tags end in one token. A carriage return with its line
    // feed counts as one break.
    const Case cases[] = {
        {u"plain", "T(plain)"},
        {u"a<b>bold</b>c", "T(a) T[b](bold) T(c)"},
        {u"<B><U>x</U></B>", "T[bu](x)"},
        {u"<b><b>x</b>y</b>z", "T[b](x) T[b](y) T(z)"},
        {u"<font color=red>r<font color='#00FF80'>g</font>r</font>n",
         "T{0000FF}(r) T{80FF00}(g) T{0000FF}(r) T(n)"},
        {u"<font color=nosuch>x</font>", "T(x)"},
        {u"&lt;b&gt; &amp; &quot;q&quot;", "T(<b> & \"q\")"},
        {u"a&nbsp;b", "T(a\u00A0b)"},
        {u"a&copy;b", "T(a&copy;b)"},
        {u"1 < 2", "T(1 < 2)"},
        {u"<i>x</i><table><tr><td>y</td></tr></table>", "T(xy)"},
        {u"a<br>b\r\nc", "T(a) BR T(b) BR T(c)"},
        {u"t<hr color=blue size=3>b", "T(t) HR{FF0000}/3 T(b)"},
        {u"<hr>", "HR/1"},
        {u"<center>c</center>", "C+ T(c) C-"},
        {u"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.html).ToUtf8());
        EXPECT_EQ(Describe(Parse(c.html, kText)), c.tokens);
    }
    // The out value is checked for a mix of upper and lower case digits. Five digits are refused,
    // and so is a G in the sixth place.
    COLORREF colour = 0;
    EXPECT_TRUE(ParseColor(u"#10A0fF", colour));
    EXPECT_EQ(colour, RGB(0x10, 0xA0, 0xFF));
    EXPECT_FALSE(ParseColor(u"#10A0f", colour));
    EXPECT_FALSE(ParseColor(u"#10A0fG", colour));
}

class TipLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        GetObject(GetStockObject(DEFAULT_GUI_FONT), sizeof m_font, &m_font);
        m_pFonts = std::make_unique<Fonts>(m_font);
        // A memory DC starts with a tiny bitmap, which is enough for measuring text; the drawing
        // test selects a bitmap of its own.
        m_dc = CreateCompatibleDC(nullptr);
    }
    void TearDown() override {
        m_pFonts.reset();
        DeleteDC(m_dc);
    }

    // A limit of 0 means that lines are not wrapped.
    Layout Lay(const char16_t* html, int nMax) { return Measure(m_dc, Parse(html, kText), nMax, *m_pFonts); }
    int Width(const char16_t* text, bool bBold = false) {
        Style st;
        st.bBold = bBold;
        SelectObject(m_dc, m_pFonts->Get(st));
        SIZE sz{};
        GetTextExtentPoint32(m_dc, text, static_cast<int>(std::char_traits<char16_t>::length(text)), &sz);
        return sz.cx;
    }
    // A line may consist of several pieces, so their text is joined and the tests don't depend on
    // where the pieces were split.
    static std::u16string TextOf(const Line& l) {
        std::u16string s;
        for (const Piece& p : l.pieces) {
            s += p.text;
        }
        return s;
    }

    LOGFONT m_font{};
    std::unique_ptr<Fonts> m_pFonts;
    HDC m_dc = nullptr;
};

TEST_F(TipLayoutTest, WrapsAtBlanksWithinTheWidth) {
    // The limit is exactly the width of the first two words, so a line that fills it completely
    // must still count as fitting.
    const int nMax = Width(u"aaa bbb");
    const Layout l = Lay(u"aaa bbb ccc", nMax);
    ASSERT_EQ(l.lines.size(), 2u);
    EXPECT_EQ(TextOf(l.lines[0]), u"aaa bbb");
    EXPECT_EQ(TextOf(l.lines[1]), u"ccc"); // the blank at the break is dropped
    EXPECT_EQ(l.size.cx, nMax);
    EXPECT_EQ(l.lines[1].y, l.lines[0].nHeight);
    EXPECT_EQ(l.size.cy, l.lines[0].nHeight + l.lines[1].nHeight);

    // No limit: one line however long.
    EXPECT_EQ(Lay(u"aaa bbb ccc aaa bbb ccc", 0).lines.size(), 1u);
    // A word that changes style inside keeps together.
    const Layout mixed = Lay(u"aaa b<b>b</b>b", Width(u"aaa b"));
    // The second word consists of three tokens: plain, bold, plain. Its first letter would still
    // fit after "aaa", but a change of style is no place to break, so the whole word moves down.
    ASSERT_EQ(mixed.lines.size(), 2u);
    EXPECT_EQ(TextOf(mixed.lines[1]), u"bbb");
}

TEST_F(TipLayoutTest, AWordLongerThanTheWidthIsCutBetweenCharacters) {
    const int nMax = Width(u"abcd");
    const Layout l = Lay(u"x abcdefghij", nMax);
    // The long word doesn't fill up the line behind x but starts a new one, and is then cut at the
    // limit: 4, 4 and 2 characters, four lines with the x.
    ASSERT_EQ(l.lines.size(), 4u);
    EXPECT_EQ(TextOf(l.lines[0]), u"x");
    EXPECT_EQ(TextOf(l.lines[1]), u"abcd");
    EXPECT_EQ(TextOf(l.lines[2]), u"efgh");
    EXPECT_EQ(TextOf(l.lines[3]), u"ij");
    for (const Line& line : l.lines) {
        EXPECT_LE(line.nWidth, nMax);
    }
    // Narrower than one character: one character per line, never an endless loop.
    EXPECT_EQ(Lay(u"abc", 1).lines.size(), 3u);
}

TEST_F(TipLayoutTest, BreaksRulesAndCentring) {
    const Layout two = Lay(u"a<br>b", 0);
    ASSERT_EQ(two.lines.size(), 2u);
    const Layout blank = Lay(u"a<br><br>b", 0);
    ASSERT_EQ(blank.lines.size(), 3u);
    EXPECT_TRUE(blank.lines[1].pieces.empty());
    // A line without pieces has no text to take its height from, yet must be as high as a text
    // line or the blank line would vanish.
    EXPECT_EQ(blank.lines[1].nHeight, blank.lines[0].nHeight);

    // The breaks around a rule give one rule between the lines, as wide as the tip.
    const Layout ruled = Lay(u"title<br><hr color=blue><br>a longer body", 0);
    ASSERT_EQ(ruled.lines.size(), 3u);
    EXPECT_TRUE(ruled.lines[1].bRule);
    EXPECT_EQ(ruled.lines[1].ruleStyle.color, RGB(0, 0, 255));
    // The rule takes its width from the widest text line and doesn't widen the tip.
    EXPECT_EQ(ruled.size.cx, Width(u"a longer body"));
    // Trailing breaks add no empty lines at the bottom.
    EXPECT_EQ(Lay(u"x</b></center><br><br>", 0).lines.size(), 1u);

    const Layout centred = Lay(u"<center><b>ab</b></center>a much wider line", 0);
    ASSERT_EQ(centred.lines.size(), 2u);
    EXPECT_TRUE(centred.lines[0].bCentred);
    EXPECT_FALSE(centred.lines[1].bCentred);
    // With no limit given, centring goes by the width of the finished layout, which the second
    // line sets here. The bold width is needed because the piece is bold.
    EXPECT_EQ(centred.lines[0].pieces[0].x, (centred.size.cx - Width(u"ab", true)) / 2);
    EXPECT_GT(Width(u"Bold text", true), Width(u"Bold text"));
}

TEST_F(TipLayoutTest, DrawsTextInItsColourAndTheRule) {
    HDC screen = GetDC(nullptr);
    HBITMAP bmp = CreateCompatibleBitmap(screen, 200, 60); // a memory DC's own bitmap is monochrome
    ReleaseDC(nullptr, screen);
    HBITMAP old = SelectObject(m_dc, bmp);
    RECT all{0, 0, 200, 60};
    // A new bitmap has no defined content, so it is filled with white to give the later pixel
    // comparisons a known background.
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(m_dc, &all, white);
    DeleteObject(white);
    const Layout l = Lay(u"<font color=#FF0000>WWW</font><hr color=#0000FF size=2>", 0);
    Draw(m_dc, l, POINT{5, 5}, *m_pFonts);
    const Line& rule = l.lines[1];
    // The tip is drawn at 5,5 and the rule leaves two pixels free above itself. With size 2 it
    // covers offsets 2 and 3 of its line, and offset 4 is background again.
    EXPECT_EQ(GetPixel(m_dc, 6, 5 + rule.y + 2), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(m_dc, 6, 5 + rule.y + 3), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(m_dc, 6, 5 + rule.y + 4), RGB(255, 255, 255));
    int red = 0;
    for (int y = 5; y < 5 + l.lines[0].nHeight; ++y) {
        for (int x = 5; x < 5 + l.lines[0].nWidth; ++x) {
            const COLORREF c = GetPixel(m_dc, x, y); // smoothed edges blend with the white
            // White and grey have equal channels and don't count. A half blended edge such as
            // 255,128,128 does, since 255 is above 128 + 60.
            red += GetRValue(c) > GetGValue(c) + 60 && GetRValue(c) > GetBValue(c) + 60 ? 1 : 0;
        }
    }
    EXPECT_GT(red, 10);
    // GDI can't delete a bitmap while it is selected into a DC, so the old one goes back first.
    SelectObject(m_dc, old);
    DeleteObject(bmp);
}

} // namespace
