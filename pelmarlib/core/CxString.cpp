/*
 * Extends the framework string with parsing, searching, replacing, validity checks, list exchange,
 * HTML template loading and a small arithmetic evaluator. Most changing methods build their result
 * in a separate buffer and assign it to the base string at the end, so the text being read stays
 * intact meanwhile. SmartCopy is the common tokenizer behind TranslateHTML and SplitToMap.
 * Translation and error reporting reach the application through two hooks set by SetAppHooks;
 * without them texts stay untranslated and errors are dropped. Eval wraps the recursive EvalValue,
 * whose failures travel as an EvalError exception and end in the error hook.
 */
#include "pelmarlib/core/CxString.h"

#include "pelmarlib/core/CAccStringT.h"
#include "pelmarlib/core/CxStringTrHelper.h"
#include "pelmarlib/core/Decimal.h"
#include "pelmarlib/core/Escaping.h"
#include "pelmarlib/core/InternalErrorLog.h"
#include "pelmarlib/core/NumberFormat.h"
#include "platform/afx/collections/CMap.h"
#include "platform/base/crt/Locale.h"
#include "platform/base/crt/WideCType.h"
#include "platform/base/crt/WideNumber.h"
#include "platform/base/crt/WideString.h"
#include "platform/base/except/Exception.h"
#include "platform/base/res/Resource.h"
#include "platform/base/res/StringTable.h"
#include "platform/base/string/CodePage.h"

#include <atomic>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::atomic<cxstring::TranslateHook> g_translateHook{nullptr};
std::atomic<cxstring::ErrorHook> g_errorHook{nullptr};

// The seam to the application's dictionary (TranslateString) and error collection
// (AddErrorMessage without a system error code).
CString AppTranslateString(LPCTSTR pszText, LPCTSTR pszKey, BOOL bAdd) {
    // The hook is loaded once into a local, so the pointer that was tested is the one called even
    // if SetAppHooks runs in between.
    if (cxstring::TranslateHook hook = g_translateHook.load())
        return hook(pszText, pszKey, bAdd);
    return CString(pszText);
}

void AppAddErrorMessage(LPCTSTR pszText) {
    if (cxstring::ErrorHook hook = g_errorHook.load())
        hook(pszText);
}

inline std::u16string_view View(LPCTSTR psz) {
    return psz ? std::u16string_view(psz) : std::u16string_view();
}

inline bool InSet(LPCTSTR pszSet, TCHAR ch) {
    // The zero character is excluded because wcschr would find the set's own terminator.
    return pszSet && ch != 0 && wcschr(pszSet, ch) != nullptr;
}

inline bool IsLatinLetter(TCHAR ch) {
    return (ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z');
}

inline bool IsDigit(TCHAR ch) {
    return ch >= u'0' && ch <= u'9';
}

// The transliteration of U+0400..U+045F; null: the character stays.
LPCTSTR CyrillicToLatin(TCHAR ch) {
    static const char16_t* const kCapitals[32] = {
        u"A", u"B", u"V", u"G", u"D", u"E", u"J", u"Z",  u"I",  u"YI",  u"K", u"L", u"M", u"N", u"O",  u"P",
        u"R", u"S", u"T", u"U", u"F", u"H", u"C", u"CH", u"SH", u"SCH", u"_", u"Y", u"_", u"E", u"YU", u"YA"};
    static const char16_t* const kSmalls[32] = {
        u"a", u"b", u"v", u"g", u"d", u"e", u"j", u"z",  u"i",  u"yi",  u"k", u"l", u"m", u"n", u"o",  u"p",
        u"r", u"s", u"t", u"u", u"f", u"h", u"c", u"ch", u"sh", u"sch", u"_", u"y", u"_", u"e", u"yu", u"ya"};
    // The tables are indexed by distance from the first letter: U+0429 is 0x19 = 25 places after
    // U+0410 and gives "SCH". The hard and soft signs become "_".
    if (ch >= 0x0410 && ch <= 0x042F)
        return kCapitals[ch - 0x0410];
    if (ch >= 0x0430 && ch <= 0x044F)
        return kSmalls[ch - 0x0430];
    // Letters outside the two continuous alphabet runs are mapped one by one.
    switch (ch) {
    case 0x0401:
        return u"E";
    case 0x0451:
        return u"e";
    case 0x0402:
        return u"H";
    case 0x0452:
        return u"h";
    case 0x0403:
        return u"G";
    case 0x0453:
        return u"g";
    case 0x0404:
        return u"E";
    case 0x0454:
        return u"e";
    case 0x0406:
        return u"I";
    case 0x0456:
        return u"i";
    case 0x0407:
        return u"YI";
    case 0x0457:
        return u"yi";
    case 0x0408:
        return u"J";
    case 0x0458:
        return u"j";
    default:
        return nullptr;
    }
}

// The bytes of a resource up to the first zero code unit of the given width.
std::string_view BytesToZero(const unsigned char* p, size_t size) {
    size_t n = 0;
    // Resource data need not end in a zero, so the size bounds the scan as well.
    while (n < size && p[n] != 0)
        ++n;
    return {reinterpret_cast<const char*>(p), n};
}

std::u16string Utf16LeToZero(const unsigned char* p, size_t size) {
    std::u16string out;
    out.reserve(size / 2);
    // Two bytes make a unit, low byte first: 0x10 0x04 gives 0x0410. The i + 1 test leaves out an
    // odd last byte.
    for (size_t i = 0; i + 1 < size; i += 2) {
        const char16_t unit = static_cast<char16_t>(p[i] | (p[i + 1] << 8));
        if (unit == 0)
            break;
        out += unit;
    }
    return out;
}

} // namespace

