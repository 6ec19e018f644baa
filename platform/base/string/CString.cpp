/*
 * Implements two text classes over standard strings: CString holds UTF-16 units and CStringA holds
 * bytes of the CP_ACP code page. Searching, comparing and editing accept null pointers as empty
 * text, and positions out of range are clamped or refused instead of reaching the standard string,
 * which would throw. Those shared rules sit in the templates of the unnamed namespace, which
 * methods of both classes call with their m_s. Text crosses between the classes through
 * DecodeCodePage and EncodeCodePage. Code that writes through GetBuffer has to call ReleaseBuffer
 * before the length means anything again.
 */
#include "platform/base/string/CString.h"

#include "platform/base/crt/WideCType.h"
#include "platform/base/res/StringTable.h"
#include "platform/base/string/CodePage.h"

#include <QChar>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ostream>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Null counts as length 0, which matches the empty literal the comparing methods pass in place of
// a null pointer.
template <typename Ch> size_t cstrLength(const Ch* p) {
    return p ? std::char_traits<Ch>::length(p) : 0;
}

int sign(int v) {
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

// Clamps instead of failing. With 5 units, nFirst 3 and nCount 10, the count becomes min(10, 5 -
// 3) = 2.
template <typename S> S midOf(const S& s, int nFirst, int nCount) {
    const int len = static_cast<int>(s.size());
    if (nFirst < 0)
        nFirst = 0;
    if (nCount < 0)
        nCount = 0;
    // Has to come before substr, which throws when the start lies past the end.
    if (nFirst >= len)
        return S();
    // Compares with the units left rather than adding nFirst and nCount, a sum that could overflow
    // for a large count.
    nCount = std::min(nCount, len - nFirst);
    return s.substr(static_cast<size_t>(nFirst), static_cast<size_t>(nCount));
}

template <typename S> S leftOf(const S& s, int nCount) {
    return midOf(s, 0, nCount);
}

// A count above the length gives the whole text and a negative one gives an empty text, so len -
// nCount stays within 0 to len.
template <typename S> S rightOf(const S& s, int nCount) {
    const int len = static_cast<int>(s.size());
    nCount = std::clamp(nCount, 0, len);
    return s.substr(static_cast<size_t>(len - nCount));
}

// A start equal to the length is refused, since no unit stands there; findText accepts it.
template <typename S, typename Ch> int findChar(const S& s, Ch ch, int nStart) {
    if (nStart < 0 || nStart >= static_cast<int>(s.size()))
        return -1;
    const size_t pos = s.find(ch, static_cast<size_t>(nStart));
    return pos == S::npos ? -1 : static_cast<int>(pos);
}

// A start equal to the length is allowed because an empty text can be found there: searching "abc"
// for "" from 3 gives 3.
template <typename S, typename Ch> int findText(const S& s, const Ch* sub, int nStart) {
    if (nStart < 0 || nStart > static_cast<int>(s.size()))
        return -1;
    // A null sub searches as empty text and is found at nStart. The temporary behind c_str() lives
    // until the end of this statement, so it outlasts the search.
    const size_t pos = s.find(sub ? sub : S().c_str(), static_cast<size_t>(nStart));
    return pos == S::npos ? -1 : static_cast<int>(pos);
}

template <typename S, typename Ch> int reverseFindChar(const S& s, Ch ch) {
    const size_t pos = s.rfind(ch);
    return pos == S::npos ? -1 : static_cast<int>(pos);
}

// Grows the text but never shrinks it. The added units are zero and count towards the length until
// releaseBuffer cuts them off; the pointer holds only until the string next reallocates.
template <typename S> typename S::value_type* getBuffer(S& s, int nMinBufLength) {
    if (nMinBufLength > static_cast<int>(s.size()))
        s.resize(static_cast<size_t>(nMinBufLength));
    return s.data();
}

// A negative length means up to the first zero unit. After getBuffer(s, 260) and a write of "abc"
// with its terminator, releaseBuffer(s, -1) leaves 3 units. A length above the current size is cut
// to it, so this never grows the text.
template <typename S> void releaseBuffer(S& s, int nNewLength) {
    if (nNewLength < 0)
        nNewLength = static_cast<int>(std::char_traits<typename S::value_type>::length(s.c_str()));
    s.resize(std::min(static_cast<size_t>(nNewLength), s.size()));
}

// Folds a single UTF-16 unit, so the halves of a surrogate pair stay as they are and characters
// beyond the BMP compare by their exact units.
char16_t foldCase(char16_t c) {
    return QChar(c).toCaseFolded().unicode();
}

bool isHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

bool isLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Maps every code point, surrogate pairs as one; a mapping never changes the number of code units
// a BMP character needs, and a pair whose mapping leaves the supplementary planes is kept.
template <typename Map> void mapCase(std::u16string& s, Map map) {
    for (size_t i = 0; i < s.size(); ++i) {
        // An unpaired surrogate fails this test and goes through the branch for single units.
        if (isHighSurrogate(s[i]) && i + 1 < s.size() && isLowSurrogate(s[i + 1])) {
            // Joins the pair into one code point: D801 DC00 gives 0x10000 + (1 << 10) + 0 =
            // 0x10400.
            const char32_t cp =
                0x10000 + ((static_cast<char32_t>(s[i]) - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            const char32_t m = map(cp);
            if (m >= 0x10000) {
                // Splits the result again: 0x10428 leaves 0x428 after the subtraction, whose upper
                // part 1 gives D801 and whose low ten bits 0x28 give DC28.
                s[i] = static_cast<char16_t>(0xD800 + ((m - 0x10000) >> 10));
                s[i + 1] = static_cast<char16_t>(0xDC00 + ((m - 0x10000) & 0x3FF));
            }
            // Steps over the low half, which would otherwise be mapped again as a unit of its own.
            ++i;
        } else {
            const char32_t m = map(static_cast<char32_t>(s[i]));
            // A result that needs two units is dropped and the old unit stays, so the length of
            // the string cannot change during the walk.
            if (m <= 0xFFFF)
                s[i] = static_cast<char16_t>(m);
        }
    }
}

// The set ends at its first zero, so a zero unit inside the text never counts as a member.
bool inSet(LPCTSTR set, char16_t c) {
    for (; *set; ++set)
        if (*set == c)
            return true;
    return false;
}

// Negative positions become the front and positions past the end become the end, which is where
// Insert then puts its text.
int clampIndex(int nIndex, size_t length) {
    return std::clamp(nIndex, 0, static_cast<int>(length));
}

// Folds only A to Z; bytes from 0x80 up are left alone, whatever letters the code page gives them.
char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Orders by the first folded difference; if the shorter text is a prefix of the longer one, the
// shorter comes first.
template <typename Ch, typename Fold>
int compareFolded(const Ch* a, size_t na, const Ch* b, size_t nb, Fold fold) {
    const size_t n = std::min(na, nb);
    for (size_t i = 0; i < n; ++i) {
        using U = std::make_unsigned_t<Ch>;
        // The unsigned type matters for char: where char is signed, byte 0xE9 would be -23 and
        // sort before the ASCII letters.
        const U ca = static_cast<U>(fold(a[i]));
        const U cb = static_cast<U>(fold(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return na < nb ? -1 : (na > nb ? 1 : 0);
}

} // namespace

// ---- CString

CString::CString(LPCTSTR psz) : m_s(psz ? psz : u"") {}

// Takes exactly nLength units, zeros included, so the source needs no terminator. A null pointer
// or a length of 0 or less leaves the string empty.
CString::CString(LPCTSTR pch, int nLength) {
    if (pch && nLength > 0)
        m_s.assign(pch, static_cast<size_t>(nLength));
}

CString::CString(TCHAR ch, int nRepeat) {
    if (nRepeat > 0)
        m_s.assign(static_cast<size_t>(nRepeat), ch);
}

CString::CString(std::u16string_view text) : m_s(text) {}

CString::CString(const CStringA& text) : m_s(DecodeCodePage(CP_ACP, text.Str())) {}

// The bytes are read in the CP_ACP code page, not as UTF-8; FromUtf8 is the way in for UTF-8 text.
CString::CString(LPCSTR psz) : m_s(DecodeCodePage(CP_ACP, psz ? psz : "")) {}

CString CString::FromUtf8(std::string_view utf8) {
    return CString(Utf8ToUtf16(utf8));
}

std::string CString::ToUtf8() const {
    return Utf16ToUtf8(m_s);
}

CString CString::FromAnsi(std::string_view bytes) {
    return CString(DecodeCodePage(CP_ACP, bytes));
}

CStringA CString::ToAnsi() const {
    return CStringA(*this);
}

CString& CString::operator=(LPCTSTR psz) {
    if (psz)
        m_s.assign(psz); // assign copes with psz pointing into m_s
    else
        m_s.clear();
    return *this;
}

CString& CString::operator=(TCHAR ch) {
    m_s.assign(1, ch);
    return *this;
}

CString& CString::operator+=(const CString& s) {
    m_s += s.m_s;
    return *this;
}

CString& CString::operator+=(LPCTSTR psz) {
    Append(psz);
    return *this;
}

CString& CString::operator+=(TCHAR ch) {
    m_s += ch;
    return *this;
}

// An index outside the text is ignored; the string is not extended to reach it.
void CString::SetAt(int nIndex, TCHAR ch) {
    if (nIndex >= 0 && nIndex < GetLength())
        m_s[static_cast<size_t>(nIndex)] = ch;
}

void CString::Append(LPCTSTR psz) {
    if (psz)
        m_s.append(psz);
}

void CString::Append(LPCTSTR pch, int nLength) {
    if (pch && nLength > 0)
        m_s.append(pch, static_cast<size_t>(nLength));
}

// Reduces the library's result, whose size is unspecified, to -1, 0 or 1.
int CString::Compare(LPCTSTR psz) const {
    return sign(m_s.compare(psz ? psz : u""));
}

int CString::CompareNoCase(LPCTSTR psz) const {
    return compareFolded(m_s.data(), m_s.size(), psz ? psz : u"", cstrLength(psz), foldCase);
}

// The full length serves as a count that is large enough from any start; midOf trims it to what is
// left.
CString CString::Mid(int nFirst) const {
    return Mid(nFirst, GetLength());
}

CString CString::Mid(int nFirst, int nCount) const {
    return CString(midOf(m_s, nFirst, nCount));
}

CString CString::Left(int nCount) const {
    return CString(leftOf(m_s, nCount));
}

CString CString::Right(int nCount) const {
    return CString(rightOf(m_s, nCount));
}

int CString::Find(TCHAR ch, int nStart) const {
    if (nStart < 0 || nStart >= GetLength())
        return -1;
    const size_t pos = FindUnit(m_s, ch, static_cast<size_t>(nStart));
    return pos == std::u16string_view::npos ? -1 : static_cast<int>(pos);
}

int CString::Find(LPCTSTR pszSub, int nStart) const {
    return findText(m_s, pszSub, nStart);
}

int CString::ReverseFind(TCHAR ch) const {
    return reverseFindChar(m_s, ch);
}

// Returns the first position in the text that holds a member of the set; the order of the set does
// not matter.
int CString::FindOneOf(LPCTSTR pszCharSet) const {
    if (!pszCharSet)
        return -1;
    for (size_t i = 0; i < m_s.size(); ++i)
        if (inSet(pszCharSet, m_s[i]))
            return static_cast<int>(i);
    return -1;
}

int CString::Replace(TCHAR chOld, TCHAR chNew) {
    int count = 0;
    for (char16_t& c : m_s) {
        if (c == chOld) {
            c = chNew;
            ++count;
        }
    }
    return count;
}

// Builds the result in one pass from left to right. Replacing "aa" by "b" in "aaa" hits at 0,
// resumes at 2, finds nothing more and gives "ba" with a count of 1.
int CString::Replace(LPCTSTR pszOld, LPCTSTR pszNew) {
    // An empty search text would match at every position without moving pos forward, and the loop
    // below would not end.
    if (!pszOld || !*pszOld)
        return 0;
    const std::u16string from(pszOld);
    const std::u16string to(pszNew ? pszNew : u"");
    std::u16string result;
    int count = 0;
    size_t pos = 0;
    // Resumes behind the match in the old text, so inserted text is not searched again and a
    // replacement may contain the text it replaces.
    for (size_t hit; (hit = m_s.find(from, pos)) != std::u16string::npos; pos = hit + from.size()) {
        result.append(m_s, pos, hit - pos);
        result += to;
        ++count;
    }
    if (count) {
        // Adds the tail behind the last match. Without a match the string is left untouched and
        // result is discarded.
        result.append(m_s, pos, std::u16string::npos);
        m_s.swap(result);
    }
    return count;
}

int CString::Remove(TCHAR ch) {
    const size_t before = m_s.size();
    // std::remove only moves the kept units forward; the erase then cuts the leftover tail, and
    // the change in size is the number removed.
    m_s.erase(std::remove(m_s.begin(), m_s.end(), ch), m_s.end());
    return static_cast<int>(before - m_s.size());
}

int CString::Insert(int nIndex, TCHAR ch) {
    m_s.insert(static_cast<size_t>(clampIndex(nIndex, m_s.size())), 1, ch);
    return GetLength();
}

int CString::Insert(int nIndex, LPCTSTR psz) {
    if (psz) {
        const std::u16string text(psz); // psz may point into this string
        m_s.insert(static_cast<size_t>(clampIndex(nIndex, m_s.size())), text);
    }
    return GetLength();
}

// A negative index starts at 0 without shortening nCount: Delete(-2, 3) removes the first three
// units. The return value is the new length.
int CString::Delete(int nIndex, int nCount) {
    const int len = GetLength();
    nIndex = std::max(nIndex, 0);
    if (nCount > 0 && nIndex < len)
        m_s.erase(static_cast<size_t>(nIndex), static_cast<size_t>(std::min(nCount, len - nIndex)));
    return GetLength();
}

// The right end goes first, which leaves fewer units for the left erase to move.
CString& CString::Trim() {
    return TrimRight().TrimLeft();
}

CString& CString::Trim(TCHAR chTarget) {
    return TrimRight(chTarget).TrimLeft(chTarget);
}

CString& CString::Trim(LPCTSTR pszTargets) {
    return TrimRight(pszTargets).TrimLeft(pszTargets);
}

CString& CString::TrimLeft() {
    size_t n = 0;
    while (n < m_s.size() && iswspace(m_s[n]))
        ++n;
    m_s.erase(0, n);
    return *this;
}

CString& CString::TrimLeft(TCHAR chTarget) {
    size_t n = 0;
    while (n < m_s.size() && m_s[n] == chTarget)
        ++n;
    m_s.erase(0, n);
    return *this;
}

// A null set leaves the text as it is, as an empty set would.
CString& CString::TrimLeft(LPCTSTR pszTargets) {
    if (!pszTargets)
        return *this;
    size_t n = 0;
    while (n < m_s.size() && inSet(pszTargets, m_s[n]))
        ++n;
    m_s.erase(0, n);
    return *this;
}

CString& CString::TrimRight() {
    size_t n = m_s.size();
    while (n > 0 && iswspace(m_s[n - 1]))
        --n;
    m_s.resize(n);
    return *this;
}

CString& CString::TrimRight(TCHAR chTarget) {
    size_t n = m_s.size();
    while (n > 0 && m_s[n - 1] == chTarget)
        --n;
    m_s.resize(n);
    return *this;
}

CString& CString::TrimRight(LPCTSTR pszTargets) {
    if (!pszTargets)
        return *this;
    size_t n = m_s.size();
    while (n > 0 && inSet(pszTargets, m_s[n - 1]))
        --n;
    m_s.resize(n);
    return *this;
}

CString& CString::MakeUpper() {
    mapCase(m_s, platform::ToUpperCodePoint);
    return *this;
}

CString& CString::MakeLower() {
    mapCase(m_s, platform::ToLowerCodePoint);
    return *this;
}

CString& CString::MakeReverse() {
    std::reverse(m_s.begin(), m_s.end());
    // Keep surrogate pairs in their order, so a reversed text stays valid UTF-16.
    for (size_t i = 0; i + 1 < m_s.size(); ++i) {
        // Reversing turned each pair into low, high. For example A D801 DC00 becomes DC00 D801 A,
        // and the swap restores D801 DC00 A.
        if (isLowSurrogate(m_s[i]) && isHighSurrogate(m_s[i + 1])) {
            std::swap(m_s[i], m_s[i + 1]);
            // Steps over the mended pair; otherwise its low half could be swapped with an unpaired
            // high surrogate that follows.
            ++i;
        }
    }
    return *this;
}

void CString::FormatV(LPCTSTR pszFormat, platform::FormatArgs args) {
    std::u16string out; // the format or an argument may be this string's own text
    platform::FormatAppend(out, pszFormat, args);
    m_s.swap(out);
}

// Formats into a separate string first, so a format or argument that points into this string stays
// valid until the formatting is done.
void CString::AppendFormatV(LPCTSTR pszFormat, platform::FormatArgs args) {
    std::u16string out;
    platform::FormatAppend(out, pszFormat, args);
    m_s += out;
}

LPTSTR CString::GetBuffer() {
    return m_s.data();
}

LPTSTR CString::GetBuffer(int nMinBufLength) {
    return getBuffer(m_s, nMinBufLength);
}

// Sets the length exactly, cutting longer text and filling with zero units when growing; a
// negative length counts as 0.
LPTSTR CString::GetBufferSetLength(int nLength) {
    m_s.resize(static_cast<size_t>(std::max(nLength, 0)));
    return m_s.data();
}

// With a negative length the text ends at its first zero, so text holding zeros on purpose needs
// its length passed explicitly.
void CString::ReleaseBuffer(int nNewLength) {
    releaseBuffer(m_s, nNewLength);
}

// Null equals only the empty string. A string with a zero unit inside equals no pointer text,
// since that text ends at its first zero.
bool operator==(const CString& a, LPCTSTR b) noexcept {
    // One walk, stopping at the first difference: most tests against a name fail at its first unit.
    if (!b)
        return a.m_s.empty();
    const char16_t* p = a.m_s.data();
    const size_t n = a.m_s.size();
    for (size_t i = 0; i < n; ++i) {
        // The zero test also keeps the walk from running past the terminator of b when b is
        // shorter.
        if (b[i] != p[i] || b[i] == 0)
            return false;
    }
    // All n units matched; b must end here too, or it is longer, as with "ab" against "abc".
    return b[n] == 0;
}

std::strong_ordering operator<=>(const CString& a, const CString& b) noexcept {
    // Four units compared as one word until they differ; the order is still that of the units.
    const char16_t* x = a.m_s.data();
    const char16_t* y = b.m_s.data();
    const size_t n = std::min(a.m_s.size(), b.m_s.size());
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        uint64_t u;
        uint64_t v;
        // memcpy reads the eight bytes without requiring the text to be aligned for a 64-bit load.
        std::memcpy(&u, x + i, sizeof u);
        std::memcpy(&v, y + i, sizeof v);
        // The words serve only as a test for equality. Their numeric order would depend on the
        // byte order of the machine, so the loop below walks the differing block unit by unit.
        if (u != v)
            break;
    }
    for (; i < n; ++i) {
        if (x[i] != y[i])
            return x[i] < y[i] ? std::strong_ordering::less : std::strong_ordering::greater;
    }
    // The common part is equal, so the shorter text comes first.
    return a.m_s.size() <=> b.m_s.size();
}

std::strong_ordering operator<=>(const CString& a, LPCTSTR b) noexcept {
    return a.m_s.compare(b ? b : u"") <=> 0;
}

// Tests eight units at a time where SSE2 is present and leaves the remainder to the plain loop. A
// start at or past the end of the text gives npos.
size_t FindUnit(std::u16string_view text, char16_t unit, size_t from) noexcept {
    const char16_t* p = text.data();
    const size_t n = text.size();
    size_t i = from;
#if defined(__SSE2__)
    const __m128i needle = _mm_set1_epi16(static_cast<short>(unit));
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        // The mask has two bits for each unit. A match at unit 3 of the block sets bits 6 and 7,
        // so the lowest set bit 6 halved gives 3.
        const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(v, needle));
        if (mask != 0)
            return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)) / 2);
    }
