/*
 * Checks the DECIMAL functions (arithmetic, rounding, comparison, text, double and integer
 * conversion) against a slow big-integer model and against tables of literal answers. Random
 * operands go through both the function under test and its ref* counterpart; fromDec turns the
 * DECIMAL into a Val, and both outcomes are compared as strings, so value, scale and error code
 * must all agree. The model computes an exact big-integer result first and rounds once at the end,
 * half to even. Table tests build inputs with parse or makeDec and read results back with plain,
 * which shows the value but not the scale.
 */
#include "platform/base/decimal/Decimal.h"

#include "platform/base/crt/Locale.h"
#include "platform/base/string/CString.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// __int128 is a compiler extension; the __extension__ prefix keeps pedantic builds from warning
// about it.
__extension__ typedef unsigned __int128 u128;

// A plain arbitrary-precision unsigned integer (32-bit limbs, little-endian, no leading zero limbs):
// the reference the decimal's arithmetic is checked against.
struct Big {
    std::vector<uint32_t> d;

    // Zero becomes an empty vector, since the loop stops as soon as no bits remain. The other
    // helpers rely on this form: zero() is just an emptiness test.
    static Big of(u128 v) {
        Big b;
        for (; v; v >>= 32)
            b.d.push_back(static_cast<uint32_t>(v));
        return b;
    }
    bool zero() const { return d.empty(); }
    // Restores the no-leading-zero form after an operation that may leave high limbs empty. cmp
    // and bits give wrong answers on an untrimmed number.
    void trim() {
        while (!d.empty() && d.back() == 0)
            d.pop_back();
    }
    bool odd() const { return !d.empty() && (d[0] & 1); }
    int bits() const {
        if (d.empty())
            return 0;
        // The top limb must be nonzero here, because __builtin_clz is undefined for 0; trimming
        // guarantees it. For 2^96 there are four limbs with top limb 1, giving 96 + 32 - 31 = 97
        // bits.
        return static_cast<int>(32 * (d.size() - 1)) + 32 - __builtin_clz(d.back());
    }
    // Bits past the top read as 0, so callers need no range check for large i; i must not be
    // negative.
    bool bit(int i) const {
        const size_t limb = static_cast<size_t>(i / 32);
        return limb < d.size() && ((d[limb] >> (i % 32)) & 1);
    }
};

// Returns -1, 0 or 1. Comparing limb counts first is valid only because neither side has leading
// zero limbs; with equal counts the highest differing limb decides.
int cmp(const Big& a, const Big& b) {
    if (a.d.size() != b.d.size())
        return a.d.size() < b.d.size() ? -1 : 1;
    for (size_t i = a.d.size(); i-- > 0;)
        if (a.d[i] != b.d[i])
            return a.d[i] < b.d[i] ? -1 : 1;
    return 0;
}

Big add(const Big& a, const Big& b) {
    Big r;
    uint64_t carry = 0;
    // The "|| carry" runs one extra round when the sum outgrows both operands, so 2^32 - 1 plus 1
    // gains a second limb.
    for (size_t i = 0; i < std::max(a.d.size(), b.d.size()) || carry; ++i) {
        const uint64_t s = carry + (i < a.d.size() ? a.d[i] : 0) + (i < b.d.size() ? b.d[i] : 0);
        r.d.push_back(static_cast<uint32_t>(s));
        carry = s >> 32;
    }
    r.trim();
    return r;
}

// Schoolbook subtraction of magnitudes. With a smaller than b the final borrow would be lost and
// the result would wrap, so callers compare first and put the larger operand on the left.
Big sub(const Big& a, const Big& b) { // a >= b
    Big r;
    int64_t borrow = 0;
    for (size_t i = 0; i < a.d.size(); ++i) {
        int64_t s = static_cast<int64_t>(a.d[i]) - borrow - (i < b.d.size() ? b.d[i] : 0);
        // The borrow must be taken from the sign of s before 2^32 is added back, as afterwards s
        // is never negative.
        borrow = s < 0;
        if (s < 0)
            s += int64_t(1) << 32;
        r.d.push_back(static_cast<uint32_t>(s));
    }
    r.trim();
    return r;
}

// Schoolbook multiplication, one row for each limb of a. The product never needs more than the sum
// of both limb counts, so r is sized once and the last carry of a row always has a slot.
Big mul(const Big& a, const Big& b) {
    Big r;
    r.d.assign(a.d.size() + b.d.size(), 0);
    for (size_t i = 0; i < a.d.size(); ++i) {
        uint64_t carry = 0;
        for (size_t j = 0; j < b.d.size() || carry; ++j) {
            // Cannot overflow 64 bits: the product is at most (2^32 - 1)^2, and adding two more
            // values of up to 2^32 - 1 gives exactly 2^64 - 1.
            const uint64_t cur = r.d[i + j] + carry + (j < b.d.size() ? uint64_t(a.d[i]) * b.d[j] : 0);
            r.d[i + j] = static_cast<uint32_t>(cur);
            carry = cur >> 32;
        }
    }
    r.trim();
    return r;
}

// Powers of ten from a table built on first use. k must lie in 0..64, as the index is not checked;
// the largest use is in refDiv, 28 + 28 = 56 for a valid divisor scale.
const Big& pow10(int k) {
    static const std::vector<Big> table = [] {
        std::vector<Big> t{Big::of(1)};
        for (int i = 1; i <= 64; ++i)
            t.push_back(mul(t.back(), Big::of(10)));
        return t;
    }();
    return table[static_cast<size_t>(k)];
}

// Divides a in place and returns the remainder, so callers that still need the number pass a copy.
// Repeated with v = 10 it peels off decimal digits from the lowest up, which is how refFit, refDiv
// and text use it.
uint32_t divSmall(Big& a, uint32_t v) {
    uint64_t rem = 0;
    for (size_t i = a.d.size(); i-- > 0;) {
        // rem is below v, so cur / v fits in 32 bits and the cast loses nothing.
        const uint64_t cur = (rem << 32) | a.d[i];
        a.d[i] = static_cast<uint32_t>(cur / v);
        rem = cur % v;
    }
    a.trim();
    return static_cast<uint32_t>(rem);
}