namespace cxstring {
// Null restores the default behaviour of the hook concerned. The two stores are separate, so
// another thread may briefly see a new hook next to an old one.
void SetAppHooks(TranslateHook translate, ErrorHook error) {
    g_translateHook.store(translate);
    g_errorHook.store(error);
}
} // namespace cxstring

// ---- construction and assignment

CxString::CxString(const CAccStringT& acc) : CString(acc.GetString()) {}

CxString& CxString::operator=(const CString& s) {
    // The base operator is named explicitly; a plain assignment here would call this operator
    // again.
    CString::operator=(s);
    return *this;
}

CxString& CxString::operator=(CString&& s) noexcept {
    CString::operator=(std::move(s));
    return *this;
}

CxString& CxString::operator=(LPCTSTR psz) {
    CString::operator=(psz);
    return *this;
}

CxString& CxString::operator=(const CAccStringT& acc) {
    CString::operator=(acc.GetString());
    return *this;
}

CxString& CxString::operator<<(const CString& s) {
    Append(s);
    return *this;
}

CxString& CxString::operator<<(LPCTSTR psz) {
    // A null text appends nothing, so calls can be chained without testing each part.
    if (psz)
        Append(psz);
    return *this;
}

CxString& CxString::operator<<(TCHAR ch) {
    AppendChar(ch);
    return *this;
}

// ---- conversion and formatting

LONG CxString::ToLong(int* ok) const {
    char16_t* end = nullptr;
    // Base 0 lets the prefix choose the number system: "0x1F" is 31 and "010" is 8. An empty text
    // gives 0 with ok set, because the end pointer already stands on the terminator.
    const LONG value = wcstol(GetString(), &end, 0);
    if (ok)
        *ok = end != nullptr && *end == 0;
    return value;
}

double CxString::ToDouble(int* ok) const {
    size_t used = 0;
    const double value = pelmar_detail::ReadEitherSeparator(GetString(), used);
    if (ok)
        *ok = GetString()[used] == 0; // the whole text (an empty one too) was read
    return value;
}

int CxString::IsNumber(int real) const {
    // An empty text counts as a number.
    if (IsEmpty())
        return 1;
    int ok = 0;
    if (real) {
        ToDouble(&ok);
    } else {
        char16_t* end = nullptr;
        // Base 10 here, unlike ToLong: "0x10" stops at the "x" and is no number, although ToLong
        // reads it as 16.
        wcstol(GetString(), &end, 10);
        ok = end != nullptr && *end == 0;
    }
    return ok;
}

CString CxString::LoadResourceString(UINT nID) {
    return CString(platform::FindStringResource(nullptr, nID));
}

CxString& CxString::LoadStringEx(UINT nID) {
    return *this = LoadResourceString(nID);
}

CxString& CxString::AnyToString(LONG value) {
    return Format(u"%d", value);
}

CxString& CxString::AnyToString(double value) {
    return Format(u"%f", value);
}

CxString& CxString::AnyToString(LPCTSTR psz) {
    return *this = psz;
}

CxString& CxString::AnyToString(const RECT& rc) {
    return Format(u"rc(%d,%d,%d,%d)", rc.left, rc.top, rc.right, rc.bottom);
}

CxString& CxString::AnyToString(const POINT& pt) {
    return Format(u"pt(%d,%d)", pt.x, pt.y);
}

// ---- copying

CxString& CxString::NCopy(LPCTSTR pszText, LONG n) {
    // A null text or a count of 0 or less empties the string.
    if (!pszText || n <= 0)
        return *this = CString();
    // wcsnlen stops at the terminator, so a count larger than the text copies just the text and
    // reads nothing beyond it.
    return *this = CString(pszText, static_cast<int>(wcsnlen(pszText, static_cast<size_t>(n))));
}

CxString& CxString::NCopy(LPCTSTR pszText, LONG nStart, LONG n) {
    if (!pszText)
        return NCopy(pszText, n);
    // The start never runs past the terminator.
    const size_t skip = nStart > 0 ? wcsnlen(pszText, static_cast<size_t>(nStart)) : 0;
    return NCopy(pszText + skip, n);
}

CxString& CxString::CopyWhileAlpha(LPCTSTR pszText, LPCTSTR* ppEnd) {
    // A null source is read as an empty text, so *ppEnd is always a readable position: the first
    // character not taken, or the terminator.
    const TCHAR* p = pszText ? pszText : u"";
    while (*p && iswalpha(*p))
        ++p;
    *this = CString(pszText ? pszText : u"", static_cast<int>(p - (pszText ? pszText : p)));
    if (ppEnd)
        *ppEnd = p;
    return *this;
}

CxString& CxString::CopyWhileValidName(LPCTSTR pszText, LPCTSTR* ppEnd, LPCTSTR pszExtra) {
    const TCHAR* start = pszText ? pszText : u"";
    const TCHAR* p = start;
    // A digit may also come first, so a caller that needs an identifier must check the first
    // character itself. Characters of pszExtra are accepted in addition.
    while (*p && (iswalpha(*p) || IsDigit(*p) || *p == u'_' || InSet(pszExtra, *p)))
        ++p;
    *this = CString(start, static_cast<int>(p - start));
    if (ppEnd)
        *ppEnd = p;
    return *this;
}

