/*
 * Translates character codes meant for four symbol fonts into Unicode characters. SymbolFontOf
 * turns a face name into an enum value, and MapSymbol takes that value with each character. The
 * character is first reduced to a byte code by SymbolCode, then looked up in the table of that
 * font. A character that yields no byte comes back unchanged, and a byte without an entry falls
 * back to a plain character. The tables are constant and nothing is kept between calls.
 */
#include "platform/win/gdi/SymbolFonts.h"

#include <string>

#include "platform/base/string/CodePage.h"

namespace platform::gdi {

namespace {

// One mapping from a font's byte code to the character drawn instead. The code is a single byte,
// so SymbolCode must deliver 0 to 255 for an entry to match.
struct Entry {
    unsigned char code;
    char32_t ch;
};

// The glyphs of the window-control font.
constexpr Entry kMarlett[] = {
    {'0', U'\u2581'}, {'1', U'\u25A1'}, {'2', U'\u2750'}, {'3', U'\u25C0'}, {'4', U'\u25B6'},
    {'5', U'\u25B2'}, {'6', U'\u25BC'}, {'7', U'\u25C2'}, {'8', U'\u25B8'}, {'9', U'\u25BE'},
    {'a', U'\u2713'}, {'b', U'\u2713'}, {'h', U'\u25CF'}, {'i', U'\u2022'}, {'n', U'\u25CF'},
    {'r', U'\u2715'}, {'s', U'?'},      {'t', U'\u25B4'}, {'u', U'\u25BE'}, {'y', U'\u2022'},
};

// Codes may share a character: 0x30 and 0x31 both give U+25A4. Gaps are allowed, since a code
// without an entry takes the fallback MapSymbol passes to Find.
constexpr Entry kWingdings[] = {
    {0x21, U'\u270F'}, {0x22, U'\u2702'}, {0x23, U'\u2701'}, {0x28, U'\u260E'}, {0x29, U'\u2706'},
    {0x2A, U'\u2709'}, {0x30, U'\u25A4'}, {0x31, U'\u25A4'}, {0x32, U'\u25AD'}, {0x37, U'\u2328'},
    {0x3E, U'\u2707'}, {0x3F, U'\u270D'}, {0x41, U'\u270C'}, {0x45, U'\u261C'}, {0x46, U'\u261E'},
    {0x47, U'\u261D'}, {0x48, U'\u261F'}, {0x4A, U'\u263A'}, {0x4C, U'\u2639'}, {0x4E, U'\u2620'},
    {0x4F, U'\u2690'}, {0x51, U'\u2708'}, {0x52, U'\u263C'}, {0x54, U'\u2744'}, {0x56, U'\u271E'},
    {0x58, U'\u2720'}, {0x59, U'\u2721'}, {0x5A, U'\u262A'}, {0x5B, U'\u262F'}, {0x5D, U'\u2638'},
    {0x6C, U'\u25CF'}, {0x6D, U'\u274D'}, {0x6E, U'\u25A0'}, {0x6F, U'\u25A1'}, {0x70, U'\u25FB'},
    {0x71, U'\u2751'}, {0x72, U'\u2752'}, {0x74, U'\u29EB'}, {0x75, U'\u25C6'}, {0x76, U'\u2756'},
    {0x78, U'\u2327'}, {0x7A, U'\u2318'}, {0x7B, U'\u2740'}, {0x7C, U'\u273F'}, {0x7D, U'\u275D'},
    {0x7E, U'\u275E'}, {0x9F, U'\u2022'}, {0xA1, U'\u25CB'}, {0xA4, U'\u25C9'}, {0xA7, U'\u25AA'},
    {0xA8, U'\u25FB'}, {0xAB, U'\u2605'}, {0xD5, U'\u232B'}, {0xD6, U'\u2326'}, {0xDF, U'\u2190'},
    {0xE0, U'\u2192'}, {0xE1, U'\u2191'}, {0xE2, U'\u2193'}, {0xE7, U'\u21E6'}, {0xE8, U'\u21E8'},
    {0xE9, U'\u21E7'}, {0xEA, U'\u21E9'}, {0xFB, U'\u2717'}, {0xFC, U'\u2714'}, {0xFD, U'\u2612'},
    {0xFE, U'\u2611'},
};

// The digits '3' to '8' agree with kMarlett, but the letters do not: 'n' is U+25A0 here and U+25CF
// there. The tables therefore cannot be merged.
constexpr Entry kWebdings[] = {
    {'3', U'\u25C0'}, {'4', U'\u25B6'}, {'5', U'\u25B2'}, {'6', U'\u25BC'}, {'7', U'\u25C2'},
    {'8', U'\u25B8'}, {'a', U'\u2713'}, {'c', U'\u25A1'}, {'g', U'\u25A0'}, {'i', U'\u2139'},
    {'n', U'\u25A0'}, {'r', U'\u2715'}, {'s', U'?'},      {'x', U'\u2716'}, {'=', U'\u25AC'},
};

// Adobe's symbol encoding: Greek letters and mathematical signs.
constexpr Entry kSymbol[] = {
    {0x22, U'\u2200'}, {0x24, U'\u2203'}, {0x27, U'\u220B'}, {0x2A, U'\u2217'}, {0x2D, U'\u2212'},
    {0x40, U'\u2245'}, {0x41, U'\u0391'}, {0x42, U'\u0392'}, {0x43, U'\u03A7'}, {0x44, U'\u0394'},
    {0x45, U'\u0395'}, {0x46, U'\u03A6'}, {0x47, U'\u0393'}, {0x48, U'\u0397'}, {0x49, U'\u0399'},
    {0x4A, U'\u03D1'}, {0x4B, U'\u039A'}, {0x4C, U'\u039B'}, {0x4D, U'\u039C'}, {0x4E, U'\u039D'},
    {0x4F, U'\u039F'}, {0x50, U'\u03A0'}, {0x51, U'\u0398'}, {0x52, U'\u03A1'}, {0x53, U'\u03A3'},
    {0x54, U'\u03A4'}, {0x55, U'\u03A5'}, {0x56, U'\u03C2'}, {0x57, U'\u03A9'}, {0x58, U'\u039E'},
    {0x59, U'\u03A8'}, {0x5A, U'\u0396'}, {0x5C, U'\u2234'}, {0x5E, U'\u22A5'}, {0x61, U'\u03B1'},
    {0x62, U'\u03B2'}, {0x63, U'\u03C7'}, {0x64, U'\u03B4'}, {0x65, U'\u03B5'}, {0x66, U'\u03C6'},
    {0x67, U'\u03B3'}, {0x68, U'\u03B7'}, {0x69, U'\u03B9'}, {0x6A, U'\u03D5'}, {0x6B, U'\u03BA'},
    {0x6C, U'\u03BB'}, {0x6D, U'\u03BC'}, {0x6E, U'\u03BD'}, {0x6F, U'\u03BF'}, {0x70, U'\u03C0'},
    {0x71, U'\u03B8'}, {0x72, U'\u03C1'}, {0x73, U'\u03C3'}, {0x74, U'\u03C4'}, {0x75, U'\u03C5'},
    {0x76, U'\u03D6'}, {0x77, U'\u03C9'}, {0x78, U'\u03BE'}, {0x79, U'\u03C8'}, {0x7A, U'\u03B6'},
    {0x7E, U'\u223C'}, {0xA1, U'\u03D2'}, {0xA2, U'\u2032'}, {0xA3, U'\u2264'}, {0xA4, U'\u2044'},
    {0xA5, U'\u221E'}, {0xA6, U'\u0192'}, {0xA7, U'\u2663'}, {0xA8, U'\u2666'}, {0xA9, U'\u2665'},
    {0xAA, U'\u2660'}, {0xAB, U'\u2194'}, {0xAC, U'\u2190'}, {0xAD, U'\u2191'}, {0xAE, U'\u2192'},
    {0xAF, U'\u2193'}, {0xB0, U'\u00B0'}, {0xB1, U'\u00B1'}, {0xB2, U'\u2033'}, {0xB3, U'\u2265'},
    {0xB4, U'\u00D7'}, {0xB5, U'\u221D'}, {0xB6, U'\u2202'}, {0xB7, U'\u2022'}, {0xB8, U'\u00F7'},
    {0xB9, U'\u2260'}, {0xBA, U'\u2261'}, {0xBB, U'\u2248'}, {0xBC, U'\u2026'}, {0xC0, U'\u2135'},
    {0xC1, U'\u2111'}, {0xC2, U'\u211C'}, {0xC3, U'\u2118'}, {0xC4, U'\u2297'}, {0xC5, U'\u2295'},
    {0xC6, U'\u2205'}, {0xC7, U'\u2229'}, {0xC8, U'\u222A'}, {0xC9, U'\u2283'}, {0xCA, U'\u2287'},
    {0xCB, U'\u2284'}, {0xCC, U'\u2282'}, {0xCD, U'\u2286'}, {0xCE, U'\u2208'}, {0xCF, U'\u2209'},
    {0xD0, U'\u2220'}, {0xD1, U'\u2207'}, {0xD2, U'\u00AE'}, {0xD3, U'\u00A9'}, {0xD4, U'\u2122'},
    {0xD5, U'\u220F'}, {0xD6, U'\u221A'}, {0xD7, U'\u22C5'}, {0xD8, U'\u00AC'}, {0xD9, U'\u2227'},
    {0xDA, U'\u2228'}, {0xDB, U'\u21D4'}, {0xDC, U'\u21D0'}, {0xDD, U'\u21D1'}, {0xDE, U'\u21D2'},
    {0xDF, U'\u21D3'}, {0xE0, U'\u25CA'}, {0xE5, U'\u2211'}, {0xF2, U'\u222B'},
};

// Folds only the ASCII letters A to Z, which is enough for the four ASCII names compared here and
// keeps the result independent of the locale. Other characters must match exactly.
bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        if (x >= u'A' && x <= u'Z')
            x = char16_t(x - u'A' + u'a');
        if (y >= u'A' && y <= u'Z')
            y = char16_t(y - u'A' + u'a');
        if (x != y)
            return false;
    }
    return true;
}

