/*
 * Turns a tip's marked-up text into tokens, breaks the tokens into measured lines and paints those
 * lines on a device context. Parse runs Parser, which tracks the open bold, underline and colour
 * state and stamps it on the tokens it emits. Measure feeds the tokens in order to LineBuilder,
 * which gathers pieces into words, words into lines and lines into a Layout with positions
 * relative to its corner. Draw paints from that Layout without measuring again, so it needs fonts
 * made from the same base font as the measuring did.
 */
#include "pelmarlib/html/TipMarkup.h"

#include <algorithm>

namespace tipmarkup {
namespace {

char16_t Lower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

std::u16string LowerCopy(std::u16string_view s) {
    std::u16string out(s);
    std::transform(out.begin(), out.end(), out.begin(), Lower);
    return out;
}

// Line feeds and the no-break space 0xA0 do not count, so words joined by the nbsp entity stay
// together when LineBuilder wraps.
bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

struct NamedColor {
    const char16_t* pszName;
    COLORREF color;
};

const NamedColor kColors[] = {
    {u"black", RGB(0, 0, 0)},        {u"white", RGB(255, 255, 255)}, {u"red", RGB(255, 0, 0)},
    {u"green", RGB(0, 128, 0)},      {u"blue", RGB(0, 0, 255)},      {u"yellow", RGB(255, 255, 0)},
    {u"navy", RGB(0, 0, 128)},       {u"darkblue", RGB(0, 0, 139)},  {u"darkred", RGB(139, 0, 0)},
    {u"darkgreen", RGB(0, 100, 0)},  {u"gray", RGB(128, 128, 128)},  {u"grey", RGB(128, 128, 128)},
    {u"silver", RGB(192, 192, 192)}, {u"maroon", RGB(128, 0, 0)},    {u"purple", RGB(128, 0, 128)},
    {u"fuchsia", RGB(255, 0, 255)},  {u"magenta", RGB(255, 0, 255)}, {u"lime", RGB(0, 255, 0)},
    {u"olive", RGB(128, 128, 0)},    {u"teal", RGB(0, 128, 128)},    {u"aqua", RGB(0, 255, 255)},
    {u"cyan", RGB(0, 255, 255)},     {u"orange", RGB(255, 165, 0)},  {u"brown", RGB(165, 42, 42)},
};

int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') {
        return c - u'0';
    }
    c = Lower(c);
    return c >= u'a' && c <= u'f' ? c - u'a' + 10 : -1;
}

// name=value pairs of a tag, names lower-cased; values quoted or bare.
std::vector<std::pair<std::u16string, std::u16string>> Attributes(std::u16string_view s) {
    std::vector<std::pair<std::u16string, std::u16string>> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (IsBlank(s[i]) || s[i] == u'\n' || s[i] == u'\r' || s[i] == u'/')) {
            ++i;
        }
        const size_t nameStart = i;
        while (i < s.size() && s[i] != u'=' && !IsBlank(s[i])) {
            ++i;
        }
        std::u16string name = LowerCopy(s.substr(nameStart, i - nameStart));
        while (i < s.size() && IsBlank(s[i])) {
            ++i;
        }
        std::u16string value;
        if (i < s.size() && s[i] == u'=') {
            ++i;
            while (i < s.size() && IsBlank(s[i])) {
                ++i;
            }
            if (i < s.size() && (s[i] == u'"' || s[i] == u'\'')) {
                const char16_t quote = s[i++];
                const size_t end = s.find(quote, i);
                // Without a closing quote the value runs to the end of the tag; i then becomes
                // size + 1, which still ends the outer loop.
                const size_t stop = end == std::u16string_view::npos ? s.size() : end;
                value = std::u16string(s.substr(i, stop - i));
                i = stop + 1;
            } else {
                const size_t start = i;
                while (i < s.size() && !IsBlank(s[i])) {
                    ++i;
                }
                value = std::u16string(s.substr(start, i - start));
            }
        }
        if (!name.empty()) {
            out.emplace_back(std::move(name), std::move(value));
        }
    }
    return out;
}

// The first attribute of that name wins. A missing one gives an empty string, which ParseColor
// rejects and the size loop in Tag reads as 0.
std::u16string AttributeOf(std::u16string_view tagBody, std::u16string_view name) {
    for (const auto& [n, v] : Attributes(tagBody)) {
        if (n == name) {
            return v;
        }
    }
    return {};
}

