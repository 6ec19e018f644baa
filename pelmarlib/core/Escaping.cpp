/*
 * Converts text to and from the forms the library stores or shows: HTML, XML, the "{...}" item
 * encoding, backslash escapes and Latin file names. The HTML and XML converters mostly run a table
 * of replacements in a fixed order, and that order decides whether entities come out right.
 * SafeString and UnSafeString are a pair and must agree on signs and digits. The converters build
 * new strings; the only state that changes between calls is the error sink, through which
 * UnSafeString reports damage.
 */
#include "pelmarlib/core/Escaping.h"

#include "pelmarlib/core/CxStringTrHelper.h"
#include "platform/base/crt/WideCType.h"
#include "platform/base/crt/WideString.h"

#include <atomic>
#include <string>

namespace {

std::atomic<pelmar_detail::AppErrorSink> g_pfnAppErrorSink{nullptr};

// The one place that reaches the application's error collection.
void AddAppErrorMessage(LPCTSTR pszText, LPCTSTR pszKey) {
    // The pointer is loaded once, so the test and the call see the same sink even if another
    // thread exchanges it. With no sink installed the message is dropped.
    if (pelmar_detail::AppErrorSink pfn = g_pfnAppErrorSink.load())
        pfn(pszText, pszKey);
}

bool IsLetter(TCHAR ch) {
    return iswalpha(ch) != 0;
}

int HexValue(TCHAR ch) {
    if (ch >= u'0' && ch <= u'9')
        return ch - u'0';
    if (ch >= u'a' && ch <= u'f')
        return ch - u'a' + 10;
    if (ch >= u'A' && ch <= u'F')
        return ch - u'A' + 10;
    return -1;
}

// The number of hex digits a sign of the item encoding announces, 0 for a plain character.
int SignDigits(TCHAR ch) {
    // Must stay in step with kSigns in SafeString, where the position of a sign plus one is its
    // digit count.
    switch (ch) {
    case u'!':
        return 1;
    case u'@':
        return 2;
    case u'#':
        return 3;
    case u'$':
        return 4;
    default:
        return 0;
    }
}

// Goes once from left to right and does not search inserted text again, so "&" can become "&amp;"
// without looping. An empty from would match at the same place for ever; callers must pass at
// least one character.
void ReplaceAll(std::u16string& s, std::u16string_view from, std::u16string_view to) {
    if (s.find(from) == std::u16string::npos)
        return;
    std::u16string out;
    out.reserve(s.size());
    size_t pos = 0;
    for (size_t hit; (hit = s.find(from, pos)) != std::u16string::npos; pos = hit + from.size()) {
        out.append(s, pos, hit - pos);
        out.append(to);
    }
    out.append(s, pos, std::u16string::npos);
    s.swap(out);
}

struct Replacement {
    std::u16string_view from;
    std::u16string_view to;
};

// Each row runs over the result of the rows before it. Escaping tables therefore start with "&",
// or the "&" of a fresh "&lt;" would be escaped again, and decoding tables end with "&amp;".
template <size_t N> CString ReplaceInOrder(const CString& text, const Replacement (&table)[N]) {
    std::u16string s = text.Str();
    for (const Replacement& r : table)
        ReplaceAll(s, r.from, r.to);
    return CString(std::move(s));
}

} // namespace

pelmar_detail::AppErrorSink pelmar_detail::SetAppErrorSink(AppErrorSink pfnSink) {
    return g_pfnAppErrorSink.exchange(pfnSink);
}

CString SafeHTML(const CString& text, DWORD dwOptions) {
    const std::u16string& in = text.Str();
    const bool bBreak = (dwOptions & (SAFEHTML_BREAKWORDS | SAFEHTML_BREAKALL)) != 0;
    std::u16string s;
    s.reserve(in.size() + in.size() / 4);
    if ((dwOptions & SAFEHTML_BREAKALL) && !in.empty()) {
        for (size_t i = 0; i + 1 < in.size(); ++i) {
            s += in[i];
            if (in[i] != u' ')
                s += u'~';
        }
        // The last character is added outside the loop, so no break mark follows it.
        s += in.back();
    } else if ((dwOptions & SAFEHTML_BREAKWORDS) && !in.empty()) {
        int nRun = 0;
        for (size_t i = 0; i + 1 < in.size(); ++i) {
            TCHAR ch = in[i];
            s += ch;
            if (ch == u' ' || ch == u',' || ch == u'?')
                nRun = 0;
            // Only a letter followed by another letter is counted. In a word of nine letters the
            // eighth finds nRun at 7 and gets the mark; the count then restarts, so the next mark
            // could come after the sixteenth. A word of exactly eight letters gets none.
            if (IsLetter(ch) && IsLetter(in[i + 1])) {
                if (nRun++ == 7) {
                    s += u'~';
                    nRun = 0;
                }
            }
        }
        s += in.back();
    } else {
        s = in;
    }
    // "&" goes first because the other two replacements bring in new ones. The break marks turn
    // into "&shy;" only at the end for the same reason: made earlier, that entity would itself be
    // escaped.
    ReplaceAll(s, u"&", u"&amp;");
    ReplaceAll(s, u">", u"&gt;");
    ReplaceAll(s, u"<", u"&lt;");
    CString result(std::move(s));
    if (!(dwOptions & SAFEHTML_KEEPSPACE))
        result.Trim();
    if (result.IsEmpty())
        return CString(u"&nbsp;");
    if (bBreak)
        result.Replace(u"~", u"&shy;");
    return result;
}

