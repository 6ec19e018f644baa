// The drawer's styles: the style record, the rule set with its CSS subset, value parsers, the
// style stack and the device context that follows the current style.
#include "pelmarlib/html/CPPHtmlDrawer.h"

#include <algorithm>

namespace {

// SetDefaultCssStyles feeds this sheet through the same parser as a caller's sheet. Sizes in
// percent, as for h6, sub and big, are taken from the size in force when the rule is applied, so
// they build up when nested; sizes in pt do not depend on it.
constexpr const char16_t* kDefaultCss =
    u"body {font-size: 10pt; color:black; font-family:Tahoma;Verdana}\r\n"
    u"p {font-size: 10pt; color:black; font-family:Tahoma;Verdana; font-weight:bold}\r\n"
    u"h1 {font-size: 14pt; color:black; font-family:Tahoma;Verdana; font-weight:bold}\r\n"
    u"h2 {font-size: 13pt; color:black; font-family:Tahoma;Verdana; font-weight:bold}\r\n"
    u"h3 {font-size: 12pt; color:black; font-family:Arial; font-weight:bold}\r\n"
    u"h4 {font-size: 10pt; color:black; font-family:Tahoma;Verdana; font-weight:bold}\r\n"
    u"h5 {font-size: 9pt; color:black; font-family:Tahoma;Verdana; font-weight:bold}\r\n"
    u"h6 {font-size: 65%; color:black; font-family:Tahoma;Verdana; font-weight:normal}\r\n"
    u"pre {font-size: 9pt; font-family:\"Courier\"; background-color:#fbedbb}\r\n"
    u"code {color:#990000; font-family:Arial}\r\n"
    u"a:link {text-decoration:none; color:blue}\r\n"
    u"a:hover {text-decoration:underline; color:blue}\r\n"
    u"sub {font-size:65%; vertical-align:bottom}\r\n"
    u"sup {font-size:65%; vertical-align:top}\r\n"
    u"big {font-size:125%}\r\n"
    u"small {font-size:85%}\r\n"
    u".cpp-comment {color:green; font-style:italic}\r\n";

// An unsigned number in C notation (decimal, 0x hexadecimal, leading 0 octal) at the start.
unsigned long ReadCNumber(const CString& s) {
    int i = 0;
    const int n = s.GetLength();
    while (i < n && s[i] == u' ') {
        ++i;
    }
    int base = 10;
    // The prefix is skipped for hexadecimal, so "0x1F" gives 31. A lone leading zero stays in
    // place as an octal digit, so "0" still gives 0 and "010" gives 8.
    if (i + 1 < n && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
        base = 16;
        i += 2;
    } else if (i < n && s[i] == u'0') {
        base = 8;
    }
    unsigned long long v = 0;
    for (; i < n; ++i) {
        const TCHAR c = s[i];
        int d = -1;
        if (c >= u'0' && c <= u'9') {
            d = c - u'0';
        } else if (c >= u'a' && c <= u'f') {
            d = c - u'a' + 10;
        } else if (c >= u'A' && c <= u'F') {
            d = c - u'A' + 10;
        }
        // The first character that is no digit of the base ends the number: "12px" gives 12, and
        // text without digits gives 0.
        if (d < 0 || d >= base) {
            break;
        }
        // The cap is applied after each digit and the step before it fits in 64 bits, so a long
        // digit string settles at 0xFFFFFFFF instead of wrapping.
        v = std::min<unsigned long long>(v * base + d, 0xFFFFFFFFull);
    }
    return static_cast<unsigned long>(v);
}

// The leading decimal digits as a number (0 without any), kept within 32 bits.
long long LeadingNumber(std::u16string_view s) {
    long long v = 0;
    for (size_t i = 0; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i) {
        v = std::min<long long>(v * 10 + (s[i] - u'0'), 0x7FFFFFFF);
    }
    return v;
}

// The range is symmetric and leaves out the smallest int, so negating a result cannot overflow.
int Clamp32(long long v) {
    return static_cast<int>(std::clamp<long long>(v, -0x7FFFFFFF, 0x7FFFFFFF));
}

} // namespace