// Bit by bit: slow and plain.
void divmod(const Big& n, const Big& den, Big& q, Big& r) {
    // r is cleared before n is read, and q is overwritten while n is still in use, so neither
    // output may be the same object as an input. den must not be zero: refDiv returns early for
    // that, and refRound divides by a power of ten.
    r = Big();
    const int nb = n.bits();
    q.d.assign(static_cast<size_t>(nb / 32 + 1), 0);
    for (int i = nb - 1; i >= 0; --i) {
        uint32_t carry = n.bit(i) ? 1 : 0; // r = 2r + bit, in place
        for (uint32_t& limb : r.d) {
            const uint32_t next = limb >> 31;
            limb = (limb << 1) | carry;
            carry = next;
        }
        if (carry)
            r.d.push_back(carry);
        // r was below den before the doubling, so 2r + 1 is below 2 * den and a single subtraction
        // is enough to bring it back under.
        if (cmp(r, den) >= 0) {
            r = sub(r, den);
            q.d[static_cast<size_t>(i / 32)] |= 1u << (i % 32);
        }
    }
    q.trim();
}

// First coefficient that no longer fits the 96 bits of Hi32 and Lo64. Results are tested with "<
// kLimit" after rounding, because rounding up can itself reach 2^96.
const Big kLimit = Big::of(u128(1) << 96);

// A sign, magnitude and scale, meaning coef / 10^scale. The scale is part of the result: 150 at
// scale 2 and 15 at scale 1 are equal in value but count as different when described.
struct Val {
    bool neg = false;
    Big coef;
    int scale = 0;
};

// Either a value with S_OK or a failure code, in which case v is left at its default and ignored.
struct Result {
    HRESULT hr = S_OK;
    Val v;
};

Val fromDec(const DECIMAL& d) {
    Val v;
    v.coef = Big::of((u128(d.Hi32) << 64) | d.Lo64);
    v.scale = d.scale;
    // A zero with the sign bit set is read as plain zero, matching okResult, so the sign of a zero
    // never causes a mismatch.
    v.neg = d.sign != 0 && !v.coef.zero();
    return v;
}

Result okResult(bool neg, const Big& coef, int scale) {
    Result r;
    r.v.coef = coef;
    r.v.neg = neg && !coef.zero();
    r.v.scale = scale;
    return r;
}

Result overflow() {
    Result r;
    r.hr = DISP_E_OVERFLOW;
    return r;
}

// An exact value n / 10^scale brought into the type: the least reduction of the scale (to 28 at
// most) whose coefficient, rounded half to even, is below 2^96.
Result refFit(bool neg, Big n, int scale) {
    // Dropping fewer than kmin digits would leave a scale above 28, so those steps only gather
    // digits for rounding.
    const int kmin = std::max(0, scale - 28);
    bool sticky = false;
    uint32_t digit = 0;
    for (int k = 0; k <= scale; ++k) {
        if (k > 0) {
            // sticky records whether anything nonzero lies below the current digit, so it must
            // absorb the previous digit before that is replaced. It tells a true tie from a value
            // just above one.
            sticky = sticky || digit != 0;
            digit = divSmall(n, 10); // n is now floor(original / 10^k)
        }
        if (k < kmin)
            continue;
        // Rounds a copy and leaves n truncated, so each further step rounds the exact value again
        // and not an already rounded one. For 1.5 * 10^-28, n is 15 at scale 29: k = 1 gives digit
        // 5 and q = 1, a tie on an odd number, so the result is 2 at scale 28.
        Big q = n;
        if (k > 0 && (digit > 5 || (digit == 5 && (sticky || q.odd()))))
            q = add(q, Big::of(1));
        if (cmp(q, kLimit) < 0)
            return okResult(neg, q, scale - k);
    }
    // Reached when even scale 0 does not fit. 79228162514264337593543950335 + 0.5 drops the 5,
    // ties on an odd coefficient, rounds up to 2^96 and ends here.
    return overflow();
}

// Takes b by value because subtraction is done by flipping its sign. Both coefficients are raised
// to the larger scale, which makes the sum exact before refFit rounds it.
Result refAdd(const Val& a, Val b, bool subtract) {
    if (subtract)
        b.neg = !b.neg;
    const int scale = std::max(a.scale, b.scale);
    const Big x = mul(a.coef, pow10(scale - a.scale));
    const Big y = mul(b.coef, pow10(scale - b.scale));
    if (a.neg == b.neg)
        return refFit(a.neg, add(x, y), scale);
    // With opposite signs the smaller magnitude is taken from the larger, as sub requires, and the
    // larger one gives the sign. For 0.1 - 0.3, x = 1 and y = 3, so the answer is 2 at scale 1
    // with the flipped, negative sign of b.
    if (cmp(x, y) >= 0)
        return refFit(a.neg, sub(x, y), scale);
    return refFit(b.neg, sub(y, x), scale);
}

Result refMul(const Val& a, const Val& b) {
    // The exact product has the sum of the scales, up to 56 for valid operands; refFit brings that
    // down to 28 or less.
    return refFit(a.neg != b.neg, mul(a.coef, b.coef), a.scale + b.scale);
}

