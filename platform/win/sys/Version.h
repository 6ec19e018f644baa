#pragma once
// The version the platform reports: Windows 7 Service Pack 1 (6.1, build 7601), a workstation.
// Tests may report any other version and put this one back.

#include "platform/base/Types.h"

constexpr DWORD VER_PLATFORM_WIN32s = 0;
constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;
constexpr BYTE VER_NT_WORKSTATION = 1;
constexpr BYTE VER_NT_DOMAIN_CONTROLLER = 2;
constexpr BYTE VER_NT_SERVER = 3;
constexpr WORD VER_SUITE_SINGLEUSERTS = 0x0100;

struct OSVERSIONINFOW {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128];
};
typedef OSVERSIONINFOW OSVERSIONINFO;
typedef OSVERSIONINFOW* LPOSVERSIONINFO;

struct OSVERSIONINFOEXW {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128];
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
};
typedef OSVERSIONINFOEXW OSVERSIONINFOEX;
typedef OSVERSIONINFOEXW* LPOSVERSIONINFOEX;

static_assert(sizeof(OSVERSIONINFO) == 276 && sizeof(OSVERSIONINFOEX) == 284);

// dwOSVersionInfoSize chooses the plain or the extended record; any other size fails with
// ERROR_INSUFFICIENT_BUFFER.
BOOL GetVersionEx(LPOSVERSIONINFO lpVersionInformation);
BOOL GetVersionEx(LPOSVERSIONINFOEX lpVersionInformation);
// Major version in the low byte, minor in the next, the build in the high word (its top bit set for
// the Windows 9x family).
DWORD GetVersion();

namespace platform {

// Reports the given version (its size field is ignored) until ResetVersion.
void SetVersionInfo(const OSVERSIONINFOEX& info);
void ResetVersion();

} // namespace platform