#endif
    for (; i < n; ++i) {
        if (p[i] == unit)
            return i;
    }
    return std::u16string_view::npos;
}

// Returns the first position holding one of the units; an empty set gives npos. Unlike inSet, the
// set has an explicit length and may contain zero.
size_t FindAnyUnit(std::u16string_view text, std::u16string_view units, size_t from) noexcept {
    const char16_t* p = text.data();
    const size_t n = text.size();
    size_t i = from;
#if defined(__SSE2__)
    // The needles array holds eight entries, so a larger set skips the block loop and is searched
    // by the plain loop from the start.
    if (units.size() <= 8) {
        __m128i needles[8];
        for (size_t k = 0; k < units.size(); ++k)
            needles[k] = _mm_set1_epi16(static_cast<short>(units[k]));
        for (; i + 8 <= n; i += 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            __m128i hit = _mm_setzero_si128();
            // Gathers the matches for all needles before looking at the mask, so the earliest
            // position wins and not the earliest needle.
            for (size_t k = 0; k < units.size(); ++k)
                hit = _mm_or_si128(hit, _mm_cmpeq_epi16(v, needles[k]));
            const int mask = _mm_movemask_epi8(hit);
            if (mask != 0)
                return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)) / 2);
        }
    }
#endif
    for (; i < n; ++i) {
        if (units.find(p[i]) != std::u16string_view::npos)
            return i;
    }
    return std::u16string_view::npos;
}

