/*
 * Builds text in one malloc buffer tracked by a length and a capacity, where the capacity also
 * counts the terminating null. The append methods end in AppendRaw, which checks the size, asks
 * Grow for room and copies the piece behind the current end. Failure travels back as a null
 * result.
 */
#include "pelmarlib/core/CAccStringT.h"

#include "platform/base/crt/WideString.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {
// Three characters of slack stay beyond every append.
const int kSlack = 3;

// Null counts as empty; -1 marks a length beyond int, which AppendRaw then refuses.
int TextLength(LPCTSTR psz) {
    if (!psz)
        return 0;
    size_t n = wcslen(psz);
    return n > static_cast<size_t>(INT_MAX) ? -1 : static_cast<int>(n);
}
} // namespace

CAccStringT::CAccStringT() {
    m_pBuffer = static_cast<TCHAR*>(std::malloc(sizeof(TCHAR) * INITIAL_SIZE));
    if (m_pBuffer) {
        m_pBuffer[0] = 0;
        m_nCapacity = INITIAL_SIZE;
    }
}

CAccStringT::~CAccStringT() {
    std::free(m_pBuffer);
}

int CAccStringT::Grow(int nNeed) {
    if (nNeed < 0)
        return 0;
    long long step = m_nGrowStep;
    // Lands strictly above the need: with step 128, a need of 127 gives 128 and a need of 128
    // gives 256. The arithmetic is 64-bit so that it cannot overflow before the clamp.
    long long newCapacity = (nNeed / step + 1) * step;
    if (newCapacity > INT_MAX)
        newCapacity = INT_MAX;
    if (newCapacity <= nNeed)
        return 0;
    void* p = std::realloc(m_pBuffer, sizeof(TCHAR) * static_cast<size_t>(newCapacity));
    if (!p)
        return 0;
    // Without an earlier buffer realloc acts as malloc, so the new memory still needs its
    // terminator.
    bool fresh = m_pBuffer == nullptr;
    m_pBuffer = static_cast<TCHAR*>(p);
    if (fresh) {
        m_pBuffer[0] = 0;
        m_nLength = 0;
    }
    m_nCapacity = static_cast<int>(newCapacity);
    if (m_nGrowStep <= INT_MAX / 2)
        m_nGrowStep *= 2;
    return 1;
}

LPCTSTR CAccStringT::AppendRaw(LPCTSTR pszText, int nLength) {
    // Subtracting on this side keeps the check itself from overflowing int.
    if (nLength < 0 || nLength > INT_MAX - kSlack - m_nLength)
        return nullptr;
    int need = m_nLength + nLength + kSlack;
    if (m_nCapacity < need) {
        // A piece of our own text would move with the buffer.
        auto at = reinterpret_cast<uintptr_t>(pszText);
        auto begin = reinterpret_cast<uintptr_t>(m_pBuffer);
        bool own = m_pBuffer && at >= begin && at < begin + sizeof(TCHAR) * static_cast<size_t>(m_nCapacity);
        // Kept as an offset, since realloc may move the text and leave the pointer dangling.
        size_t offset = own ? (at - begin) / sizeof(TCHAR) : 0;
        if (!Grow(need))
            return nullptr;
        if (own)
            pszText = m_pBuffer + offset;
    }
    if (nLength > 0)
        std::memmove(m_pBuffer + m_nLength, pszText, sizeof(TCHAR) * static_cast<size_t>(nLength));
    m_nLength += nLength;
    m_pBuffer[m_nLength] = 0;
    return m_pBuffer;
}

LPCTSTR CAccStringT::Append(LPCTSTR pszText, LPCTSTR pszSeparator) {
    int n = TextLength(pszText);
    if (pszSeparator && n != 0 && m_nLength != 0 && !AppendRaw(pszSeparator, TextLength(pszSeparator)))
        return nullptr;
    return AppendRaw(pszText, n);
}

LPCTSTR CAccStringT::AppendField(LPCTSTR pszText, LPCTSTR pszSeparator) {
    // A null or empty text still gets its separator: after "a", an empty field with ";" gives
    // "a;", where Append would leave "a".
    if (pszSeparator && m_nLength != 0 && !AppendRaw(pszSeparator, TextLength(pszSeparator)))
        return nullptr;
    return AppendRaw(pszText, TextLength(pszText));
}

LPCTSTR CAccStringT::AppendChar(TCHAR ch) {
    return AppendRaw(&ch, 1);
}

void CAccStringT::Empty() {
    // The fresh buffer comes first, so a failed allocation still leaves a valid empty text.
    TCHAR* p = static_cast<TCHAR*>(std::malloc(sizeof(TCHAR) * static_cast<size_t>(m_nGrowStep)));
    if (p) {
        std::free(m_pBuffer);
        m_pBuffer = p;
        m_nCapacity = m_nGrowStep;
    }
    m_nLength = 0;
    if (m_pBuffer)
        m_pBuffer[0] = 0;
}

void CAccStringT::Reset() {
    m_nLength = 0;
    if (m_pBuffer)
        m_pBuffer[0] = 0;
}
