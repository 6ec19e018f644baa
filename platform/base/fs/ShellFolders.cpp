/*
 * Turns Windows shell folder ids into native Linux folders and hands them to the program as
 * Windows paths. One process-wide table, guarded by its mutex, holds the environment, which is
 * resolved on first use and then kept until a reset. A query takes the lock, tries once to make
 * the user's roots and looks up the native folder; SHGetFolderPath then converts, checks and, if
 * asked, creates it without the lock. Helpers that take the table expect the lock to be held
 * already. The mutex is not recursive, so they must not call the public functions.
 */
#include "platform/base/fs/ShellFolders.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/fs/PathMap.h"
#include "platform/base/sys/LastError.h"

namespace {

// The members after the overriding input are derived from it, so whatever replaces the input must
// clear them too, as Reset does.
struct ShellFolderTable {
    std::mutex lock;
    bool overridden = false;
    platform::ShellFolderEnvironment given; // what a test asked for
    bool resolved = false;
    platform::ShellFolderEnvironment env; // with every member filled
    bool userRootsMade = false;
    std::string commonFolder; // empty until chosen
};

ShellFolderTable& Table() {
    static ShellFolderTable table;
    return table;
}

// Turns down unset, empty and relative values alike, so a default is used instead of a path that
// depends on the working folder.
bool IsAbsolute(const char* path) {
    return path != nullptr && path[0] == '/';
}

// Leaves at least one character: "/home/u//" becomes "/home/u", while "/" stays "/".
std::string TrimSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

std::string Join(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '/') {
        return folder + name;
    }
    return folder + "/" + name;
}

std::string HomeFromSystem() {
    const char* env = std::getenv("HOME");
    if (IsAbsolute(env)) {
        return TrimSlashes(env);
    }
    struct passwd pw;
    struct passwd* result = nullptr;
    // The strings in pw point into this buffer, so the folder is copied out before returning. A
    // record that does not fit makes the call fail and the result is "/tmp".
    char buffer[4096];
    if (::getpwuid_r(::getuid(), &pw, buffer, sizeof buffer, &result) == 0 && result != nullptr &&
        IsAbsolute(result->pw_dir)) {
        return TrimSlashes(result->pw_dir);
    }
    return "/tmp";
}

std::string FromEnvironment(const char* name, const std::string& fallback) {
    const char* env = std::getenv(name);
    return IsAbsolute(env) ? TrimSlashes(env) : fallback;
}

// XDG_DOCUMENTS_DIR="$HOME/Documents" and the like; only absolute and $HOME-relative values count.
std::string UserDir(const std::string& configHome, const std::string& home, const std::string& key,
                    const std::string& fallback) {
    // If the file cannot be opened, the loop body does not run and the fallback is returned.
    std::ifstream in(Join(configHome, "user-dirs.dirs"));
    std::string line;
    std::string found;
    while (std::getline(in, line)) {
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#' || line.compare(start, key.size(), key) != 0) {
            continue;
        }
        size_t pos = start + key.size();
        // Rejects longer names that only begin with the key; the "=" must follow it directly.
        if (pos >= line.size() || line[pos] != '=') {
            continue;
        }
        std::string value = line.substr(pos + 1);
        if (value.size() >= 2 && value.front() == '"') {
            // The value ends at the next quote; without a closing quote the rest of the line is
            // taken.
            const size_t close = value.find('"', 1);
            value = close == std::string::npos ? value.substr(1) : value.substr(1, close - 1);
        }
        // With home "/home/u", "$HOME/Docs" becomes "/home/u/Docs". The test of the sixth
        // character keeps "$HOMEX" from matching. A later usable line replaces an earlier one.
        if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/')) {
            found = home + value.substr(5);
        } else if (!value.empty() && value[0] == '/') {
            found = value;
        }
    }
    return found.empty() ? fallback : TrimSlashes(found);
}