// Copy on write: rule sets can be shared between drawers, and SetTextStyle and RemoveTextStyle
// come through here before changing one. A set with another holder is copied first; without that,
// an edit in one drawer would show up in the others.
CPPHtmlDrawer::StyleRules& CPPHtmlDrawer::OwnRules() {
    if (!m_rules) {
        m_rules = std::make_shared<StyleRules>();
    } else if (m_rules.use_count() > 1) {
        // The copy shares the parsed property lists, which are const, so no rule is parsed again.
        m_rules = std::make_shared<StyleRules>(*m_rules);
    }
    return *m_rules;
}

void CPPHtmlDrawer::SetDefaultCssStyles() {
    // Every drawer starts with these rules (a list makes one for each row it draws): read once.
    static const std::shared_ptr<StyleRules> rules = [this] {
        m_rules = std::make_shared<StyleRules>();
        // The argument is not null, so SetCssStyles does not call back here. While it parses, the
        // set it makes has one holder and is filled in place; once the static pointer holds it
        // too, OwnRules makes a copy on a drawer's first edit.
        SetCssStyles(kDefaultCss);
        return m_rules;
    }();
    m_rules = rules;
    m_strCssStyles = kDefaultCss;
}

// Replaces the whole rule set rather than adding to it; null brings back the defaults. The scan
// takes the first word as the rule's name and the text between the next braces as its value, so
// "h1 {color:red}" becomes SetTextStyle("h1", "color:red"). An unfinished rule ends the scan, and
// the rules before it stay.
void CPPHtmlDrawer::SetCssStyles(LPCTSTR lpszCssString) {
    if (lpszCssString == nullptr) {
        SetDefaultCssStyles();
        return;
    }
    // A new set is made instead of clearing the old one, which other drawers may still be using.
    m_rules = std::make_shared<StyleRules>();
    m_strCssStyles = lpszCssString;
    const CString& css = m_strCssStyles;
    const int n = css.GetLength();
    int pos = 0;
    while (pos < n) {
        if (!GetIndexNextAlphaNum(css, pos)) {
            break;
        }
        int end = pos;
        // A colon does not end the name, so "a:link" and "a:hover" stay separate rules.
        while (end < n && css[end] != u' ' && css[end] != u'{') {
            ++end;
        }
        if (end >= n) {
            break;
        }
        const CString name = css.Mid(pos, end - pos);
        const int open = css.Find(u'{', end);
        const int close = open < 0 ? -1 : css.Find(u'}', open + 1);
        if (open < 0 || close < 0) {
            break;
        }
        if (!name.IsEmpty()) {
            // A name met twice replaces the earlier rule as a whole; their properties are not
            // merged.
            SetTextStyle(name.GetString(), css.Mid(open + 1, close - open - 1).GetString());
        }
        pos = close + 1;
    }
}

void CPPHtmlDrawer::SetCssStyles(DWORD dwIdCssString, LPCTSTR lpszPathDll) {
    const CString css = lpszPathDll != nullptr && *lpszPathDll != 0
                            ? GetStringFromDll(dwIdCssString, lpszPathDll)
                            : GetStringFromResource(dwIdCssString);
    // The text goes on as a pointer that is not null, so an empty string gives an empty rule set,
    // not the defaults.
    SetCssStyles(css.GetString());
}

// Null means there is no such rule; a rule without text gives an empty string. The pointer leads
// into the string held by the rule set, so it must not be kept across a change of that rule or of
// the set.
LPCTSTR CPPHtmlDrawer::GetTextStyle(LPCTSTR lpszStyleName) const {
    CString name(lpszStyleName);
    name.MakeLower();
    const auto it = m_rules->texts.find(name);
    return it == m_rules->texts.end() ? nullptr : it->second.GetString();
}

// The rule is parsed here once, and SelectNewHtmlStyle then applies the parsed form whenever a tag
// needs it. Both maps are written under the same lower-case name and must stay in step: texts
// answers GetTextStyle, properties serves the drawing. A null value counts as an empty one and
// gives a rule that changes nothing.
void CPPHtmlDrawer::SetTextStyle(LPCTSTR lpszStyleName, LPCTSTR lpszStyleValue) {
    CString name(lpszStyleName);
    name.MakeLower();
    const CString value(lpszStyleValue != nullptr ? lpszStyleValue : u"");
    StyleRules& rules = OwnRules();
    rules.properties[name] = std::make_shared<const StyleProperties>(ReadTextStyle(value));
    rules.texts[name] = value;
}

