#pragma once
// The small HTML subset of tips, read, laid out and drawn with the layer's GDI text functions:
// <b>, <u>, <font color=name|#RRGGBB>, <center>, <br>, <hr color=... size=...>, the entities
// &lt; &gt; &amp; &quot; &nbsp; and line feeds as line breaks. Other tags are skipped.

#include <string>
#include <string_view>
#include <vector>

#include "platform/win/WinApi.h"

namespace tipmarkup {

struct Style {
    bool bBold = false;
    bool bUnderline = false;
    COLORREF color = 0;
    bool operator==(const Style&) const = default;
};

enum class Kind { Text, Break, Rule, CenterOn, CenterOff };

struct Token {
    Kind kind = Kind::Text;
    std::u16string text; // Text
    Style style;         // Text; a rule's colour
    int nRuleSize = 1;   // Rule: its thickness in pixels
};

// The tokens of the text; colours that are not given are textColor.
std::vector<Token> Parse(std::u16string_view html, COLORREF textColor);
// A colour name of the subset or "#RRGGBB"; false for anything else.
bool ParseColor(std::u16string_view text, COLORREF& color);

struct Piece {
    int x = 0;
    int nWidth = 0;
    int nAscent = 0;
    std::u16string text;
    Style style;
};

struct Line {
    int y = 0;
    int nHeight = 0;
    int nAscent = 0;
    int nWidth = 0;
    bool bCentred = false;
    bool bRule = false;
    Style ruleStyle;
    int nRuleSize = 0;
    std::vector<Piece> pieces;
};

struct Layout {
    SIZE size{};
    std::vector<Line> lines;
};

// The four faces of a base font (bold and underline on and off), made for one measuring or drawing.
class Fonts {
public:
    explicit Fonts(const LOGFONT& base);
    ~Fonts();
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;
    HFONT Get(const Style& style) const;

private:
    HFONT m_fonts[4] = {};
};

// Lays the tokens out in lines no wider than nMaxWidth (0: no limit); words wrap at blanks, a word
// longer than the width is cut between characters.
Layout Measure(HDC hDC, const std::vector<Token>& tokens, int nMaxWidth, const Fonts& fonts);
// Draws a layout with its top-left corner at the point; the background is left as it is.
void Draw(HDC hDC, const Layout& layout, POINT origin, const Fonts& fonts);

} // namespace tipmarkup
