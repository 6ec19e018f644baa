/*
 * Expands a printf-style format into UTF-16 text, checking conversions against the kind recorded
 * with each argument. FormatAppend walks the format, gathers flags, width, precision and size into
 * a Spec, takes arguments in order and hands an accepted pair to a Writer method. Those methods
 * build a prefix and a body and finish in padded, which appends them to the caller's string. A
 * refused conversion is copied out as it was written. No state is kept here between calls, but
 * narrow characters and text are decoded by the ANSI code page in force at the time.
 */
#include "platform/base/string/Format.h"

#include "platform/base/string/CodePage.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace platform {
namespace {

// Widths and precisions beyond this come from broken formats; such a conversion is written as text
// rather than allowed to allocate without bound.
constexpr int kMaxWidth = 65535;

// Long and Wide matter only to the character and text conversions, where they ask for wide input.
// Integers treat Long like Default, since long is 32-bit under MSVC's rules.
enum class Size { Default, Short, Char, Long, LongLong, Wide };

// One parsed conversion. FormatAppend fills a fresh one for each specifier, so no flag carries
// over to the next.
struct Spec {
    bool left = false;
    bool plus = false;
    bool space = false;
    bool alt = false;
    bool zero = false;
    // A minimum only: longer output is never cut to it, and 0 asks for no padding.
    int width = 0;
    int precision = -1; // -1: not given
    Size size = Size::Default;
    char16_t conv = 0;
};

// Appends finished conversions to a string it does not own, which must outlive it. Text already in
// the string is left alone.
class Writer {
public:
    Writer(std::u16string& out, char16_t decimalPoint) : m_out(out), m_point(decimalPoint) {}

    // Pads body (after prefix) to the width as the flags say. zeroPad puts zeros between prefix and body.
    void padded(const Spec& s, std::u16string_view prefix, std::u16string_view body, bool zeroPad) {
        const size_t len = prefix.size() + body.size();
        // The comparison comes before the subtraction because both are unsigned: a body longer
        // than the width would otherwise wrap to a huge fill.
        const size_t fill = static_cast<size_t>(s.width) > len ? static_cast<size_t>(s.width) - len : 0;
        if (s.left) {
            m_out += prefix;
            m_out += body;
            m_out.append(fill, u' ');
        } else if (zeroPad) {
            // The zeros go after the sign or 0x: -42 at width 5 has prefix "-" and body "42", so
            // two zeros between them give "-0042".
            m_out += prefix;
            m_out.append(fill, u'0');
            m_out += body;
        } else {
            m_out.append(fill, u' ');
            m_out += prefix;
            m_out += body;
        }
    }

