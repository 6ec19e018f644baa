/*
 * Checks DrawTextW and DrawTextExW in two ways: by the rectangle they compute under DT_CALCRECT
 * and by the pixels they leave on a memory bitmap. Expected widths come from GetTextExtentPoint32W
 * and expected heights from the font's metrics, so layout is compared with plain measurement.
 * Tests that draw more than once refill the canvas with white in between, because the ink box and
 * the pixel counts cover the whole bitmap. A few expectations are literal pixel numbers and hold
 * just for the fonts the test support code pins.
 */
#include "platform/win/gdi/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/gdi/Dc.h"
#include "platform/win/gdi/GdiObject.h"
#include "tests/platform/win/gdi/GdiTestSupport.h"

using gditest::Canvas;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);

// A canvas with the dialog font (DEFAULT_GUI_FONT) selected, transparent background.
class TextBox : public Canvas {
public:
    // The replaced font is kept so the destructor can put it back. That destructor body runs
    // before the Canvas base destroys the DC, so the DC is still valid then.
    TextBox(int w = 300, int h = 120) : Canvas(w, h) {
        m_old = SelectObject(dc(), GetStockObject(DEFAULT_GUI_FONT));
        SetBkMode(dc(), TRANSPARENT);
        TEXTMETRICW tm{};
        GetTextMetricsW(dc(), &tm);
        lineHeight = tm.tmHeight;
    }
    ~TextBox() { SelectObject(dc(), m_old); }

    // Takes the rectangle by value, so the caller's copy is untouched and the adjusted one is
    // returned. The incoming width matters: with DT_WORDBREAK it is the limit at which lines wrap.
    RECT Calc(const std::u16string& text, RECT r, UINT format) {
        DrawTextW(dc(), text.c_str(), int(text.size()), &r, format | DT_CALCRECT);
        return r;
    }
    // Measures the characters as they stand, with no handling of prefixes, tabs or line breaks.
    // That makes it an independent yardstick for what DrawTextW should arrive at after its own
    // processing.
    LONG Width(const std::u16string& text) {
        SIZE s{};
        GetTextExtentPoint32W(dc(), text.c_str(), int(text.size()), &s);
        return s.cx;
    }
    int lineHeight = 0;

private:
    HGDIOBJ m_old;
};

const std::u16string kSentence = u"Сведения о клиенте записаны в карту пункта";

} // namespace

TEST(DrawTextTest, CalcRectOfOneLineBoundsTheText) {
    TextBox box;
    // The starting rectangle is one pixel in size, so the expected right and bottom edges can only
    // come from the text growing it from the fixed corner (10, 20).
    RECT r = box.Calc(u"Клиенты", RECT{10, 20, 11, 21}, DT_SINGLELINE);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right, 10 + box.Width(u"Клиенты"));
    EXPECT_EQ(r.bottom, 20 + box.lineHeight);
    // Centring and right alignment leave the left edge where it was.
    RECT c = box.Calc(u"Клиенты", RECT{10, 20, 200, 21}, DT_SINGLELINE | DT_CENTER);
    EXPECT_EQ(c.left, 10);
    // The rectangle came in reaching to 200 and has to shrink to the text, giving the same right
    // edge as the narrow one above.
    EXPECT_EQ(c.right, r.right);
}

TEST(DrawTextTest, WordBreakGivesStableRectangles) {
    TextBox box;
    // The height passed in is 0 and does not limit the result; the width of 120 alone decides the
    // wrapping.
    RECT r = box.Calc(kSentence, RECT{0, 0, 120, 0}, DT_WORDBREAK);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    // "Сведения о клиенте" fills the 120 pixels exactly; "записаны в карту", "пункта" follow.
    EXPECT_EQ(r.right, 120);
    EXPECT_EQ(r.right, box.Width(u"Сведения о клиенте"));
    EXPECT_EQ(r.bottom, 3 * box.lineHeight);
    // Together with the check above, this pins the line height of the dialog font at 13 pixels,
    // since 3 * 13 = 39.
    EXPECT_EQ(r.bottom, 39);
    // Wider, fewer lines; the width shrinks to the widest line.
    RECT wide = box.Calc(kSentence, RECT{0, 0, 200, 0}, DT_WORDBREAK);
    EXPECT_EQ(wide.bottom, 2 * box.lineHeight);
    EXPECT_EQ(wide.right, 190);
    EXPECT_EQ(wide.right, box.Width(u"Сведения о клиенте записаны в"));
    // Line breaks in the text start new lines; a trailing one adds none.
    RECT lines = box.Calc(u"a\r\nb\nc\n", RECT{0, 0, 200, 0}, DT_WORDBREAK);
    // Three lines, "a", "b" and "c": the pair \r\n counts as one break, and the final \n opens no
    // fourth line.
    EXPECT_EQ(lines.bottom, 3 * box.lineHeight);
}

