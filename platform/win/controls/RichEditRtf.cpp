/*
 * Turns RTF bytes into a Document and a Document back into RTF, with no window involved. Write
 * renders the paragraphs into a body string first, collecting faces and colours as it meets them,
 * and then puts the finished font and colour tables in front. Read makes one pass with a Reader:
 * Run hands braces to OpenGroup and CloseGroup, which save and restore the State, backslashes to
 * ControlWord and then Apply, and other bytes to Char, which treats them by the current
 * destination. The tables must come before the text that refers to them, because numbers are
 * looked up at once.
 */
#include "platform/win/controls/RichEditRtf.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>

#include "platform/base/string/CodePage.h"

namespace platform::controls::rtf {
namespace {

// Bounding \li and \fi to this before they are added keeps their sum within 63360 either way, far
// from overflowing a LONG.
constexpr LONG kMaxIndent = 31680; // 22 inches
constexpr int kMaxHalfPoints = 3276;
constexpr size_t kMaxWord = 32;
// One less than LF_FACESIZE, so a name read from a file still fits a LOGFONT with its terminating
// null.
constexpr size_t kMaxFontName = 31;

// The table is built on the first call by decoding bytes 80 to FF in order, so byte b sits at
// entry b - 0x80: CF is entry 79.
const std::array<char16_t, 128>& HighHalf1251() {
    static const std::array<char16_t, 128> table = [] {
        std::array<char16_t, 128> t{};
        std::string bytes;
        for (int b = 0x80; b <= 0xFF; ++b) {
            bytes.push_back(static_cast<char>(b));
        }
        const std::u16string text = DecodeCodePage(CP_WIN1251, bytes);
        for (size_t i = 0; i < t.size(); ++i) {
            // A decode that yields fewer than 128 characters leaves replacement characters at the
            // tail instead of reading past the string.
            t[i] = i < text.size() ? text[i] : u'\xFFFD';
        }
        return t;
    }();
    return table;
}

char16_t Decode1251(unsigned char b) {
    return b < 0x80 ? static_cast<char16_t>(b) : HighHalf1251()[b - 0x80];
}

// --- writing ------------------------------------------------------------------------------------

void AppendEscaped(std::string& out, std::u16string_view text) {
    for (const char16_t c : text) {
        if (c == u'\\' || c == u'{' || c == u'}') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (c == u'\t') {
            // The trailing space ends the control word; without it a following "x" would make the
            // word "tabx".
            out += "\\tab ";
        } else if (c >= 0x20 && c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x20) {
            continue;
        } else {
            AppendNonAscii(out, c);
        }
    }
}

void AppendColor(std::string& out, COLORREF c) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "\\red%u\\green%u\\blue%u;", GetRValue(c), GetGValue(c), GetBValue(c));
    out += buf;
}

// Adds no delimiter. Another backslash may follow directly, but text needs a space first, or its
// digits would join the number: \fs24 before "7" would read as \fs247.
void AppendWord(std::string& out, const char* word, long value) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "\\%s%ld", word, value);
    out += buf;
}

// --- reading ------------------------------------------------------------------------------------

enum class Dest { Text, FontTable, ColorTable, Skip };

// Indents as RTF counts them: fi is the first line relative to li. SetParaFormat converts them to
// the form ParaFormat uses.
struct RtfPara {
    WORD align = 1;
    LONG li = 0;
    LONG fi = 0;
    LONG ri = 0;
};

// What a group inherits at its opening brace and gives back at its closing one. The destination is
// part of it, so leaving a table or a skipped group returns to the surrounding text.
struct State {
    CharFormat cf;
    RtfPara pf;
    Dest dest = Dest::Text;
    int uc = 1;
};

class Reader {
public:
    Reader(std::string_view in, size_t maxChars) : m_in(in), m_maxChars(maxChars) {}

