#pragma once
// The text machinery shared by TextOut, ExtTextOut and DrawText (internal): laying out a string in
// whole-pixel advances and painting it with GDI's reference points, background and decorations.

#include <QRect>
#include <string_view>
#include <vector>

#include "platform/win/gdi/DeviceContext.h"

namespace platform::gdi {

struct TextLayout {
    std::vector<char32_t> chars;
    std::vector<int> advances;
    std::vector<size_t> units; // where each character starts in the UTF-16 text
    int width = 0;
};

// Advances from the font, or from dx (one entry per UTF-16 unit), plus the DC's character extra
// and, with justify, its justification (spent when commit is set, as drawing does).
TextLayout LayoutText(DeviceContext& dc, std::u16string_view text, const INT* dx, bool justify, bool commit);
// The width LayoutText gives with the font's advances and justification, without the layout:
// measuring is most of what a text's callers ask, and it then needs no memory.
int TextWidth(DeviceContext& dc, std::u16string_view text);
// The same width, with the width up to the end of each UTF-16 unit's character in dx (when
// given, one entry per unit) and the count of units that end within maxExtent in fit.
int TextFronts(DeviceContext& dc, std::u16string_view text, int maxExtent, INT* dx, int* fit);

struct TextDraw {
    UINT align = 0;   // TA_* reference point
    UINT options = 0; // ETO_OPAQUE, ETO_CLIPPED
    const QRect* rect = nullptr;
    // Characters (indexes into the layout) underlined as mnemonics; with prefixOnly nothing else is drawn.
    const std::vector<size_t>* underlined = nullptr;
    bool prefixOnly = false;
};

// Paints at the reference point (logical units); returns the layout's width.
void PaintText(DeviceContext& dc, QPoint ref, const TextLayout& layout, const TextDraw& how);

} // namespace platform::gdi
