/*
 * Converts bytes to Base64 text and back, in narrow and UTF-16 form. Base64EncodeA does the
 * encoding, and Base64Encode widens its result into a CString. The three Base64Decode overloads
 * share the Decode template, which collects 6 bits per character and emits a byte as soon as 8 are
 * there.
 */
#include "pelmarlib/core/Base64.h"

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int DecodeChar(unsigned c) {
    if (c >= 'A' && c <= 'Z')
        return static_cast<int>(c - 'A');
    if (c >= 'a' && c <= 'z')
        return static_cast<int>(c - 'a') + 26;
    if (c >= '0' && c <= '9')
        return static_cast<int>(c - '0') + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

template <class Char> std::vector<BYTE> Decode(const Char* pText, size_t nLength) {
    std::vector<BYTE> result;
    // This is an upper bound for the output, so push_back does not reallocate.
    result.reserve(nLength / 4 * 3 + 3);
    unsigned nBits = 0;
    int nHave = 0;
    for (size_t i = 0; i < nLength && pText[i] != 0; ++i) {
        int v = DecodeChar(static_cast<unsigned>(pText[i]));
        if (v < 0)
            continue;
        nBits = (nBits << 6) | static_cast<unsigned>(v);
        nHave += 6;
        if (nHave >= 8) {
            nHave -= 8;
            result.push_back(static_cast<BYTE>(nBits >> nHave));
            // Keeps just the bits not yet emitted. For "TWE=", T and W hold 12 bits: byte 77 goes
            // out and the value 6 stays; E then completes byte 97. Fewer than 8 bits left at the
            // end are dropped.
            nBits &= (1u << nHave) - 1;
        }
    }
    return result;
}

} // namespace

std::string Base64EncodeA(const BYTE* pData, size_t nLength, DWORD dwFlags) {
    const bool bPad = (dwFlags & BASE64_NOPAD) == 0;
    const bool bBreak = (dwFlags & BASE64_NOCRLF) == 0;
    std::string text;
    text.reserve((nLength + 2) / 3 * 4 + (nLength / 57 + 1) * 2);
    size_t nLine = 0;
    size_t i = 0;
    for (; i + 3 <= nLength; i += 3) {
        unsigned n = (pData[i] << 16) | (pData[i + 1] << 8) | pData[i + 2];
        text += kAlphabet[(n >> 18) & 63];
        text += kAlphabet[(n >> 12) & 63];
        text += kAlphabet[(n >> 6) & 63];
        text += kAlphabet[n & 63];
        nLine += 4;
        // The line grows by 4 characters at a time and 76 is a multiple of 4, so the equality test
        // cannot be stepped over.
        if (bBreak && nLine == 76) {
            text += "\r\n";
            nLine = 0;
        }
    }
    size_t nRest = nLength - i;
    // One byte left gives two characters and two "=", two bytes give three characters and one "=".
    if (nRest > 0) {
        unsigned n = pData[i] << 16;
        if (nRest == 2)
            n |= pData[i + 1] << 8;
        text += kAlphabet[(n >> 18) & 63];
        text += kAlphabet[(n >> 12) & 63];
        if (nRest == 2)
            text += kAlphabet[(n >> 6) & 63];
        else if (bPad)
            text += '=';
        if (bPad)
            text += '=';
    }
    return text;
}

std::vector<BYTE> Base64Decode(const char* pText, size_t nLength) {
    return Decode(pText, nLength);
}

std::vector<BYTE> Base64Decode(const char16_t* pText, size_t nLength) {
    return Decode(pText, nLength);
}

CString Base64Encode(const BYTE* pData, size_t nLength, DWORD dwFlags) {
    std::string text = Base64EncodeA(pData, nLength, dwFlags);
    // Base64 text is pure ASCII, so widening char by char is a correct conversion to UTF-16.
    return CString(std::u16string(text.begin(), text.end()));
}

std::vector<BYTE> Base64Decode(const CString& text) {
    return Decode(text.GetString(), static_cast<size_t>(text.GetLength()));
}
