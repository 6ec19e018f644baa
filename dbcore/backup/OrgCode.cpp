#include "dbcore/backup/OrgCode.h"

#include "pelmarlib/core/Escaping.h"

namespace {

bool IsAsciiLetter(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// Russian, Ukrainian and Belarusian letters.
bool IsCyrillicLetter(char16_t c) {
    return (c >= 0x0410 && c <= 0x044F) || c == 0x0401 || c == 0x0451 || c == 0x0404 || c == 0x0454 ||
           c == 0x0406 || c == 0x0456 || c == 0x0407 || c == 0x0457 || c == 0x0490 || c == 0x0491 ||
           c == 0x040E || c == 0x045E;
}

bool IsCodeMark(char16_t c) {
    return (c >= u'0' && c <= u'9') || c == u' ' || c == u'-' || c == u'_' || c == u'.' || c == u'/' ||
           c == u'(' || c == u')' || c == u'#' || c == 0x2116;
}

char16_t Upper(char16_t c) {
    if (c >= u'a' && c <= u'z')
        return char16_t(c - 32);
    if (c >= 0x0430 && c <= 0x044F)
        return char16_t(c - 32);
    if (c >= 0x0450 && c <= 0x045F)
        return char16_t(c - 80);
    if (c == 0x0491)
        return 0x0490;
    return c;
}

// The old one form folded Й, Ї and Ў as well, which the server keeps apart; key variables of
// earlier builds are named by it.
char16_t EarlierFold(char16_t c) {
    switch (c) {
    case 0x0401: // Ё
        return 0x0415;
    case 0x0419: // Й
        return 0x0418;
    case 0x0407: // Ї
        return 0x0406;
    case 0x040E: // Ў
        return 0x0423;
    default:
        return c;
    }
}

} // namespace

bool IsPlainOrgCode(const CString& code) {
    if (code.IsEmpty() || code.GetLength() > 64)
        return false;
    bool bLatin = false, bCyrillic = false;
    for (int i = 0; i < code.GetLength(); ++i) {
        const char16_t c = code[i];
        if (IsAsciiLetter(c))
            bLatin = true;
        else if (IsCyrillicLetter(c))
            bCyrillic = true;
        else if (!IsCodeMark(c))
            return false;
    }
    return !(bLatin && bCyrillic);
}

CString OrgCodeKey(const CString& code) {
    CString trimmed = code;
    trimmed.Trim();
    CString key;
    // The column's collation (ucs2_unicode_ci) takes Ё for Е, Ґ for Г and № for the two letters NO;
    // every other character a code may hold is a letter of its own there.
    for (int i = 0; i < trimmed.GetLength(); ++i) {
        const char16_t c = Upper(trimmed[i]);
        if (c == 0x0401)
            key += char16_t(0x0415);
        else if (c == 0x0490)
            key += char16_t(0x0413);
        else if (c == 0x2116)
            key += u"NO";
        else
            key += c;
    }
    return key;
}

CString EarlierOrgCodeKey(const CString& code) {
    CString key = code;
    key.Trim();
    for (int i = 0; i < key.GetLength(); ++i)
        key.SetAt(i, EarlierFold(Upper(key[i])));
    return key;
}

CString VisibleOrgCode(const CString& code) {
    CString points;
    for (int i = 0; i < code.GetLength(); ++i) {
        const char16_t c = code[i];
        if (c >= 0x20 && c < 0x7F)
            continue;
        CString point;
        point.Format(u"U+%04X", static_cast<unsigned>(c));
        points += (points.IsEmpty() ? u"" : u" ") + point;
    }
    CString html = SafeHTML(code, SAFEHTML_KEEPSPACE);
    if (!points.IsEmpty())
        html += u" (" + points + u")";
    return html;
}
