/*
 * Reads integers and floating-point numbers from char16_t text. The integer functions share
 * parseInteger, which gathers a 64-bit magnitude, a sign and an overflow flag; a clamp then fits
 * these to the return type and sets errno to ERANGE when they do not fit. The floating-point
 * functions share readDouble, which takes the decimal point from the emulated locale and leaves
 * the conversion to glibc.
 */
#include "platform/base/crt/WideNumber.h"

#include "platform/base/crt/Locale.h"
#include "platform/base/crt/WideCType.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <string>

namespace {

struct Parsed {
    // Holds the absolute value; the sign is applied only in the clamps.
    unsigned long long magnitude = 0;
    bool negative = false;
    bool overflow = false; // beyond 64 bits
    const char16_t* end = nullptr;
};

int digitValue(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'z')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'Z')
        return c - u'A' + 10;
    // Larger than any base allowed, so an unknown character, the terminating zero among them, ends
    // the digits.
    return 99;
}

// C's integer syntax: blanks, a sign, a base prefix when the base allows one, digits. Without any
// digit the end is the start of the text.
bool parseInteger(const char16_t* s, int base, Parsed& r) {
    r = Parsed{};
    // Set before the checks, so a failed parse reports the start of the text, before any blanks or
    // sign.
    r.end = s;
    if (!s || base < 0 || base == 1 || base > 36) {
        errno = EINVAL;
        return false;
    }
    const char16_t* p = s;
    while (iswspace(*p))
        ++p;
    if (*p == u'-' || *p == u'+')
        r.negative = *p++ == u'-';
    if ((base == 0 || base == 16) && p[0] == u'0' && (p[1] == u'x' || p[1] == u'X')) {
        // The prefix counts only when a hex digit follows: "0x1F" reads as 31. Reading p[2] stays
        // within the text, as p[1] is not the terminator.
        if (digitValue(p[2]) < 16) {
            p += 2;
            base = 16;
        } else {
            // "0x" without hex digits reads the "0" alone.
            r.end = p + 1;
            return true;
        }
    }
    // The leading '0' is not skipped, so "0" alone still has a digit, and "010" reads as 8.
    if (base == 0)
        base = *p == u'0' ? 8 : 10;
    const char16_t* digits = p;
    for (int d; (d = digitValue(*p)) < base; ++p) {
        // Tests the limit without computing a value that could wrap. In base 10,
        // 1844674407370955161 may take a final 5, which gives ULLONG_MAX, but not a 6. After an
        // overflow the loop goes on, so the end lands behind the whole number.
        if (r.magnitude > (ULLONG_MAX - static_cast<unsigned>(d)) / static_cast<unsigned>(base))
            r.overflow = true;
        else
            r.magnitude = r.magnitude * static_cast<unsigned>(base) + static_cast<unsigned>(d);
    }
    if (p == digits)
        return false;
    r.end = p;
    return true;
}

template <typename T> T clampSigned(const Parsed& r) {
    using U = unsigned long long;
    const U maxPos = static_cast<U>(std::numeric_limits<T>::max());
    if (r.negative) {
        if (r.overflow || r.magnitude > maxPos + 1) {
            errno = ERANGE;
            return std::numeric_limits<T>::min();
        }
        // The minimum's magnitude is one above the maximum, so "-2147483648" fits a 32-bit type.
        // It is returned directly because for a 64-bit type the positive value does not fit in
        // long long and could not be negated.
        return r.magnitude == maxPos + 1 ? std::numeric_limits<T>::min()
                                         : static_cast<T>(-static_cast<long long>(r.magnitude));
    }
    if (r.overflow || r.magnitude > maxPos) {
        errno = ERANGE;
        return std::numeric_limits<T>::max();
    }
    return static_cast<T>(r.magnitude);
}