// Copies up to a stop that stands outside quotes and brackets, and steps over the stop without
// copying it. Option bits: 0x01 double quotes, 0x02 single quotes, 0x04 round, 0x08 square, 0x10
// angle and 0x20 curly brackets, 0x40 backslash pairs, 0x80 pszStops as one whole string instead
// of a set. With stop "," and option 0x04, repeated calls over "a,(b,c),d" give "a", "(b,c)" and
// "d".
CxString& CxString::SmartCopy(LPCTSTR pszSource, LPCTSTR pszStops, LPCTSTR* ppEnd, DWORD dwOptions) {
    // Stays 0 when the text ends without a stop, and also when a whole stop string is found; only
    // a stop from a set is remembered.
    m_cFoundChar = 0;
    const TCHAR* p = pszSource ? pszSource : u"";
    const TCHAR* stops = pszStops ? pszStops : u"";
    const bool stopString = (dwOptions & 0x80) != 0;
    const size_t stopLength = stopString ? wcslen(stops) : 0;

    std::u16string out;
    std::u16string closers; // the brackets still expected, innermost last
    TCHAR quote = 0;
    while (*p) {
        const TCHAR ch = *p;
        // Tested before the quotes, so an escaped quote does not close a quoted part. Backslash
        // and following character are both copied, and a backslash at the very end is copied
        // alone.
        if (ch == u'\\' && (dwOptions & 0x40)) {
            out += ch;
            ++p;
            if (*p)
                out += *p++;
            continue;
        }
        // Inside quotes brackets and stops are plain characters; only the same quote character
        // ends the part. An unclosed quote therefore takes the rest of the text.
        if (quote) {
            out += ch;
            ++p;
            if (ch == quote)
                quote = 0;
            continue;
        }
        if ((ch == u'\'' && (dwOptions & 0x02)) || (ch == u'"' && (dwOptions & 0x01))) {
            quote = ch;
            out += ch;
            ++p;
            continue;
        }
        TCHAR closer = 0;
        if (ch == u'<' && (dwOptions & 0x10))
            closer = u'>';
        else if (ch == u'(' && (dwOptions & 0x04))
            closer = u')';
        else if (ch == u'[' && (dwOptions & 0x08))
            closer = u']';
        else if (ch == u'{' && (dwOptions & 0x20))
            closer = u'}';
        if (closer) {
            // Openers are pushed as the closers they need, which lets brackets of different kinds
            // nest.
            closers += closer;
            out += ch;
            ++p;
            continue;
        }
        // While a bracket is open the stops below are not reached, but quotes and further openers,
        // tested above, still count.
        if (!closers.empty()) {
            // A closer that does not match the innermost bracket is an ordinary character.
            if (ch == closers.back())
                closers.pop_back();
            out += ch;
            ++p;
            continue;
        }
        if (stopString) {
            // An empty stop string never matches, so the whole rest is copied.
            if (stopLength != 0 && wcsncmp(p, stops, stopLength) == 0) {
                p += stopLength;
                break;
            }
        } else if (InSet(stops, ch)) {
            m_cFoundChar = ch;
            ++p;
            break;
        }
        out += ch;
        ++p;
    }
    if (ppEnd)
        *ppEnd = p;
    // Assigned only after the scan, because pszSource may point into this string.
    CString::operator=(CString(std::move(out)));
    return *this;
}

// ---- searching

int CxString::FindOneOf(LPCTSTR pszSet, int nStart) const {
    const std::u16string& s = Str();
    // A negative start counts as 0, and a start past the end finds nothing.
    for (size_t i = nStart > 0 ? static_cast<size_t>(nStart) : 0; i < s.size(); ++i)
        if (InSet(pszSet, s[i]))
            return static_cast<int>(i);
    return -1;
}

int CxString::FindOtherChar(LPCTSTR pszSet, int nStart) const {
    const std::u16string& s = Str();
    // With a null set no character belongs to it, so the character at the start position is the
    // answer.
    for (size_t i = nStart > 0 ? static_cast<size_t>(nStart) : 0; i < s.size(); ++i)
        if (!InSet(pszSet, s[i]))
            return static_cast<int>(i);
    return -1;
}

int CxString::FindOneOfStringList(int nStart, std::initializer_list<LPCTSTR> texts) const {
    const std::u16string& s = Str();
    if (s.empty() || nStart < 0 || static_cast<size_t>(nStart) >= s.size())
        return -1;
    size_t best = std::u16string::npos;
    // The result is the earliest position of any text, not of the first text that occurs: in
    // "a=b;c" the list ";", "=" gives 1. A null or empty text ends the list, so texts after it are
    // not searched.
    for (LPCTSTR text : texts) {
        if (!text || !*text)
            break;
        const size_t hit = s.find(text, static_cast<size_t>(nStart));
        if (hit < best)
            best = hit;
    }
    return best == std::u16string::npos ? -1 : static_cast<int>(best);
}

int CxString::ReverseFind(TCHAR ch, int nStart) const {
    const int length = GetLength();
    // A start outside the string means the last character. For an empty string that is -1, so the
    // loop does not run.
    if (nStart < 0 || nStart >= length)
        nStart = length - 1;
    for (int i = nStart; i >= 0; --i)
        if (Str()[static_cast<size_t>(i)] == ch)
            return i;
    return -1;
}

