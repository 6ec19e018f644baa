// The HTML drawer's markup, styles and layout: preparing and cutting text, tags and their
// closings, the CSS subset and its units, lines, wrapping, justification, tabs and rules.

#include "pelmarlib/html/CPPHtmlDrawer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/pelmarlib/html/HtmlDrawerTestSupport.h"

namespace {

using Style = CPPHtmlDrawer::_STRUCT_CHANGESTYLE;

// Googletest builds this fixture anew for each test, so widths, sheets and switches set in one
// test do not reach another. Within one test they stay in the drawer until changed. The helpers
// work at two levels: some run PrepareOutput on the whole markup, others hand the drawer the
// canvas DC with SetDC and call a single step directly.
class HtmlDrawerTest : public ::testing::Test {
protected:
    // The text as the drawer prepares it.
    CString Prepared(const char16_t* html, bool bEscapes = true) {
        // The switch is set on each call, so a call with the default argument turns escape
        // sequences on again after one that switched them off.
        drawer.EnableEscapeSequences(bEscapes);
        SIZE size{};
        drawer.PrepareOutput(canvas.dc(), html, &size);
        return drawer.GetPreparedText();
    }
    // Runs and tags as the drawer cuts them: text pieces, "[tag]" bodies, joined by "|".
    std::string Cut(const CString& text) {
        std::string out;
        int pos = 0;
        // SearchNextTag moves pos past what it has returned, and the loop relies on that to end.
        // One call can give a run, a tag body or both, so each is tested by itself: "a<b>c</b>"
        // takes two calls and gives four pieces.
        while (pos < text.GetLength()) {
            CString tag;
            const CString run = drawer.SearchNextTag(text, tag, pos);
            auto add = [&](const std::string& s) { out += (out.empty() ? "" : "|") + s; };
            if (!run.IsEmpty()) {
                add(run.ToUtf8());
            }
            if (!tag.IsEmpty()) {
                add("[" + tag.ToUtf8() + "]");
            }
        }
        return out;
    }
    // The text a reader sees: the runs of the prepared text without the tags.
    std::string Visible(const char16_t* html, bool bEscapes = true) {
        // Cutting starts from the prepared text, not from the raw markup, so entities and escape
        // sequences have already been replaced when the tags are looked for.
        const CString text = Prepared(html, bEscapes);
        std::string out;
        int pos = 0;
        while (pos < text.GetLength()) {
            CString tag;
            out += drawer.SearchNextTag(text, tag, pos).ToUtf8();
        }
        return out;
    }
    // The current style after one measured run of HTML from the defaults.
    Style StyleAfter(const char16_t* html) {
        // DrawHtmlString is called here without PrepareOutput, so the DC and the starting style
        // have to be set by hand. Resetting the current style keeps the bold or colour left by one
        // case of a table out of the next.
        drawer.SetDC(canvas.dc());
        drawer.SetDefaultStyles(drawer.CurrentStyle());
        CString text(html);
        const RECT r{0, 0, 0, 0};
        drawer.DrawHtmlString(text, &r);
        return drawer.GetCurrentStyle();
    }
    // Applies declarations to a local style that already holds the defaults, so a property the
    // text does not name keeps its default value. The drawer's own current style is not the one
    // changed.
    Style Unpacked(const char16_t* css) {
        drawer.SetDC(canvas.dc());
        Style cs;
        drawer.SetDefaultStyles(cs);
        drawer.UnpackTextStyle(css, cs);
        return cs;
    }
    // Measures only. The lines laid out by this pass stay in the drawer, which is why tests read
    // GetLines() straight after it.
    SIZE Size(const char16_t* html) {
        SIZE size{};
        drawer.PrepareOutput(canvas.dc(), html, &size);
        return size;
    }
    // Prepares and draws at the origin; the link areas then show where each linked part went.
    SIZE PrepareAndDraw(const char16_t* html, int nWidth = 0) {
        // With nWidth 0 the text is drawn into exactly its measured width. Tests of tabs or
        // wrapping pass a width of their own, since alignment and percentages depend on the
        // rectangle given here.
        SIZE size{};
        drawer.PrepareOutput(canvas.dc(), html, &size);
        const RECT r{0, 0, nWidth != 0 ? nWidth : size.cx, size.cy};
        drawer.DrawPreparedOutput(canvas.dc(), &r);
        return size;
    }
    // Collects link areas by index until one comes back empty. The rectangle starts as zeros, so
    // an index past the last area ends the loop even if nothing is written to it. An empty area in
    // the middle would cut the list short, so tests check the count before they index.
    std::vector<RECT> Areas() const {
        std::vector<RECT> out;
        for (int i = 0;; ++i) {
            RECT r{};
            drawer.GetHyperlinkRect(i, &r);
            if (::IsRectEmpty(&r)) {
                return out;
            }
            out.push_back(r);
        }
    }
    // Measures text with GDI in a font made here, which gives the tests expected widths that do
    // not come from the drawer itself. Face, height and weight must equal what the markup leads
    // to: text inside one <b> needs weight 800, because the tag doubles 400.
    int TextWidth(const char16_t* text, const char16_t* face = u"Tahoma", int height = 13, int weight = 400) {
        LOGFONT lf{};
        lf.lfHeight = height;
        lf.lfWeight = weight;
        // The structure was zeroed, so the copied name stays terminated as long as it is shorter
        // than the 32 characters lfFaceName holds.
        std::u16string f(face);
        std::copy(f.begin(), f.end(), lf.lfFaceName);
        HFONT font = ::CreateFontIndirect(&lf);
        // The previous font is kept so that it can be selected again before the new one is
        // deleted; GDI does not properly delete a font that is still selected into a DC.
        HGDIOBJ old = ::SelectObject(canvas.dc(), reinterpret_cast<HGDIOBJ>(font));
        SIZE s{};
        ::GetTextExtentPoint32(canvas.dc(), text, static_cast<int>(std::char_traits<char16_t>::length(text)),
                               &s);
        ::SelectObject(canvas.dc(), old);
        ::DeleteObject(reinterpret_cast<HGDIOBJ>(font));
        return s.cx;
    }