// The exact quotient at the least scale from max(sa - sb, 0) on when it fits, else the quotient
// rounded half to even at the largest scale that fits.
Result refDiv(const Val& a, const Val& b) {
    if (b.coef.zero()) {
        Result r;
        r.hr = DISP_E_DIVBYZERO;
        return r;
    }
    const bool neg = a.neg != b.neg;
    // The scale an exact quotient keeps when it needs no more digits: 1.20 / 1 stays at 2. It is
    // held at 0 when the divisor has the larger scale.
    const int natural = std::max(a.scale - b.scale, 0);
    // value * 10^28 = a * 10^(sb + 28) / (b * 10^sa)
    const Big num = mul(a.coef, pow10(b.scale + 28));
    // Moving both scales into integers leaves one whole-number division. q28 is then the quotient
    // cut off after 28 decimal places, and r28 tells whether anything was lost.
    const Big den = mul(b.coef, pow10(a.scale));
    Big q28, r28;
    divmod(num, den, q28, r28);
    if (r28.zero()) {
        Big q = q28;
        int s = 28;
        // Strips trailing zeros, but not past the natural scale. For 1 / 4, q28 is 25 * 10^26; 26
        // zeros go and 25 at scale 2 remains, where the next digit is not zero.
        while (s > natural) {
            Big t = q;
            if (divSmall(t, 10) != 0)
                break;
            q = t;
            --s;
        }
        // An exact quotient may still need too many digits, for example
        // 79228162514264337593543950335 / 20, which ends in .75. It then falls through to the
        // rounding below.
        if (cmp(q, kLimit) < 0)
            return okResult(neg, q, s);
    }
    // Rounded: at scale 28 by the remainder, below by the dropped digits of q28 (and the remainder).
    Big q = q28;
    // A nonzero remainder lies below every digit of q28, so it breaks any tie met at a lower
    // scale.
    bool sticky = !r28.zero();
    uint32_t digit = 0;
    for (int s = 28; s >= 0; --s) {
        bool up;
        if (s == 28) {
            // Compares twice the remainder with the divisor to avoid halving. For 2 / 3 the
            // remainder is 2 and 4 > 3, so the last digit rounds up to 7.
            const int c = cmp(add(r28, r28), den);
            up = c > 0 || (c == 0 && q.odd());
        } else {
            if (s < 27)
                sticky = sticky || digit != 0;
            digit = divSmall(q, 10);
            up = digit > 5 || (digit == 5 && (sticky || q.odd()));
        }
        // Only the copy is rounded; q stays cut off, so the next lower scale does not round twice.
        const Big rounded = up ? add(q, Big::of(1)) : q;
        if (cmp(rounded, kLimit) < 0)
            return okResult(neg, rounded, s);
    }
    return overflow();
}

Result refRound(const Val& a, int n) {
    // Asking for as many places as there are, or more, changes nothing: the scale is not padded
    // out to n.
    if (n >= a.scale)
        return okResult(a.neg, a.coef, a.scale);
    Big fq, rem;
    const Big p = pow10(a.scale - n);
    divmod(a.coef, p, fq, rem);
    // p is at least 10 here and so even, which makes the half exact. Rounding 2.675 to 2 places
    // gives p = 10, fq = 267 and rem = 5 = half; 267 is odd, so the result is 268 at scale 2.
    Big half = p;
    divSmall(half, 2);
    const int c = cmp(rem, half);
    if (c > 0 || (c == 0 && fq.odd()))
        fq = add(fq, Big::of(1));
    // No range check is needed: dividing by at least 10 leaves the coefficient far below 2^96 even
    // after rounding up.
    return okResult(a.neg, fq, n);
}

// Compares by value, not by scale, so 1.5 equals 1.50. Signs decide first, with a negative zero
// counted as zero; between two negatives the order of the magnitudes is reversed.
int refCmp(const Val& a, const Val& b) {
    const bool an = a.neg && !a.coef.zero(), bn = b.neg && !b.coef.zero();
    if (an != bn)
        return an ? VARCMP_LT : VARCMP_GT;
    const int scale = std::max(a.scale, b.scale);
    int c = cmp(mul(a.coef, pow10(scale - a.scale)), mul(b.coef, pow10(scale - b.scale)));
    if (an)
        c = -c;
    return c < 0 ? VARCMP_LT : c > 0 ? VARCMP_GT : VARCMP_EQ;
}

std::string text(const Big& b) {
    // Works on a copy because divSmall consumes the number. Digits come out lowest first, hence
    // the insertion at the front, and zero yields none, hence the fallback to "0".
    Big t = b;
    std::string s;
    while (!t.zero())
        s.insert(s.begin(), static_cast<char>('0' + divSmall(t, 10)));
    return s.empty() ? "0" : s;
}

// Writes coefficient and scale apart, so 1.20 reads "120e-2". Trailing zeros stay visible, which
// plain would hide.
std::string describe(const Val& v) {
    return (v.neg ? "-" : "") + text(v.coef) + "e-" + std::to_string(v.scale);
}

// Failures become the code in hex, so comparing two descriptions also catches a success where an
// error was expected, and the reverse.
std::string describe(const Result& r) {
    if (r.hr != S_OK) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "hr %08X", static_cast<unsigned>(r.hr));
        return buf;
    }
    return describe(r.v);
}

// Stores the fields without checking them, which lets a test build an invalid scale such as 29.
// coef must be below 2^96, as higher bits would be cut off.
DECIMAL makeDec(u128 coef, int scale, bool neg) {
    DECIMAL d;
    d.wReserved = 0;
    d.scale = static_cast<BYTE>(scale);
    d.sign = neg ? DECIMAL_NEG : 0;
    d.Hi32 = static_cast<ULONG>(coef >> 64);
    d.Lo64 = static_cast<ULONGLONG>(coef);
    return d;
}

const u128 kMax = (u128(1) << 96) - 1;

// Operands that reach the corners: full 96-bit coefficients, 28- and 29-digit values, values just
// below the limit, halves that tie when rounded, small numbers and zero.
DECIMAL randomDecimal(std::mt19937_64& rng) {
    auto bitsOf = [&](int n) {
        u128 v = (u128(rng()) << 64) | rng();
        // The guard avoids a shift by 128, which is undefined for a 128-bit type. n = 0 gives a
        // mask of 0 and so the value 0.
        return n >= 128 ? v : v & ((u128(1) << n) - 1);
    };
    u128 coef = 0;
    switch (rng() % 8) {
    case 0:
        coef = rng() % 1000;
        break;
    case 1:
        coef = bitsOf(96);
        break;
    case 2:
        coef = bitsOf(static_cast<int>(rng() % 97));
        break;
    case 3:
        coef = kMax - rng() % 1000;
        break;
    case 4: { // a random count of decimal digits
        const int digits = 1 + static_cast<int>(rng() % 29);
        for (int i = 0; i < digits; ++i)
            coef = coef * 10 + rng() % 10;
        // 29 random digits can exceed the type, so the value is wrapped modulo 2^96.
        coef %= kMax + 1;
        break;
    }
    case 5: { // ends in 5 followed by zeros: ties when rounded
        u128 p = 1;
        for (int i = static_cast<int>(rng() % 20); i > 0; --i)
            p *= 10;
        // The largest value is 999995 * 10^19, well inside 96 bits, so no wrapping is needed.
        coef = ((rng() % 100000) * 10 + 5) * p;
        break;
    }
    case 6: { // 10^k, 10^k - 1
        u128 p = 1;
        for (int i = static_cast<int>(rng() % 29); i > 0; --i)
            p *= 10;
        coef = p - rng() % 2;
        break;
    }
    default:
        coef = rng() % 100000000;
        break;
    }
    // Scales cover the whole valid range 0..28. The sign is drawn apart from the coefficient, so
    // negative zeros occur too.
    return makeDec(coef, static_cast<int>(rng() % 29), rng() % 2);
}

