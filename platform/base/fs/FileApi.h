#pragma once
// The Win32 file and folder functions over the path mapping. Paths are the system's Windows-form
// paths; every failure sets the last error (GetLastError) in Win32 numbering.

#include "platform/base/Types.h"

struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;

constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x00000002;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x00000004;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x00000020;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
constexpr DWORD FILE_ATTRIBUTE_TEMPORARY = 0x00000100;

constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x00000001;
constexpr DWORD MOVEFILE_COPY_ALLOWED = 0x00000002;
constexpr DWORD MOVEFILE_DELAY_UNTIL_REBOOT = 0x00000004;
constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x00000008;

// Folders are FILE_ATTRIBUTE_DIRECTORY, files FILE_ATTRIBUTE_ARCHIVE; FILE_ATTRIBUTE_READONLY when
// nobody may write the entry, FILE_ATTRIBUTE_HIDDEN for names that begin with a dot.
DWORD GetFileAttributes(LPCTSTR lpFileName);

BOOL CreateDirectory(LPCTSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
BOOL RemoveDirectory(LPCTSTR lpPathName);
// A read-only file is not deleted (ERROR_ACCESS_DENIED), as on Windows.
BOOL DeleteFile(LPCTSTR lpFileName);
// MoveFile moves files across file systems (copy, then delete) and never replaces the target.
BOOL MoveFile(LPCTSTR lpExistingFileName, LPCTSTR lpNewFileName);
// MOVEFILE_DELAY_UNTIL_REBOOT is not supported (ERROR_NOT_SUPPORTED).
BOOL MoveFileEx(LPCTSTR lpExistingFileName, LPCTSTR lpNewFileName, DWORD dwFlags);
// Copies the bytes, the permissions and the last write time. Copying a file onto itself fails
// (ERROR_SHARING_VIOLATION) instead of emptying it; a failed copy leaves no partial target.
BOOL CopyFile(LPCTSTR lpExistingFileName, LPCTSTR lpNewFileName, BOOL bFailIfExists);

// The buffer functions return the length copied (without the terminator), or the size needed
// (with it) when the buffer is too small, leaving the buffer untouched; 0 on failure.
DWORD GetCurrentDirectory(DWORD nBufferLength, LPTSTR lpBuffer);
BOOL SetCurrentDirectory(LPCTSTR lpPathName);
// The full Windows form of a path, worked out from the text and the current folder alone.
// lpFilePart (when given) receives the position of the last name in the buffer, or null when the
// path ends with a backslash.
DWORD GetFullPathName(LPCTSTR lpFileName, DWORD nBufferLength, LPTSTR lpBuffer, LPTSTR* lpFilePart);
// The temporary folder ($TMPDIR, else /tmp) in Z: form with a trailing backslash.
DWORD GetTempPath(DWORD nBufferLength, LPTSTR lpBuffer);
// "<folder>\<up to 3 prefix characters><4 hex digits>.TMP". With uUnique 0 a free number is found
// and the file is created empty; otherwise only the name is made. lpTempFileName holds MAX_PATH
// characters. Returns the number used, 0 on failure.
UINT GetTempFileName(LPCTSTR lpPathName, LPCTSTR lpPrefixString, UINT uUnique, LPTSTR lpTempFileName);

// The executable's path in Z: form; every module handle (HMODULE, HINSTANCE, null) names the executable. A
// buffer that is too small receives the truncated, terminated path, the result is nSize and the last error
// ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileName(HANDLE hModule, LPTSTR lpFilename, DWORD nSize);

namespace platform {
// Only the user may use them: a folder (created with its missing parents) gets mode 0700, a file
// 0600. FALSE with the last error set when the path cannot be resolved or changed.
BOOL MakeFolderPrivate(LPCTSTR lpPathName);
BOOL MakeFilePrivate(LPCTSTR lpFileName);
} // namespace platform
