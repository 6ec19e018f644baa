/*
 * Implements exact decimal arithmetic on the OLE Automation VarDec functions. Assigned texts and
 * numbers and the results of arithmetic pass through storeResult, which turns a failed call into
 * an invalid zero and rounds a good value to the object's digits. The binary operators work in a
 * fresh object without a digits setting, so rounding happens only when the result is stored in an
 * object that has one. Text output is either the neutral form or a fixed-digits form with the
 * user's separator.
 */
#include "pelmarlib/core/Decimal.h"

#include "platform/base/crt/Locale.h"
#include "platform/base/string/CString.h"

#include <limits>

namespace {

// The neutral English number form: "." as the decimal point, "," groups digits.
constexpr LCID kNeutralEnglish = 65545;

DECIMAL zero() {
    DECIMAL d;
    // Set by hand because DECIMAL_SETZERO clears only the number, its sign and its scale.
    d.wReserved = 0;
    DECIMAL_SETZERO(d);
    return d;
}

// The user's decimal separator. The process locale follows the user's at start, as the number
// reformatter's locale does.
CString userDecimalPoint() {
    return CString(platform::GetCrtDecimalPoint());
}

// The number reformatter's form with a fixed count of fraction digits: rounded, the plain text,
// zeros appended to exactly n fraction digits, the user's separator in place of ".".
CString formatFixed(const DECIMAL& value, int n) {
    DECIMAL rounded;
    rounded.wReserved = 0;
    if (FAILED(VarDecRound(&value, n, &rounded)))
        return CString();
    CString text;
    VarBstrFromDec(&rounded, kNeutralEnglish, 0, &text);
    // With n = 2, "1.5" has one fraction digit and gets one zero, "1.50"; "7" has no point and
    // becomes "7." and then "7.00". With n = 0 nothing is appended, not even the point.
    const int point = text.Find(u'.');
    const int have = point < 0 ? 0 : text.GetLength() - point - 1;
    if (n > have) {
        if (point < 0)
            text += u'.';
        text += CString(u'0', n - have);
    }
    // Done last, because the search and the padding above rely on ".".
    text.Replace(u".", userDecimalPoint());
    return text;
}

} // namespace

decimal::decimal() : m_value(zero()) {}

decimal::decimal(LPCWSTR text) : m_value(zero()) {
    *this = text; // digits are still -1, so nothing is rounded
}

decimal::decimal(LONG value) : m_value(zero()) {
    // Every LONG fits a DECIMAL, so there is no failure to record.
    VarDecFromI4(value, &m_value);
}

decimal::decimal(double value) : m_value(zero()) {
    // storeResult takes m_value by reference and so sees the converted number whichever argument
    // is evaluated first. A double beyond the range, such as 1e30, gives an invalid zero.
    storeResult(VarDecFromR8(value, &m_value), m_value);
}

decimal::decimal(const decimal& other) : m_value(other.m_value), m_bInvalid(other.m_bInvalid) {}

decimal& decimal::operator=(LPCWSTR text) {
    if (!text || !*text) {
        storeResult(S_OK, zero());
        return *this;
    }
    // One rule for every text: a comma is the decimal point, as users type it.
    CString copy(text);
    // The neutral English form would skip a comma as a grouping sign and read "1,5" as 15. The
    // price is that "1,234" means 1.234, not a thousand and more.
    copy.Replace(u',', u'.');
    DECIMAL parsed = zero();
    storeResult(VarDecFromStr(copy, kNeutralEnglish, 0, &parsed), parsed);
    return *this;
}

decimal& decimal::operator=(LONG value) {
    DECIMAL converted = zero();
    storeResult(VarDecFromI4(value, &converted), converted);
    return *this;
}

decimal& decimal::operator=(double value) {
    DECIMAL converted = zero();
    storeResult(VarDecFromR8(value, &converted), converted);
    return *this;
}

decimal& decimal::operator=(const decimal& other) {
    m_value = other.m_value;
    m_bInvalid = other.m_bInvalid;
    // The digits are this object's own: with 2 digits, an assigned 0.125 is stored as 0.12, since
    // a half goes to the even digit.
    applyDigits();
    return *this;
}

// The flag is set before applyDigits, which leaves invalid values alone. The value may be a
// reference to m_value itself, as in the constructor from double.
void decimal::storeResult(HRESULT hr, const DECIMAL& value) {
    m_bInvalid = FAILED(hr);
    m_value = m_bInvalid ? zero() : value;
    applyDigits();
}

void decimal::applyDigits() {
    if (!m_bInvalid && m_digits >= 0)
        VarDecRound(&m_value, m_digits, &m_value);
}