// out is passed by reference so that it is read after the call in the first argument has filled
// it, and only on success, since callers leave it uninitialized. A mismatch ends just this helper;
// the calling test's loop goes on.
void expectMatches(HRESULT hr, const DECIMAL& out, const Result& want, const std::string& what) {
    Result got;
    got.hr = hr;
    if (hr == S_OK)
        got.v = fromDec(out);
    ASSERT_EQ(describe(got), describe(want)) << what;
}

std::string operands(const DECIMAL& a, const DECIMAL& b) {
    return describe(fromDec(a)) + " , " + describe(fromDec(b));
}

DECIMAL parse(const char16_t* s, LCID lcid = 0x10009) {
    DECIMAL d;
    DECIMAL_SETZERO(d);
    // The reserved word is cleared here because the byte comparison in the layout test covers all
    // 16 bytes.
    d.wReserved = 0;
    // EXPECT is required here, as a fatal ASSERT cannot be used in a function that returns a
    // value.
    EXPECT_EQ(VarDecFromStr(s, lcid, 0, &d), S_OK) << CString(s);
    return d;
}

// Formats for comparison with literal text. Trailing fraction zeros disappear, so tests that care
// about the scale use describe instead. A failed conversion gives a marker that matches no number.
std::string plain(const DECIMAL& d, LCID lcid = 0x10009) {
    CString s;
    if (VarBstrFromDec(&d, lcid, 0, &s) != S_OK)
        return "<failed>";
    return s.ToUtf8();
}

constexpr LCID kEnglish = 0x10009; // the neutral English number form the system parses with
constexpr LCID kRussian = 0x0419;

} // namespace

// Offsets are checked at compile time and contents at run time. -1.5 is coefficient 15, scale 1
// and sign byte 0x80, with the coefficient stored little-endian from byte 8.
TEST(DecimalLayout, KeepsTheWindowsBytes) {
    static_assert(offsetof(DECIMAL, wReserved) == 0 && offsetof(DECIMAL, scale) == 2 &&
                  offsetof(DECIMAL, sign) == 3 && offsetof(DECIMAL, Hi32) == 4 &&
                  offsetof(DECIMAL, Lo64) == 8);
    DECIMAL d = parse(u"-1.5");
    unsigned char bytes[16];
    std::memcpy(bytes, &d, 16);
    const unsigned char want[16] = {0, 0, 1, 0x80, 0, 0, 0, 0, 15, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(bytes, want, 16));

    d = parse(u"18446744073709551616"); // 2^64: the first value with Hi32 set
    std::memcpy(bytes, &d, 16);
    const unsigned char want64[16] = {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(bytes, want64, 16));

    // The reserved word is the caller's (a VARIANT keeps its type there).
    DECIMAL a = parse(u"2"), r;
    r.wReserved = 0x000E;
    ASSERT_EQ(VarDecAdd(&a, &a, &r), S_OK);
    EXPECT_EQ(r.wReserved, 0x000E);
}

TEST(DecimalArithmetic, MatchesTheReferenceOnRandomOperands) {
    // The fixed seed makes a failure repeatable; the message carries both operands, so a failing
    // case can be copied into a table.
    std::mt19937_64 rng(20240611);
    for (int i = 0; i < 4000; ++i) {
        const DECIMAL a = randomDecimal(rng), b = randomDecimal(rng);
        const Val va = fromDec(a), vb = fromDec(b);
        DECIMAL out;
        expectMatches(VarDecAdd(&a, &b, &out), out, refAdd(va, vb, false), "add " + operands(a, b));
        expectMatches(VarDecSub(&a, &b, &out), out, refAdd(va, vb, true), "sub " + operands(a, b));
        expectMatches(VarDecMul(&a, &b, &out), out, refMul(va, vb), "mul " + operands(a, b));
        expectMatches(VarDecDiv(&a, &b, &out), out, refDiv(va, vb), "div " + operands(a, b));
        // Gives 0..29, one more than the largest scale, so that rounding to more places than exist
        // is covered as well.
        const int n = static_cast<int>(rng() % 30);
        expectMatches(VarDecRound(&a, n, &out), out, refRound(va, n), "round " + describe(va));
        ASSERT_EQ(VarDecCmp(&a, &b), refCmp(va, vb)) << "cmp " << operands(a, b);
        ASSERT_EQ(VarDecCmp(&a, &a), VARCMP_EQ);
    }
}

