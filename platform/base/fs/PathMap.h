#pragma once
// The system sees Windows-form paths; the Linux root is drive Z: ("Z:\home\user\x.txt" is
// "/home/user/x.txt"). Every file-system call of the layer maps its path here first, and every native
// path the layer hands to the system is mapped back. Names that do not exist as written are resolved
// case-insensitively, component by component, as Windows would find them.

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Types.h"

namespace platform {

// UTF-16 text <-> the UTF-8 bytes of native names. Unpaired surrogates and invalid bytes become U+FFFD.
std::string ToNativeText(std::u16string_view text);
std::u16string FromNativeText(std::string_view text);

// A system path mapped to the native file system.
struct NativePath {
    std::string path;               // absolute native path (UTF-8); a trailing "/" when the input had one
    std::u16string full;            // the full Windows form the native path came from
    bool exists = false;            // the whole path names an existing entry
    bool parentExists = false;      // every folder above the last component exists
    bool isDirectory = false;       // it exists and is a folder (symbolic links followed)
    bool trailingSeparator = false; // the input ended with a separator
};

// The full Windows form: absolute on drive Z:, backslashes only, "." and ".." applied, trailing dots
// and spaces of the last name dropped as Windows does. Relative paths start at the layer's current
// folder. Fails with ERROR_PATH_NOT_FOUND for other drives and UNC paths, ERROR_INVALID_NAME for
// characters Windows does not allow in names (wildcards are allowed in the last name only when asked).
// Sets the last error on failure; leaves it alone on success.
bool GetFullWindowsPath(std::u16string_view path, std::u16string& full, bool wildcardsInLastName = false);

// Maps a system path to a native one (see GetFullWindowsPath), resolving each existing component
// case-insensitively. A component that does not exist is kept as written, so new files can be created.
bool ToNativePath(std::u16string_view path, NativePath& native, bool wildcardsInLastName = false);
bool ToNativePath(std::u16string_view path, std::string& native);
// The system's own strings (LPCTSTR, CString); a null path fails with ERROR_INVALID_PARAMETER.
bool ToNativePath(LPCTSTR path, NativePath& native, bool wildcardsInLastName = false);
bool ToNativePath(LPCTSTR path, std::string& native);

// Maps a native path back to Windows form ("/" -> "Z:\"). Relative native paths start at the
// process's working folder.
std::u16string FromNativePath(std::string_view native);

// Sets the last error for a failed native call on a mapped path and returns it: a missing entry is
// ERROR_PATH_NOT_FOUND when a folder above it is missing, else ERROR_FILE_NOT_FOUND.
DWORD SetLastErrorForPath(int err, const NativePath& path);

// Windows file-name comparison: each UTF-16 unit upper-cased (Cyrillic included), then ordinal.
char16_t UpcaseNameChar(char16_t c);
int CompareNamesNoCase(std::u16string_view a, std::u16string_view b);

// Wildcard masks as FindFirstFile reads them, case-insensitive: "*" any run, "?" one character (none
// at a dot or the end), "*.*" and a trailing ".*" also match names without an extension, a trailing
// "." matches names without one.
bool MatchWildcard(std::u16string_view mask, std::u16string_view name);
bool HasWildcards(std::u16string_view text);

struct DirEntry {
    std::u16string name;    // the entry's name as the system sees it
    std::string nativeName; // its native bytes
    bool isDirectory = false;
};

// The entries of a native folder without "." and "..", sorted as Windows lists them (by
// CompareNamesNoCase, then ordinally). Fails with the last error set.
bool ListDirectory(const std::string& nativeDir, std::vector<DirEntry>& entries);

// The layer's current folder in full Windows form (no trailing backslash except at the root). It
// starts as the process's working folder; changing it does not change the process's.
std::u16string GetCurrentFolder();
bool SetCurrentFolder(std::u16string_view path);
// True once the current folder was set (by the program or a chooser) rather than inherited.
bool IsCurrentFolderSet();

} // namespace platform
