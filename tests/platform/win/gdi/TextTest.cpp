/*
 * Checks text drawing and measuring: how a logical font's height, width and face become real
 * metrics, how strings are measured, and where their ink lands. TextCanvas ties a font to a
 * drawing surface; a test sets DC attributes on it, draws or measures, and compares the ink's
 * bounding box with figures from Extent and Metrics. Some tests compare exact pixel numbers, which
 * hold only for the fonts they were taken from. Others use relations between measurements or allow
 * a few pixels for the empty space around glyphs.
 */
#include "platform/win/gdi/Text.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win/gdi/Brush.h"
#include "platform/win/gdi/Dc.h"
#include "platform/win/gdi/Draw.h"
#include "platform/win/gdi/GdiObject.h"
#include "tests/platform/win/gdi/GdiTestSupport.h"

using gditest::Canvas;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// The escapement is in tenths of a degree and is passed as the orientation too, so the glyphs turn
// with the line. Whoever receives the font must delete it; here that is TextCanvas.
HFONT MakeFont(const char16_t* face, int height, int weight = FW_NORMAL, int escapement = 0,
               bool underline = false) {
    return CreateFontW(height, 0, escapement, escapement, weight, FALSE, underline, FALSE, DEFAULT_CHARSET, 0,
                       0, 0, 0, face);
}

// A canvas with a font selected, black text on white, transparent background.
class TextCanvas : public Canvas {
public:
    // Takes over the font: the destructor deletes it, so the caller must not.
    TextCanvas(int w, int h, HFONT font) : Canvas(w, h), m_font(font) {
        m_old = SelectObject(dc(), font);
        SetBkMode(dc(), TRANSPARENT);
        SetTextColor(dc(), kBlack);
    }
    // The old font goes back first, so that the font being deleted is no longer selected. This
    // body runs before the Canvas destructor, so the DC is still there to use.
    ~TextCanvas() {
        SelectObject(dc(), m_old);
        DeleteObject(m_font);
    }
    // The length is counted in UTF-16 units, so a surrogate pair counts as two.
    SIZE Extent(const std::u16string& s) {
        SIZE size{};
        GetTextExtentPoint32W(dc(), s.c_str(), int(s.size()), &size);
        return size;
    }
    TEXTMETRICW Metrics() {
        TEXTMETRICW tm{};
        GetTextMetricsW(dc(), &tm);
        return tm;
    }

private:
    HFONT m_font, m_old;
};

} // namespace

TEST(TextTest, NegativeHeightIsTheCharacterHeightPositiveTheCell) {
    struct Case {
        const char16_t* face;
        int height;
    };
    const Case cases[] = {
        {u"MS Shell Dlg", -11}, {u"Arial", -13}, {u"Times New Roman", -16}, {u"Courier New", -12}};
    for (const Case& k : cases) {
        TextCanvas c(10, 10, MakeFont(k.face, k.height));
        TEXTMETRICW tm = c.Metrics();
        // A negative height fixes the cell without its internal leading: for -11 the difference
        // must be exactly 11, while tmHeight itself may be larger.
        EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, -k.height) << k.height;
        EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    }
    for (int cell : {13, 16, 20, 24}) {
        TextCanvas c(10, 10, MakeFont(u"Arial", cell));
        TEXTMETRICW tm = c.Metrics();
        // A positive height is an upper limit for the whole cell, and the result may fall one
        // pixel short: 16 allows 15 or 16. The character height must be strictly below the cell,
        // since internal leading takes part of it.
        EXPECT_LE(tm.tmHeight, cell);
        EXPECT_GE(tm.tmHeight, cell - 1);
        EXPECT_LT(tm.tmHeight - tm.tmInternalLeading, cell);
    }
}