// The character of an entity at s[i] == '&' and its length; 0 when it is not one of the subset.
char16_t Entity(std::u16string_view s, size_t i, size_t& length) {
    static const struct {
        const char16_t* name;
        char16_t c;
    } kEntities[] = {
        {u"&lt;", u'<'}, {u"&gt;", u'>'}, {u"&amp;", u'&'}, {u"&quot;", u'"'}, {u"&nbsp;", 0xA0}};
    for (const auto& e : kEntities) {
        const std::u16string_view name(e.name);
        if (s.size() - i >= name.size() && LowerCopy(s.substr(i, name.size())) == name) {
            length = name.size();
            return e.c;
        }
    }
    return 0;
}

// Holds the state of one pass over a text. Plain characters gather in m_text without a style, so
// Flush has to run before the bold, underline or colour state changes; otherwise the waiting text
// would take the new style. One object serves one Run, which moves the tokens out.
class Parser {
public:
    explicit Parser(COLORREF textColor) { m_colors.push_back(textColor); }

    std::vector<Token> Run(std::u16string_view s) {
        for (size_t i = 0; i < s.size();) {
            const char16_t c = s[i];
            if (c == u'<') {
                // The first > closes the tag, even inside a quoted value. With no > left, the <
                // falls through and is kept as ordinary text.
                const size_t end = s.find(u'>', i + 1);
                if (end != std::u16string_view::npos) {
                    Tag(s.substr(i + 1, end - i - 1));
                    i = end + 1;
                    continue;
                }
            } else if (c == u'&') {
                size_t length = 0;
                if (const char16_t e = Entity(s, i, length)) {
                    m_text.push_back(e);
                    i += length;
                    continue;
                }
            } else if (c == u'\r') {
                ++i;
                continue;
            } else if (c == u'\n') {
                Push(Kind::Break);
                ++i;
                continue;
            }
            m_text.push_back(c);
            ++i;
        }
        Flush();
        return std::move(m_tokens);
    }

private:
    Style Current() const {
        Style st;
        st.bBold = m_nBold > 0;
        st.bUnderline = m_nUnderline > 0;
        st.color = m_colors.back();
        return st;
    }

    void Flush() {
        if (!m_text.empty()) {
            Token t;
            t.text = std::move(m_text);
            t.style = Current();
            m_tokens.push_back(std::move(t));
            m_text.clear();
        }
    }

    void Push(Kind kind) {
        Flush();
        Token t;
        t.kind = kind;
        t.style = Current();
        m_tokens.push_back(std::move(t));
    }

    void Tag(std::u16string_view body) {
        const bool bClosing = !body.empty() && body[0] == u'/';
        if (bClosing) {
            body.remove_prefix(1);
        }
        size_t n = 0;
        while (n < body.size() && !IsBlank(body[n]) && body[n] != u'/' && body[n] != u'\n') {
            ++n;
        }
        const std::u16string name = LowerCopy(body.substr(0, n));
        const std::u16string_view rest = body.substr(n);
        if (name == u"b" || name == u"u") {
            Flush();
            // Bold and underline are nesting depths: after two opening tags, one closing tag
            // leaves 1 and the text stays bold. A surplus closing tag stops at 0, so it cannot
            // cancel a later opening one.
            int& depth = name == u"b" ? m_nBold : m_nUnderline;
            depth = bClosing ? std::max(0, depth - 1) : depth + 1;
        } else if (name == u"font") {
            Flush();
            if (bClosing) {
                if (m_colors.size() > 1) {
                    m_colors.pop_back();
                }
            } else {
                // Starts from the colour in force, because ParseColor leaves its argument alone on
                // failure. An entry is pushed even without a usable colour, so the matching
                // closing tag removes this entry and not an outer one.
                COLORREF color = m_colors.back();
                ParseColor(AttributeOf(rest, u"color"), color);
                m_colors.push_back(color);
            }
        } else if (name == u"center") {
            Push(bClosing ? Kind::CenterOff : Kind::CenterOn);
        } else if (name == u"br" && !bClosing) {
            Push(Kind::Break);
        } else if (name == u"hr" && !bClosing) {
            Flush();
            Token t;
            t.kind = Kind::Rule;
            t.style = Current();
            ParseColor(AttributeOf(rest, u"color"), t.style.color);
            const std::u16string size = AttributeOf(rest, u"size");
            int nSize = 0;
            for (char16_t d : size) {
                // Stops at the first non-digit and once the value exceeds 100, which keeps long
                // digit strings from overflowing. 12px gives 12, 9999 stops at 999 and is clamped
                // to 100, and a missing size gives 0 and becomes 1.
                if (d < u'0' || d > u'9' || nSize > 100) {
                    break;
                }
                nSize = nSize * 10 + (d - u'0');
            }
            t.nRuleSize = std::clamp(nSize, 1, 100);
            m_tokens.push_back(std::move(t));
        }
    }

