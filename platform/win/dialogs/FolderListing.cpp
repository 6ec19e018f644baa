/*
 * Reads folders, splits and matches filter masks, walks paths up to the root, and formats sizes
 * and times for the choosers. FolderForm gives a path one spelling; ParentFolder takes a single
 * step up from it, and FolderChain and NearestExistingFolder repeat that step until it yields an
 * empty string. ChooserPlaces gathers candidates from the shell folders and the mount table and
 * keeps those that exist. Nothing is stored between calls, but several functions put the last
 * error back after probing a path.
 */
#include "platform/win/dialogs/FolderListing.h"

#include <fstream>
#include <sstream>

#include "platform/base/datetime/DateLocale.h"
#include "platform/base/datetime/TimeFormat.h"
#include "platform/base/fs/FileApi.h"
#include "platform/base/fs/FileInfo.h"
#include "platform/base/fs/PathMap.h"
#include "platform/base/fs/ShellFolders.h"
#include "platform/base/locale/LocaleApi.h"
#include "platform/base/sys/Clock.h"
#include "platform/base/sys/LastError.h"

namespace platform {

namespace {

// A primary language other than English selects the Russian texts, both for the place names and
// for the size unit.
bool Russian() {
    return PRIMARYLANGID(GetDefaultMessageLanguage()) != LANG_ENGLISH;
}

// Cuts blanks but leaves tabs. In " *.htm " the first non-blank is at 1 and the last at 5, so 5
// characters are kept.
std::u16string Trimmed(std::u16string_view s) {
    const size_t first = s.find_first_not_of(u' ');
    // An empty or all-blank text must leave here, because substr(npos) would throw.
    if (first == std::u16string_view::npos) {
        return std::u16string();
    }
    return std::u16string(s.substr(first, s.find_last_not_of(u' ') - first + 1));
}

// Empty when the lookup fails; IsExistingFolder refuses an empty path, so ChooserPlaces then drops
// that place.
std::u16string ShellFolder(int csidl) {
    std::string native;
    return GetShellFolderNative(csidl, native) ? FolderForm(FromNativePath(native)) : std::u16string();
}

bool IsExistingFolder(const std::u16string& path) {
    // This is a probe whose failure is an ordinary answer, so the caller's last error is put back
    // afterwards.
    const DWORD lastError = GetLastError();
    NativePath native;
    const bool ok = !path.empty() && ToNativePath(path, native) && native.isDirectory;
    SetLastError(lastError);
    return ok;
}

// A mount point as /proc/self/mounts writes it: blanks and tabs as octal escapes.
std::string Unescaped(const std::string& field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        // The first digit stops at 3 so that the value fits a byte (\377 is 255). "\040" gives 0 *
        // 64 + 4 * 8 + 0 = 32, a blank.
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3') {
            out.push_back(static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                            (field[i + 3] - '0')));
            i += 3;
        } else {
            out.push_back(field[i]);
        }
    }
    return out;
}

std::vector<std::string> MountedMedia() {
    std::vector<std::string> points;
    std::ifstream mounts("/proc/self/mounts");
    std::string line;
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string device, point;
        fields >> device >> point;
        // Unescape after the split: the escapes keep blanks out of the field, and decoding the
        // line first would break a mount point with a blank in two.
        point = Unescaped(point);
        for (const char* base : {"/media/", "/run/media/", "/mnt/"}) {
            // The length test leaves out a mount point that is nothing but the base itself.
            if (point.starts_with(base) && point.size() > std::string(base).size()) {
                points.push_back(point);
                break;
            }
        }
    }
    return points;
}

} // namespace

