#pragma once
// Date and time texts: the C run-time's wcsftime over char16_t text (names and %c/%x/%X from the
// emulated LC_TIME locale, never glibc's), the pictures of the regional settings ("dd.MM.yyyy",
// "H:mm:ss tt"), and the OLE date-to-text conversion built on them.

#include "platform/base/Types.h"
#include "platform/base/datetime/OleDate.h"
#include "platform/base/string/CString.h"

#include <ctime>
#include <cwchar>

// MSVC's wcsftime: the codes %a %A %b %B %c %d %H %I %j %m %M %p %S %U %w %W %x %X %y %Y %z %Z %%,
// and the "#" flag (%#d: no leading zero; %#c, %#x: the long date). Returns the number of characters
// written, or 0 (and an empty buffer) when the text does not fit, a code is unknown or a field of
// the time structure is out of range.
size_t wcsftime(char16_t* buffer, size_t maxSize, const char16_t* format, const struct tm* time);
#define _tcsftime wcsftime

// Option bits of the OLE date conversions (to text and from text).
constexpr DWORD VAR_TIMEVALUEONLY = 0x00000001;
constexpr DWORD VAR_DATEVALUEONLY = 0x00000002;

namespace platform {

struct DateLocale;

// A picture of the regional settings: d dd ddd dddd, M MM MMM MMMM (the genitive month name when
// the picture also has a day number), y yy yyyy, h hh H HH, m mm, s ss, t tt, 'quoted text'.
CString FormatDatePicture(const DateLocale& locale, const char16_t* picture, const OleDateParts& parts);

// The date as the locale writes it: the short date and the time, the date alone when the time is
// midnight, the time alone on 30 December 1899; VAR_DATEVALUEONLY and VAR_TIMEVALUEONLY choose one.
// False when the locale is unknown or the date has no calendar form.
bool FormatOleDate(DATE date, DWORD flags, LCID lcid, CString& out);

} // namespace platform
