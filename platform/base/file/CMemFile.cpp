/*
 * Keeps a file's contents in one memory block and offers them through the CFile interface, without
 * any descriptor. Three numbers describe the state: the buffer size is the capacity, the file size
 * is how much of it is content, and the position may lie beyond both. Write and SetLength call
 * GrowFile when the capacity is too small, then zero any gap before moving the file size.
 * m_bAutoDelete records whether the block belongs to the file, which decides how it is grown and
 * whether it is freed.
 */
#include "platform/base/file/CMemFile.h"

#include <cstdlib>
#include <cstring>

#include "platform/base/except/Exception.h"

IMPLEMENT_DYNAMIC(CMemFile, CFile)

CMemFile::CMemFile(UINT nGrowBytes) : m_nGrowBytes(nGrowBytes) {}

CMemFile::CMemFile(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes) : m_nGrowBytes(0) {
    Attach(lpBuffer, nBufferSize, nGrowBytes);
}

CMemFile::~CMemFile() {
    FreeBuffer();
}

void CMemFile::FreeBuffer() {
    // Resets only the pointer and the ownership; sizes and position still describe the old block,
    // so the caller must set them next, as Attach and Close do.
    if (m_lpBuffer != nullptr && m_bAutoDelete)
        std::free(m_lpBuffer);
    m_lpBuffer = nullptr;
    m_bAutoDelete = TRUE;
}

void CMemFile::Attach(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes) {
    FreeBuffer();
    if (lpBuffer == nullptr)
        nBufferSize = 0;
    m_lpBuffer = lpBuffer;
    m_bAutoDelete = lpBuffer == nullptr;
    m_nGrowBytes = nGrowBytes;
    m_nBufferSize = nBufferSize;
    // A 100-byte buffer with a grow size of 0 is a file of 100 bytes; with a grow size of 16 it is
    // an empty file that can take 100 bytes before it moves.
    m_nFileSize = nGrowBytes == 0 ? nBufferSize : 0;
    m_nPosition = 0;
}

BYTE* CMemFile::Detach() {
    // The length is zeroed too, so a caller who needs it must ask before detaching. The grow size
    // stays, and a later write starts a new block.
    BYTE* lpBuffer = m_lpBuffer;
    m_lpBuffer = nullptr;
    m_bAutoDelete = TRUE;
    m_nFileSize = 0;
    m_nBufferSize = 0;
    m_nPosition = 0;
    return lpBuffer;
}

void CMemFile::GrowFile(SIZE_T dwNewLen) {
    if (dwNewLen <= m_nBufferSize)
        return;
    // Also the state after Close, so a closed file takes no new bytes until Attach gives it a
    // buffer or a grow size.
    if (m_nGrowBytes == 0)
        AfxThrowMemoryException();
    // Whole steps of the grow size, as the file has always grown.
    const SIZE_T steps = (dwNewLen - m_nBufferSize + m_nGrowBytes - 1) / m_nGrowBytes;
    if (steps > (SIZE_MAX - m_nBufferSize) / m_nGrowBytes)
        AfxThrowMemoryException();
    const SIZE_T newSize = m_nBufferSize + steps * m_nGrowBytes;
    BYTE* lpNew;
    if (m_lpBuffer != nullptr && m_bAutoDelete) {
        lpNew = static_cast<BYTE*>(std::realloc(m_lpBuffer, newSize));
    } else {
        lpNew = static_cast<BYTE*>(std::malloc(newSize));
        if (lpNew != nullptr && m_lpBuffer != nullptr)
            std::memcpy(lpNew, m_lpBuffer, m_nFileSize);
    }
    // The members are still unchanged here, and a failed realloc leaves the old block valid, so
    // the contents survive the exception.
    if (lpNew == nullptr)
        AfxThrowMemoryException();
    m_lpBuffer = lpNew;
    m_bAutoDelete = TRUE;
    m_nBufferSize = newSize;
}

UINT CMemFile::Read(void* lpBuf, UINT nCount) {
    // The position can be past the end after a Seek, so this test also keeps the subtraction below
    // from wrapping.
    if (nCount == 0 || m_nPosition >= m_nFileSize)
        return 0;
    if (lpBuf == nullptr)
        AfxThrowInvalidArgException();
    const SIZE_T left = m_nFileSize - m_nPosition;
    const UINT nRead = left < nCount ? UINT(left) : nCount;
    std::memcpy(lpBuf, m_lpBuffer + m_nPosition, nRead);
    m_nPosition += nRead;
    return nRead;
}

void CMemFile::Write(const void* lpBuf, UINT nCount) {
    if (nCount == 0)
        return;
    if (lpBuf == nullptr)
        AfxThrowInvalidArgException();
    if (m_nPosition > SIZE_MAX - nCount)
        AfxThrowMemoryException();
    // With 10 bytes of content, a position of 15 and 5 bytes to write, end is 20: bytes 10 to 14
    // are zeroed, 15 to 19 written, and the size becomes 20.
    const SIZE_T end = m_nPosition + nCount;
    if (end > m_nBufferSize)
        GrowFile(end);
    // Bytes between the old end and a position sought past it read as zeros.
    if (m_nPosition > m_nFileSize)
        std::memset(m_lpBuffer + m_nFileSize, 0, m_nPosition - m_nFileSize);
    std::memmove(m_lpBuffer + m_nPosition, lpBuf, nCount);
    m_nPosition = end;
    if (m_nPosition > m_nFileSize)
        m_nFileSize = m_nPosition;
}

ULONGLONG CMemFile::Seek(LONGLONG lOff, UINT nFrom) {
    LONGLONG base;
    switch (nFrom) {
    case begin:
        base = 0;
        break;
    case current:
        base = LONGLONG(m_nPosition);
        break;
    case end:
        base = LONGLONG(m_nFileSize);
        break;
    default:
        AfxThrowInvalidArgException();
    }
    // The upper limit is tested by subtraction because the sum itself could overflow. A refused
    // seek leaves the position as it was.
    if ((lOff < 0 && base + lOff < 0) || (lOff > 0 && base > INT64_MAX - lOff))
        AfxThrowFileException(CFileException::badSeek, -1, m_strFileName);
    m_nPosition = SIZE_T(base + lOff);
    return m_nPosition;
}

void CMemFile::SetLength(ULONGLONG dwNewLen) {
    if (dwNewLen > SIZE_MAX)
        AfxThrowMemoryException();
    if (dwNewLen > m_nBufferSize)
        GrowFile(SIZE_T(dwNewLen));
    // The spare part of the buffer may hold bytes from a longer earlier content, so it is cleared.
    // This needs the old size, which is why m_nFileSize is assigned last.
    if (dwNewLen > m_nFileSize)
        std::memset(m_lpBuffer + m_nFileSize, 0, SIZE_T(dwNewLen) - m_nFileSize);
    if (dwNewLen < m_nPosition)
        m_nPosition = SIZE_T(dwNewLen);
    m_nFileSize = SIZE_T(dwNewLen);
}

void CMemFile::Close() {
    FreeBuffer();
    m_nGrowBytes = 0;
    m_nPosition = 0;
    m_nBufferSize = 0;
    m_nFileSize = 0;
}
