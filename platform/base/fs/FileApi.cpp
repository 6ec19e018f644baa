/*
 * Provides the Win32 file and folder calls on top of POSIX. A call typically resolves its Windows
 * path to a NativePath, which tells the native path and whether the entry and its parent exist,
 * then tests the cases where Windows and POSIX disagree, and only then makes the system call.
 * Failures leave a Win32 code as the last error, mostly through the small Fail helpers. MoveFileEx
 * and CopyFile share CopyNative for the transfer of contents, and the calls that return text
 * mostly share CopyOut.
 */
#include "platform/base/fs/FileApi.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/crt/WidePath.h"
#include "platform/base/fs/FileInfo.h"
#include "platform/base/fs/PathMap.h"
#include "platform/base/sys/Clock.h"
#include "platform/base/sys/LastError.h"

using platform::NativePath;

namespace {

// Copies text into a caller's buffer by the rule of the Win32 buffer functions.
DWORD CopyOut(const std::u16string& text, DWORD nBufferLength, LPTSTR lpBuffer) {
    // The result tells both cases apart: for a text of 6 units, a buffer of 7 is filled and gives
    // 6, while a buffer of 6 is left untouched and gives 7, the size needed with the terminator.
    const DWORD length = static_cast<DWORD>(text.size());
    if (lpBuffer == nullptr || nBufferLength < length + 1) {
        return length + 1;
    }
    text.copy(lpBuffer, text.size());
    lpBuffer[length] = 0;
    return length;
}

bool Resolve(LPCTSTR path, NativePath& native) {
    // Callers return at once when this is false and leave the last error as the mapping set it.
    return platform::ToNativePath(path, native);
}

// Fails with the error Windows gives for a missing entry.
BOOL FailMissing(const NativePath& native) {
    platform::SetLastErrorForPath(ENOENT, native);
    return FALSE;
}

BOOL FailErrno(int err, const NativePath& native) {
    // The errno arrives as a value because any call made in between could change the global one.
    platform::SetLastErrorForPath(err, native);
    return FALSE;
}

BOOL Fail(DWORD code) {
    SetLastError(code);
    return FALSE;
}

bool IsReadOnlyNative(const std::string& path) {
    struct stat st;
    // Read-only means that no one has a write bit: 0444 is, 0644 is not. A path that cannot be
    // examined counts as writable, so the real operation reports the error.
    return ::stat(path.c_str(), &st) == 0 && (st.st_mode & 0222) == 0;
}

bool IsDirectoryNoFollow(const std::string& path) {
    struct stat st;
    // lstat does not follow links, so a link to a folder is not a folder here and can be deleted
    // or replaced like a file.
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string NativeParent(const std::string& path) {
    std::string p = path;
    // Trailing slashes go first, so /a/b/ gives /a just as /a/b does; the parent of /a is the
    // root.
    while (p.size() > 1 && p.back() == '/') {
        p.pop_back();
    }
    const size_t slash = p.rfind('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : p.substr(0, slash);
}

std::u16string LastName(const std::u16string& full) {
    std::u16string f = full;
    while (!f.empty() && f.back() == u'\\') {
        f.pop_back();
    }
    return f.substr(f.rfind(u'\\') + 1);
}

bool WriteAll(int fd, const char* data, size_t size) {
    // write may take only part of the data, so the rest is offered again. On false, errno still
    // holds the reason for the caller.
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Copies bytes, permissions and times; on any failure the target is removed again. Returns 0 or
// the errno of the failure.
int CopyNative(const std::string& from, const std::string& to, bool failIfExists) {
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        return errno;
    }
    struct stat st;
    if (::fstat(in, &st) != 0) {
        int err = errno;
        ::close(in);
        return err;
    }
    // A folder can be opened for reading, so it has to be turned away here.
    if (S_ISDIR(st.st_mode)) {
        ::close(in);
        return EISDIR;
    }
    // O_EXCL makes the test for an existing target and its creation one step; otherwise an
    // existing target is emptied.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (failIfExists ? O_EXCL : O_TRUNC);
    int out = ::open(to.c_str(), flags, st.st_mode & 07777);
    if (out < 0) {
        int err = errno;
        ::close(in);
        return err;
    }
    int err = 0;
    std::string buffer(1 << 16, '\0');
    for (;;) {
        ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            err = errno;
            break;
        }
        if (n == 0) {
            break;
        }
        if (!WriteAll(out, buffer.data(), static_cast<size_t>(n))) {
            err = errno;
            break;
        }
    }
    // The mode given to open was reduced by the umask, so it is set again in full. The times come
    // after the last write, which would otherwise change them.
    if (err == 0) {
        ::fchmod(out, st.st_mode & 07777);
        const timespec times[2] = {st.st_atim, st.st_mtim};
        ::futimens(out, times);
    }
    ::close(in);
    // close can be the first to report a failed write, so its error counts, unless an earlier one
    // is already known.
    if (::close(out) != 0 && err == 0) {
        err = errno;
    }
    if (err != 0) {
        ::unlink(to.c_str());
    }
    return err;
}

} // namespace

DWORD GetFileAttributes(LPCTSTR lpFileName) {
    NativePath native;
    if (!Resolve(lpFileName, native)) {
        return INVALID_FILE_ATTRIBUTES;
    }
    if (!native.exists) {
        FailMissing(native);
        return INVALID_FILE_ATTRIBUTES;
    }
    // A trailing separator asks for a folder, so a file named that way is refused.
    if (native.trailingSeparator && !native.isDirectory) {
        SetLastError(ERROR_INVALID_NAME);
        return INVALID_FILE_ATTRIBUTES;
    }
    platform::NativeFileInfo info;
    if (!platform::StatNativeFile(native.path, LastName(native.full), info)) {
        FailErrno(errno, native);
        return INVALID_FILE_ATTRIBUTES;
    }
    return info.attributes;
}

BOOL CreateDirectory(LPCTSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes) {
    (void)lpSecurityAttributes;
    NativePath native;
    if (!Resolve(lpPathName, native)) {
        return FALSE;
    }
    if (native.exists) {
        return Fail(ERROR_ALREADY_EXISTS);
    }
    // Creates one level only; a missing parent makes mkdir fail. The umask narrows the mode.
    if (::mkdir(native.path.c_str(), 0777) != 0) {
        return FailErrno(errno, native);
    }
    return TRUE;
}

BOOL RemoveDirectory(LPCTSTR lpPathName) {
    NativePath native;
    if (!Resolve(lpPathName, native)) {
        return FALSE;
    }
    if (!native.exists) {
        return FailMissing(native);
    }
    // A full path of at most three units is a drive root such as Z:\, which must not be removed.
    if (native.full.size() <= 3) {
        return Fail(ERROR_ACCESS_DENIED);
    }
    if (::rmdir(native.path.c_str()) != 0) {
        const int err = errno;
        if (err == ENOTDIR) {
            return Fail(ERROR_DIRECTORY);
        }
        // POSIX lets rmdir report a folder that still has entries with either code.
        if (err == ENOTEMPTY || err == EEXIST) {
            return Fail(ERROR_DIR_NOT_EMPTY);
        }
        return FailErrno(err, native);
    }
    return TRUE;
}

BOOL DeleteFile(LPCTSTR lpFileName) {
    NativePath native;
    if (!Resolve(lpFileName, native)) {
        return FALSE;
    }
    if (!native.exists) {
        return FailMissing(native);
    }
    // On POSIX, unlink depends on the folder's permissions and not on the file's, so a read-only
    // file would vanish without this test.
    if (IsDirectoryNoFollow(native.path) || IsReadOnlyNative(native.path)) {
        return Fail(ERROR_ACCESS_DENIED);
    }
    if (::unlink(native.path.c_str()) != 0) {
        return FailErrno(errno, native);
    }
    return TRUE;
}

BOOL MoveFileEx(LPCTSTR lpExistingFileName, LPCTSTR lpNewFileName, DWORD dwFlags) {
    // A null new name asks Windows to delete the file and the delay flag to act at the next start;
    // neither is offered here.
    if (lpNewFileName == nullptr || (dwFlags & MOVEFILE_DELAY_UNTIL_REBOOT) != 0) {
        return Fail(ERROR_NOT_SUPPORTED);
    }
    // Works in three stages: settle the target name and refuse what Windows would refuse, try a
    // rename, and copy then delete only when the two paths lie on different file systems.
    NativePath from, to;
    if (!Resolve(lpExistingFileName, from) || !Resolve(lpNewFileName, to)) {
        return FALSE;
    }
    if (!from.exists) {
        return FailMissing(from);
    }
    std::string target = to.path;
    const bool sourceIsDir = IsDirectoryNoFollow(from.path);
    if (to.exists && to.path == from.path) {
        // The new name differs only in case: rename to the spelling asked for.
        target = NativeParent(from.path) + "/" + platform::ToNativeText(LastName(to.full));
        if (target == from.path) {
            return TRUE;
        }
    } else if (to.exists) {
        if ((dwFlags & MOVEFILE_REPLACE_EXISTING) == 0) {
            return Fail(ERROR_ALREADY_EXISTS);
        }
        // Even with the replace flag, a folder is never moved onto something, and a folder or
        // read-only file is never replaced.
        if (sourceIsDir || IsDirectoryNoFollow(to.path) || IsReadOnlyNative(to.path)) {
            return Fail(ERROR_ACCESS_DENIED);
        }
    } else if (!to.parentExists) {
        return FailMissing(to);
    }
    int rc;
    // A plain rename replaces its target, so it is used only where the replace flag was already
    // tested. A change of case has a target that differs from to.path and takes the other branch.
    if (to.exists && target == to.path) {
        rc = ::rename(from.path.c_str(), target.c_str());
    } else {
        // Never replace something that appeared in the meantime.
        rc = ::renameat2(AT_FDCWD, from.path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
        // The file system may not know the flag (EINVAL) or the kernel the call (ENOSYS); the
        // target is then looked up before a plain rename.
        if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
            struct stat st;
            if (::lstat(target.c_str(), &st) == 0) {
                return Fail(ERROR_ALREADY_EXISTS);
            }
            rc = ::rename(from.path.c_str(), target.c_str());
        }
    }
    if (rc == 0) {
        return TRUE;
    }
    const int err = errno;
    if (err == EEXIST) {
        return Fail(ERROR_ALREADY_EXISTS);
    }
    if (err != EXDEV) {
        return FailErrno(err, from);
    }
    // EXDEV means a rename cannot cross file systems. Only files are copied over, and only when
    // the caller allows it.
    if (sourceIsDir || (dwFlags & MOVEFILE_COPY_ALLOWED) == 0) {
        return Fail(ERROR_NOT_SAME_DEVICE);
    }
    const int copyErr = CopyNative(from.path, target, (dwFlags & MOVEFILE_REPLACE_EXISTING) == 0);
    if (copyErr != 0) {
        return copyErr == EEXIST ? Fail(ERROR_ALREADY_EXISTS) : FailErrno(copyErr, to);
    }
    // If the source cannot be removed, the copy is taken back, so a failed move does not leave the
    // file in both places.
    if (::unlink(from.path.c_str()) != 0) {
        const int unlinkErr = errno;
        ::unlink(target.c_str());
        return FailErrno(unlinkErr, from);
    }
    return TRUE;
}

BOOL MoveFile(LPCTSTR lpExistingFileName, LPCTSTR lpNewFileName) {
    // Without the replace flag, an existing target makes the move fail.
    return MoveFileEx(lpExistingFileName, lpNewFileName, MOVEFILE_COPY_ALLOWED);
}

BOOL CopyFile(LPCTSTR lpExistingFileName, LPCTSTR lpNewFileName, BOOL bFailIfExists) {
    NativePath from, to;
    if (!Resolve(lpExistingFileName, from) || !Resolve(lpNewFileName, to)) {
        return FALSE;
    }
    if (!from.exists) {
        return FailMissing(from);
    }
    if (from.isDirectory) {
        return Fail(ERROR_ACCESS_DENIED);
    }
    if (to.exists) {
        if (bFailIfExists) {
            return Fail(ERROR_FILE_EXISTS);
        }
        // Has to come before the copy: opening the target empties it, and if both names lead to
        // one file the source would be lost.
        if (platform::IsSameNativeFile(from.path, to.path)) {
            return Fail(ERROR_SHARING_VIOLATION);
        }
        if (to.isDirectory || IsReadOnlyNative(to.path)) {
            return Fail(ERROR_ACCESS_DENIED);
        }
    } else if (!to.parentExists) {
        return FailMissing(to);
    }
    const int err = CopyNative(from.path, to.path, bFailIfExists != FALSE);
    if (err != 0) {
        // The target can still appear between the test above and the exclusive open, so EEXIST
        // gets the same error as that test.
        return err == EEXIST ? Fail(ERROR_FILE_EXISTS) : FailErrno(err, to);
    }
    return TRUE;
}

DWORD GetCurrentDirectory(DWORD nBufferLength, LPTSTR lpBuffer) {
    return CopyOut(platform::GetCurrentFolder(), nBufferLength, lpBuffer);
}

BOOL SetCurrentDirectory(LPCTSTR lpPathName) {
    if (lpPathName == nullptr) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    return platform::SetCurrentFolder(lpPathName) ? TRUE : FALSE;
}

DWORD GetFullPathName(LPCTSTR lpFileName, DWORD nBufferLength, LPTSTR lpBuffer, LPTSTR* lpFilePart) {
    if (lpFileName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string full;
    // Win32 works the full path out from the text alone: another drive or a share has a full path
    // too, even though no file there can be opened.
    char16_t* textForm = _wfullpath(nullptr, lpFileName, 0);
    // Paths on Z: are left to GetFullWindowsPath; for others the textual result is final. A null
    // result from _wfullpath also goes on to GetFullWindowsPath.
    const bool onMappedDrive =
        textForm != nullptr && (textForm[0] == u'Z' || textForm[0] == u'z') && textForm[1] == u':';
    if (textForm != nullptr && !onMappedDrive) {
        full = textForm;
    }
    std::free(textForm);
    if (full.empty() && !platform::GetFullWindowsPath(lpFileName, full, true)) {
        return 0;
    }
    const DWORD n = CopyOut(full, nBufferLength, lpBuffer);
    // n equals the length only when the text was copied, so the pointer is never set into an
    // unfilled buffer. For Z:\docs\a.txt it points at a.txt; for a path ending in a backslash it
    // is null.
    if (lpFilePart != nullptr && n == full.size()) {
        *lpFilePart = full.back() == u'\\' ? nullptr : lpBuffer + full.rfind(u'\\') + 1;
    }
    return n;
}

DWORD GetTempPath(DWORD nBufferLength, LPTSTR lpBuffer) {
    const char* env = std::getenv("TMPDIR");
    // Only an absolute TMPDIR is taken; an unset, empty or relative one gives /tmp.
    std::string native = env != nullptr && env[0] == '/' ? env : "/tmp";
    std::u16string path = platform::FromNativePath(native);
    if (path.back() != u'\\') {
        path += u'\\';
    }
    return CopyOut(path, nBufferLength, lpBuffer);
}

UINT GetTempFileName(LPCTSTR lpPathName, LPCTSTR lpPrefixString, UINT uUnique, LPTSTR lpTempFileName) {
    // A nonzero uUnique only forms a name, without creating or checking a file. Zero searches for
    // a free number and leaves an empty file under that name, which the caller then owns.
    if (lpPathName == nullptr || lpTempFileName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    NativePath folder;
    if (!Resolve(lpPathName, folder)) {
        return 0;
    }
    if (!folder.exists || !folder.isDirectory) {
        SetLastError(ERROR_DIRECTORY);
        return 0;
    }
    std::u16string base(lpPathName);
    if (base.empty() || (base.back() != u'\\' && base.back() != u'/')) {
        base += u'\\';
    }
    if (lpPrefixString != nullptr) {
        // Only the first three units of the prefix are used.
        for (int i = 0; i < 3 && lpPrefixString[i] != 0; ++i) {
            base += lpPrefixString[i];
        }
    }
    auto nameFor = [&](UINT number) {
        char hex[8];
        // Four hex digits of the low 16 bits: the prefix abcd and the number 0x1F end the name in
        // abc001F.TMP.
        std::snprintf(hex, sizeof hex, "%.4X", number & 0xFFFFu);
        std::u16string name = base;
        for (const char* p = hex; *p != 0; ++p) {
            name += static_cast<char16_t>(*p);
        }
        return name + u".TMP";
    };
    // Each number gives a name of the same length, so one test covers them all. The caller's
    // buffer must hold MAX_PATH units, as its size is not passed.
    if (nameFor(0).size() >= MAX_PATH) {
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return 0;
    }
    if (uUnique != 0) {
        const std::u16string name = nameFor(uUnique);
        name.copy(lpTempFileName, name.size());
        lpTempFileName[name.size()] = 0;
        return uUnique;
    }
    // Numbers start at the clock, as Windows does, and the first free one is taken.
    UINT number = GetTickCount() & 0xFFFFu;
    for (UINT tries = 0; tries < 0x10000u; ++tries, number = (number + 1) & 0xFFFFu) {
        // Zero is skipped because as a result it means failure. The number wraps from 0xFFFF to 0,
        // so the loop meets each value once.
        if (number == 0) {
            continue;
        }
        const std::u16string name = nameFor(number);
        NativePath native;
        if (!platform::ToNativePath(std::u16string_view(name), native)) {
            return 0;
        }
        // O_EXCL claims the name in the same step that tests it, so two programs searching at once
        // cannot get the same file.
        int fd = ::open(native.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            FailErrno(errno, native);
            return 0;
        }
        ::close(fd);
        name.copy(lpTempFileName, name.size());
        lpTempFileName[name.size()] = 0;
        return number;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}

DWORD GetModuleFileName(HANDLE hModule, LPTSTR lpFilename, DWORD nSize) {
    (void)hModule;
    // The handle is ignored, so the answer is the running program's path for any module.
    std::string exe(4096, '\0');
    ssize_t n = ::readlink("/proc/self/exe", exe.data(), exe.size() - 1);
    if (n <= 0) {
        platform::SetLastErrorFromErrno(errno);
        return 0;
    }
    // readlink writes no terminator; its result is the only sign of where the path ends.
    exe.resize(static_cast<size_t>(n));
    const std::u16string path = platform::FromNativePath(exe);
    if (lpFilename == nullptr || nSize == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (path.size() < nSize) {
        path.copy(lpFilename, path.size());
        lpFilename[path.size()] = 0;
        return static_cast<DWORD>(path.size());
    }
    // A path that does not fit is cut, and nSize itself is returned as the sign: 10 units need
    // nSize 11, while with 10 the caller gets 9 units, a terminator and the result 10.
    path.copy(lpFilename, nSize - 1);
    lpFilename[nSize - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return nSize;
}

namespace platform {

BOOL MakeFolderPrivate(LPCTSTR lpPathName) {
    NativePath native;
    if (lpPathName == nullptr || !Resolve(lpPathName, native)) {
        return FALSE;
    }
    std::string path = native.path;
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    // Makes the levels from the top down: /a/b gives /a, then /a/b. The search starts at 1 to pass
    // the leading slash, and a level that already exists is accepted.
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = slash == std::string::npos ? path : path.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return FALSE;
        }
        if (slash == std::string::npos) {
            break;
        }
    }
    // mkdir leaves an existing folder's mode alone, so the last level is set explicitly. Existing
    // parent folders keep their permissions.
    if (::chmod(path.c_str(), 0700) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}

BOOL MakeFilePrivate(LPCTSTR lpFileName) {
    NativePath native;
    if (lpFileName == nullptr || !Resolve(lpFileName, native) || !native.exists) {
        // Replaces whatever error the mapping set, so a null, unmappable or missing name gives the
        // same code.
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    if (::chmod(native.path.c_str(), 0600) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}

} // namespace platform
