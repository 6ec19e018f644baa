#include "platform/base/fs/PathMap.h"

#include <QChar>

#include <algorithm>
#include <cerrno>
#include <mutex>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/string/CodePage.h"
#include "platform/base/sys/LastError.h"

namespace platform {

namespace {

constexpr char16_t kSep = u'\\';

bool IsSeparator(char16_t c) {
    return c == u'\\' || c == u'/';
}

// Characters Windows refuses inside a file or folder name.
bool IsInvalidNameChar(char16_t c) {
    // Backslash and slash are absent since paths are split at them first; '*' and '?' are judged
    // apart by IsWildcard, as a search mask may hold them.
    return c < 0x20 || c == u'<' || c == u'>' || c == u':' || c == u'"' || c == u'|';
}

bool IsWildcard(char16_t c) {
    return c == u'*' || c == u'?';
}

// Guards g_current and g_currentSet. It is not recursive, so nothing that parses a relative path
// may be called while it is held.
std::mutex g_currentMutex;
std::u16string g_current;  // empty until first used
bool g_currentSet = false; // SetCurrentFolder has succeeded

std::u16string ProcessWorkingFolder() {
    std::string buf(4096, '\0');
    if (::getcwd(buf.data(), buf.size()) == nullptr) {
        return u"Z:\\";
    }
    // Cuts the zero padding, which would otherwise become part of the last folder's name.
    buf.resize(std::char_traits<char>::length(buf.c_str()));
    return FromNativePath(buf);
}

// The caller must hold g_currentMutex. The process's folder is read once and kept, so a later
// chdir does not change the result.
std::u16string CurrentFolderLocked() {
    if (g_current.empty()) {
        g_current = ProcessWorkingFolder();
    }
    return g_current;
}

// Splits a full Windows form ("Z:\a\b") into its names.
void SplitFull(std::u16string_view full, std::vector<std::u16string>& names) {
    size_t i = 3;
    while (i < full.size()) {
        size_t j = full.find(kSep, i);
        if (j == std::u16string_view::npos) {
            j = full.size();
        }
        if (j > i) {
            names.emplace_back(full.substr(i, j - i));
        }
        i = j + 1;
    }
}

struct ParsedPath {
    std::vector<std::u16string> names;
    bool trailingSeparator = false;
};

// Works on the text and the current folder alone. With the current folder Z:\a\b, "..\c" starts
// from the names a and b, drops b and ends as a and c. Names are checked in order, so a refused
// character fails the path even if a later ".." would remove that name.
bool ParsePath(std::u16string_view path, ParsedPath& parsed, bool wildcardsInLastName) {
    if (path.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        // UNC and device paths: nothing of ours lives there.
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    std::u16string_view rest = path;
    bool relative = true;
    if (path.size() >= 2 && path[1] == u':') {
        char16_t drive = path[0];
        if (drive != u'Z' && drive != u'z') {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return false;
        }
        // "Z:a" without a separator after the colon is relative to the current folder, as is a
        // bare "Z:".
        rest = path.substr(2);
        if (!rest.empty() && IsSeparator(rest[0])) {
            relative = false;
        }
    } else if (IsSeparator(path[0])) {
        relative = false;
    }
    if (relative) {
        std::lock_guard<std::mutex> lock(g_currentMutex);
        SplitFull(CurrentFolderLocked(), parsed.names);
    }
    parsed.trailingSeparator = !rest.empty() && IsSeparator(rest.back());

    std::vector<std::u16string_view> pieces;
    size_t i = 0;
    while (i < rest.size()) {
        size_t j = i;
        while (j < rest.size() && !IsSeparator(rest[j])) {
            ++j;
        }
        if (j > i) {
            pieces.push_back(rest.substr(i, j - i));
        }
        i = j + 1;
    }
    for (size_t k = 0; k < pieces.size(); ++k) {
        std::u16string_view piece = pieces[k];
        if (piece == u".") {
            continue;
        }
        if (piece == u"..") {
            if (!parsed.names.empty()) {
                parsed.names.pop_back();
            }
            continue;
        }
        std::u16string name(piece);
        const bool last = k + 1 == pieces.size();
        // Windows drops one trailing dot of any name, and all trailing dots and spaces of the last one;
        // a search mask keeps them ("*." asks for names without an extension).
        const bool mask = last && wildcardsInLastName && HasWildcards(name);
        // "a." becomes "a", but "a.." in the middle of a path stays as it is.
        if (!mask && name.size() >= 2 && name.back() == u'.' && name[name.size() - 2] != u'.') {
            name.pop_back();
        }
        if (last && !parsed.trailingSeparator && !mask) {
            while (!name.empty() && (name.back() == u'.' || name.back() == u' ')) {
                name.pop_back();
            }
            // A last name of dots and spaces only, such as "...", vanishes and the path then means
            // its folder.
            if (name.empty()) {
                continue;
            }
        }
        for (char16_t c : name) {
            if (IsInvalidNameChar(c) || (IsWildcard(c) && !(last && wildcardsInLastName))) {
                SetLastError(ERROR_INVALID_NAME);
                return false;
            }
        }
        parsed.names.push_back(std::move(name));
    }
    return true;
}

std::u16string JoinFull(const std::vector<std::u16string>& names) {
    std::u16string full = u"Z:\\";
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) {
            full += kSep;
        }
        full += names[i];
    }
    return full;
}

// Follows links, so a link to a folder counts and a dangling one does not. An empty string is the
// root here, because callers build paths by adding "/" and a name.
bool IsDirectoryNative(const std::string& native) {
    struct stat st;
    return ::stat(native.empty() ? "/" : native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The entry of a folder that a name stands for when it does not exist as written: the unique
// case-insensitive match, or the first of several in listing order.
bool FindNoCase(const std::string& nativeDir, std::u16string_view name, std::string& found) {
    DIR* dir = ::opendir(nativeDir.empty() ? "/" : nativeDir.c_str());
    if (dir == nullptr) {
        return false;
    }
    bool any = false;
    std::u16string best;
    while (dirent* e = ::readdir(dir)) {
        std::string_view entry(e->d_name);
        if (entry == "." || entry == "..") {
            continue;
        }
        std::u16string wide = FromNativeText(entry);
        if (CompareNamesNoCase(wide, name) != 0) {
            continue;
        }
        // readdir gives no fixed order, so the smallest spelling wins: of "Readme" and "README" it
        // is "README", since 'E' sorts before 'e'.
        if (!any || wide < best) {
            any = true;
            best = std::move(wide);
            found.assign(entry);
        }
    }
    ::closedir(dir);
    return any;
}

} // namespace

std::string ToNativeText(std::u16string_view text) {
    return Utf16ToUtf8(text);
}

std::u16string FromNativeText(std::string_view text) {
    return Utf8ToUtf16(text);
}

// The names keep the caller's spelling, and nothing has to exist. A trailing separator is put back
// except at the root, which already ends with one: "Z:/a/../" gives "Z:\".
bool GetFullWindowsPath(std::u16string_view path, std::u16string& full, bool wildcardsInLastName) {
    ParsedPath parsed;
    if (!ParsePath(path, parsed, wildcardsInLastName)) {
        return false;
    }
    full = JoinFull(parsed.names);
    if (parsed.trailingSeparator && !parsed.names.empty()) {
        full += kSep;
    }
    return true;
}

namespace {

// The common case without the pieces' own strings: an absolute path whose names Windows keeps as
// written (no ".", "..", trailing dot or space, wildcard or refused character, no trailing
// separator) and that stands on the disk as written. False sends the path the whole way.
bool QuickNativePath(std::u16string_view path, NativePath& native) {
    size_t i = 0;
    if (path.size() >= 3 && (path[0] == u'Z' || path[0] == u'z') && path[1] == u':' && IsSeparator(path[2]))
        i = 3;
    else if (!path.empty() && IsSeparator(path[0]) && (path.size() < 2 || !IsSeparator(path[1])))
        i = 1;
    else
        return false;
    std::u16string full = u"Z:\\";
    while (i < path.size()) {
        size_t j = i;
        while (j < path.size() && !IsSeparator(path[j])) {
            const char16_t c = path[j];
            if (IsInvalidNameChar(c) || IsWildcard(c))
                return false;
            ++j;
        }
        if (j > i) {
            const std::u16string_view name = path.substr(i, j - i);
            if (name.back() == u'.' || name.back() == u' ')
                return false;
            if (full.size() > 3)
                full += kSep;
            full += name;
        }
        i = j + 1;
    }
    if (full.size() <= 3 || IsSeparator(path.back()))
        return false;
    // Dropping "Z:" leaves "\a\b", which only needs its backslashes turned; the names themselves
    // hold none, since the path was split at them.
    std::string mapped = ToNativeText(std::u16string_view(full).substr(2));
    std::replace(mapped.begin(), mapped.end(), '\\', '/');
    struct stat st;
    // lstat lets a dangling link count as an existing entry. A miss may only mean a difference in
    // case, which the full way resolves.
    if (::lstat(mapped.c_str(), &st) != 0)
        return false;
    native = NativePath();
    native.isDirectory = S_ISLNK(st.st_mode) ? IsDirectoryNative(mapped) : S_ISDIR(st.st_mode);
    native.path = std::move(mapped);
    native.full = std::move(full);
    native.exists = true;
    native.parentExists = true;
    return true;
}

} // namespace

// Succeeds for any path that parses, existing or not; what the disk holds is told by exists,
// isDirectory and parentExists. The native path takes the spelling found on the disk, while full
// keeps the caller's: asked for Z:\a\B where only /a/b exists, path is "/a/b" and full is
// "Z:\a\B".
bool ToNativePath(std::u16string_view path, NativePath& native, bool wildcardsInLastName) {
    if (QuickNativePath(path, native))
        return true;
    ParsedPath parsed;
    if (!ParsePath(path, parsed, wildcardsInLastName)) {
        return false;
    }
    native = NativePath();
    native.full = JoinFull(parsed.names);
    native.trailingSeparator = parsed.trailingSeparator;

    std::string current;   // "" is the root
    bool reachable = true; // every folder so far exists
    native.exists = true;  // the root
    native.isDirectory = true;
    native.parentExists = true;
    size_t first = 0;
    // A path mostly stands on the disk as written: one status of the whole path, or else of its
    // folder, spares the look-up of every folder on the way.
    const size_t n = parsed.names.size();
    if (n > 0 && !(wildcardsInLastName && HasWildcards(parsed.names.back()))) {
        std::string folder;
        for (size_t i = 0; i + 1 < n; ++i)
            folder += "/" + ToNativeText(parsed.names[i]);
        const std::string written = folder + "/" + ToNativeText(parsed.names.back());
        struct stat st;
        if (::lstat(written.c_str(), &st) == 0) {
            current = written;
            native.isDirectory = S_ISLNK(st.st_mode) ? IsDirectoryNative(current) : S_ISDIR(st.st_mode);
            first = n;
        } else if (errno == ENOENT && n > 1 && IsDirectoryNative(folder)) {
            // Only the last name is unknown, so the loop starts there with its folder already
            // resolved.
            current = std::move(folder);
            first = n - 1;
        }
    }
    // Once a folder is missing, reachable stays false and the remaining names are added as written
    // without touching the disk. Each step needs the spelling that the step before it settled.
    for (size_t i = first; i < parsed.names.size(); ++i) {
        const std::u16string& name = parsed.names[i];
        const bool last = i + 1 == parsed.names.size();
        if (last) {
            native.parentExists = reachable;
        }
        std::string candidate = current + "/" + ToNativeText(name);
        bool found = false;
        int known = -1; // 1 or 0 when the entry's own status says whether it is a folder
        if (reachable && !(last && wildcardsInLastName && HasWildcards(name))) {
            struct stat st;
            if (::lstat(candidate.c_str(), &st) == 0) {
                found = true;
                // Only a link needs the status of what it points to.
                if (!S_ISLNK(st.st_mode))
                    known = S_ISDIR(st.st_mode) ? 1 : 0;
            } else if (errno == ENOENT) {
                std::string entry;
                if (FindNoCase(current, name, entry)) {
                    candidate = current + "/" + entry;
                    found = true;
                }
            }
        }
        current = std::move(candidate);
        // A file in the middle of a path is found but is no folder, so the names below it become
        // unreachable.
        reachable = found && (known >= 0 ? known == 1 : IsDirectoryNative(current));
        if (last) {
            native.exists = found;
            native.isDirectory = reachable;
        }
    }
    native.path = current.empty() ? std::string("/") : current;
    // With the slash kept, the system refuses a file named with a trailing separator with ENOTDIR,
    // which SetLastErrorForPath turns into ERROR_INVALID_NAME.
    if (native.trailingSeparator && !current.empty()) {
        native.path += '/';
    }
    if (native.trailingSeparator && !parsed.names.empty()) {
        native.full += kSep;
    }
    return true;
}

bool ToNativePath(std::u16string_view path, std::string& native) {
    NativePath mapped;
    if (!ToNativePath(path, mapped)) {
        return false;
    }
    native = std::move(mapped.path);
    return true;
}

bool ToNativePath(LPCTSTR path, NativePath& native, bool wildcardsInLastName) {
    if (path == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return ToNativePath(std::u16string_view(path), native, wildcardsInLastName);
}

bool ToNativePath(LPCTSTR path, std::string& native) {
    if (path == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return ToNativePath(std::u16string_view(path), native);
}

// Resolves "." and ".." by text, without following links: "/a/../b/./c" gives "Z:\b\c". A relative
// path starts from the process's working folder, not from the one SetCurrentFolder keeps; if that
// cannot be read, it starts at the root.
std::u16string FromNativePath(std::string_view native) {
    std::string absolute;
    if (native.empty() || native[0] != '/') {
        std::string buf(4096, '\0');
        if (::getcwd(buf.data(), buf.size()) != nullptr) {
            absolute = buf.c_str();
        }
        absolute += '/';
    }
    absolute += native;
    std::vector<std::u16string> names;
    size_t i = 0;
    while (i < absolute.size()) {
        size_t j = absolute.find('/', i);
        if (j == std::string::npos) {
            j = absolute.size();
        }
        std::string_view piece(absolute.data() + i, j - i);
        if (piece == "..") {
            if (!names.empty()) {
                names.pop_back();
            }
        } else if (!piece.empty() && piece != ".") {
            names.push_back(FromNativeText(piece));
        }
        i = j + 1;
    }
    return JoinFull(names);
}

// Windows tells a missing folder from a missing file, but ENOENT covers both, so the flags
// ToNativePath worked out decide. The order matters: a missing parent must be tested before the
// plain ENOENT case.
DWORD SetLastErrorForPath(int err, const NativePath& path) {
    DWORD code;
    if ((err == ENOENT || err == ENOTDIR) && !path.parentExists) {
        code = ERROR_PATH_NOT_FOUND;
    } else if (err == ENOTDIR && path.exists && path.trailingSeparator) {
        code = ERROR_INVALID_NAME;
    } else if (err == ENOENT) {
        code = ERROR_FILE_NOT_FOUND;
    } else {
        code = ErrorFromErrno(err);
    }
    SetLastError(code);
    return code;
}

// Maps one unit to one unit, so name lengths and positions stay comparable. Halves of surrogate
// pairs come back unchanged and therefore compare exactly.
char16_t UpcaseNameChar(char16_t c) {
    if (c < 0x80) {
        return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
    }
    if (c >= 0xD800 && c <= 0xDFFF) {
        return c;
    }
    char32_t up = QChar::toUpper(static_cast<char32_t>(c));
    return up <= 0xFFFF ? static_cast<char16_t>(up) : c;
}

// Orders by upper-case value, so "ab" comes before "a_" ('B' is 0x42, '_' is 0x5F). When one name
// begins the other, the shorter comes first.
int CompareNamesNoCase(std::u16string_view a, std::u16string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        char16_t x = UpcaseNameChar(a[i]);
        char16_t y = UpcaseNameChar(b[i]);
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

bool HasWildcards(std::u16string_view text) {
    return std::any_of(text.begin(), text.end(), IsWildcard);
}

namespace {

// Dynamic programming over mask and name positions, so masks with many stars stay linear per cell.
bool MatchCore(std::u16string_view mask, std::u16string_view name, bool starsSkipDots) {
    const size_t m = mask.size();
    const size_t n = name.size();
    // next[j]: mask[i+1..] matches name[j..]; cur[j]: mask[i..] matches name[j..].
    std::vector<char> next(n + 1, 0), cur(n + 1, 0);
    next[n] = 1;
    for (size_t i = m; i-- > 0;) {
        const char16_t mc = mask[i];
        // Runs from the end of the name because a star reads cur[j + 1] from this same row.
        for (size_t j = n + 1; j-- > 0;) {
            bool ok = false;
            if (mc == u'*') {
                // The star stands for nothing (next[j]) or takes this character and goes on (cur[j
                // + 1]).
                ok = next[j] || (j < n && !(starsSkipDots && name[j] == u'.') && cur[j + 1]);
            } else if (mc == u'?') {
                // One character other than a dot; at a dot or the end a '?' may stand for nothing.
                if (j < n && name[j] != u'.') {
                    ok = next[j + 1];
                }
                // So "a?.txt" also finds "a.txt": at the dot the '?' is skipped and ".txt" is
                // matched from there.
                if (!ok && (j == n || name[j] == u'.')) {
                    ok = next[j];
                }
            } else if (j < n) {
                ok = UpcaseNameChar(mc) == UpcaseNameChar(name[j]) && next[j + 1];
            }
            cur[j] = ok ? 1 : 0;
        }
        std::swap(next, cur);
    }
    return next[0] != 0;
}

} // namespace

bool MatchWildcard(std::u16string_view mask, std::u16string_view name) {
    if (mask == u"*" || mask == u"*.*") {
        return true;
    }
    if (mask.size() >= 2 && mask.substr(mask.size() - 2) == u".*") {
        // "name.*" also finds "name" without an extension.
        if (MatchCore(mask.substr(0, mask.size() - 2), name, false)) {
            return true;
        }
        return MatchCore(mask, name, false);
    }
    // "*." tries the mask "*" without dots, so "makefile" matches and "a.txt" does not.
    if (!mask.empty() && mask.back() == u'.') {
        // A trailing dot asks for names without an extension: no wildcard may take a dot.
        return MatchCore(mask.substr(0, mask.size() - 1), name, true);
    }
    return MatchCore(mask, name, false);
}

// Leaves entries empty when the folder cannot be opened. Names Windows cannot show are still
// listed; filtering them is left to the caller.
bool ListDirectory(const std::string& nativeDir, std::vector<DirEntry>& entries) {
    entries.clear();
    DIR* dir = ::opendir(nativeDir.empty() ? "/" : nativeDir.c_str());
    if (dir == nullptr) {
        SetLastErrorFromErrno(errno);
        return false;
    }
    std::string prefix = nativeDir;
    if (prefix.empty() || prefix.back() != '/') {
        prefix += '/';
    }
    while (dirent* e = ::readdir(dir)) {
        std::string_view native(e->d_name);
        if (native == "." || native == "..") {
            continue;
        }
        DirEntry entry;
        entry.nativeName.assign(native);
        entry.name = FromNativeText(native);
        // The listing's own type spares a status call; only links and entries reported without a
        // type need one.
        if (e->d_type == DT_DIR) {
            entry.isDirectory = true;
        } else if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
            entry.isDirectory = IsDirectoryNative(prefix + entry.nativeName);
        }
        entries.push_back(std::move(entry));
    }
    ::closedir(dir);
    std::sort(entries.begin(), entries.end(), [](const DirEntry& a, const DirEntry& b) {
        int c = CompareNamesNoCase(a.name, b.name);
        if (c != 0) {
            return c < 0;
        }
        // Names equal but for case need a fixed order, as readdir and std::sort promise none.
        return a.nativeName < b.nativeName;
    });
    return true;
}

std::u16string GetCurrentFolder() {
    std::lock_guard<std::mutex> lock(g_currentMutex);
    return CurrentFolderLocked();
}

// Changes only the folder kept here; the process's own working folder stays as it is.
bool SetCurrentFolder(std::u16string_view path) {
    NativePath native;
    if (!ToNativePath(path, native)) {
        return false;
    }
    if (!native.exists) {
        SetLastError(native.parentExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
        return false;
    }
    if (!native.isDirectory) {
        SetLastError(ERROR_DIRECTORY);
        return false;
    }
    if (::access(native.path.c_str(), X_OK) != 0) {
        SetLastErrorFromErrno(errno);
        return false;
    }
    std::u16string full = native.full;
    // Stored without the trailing backslash, so "Z:\a\" is kept as "Z:\a", while the root keeps
    // its own.
    if (full.size() > 3 && full.back() == kSep) {
        full.pop_back();
    }
    // Taken only now: ToNativePath locks the same mutex for a relative path and would deadlock.
    std::lock_guard<std::mutex> lock(g_currentMutex);
    g_current = std::move(full);
    g_currentSet = true;
    return true;
}

// Stays false when the folder was merely read, since CurrentFolderLocked fills g_current without
// setting the flag.
bool IsCurrentFolderSet() {
    std::lock_guard<std::mutex> lock(g_currentMutex);
    return g_currentSet;
}

} // namespace platform
