#include "platform/base/string/CodePage.h"

#include "platform/base/string/CString.h"

#include "platform/base/sys/LastError.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Bytes 0x80..0xFF; below 0x80 both pages are ASCII. 0x98 is unassigned in 1251: Windows maps it to
// U+0098 so that every byte survives a round trip, and so do we.
constexpr std::array<char16_t, 128> kCp1251 = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, 0x0410,
    0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D,
    0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A,
    0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444,
    0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

constexpr std::array<char16_t, 128> kCp866 = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C,
    0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429,
    0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436,
    0x0437, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F, 0x0401, 0x0451, 0x0404, 0x0454, 0x0407,
    0x0457, 0x040E, 0x045E, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,
};

struct SingleBytePage {
    const std::array<char16_t, 128>* high;
    std::vector<std::pair<char16_t, char>> reverse; // sorted by character

    explicit SingleBytePage(const std::array<char16_t, 128>& table) : high(&table) {
        for (size_t i = 0; i < table.size(); ++i)
            reverse.emplace_back(table[i], static_cast<char>(0x80 + i));
        std::sort(reverse.begin(), reverse.end());
    }

    bool encode(char16_t c, char& out) const {
        if (c < 0x80) {
            out = static_cast<char>(c);
            return true;
        }
        auto it = std::lower_bound(reverse.begin(), reverse.end(), std::make_pair(c, '\0'),
                                   [](const auto& a, const auto& b) { return a.first < b.first; });
        if (it == reverse.end() || it->first != c)
            return false;
        out = it->second;
        return true;
    }
};

const SingleBytePage* singleBytePage(UINT cp) {
    static const SingleBytePage cp1251(kCp1251);
    static const SingleBytePage cp866(kCp866);
    switch (cp) {
    case CP_WIN1251:
        return &cp1251;
    case CP_OEM866:
        return &cp866;
    default:
        return nullptr;
    }
}

std::atomic<UINT> g_ansiCodePage{CP_WIN1251};

UINT oemPageFor(UINT ansi) {
    return ansi == CP_WIN1251 ? CP_OEM866 : ansi;
}

UINT resolve(UINT cp) {
    if (cp == CP_ACP || cp == CP_THREAD_ACP)
        return g_ansiCodePage.load();
    if (cp == CP_OEMCP)
        return oemPageFor(g_ansiCodePage.load());
    return cp;
}

bool isKnown(UINT cp) {
    return cp == CP_UTF8 || cp == CP_UTF16LE || singleBytePage(cp) != nullptr;
}

// Decodes one UTF-8 sequence at s[i]; on an ill-formed one consumes its maximal valid prefix (at
// least one byte), as Unicode recommends, and reports failure.
bool decodeUtf8At(std::string_view s, size_t& i, char32_t& cp) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = b(i);
    if (b0 < 0x80) {
        cp = b0;
        ++i;
        return true;
    }
    int need;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        cp = b0 & 0x0F;
        if (b0 == 0xE0)
            lo = 0xA0;
        else if (b0 == 0xED)
            hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        cp = b0 & 0x07;
        if (b0 == 0xF0)
            lo = 0x90;
        else if (b0 == 0xF4)
            hi = 0x8F;
    } else {
        ++i;
        return false;
    }
    size_t k = i + 1;
    for (int n = 0; n < need; ++n, ++k) {
        if (k >= s.size() || b(k) < lo || b(k) > hi) {
            i = k;
            return false;
        }
        cp = (cp << 6) | (b(k) & 0x3F);
        lo = 0x80;
        hi = 0xBF;
    }
    i = k;
    return true;
}

