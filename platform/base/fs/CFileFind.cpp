/*
 * Walks the entries that match a pattern while staying one entry ahead of the caller. FindFile
 * fetches the first entry into m_next; each FindNextFile moves it to m_found and fetches the one
 * after, which is how it can tell that the current entry is the last. The getters read only
 * m_found, so FindNextFile has to be called once before they give anything.
 */
#include "platform/base/fs/CFileFind.h"

#include "platform/base/fs/FileApi.h"
#include "platform/base/sys/LastError.h"

IMPLEMENT_DYNAMIC(CFileFind, CObject)

CFileFind::CFileFind() = default;

CFileFind::~CFileFind() {
    Close();
}

void CFileFind::Close() {
    if (m_hContext != nullptr && m_hContext != INVALID_HANDLE_VALUE) {
        ::FindClose(m_hContext);
    }
    m_hContext = nullptr;
    m_hasFound = false;
    m_hasNext = false;
    m_strRoot.Empty();
}

BOOL CFileFind::FindFile(LPCTSTR pstrName, DWORD dwUnused) {
    (void)dwUnused;
    // Ends an earlier search first, so one object can be used for several searches in turn.
    Close();
    if (pstrName == nullptr) {
        pstrName = u"*.*";
    }
    HANDLE h = ::FindFirstFile(pstrName, &m_next);
    if (h == INVALID_HANDLE_VALUE) {
        return FALSE;
    }
    m_hContext = h;
    // m_hasFound stays false: the entry is waiting, but the caller has not stepped to it yet.
    m_hasNext = true;
    TCHAR full[MAX_PATH * 4];
    LPTSTR filePart = nullptr;
    const DWORD n = ::GetFullPathName(pstrName, _countof(full), full, &filePart);
    if (n > 0 && n < _countof(full)) {
        CString root(full);
        // For Z:\docs\*.txt the last backslash is at 7 and the root is Z:\docs; for Z:\*.* it is
        // at 2 and the root is Z:\.
        const int slash = root.ReverseFind(u'\\');
        // The root keeps its backslash ("Z:\"); other folders lose it.
        m_strRoot = slash <= 2 ? root.Left(slash + 1) : root.Left(slash);
    }
    return TRUE;
}

BOOL CFileFind::FindNextFile() {
    if (m_hContext == nullptr || !m_hasNext) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    // With entries a and b, the first call makes a current and returns TRUE, the second makes b
    // current and returns FALSE, and a third fails with ERROR_NO_MORE_FILES while b stays
    // readable.
    m_found = m_next;
    m_hasFound = true;
    m_hasNext = ::FindNextFile(m_hContext, &m_next) != FALSE;
    return m_hasNext ? TRUE : FALSE;
}

ULONGLONG CFileFind::GetLength() const {
    // The size comes in two 32-bit halves; the high one is widened before the shift so its bits
    // are not lost.
    return m_hasFound ? (static_cast<ULONGLONG>(m_found.nFileSizeHigh) << 32) | m_found.nFileSizeLow : 0;
}

CString CFileFind::GetFileName() const {
    return m_hasFound ? CString(m_found.cFileName) : CString();
}

CString CFileFind::GetFilePath() const {
    if (!m_hasFound) {
        return CString();
    }
    CString path = m_strRoot;
    // A drive root already ends in a backslash and must not get a second one.
    if (path.IsEmpty() || (path[path.GetLength() - 1] != u'\\' && path[path.GetLength() - 1] != u'/')) {
        path += u'\\';
    }
    return path + GetFileName();
}

CString CFileFind::GetFileTitle() const {
    CString name = GetFileName();
    const int dot = name.ReverseFind(u'.');
    return dot > 0 ? name.Left(dot) : name;
}

CString CFileFind::GetRoot() const {
    return m_strRoot;
}

BOOL CFileFind::GetLastWriteTime(FILETIME* pTimeStamp) const {
    if (!m_hasFound || pTimeStamp == nullptr) {
        return FALSE;
    }
    *pTimeStamp = m_found.ftLastWriteTime;
    return TRUE;
}

BOOL CFileFind::GetLastAccessTime(FILETIME* pTimeStamp) const {
    if (!m_hasFound || pTimeStamp == nullptr) {
        return FALSE;
    }
    *pTimeStamp = m_found.ftLastAccessTime;
    return TRUE;
}

BOOL CFileFind::GetCreationTime(FILETIME* pTimeStamp) const {
    if (!m_hasFound || pTimeStamp == nullptr) {
        return FALSE;
    }
    *pTimeStamp = m_found.ftCreationTime;
    return TRUE;
}

BOOL CFileFind::IsDots() const {
    if (!m_hasFound || !IsDirectory()) {
        return FALSE;
    }
    const char16_t* n = m_found.cFileName;
    // Each character is looked at only after the one before it matched, so a short name is not
    // read past its terminator.
    return (n[0] == u'.' && (n[1] == 0 || (n[1] == u'.' && n[2] == 0))) ? TRUE : FALSE;
}

BOOL CFileFind::MatchesMask(DWORD dwMask) const {
    // One common bit is enough: a mask of 0x03 matches an entry that is read-only, hidden or both.
    return m_hasFound && (m_found.dwFileAttributes & dwMask) != 0 ? TRUE : FALSE;
}
