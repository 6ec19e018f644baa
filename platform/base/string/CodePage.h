#pragma once
// Code pages: UTF-8, UTF-16LE, Windows-1251 (the ANSI code page by default) and CP866 (the OEM code
// page), with the Win32 conversion functions over them.

#include "platform/base/Types.h"

#include <string>
#include <string_view>

inline constexpr UINT CP_ACP = 0;
inline constexpr UINT CP_OEMCP = 1;
inline constexpr UINT CP_THREAD_ACP = 3;
inline constexpr UINT CP_UTF16LE = 1200;
inline constexpr UINT CP_OEM866 = 866;
inline constexpr UINT CP_WIN1251 = 1251;
inline constexpr UINT CP_UTF8 = 65001;

inline constexpr DWORD MB_PRECOMPOSED = 0x00000001;
inline constexpr DWORD MB_ERR_INVALID_CHARS = 0x00000008;
inline constexpr DWORD WC_ERR_INVALID_CHARS = 0x00000080;
inline constexpr DWORD WC_NO_BEST_FIT_CHARS = 0x00000400;

// Counts are in bytes for the narrow side and in UTF-16 units for the wide side; -1 means
// NUL-terminated (the terminator is converted and counted); an output size of 0 asks for the size
// needed. Failures return 0. Undecodable bytes become U+FFFD (unless MB_ERR_INVALID_CHARS), characters
// a single-byte code page lacks become the default character ('?').
int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                        LPWSTR lpWideCharStr, int cchWideChar);
int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                        LPBOOL lpUsedDefaultChar);

UINT GetACP();
UINT GetOEMCP();
BOOL IsValidCodePage(UINT CodePage);

// The layer's ANSI code page; the OEM code page follows it (866 for 1251). Returns FALSE for a code
// page the layer does not carry.
BOOL SetAnsiCodePage(UINT CodePage);

// The same conversions for the layer's own code. Invalid input is replaced, never refused.
std::u16string DecodeCodePage(UINT CodePage, std::string_view bytes);
std::string EncodeCodePage(UINT CodePage, std::u16string_view text, char defaultChar = '?',
                           bool* usedDefault = nullptr);
std::u16string Utf8ToUtf16(std::string_view utf8);
// The same into the caller's buffer, whose room is reused (a result set converts every row).
void Utf8ToUtf16(std::string_view utf8, std::u16string& out);
// The length of the well-formed UTF-8 sequence at s[i] (no overlong forms, no surrogates, nothing
// past U+10FFFF); 0 when the bytes there form none.
size_t Utf8SequenceAt(std::string_view s, size_t i);
std::string Utf16ToUtf8(std::u16string_view text);
// The same into the caller's buffer, whose room is reused (a connection converts every statement).
void Utf16ToUtf8(std::u16string_view text, std::string& out);
// The same of a text that ends at its NUL, in one pass that finds the end on the way (the
// connection converts every statement so): the bytes go to the start of room, which only grows and
// whose bytes past the count are left undefined. Returns the byte count; nUnits gets the text's
// length in units.
size_t Utf16zToUtf8(const char16_t* psz, std::string& room, size_t& nUnits);
