#pragma once
// What the file and folder choosers show of the file system: a folder's entries with their sizes and
// times, the caller's filter masks, the chain of a folder's parents, the places beside the list (the
// home folder, Documents, the root, mounted media) and the texts of sizes and dates in the user's
// locale. Paths are in Windows form throughout; the mapping is the layer's (platform/base/fs).

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Types.h"

namespace platform {

struct FolderEntry {
    std::u16string name;
    bool folder = false;
    bool hidden = false;
    ULONGLONG size = 0;
    ULONGLONG writeTime = 0; // FILETIME value, UTC
};

// The entries of an existing folder in the layer's order (names compared without case); false with
// the last error set when the folder cannot be read.
bool ListFolder(const std::u16string& folder, std::vector<FolderEntry>& entries);

// The patterns of a filter mask ("*.html; *.htm"): split at ";", blanks trimmed, empty ones dropped.
std::vector<std::u16string> MaskPatterns(std::u16string_view mask);
// Whether the name matches one of the patterns (no patterns: every name).
bool MatchesPatterns(const std::vector<std::u16string>& patterns, std::u16string_view name);

// The folder without a trailing backslash, except at a drive's root ("Z:\").
std::u16string FolderForm(std::u16string path);
// The folder above (empty at the root).
std::u16string ParentFolder(const std::u16string& folder);
// The root and every folder down to the folder itself, in that order.
std::vector<std::u16string> FolderChain(const std::u16string& folder);
// The path's nearest existing folder: itself, or the first existing one above it; empty if none.
std::u16string NearestExistingFolder(const std::u16string& path);
// The path joined to a folder; a full path stays as it is.
std::u16string InFolder(const std::u16string& folder, const std::u16string& name);
bool IsFullPath(std::u16string_view path);

// The path as the desktop names it ("/home/user"), which is how the choosers show paths.
std::u16string ShownPath(const std::u16string& path);

struct ChooserPlace {
    std::u16string name; // in the language of the system's texts
    std::u16string path;
};
// The home folder, Documents, the file system's root and the media mounted under /media, /run/media
// and /mnt, each only when it exists.
std::vector<ChooserPlace> ChooserPlaces();

// "12 КБ": kilobytes rounded up, grouped as the user's locale groups digits.
std::u16string FileSizeText(ULONGLONG bytes);
// The local date and time as the user's locale writes them, without seconds.
std::u16string FileTimeText(ULONGLONG fileTime);

} // namespace platform
