/*
 * Keeps the key trees as folders on disk, with each key's values in one file that is replaced as a
 * whole. A path is split into parts, each part is mapped to a folder name, and the key file in the
 * last folder is loaded through ReadKeyRecord. Reads take no file lock and rely on the rename in
 * SaveKey to see either the old file or the new one. Changes first copy the store folder's path,
 * then hold a ChangeLock while they load, alter and save the record. The path has to be fetched
 * before the lock, since both use the same non-recursive mutex.
 */
#include "platform/base/profile/ProfileStore.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <mutex>
#include <string>
#include <unordered_set>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/fs/PathMap.h"
#include "platform/base/fs/ShellFolders.h"
#include "platform/base/profile/KeyFile.h"
#include "platform/base/sys/LastError.h"

using platform::profile_detail::KeyRecord;
using platform::profile_detail::StoredValue;

namespace {

constexpr const char* kKeyFile = ".key";
constexpr size_t kMaxNameLength = 255; // the registry's limit for a key name

struct StoreState {
    std::mutex lock; // changes within the process; the file lock orders processes
    // Empty means the default folder, which is worked out afresh on each call of StoreFolder.
    std::string folder;
};

// A function-local static is built on first use, so the store also works when called while other
// static objects are being set up.
StoreState& State() {
    static StoreState s;
    return s;
}

std::string Join(const std::string& folder, const std::string& name) {
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Returns a copy, so the caller's path stays valid if the folder is switched afterwards. Calling
// this with a ChangeLock held would deadlock on the mutex.
std::string StoreFolder() {
    StoreState& s = State();
    std::lock_guard<std::mutex> hold(s.lock);
    if (s.folder.empty())
        return Join(platform::GetUserConfigFolderNative(), "pelmar-profile");
    return s.folder;
}

// These strings are folder names on disk; changing one would cut the store off from the keys
// already saved under it.
const char* RootName(platform::ProfileRoot root) {
    switch (root) {
    case platform::ProfileRoot::ClassesRoot:
        return "HKEY_CLASSES_ROOT";
    case platform::ProfileRoot::CurrentUser:
        return "HKEY_CURRENT_USER";
    case platform::ProfileRoot::LocalMachine:
        return "HKEY_LOCAL_MACHINE";
    case platform::ProfileRoot::Users:
        return "HKEY_USERS";
    case platform::ProfileRoot::IniFiles:
        break;
    }
    return "INI";
}

std::u16string UpperName(std::u16string_view name) {
    std::u16string upper(name);
    for (char16_t& c : upper)
        c = platform::UpcaseNameChar(c);
    return upper;
}

// The upper-casing works unit by unit and never changes a length, so names of different length
// cannot match and are ruled out first.
bool SameName(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() && platform::CompareNamesNoCase(a, b) == 0;
}

// The folder name of a key: its upper-cased name, escaped for the file system. Long names are cut
// and made unique with a hash; the key's file keeps the real name.
std::string FolderName(std::u16string_view name) {
    const std::string text = platform::profile_detail::EscapeText(UpperName(name));
    std::string out;
    static const char hex[] = "0123456789ABCDEF";
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The slash would split the folder name, and a leading dot would clash with the store's
        // own files and be skipped by ListProfileSubKeys. The percent sign is escaped to keep the
        // mapping unambiguous: "A/B" becomes "A%2FB", while a key really named "A%2FB" becomes
        // "A%252FB".
        if (c == '%' || c == '/' || (i == 0 && c == '.')) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        } else {
            out += static_cast<char>(c);
        }
    }
    // A key name of 255 units can take several hundred bytes in UTF-8, more than common file
    // systems allow for one name. The hash covers the whole escaped name, so long names with the
    // same beginning still get different folders. Altering the constants or the cut would make
    // existing long keys unfindable.
    if (out.size() > 200) {
        unsigned long long h = 1469598103934665603ull;
        for (unsigned char c : out)
            h = (h ^ c) * 1099511628211ull;
        size_t cut = 120;
        // Steps back to the start of a character, so the cut never leaves half a UTF-8 sequence.
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80)
            --cut;
        out.resize(cut);
        // In an uncut name a percent sign is always followed by two hex digits, so this mark
        // cannot occur there. The result is at most 120 + 2 + 16 = 138 bytes.
        out += "%~";
        for (int shift = 60; shift >= 0; shift -= 4)
            out += hex[(h >> shift) & 0xF];
    }
    return out;
}