CString SafeHTMLAttribute(const CString& text) {
    static const Replacement kTable[] = {
        {u"&", u"&amp;"}, {u"<", u"&lt;"}, {u">", u"&gt;"}, {u"\"", u"&quot;"}, {u"'", u"&#39;"},
    };
    return ReplaceInOrder(text, kTable);
}

CString HTMLLink(const CString& target, const CString& html) {
    // A target a'b goes between double quotes, and one without an apostrophe between single ones.
    // A ">" would end the tag early for a reader that decodes nothing.
    const bool bApostrophe = target.Find(u'\'') >= 0, bQuote = target.Find(u'"') >= 0;
    if ((bApostrophe && bQuote) || target.FindOneOf(u">\r\n") >= 0)
        return html;
    const CString quote = bApostrophe ? u"\"" : u"'";
    return u"<a href=" + quote + target + quote + u">" + html + u"</a>";
}

CString SafeTranslationHTML(const CString& text) {
    // Built once, on the first call, and kept until the program ends. Each permitted tag maps to
    // itself, which relies on StrTr taking the whole tag in preference to the "<" it begins with;
    // a new permitted tag needs its own entry here.
    static const CxStringTrHelper* const kMap = [] {
        auto* map = new CxStringTrHelper;
        for (LPCTSTR tag :
             {u"<b>", u"</b>", u"<u>", u"</u>", u"<font color=red>", u"<font color=blue>", u"</font>"})
            map->Map(tag, tag);
        map->Map(u"&", u"&amp;")
            .Map(u"<", u"&lt;")
            .Map(u">", u"&gt;")
            .Map(u"\"", u"&quot;")
            .Map(u"'", u"&#39;");
        return map;
    }();
    CxString s(text);
    return s.StrTr(kMap);
}

CString UnSafeHTML(const CString& text) {
    // "&amp;" comes last so that "&amp;lt;" gives the text "&lt;" and is not decoded a second time
    // to "<".
    static const Replacement kTable[] = {
        {u"&gt;", u">"}, {u"&quot;", u"\""}, {u"&lt;", u"<"}, {u"&nbsp;", u" "}, {u"&amp;", u"&"},
    };
    return ReplaceInOrder(text, kTable);
}

CString SafeHTMLLong(LONG nValue) {
    if (nValue == 0)
        return CString(u"&nbsp;");
    CString s;
    s.Format(u"%d", nValue);
    return s;
}

CString SafeXML(const CString& text) {
    static const Replacement kTable[] = {
        {u"&", u"&amp;"}, {u">", u"&gt;"}, {u"<", u"&lt;"}, {u"'", u"&apos;"}, {u"\"", u"&quot;"},
    };
    return ReplaceInOrder(text, kTable);
}

CString UnsafeXML(const CString& text) {
    // "&amp;" last, so that the decoding of SafeXML's output gives the text back.
    static const Replacement kTable[] = {
        {u"&ap;", u"'"}, {u"&apos;", u"'"}, {u"&quot;", u"\""}, {u"&gt;", u">"},
        {u"&lt;", u"<"}, {u"&nbsp;", u" "}, {u"&amp;", u"&"},
    };
    return ReplaceInOrder(text, kTable);
}

CString SafeString(LPCTSTR pszText) {
    static const char16_t kSigns[] = u"!@#$";
    static const char16_t kHex[] = u"0123456789abcdef";
    std::u16string s(1, u'{');
    for (LPCTSTR p = pszText; p && *p; ++p) {
        TCHAR ch = *p;
        if (iswalnum(ch)) {
            s += ch;
            continue;
        }
        // The shortest digit count that holds the code: a space, 0x20, takes two and becomes
        // "@20", an em dash, 0x2014, takes four and becomes "$2014". Signs and braces are not
        // alphanumeric, so they are encoded too ("}" is "@7d") and cannot be mistaken for
        // structure. A null text gives "{}".
        int nDigits = ch > 0xFFF ? 4 : ch > 0xFF ? 3 : ch > 0xF ? 2 : 1;
        s += kSigns[nDigits - 1];
        for (int i = nDigits - 1; i >= 0; --i)
            s += kHex[(ch >> (4 * i)) & 0xF];
    }
    s += u'}';
    return CString(std::move(s));
}

