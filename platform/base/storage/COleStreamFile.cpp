/*
 * Runs CFile operations against one counted IStream pointer. An open call, the constructor or
 * Attach sets the pointer; the data calls pass through CheckStream first, then call the stream and
 * turn a failed HRESULT into a thrown CFileException that carries the stream's name. The open
 * calls report failure by return value instead. m_bCloseOnDelete records that the reference is
 * owned, and Abort is the one place here that releases it.
 */
#include "platform/base/storage/COleStreamFile.h"

#include "platform/base/except/Exception.h"
#include "platform/base/storage/StorageError.h"
#include "platform/base/sys/LastError.h"

IMPLEMENT_DYNAMIC(COleStreamFile, CFile)

namespace {

[[noreturn]] void ThrowStorageError(HRESULT hr, const CString& name) {
    CFileException::ThrowOsError(LONG(platform::Win32ErrorFromStorageError(hr)), name);
}

} // namespace

COleStreamFile::COleStreamFile(LPSTREAM lpStream) : m_lpStream(lpStream) {
    if (lpStream != nullptr)
        m_bCloseOnDelete = TRUE;
}

COleStreamFile::~COleStreamFile() {
    if (m_lpStream != nullptr && m_bCloseOnDelete)
        Abort();
}

void COleStreamFile::Attach(LPSTREAM lpStream) {
    m_lpStream = lpStream;
    m_bCloseOnDelete = lpStream != nullptr;
}

// The pointer leaves without a Release, so the reference count is unchanged and the caller must
// release it.
LPSTREAM COleStreamFile::Detach() {
    LPSTREAM stream = m_lpStream;
    m_lpStream = nullptr;
    m_bCloseOnDelete = FALSE;
    return stream;
}

BOOL COleStreamFile::OpenOrCreate(LPSTORAGE lpStorage, LPCTSTR lpszStreamName, DWORD nOpenFlags,
                                  CFileException* pError, bool create) {
    if (pError != nullptr) {
        pError->m_cause = CFileException::none;
        pError->m_lOsError = -1;
        pError->m_strFileName = lpszStreamName != nullptr ? CString(lpszStreamName) : CString();
    }
    const DWORD mode = nOpenFlags & ~DWORD(typeText | typeBinary | modeNoTruncate | modeNoInherit);
    LPSTREAM stream = nullptr;
    // Stands as the result when there is no storage to call, so a null lpStorage takes the same
    // failure path.
    HRESULT hr = STG_E_INVALIDPOINTER;
    if (lpStorage != nullptr)
        hr = create ? lpStorage->CreateStream(lpszStreamName, mode, 0, 0, &stream)
                    : lpStorage->OpenStream(lpszStreamName, nullptr, mode, 0, &stream);
    if (FAILED(hr)) {
        const DWORD error = platform::Win32ErrorFromStorageError(hr);
        SetLastError(error);
        if (pError != nullptr) {
            pError->m_lOsError = LONG(error);
            pError->m_cause = CFileException::OsErrorToException(LONG(error));
        }
        return FALSE;
    }
    // The old stream is released only after the new one is open, so a failed call leaves the
    // object on its earlier stream. Abort also empties m_strFileName, hence the name is set
    // afterwards.
    if (m_lpStream != nullptr && m_bCloseOnDelete)
        Abort();
    m_lpStream = stream;
    m_bCloseOnDelete = TRUE;
    m_strFileName = lpszStreamName;
    return TRUE;
}

BOOL COleStreamFile::OpenStream(LPSTORAGE lpStorage, LPCTSTR lpszStreamName, DWORD nOpenFlags,
                                CFileException* pError) {
    return OpenOrCreate(lpStorage, lpszStreamName, nOpenFlags, pError, false);
}

BOOL COleStreamFile::CreateStream(LPSTORAGE lpStorage, LPCTSTR lpszStreamName, DWORD nOpenFlags,
                                  CFileException* pError) {
    return OpenOrCreate(lpStorage, lpszStreamName, nOpenFlags, pError, true);
}

void COleStreamFile::CheckStream() const {
    if (m_lpStream == nullptr)
        AfxThrowFileException(CFileException::invalidFile, LONG(ERROR_INVALID_HANDLE), m_strFileName);
}

UINT COleStreamFile::Read(void* lpBuf, UINT nCount) {
    CheckStream();
    ULONG got = 0;
    const HRESULT hr = m_lpStream->Read(lpBuf, nCount, &got);
    if (FAILED(hr))
        ThrowStorageError(hr, m_strFileName);
    // A count below nCount is no error here; the caller recognises the end of the stream by it.
    return got;
}

void COleStreamFile::Write(const void* lpBuf, UINT nCount) {
    CheckStream();
    ULONG written = 0;
    const HRESULT hr = m_lpStream->Write(lpBuf, nCount, &written);
    if (FAILED(hr))
        ThrowStorageError(hr, m_strFileName);
    // A stream may report success and still take fewer bytes; that counts as a full medium, since
    // Write has no return value to tell it by.
    if (written != nCount)
        ThrowStorageError(STG_E_MEDIUMFULL, m_strFileName);
}

ULONGLONG COleStreamFile::Seek(LONGLONG lOff, UINT nFrom) {
    CheckStream();
    LARGE_INTEGER move;
    move.QuadPart = lOff;
    ULARGE_INTEGER pos;
    const HRESULT hr = m_lpStream->Seek(move, nFrom, &pos);
    if (FAILED(hr))
        ThrowStorageError(hr, m_strFileName);
    return pos.QuadPart;
}

ULONGLONG COleStreamFile::GetLength() const {
    CheckStream();
    STATSTG st;
    // Without STATFLAG_NONAME the stream would allocate a name that had to be freed with
    // CoTaskMemFree.
    const HRESULT hr = m_lpStream->Stat(&st, STATFLAG_NONAME);
    if (FAILED(hr))
        ThrowStorageError(hr, m_strFileName);
    return st.cbSize.QuadPart;
}

void COleStreamFile::SetLength(ULONGLONG dwNewLen) {
    CheckStream();
    ULARGE_INTEGER size;
    size.QuadPart = dwNewLen;
    const HRESULT hr = m_lpStream->SetSize(size);
    if (FAILED(hr))
        ThrowStorageError(hr, m_strFileName);
}

ULONGLONG COleStreamFile::GetPosition() const {
    CheckStream();
    LARGE_INTEGER zero{};
    ULARGE_INTEGER pos;
    const HRESULT hr = m_lpStream->Seek(zero, STREAM_SEEK_CUR, &pos);
    if (FAILED(hr))
        ThrowStorageError(hr, m_strFileName);
    return pos.QuadPart;
}

void COleStreamFile::Flush() {
    // Unlike the calls that go through CheckStream, flushing without a stream is a no-op, not an
    // error.
    if (m_lpStream == nullptr)
        return;
    const HRESULT hr = m_lpStream->Commit(STGC_DEFAULT);
    if (FAILED(hr))
        ThrowStorageError(hr, m_strFileName);
}

void COleStreamFile::Close() {
    // Does not commit; call Flush first where a failing Commit must be noticed.
    Abort();
}

void COleStreamFile::Abort() {
    if (m_lpStream != nullptr)
        m_lpStream->Release();
    m_lpStream = nullptr;
    m_bCloseOnDelete = FALSE;
    m_strFileName.Empty();
}