// Scans the table from the start, so entries need no order, and the first of two entries with the
// same code would win. The array reference lets N follow from the table, so adding an entry needs
// no count to be updated.
template <size_t N> char32_t Find(const Entry (&table)[N], unsigned code, char32_t fallback) {
    for (const Entry& e : table)
        if (e.code == code)
            return e.ch;
    return fallback;
}

// The byte a character stands for in a symbol font, -1 when it stands for none.
int SymbolCode(char32_t ch) {
    // The private-use form carries the byte in its low eight bits: U+F04A gives 0x4A. This test
    // has to come before the code page conversion, which is meant for ordinary characters.
    if (ch >= 0xF020 && ch <= 0xF0FF)
        return int(ch - 0xF000);
    // Values up to 0xFF are taken as the byte itself, without asking the code page.
    if (ch <= 0xFF)
        return int(ch);
    // Beyond U+FFFF a character does not fit the single char16_t built below; the cast would cut
    // it down to a different character.
    if (ch > 0xFFFF)
        return -1;
    // Undoes a conversion from 8-bit text. With Windows-1252 as the ANSI code page, for example,
    // byte 0x95 had become U+2022, and encoding that character gives 0x95 again.
    std::u16string one(1, char16_t(ch));
    bool usedDefault = false;
    std::string bytes = EncodeCodePage(CP_ACP, one, '?', &usedDefault);
    // usedDefault tells a failed conversion from a real result, as the substitute '?' is itself a
    // valid byte. In a multi-byte code page a character may also encode to two bytes, which is no
    // symbol code.
    if (usedDefault || bytes.size() != 1)
        return -1;
    // Without the cast to unsigned, a byte above 0x7F could come out negative where char is
    // signed, and MapSymbol would read it as no code.
    return static_cast<unsigned char>(bytes[0]);
}

} // namespace

