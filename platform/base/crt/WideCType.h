#pragma once
// Character classification and case mapping of UTF-16 code units, by Unicode's tables (so Cyrillic
// letters are letters and change case), whatever glibc's locale is. The int forms exist so that an
// int argument picks these rather than glibc's C-locale wint_t functions; wchar_t does not compile.

#include "platform/base/Types.h"

// glibc's wchar_t forms come first, so that std:: names them alone and these overloads stay ours.
#include <cwctype>

char16_t towupper(char16_t c);
char16_t towlower(char16_t c);
int towupper(int c);
int towlower(int c);
wchar_t towupper(wchar_t) = delete;
wchar_t towlower(wchar_t) = delete;

int iswalpha(char16_t c);
int iswdigit(char16_t c); // '0'..'9' only, as C defines it
int iswxdigit(char16_t c);
int iswalnum(char16_t c);
int iswspace(char16_t c);
int iswupper(char16_t c);
int iswlower(char16_t c);
int iswpunct(char16_t c);
int iswcntrl(char16_t c);
int iswprint(char16_t c);
int iswgraph(char16_t c);

int iswalpha(int c);
int iswdigit(int c);
int iswxdigit(int c);
int iswalnum(int c);
int iswspace(int c);
int iswupper(int c);
int iswlower(int c);
int iswpunct(int c);
int iswcntrl(int c);
int iswprint(int c);
int iswgraph(int c);

int iswalpha(wchar_t) = delete;
int iswdigit(wchar_t) = delete;
int iswxdigit(wchar_t) = delete;
int iswalnum(wchar_t) = delete;
int iswspace(wchar_t) = delete;
int iswupper(wchar_t) = delete;
int iswlower(wchar_t) = delete;
int iswpunct(wchar_t) = delete;
int iswcntrl(wchar_t) = delete;
int iswprint(wchar_t) = delete;
int iswgraph(wchar_t) = delete;

namespace platform {
// Unicode simple case mapping of a whole code point (surrogate pairs included).
char32_t ToUpperCodePoint(char32_t c);
char32_t ToLowerCodePoint(char32_t c);
char32_t FoldCaseCodePoint(char32_t c);
} // namespace platform
