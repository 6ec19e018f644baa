#pragma once
// A logical font made real (internal; uses Qt): the Qt font and raw fonts it draws with, its
// TEXTMETRIC, and whole-pixel advances per character, so measuring and drawing agree exactly.

#include <QFont>
#include <QRawFont>
#include <array>
#include <bitset>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "platform/win/gdi/Font.h"
#include "platform/win/gdi/SymbolFonts.h"

namespace platform::gdi {

// The installed family a face name is drawn with.
QString MapFaceName(std::u16string_view face, BYTE pitchAndFamily);

class FontEngine {
public:
    explicit FontEngine(const LOGFONTW& lf);
    // The engine of a logical font, made once per thread and shared by the font objects that ask
    // for the same font: making one loads Qt's fonts and measures them, far more than drawing.
    static std::shared_ptr<FontEngine> Shared(const LOGFONTW& lf);

    struct Glyph {
        quint32 index = 0;
        int advance = 0;
        uint8_t face = 0;     // 0 the font itself, 1 the fallback for characters it lacks
        bool visible = false; // control characters take no room and draw nothing
    };

    const QFont& QtFont() const { return m_qt->font; }
    const TEXTMETRICW& Metrics() const { return m_tm; }
    const QRawFont& Face(int i) const { return m_qt->faces[i ? 1 : 0]; }
    // Inline for a character already in the tables: text is measured one character at a time.
    Glyph GlyphOf(char32_t ch) {
        const QtFonts::Entry& e = m_qt->EntryOf(ch);
        return m_stretch == 1.0 ? e.glyph : Stretched(e);
    }
    int Advance(char32_t ch) { return GlyphOf(ch).advance; }

    int Escapement() const { return m_escapement; }
    double Stretch() const { return m_stretch; }
    bool Underline() const { return m_underline; }
    bool StrikeOut() const { return m_strikeOut; }
    bool Antialias() const { return m_qt->antialias; }
    // Below the baseline (underline), above it (strike-out), and the thickness of both.
    int UnderlineOffset() const { return m_underlineOffset; }
    int StrikeOutOffset() const { return m_strikeOutOffset; }
    int LineThickness() const { return m_lineThickness; }
    int EmHeight() const { return m_qt->em; }

private:
    // The Qt fonts of an engine, what Qt measures of them and their glyphs, the costly part of
    // an engine: shared per thread by the engines that differ only in what Qt does not draw
    // (underline, strike-out, escapement, width, character set), and never changed once made
    // but for the glyph tables, which it fills the same whoever asks.
    struct QtFonts {
        QFont font;
        QRawFont faces[2];
        SymbolFont symbol = SymbolFont::None;
        bool antialias = true;
        bool fixedPitch = false;
        int em = 0;
        int ascent = 0;
        int descent = 0;
        int leading = 0;
        int averageCharWidth = 1;
        int maxWidth = 1;
        int lineWidth = 1;
        int underlinePos = 1;
        int strikeOutPos = 1;
        // A glyph with its advance unrounded, which an engine stretches to its width.
        struct Entry {
            Glyph glyph;
            double advance = 0.0;
        };
        // The basic plane in tables of 256 characters, made as a block is first drawn (Latin-1
        // and Cyrillic, most of what is drawn, are a table each); the characters beyond it by
        // a map.
        static constexpr char32_t kPageGlyphs = 256;
        static constexpr char32_t kPlaneGlyphs = 0x10000;
        struct Page {
            std::array<Entry, kPageGlyphs> entries{};
            std::bitset<kPageGlyphs> known;
        };
        std::array<std::unique_ptr<Page>, kPlaneGlyphs / kPageGlyphs> pages;
        std::unordered_map<char32_t, Entry> beyond;

        const Entry& EntryOf(char32_t ch) {
            if (ch < kPlaneGlyphs) {
                const Page* page = pages[ch / kPageGlyphs].get();
                if (page != nullptr && page->known[ch % kPageGlyphs])
                    return page->entries[ch % kPageGlyphs];
            }
            return Load(ch);
        }
        // A character EntryOf did not find in its page (or beyond the basic plane): asks Qt for
        // its glyph and keeps it.
        const Entry& Load(char32_t ch);
    };
    Glyph Stretched(const QtFonts::Entry& e) const;

    std::shared_ptr<QtFonts> m_qt;
    TEXTMETRICW m_tm{};
    int m_escapement = 0;
    double m_stretch = 1.0;
    bool m_underline = false;
    bool m_strikeOut = false;
    int m_underlineOffset = 1;
    int m_strikeOutOffset = 3;
    int m_lineThickness = 1;
};

// Reads one character (a surrogate pair as one) and moves past it.
inline char32_t NextChar(std::u16string_view text, size_t& i) {
    const char16_t c = text[i++];
    if (c >= 0xD800 && c < 0xDC00 && i < text.size() && text[i] >= 0xDC00 && text[i] < 0xE000) {
        const char32_t low = text[i++];
        return 0x10000 + ((char32_t(c) - 0xD800) << 10) + (low - 0xDC00);
    }
    return c;
}

} // namespace platform::gdi