bool ListFolder(const std::u16string& folder, std::vector<FolderEntry>& entries) {
    entries.clear();
    NativePath native;
    if (!ToNativePath(folder, native)) {
        return false;
    }
    if (!native.isDirectory) {
        // A path that exists but is a file gets a different error from one that is missing.
        SetLastError(native.exists ? ERROR_DIRECTORY : ERROR_PATH_NOT_FOUND);
        return false;
    }
    std::vector<DirEntry> listed;
    if (!ListDirectory(native.path, listed)) {
        return false;
    }
    std::string base = native.path;
    // The root already ends in a slash; other folders need one before a name is appended.
    if (!base.ends_with('/')) {
        base.push_back('/');
    }
    for (const DirEntry& e : listed) {
        FolderEntry entry;
        entry.name = e.name;
        entry.folder = e.isDirectory;
        NativeFileInfo info;
        // When the stat succeeds, its attributes replace the listing's idea of what is a folder.
        // When it fails, the entry is still listed, with size and time left at 0.
        if (StatNativeFile(base + e.nativeName, e.name, info)) {
            entry.folder = (info.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            entry.hidden = (info.attributes & FILE_ATTRIBUTE_HIDDEN) != 0;
            entry.size = entry.folder ? 0 : info.size;
            entry.writeTime = info.lastWriteTime;
        } else {
            // Without attributes, the leading dot decides whether the entry counts as hidden.
            entry.hidden = e.name.starts_with(u'.');
        }
        entries.push_back(std::move(entry));
    }
    return true;
}

std::vector<std::u16string> MaskPatterns(std::u16string_view mask) {
    std::vector<std::u16string> patterns;
    size_t start = 0;
    // With "<=" a last piece of length zero is still visited and then dropped as empty. For
    // "*.html; *.htm" (13 characters) the pieces start at 0 and 7, and start then becomes 14 and
    // ends the loop.
    while (start <= mask.size()) {
        size_t end = mask.find(u';', start);
        if (end == std::u16string_view::npos) {
            end = mask.size();
        }
        std::u16string pattern = Trimmed(mask.substr(start, end - start));
        if (!pattern.empty()) {
            patterns.push_back(std::move(pattern));
        }
        start = end + 1;
    }
    return patterns;
}

bool MatchesPatterns(const std::vector<std::u16string>& patterns, std::u16string_view name) {
    if (patterns.empty()) {
        return true;
    }
    for (const std::u16string& p : patterns) {
        if (MatchWildcard(p, name)) {
            return true;
        }
    }
    return false;
}

std::u16string FolderForm(std::u16string path) {
    // Stopping at three characters keeps the backslash of "Z:\", which would otherwise come to
    // mean the drive without its root.
    while (path.size() > 3 && path.back() == u'\\') {
        path.pop_back();
    }
    // A bare "Z:" becomes "Z:\", so a drive's root has one spelling.
    if (path.size() == 2 && path[1] == u':') {
        path.push_back(u'\\');
    }
    return path;
}

std::u16string ParentFolder(const std::u16string& folder) {
    const std::u16string f = FolderForm(folder);
    const size_t slash = f.find_last_of(u'\\');
    // Three characters or fewer is a root such as "Z:\". The empty result is what ends the loops
    // in FolderChain and NearestExistingFolder.
    if (slash == std::u16string::npos || f.size() <= 3) {
        return std::u16string();
    }
    return FolderForm(f.substr(0, slash == 2 ? 3 : slash));
}

std::vector<std::u16string> FolderChain(const std::u16string& folder) {
    std::vector<std::u16string> chain;
    // Each parent is shorter than its child, so the loop ends; inserting at the front puts the
    // root first.
    for (std::u16string f = FolderForm(folder); !f.empty(); f = ParentFolder(f)) {
        chain.insert(chain.begin(), f);
    }
    return chain;
}

std::u16string NearestExistingFolder(const std::u16string& path) {
    std::u16string full;
    const DWORD lastError = GetLastError();
    const bool ok = !path.empty() && GetFullWindowsPath(path, full);
    SetLastError(lastError);
    if (!ok) {
        return std::u16string();
    }
    // The path is made full beforehand, so a relative one can also climb to its drive's root.
    for (std::u16string f = FolderForm(full); !f.empty(); f = ParentFolder(f)) {
        if (IsExistingFolder(f)) {
            return f;
        }
    }
    return std::u16string();
}

bool IsFullPath(std::u16string_view p) {
    // A drive letter with a colon is enough, so "C:name" counts as full too, as does a leading
    // slash of either kind.
    return (p.size() >= 2 && p[1] == u':') || (!p.empty() && (p[0] == u'\\' || p[0] == u'/'));
}

std::u16string InFolder(const std::u16string& folder, const std::u16string& name) {
    if (IsFullPath(name)) {
        return name;
    }
    // A drive's root already ends in a backslash, so "Z:\" and "a" give "Z:\a" without doubling
    // it.
    return folder.ends_with(u'\\') ? folder + name : folder + u"\\" + name;
}

std::u16string ShownPath(const std::u16string& path) {
    std::string native;
    const DWORD lastError = GetLastError();
    const bool ok = ToNativePath(path, native);
    SetLastError(lastError);
    // A path that cannot be mapped is shown as it was given.
    if (!ok) {
        return path;
    }
    // The size test keeps the root "/" from becoming empty.
    if (native.size() > 1 && native.ends_with('/')) {
        native.pop_back();
    }
    return FromNativeText(native);
}

std::vector<ChooserPlace> ChooserPlaces() {
    const bool ru = Russian();
    std::vector<ChooserPlace> places;
    auto add = [&](std::u16string name, const std::u16string& path) {
        // Places that do not exist are left out silently, so the number of places varies between
        // calls.
        if (IsExistingFolder(path)) {
            places.push_back({std::move(name), FolderForm(path)});
        }
    };
    add(ru ? u"Домашняя папка" : u"Home", ShellFolder(CSIDL_PROFILE));
    add(ru ? u"Документы" : u"Documents", ShellFolder(CSIDL_PERSONAL));
    add(ru ? u"Файловая система" : u"File System", u"Z:\\");
    for (const std::string& point : MountedMedia()) {
        const std::u16string path = FromNativePath(point);
        // The label is the last part of the mount point: "/run/media/user/USB" is shown as "USB".
        add(FromNativeText(point.substr(point.find_last_of('/') + 1)), path);
    }
    return places;
}

std::u16string FileSizeText(ULONGLONG bytes) {
    // Rounds up, so 1 byte shows as 1, 1025 bytes as 2, and an empty file as 0.
    const ULONGLONG kb = (bytes + 1023) / 1024;
    std::u16string digits;
    for (const char c : std::to_string(kb)) {
        digits.push_back(static_cast<char16_t>(c));
    }
    // The blank stands in if the locale query leaves the buffer unwritten.
    char16_t separator[8] = u" ";
    GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, separator, 8);
    std::u16string grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A separator goes where the digits left are a multiple of three: in "1206" that is before
        // index 1, giving "1 206" with a blank as separator.
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            grouped += separator;
        }
        grouped.push_back(digits[i]);
    }
    return grouped + (Russian() ? u" КБ" : u" KB");
}