// Passes backslash escapes (outside quotes) and whole quoted parts, and stops at the first other
// character; nPosition ends one past it (or at the length), the result points at it.
LPCTSTR CxString::SkipEsc(int& nPosition) const {
    const TCHAR* s = GetString();
    const int length = GetLength();
    if (nPosition < 0)
        nPosition = 0;
    if (nPosition > length)
        nPosition = length;
    while (nPosition < length) {
        const TCHAR ch = s[nPosition];
        if (ch == u'\\') {
            // A backslash with nothing after it ends at the length instead of one past it.
            nPosition = nPosition + 2 <= length ? nPosition + 2 : length;
            continue;
        }
        if (ch == u'\'' || ch == u'"') {
            int q = nPosition + 1;
            // Backslashes are not looked at inside quotes, so the next quote of the same kind
            // closes the part even after a backslash. An unclosed quote runs to the end.
            while (q < length && s[q] != ch)
                ++q;
            nPosition = q < length ? q + 1 : length;
            continue;
        }
        ++nPosition;
        return s + nPosition - 1;
    }
    return s + length;
}

LPCTSTR CxString::SkipEsc(LPCTSTR p) const {
    // The search resumes one past p, so passing the previous result walks on from it; null starts
    // at the beginning. A p on the terminator is brought back to the length by the other overload,
    // so the walk stays at the end. p must point into this string's buffer.
    int position = p ? static_cast<int>(p - GetString()) + 1 : 0;
    return SkipEsc(position);
}

// ---- changing

CxString& CxString::ReplaceEx(LPCTSTR pszToken, LPCTSTR pszValue, int bEscapes) {
    // An empty token would match at every position, so nothing is changed.
    if (!pszToken || !*pszToken)
        return *this;
    if (!bEscapes) {
        Replace(pszToken, pszValue ? pszValue : u"");
        return *this;
    }
    const std::u16string_view token(pszToken);
    // The loop below passes each backslash and its follower unmatched, so a token holding a
    // backslash could never be found as a whole.
    if (token.find(u'\\') != std::u16string_view::npos)
        return *this;
    const std::u16string_view value = View(pszValue);
    const std::u16string& s = Str();
    std::u16string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        if (s[i] == u'\\') {
            // An escaped pair is never matched and is written as it stands.
            out += s[i++];
            if (i < s.size())
                out += s[i++];
        } else if (s.compare(i, token.size(), token) == 0) {
            // The value goes to the output and is not searched again, so a value containing the
            // token causes no endless replacement. With token "{id}" and value 5, "{id} \{id}"
            // becomes "5 \{id}".
            out += value;
            i += token.size();
        } else {
            out += s[i++];
        }
    }
    CString::operator=(CString(std::move(out)));
    return *this;
}

CxString& CxString::ReplaceEx(LPCTSTR pszToken, LONG nValue, int bEscapes) {
    CString value;
    value.Format(u"%d", nValue);
    return ReplaceEx(pszToken, value.GetString(), bEscapes);
}

CxString& CxString::ReplacePart(LONG nStart, LONG nCount, LPCTSTR pszText) {
    const size_t length = Str().size();
    // Start and count are clamped to the text: a start past the end appends, a negative start
    // means 0, a negative count inserts without removing. On "abcd", start 1, count 2 and text "X"
    // give "aXd".
    const size_t start = nStart < 0 ? 0 : std::min(static_cast<size_t>(nStart), length);
    const size_t count = nCount < 0 ? 0 : std::min(static_cast<size_t>(nCount), length - start);
    std::u16string s = Str();
    s.replace(start, count, View(pszText));
    CString::operator=(CString(std::move(s)));
    return *this;
}

// Replaces the field with the zero-based index: in "a,b,c" index 1 with "X" gives "a,X,c". An
// index beyond the last field adds a single new field however large it is, so "a" with index 5
// becomes "a,X".
CxString& CxString::ReplaceSubToken(TCHAR chSeparator, LONG nIndex, LPCTSTR pszText) {
    if (nIndex < 0)
        return *this;
    const std::u16string& s = Str();
    const std::u16string_view text = View(pszText);
    // An empty string has no fields yet, so the text is stored without a leading separator.
    if (!s.empty()) {
        size_t begin = 0;
        for (LONG field = 0;; ++field) {
            const size_t end = s.find(chSeparator, begin);
            if (field == nIndex) {
                std::u16string out = s;
                // The last field has no separator after it, so its end is the end of the string.
                out.replace(begin, (end == std::u16string::npos ? s.size() : end) - begin, text);
                CString::operator=(CString(std::move(out)));
                return *this;
            }
            if (end == std::u16string::npos)
                break;
            begin = end + 1;
        }
        AppendChar(chSeparator);
    }
    Append(std::u16string(text).c_str());
    return *this;
}

CxString& CxString::ReplaceOneOf(LPCTSTR pszSet, TCHAR ch) {
    std::u16string s = Str();
    for (char16_t& c : s)
        if (InSet(pszSet, c))
            c = ch;
    CString::operator=(CString(std::move(s)));
    return *this;
}

CxString& CxString::RemoveOneOf(LPCTSTR pszSet) {
    std::u16string s;
    for (char16_t c : Str())
        if (!InSet(pszSet, c))
            s += c;
    CString::operator=(CString(std::move(s)));
    return *this;
}

