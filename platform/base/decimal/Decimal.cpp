/*
 * Decimal arithmetic on a 96-bit coefficient, a scale of 0 to 28 and a sign. The arithmetic entry
 * points load their operands into Num, compute exactly in 128 bits or, where that could overflow,
 * in U192, and let fit or their own rounding bring the result back before store writes it.
 * Rounding is half to even. Operands are copied before the result is written, so the result may be
 * the same object as an operand, and outputs are written on success alone. Texts, doubles and
 * integers are converted through the same Num form.
 */
#include "platform/base/decimal/Decimal.h"

#include "platform/base/crt/Locale.h"
#include "platform/base/string/CString.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

__extension__ typedef unsigned __int128 u128;

constexpr int kMaxScale = 28;
constexpr u128 kLimit = u128(1) << 96; // every coefficient is below it

struct Pow10Table {
    u128 p[39];   // 10^38 is the largest below 2^128
    u128 fit[39]; // the largest q with (q + 1) * 10^k <= 2^96: q + k digits surely fit
    constexpr Pow10Table() : p(), fit() {
        u128 v = 1;
        for (int k = 0; k < 39; ++k) {
            p[k] = v;
            fit[k] = kLimit / v; // q < fit[k] <=> (q + 1) * 10^k <= 2^96
            // Stops at 10^38, as the next step would pass 2^128.
            if (k < 38)
                v *= 10;
        }
    }
};
constexpr Pow10Table kPow10;

// The value is coef / 10^scale, negated when neg is set. A loaded zero may still carry neg, so
// code that looks at the sign must also look at coef.
struct Num {
    u128 coef = 0;
    int scale = 0;
    bool neg = false;
};

// Refuses null, a scale above 28 and unknown sign bits. The scale test matters to the callers,
// which use the scale as an index into the power table.
bool load(const DECIMAL* d, Num& n) {
    if (!d || d->scale > kMaxScale || (d->sign & ~DECIMAL_NEG) != 0)
        return false;
    n.coef = (u128(d->Hi32) << 64) | d->Lo64;
    n.scale = d->scale;
    n.neg = d->sign != 0;
    return true;
}

void store(const Num& n, DECIMAL* d) {
    d->Lo64 = static_cast<ULONGLONG>(n.coef);
    d->Hi32 = static_cast<ULONG>(n.coef >> 64);
    d->scale = static_cast<BYTE>(n.scale);
    // Zero is written without a sign, so callers may pass neg along unchecked.
    d->sign = n.neg && n.coef != 0 ? DECIMAL_NEG : 0;
}

// Number of significant bits, 0 for zero. The guards are needed because __builtin_clzll is
// undefined for 0.
int bitLength(u128 v) {
    const uint64_t hi = static_cast<uint64_t>(v >> 64);
    if (hi)
        return 128 - __builtin_clzll(hi);
    const uint64_t lo = static_cast<uint64_t>(v);
    return lo ? 64 - __builtin_clzll(lo) : 0;
}

// Round half to even: q is the quotient, roundDigit the first digit dropped, sticky whether any
// later dropped digit is non-zero.
bool roundsUp(u128 q, int roundDigit, bool sticky) {
    return roundDigit > 5 || (roundDigit == 5 && (sticky || (q & 1)));
}

// 192-bit unsigned, little-endian 64-bit limbs: exact sums and products before they are scaled down.
struct U192 {
    uint64_t w[3] = {0, 0, 0};

    static U192 from(u128 v) {
        U192 r;
        r.w[0] = static_cast<uint64_t>(v);
        r.w[1] = static_cast<uint64_t>(v >> 64);
        return r;
    }
    bool fitsCoef() const { return w[2] == 0 && (w[1] >> 32) == 0; }
    u128 low128() const { return (u128(w[1]) << 64) | w[0]; }
    bool isZero() const { return !(w[0] | w[1] | w[2]); }
    int bitLength() const {
        for (int i = 2; i >= 0; --i)
            if (w[i])
                return 64 * i + 64 - __builtin_clzll(w[i]);
        return 0;
    }
    // Divides in place; returns the remainder.
    uint64_t divSmall(uint64_t d) {
        u128 rem = 0;
        for (int i = 2; i >= 0; --i) {
            // The remainder is below d, so the quotient of each step fits one limb.
            const u128 cur = (rem << 64) | w[i];
            w[i] = static_cast<uint64_t>(cur / d);
            rem = cur % d;
        }
        return static_cast<uint64_t>(rem);
    }
};