std::u16string FileTimeText(ULONGLONG fileTime) {
    const FILETIME utc{static_cast<DWORD>(fileTime & 0xFFFFFFFFu), static_cast<DWORD>(fileTime >> 32)};
    FILETIME local{};
    SYSTEMTIME st{};
    const DateLocale* locale = FindDateLocale(LOCALE_USER_DEFAULT);
    // A zero time means none is known, as for an entry whose stat failed, and gives an empty text
    // rather than a date in 1601.
    if (locale == nullptr || fileTime == 0 || !FileTimeToLocalFileTime(&utc, &local) ||
        !FileTimeToSystemTime(&local, &st)) {
        return std::u16string();
    }
    OleDateParts parts;
    parts.year = st.wYear;
    parts.month = st.wMonth;
    parts.day = st.wDay;
    parts.hour = st.wHour;
    parts.minute = st.wMinute;
    // SYSTEMTIME counts the days from Sunday as 0; the date parts get Sunday as 1.
    parts.dayOfWeek = st.wDayOfWeek + 1;
    // The locale's time picture without its seconds.
    std::u16string time = locale->time;
    // The longer form is tried first, since ":s" would also match inside ":ss" and leave an "s"
    // behind. "HH:mm:ss" becomes "HH:mm".
    for (const char16_t* seconds : {u":ss", u":s"}) {
        const size_t at = time.find(seconds);
        if (at != std::u16string::npos) {
            time.erase(at, std::char_traits<char16_t>::length(seconds));
            break;
        }
    }
    const CString date = FormatDatePicture(*locale, locale->shortDate, parts);
    const CString clock = FormatDatePicture(*locale, time.c_str(), parts);
    return std::u16string(date.GetString()) + u" " + clock.GetString();
}

} // namespace platform
