/*
 * Turns bytes into lower-case hex digests with OpenSSL's one-call digest function. The public
 * functions settle the byte count or convert the text to bytes, then share HexDigest, which writes
 * straight into the caller's buffer and relies on it being large enough.
 */
#include "pelmarlib/core/Digest.h"

#include <openssl/evp.h>

#include <cstring>
#include <string>

namespace {

// The digest state lives on each call's stack, so every thread may hash at once.
void HexDigest(const EVP_MD* pMethod, const void* pData, size_t nBytes, char* pszOut) {
    static const char kHex[] = "0123456789abcdef";
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int nDigest = 0;
    // An empty input gets a valid pointer even if the caller's is null. A failed digest leaves an
    // empty string.
    if (EVP_Digest(nBytes ? pData : "", nBytes, digest, &nDigest, pMethod, nullptr) != 1)
        nDigest = 0;
    for (unsigned int i = 0; i < nDigest; ++i) {
        *pszOut++ = kHex[digest[i] >> 4];
        *pszOut++ = kHex[digest[i] & 0xF];
    }
    *pszOut = 0;
}

size_t ByteCount(const void* pData, int nLength) {
    // Negative lengths other than -1 count as empty, and null never reaches strlen.
    if (pData == nullptr || nLength < -1)
        return 0;
    return nLength == -1 ? std::strlen(static_cast<const char*>(pData)) : static_cast<size_t>(nLength);
}

std::string Utf16LeBytes(const CString& text) {
    std::string bytes;
    bytes.reserve(static_cast<size_t>(text.GetLength()) * 2);
    for (char16_t unit : text.Str()) {
        // The low byte goes first whatever the machine's byte order, so digests agree everywhere.
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

} // namespace

void CalcMD5Hex(const void* pData, int nLength, char* pszOut) {
    HexDigest(EVP_md5(), pData, ByteCount(pData, nLength), pszOut);
}

void CalcSHA256Hex(const void* pData, int nLength, char* pszOut) {
    HexDigest(EVP_sha256(), pData, ByteCount(pData, nLength), pszOut);
}

CString CalcMD5HexOfText(const CString& text) {
    std::string bytes = Utf16LeBytes(text);
    char hex[33];
    HexDigest(EVP_md5(), bytes.data(), bytes.size(), hex);
    return CString(hex);
}

CString CalcSHA256HexOfText(const CString& text) {
    std::string bytes = Utf16LeBytes(text);
    char hex[65];
    HexDigest(EVP_sha256(), bytes.data(), bytes.size(), hex);
    return CString(hex);
}