void CPPHtmlDrawer::RemoveTextStyle(LPCTSTR lpszStyleName) {
    CString name(lpszStyleName);
    name.MakeLower();
    StyleRules& rules = OwnRules();
    rules.texts.erase(name);
    rules.properties.erase(name);
}

// Kept without effect: nothing asks what adding to a rule would mean.
void CPPHtmlDrawer::AddToTextStyle(LPCTSTR, LPCTSTR) {}

// Overlays a named rule on cs. Fields the rule does not mention keep what they had, which is how
// inner tags inherit from outer ones; an unknown name leaves cs as it is.
void CPPHtmlDrawer::SelectNewHtmlStyle(LPCTSTR lpszNameStyle, _STRUCT_CHANGESTYLE& cs) {
    CString name(lpszNameStyle);
    name.MakeLower();
    if (const auto it = m_rules->properties.find(name); it != m_rules->properties.end()) {
        ApplyTextStyle(*it->second, cs);
    }
}

// For style text that is not in the rule set: it is parsed afresh on each call and then applied in
// the same way as a rule.
void CPPHtmlDrawer::UnpackTextStyle(CString strStyle, _STRUCT_CHANGESTYLE& cs) {
    ApplyTextStyle(ReadTextStyle(std::move(strStyle)), cs);
}

namespace {

// ReadTextStyle stores these in nProperty and ApplyTextStyle switches on them. A new value needs
// an entry in kStyleProps and a case in ApplyTextStyle, and one in ReadTextStyle too if it holds a
// length or a colour.
enum StyleProp {
    propFontSize,
    propFontFamily,
    propFontStyle,
    propFontWeight,
    propTextAlign,
    propTextTransform,
    propColor,
    propBackgroundColor,
    propTextDecoration,
    propVerticalAlign,
    propBorderColor,
    propBorderWidth,
    propBorderStyle,
    propMargin,
    propPadding,
};

struct StylePropName {
    const char16_t* name;
    StyleProp prop;
};

// The names are lower case because ReadTextStyle lowers the text first, and they must match in
// full, so "border-color" is not taken for "color". "size" is a second name for the border width.
constexpr StylePropName kStyleProps[] = {
    {u"font-size", propFontSize},
    {u"font-family", propFontFamily},
    {u"font-style", propFontStyle},
    {u"font-weight", propFontWeight},
    {u"text-align", propTextAlign},
    {u"text-transform", propTextTransform},
    {u"color", propColor},
    {u"background-color", propBackgroundColor},
    {u"text-decoration", propTextDecoration},
    {u"vertical-align", propVerticalAlign},
    {u"border-color", propBorderColor},
    {u"border-width", propBorderWidth},
    {u"size", propBorderWidth},
    {u"border-style", propBorderStyle},
    {u"margin", propMargin},
    {u"padding", propPadding},
};

} // namespace

// Turns "name:value; name:value" text into a list in the order written. Lengths stay as number and
// unit until LengthIn resolves them against a device, so the parsed list can be shared between
// drawers.
CPPHtmlDrawer::StyleProperties CPPHtmlDrawer::ReadTextStyle(CString strStyle) const {
    StyleProperties props;
    // Lowers values as well as names, so the keyword comparisons made later need no case handling
    // of their own.
    strStyle.MakeLower();
    const int n = strStyle.GetLength();
    int pos = 0;
    while (pos < n) {
        if (!GetIndexNextAlphaNum(strStyle, pos)) {
            break;
        }
        int end = pos;
        while (end < n && strStyle[end] != u' ' && strStyle[end] != u':') {
            ++end;
        }
        // A word that runs to the end of the text has no value and is dropped.
        if (end >= n) {
            break;
        }
        const CString prop = strStyle.Mid(pos, end - pos);
        pos = end;
        CString value = GetParameterString(strStyle, pos, u':', u";");
        if (pos < n && strStyle[pos] == u';') {
            ++pos;
        } else if (pos == end) {
            ++pos; // a property without ":" has no value; go on after it
        }
        for (const StylePropName& known : kStyleProps) {
            if (prop == known.name) {
                StyleProperty p{known.prop, std::move(value), {}, {}};
                switch (known.prop) {
                case propFontSize:
                case propMargin:
                case propPadding:
                    p.length = ReadLength(p.sValue);
                    break;
                case propColor:
                case propBackgroundColor:
                case propBorderColor:
                    p.color = ReadColor(p.sValue);
                    break;
                default:
                    break;
                }
                // Repeated properties are all kept, and the last one wins when they are applied.
                // Names missing from the table are ignored.
                props.push_back(std::move(p));
                break;
            }
        }
    }
    return props;
}