TEST(TextTest, PinnedFontsGiveRepeatableMetricsAndExtents) {
    TextCanvas gui(10, 10, reinterpret_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
    TEXTMETRICW tm = gui.Metrics();
    // A height of 13 with an ascent of 10 leaves 3 for the descent. These are exact figures, so a
    // different font file or a change in rounding shows up here.
    EXPECT_EQ(tm.tmHeight, 13);
    EXPECT_EQ(tm.tmAscent, 10);
    EXPECT_EQ(tm.tmAveCharWidth, 6);
    EXPECT_EQ(tm.tmCharSet, RUSSIAN_CHARSET);
    EXPECT_EQ(gui.Extent(u"Privet").cx, 33);
    EXPECT_EQ(gui.Extent(u"Привет").cx, 41);
    EXPECT_EQ(gui.Extent(u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz").cx, 359);

    TextCanvas arial(10, 10, MakeFont(u"Arial", -11));
    EXPECT_EQ(arial.Metrics().tmHeight, 12);
    EXPECT_EQ(arial.Extent(u"Privet").cx, 28);
    EXPECT_EQ(arial.Extent(u"Привет").cx, 37);
    EXPECT_EQ(arial.Extent(u"Привет").cy, 12);
}

TEST(TextTest, ExtentsAddUpAndCyrillicIsMeasured) {
    TextCanvas c(10, 10, MakeFont(u"Tahoma", -13));
    SIZE whole = c.Extent(u"Карта клиента"), left = c.Extent(u"Карта "), right = c.Extent(u"клиента");
    EXPECT_GT(whole.cx, 0);
    // The left part ends in a space, so this holds only if trailing spaces are measured and the
    // split changes no spacing.
    EXPECT_EQ(whole.cx, left.cx + right.cx);
    EXPECT_GT(c.Extent(u"Привет").cx, c.Extent(u"Privet").cx);
    EXPECT_EQ(c.Extent(u"").cx, 0);
    // An empty string has no width but still has the height of a line.
    EXPECT_EQ(c.Extent(u"").cy, c.Metrics().tmHeight);
}

// Fonts that differ only in what Qt does not draw (underline, strike-out, escapement, width,
// character set) share their Qt fonts and glyph tables: each keeps its own metrics and widths,
// whichever of them measured first, and while many other fonts come and go.
TEST(TextTest, FontsSharingTheirQtFontsKeepTheirOwnMetrics) {
    // The first five fields are the font request, the rest the expected results. Width 0 keeps the
    // natural average of 12; another width stretches the glyphs, so 7 takes "Privet" from 53 to
    // 31, close to 53 * 7 / 12. Whole strings need not follow the ratio exactly: 70 becomes 40,
    // where 70 * 7 / 12 is 40.8.
    struct Case {
        int width;
        bool underline, strikeOut;
        int escapement;
        BYTE charSet;
        LONG height, aveCharWidth, maxCharWidth;
        int privet, cyrillic;
    };
    const Case cases[] = {
        {0, false, false, 0, DEFAULT_CHARSET, 21, 12, 25, 53, 70},
        {0, true, false, 0, DEFAULT_CHARSET, 21, 12, 25, 53, 70},
        {0, false, true, 900, ANSI_CHARSET, 21, 12, 25, 53, 70},
        {7, true, false, 0, DEFAULT_CHARSET, 21, 7, 15, 31, 40},
        {13, false, false, 0, RUSSIAN_CHARSET, 21, 13, 27, 58, 76},
    };
    auto make = [](const Case& k) {
        return CreateFontW(21, k.width, k.escapement, k.escapement, FW_BOLD, FALSE, k.underline, k.strikeOut,
                           k.charSet, 0, 0, 0, 0, u"Arial");
    };
    // The word in "when" names the pass, so that a failure tells whether the order of measuring or
    // the turnover of fonts caused it.
    auto check = [](TextCanvas& c, const Case& k, const char* when) {
        const TEXTMETRICW tm = c.Metrics();
        EXPECT_EQ(tm.tmHeight, k.height) << when << " width " << k.width;
        EXPECT_EQ(tm.tmAveCharWidth, k.aveCharWidth) << when << " width " << k.width;
        EXPECT_EQ(tm.tmMaxCharWidth, k.maxCharWidth) << when << " width " << k.width;
        EXPECT_EQ(tm.tmUnderlined, k.underline ? 1 : 0) << when;
        EXPECT_EQ(tm.tmStruckOut, k.strikeOut ? 1 : 0) << when;
        EXPECT_EQ(c.Extent(u"Privet").cx, k.privet) << when << " width " << k.width;
        EXPECT_EQ(c.Extent(u"Привет").cx, k.cyrillic) << when << " width " << k.width;
    };
    // The stretched ones measure first, filling the glyph tables the plain ones then read.
    for (auto k = std::rbegin(cases); k != std::rend(cases); ++k) {
        // The canvas deletes its font at the end of each round, so the next pass has to create the
        // same fonts anew.
        TextCanvas c(10, 10, make(*k));
        check(c, *k, "first");
    }
    // One held while more fonts than are kept come and go.
    TextCanvas held(10, 10, make(cases[3]));
    // These are 300 different heights, 30 to 329. Measuring one letter makes each font really be
    // used and not merely created.
    for (int em = 30; em < 330; ++em) {
        TextCanvas other(10, 10, MakeFont(u"Arial", -em));
        other.Extent(u"a");
    }
    // The held font is the stretched one, so an answer of 53 instead of 31 would mean it had
    // picked up the plain font's widths.
    check(held, cases[3], "held");
    // This time the order is forward, so the plain fonts measure before the stretched ones.
    for (const Case& k : cases) {
        TextCanvas c(10, 10, make(k));
        check(c, k, "again");
    }
}

TEST(TextTest, FaceNamesMapToTheInstalledFonts) {
    // The dialog faces draw in DejaVu Sans, the Windows core fonts in their Liberation twins.
    auto width = [](const char16_t* face) {
        // Equal widths for the same sample stand as evidence of the same font. The sample mixes
        // letters, a space and digits to make a chance match unlikely.
        TextCanvas c(10, 10, MakeFont(face, -12));
        return c.Extent(u"Sample text 123").cx;
    };
    EXPECT_EQ(width(u"MS Shell Dlg"), width(u"DejaVu Sans"));
    EXPECT_EQ(width(u"Tahoma"), width(u"DejaVu Sans"));
    // The lower-case spelling checks that face names are matched without regard to case.
    EXPECT_EQ(width(u"segoe ui"), width(u"DejaVu Sans"));
    EXPECT_EQ(width(u"Arial"), width(u"Liberation Sans"));
    EXPECT_EQ(width(u"Arial Cyr"), width(u"Liberation Sans"));
    EXPECT_EQ(width(u"Times New Roman"), width(u"Liberation Serif"));
    EXPECT_EQ(width(u"Courier New"), width(u"Liberation Mono"));
    // Without this, the equalities above would also pass if every name fell back to one font.
    EXPECT_NE(width(u"Arial"), width(u"Tahoma"));

    TextCanvas c(10, 10, MakeFont(u"Arial Cyr", -12));
    WCHAR face[LF_FACESIZE] = {};
    // The count includes the terminating null: nine characters and one more. The name is the one
    // asked for, not that of the font that stands in for it.
    EXPECT_EQ(GetTextFaceW(c.dc(), LF_FACESIZE, face), 10);
    EXPECT_EQ(std::u16string(face), u"Arial Cyr");
}

TEST(TextTest, BoldIsWiderAndTheLogicalFontComesBack) {
    // Zeroing the structure matters: the copy below writes the five letters of the name without a
    // terminator.
    LOGFONTW lf{};
    lf.lfHeight = -12;
    lf.lfWeight = FW_BOLD;
    lf.lfUnderline = TRUE;
    std::u16string face = u"Arial";
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    HFONT bold = CreateFontIndirectW(&lf);
    LOGFONTW back{};
    // For a font GetObjectW returns the number of bytes it stored, so a full copy equals the
    // structure's size.
    ASSERT_EQ(GetObjectW(bold, sizeof(back), &back), int(sizeof(back)));
    EXPECT_EQ(back.lfWeight, FW_BOLD);
    EXPECT_EQ(back.lfUnderline, 1);
    EXPECT_EQ(std::u16string(back.lfFaceName), u"Arial");
    // From here the canvas owns the bold font and deletes it when the test ends.
    TextCanvas b(10, 10, bold);
    TextCanvas n(10, 10, MakeFont(u"Arial", -12));
    EXPECT_GT(b.Extent(u"Bold text").cx, n.Extent(u"Bold text").cx);
    EXPECT_EQ(b.Metrics().tmWeight, FW_BOLD);
    EXPECT_EQ(b.Metrics().tmUnderlined, 1);
}

TEST(TextTest, TextOutPlacesTheTextByItsReferencePoint) {
    TextCanvas c(200, 60, MakeFont(u"Arial", -20));
    TEXTMETRICW tm = c.Metrics();
    SIZE size = c.Extent(u"HHH");
    // The expected corner is worked back from the reference point: right alignment puts the left
    // edge at 120 minus the text's width, and baseline alignment puts the top at 40 minus the
    // ascent.
    struct Case {
        UINT align;
        int x, y;
        int left, top; // where the text cell starts
    };
    const Case cases[] = {
        {TA_LEFT | TA_TOP, 20, 10, 20, 10},
        {TA_RIGHT | TA_TOP, 120, 10, 120 - size.cx, 10},
        {TA_CENTER | TA_TOP, 100, 10, 100 - size.cx / 2, 10},
        {TA_LEFT | TA_BASELINE, 20, 40, 20, 40 - tm.tmAscent},
        {TA_LEFT | TA_BOTTOM, 20, 40, 20, 40 - tm.tmHeight},
    };
    for (const Case& k : cases) {
        // The canvas is reused, so the last case's ink has to go before the bounds are taken.
        c.Fill(kWhite);
        SetTextAlign(c.dc(), k.align);
        ASSERT_TRUE(TextOutW(c.dc(), k.x, k.y, u"HHH", 3));
        RECT ink = c.BoundsNot(kWhite);
        // "H" stands on the baseline and reaches nearly up to the ascent.
        EXPECT_EQ(ink.bottom, k.top + tm.tmAscent) << k.align;
        EXPECT_GE(ink.top, k.top) << k.align;
        // The ink ends at the baseline, so this asks for letters at least 12 pixels tall in a font
        // of character height 20.
        EXPECT_LE(ink.top, k.top + tm.tmAscent - 12) << k.align;
        EXPECT_GE(ink.left, k.left) << k.align;
        // Up to 3 pixels are allowed for the blank space to the left of the first letter.
        EXPECT_LE(ink.left, k.left + 3) << k.align;
        EXPECT_LE(ink.right, k.left + size.cx) << k.align;
    }
}

TEST(TextTest, OpaqueBackgroundFillsTheTextCell) {
    TextCanvas c(100, 40, MakeFont(u"Arial", -14));
    // TextCanvas starts out transparent, so the opaque mode has to be set here. The bounds then
    // follow the text cell, which is larger than the ink of the letters.
    SetBkMode(c.dc(), OPAQUE);
    SetBkColor(c.dc(), RGB(255, 255, 0));
    TextOutW(c.dc(), 5, 7, u"Fill", 4);
    SIZE size = c.Extent(u"Fill");
    RECT box = c.BoundsNot(kWhite);
    EXPECT_EQ(box.left, 5);
    EXPECT_EQ(box.top, 7);
    EXPECT_EQ(box.right, 5 + size.cx);
    EXPECT_EQ(box.bottom, 7 + size.cy);
}

TEST(TextTest, ExtTextOutOpaqueRectangleClipsAndSpacesByDx) {
    TextCanvas c(100, 40, MakeFont(u"Arial", -14));
    SetBkColor(c.dc(), RGB(0, 255, 0));
    RECT r{10, 5, 30, 25};
    // ETO_OPAQUE fills the rectangle although the background mode is transparent. Eight wide
    // letters starting at x = 12 would run far beyond x = 30, so a box that equals the rectangle
    // proves both the fill and the clipping.
    ASSERT_TRUE(ExtTextOutW(c.dc(), 12, 6, ETO_OPAQUE | ETO_CLIPPED, &r, u"WWWWWWWW", 8, nullptr));
    RECT box = c.BoundsNot(kWhite);
    EXPECT_EQ(box.left, 10);
    EXPECT_EQ(box.top, 5);
    EXPECT_EQ(box.right, 30);
    EXPECT_EQ(box.bottom, 25);

    c.Fill(kWhite);
    // Each entry is the distance to the next letter, so the three start at 0, 30 and 60. The ink
    // ends within 5 pixels of 60, as the last entry only moves the end position.
    INT dx[] = {30, 30, 30};
    ExtTextOutW(c.dc(), 0, 0, 0, nullptr, u"lll", 3, dx);
    RECT ink = c.BoundsNot(kWhite);
    EXPECT_GE(ink.right, 60);
    EXPECT_LE(ink.right, 65);
}

TEST(TextTest, UpdateCurrentPositionFollowsTheText) {
    TextCanvas c(100, 40, MakeFont(u"Arial", -14));
    SetTextAlign(c.dc(), TA_UPDATECP);
    MoveToEx(c.dc(), 3, 4, nullptr);
    // With TA_UPDATECP the point (50, 50) is ignored: drawing starts at the current position and
    // moves it on by the text's width. The second call therefore continues where the first ended,
    // and y stays 4.
    TextOutW(c.dc(), 50, 50, u"ab", 2);
    TextOutW(c.dc(), 50, 50, u"cd", 2);
    POINT pos{};
    GetCurrentPositionEx(c.dc(), &pos);
    EXPECT_EQ(pos.x, 3 + c.Extent(u"abcd").cx);
    EXPECT_EQ(pos.y, 4);
}

TEST(TextTest, JustificationAndCharacterExtraWidenTheText) {
    TextCanvas c(10, 10, MakeFont(u"Arial", -14));
    LONG plain = c.Extent(u"a b c").cx;
    // Shares 7 extra pixels between the 2 spaces. Since 7 does not divide evenly, the total also
    // shows that no remainder is lost.
    SetTextJustification(c.dc(), 7, 2);
    EXPECT_EQ(c.Extent(u"a b c").cx, plain + 7);
    // Cleared so that the next figure holds the character extra alone: five characters at 2 pixels
    // each give 10.
    SetTextJustification(c.dc(), 0, 0);
    SetTextCharacterExtra(c.dc(), 2);
    EXPECT_EQ(c.Extent(u"a b c").cx, plain + 10);
}

TEST(TextTest, ExtentExPointCountsWhatFits) {
    TextCanvas c(10, 10, MakeFont(u"Liberation Mono", -12));
    // In a monospaced font one letter's width is enough to predict the rest.
    LONG one = c.Extent(u"x").cx;
    INT fit = -1;
    INT dx[5] = {};
    SIZE size{};
    // The limit is exactly three letters wide, and a letter that just reaches it still fits. The
    // limit affects only the count: dx and size cover all five letters.
    ASSERT_TRUE(GetTextExtentExPointW(c.dc(), u"xxxxx", 5, one * 3, &fit, dx, &size));
    EXPECT_EQ(fit, 3);
    EXPECT_EQ(dx[0], one);
    EXPECT_EQ(dx[4], 5 * one);
    EXPECT_EQ(size.cx, 5 * one);

    // A pair of surrogates is one character: both its units end where it ends, and the text's
    // fronts are what measuring each alone gives, justified as that is.
    const std::u16string text = u"x\U0001D400x x";
    // Six UTF-16 units: x, the two halves of the pair, x, a space and x.
    const int n = static_cast<int>(text.size());
    SetTextJustification(c.dc(), 5, 1);
    INT fronts[6] = {};
    ASSERT_TRUE(
        GetTextExtentExPointW(c.dc(), text.data(), n, c.Extent(u"x\U0001D400").cx, &fit, fronts, &size));
    // The limit is the width of the first letter and the pair, so three units fit, the pair being
    // counted whole.
    EXPECT_EQ(fit, 3);
    EXPECT_EQ(fronts[1], fronts[2]);
    // A count of 2 is left out because it would cut the pair in half. From 5 on the space is
    // included, and with it the 5 pixels of justification.
    for (int count : {1, 3, 4, 5, 6}) {
        SCOPED_TRACE(count);
        SIZE alone{};
        GetTextExtentPoint32W(c.dc(), text.data(), count, &alone);
        EXPECT_EQ(fronts[count - 1], alone.cx);
    }
    EXPECT_EQ(size.cx, fronts[n - 1]);
    SetTextJustification(c.dc(), 0, 0);
}

TEST(TextTest, RotatedTextRunsUpwardFromTheReferencePoint) {
    TextCanvas c(60, 200, MakeFont(u"Arial", -16, FW_NORMAL, 900));
    // The extent is measured along the line of text, so for this font it becomes the vertical
    // length.
    LONG width = c.Extent(u"Upward").cx;
    TextOutW(c.dc(), 10, 150, u"Upward", 6);
    RECT ink = c.BoundsNot(kWhite);
    // The cell's top edge lies along x = 10, the text's start at y = 150.
    EXPECT_GE(ink.left, 10);
    // After a quarter turn counterclockwise the cell's height extends to the right of x = 10 and
    // the letters climb from y = 150.
    EXPECT_LE(ink.right, 10 + c.Metrics().tmHeight);
    EXPECT_LE(ink.bottom, 150);
    EXPECT_GE(ink.top, 150 - width);
    // The 6 pixels allow for blank space at the two ends. Text drawn level would be far too short
    // to pass.
    EXPECT_GT(ink.bottom - ink.top, width - 6);
}

TEST(TextTest, SymbolFontsDrawTheirGlyphsFromDejaVu) {
    // Counts the pixels left white, so a smaller result means more ink. Equal counts for two faces
    // are taken to mean the same glyph, which works because size, position and canvas are the same
    // in each call.
    auto inkOf = [](const char16_t* face, const std::u16string& text) {
        HFONT f = CreateFontW(-20, 0, 0, 0, 0, 0, 0, 0, SYMBOL_CHARSET, 0, 0, 0, 0, face);
        TextCanvas c(60, 40, f);
        TextOutW(c.dc(), 5, 5, text.c_str(), int(text.size()));
        return c.CountOf(kWhite);
    };
    // The Wingdings ticked box, however the program spelled the byte.
    int plain = inkOf(u"Wingdings", std::u16string(1, char16_t(0xFE)));
    // Of the 2400 pixels more than 20 must be inked, otherwise the comparisons below could pass on
    // blank canvases.
    EXPECT_LT(plain, 60 * 40 - 20);
    EXPECT_EQ(inkOf(u"Wingdings", std::u16string(1, char16_t(0xF0FE))), plain);
    // This Cyrillic letter is byte 0xFE in Windows-1251, so a program that converted the byte to
    // Unicode first must get the same box.
    EXPECT_EQ(inkOf(u"Wingdings", u"ю"), plain);
    EXPECT_EQ(inkOf(u"DejaVu Sans", u"\u2611"), plain);
    // Marlett's "6" is the drop-down arrow, not a digit.
    EXPECT_EQ(inkOf(u"Marlett", u"6"), inkOf(u"DejaVu Sans", u"\u25BC"));
    EXPECT_NE(inkOf(u"Marlett", u"6"), inkOf(u"DejaVu Sans", u"6"));
}