// a and b below 2^96, so the product is below 2^192.
U192 mul(u128 a, u128 b) {
    const uint64_t a0 = static_cast<uint64_t>(a), a1 = static_cast<uint64_t>(a >> 64);
    const uint64_t b0 = static_cast<uint64_t>(b), b1 = static_cast<uint64_t>(b >> 64);
    const u128 p00 = u128(a0) * b0, p01 = u128(a0) * b1, p10 = u128(a1) * b0, p11 = u128(a1) * b1;
    // The middle column adds three values below 2^64, so it cannot overflow, and its upper half
    // carries into the top limb.
    const u128 mid = (p00 >> 64) + static_cast<uint64_t>(p01) + static_cast<uint64_t>(p10);
    U192 r;
    r.w[0] = static_cast<uint64_t>(p00);
    r.w[1] = static_cast<uint64_t>(mid);
    r.w[2] = static_cast<uint64_t>((mid >> 64) + (p01 >> 64) + (p10 >> 64) + p11);
    return r;
}

U192 add(const U192& a, const U192& b) {
    U192 r;
    u128 carry = 0;
    for (int i = 0; i < 3; ++i) {
        const u128 s = u128(a.w[i]) + b.w[i] + carry;
        r.w[i] = static_cast<uint64_t>(s);
        carry = s >> 64;
    }
    return r;
}

int compare(const U192& a, const U192& b) {
    for (int i = 2; i >= 0; --i)
        if (a.w[i] != b.w[i])
            return a.w[i] < b.w[i] ? -1 : 1;
    return 0;
}

// a >= b.
U192 sub(const U192& a, const U192& b) {
    U192 r;
    uint64_t borrow = 0;
    for (int i = 0; i < 3; ++i) {
        const uint64_t d = a.w[i] - b.w[i];
        const uint64_t d2 = d - borrow;
        // A limb borrows when a is smaller than b, or when the difference was 0 and a borrow came
        // in.
        borrow = (a.w[i] < b.w[i]) || (d < borrow) ? 1 : 0;
        r.w[i] = d2;
    }
    return r;
}

// v / 10^k rounded half to even.
U192 roundDivPow10(U192 v, int k) {
    if (k <= 0)
        return v;
    bool sticky = false;
    int left = k - 1; // all but the last digit go in chunks of up to 19
    while (left > 0) {
        // 10^19 is the largest power of ten that fits the 64-bit divisor.
        const int step = left < 19 ? left : 19;
        sticky |= v.divSmall(static_cast<uint64_t>(kPow10.p[step])) != 0;
        left -= step;
    }
    const int roundDigit = static_cast<int>(v.divSmall(10));
    if (roundsUp(v.w[0], roundDigit, sticky))
        v = add(v, U192::from(1));
    return v;
}

// Brings an exact result into the type: the smallest reduction of the scale (at least to 28) whose
// rounded coefficient fits 96 bits. DISP_E_OVERFLOW when even the whole number does not fit.
HRESULT fit(const U192& v, int scale, bool neg, DECIMAL* out) {
    int k = scale > kMaxScale ? scale - kMaxScale : 0;
    if (k == 0 && v.fitsCoef()) {
        store({v.low128(), scale, neg}, out);
        return S_OK;
    }
    // No k below this estimate can fit: v / 10^(estimate - 1) is at least 10 * 2^95.
    const int bits = v.bitLength();
    if (bits > 96) {
        const int estimate = static_cast<int>((bits - 96) * 3010299957LL / 10000000000LL);
        if (estimate > k)
            k = estimate;
    }
    for (;; ++k) {
        // Digits can be given up only while they are fraction digits. Once k passes the scale, the
        // whole part itself is too large.
        if (k > scale)
            return DISP_E_OVERFLOW;
        // Starts from the exact value for each k; rounding an already rounded number could shift a
        // tie.
        const U192 q = roundDivPow10(v, k);
        if (q.fitsCoef()) {
            store({q.low128(), scale - k, neg}, out);
            return S_OK;
        }
    }
}

