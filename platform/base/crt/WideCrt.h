/*
 * Gathers the wide run-time headers and maps the generic-text names onto their functions. The
 * macros take no parameters, so they replace the bare name and also work where a function's
 * address is taken.
 */
#pragma once
// The C run-time's wide functions over TCHAR (char16_t) text and their _t names, as tchar.h gives
// them in a Unicode build.

#include "platform/base/crt/Locale.h"
#include "platform/base/crt/WideCType.h"
#include "platform/base/crt/WideNumber.h"
#include "platform/base/crt/WidePath.h"
#include "platform/base/crt/WideString.h"

#define _tcslen wcslen
#define _tcsnlen wcsnlen
#define _tcscmp wcscmp
#define _tcsncmp wcsncmp
#define _tcsicmp _wcsicmp
#define _tcsnicmp _wcsnicmp
#define _tcschr wcschr
#define _tcsrchr wcsrchr
#define _tcsstr wcsstr
#define _tcspbrk wcspbrk
#define _tcsspn wcsspn
#define _tcscspn wcscspn
#define _tcscpy wcscpy
#define _tcsncpy wcsncpy
#define _tcscat wcscat
#define _tcsncat wcsncat
#define _tcsupr _wcsupr
#define _tcslwr _wcslwr

// Overload resolution happens after the replacement, so the argument's type still picks the
// char16_t or int form, and a wchar_t argument is refused.
#define _totupper towupper
#define _totlower towlower
#define _istalpha iswalpha
#define _istdigit iswdigit
#define _istxdigit iswxdigit
#define _istalnum iswalnum
#define _istspace iswspace
#define _istupper iswupper
#define _istlower iswlower
#define _istpunct iswpunct
#define _istcntrl iswcntrl
#define _istprint iswprint
#define _istgraph iswgraph

// The _tto and _tsto spellings lead to the same functions.
#define _ttol _wtol
#define _ttoi _wtoi
#define _ttoi64 _wtoi64
#define _tstol _wtol
#define _tstoi _wtoi
#define _tstoi64 _wtoi64
#define _ttof _wtof
#define _tstof _wtof
#define _tcstol wcstol
#define _tcstoul wcstoul
#define _tcstoi64 _wcstoi64
#define _tcstoui64 _wcstoui64
#define _tcstod wcstod