    // Declared before the drawer and so destroyed after it, which keeps the DC alive for as long
    // as the drawer that was given it. The 400 pixels of width also bound the widths the tests
    // draw at.
    htmltest::Canvas canvas{400, 300};
    CPPHtmlDrawer drawer;
};

// ---- markup

TEST_F(HtmlDrawerTest, EntitiesAndLessThanSignsReadAsTheirText) {
    struct Case {
        const char16_t* html;
        const char* visible;
    };
    // Replaced text is not read a second time: "&amp;lt;" shows as "&lt;" and not as "<". Entity
    // names match by exact case, so "&AMP;" stays as written. In "a\r\nb" the carriage return is
    // dropped and the line feed becomes a tag, so neither shows up among the visible runs.
    const Case cases[] = {
        {u"a << b", "a < b"},
        {u"&lt;b&gt;", "<b>"},
        {u"x<", "x<"},
        {u"x <y", "x y"}, // a lone "<" without ">" vanishes
        {u"&amp;lt;", "&lt;"},
        {u"a&nbsp;b", "a\u00A0b"}, // a space no line breaks at, nor collapses
        {u"&quot;&copy;&euro;&bull;&trade;", "\"\u00A9\u20AC\u2022\u2122"},
        {u"Unknown column &apos;x&apos;", "Unknown column 'x'"}, // a server text through SafeXML
        {u"&unknown; &AMP;", "&unknown; &AMP;"},
        {u"<B>bold</B>", "bold"},
        {u"a\r\nb", "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.html).ToUtf8());
        EXPECT_EQ(Visible(c.html), c.visible);
    }
    // Adding a name that is already known replaces its text, and a new name is added. This has to
    // follow the loop, which still expects the no-break space for "&nbsp;".
    drawer.AddSpecChar(u"&nbsp;", u"_");
    drawer.AddSpecChar(u"&x;", u"X");
    EXPECT_EQ(Visible(u"a&nbsp;b&x;"), "a_bX");
}

TEST_F(HtmlDrawerTest, TextIsCutIntoRunsAndTagBodies) {
    struct Case {
        const char16_t* text;
        const char* cut;
    };
    // A "<" at the very end stays as text, but in "a<b" the sign is lost and "b" comes back as a
    // second run, without brackets. Tag bodies come out whole, "br=3" with its count; splitting
    // them is left to SplitTag.
    const Case cases[] = {
        {u"a<b>c</b>", "a|[b]|c|[/b]"},
        {u"<font color=red>x", "[font color=red]|x"},
        {u"a<<b", "a<|b"},
        {u"a<", "a<"},
        {u"a<b", "a|b"},
        {u"<br=3>x<br 3>", "[br=3]|x|[br 3]"},
        {u"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.text).ToUtf8());
        EXPECT_EQ(Cut(c.text), c.cut);
    }
    // Escape sequences: line feeds and tabs become tags, or vanish when switched off.
    EXPECT_EQ(Prepared(u"a\tb\nc"), CString(u"a<t>b<br>c"));
    EXPECT_EQ(Prepared(u"a\tb\nc", false), CString(u"abc"));
}

TEST_F(HtmlDrawerTest, TagsAttributesAndTheirNames) {
    struct TagCase {
        const char16_t* tag;
        int id;
        const char16_t* stack;
        BOOL closing;
    };
    // The lookup takes the name in exact case: "b" is 1 and "B" is 0, the result for a name not in
    // the list. Different tags may share a stack name, as "bottom" and "middle" share "vcenter",
    // and a closing tag is matched by that name. A line feed gives the same id as "br".
    const TagCase tags[] = {
        {u"b", 1, u"bold", FALSE}, {u"/b", 1, u"bold", TRUE},          {u"B", 0, u"", FALSE},
        {u"/br", 7, u"", TRUE},    {u"bottom", 16, u"vcenter", FALSE}, {u"middle", 15, u"vcenter", FALSE},
        {u"h3", 21, u"h3", FALSE}, {u"a", 23, u"link", FALSE},         {u"tr", 0, u"", FALSE},
        {u"\n", 7, u"", FALSE},    {u"input", 26, u"", FALSE},         {u"", 0, u"", FALSE},
    };
    for (const TagCase& c : tags) {
        SCOPED_TRACE(CString(c.tag).ToUtf8());
        CString stack;
        // Neither TRUE nor FALSE, so the check below fails if the call leaves the flag unset.
        BOOL closing = -1;
        EXPECT_EQ(CPPHtmlDrawer::GetTagFromList(c.tag, stack, closing), c.id);
        EXPECT_EQ(stack, CString(c.stack));
        EXPECT_EQ(closing, c.closing);
    }

    struct SplitCase {
        const char16_t* body;
        const char16_t* name;
        const char16_t* props;
    };
    // SplitTag shortens its argument to the name and returns the rest, hence the copy in the loop.
    // The equals sign stays in the properties of "br=2" but there is none in those of "br 3"; that
    // difference is what makes the first a count and the second a single break.
    const SplitCase splits[] = {
        {u"font color=red", u"font", u"color=red"}, {u"br=2", u"br", u"=2"}, {u"br 3", u"br", u"3"},
        {u"a   href='x'", u"a", u"href='x'"},       {u"hr", u"hr", u""},
    };
    for (const SplitCase& c : splits) {
        CString tag(c.body);
        EXPECT_EQ(drawer.SplitTag(tag), CString(c.props));
        EXPECT_EQ(tag, CString(c.name));
    }

    // One string with each form of value: single quotes, double quotes, no value at all, blanks
    // around the equals sign, and a quote that is never closed, whose value runs to the end of the
    // text.
    const CString props = u"href='a b' msg=\"c d\" checked  size = 10 bad=\"open";
    std::vector<std::pair<std::string, std::string>> got;
    int pos = 0;
    while (pos < props.GetLength()) {
        CString name;
        const CString value = drawer.GetNextProperty(props, pos, name);
        // A step may move on without finding a name, for instance over blanks; such a step is not
        // recorded.
        if (!name.IsEmpty()) {
            got.emplace_back(name.ToUtf8(), value.ToUtf8());
        }
    }
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"href", "a b"}, {"msg", "c d"}, {"checked", ""}, {"size", "10"}, {"bad", "open"}};
    EXPECT_EQ(got, expected);
}

TEST_F(HtmlDrawerTest, StyleTagsPushAndOnlyTheirOwnClosingPops) {
    struct Case {
        const char16_t* html;
        int weight;
        BOOL italic;
        BOOL underline;
    };
    // <b> doubles the weight, 400 to 800, and a second one would reach 1600 but stops at 900,
    // while "b" in a style attribute sets 700. <i> switches italics over, so two of them cancel
    // out. In "b-i" the minus takes italics away, and a minus with no letter after it changes
    // nothing.
    const Case cases[] = {
        {u"<b>x</i>y", 800, FALSE, FALSE},  // the closing tag does not match: still bold
        {u"<i>x</em>y", 400, FALSE, FALSE}, // em closes i: one stack name
        {u"<i><i>x", 400, FALSE, FALSE},    // switched over twice
        {u"<b><b>x", 900, FALSE, FALSE},    // doubled, at most 900
        {u"<u>x</u>", 400, FALSE, FALSE},
        {u"<u><s>x</u>", 400, FALSE, TRUE}, // </u> meets the strike-out record: nothing pops
        {u"<font style=b-i>x", 700, FALSE, FALSE},
        {u"<i><font style=->x", 400, TRUE, FALSE},
        {u"<font style=bu>x</font>", 400, FALSE, FALSE},
        {u"<font style=iu weight=bolder>x", 900, TRUE, TRUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.html).ToUtf8());
        const Style s = StyleAfter(c.html);
        EXPECT_EQ(s.nWeightFont, c.weight);
        EXPECT_EQ(s.bItalicFont, c.italic);
        EXPECT_EQ(s.bUnderlineFont, c.underline);
    }
    const Style span = StyleAfter(u"<span class=Cpp-Comment>x");
    EXPECT_EQ(span.crText, RGB(0, 128, 0));
    EXPECT_TRUE(span.bItalicFont);
    // Size 5 is a step in the font size scale and becomes 18 pixels. A bkgnd colour also turns the
    // background mode to OPAQUE; without that the colour would not be painted behind the text.
    const Style font = StyleAfter(u"<font face=Arial size=5 color=#FF0000 bkgnd=yellow>x");
    EXPECT_EQ(font.sFaceFont, CString(u"Arial"));
    EXPECT_EQ(font.nSizeFont, 18);
    EXPECT_EQ(font.crText, RGB(255, 0, 0));
    EXPECT_EQ(font.nBkMode, OPAQUE);
    EXPECT_EQ(font.crBkgnd, RGB(255, 255, 0));
    EXPECT_EQ(StyleAfter(u"<right>x").nHorzAlign, 2);
    EXPECT_EQ(StyleAfter(u"<bottom>x").nVertAlign, 2);

