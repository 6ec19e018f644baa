/*
 * Measures, compares, searches, copies and case-maps NUL-terminated text in 16-bit units. Exact
 * comparisons run through wcsncmp and case-blind ones through compareFolded, the unbounded forms
 * passing the largest size_t as their count. Searches that return a pointer are written once for
 * const text, and the mutable overloads cast the result back. The set functions build on wcschr,
 * and the appending ones on wcslen.
 */
#include "platform/base/crt/WideString.h"

#include "platform/base/crt/WideCType.h"

#include <QChar>

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// A folded value above 0xFFFF would not fit one unit, so the unit is then kept as it is.
// Surrogates are looked up one by one and come back unchanged, so letters beyond the 16-bit range
// compare by exact code.
char16_t fold(char16_t c) {
    const char32_t f = QChar::toCaseFolded(static_cast<char32_t>(c));
    return f <= 0xFFFF ? static_cast<char16_t>(f) : c;
}

int compareFolded(const char16_t* a, const char16_t* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const char16_t x = fold(a[i]);
        const char16_t y = fold(b[i]);
        // The folded values decide the order, not the original ones: "_" (0x5F) sorts before both
        // "a" and "A", since "A" folds to 0x61.
        if (x != y)
            return x < y ? -1 : 1;
        // Both texts end here, as unequal units have already returned; going on would read past
        // their ends.
        if (x == 0)
            break;
    }
    return 0;
}

} // namespace

// Eight units at a time where the processor has SSE2: every statement's length is measured here.
// The reads are aligned 16-byte blocks, which never reach into a page the text does not touch; they
// may read a few bytes before the text and after its end within such a block, which is why the
// address and thread checkers are kept out of this one function.
#if defined(__SSE2__)
__attribute__((no_sanitize("address", "thread"))) size_t wcslen(const char16_t* s) {
    const auto address = reinterpret_cast<uintptr_t>(s);
    // At an odd address the units would straddle the 16-bit lanes compared below and a NUL could
    // be missed, so such text takes the plain loop.
    if ((address & 1) != 0)
        return std::char_traits<char16_t>::length(s);
    const char* block = reinterpret_cast<const char*>(address & ~uintptr_t{15});
    const __m128i zero = _mm_setzero_si128();
    // One bit per byte of the block; a NUL unit sets the bits of both its bytes.
    unsigned mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(block)), zero)));
    // Clears the bits of the bytes before the text, so that a zero there is not taken for its end.
    // Text at 0x1006 drops bits 0 to 5 of block 0x1000.
    mask &= 0xFFFFu << (address & 15);
    while (mask == 0) {
        block += 16;
        mask = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_cmpeq_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(block)), zero)));
    }
    // The lowest set bit is the byte offset of the first NUL in the block. Text at 0x1006 with its
    // NUL at 0x1010 gives 0x1010 + 0 - 0x1006 = 10 bytes, hence 5 units.
    return static_cast<size_t>(block + __builtin_ctz(mask) - reinterpret_cast<const char*>(s)) / 2;
}
#else
size_t wcslen(const char16_t* s) {
    return std::char_traits<char16_t>::length(s);
}
#endif

size_t wcsnlen(const char16_t* s, size_t maxCount) {
    size_t n = 0;
    // The bound is tested before the unit is read, so text without a terminator is fine as long as
    // maxCount units are readable.
    while (n < maxCount && s[n])
        ++n;
    return n;
}

int wcscmp(const char16_t* a, const char16_t* b) {
    return wcsncmp(a, b, static_cast<size_t>(-1));
}

int wcsncmp(const char16_t* a, const char16_t* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
        if (a[i] == 0)
            break;
    }
    return 0;
}

int _wcsicmp(const char16_t* a, const char16_t* b) {
    return compareFolded(a, b, static_cast<size_t>(-1));
}

int _wcsnicmp(const char16_t* a, const char16_t* b, size_t n) {
    return compareFolded(a, b, n);
}

const char16_t* wcschr(const char16_t* s, char16_t c) {
    for (;; ++s) {
        // The match is tested before the end, so a search for 0 returns the terminator's address.
        // Callers that pass units of a text as c must rule out 0 first.
        if (*s == c)
            return s;
        if (*s == 0)
            return nullptr;
    }
}

char16_t* wcschr(char16_t* s, char16_t c) {
    return const_cast<char16_t*>(wcschr(static_cast<const char16_t*>(s), c));
}

const char16_t* wcsrchr(const char16_t* s, char16_t c) {
    const char16_t* found = nullptr;
    for (;; ++s) {
        if (*s == c)
            found = s;
        if (*s == 0)
            return found;
    }
}

char16_t* wcsrchr(char16_t* s, char16_t c) {
    return const_cast<char16_t*>(wcsrchr(static_cast<const char16_t*>(s), c));
}

const char16_t* wcsstr(const char16_t* s, const char16_t* sub) {
    if (*sub == 0)
        return s;
    for (; *s; ++s) {
        size_t k = 0;
        // A nonzero sub[k] cannot equal the terminator of s, so this stops at the end of s without
        // a separate test.
        while (sub[k] && s[k] == sub[k])
            ++k;
        if (sub[k] == 0)
            return s;
    }
    return nullptr;
}

char16_t* wcsstr(char16_t* s, const char16_t* sub) {
    return const_cast<char16_t*>(wcsstr(static_cast<const char16_t*>(s), sub));
}

const char16_t* wcspbrk(const char16_t* s, const char16_t* set) {
    for (; *s; ++s)
        if (wcschr(set, *s))
            return s;
    return nullptr;
}

char16_t* wcspbrk(char16_t* s, const char16_t* set) {
    return const_cast<char16_t*>(wcspbrk(static_cast<const char16_t*>(s), set));
}

size_t wcsspn(const char16_t* s, const char16_t* set) {
    size_t n = 0;
    // The test for the end must come first: wcschr finds 0 in any set, and the count would run
    // past the terminator.
    while (s[n] && wcschr(set, s[n]))
        ++n;
    return n;
}

size_t wcscspn(const char16_t* s, const char16_t* set) {
    size_t n = 0;
    while (s[n] && !wcschr(set, s[n]))
        ++n;
    return n;
}

char16_t* wcscpy(char16_t* dest, const char16_t* src) {
    char16_t* d = dest;
    while ((*d++ = *src++) != 0) {
    }
    return dest;
}

char16_t* wcsncpy(char16_t* dest, const char16_t* src, size_t n) {
    size_t i = 0;
    for (; i < n && src[i]; ++i)
        dest[i] = src[i];
    for (; i < n; ++i)
        dest[i] = 0;
    return dest;
}

char16_t* wcscat(char16_t* dest, const char16_t* src) {
    wcscpy(dest + wcslen(dest), src);
    return dest;
}

char16_t* wcsncat(char16_t* dest, const char16_t* src, size_t n) {
    char16_t* d = dest + wcslen(dest);
    size_t i = 0;
    for (; i < n && src[i]; ++i)
        d[i] = src[i];
    // The terminator comes on top of the n units, so dest needs room for its old length + n + 1.
    d[i] = 0;
    return dest;
}

char16_t* _wcsupr(char16_t* s) {
    // One unit is replaced by one unit, so the text never grows.
    for (char16_t* p = s; *p; ++p)
        *p = towupper(*p);
    return s;
}

char16_t* _wcslwr(char16_t* s) {
    for (char16_t* p = s; *p; ++p)
        *p = towlower(*p);
    return s;
}