CxString& CxString::ConvertString(LPCTSTR pszFrom, LPCTSTR pszTo) {
    const std::u16string_view from = View(pszFrom);
    const std::u16string_view to = View(pszTo);
    std::u16string s = Str();
    for (char16_t& c : s) {
        // Characters are paired by position: from "abc" to "xy" turns "cab" into "cxy", as "c" has
        // no partner. When a character occurs twice in pszFrom, the first place counts.
        const size_t k = from.find(c);
        // A position the target text does not reach keeps its character.
        if (k != std::u16string_view::npos && k < to.size())
            c = to[k];
    }
    CString::operator=(CString(std::move(s)));
    return *this;
}

CxString& CxString::StrTr(const CxStringTrHelper* pMap) {
    if (IsEmpty() || !pMap || pMap->GetSize() == 0)
        return *this;
    const std::u16string& s = Str();
    std::u16string out;
    out.reserve(s.size());
    const INT_PTR pairs = pMap->GetSize();
    for (size_t i = 0; i < s.size();) {
        const StrTr_ST* hit = nullptr;
        // The first pair that matches in the map's index order wins, so a longer search text takes
        // precedence over its own beginning only when it comes earlier.
        for (INT_PTR k = 0; k < pairs; ++k) {
            const StrTr_ST* pair = pMap->GetAt(k);
            if (pair && pair->m_nLen > 0 &&
                s.compare(i, static_cast<size_t>(pair->m_nLen), pair->m_sFrom.Str()) == 0) {
                hit = pair;
                break;
            }
        }
        if (hit) {
            // Replacements are not searched again, which makes exchanges possible: with "a" to "b"
            // and "b" to "a", "ab" becomes "ba".
            out += hit->m_sTo.Str();
            i += static_cast<size_t>(hit->m_nLen);
        } else {
            out += s[i++];
        }
    }
    CString::operator=(CString(std::move(out)));
    return *this;
}

CxString& CxString::StrTrList(std::initializer_list<LPCTSTR> pairs) {
    if (IsEmpty())
        return *this;
    CxStringTrHelper map;
    // The list holds a search text followed by its replacement. Ending at the first incomplete
    // pair also keeps the step of two from running past the end of an odd list.
    for (auto it = pairs.begin(); it != pairs.end(); it += 2) {
        // A search text without its replacement ends the list too.
        if (!*it || !**it || it + 1 == pairs.end())
            break;
        map.Map(*it, it[1]);
    }
    return StrTr(&map);
}

CxString& CxString::Escape() {
    // Backslashes must be doubled first; done later, this would double the ones added before the
    // quotes.
    Replace(u"\\", u"\\\\");
    Replace(u"'", u"\\'");
    Replace(u"\"", u"\\\"");
    return *this;
}

// Undoes Escape and also turns the pairs for n, r and t into line feed, carriage return and tab.
// Another escaped character stands for itself.
CxString& CxString::UnEscape() {
    const std::u16string& s = Str();
    std::u16string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != u'\\') {
            out += s[i];
            continue;
        }
        if (++i == s.size())
            break; // a backslash at the end is dropped
        switch (s[i]) {
        case u'n':
            out += u'\n';
            break;
        case u'r':
            out += u'\r';
            break;
        case u't':
            out += u'\t';
            break;
        default:
            out += s[i];
            break;
        }
    }
    CString::operator=(CString(std::move(out)));
    return *this;
}

CxString& CxString::UCFirst(DWORD dwMode) {
    std::u16string s = Str();
    for (size_t i = 0; i < s.size(); ++i) {
        // Mode 1 starts a word after each space, other modes only at the beginning, and the
        // remaining letters are lowered: "red BOX" becomes "Red Box" with mode 1 and "Red box"
        // with mode 0.
        const bool wordStart = i == 0 || (dwMode == 1 && s[i - 1] == u' ');
        s[i] = wordStart ? towupper(s[i]) : towlower(s[i]);
    }
    CString::operator=(CString(std::move(s)));
    return *this;
}

CxString& CxString::CyrToEng(int* pChanged) {
    std::u16string out;
    out.reserve(Str().size());
    bool changed = false;
    for (char16_t c : Str()) {
        if (LPCTSTR latin = CyrillicToLatin(c)) {
            out += latin;
            changed = true;
        } else {
            out += c;
        }
    }
    // The string is assigned only when a letter was replaced, so an unaffected text keeps its
    // buffer.
    if (changed)
        CString::operator=(CString(std::move(out)));
    if (pChanged)
        *pChanged = changed ? 1 : 0;
    return *this;
}

CxString& CxString::Add(LPCTSTR pszText, LPCTSTR pszSeparator) {
    // The first part goes in without a separator, so adding "a" and "b" with ", " to an empty
    // string gives "a, b".
    if (IsEmpty())
        return *this = pszText;
    if (pszSeparator)
        Append(pszSeparator);
    if (pszText)
        Append(pszText);
    return *this;
}

// ---- validity