// The limit applies to the magnitude before the sign: with 32 bits "-1" gives 4294967295, while
// "-4294967296" is out of range.
template <typename T> T clampUnsigned(const Parsed& r) {
    const auto maxVal = static_cast<unsigned long long>(std::numeric_limits<T>::max());
    if (r.overflow || r.magnitude > maxVal) {
        errno = ERANGE;
        return std::numeric_limits<T>::max();
    }
    // As C: a minus sign negates in the unsigned type.
    return r.negative ? static_cast<T>(0 - static_cast<T>(r.magnitude)) : static_cast<T>(r.magnitude);
}

// The caller may pass null when the end is of no interest. The cast drops const because C's
// signature returns a writable pointer into constant text.
template <typename E> void setEnd(E** end, const char16_t* p) {
    if (end)
        *end = const_cast<E*>(p);
}

// Created once and kept for the life of the process.
locale_t cLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

// Reads a C floating-point number whose decimal point is the locale's. The candidate characters are
// copied as ASCII with the point as '.', so glibc's "C" reader does the rounding, the exponent,
// "inf", "nan" and hexadecimal forms.
double readDouble(const char16_t* s, const char16_t*& end) {
    end = s;
    if (!s)
        return 0.0;
    // Read once, so a locale change on another thread cannot alter the point in the middle of a
    // number.
    const char16_t point = platform::GetCrtDecimalPoint();
    const char16_t* p = s;
    while (iswspace(*p))
        ++p;
    std::string ascii;
    const char16_t* q = p;
    for (; *q; ++q) {
        const char16_t c = *q;
        // The locale's point is tested first, as it may be the ',' that otherwise stops the copy.
        // With ',' as the point "3,14" reads as 3.14, while "3.14" stops at the '.' and gives 3.
        if (c == point)
            ascii += '.';
        else if (c == u'.' || c >= 0x80 || c == u' ' || c == u',' || c < 0x21)
            break;
        else
            ascii += static_cast<char>(c);
    }
    char* stop = nullptr;
    const double v = strtod_l(ascii.c_str(), &stop, cLocale());
    const size_t used = static_cast<size_t>(stop - ascii.c_str());
    // One ASCII character was stored per code unit, so the count used is also the offset into the
    // wide text. When nothing was read, the end remains at the start, before the blanks.
    if (used > 0)
        end = p + used;
    return v;
}

} // namespace

LONG _wtol(const char16_t* s) {
    Parsed r;
    return parseInteger(s, 10, r) ? clampSigned<LONG>(r) : 0;
}

int _wtoi(const char16_t* s) {
    return _wtol(s);
}

LONGLONG _wtoi64(const char16_t* s) {
    Parsed r;
    return parseInteger(s, 10, r) ? clampSigned<LONGLONG>(r) : 0;
}

double _wtof(const char16_t* s) {
    const char16_t* end;
    return readDouble(s, end);
}

LONG wcstol(const char16_t* s, char16_t** end, int base) {
    Parsed r;
    const bool ok = parseInteger(s, base, r);
    // Set on failure too, where parseInteger has left the end at the start of the text.
    setEnd(end, r.end);
    return ok ? clampSigned<LONG>(r) : 0;
}

ULONG wcstoul(const char16_t* s, char16_t** end, int base) {
    Parsed r;
    const bool ok = parseInteger(s, base, r);
    setEnd(end, r.end);
    return ok ? clampUnsigned<ULONG>(r) : 0;
}

LONGLONG _wcstoi64(const char16_t* s, char16_t** end, int base) {
    Parsed r;
    const bool ok = parseInteger(s, base, r);
    setEnd(end, r.end);
    return ok ? clampSigned<LONGLONG>(r) : 0;
}

ULONGLONG _wcstoui64(const char16_t* s, char16_t** end, int base) {
    Parsed r;
    const bool ok = parseInteger(s, base, r);
    setEnd(end, r.end);
    return ok ? clampUnsigned<ULONGLONG>(r) : 0;
}

double wcstod(const char16_t* s, char16_t** end) {
    const char16_t* e;
    const double v = readDouble(s, e);
    setEnd(end, e);
    return v;
}
