/*
 * Parses text made of "[NAME]", a body and "[]" into a map from names to bodies, and hands the
 * bodies out by name. Loading from a resource or a file ends in LoadFromString, which hides the
 * escapes, cuts the sections out in order and stores each one as soon as it is complete.
 * GetTemplate and SetTemplate put the current prefix before the name, while loading and
 * RemoveElement take the name as it stands. BuildTemplate writes the map back as sectioned text.
 */
#include "pelmarlib/html/CHTMLTemplate.h"

#include "pelmarlib/core/CAccStringT.h"
#include "platform/base/file/CFile.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/base/string/CodePage.h"

#include <map>
#include <string>

namespace {

// Whether the HTML resource holds UTF-16 text (it starts with the byte-order mark).
bool IsUtf16Resource(UINT nResourceID) {
    platform::ResourceData data{};
    if (!platform::FindResourceData(nullptr, RT_HTML, MAKEINTRESOURCE(nResourceID), data) || data.size < 2)
        return false;
    const auto* bytes = static_cast<const unsigned char*>(data.data);
    return bytes[0] == 0xFF && bytes[1] == 0xFE;
}

// "[[", "]]" and "~" become marks that no later step mistakes for syntax.
std::u16string HideEscapes(const std::u16string& text) {
    std::u16string out;
    out.reserve(text.size() + 16);
    // The tilde has to be hidden too, or a literal "~1" would come back as a bracket: "a~1"
    // becomes "a~31" here, and RestoreEscapes turns that into "a~1" again.
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'[' && i + 1 < text.size() && text[i + 1] == u'[') {
            out += u"~1";
            ++i;
        } else if (c == u']' && i + 1 < text.size() && text[i + 1] == u']') {
            out += u"~2";
            ++i;
        } else if (c == u'~') {
            out += u"~3";
        } else {
            out += c;
        }
    }
    return out;
}

std::u16string RestoreEscapes(const std::u16string& text) {
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A pair such as "[[" comes back as a single "[". A tilde followed by anything but 1, 2 or
        // 3, or standing last, is copied unchanged.
        if (text[i] == u'~' && i + 1 < text.size()) {
            const char16_t m = text[i + 1];
            if (m == u'1' || m == u'2' || m == u'3') {
                out += m == u'1' ? u'[' : m == u'2' ? u']' : u'~';
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// The position of the next c at or after pos that no backslash escapes, or npos.
size_t FindUnescaped(const std::u16string& text, size_t pos, char16_t c) {
    for (size_t i = pos; i < text.size(); ++i) {
        if (text[i] == u'\\') {
            // The character after the backslash is stepped over unseen, so "\[" does not open a
            // section.
            ++i;
            continue;
        }
        if (text[i] == c)
            return i;
    }
    return std::u16string::npos;
}

} // namespace

CHTMLTemplate::CHTMLTemplate(UINT nResourceID) {
    if (nResourceID != 0)
        LoadTemplate(nResourceID);
}

int CHTMLTemplate::LoadTemplate(UINT nResourceID) {
    CxString text;
    text.LoadHTML(nResourceID);
    if (text.IsEmpty())
        return 0;
    // A byte resource that declares UTF-8 is read as UTF-8; UTF-16 text is decoded already.
    if (text.Find(u"charset=utf-8") >= 0 && !IsUtf16Resource(nResourceID))
        text.LoadHTML(nResourceID, 1);
    return LoadFromString(text, nResourceID, 0);
}

int CHTMLTemplate::LoadFromString(LPCTSTR pszText, UINT, int bOverwrite) {
    if (pszText == nullptr || *pszText == 0)
        return 0;
    const std::u16string text = HideEscapes(pszText);
    size_t pos = 0;
    for (;;) {
        const size_t open = FindUnescaped(text, pos, u'[');
        // Text between sections is skipped, and running out of "[" is the normal end, so a text
        // without any section also returns 1.
        if (open == std::u16string::npos)
            return 1;
        const size_t close = FindUnescaped(text, open + 1, u']');
        // A name that is empty or not closed fails the load, but the sections stored before it
        // stay in the map.
        if (close == std::u16string::npos || close == open + 1)
            return 0;
        const CString name(std::u16string_view(text).substr(open + 1, close - open - 1));
        CString existing;
        // Without overwriting, a name that is already known ends the load. That includes a name
        // used twice in this same text, as the first one is stored by then.
        if (!bOverwrite && m_sections.Lookup(name, existing))
            return 0;
        pos = close + 1;
        // The first plain "[]" ends the body, and a backslash does not prevent it. A body that
        // needs these characters writes "[[]]", which is "~1~2" by now and does not match.
        const size_t end = text.find(u"[]", pos);
        if (end == std::u16string::npos)
            return 0;
        CxString body(CString(std::u16string_view(text).substr(pos, end - pos)));
        pos = end + 2;
        body.TranslateHTML();
        // The marks are resolved last, so TranslateHTML still sees "~1" where the stored section
        // has "[".
        m_sections.SetAt(name, CString(RestoreEscapes(body.Str())));
    }
}

int CHTMLTemplate::LoadFromFile(LPCTSTR pszPath, int bOverwrite) {
    CFile file;
    if (!file.Open(pszPath, CFile::modeRead | CFile::shareDenyWrite))
        return 0;
    std::string bytes(static_cast<size_t>(file.GetLength()), '\0');
    const UINT nRead = bytes.empty() ? 0 : file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    // Fewer bytes may arrive than the length promised; the zero filling behind them must not be
    // decoded as text.
    bytes.resize(nRead);
    file.Close();
    std::u16string text;
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        // Starts behind the byte-order mark and puts the low byte first, so 41 00 gives "A". An
        // odd last byte is dropped.
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          (static_cast<unsigned char>(bytes[i + 1]) << 8));
    } else {
        text = DecodeCodePage(CP_THREAD_ACP, bytes);
    }
    return LoadFromString(CString(std::move(text)), 0, bOverwrite);
}