// An invalid operand marks the result without calling the platform function; an overflow or a
// division by zero is caught by storeResult. The result keeps its full precision because its
// digits are -1.
#define DECIMAL_BINARY_OPERATOR(op, fn)                                                                      \
    decimal decimal::operator op(const decimal& other) const {                                               \
        decimal result;                                                                                      \
        if (m_bInvalid || other.m_bInvalid) {                                                                \
            result.m_bInvalid = true;                                                                        \
        } else {                                                                                             \
            DECIMAL value = zero();                                                                          \
            result.storeResult(fn(&m_value, &other.m_value, &value), value);                                 \
        }                                                                                                    \
        return result;                                                                                       \
    }

DECIMAL_BINARY_OPERATOR(+, VarDecAdd)
DECIMAL_BINARY_OPERATOR(-, VarDecSub)
DECIMAL_BINARY_OPERATOR(*, VarDecMul)
DECIMAL_BINARY_OPERATOR(/, VarDecDiv)
#undef DECIMAL_BINARY_OPERATOR

decimal decimal::operator-() const {
    return *this * decimal(-1);
}

decimal& decimal::operator+=(const decimal& other) {
    // The sum is complete before the assignment rounds it once: with 2 digits, 1.00 plus 0.125
    // gives 1.125 and is stored as 1.12.
    return *this = *this + other;
}

decimal& decimal::operator-=(const decimal& other) {
    return *this = *this - other;
}

decimal& decimal::operator*=(const decimal& other) {
    return *this = *this * other;
}

decimal& decimal::operator/=(const decimal& other) {
    return *this = *this / other;
}

bool decimal::operator==(const decimal& other) const {
    // An invalid value is not equal even to itself, so operator!=, the negation of this, is true
    // for it.
    return !m_bInvalid && !other.m_bInvalid && VarDecCmp(&m_value, &other.m_value) == VARCMP_EQ;
}

bool decimal::operator!=(const decimal& other) const {
    return !(*this == other);
}

bool decimal::operator<(const decimal& other) const {
    return !m_bInvalid && !other.m_bInvalid && VarDecCmp(&m_value, &other.m_value) == VARCMP_LT;
}

bool decimal::operator>(const decimal& other) const {
    return !m_bInvalid && !other.m_bInvalid && VarDecCmp(&m_value, &other.m_value) == VARCMP_GT;
}

bool decimal::operator<=(const decimal& other) const {
    // Not written as the negation of operator>, which would be true for an invalid operand.
    return !m_bInvalid && !other.m_bInvalid && VarDecCmp(&m_value, &other.m_value) != VARCMP_GT;
}

bool decimal::operator>=(const decimal& other) const {
    return !m_bInvalid && !other.m_bInvalid && VarDecCmp(&m_value, &other.m_value) != VARCMP_LT;
}

decimal::operator bool() const {
    // Tests only the 96-bit number, so a zero with any scale or sign counts as false.
    return !m_bInvalid && (m_value.Lo64 != 0 || m_value.Hi32 != 0);
}

decimal::operator LONG() const {
    if (m_bInvalid)
        return 0;
    DECIMAL whole = zero();
    // The fraction is cut off first because VarI4FromDec rounds: 2.7 has to give 2, not 3, and
    // -2.7 gives -2.
    VarDecFix(&m_value, &whole);
    LONG result = 0;
    if (VarI4FromDec(&whole, &result) == DISP_E_OVERFLOW)
        return whole.sign ? std::numeric_limits<LONG>::min() : std::numeric_limits<LONG>::max();
    return result;
}

double decimal::ToDouble() const {
    double result = std::numeric_limits<double>::quiet_NaN();
    if (!m_bInvalid)
        VarR8FromDec(&m_value, &result);
    return result;
}

decimal& decimal::Round(int n) {
    if (!m_bInvalid && n >= 0)
        VarDecRound(&m_value, n, &m_value);
    return *this;
}

void decimal::SetDigits(int n) {
    // Rounding here is final: 1.239 becomes 1.24 with 2 digits, and going back to -1 does not
    // restore the lost digit.
    m_digits = n;
    applyDigits();
}

CString decimal::ToString(LONG n) const {
    if (m_bInvalid)
        return CString();
    if (n >= 0)
        return formatFixed(m_value, n);
    CString text;
    VarBstrFromDec(&m_value, kNeutralEnglish, 0, &text);
    return text;
}

CString decimal::ToSqlString() const {
    // The plain form is needed here: a user's decimal comma would split the number in two within a
    // SQL list.
    return m_bInvalid ? CString(u"NULL") : ToString(-1);
}