// Works through the properties in order, so later ones see the effect of earlier ones: after
// font-size:20px, font-size:50% gives 10.
void CPPHtmlDrawer::ApplyTextStyle(const StyleProperties& props, _STRUCT_CHANGESTYLE& cs) const {
    for (const StyleProperty& p : props) {
        const CString& value = p.sValue;
        switch (p.nProperty) {
        case propFontSize:
            // TRUE lets the plain numbers 1 to 7 pick from the size table in LengthIn. An em is a
            // multiple of the height in m_tm, the metrics last read, not of cs.nSizeFont.
            cs.nSizeFont = std::clamp(LengthIn(p.length, cs.nSizeFont, TRUE), 0, kMaxFontHeight);
            break;
        case propFontFamily:
            if (!value.IsEmpty()) {
                cs.sFaceFont = value;
            }
            break;
        case propFontStyle:
            cs.bItalicFont = GetStyleFontStyle(value, cs.bItalicFont);
            break;
        case propFontWeight:
            cs.nWeightFont = GetStyleFontWeight(value, cs.nWeightFont);
            break;
        case propTextAlign:
            cs.nHorzAlign = GetStyleHorzAlign(value, cs.nHorzAlign);
            break;
        case propTextTransform:
            cs.nTextTransform = GetStyleTextTransform(value, cs.nTextTransform);
            break;
        case propColor:
            // A disabled drawer uses colour 0, which is black, whatever the rule says. Otherwise
            // an unreadable colour keeps the current one.
            cs.crText = m_bIsEnable ? p.color.value_or(cs.crText) : 0;
            break;
        case propBackgroundColor:
            // An empty value or "transparent" changes the mode alone. An unreadable colour still
            // switches to opaque and keeps the previous background colour.
            if (!m_bIsEnable || value.IsEmpty() || value == u"transparent") {
                cs.nBkMode = TRANSPARENT;
            } else {
                cs.nBkMode = OPAQUE;
                cs.crBkgnd = p.color.value_or(cs.crBkgnd);
            }
            break;
        case propTextDecoration:
            StyleTextDecoration(value, cs);
            break;
        case propVerticalAlign:
            cs.nVertAlign = GetStyleVertAlign(value, cs.nVertAlign);
            break;
        case propBorderColor:
            cs.crBorderLight = m_bIsEnable ? p.color.value_or(cs.crBorderLight) : 0;
            cs.crBorderDark = cs.crBorderLight;
            break;
        case propBorderWidth:
            cs.nBorderWidth = std::clamp(StyleBorderWidth(value, cs.nBorderWidth), 0, kMaxPixels);
            // Width and style move together: width 0 removes the style, and a width given where no
            // style was set makes the line solid.
            if (cs.nBorderWidth == 0) {
                cs.nBorderStyle = 0;
            } else if (cs.nBorderStyle == 0) {
                cs.nBorderStyle = CPPDrawManager::PEN_SOLID;
            }
            break;
        case propBorderStyle:
            cs.nBorderStyle = StyleBorder(value, cs.nBorderStyle);
            // The same link from the other side: a visible style needs at least one pixel. "none"
            // leaves the width alone here, and AnalyseCellParam clears it later for tables, rows
            // and cells.
            if (cs.nBorderStyle != 0 && cs.nBorderWidth == 0) {
                cs.nBorderWidth = 1;
            }
            break;
        case propMargin:
            cs.nCellPadding = std::clamp(LengthIn(p.length, cs.nCellPadding), 0, kMaxPixels);
            break;
        case propPadding:
            cs.nCellSpacing = std::clamp(LengthIn(p.length, cs.nCellSpacing), 0, kMaxPixels);
            break;
        }
    }
}

void CPPHtmlDrawer::SetDefaultStyles(_STRUCT_CHANGESTYLE& cs) {
    const int nWidth = cs.nWidth;
    const int nHeight = cs.nHeight;
    cs = _STRUCT_CHANGESTYLE{};
    // Width and height asked for are not the defaults' business.
    cs.nWidth = nWidth;
    cs.nHeight = nHeight;
}

