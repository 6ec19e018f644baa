#pragma once
// Folder macros ("%AppData%", "%CommonAppData%", "%ModulePath%", "%temp%", ...) and the small path
// helpers every stored path goes through before use. Paths are the system's Windows-form paths.

#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

class CWnd;

// The macros' values come from here: the shell folders by CSIDL number, the application's strings
// (0 the maker, 2 the program's short name), the temporary folder, the executable. The default asks
// the layer and the application object afresh on every call; tests install their own.
class CFolderMacroSource {
public:
    virtual ~CFolderMacroSource() = default;
    // Empty text when the folder is not known or does not exist; the user's documents folder
    // (CSIDL_PERSONAL) is named also while it does not exist yet.
    virtual CString GetShellFolder(int nFolder);
    virtual CString GetAppString(UINT nIndex);
    // With its trailing backslash.
    virtual CString GetTempFolder();
    // The executable's full path; empty when the platform cannot give it.
    virtual CString GetModuleFileName();
    // The executable's name without folder and extension.
    virtual CString GetModuleName();
};

// Expands every folder macro in one left-to-right pass; inserted values are not scanned again, so a
// folder whose name holds "%temp%" stays as it is. Macros are case-sensitive and complete words
// between percent signs: "%TEMP%" or "%Other%" stay unchanged. A macro whose folder or application
// string cannot be had stays as written and is reported to the application's collected errors;
// pbResolved (when given) is then FALSE.
CString ReplaceFolderNames(LPCTSTR pszPath, BOOL* pbResolved = nullptr);
// One macro's folder ("%Desktop%"), or empty text when it cannot be had; nothing is reported.
CString FolderMacroValue(LPCTSTR pszMacro);

// The shell folder's path, or empty text when it is unknown or missing; the folder is never created.
// The owner window is not needed by the layer's query.
CString GetSpecialFolder(int nFolder, CWnd* pOwner = nullptr);
// The temporary folder with its trailing backslash (at most MAX_PATH characters).
CString GetTempFolder();

// The part before the last backslash; "." when there is none.
CString GetFolderPath(LPCTSTR pszPath);
// An existing folder as the file search names it; otherwise GetFolderPath.
CString DirName(LPCTSTR pszPath);
// Empty for an existing folder; otherwise the part after the last backslash (the whole path when
// it holds none).
CString BaseName(LPCTSTR pszPath);
// Without its trailing backslashes.
CString ClipDir(LPCTSTR pszPath);
// The path as the desktop's file manager names it (the program's form when it has none).
CString NativePathText(LPCTSTR pszPath);
// A file search finds an entry that is not a folder.
BOOL isFile(LPCTSTR pszPath);
// A file search finds anything (file or folder; wildcards match).
BOOL isFileExist(LPCTSTR pszPath);

// Creates every missing folder of the path (separators "\" and "/"; trailing ones and surrounding
// white space ignored). Failures on the way (a drive, a server name) do not stop the walk; the result
// is TRUE when the whole path is a folder at the end, FALSE when it could not be created.
BOOL CreatePath(LPCTSTR pszPath);

// What the file picker is asked to show.
struct CFileDialogRequest {
    BOOL bOpen = TRUE;   // an open dialog (the file must exist), else a save dialog (asks before overwriting)
    CString strFileName; // the file name it starts with
    CString strFolder;   // the folder it starts in
    CString strFilter;   // "kind (mask)|mask|all files (*.*)|*.*||"
};

// The platform's open (bOpen) or save dialog for one kind of file; pszFilter is a description, "|",
// and a mask. TRUE and the chosen path when the user confirms; otherwise the path is unchanged.
BOOL SelectFileTo(BOOL bOpen, CString& strPath, LPCTSTR pszFilter);
// The platform's folder picker owned by the window; TRUE and the folder with a trailing backslash
// when one was chosen.
BOOL OpenFolderDialog(CWnd* pOwner, CString& strPath);

namespace pelmar_detail {
// Tests: null puts the default source back. Returns the previous one (null for the default).
CFolderMacroSource* SetFolderMacroSource(CFolderMacroSource* pSource);

// Replaces the layer's pickers (null puts them back); the folder picker gives the focus back to the
// window that had it.
using FileDialogRunner = BOOL (*)(const CFileDialogRequest& request, CString& strChosen);
using FolderDialogRunner = BOOL (*)(CWnd* pOwner, CString& strChosen);
FileDialogRunner SetFileDialogRunner(FileDialogRunner pfnRunner);
FolderDialogRunner SetFolderDialogRunner(FolderDialogRunner pfnRunner);
} // namespace pelmar_detail