    Document Run() {
        while (m_i < m_in.size() && !m_full) {
            const char c = m_in[m_i];
            if (c == '{') {
                ++m_i;
                OpenGroup();
            } else if (c == '}') {
                ++m_i;
                if (!CloseGroup()) {
                    break; // the document's own group ended
                }
            } else if (c == '\\') {
                ++m_i;
                ControlWord();
            } else {
                ++m_i;
                // Raw line breaks only fold the source, so they neither become text nor use up a
                // pending skip.
                if (c != '\r' && c != '\n') {
                    Char(Decode1251(static_cast<unsigned char>(c)), true);
                }
            }
        }
        return std::move(m_doc);
    }

private:
    void OpenGroup() {
        // Braces beyond the limit are counted, not saved, so that CloseGroup can pair them without
        // popping a state. With 64 states saved, the next opening brace makes the count 1 and its
        // closing brace returns it to 0.
        if (m_overflow > 0 || m_stack.size() >= static_cast<size_t>(kMaxDepth)) {
            ++m_overflow; // too deep: its content is dropped up to its closing brace
            return;
        }
        m_stack.push_back(m_st);
    }

    bool CloseGroup() {
        if (m_overflow > 0) {
            --m_overflow;
            return true;
        }
        if (m_stack.empty()) {
            return false;
        }
        // Catches a font entry that has no closing semicolon. It has to happen before the state is
        // restored, while the destination still says that a name was being read.
        if (m_st.dest == Dest::FontTable) {
            StoreFont();
        }
        m_st = m_stack.back();
        m_stack.pop_back();
        m_pendingSkip = 0;
        // An empty stack means the outermost group has closed; Run then stops and ignores whatever
        // bytes follow.
        return !m_stack.empty();
    }

    // Sets has once a digit is seen, which lets Apply tell \b (on) from \b0 (off).
    long Number(bool& has) {
        has = false;
        bool negative = false;
        if (m_i < m_in.size() && m_in[m_i] == '-') {
            negative = true;
            ++m_i;
        }
        long long v = 0;
        while (m_i < m_in.size() && m_in[m_i] >= '0' && m_in[m_i] <= '9') {
            has = true;
            // Saturating at each digit keeps a long string of digits from overflowing, and the
            // negated limit still fits a 32-bit long.
            v = std::min<long long>(v * 10 + (m_in[m_i] - '0'), 0x7FFFFFFFLL);
            ++m_i;
        }
        return static_cast<long>(negative ? -v : v);
    }

    static int Hex(char c) {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
        return -1;
    }

    // Entered with m_i just past the backslash. A non-letter is a symbol of one character; letters
    // form a word that also owns an optional number and one following space. "\fs24 Hi" calls
    // Apply with "fs" and 24 and leaves "Hi" as text.
    void ControlWord() {
        if (m_i >= m_in.size()) {
            return;
        }
        const char c = m_in[m_i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
            ++m_i;
            switch (c) {
            case '\\':
            case '{':
            case '}':
                Char(static_cast<char16_t>(c), true);
                break;
            case '\'': {
                if (m_i + 1 < m_in.size()) {
                    const int hi = Hex(m_in[m_i]);
                    const int lo = Hex(m_in[m_i + 1]);
                    // Both digits are checked before either is consumed. If one is not
                    // hexadecimal, what follows the apostrophe is read as ordinary input.
                    if (hi >= 0 && lo >= 0) {
                        m_i += 2;
                        Char(Decode1251(static_cast<unsigned char>(hi * 16 + lo)), true);
                    }
                }
                break;
            }
            case '~':
                Char(u'\x00A0', true);
                break;
            case '_':
                Char(u'\x2011', true);
                break;
            case '*':
                // The star marks a destination a reader may ignore, so the group is switched to
                // Skip before its word is read.
                Skip();
                break;
            case '\r':
            case '\n':
                Par();
                break;
            default:
                break;
            }
            return;
        }
        std::string word;
        while (m_i < m_in.size() &&
               ((m_in[m_i] >= 'a' && m_in[m_i] <= 'z') || (m_in[m_i] >= 'A' && m_in[m_i] <= 'Z'))) {
            // Letters past the limit are still consumed, so they do not leak into the text. The
            // limit exceeds the longest word Apply knows, so a cut word matches none.
            if (word.size() < kMaxWord) {
                word.push_back(m_in[m_i]);
            }
            ++m_i;
        }
        bool has = false;
        const long n = Number(has);
        if (m_i < m_in.size() && m_in[m_i] == ' ') {
            ++m_i;
        }
        Apply(word, has, n);
    }