    std::vector<Token> m_tokens;
    std::u16string m_text;
    int m_nBold = 0;
    int m_nUnderline = 0;
    std::vector<COLORREF> m_colors;
};

// Pixels above and below a rule. LineBuilder::Rule adds it twice to the line height (size 3 gives
// 7) and Draw moves the bar down by it once, so both must use the same value.
constexpr int kRuleMargin = 2;

// Builds lines from a stream of tokens. Measured pieces wait in m_word until a blank, a break or
// the end completes the word, and blanks wait in m_space until it is known whether a word follows
// on the same line. Finish has to come last, since it moves the lines out.
class LineBuilder {
public:
    LineBuilder(HDC hDC, int nMaxWidth, const Fonts& fonts) : m_hDC(hDC), m_nMax(nMaxWidth), m_fonts(fonts) {
        TEXTMETRIC tm{};
        Select(Style{});
        GetTextMetrics(m_hDC, &tm);
        m_nBaseHeight = tm.tmHeight;
        m_nBaseAscent = tm.tmAscent;
    }

    void Text(const Token& t) {
        size_t i = 0;
        while (i < t.text.size()) {
            const bool bBlank = IsBlank(t.text[i]);
            size_t j = i;
            // A run that reaches the end of the token does not finish the word, so a word whose
            // first half is bold becomes two pieces that wrap together.
            while (j < t.text.size() && IsBlank(t.text[j]) == bBlank) {
                ++j;
            }
            const std::u16string part = t.text.substr(i, j - i);
            if (bBlank) {
                FlushWord();
                m_space.push_back(MakePiece(std::u16string(part.size(), u' '), t.style));
            } else {
                m_word.push_back(MakePiece(part, t.style));
            }
            i = j;
        }
    }

    void Break() {
        FlushWord();
        m_space.clear();
        // One break after a rule is swallowed, the next one counts: a rule followed by two line
        // feeds gives one empty line.
        if (m_line.pieces.empty() && m_bAfterRule) {
            m_bAfterRule = false; // the break that closes a rule's line
            return;
        }
        EndLine();
    }

    void Rule(const Token& t) {
        FlushWord();
        m_space.clear();
        if (!m_line.pieces.empty()) {
            EndLine();
        }
        Line rule;
        rule.bRule = true;
        rule.ruleStyle = t.style;
        rule.nRuleSize = t.nRuleSize;
        rule.nHeight = t.nRuleSize + 2 * kRuleMargin;
        m_lines.push_back(std::move(rule));
        m_bAfterRule = true;
    }

    void Centre(bool bOn) {
        FlushWord();
        m_space.clear();
        // The open line is ended before the depth changes, because EndLine reads m_nCentre to
        // decide whether that line is centred.
        if (!m_line.pieces.empty()) {
            EndLine();
        }
        m_nCentre = bOn ? m_nCentre + 1 : std::max(0, m_nCentre - 1);
    }

    Layout Finish() {
        FlushWord();
        if (!m_line.pieces.empty()) {
            EndLine();
        }
        // Trailing empty lines would only add height. A rule has no pieces either, hence the
        // separate test that keeps it.
        while (!m_lines.empty() && !m_lines.back().bRule && m_lines.back().pieces.empty()) {
            m_lines.pop_back();
        }
        Layout out;
        int y = 0;
        for (const Line& l : m_lines) {
            out.size.cx = std::max<LONG>(out.size.cx, l.nWidth);
        }
        for (Line& l : m_lines) {
            l.y = y;
            y += l.nHeight;
            if (l.bCentred && l.nWidth < out.size.cx) {
                const int shift = (out.size.cx - l.nWidth) / 2;
                for (Piece& p : l.pieces) {
                    p.x += shift;
                }
            }
        }
        if (out.size.cx == 0 && !m_lines.empty()) {
            out.size.cx = 1; // rules alone still show
        }
        out.size.cy = y;
        out.lines = std::move(m_lines);
        return out;
    }

private:
    void Select(const Style& st) { SelectObject(m_hDC, m_fonts.Get(st)); }