bool SplitPath(std::u16string_view path, std::vector<std::u16string>& parts) {
    parts.clear();
    size_t start = 0;
    // The test includes path.size(), so an empty path runs once and yields no parts. "\A\\B\"
    // gives just A and B, because the empty stretches are skipped.
    while (start <= path.size()) {
        size_t end = path.find(u'\\', start);
        if (end == std::u16string_view::npos)
            end = path.size();
        if (end > start) {
            if (end - start > kMaxNameLength) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return false;
            }
            parts.emplace_back(path.substr(start, end - start));
        }
        start = end + 1;
    }
    return true;
}

std::string KeyFolder(const std::string& store, platform::ProfileRoot root,
                      const std::vector<std::u16string>& parts, size_t count) {
    std::string folder = Join(store, RootName(root));
    for (size_t i = 0; i < count; ++i)
        folder = Join(folder, FolderName(parts[i]));
    return folder;
}

// Follows symbolic links, and gives false for any failure of stat, not just for an absent path.
bool IsFolder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Missing passes for an empty key, as with a root that has no file yet. Damaged is an error for
// ReadKey, while LoadForChange moves the file aside.
enum class Load { Missing, Read, Damaged };

Load ReadFileBytes(const std::string& path, std::string& bytes) {
    bytes.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // Only an absent file counts as Missing. Any other failure, such as a lack of permission,
    // gives Damaged, so unreadable data is not taken for an empty key.
    if (fd < 0)
        return errno == ENOENT ? Load::Missing : Load::Damaged;
    char buffer[8192];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, static_cast<size_t>(n));
    ::close(fd);
    return n < 0 ? Load::Damaged : Load::Read;
}

// The key in folder; a missing or damaged file gives the empty key named fallbackName.
Load LoadKey(const std::string& folder, std::u16string_view fallbackName, KeyRecord& key) {
    // Set up before anything can fail, so that callers have a usable empty record on every
    // outcome.
    key = KeyRecord();
    key.name = fallbackName;
    std::string bytes;
    const Load load = ReadFileBytes(Join(folder, kKeyFile), bytes);
    if (load != Load::Read)
        return load;
    KeyRecord read;
    if (!platform::profile_detail::ReadKeyRecord(bytes, read))
        return Load::Damaged;
    // Names are compared upper-cased, as lookups do. With both "Size" and "SIZE" in a file, a
    // lookup would only ever find the first.
    std::unordered_set<std::u16string> seen;
    for (const StoredValue& v : read.values)
        if (!seen.insert(UpperName(v.name)).second)
            return Load::Damaged; // the writer never makes one name twice

    key = std::move(read);
    return Load::Read;
}

// write may take only part of the bytes, so the loop goes on from where it stopped; a signal just
// repeats the call.
bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// The process number keeps processes apart and the counter keeps calls within one process apart,
// giving for example "412.0" and then "412.1".
std::string UniqueSuffix() {
    static std::atomic<unsigned> counter{0};
    return std::to_string(::getpid()) + "." + std::to_string(counter.fetch_add(1));
}

