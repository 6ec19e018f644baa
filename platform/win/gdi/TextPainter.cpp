/*
 * Lays out, measures and paints strings for the text calls. WalkText is the one place where
 * advances are computed; LayoutText, TextWidth and TextFronts differ only in what they collect
 * from it, so measured and drawn widths agree. PaintText takes a finished layout and draws
 * background, glyph runs and lines around a reference point. The justification error in the DC is
 * read by every walk but written only by a committing LayoutText.
 */
#include "platform/win/gdi/TextPainter.h"

#include <QGlyphRun>
#include <QPainter>

#include "platform/win/gdi/FontEngine.h"
#include "platform/win/gdi/Text.h"

namespace platform::gdi {

namespace {

// Calls each(ch, advance, start) for every character in order; returns the justification error
// the walk ends with.
template <typename Each>
int WalkText(DeviceContext& dc, std::u16string_view text, const INT* dx, bool justify, Each&& each) {
    FontEngine& font = dc.Font();
    const DcState& s = dc.s;
    int error = s.justifyError;
    // A positive count is also what keeps the divisions below from dividing by zero.
    const bool justifying = justify && s.justifyCount > 0 && s.justifyExtra != 0;
    const WCHAR breakChar = font.Metrics().tmBreakChar;
    size_t i = 0;
    while (i < text.size()) {
        const size_t start = i;
        const char32_t ch = NextChar(text, i);
        int advance = 0;
        // Given advances replace everything else: neither character extra nor justification is
        // added. A character made of two UTF-16 units gets the sum of both entries, so 5 and 3
        // give 8.
        if (dx) {
            for (size_t u = start; u < i; ++u)
                advance += dx[u];
        } else {
            advance = font.Advance(ch) + s.charExtra;
            if (justifying && ch == breakChar) {
                // Spreads the remainder as whole pixels. With extra 7 and count 3 each space gets
                // 2 and leaves 1; the third brings the error to 3 and gets one more, so the spaces
                // gain 2, 2 and 3. Division truncates toward zero, so negative extra gives a
                // negative remainder, handled by the second branch: -7 gives -2, -2 and -3.
                int share = s.justifyExtra / s.justifyCount;
                error += s.justifyExtra % s.justifyCount;
                if (error >= s.justifyCount) {
                    ++share;
                    error -= s.justifyCount;
                } else if (error <= -s.justifyCount) {
                    --share;
                    error += s.justifyCount;
                }
                advance += share;
            }
        }
        each(ch, advance, start);
    }
    return error;
}

} // namespace

TextLayout LayoutText(DeviceContext& dc, std::u16string_view text, const INT* dx, bool justify, bool commit) {
    TextLayout out;
    // The number of UTF-16 units is an upper bound for the number of characters, so the vectors do
    // not grow during the walk.
    out.chars.reserve(text.size());
    out.advances.reserve(text.size());
    out.units.reserve(text.size());
    const int error = WalkText(dc, text, dx, justify, [&](char32_t ch, int advance, size_t start) {
        out.chars.push_back(ch);
        out.advances.push_back(advance);
        out.units.push_back(start);
        out.width += advance;
    });
    // Storing the error carries the remainder over to the next piece of a line drawn in several
    // calls. Measuring must not commit, or it would shift the pixels of the text drawn afterwards.
    if (commit && justify && dc.s.justifyCount > 0 && dc.s.justifyExtra != 0)
        dc.s.justifyError = error;
    return out;
}

int TextWidth(DeviceContext& dc, std::u16string_view text) {
    int width = 0;
    WalkText(dc, text, nullptr, true, [&](char32_t, int advance, size_t) { width += advance; });
    return width;
}

int TextFronts(DeviceContext& dc, std::u16string_view text, int maxExtent, INT* dx, int* fit) {
    int width = 0;
    int fits = 0;
    size_t last = 0; // the first unit of the character walked last
    // The units of the character walked last end at the width reached so far.
    auto endLast = [&](size_t next) {
        // Runs when the next character starts, since only then is the end of the previous one
        // known. With advances 8 and 8 and maxExtent 10, the units end at 8 and 16, so fits is 1.
        // Both units of a surrogate pair get the same width.
        for (size_t u = last; u < next; ++u) {
            if (dx)
                dx[u] = width;
            if (width <= maxExtent)
                fits = int(u) + 1;
        }
        last = next;
    };
    WalkText(dc, text, nullptr, true, [&](char32_t, int advance, size_t start) {
        endLast(start);
        width += advance;
    });
    // No further character follows to close the last one, so it is closed here.
    endLast(text.size());
    if (fit)
        *fit = fits;
    return width;
}

namespace {

void FillLine(QPainter& p, int x0, int x1, int y, int thickness, const QColor& color) {
    if (x1 > x0)
        p.fillRect(QRect(x0, y, x1 - x0, thickness), color);
}

} // namespace

void PaintText(DeviceContext& dc, QPoint ref, const TextLayout& layout, const TextDraw& how) {
    FontEngine& font = dc.Font();
    const TEXTMETRICW& tm = font.Metrics();
    int width = layout.width;
    int x0 = 0;
    // TA_CENTER contains the TA_RIGHT bit, so it is compared whole and tested first. TA_BASELINE
    // contains TA_BOTTOM in the same way below.
    if ((how.align & TA_CENTER) == TA_CENTER)
        x0 = -width / 2;
    else if (how.align & TA_RIGHT)
        x0 = -width;
    // The baseline is relative to the reference point. With ascent 12 and descent 3 it lies at 12
    // for top, -3 for bottom and 0 for baseline alignment.
    int baseline = tm.tmAscent;
    if ((how.align & TA_BASELINE) == TA_BASELINE)
        baseline = 0;
    else if (how.align & TA_BOTTOM)
        baseline = -tm.tmDescent;

    DcPainter p(dc);
    if (!p.Active())
        return;
    QColor bk = QColor::fromRgb(dc.Color(dc.s.bkColor));
    QColor fg = QColor::fromRgb(dc.Color(dc.s.textColor));
    // The rectangle is in the DC's logical units, so filling and clipping come before the
    // translation and rotation that move the text.
    if (how.rect && (how.options & ETO_OPAQUE) && !how.prefixOnly)
        p->fillRect(*how.rect, bk);
    if (how.rect && (how.options & ETO_CLIPPED))
        p->setClipRect(*how.rect, Qt::IntersectClip);

    p->translate(ref);
    // Escapement counts tenths of a degree counterclockwise while QPainter turns clockwise, so 900
    // becomes a rotation by -90.
    if (font.Escapement())
        p->rotate(-font.Escapement() / 10.0);
    if (dc.s.bkMode == OPAQUE && !how.prefixOnly && width > 0)
        p->fillRect(QRect(x0, baseline - tm.tmAscent, width, tm.tmHeight), bk);

    if (!how.prefixOnly) {
        p->setRenderHint(QPainter::TextAntialiasing, font.Antialias() && !dc.IsMono());
        p->setPen(fg);
        double stretch = font.Stretch();
        int x = x0;
        size_t i = 0;
        while (i < layout.chars.size()) {
            FontEngine::Glyph first = font.GlyphOf(layout.chars[i]);
            // Invisible characters still take up their advance but end the current glyph run.
            if (!first.visible) {
                x += layout.advances[i++];
                continue;
            }
            QList<quint32> indexes;
            QList<QPointF> positions;
            while (i < layout.chars.size()) {
                FontEngine::Glyph g = font.GlyphOf(layout.chars[i]);
                // A QGlyphRun holds a single raw font, so a change of face starts a new run. The
                // first glyph always passes this test, so the outer loop moves on.
                if (!g.visible || g.face != first.face)
                    break;
                indexes.append(g.index);
                // Positions are divided by the stretch because the painter is scaled by it later:
                // x 30 at stretch 1.5 is stored as 20 and lands at 30 again.
                positions.append(QPointF(x / stretch, baseline));
                x += layout.advances[i++];
            }
            QGlyphRun run;
            run.setRawFont(font.Face(first.face));
            run.setGlyphIndexes(indexes);
            run.setPositions(positions);
            if (stretch != 1.0) {
                p->save();
                p->scale(stretch, 1.0);
                p->drawGlyphRun(QPointF(0, 0), run);
                p->restore();
            } else {
                p->drawGlyphRun(QPointF(0, 0), run);
            }
        }
        int thickness = font.LineThickness();
        if (font.Underline())
            FillLine(*p, x0, x0 + width, baseline + font.UnderlineOffset(), thickness, fg);
        if (font.StrikeOut())
            FillLine(*p, x0, x0 + width, baseline - font.StrikeOutOffset(), thickness, fg);
    }
    if (how.underlined) {
        // Sums the advances before the character: with 7, 9 and 5, index 2 is underlined from x0 +
        // 16 to x0 + 21. Indexes past the layout are skipped.
        for (size_t index : *how.underlined) {
            if (index >= layout.chars.size())
                continue;
            int start = x0;
            for (size_t k = 0; k < index; ++k)
                start += layout.advances[k];
            FillLine(*p, start, start + layout.advances[index], baseline + font.UnderlineOffset(), 1, fg);
        }
    }
}

} // namespace platform::gdi
