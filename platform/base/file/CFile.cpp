/*
 * Implements a binary file over one POSIX descriptor while speaking Win32 to its callers. Open
 * turns the Windows path into a native one, opens it and stores the descriptor and the full path
 * only once nothing more can fail. The I/O methods first go through CheckOpen, then turn errno
 * into a Win32 code that is both the last error and the content of the thrown CFileException.
 * Close and Abort both return the object to its unopened state, after which Open may be called
 * again.
 */
#include "platform/base/file/CFile.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/except/Exception.h"
#include "platform/base/fs/PathMap.h"
#include "platform/base/sys/LastError.h"

IMPLEMENT_DYNAMIC(CFile, CObject)

CFile::CFile() = default;

CFile::CFile(LPCTSTR lpszFileName, UINT nOpenFlags) {
    // On failure the exception goes to the catcher, who must end it with Delete; on success it is
    // deleted here. Since this is a constructor, the call reaches CFile::Open even when a derived
    // class overrides it.
    CFileException* e = new CFileException;
    if (!Open(lpszFileName, nOpenFlags, e))
        throw e;
    e->Delete();
}

CFile::~CFile() {
    // Abort rather than Close, because Close can throw and a destructor must not.
    if (m_fd >= 0 && m_bCloseOnDelete)
        Abort();
}

BOOL CFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
    // The exception is reset first, so one that is reused carries nothing over from an earlier
    // failure.
    if (pError != nullptr) {
        pError->m_cause = CFileException::none;
        pError->m_lOsError = -1;
        pError->m_strFileName = lpszFileName != nullptr ? CString(lpszFileName) : CString();
    }
    // Only fills pError. The last error has to be set before this is called, as each failing
    // branch below does.
    auto fail = [&](DWORD error) {
        if (pError != nullptr) {
            pError->m_lOsError = LONG(error);
            pError->m_cause = CFileException::OsErrorToException(LONG(error));
        }
        return FALSE;
    };
    // An object that is already open drops its old file here, so it ends up closed if the new open
    // fails.
    if (m_fd >= 0)
        Abort();
    if (lpszFileName == nullptr || *lpszFileName == 0) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return fail(ERROR_PATH_NOT_FOUND);
    }

    platform::NativePath native;
    if (!platform::ToNativePath(lpszFileName, native))
        return fail(GetLastError());
    // A folder is no file, as CreateFile answers for one; a name ending in a separator names none.
    if (native.isDirectory || native.trailingSeparator) {
        const DWORD error = native.isDirectory ? ERROR_ACCESS_DENIED : ERROR_INVALID_NAME;
        SetLastError(error);
        return fail(error);
    }

    int flags = O_CLOEXEC;
    // The low two bits hold the access mode as a number, not as separate flags: 0, 1 and 2 are
    // valid and 3 is refused.
    switch (nOpenFlags & 3) {
    case modeRead:
        flags |= O_RDONLY;
        break;
    case modeWrite:
        flags |= O_WRONLY;
        break;
    case modeReadWrite:
        flags |= O_RDWR;
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return fail(ERROR_INVALID_PARAMETER);
    }
    if (nOpenFlags & modeCreate) {
        flags |= O_CREAT;
        if (!(nOpenFlags & modeNoTruncate))
            flags |= O_TRUNC;
    }
    // O_NONBLOCK keeps the open of a FIFO from waiting for its other end, and O_NOCTTY keeps a
    // terminal from becoming the controlling one.
    if (nOpenFlags & modeRegularOnly)
        flags |= O_NONBLOCK | O_NOCTTY;
    int fd;
    do {
        fd = ::open(native.path.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return fail(platform::SetLastErrorForPath(errno, native));
    // The type is checked on the descriptor, not on the path, so the answer is about the very file
    // that was opened. O_NONBLOCK was wanted for the open alone and is cleared again.
    if (nOpenFlags & modeRegularOnly) {
        struct stat info {};
        const int status = ::fcntl(fd, F_GETFL);
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || status < 0 ||
            ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
            ::close(fd);
            SetLastError(ERROR_NOT_SUPPORTED);
            return fail(ERROR_NOT_SUPPORTED);
        }
    }

    m_fd = fd;
    m_bCloseOnDelete = TRUE;
    // The name as the file system holds it, as MFC keeps it after a case-insensitive match.
    std::u16string full = native.full;
    // Only the last name is replaced: asked for as Z:\docs\REPORT.TXT and stored as Report.txt,
    // the file is remembered as Z:\docs\Report.txt.
    const size_t nativeSlash = native.path.rfind('/');
    const size_t fullSlash = full.rfind(u'\\');
    if (nativeSlash != std::string::npos && fullSlash != std::u16string::npos)
        full = full.substr(0, fullSlash + 1) + platform::FromNativeText(native.path.substr(nativeSlash + 1));
    m_strFileName = CString(std::u16string_view(full));
    return TRUE;
}

void CFile::CheckOpen() const {
    if (m_fd < 0)
        AfxThrowFileException(CFileException::invalidFile, LONG(ERROR_INVALID_HANDLE), m_strFileName);
}

void CFile::ThrowErrno(int err) const {
    // Sets the last error as well, so callers that look at GetLastError and those that catch the
    // exception see the same code.
    const DWORD error = platform::SetLastErrorFromErrno(err);
    CFileException::ThrowOsError(LONG(error), m_strFileName);
}