// Magnitude of a times 10^k (k <= 28) as 192 bits.
U192 scaleUp(u128 a, int k) {
    return k == 0 ? U192::from(a) : mul(a, kPow10.p[k]);
}

// Aligns both coefficients to the larger scale, then adds magnitudes of equal sign or subtracts
// the smaller from the larger and takes the larger one's sign. 1.5 + 0.25 becomes 150 + 25 = 175
// at scale 2. Trailing zeros stay: 1.50 + 1.50 is 3.00.
HRESULT addSigned(const Num& a, Num b, bool negateRight, DECIMAL* out) {
    if (negateRight)
        b.neg = !b.neg;
    const int scale = a.scale > b.scale ? a.scale : b.scale;
    if (a.scale == b.scale || (scale - (a.scale < b.scale ? a.scale : b.scale)) <= 9) {
        // Both fit 128 bits after alignment (2^96 * 10^9 < 2^126).
        const u128 x = a.scale == scale ? a.coef : a.coef * kPow10.p[scale - a.scale];
        const u128 y = b.scale == scale ? b.coef : b.coef * kPow10.p[scale - b.scale];
        if (a.neg == b.neg)
            return fit(U192::from(x + y), scale, a.neg, out);
        if (x >= y)
            return fit(U192::from(x - y), scale, a.neg, out);
        return fit(U192::from(y - x), scale, b.neg, out);
    }
    const U192 x = scaleUp(a.coef, scale - a.scale);
    const U192 y = scaleUp(b.coef, scale - b.scale);
    if (a.neg == b.neg)
        return fit(add(x, y), scale, a.neg, out);
    if (compare(x, y) >= 0)
        return fit(sub(x, y), scale, a.neg, out);
    return fit(sub(y, x), scale, b.neg, out);
}

// Digits of a 128-bit value, most significant first; returns the count (at least 1).
int toDigits(u128 v, char* buf) {
    char tmp[40];
    int n = 0;
    do {
        uint64_t chunk = static_cast<uint64_t>(v % 10000000000000000000ULL);
        v /= 10000000000000000000ULL;
        // While higher digits remain, a chunk writes all 19 places, zeros included; the top chunk
        // stops at its first significant digit.
        for (int i = 0; i < 19 && (chunk || v); ++i) {
            tmp[n++] = static_cast<char>('0' + chunk % 10);
            chunk /= 10;
        }
    } while (v);
    if (n == 0)
        tmp[n++] = '0';
    for (int i = 0; i < n; ++i)
        buf[i] = tmp[n - 1 - i];
    return n;
}

struct NumberChars {
    char16_t point;
    char16_t group; // 0: no grouping
};

// The two default ids follow the C run-time's current number form. Other ids go by the low ten
// bits, so 0x0419 gives 0x19.
NumberChars numberChars(LCID lcid) {
    if (lcid == LOCALE_USER_DEFAULT || lcid == LOCALE_SYSTEM_DEFAULT) {
        const platform::CrtNumberForm form = platform::GetCrtNumberForm();
        return {form.decimalPoint, form.thousandsSeparator};
    }
    switch (lcid & 0x3FF) { // the primary language
    case 0x19:              // Russian
    case 0x22:              // Ukrainian
    case 0x23:              // Belarusian
    case 0x3F:              // Kazakh
        return {u',', u'\u00A0'};
    default:
        return {u'.', u','};
    }
}