    // A group nested in a font entry, such as \falt, must not add its text to the name, so the
    // name gathered so far is stored first.
    void Skip() {
        if (m_st.dest == Dest::FontTable) {
            StoreFont();
        }
        m_st.dest = Dest::Skip;
    }

    // Destinations are tested before formatting words because the same word can mean two things:
    // \f defines a font inside the font table but selects one in the text.
    void Apply(const std::string& w, bool has, long n) {
        if (m_overflow > 0) {
            return;
        }
        const bool on = !has || n != 0;
        CharFormat& cf = m_st.cf;
        RtfPara& pf = m_st.pf;
        if (m_pendingSkip > 0 && m_st.dest == Dest::Text) {
            --m_pendingSkip; // a control word stands for one skipped character too
            return;
        }
        if (w == "fonttbl") {
            m_st.dest = Dest::FontTable;
        } else if (w == "colortbl") {
            m_st.dest = Dest::ColorTable;
            m_color = Color{};
        } else if (w == "stylesheet" || w == "info" || w == "pict" || w == "object" || w == "header" ||
                   w == "footer" || w == "headerl" || w == "headerr" || w == "footerl" || w == "footerr" ||
                   w == "footnote" || w == "fldinst" || w == "falt" || w == "listtable" ||
                   w == "listoverridetable" || w == "themedata" || w == "datastore" || w == "xmlnstbl" ||
                   w == "rsidtbl" || w == "generator" || w == "panose" || w == "colorschememapping" ||
                   w == "latentstyles" || w == "pgdsctbl" || w == "revtbl" || w == "bkmkstart" ||
                   w == "bkmkend") {
            Skip();
        } else if (m_st.dest == Dest::FontTable) {
            if (w == "f") {
                // A name still waiting belongs to the previous number, so it is stored before
                // m_font changes.
                StoreFont();
                m_font = static_cast<int>(n);
            }
        } else if (m_st.dest == Dest::ColorTable) {
            const int v = static_cast<int>(std::clamp<long>(n, 0, 255));
            if (w == "red") {
                m_color.r = v;
                // Separates a colour given as black from an empty entry, which stands for the
                // automatic colour.
                m_color.set = true;
            } else if (w == "green") {
                m_color.g = v;
                m_color.set = true;
            } else if (w == "blue") {
                m_color.b = v;
                m_color.set = true;
            }
        } else if (m_st.dest == Dest::Skip) {
            return;
        } else if (w == "b") {
            cf.bold = on;
        } else if (w == "i") {
            cf.italic = on;
        } else if (w == "ul" || w == "ulw" || w == "uldb" || w == "uld" || w == "ulth") {
            cf.underline = on;
        } else if (w == "ulnone") {
            cf.underline = false;
        } else if (w == "strike" || w == "striked") {
            cf.strike = on;
        } else if (w == "cf") {
            cf.hasColor = ColorAt(n, cf.color);
        } else if (w == "highlight" || w == "cb") {
            cf.hasBack = ColorAt(n, cf.back);
        } else if (w == "f") {
            auto it = m_fonts.find(static_cast<int>(n));
            if (it != m_fonts.end()) {
                cf.face = it->second;
            }
        } else if (w == "fs") {
            cf.halfPoints = has && n > 0 ? static_cast<int>(std::min<long>(n, kMaxHalfPoints)) : 0;
        } else if (w == "plain") {
            cf = CharFormat{};
        } else if (w == "pard") {
            pf = RtfPara{};
        } else if (w == "ql") {
            pf.align = 1;
        } else if (w == "qr") {
            pf.align = 2;
        } else if (w == "qc") {
            pf.align = 3;
        } else if (w == "qj") {
            pf.align = 4;
        } else if (w == "li") {
            pf.li = std::clamp<LONG>(n, -kMaxIndent, kMaxIndent);
        } else if (w == "ri") {
            pf.ri = std::clamp<LONG>(n, -kMaxIndent, kMaxIndent);
        } else if (w == "fi") {
            pf.fi = std::clamp<LONG>(n, -kMaxIndent, kMaxIndent);
        } else if (w == "par" || w == "line" || w == "sect" || w == "page") {
            // Document has no record for line, section or page breaks, so they become paragraph
            // breaks.
            Par();
        } else if (w == "tab") {
            Char(u'\t', false);
        } else if (w == "uc") {
            m_st.uc = static_cast<int>(std::clamp<long>(n, 0, 10));
        } else if (w == "u" && has) {
            // N is usually written as a signed 16-bit number, so units from 0x8000 up arrive
            // negative: -30050 + 65536 is 35486, U+8A9E. Unsigned values up to 65535 are accepted
            // too.
            long v = std::clamp<long>(n, -32768, 65535);
            if (v < 0) {
                v += 65536;
            }
            Char(static_cast<char16_t>(v), false);
            m_pendingSkip = m_st.uc;
        } else if (w == "emdash") {
            Char(u'\x2014', false);
        } else if (w == "endash") {
            Char(u'\x2013', false);
        } else if (w == "bullet") {
            Char(u'\x2022', false);
        } else if (w == "lquote") {
            Char(u'\x2018', false);
        } else if (w == "rquote") {
            Char(u'\x2019', false);
        } else if (w == "ldblquote") {
            Char(u'\x201C', false);
        } else if (w == "rdblquote") {
            Char(u'\x201D', false);
        }
        // Every other word is skipped.
        if (m_st.dest == Dest::Text && (w == "pard" || w == "ql" || w == "qr" || w == "qc" || w == "qj" ||
                                        w == "li" || w == "ri" || w == "fi")) {
            SetParaFormat(); // an empty last paragraph keeps its format too
        }
    }