    void integer(const Spec& s, const FormatArg& a);
    void character(const Spec& s, const FormatArg& a);
    void text(const Spec& s, const FormatArg& a);
    void pointer(const Spec& s, const FormatArg& a);
    void floating(const Spec& s, double v);

private:
    std::u16string& m_out;
    char16_t m_point;
};

// Pointers and nullptr count as integers here, so %d or %x of nullptr prints as zero instead of
// being refused.
bool isIntegerArg(const FormatArg& a) {
    using K = FormatArg::Kind;
    return a.kind == K::Signed || a.kind == K::Unsigned || a.kind == K::Null || a.kind == K::Pointer;
}

// The argument's bits as an unsigned value of the given width, sign-extended first as C's
// conversions would do.
unsigned long long rawBits(const FormatArg& a) {
    switch (a.kind) {
    case FormatArg::Kind::Signed:
        return static_cast<unsigned long long>(a.i);
    case FormatArg::Kind::Unsigned:
        return a.u;
    case FormatArg::Kind::Pointer:
        return reinterpret_cast<uintptr_t>(a.p);
    default:
        return 0;
    }
}

int argBits(const FormatArg& a) {
    if (a.kind == FormatArg::Kind::Pointer)
        return static_cast<int>(sizeof(void*) * 8);
    // Narrow arguments are promoted to int before printf sees them.
    return a.bits < 32 ? 32 : a.bits;
}

// Works on raw bits cut to the conversion's width, so signed and unsigned values share one path
// and the sign is found again from the top bit.
void Writer::integer(const Spec& s, const FormatArg& a) {
    // The wider of argument and format wins: a 64-bit value given to a plain %d prints in full.
    // Only h and hh narrow it, so %hd of 70000 keeps 16 bits and prints 4464.
    int bits = std::max(argBits(a), (s.size == Size::LongLong) ? 64 : 32);
    if (s.size == Size::Short)
        bits = 16;
    else if (s.size == Size::Char)
        bits = 8;
    // Shifting a 64-bit value by 64 is undefined in C++, so the full mask is a case of its own.
    const unsigned long long mask = bits == 64 ? ~0ULL : ((1ULL << bits) - 1);
    // Promotion: a narrow unsigned argument becomes a non-negative int; a signed one keeps its sign.
    unsigned long long raw = rawBits(a);
    if (a.kind == FormatArg::Kind::Unsigned && a.bits < 32 && bits > a.bits)
        raw &= (1ULL << a.bits) - 1;
    raw &= mask;

    const bool isSigned = s.conv == u'd' || s.conv == u'i';
    const bool negative = isSigned && ((raw >> (bits - 1)) & 1) != 0;
    // Negating in unsigned arithmetic also works for the lowest value, whose positive counterpart
    // a signed type cannot hold. For -5 at 32 bits, raw is 0xFFFFFFFB and the magnitude is 5.
    const unsigned long long magnitude = negative ? ((~raw) + 1) & mask : raw;

    const unsigned base = (s.conv == u'o') ? 8 : (s.conv == u'x' || s.conv == u'X') ? 16 : 10;
    const char* digitsOf = s.conv == u'X' ? "0123456789ABCDEF" : "0123456789abcdef";
    // Digits are stored lowest first. The longest case, 64 bits in octal, needs 22 places.
    char16_t buf[64];
    int n = 0;
    for (unsigned long long m = magnitude; m != 0; m /= base)
        buf[n++] = static_cast<char16_t>(digitsOf[m % base]);
    std::u16string body;
    // Zero produces no digits in the loop above, so the default minimum of 1 supplies its "0". An
    // explicit precision of 0 leaves the body empty for a zero value, as C does.
    const int minDigits = s.precision < 0 ? 1 : s.precision;
    if (n < minDigits)
        body.append(static_cast<size_t>(minDigits - n), u'0');
    for (int k = n - 1; k >= 0; --k)
        body += buf[k];
    // Runs after the precision zeros, so a leading 0 already there is not doubled. It also gives
    // %#.0o of zero its single "0".
    if (s.alt && base == 8 && (body.empty() || body[0] != u'0'))
        body.insert(body.begin(), u'0');

    std::u16string prefix;
    if (isSigned) {
        if (negative)
            prefix = u"-";
        else if (s.plus)
            prefix = u"+";
        else if (s.space)
            prefix = u" ";
    }
    if (s.alt && base == 16 && magnitude != 0)
        prefix += s.conv == u'X' ? u"0X" : u"0x";
    // As in C, the 0 flag gives way to '-' and to an explicit precision: %05.3d of 7 is "  007".
    padded(s, prefix, body, s.zero && !s.left && s.precision < 0);
}

char16_t narrowChar(unsigned char b) {
    const char c = static_cast<char>(b);
    const std::u16string w = DecodeCodePage(CP_ACP, std::string_view(&c, 1));
    return w.empty() ? u'?' : w[0];
}

// The argument's own type comes first: a char16_t is kept as its unit and a char is decoded by the
// code page. The format's size decides only for plain integers.
void Writer::character(const Spec& s, const FormatArg& a) {
    // Plain %C expects a narrow character and l or w makes it wide; plain %c expects a wide one
    // and h makes it narrow. FormatAppend applies the same rule to %S and %s.
    const bool narrow = s.conv == u'C' ? s.size != Size::Long && s.size != Size::Wide : s.size == Size::Short;
    const unsigned long long raw = rawBits(a);
    char16_t c;
    if (a.isChar && a.bits == 16)
        c = static_cast<char16_t>(raw);
    else if (narrow || (a.isChar && a.bits == 8))
        c = narrowChar(static_cast<unsigned char>(raw));
    else
        c = static_cast<char16_t>(raw);
    padded(s, {}, std::u16string_view(&c, 1), false);
}

// Writes text cut to the precision. Both kinds must end in NUL even when a precision is given,
// because the length is measured before the cut.
void Writer::text(const Spec& s, const FormatArg& a) {
    std::u16string decoded;
    std::u16string_view t;
    if (a.kind == FormatArg::Kind::Null || (a.kind == FormatArg::Kind::WideText && !a.ws) ||
        (a.kind == FormatArg::Kind::NarrowText && !a.ns)) {
        t = u"(null)";
    } else if (a.kind == FormatArg::Kind::WideText) {
        t = a.ws;
    } else {
        // For narrow text the precision limits bytes before decoding, and the check further down
        // then limits UTF-16 units.
        std::string_view bytes(a.ns);
        if (s.precision >= 0 && bytes.size() > static_cast<size_t>(s.precision))
            bytes = bytes.substr(0, static_cast<size_t>(s.precision));
        // The view t points into decoded, which is why decoded is declared outside this branch and
        // lives until padded has run.
        decoded = DecodeCodePage(CP_ACP, bytes);
        t = decoded;
    }
    // Applies to the null placeholder too: %.3s of a null pointer writes "(nu".
    if (s.precision >= 0 && t.size() > static_cast<size_t>(s.precision))
        t = t.substr(0, static_cast<size_t>(s.precision));
    padded(s, {}, t, false);
}

// Writes upper-case hex with all leading zeros and no 0x, 16 digits where pointers have 8 bytes.
// Only the width and '-' affect it.
void Writer::pointer(const Spec& s, const FormatArg& a) {
    const unsigned long long v = rawBits(a);
    char16_t buf[2 * sizeof(void*)];
    for (size_t k = 0; k < std::size(buf); ++k)
        buf[k] = static_cast<char16_t>("0123456789ABCDEF"[(v >> (4 * (std::size(buf) - 1 - k))) & 0xF]);
    padded(s, {}, std::u16string_view(buf, std::size(buf)), false);
}

// C's %e/%f text of v from to_chars ("C" rules whatever the process locale).
std::string toChars(double v, std::chars_format fmt, int precision) {
    // The largest double has 309 digits before the point, so 400 spare places cover them with the
    // point and exponent. Precision is bounded by kMaxWidth when the format is read.
    std::string buf(static_cast<size_t>(precision) + 400, '\0');
    auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v, fmt, precision);
    buf.resize(static_cast<size_t>(r.ptr - buf.data()));
    return buf;
}

