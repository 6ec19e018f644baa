/*
 * Converts numbers to and from text independently of the locale's decimal separator, rounds them,
 * and fetches system error texts. Writing replaces the separator after formatting; reading puts
 * the run-time's own separator into a copy before parsing. DoubleToString reads its own result
 * back through ExtStrToD to recognise zero.
 */
#include "pelmarlib/core/NumberFormat.h"

#include "platform/base/crt/Locale.h"
#include "platform/base/crt/WideNumber.h"
#include "platform/base/string/Format.h"
#include "platform/base/sys/LastError.h"

#include <cfloat>
#include <cmath>
#include <string>

CString LongToString(LONG value, LPCTSTR pszFormat, int bZeroAsEmpty) {
    CString text = Format(pszFormat ? pszFormat : u"%d", value);
    // The formatted text is compared, not the value: with "%02d" a zero gives "00" and stays.
    if (bZeroAsEmpty && text == u"0")
        text.Empty();
    return text;
}

CString DoubleToString(double value, LPCTSTR pszFormat, DWORD flags, LPCTSTR pszZero) {
    // The run-time's formatting writes the locale's separator; what is stored always has ".".
    std::u16string text;
    platform::FormatAppend(text, pszFormat ? pszFormat : u"%f", platform::MakeFormatArgs(value),
                           platform::GetCrtDecimalPoint());
    for (char16_t& c : text)
        if (c == u',')
            c = u'.';
    // The formatted text decides: 0.004 with "%.2f" gives "0.00" and counts as zero.
    if ((flags & DTS_ZERO_TEXT) && ExtStrToD(text.c_str()) == 0.0)
        return CString(pszZero ? pszZero : u"");
    // Without a point nothing is trimmed, so "100" keeps its zeros; "100.00" loses them up to the
    // point, then the point.
    if ((flags & DTS_TRIM_ZEROS) && text.find(u'.') != std::u16string::npos) {
        while (!text.empty() && text.back() == u'0')
            text.pop_back();
        if (!text.empty() && text.back() == u'.')
            text.pop_back();
    }
    return CString(text.c_str());
}

double pelmar_detail::ReadEitherSeparator(LPCTSTR pszText, size_t& nUsed) {
    nUsed = 0;
    if (!pszText)
        return 0.0;
    // Both separators become the one the run-time's reader expects; the copy keeps every offset.
    std::u16string copy(pszText);
    const char16_t point = platform::GetCrtDecimalPoint();
    for (char16_t& c : copy)
        if (c == u',' || c == u'.')
            c = point;
    char16_t* end = nullptr;
    const double value = wcstod(copy.c_str(), &end);
    nUsed = end ? static_cast<size_t>(end - copy.c_str()) : 0;
    return value;
}

double ExtStrToD(LPCTSTR pszText, TCHAR** ppEnd) {
    // Set first, so both failure cases below leave it at the start.
    if (ppEnd)
        *ppEnd = const_cast<TCHAR*>(pszText);
    size_t used = 0;
    // A null text gives used == 0, which is tested before pszText is indexed. For "1,234.5" the
    // reader takes five characters and stops at ".", so the result is 0.
    const double value = pelmar_detail::ReadEitherSeparator(pszText, used);
    // A second separator right after the number ("1,234.5", "1.2.3") means the text has a form
    // this reader does not know; taking its first part would silently misread it.
    if (used == 0 || pszText[used] == u',' || pszText[used] == u'.')
        return 0.0;
    if (ppEnd)
        *ppEnd = const_cast<TCHAR*>(pszText) + used;
    return value;
}

double Round(double value, int decimals) {
    if (!std::isfinite(value))
        return value;
    double scale = 1.0;
    // At most one of the two loops runs, and scale stays a whole power of ten; negative counts
    // divide by it, as 0.1 has no exact binary form. Round(1250, -2) goes 12.5, 13, 1300.
    for (int i = 0; i < decimals; ++i)
        scale *= 10.0;
    for (int i = 0; i > decimals; --i)
        scale *= 10.0;
    double scaled = decimals >= 0 ? value * scale : value / scale;
    // Beyond 2^52 every double is whole already (and a huge scale may have overflowed).
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 4503599627370496.0)
        return value;
    // 1.005 * 100 is held as 100.49999999999999; the nudge adds about 3.6e-13, which lifts it past
    // 100.5. The sign follows the value.
    scaled += scaled * (16 * DBL_EPSILON);
    const double rounded = std::round(scaled);
    return decimals >= 0 ? rounded / scale : rounded * scale;
}

CString SysErrorToString(DWORD code) {
    LPTSTR pszBuffer = nullptr;
    // IGNORE_INSERTS is needed because no arguments are passed for placeholders in the text. The
    // system allocates the buffer, which is copied and then released with LocalFree.
    const DWORD nLength = FormatMessage(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, reinterpret_cast<LPTSTR>(&pszBuffer), 0, nullptr);
    CString text;
    if (nLength != 0 && pszBuffer != nullptr)
        text = CString(pszBuffer, static_cast<int>(nLength));
    if (pszBuffer != nullptr)
        LocalFree(pszBuffer);
    return text;
}

CString GetLastErrorString() {
    // Read before anything else, since later calls may change the thread's last error.
    const DWORD code = GetLastError();
    CString text = SysErrorToString(code);
    text.Trim(u" \n\r\t");
    // The code prints as signed, so values from 0x80000000 up appear negative.
    return Format(u"(%d) %s", static_cast<LONG>(code), text.GetString());
}
