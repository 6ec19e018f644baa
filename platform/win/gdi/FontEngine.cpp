/*
 * Turns a LOGFONTW into an engine that can measure and draw. FontEngine::Shared looks the record
 * up in a cache of the thread and constructs an engine only on a miss. The constructor maps the
 * face to an installed family, settles the em height, finds or makes the QtFonts for that style,
 * and derives the TEXTMETRIC from them. Glyphs are loaded one character at a time, when first
 * asked for, into tables that engines with the same QtFonts share. EnumFontFamiliesExW stands
 * apart from this and lists Qt's installed families under their own names.
 */
#include "platform/win/gdi/FontEngine.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <list>

#include "platform/base/string/CodePage.h"
#include "platform/win/msg/EventLoop.h"

namespace platform::gdi {

namespace {

constexpr const char* kSans = "DejaVu Sans";
constexpr const char* kLiberationSans = "Liberation Sans";
constexpr const char* kLiberationSerif = "Liberation Serif";
constexpr const char* kLiberationMono = "Liberation Mono";
// Cell height of a font asked for with height 0.
constexpr int kDefaultCellHeight = 16;
// Upper bound for the em height, and for a cell height asked for before it is turned into an em.
constexpr int kMaxEm = 2048;

struct FaceAlias {
    const char16_t* face;
    const char* family;
};

// The keys must be in lower case, since MapFaceName lowers the asked name before comparing. The
// table is searched before the installed fonts, so a face listed here gets its substitute even
// where the real one is installed.
constexpr FaceAlias kAliases[] = {
    {u"ms shell dlg", kSans},
    {u"ms shell dlg 2", kSans},
    {u"tahoma", kSans},
    {u"verdana", kSans},
    {u"segoe ui", kSans},
    {u"ms sans serif", kSans},
    {u"microsoft sans serif", kSans},
    {u"system", kSans},
    {u"arial", kLiberationSans},
    {u"arial cyr", kLiberationSans},
    {u"arial black", kLiberationSans},
    {u"arial narrow", kLiberationSans},
    {u"helvetica", kLiberationSans},
    {u"times new roman", kLiberationSerif},
    {u"times new roman cyr", kLiberationSerif},
    {u"times", kLiberationSerif},
    {u"courier new", kLiberationMono},
    {u"courier new cyr", kLiberationMono},
    {u"courier", kLiberationMono},
    {u"lucida console", kLiberationMono},
    {u"consolas", kLiberationMono},
    {u"fixedsys", kLiberationMono},
    {u"terminal", kLiberationMono},
};

// Only A to Z are lowered; other letters pass unchanged, so a name in Cyrillic is compared with
// its case as given.
std::u16string Lower(std::u16string_view s) {
    std::u16string out(s);
    for (char16_t& c : out)
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
    return out;
}

// Stops at 32 units if the name has no terminator. The view points into lf and must not outlive
// it.
std::u16string_view FaceOf(const LOGFONTW& lf) {
    size_t n = 0;
    while (n < LF_FACESIZE && lf.lfFaceName[n])
        ++n;
    return std::u16string_view(lf.lfFaceName, n);
}

QFont BaseFont(const QString& family, int weight, bool italic, bool antialias) {
    QFont f(family);
    // Shaping and kerning are both off so that a character keeps the same advance whatever stands
    // beside it; the per-character advances in the glyph tables depend on that.
    f.setStyleStrategy(QFont::StyleStrategy(QFont::PreferNoShaping |
                                            (antialias ? QFont::PreferDefault : QFont::NoAntialias)));
    f.setHintingPreference(QFont::PreferFullHinting);
    f.setKerning(false);
    // Qt takes weights from 1 to 1000 only.
    f.setWeight(QFont::Weight(std::clamp(weight, 1, 1000)));
    f.setItalic(italic);
    return f;
}

// What Qt's fonts of one size are made from, and the size.
struct Style {
    QString family;
    int weight = 0;
    bool italic = false;
    bool antialias = true;
    bool operator==(const Style&) const = default;
};

struct StyleAt {
    Style style;
    int em = 0;
    bool operator==(const StyleAt&) const = default;
};

size_t HashOf(const Style& s, int em) {
    size_t h = qHash(s.family);
    for (size_t v : {size_t(s.weight), size_t(s.italic), size_t(s.antialias), size_t(em)})
        h = h * 1000003u ^ v;
    return h;
}

struct StyleHash {
    size_t operator()(const Style& s) const { return HashOf(s, 0); }
    size_t operator()(const StyleAt& s) const { return HashOf(s.style, s.em); }
};

// Qt loads a font anew for each style and size it measures; the same ones come back (a style
// at a neighbouring cell height probes the same sizes), so what it said is kept per thread,
// forgotten whole past a bound.
template <typename Key, typename Value, typename Hash = StyleHash> class Remembered {
public:
    // Returns a copy, not a reference, because a later call may clear the whole map.
    template <typename Make> Value Get(const Key& key, Make make) {
        if (auto it = m_values.find(key); it != m_values.end())
            return it->second;
        if (m_values.size() >= 4096)
            m_values.clear();
        return m_values.emplace(key, make()).first->second;
    }

private:
    std::unordered_map<Key, Value, Hash> m_values;
};

QFont FontAt(const Style& s, int em) {
    QFont f = BaseFont(s.family, s.weight, s.italic, s.antialias);
    f.setPixelSize(em);
    return f;
}

int CellHeightAt(const Style& s, int em) {
    thread_local Remembered<StyleAt, int> heights;
    return heights.Get(StyleAt{s, em}, [&] { return QFontMetrics(FontAt(s, em)).height(); });
}

// The largest em height whose cell (ascent + descent) is no higher than the cell asked for.
int EmForCell(const Style& s, int cell) {
    thread_local Remembered<Style, double> ratios;
    // Cell height per unit of em, measured once per style at 100 pixels, where rounding matters
    // little. It gives only a first guess, as hinted heights at small sizes stray from it.
    double ratio = ratios.Get(s, [&] {
        QFontMetricsF fm(FontAt(s, 100));
        return (fm.ascent() + fm.descent()) / 100.0;
    });
    // With a ratio of 1.25, a cell of 20 gives a first guess of 16.
    int em = std::clamp(int(std::lround(cell / (ratio > 0 ? ratio : 1.0))), 1, kMaxEm);
    // Steps down while the measured cell is too high. Both loops take at most four steps, which
    // bounds the number of sizes Qt has to load.
    for (int i = 0; i < 4 && em > 1 && CellHeightAt(s, em) > cell; ++i)
        --em;
    // Steps up while the next size still fits. If the loop above moved, em + 1 has already been
    // found too high and this one stops at its first test.
    for (int i = 0; i < 4 && em < kMaxEm && CellHeightAt(s, em + 1) <= cell; ++i)
        ++em;
    return em;
}

BYTE CharSetOfCodePage() {
    switch (GetACP()) {
    case 1251:
        return RUSSIAN_CHARSET;
    case 1250:
        return EASTEUROPE_CHARSET;
    case 1253:
        return GREEK_CHARSET;
    case 1254:
        return TURKISH_CHARSET;
    case 1257:
        return BALTIC_CHARSET;
    default:
        return ANSI_CHARSET;
    }
}

// Qt answers by walking every installed family; the fonts installed do not change in a run.
bool Installed(const QString& family) {
    thread_local Remembered<QString, bool, std::hash<QString>> known;
    return known.Get(family, [&] { return QFontDatabase::hasFamily(family); });
}

} // namespace

// Tries the alias table, then an installed family of that name, then the family and pitch hints,
// and ends with the sans font, so the result is never empty.
QString MapFaceName(std::u16string_view face, BYTE pitchAndFamily) {
    std::u16string lower = Lower(face);
    for (const FaceAlias& a : kAliases)
        if (lower == a.face)
            return QString::fromLatin1(a.family);
    QString name = QString::fromUtf16(face.data(), qsizetype(face.size()));
    if (!name.isEmpty() && Installed(name))
        return name;
    // The high four bits hold the family and the low two the pitch. 0x31 gives the mono font; 0x11
    // gives the serif one, because the roman family is tested before fixed pitch.
    BYTE family = pitchAndFamily & 0xF0;
    if (family == FF_ROMAN)
        return QString::fromLatin1(kLiberationSerif);
    if (family == FF_MODERN || (pitchAndFamily & 0x03) == FIXED_PITCH)
        return QString::fromLatin1(kLiberationMono);
    return QString::fromLatin1(kSans);
}

FontEngine::FontEngine(const LOGFONTW& lf) {
    // Fonts need Qt's application object; the window system makes it.
    platform::EnsureGuiApplication();
    std::u16string_view face = FaceOf(lf);
    const SymbolFont symbol = SymbolFontOf(face);
    Style style;
    // A symbol face is drawn with the sans font; Load swaps its characters through MapSymbol.
    style.family = symbol == SymbolFont::None ? MapFaceName(face, lf.lfPitchAndFamily) : QString(kSans);
    // A weight of 0 (FW_DONTCARE) or below becomes 400.
    style.weight = lf.lfWeight > 0 ? int(std::min<LONG>(lf.lfWeight, 1000)) : FW_NORMAL;
    // The alias table maps this face to the same family as plain Arial, so its heaviness has to
    // come from the weight.
    if (Lower(face) == u"arial black")
        style.weight = std::max(style.weight, int(FW_BLACK));
    style.italic = lf.lfItalic != 0;
    style.antialias = lf.lfQuality != NONANTIALIASED_QUALITY;
    int em = 0;
    // A height of -12 is an em of 12 as it stands; a height of 16, or the default for 0, is a cell
    // height and has to be searched for.
    if (lf.lfHeight < 0)
        em = int(std::min<LONG>(-int64_t(lf.lfHeight), kMaxEm));
    else
        em =
            EmForCell(style, lf.lfHeight > 0 ? int(std::min<LONG>(lf.lfHeight, kMaxEm)) : kDefaultCellHeight);

    // Held by the engines using them only: they last while one of those does, and a new engine
    // of the same Qt fonts finds them meanwhile.
    struct Key {
        StyleAt at;
        // Part of the key although symbol and plain fonts may use the same Qt font: the glyph
        // tables hold characters already mapped, so the two must not share them.
        SymbolFont symbol;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const { return StyleHash{}(k.at) * 31 + size_t(k.symbol); }
    };
    thread_local std::unordered_map<Key, std::weak_ptr<QtFonts>, KeyHash> shared;
    const Key key{StyleAt{style, em}, symbol};
    // An entry may outlive its fonts. Then lock gives null and the fonts are made anew below.
    if (auto it = shared.find(key); it != shared.end())
        m_qt = it->second.lock();
    if (!m_qt) {
        // Drop the Qt fonts no engine uses any more before adding some.
        std::erase_if(shared, [](const auto& entry) { return entry.second.expired(); });
        m_qt = std::make_shared<QtFonts>();
        QtFonts& qt = *m_qt;
        qt.symbol = symbol;
        qt.antialias = style.antialias;
        qt.em = em;
        qt.font = FontAt(style, em);
        // Face 0 is the font itself, face 1 the sans font in the same style and em, for characters
        // the first one lacks.
        qt.faces[0] = QRawFont::fromFont(qt.font);
        qt.faces[1] = QRawFont::fromFont(
            FontAt(Style{QString(kSans), style.weight, style.italic, style.antialias}, em));
        QFontMetrics fm(qt.font);
        qt.ascent = fm.ascent();
        qt.descent = fm.descent();
        qt.leading = fm.leading();
        // At least 1, because the stretch below divides by it.
        qt.averageCharWidth = std::max(1, fm.averageCharWidth());
        qt.maxWidth = std::max(1, fm.maxWidth());
        qt.lineWidth = fm.lineWidth();
        qt.underlinePos = fm.underlinePos();
        qt.strikeOutPos = fm.strikeOutPos();
        qt.fixedPitch = QFontInfo(qt.font).fixedPitch();
        shared[key] = m_qt;
    }
    const QtFonts& qt = *m_qt;
    m_underline = lf.lfUnderline != 0;
    m_strikeOut = lf.lfStrikeOut != 0;
    // The remainder keeps its sign: 3650 becomes 50, and -900 stays -900.
    m_escapement = lf.lfEscapement % 3600;

    m_tm.tmAscent = qt.ascent;
    m_tm.tmDescent = qt.descent;
    m_tm.tmHeight = m_tm.tmAscent + m_tm.tmDescent;
    // The part of the cell above the em: ascent 15 and descent 4 with an em of 16 give 3.
    m_tm.tmInternalLeading = std::max(0, int(m_tm.tmHeight) - qt.em);
    m_tm.tmExternalLeading = std::max(0, qt.leading);
    m_tm.tmAveCharWidth = qt.averageCharWidth;
    m_tm.tmMaxCharWidth = qt.maxWidth;
    // A width asked for becomes a factor on the advances: 12 with a natural average of 8 gives
    // 1.5, and a maximum width of 20 is then reported as 30. Widths outside this range leave the
    // factor at exactly 1.0, which GlyphOf tests for to return the stored glyph directly.
    if (lf.lfWidth > 0 && lf.lfWidth < 10000) {
        m_stretch = double(lf.lfWidth) / m_tm.tmAveCharWidth;
        m_tm.tmAveCharWidth = lf.lfWidth;
        m_tm.tmMaxCharWidth = std::max(1, int(std::lround(m_tm.tmMaxCharWidth * m_stretch)));
    }
    m_tm.tmWeight = style.weight;
    m_tm.tmOverhang = 0;
    m_tm.tmDigitizedAspectX = 96;
    m_tm.tmDigitizedAspectY = 96;
    m_tm.tmItalic = lf.lfItalic ? 1 : 0;
    m_tm.tmUnderlined = m_underline ? 1 : 0;
    m_tm.tmStruckOut = m_strikeOut ? 1 : 0;
    const bool fixed = qt.fixedPitch;
    BYTE familyBits =
        fixed ? FF_MODERN : (style.family == QLatin1String(kLiberationSerif) ? FF_ROMAN : FF_SWISS);
    if (qt.symbol != SymbolFont::None)
        familyBits = FF_DECORATIVE;
    // The pitch bit is set for variable pitch. The serif font gives 0x10 + 0x02 + 0x04 + 0x01 =
    // 0x17, the mono font 0x30 + 0x02 + 0x04 = 0x36.
    m_tm.tmPitchAndFamily = BYTE(familyBits | TMPF_VECTOR | TMPF_TRUETYPE | (fixed ? 0 : TMPF_FIXED_PITCH));
    if (qt.symbol != SymbolFont::None) {
        m_tm.tmCharSet = SYMBOL_CHARSET;
        m_tm.tmFirstChar = 0x20;
        m_tm.tmLastChar = 0xFF;
        m_tm.tmDefaultChar = 0x1F;
        m_tm.tmBreakChar = 0x20;
    } else {
        // A character set named outright is reported back as asked; only DEFAULT_CHARSET is
        // resolved.
        m_tm.tmCharSet = lf.lfCharSet == DEFAULT_CHARSET ? CharSetOfCodePage() : lf.lfCharSet;
        m_tm.tmFirstChar = 0x1E;
        m_tm.tmLastChar = 0xFFFC;
        m_tm.tmDefaultChar = 0x1F;
        m_tm.tmBreakChar = 0x20;
    }
    m_lineThickness = std::max(1, qt.lineWidth);
    // Keeps the underline within the descent. The inner max holds the upper bound at 1 or more,
    // since std::clamp needs its bounds in order even for a font with no descent.
    m_underlineOffset = std::clamp(qt.underlinePos, 1, std::max(1, int(m_tm.tmDescent)));
    m_strikeOutOffset = std::max(1, qt.strikeOutPos);
}

std::shared_ptr<FontEngine> FontEngine::Shared(const LOGFONTW& lf) {
    // Keyed by the font's fields with the face cut at its end (what follows it is not the font)
    // and by the code page, which gives the character set of DEFAULT_CHARSET.
    LOGFONTW key = lf;
    const size_t faceEnd = FaceOf(lf).size();
    std::fill(std::begin(key.lfFaceName) + faceEnd, std::end(key.lfFaceName), u'\0');
    const UINT acp = GetACP();
    // Looked up from the stack: a font is asked for at every change of style.
    char raw[sizeof key + sizeof acp];
    // The bytes can serve as a key because LOGFONTW has no padding: 20 + 8 + 64 = 92.
    std::memcpy(raw, &key, sizeof key);
    std::memcpy(raw + sizeof key, &acp, sizeof acp);
    const std::string_view bytes(raw, sizeof raw);
    // Per thread: an engine's glyph table grows as it draws. Bounded: a program that makes ever
    // new sizes lets go of the engines least recently asked for, so the fonts in use keep theirs.
    using Recent = std::list<std::pair<std::string, std::shared_ptr<FontEngine>>>;
    thread_local Recent recent; // most recently asked for first
    // The keys are views of the strings held in the list's nodes, so an entry here must never
    // outlive its node.
    thread_local std::unordered_map<std::string_view, Recent::iterator> engines;
    constexpr size_t kMaxEngines = 256;
    if (auto it = engines.find(bytes); it != engines.end()) {
        // Splicing relinks the node without moving it, so the stored iterator and the key's view
        // stay valid.
        recent.splice(recent.begin(), recent, it->second);
        return it->second->second;
    }
    if (engines.size() >= kMaxEngines) {
        // The map entry goes first, as its key reads the string that pop_back destroys. Whoever
        // still holds the evicted engine keeps it alive through the shared_ptr.
        engines.erase(recent.back().first);
        recent.pop_back();
    }
    auto engine = std::make_shared<FontEngine>(lf);
    recent.emplace_front(std::string(bytes), engine);
    // The key must view the string in the list, not bytes, which lies on this call's stack.
    engines.emplace(recent.front().first, recent.begin());
    return engine;
}

// Scales the unrounded advance, so rounding happens once: 6.4 at 1.5 gives 9.6 and so 10, where
// the rounded 6 would give 9.
FontEngine::Glyph FontEngine::Stretched(const QtFonts::Entry& e) const {
    Glyph g = e.glyph;
    if (g.visible)
        g.advance = std::max(0, int(std::lround(e.advance * m_stretch)));
    return g;
}

// The reference returned stays good as more glyphs are loaded: pages are allocated once and never
// move, and an unordered_map keeps its elements in place when it grows.
const FontEngine::QtFonts::Entry& FontEngine::QtFonts::Load(char32_t ch) {
    Page* page = nullptr;
    if (ch < kPlaneGlyphs) {
        std::unique_ptr<Page>& slot = pages[ch / kPageGlyphs];
        if (!slot)
            slot = std::make_unique<Page>();
        page = slot.get();
    } else if (auto it = beyond.find(ch); it != beyond.end()) {
        return it->second;
    }
    // Control characters keep this default, invisible and without advance, and are stored like the
    // rest so that they are not looked up again.
    Entry e;
    if (ch >= 0x20 && ch != 0x7F && !(ch >= 0x80 && ch < 0xA0)) {
        char32_t shown = MapSymbol(symbol, ch);
        QString s = QString::fromUcs4(&shown, 1);
        e.glyph.visible = true;
        for (uint8_t face = 0; face < 2; ++face) {
            QList<quint32> indexes = faces[face].glyphIndexesForString(s);
            // Index 0 is the font's missing glyph, so the fallback is tried next. If neither face
            // has the character, index and face stay 0: it is still visible, with the missing
            // glyph of the font itself.
            if (indexes.size() == 1 && indexes[0] != 0) {
                e.glyph.index = indexes[0];
                e.glyph.face = face;
                break;
            }
        }
        QList<QPointF> advances = faces[e.glyph.face].advancesForGlyphIndexes(QList<quint32>{e.glyph.index});
        e.advance = advances.isEmpty() ? 0.0 : advances[0].x();
        e.glyph.advance = std::max(0, int(std::lround(e.advance)));
    }
    if (page == nullptr)
        return beyond.emplace(ch, e).first->second;
    // U+0416 goes to page 4, slot 0x16. The known bit tells a loaded entry from one that is merely
    // default.
    page->entries[ch % kPageGlyphs] = e;
    page->known[ch % kPageGlyphs] = true;
    return page->entries[ch % kPageGlyphs];
}

} // namespace platform::gdi