    Piece MakePiece(std::u16string text, const Style& st) {
        Piece p;
        Select(st);
        SIZE sz{};
        GetTextExtentPoint32(m_hDC, text.c_str(), static_cast<int>(text.size()), &sz);
        TEXTMETRIC tm{};
        GetTextMetrics(m_hDC, &tm);
        p.nWidth = sz.cx;
        p.nAscent = tm.tmAscent;
        p.text = std::move(text);
        p.style = st;
        return p;
    }

    int Width(const std::vector<Piece>& pieces) const {
        int w = 0;
        for (const Piece& p : pieces) {
            w += p.nWidth;
        }
        return w;
    }

    void Append(Piece p) {
        p.x = m_line.nWidth;
        m_line.nWidth += p.nWidth;
        m_line.nAscent = std::max(m_line.nAscent, p.nAscent);
        m_line.pieces.push_back(std::move(p));
        m_bAfterRule = false;
    }

    void FlushWord() {
        if (m_word.empty()) {
            return;
        }
        const int wordWidth = Width(m_word);
        const int spaceWidth = m_line.pieces.empty() ? 0 : Width(m_space);
        // With a limit of 100, a line of 70, a space of 4 and a word of 30 make 104, so the word
        // starts a new line and the waiting blanks are dropped.
        if (m_nMax > 0 && !m_line.pieces.empty() && m_line.nWidth + spaceWidth + wordWidth > m_nMax) {
            EndLine();
        } else if (!m_line.pieces.empty()) {
            for (Piece& s : m_space) {
                Append(std::move(s));
            }
        }
        m_space.clear();
        // A word this wide cannot have fitted behind other text, so the line is empty when CutWord
        // begins.
        if (m_nMax > 0 && wordWidth > m_nMax) {
            CutWord();
        } else {
            for (Piece& p : m_word) {
                Append(std::move(p));
            }
        }
        m_word.clear();
    }

    // A word wider than the limit: as many characters on each line as fit, at least one.
    void CutWord() {
        for (const Piece& whole : m_word) {
            for (char16_t c : whole.text) {
                Piece one = MakePiece(std::u16string(1, c), whole.style);
                if (!m_line.pieces.empty() && m_line.nWidth + one.nWidth > m_nMax) {
                    EndLine();
                }
                // Neighbouring characters of equal style share one piece. Its ascent needs no
                // update, since equal styles use the same font.
                if (!m_line.pieces.empty() && m_line.pieces.back().style == one.style) {
                    Piece& last = m_line.pieces.back();
                    last.text += one.text;
                    last.nWidth += one.nWidth;
                    m_line.nWidth += one.nWidth;
                } else {
                    Append(std::move(one));
                }
            }
        }
    }

    void EndLine() {
        Line l = std::move(m_line);
        // Moving a Line empties its vector but copies its numbers, so without this reset the old
        // width and ascent would carry into the next line.
        m_line = Line{};
        l.bCentred = m_nCentre > 0;
        if (l.pieces.empty()) {
            l.nHeight = m_nBaseHeight;
            l.nAscent = m_nBaseAscent;
        } else {
            // Pieces store their ascent but not their descent, so the fonts are selected again
            // here. The largest values may come from different pieces: ascents 12 and 10 with
            // descents 3 and 4 give a height of 16.
            int descent = 0;
            for (const Piece& p : l.pieces) {
                Select(p.style);
                TEXTMETRIC tm{};
                GetTextMetrics(m_hDC, &tm);
                descent = std::max<int>(descent, tm.tmHeight - tm.tmAscent);
            }
            l.nHeight = l.nAscent + descent;
        }
        m_lines.push_back(std::move(l));
    }

