/*
 * Turns the status of a native file or folder into the attributes, size and FILETIME values that
 * Win32 callers expect. StatNativeFile asks statx, retries on the link itself when the target is
 * gone, and then derives the fields from that one status. IsSameNativeFile answers from lstat
 * alone and so compares links, not their targets.
 */
#include "platform/base/fs/FileInfo.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/base/fs/FileApi.h"

namespace platform {

namespace {

constexpr ULONGLONG kFileTimeUnixEpoch = 116444736000000000ULL;

ULONGLONG ToFileTime(LONGLONG sec, LONGLONG nsec) {
    // Signed arithmetic lets times before 1970 subtract: second -1 gives the epoch less 10000000.
    // Nanoseconds are cut to whole 100 ns units, so 250 adds 2.
    return static_cast<ULONGLONG>(static_cast<LONGLONG>(kFileTimeUnixEpoch) + sec * 10000000 + nsec / 100);
}

} // namespace

bool StatNativeFile(const std::string& nativePath, std::u16string_view name, NativeFileInfo& info) {
    struct statx sx {};
    const unsigned mask = STATX_BASIC_STATS | STATX_BTIME;
    if (::statx(AT_FDCWD, nativePath.c_str(), 0, mask, &sx) != 0) {
        if (errno != ENOENT || ::statx(AT_FDCWD, nativePath.c_str(), AT_SYMLINK_NOFOLLOW, mask, &sx) != 0) {
            return false;
        }
    }
    info = NativeFileInfo();
    const bool isDir = S_ISDIR(sx.stx_mode);
    info.attributes = isDir ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    // One write bit for user, group or other is enough to avoid this: 0444 is read-only, 0644 is
    // not.
    if ((sx.stx_mode & 0222) == 0) {
        info.attributes |= FILE_ATTRIBUTE_READONLY;
    }
    if (!name.empty() && name[0] == u'.' && name != u"." && name != u"..") {
        info.attributes |= FILE_ATTRIBUTE_HIDDEN;
    }
    info.size = isDir ? 0 : sx.stx_size;
    info.lastWriteTime = ToFileTime(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
    info.lastAccessTime = ToFileTime(sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec);
    // Without a birth time the last write is the best stand-in for the creation.
    info.creationTime = (sx.stx_mask & STATX_BTIME) ? ToFileTime(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec)
                                                    : info.lastWriteTime;
    return true;
}

bool IsSameNativeFile(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    return ::lstat(a.c_str(), &sa) == 0 && ::lstat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

} // namespace platform