// With FALSE it pushes a copy of the current style, with TRUE it pops one if the top entry has the
// same strTag. Callers set strTag before both calls and change the style after the push, so the
// stack holds the state from before the tag. A closing tag that does not match, say "i" over "b",
// leaves the stack alone and returns FALSE.
BOOL CPPHtmlDrawer::StoreRestoreStyle(BOOL bRestore) {
    if (!bRestore) {
        if (static_cast<int>(m_arrStack.size()) >= kMaxStyleDepth) {
            return FALSE;
        }
        m_arrStack.push_back(m_defStyle);
        return TRUE;
    }
    BOOL ok = FALSE;
    if (!m_arrStack.empty() && m_arrStack.back().strTag == m_defStyle.strTag) {
        m_defStyle = m_arrStack.back();
        m_arrStack.pop_back();
        ok = TRUE;
    }
    // Cleared on both outcomes, since a popped record brings its own tag name back and that must
    // not match a later restore by accident.
    m_defStyle.strTag.Empty();
    return ok;
}

// Starts from m_lfDefault, so fields a style has no say in, such as the character set, keep their
// default.
LOGFONT CPPHtmlDrawer::StyleFont() const {
    LOGFONT lf = m_lfDefault;
    lf.lfHeight = m_defStyle.nSizeFont;
    lf.lfWeight = m_defStyle.nWeightFont;
    lf.lfItalic = m_defStyle.bItalicFont ? 1 : 0;
    lf.lfUnderline = m_defStyle.bUnderlineFont ? 1 : 0;
    lf.lfStrikeOut = m_defStyle.bStrikeOutFont ? 1 : 0;
    // One place is kept for the terminating zero. Zeroing the whole array below also lets
    // UpdateContext compare names over their full length.
    const CString face = m_defStyle.sFaceFont.Left(LF_FACESIZE - 1);
    std::fill(std::begin(lf.lfFaceName), std::end(lf.lfFaceName), 0);
    std::copy(face.GetString(), face.GetString() + face.GetLength(), lf.lfFaceName);
    return lf;
}

void CPPHtmlDrawer::SelectFont() {
    const LOGFONT lf = StyleFont();
    m_lfSelected = lf;
    HFONT hFont = ::CreateFontIndirect(&lf);
    HGDIOBJ hPrev = ::SelectObject(m_hDC, reinterpret_cast<HGDIOBJ>(hFont));
    // Kept from the first selection: that is the font the device context came with, and it has to
    // go back before one of ours is deleted.
    if (m_hOldFont == nullptr) {
        m_hOldFont = reinterpret_cast<HFONT>(hPrev);
    }
    m_hFont = hFont;
}

// The order matters: a font should not be deleted while it is selected into a device context, so
// the original is put back first.
void CPPHtmlDrawer::ReleaseFont() {
    if (m_hOldFont != nullptr) {
        ::SelectObject(m_hDC, reinterpret_cast<HGDIOBJ>(m_hOldFont));
    }
    if (m_hFont != nullptr) {
        ::DeleteObject(reinterpret_cast<HGDIOBJ>(m_hFont));
        m_hFont = nullptr;
    }
}

// Cleared first, so that after a failed call the em unit sees zeros rather than the metrics of the
// previous font.
void CPPHtmlDrawer::TextMetrics() {
    m_tm = TEXTMETRIC{};
    ::GetTextMetrics(m_hDC, &m_tm);
}

void CPPHtmlDrawer::UpdateContext() {
    if (m_hDC == nullptr) {
        return;
    }
    // Most tags (tables, rows, cells, alignment) leave the font as it is: keep it then.
    const LOGFONT lf = StyleFont();
    // The fields compared are those StyleFont takes from the style; the others come from
    // m_lfDefault and have no part in the decision.
    const LOGFONT& was = m_lfSelected;
    const bool same =
        lf.lfHeight == was.lfHeight && lf.lfWeight == was.lfWeight && lf.lfItalic == was.lfItalic &&
        lf.lfUnderline == was.lfUnderline && lf.lfStrikeOut == was.lfStrikeOut &&
        std::equal(std::begin(lf.lfFaceName), std::end(lf.lfFaceName), std::begin(was.lfFaceName));
    if (m_hFont != nullptr && same) {
        ApplyTextColours();
        return;
    }
    if (m_hOldFont != nullptr) {
        ::SelectObject(m_hDC, reinterpret_cast<HGDIOBJ>(m_hOldFont));
    }
    if (m_hFont != nullptr) {
        ::DeleteObject(reinterpret_cast<HGDIOBJ>(m_hFont));
        m_hFont = nullptr;
    }
    // The metrics must be read after the selection, because LengthIn uses m_tm for em.
    SelectFont();
    TextMetrics();
    ApplyTextColours();
}