// Literal answers that do not depend on the model, so a mistake shared by the model and the
// library still shows. One traced row: 79228162514264337593543950335 / 20 is
// 3961408125713216879677197516.75; scale 2 does not fit, and at scale 1 the 5 ties on an odd 7,
// giving .8.
TEST(DecimalArithmetic, KnownResults) {
    struct Case {
        char op;
        const char16_t* a;
        const char16_t* b;
        const char* result; // plain text, or "overflow" / "divzero"
    } cases[] = {
        {'/', u"1", u"3", "0.3333333333333333333333333333"},
        {'/', u"2", u"3", "0.6666666666666666666666666667"},
        {'/', u"10", u"3", "3.3333333333333333333333333333"},
        {'/', u"100", u"3", "33.333333333333333333333333333"},
        {'/', u"10", u"4", "2.5"},
        {'/', u"8", u"2", "4"},
        {'/', u"1", u"8", "0.125"},
        {'/', u"100", u"0.1", "1000"},
        {'/', u"1", u"79228162514264337593543950335", "0"},
        {'/', u"79228162514264337593543950335", u"0.1", "overflow"},
        {'/', u"79228162514264337593543950335", u"1", "79228162514264337593543950335"},
        {'/', u"79228162514264337593543950335", u"10", "7922816251426433759354395033.5"}, // the 29th digit
        {'/', u"79228162514264337593543950335", u"20", "3961408125713216879677197516.8"},
        {'/', u"11", u"1.3883951931889807775246422749", "7.922816251426433759354395034"}, // rounds to 2^96
        {'/', u"1", u"0", "divzero"},
        {'/', u"0", u"0", "divzero"},
        {'/', u"0", u"7", "0"},
        {'+', u"0.1", u"0.2", "0.3"},
        {'+', u"79228162514264337593543950335", u"1", "overflow"},
        {'+', u"79228162514264337593543950335", u"0.5", "overflow"},                      // rounds up to 2^96
        {'+', u"79228162514264337593543950334", u"0.5", "79228162514264337593543950334"}, // tie: even
        {'+', u"79228162514264337593543950333", u"0.5", "79228162514264337593543950334"},
        {'+', u"1.0000000000000000000000000001", u"10", "11"},
        {'+', u"1.0000000000000000000000000009", u"10", "11.000000000000000000000000001"},
        {'-', u"1", u"1", "0"},
        {'-', u"-79228162514264337593543950335", u"1", "overflow"},
        {'-', u"0.1", u"0.3", "-0.2"},
        {'*', u"1.1", u"1.1", "1.21"},
        {'*', u"79228162514264337593543950335", u"0.1", "7922816251426433759354395033.5"},
        {'*', u"79228162514264337593543950335", u"79228162514264337593543950335", "overflow"},
        {'*', u"0.0000000000000000000000000001", u"0.5", "0"}, // half of the last place: even
        {'*', u"0.0000000000000000000000000001", u"1.5", "0.0000000000000000000000000002"},
        {'*', u"0.0000000000000000000000000003", u"0.5", "0.0000000000000000000000000002"},
        {'*', u"-2", u"3", "-6"},
        {'*', u"0.0000000000000001", u"0.0000000000000001", "0"},
    };
    for (const Case& c : cases) {
        const DECIMAL a = parse(c.a), b = parse(c.b);
        DECIMAL out;
        // Starts as an error so that an unknown op yields "hr?" and fails, without reading an
        // unset out.
        HRESULT hr = E_INVALIDARG;
        switch (c.op) {
        case '+':
            hr = VarDecAdd(&a, &b, &out);
            break;
        case '-':
            hr = VarDecSub(&a, &b, &out);
            break;
        case '*':
            hr = VarDecMul(&a, &b, &out);
            break;
        case '/':
            hr = VarDecDiv(&a, &b, &out);
            break;
        }
        const std::string got = hr == DISP_E_OVERFLOW    ? "overflow"
                                : hr == DISP_E_DIVBYZERO ? "divzero"
                                : hr == S_OK             ? plain(out)
                                                         : "hr?";
        EXPECT_EQ(got, c.result) << CString(c.a).ToUtf8() << " " << c.op << " " << CString(c.b).ToUtf8();
    }
}

TEST(DecimalArithmetic, KeepsTheScaleOfExactResults) {
    // 1.20 / 1 stays at scale 2; 1 / 4 needs scale 2; 10 / 4 scale 1; 1.5 * 2.0 scale 2.
    DECIMAL out;
    const DECIMAL a = makeDec(120, 2, false), one = makeDec(1, 0, false), four = makeDec(4, 0, false);
    ASSERT_EQ(VarDecDiv(&a, &one, &out), S_OK);
    EXPECT_EQ(describe(fromDec(out)), "120e-2");
    ASSERT_EQ(VarDecDiv(&one, &four, &out), S_OK);
    EXPECT_EQ(describe(fromDec(out)), "25e-2");
    const DECIMAL x = makeDec(15, 1, false), y = makeDec(20, 1, false);
    ASSERT_EQ(VarDecMul(&x, &y, &out), S_OK);
    EXPECT_EQ(describe(fromDec(out)), "300e-2");
    // A sum keeps the larger operand scale: 1.5 + 2.0 is 35 at scale 1.
    ASSERT_EQ(VarDecAdd(&x, &y, &out), S_OK);
    EXPECT_EQ(describe(fromDec(out)), "35e-1");
}

// The same object serves as both operands and as the result, so the functions must finish reading
// their inputs before they write. 1.5 squared gives 2.25, and dividing that by itself gives 1.
TEST(DecimalArithmetic, ResultMayBeAnOperand) {
    DECIMAL a = parse(u"1.5");
    ASSERT_EQ(VarDecMul(&a, &a, &a), S_OK);
    EXPECT_EQ(plain(a), "2.25");
    ASSERT_EQ(VarDecDiv(&a, &a, &a), S_OK);
    EXPECT_EQ(plain(a), "1");
}

TEST(DecimalArithmetic, RefusesMalformedOperands) {
    DECIMAL good = parse(u"1"), out;
    // 28 is the largest valid scale, and the sign byte may only be 0 or DECIMAL_NEG. Each
    // malformed value is tried on either side of the operations, so a check on one operand alone
    // would not pass.
    DECIMAL badScale = makeDec(1, 29, false);
    DECIMAL badSign = makeDec(1, 0, false);
    badSign.sign = 0x01;
    for (const DECIMAL* bad : {&badScale, &badSign}) {
        EXPECT_EQ(VarDecAdd(&good, bad, &out), E_INVALIDARG);
        EXPECT_EQ(VarDecMul(bad, &good, &out), E_INVALIDARG);
        EXPECT_EQ(VarDecDiv(&good, bad, &out), E_INVALIDARG);
        EXPECT_EQ(VarDecCmp(bad, &good), E_INVALIDARG);
        EXPECT_EQ(VarDecRound(bad, 0, &out), E_INVALIDARG);
        CString s;
        EXPECT_EQ(VarBstrFromDec(bad, kEnglish, 0, &s), E_INVALIDARG);
    }
    EXPECT_EQ(VarDecRound(&good, -1, &out), E_INVALIDARG);
    EXPECT_EQ(VarDecAdd(&good, nullptr, &out), E_INVALIDARG);
    EXPECT_EQ(VarDecAdd(&good, &good, nullptr), E_INVALIDARG);
}