    // Index 0, an index outside the table and an empty entry all give false and leave out
    // untouched. The table ";\red255;" makes index 0 automatic and index 1 red.
    bool ColorAt(long index, COLORREF& out) const {
        if (index <= 0 || index >= static_cast<long>(m_colors.size()) ||
            !m_colors[static_cast<size_t>(index)].set) {
            return false;
        }
        const Color& c = m_colors[static_cast<size_t>(index)];
        out = RGB(c.r, c.g, c.b);
        return true;
    }

    // A character of the current destination; skippable ones stand in for a preceding \uN.
    void Char(char16_t c, bool skippable) {
        if (m_overflow > 0) {
            return;
        }
        switch (m_st.dest) {
        case Dest::Skip:
            return;
        case Dest::FontTable:
            if (c == u';') {
                StoreFont();
            } else if (m_fontName.size() < kMaxFontName && c >= 0x20) {
                m_fontName.push_back(c);
            }
            return;
        case Dest::ColorTable:
            if (c == u';') {
                // Entries past the limit are dropped, which leaves the indices of the earlier ones
                // unchanged.
                if (m_colors.size() < static_cast<size_t>(kMaxColors)) {
                    m_colors.push_back(m_color);
                }
                m_color = Color{};
            }
            return;
        case Dest::Text:
            break;
        }
        // Tested before control characters are discarded, so one of those also counts as a
        // substitute.
        if (skippable && m_pendingSkip > 0) {
            --m_pendingSkip;
            return;
        }
        if (c < 0x20 && c != u'\t') {
            return;
        }
        // Tested before storing, so the count stays within m_maxChars; m_full then ends the loop
        // in Run.
        if (m_chars + 1 > m_maxChars) {
            m_full = true;
            return;
        }
        ++m_chars;
        Paragraph& p = m_doc.paragraphs.back();
        // Characters with equal formats share a run even across groups: "{\b a}{\b b}" gives the
        // single run "ab".
        if (p.runs.empty() || !(p.runs.back().format == m_st.cf)) {
            p.runs.push_back(rtf::Run{std::u16string(), m_st.cf});
        }
        p.runs.back().text.push_back(c);
        SetParaFormat();
    }