CString UnSafeString(LPCTSTR& rpszPos) {
    LPCTSTR p = rpszPos;
    if (!p || *p != u'{')
        return CString();
    ++p;

    // The check walks the item as the decoder will; a sign cut short by the end is damage.
    for (LPCTSTR q = p; *q && *q != u'}'; ++q) {
        // Digits are stepped over without looking for "}", just as the decoder counts them. For
        // "@2" at the end of the text one digit is still owed when the text stops, and that is
        // reported once.
        int nDigits = SignDigits(*q);
        for (; nDigits > 0 && q[1]; --nDigits)
            ++q;
        if (nDigits > 0) {
            AddAppErrorMessage(u"Строка данных подлежащая распаковке испорченна...",
                               u"msgDataStringForUncompressCorrupted");
            break;
        }
    }

    std::u16string s;
    while (*p && *p != u'}') {
        int nDigits = SignDigits(*p);
        if (nDigits == 0) {
            s += *p++;
            continue;
        }
        ++p;
        int nHave = 0;
        while (nHave < nDigits && p[nHave])
            ++nHave;
        // A cut sign adds nothing; p moves to the end of the text, so the caller's position does
        // not stay inside the damaged item.
        if (nHave < nDigits) {
            p += nHave;
            break;
        }
        // The digits are read as a number up to the first non-hex one; a code of 0 would put a NUL
        // inside the text, so it adds nothing.
        unsigned code = 0;
        for (int i = 0; i < nDigits && HexValue(p[i]) >= 0; ++i)
            code = code * 16 + static_cast<unsigned>(HexValue(p[i]));
        if (code != 0)
            s += static_cast<char16_t>(code);
        p += nDigits;
    }
    if (*p == u'}')
        ++p;
    rpszPos = p;
    return CString(std::move(s));
}

CString UnEscapeString(const CString& text) {
    const std::u16string& in = text.Str();
    std::u16string s;
    s.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        TCHAR ch = in[i];
        if (ch != u'\\' || i + 1 == in.size()) {
            s += ch;
            continue;
        }
        TCHAR next = in[i + 1];
        if (next >= u'0' && next <= u'7') {
            // Takes as many octal digits as follow, not just three: "\101" runs through 1, 8 and
            // 65 and gives "A". A digit meant as plain text directly after the code would be read
            // as part of it.
            size_t j = i + 1;
            unsigned code = 0;
            bool bTooBig = false;
            for (; j < in.size() && in[j] >= u'0' && in[j] <= u'7'; ++j) {
                code = code * 8 + static_cast<unsigned>(in[j] - u'0');
                // Holding the code at 0xFFFF keeps a long run of digits from overflowing, while
                // bTooBig remembers that the value was lost. "\200000" is 65536 and so stays as
                // written.
                if (code > 0xFFFF) {
                    bTooBig = true;
                    code = 0xFFFF;
                }
            }
            if (code == 0 || bTooBig) {
                // No NUL inside a text and no code beyond UTF-16: the escape stays as written.
                s.append(in, i, j - i);
            } else {
                s += static_cast<char16_t>(code);
            }
            // The loop's own increment then lands on the first character after the digits.
            i = j - 1;
        } else if (next == u'\\') {
            s += u'\\';
            ++i;
        } else if (next == u'n' || next == u'r' || next == u't') {
            s += next == u'n' ? u'\n' : next == u'r' ? u'\r' : u'\t';
            ++i;
        } else {
            // "\8", "\9" and any other character: the backslash and the character as they are.
            s += ch;
            s += next;
            ++i;
        }
    }
    return CString(std::move(s));
}

CxString SafeFileName(const CString& text) {
    static const char16_t kUnderscore[] = u"/:\\*+-&|?@#!,=`\" \u00AB\u00BB";
    // а б в г д е ж з и й к л м н о п р с т у ф х ц ч ш щ ъ ы ь э ю я
    static const char16_t* const kCyrillic[32] = {
        u"a", u"b", u"v", u"g", u"d", u"e", u"j", u"z",  u"i",  u"yi",   u"k", u"l", u"m", u"n", u"o",  u"p",
        u"r", u"s", u"t", u"u", u"f", u"h", u"c", u"ch", u"sh", u"shch", u"_", u"y", u"_", u"e", u"yu", u"ya",
    };
    std::u16string s;
    s.reserve(static_cast<size_t>(text.GetLength()) + 8);
    // Each character is mapped once and the output is not looked at again, so the "-" made from an
    // em dash stays, while a "-" in the text becomes "_". Capitals and small letters share one
    // table, indexed by the distance from the first letter of their range.
    for (TCHAR ch : text.Str()) {
        if (ch >= u'\u0430' && ch <= u'\u044F')
            s += kCyrillic[ch - u'\u0430'];
        else if (ch >= u'\u0410' && ch <= u'\u042F')
            s += kCyrillic[ch - u'\u0410'];
        else if (ch == u'\u0451' || ch == u'\u0401') // ё Ё
            s += u'e';
        else if (ch == u'\u0456' || ch == u'\u0406' || ch == u'\u0457') // і І ї
            s += u'i';
        else if (ch == u'\u0454') // є
            s += u'e';
        else if (ch == u'\u2014') // em dash
            s += u'-';
        else if (ch != 0 && wcschr(kUnderscore, ch))
            s += u'_';
        else
            s += ch;
    }
    return CString(std::move(s));
}