// When m_dcColours holds a value, it mirrors what the context was last given, and unchanged
// colours cost no GDI call. While it is empty the colours are set on each call and nothing is
// remembered; this method does not start the mirror itself.
void CPPHtmlDrawer::ApplyTextColours() {
    const TextColours now{m_defStyle.nBkMode, m_defStyle.crText, m_defStyle.crBkgnd};
    if (m_dcColours && m_dcColours->nBkMode == now.nBkMode && m_dcColours->crText == now.crText &&
        m_dcColours->crBkgnd == now.crBkgnd) {
        return;
    }
    ::SetBkMode(m_hDC, now.nBkMode);
    ::SetTextColor(m_hDC, now.crText);
    ::SetBkColor(m_hDC, now.crBkgnd);
    if (m_dcColours) {
        m_dcColours = now;
    }
}

// An empty value counts as "normal", and an unknown word keeps the inherited setting. The readers
// for alignment, text transform and border style follow the same pattern.
int CPPHtmlDrawer::GetStyleFontStyle(const CString& str, BOOL bDefault) const {
    if (str.IsEmpty() || str == u"normal") {
        return FALSE;
    }
    if (str == u"italic" || str == u"oblique") {
        return TRUE;
    }
    return bDefault;
}

// The current weight is not used: "bolder" and "lighter" give fixed weights, "600" gives 600, and
// an unknown word without digits gives 0.
int CPPHtmlDrawer::GetStyleFontWeight(const CString& str, int) const {
    if (str.IsEmpty() || str == u"normal") {
        return FW_NORMAL;
    }
    if (str == u"bold") {
        return FW_BOLD;
    }
    if (str == u"bolder") {
        return 900;
    }
    if (str == u"lighter") {
        return 100;
    }
    return Clamp32(LeadingNumber(str.Str()));
}

int CPPHtmlDrawer::GetStyleHorzAlign(const CString& str, int nDefault) const {
    if (str.IsEmpty() || str == u"left") {
        return 0;
    }
    if (str == u"center") {
        return 1;
    }
    if (str == u"right") {
        return 2;
    }
    return nDefault;
}

// DrawHtmlTableCell moves its content for 1 and 2; top and baseline both leave it at the upper
// edge.
int CPPHtmlDrawer::GetStyleVertAlign(const CString& str, int nDefault) const {
    if (str.IsEmpty() || str == u"baseline") {
        return 3;
    }
    if (str == u"middle" || str == u"vcenter") {
        return 1;
    }
    if (str == u"top") {
        return 0;
    }
    if (str == u"bottom") {
        return 2;
    }
    return nDefault;
}

int CPPHtmlDrawer::GetStyleTextTransform(const CString& str, int nDefault) const {
    if (str.IsEmpty() || str == u"none") {
        return 0;
    }
    if (str == u"uppercase") {
        return 1;
    }
    if (str == u"lowercase") {
        return 2;
    }
    if (str == u"capitalize") {
        return 3;
    }
    return nDefault;
}

// The result lands in nBorderStyle, which the table code compares with the pen constants of
// CPPDrawManager, so these numbers must agree with those.
int CPPHtmlDrawer::StyleBorder(const CString& str, int nDefault) const {
    if (str.IsEmpty() || str == u"none") {
        return 0;
    }
    if (str == u"solid") {
        return 1;
    }
    if (str == u"dashed") {
        return 2;
    }
    if (str == u"dotted") {
        return 3;
    }
    if (str == u"double") {
        return 6;
    }
    return nDefault;
}

// The keywords scale the current width with rounding: from 4, "thin" gives (300 + 50) / 100 = 3
// and "thick" gives 5. From 0 they give 0, so a keyword alone does not create a border.
int CPPHtmlDrawer::StyleBorderWidth(const CString& str, int nDefault) const {
    if (str == u"thin") {
        return (nDefault * 75 + 50) / 100;
    }
    if (str == u"thick") {
        return (nDefault * 125 + 50) / 100;
    }
    if (str == u"medium") {
        return nDefault;
    }
    return GetLengthUnit(str, nDefault);
}

