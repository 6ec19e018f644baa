#pragma once
// The C run-time's wide string functions over char16_t (TCHAR) text. They overload glibc's wchar_t
// forms; the comparisons are ordinal over UTF-16 code units, the case-insensitive ones after Unicode
// case folding.

#include "platform/base/Types.h"

// glibc's wchar_t forms come first, so that std:: names them alone and these overloads stay ours.
#include <cwchar>

#include <concepts>
#include <cstddef>

size_t wcslen(const char16_t* s);
size_t wcsnlen(const char16_t* s, size_t maxCount);
int wcscmp(const char16_t* a, const char16_t* b);
int wcsncmp(const char16_t* a, const char16_t* b, size_t n);
int _wcsicmp(const char16_t* a, const char16_t* b);
int _wcsnicmp(const char16_t* a, const char16_t* b, size_t n);

const char16_t* wcschr(const char16_t* s, char16_t c);
char16_t* wcschr(char16_t* s, char16_t c);
const char16_t* wcsrchr(const char16_t* s, char16_t c);
char16_t* wcsrchr(char16_t* s, char16_t c);
const char16_t* wcsstr(const char16_t* s, const char16_t* sub);
char16_t* wcsstr(char16_t* s, const char16_t* sub);
const char16_t* wcspbrk(const char16_t* s, const char16_t* set);
char16_t* wcspbrk(char16_t* s, const char16_t* set);
size_t wcsspn(const char16_t* s, const char16_t* set);
size_t wcscspn(const char16_t* s, const char16_t* set);

// As C's: the caller provides room. wcsncpy pads with NULs and does not terminate a full copy.
char16_t* wcscpy(char16_t* dest, const char16_t* src);
char16_t* wcsncpy(char16_t* dest, const char16_t* src, size_t n);
char16_t* wcscat(char16_t* dest, const char16_t* src);
char16_t* wcsncat(char16_t* dest, const char16_t* src, size_t n);

// In place, Unicode case mapping; return s.
char16_t* _wcsupr(char16_t* s);
char16_t* _wcslwr(char16_t* s);

// wchar_t is 32-bit here: passing one must not compile (templates, so that char and int still work).
template <typename W>
requires std::same_as<W, wchar_t>
const char16_t* wcschr(const char16_t*, W) = delete;
template <typename W>
requires std::same_as<W, wchar_t>
const char16_t* wcsrchr(const char16_t*, W) = delete;