TEST(DecimalRound, RoundsHalfToEven) {
    struct Case {
        const char16_t* in;
        int digits;
        const char* out;
    } cases[] = {
        {u"2.5", 0, "2"},
        {u"3.5", 0, "4"},
        {u"-2.5", 0, "-2"},
        {u"-3.5", 0, "-4"},
        {u"2.675", 2, "2.68"},
        {u"2.665", 2, "2.66"},
        {u"2.6651", 2, "2.67"},
        {u"2.671", 2, "2.67"},
        {u"2.679", 2, "2.68"},
        {u"0.004", 2, "0"},
        {u"-0.004", 2, "0"},
        {u"1.5", 5, "1.5"},
        {u"9.995", 2, "10"},
        {u"0.0000000000000000000000000005", 27, "0"},
        {u"79228162514264337593543950335", 0, "79228162514264337593543950335"},
        {u"7.9228162514264337593543950335", 0, "8"},
    };
    for (const Case& c : cases) {
        const DECIMAL in = parse(c.in);
        DECIMAL out;
        ASSERT_EQ(VarDecRound(&in, c.digits, &out), S_OK);
        EXPECT_EQ(plain(out), c.out) << CString(c.in).ToUtf8() << " to " << c.digits;
        // Checks the scale itself, since the text cannot show it: 9.995 to 2 places prints "10"
        // whether the stored scale is 0 or 28.
        EXPECT_LE(out.scale, std::max(c.digits, 0));
    }
}

TEST(DecimalRound, WholeNumbersAndSign) {
    struct Case {
        const char16_t* in;
        // fix cuts the fraction off toward zero, while floor goes to the next lower whole number;
        // they differ only for negative fractions, as with -2.7 giving -2 and -3.
        const char* fix;
        const char* floor;
        const char* neg;
        const char* abs;
    } cases[] = {
        {u"2.7", "2", "2", "-2.7", "2.7"}, {u"-2.7", "-2", "-3", "2.7", "2.7"},
        {u"-2", "-2", "-2", "2", "2"},     {u"-0.1", "0", "-1", "0.1", "0.1"},
        {u"0", "0", "0", "0", "0"},
    };
    for (const Case& c : cases) {
        const DECIMAL in = parse(c.in);
        DECIMAL out;
        ASSERT_EQ(VarDecFix(&in, &out), S_OK);
        EXPECT_EQ(plain(out), c.fix) << CString(c.in).ToUtf8();
        ASSERT_EQ(VarDecInt(&in, &out), S_OK);
        EXPECT_EQ(plain(out), c.floor) << CString(c.in).ToUtf8();
        ASSERT_EQ(VarDecNeg(&in, &out), S_OK);
        EXPECT_EQ(plain(out), c.neg) << CString(c.in).ToUtf8();
        ASSERT_EQ(VarDecAbs(&in, &out), S_OK);
        EXPECT_EQ(plain(out), c.abs) << CString(c.in).ToUtf8();
    }
}

