#pragma once
// What the Win32 functions report about a native entry: attributes, times and size.

#include <string>
#include <string_view>

#include "platform/base/Types.h"

namespace platform {

struct NativeFileInfo {
    DWORD attributes = 0;
    ULONGLONG creationTime = 0; // FILETIME values, UTC
    ULONGLONG lastAccessTime = 0;
    ULONGLONG lastWriteTime = 0;
    ULONGLONG size = 0;
};

// Symbolic links are followed; a dangling link reports itself. name is the entry's name as the
// system sees it (it decides FILE_ATTRIBUTE_HIDDEN). false with errno set when nothing is there.
bool StatNativeFile(const std::string& nativePath, std::u16string_view name, NativeFileInfo& info);

// The same entry (device and inode) behind both native paths.
bool IsSameNativeFile(const std::string& a, const std::string& b);

} // namespace platform