std::string ProgramName() {
    std::string exe(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", exe.data(), exe.size() - 1);
    if (n <= 0) {
        return "program";
    }
    // readlink writes no terminator, so the length comes from its return value.
    exe.resize(static_cast<size_t>(n));
    std::string name = exe.substr(exe.rfind('/') + 1);
    const size_t dot = name.rfind('.');
    // Drops only the last extension, "my.app.bin" giving "my.app", and keeps a name such as
    // ".tool" whole.
    if (dot != std::string::npos && dot > 0) {
        name.resize(dot);
    }
    return name.empty() ? std::string("program") : name;
}

// Fills every empty member. The process's XDG variables count only for the system's own table; an
// environment a test gives derives its folders from its own home.
platform::ShellFolderEnvironment Resolve(const platform::ShellFolderEnvironment& given, bool useSystem) {
    // The order matters: the home folder feeds the XDG defaults, the config folder must be known
    // before user-dirs.dirs is read, and the system root before the machine base.
    platform::ShellFolderEnvironment e = given;
    if (e.home.empty()) {
        e.home = HomeFromSystem();
    }
    auto pick = [&](std::string& member, const char* variable, const std::string& fallback) {
        if (member.empty()) {
            member = useSystem ? FromEnvironment(variable, fallback) : fallback;
        }
    };
    pick(e.dataHome, "XDG_DATA_HOME", Join(e.home, ".local/share"));
    pick(e.configHome, "XDG_CONFIG_HOME", Join(e.home, ".config"));
    pick(e.stateHome, "XDG_STATE_HOME", Join(e.home, ".local/state"));
    if (e.documents.empty()) {
        e.documents = UserDir(e.configHome, e.home, "XDG_DOCUMENTS_DIR", Join(e.home, "Documents"));
    }
    if (e.desktop.empty()) {
        e.desktop = UserDir(e.configHome, e.home, "XDG_DESKTOP_DIR", Join(e.home, "Desktop"));
    }
    if (e.systemRoot.empty()) {
        e.systemRoot = "/";
    }
    if (e.machineBase.empty()) {
        e.machineBase = Join(e.systemRoot, "var/lib");
    }
    if (e.program.empty()) {
        e.program = ProgramName();
    }
    return e;
}

bool IsDirectory(const std::string& path) {
    // stat follows symbolic links, so a link to a folder counts as one.
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// mkdir -p; errno is left set when it fails.
bool MakeFolders(const std::string& path, mode_t mode) {
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    if (IsDirectory(path)) {
        return true;
    }
    const std::string trimmed = TrimSlashes(path);
    const size_t slash = trimmed.rfind('/');
    // Parents are made first: "/a/b/c" recurses to "/a/b" and then "/a", where the slash is at
    // position 0 and the recursion stops.
    if (slash != std::string::npos && slash > 0 && !MakeFolders(trimmed.substr(0, slash), mode)) {
        return false;
    }
    // Another process may create the folder between the check above and this call, so EEXIST is a
    // success when a folder is there.
    if (::mkdir(trimmed.c_str(), mode) == 0 || (errno == EEXIST && IsDirectory(trimmed))) {
        return true;
    }
    // A plain file is in the way; ENOTDIR tells the caller so.
    if (errno == EEXIST) {
        errno = ENOTDIR;
    }
    return false;
}

// The caller holds the table's lock.
const platform::ShellFolderEnvironment& Environment(ShellFolderTable& t) {
    // Resolved once per reset, so later changes to HOME or the XDG variables go unnoticed. The
    // returned reference points into the table and is to be used only under the lock.
    if (!t.resolved) {
        t.env = Resolve(t.given, !t.overridden);
        t.resolved = true;
    }
    return t.env;
}

void MakeUserRoots(ShellFolderTable& t) {
    if (t.userRootsMade) {
        return;
    }
    const platform::ShellFolderEnvironment& e = Environment(t);
    // Failures surface later, when the folder is queried or a file is opened in it. The documents
    // folder is the user's own: it is made by the first file written there, not at start-up.
    MakeFolders(e.dataHome, 0700);
    MakeFolders(e.stateHome, 0700);
    // Set even if a folder could not be made, so the attempt is not repeated on each query.
    t.userRootsMade = true;
}

bool IsWritableFolder(const std::string& path) {
    // Creating entries in a folder needs both write and search permission.
    return IsDirectory(path) && ::access(path.c_str(), W_OK | X_OK) == 0;
}

// Chosen once: a remembered choice wins over what the folders look like now.
const std::string& CommonFolder(ShellFolderTable& t) {
    if (!t.commonFolder.empty()) {
        return t.commonFolder;
    }
    const platform::ShellFolderEnvironment& e = Environment(t);
    const std::string settings = Join(e.configHome, e.program);
    const std::string memo = Join(settings, "common-appdata");
    {
        std::ifstream in(memo);
        std::string line;
        // Only an absolute first line counts as a remembered choice. Without the memo, a change in
        // the machine folder's permissions between runs could part the program from its earlier
        // data.
        if (std::getline(in, line) && !line.empty() && line[0] == '/') {
            t.commonFolder = TrimSlashes(line);
            MakeFolders(t.commonFolder, 0755);
            return t.commonFolder;
        }
    }
    const std::string machine = Join(e.machineBase, e.program);
    // MakeFolders also succeeds for an existing folder the user cannot write to, hence the second
    // test. For a program "app" the choice is "/var/lib/app" by default, else "app-common" under
    // the data folder.
    if (MakeFolders(machine, 0775) && IsWritableFolder(machine)) {
        t.commonFolder = machine;
    } else {
        t.commonFolder = Join(e.dataHome, e.program + "-common");
        MakeFolders(t.commonFolder, 0755);
    }
    // If the memo cannot be written, the choice still holds in the table, and the next run decides
    // afresh.
    if (MakeFolders(settings, 0700)) {
        std::ofstream out(memo, std::ios::trunc);
        out << t.commonFolder << '\n';
    }
    return t.commonFolder;
}

bool Lookup(ShellFolderTable& t, int csidl, std::string& native) {
    // Expects an id without flag bits. An unknown id returns false and leaves the output
    // untouched. The common data and documents ids can also create folders and write the memo,
    // through CommonFolder.
    const platform::ShellFolderEnvironment& e = Environment(t);
    switch (csidl) {
    case CSIDL_APPDATA:
        native = e.dataHome;
        return true;
    case CSIDL_LOCAL_APPDATA:
        native = e.stateHome;
        return true;
    case CSIDL_PERSONAL:
        native = e.documents;
        return true;
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY:
        native = e.desktop;
        return true;
    case CSIDL_PROFILE:
        native = e.home;
        return true;
    case CSIDL_PROGRAMS:
    case CSIDL_STARTMENU:
        native = Join(e.dataHome, "applications");
        return true;
    case CSIDL_STARTUP:
    case CSIDL_ALTSTARTUP:
        native = Join(e.configHome, "autostart");
        return true;
    case CSIDL_COMMON_APPDATA:
        native = CommonFolder(t);
        return true;
    case CSIDL_COMMON_DOCUMENTS:
        native = Join(CommonFolder(t), "Documents");
        return true;
    case CSIDL_COMMON_STARTMENU:
    case CSIDL_COMMON_PROGRAMS:
        native = Join(e.systemRoot, "usr/share/applications");
        return true;
    case CSIDL_PROGRAM_FILES:
        native = Join(e.systemRoot, "opt");
        return true;
    case CSIDL_WINDOWS:
        native = Join(e.systemRoot, "usr");
        return true;
    case CSIDL_SYSTEM:
        native = Join(e.systemRoot, "usr/lib");
        return true;
    default:
        return false;
    }
}

void Reset(ShellFolderTable& t, bool overridden, const platform::ShellFolderEnvironment& given) {
    t.overridden = overridden;
    t.given = given;
    // Makes the next query resolve again from the new input. Folders already made on disk stay
    // there.
    t.resolved = false;
    t.env = platform::ShellFolderEnvironment();
    t.userRootsMade = false;
    t.commonFolder.clear();
}

} // namespace

namespace platform {

// Queries make the roots themselves, so calling this first only brings that work forward.
void InitShellFolders() {
    ShellFolderTable& t = Table();
    std::lock_guard<std::mutex> hold(t.lock);
    MakeUserRoots(t);
}

bool GetShellFolderNative(int csidl, std::string& native) {
    ShellFolderTable& t = Table();
    std::lock_guard<std::mutex> hold(t.lock);
    MakeUserRoots(t);
    // Flag bits are stripped here, so an id combined with CSIDL_FLAG_CREATE finds the same folder;
    // creating it is left to SHGetFolderPath.
    return Lookup(t, csidl & ~CSIDL_FLAG_MASK, native);
}

std::string GetUserConfigFolderNative() {
    ShellFolderTable& t = Table();
    std::lock_guard<std::mutex> hold(t.lock);
    return Environment(t).configHome;
}

void UseShellFolderEnvironment(const ShellFolderEnvironment& environment) {
    ShellFolderTable& t = Table();
    std::lock_guard<std::mutex> hold(t.lock);
    Reset(t, true, environment);
}

// Root "/tmp/t" gives home "/tmp/t/home" and machine base "/tmp/t/var/lib". The lock is left to
// UseShellFolderEnvironment, since taking it here as well would deadlock.
void UseShellFolderRoot(const std::string& nativeRoot) {
    const std::string root = TrimSlashes(nativeRoot);
    ShellFolderEnvironment e;
    e.home = Join(root, "home");
    e.systemRoot = root;
    UseShellFolderEnvironment(e);
}

void UseSystemShellFolders() {
    ShellFolderTable& t = Table();
    std::lock_guard<std::mutex> hold(t.lock);
    Reset(t, false, ShellFolderEnvironment());
}

} // namespace platform

// The buffer must hold MAX_PATH characters, as its size is not passed.
HRESULT SHGetFolderPath(HWND hwndOwner, int nFolder, HANDLE hToken, DWORD dwFlags, LPTSTR pszPath) {
    (void)hwndOwner;
    (void)hToken;
    (void)dwFlags;
    if (pszPath == nullptr) {
        return E_INVALIDARG;
    }
    pszPath[0] = 0;
    std::string native;
    if (!platform::GetShellFolderNative(nFolder, native)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return E_INVALIDARG;
    }
    std::u16string path = platform::FromNativePath(native);
    // Three characters are kept so that the root stays "Z:\" with its backslash.
    while (path.size() > 3 && path.back() == u'\\') {
        path.pop_back();
    }
    // A length equal to MAX_PATH is refused too, because the terminator needs one more place.
    if (path.size() >= MAX_PATH) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return E_FAIL;
    }
    path.copy(pszPath, path.size());
    pszPath[path.size()] = 0;
    if (IsDirectory(native)) {
        return S_OK;
    }
    // S_FALSE means the folder is known but absent; the path stays in the buffer for the caller.
    if ((nFolder & CSIDL_FLAG_CREATE) == 0) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return S_FALSE;
    }
    if (!MakeFolders(native, 0755)) {
        platform::SetLastErrorFromErrno(errno);
        return E_FAIL;
    }
    return S_OK;
}

BOOL SHGetSpecialFolderPath(HWND hwndOwner, LPTSTR lpszPath, int csidl, BOOL fCreate) {
    // fCreate alone decides about creation: any flags passed within the id are dropped first.
    const int folder = (csidl & ~CSIDL_FLAG_MASK) | (fCreate ? CSIDL_FLAG_CREATE : 0);
    const HRESULT hr = SHGetFolderPath(hwndOwner, folder, nullptr, SHGFP_TYPE_CURRENT, lpszPath);
    // S_FALSE counts as failure here, so a missing folder that was not to be created gives FALSE
    // and an empty string.
    if (hr != S_OK && lpszPath != nullptr) {
        lpszPath[0] = 0;
    }
    return hr == S_OK ? TRUE : FALSE;
}