// The UTF-8 branch of decode, alone: row values and statements come here without the dispatch.
[[gnu::always_inline]] inline bool decodeUtf8(std::string_view in, bool strict, std::u16string& out) {
    // Every unit comes from at least one byte: written into room for as many units as bytes and
    // cut to what was written, never appended one by one (statements and row values pass here).
    // What the room held is written over, so only its growth is filled first.
    out.resize(in.size());
    char16_t* p = out.data();
    const auto* const begin = reinterpret_cast<const unsigned char*>(in.data());
    const auto* const end = begin + in.size();
    const unsigned char* s = begin;
    while (s < end) {
        const unsigned b0 = *s;
        if (b0 < 0x80) {
#if defined(__SSE2__)
            // Eight ASCII bytes at a time; the room has a unit for every byte, so eight fit.
            if (end - s >= 8) {
                const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s));
                if (_mm_movemask_epi8(bytes) == 0) {
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(p),
                                     _mm_unpacklo_epi8(bytes, _mm_setzero_si128()));
                    s += 8;
                    p += 8;
                    continue;
                }
            } else if (end - s >= 4) {
                // Four at a time for the short values most columns hold (numbers, dates).
                std::uint32_t word;
                std::memcpy(&word, s, 4);
                if ((word & 0x80808080u) == 0) {
                    const __m128i bytes = _mm_cvtsi32_si128(static_cast<int>(word));
                    _mm_storel_epi64(reinterpret_cast<__m128i*>(p),
                                     _mm_unpacklo_epi8(bytes, _mm_setzero_si128()));
                    s += 4;
                    p += 4;
                    continue;
                }
            }
#endif
            *p++ = static_cast<char16_t>(b0);
            ++s;
            continue;
        }
        // Two-byte letters (Cyrillic among them) inline: most of the register's text.
#if defined(__SSE2__)
        // Four at a time: each little-endian word is a lead 110xxxxx (not an overlong C0/C1) and a
        // 10xxxxxx that follows it. Four units take the room of eight bytes, so they fit.
        if (end - s >= 8 && b0 >= 0xC2 && b0 <= 0xDF) {
            const __m128i words = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s));
            const __m128i formed =
                _mm_cmpeq_epi16(_mm_and_si128(words, _mm_set1_epi16(static_cast<short>(0xC0E0))),
                                _mm_set1_epi16(static_cast<short>(0x80C0)));
            const __m128i overlong =
                _mm_cmpeq_epi16(_mm_and_si128(words, _mm_set1_epi16(0x001E)), _mm_setzero_si128());
            if ((_mm_movemask_epi8(_mm_andnot_si128(overlong, formed)) & 0xFF) == 0xFF) {
                const __m128i high = _mm_slli_epi16(_mm_and_si128(words, _mm_set1_epi16(0x001F)), 6);
                const __m128i low = _mm_and_si128(_mm_srli_epi16(words, 8), _mm_set1_epi16(0x003F));
                _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_or_si128(high, low));
                s += 8;
                p += 4;
                continue;
            }
        }
#endif
        if (b0 >= 0xC2 && b0 <= 0xDF && end - s >= 2 && (s[1] & 0xC0) == 0x80) {
            *p++ = static_cast<char16_t>(((b0 & 0x1F) << 6) | (s[1] & 0x3F));
            s += 2;
            continue;
        }
        size_t i = static_cast<size_t>(s - begin);
        char32_t c;
        if (!decodeUtf8At(in, i, c)) {
            if (strict)
                return false;
            *p++ = kReplacement;
        } else if (c >= 0x10000) {
            c -= 0x10000;
            *p++ = static_cast<char16_t>(0xD800 + (c >> 10));
            *p++ = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            *p++ = static_cast<char16_t>(c);
        }
        s = begin + i;
    }
    out.resize(static_cast<size_t>(p - out.data()));
    return true;
}

bool decode(UINT cp, std::string_view in, bool strict, std::u16string& out) {
    if (cp == CP_UTF8)
        return decodeUtf8(in, strict, out);
    out.clear();
    if (cp == CP_UTF16LE) {
        out.reserve(in.size() / 2 + 1);
        for (size_t i = 0; i + 1 < in.size(); i += 2)
            out += static_cast<char16_t>(static_cast<unsigned char>(in[i]) |
                                         (static_cast<unsigned char>(in[i + 1]) << 8));
        if (in.size() % 2 != 0) {
            if (strict)
                return false;
            out += kReplacement;
        }
        return true;
    }
    const SingleBytePage* page = singleBytePage(cp);
    if (!page)
        return false;
    out.reserve(in.size());
    for (char ch : in) {
        const auto u = static_cast<unsigned char>(ch);
        out += u < 0x80 ? char16_t(u) : (*page->high)[u - 0x80];
    }
    return true;
}

