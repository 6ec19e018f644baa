// DrawText and DrawTextEx: prefixes, tabs, line breaks, word wrapping, ellipses, alignment and
// the calculated rectangle, on top of the shared text painter.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/win/gdi/DrawnText.h"
#include "platform/win/gdi/FontEngine.h"
#include "platform/win/gdi/SurfaceDc.h"
#include "platform/win/gdi/Text.h"
#include "platform/win/gdi/TextPainter.h"

using namespace platform::gdi;

namespace {

constexpr char16_t kEllipsis[] = u"...";

// Shared by DrawTextCore, which adds an entry for each drawing call while it is set, and by the
// two functions at the end of the file. Calls that only calculate a rectangle are not recorded.
bool g_recording = false;
std::vector<DrawnText>& Drawn() {
    static std::vector<DrawnText> drawn;
    return drawn;
}

// A piece of text with its '&' prefixes already resolved. Slicing or shortening the text must
// carry the underline indexes along, which Slice and KeepUnderlines do.
struct Line {
    std::u16string text;
    std::vector<size_t> underlined; // UTF-16 indexes into text
};

bool IsSpace(char32_t c) {
    return c == u' ' || c == u'\t';
}

// Removes the '&' prefixes: "&&" shows one '&', "&x" shows x underlined, a lone last '&' nothing.
Line StripPrefixes(std::u16string_view s, bool process) {
    Line out;
    if (!process) {
        out.text = std::u16string(s);
        return out;
    }
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != u'&') {
            out.text += s[i];
            continue;
        }
        if (i + 1 >= s.size())
            break;
        // The character after '&' is taken here whatever it is, so the second '&' of a pair cannot
        // start a prefix of its own. "a&&b&c" gives "a&b" followed by an underlined c at index 3.
        ++i;
        if (s[i] != u'&')
            out.underlined.push_back(out.text.size());
        out.text += s[i];
    }
    return out;
}

// Measures text by summing the font's advances and the DC's extra character spacing. Wrapping and
// ellipses are decided with these widths before any layout is made.
class Measure {
public:
    Measure(DeviceContext& dc, int tabWidth) : m_font(dc.Font()), m_extra(dc.s.charExtra), m_tab(tabWidth) {}

    // The width of a character depends on x, its distance from the line's start, because a tab
    // reaches to the next stop. With stops every 64 pixels, a tab at 70 is 128 - 70 = 58 wide, and
    // one exactly on a stop at 64 takes a full 64. With a tab width of 0 a tab is measured like
    // any other character.
    int Step(char32_t ch, int x) {
        if (ch == u'\t' && m_tab > 0)
            return (x / m_tab + 1) * m_tab - x;
        return m_font.Advance(ch) + m_extra;
    }
    int Width(std::u16string_view s, int x = 0) {
        int start = x;
        for (size_t i = 0; i < s.size();) {
            char32_t ch = NextChar(s, i);
            x += Step(ch, x);
        }
        return x - start;
    }

private:
    FontEngine& m_font;
    int m_extra;
    int m_tab;
};

// Code points beside the UTF-16 index at which each one starts. Widths are counted per character
// but strings are cut per unit, so cuts go through units and never fall inside a character.
struct Chars {
    std::vector<char32_t> cps;
    std::vector<size_t> units;
    size_t length = 0;
};

Chars Decode(std::u16string_view s) {
    Chars c;
    c.length = s.size();
    for (size_t i = 0; i < s.size();) {
        // The start must be stored before NextChar, which moves i on to the next character.
        c.units.push_back(i);
        c.cps.push_back(NextChar(s, i));
    }
    return c;
}

// Takes the units begin up to but not including end. Underlines outside are dropped and the rest
// count from the new start: index 7 in a slice from 6 to 10 becomes 1.
Line Slice(const Line& from, size_t begin, size_t end) {
    Line out;
    out.text = from.text.substr(begin, end - begin);
    for (size_t u : from.underlined)
        if (u >= begin && u < end)
            out.underlined.push_back(u - begin);
    return out;
}

