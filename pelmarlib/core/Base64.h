#pragma once

#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

#include <string>
#include <vector>

// Standard Base64 (A-Z, a-z, 0-9, "+", "/"). By default the last group is padded with "=" and every
// full line of 76 characters ends with CR LF, so 57 bytes end with CR LF and 58 bytes end with a
// 4-character group after it. The flags drop the padding or the line breaks.
enum : DWORD {
    BASE64_NOPAD = 0x1,
    BASE64_NOCRLF = 0x2,
};

std::string Base64EncodeA(const BYTE* pData, size_t nLength, DWORD dwFlags = 0);
CString Base64Encode(const BYTE* pData, size_t nLength, DWORD dwFlags = 0);

// Decoding skips every character outside the alphabet (line breaks, "=", spaces) and stops at a NUL.
std::vector<BYTE> Base64Decode(const char* pText, size_t nLength);
std::vector<BYTE> Base64Decode(const char16_t* pText, size_t nLength);
std::vector<BYTE> Base64Decode(const CString& text);