// Writes the ASCII units at the start of the text as bytes at out, eight at a time where the
// processor has SSE2; returns how many there were.
size_t narrowAscii(std::u16string_view s, char* out) {
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
    for (; i + 8 <= s.size(); i += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(units, high), _mm_setzero_si128())) != 0xFFFF)
            break;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(units, units));
    }
    // Fewer than eight left of a longer text: the block that ends with it, when it is all ASCII.
    if (i < s.size() && s.size() - i < 8 && s.size() >= 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + s.size() - 8));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(units, high), _mm_setzero_si128())) == 0xFFFF) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + s.size() - 8), _mm_packus_epi16(units, units));
            return s.size();
        }
    }
#endif
    for (; i < s.size() && s[i] < 0x80; ++i)
        out[i] = static_cast<char>(s[i]);
    return i;
}

// A surrogate pair starts at i.
bool pairAt(std::u16string_view s, size_t i) {
    return s[i] >= 0xD800 && s[i] <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF;
}

// Writes the character's UTF-8 bytes at p; returns the end.
char* putUtf8(char* p, char32_t c) {
    if (c < 0x80) {
        *p++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *p++ = static_cast<char>(0xC0 | (c >> 6));
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *p++ = static_cast<char>(0xE0 | (c >> 12));
        *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *p++ = static_cast<char>(0xF0 | (c >> 18));
        *p++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return p;
}

bool encode(UINT cp, std::u16string_view in, bool strict, char defaultChar, bool* usedDefault,
            std::string& out) {
    if (usedDefault)
        *usedDefault = false;
    if (cp == CP_UTF8) {
        // What the room held is written over, so only its growth is filled first.
        // ASCII runs go straight into place, eight units at a time; the units between them are
        // written as they come, in one pass. Never appended byte by byte: every statement passes
        // here. A lone surrogate becomes U+FFFD, three bytes like any unit from U+0800.
        out.resize(in.size());
        size_t i = narrowAscii(in, out.data());
        if (i == in.size())
            return true;
        // At most three bytes a unit from here (a pair's two units give four).
        out.resize(i + (in.size() - i) * 3);
        char* p = out.data() + i;
        const size_t n = in.size();
        while (i < n) {
            char32_t c = in[i];
            if (c < 0x80) {
                // Fewer than eight left: no block to read.
                if (n - i < 8) {
                    *p++ = static_cast<char>(c);
                    ++i;
                    continue;
                }
                const size_t run = narrowAscii(in.substr(i), p);
                i += run;
                p += run;
                continue;
            }
            // Two-byte letters (Cyrillic among them) inline: most of the register's text.
            if (c < 0x800) {
                *p++ = static_cast<char>(0xC0 | (c >> 6));
                *p++ = static_cast<char>(0x80 | (c & 0x3F));
                ++i;
                continue;
            }
            if (c >= 0xD800 && c <= 0xDFFF) {
                if (pairAt(in, i)) {
                    c = 0x10000 + ((c - 0xD800) << 10) + (in[i + 1] - 0xDC00);
                    ++i;
                } else if (strict) {
                    return false;
                } else {
                    c = kReplacement;
                }
            }
            p = putUtf8(p, c);
            ++i;
        }
        out.resize(static_cast<size_t>(p - out.data()));
        return true;
    }
    out.clear();
    if (cp == CP_UTF16LE) {
        out.reserve(in.size() * 2);
        for (char16_t c : in) {
            out += static_cast<char>(c & 0xFF);
            out += static_cast<char>(c >> 8);
        }
        return true;
    }
    const SingleBytePage* page = singleBytePage(cp);
    if (!page)
        return false;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        char b;
        if (!page->encode(in[i], b)) {
            b = defaultChar;
            if (usedDefault)
                *usedDefault = true;
            // A surrogate pair is one character: one default character for both halves.
            if (pairAt(in, i))
                ++i;
        }
        out += b;
    }
    return true;
}

int fail(DWORD error) {
    SetLastError(error);
    return 0;
}

} // namespace