// Multiplies by 33 and adds the next unit, wrapping on overflow: "ab" gives 97 * 33 + 98 = 3299.
// Null and empty text both give 0, and case makes a difference.
UINT HashStringKey(LPCTSTR key) {
    UINT h = 0;
    if (key)
        for (; *key; ++key)
            h = (h << 5) + h + *key;
    return h;
}

// Writes UTF-8, whereas the CStringA operator writes its bytes unconverted.
std::ostream& operator<<(std::ostream& os, const CString& s) {
    return os << s.ToUtf8();
}

CString operator+(const CString& a, const CString& b) {
    CString r(a);
    r += b;
    return r;
}

CString operator+(const CString& a, LPCTSTR b) {
    CString r(a);
    r += b;
    return r;
}

CString operator+(LPCTSTR a, const CString& b) {
    CString r(a);
    r += b;
    return r;
}

CString operator+(const CString& a, TCHAR b) {
    CString r(a);
    r += b;
    return r;
}

CString operator+(TCHAR a, const CString& b) {
    CString r(a);
    r += b;
    return r;
}

// ---- CStringA

CStringA::CStringA(LPCSTR psz) : m_s(psz ? psz : "") {}

CStringA::CStringA(LPCSTR pch, int nLength) {
    if (pch && nLength > 0)
        m_s.assign(pch, static_cast<size_t>(nLength));
}