    void Par() {
        if (m_overflow > 0 || m_st.dest != Dest::Text) {
            return;
        }
        // A break counts as the two characters PlainText writes for it. With room for one only,
        // reading ends here instead of keeping half a break.
        if (m_chars + 2 > m_maxChars) {
            m_full = true;
            return;
        }
        m_chars += 2;
        // Must come before emplace_back, because SetParaFormat writes to the last paragraph, which
        // is still the one being ended.
        SetParaFormat();
        m_doc.paragraphs.emplace_back();
        m_pendingSkip = 0;
    }

    // Moves the reference from the paragraph to its first line: \li720\fi-360 gives startIndent
    // 360 and offset 360. Write reverses this, since 360 + 360 is 720 and the negated offset is
    // -360.
    void SetParaFormat() {
        ParaFormat& f = m_doc.paragraphs.back().format;
        const RtfPara& p = m_st.pf;
        f.align = p.align;
        f.startIndent = std::clamp<LONG>(p.li + p.fi, -kMaxIndent, kMaxIndent);
        f.offset = -p.fi;
        f.rightIndent = p.ri;
    }

    // A repeated font number replaces the earlier name until kMaxFonts entries are held; after
    // that nothing more is stored. The buffer is cleared either way, so the next name starts
    // empty.
    void StoreFont() {
        if (!m_fontName.empty() && m_fonts.size() < static_cast<size_t>(kMaxFonts)) {
            while (!m_fontName.empty() && m_fontName.back() == u' ') {
                m_fontName.pop_back();
            }
            m_fonts[m_font] = m_fontName;
        }
        m_fontName.clear();
    }

    struct Color {
        bool set = false;
        int r = 0;
        int g = 0;
        int b = 0;
    };

    std::string_view m_in;
    size_t m_i = 0;
    size_t m_maxChars;
    size_t m_chars = 0;
    bool m_full = false;
    int m_overflow = 0;
    int m_pendingSkip = 0;
    State m_st;
    std::vector<State> m_stack;
    // Starts with one paragraph and only grows while reading, so paragraphs.back() is valid.
    Document m_doc;
    std::map<int, std::u16string> m_fonts;
    int m_font = 0;
    std::u16string m_fontName;
    std::vector<Color> m_colors;
    Color m_color;
};

} // namespace

void AppendNonAscii(std::string& out, char16_t c) {
    bool lost = false;
    const std::string b = EncodeCodePage(CP_WIN1251, std::u16string_view(&c, 1), '?', &lost);
    char buf[24];
    if (!lost && b.size() == 1) {
        // Without the cast a negative char would be widened and print as ffffffcf where cf is
        // wanted.
        std::snprintf(buf, sizeof buf, "\\'%02x", static_cast<unsigned char>(b[0]));
    } else {
        std::snprintf(buf, sizeof buf, "\\u%d?", static_cast<int>(static_cast<int16_t>(c)));
    }
    out += buf;
}

std::u16string Document::PlainText() const {
    std::u16string out;
    for (size_t p = 0; p < paragraphs.size(); ++p) {
        if (p > 0) {
            out += u"\r\n";
        }
        for (const Run& r : paragraphs[p].runs) {
            out += r.text;
        }
    }
    return out;
}