bool isBlank(char16_t c) {
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

} // namespace

HRESULT VarDecAdd(const DECIMAL* pdecLeft, const DECIMAL* pdecRight, DECIMAL* pdecResult) {
    Num a, b;
    if (!load(pdecLeft, a) || !load(pdecRight, b) || !pdecResult)
        return E_INVALIDARG;
    return addSigned(a, b, false, pdecResult);
}

HRESULT VarDecSub(const DECIMAL* pdecLeft, const DECIMAL* pdecRight, DECIMAL* pdecResult) {
    Num a, b;
    if (!load(pdecLeft, a) || !load(pdecRight, b) || !pdecResult)
        return E_INVALIDARG;
    return addSigned(a, b, true, pdecResult);
}

HRESULT VarDecMul(const DECIMAL* pdecLeft, const DECIMAL* pdecRight, DECIMAL* pdecResult) {
    Num a, b;
    if (!load(pdecLeft, a) || !load(pdecRight, b) || !pdecResult)
        return E_INVALIDARG;
    const bool neg = a.neg != b.neg;
    const int scale = a.scale + b.scale;
    // A product has at most as many bits as its factors together, so up to 128 the cheaper
    // multiplication is exact.
    if (bitLength(a.coef) + bitLength(b.coef) <= 128)
        return fit(U192::from(a.coef * b.coef), scale, neg, pdecResult);
    return fit(mul(a.coef, b.coef), scale, neg, pdecResult);
}

// Long division on the coefficients: q holds the digits found so far, r the remainder, and scale
// grows with each digit added. 1 / 3 takes 28 digits in one step; 1 / 4 gives 0.25 followed by
// zeros, which are removed at the end.
HRESULT VarDecDiv(const DECIMAL* pdecLeft, const DECIMAL* pdecRight, DECIMAL* pdecResult) {
    Num a, b;
    if (!load(pdecLeft, a) || !load(pdecRight, b) || !pdecResult)
        return E_INVALIDARG;
    if (b.coef == 0)
        return DISP_E_DIVBYZERO;
    const bool neg = a.neg != b.neg;
    int scale = a.scale - b.scale; // the scale an exact quotient of the coefficients has
    const u128 d = b.coef;
    u128 q = a.coef / d;
    u128 r = a.coef % d;
    // Long division in chunks of decimal digits: r < d, so r * 10^step stays below 2^128.
    int step = static_cast<int>((128 - bitLength(d)) * 3010299957LL / 10000000000LL);
    if (step > 38)
        step = 38;
    // A negative scale: the quotient's last digits are whole-number digits, which must fit.
    while (scale < 0) {
        const int k = -scale < step ? -scale : step;
        // Tested before multiplying, because the product itself could wrap around.
        if (q > (kLimit - 1) / kPow10.p[k])
            return DISP_E_OVERFLOW;
        // 1 / 0.05 arrives with scale -2, q = 0 and r = 1: t is 100, q becomes 20 and the scale
        // reaches 0.
        const u128 t = r * kPow10.p[k];
        q = q * kPow10.p[k] + t / d;
        r = t % d;
        if (q >= kLimit)
            return DISP_E_OVERFLOW;
        scale += k;
    }
    const int exactScale = scale;
    // Fraction digits while the quotient surely fits; then one more if it does.
    while (r != 0 && scale < kMaxScale) {
        int k = kMaxScale - scale < step ? kMaxScale - scale : step;
        // Powers above 10^28 have a fit of 0, so k falls at least to 28 here.
        while (k > 0 && q >= kPow10.fit[k])
            --k;
        if (k == 0) {
            // The table's bound is cautious, so one more digit may still fit; it is taken if the
            // new quotient stays below 2^96.
            const u128 t = r * 10;
            const u128 next = q * 10 + t / d;
            if (next < kLimit) {
                q = next;
                r = t % d;
                ++scale;
            }
            break;
        }
        const u128 t = r * kPow10.p[k];
        q = q * kPow10.p[k] + t / d;
        r = t % d;
        scale += k;
    }
    if (r != 0) {
        // Compares twice the remainder with the divisor, which is the test against one half
        // without a fraction.
        const u128 twice = r * 2;
        if (twice > d || (twice == d && (q & 1)))
            ++q;
        if (q == kLimit) {
            // The quotient lay in [2^96 - 1/2, 2^96): one digit less rounds it to 2^96 / 10 rounded up.
            if (scale == 0)
                return DISP_E_OVERFLOW;
            q = kLimit / 10 + 1;
            --scale;
        }
    } else {
        // Drops only the zeros this division added. The scale the operands bring is kept: 1.00 / 1
        // stays 1.00.
        while (scale > exactScale && q % 10 == 0) {
            q /= 10;
            --scale;
        }
    }
    store({q, scale, neg}, pdecResult);
    return S_OK;
}

