#pragma once
// The C run-time's wide number readers over char16_t text, with MSVC's widths: long is 32-bit, so
// _wtol and wcstol clamp to LONG's range (and set errno to ERANGE). wcstod reads the decimal point of
// the emulated C run-time locale (platform/base/crt/Locale.h), not glibc's.

#include "platform/base/Types.h"

// glibc's wchar_t forms come first, so that std:: names them alone and these overloads stay ours.
#include <cwchar>

LONG _wtol(const char16_t* s);
int _wtoi(const char16_t* s);
LONGLONG _wtoi64(const char16_t* s);
double _wtof(const char16_t* s);

LONG wcstol(const char16_t* s, char16_t** end, int base);
ULONG wcstoul(const char16_t* s, char16_t** end, int base);
LONGLONG _wcstoi64(const char16_t* s, char16_t** end, int base);
ULONGLONG _wcstoui64(const char16_t* s, char16_t** end, int base);
double wcstod(const char16_t* s, char16_t** end);