// Reads the exponent from scientific text: "1.5e+07" gives 7, and text without an 'e' gives 0.
int exponentOf(const std::string& sci) {
    const size_t e = sci.find('e');
    return e == std::string::npos ? 0 : std::atoi(sci.c_str() + e + 1);
}

// Shortens only the fraction and keeps the exponent: "1.500e+10" becomes "1.5e+10" and "2.000"
// becomes "2". Without the check for a point, "100" would turn into "1".
void stripTrailingZeros(std::string& t) {
    const size_t e = t.find('e');
    std::string mantissa = t.substr(0, e);
    const std::string exponent = e == std::string::npos ? std::string() : t.substr(e);
    if (mantissa.find('.') != std::string::npos) {
        while (!mantissa.empty() && mantissa.back() == '0')
            mantissa.pop_back();
        if (!mantissa.empty() && mantissa.back() == '.')
            mantissa.pop_back();
    }
    t = mantissa + exponent;
}

void Writer::floating(const Spec& s, double v) {
    const bool upper = s.conv == u'E' || s.conv == u'G' || s.conv == u'F';
    std::u16string prefix;
    // signbit also sees negative zero, which a comparison with 0 would miss, so -0.0 prints with
    // its minus.
    if (std::signbit(v) && !std::isnan(v))
        prefix = u"-";
    else if (s.plus)
        prefix = u"+";
    else if (s.space)
        prefix = u" ";
    if (!std::isfinite(v)) {
        std::u16string_view t = std::isnan(v) ? (upper ? u"NAN" : u"nan") : (upper ? u"INF" : u"inf");
        // Infinity and NaN are padded with spaces even under the 0 flag, since zeros in front
        // would look like digits.
        padded(s, prefix, t, false);
        return;
    }
    const double mag = std::fabs(v);
    const int precision = s.precision < 0 ? 6 : s.precision;
    std::string t;
    switch (s.conv) {
    case u'f':
    case u'F':
        t = toChars(mag, std::chars_format::fixed, precision);
        if (s.alt && precision == 0)
            t += '.';
        break;
    case u'e':
    case u'E':
        t = toChars(mag, std::chars_format::scientific, precision);
        // Scientific text has exactly one digit before the point, so index 1 is where it belongs:
        // "3e+00" becomes "3.e+00".
        if (s.alt && precision == 0)
            t.insert(1, ".");
        break;
    default: { // g, G
        const int p = precision == 0 ? 1 : precision;
        // The exponent is taken after rounding to p digits, because rounding can raise it: 9.9996
        // at p = 4 is "1.000e+01", so x is 1, not 0.
        const std::string sci = toChars(mag, std::chars_format::scientific, p - 1);
        const int x = exponentOf(sci);
        // With the default p = 6, 100000 has x = 5 and stays fixed, while 1000000 has x = 6 and
        // becomes "1e+06". The fixed form gets p - 1 - x decimals, which keeps p significant
        // digits.
        if (p > x && x >= -4)
            t = toChars(mag, std::chars_format::fixed, p - 1 - x);
        else
            t = sci;
        if (!s.alt)
            stripTrailingZeros(t);
        else if (t.find('.') == std::string::npos)
            t.insert(t.find('e') == std::string::npos ? t.size() : t.find('e'), ".");
        break;
    }
    }
    std::u16string body;
    body.reserve(t.size());
    for (char c : t) {
        if (c == '.')
            body += m_point;
        else if (c == 'e' && upper)
            body += u'E';
        else
            body += static_cast<char16_t>(c);
    }
    // Unlike integers, floating values keep zero padding when a precision is given.
    padded(s, prefix, body, s.zero && !s.left);
}

