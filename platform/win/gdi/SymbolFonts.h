#pragma once
// The symbol fonts programs use for glyphs (Marlett arrows, Wingdings boxes and marks, ...) have no
// counterpart here: their character codes are mapped to Unicode symbols that DejaVu Sans draws.

#include <string_view>

#include "platform/base/Types.h"

namespace platform::gdi {

enum class SymbolFont { None, Marlett, Wingdings, Webdings, Symbol };

// The symbol font a face name stands for (case-insensitive), None for any other face.
SymbolFont SymbolFontOf(std::u16string_view face);
// The Unicode character drawn for a character sent to a symbol font. Codes arrive as the byte
// value, as the private-use form U+F0xx, or (text converted from 8-bit strings) as the ANSI code
// page's character for the byte; an unmapped code draws as itself.
char32_t MapSymbol(SymbolFont font, char32_t ch);

} // namespace platform::gdi
