#include "platform/base/fs/FileLock.h"

#include "platform/base/fs/PathMap.h"
#include "platform/base/sys/LastError.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

BOOL FileLock::TryAcquire(LPCTSTR lpFileName) {
    Release();
    std::string native;
    if (lpFileName == nullptr || !ToNativePath(lpFileName, native)) {
        ::SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    // A holder that removes the file (its lock taken, it is done with it) may do so between our
    // open and our lock: the lock then holds a file no one else can open, so open again.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const int fd = ::open(native.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) {
            SetLastErrorFromErrno(errno);
            return FALSE;
        }
        // A lock of the open file description: a second open of the same file, here or elsewhere,
        // does not share it.
        int rc;
        while ((rc = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
        }
        if (rc != 0) {
            const int err = errno;
            ::close(fd);
            if (err == EWOULDBLOCK)
                ::SetLastError(ERROR_LOCK_VIOLATION);
            else
                SetLastErrorFromErrno(err);
            return FALSE;
        }
        struct stat opened {
        }, named{};
        if (::fstat(fd, &opened) == 0 && ::stat(native.c_str(), &named) == 0 &&
            opened.st_dev == named.st_dev && opened.st_ino == named.st_ino) {
            m_fd = fd;
            m_path = lpFileName;
            return TRUE;
        }
        ::close(fd);
    }
    ::SetLastError(ERROR_LOCK_VIOLATION);
    return FALSE;
}

void FileLock::Release() {
    if (m_fd >= 0)
        ::close(m_fd); // lets the lock go
    m_fd = -1;
    m_path.Empty();
}

} // namespace platform