// Words are applied from left to right on top of the inherited flags, so "underline line-through"
// sets two of them and "none" clears all three.
void CPPHtmlDrawer::StyleTextDecoration(const CString& str, _STRUCT_CHANGESTYLE& cs) const {
    const CString value = str.IsEmpty() ? CString(u"none") : str;
    int pos = 0;
    const int n = value.GetLength();
    while (pos < n) {
        while (pos < n && (value[pos] == u' ' || value[pos] == u',')) {
            ++pos;
        }
        const int start = pos;
        while (pos < n && value[pos] != u' ' && value[pos] != u',') {
            ++pos;
        }
        const CString word = value.Mid(start, pos - start);
        if (word == u"none") {
            cs.bUnderlineFont = FALSE;
            cs.bStrikeOutFont = FALSE;
            cs.bOverlineFont = FALSE;
        } else if (word == u"underline") {
            cs.bUnderlineFont = TRUE;
        } else if (word == u"line-through") {
            cs.bStrikeOutFont = TRUE;
        } else if (word == u"overline") {
            cs.bOverlineFont = TRUE;
        }
    }
}

COLORREF CPPHtmlDrawer::GetStyleColor(const CString& str, COLORREF crDefault) const {
    return ReadColor(str).value_or(crDefault);
}

std::optional<COLORREF> CPPHtmlDrawer::ReadColor(const CString& str) const {
    if (str.IsEmpty()) {
        return std::nullopt;
    }
    if (str[0] == u'#') {
        // Six digits are required, so the three-digit CSS form gives no value and the caller keeps
        // its colour.
        if (str.GetLength() != 7) {
            return std::nullopt;
        }
        const unsigned long rgb = ReadCNumber(u"0x" + str.Mid(1));
        // COLORREF keeps red in the low byte, the reverse of the CSS order, hence the shifts:
        // "#fbedbb" becomes RGB(251, 237, 187).
        return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    }
    // A number is taken as a COLORREF as it stands, so "0x0000FF" is red here while "#0000FF" is
    // blue.
    if (str[0] >= u'0' && str[0] <= u'9') {
        return static_cast<COLORREF>(ReadCNumber(str));
    }
    return FindColorName(str.GetString());
}

BOOL CPPHtmlDrawer::IsPercentableValue(const CString& str) {
    return !str.IsEmpty() && str[str.GetLength() - 1] == u'%';
}

int CPPHtmlDrawer::GetLengthUnit(const CString& str, int nDefault, BOOL bFont) const {
    return LengthIn(ReadLength(str), nDefault, bFont);
}

// Splits a length into number and unit without resolving it. Digits are read up to the first other
// character, so "1.5em" gives 1, and a leading sign is dropped.
CPPHtmlDrawer::Length CPPHtmlDrawer::ReadLength(const CString& str) {
    Length out;
    if (str.IsEmpty()) {
        return out;
    }
    const std::u16string_view text = str.Str();
    const std::u16string_view value = text[0] == u'+' || text[0] == u'-' ? text.substr(1) : text;
    out.nNumber = LeadingNumber(value);
    if (IsPercentableValue(str)) {
        out.unit = Length::kPercent;
        return out;
    }
    static constexpr std::pair<std::u16string_view, Length::Unit> kUnits[] = {
        {u"px", Length::kPx}, {u"ex", Length::kEx}, {u"em", Length::kEm}, {u"in", Length::kIn},
        {u"cm", Length::kCm}, {u"mm", Length::kMm}, {u"pt", Length::kPt}, {u"pc", Length::kPc},
    };
    // The unit is looked for in the last two characters, so "12 px" is understood as well as
    // "12px".
    if (value.size() >= 2) {
        for (const auto& [name, unit] : kUnits) {
            if (value.substr(value.size() - 2) == name) {
                out.unit = unit;
                return out;
            }
        }
    }
    out.unit = Length::kPlain;
    // Without a unit the text is read again in C notation: "0x10" gives 16 and "010" gives 8.
    out.nNumber = ReadCNumber(CString(value.data(), static_cast<int>(value.size())));
    return out;
}

