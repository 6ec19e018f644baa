#include "pelmarlib/core/Crc32.h"

#include <zlib.h>

#include <array>

namespace {

constexpr std::array<UINT, 256> MakeTable() {
    std::array<UINT, 256> table{};
    for (UINT n = 0; n < 256; ++n) {
        UINT c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr std::array<UINT, 256> kTable = MakeTable();

inline UINT Step(UINT crc, BYTE b) {
    return (crc >> 8) ^ kTable[(crc ^ b) & 0xFF];
}

} // namespace

UINT CalcCrc(const void* pData, DWORD nLength, UINT nSeed) {
    if (pData == nullptr)
        return ~nSeed;
    // zlib's many-bytes-a-step form of the same sum: it inverts the seed on the way in, so the
    // register starts at nSeed. Compressed streams sum every byte they write.
    return UINT(crc32_z(~nSeed & 0xFFFFFFFFu, static_cast<const Bytef*>(pData), z_size_t(nLength)));
}

UINT CalcCrc(LPCWSTR pszText, UINT nSeed) {
    UINT crc = nSeed;
    for (const WCHAR* p = pszText; p != nullptr && *p; ++p) {
        crc = Step(crc, static_cast<BYTE>(*p & 0xFF));
        crc = Step(crc, static_cast<BYTE>(*p >> 8));
    }
    return ~crc;
}

UINT CalcCrc(LPCSTR pszText, UINT nSeed) {
    UINT crc = nSeed;
    for (const CHAR* p = pszText; p != nullptr && *p; ++p)
        crc = Step(crc, static_cast<BYTE>(*p));
    return ~crc;
}
