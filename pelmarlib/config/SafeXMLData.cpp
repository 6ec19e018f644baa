/*
 * Escapes characters that would disturb XML as "#" plus one code character, and turns such pairs
 * back. One table of pairs feeds both the fast lookups and the two StrTr helpers, so the
 * directions cannot drift apart. Escape does all the encoding and differs only in where it sends
 * its output; decoding goes through AppendUnsafeXMLData. Encode a text exactly once: "a<b" gives
 * "a#1b", and a second pass would give "a#31b".
 */
#include "pelmarlib/config/SafeXMLData.h"

#include "pelmarlib/core/CAccStringT.h"
#include "platform/base/crt/WideString.h"

#include <climits>
#include <string>

namespace {

struct Code {
    char16_t ch;
    char16_t code; // the character after "#"
};

// Order matters only for the escape table's StrTr form: each character is one pair.
const Code kCodes[] = {
    {u'<', u'1'},  {u'>', u'2'},  {u'#', u'3'}, {u'\n', u'6'},
    {u'\r', u'7'}, {u'\'', u'9'}, {u'"', u'0'}, {u'&', u'A'},
};
// Only at the ends of a value.
const Code kEndCodes[] = {{u' ', u'4'}, {u'\t', u'8'}};

// Both directions by table: the code after "#" for a character, and the character for a code.
struct CodeTables {
    char16_t code[128] = {};
    char16_t plain[128] = {};
    CodeTables() {
        for (const Code& c : kCodes) {
            code[c.ch] = c.code;
            plain[c.code] = c.ch;
        }
        // Entered for decoding only: whether a blank needs its code depends on its place, which a
        // lookup by character cannot tell.
        for (const Code& c : kEndCodes)
            plain[c.code] = c.ch;
    }
};
const CodeTables kTables;

char16_t CodeOf(char16_t ch) {
    // Zero means that the character has no code; the bound keeps characters beyond the table from
    // being looked up.
    return ch < 128 ? kTables.code[ch] : 0;
}

char16_t CharOf(char16_t code) {
    return code < 128 ? kTables.plain[code] : 0;
}

bool IsInvisible(char16_t ch) {
    return ch == u' ' || ch == u'\t' || ch == u'\n' || ch == u'\r';
}

// Line breaks are missing here because kCodes escapes them wherever they stand.
bool IsBlank(char16_t ch) {
    return ch == u' ' || ch == u'\t';
}

template <class Out> void Escape(const char16_t* p, size_t n, bool bTrim, Out&& out) {
    size_t begin = 0;
    size_t end = n;
    if (bTrim) {
        while (begin < end && IsInvisible(p[begin]))
            ++begin;
        while (end > begin && IsInvisible(p[end - 1]))
            --end;
    }
    // The blanks at the ends are the leading run and the trailing run of blanks and tabs.
    size_t lead = begin;
    // With trimming, lead and trail stay at the ends and no blank is coded. Without it, " a b"
    // plus a tab has lead 1 and trail 4 and becomes "#4a b#8". In a text of blanks alone lead
    // reaches the end, so each one is coded once.
    size_t trail = end;
    if (!bTrim) {
        while (lead < end && IsBlank(p[lead]))
            ++lead;
        while (trail > lead && IsBlank(p[trail - 1]))
            --trail;
    }
    for (size_t i = begin; i < end; ++i) {
        const char16_t ch = p[i];
        char16_t code = CodeOf(ch);
        if (code == 0 && (i < lead || i >= trail))
            code = ch == u' ' ? u'4' : u'8';
        if (code != 0) {
            out(u'#');
            out(code);
        } else {
            out(ch);
        }
    }
}

CString EscapeText(LPCTSTR pszText, bool bTrim) {
    std::u16string out;
    if (pszText != nullptr) {
        const size_t n = wcslen(pszText);
        out.reserve(n + n / 8);
        Escape(pszText, n, bTrim, [&](char16_t ch) { out += ch; });
    }
    return CString(std::move(out));
}

} // namespace

CxStringTrHelper_SafeXML::CxStringTrHelper_SafeXML() {
    // Blanks at the ends are left out, since a plain replacement would also change those between
    // words.
    for (const Code& c : kCodes) {
        const char16_t from[2] = {c.ch, 0};
        const char16_t to[3] = {u'#', c.code, 0};
        Map(from, to);
    }
}

CxStringTrHelper_UnSafeXML::CxStringTrHelper_UnSafeXML() {
    for (const Code& c : kCodes) {
        const char16_t from[3] = {u'#', c.code, 0};
        const char16_t to[2] = {c.ch, 0};
        Map(from, to);
    }
    for (const Code& c : kEndCodes) {
        const char16_t from[3] = {u'#', c.code, 0};
        const char16_t to[2] = {c.ch, 0};
        Map(from, to);
    }
}

CxString& SafeXMLData(CxString& text) {
    text = EscapeText(text.GetString(), false);
    return text;
}

CString SafeXMLData(LPCTSTR pszText) {
    return EscapeText(pszText, false);
}

CString SafeXMLDataTrimmed(LPCTSTR pszText) {
    return EscapeText(pszText, true);
}

CxString& UnsafeXMLData(CxString& text) {
    text = UnsafeXMLData(text.GetString());
    return text;
}

CString UnsafeXMLData(LPCTSTR pszText) {
    if (pszText == nullptr)
        return CString();
    const size_t n = wcslen(pszText);
    // The length travels on as an int. A text above this limit comes back as it stands, not
    // decoded.
    if (n > static_cast<size_t>(INT_MAX / 2))
        return CString(pszText);
    CAccStringT acc;
    xml_detail::AppendUnsafeXMLData(acc, pszText, static_cast<int>(n));
    return CString(acc.GetString(), acc.GetLength());
}

LPCTSTR SkipInvisible(LPCTSTR pszText) {
    if (pszText == nullptr)
        return nullptr;
    // The terminating zero is not invisible, so the loop stops there at the latest. The result
    // points into the caller's text.
    while (IsInvisible(*pszText))
        ++pszText;
    return pszText;
}

namespace xml_detail {

bool AppendUnsafeXMLData(CAccStringT& acc, LPCTSTR pszText, int nLength) {
    // Runs without a "#" are copied whole; most texts have none.
    bool ok = true;
    int nStart = 0;
    for (int i = 0; i < nLength; ++i) {
        if (pszText[i] != u'#' || i + 1 >= nLength)
            continue;
        const char16_t ch = CharOf(pszText[i + 1]);
        // An unknown pair such as "#5" is no error: nStart stays put and the pair is copied with
        // the next run, as is a lone "#" at the end.
        if (ch == 0)
            continue;
        // The append stands before "&& ok", so it is still tried after an earlier failure, while
        // the flag remembers that failure.
        ok = acc.AppendN(pszText + nStart, i - nStart) != nullptr && ok;
        ok = acc.AppendChar(ch) != nullptr && ok;
        // Steps over the code character, so decoded text is never decoded again: "#31" gives "#1",
        // not "<".
        nStart = ++i + 1;
    }
    return acc.AppendN(pszText + nStart, nLength - nStart) != nullptr && ok;
}

bool AppendSafeXMLData(CAccStringT& acc, LPCTSTR pszText, bool bTrim) {
    if (pszText == nullptr)
        return true;
    bool ok = true;
    Escape(pszText, wcslen(pszText), bTrim, [&](char16_t ch) { ok = acc.AppendChar(ch) != nullptr && ok; });
    return ok;
}

} // namespace xml_detail
