#pragma once
// The system's exact decimal number: amounts, quantities and the results of typed expressions are
// computed in it so that sums of prices carry no binary rounding error. It wraps the platform's
// OLE Automation decimal and adds the number of fraction digits every stored value is rounded to
// (half to even, as the platform rounds).
//
// A text that is no number, an overflow and a division by zero do not pass silently: the result is
// an invalid value. It holds 0, makes every arithmetic result it enters invalid, compares unequal
// to everything (only != is true), converts to FALSE, 0 and NaN, and its texts are empty ("NULL" as
// SQL). Assigning a valid value makes the object valid again.
//
// Mixed arithmetic with plain numbers is written with an explicit decimal (d + decimal(1)): the
// conversions to LONG and double would make d + 1 ambiguous.

#include "platform/base/decimal/Decimal.h"

class CString;

class decimal {
public:
    decimal();
    decimal(LPCWSTR text); // see operator=(LPCWSTR)
    decimal(LONG value);
    decimal(double value);         // 15 significant digits
    decimal(const decimal& other); // the digits setting is not copied

    // Every store rounds to this object's digits; the other object's digits are not copied.
    // A text is read with "," or "." as the decimal point, a leading sign and an exponent allowed;
    // an empty text is 0; any other text that is no number makes the value invalid.
    decimal& operator=(LPCWSTR text);
    decimal& operator=(LONG value);
    decimal& operator=(double value);
    decimal& operator=(const decimal& other);

    // New values with no digits setting, not rounded; the operands are unchanged.
    decimal operator+(const decimal& other) const;
    decimal operator-(const decimal& other) const;
    decimal operator*(const decimal& other) const;
    decimal operator/(const decimal& other) const;
    decimal operator-() const;

    // Stored into this object and rounded to its digits.
    decimal& operator+=(const decimal& other);
    decimal& operator-=(const decimal& other);
    decimal& operator*=(const decimal& other);
    decimal& operator/=(const decimal& other);

    // By value (1.5 equals 1.50). A LONG or double is made a decimal through the double conversion.
    bool operator==(const decimal& other) const;
    bool operator!=(const decimal& other) const;
    bool operator<(const decimal& other) const;
    bool operator>(const decimal& other) const;
    bool operator<=(const decimal& other) const;
    bool operator>=(const decimal& other) const;
    bool operator==(LONG other) const { return *this == decimal(static_cast<double>(other)); }
    bool operator!=(LONG other) const { return *this != decimal(static_cast<double>(other)); }
    bool operator<(LONG other) const { return *this < decimal(static_cast<double>(other)); }
    bool operator>(LONG other) const { return *this > decimal(static_cast<double>(other)); }
    bool operator<=(LONG other) const { return *this <= decimal(static_cast<double>(other)); }
    bool operator>=(LONG other) const { return *this >= decimal(static_cast<double>(other)); }
    bool operator==(double other) const { return *this == decimal(other); }
    bool operator!=(double other) const { return *this != decimal(other); }
    bool operator<(double other) const { return *this < decimal(other); }
    bool operator>(double other) const { return *this > decimal(other); }
    bool operator<=(double other) const { return *this <= decimal(other); }
    bool operator>=(double other) const { return *this >= decimal(other); }

    explicit operator bool() const; // not 0
    operator LONG() const;          // truncated toward zero, saturated to LONG's range
    operator double() const { return ToDouble(); }
    double ToDouble() const;

    decimal& Round(int n); // to n fraction digits now; the digits setting stays
    void SetDigits(int n); // -1: no rounding; n >= 0 rounds at once
    int GetDigits() const { return m_digits; }
    BOOL IsValid() const { return !m_bInvalid; }

    // n = -1: the plain text ("." as the decimal point, no grouping, no trailing fraction zeros);
    // n >= 0: rounded to n fraction digits, always n of them, with the user's decimal separator.
    CString ToString(LONG n) const;
    CString ToSqlString() const; // the plain text as a SQL number literal

private:
    void storeResult(HRESULT hr, const DECIMAL& value); // assignment of a computed value
    void applyDigits();

    DECIMAL m_value;
    int m_digits = -1;
    bool m_bInvalid = false;
};