// Qt finds the fonts through fontconfig, which keeps its caches for the life of the process; the
// leak checker of the sanitizer builds reads this at exit in every program of the layer.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

int EnumFontFamiliesExW(HDC, LPLOGFONTW lpLogfont, FONTENUMPROCW lpProc, LPARAM lParam, DWORD) {
    if (lpProc == nullptr)
        return 0;
    platform::EnsureGuiApplication();
    std::u16string wanted;
    // The search ends at the array's end, so a name without a terminator is read no further. An
    // empty name means no filter.
    if (lpLogfont != nullptr)
        wanted = std::u16string(lpLogfont->lfFaceName,
                                std::find(lpLogfont->lfFaceName, lpLogfont->lfFaceName + LF_FACESIZE, u'\0'));
    for (const QString& family : QFontDatabase::families()) {
        const std::u16string name(reinterpret_cast<const char16_t*>(family.utf16()),
                                  static_cast<size_t>(family.size()));
        // Compared with the installed names alone, without the aliases of MapFaceName: a face that
        // is only an alias calls nothing back and the result is 1.
        if (!wanted.empty() && QString::fromStdU16String(name).compare(QString::fromStdU16String(wanted),
                                                                       Qt::CaseInsensitive) != 0)
            continue;
        LOGFONTW lf{};
        // Cut to 31 units; the zeroed record supplies the terminator.
        const size_t n = std::min(name.size(), static_cast<size_t>(LF_FACESIZE - 1));
        std::copy_n(name.begin(), n, lf.lfFaceName);
        lf.lfCharSet = DEFAULT_CHARSET;
        TEXTMETRICW tm{};
        const int go = lpProc(&lf, &tm, TRUETYPE_FONTTYPE, lParam);
        if (go == 0)
            return 0;
    }
    return 1;
}
