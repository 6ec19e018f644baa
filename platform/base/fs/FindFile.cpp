/*
 * Runs Win32 folder searches as snapshots. FindFirstFile maps the path, collects the matching
 * entries with their status at once, hands out the first and registers the state, whose address is
 * the handle. FindNextFile then only walks that list, so entries made or removed later do not
 * show, and FindClose frees it. The set of open searches is shared under one mutex; FindNextFile
 * and FindClose look the handle up and use it while holding that lock.
 */
#include "platform/base/fs/FindFile.h"

#include <cerrno>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/base/fs/FileInfo.h"
#include "platform/base/fs/PathMap.h"
#include "platform/base/sys/LastError.h"

namespace {

struct FoundEntry {
    std::u16string name;
    platform::NativeFileInfo info;
};

struct FindState {
    std::vector<FoundEntry> entries;
    size_t next = 0;
};

// Open searches; a handle that is not in the set is refused instead of being followed.
std::mutex g_searchesMutex;
std::set<FindState*> g_searches;

// The length limit also serves Fill: a name of at most MAX_PATH - 1 units leaves room for the
// terminator in cFileName.
bool IsShowableName(std::u16string_view name) {
    for (char16_t c : name) {
        if (c < 0x20 || c == u'\\' || c == u':' || c == u'*' || c == u'?' || c == u'"' || c == u'<' ||
            c == u'>' || c == u'|') {
            return false;
        }
    }
    return !name.empty() && name.size() < MAX_PATH;
}

void Fill(const FoundEntry& e, WIN32_FIND_DATA& data) {
    data = WIN32_FIND_DATA();
    data.dwFileAttributes = e.info.attributes;
    data.ftCreationTime = {static_cast<DWORD>(e.info.creationTime),
                           static_cast<DWORD>(e.info.creationTime >> 32)};
    data.ftLastAccessTime = {static_cast<DWORD>(e.info.lastAccessTime),
                             static_cast<DWORD>(e.info.lastAccessTime >> 32)};
    data.ftLastWriteTime = {static_cast<DWORD>(e.info.lastWriteTime),
                            static_cast<DWORD>(e.info.lastWriteTime >> 32)};
    // A size of 0x100000005 becomes high 1 and low 5.
    data.nFileSizeHigh = static_cast<DWORD>(e.info.size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(e.info.size);
    e.name.copy(data.cFileName, e.name.size());
    data.cFileName[e.name.size()] = 0;
}

// Returns "/" for an entry directly under the root, where cutting at the slash would leave an
// empty string: "/a/b" gives "/a", "/a" gives "/".
std::string NativeParentOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

std::u16string LastNameOf(const std::u16string& full) {
    return full.substr(full.rfind(u'\\') + 1);
}

// The caller must hold g_searchesMutex. The pointer is only compared with those in the set, so a
// value that is not there gives null without being read.
FindState* Lookup(HANDLE h) {
    FindState* state = static_cast<FindState*>(h);
    return g_searches.count(state) != 0 ? state : nullptr;
}

} // namespace

HANDLE FindFirstFile(LPCTSTR lpFileName, LPWIN32_FIND_DATA lpFindFileData) {
    if (lpFileName == nullptr || lpFindFileData == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    platform::NativePath native;
    if (!platform::ToNativePath(lpFileName, native, true)) {
        return INVALID_HANDLE_VALUE;
    }
    // A full form of three characters is the root "Z:\", which has no last name to search for.
    // Past this check the native path has no trailing slash, so its last piece is the name or
    // mask.
    if (native.trailingSeparator || native.full.size() <= 3) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    const std::u16string mask = LastNameOf(native.full);
    const std::string folder = NativeParentOf(native.path);
    if (!native.parentExists) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }

    auto state = std::make_unique<FindState>();
    if (!platform::HasWildcards(mask)) {
        FoundEntry e;
        // The entry under its own spelling, which may differ in case from the one asked for.
        e.name = platform::FromNativeText(native.path.substr(native.path.rfind('/') + 1));
        if (native.exists && IsShowableName(e.name) &&
            platform::StatNativeFile(native.path, e.name, e.info)) {
            state->entries.push_back(std::move(e));
        }
    } else {
        std::vector<platform::DirEntry> listing;
        if (!platform::ListDirectory(folder, listing)) {
            platform::SetLastErrorForPath(ENOENT, native);
            return INVALID_HANDLE_VALUE;
        }
        // "." and ".." answer the masks made of stars and dots ("*", "*.*", "*."), as on Windows.
        const bool dotsMatch = mask.find_first_not_of(u"*.") == std::u16string::npos;
        // In "Z:\*" the last backslash is at index 2, so the mask applies to the root, which gets
        // no dot entries.
        const bool root = native.full.rfind(u'\\') == 2;
        if (!root && dotsMatch) {
            for (const char16_t* dots : {u".", u".."}) {
                FoundEntry e;
                if (platform::StatNativeFile(dots[1] == 0 ? folder : NativeParentOf(folder), dots, e.info)) {
                    e.name = dots;
                    state->entries.push_back(std::move(e));
                }
            }
        }
        const std::string prefix = folder == "/" ? folder : folder + "/";
        for (const platform::DirEntry& d : listing) {
            FoundEntry e;
            // An entry that vanished after the listing fails the status call and is left out; the
            // cheaper name checks come first to spare that call.
            if (IsShowableName(d.name) && platform::MatchWildcard(mask, d.name) &&
                platform::StatNativeFile(prefix + d.nativeName, d.name, e.info)) {
                e.name = d.name;
                state->entries.push_back(std::move(e));
            }
        }
    }
    if (state->entries.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    Fill(state->entries[0], *lpFindFileData);
    state->next = 1;
    // Ownership passes from the unique_ptr to the set of open searches, where FindClose finds and
    // deletes it.
    FindState* raw = state.release();
    std::lock_guard<std::mutex> lock(g_searchesMutex);
    g_searches.insert(raw);
    return raw;
}

BOOL FindNextFile(HANDLE hFindFile, LPWIN32_FIND_DATA lpFindFileData) {
    // Held until the return, so that a FindClose on another thread cannot delete the state while
    // an entry is copied.
    std::lock_guard<std::mutex> lock(g_searchesMutex);
    FindState* state = Lookup(hFindFile);
    if (state == nullptr || lpFindFileData == nullptr) {
        SetLastError(state == nullptr ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (state->next >= state->entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    Fill(state->entries[state->next++], *lpFindFileData);
    return TRUE;
}

BOOL FindClose(HANDLE hFindFile) {
    std::lock_guard<std::mutex> lock(g_searchesMutex);
    FindState* state = Lookup(hFindFile);
    if (state == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    g_searches.erase(state);
    delete state;
    return TRUE;
}