// Fixes the accepted grammar and three separate outcomes: bad syntax is a type mismatch, a value
// too large is an overflow, and surplus fraction digits are rounded.
// 1.23456789012345678901234567895 has 29 places; dropping the last 5 ties on an odd 9, so it
// rounds up. A zero coefficient stays zero whatever its exponent.
TEST(DecimalText, ParseTable) {
    struct Case {
        const char16_t* text;
        LCID lcid;
        HRESULT hr;
        const char* value; // plain text when S_OK
    } cases[] = {
        {u"1.5", kEnglish, S_OK, "1.5"},
        {u"  -1.5 ", kEnglish, S_OK, "-1.5"},
        {u"+2", kEnglish, S_OK, "2"},
        {u"\t7\n", kEnglish, S_OK, "7"},
        {u"1,234.5", kEnglish, S_OK, "1234.5"},
        {u"1,5", kEnglish, S_OK, "15"}, // a comma groups digits in English
        {u"1e3", kEnglish, S_OK, "1000"},
        {u"1.5E-2", kEnglish, S_OK, "0.015"},
        {u"2.5e+1", kEnglish, S_OK, "25"},
        {u".5", kEnglish, S_OK, "0.5"},
        {u"5.", kEnglish, S_OK, "5"},
        {u"-0", kEnglish, S_OK, "0"},
        {u"0e99999999999", kEnglish, S_OK, "0"},
        {u"000001.2500", kEnglish, S_OK, "1.25"},
        {u"79228162514264337593543950335", kEnglish, S_OK, "79228162514264337593543950335"},
        {u"-79228162514264337593543950335", kEnglish, S_OK, "-79228162514264337593543950335"},
        {u"0.0000000000000000000000000001", kEnglish, S_OK, "0.0000000000000000000000000001"},
        {u"0.00000000000000000000000000001", kEnglish, S_OK, "0"},
        {u"0.00000000000000000000000000005", kEnglish, S_OK, "0"}, // a tie goes to the even 0
        {u"0.000000000000000000000000000051", kEnglish, S_OK, "0.0000000000000000000000000001"},
        {u"0.00000000000000000000000000006", kEnglish, S_OK, "0.0000000000000000000000000001"},
        {u"1.23456789012345678901234567895", kEnglish, S_OK, "1.234567890123456789012345679"},
        {u"7.92281625142643375935439503355", kEnglish, S_OK, "7.922816251426433759354395034"},
        {u"3.14159265358979323846264338327950288419716939937510", kEnglish, S_OK,
         "3.1415926535897932384626433833"},
        {u"1e-1000000", kEnglish, S_OK, "0"},
        {u"1,5", kRussian, S_OK, "1.5"},
        {u"-1\u00A0234,5", kRussian, S_OK, "-1234.5"},
        {u"", kEnglish, DISP_E_TYPEMISMATCH, nullptr},
        {u"   ", kEnglish, DISP_E_TYPEMISMATCH, nullptr},
        {u"abc", kEnglish, DISP_E_TYPEMISMATCH, nullptr},
        {u"12abc", kEnglish, DISP_E_TYPEMISMATCH, nullptr},
        {u"1.2.3", kEnglish, DISP_E_TYPEMISMATCH, nullptr},
        {u".", kEnglish, DISP_E_TYPEMISMATCH, nullptr},
        {u"-", kEnglish, DISP_E_TYPEMISMATCH, nullptr},
        {u"--1", kEnglish, DISP_E_TYPEMISMATCH, nullptr},
        {u"- 1", kEnglish, DISP_E_TYPEMISMATCH, nullptr},
        {u",5", kEnglish, DISP_E_TYPEMISMATCH, nullptr},
        {u"1 2", kEnglish, DISP_E_TYPEMISMATCH, nullptr},
        {u"1e", kEnglish, DISP_E_TYPEMISMATCH, nullptr},
        {u"1e+", kEnglish, DISP_E_TYPEMISMATCH, nullptr},
        {u"0x10", kEnglish, DISP_E_TYPEMISMATCH, nullptr},
        {u"1.5", kRussian, DISP_E_TYPEMISMATCH, nullptr},
        {u"79228162514264337593543950336", kEnglish, DISP_E_OVERFLOW, nullptr},
        {u"79228162514264337593543950335.5", kEnglish, DISP_E_OVERFLOW, nullptr},
        {u"100000000000000000000000000000", kEnglish, DISP_E_OVERFLOW, nullptr},
        {u"1e29", kEnglish, DISP_E_OVERFLOW, nullptr},
        {u"1e1000000", kEnglish, DISP_E_OVERFLOW, nullptr},
        {u"123456789012345678901234567890123456789012345678901234567890", kEnglish, DISP_E_OVERFLOW, nullptr},
    };
    for (const Case& c : cases) {
        DECIMAL d;
        DECIMAL_SETZERO(d);
        const HRESULT hr = VarDecFromStr(c.text, c.lcid, 0, &d);
        EXPECT_EQ(hr, c.hr) << CString(c.text).ToUtf8();
        if (hr == S_OK && c.value) {
            EXPECT_EQ(plain(d), c.value) << CString(c.text).ToUtf8();
        }
    }
    DECIMAL d;
    // A null pointer is an invalid argument, unlike the empty string, which is a type mismatch.
    EXPECT_EQ(VarDecFromStr(nullptr, kEnglish, 0, &d), E_INVALIDARG);
}

// Uses makeDec so that exact coefficients and scales reach the formatter. Zeros are dropped only
// after the decimal point: 10000 at scale 1 gives "1000", while 100 at scale 0 stays "100". Zero
// prints without a sign.
TEST(DecimalText, PlainForms) {
    struct Case {
        u128 coef;
        int scale;
        bool neg;
        LCID lcid;
        const char* text;
    } cases[] = {
        {0, 0, false, kEnglish, "0"},
        {0, 5, true, kEnglish, "0"},
        {150, 2, false, kEnglish, "1.5"},
        {5, 2, false, kEnglish, "0.05"},
        {5, 2, true, kEnglish, "-0.05"},
        {100, 0, false, kEnglish, "100"},
        {10000, 1, false, kEnglish, "1000"},
        {kMax, 0, false, kEnglish, "79228162514264337593543950335"},
        {kMax, 28, true, kEnglish, "-7.9228162514264337593543950335"},
        {1, 28, false, kEnglish, "0.0000000000000000000000000001"},
        {15, 1, false, kRussian, "1,5"},
        {1234567, 3, false, kRussian, "1234,567"},
    };
    for (const Case& c : cases) {
        const DECIMAL d = makeDec(c.coef, c.scale, c.neg);
        EXPECT_EQ(plain(d, c.lcid), c.text);
    }
}

// LOCALE_USER_DEFAULT must be resolved at each call from the current run-time locale, for
// formatting and parsing alike; the same value prints differently before and after the switch.
TEST(DecimalText, UserDefaultFollowsTheRunTimeLocale) {
    const DECIMAL d = makeDec(15, 1, false);
    EXPECT_EQ(plain(d, LOCALE_USER_DEFAULT), "1.5");
    _wsetlocale(LC_ALL, u"Russian_Russia.1251");
    EXPECT_EQ(plain(d, LOCALE_USER_DEFAULT), "1,5");
    DECIMAL p;
    EXPECT_EQ(VarDecFromStr(u"2,25", LOCALE_USER_DEFAULT, 0, &p), S_OK);
    EXPECT_EQ(plain(p), "2.25");
    // Restores the locale for the tests that follow. A failed EXPECT above still reaches this
    // call; an ASSERT would leave the test with the Russian locale in force.
    platform::ResetCrtLocale();
}

TEST(DecimalText, RoundTripsRandomValues) {
    std::mt19937_64 rng(7);
    for (int i = 0; i < 3000; ++i) {
        const DECIMAL d = randomDecimal(rng);
        CString s;
        ASSERT_EQ(VarBstrFromDec(&d, kEnglish, 0, &s), S_OK);
        DECIMAL back;
        ASSERT_EQ(VarDecFromStr(s, kEnglish, 0, &back), S_OK) << s;
        // Compared by value, because the text drops trailing zeros: 1.50 comes back as 1.5 with a
        // smaller scale.
        ASSERT_EQ(VarDecCmp(&d, &back), VARCMP_EQ) << s;
    }
}

