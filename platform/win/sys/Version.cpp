/*
 * Reports a Windows version held in one extended record, at first Windows 7 with Service Pack 1.
 * Both queries work on a copy taken under the lock, so a change by SetVersionInfo is never seen
 * half done.
 */
#include "platform/win/sys/Version.h"

#include <cstring>
#include <mutex>

#include "platform/base/sys/LastError.h"

namespace {

OSVERSIONINFOEX Windows7() {
    OSVERSIONINFOEX v{};
    v.dwOSVersionInfoSize = sizeof(v);
    v.dwMajorVersion = 6;
    v.dwMinorVersion = 1;
    v.dwBuildNumber = 7601;
    v.dwPlatformId = VER_PLATFORM_WIN32_NT;
    const char16_t sp[] = u"Service Pack 1";
    std::memcpy(v.szCSDVersion, sp, sizeof(sp));
    v.wServicePackMajor = 1;
    v.wSuiteMask = VER_SUITE_SINGLEUSERTS;
    v.wProductType = VER_NT_WORKSTATION;
    return v;
}

std::mutex g_lock;
OSVERSIONINFOEX g_version = Windows7();

OSVERSIONINFOEX Current() {
    std::lock_guard<std::mutex> g(g_lock);
    return g_version;
}

} // namespace

BOOL GetVersionEx(LPOSVERSIONINFOEX lpVersionInformation) {
    if (!lpVersionInformation) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const DWORD size = lpVersionInformation->dwOSVersionInfoSize;
    // The caller's size field selects the plain or the extended record; any other size fails
    // before anything is written.
    if (size != sizeof(OSVERSIONINFO) && size != sizeof(OSVERSIONINFOEX)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    OSVERSIONINFOEX v = Current();
    // The caller's size replaces the stored one, which is that of the extended record.
    v.dwOSVersionInfoSize = size;
    // The plain record is the leading part of the extended one.
    std::memcpy(lpVersionInformation, &v, size);
    return TRUE;
}

BOOL GetVersionEx(LPOSVERSIONINFO lpVersionInformation) {
    // The cast relies on the size field: with the plain size, only the plain record's bytes are
    // written.
    return GetVersionEx(reinterpret_cast<LPOSVERSIONINFOEX>(lpVersionInformation));
}

DWORD GetVersion() {
    const OSVERSIONINFOEX v = Current();
    DWORD build = v.dwBuildNumber & 0x7FFF;
    if (v.dwPlatformId != VER_PLATFORM_WIN32_NT)
        build |= 0x8000;
    // Major in the low byte, minor in the next, build in the high word: 6.1.7601 gives 0x1DB10106.
    // A platform other than NT sets the top bit.
    return (v.dwMajorVersion & 0xFF) | ((v.dwMinorVersion & 0xFF) << 8) | (build << 16);
}

namespace platform {

void SetVersionInfo(const OSVERSIONINFOEX& info) {
    std::lock_guard<std::mutex> g(g_lock);
    g_version = info;
    // Keeps the stored size right even if info was filled without one.
    g_version.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEX);
}

void ResetVersion() {
    std::lock_guard<std::mutex> g(g_lock);
    g_version = Windows7();
}

} // namespace platform