// Reads a decimal number for a width or precision; false when it is out of bounds.
bool readNumber(const char16_t*& p, int& value) {
    long long v = 0;
    // Digits past the limit are still consumed, so parsing goes on after the number, but v stops
    // growing and cannot overflow. No digits at all reads as 0, which makes "%.f" a precision of
    // 0.
    for (; *p >= u'0' && *p <= u'9'; ++p)
        if (v <= kMaxWidth)
            v = v * 10 + (*p - u'0');
    value = static_cast<int>(std::min<long long>(v, kMaxWidth));
    return v <= kMaxWidth;
}

} // namespace

// Conversions with a known letter take their argument even when they are refused, so the following
// ones stay matched to theirs. A null format appends nothing.
void FormatAppend(std::u16string& out, const char16_t* format, FormatArgs args, char16_t decimalPoint) {
    if (!format)
        return;
    Writer w(out, decimalPoint);
    size_t next = 0;
    const auto take = [&]() -> const FormatArg* { return next < args.size() ? &args[next++] : nullptr; };

    const char16_t* p = format;
    while (*p) {
        if (*p != u'%') {
            const char16_t* run = p;
            while (*p && *p != u'%')
                ++p;
            out.append(run, static_cast<size_t>(p - run));
            continue;
        }
        // Kept so that a refused conversion can be copied out from its percent sign.
        const char16_t* start = p++;
        if (*p == u'%') {
            out += u'%';
            ++p;
            continue;
        }
        Spec s;
        bool ok = true;
        // Flags may come in any order and repeat. A leading 0 is consumed here, so "%010d" reads
        // as the 0 flag and width 10.
        for (;; ++p) {
            if (*p == u'-')
                s.left = true;
            else if (*p == u'+')
                s.plus = true;
            else if (*p == u' ')
                s.space = true;
            else if (*p == u'#')
                s.alt = true;
            else if (*p == u'0')
                s.zero = true;
            else
                break;
        }
        if (*p == u'*') {
            ++p;
            const FormatArg* a = take();
            // A bad width only clears ok; parsing continues so that the whole specifier is skipped
            // and its value argument is still taken.
            if (!a || (a->kind != FormatArg::Kind::Signed && a->kind != FormatArg::Kind::Unsigned)) {
                ok = false;
            } else {
                const long long v = a->kind == FormatArg::Kind::Signed ? a->i : static_cast<long long>(a->u);
                if (v < 0)
                    s.left = true;
                const long long m = v < 0 ? -v : v;
                if (m > kMaxWidth)
                    ok = false;
                else
                    s.width = static_cast<int>(m);
            }
        } else if (!readNumber(p, s.width)) {
            ok = false;
        }
        if (*p == u'.') {
            ++p;
            if (*p == u'*') {
                ++p;
                const FormatArg* a = take();
                if (!a || (a->kind != FormatArg::Kind::Signed && a->kind != FormatArg::Kind::Unsigned)) {
                    ok = false;
                } else {
                    const long long v =
                        a->kind == FormatArg::Kind::Signed ? a->i : static_cast<long long>(a->u);
                    if (v > kMaxWidth)
                        ok = false;
                    else
                        s.precision = v < 0 ? -1 : static_cast<int>(v);
                }
            } else if (!readNumber(p, s.precision)) {
                ok = false;
            }
        }
        // Size prefixes: MSVC's I, I32, I64 as well as C's.
        if (p[0] == u'I' && p[1] == u'6' && p[2] == u'4') {
            s.size = Size::LongLong;
            p += 3;
        } else if (p[0] == u'I' && p[1] == u'3' && p[2] == u'2') {
            // Size stays Default because an integer conversion is already at least 32 bits wide.
            p += 3;
        } else if (p[0] == u'l' && p[1] == u'l') {
            s.size = Size::LongLong;
            p += 2;
        } else if (p[0] == u'h' && p[1] == u'h') {
            s.size = Size::Char;
            p += 2;
        } else if (*p == u'I' || *p == u'j' || *p == u'z' || *p == u't') {
            s.size = Size::LongLong; // pointer-sized and 64-bit types
            ++p;
        } else if (*p == u'l') {
            s.size = Size::Long;
            ++p;
        } else if (*p == u'h') {
            s.size = Size::Short;
            ++p;
        } else if (*p == u'w') {
            s.size = Size::Wide;
            ++p;
        } else if (*p == u'L') {
            ++p;
        }
        if (!*p) { // the format ends inside the specifier
            // Copies the rest up to the NUL, so a text ending in a bare percent sign keeps it.
            out.append(start);
            break;
        }
        s.conv = *p++;

        const FormatArg* a = nullptr;
        using K = FormatArg::Kind;
        switch (s.conv) {
        case u'd':
        case u'i':
        case u'u':
        case u'o':
        case u'x':
        case u'X':
            a = take();
            ok = ok && a && isIntegerArg(*a);
            if (ok)
                w.integer(s, *a);
            break;
        case u'c':
        case u'C':
            a = take();
            ok = ok && a && (a->kind == K::Signed || a->kind == K::Unsigned);
            if (ok)
                w.character(s, *a);
            break;
        case u's':
        case u'S': {
            a = take();
            const bool narrow =
                s.conv == u'S' ? s.size != Size::Long && s.size != Size::Wide : s.size == Size::Short;
            // The text's width must match the conversion: a char string given to plain %s is
            // refused, since its bytes are not UTF-16. A literal nullptr fits either.
            ok = ok && a && (a->kind == K::Null || a->kind == (narrow ? K::NarrowText : K::WideText));
            if (ok)
                w.text(s, *a);
            break;
        }
        case u'p':
            a = take();
            ok = ok && a &&
                 (a->kind == K::Pointer || a->kind == K::Null || a->kind == K::WideText ||
                  a->kind == K::NarrowText);
            if (ok)
                w.pointer(s, *a);
            break;
        case u'f':
        case u'F':
        case u'e':
        case u'E':
        case u'g':
        case u'G':
            a = take();
            // Integers are not converted: %f with an int argument is written out as "%f".
            ok = ok && a && a->kind == K::Double;
            if (ok)
                w.floating(s, a->d);
            break;
        case u'n': // never writes through the pointer
        case u'a':
        case u'A':
            take();
            ok = false;
            break;
        default: // unknown conversions have no argument
            ok = false;
            break;
        }
        // With no arguments, "100% sure" parses "% s" as a text conversion, finds nothing to take
        // and copies those characters back, so the text comes out unchanged.
        if (!ok)
            out.append(start, static_cast<size_t>(p - start));
    }
}

} // namespace platform