HRESULT VarDecRound(const DECIMAL* pdecIn, int cDecimals, DECIMAL* pdecResult) {
    Num a;
    if (!load(pdecIn, a) || !pdecResult || cDecimals < 0)
        return E_INVALIDARG;
    // A value with no more decimals than asked for is returned as it is, not padded. 2.345 to two
    // places is a tie and gives 2.34, while 2.355 gives 2.36.
    if (cDecimals < a.scale) {
        const u128 p = kPow10.p[a.scale - cDecimals];
        const u128 q = a.coef / p, r = a.coef % p;
        const u128 half = p / 2;
        a.coef = q + ((r > half || (r == half && (q & 1))) ? 1 : 0);
        a.scale = cDecimals;
    }
    store(a, pdecResult);
    return S_OK;
}

// Cuts the fraction off toward zero: -2.7 becomes -2, where VarDecInt gives -3.
HRESULT VarDecFix(const DECIMAL* pdecIn, DECIMAL* pdecResult) {
    Num a;
    if (!load(pdecIn, a) || !pdecResult)
        return E_INVALIDARG;
    a.coef /= kPow10.p[a.scale];
    a.scale = 0;
    store(a, pdecResult);
    return S_OK;
}

HRESULT VarDecInt(const DECIMAL* pdecIn, DECIMAL* pdecResult) {
    Num a;
    if (!load(pdecIn, a) || !pdecResult)
        return E_INVALIDARG;
    const u128 p = kPow10.p[a.scale];
    const bool fraction = a.coef % p != 0;
    a.coef /= p;
    if (a.neg && fraction)
        ++a.coef; // |floor| of a negative value with a fraction; below 2^96 since the scale was > 0
    a.scale = 0;
    store(a, pdecResult);
    return S_OK;
}

HRESULT VarDecNeg(const DECIMAL* pdecIn, DECIMAL* pdecResult) {
    Num a;
    if (!load(pdecIn, a) || !pdecResult)
        return E_INVALIDARG;
    a.neg = !a.neg;
    store(a, pdecResult);
    return S_OK;
}

HRESULT VarDecAbs(const DECIMAL* pdecIn, DECIMAL* pdecResult) {
    Num a;
    if (!load(pdecIn, a) || !pdecResult)
        return E_INVALIDARG;
    a.neg = false;
    store(a, pdecResult);
    return S_OK;
}

// The answer comes back in the HRESULT itself, so callers must compare it with the VARCMP values.
// Scales don't matter: 1.5 and 1.50 meet as 150 and 150.
HRESULT VarDecCmp(const DECIMAL* pdecLeft, const DECIMAL* pdecRight) {
    Num a, b;
    if (!load(pdecLeft, a) || !load(pdecRight, b))
        return E_INVALIDARG;
    // A zero with the sign bit set counts as plain zero.
    const bool aNeg = a.neg && a.coef != 0, bNeg = b.neg && b.coef != 0;
    if (aNeg != bNeg)
        return aNeg ? VARCMP_LT : VARCMP_GT;
    int c;
    if (a.scale == b.scale) {
        c = a.coef < b.coef ? -1 : a.coef > b.coef ? 1 : 0;
    } else {
        const int scale = a.scale > b.scale ? a.scale : b.scale;
        c = compare(scaleUp(a.coef, scale - a.scale), scaleUp(b.coef, scale - b.scale));
    }
    // Magnitudes were compared, so the order turns round when both values are negative.
    if (aNeg)
        c = -c;
    return c < 0 ? VARCMP_LT : c > 0 ? VARCMP_GT : VARCMP_EQ;
}