BOOL IsValidChar(TCHAR ch, DWORD dwClasses, LPCTSTR pszExtra) {
    // A character is valid as soon as one selected class or pszExtra accepts it. Bits: 0x0001
    // Latin letters, 0x0002 digits, 0x0008 letters by iswalpha, 0x0040 white space, 0x0080
    // underscore, 0x0100 point, 0x0400 comma.
    if ((dwClasses & 0x0001) && IsLatinLetter(ch))
        return TRUE;
    if ((dwClasses & 0x0002) && IsDigit(ch))
        return TRUE;
    if ((dwClasses & 0x0008) && (IsLatinLetter(ch) || iswalpha(ch)))
        return TRUE;
    // Compared with the whole mask because all three bits must be set together; 0x0020 alone
    // admits nothing.
    if ((dwClasses & 0x002A) == 0x002A && (ch == u'-' || ch == u':' || ch == u'_'))
        return TRUE;
    if ((dwClasses & 0x0040) && (ch == u'\t' || ch == u'\n' || ch == u'\r' || ch == u' '))
        return TRUE;
    if ((dwClasses & 0x0080) && ch == u'_')
        return TRUE;
    if ((dwClasses & 0x0100) && ch == u'.')
        return TRUE;
    if ((dwClasses & 0x0400) && ch == u',')
        return TRUE;
    return InSet(pszExtra, ch) ? TRUE : FALSE;
}

BOOL IsValidString(LPCTSTR pszText, DWORD dwClasses, LPCTSTR pszExtra) {
    // Null and empty texts are valid only with bit 0x0010, whatever the other classes say.
    if (!pszText || !*pszText)
        return (dwClasses & 0x0010) ? TRUE : FALSE;
    // Bit 0x0004 forbids a leading digit, as in identifiers; later digits still need bit 0x0002 or
    // pszExtra.
    if ((dwClasses & 0x0004) && IsDigit(*pszText))
        return FALSE;
    const bool countSeparators = (dwClasses & 0x0F00) != 0;
    int commas = 0;
    int points = 0;
    for (const TCHAR* p = pszText; *p; ++p) {
        if (!IsValidChar(*p, dwClasses, pszExtra))
            return FALSE;
        // Commas and points are counted separately, at most one of each: with 0x0102 "1.5" passes
        // and "1.2.3" fails at the second point.
        if (countSeparators && ((*p == u',' && ++commas > 1) || (*p == u'.' && ++points > 1)))
            return FALSE;
    }
    return TRUE;
}

BOOL CxString::IsValidString(DWORD dwClasses, LPCTSTR pszExtra) const {
    return ::IsValidString(GetString(), dwClasses, pszExtra);
}

CxString MakeValidString(LPCTSTR pszText, DWORD dwClasses, LPCTSTR pszExtra) {
    std::u16string out;
    bool inRun = false;
    for (const TCHAR* p = pszText ? pszText : u""; *p; ++p) {
        if (IsValidChar(*p, dwClasses, pszExtra)) {
            out += *p;
            inRun = false;
        } else if (dwClasses & 0x1000) {
            // dropped
        } else if (dwClasses & 0x2000) {
            if (!inRun)
                out += u'_';
            inRun = true;
        } else {
            out += u'_';
        }
    }
    return CxString(CString(std::move(out)));
}

// ---- exchange lists

int CxString::Exch(CxString& value, LPCTSTR* ppCursor) {
    // The cursor pointer selects the direction: null appends the value as an escaped item,
    // otherwise the next item is read. Both directions must therefore name their values in the
    // same order.
    if (!ppCursor) {
        if (!IsEmpty())
            AppendChar(u',');
        Append(SafeString(value.GetString()));
        return 1;
    }
    // A null cursor value starts at the beginning of the string; later calls continue where the
    // previous one stopped.
    LPCTSTR p = *ppCursor ? *ppCursor : GetString();
    if (!*p)
        return 0;
    const LPCTSTR before = p;
    value = UnSafeString(p);
    // Anything but an item at the cursor ends the list, so a reading loop always ends.
    if (p == before)
        return 0;
    // Stepping over the comma leaves the cursor on the next item, or on the terminator, where the
    // next call returns 0.
    if (*p == u',')
        ++p;
    *ppCursor = p;
    return 1;
}

int CxString::Exch(int& value, LPCTSTR* ppCursor) {
    CxString text;
    if (!ppCursor) {
        // Written in hexadecimal without a sign: -1 goes out as "ffffffff".
        text.Format(u"%x", value);
        return Exch(text, nullptr);
    }
    if (!Exch(text, ppCursor))
        return 0;
    // Read back unsigned, so that negative numbers written as "%x" return whole.
    value = static_cast<int>(wcstoul(text.GetString(), nullptr, 16));
    return 1;
}

// ---- resources and translation

CxString& CxString::LoadHTML(UINT nID, int nEncoding) {
    // Each step runs only when the one before gave a handle, so a failure at any of them ends in
    // the single message below.
    HRSRC hInfo = FindResource(nullptr, MAKEINTRESOURCE(nID), RT_HTML);
    HGLOBAL hData = hInfo ? LoadResource(nullptr, hInfo) : nullptr;
    const auto* bytes = hData ? static_cast<const unsigned char*>(LockResource(hData)) : nullptr;
    if (!bytes) {
        Empty();
        CxString message(
            AppTranslateString(u"Ресурс HTML с кодом {id} не найден", u"msgResourceHTMLNotFound", TRUE));
        message.ReplaceEx(u"{id}", static_cast<LONG>(nID));
        AppAddErrorMessage(message.GetString());
        return *this;
    }
    const size_t size = SizeofResource(nullptr, hInfo);

    std::u16string text;
    switch (nEncoding) {
    // Encoding 0 decides by content: the bytes FF FE at the start mean UTF-16, otherwise the
    // thread's ANSI code page is used.
    case 0:
        if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE)
            text = Utf16LeToZero(bytes + 2, size - 2);
        else
            text = DecodeCodePage(CP_THREAD_ACP, BytesToZero(bytes, size));
        break;
    case 1:
        text = Utf8ToUtf16(BytesToZero(bytes, size));
        break;
    case 2:
        text = DecodeCodePage(CP_THREAD_ACP, BytesToZero(bytes, size));
        break;
    // Encoding 3 skips the first two bytes as the byte order mark without checking them.
    case 3:
        text = size >= 2 ? Utf16LeToZero(bytes + 2, size - 2) : std::u16string();
        break;
    // An unknown encoding leaves the string as it was.
    default:
        return *this;
    }
    // Templates end with this marker; what follows is not part of the page.
    const size_t cut = text.find(u"{--}");
    if (cut != std::u16string::npos)
        text.erase(cut);
    CString::operator=(CString(std::move(text)));
    return *this;
}