// The whole name has to match: "WINGDINGS" is recognised, while "Wingdings 2" gives None and its
// text is left unmapped.
SymbolFont SymbolFontOf(std::u16string_view face) {
    if (EqualsNoCase(face, u"Marlett"))
        return SymbolFont::Marlett;
    if (EqualsNoCase(face, u"Wingdings"))
        return SymbolFont::Wingdings;
    if (EqualsNoCase(face, u"Webdings"))
        return SymbolFont::Webdings;
    if (EqualsNoCase(face, u"Symbol"))
        return SymbolFont::Symbol;
    return SymbolFont::None;
}

char32_t MapSymbol(SymbolFont font, char32_t ch) {
    if (font == SymbolFont::None)
        return ch;
    int code = SymbolCode(ch);
    if (code < 0)
        return ch;
    // The fallback for codes without an entry. It drops the private-use prefix, so U+F041 with
    // Marlett, which has no entry for 0x41, becomes a plain 'A'. Codes below 0x20 keep the
    // character as it came. By contrast, U+F04A with Wingdings finds 0x4A and gives U+263A.
    char32_t plain = code < 0x20 ? ch : char32_t(code);
    switch (font) {
    case SymbolFont::Marlett:
        return Find(kMarlett, unsigned(code), plain);
    case SymbolFont::Wingdings:
        return Find(kWingdings, unsigned(code), plain);
    case SymbolFont::Webdings:
        return Find(kWebdings, unsigned(code), plain);
    case SymbolFont::Symbol:
        return Find(kSymbol, unsigned(code), plain);
    case SymbolFont::None:
        break;
    }
    return ch;
}

} // namespace platform::gdi