CxString CHTMLTemplate::GetTemplate(LPCTSTR pszName, LPCTSTR pszDefault) const {
    CString text;
    // A null name counts as empty, so the key is then the prefix alone.
    if (m_sections.Lookup(m_sPrefix + CString(pszName != nullptr ? pszName : u""), text))
        return CxString(text);
    return CxString(pszDefault != nullptr ? pszDefault : u"");
}

int CHTMLTemplate::SetTemplate(LPCTSTR pszName, LPCTSTR pszText, int bOverwrite) {
    const CString name = m_sPrefix + CString(pszName != nullptr ? pszName : u"");
    CString existing;
    if (!bOverwrite && m_sections.Lookup(name, existing))
        return 0;
    m_sections.SetAt(name, CString(pszText != nullptr ? pszText : u""));
    return 1;
}

void CHTMLTemplate::SetPrefix(LPCTSTR pszPrefix) {
    // The dot is part of the stored prefix: after SetPrefix("Main"), GetTemplate("Row") looks for
    // "Main.Row". Null or an empty text removes the prefix.
    m_sPrefix = pszPrefix != nullptr && *pszPrefix != 0 ? CString(pszPrefix) + u"." : CString();
}

CxString CHTMLTemplate::BuildTemplate() const {
    // Names in character-code order, as the library's string-keyed map keeps them.
    std::map<std::u16string, CString> ordered;
    POSITION p = m_sections.GetStartPosition();
    while (p != nullptr) {
        CString name, text;
        m_sections.GetNextAssoc(p, name, text);
        ordered[name.Str()] = text;
    }
    CAccStringT acc;
    for (auto& [name, text] : ordered) {
        CString trimmed = text;
        // Only the copy is trimmed; the stored section keeps its outer white space.
        trimmed.Trim();
        CString piece;
        piece.Format(u"[%s]\r\n\r\n%s\r\n\r\n[]\r\n", CString(name).GetString(), trimmed.GetString());
        acc.Append(piece, u"\r\n\r\n");
    }
    return CxString(acc);
}

int CHTMLTemplate::RemoveElement(LPCTSTR pszName) {
    // The prefix is not added here, so a section set as "Row" under the prefix "Main" is removed
    // as "Main.Row".
    return m_sections.RemoveKey(pszName != nullptr ? pszName : u"") ? 1 : 0;
}