void CFile::ThrowLastError() const {
    CFileException::ThrowOsError(LONG(GetLastError()), m_strFileName);
}

UINT CFile::Read(void* lpBuf, UINT nCount) {
    CheckOpen();
    if (nCount == 0)
        return 0;
    if (lpBuf == nullptr)
        AfxThrowInvalidArgException();
    auto* p = static_cast<BYTE*>(lpBuf);
    UINT done = 0;
    // A single read may return less than asked, so it is repeated until the count is met or the
    // end is reached. With 40 bytes left and 100 asked, the first pass gets 40, the second gets 0,
    // and 40 is returned.
    while (done < nCount) {
        const ssize_t n = ::read(m_fd, p + done, nCount - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Reading a file opened for writing only, which Windows refuses as access denied.
            ThrowErrno(errno == EBADF ? EACCES : errno);
        }
        if (n == 0)
            break;
        done += UINT(n);
    }
    return done;
}

void CFile::Write(const void* lpBuf, UINT nCount) {
    CheckOpen();
    if (nCount == 0)
        return;
    if (lpBuf == nullptr)
        AfxThrowInvalidArgException();
    const auto* p = static_cast<const BYTE*>(lpBuf);
    UINT done = 0;
    while (done < nCount) {
        const ssize_t n = ::write(m_fd, p + done, nCount - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ThrowErrno(errno == EBADF ? EACCES : errno);
        }
        // No progress without an error would repeat this loop forever, so it is reported as a full
        // disk.
        if (n == 0)
            ThrowErrno(ENOSPC);
        done += UINT(n);
    }
}

ULONGLONG CFile::Seek(LONGLONG lOff, UINT nFrom) {
    CheckOpen();
    int whence;
    switch (nFrom) {
    case begin:
        whence = SEEK_SET;
        break;
    case current:
        whence = SEEK_CUR;
        break;
    case end:
        whence = SEEK_END;
        break;
    default:
        AfxThrowInvalidArgException();
    }
    // A position past the end is accepted and does not change the length by itself; a later write
    // there does.
    const off_t pos = ::lseek(m_fd, off_t(lOff), whence);
    if (pos < 0) {
        // whence is one of three valid values here, so EINVAL can only be about the resulting
        // position.
        if (errno == EINVAL) {
            // A position before the start, as Windows reports it.
            SetLastError(ERROR_NEGATIVE_SEEK);
            ThrowLastError();
        }
        ThrowErrno(errno);
    }
    return ULONGLONG(pos);
}

ULONGLONG CFile::GetLength() const {
    CheckOpen();
    struct stat st {};
    if (::fstat(m_fd, &st) != 0)
        ThrowErrno(errno);
    return ULONGLONG(st.st_size);
}

void CFile::SetLength(ULONGLONG dwNewLen) {
    CheckOpen();
    // off_t is signed, so a larger value would turn negative in the cast.
    if (dwNewLen > ULONGLONG(INT64_MAX))
        AfxThrowInvalidArgException();
    int rc;
    do {
        rc = ::ftruncate(m_fd, off_t(dwNewLen));
    } while (rc != 0 && errno == EINTR);
    if (rc != 0)
        ThrowErrno(errno);
}

ULONGLONG CFile::GetPosition() const {
    CheckOpen();
    const off_t pos = ::lseek(m_fd, 0, SEEK_CUR);
    if (pos < 0)
        ThrowErrno(errno);
    return ULONGLONG(pos);
}

void CFile::Flush() {
    // Unlike the other operations, flushing a file that is not open does nothing instead of
    // throwing.
    if (m_fd < 0)
        return;
    // EINVAL and EROFS mean that the descriptor has nothing that can be synced, which is no
    // failure for the caller.
    if (::fsync(m_fd) != 0 && errno != EINVAL && errno != EROFS)
        ThrowErrno(errno);
}

void CFile::Close() {
    int err = 0;
    // On Linux the descriptor is released even when close reports EINTR, so it is neither retried
    // nor treated as an error.
    if (m_fd >= 0 && ::close(m_fd) != 0 && errno != EINTR)
        err = errno;
    // The state is reset before the throw, so the object counts as closed even then. The name is
    // emptied only afterwards because the exception still needs it.
    m_fd = -1;
    m_bCloseOnDelete = FALSE;
    if (err != 0)
        ThrowErrno(err);
    m_strFileName.Empty();
}

void CFile::Abort() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_bCloseOnDelete = FALSE;
    m_strFileName.Empty();
}

CString CFile::GetFileName() const {
    const int slash = m_strFileName.ReverseFind(u'\\');
    const int colon = m_strFileName.ReverseFind(u':');
    // Cuts after the later of the last backslash and the last colon: Z:\a\b.txt and Z:b.txt both
    // give b.txt. With neither, both are -1 and the whole text is returned.
    const int cut = slash > colon ? slash : colon;
    return m_strFileName.Mid(cut + 1);
}

CString CFile::GetFileTitle() const {
    CString name = GetFileName();
    const int dot = name.ReverseFind(u'.');
    // A dot in first place does not start an extension: .profile stays whole, while a.tar.gz
    // becomes a.tar.
    return dot > 0 ? name.Left(dot) : name;
}

void CFile::SetFilePath(LPCTSTR lpszNewName) {
    // Changes only the remembered name, which later exceptions carry; the open descriptor stays on
    // the same file.
    m_strFileName = lpszNewName != nullptr ? lpszNewName : _T("");
}