// Temporary file, flushed to disk, renamed over the old one.
bool SaveKey(const std::string& folder, const KeyRecord& key) {
    const std::string target = Join(folder, kKeyFile);
    // The temporary file lies in the key's own folder, so the rename stays within one file system
    // and replaces the old file in a single step.
    const std::string temp = target + ".tmp." + UniqueSuffix();
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        platform::SetLastErrorFromErrno(errno);
        return false;
    }
    // The flush has to come before the rename; otherwise a crash could leave the new name on a
    // file whose contents never reached the disk.
    const bool written = WriteAll(fd, platform::profile_detail::WriteKeyRecord(key)) && ::fsync(fd) == 0;
    // Saved at once, because the close below may overwrite errno.
    const int err = errno;
    // close stands first so that the descriptor is released on every path; the rename happens only
    // if all before it succeeded.
    if (::close(fd) != 0 || !written || ::rename(temp.c_str(), target.c_str()) != 0) {
        // If the writing went well, close or rename failed and errno is current; otherwise the
        // saved code tells the real cause.
        platform::SetLastErrorFromErrno(written ? errno : err);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

// Holds the process's lock and the store's file lock for one change.
class ChangeLock {
public:
    // The mutex is taken first, as a base for the file lock: one thread of the process at a time
    // gets as far as waiting for other processes. Callers must test Held() before changing
    // anything.
    explicit ChangeLock(const std::string& store) : m_hold(State().lock) {
        std::error_code ec;
        // The result is not looked at, because opening the lock file fails next if the folder
        // could not be made, and that error is reported.
        std::filesystem::create_directories(store, ec);
        m_fd = ::open(Join(store, ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0) {
            platform::SetLastErrorFromErrno(errno);
            return;
        }
        // Blocks until the other holder lets go; only an interruption by a signal is tried again.
        while (::flock(m_fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                platform::SetLastErrorFromErrno(errno);
                ::close(m_fd);
                m_fd = -1;
                return;
            }
        }
    }
    ~ChangeLock() {
        if (m_fd >= 0)
            ::close(m_fd); // releases the file lock
    }
    ChangeLock(const ChangeLock&) = delete;
    ChangeLock& operator=(const ChangeLock&) = delete;
    bool Held() const { return m_fd >= 0; }

private:
    // Released after the destructor's body has run, so the file lock is given up before the mutex.
    std::lock_guard<std::mutex> m_hold;
    int m_fd = -1;
};

// Makes the key and every missing key above it; the caller holds the change lock.
bool MakeKeys(const std::string& store, platform::ProfileRoot root,
              const std::vector<std::u16string>& parts) {
    // A root gets a folder but no key file; that appears with the first value written directly
    // under the root.
    std::string folder = Join(store, RootName(root));
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        platform::SetLastErrorFromErrno(errno);
        return false;
    }
    // Works from the top down, since mkdir makes one level at a time. Only a folder made here gets
    // a new key file, so an existing key keeps its values and the case of its name. Should the
    // process stop between the two steps, the folder without a file reads as an empty key.
    for (const std::u16string& part : parts) {
        folder = Join(folder, FolderName(part));
        if (::mkdir(folder.c_str(), 0700) == 0) {
            KeyRecord key;
            key.name = part;
            if (!SaveKey(folder, key))
                return false;
        } else if (errno != EEXIST || !IsFolder(folder)) {
            // A plain file in the key's place makes mkdir fail with EEXIST, which would read as if
            // the key were there, so it is reported as ENOTDIR.
            platform::SetLastErrorFromErrno(errno == EEXIST ? ENOTDIR : errno);
            return false;
        }
    }
    return true;
}

// Loads the key for a change: a damaged file is kept aside so a new one can be written.
bool LoadForChange(const std::string& folder, std::u16string_view name, KeyRecord& key) {
    if (LoadKey(folder, name, key) == Load::Damaged) {
        const std::string file = Join(folder, kKeyFile);
        // The rename replaces an earlier ".damaged" file, so just the latest one is kept. The
        // record is already the empty one from LoadKey, and the caller goes on with that.
        if (::rename(file.c_str(), (file + ".damaged").c_str()) != 0 && errno != ENOENT) {
            platform::SetLastErrorFromErrno(errno);
            return false;
        }
    }
    return true;
}

std::u16string LastPart(const std::vector<std::u16string>& parts) {
    return parts.empty() ? std::u16string() : parts.back();
}

// The folder of an existing key (a root always exists, even before its folder); false with the last
// error set.
bool FindKey(const std::string& store, platform::ProfileRoot root, std::u16string_view path,
             std::vector<std::u16string>& parts, std::string& folder) {
    if (!SplitPath(path, parts))
        return false;
    folder = KeyFolder(store, root, parts, parts.size());
    // The folder is checked only below a root, so that reading from an unused root gives an empty
    // key and not an error.
    if (!parts.empty() && !IsFolder(folder)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    return true;
}

// An existing key's name and values; false with ERROR_FILE_NOT_FOUND or ERROR_FILE_CORRUPT.
bool ReadKey(platform::ProfileRoot root, std::u16string_view path, KeyRecord& key) {
    std::vector<std::u16string> parts;
    std::string folder;
    if (!FindKey(StoreFolder(), root, path, parts, folder))
        return false;
    // Missing is let through: the key then has no values, and a search for one ends in
    // ERROR_FILE_NOT_FOUND.
    if (LoadKey(folder, LastPart(parts), key) == Load::Damaged) {
        SetLastError(ERROR_FILE_CORRUPT);
        return false;
    }
    return true;
}

} // namespace

namespace platform {

ProfileValue ProfileValue::Number(DWORD value) {
    ProfileValue v;
    v.type = REG_DWORD;
    // Lowest byte first, whatever the machine's own order: 258 is stored as 02 01 00 00.
    v.data = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
              static_cast<BYTE>(value >> 24)};
    return v;
}

// A NUL inside the text is stored like any other unit, but GetText will stop at it. The text "A"
// becomes 41 00 00 00.
ProfileValue ProfileValue::Text(std::u16string_view text, DWORD type) {
    ProfileValue v;
    v.type = type;
    v.data.reserve(text.size() * 2 + 2);
    for (char16_t c : text) {
        v.data.push_back(static_cast<BYTE>(c));
        v.data.push_back(static_cast<BYTE>(c >> 8));
    }
    v.data.push_back(0);
    v.data.push_back(0);
    return v;
}

ProfileValue ProfileValue::Bytes(const void* data, size_t size) {
    ProfileValue v;
    v.type = REG_BINARY;
    const BYTE* p = static_cast<const BYTE*>(data);
    // With size 0 the pointer is not used, so it may be null.
    if (size)
        v.data.assign(p, p + size);
    return v;
}

bool ProfileValue::GetNumber(DWORD& value) const {
    if (type != REG_DWORD || data.size() != 4)
        return false;
    // The casts come before the shifts, because a top byte of 0x80 or more shifted as an int would
    // run into the sign bit. On failure value is left as it was.
    value = static_cast<DWORD>(data[0]) | static_cast<DWORD>(data[1]) << 8 |
            static_cast<DWORD>(data[2]) << 16 | static_cast<DWORD>(data[3]) << 24;
    return true;
}

bool ProfileValue::GetText(std::u16string& text) const {
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        return false;
    // Cleared only after the type check, so a value of another kind leaves the caller's text
    // alone. A missing terminator or an odd last byte does no harm to the loop below.
    text.clear();
    // Up to the first terminator, as a reader of a registry text would stop.
    for (size_t i = 0; i + 1 < data.size(); i += 2) {
        const char16_t c = static_cast<char16_t>(data[i] | data[i + 1] << 8);
        if (c == 0)
            break;
        text += c;
    }
    return true;
}

bool ProfileKeyExists(ProfileRoot root, std::u16string_view path) {
    std::vector<std::u16string> parts;
    std::string folder;
    return FindKey(StoreFolder(), root, path, parts, folder);
}

bool CreateProfileKey(ProfileRoot root, std::u16string_view path) {
    std::vector<std::u16string> parts;
    // Split before the lock is taken, so an overlong name fails without touching the disk.
    // Creating a key that exists succeeds and changes nothing in it.
    if (!SplitPath(path, parts))
        return false;
    const std::string store = StoreFolder();
    ChangeLock lock(store);
    return lock.Held() && MakeKeys(store, root, parts);
}

bool ReadProfileValue(ProfileRoot root, std::u16string_view path, std::u16string_view name,
                      ProfileValue& value) {
    KeyRecord key;
    if (!ReadKey(root, path, key))
        return false;
    for (const StoredValue& v : key.values) {
        if (SameName(v.name, name)) {
            // value is filled only on a match, so a failed read leaves the caller's contents in
            // place.
            value.type = v.type;
            value.data = v.data;
            return true;
        }
    }
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
}

bool WriteProfileValue(ProfileRoot root, std::u16string_view path, std::u16string_view name,
                       const ProfileValue& value) {
    std::vector<std::u16string> parts;
    if (!SplitPath(path, parts))
        return false;
    // Checked before MakeKeys, so a refused name does not leave a new empty key behind.
    if (name.size() > 16383) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const std::string store = StoreFolder();
    ChangeLock lock(store);
    if (!lock.Held() || !MakeKeys(store, root, parts))
        return false;
    const std::string folder = KeyFolder(store, root, parts, parts.size());
    KeyRecord key;
    // Loaded under the lock, so the record includes whatever another process saved last; saving a
    // copy read earlier would drop those changes.
    if (!LoadForChange(folder, LastPart(parts), key))
        return false;
    auto it = std::find_if(key.values.begin(), key.values.end(),
                           [&](const StoredValue& v) { return SameName(v.name, name); });
    if (it == key.values.end()) {
        key.values.push_back(StoredValue{std::u16string(name), value.type, value.data});
    } else {
        // The stored name is not touched: writing "SIZE" over "Size" changes the value and keeps
        // the old spelling and position.
        it->type = value.type;
        it->data = value.data;
    }
    return SaveKey(folder, key);
}

bool DeleteProfileValue(ProfileRoot root, std::u16string_view path, std::u16string_view name) {
    std::vector<std::u16string> parts;
    if (!SplitPath(path, parts))
        return false;
    const std::string store = StoreFolder();
    ChangeLock lock(store);
    if (!lock.Held())
        return false;
    const std::string folder = KeyFolder(store, root, parts, parts.size());
    KeyRecord key;
    // Nothing is created or moved aside here. A damaged file also gives ERROR_FILE_NOT_FOUND and
    // stays where it is.
    if ((!parts.empty() && !IsFolder(folder)) || LoadKey(folder, LastPart(parts), key) != Load::Read) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    const auto it = std::find_if(key.values.begin(), key.values.end(),
                                 [&](const StoredValue& v) { return SameName(v.name, name); });
    if (it == key.values.end()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    key.values.erase(it);
    return SaveKey(folder, key);
}

bool DeleteProfileKey(ProfileRoot root, std::u16string_view path) {
    std::vector<std::u16string> parts;
    if (!SplitPath(path, parts))
        return false;
    if (parts.empty()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    const std::string store = StoreFolder();
    ChangeLock lock(store);
    if (!lock.Held())
        return false;
    const std::string folder = KeyFolder(store, root, parts, parts.size());
    if (!IsFolder(folder)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    // Moved out of the tree in one step, so no reader sees half a key; then removed.
    const std::string trash = Join(store, ".deleted." + UniqueSuffix());
    // The target lies in the store's folder beside the roots, so it is outside every key tree and
    // the name is free at once for a new key.
    if (::rename(folder.c_str(), trash.c_str()) != 0) {
        SetLastErrorFromErrno(errno);
        return false;
    }
    std::error_code ec;
    // A failure here is not reported, since the key has already left the tree; at worst a
    // ".deleted." folder stays behind.
    std::filesystem::remove_all(trash, ec);
    return true;
}

bool ListProfileSubKeys(ProfileRoot root, std::u16string_view path, std::vector<std::u16string>& names) {
    names.clear();
    std::vector<std::u16string> parts;
    std::string folder;
    if (!FindKey(StoreFolder(), root, path, parts, folder))
        return false;
    if (!IsFolder(folder))
        return true; // a root nothing was written to yet
    std::vector<DirEntry> entries;
    if (!ListDirectory(folder, entries))
        return false;
    for (const DirEntry& e : entries) {
        // FolderName escapes a leading dot, so no key's folder starts with one.
        if (!e.isDirectory || e.nativeName.empty() || e.nativeName[0] == '.')
            continue;
        KeyRecord key;
        // The outcome is not checked: a sub-key with a missing or damaged file is still listed,
        // under its directory entry's name.
        LoadKey(Join(folder, e.nativeName), e.name, key);
        names.push_back(key.name);
    }
    // Sorted by the stored names, because folder names are upper-cased and may be cut, and
    // directory order means nothing.
    std::stable_sort(names.begin(), names.end(), [](const std::u16string& a, const std::u16string& b) {
        return CompareNamesNoCase(a, b) < 0;
    });
    return true;
}

bool ListProfileValues(ProfileRoot root, std::u16string_view path, std::vector<std::u16string>& names) {
    names.clear();
    KeyRecord key;
    if (!ReadKey(root, path, key))
        return false;
    // The default value appears as an empty string if it has been set.
    for (const StoredValue& v : key.values)
        names.push_back(v.name);
    return true;
}

std::string GetProfileStoreFolder() {
    return StoreFolder();
}

void UseProfileStoreFolder(const std::string& nativeFolder) {
    StoreState& s = State();
    // Waits for a change in progress in this process, as ChangeLock holds the same mutex. Nothing
    // is moved from the old folder to the new one.
    std::lock_guard<std::mutex> hold(s.lock);
    s.folder = nativeFolder;
}

void ResetProfileStore() {
    const std::string store = StoreFolder();
    ChangeLock lock(store);
    std::error_code ec;
    // The lock file has to stay: if it were removed while held, another process could create and
    // lock a new one and both would believe they had the store.
    for (const auto& entry : std::filesystem::directory_iterator(store, ec))
        if (entry.path().filename() != ".lock")
            std::filesystem::remove_all(entry.path(), ec);
}

} // namespace platform
