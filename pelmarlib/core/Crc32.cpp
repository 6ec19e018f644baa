#include "pelmarlib/core/Crc32.h"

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
    UINT crc = nSeed;
    const BYTE* p = static_cast<const BYTE*>(pData);
    for (DWORD i = 0; p != nullptr && i < nLength; ++i)
        crc = Step(crc, p[i]);
    return ~crc;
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