    // While output is off, colours are black and backgrounds stay transparent.
    drawer.EnableOutput(FALSE);
    // The style itself already carries the black and the transparent mode, so with output off the
    // colours are dropped while the tag is read and not only when text is painted.
    const Style off = StyleAfter(u"<font color=red bkgnd=yellow>x");
    EXPECT_EQ(off.crText, RGB(0, 0, 0));
    EXPECT_EQ(off.nBkMode, TRANSPARENT);
}

TEST_F(HtmlDrawerTest, StyleDepthFromMarkupIsBounded) {
    CString deep;
    // Two tags are enough to reach the weight limit of 900; the other 4998 are there to load the
    // style stack.
    for (int i = 0; i < 5000; ++i) {
        deep += u"<b>";
    }
    deep += u"x";
    const Style s = StyleAfter(deep.GetString());
    EXPECT_EQ(s.nWeightFont, 900);
    SIZE size{};
    // The same text also goes through the full pass. A width above 1 shows that the "x" after all
    // the tags was still measured, since one pixel is added to the width of the text.
    drawer.PrepareOutput(canvas.dc(), deep.GetString(), &size);
    EXPECT_GT(size.cx, 1);
}

// ---- styles

TEST_F(HtmlDrawerTest, ColoursInEveryForm) {
    struct Case {
        const char16_t* css;
        COLORREF colour;
    };
    // Plain numbers are COLORREF values with red in the lowest byte, the reverse of "#rrggbb": 255
    // is red, 65280 (0xFF00) is green and 0xFF0000 is blue. A leading zero means octal, so 010 is
    // 8. The three-digit form and unknown names end up black.
    const Case cases[] = {
        {u"COLOR:RED", RGB(255, 0, 0)},       {u"color: #00ff00", RGB(0, 255, 0)},
        {u"color: #0f0", RGB(0, 0, 0)},       {u"color: 65280", RGB(0, 255, 0)},
        {u"color: 255", RGB(255, 0, 0)},      {u"color: 0xFF0000", RGB(0, 0, 255)},
        {u"color: 010", RGB(8, 0, 0)},        {u"color: nosuch", RGB(0, 0, 0)},
        {u"color: DarkBlue", RGB(0, 0, 139)}, {u"color:", RGB(0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.css).ToUtf8());
        EXPECT_EQ(Unpacked(c.css).crText, c.colour);
    }
    // The second argument is what comes back when the name is not found.
    EXPECT_EQ(CPPHtmlDrawer::GetColorByName(u"aqua", 7), 7u); // not among the named colours
    EXPECT_EQ(CPPHtmlDrawer::GetColorByName(u"", 7), 7u);
    EXPECT_EQ(Unpacked(u"background-color: transparent").nBkMode, TRANSPARENT);
    const Style white = Unpacked(u"background-color: white");
    EXPECT_EQ(white.nBkMode, OPAQUE);
    EXPECT_EQ(white.crBkgnd, RGB(255, 255, 255));
}