// nDefault is the value in force: it is returned for an empty length and is the base for percent.
int CPPHtmlDrawer::LengthIn(const Length& length, int nDefault, BOOL bFont) const {
    const long long number = length.nNumber;
    switch (length.unit) {
    case Length::kNone:
        return nDefault;
    case Length::kPercent:
        // Adding 50 rounds to the nearest whole: 65% of 16 is (1040 + 50) / 100 = 10.
        return Clamp32((static_cast<long long>(nDefault) * number + 50) / 100);
    case Length::kPx:
        return Clamp32(number);
    case Length::kEx:
    case Length::kEm: {
        int h = m_tm.tmHeight;
        if (length.unit == Length::kEx) {
            SIZE sz{};
            // Without a device context, or if the measuring fails, ex uses the same height as em.
            if (m_hDC != nullptr && ::GetTextExtentPoint32(m_hDC, u"x", 1, &sz)) {
                h = sz.cy;
            }
        }
        return Clamp32(number * h);
    }
    case Length::kIn:
    case Length::kCm:
    case Length::kMm:
    case Length::kPt:
    case Length::kPc: {
        // 96 dots per inch is used when there is no device context. The divisions below drop the
        // fraction: 10pt at 96 dpi is 960 / 72 = 13 pixels.
        const int dpi = m_hDC != nullptr ? ::GetDeviceCaps(m_hDC, LOGPIXELSY) : 96;
        const long long product = number * (dpi > 0 ? dpi : 96);
        switch (length.unit) {
        case Length::kIn:
            return Clamp32(product);
        case Length::kCm:
            return Clamp32(static_cast<long long>(product / 2.54));
        case Length::kMm:
            return Clamp32(static_cast<long long>(product / 25.4));
        case Length::kPt:
            return Clamp32(product / 72);
        default:
            return Clamp32(product / 6);
        }
    }
    case Length::kPlain:
        break;
    }
    const unsigned long plain = static_cast<unsigned long>(number);
    // For fonts the plain numbers 1 to 7 pick from this table, so 3 gives 12; larger ones are
    // taken as they are.
    if (bFont && plain >= 1 && plain <= 7) {
        static const int sizes[] = {8, 10, 12, 14, 18, 24, 36};
        return sizes[plain - 1];
    }
    // Numbers above 0x7FFFFFFF turn negative here; the clamps in ApplyTextStyle and
    // AnalyseCellParam bring them to their lower bound.
    return static_cast<int>(static_cast<unsigned int>(plain));
}

CString CPPHtmlDrawer::GetStyleString(CString str, const CString& strDefault) const {
    return str.IsEmpty() ? strDefault : str;
}

// Reads letters as switches for m_defStyle: "b-i" turns bold on and italic off. A minus holds for
// the one character after it, as bSet goes back to TRUE each time. The device context follows at
// the next UpdateContext.
void CPPHtmlDrawer::GetStyleFontShortForm(CString& str) {
    BOOL bSet = TRUE;
    for (int i = 0; i < str.GetLength(); ++i) {
        const TCHAR c = str[i];
        if (c == u'-') {
            bSet = FALSE;
            continue;
        }
        switch (c) {
        case u'b':
            m_defStyle.nWeightFont = bSet ? FW_BOLD : FW_NORMAL;
            break;
        case u'i':
            m_defStyle.bItalicFont = bSet;
            break;
        case u'u':
            m_defStyle.bUnderlineFont = bSet;
            break;
        case u's':
            m_defStyle.bStrikeOutFont = bSet;
            break;
        case u'o':
            m_defStyle.bOverlineFont = bSet;
            break;
        default:
            break;
        }
        bSet = TRUE;
    }
}

// Read on the first call and then kept, a failure included, so later changes of the system font
// are not seen. The pointer leads to static storage and must not be freed; null means the metrics
// could not be read.
const LOGFONT* CPPHtmlDrawer::GetSystemToolTipFont() {
    static LOGFONT lf{};
    static bool ok = [] {
        NONCLIENTMETRICS ncm{};
        ncm.cbSize = 500;
        if (!::SystemParametersInfo(SPI_GETNONCLIENTMETRICS, ncm.cbSize, &ncm, 0)) {
            return false;
        }
        lf = ncm.lfStatusFont;
        return true;
    }();
    return ok ? &lf : nullptr;
}