// Breaks a paragraph at spaces so that its lines fit the width; a word longer than the width
// stands on a line of its own, or is broken between characters with breakWords.
void Wrap(const Line& para, int width, bool breakWords, Measure& m, std::vector<Line>& out,
          bool* brokeInWord = nullptr) {
    Chars c = Decode(para.text);
    size_t n = c.cps.size();
    if (n == 0) {
        out.push_back(para);
        return;
    }
    // Also accepts n, the position after the last character, which has no entry in units.
    auto unitAt = [&](size_t i) { return i < n ? c.units[i] : c.length; };
    size_t pos = 0;
    // Each pass makes one line: end is where its text stops, next is where the following line
    // starts. With characters 10 wide and a width of 50, "ab cd ef" reaches 60 after its second
    // space, so the e does not fit and the line goes back to the last break: "ab cd", with next at
    // the e.
    while (pos < n) {
        int x = 0;
        size_t i = pos, end = n, next = n;
        size_t breakEnd = SIZE_MAX, breakNext = SIZE_MAX;
        bool broke = false;
        while (i < n) {
            if (IsSpace(c.cps[i])) {
                size_t spaceStart = i;
                // A run of spaces adds to x but never breaks the line itself; only a following
                // character that does not fit does. Trailing spaces may therefore reach past the
                // width.
                while (i < n && IsSpace(c.cps[i])) {
                    x += m.Step(c.cps[i], x);
                    ++i;
                }
                // Spaces at the very start of a line are no place to break, since the line before
                // the break would be empty.
                if (spaceStart > pos) {
                    breakEnd = spaceStart;
                    breakNext = i;
                }
                continue;
            }
            int w = m.Step(c.cps[i], x);
            // The first character of a line is accepted even when it is wider than the width, so
            // every line takes in at least one character and the loop ends.
            if (x + w > width && i > pos) {
                broke = true;
                if (breakEnd != SIZE_MAX) {
                    end = breakEnd;
                    next = breakNext;
                } else if (breakWords) {
                    end = next = i;
                    if (brokeInWord)
                        *brokeInWord = true;
                } else {
                    // No earlier break and no breaking inside words: the line runs on to the end
                    // of the word, past the width, and the next one starts after the spaces that
                    // follow.
                    size_t j = i;
                    while (j < n && !IsSpace(c.cps[j]))
                        ++j;
                    end = j;
                    next = j;
                    while (next < n && IsSpace(c.cps[next]))
                        ++next;
                }
                break;
            }
            x += w;
            ++i;
        }
        if (!broke)
            end = next = n;
        // Spaces where a line was broken belong to no line.
        size_t shownEnd = end;
        if (broke)
            while (shownEnd > pos && IsSpace(c.cps[shownEnd - 1]))
                --shownEnd;
        out.push_back(Slice(para, unitAt(pos), unitAt(shownEnd)));
        if (next <= pos)
            next = pos + 1;
        pos = next;
    }
}

// Prefix widths of a line's characters (tab stops counted from the line's start).
std::vector<int> PrefixWidths(const Chars& c, Measure& m) {
    // Entry i is the width of the first i characters, so the vector has one more entry than the
    // line has characters and its last entry is the full width.
    std::vector<int> w(c.cps.size() + 1, 0);
    for (size_t i = 0; i < c.cps.size(); ++i)
        w[i + 1] = w[i] + m.Step(c.cps[i], w[i]);
    return w;
}

// Copies the underlines of the part before limit, moved by shift. The callers keep the head of the
// line in place, so they pass its length in units and a shift of 0.
void KeepUnderlines(Line& line, const Line& from, size_t limit, size_t shift) {
    for (size_t u : from.underlined)
        if (u < limit)
            line.underlined.push_back(u + shift);
}

// Shortens a line that is wider than the width with "..." at its end (end and word ellipsis) or
// in its middle (path ellipsis: before the last backslash, keeping the file name).
Line Ellipsize(const Line& line, int width, UINT format, Measure& m) {
    Chars c = Decode(line.text);
    std::vector<int> w = PrefixWidths(c, m);
    if (w.back() <= width)
        return line;
    int ellipsis = m.Width(kEllipsis);
    auto unitAt = [&](size_t i) { return i < c.cps.size() ? c.units[i] : c.length; };
    Line out;
    if (format & DT_PATH_ELLIPSIS) {
        size_t slash = line.text.rfind(u'\\');
        if (slash != std::u16string::npos && slash > 0) {
            std::u16string tail = line.text.substr(slash);
            int tailWidth = m.Width(tail);
            // The longest head that fits together with the dots and the file name. With characters
            // 10 wide and a width of 140, "C:\dir\file.txt" has a tail of 90 and dots of 30, which
            // leaves 20 for the head: "C:...\file.txt". If nothing fits, k stays 0 and the result
            // is the dots and the tail, even when these are too wide.
            size_t k = 0;
            for (size_t i = 0; i < c.cps.size() && c.units[i] < slash; ++i)
                if (w[i + 1] + ellipsis + tailWidth <= width)
                    k = i + 1;
            out.text = line.text.substr(0, unitAt(k)) + kEllipsis + tail;
            KeepUnderlines(out, line, unitAt(k), 0);
            return out;
        }
        // No path: the middle of the text gives way.
        size_t n = c.cps.size();
        // Drops one character at a time and splits the rest between both ends, the odd one going
        // to the head. Ten characters of 10 in a width of 80 keep five: three, the dots, two. At
        // kept == 0 the dots alone are returned, whether or not they fit.
        for (size_t kept = n; kept-- > 0;) {
            size_t head = (kept + 1) / 2, tail = kept - head;
            int tailWidth = w[n] - w[n - tail];
            if (w[head] + ellipsis + tailWidth <= width || kept == 0) {
                out.text = line.text.substr(0, unitAt(head)) + kEllipsis + line.text.substr(unitAt(n - tail));
                KeepUnderlines(out, line, unitAt(head), 0);
                return out;
            }
        }
    }
    // End and word ellipsis: the longest beginning that leaves room for the dots, or the dots
    // alone if there is none.
    size_t k = 0;
    for (size_t i = 0; i < c.cps.size(); ++i)
        if (w[i + 1] + ellipsis <= width)
            k = i + 1;
    out.text = line.text.substr(0, unitAt(k)) + kEllipsis;
    KeepUnderlines(out, line, unitAt(k), 0);
    return out;
}