std::string Write(const Document& doc, std::u16string_view defaultFace) {
    // Entry 0 is the default face, which the header names with \deff0.
    std::vector<std::u16string> faces{std::u16string(defaultFace)};
    std::vector<COLORREF> colors;
    auto faceIndex = [&](const std::u16string& face) {
        auto it = std::find(faces.begin(), faces.end(), face);
        if (it == faces.end()) {
            faces.push_back(face);
            return static_cast<long>(faces.size() - 1);
        }
        return static_cast<long>(it - faces.begin());
    };
    auto colorIndex = [&](COLORREF c) {
        auto it = std::find(colors.begin(), colors.end(), c);
        if (it == colors.end()) {
            colors.push_back(c);
            // Numbers start at 1 because the table opens with an empty entry for the automatic
            // colour, so the first colour stored becomes \cf1.
            return static_cast<long>(colors.size());
        }
        return static_cast<long>(it - colors.begin()) + 1;
    };
    std::string body;
    for (size_t p = 0; p < doc.paragraphs.size(); ++p) {
        const Paragraph& para = doc.paragraphs[p];
        const ParaFormat& f = para.format;
        // Clears what the previous paragraph set, which is why zero indents can be left out below.
        body += "\\pard";
        switch (f.align) {
        case 2:
            body += "\\qr";
            break;
        case 3:
            body += "\\qc";
            break;
        case 4:
            body += "\\qj";
            break;
        default:
            body += "\\ql";
            break;
        }
        if (f.startIndent + f.offset != 0) {
            AppendWord(body, "li", static_cast<long>(f.startIndent) + f.offset);
        }
        if (f.offset != 0) {
            AppendWord(body, "fi", -static_cast<long>(f.offset));
        }
        if (f.rightIndent != 0) {
            AppendWord(body, "ri", f.rightIndent);
        }
        body += ' ';
        for (const Run& r : para.runs) {
            const CharFormat& c = r.format;
            // Each run is a group of its own, so its formatting ends at the brace and only
            // attributes that are on need writing.
            body += '{';
            const size_t mark = body.size();
            if (c.bold) {
                body += "\\b";
            }
            if (c.italic) {
                body += "\\i";
            }
            if (c.underline) {
                body += "\\ul";
            }
            if (c.strike) {
                body += "\\strike";
            }
            if (c.hasColor) {
                AppendWord(body, "cf", colorIndex(c.color));
            }
            if (c.hasBack) {
                AppendWord(body, "highlight", colorIndex(c.back));
            }
            if (!c.face.empty()) {
                AppendWord(body, "f", faceIndex(c.face));
            }
            if (c.halfPoints > 0) {
                AppendWord(body, "fs", c.halfPoints);
            }
            // The space ends the last control word. With no word written it would become text:
            // bold "ab" is {\b ab}, plain "ab" is {ab}.
            if (body.size() != mark) {
                body += ' ';
            }
            AppendEscaped(body, r.text);
            body += '}';
        }
        // A \par after the last paragraph would come back from Read as an extra empty paragraph.
        if (p + 1 < doc.paragraphs.size()) {
            body += "\\par\r\n";
        }
    }
    std::string out = "{\\rtf1\\ansi\\ansicpg1251\\deff0\\uc1{\\fonttbl";
    for (size_t i = 0; i < faces.size(); ++i) {
        out += "{";
        AppendWord(out, "f", static_cast<long>(i));
        out += "\\fnil\\fcharset204 ";
        AppendEscaped(out, faces[i]);
        out += ";}";
    }
    out += "}\r\n";
    if (!colors.empty()) {
        out += "{\\colortbl ;";
        for (COLORREF c : colors) {
            AppendColor(out, c);
        }
        out += "}\r\n";
    }
    out += body;
    out += "}\r\n";
    return out;
}

bool LooksLikeRtf(std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size() &&
           (bytes[i] == ' ' || bytes[i] == '\r' || bytes[i] == '\n' || bytes[i] == '\t')) {
        ++i;
    }
    // i is at most the size, where substr gives an empty view, so blank input yields false.
    return bytes.substr(i, 5) == "{\\rtf";
}

Document Read(std::string_view bytes, size_t maxChars) {
    return Reader(bytes, maxChars).Run();
}

} // namespace platform::controls::rtf
