#pragma once
// The OLE Automation decimal: a 96-bit unsigned coefficient, a scale of 0 to 28 (the power of ten it is
// divided by) and a sign. The struct keeps Windows' 16-byte layout, since values are stored as bytes.
//
// Rounding: every result that needs more digits than the type holds, VarDecRound and VarI4FromDec
// round half to even (banker's rounding), as the OLE Automation functions do (VBA's Round over a
// Decimal gives 2 for 2.5). Arithmetic keeps the exact result when it fits 96 bits at a scale of at
// most 28, otherwise the value rounded at the largest scale that fits; it overflows only when the
// integer part does not fit.

#include "platform/base/Types.h"

class CString;

struct DECIMAL {
    USHORT wReserved; // left untouched by every function (a VARIANT keeps its type here)
    BYTE scale;
    BYTE sign; // DECIMAL_NEG or 0
    ULONG Hi32;
    ULONGLONG Lo64;
};
typedef DECIMAL* LPDECIMAL;

static_assert(sizeof(DECIMAL) == 16 && alignof(DECIMAL) == 8);

#define DECIMAL_NEG ((BYTE)0x80)
#define DECIMAL_SETZERO(dec)                                                                                 \
    do {                                                                                                     \
        (dec).Lo64 = 0;                                                                                      \
        (dec).Hi32 = 0;                                                                                      \
        (dec).scale = 0;                                                                                     \
        (dec).sign = 0;                                                                                      \
    } while (0)

#ifndef VARCMP_LT
#define VARCMP_LT 0
#define VARCMP_EQ 1
#define VARCMP_GT 2
#define VARCMP_NULL 3
#endif

// Arithmetic. The result may be one of the operands. Operands with a scale above 28 or a sign byte
// other than 0 and 0x80 give E_INVALIDARG.
HRESULT VarDecAdd(const DECIMAL* pdecLeft, const DECIMAL* pdecRight, DECIMAL* pdecResult);
HRESULT VarDecSub(const DECIMAL* pdecLeft, const DECIMAL* pdecRight, DECIMAL* pdecResult);
HRESULT VarDecMul(const DECIMAL* pdecLeft, const DECIMAL* pdecRight, DECIMAL* pdecResult);
HRESULT VarDecDiv(const DECIMAL* pdecLeft, const DECIMAL* pdecRight, DECIMAL* pdecResult);

// To cDecimals fraction digits (E_INVALIDARG below 0); a value with fewer is copied unchanged.
HRESULT VarDecRound(const DECIMAL* pdecIn, int cDecimals, DECIMAL* pdecResult);
HRESULT VarDecFix(const DECIMAL* pdecIn, DECIMAL* pdecResult); // toward zero
HRESULT VarDecInt(const DECIMAL* pdecIn, DECIMAL* pdecResult); // toward minus infinity
HRESULT VarDecNeg(const DECIMAL* pdecIn, DECIMAL* pdecResult);
HRESULT VarDecAbs(const DECIMAL* pdecIn, DECIMAL* pdecResult);

// VARCMP_LT, VARCMP_EQ or VARCMP_GT by value (1.5 equals 1.50; 0 equals -0); E_INVALIDARG for an
// invalid operand.
HRESULT VarDecCmp(const DECIMAL* pdecLeft, const DECIMAL* pdecRight);

// From double: the value rounded to 15 significant digits (and to at most 28 fraction digits), with no
// trailing fraction zeros; infinities, NaN and values of 2^96 and above overflow.
HRESULT VarDecFromR8(DOUBLE dblIn, DECIMAL* pdecOut);
// To double: the double nearest to the value.
HRESULT VarR8FromDec(const DECIMAL* pdecIn, DOUBLE* pdblOut);

HRESULT VarDecFromI4(LONG lIn, DECIMAL* pdecOut);
HRESULT VarDecFromI8(LONGLONG i64In, DECIMAL* pdecOut);
// Rounded half to even to a whole number; DISP_E_OVERFLOW outside LONG's range.
HRESULT VarI4FromDec(const DECIMAL* pdecIn, LONG* plOut);

// Text in the number form of lcid (its decimal point and digit-grouping character; LOCALE_USER_DEFAULT
// and LOCALE_SYSTEM_DEFAULT read the emulated C run-time locale): optional blanks, an optional leading
// "+" or "-", digits with grouping characters after the first digit, an optional decimal point and
// fraction, an optional exponent ("e" or "E", a sign, digits), optional blanks. Anything else, or no
// digit at all, is DISP_E_TYPEMISMATCH; an integer part beyond 96 bits is DISP_E_OVERFLOW; digits
// beyond what the type holds are rounded half to even. Trailing fraction zeros are not kept.
// dwFlags (LOCALE_NOUSEROVERRIDE and the like) are accepted and ignored.
HRESULT VarDecFromStr(LPCWSTR strIn, LCID lcid, ULONG dwFlags, DECIMAL* pdecOut);

// The plain text: "-" for a negative non-zero value, the whole digits (at least "0"), and when the
// fraction is not zero the locale's decimal point and the fraction without trailing zeros. No digit
// grouping. The layer's strings are CString, so the text comes back in one (in place of a BSTR).
HRESULT VarBstrFromDec(const DECIMAL* pdecIn, LCID lcid, ULONG dwFlags, CString* pbstrOut);
