#pragma once
// Lower-case hex digests of byte strings: short, fixed-length, reproducible names and keys.

#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

// nLength is the byte count, -1 for the bytes before the first zero byte. The output gets 32 (MD5)
// or 64 (SHA-256) hex digits and a terminating zero: 33 or 65 bytes.
void CalcMD5Hex(const void* pData, int nLength, char* pszOut);
void CalcSHA256Hex(const void* pData, int nLength, char* pszOut);

// The digests of a wide text's UTF-16LE bytes without the terminator, as the callers key texts.
CString CalcMD5HexOfText(const CString& text);
CString CalcSHA256HexOfText(const CString& text);