// The last line shown of a text that goes on below the rectangle: as many whole words as fit
// before "...", or as many characters when even the first word does not.
Line EndBeforeTheRest(const Line& line, int width, Measure& m) {
    Chars c = Decode(line.text);
    std::vector<int> w = PrefixWidths(c, m);
    const int ellipsis = m.Width(kEllipsis);
    const size_t n = c.cps.size();
    size_t k = 0;
    // The line may fit as it is, yet it still gets the dots, because they stand for the lines that
    // were cut off after it.
    if (w[n] + ellipsis <= width) {
        k = n;
    } else {
        // Looks for the ends of words, a space after a non-space, and keeps the last that fits.
        // With characters 10 wide and a width of 100, "one two three" ends a word at 30 and at 70;
        // 70 + 30 still fits, giving "one two...".
        for (size_t i = 1; i < n; ++i)
            if (IsSpace(c.cps[i]) && !IsSpace(c.cps[i - 1]) && w[i] + ellipsis <= width)
                k = i;
        if (k == 0)
            for (size_t i = 0; i < n; ++i)
                if (w[i + 1] + ellipsis <= width)
                    k = i + 1;
    }
    const size_t unit = k < n ? c.units[k] : c.length;
    Line out;
    out.text = line.text.substr(0, unit) + kEllipsis;
    KeepUnderlines(out, line, unit, 0);
    return out;
}

// The layout of a line with its tabs expanded to their stops.
TextLayout LineLayout(DeviceContext& dc, const Line& line, int tabWidth) {
    TextLayout layout = LayoutText(dc, line.text, nullptr, false, false);
    if (tabWidth > 0) {
        int x = 0;
        for (size_t i = 0; i < layout.chars.size(); ++i) {
            // The same stop rule as Measure::Step, so tabs are painted where wrapping assumed
            // them. The total width is summed again because the tab advances have changed.
            if (layout.chars[i] == u'\t')
                layout.advances[i] = (x / tabWidth + 1) * tabWidth - x;
            x += layout.advances[i];
        }
        layout.width = x;
    }
    return layout;
}

std::vector<size_t> CharIndexes(const TextLayout& layout, const std::vector<size_t>& units) {
    std::vector<size_t> out;
    for (size_t u : units) {
        auto it = std::lower_bound(layout.units.begin(), layout.units.end(), u);
        if (it != layout.units.end() && *it == u)
            out.push_back(size_t(it - layout.units.begin()));
    }
    return out;
}