// Replaces each text between backquotes by its translation and copies the rest unchanged.
// SmartCopy takes alternately the part outside and the part inside, and the backquotes themselves
// disappear. Option 0x40 keeps an escaped backquote from acting as a delimiter; its backslash
// stays in the text.
CxString& CxString::TranslateHTML(LPCTSTR pszSource) {
    const CString source = pszSource ? CString(pszSource) : CString(*this);
    std::u16string out;
    out.reserve(static_cast<size_t>(source.GetLength()));
    CxString part;
    const TCHAR* p = source.GetString();
    while (*p) {
        part.SmartCopy(p, u"`", &p, 0x40);
        out += part.Str();
        // No backquote was met, so the text just copied was the remainder and the work is done.
        if (part.SmartCopyFoundChar() != u'`')
            break;
        part.SmartCopy(p, u"`", &p, 0x40);
        // Two adjacent backquotes produce nothing and do not reach the dictionary.
        if (part.IsEmpty())
            continue;
        const CString translation = AppTranslateString(part.GetString(), u"CxString::TranslateHTML", TRUE);
        // What the dictionary would make of the template's own text (the text, or the part before
        // its "~") goes in as written; anything else is a translation from outside.
        const int tilde = part.Find(u'~');
        if (translation == part || (tilde >= 0 && translation == part.Left(tilde)))
            out += translation.Str();
        else
            out += SafeTranslationHTML(translation).Str();
    }
    CString::operator=(CString(std::move(out)));
    return *this;
}

// Maps each token to its zero-based place and returns the number of tokens. A repeated token keeps
// its last place: "a,b,a" gives a = 2, b = 1 and returns 3.
int CxString::SplitToMap(LPCTSTR pszStops, CMap<CString, LPCTSTR, int, int>& map, DWORD dwOptions) const {
    int count = 0;
    CxString token;
    // SmartCopy passes at least one character per call, so the loop ends. A separator at the very
    // end adds no empty token.
    for (const TCHAR* p = GetString(); *p; ++count) {
        token.SmartCopy(p, pszStops, &p, dwOptions);
        map[token.GetString()] = count;
    }
    return count;
}

// ---- the expression evaluator

namespace {

// What the evaluator raises; the string already holds the message.
struct EvalError {
    CString text;
};

// A part of an expression once its brackets are evaluated: text still to read, or a bracket's value.
struct EvalItem {
    std::u16string text;
    bool isValue = false;
    decimal value;
};

// Stands where the operator before the first operand would be, so that each entry has one.
constexpr TCHAR kStartMarker = u' ';

bool IsEvalOperator(TCHAR ch) {
    return ch == u'*' || ch == u'/' || ch == u'+' || ch == u'-';
}

} // namespace

// Never returns: callers rely on the throw and go on below as if the check had passed.
void CxString::EvalFail(LPCTSTR pszKey, LPCTSTR pszText) {
    *this = AppTranslateString(pszText, pszKey, TRUE);
    throw EvalError{*this};
}

// Reads digits with at most one separator, point or comma, and leaves the position on the first
// character not used. In "1.2.3" it takes "1.2"; the following ".3" then makes EvalValue report a
// missing operation.
decimal CxString::_GetNum(LPCTSTR& pszPosition) {
    std::u16string number;
    bool separator = false, digit = false;
    for (;; ++pszPosition) {
        const TCHAR ch = *pszPosition;
        if (ch >= u'0' && ch <= u'9') {
            digit = true;
        } else if ((ch == u'.' || ch == u',') && !separator) {
            separator = true;
        } else {
            break;
        }
        number += ch;
    }
    decimal value(number.c_str());
    // Without a digit, or too long for a decimal.
    if (!digit || !value.IsValid())
        EvalFail(u"msgInvalidNumber", u"Ошибка в числе");
    return value;
}

