#pragma once
// FindFirstFile / FindNextFile / FindClose over the path mapping. Entries come in Windows' order
// (names compared case-insensitively), "." and ".." first in every folder but the root; masks match
// case-insensitively with Windows' wildcard rules. Names Windows cannot show (with ':' or '\' and
// the like) are left out.

#include "platform/base/Types.h"

struct WIN32_FIND_DATA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    WCHAR cFileName[MAX_PATH];
    WCHAR cAlternateFileName[14];
};
typedef WIN32_FIND_DATA* LPWIN32_FIND_DATA;

// A path ending with a backslash finds nothing (ERROR_FILE_NOT_FOUND), as on Windows. Fails with
// INVALID_HANDLE_VALUE and ERROR_FILE_NOT_FOUND when nothing matches, ERROR_PATH_NOT_FOUND when the
// folder is missing.
HANDLE FindFirstFile(LPCTSTR lpFileName, LPWIN32_FIND_DATA lpFindFileData);
// FALSE with ERROR_NO_MORE_FILES after the last entry; ERROR_INVALID_HANDLE for a handle that is not
// an open search.
BOOL FindNextFile(HANDLE hFindFile, LPWIN32_FIND_DATA lpFindFileData);
BOOL FindClose(HANDLE hFindFile);