// Keeps 15 significant digits, which hides binary noise: 0.1 prints as 1.00000000000000e-01,
// giving coefficient 10^14 at scale 15, and stripping the zeros leaves 1 at scale 1.
HRESULT VarDecFromR8(DOUBLE dblIn, DECIMAL* pdecOut) {
    if (!pdecOut)
        return E_INVALIDARG;
    if (!std::isfinite(dblIn))
        return DISP_E_OVERFLOW;
    const bool neg = dblIn < 0;
    const double a = std::fabs(dblIn);
    if (a < 1e15 && a == std::floor(a)) { // whole numbers of up to 15 digits are exact
        store({static_cast<u128>(static_cast<uint64_t>(a)), 0, neg}, pdecOut);
        return S_OK;
    }
    // Bounds the exponent at 28 before the power table is used; values between 2^96 and this limit
    // are caught by the later test on the coefficient.
    if (a >= 1e29)
        return DISP_E_OVERFLOW;
    // glibc's printf rounds the exact binary value correctly (half to even on a tie).
    char buf[80];
    std::snprintf(buf, sizeof buf, "%.14e", a);
    const char* e = std::strchr(buf, 'e');
    const int exponent = std::atoi(e + 1);
    u128 coef = 0;
    int scale = 14 - exponent;
    if (scale > kMaxScale) {
        // Fewer than 15 significant digits at the largest scale: round the value there instead.
        std::snprintf(buf, sizeof buf, "%.28f", a);
        for (const char* p = buf; *p; ++p)
            if (isDigit(static_cast<char16_t>(*p)))
                coef = coef * 10 + static_cast<unsigned>(*p - '0');
        scale = kMaxScale;
    } else {
        for (const char* p = buf; p < e; ++p)
            if (isDigit(static_cast<char16_t>(*p)))
                coef = coef * 10 + static_cast<unsigned>(*p - '0');
        if (scale < 0) {
            coef *= kPow10.p[-scale];
            scale = 0;
            if (coef >= kLimit)
                return DISP_E_OVERFLOW;
        }
    }
    // The test on scale also ends the loop for a value that rounded to zero.
    while (scale > 0 && coef % 10 == 0) {
        coef /= 10;
        --scale;
    }
    store({coef, scale, neg}, pdecOut);
    return S_OK;
}