// Both entry points end here. The text is split into paragraphs, wrapped, cut to the rectangle and
// shortened, in that order, and only then laid out, so the calculated rectangle, the record and
// the painting all use the same final lines. buffer is null unless the text may be written back.
int DrawTextCore(HDC hdc, LPWSTR buffer, LPCWSTR text, int cchText, LPRECT lprc, UINT format,
                 LPDRAWTEXTPARAMS params) {
    auto dc = FindDc(hdc);
    if (!dc || !lprc || (!text && cchText != 0) || cchText < -1)
        return 0;
    if (params && params->cbSize != sizeof(DRAWTEXTPARAMS))
        return 0;
    std::u16string_view source;
    if (text)
        source = cchText == -1 ? std::u16string_view(text) : std::u16string_view(text, size_t(cchText));
    if (params)
        params->uiLengthDrawn = 0;

    FontEngine& font = dc->Font();
    const TEXTMETRICW& tm = font.Metrics();
    int tabChars = 8;
    if (format & DT_TABSTOP) {
        tabChars = int((format >> 8) & 0xFF);
        // These bits hold the tab size here, so they must be cleared before the flags sharing them
        // are read. In 0x04C0 (DT_TABSTOP, DT_EXPANDTABS and a size of 4) the 0x0400 would
        // otherwise count as DT_CALCRECT. Flags in this byte thus have no effect together with
        // DT_TABSTOP.
        format &= ~0xFF00u;
    } else if (params && params->iTabLength > 0) {
        tabChars = params->iTabLength;
    }
    if (tabChars <= 0)
        tabChars = 8;
    int tabWidth = (format & DT_EXPANDTABS) ? tabChars * int(tm.tmAveCharWidth) : 0;
    int leftMargin = params ? params->iLeftMargin : 0, rightMargin = params ? params->iRightMargin : 0;
    int lineHeight = int(tm.tmHeight) + ((format & DT_EXTERNALLEADING) ? int(tm.tmExternalLeading) : 0);
    bool single = format & DT_SINGLELINE;
    bool calc = format & DT_CALCRECT;

    // Null text with a count of 0 also ends up here. A calculated rectangle collapses to its top
    // left corner, without the margins.
    if (source.empty()) {
        if (calc) {
            lprc->right = lprc->left;
            lprc->bottom = lprc->top;
        }
        return 0;
    }

    RECT rc = *lprc;
    int width = rc.right - rc.left - leftMargin - rightMargin;
    Measure m(*dc, tabWidth);

    // Paragraphs at line breaks, then lines.
    std::vector<Line> lines;
    bool brokeInWord = false;
    bool prefixes = !(format & DT_NOPREFIX);
    auto addParagraph = [&](std::u16string_view p) {
        Line para = StripPrefixes(p, prefixes);
        if ((format & DT_WORDBREAK) && !single)
            Wrap(para, width, format & DT_EDITCONTROL, m, lines, &brokeInWord);
        else
            lines.push_back(std::move(para));
    };
    // A single line is not split: carriage returns and line feeds stay in its text as characters.
    if (single) {
        addParagraph(source);
    } else {
        size_t start = 0;
        for (size_t i = 0; i < source.size(); ++i) {
            if (source[i] != u'\r' && source[i] != u'\n')
                continue;
            addParagraph(source.substr(start, i - start));
            // A CR LF pair is one break. Two breaks in a row give an empty line, which still takes
            // up its height.
            if (source[i] == u'\r' && i + 1 < source.size() && source[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
        // Text ending in a line break gets no extra empty line after it: "a" and a line feed make
        // one line.
        if (start < source.size())
            addParagraph(source.substr(start));
    }
    // Lines below the rectangle's bottom: a multi-line edit shows no part of one, and a wrapped text
    // with an ellipsis ends on the last whole line with "...".
    const bool endEllipsis = format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS);
    bool cut = false;
    if (!single && !calc && ((format & DT_EDITCONTROL) || ((format & DT_WORDBREAK) && endEllipsis))) {
        // Whole lines only: a height of 50 with lines of 16 fits 3. At least one line stays,
        // however low the rectangle is.
        const size_t fit = size_t(std::max(1, (rc.bottom - rc.top) / std::max(1, lineHeight)));
        if (fit < lines.size()) {
            lines.resize(fit);
            cut = endEllipsis;
        }
    }
    // A word too wide for its line: word and path ellipses shorten every such line, the end ellipsis
    // only the text's last one (the others are clipped).
    bool shortened = cut;
    for (size_t i = 0; i < lines.size(); ++i) {
        const bool last = i + 1 == lines.size();
        // The copy is needed only to fill in the record's shortened flag, so it is skipped when
        // nothing is recorded.
        const std::u16string before = g_recording ? lines[i].text : std::u16string();
        if (cut && last)
            lines[i] = EndBeforeTheRest(lines[i], width, m);
        else if ((format & (DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS)) || ((format & DT_END_ELLIPSIS) && last))
            lines[i] = Ellipsize(lines[i], width, format, m);
        if (g_recording && lines[i].text != before)
            shortened = true;
    }

    if ((format & DT_MODIFYSTRING) && buffer && lines.size() == 1 &&
        (format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS))) {
        // Never written past the text given (the caller's buffer may be no larger).
        const std::u16string& shown = lines[0].text;
        size_t n = std::min(shown.size(), source.size());
        std::copy(shown.begin(), shown.begin() + std::ptrdiff_t(n), buffer);
        // The terminator goes inside the given text when the result is shorter, or over the
        // existing one when the text was null-terminated. A counted text of unchanged length gets
        // none, since its buffer may end there.
        if (n < source.size() || cchText == -1)
            buffer[n] = 0;
    }

    std::vector<TextLayout> layouts;
    layouts.reserve(lines.size());
    int widest = 0;
    for (const Line& line : lines) {
        layouts.push_back(LineLayout(*dc, line, tabWidth));
        widest = std::max(widest, layouts.back().width);
    }
    int height = int(lines.size()) * lineHeight;
    if (params)
        params->uiLengthDrawn = UINT(source.size());
    if (g_recording && !calc) {
        DrawnText d;
        d.hwnd = WindowFromDC(hdc);
        d.text = StripPrefixes(source, prefixes).text;
        for (const Line& line : lines)
            d.lines.push_back(line.text);
        d.rect = rc;
        d.format = format;
        d.shortened = shortened;
        d.brokenInWord = brokeInWord;
        d.overflows = !(format & DT_NOCLIP) && widest > width;
        Drawn().push_back(std::move(d));
    }
    // Leaves before painting. The width is that of the widest line after wrapping and shortening,
    // plus both margins; left and top stay as given.
    if (calc) {
        lprc->right = lprc->left + leftMargin + widest + rightMargin;
        lprc->bottom = lprc->top + height;
        return height;
    }

    int y = rc.top;
    // Vertical alignment applies to single lines only. A line of 16 in a height of 50 starts 17
    // below the top; one taller than the rectangle starts above it.
    if (single && (format & DT_VCENTER))
        y = rc.top + (rc.bottom - rc.top - lineHeight) / 2;
    else if (single && (format & DT_BOTTOM))
        y = rc.bottom - lineHeight;

    QRect clip(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
    TextDraw how;
    how.align = TA_LEFT | TA_TOP;
    if (!(format & DT_NOCLIP)) {
        how.options = ETO_CLIPPED;
        // how keeps only a pointer, so clip has to live until the last PaintText call.
        how.rect = &clip;
    }
    how.prefixOnly = format & DT_PREFIXONLY;
    int top = y;
    for (size_t i = 0; i < lines.size(); ++i, y += lineHeight) {
        const TextLayout& layout = layouts[i];
        int x = rc.left + leftMargin;
        if (format & DT_CENTER)
            x += (width - layout.width) / 2;
        else if (format & DT_RIGHT)
            x += width - layout.width;
        std::vector<size_t> underlined;
        if (!(format & DT_HIDEPREFIX))
            underlined = CharIndexes(layout, lines[i].underlined);
        // Set anew for each line because how is reused and the vector lives for one pass. When
        // only prefixes are to be drawn, a line without underlines is skipped.
        how.underlined = underlined.empty() ? nullptr : &underlined;
        if (how.prefixOnly && !how.underlined)
            continue;
        PaintText(*dc, QPoint(x, y), layout, how);
    }
    // For these alignments the result is the distance from the rectangle's top to the bottom of
    // the line: 17 + 16 = 33 in the centred case above, the full height with DT_BOTTOM.
    if (single && (format & (DT_VCENTER | DT_BOTTOM)))
        return top - rc.top + lineHeight;
    return height;
}

} // namespace

namespace platform::gdi {

// Switching off discards what has not been taken yet, so call TakeDrawnTexts first.
void RecordDrawnTexts(bool on) {
    g_recording = on;
    if (!on)
        Drawn().clear();
}

std::vector<DrawnText> TakeDrawnTexts() {
    // Hands over the entries and leaves an empty list; recording goes on if it was on.
    return std::exchange(Drawn(), {});
}

} // namespace platform::gdi

int DrawTextW(HDC hdc, LPCWSTR lpchText, int cchText, LPRECT lprc, UINT format) {
    // As in Win32, DT_MODIFYSTRING writes into the text given.
    LPWSTR buffer = (format & DT_MODIFYSTRING) ? const_cast<LPWSTR>(lpchText) : nullptr;
    return DrawTextCore(hdc, buffer, lpchText, cchText, lprc, format, nullptr);
}

int DrawTextExW(HDC hdc, LPWSTR lpchText, int cchText, LPRECT lprc, UINT format, LPDRAWTEXTPARAMS lpdtp) {
    // Without DT_MODIFYSTRING the buffer is null, so the caller's text is only read.
    return DrawTextCore(hdc, (format & DT_MODIFYSTRING) ? lpchText : nullptr, lpchText, cchText, lprc, format,
                        lpdtp);
}