CStringA::CStringA(char ch, int nRepeat) {
    if (nRepeat > 0)
        m_s.assign(static_cast<size_t>(nRepeat), ch);
}

CStringA::CStringA(std::string_view bytes) : m_s(bytes) {}

// Encodes into CP_ACP; ToAnsi goes through this constructor.
CStringA::CStringA(const CString& text) : m_s(EncodeCodePage(CP_ACP, text.Str())) {}

CStringA& CStringA::operator=(LPCSTR psz) {
    if (psz)
        m_s.assign(psz);
    else
        m_s.clear();
    return *this;
}

CStringA& CStringA::operator=(char ch) {
    m_s.assign(1, ch);
    return *this;
}

CStringA& CStringA::operator+=(const CStringA& s) {
    m_s += s.m_s;
    return *this;
}

CStringA& CStringA::operator+=(LPCSTR psz) {
    if (psz)
        m_s.append(psz);
    return *this;
}

CStringA& CStringA::operator+=(char ch) {
    m_s += ch;
    return *this;
}

// An index outside the text gives a zero byte, which a caller cannot tell from a zero stored in
// the text.
char CStringA::GetAt(int nIndex) const {
    return (nIndex >= 0 && nIndex < GetLength()) ? m_s[static_cast<size_t>(nIndex)] : '\0';
}

