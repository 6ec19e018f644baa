/*
 * Fills the built-in tables and converts between text and the keys or colours made from it.
 * Expanding PELMAR_BUILTIN_ENUMS defines a global holder and an OnCreateInit per table; that
 * method adds the rows one by one, and TranslateTitle builds a key for each title with
 * GenerateMessageKey and asks g_pThisAPP for the text. The application object must be set before a
 * table is filled, or its titles stay as written. ColorFromHTML reads a hex triple itself and
 * looks other names up in the Colors table.
 */
#include "pelmarlib/core/BuiltinEnums.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/Crc32.h"
#include "platform/base/crt/WideCType.h"
#include "platform/base/string/CodePage.h"

#include <cstdlib>
#include <string>

namespace {

LPCTSTR TranslateTitle(LPCTSTR pszTitle) {
    if (g_pThisAPP == nullptr)
        return pszTitle;
    // The key comes from the untranslated title, so it does not depend on the current language.
    const CString key = GenerateMessageKey(pszTitle);
    return g_pThisAPP->TranslateString(pszTitle, key, TRUE);
}

// The key's own transliteration of а..я (not CxString::CyrToEng's: щ is "shch" here); ъ, ё and
// every other character become "_".
LPCTSTR Latin(char16_t c) {
    static const char16_t* const kSmalls[32] = {u"a",  u"b",    u"v", u"g", u"d", u"e", u"j",  u"z",
                                                u"i",  u"yi",   u"k", u"l", u"m", u"n", u"o",  u"p",
                                                u"r",  u"s",    u"t", u"u", u"f", u"h", u"c",  u"ch",
                                                u"sh", u"shch", u"_", u"y", u"_", u"e", u"yu", u"ya"};
    return c >= 0x0430 && c <= 0x044F ? kSmalls[c - 0x0430] : nullptr;
}

int HexValue(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

// A pair of hexadecimal digits read as far as it goes: "f" of "fz" is 15, "zz" is 0.
int HexPair(const CString& text, int at) {
    int value = 0;
    for (int i = at; i < at + 2; ++i) {
        const int digit = HexValue(text[i]);
        if (digit < 0)
            break;
        value = value * 16 + digit;
    }
    return value;
}

} // namespace

#define PELMAR_ENUM_ADD_ROW(P, name, id, title)                                                              \
    AddElement(static_cast<LONG>(id), u"" #name, TranslateTitle(title));

#define PELMAR_DEFINE_BUILTIN_ENUM(N, P, mode, rows)                                                         \
    CxObjAutoAlloc<x##N> g_p##N;                                                                             \
    void x##N::OnCreateInit() {                                                                              \
        rows(PELMAR_ENUM_ADD_ROW, P)                                                                         \
    }

PELMAR_BUILTIN_ENUMS(PELMAR_DEFINE_BUILTIN_ENUM)

#undef PELMAR_DEFINE_BUILTIN_ENUM
#undef PELMAR_ENUM_ADD_ROW

CString GenerateMessageKey(LPCTSTR pszText) {
    const std::u16string text(pszText ? pszText : u"");
    std::u16string part;
    for (char16_t c : text.substr(0, 10)) {
        const char16_t lower = towlower(c);
        if (LPCTSTR latin = Latin(lower))
            part += latin;
        else if ((lower >= u'a' && lower <= u'z') || (lower >= u'0' && lower <= u'9'))
            part += lower;
        else
            part += u'_';
    }
    std::u16string merged;
    for (char16_t c : part)
        if (c != u'_' || merged.empty() || merged.back() != u'_')
            merged += c;
    while (!merged.empty() && merged.back() == u'_')
        merged.pop_back();

    // The CRC covers the whole text, not just the ten characters above, so titles with the same
    // beginning still get different numbers.
    const std::string bytes = EncodeCodePage(1251, text);
    const UINT crc = CalcCrc(bytes.data(), static_cast<DWORD>(bytes.size()), 0xFFFFFFFFu);
    // The value is widened before llabs because the magnitude of the smallest 32-bit number does
    // not fit in 32 bits. A CRC of 0xFFFFFFFE reads as -2 and gives 2.
    const LONGLONG number = std::llabs(static_cast<LONGLONG>(static_cast<int32_t>(crc)));
    CString key;
    key.Format(u"msgGen_%s_%I64d", CString(merged).GetString(), number);
    return key;
}

CString HTMLColor(DWORD colour) {
    CString text;
    text.Format(u"%02x%02x%02x", static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                static_cast<int>((colour >> 16) & 0xFF));
    return text;
}

DWORD ColorFromHTML(LPCTSTR pszText) {
    CString text(pszText ? pszText : u"");
    text.Trim();
    text.MakeLower();
    if (text == u"transparent")
        return 0xFFFFFFFF;
    if (text.Left(1) == u"#") {
        // Seven characters are needed for the three pairs at 1, 3 and 5; whatever follows them is
        // ignored.
        if (text.GetLength() < 7)
            return 0xFFFFFFFF;
        const DWORD red = static_cast<DWORD>(HexPair(text, 1));
        const DWORD green = static_cast<DWORD>(HexPair(text, 3));
        const DWORD blue = static_cast<DWORD>(HexPair(text, 5));
        // Red goes into the low byte: "#ff8000" gives 255 + 128 * 256 + 0 = 33023, which is
        // 0x000080FF.
        return red + green * 256 + blue * 65536;
    }
    return static_cast<DWORD>(g_pColors.Get()->FindString(text, 1));
}