TEST(DrawTextTest, LongWordsWidenTheRectangleUnlessEditControlBreaksThem) {
    TextBox box;
    std::u16string word = u"Превышениедопустимогоразмера";
    // The word is wider than 60 pixels but has no place to break, so it stays whole on the first
    // line and "да" goes to the second. The returned width can therefore exceed the width passed
    // in.
    RECT r = box.Calc(word + u" да", RECT{0, 0, 60, 0}, DT_WORDBREAK);
    EXPECT_EQ(r.right, box.Width(word));
    EXPECT_EQ(r.bottom, 2 * box.lineHeight);
    // DT_EDITCONTROL allows a break between any two characters, so the width limit holds again and
    // the height grows instead. Bounds are checked rather than exact values, as the break
    // positions depend on the glyph widths.
    RECT e = box.Calc(word, RECT{0, 0, 60, 0}, DT_WORDBREAK | DT_EDITCONTROL);
    EXPECT_LE(e.right, 60);
    EXPECT_GE(e.bottom, 3 * box.lineHeight);
}

TEST(DrawTextTest, PrefixesAreRemovedAndUnderlined) {
    TextBox box;
    RECT file = box.Calc(u"&Файл", RECT{0, 0, 100, 0}, DT_SINGLELINE);
    EXPECT_EQ(file.right, box.Width(u"Файл"));
    // A doubled ampersand stands for one literal ampersand and underlines nothing, so three
    // characters are measured out of four.
    RECT amp = box.Calc(u"A&&B", RECT{0, 0, 100, 0}, DT_SINGLELINE);
    EXPECT_EQ(amp.right, box.Width(u"A&B"));
    RECT raw = box.Calc(u"&Файл", RECT{0, 0, 100, 0}, DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_EQ(raw.right, box.Width(u"&Файл"));

    // The underline runs under the first letter only, below the baseline.
    RECT r{0, 0, 100, 30};
    // DT_PREFIXONLY leaves out the letters and draws just the underline, so the box of non-white
    // pixels is the underline itself: one pixel high and as wide as the first of the two letters.
    DrawTextW(box.dc(), u"&ШШ", -1, &r, DT_SINGLELINE | DT_PREFIXONLY);
    RECT line = box.BoundsNot(kWhite);
    EXPECT_EQ(line.left, 0);
    EXPECT_EQ(line.right, box.Width(u"Ш"));
    EXPECT_EQ(line.bottom - line.top, 1);
    EXPECT_GE(line.top, 10);
    // The underline from the previous call must go first, or the count below would include it.
    // DT_HIDEPREFIX then suppresses the one thing DT_PREFIXONLY would draw, leaving each pixel
    // white.
    box.Fill(kWhite);
    DrawTextW(box.dc(), u"&ШШ", -1, &r, DT_SINGLELINE | DT_PREFIXONLY | DT_HIDEPREFIX);
    EXPECT_EQ(box.CountOf(kWhite), box.width() * box.height());
}

TEST(DrawTextTest, EllipsesShortenWhatDoesNotFit) {
    TextBox box;
    std::u16string text = u"Отчёт по пунктам обслуживания";
    RECT r{0, 0, 80, 20};
    DrawTextW(box.dc(), text.c_str(), -1, &r, DT_SINGLELINE | DT_END_ELLIPSIS);
    EXPECT_LE(box.BoundsNot(kWhite).right, 80);

    // DT_MODIFYSTRING writes the shortened text back into the caller's buffer, so a writable copy
    // is passed.
    std::u16string buffer = text;
    RECT m{0, 0, 80, 20};
    DrawTextW(box.dc(), buffer.data(), -1, &m,
              DT_SINGLELINE | DT_END_ELLIPSIS | DT_MODIFYSTRING | DT_CALCRECT);
    // Rebuilt from the terminator, because the buffer object keeps its old length of 29 characters
    // while the shortened text has 13. Comparing the buffer directly would take in the leftover
    // tail.
    std::u16string shown(buffer.c_str());
    EXPECT_EQ(shown, u"Отчёт по п...");
    EXPECT_EQ(m.right, box.Width(shown));
    EXPECT_LE(m.right, 80);

    // A path keeps its file name.
    std::u16string path = u"C:\\Program Files\\Tandor\\Data\\report.xml";
    std::u16string kept = path;
    RECT p{0, 0, 150, 20};
    DrawTextW(box.dc(), kept.data(), -1, &p,
              DT_SINGLELINE | DT_PATH_ELLIPSIS | DT_MODIFYSTRING | DT_CALCRECT);
    std::u16string shortened(kept.c_str());
    // The last 11 characters are the backslash and the file name. With the drive checked below,
    // this shows that the ellipsis replaces the middle of the path and not its end.
    EXPECT_EQ(shortened.substr(shortened.size() - 11), u"\\report.xml");
    EXPECT_NE(shortened.find(u"..."), std::u16string::npos);
    EXPECT_EQ(shortened.substr(0, 3), u"C:\\");
    EXPECT_LE(box.Width(shortened), 150);
    // Text that fits is left alone.
    std::u16string fits = u"Да";
    RECT f{0, 0, 150, 20};
    DrawTextW(box.dc(), fits.data(), -1, &f, DT_SINGLELINE | DT_END_ELLIPSIS | DT_MODIFYSTRING);
    EXPECT_EQ(fits, u"Да");
}

// Wrapped text in a rectangle too low for all of it: which lines are drawn, how the last one ends,
// and the height returned. Each case is compared with its lines drawn one by one.
TEST(DrawTextTest, WrappedTextThatGoesOnBelowTheRectangleEndsOnAWholeLine) {
    // The rectangles below span 10 to 130 across and start at 5, so the canvas leaves a margin on
    // each side. Ink that strays outside a rectangle then shows up in the pixel comparison.
    TextBox box(160, 80);
    const int lh = box.lineHeight;
    // At 120 pixels kSentence wraps as "Сведения о клиенте" (exactly 120), "записаны в карту", "пункта".
    ASSERT_EQ(box.Width(u"Сведения о клиенте"), 120);
    const std::u16string longWord = u"Сведения Превышениедопустимогоразмера о клиенте";
    // Each row gives a text, a format and a height, and the lines that should appear, ellipsis
    // included. The number of lines also gives the expected return value.
    struct Case {
        const char* name;
        std::u16string text;
        UINT format;
        int rows10; // the rectangle's height in tenths of a line
        std::vector<std::u16string> lines;
    };
    const Case cases[] = {
        {"end ellipsis, two and a half lines",
         kSentence,
         DT_WORDBREAK | DT_END_ELLIPSIS,
         25,
         {u"Сведения о клиенте", u"записаны в карту..."}},
        {"a full first line gives way by a word",
         kSentence,
         DT_WORDBREAK | DT_END_ELLIPSIS,
         15,
         {u"Сведения о..."}},
        {"edit control and end ellipsis",
         kSentence,
         DT_WORDBREAK | DT_END_ELLIPSIS | DT_EDITCONTROL,
         25,
         {u"Сведения о клиенте", u"записаны в карту..."}},
        {"word ellipsis",
         kSentence,
         DT_WORDBREAK | DT_WORD_ELLIPSIS,
         25,
         {u"Сведения о клиенте", u"записаны в карту..."}},
        {"lower than one line: the first line still",
         kSentence,
         DT_WORDBREAK | DT_END_ELLIPSIS,
         5,
         {u"Сведения о..."}},
        {"everything fits: no ellipsis",
         kSentence,
         DT_WORDBREAK | DT_END_ELLIPSIS,
         30,
         {u"Сведения о клиенте", u"записаны в карту", u"пункта"}},
        {"edit control alone drops the half line",
         kSentence,
         DT_WORDBREAK | DT_EDITCONTROL,
         25,
         {u"Сведения о клиенте", u"записаны в карту"}},
        // A word wider than the line: the end ellipsis leaves it clipped, the word ellipsis shortens it.
        {"long word, end ellipsis",
         longWord,
         DT_WORDBREAK | DT_END_ELLIPSIS,
         40,
         {u"Сведения", u"Превышениедопустимогоразмера", u"о клиенте"}},
        {"long word, word ellipsis",
         longWord,
         DT_WORDBREAK | DT_WORD_ELLIPSIS,
         40,
         {u"Сведения", u"Превышениедопу...", u"о клиенте"}},
    };
    // Copies the whole canvas row by row, margins included, so the result outlives the next Fill
    // and can be compared with a second drawing.
    auto pixels = [&box] {
        std::vector<COLORREF> out;
        for (int y = 0; y < box.height(); ++y)
            for (int x = 0; x < box.width(); ++x)
                out.push_back(box.At(x, y));
        return out;
    };
    for (const Case& c : cases) {
        // Integer arithmetic: with a line height of 13, 25 tenths give 325 / 10 = 32 pixels, which
        // is two lines and a part of the third. The row with 30 gives 39, exactly three lines.
        const RECT rect{10, 5, 130, 5 + c.rows10 * lh / 10};
        box.Fill(kWhite);
        RECT r = rect;
        const int height = DrawTextW(box.dc(), c.text.c_str(), -1, &r, c.format);
        // The return value counts the lines kept, not the rectangle or the whole text: two kept
        // lines give 26 although the rectangle is 32 high and the full text needs 39.
        EXPECT_EQ(height, int(c.lines.size()) * lh) << c.name;
        const std::vector<COLORREF> drawn = pixels();
        box.Fill(kWhite);
        for (size_t i = 0; i < c.lines.size(); ++i) {
            // The top moves down a line at a time while the right and bottom edges stay those of
            // the tested rectangle. The reference is thus clipped in the same places, which
            // matters for the row lower than one line and for the long word cut at the right edge.
            RECT line{rect.left, rect.top + int(i) * lh, rect.right, rect.bottom};
            DrawTextW(box.dc(), c.lines[i].c_str(), -1, &line, DT_SINGLELINE);
        }
        EXPECT_TRUE(drawn == pixels()) << c.name;
    }
    // Without an ellipsis or the edit control's rule the half line shows, cut at the rectangle.
    box.Fill(kWhite);
    RECT r{10, 5, 130, 5 + 25 * lh / 10};
    // The height returned is that of all three lines, 39, though the rectangle ends after 32. Ink
    // must reach into the third line, below 5 + 26 = 31, but not past the rectangle's bottom at
    // 37.
    EXPECT_EQ(DrawTextW(box.dc(), kSentence.c_str(), -1, &r, DT_WORDBREAK), 3 * lh);
    const RECT ink = box.BoundsNot(kWhite);
    EXPECT_GT(ink.bottom, 5 + 2 * lh);
    EXPECT_LE(ink.bottom, r.bottom);
    // Measuring takes the whole text whatever the ellipsis.
    RECT calc = box.Calc(kSentence, RECT{0, 0, 120, 10}, DT_WORDBREAK | DT_END_ELLIPSIS | DT_EDITCONTROL);
    EXPECT_EQ(calc.bottom, 3 * lh);
}

TEST(DrawTextTest, AlignmentAndVerticalCentring) {
    TextBox box(200, 40);
    LONG w = box.Width(u"II");
    struct Case {
        UINT format;
        LONG left;
    };
    // The rectangle is 180 wide, from 10 to 190. If w were 8, the centred text would start at 10 +
    // 86 = 96 and the right-aligned text at 182.
    const Case cases[] = {{DT_LEFT, 10}, {DT_CENTER, 10 + (180 - w) / 2}, {DT_RIGHT, 190 - w}};
    for (const Case& k : cases) {
        box.Fill(kWhite);
        RECT r{10, 0, 190, 40};
        int h = DrawTextW(box.dc(), u"II", 2, &r, DT_SINGLELINE | DT_VCENTER | k.format);
        // With DT_VCENTER the return value runs from the top of the rectangle to the bottom of the
        // text, so it includes the gap above: (40 - 13) / 2 + 13 = 26 for a line height of 13.
        EXPECT_EQ(h, (40 - box.lineHeight) / 2 + box.lineHeight);
        RECT ink = box.BoundsNot(kWhite);
        EXPECT_GE(ink.left, k.left) << k.format;
        // Two pixels of slack, because a glyph's ink may start a little to the right of its
        // origin.
        EXPECT_LE(ink.left, k.left + 2) << k.format;
        EXPECT_GE(ink.top, (40 - box.lineHeight) / 2) << k.format;
        EXPECT_LE(ink.bottom, (40 - box.lineHeight) / 2 + box.lineHeight) << k.format;
    }
}

TEST(DrawTextTest, TabsExpandToStopsOfEightAverageCharacters) {
    TextBox box;
    TEXTMETRICW tm{};
    GetTextMetricsW(box.dc(), &tm);
    RECT r = box.Calc(u"a\tb", RECT{0, 0, 300, 0}, DT_SINGLELINE | DT_EXPANDTABS);
    // "a" is narrower than one stop, so the tab moves "b" to the first stop and the width of "a"
    // drops out of the sum.
    EXPECT_EQ(r.right, 8 * tm.tmAveCharWidth + box.Width(u"b"));
    // DT_TABSTOP takes bits 8..15 for the stop, so it only draws; DrawTextEx measures with it.
    RECT r4{0, 0, 300, 40};
    // 4 << 8 is 0x400, the same bit as DT_CALCRECT. The call has to read it as a stop of four
    // characters and still draw; if it merely measured, there would be no ink and ink.left would
    // be 0.
    DrawTextW(box.dc(), u"\tI", -1, &r4, DT_SINGLELINE | DT_EXPANDTABS | DT_TABSTOP | (4 << 8));
    RECT ink = box.BoundsNot(kWhite);
    EXPECT_GE(ink.left, 4 * tm.tmAveCharWidth);
    EXPECT_LE(ink.left, 4 * tm.tmAveCharWidth + 2);
    // The fields after the size are the tab length, the left margin, the right margin and the
    // count of characters drawn. The tab length applies here without DT_TABSTOP in the format.
    DRAWTEXTPARAMS params{sizeof(DRAWTEXTPARAMS), 4, 0, 0, 0};
    std::u16string text = u"a\tb";
    RECT ex{0, 0, 300, 0};
    DrawTextExW(box.dc(), text.data(), -1, &ex, DT_SINGLELINE | DT_EXPANDTABS | DT_CALCRECT, &params);
    EXPECT_EQ(ex.right, 4 * tm.tmAveCharWidth + box.Width(u"b"));
}

TEST(DrawTextTest, ClipsToTheRectangleUnlessNoClip) {
    TextBox box(200, 40);
    RECT r{0, 0, 20, 40};
    DrawTextW(box.dc(), u"WWWWWWWW", -1, &r, DT_SINGLELINE);
    EXPECT_LE(box.BoundsNot(kWhite).right, 20);
    // Clears the clipped drawing so that the ink box below belongs to the second call alone. Eight
    // wide letters run well past the 20 pixel rectangle once clipping is off.
    box.Fill(kWhite);
    DrawTextW(box.dc(), u"WWWWWWWW", -1, &r, DT_SINGLELINE | DT_NOCLIP);
    EXPECT_GT(box.BoundsNot(kWhite).right, 40);
}

TEST(DrawTextTest, EmptyTextAndMarginsOfDrawTextEx) {
    TextBox box;
    RECT r{5, 5, 100, 100};
    // Empty text has no lines, so the height is 0 and the rectangle collapses onto its own top
    // left corner, even with DT_WORDBREAK.
    EXPECT_EQ(DrawTextW(box.dc(), u"", -1, &r, DT_CALCRECT | DT_WORDBREAK), 0);
    EXPECT_EQ(r.right, 5);
    EXPECT_EQ(r.bottom, 5);

    DRAWTEXTPARAMS params{sizeof(DRAWTEXTPARAMS), 0, 3, 4, 0};
    std::u16string text = u"Поле";
    RECT m{0, 0, 100, 20};
    int h = DrawTextExW(box.dc(), text.data(), -1, &m, DT_SINGLELINE | DT_CALCRECT, &params);
    EXPECT_EQ(h, box.lineHeight);
    // Both margins count towards the measured width: 3 on the left, the text, then 4 on the right.
    // The call also writes the number of characters it processed back into params.
    EXPECT_EQ(m.right, 3 + box.Width(text) + 4);
    EXPECT_EQ(params.uiLengthDrawn, 4u);
}