void CStringA::SetAt(int nIndex, char ch) {
    if (nIndex >= 0 && nIndex < GetLength())
        m_s[static_cast<size_t>(nIndex)] = ch;
}

int CStringA::Compare(LPCSTR psz) const {
    return sign(m_s.compare(psz ? psz : ""));
}

// Ignores case for ASCII letters only, unlike CString::CompareNoCase, which folds by Unicode
// rules.
int CStringA::CompareNoCase(LPCSTR psz) const {
    return compareFolded(m_s.data(), m_s.size(), psz ? psz : "", cstrLength(psz), asciiLower);
}

CStringA CStringA::Mid(int nFirst) const {
    return Mid(nFirst, GetLength());
}

CStringA CStringA::Mid(int nFirst, int nCount) const {
    return CStringA(midOf(m_s, nFirst, nCount));
}

CStringA CStringA::Left(int nCount) const {
    return CStringA(leftOf(m_s, nCount));
}

CStringA CStringA::Right(int nCount) const {
    return CStringA(rightOf(m_s, nCount));
}

int CStringA::Find(char ch, int nStart) const {
    return findChar(m_s, ch, nStart);
}

int CStringA::Find(LPCSTR pszSub, int nStart) const {
    return findText(m_s, pszSub, nStart);
}

int CStringA::ReverseFind(char ch) const {
    return reverseFindChar(m_s, ch);
}

