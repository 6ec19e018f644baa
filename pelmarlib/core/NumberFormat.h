#pragma once
// Numbers as the settings, XML and records store them: written with "." whatever the user's locale,
// read accepting "," or "." as the decimal separator. Also the printf-style helper and the system
// error texts that go with the messages.

#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

// The framework's printf-style formatting into a new text.
template <typename... Args> CString Format(LPCTSTR pszFormat, const Args&... args) {
    CString text;
    text.Format(pszFormat, args...);
    return text;
}

// The value formatted; with bZeroAsEmpty a result of exactly "0" is the empty text.
CString LongToString(LONG value, LPCTSTR pszFormat = u"%d", int bZeroAsEmpty = 0);
CString LongToString(long value, LPCTSTR pszFormat = u"%d", int bZeroAsEmpty = 0) = delete;

// DoubleToString flags.
constexpr DWORD DTS_TRIM_ZEROS = 1; // "2.500000" -> "2.5", "3.000" -> "3"
constexpr DWORD DTS_ZERO_TEXT = 2;  // a value that formats as zero gives the zero text

// The value formatted with the C run-time's rules and "." as the decimal separator.
CString DoubleToString(double value, LPCTSTR pszFormat = u"%f", DWORD flags = 0, LPCTSTR pszZero = u"");

// Reads a number whose decimal separator is "," or "." (exactly one of them: "1,234.5" is not a
// number). A text without a number gives 0 with *ppEnd at its start; otherwise *ppEnd is the
// position in pszText where the number ends.
double ExtStrToD(LPCTSTR pszText, TCHAR** ppEnd = nullptr);

namespace pelmar_detail {
// The run-time's wcstod over a copy in which "," and "." both stand for the locale's separator;
// nUsed is the number of characters it took (0: no number).
double ReadEitherSeparator(LPCTSTR pszText, size_t& nUsed);
} // namespace pelmar_detail

// Rounds to the given number of decimals (a negative count rounds to tens, hundreds, ...), halves
// away from zero: 2.5 -> 3, -2.5 -> -3. The scaled value is first nudged away from zero by 16 machine
// epsilons of its size (a few units in the last place), so a half that the binary form holds just
// below its decimal text still goes up (1.005 -> 1.01, 2.675 -> 2.68); exact amounts use `decimal`.
double Round(double value, int decimals);

// The system's text for the error code in the user's language, as the system gives it (with its
// line break); empty when it has none.
CString SysErrorToString(DWORD code);
// "(code) text" for the calling thread's last error, trimmed of blanks and line breaks.
CString GetLastErrorString();
