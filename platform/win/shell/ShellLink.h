#pragma once
// Shortcut files through the shell's link object: CoCreateInstance(CLSID_ShellLink) gives an
// IShellLinkW, and its IPersistFile (QueryInterface) loads and saves ".lnk" files in the Windows
// shell-link binary format. A loaded link's target is, in this order of preference: the local base
// path of its link information (plus the common suffix), the network share name of it plus the
// suffix, or its relative-path string resolved against the link's own folder (or, when nothing
// exists there, against its working folder). A link whose target is only an item ID list has no
// path (GetPath answers S_FALSE). A symbolic link of this system loaded as a shortcut has its
// target as the path. Targets are Windows paths; links made on Windows keep their drive letters.
// Save writes a small valid link: the header, the link information with the local base path (in
// the ANSI code page and in UTF-16), and the strings that were set.

#include <string>
#include <string_view>

#include "platform/base/fs/FindFile.h"
#include "platform/base/storage/ComRuntime.h"
#include "platform/win/Handles.h"

extern const CLSID CLSID_ShellLink;
extern const IID IID_IShellLinkW;
extern const IID IID_IPersist;
extern const IID IID_IPersistFile;
#define IID_IShellLink IID_IShellLinkW

// GetPath flags: the layer has no short names and no UNC preference; every flag gives the path.
constexpr DWORD SLGP_SHORTPATH = 0x1;
constexpr DWORD SLGP_UNCPRIORITY = 0x2;
constexpr DWORD SLGP_RAWPATH = 0x4;

// Resolve flags.
constexpr DWORD SLR_NO_UI = 0x1;
constexpr DWORD SLR_UPDATE = 0x4;

struct IPersist : public IUnknown {
    virtual HRESULT GetClassID(CLSID* pClassID) = 0;

protected:
    ~IPersist() = default;
};

struct IPersistFile : public IPersist {
    // S_OK when the object changed since it was last saved or loaded, else S_FALSE.
    virtual HRESULT IsDirty() = 0;
    // HRESULT_FROM_WIN32 of the file error (ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ...),
    // HRESULT_FROM_WIN32(ERROR_INVALID_DATA) for bytes that are not a link.
    virtual HRESULT Load(LPCOLESTR pszFileName, DWORD dwMode) = 0;
    // A null name saves to the file last loaded or saved (with fRemember); E_INVALIDARG without one.
    virtual HRESULT Save(LPCOLESTR pszFileName, BOOL fRemember) = 0;
    virtual HRESULT SaveCompleted(LPCOLESTR pszFileName) = 0;
    // The current file in a CoTaskMemAlloc block; S_FALSE and null without one.
    virtual HRESULT GetCurFile(LPOLESTR* ppszFileName) = 0;

protected:
    ~IPersistFile() = default;
};

// The text getters copy at most cch - 1 characters and terminate (E_INVALIDARG for a null buffer
// or cch < 1 where a buffer is needed).
struct IShellLinkW : public IUnknown {
    // S_OK with the target; S_FALSE with an empty text when the link has none. pfd, when given,
    // receives the target's name and attributes (as the link recorded them).
    virtual HRESULT GetPath(LPWSTR pszFile, int cch, WIN32_FIND_DATA* pfd, DWORD fFlags) = 0;
    virtual HRESULT GetDescription(LPWSTR pszName, int cch) = 0;
    virtual HRESULT SetDescription(LPCWSTR pszName) = 0;
    virtual HRESULT GetWorkingDirectory(LPWSTR pszDir, int cch) = 0;
    virtual HRESULT SetWorkingDirectory(LPCWSTR pszDir) = 0;
    virtual HRESULT GetArguments(LPWSTR pszArgs, int cch) = 0;
    virtual HRESULT SetArguments(LPCWSTR pszArgs) = 0;
    virtual HRESULT GetHotkey(WORD* pwHotkey) = 0;
    virtual HRESULT SetHotkey(WORD wHotkey) = 0;
    virtual HRESULT GetShowCmd(int* piShowCmd) = 0;
    virtual HRESULT SetShowCmd(int iShowCmd) = 0;
    virtual HRESULT GetIconLocation(LPWSTR pszIconPath, int cch, int* piIcon) = 0;
    virtual HRESULT SetIconLocation(LPCWSTR pszIconPath, int iIcon) = 0;
    virtual HRESULT SetRelativePath(LPCWSTR pszPathRel, DWORD dwReserved) = 0;
    // Nothing is searched for: S_OK when the target exists, else S_FALSE.
    virtual HRESULT Resolve(HWND hwnd, DWORD fFlags) = 0;
    // The target, made absolute (relative names start at the current folder); E_INVALIDARG for null.
    virtual HRESULT SetPath(LPCWSTR pszFile) = 0;

protected:
    ~IShellLinkW() = default;
};
typedef IShellLinkW IShellLink;

namespace platform {

// What a link file says, for the reader and the writer of the format.
struct ShellLinkData {
    std::u16string localPath;   // link information: local base path + common suffix
    std::u16string networkPath; // link information: share name + common suffix
    std::u16string description; // the strings, each present only with its flag
    std::u16string relativePath;
    std::u16string workingDir;
    std::u16string arguments;
    std::u16string iconLocation;
    DWORD attributes = 0;
    int iconIndex = 0;
    int showCmd = 1;
    WORD hotkey = 0;
};

// Reads the bytes of a link file; never reads outside them. S_OK, or
// HRESULT_FROM_WIN32(ERROR_INVALID_DATA) for a wrong or truncated header or structure.
HRESULT ReadShellLink(std::string_view bytes, ShellLinkData& link);
// The bytes of a link with the local path (when not empty) and the non-empty strings.
std::string WriteShellLink(const ShellLinkData& link);

} // namespace platform