TEST_F(HtmlDrawerTest, LengthsAt96DotsPerInch) {
    struct Case {
        const char16_t* value;
        int base;
        BOOL font;
        int pixels;
    };
    // Physical units are cut down to whole pixels: 2cm is 75.6 and gives 75, 14pt is 18.7 and
    // gives 18. Percentages are rounded, so 50% of 13 is 6.5 and gives 7. For fonts, bare numbers
    // from 1 to 7 are steps of the size scale (3 is 12 pixels, 7 is 36) and larger ones are
    // pixels. A sign is ignored, and text without a number gives 0, not the base.
    const Case cases[] = {
        {u"", 16, FALSE, 16},   {u"50%", 13, FALSE, 7},  {u"12px", 0, FALSE, 12}, {u"1in", 0, FALSE, 96},
        {u"2cm", 0, FALSE, 75}, {u"10mm", 0, FALSE, 37}, {u"10pt", 0, FALSE, 13}, {u"14pt", 0, FALSE, 18},
        {u"1pc", 0, FALSE, 16}, {u"3", 0, TRUE, 12},     {u"3", 0, FALSE, 3},     {u"12", 0, TRUE, 12},
        {u"0x10", 0, TRUE, 16}, {u"7", 0, TRUE, 36},     {u"+3", 0, TRUE, 12},    {u"-12px", 0, FALSE, 12},
        {u"abc", 5, FALSE, 0},
    };
    drawer.SetDC(canvas.dc());
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.value).ToUtf8());
        CString v(c.value);
        EXPECT_EQ(drawer.GetLengthUnit(v, c.base, c.font), c.pixels);
    }
    struct SizeCase {
        int n;
        int pixels;
    };
    // The same scale reached through markup: each step must give the pixels that GetLengthUnit
    // gives for a font length.
    for (const SizeCase c : {SizeCase{1, 8}, {2, 10}, {3, 12}, {4, 14}, {5, 18}, {6, 24}, {7, 36}}) {
        CString html;
        html.Format(u"<font size=%d>x", c.n);
        EXPECT_EQ(StyleAfter(html.GetString()).nSizeFont, c.pixels);
    }
}

TEST_F(HtmlDrawerTest, FontRelativeLengthsFollowTheCurrentFont) {
    // The body font (Tahoma, 13 pixels) is current when a tag's rule is applied.
    LOGFONT lf{};
    // 10pt at 96 dots per inch is 13.3, cut to 13, so this is the font that the body rule below
    // asks for. Its metrics are measured here because they depend on the fonts installed.
    lf.lfHeight = 13;
    std::u16string face(u"tahoma");
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    HFONT font = ::CreateFontIndirect(&lf);
    HGDIOBJ old = ::SelectObject(canvas.dc(), reinterpret_cast<HGDIOBJ>(font));
    TEXTMETRIC tm{};
    ::GetTextMetrics(canvas.dc(), &tm);
    SIZE x{};
    ::GetTextExtentPoint32(canvas.dc(), u"x", 1, &x);
    ::SelectObject(canvas.dc(), old);
    ::DeleteObject(reinterpret_cast<HGDIOBJ>(font));
    drawer.SetCssStyles(
        u"body {font-size: 10pt; font-family: tahoma} big {font-size: 2em} small {font-size: 3ex}");
    Size(u"<big>x</big>"); // a pass sets the body font first
    // An em is the full height of the current font and an ex is the height of the extent of "x",
    // which GDI reports as the height of the whole line of text and not of the letter alone.
    EXPECT_EQ(StyleAfter(u"<big>x").nSizeFont, 2 * tm.tmHeight);
    EXPECT_EQ(StyleAfter(u"<small>x").nSizeFont, 3 * x.cy);
}

