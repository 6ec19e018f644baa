#pragma once
// The shell's special folders (SHGetFolderPath and SHGetSpecialFolderPath) by their CSIDL numbers,
// mapped to Linux folders:
//
//   CSIDL_APPDATA                 $XDG_DATA_HOME (~/.local/share)
//   CSIDL_LOCAL_APPDATA           $XDG_STATE_HOME (~/.local/state)
//   CSIDL_PERSONAL                XDG_DOCUMENTS_DIR of user-dirs.dirs (~/Documents)
//   CSIDL_DESKTOPDIRECTORY        XDG_DESKTOP_DIR of user-dirs.dirs (~/Desktop)
//   CSIDL_PROFILE                 $HOME
//   CSIDL_PROGRAMS, STARTMENU     $XDG_DATA_HOME/applications
//   CSIDL_STARTUP, ALTSTARTUP     $XDG_CONFIG_HOME/autostart (~/.config/autostart)
//   CSIDL_COMMON_APPDATA          the machine-wide folder, below
//   CSIDL_COMMON_DOCUMENTS        the machine-wide folder's "Documents"
//   CSIDL_COMMON_STARTMENU,
//   CSIDL_COMMON_PROGRAMS         /usr/share/applications
//   CSIDL_PROGRAM_FILES           /opt
//   CSIDL_WINDOWS                 /usr
//   CSIDL_SYSTEM                  /usr/lib
//   any other number              not supported (E_INVALIDARG)
//
// The machine-wide folder is /var/lib/<program> (the executable's name) when that folder exists or
// can be made and is writable, else the fixed folder $XDG_DATA_HOME/<program>-common beside the
// user's data. The choice is made once and remembered in $XDG_CONFIG_HOME/<program>/common-appdata,
// so every later run of the installation finds its shared data in the same place.
//
// The per-user data roots (application data, local application data) are created when the table is
// first used (InitShellFolders at start-up, or the first query); the documents folder only on
// request (CSIDL_FLAG_CREATE). Paths come back in the system's Z: form without a trailing backslash.

#include <string>

#include "platform/base/Types.h"

struct HWND__;
typedef HWND__* HWND;

constexpr int CSIDL_DESKTOP = 0x0000;
constexpr int CSIDL_PROGRAMS = 0x0002;
constexpr int CSIDL_PERSONAL = 0x0005;
constexpr int CSIDL_MYDOCUMENTS = CSIDL_PERSONAL;
constexpr int CSIDL_STARTUP = 0x0007;
constexpr int CSIDL_STARTMENU = 0x000b;
constexpr int CSIDL_DESKTOPDIRECTORY = 0x0010;
constexpr int CSIDL_COMMON_STARTMENU = 0x0016;
constexpr int CSIDL_COMMON_PROGRAMS = 0x0017;
constexpr int CSIDL_COMMON_DESKTOPDIRECTORY = 0x0019;
constexpr int CSIDL_APPDATA = 0x001a;
constexpr int CSIDL_LOCAL_APPDATA = 0x001c;
constexpr int CSIDL_ALTSTARTUP = 0x001d;
constexpr int CSIDL_COMMON_APPDATA = 0x0023;
constexpr int CSIDL_WINDOWS = 0x0024;
constexpr int CSIDL_SYSTEM = 0x0025;
constexpr int CSIDL_PROGRAM_FILES = 0x0026;
constexpr int CSIDL_PROFILE = 0x0028;
constexpr int CSIDL_COMMON_DOCUMENTS = 0x002e;
constexpr int CSIDL_FLAG_CREATE = 0x8000;
constexpr int CSIDL_FLAG_MASK = 0xff00;

constexpr DWORD SHGFP_TYPE_CURRENT = 0;
constexpr DWORD SHGFP_TYPE_DEFAULT = 1;

// pszPath receives MAX_PATH characters. S_OK for an existing folder; S_FALSE, with the path filled,
// when the folder does not exist (CSIDL_FLAG_CREATE creates it, and E_FAIL comes back when it cannot
// be made); E_INVALIDARG for a number the table does not know. The owner window and the token are
// not used.
HRESULT SHGetFolderPath(HWND hwndOwner, int nFolder, HANDLE hToken, DWORD dwFlags, LPTSTR pszPath);
// TRUE with the path only when the folder exists (or, with fCreate, could be made).
BOOL SHGetSpecialFolderPath(HWND hwndOwner, LPTSTR lpszPath, int csidl, BOOL fCreate);

namespace platform {

// Where the table's folders come from; native paths, UTF-8. Empty members take their defaults from
// the environment and from each other (dataHome from home, ...).
struct ShellFolderEnvironment {
    std::string home;        // $HOME, else the password database's entry
    std::string dataHome;    // $XDG_DATA_HOME, else home/.local/share
    std::string configHome;  // $XDG_CONFIG_HOME, else home/.config
    std::string stateHome;   // $XDG_STATE_HOME, else home/.local/state
    std::string documents;   // XDG_DOCUMENTS_DIR, else home/Documents
    std::string desktop;     // XDG_DESKTOP_DIR, else home/Desktop
    std::string machineBase; // "/var/lib"
    std::string systemRoot;  // "/": the root of /opt, /usr, /usr/lib and /usr/share/applications
    std::string program;     // the executable's name without folder and extension
};

// Creates the per-user roots and settles the machine-wide folder, once per table; later calls do
// nothing. The queries call it themselves.
void InitShellFolders();

// The native folder for a CSIDL number (flags ignored); false for a number the table does not know.
// The folder need not exist.
bool GetShellFolderNative(int csidl, std::string& native);

// The user's configuration folder ($XDG_CONFIG_HOME, else home/.config), native; it need not exist.
std::string GetUserConfigFolderNative();

// Tests: replaces the table's environment (the next use settles it again) ...
void UseShellFolderEnvironment(const ShellFolderEnvironment& environment);
// ... or points the whole table below one native folder: root/home, root/home/.local/share,
// root/home/.config, root/home/.local/state, root/home/Documents, root/home/Desktop, root/var/lib,
// and the fixed folders root/opt, root/usr, root/usr/lib, root/usr/share/applications.
void UseShellFolderRoot(const std::string& nativeRoot);
// Back to the process's own environment.
void UseSystemShellFolders();

} // namespace platform