size_t Utf8SequenceAt(std::string_view s, size_t i) {
    if (i >= s.size())
        return 0;
    size_t end = i;
    char32_t cp = 0;
    return decodeUtf8At(s, end, cp) ? end - i : 0;
}

int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                        LPWSTR lpWideCharStr, int cchWideChar) {
    const UINT cp = resolve(CodePage);
    if (!isKnown(cp) || !lpMultiByteStr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
        (cchWideChar > 0 && !lpWideCharStr))
        return fail(ERROR_INVALID_PARAMETER);
    const size_t n = cbMultiByte == -1 ? std::strlen(lpMultiByteStr) + 1 : static_cast<size_t>(cbMultiByte);
    std::u16string wide;
    if (!decode(cp, std::string_view(lpMultiByteStr, n), (dwFlags & MB_ERR_INVALID_CHARS) != 0, wide))
        return fail(ERROR_NO_UNICODE_TRANSLATION);
    if (wide.size() > 0x7FFFFFFF)
        return fail(ERROR_INVALID_PARAMETER);
    const int needed = static_cast<int>(wide.size());
    if (cchWideChar == 0)
        return needed;
    if (needed > cchWideChar)
        return fail(ERROR_INSUFFICIENT_BUFFER);
    std::copy(wide.begin(), wide.end(), lpWideCharStr);
    return needed;
}

int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                        LPBOOL lpUsedDefaultChar) {
    const UINT cp = resolve(CodePage);
    if (!isKnown(cp) || !lpWideCharStr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 ||
        (cbMultiByte > 0 && !lpMultiByteStr))
        return fail(ERROR_INVALID_PARAMETER);
    // The Unicode pages have no default character, as in Win32.
    if ((cp == CP_UTF8 || cp == CP_UTF16LE) && (lpDefaultChar || lpUsedDefaultChar))
        return fail(ERROR_INVALID_PARAMETER);
    const size_t n = cchWideChar == -1 ? std::char_traits<char16_t>::length(lpWideCharStr) + 1
                                       : static_cast<size_t>(cchWideChar);
    std::string bytes;
    bool used = false;
    const char defaultChar = lpDefaultChar ? *lpDefaultChar : '?';
    if (!encode(cp, std::u16string_view(lpWideCharStr, n), (dwFlags & WC_ERR_INVALID_CHARS) != 0, defaultChar,
                &used, bytes))
        return fail(ERROR_NO_UNICODE_TRANSLATION);
    if (bytes.size() > 0x7FFFFFFF)
        return fail(ERROR_INVALID_PARAMETER);
    if (lpUsedDefaultChar)
        *lpUsedDefaultChar = used ? TRUE : FALSE;
    const int needed = static_cast<int>(bytes.size());
    if (cbMultiByte == 0)
        return needed;
    if (needed > cbMultiByte)
        return fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(lpMultiByteStr, bytes.data(), bytes.size());
    return needed;
}

UINT GetACP() {
    return g_ansiCodePage.load();
}

UINT GetOEMCP() {
    return oemPageFor(g_ansiCodePage.load());
}

BOOL IsValidCodePage(UINT CodePage) {
    return isKnown(CodePage) ? TRUE : FALSE;
}

BOOL SetAnsiCodePage(UINT CodePage) {
    if (CodePage == CP_UTF16LE || !isKnown(CodePage))
        return FALSE;
    g_ansiCodePage.store(CodePage);
    return TRUE;
}

std::u16string DecodeCodePage(UINT CodePage, std::string_view bytes) {
    std::u16string out;
    decode(resolve(CodePage), bytes, false, out);
    return out;
}

std::string EncodeCodePage(UINT CodePage, std::u16string_view text, char defaultChar, bool* usedDefault) {
    std::string out;
    encode(resolve(CodePage), text, false, defaultChar, usedDefault, out);
    return out;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    decode(CP_UTF8, utf8, false, out);
    return out;
}

void Utf8ToUtf16(std::string_view utf8, std::u16string& out) {
    decodeUtf8(utf8, false, out);
}

// Here beside the decoder, so a result set's row costs one call per value.
void CString::AssignUtf8(std::string_view utf8) {
    decodeUtf8(utf8, false, m_s);
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    encode(CP_UTF8, text, false, '?', nullptr, out);
    return out;
}

