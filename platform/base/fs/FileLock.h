#pragma once
// A lock that every process sees: while one FileLock holds a file, no other FileLock (in this
// process or another) can take it. The system lets it go when the process ends however it ends,
// so a held lock tells that its holder still runs.

#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

namespace platform {

class FileLock {
public:
    FileLock() = default;
    ~FileLock() { Release(); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Takes the lock on the file, made (mode 0600) when missing, without waiting; a lock held
    // before is let go first. FALSE, with the last error set, when another holder has it
    // (ERROR_LOCK_VIOLATION) or the file cannot be opened.
    BOOL TryAcquire(LPCTSTR lpFileName);
    void Release();
    BOOL IsHeld() const { return m_fd >= 0; }
    const CString& GetPath() const { return m_path; }

private:
    int m_fd = -1;
    CString m_path;
};

} // namespace platform
