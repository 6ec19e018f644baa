#pragma once
// The library's one checksum: the reflected CRC-32 of polynomial 0xEDB88320 (zlib's, IEEE 802.3).
// The register starts at the caller's seed as given and the result is inverted, so seed 0xFFFFFFFF
// gives the standard CRC-32, and feeding a result back in as the next seed chains writes the way
// the compressed streams' trailer needs.

#include "platform/base/Types.h"

UINT CalcCrc(const void* pData, DWORD nLength, UINT nSeed);
// The UTF-16 code units as little-endian bytes, two per character, without the terminator.
UINT CalcCrc(LPCWSTR pszText, UINT nSeed);
// The bytes of the 8-bit text without the terminator.
UINT CalcCrc(LPCSTR pszText, UINT nSeed);