TEST_F(HtmlDrawerTest, DefaultSheetRulesAndDeclarations) {
    drawer.SetDC(canvas.dc());
    struct Case {
        const char16_t* rule;
        int height;
        int weight;
    };
    // Each rule is applied to fresh defaults, so no heading builds on the one before it.
    for (const Case c : {Case{u"body", 13, 400}, {u"h1", 18, 700}, {u"h3", 16, 700}, {u"h6", 10, 400}}) {
        SCOPED_TRACE(CString(c.rule).ToUtf8());
        Style cs;
        drawer.SetDefaultStyles(cs);
        drawer.SelectNewHtmlStyle(c.rule, cs);
        EXPECT_EQ(cs.nSizeFont, c.height);
        EXPECT_EQ(cs.nWeightFont, c.weight);
    }
    Style body;
    drawer.SetDefaultStyles(body);
    // Rule names are found whatever their case; TD and A:HOVER below rely on the same.
    drawer.SelectNewHtmlStyle(u"BODY", body);
    EXPECT_EQ(body.sFaceFont, CString(u"tahoma")); // "Verdana" after ";" is a declaration of its own
    // Applied on top of the body style on purpose: the percentage needs the 13 pixels already in
    // the style as its base, and 8.45 is rounded to 8.
    drawer.SelectNewHtmlStyle(u"sub", body);
    EXPECT_EQ(body.nSizeFont, 8); // 65 % of 13
    EXPECT_EQ(body.nVertAlign, 2);

    // Width and style are kept consistent with each other: a width of 0 removes a solid border,
    // and a dashed border given no width gets 1. Declarations run from left to right on one
    // record, so 4 followed by "thin" leaves 3, and a final "none" clears all three decorations.
    const Style bw = Unpacked(u"border-style: solid; border-width: 0");
    EXPECT_EQ(bw.nBorderStyle, 0);
    const Style dashed = Unpacked(u"border-style: dashed");
    EXPECT_EQ(dashed.nBorderWidth, 1);
    EXPECT_EQ(dashed.nBorderStyle, 2);
    EXPECT_EQ(Unpacked(u"border-width: 4; border-width: thin").nBorderWidth, 3);
    const Style both = Unpacked(u"text-decoration: underline, overline");
    EXPECT_TRUE(both.bUnderlineFont);
    EXPECT_TRUE(both.bOverlineFont);
    const Style none = Unpacked(u"text-decoration: underline line-through overline; text-decoration: none");
    EXPECT_FALSE(none.bUnderlineFont || none.bStrikeOutFont || none.bOverlineFont);
    EXPECT_EQ(Unpacked(u"font-weight: lighter").nWeightFont, 100);
    EXPECT_EQ(Unpacked(u"font-weight: 600").nWeightFont, 600);
    EXPECT_EQ(Unpacked(u"font-weight: heavy").nWeightFont, 0);
    EXPECT_EQ(Unpacked(u"font-family: \"Courier New\"").sFaceFont, CString(u"courier new"));
    EXPECT_EQ(Unpacked(u"text-transform: capitalize").nTextTransform, 3);
    // The margin is stored as nCellPadding and the padding as nCellSpacing. The values 5 and 3
    // differ so that exchanging the two would be noticed.
    EXPECT_EQ(Unpacked(u"margin: 5; padding: 3").nCellPadding, 5);
    EXPECT_EQ(Unpacked(u"margin: 5; padding: 3").nCellSpacing, 3);

    drawer.SetCssStyles(u"");
    EXPECT_EQ(drawer.GetTextStyle(u"body"), nullptr);
    // "Td" and "td" are one rule, and the later declaration replaces the earlier one instead of
    // being merged with it. A rule whose brace is never closed is not stored.
    drawer.SetCssStyles(u"Td {color:red} td {color:blue} .x{color:green} broken {");
    EXPECT_EQ(CString(drawer.GetTextStyle(u"TD")), CString(u"color:blue"));
    EXPECT_NE(drawer.GetTextStyle(u".x"), nullptr);
    EXPECT_EQ(drawer.GetTextStyle(u"broken"), nullptr);
    // A null sheet brings the default rules back, among them a:hover, which the next lines remove.
    drawer.SetCssStyles(nullptr);
    EXPECT_NE(drawer.GetTextStyle(u"a:hover"), nullptr);
    drawer.RemoveTextStyle(u"A:HOVER");
    EXPECT_EQ(drawer.GetTextStyle(u"a:hover"), nullptr);
}

// ---- layout