void Utf16ToUtf8(std::u16string_view text, std::string& out) {
    encode(CP_UTF8, text, false, '?', nullptr, out);
}

// Blocks of eight and sixteen units are read wherever they stay within their page: a block never reaches into
// a page the text does not touch, though it may read past the NUL. The address checker is kept out
// of this one function for that, as it is of wcslen.
__attribute__((no_sanitize("address", "thread"))) size_t Utf16zToUtf8(const char16_t* psz, std::string& room,
                                                                      size_t& nUnits) {
    // Room for two blocks' sixteen bytes past the last check.
    constexpr size_t kSlack = 16;
    if (room.size() < 256)
        room.resize(256);
    char* out = room.data();
    char* limit = out + room.size() - kSlack;
    const auto grow = [&] {
        const size_t at = static_cast<size_t>(out - room.data());
        room.resize(room.size() * 2);
        out = room.data() + at;
        limit = room.data() + room.size() - kSlack;
    };
    const char16_t* p = psz;
#if defined(__SSE2__)
    // The block at p stays within its page.
    const auto blockFits = [&] { return (reinterpret_cast<uintptr_t>(p) & 4095) <= 4096 - 16; };
    // Moved up by 0x7F80, units 1..0x7F alone land above 0x7F80: a NUL lands on it, and every wider
    // unit wraps below it.
    const __m128i shift = _mm_set1_epi16(0x7F80);
    for (;;) {
        // ASCII sixteen units at a time where both blocks stay within the page, up to the unit that
        // stops one.
        bool bStopped = false;
        while ((reinterpret_cast<uintptr_t>(p) & 4095) <= 4096 - 32) {
            if (out > limit)
                grow();
            const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(first, second));
            // One bit a unit.
            const auto plain = static_cast<unsigned>(
                _mm_movemask_epi8(_mm_packs_epi16(_mm_cmpgt_epi16(_mm_add_epi16(first, shift), shift),
                                                  _mm_cmpgt_epi16(_mm_add_epi16(second, shift), shift))));
            if (plain != 0xFFFF) {
                const auto n = static_cast<size_t>(__builtin_ctz(~plain));
                p += n;
                out += n;
                bStopped = true;
                break;
            }
            p += 16;
            out += 16;
        }
        // Then eight at a time, near the page's end.
        while (!bStopped && blockFits()) {
            if (out > limit)
                grow();
            const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(units, units));
            const auto plain =
                static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi16(_mm_add_epi16(units, shift), shift)));
            if (plain != 0xFFFF) {
                const size_t n = static_cast<size_t>(__builtin_ctz(~plain)) / 2;
                p += n;
                out += n;
                break;
            }
            p += 8;
            out += 8;
        }
        // Then one unit at a time: the units other than ASCII, and ASCII where no block fits.
        for (;;) {
            if (out > limit)
                grow();
            char32_t c = *p;
            if (c < 0x80) {
                if (c == 0) {
                    nUnits = static_cast<size_t>(p - psz);
                    return static_cast<size_t>(out - room.data());
                }
                if (blockFits())
                    break;
                *out++ = static_cast<char>(c);
                ++p;
                continue;
            }
            if (c < 0x800) {
                // A run of them (a Cyrillic word) in one go.
                do {
                    out[0] = static_cast<char>(0xC0 | (c >> 6));
                    out[1] = static_cast<char>(0x80 | (c & 0x3F));
                    out += 2;
                    c = *++p;
                } while (c - 0x80 < 0x800 - 0x80 && out <= limit);
                continue;
            }
            if (c >= 0xD800 && c <= 0xDFFF) {
                // The unit after a high surrogate is there: at worst the NUL.
                if (c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
                    c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
                    ++p;
                } else {
                    c = kReplacement;
                }
            }
            out = putUtf8(out, c);
            ++p;
        }
    }
#endif
    const std::u16string_view text(p, std::char_traits<char16_t>::length(p));
    std::string bytes;
    encode(CP_UTF8, text, false, '?', nullptr, bytes);
    while (room.size() < bytes.size())
        grow();
    std::memcpy(room.data(), bytes.data(), bytes.size());
    nUnits = text.size();
    return bytes.size();
}