// A double is first cut to 15 significant digits, which turns 0.1 + 0.2 into 0.3, and then to 28
// decimal places, which turns 1.23456789e-25 into 1235 * 10^-28. The limit applies to the 15-digit
// value: 7.92281625142643e28 is just below 2^96, and one more in the last digit is above it.
// Infinities and NaN report overflow.
TEST(DecimalDouble, FromDoubleKeepsFifteenDigits) {
    struct Case {
        double in;
        HRESULT hr;
        const char* text;
    } cases[] = {
        {0.1, S_OK, "0.1"},
        {0.1 + 0.2, S_OK, "0.3"},
        {1.0 / 3, S_OK, "0.333333333333333"},
        {2.0 / 3, S_OK, "0.666666666666667"},
        {-2.5, S_OK, "-2.5"},
        {123456789.123456789, S_OK, "123456789.123457"},
        {1e20, S_OK, "100000000000000000000"},
        {123456789012345678.0, S_OK, "123456789012346000"},
        {1.5e-20, S_OK, "0.000000000000000000015"},
        {1.23456789e-25, S_OK, "0.0000000000000000000000001235"},
        {1e-29, S_OK, "0"},
        {-0.0, S_OK, "0"},
        {1e15 + 0.5, S_OK, "1000000000000000"},
        {2147483647.0, S_OK, "2147483647"},
        {7.9e28, S_OK, "79000000000000000000000000000"},
        {7.92281625142643e28, S_OK, "79228162514264300000000000000"},
        {7.92281625142644e28, DISP_E_OVERFLOW, nullptr},
        {1e300, DISP_E_OVERFLOW, nullptr},
        {std::numeric_limits<double>::infinity(), DISP_E_OVERFLOW, nullptr},
        {-std::numeric_limits<double>::infinity(), DISP_E_OVERFLOW, nullptr},
        {std::numeric_limits<double>::quiet_NaN(), DISP_E_OVERFLOW, nullptr},
    };
    for (const Case& c : cases) {
        DECIMAL d;
        const HRESULT hr = VarDecFromR8(c.in, &d);
        EXPECT_EQ(hr, c.hr) << c.in;
        if (hr == S_OK && c.text) {
            EXPECT_EQ(plain(d), c.text) << c.in;
        }
    }
}

TEST(DecimalDouble, ToDoubleIsTheNearestDouble) {
    struct Case {
        const char16_t* in;
        double out;
    } cases[] = {
        {u"1.5", 1.5},
        {u"0.1", 0.1},
        {u"-0.3", -0.3},
        {u"0.3333333333333333333333333333", 1.0 / 3},
        {u"1234567890.1234567890", 1234567890.123456789},
        {u"79228162514264337593543950335", 79228162514264337593543950335.0},
        {u"0.0000000000000000000000000001", 1e-28},
        {u"123456789012345678901234.5678", 123456789012345678901234.5678},
    };
    for (const Case& c : cases) {
        const DECIMAL d = parse(c.in);
        double v = 0;
        ASSERT_EQ(VarR8FromDec(&d, &v), S_OK);
        // Exact equality is intended: the result must be the very double the compiler picks for
        // the same literal, not one close to it.
        EXPECT_EQ(v, c.out) << CString(c.in).ToUtf8();
    }
    // Values of up to 15 significant digits come back as the same double.
    std::mt19937_64 rng(3);
    for (int i = 0; i < 2000; ++i) {
        char buf[40];
        // A precision of 0..14 gives 1 to 15 significant digits. The exponents -20..9 keep the
        // value at about 10^24 or less, so the conversion below cannot overflow.
        std::snprintf(buf, sizeof buf, "%.*e", static_cast<int>(rng() % 15),
                      static_cast<double>(rng() % 1000000000000000ULL) *
                          std::pow(10.0, int(rng() % 30) - 20));
        // Read back from the text so that x is the double nearest to a short decimal; the
        // unrounded product could carry more digits than the conversion keeps.
        const double x = std::strtod(buf, nullptr);
        DECIMAL d;
        ASSERT_EQ(VarDecFromR8(x, &d), S_OK) << buf;
        double back = 0;
        ASSERT_EQ(VarR8FromDec(&d, &back), S_OK);
        // At 1e-13 the fifteenth digit sits at the 27th decimal place, still within 28.
        if (std::fabs(x) >= 1e-13) { // below, the 28 fraction digits hold fewer than 15 significant ones
            ASSERT_EQ(back, x) << buf;
        }
    }
}

TEST(DecimalInteger, ConversionsAndRange) {
    DECIMAL d;
    // Written as a subtraction because 2147483648 does not fit an int, so the minimum cannot be
    // written as one negated int literal.
    ASSERT_EQ(VarDecFromI4(-2147483647 - 1, &d), S_OK);
    EXPECT_EQ(plain(d), "-2147483648");
    ASSERT_EQ(VarDecFromI8(std::numeric_limits<LONGLONG>::min(), &d), S_OK);
    EXPECT_EQ(plain(d), "-9223372036854775808");
    ASSERT_EQ(VarDecFromI8(std::numeric_limits<LONGLONG>::max(), &d), S_OK);
    EXPECT_EQ(plain(d), "9223372036854775807");

    // Rounding to even comes before the range check. 2147483647.5 rounds to 2147483648 and
    // overflows, while -2147483648.5 ties to the even -2147483648 and still fits.
    struct Case {
        const char16_t* in;
        HRESULT hr;
        LONG out;
    } cases[] = {
        {u"2.5", S_OK, 2},
        {u"3.5", S_OK, 4},
        {u"-2.5", S_OK, -2},
        {u"-2.7", S_OK, -3},
        {u"2147483647.4", S_OK, 2147483647},
        {u"2147483647.5", DISP_E_OVERFLOW, 0},
        {u"-2147483648.5", S_OK, -2147483647 - 1},
        {u"-2147483649", DISP_E_OVERFLOW, 0},
        {u"79228162514264337593543950335", DISP_E_OVERFLOW, 0},
    };
    for (const Case& c : cases) {
        const DECIMAL in = parse(c.in);
        LONG v = 12345;
        EXPECT_EQ(VarI4FromDec(&in, &v), c.hr) << CString(c.in).ToUtf8();
        // On failure the out column is only a filler, so v is compared on success alone.
        if (c.hr == S_OK) {
            EXPECT_EQ(v, c.out) << CString(c.in).ToUtf8();
        }
    }
}