// Works in three steps: brackets become values by recursion, the rest is split into entries of
// operator and operand, then the entries are folded. "2+(3-1)*4" gives entries 2, +2 and *4; the
// first pass makes 2 and +8, the second 10.
decimal CxString::EvalValue(LPCTSTR pszExpression) {
    // 1. Brackets, innermost first: each becomes one value.
    std::vector<EvalItem> items;
    for (LPCTSTR p = pszExpression ? pszExpression : u""; *p;) {
        LPCTSTR open = p;
        while (*open && *open != u'(')
            ++open;
        if (open != p)
            items.push_back({std::u16string(p, static_cast<size_t>(open - p)), false, decimal()});
        if (!*open)
            break;
        // Counts nested brackets so that the closer belonging to this opener is found; inner pairs
        // are left to the recursive call. A closing bracket without an opener stays in the text
        // and is later refused as an unknown character.
        int depth = 1;
        LPCTSTR close = open + 1;
        for (; *close; ++close) {
            if (*close == u'(')
                ++depth;
            else if (*close == u')' && --depth == 0)
                break;
        }
        if (!*close)
            EvalFail(u"msgCloseSQNotFound", u"Не найдена закрывающая скобка ')'");
        CString inner(open + 1, static_cast<int>(close - open - 1));
        inner.Trim();
        // Empty brackets are an error, whereas an empty expression at the top level gives 0.
        if (inner.IsEmpty())
            EvalFail(u"msgEmptyExpression", u"Пустое выражение");
        EvalItem item;
        item.isValue = true;
        item.value = EvalValue(inner);
        items.push_back(std::move(item));
        p = close + 1;
    }

    // 2. Operands and operators.
    struct Entry {
        // The operator that stands before the value.
        TCHAR op;
        decimal value;
    };
    std::vector<Entry> entries;
    TCHAR pending = kStartMarker; // 0: none, right after an operand
    bool minus = false;
    auto addOperand = [&](const decimal& value) {
        if (pending == 0)
            EvalFail(u"msgOpMissed", u"Пропущена операция");
        entries.push_back({pending, minus ? -value : value});
        pending = 0;
        minus = false;
    };
    for (const EvalItem& item : items) {
        if (item.isValue) {
            addOperand(item.value);
            continue;
        }
        for (LPCTSTR p = item.text.c_str(); *p;) {
            const TCHAR ch = *p;
            if (ch == u' ' || ch == u'\t') {
                ++p;
            } else if ((ch >= u'0' && ch <= u'9') || ch == u'.') {
                if (pending == 0) // checked before the number is read
                    EvalFail(u"msgOpMissed", u"Пропущена операция");
                addOperand(_GetNum(p));
            } else if (IsEvalOperator(ch)) {
                // After an operand the character is the operation. Before one, only a minus is
                // accepted as a sign, and each further minus turns it round: "2--3" is 2 - (-3) =
                // 5, while "2+*3" and a leading "+" are refused.
                if (pending == 0)
                    pending = ch;
                else if (ch == u'-')
                    minus = !minus;
                else
                    EvalFail(u"msgNoOperands", u"Несколько действий без операндов");
                ++p;
            } else {
                EvalFail(u"msgUnknowChar", u"Неизвестный символ");
            }
        }
    }
    // An operator (or a minus) with nothing after it is a mistake, not a silent "2+" = 2.
    if ((pending != 0 && !entries.empty()) || minus)
        EvalFail(u"msgNoOperands", u"Несколько действий без операндов");

    // 3. "*" and "/" first, then "+" and "-", each from left to right.
    for (int pass = 0; pass < 2; ++pass) {
        // The first entry must still carry the start marker, since folding removes only entries to
        // its right.
        if (!entries.empty() && entries.front().op != kStartMarker) {
            *this = _InternalError(pass == 0 ? 17935 : 17936, u"", 1);
            throw EvalError{*this};
        }
        for (size_t i = 1; i < entries.size();) {
            const TCHAR op = entries[i].op;
            decimal& previous = entries[i - 1].value;
            const decimal& value = entries[i].value;
            if (pass == 0 && (op == u'*' || op == u'/')) {
                // Tested before dividing, so that a zero divisor gets its own message.
                if (op == u'/' && value == decimal(static_cast<LONG>(0)))
                    EvalFail(u"msgDivZerro", u"Деление на 0");
                previous = op == u'*' ? previous * value : previous / value;
            } else if (pass == 1 && (op == u'+' || op == u'-')) {
                previous = op == u'+' ? previous + value : previous - value;
            } else {
                ++i;
                continue;
            }
            if (!previous.IsValid()) // beyond the decimal's range
                EvalFail(u"msgUnknowError", u"Неизвестная ошибка");
            // The index stays where it is, because the next entry moves into this place and must
            // meet the value just folded: "8/2*3" becomes 4*3 and then 12.
            entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    return entries.empty() ? decimal(static_cast<LONG>(0)) : entries.front().value;
}

CString CxString::_Eval(LPCTSTR pszExpression) {
    // Catches nothing, so an EvalError passes on to the caller.
    return EvalValue(pszExpression).ToString(-1);
}

decimal CxString::Eval() {
    // Evaluates a copy, because EvalFail overwrites this string with the message while the
    // expression may still be in use.
    const CString expression(*this);
    CString message;
    try {
        const decimal value = EvalValue(expression);
        *this = value.ToString(-1);
        return value;
    } catch (EvalError& error) {
        message = error.text;
    } catch (CException* e) {
        // Framework exceptions are thrown by pointer and must be released by the one who catches
        // them.
        e->Delete();
        message = AppTranslateString(u"Неизвестная ошибка", u"msgUnknowError", TRUE);
    } catch (...) {
        message = AppTranslateString(u"Неизвестная ошибка", u"msgUnknowError", TRUE);
    }
    AppAddErrorMessage(message);
    // On failure the string is empty and the result -1; a genuine -1 leaves the text "-1", so the
    // string tells the two apart.
    Empty();
    return decimal(static_cast<LONG>(-1));
}