    HDC m_hDC;
    int m_nMax;
    const Fonts& m_fonts;
    int m_nBaseHeight = 0;
    int m_nBaseAscent = 0;
    int m_nCentre = 0;
    bool m_bAfterRule = false;
    Line m_line;
    std::vector<Line> m_lines;
    std::vector<Piece> m_word;
    std::vector<Piece> m_space;
};

} // namespace

bool ParseColor(std::u16string_view text, COLORREF& color) {
    if (text.size() == 7 && text[0] == u'#') {
        int v[6];
        for (size_t i = 0; i < 6; ++i) {
            // #FF8000 gives the digits 15, 15, 8, 0, 0, 0 and so RGB(255, 128, 0). A bad digit
            // returns before color is written; Tag depends on it being unchanged then.
            v[i] = HexDigit(text[i + 1]);
            if (v[i] < 0) {
                return false;
            }
        }
        color = RGB(v[0] * 16 + v[1], v[2] * 16 + v[3], v[4] * 16 + v[5]);
        return true;
    }
    const std::u16string name = LowerCopy(text);
    for (const NamedColor& c : kColors) {
        if (name == c.pszName) {
            color = c.color;
            return true;
        }
    }
    return false;
}

std::vector<Token> Parse(std::u16string_view html, COLORREF textColor) {
    return Parser(textColor).Run(html);
}

// Bit 0 of the index means bold and bit 1 underline, matching Get. A bold base font stays bold in
// the faces without bit 0, whereas its underline is replaced according to bit 1.
Fonts::Fonts(const LOGFONT& base) {
    for (int i = 0; i < 4; ++i) {
        LOGFONT lf = base;
        if ((i & 1) != 0) {
            lf.lfWeight = FW_BOLD;
        }
        lf.lfUnderline = (i & 2) != 0 ? 1 : 0;
        m_fonts[i] = CreateFontIndirect(&lf);
    }
}

// GDI does not delete a font that is still selected in a DC. Measure and Draw put the former font
// back before they return, so they leave none of these selected.
Fonts::~Fonts() {
    for (HFONT f : m_fonts) {
        if (f != nullptr) {
            DeleteObject(f);
        }
    }
}

HFONT Fonts::Get(const Style& style) const {
    return m_fonts[(style.bBold ? 1 : 0) | (style.bUnderline ? 2 : 0)];
}

Layout Measure(HDC hDC, const std::vector<Token>& tokens, int nMaxWidth, const Fonts& fonts) {
    const HFONT old = SelectObject(hDC, fonts.Get(Style{}));
    LineBuilder b(hDC, nMaxWidth, fonts);
    for (const Token& t : tokens) {
        switch (t.kind) {
        case Kind::Text:
            b.Text(t);
            break;
        case Kind::Break:
            b.Break();
            break;
        case Kind::Rule:
            b.Rule(t);
            break;
        case Kind::CenterOn:
        case Kind::CenterOff:
            b.Centre(t.kind == Kind::CenterOn);
            break;
        }
    }
    Layout out = b.Finish();
    SelectObject(hDC, old);
    return out;
}

void Draw(HDC hDC, const Layout& layout, POINT origin, const Fonts& fonts) {
    const HFONT oldFont = SelectObject(hDC, fonts.Get(Style{}));
    const int oldMode = SetBkMode(hDC, TRANSPARENT);
    const COLORREF oldColor = GetTextColor(hDC);
    for (const Line& l : layout.lines) {
        const int top = origin.y + l.y;
        if (l.bRule) {
            RECT r{origin.x, top + kRuleMargin, origin.x + layout.size.cx, top + kRuleMargin + l.nRuleSize};
            HBRUSH brush = CreateSolidBrush(l.ruleStyle.color);
            FillRect(hDC, &r, brush);
            DeleteObject(brush);
            continue;
        }
        for (const Piece& p : l.pieces) {
            SelectObject(hDC, fonts.Get(p.style));
            SetTextColor(hDC, p.style.color);
            // Aligns the baselines: in a line with ascent 12, a piece with ascent 10 is drawn 2
            // pixels below the line's top.
            TextOut(hDC, origin.x + p.x, top + l.nAscent - p.nAscent, p.text.c_str(),
                    static_cast<int>(p.text.size()));
        }
    }
    SetTextColor(hDC, oldColor);
    SetBkMode(hDC, oldMode);
    SelectObject(hDC, oldFont);
}

} // namespace tipmarkup