TEST_F(HtmlDrawerTest, SizesOfEmptyAndPlainTexts) {
    EXPECT_EQ(Size(u"").cx, 0);
    EXPECT_EQ(Size(u"").cy, 0);
    const RECT r{0, 0, 100, 100};
    drawer.DrawPreparedOutput(canvas.dc(), &r);
    EXPECT_EQ(canvas.InkInRow(5), 0);

    const SIZE x = Size(u"Hello");
    ASSERT_EQ(drawer.GetLines().size(), 1u);
    // The measured size is one pixel more than the text in each direction. That pixel is added
    // once for the whole output and not per line, so two lines come to 2 * h + 1.
    EXPECT_EQ(x.cx, TextWidth(u"Hello") + 1);
    EXPECT_EQ(x.cy, drawer.GetLines()[0].nHeightLine + 1);

    // Breaks: a count adds empty lines of the same height; "<br 3>" is one break.
    const int h = drawer.GetLines()[0].nHeightLine;
    EXPECT_EQ(Size(u"a<br>b").cy, 2 * h + 1);
    EXPECT_EQ(Size(u"a</br>b").cy, 2 * h + 1);
    // Three breaks put "b" on the fourth line, two empty ones lying between, hence 4 * h + 1. The
    // huge count further down is limited to kMaxCount breaks, which gives at most kMaxCount + 1
    // lines.
    EXPECT_EQ(Size(u"a<br=3>b").cy, 4 * h + 1);
    EXPECT_EQ(Size(u"a<br 3>b").cy, 2 * h + 1);
    EXPECT_EQ(Size(u"a\nb").cy, 2 * h + 1);
    drawer.EnableEscapeSequences(FALSE);
    EXPECT_EQ(Size(u"a\nb").cy, h + 1);
    drawer.EnableEscapeSequences(TRUE);
    EXPECT_LE(Size(u"a<br=1000000>b").cy, (CPPHtmlDrawer::kMaxCount + 1) * h + 1);
}