// Uses one division when both operands are exact as doubles; otherwise the number is written as
// digits with an exponent and strtod does the rounding.
HRESULT VarR8FromDec(const DECIMAL* pdecIn, DOUBLE* pdblOut) {
    Num a;
    if (!load(pdecIn, a) || !pdblOut)
        return E_INVALIDARG;
    double v;
    if (a.coef < (u128(1) << 53) && a.scale <= 22) {
        // Both operands are exact doubles, so the quotient is correctly rounded.
        static constexpr double kPow10d[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                               1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                               1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        v = static_cast<double>(static_cast<uint64_t>(a.coef)) / kPow10d[a.scale];
    } else {
        char buf[48];
        const int n = toDigits(a.coef, buf);
        std::snprintf(buf + n, sizeof buf - static_cast<size_t>(n), "e-%d", a.scale);
        v = std::strtod(buf, nullptr); // glibc stays in the "C" locale
    }
    *pdblOut = a.neg ? -v : v;
    return S_OK;
}

HRESULT VarDecFromI4(LONG lIn, DECIMAL* pdecOut) {
    return VarDecFromI8(lIn, pdecOut);
}

HRESULT VarDecFromI8(LONGLONG i64In, DECIMAL* pdecOut) {
    if (!pdecOut)
        return E_INVALIDARG;
    const bool neg = i64In < 0;
    // Negating as unsigned is defined for the smallest LONGLONG too, whose magnitude 2^63 has no
    // signed form.
    const uint64_t mag = neg ? 0 - static_cast<uint64_t>(i64In) : static_cast<uint64_t>(i64In);
    store({mag, 0, neg}, pdecOut);
    return S_OK;
}

HRESULT VarI4FromDec(const DECIMAL* pdecIn, LONG* plOut) {
    DECIMAL whole;
    const HRESULT hr = VarDecRound(pdecIn, 0, &whole);
    if (FAILED(hr) || !plOut)
        return E_INVALIDARG;
    const u128 mag = (u128(whole.Hi32) << 64) | whole.Lo64;
    // The negative side reaches one further. The check follows the rounding, so 2147483647.5
    // becomes 2147483648 and overflows, while -2147483648.5 rounds to the even -2147483648 and
    // fits.
    const u128 max = whole.sign ? u128(1) << 31 : (u128(1) << 31) - 1;
    if (mag > max)
        return DISP_E_OVERFLOW;
    const int64_t v = static_cast<int64_t>(mag);
    *plOut = static_cast<LONG>(whole.sign ? -v : v);
    return S_OK;
}

// Collects significant digits and a power of ten first, then rounds once with the whole text
// known. "0.0012" becomes the digits 12 with exp10 = -4. Zeros at the end of a fraction are not
// kept: "1.500" gives 1.5 at scale 1.
HRESULT VarDecFromStr(LPCWSTR strIn, LCID lcid, ULONG dwFlags, DECIMAL* pdecOut) {
    (void)dwFlags;
    if (!strIn || !pdecOut)
        return E_INVALIDARG;
    const NumberChars chars = numberChars(lcid);
    const char16_t* p = strIn;
    while (isBlank(*p))
        ++p;
    bool neg = false;
    if (*p == u'+' || *p == u'-')
        neg = *p++ == u'-';

    // Significant digits (leading zeros dropped), as many as can matter; the rest only counts
    // for the position and whether it is zero.
    constexpr int kKeep = 40;
    char digits[kKeep];
    int count = 0;
    bool sticky = false;
    long exp10 = 0; // the value is digits * 10^exp10
    bool anyDigit = false;
    for (;; ++p) {
        if (isDigit(*p)) {
            anyDigit = true;
            if (count == 0 && *p == u'0')
                continue;
            if (count < kKeep) {
                digits[count++] = static_cast<char>(*p);
            } else {
                // A whole-part digit that is not stored still multiplies the value by ten; a
                // fraction digit past the limit changes just the sticky flag.
                ++exp10;
                sticky |= *p != u'0';
            }
        } else if (!(chars.group && *p == chars.group && anyDigit)) {
            break;
        }
    }
    if (*p == chars.point) {
        for (++p; isDigit(*p); ++p) {
            anyDigit = true;
            if (count == 0 && *p == u'0') {
                --exp10;
            } else if (count < kKeep) {
                digits[count++] = static_cast<char>(*p);
                --exp10;
            } else {
                sticky |= *p != u'0';
            }
        }
    }
    if (!anyDigit)
        return DISP_E_TYPEMISMATCH;
    if (*p == u'e' || *p == u'E') {
        ++p;
        bool expNeg = false;
        if (*p == u'+' || *p == u'-')
            expNeg = *p++ == u'-';
        if (!isDigit(*p))
            return DISP_E_TYPEMISMATCH;
        long e = 0;
        for (; isDigit(*p); ++p)
            if (e < 1000000) // far beyond any value the type holds; keeps the sum in range
                e = e * 10 + (*p - u'0');
        exp10 += expNeg ? -e : e;
    }
    while (isBlank(*p))
        ++p;
    if (*p)
        return DISP_E_TYPEMISMATCH;

    // After a dropped non-zero digit the stored zeros are real places inside the number, so they
    // stay.
    if (!sticky)
        while (count > 0 && digits[count - 1] == '0') {
            --count;
            ++exp10;
        }
    if (count == 0) {
        store({0, 0, false}, pdecOut);
        return S_OK;
    }
    if (count + exp10 > 29) // 10^29 and above cannot fit 96 bits
        return DISP_E_OVERFLOW;
    // No rounding is needed here: digits are dropped only once 40 are stored, and such a number
    // with exp10 >= 0 was refused above.
    if (exp10 >= 0) {
        u128 coef = 0;
        for (int i = 0; i < count; ++i)
            coef = coef * 10 + static_cast<unsigned>(digits[i] - '0');
        coef *= kPow10.p[exp10];
        if (coef >= kLimit)
            return DISP_E_OVERFLOW;
        store({coef, 0, neg}, pdecOut);
        return S_OK;
    }
    const long scale = -exp10;
    // Keep the first m digits: at most 29, and no more than a scale of 28 allows.
    long m = count - (scale > kMaxScale ? scale - kMaxScale : 0);
    if (m > 29)
        m = 29;
    for (;; --m) {
        // Each digit left off the end lowers the scale by one; below zero, whole-part digits would
        // be lost.
        const long newScale = scale - (count - m);
        if (newScale < 0)
            return DISP_E_OVERFLOW;
        u128 q = 0;
        for (long i = 0; i < m; ++i)
            q = q * 10 + static_cast<unsigned>(digits[i] - '0');
        int roundDigit = 0;
        bool rest = sticky;
        // With m = 0 the first digit decides the rounding: "6e-29" has nothing kept and round
        // digit 6, which gives 1 at scale 28. A negative m leaves 0.
        if (m >= 0 && m < count) {
            roundDigit = digits[m] - '0';
            for (long i = m + 1; i < count; ++i)
                rest |= digits[i] != '0';
        } else if (m < 0) {
            rest = true; // every digit lies below the first dropped position
        }
        if (roundsUp(q, roundDigit, rest))
            ++q;
        // A 29-digit coefficient may reach 2^96; the loop then rounds the original digits again
        // with one digit fewer.
        if (q < kLimit) {
            store({q, static_cast<int>(newScale), neg}, pdecOut);
            return S_OK;
        }
    }
}

// Writes plain digits without grouping or exponent, so just the decimal point depends on the
// locale.
HRESULT VarBstrFromDec(const DECIMAL* pdecIn, LCID lcid, ULONG dwFlags, CString* pbstrOut) {
    (void)dwFlags;
    Num a;
    if (!load(pdecIn, a) || !pbstrOut)
        return E_INVALIDARG;
    char digits[40];
    int n = toDigits(a.coef, digits);
    int scale = a.scale;
    // Removes fraction zeros alone: 1.50 becomes "1.5", but 100 at scale 0 keeps its zeros.
    while (scale > 0 && digits[n - 1] == '0' && n > 1) {
        --n;
        --scale;
    }
    if (a.coef == 0)
        scale = 0;
    std::u16string text;
    text.reserve(static_cast<size_t>(n + 4));
    if (a.neg && a.coef != 0)
        text += u'-';
    // For 0.05 the digits are "5" at scale 2, so whole is -1: the text gets "0", the point, one
    // zero and then the 5.
    const int whole = n - scale; // may be 0 or negative: "0." and leading fraction zeros
    if (whole <= 0) {
        text += u'0';
    } else {
        for (int i = 0; i < whole; ++i)
            text += static_cast<char16_t>(digits[i]);
    }
    if (scale > 0) {
        text += numberChars(lcid).point;
        for (int i = whole; i < 0; ++i)
            text += u'0';
        for (int i = whole > 0 ? whole : 0; i < n; ++i)
            text += static_cast<char16_t>(digits[i]);
    }
    *pbstrOut = CString(std::move(text));
    return S_OK;
}