LPSTR CStringA::GetBuffer() {
    return m_s.data();
}

LPSTR CStringA::GetBuffer(int nMinBufLength) {
    return getBuffer(m_s, nMinBufLength);
}

LPSTR CStringA::GetBufferSetLength(int nLength) {
    m_s.resize(static_cast<size_t>(std::max(nLength, 0)));
    return m_s.data();
}

void CStringA::ReleaseBuffer(int nNewLength) {
    releaseBuffer(m_s, nNewLength);
}

bool operator==(const CStringA& a, LPCSTR b) noexcept {
    return a.m_s.compare(b ? b : "") == 0;
}

// Orders by unsigned byte values, so bytes from 0x80 up sort after ASCII.
std::strong_ordering operator<=>(const CStringA& a, const CStringA& b) noexcept {
    return a.m_s <=> b.m_s;
}

std::strong_ordering operator<=>(const CStringA& a, LPCSTR b) noexcept {
    return a.m_s.compare(b ? b : "") <=> 0;
}

std::ostream& operator<<(std::ostream& os, const CStringA& s) {
    return os << s.Str();
}

CStringA operator+(const CStringA& a, const CStringA& b) {
    CStringA r(a);
    r += b;
    return r;
}

CStringA operator+(const CStringA& a, LPCSTR b) {
    CStringA r(a);
    r += b;
    return r;
}

CStringA operator+(LPCSTR a, const CStringA& b) {
    CStringA r(a);
    r += b;
    return r;
}

CStringA operator+(const CStringA& a, char b) {
    CStringA r(a);
    r += b;
    return r;
}

// The old text is replaced in either case: an empty lookup result clears the string and returns
// FALSE.
BOOL CString::LoadString(UINT nID) {
    const std::u16string_view text = platform::FindStringResource(nullptr, nID);
    m_s.assign(text.data(), text.size());
    return text.empty() ? FALSE : TRUE;
}