TEST_F(HtmlDrawerTest, WrappingAtTheMaximumWidth) {
    const char16_t* text = u"The quick brown fox jumps over the lazy dog, again and again.";
    Size(text);
    EXPECT_EQ(drawer.GetLines().size(), 1u); // width 0: no wrapping
    drawer.SetMaxWidth(100);
    const SIZE size = Size(text);
    EXPECT_GT(drawer.GetLines().size(), 2u);
    // The lines themselves keep to 100; the size may be 101 because of its one added pixel.
    EXPECT_LE(size.cx, 101);
    for (const auto& line : drawer.GetLines()) {
        EXPECT_LE(line.nWidthLine, 100);
    }

    // The cut itself: at the last break that fits, the break character kept; by characters on an
    // empty line; nothing on a line that has content.
    LOGFONT lf{};
    // GetWordWrap is called directly below, so the test selects the font itself and takes the
    // available widths from the same DC.
    lf.lfHeight = 13;
    std::u16string face(u"Tahoma");
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    HFONT font = ::CreateFontIndirect(&lf);
    HGDIOBJ old = ::SelectObject(canvas.dc(), reinterpret_cast<HGDIOBJ>(font));
    drawer.SetDC(canvas.dc());
    struct Case {
        const char16_t* text;
        const char16_t* fits; // sets the available width
        int line;             // 0: the line is empty (line width = available width)
        const char16_t* part;
        const char16_t* rest;
    };
    // A space at the cut disappears from both parts, so "aaa bbb ccc" leaves "ccc", while a hyphen
    // stays at the end of the first part. The fourth case has the same room as the third, but its
    // line is 300 wide and thus already partly filled: the word is left whole for the next line.
    const Case cases[] = {
        {u"aaa bbb ccc", u"aaa bbb", 0, u"aaa bbb", u"ccc"},
        {u"aaaa-bbbb-cccc", u"aaaa-bb", 0, u"aaaa-", u"bbbb-cccc"},
        {u"abcdefgh", u"abcd", 0, u"abcd", u"efgh"},
        {u"abcdefgh", u"abcd", 300, u"", u"abcdefgh"},
        {u"a.b", u"", 0, u"a", u".b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.text).ToUtf8());
        SIZE fit{};
        ::GetTextExtentPoint32(canvas.dc(), c.fits,
                               static_cast<int>(std::char_traits<char16_t>::length(c.fits)), &fit);
        CString str(c.text);
        int avail = fit.cx;
        const CString part = drawer.GetWordWrap(str, c.line == 0 ? avail : c.line, avail);
        EXPECT_EQ(part, CString(c.part));
        EXPECT_EQ(str, CString(c.rest));
    }
    ::SelectObject(canvas.dc(), old);
    ::DeleteObject(reinterpret_cast<HGDIOBJ>(font));

    // Narrower than one character: one per line, never an endless loop.
    drawer.SetMaxWidth(1);
    Size(u"abc");
    EXPECT_EQ(drawer.GetLines().size(), 3u);
}

TEST_F(HtmlDrawerTest, WhiteSpaceAcrossInlineTagsIsOneSpaceAndNoSpaceIsNoBreak) {
    // Two linked words "a" and "b"; between them what the case tests. The gap is the width of
    // one space in the given weight (0: none); a break is where "b" starts a line of its own.
    const int space = TextWidth(u" ");
    const int boldSpace = TextWidth(u" ", u"Tahoma", 13, 800);
    const int lead = TextWidth(u"будет ");
    // Weight 800 is what <b> makes of the normal 400.
    const int boldWord = TextWidth(u"утеряна", u"Tahoma", 13, 800);
    struct Case {
        const char* name;
        const char16_t* html;
        int width;              // the drawer's maximum width, 0 for none
        int gap;                // -1: "b" starts the next line
        bool joinedAtLineStart; // "a" too was moved to the start of the next line
    };
    // Of several spaces in a row the first one counts, and it has the weight of the place where it
    // stands: before <b> it is a normal space, just inside <b> a bold one. In the cases of width
    // lead + boldWord + 1 the bold word would fit but the full stop would not. With no space
    // between them there is no place to break, so both move down together.
    const Case cases[] = {
        {"space before an inline tag",
         u"<a msg=a>будет</a> <b><font color=red><a msg=b>утеряна</a></font></b>", 0, space, false},
        {"space after a closing tag", u"<b><a msg=a>утеряна</a></b> <a msg=b>Состояние</a>", 0, space, false},
        {"space inside the tag at its start", u"<a msg=a>будет</a><b> <a msg=b>утеряна</a></b>", 0, boldSpace,
         false},
        {"space inside the tag at its end", u"<b><a msg=a>утеряна</a> </b><a msg=b>Состояние</a>", 0,
         boldSpace, false},
        {"spaces on both sides of a tag", u"<a msg=a>будет</a> <b> <a msg=b>утеряна</a></b>", 0, space,
         false},
        {"several spaces in a run", u"<a msg=a>будет</a>    <a msg=b>утеряна</a>", 0, space, false},
        {"several spaces across tags", u"<a msg=a>будет</a>  <i> </i> <u>  <a msg=b>утеряна</a></u>", 0,
         space, false},
        {"no space across a tag end", u"<b><a msg=a>утеряна</a></b><a msg=b>.</a>", 0, 0, false},
        {"no space at the line's end: the word moves whole",
         u"будет <b><a msg=a>утеряна</a></b><a msg=b>.</a>", lead + boldWord + 1, 0, true},
        {"no space across several tags at the line's end",
         u"будет <b><a msg=a>утеряна</a></b><i><a msg=b>.</a></i>", lead + boldWord + 1, 0, true},
        {"a space at the line's end still breaks", u"<a msg=a>будет</a> <a msg=b>утеряна</a>",
         TextWidth(u"будет утер"), -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set in each round because all cases share one drawer; 0 takes away the limit left by the
        // case before.
        drawer.SetMaxWidth(c.width);
        canvas.Fill(RGB(255, 255, 255));
        PrepareAndDraw(c.html, c.width != 0 ? c.width : 400);
        const std::vector<RECT> areas = Areas();
        ASSERT_EQ(areas.size(), 2u);
        const RECT& a = areas[0];
        const RECT& b = areas[1];
        // Once "b" stands on another line the distance between the two areas means nothing, so its
        // place at the left edge is checked instead.
        if (c.gap < 0) {
            EXPECT_GT(b.top, a.top);
            EXPECT_EQ(b.left, 0);
            continue;
        }
        EXPECT_EQ(b.top, a.top);
        EXPECT_EQ(b.left - a.right, c.gap);
        if (c.joinedAtLineStart) {
            EXPECT_EQ(a.left, 0);
            EXPECT_GT(a.top, 0);
        }
    }
}

TEST_F(HtmlDrawerTest, TheRestoreWarningKeepsItsSpacesAndItsFullStopAtEveryWidth) {
    // The word before the tag, the coloured word and the full stop after "</b>" are linked, so
    // their areas show where each went.
    const char16_t* text =
        u"Все данные, внесённые после создания резервной копии, <a msg=1>будет</a> "
        u"<b><font color=red><a msg=2>утеряна</a></font></b><a msg=3>.</a> Состояние базы данных "
        u"будет <b>на момент создания резервной копии</b>.";
    // Normal weight, because the space stands before <b>.
    const int space = TextWidth(u" ");
    // Steps of 3 from 120 to 399 move the line ends across the coloured word and the full stop in
    // small steps while staying within the canvas.
    for (int width = 120; width <= 400; width += 3) {
        SCOPED_TRACE(width);
        drawer.SetMaxWidth(width);
        canvas.Fill(RGB(255, 255, 255));
        const SIZE size = PrepareAndDraw(text, width);
        const std::vector<RECT> areas = Areas();
        // One area for each link: a word broken over two lines would leave more.
        ASSERT_EQ(areas.size(), 3u);
        const RECT& before = areas[0];
        const RECT& word = areas[1];
        const RECT& stop = areas[2];
        // Two layouts are allowed: the word follows on the same line after exactly one space, or
        // it starts a line of its own at the left edge, where the space is gone. The full stop
        // must touch the word in both.
        if (word.top == before.top) {
            EXPECT_EQ(word.left - before.right, space);
        } else {
            EXPECT_EQ(word.left, 0);
        }
        EXPECT_EQ(stop.top, word.top);
        EXPECT_EQ(stop.left, word.right);
        // What is drawn must not reach below the height that was measured beforehand, or a caller
        // that sized its window from it would cut off the last line.
        EXPECT_LE(std::max<LONG>(stop.bottom, word.bottom), size.cy);
        for (const auto& line : drawer.GetLines()) {
            EXPECT_LE(line.nWidthLine, width);
        }
    }
    // The text itself, at a width where the coloured word ends its line only with the full stop.
    const int width = TextWidth(u"резервной копии, будет ") + TextWidth(u"утеряна", u"Tahoma", 13, 800) + 1;
    drawer.SetMaxWidth(width);
    canvas.Fill(RGB(255, 255, 255));
    PrepareAndDraw(u"резервной копии, будет <b><font color=red>утеряна</font></b>. Состояние базы данных "
                   u"будет <b>на момент создания резервной копии</b>.",
                   width);
    EXPECT_TRUE(canvas.Save("HtmlDrawerRestoreWarning.png"));
}

TEST_F(HtmlDrawerTest, JustifiedLinesEndFlushAndTheLastIsNot) {
    drawer.SetMaxWidth(150);
    const SIZE size = PrepareAndDraw(u"<justify><a msg=m>Pack my box with five dozen liquor jugs and then "
                                     u"some more words here</a></justify>");
    const std::vector<RECT> areas = Areas();
    ASSERT_GT(drawer.GetLines().size(), 2u);
    // The areas of the first line: the rightmost ends at the edge.
    int firstRight = 0;
    int lastRight = 0;
    // Below the first possible top of 0, so the first area is taken. A lower line then restarts
    // the maximum, and areas on the same line extend it, leaving the right end of the last line.
    int lastTop = -1;
    for (const RECT& r : areas) {
        if (r.top == areas.front().top) {
            firstRight = std::max<int>(firstRight, r.right);
        }
        if (r.top > lastTop) {
            lastTop = r.top;
            lastRight = r.right;
        } else if (r.top == lastTop) {
            lastRight = std::max<int>(lastRight, r.right);
        }
    }
    // The tolerance covers the pixel by which the measured width exceeds the line.
    EXPECT_NEAR(firstRight, size.cx, 1);
    EXPECT_LT(lastRight, size.cx - 10);
    EXPECT_TRUE(canvas.Save("HtmlDrawerJustified.png"));
}

TEST_F(HtmlDrawerTest, TabStopsAndACentredPercentageRule) {
    // A 10-pixel rule puts the point at x = 10.
    PrepareAndDraw(u"<hr width=10><t><a msg=m>b</a>", 300);
    ASSERT_EQ(Areas().size(), 1u);
    // A tab goes to the next multiple of the tab size strictly beyond the current point: from 10
    // to 32, with a count of 2 to 64, and from 0 to 32 instead of staying there. With a tab size
    // of 20 the point at 10 moves to 20.
    EXPECT_EQ(Areas()[0].left, 32);
    PrepareAndDraw(u"<hr width=10><t=2><a msg=m>b</a>", 300);
    EXPECT_EQ(Areas()[0].left, 64);
    PrepareAndDraw(u"<t><a msg=m>b</a>", 300);
    EXPECT_EQ(Areas()[0].left, 32);
    drawer.SetTabSize(20);
    PrepareAndDraw(u"<hr width=10><t><a msg=m>b</a>", 300);
    EXPECT_EQ(Areas()[0].left, 20);

    // The rule counts as half the usable width when the line is centred.
    const int ab = TextWidth(u"ab");
    const SIZE size = PrepareAndDraw(u"<center><a msg=m>ab</a><hr width=50%></center>", 0);
    // While measuring, the percentage is taken from the rest of the line; while drawing, from the
    // usable width. If "ab" were 20 wide, the size would be 21 + 10 + 1 = 32, and the rule would
    // then count as 16 in a line of 37.
    EXPECT_EQ(size.cx, (ab + 1) + (ab + 1) * 50 / 100 + 1);
    const int usable = size.cx;
    const int lineWidth = ab + 1 + usable * 50 / 100;
    ASSERT_EQ(Areas().size(), 1u);
    EXPECT_EQ(Areas()[0].left, (usable - lineWidth) / 2);
}

TEST_F(HtmlDrawerTest, DrawsTextInItsColourRulesAndTheDisabledLook) {
    PrepareAndDraw(u"<font color=#FF0000 size=6>WWW</font><br><hr color=#0000FF size=3 width=100>");
    EXPECT_GT(canvas.CountLike(RGB(255, 0, 0)), 20);
    // The rule is 3 high and 100 wide; counting 99 per row leaves room for one pixel at its end.
    EXPECT_GE(canvas.CountLike(RGB(0, 0, 255)), 3 * 99);
    // The canvas is cleared so that red left by the first drawing is not counted in the second.
    canvas.Fill(RGB(255, 255, 255));
    drawer.EnableOutput(FALSE);
    PrepareAndDraw(u"<font color=#FF0000 size=6>WWW</font>");
    EXPECT_EQ(canvas.CountLike(RGB(255, 0, 0)), 0);
    EXPECT_GT(canvas.CountLike(RGB(0, 0, 0)), 20);
}

TEST_F(HtmlDrawerTest, TwoPaintsKeepOneSetOfLinkAreas) {
    PrepareAndDraw(u"<a msg=one>one</a> and <a href=two>two</a>");
    EXPECT_EQ(Areas().size(), 2u);
    const RECT r{0, 0, 400, 300};
    // Drawn again without preparing again. The areas must be rebuilt by each paint and not added
    // to the earlier ones, otherwise there would be four here.
    drawer.DrawPreparedOutput(canvas.dc(), &r);
    EXPECT_EQ(Areas().size(), 2u);
}

} // namespace
