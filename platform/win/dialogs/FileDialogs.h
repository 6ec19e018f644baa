#pragma once
// The open and save file pickers and the folder browser. Each runs as a modal loop over its owner
// (disabled meanwhile): a small dialog of the layer with an edit for the path and OK/Cancel. In test
// mode the loop takes the next kModalFilePicker or kModalFolderPicker script
// (platform/win/test/ModalScript.h); the responder is told the title (ModalContext::text), the initial
// folder (caption), the OFN_* or BIF_* flags and a PickerRequest (details), and either fills
// PickerRequest::chosen and returns IDOK, returns IDCANCEL, or acts on the dialog (ModalContext::hwnd).
//
// The rules are checked by the layer after each choice, as Win32 does: relative names start at the
// initial folder, the default extension is added to a name without one, a missing file
// (OFN_FILEMUSTEXIST) or folder (OFN_PATHMUSTEXIST, and always for the folder browser) is reported in
// a message box and an existing file to save over is asked about (OFN_OVERWRITEPROMPT, Yes/No). After
// such a box or a No the picker runs again (in test mode: the next picker script), so the call ends
// only with an accepted choice or a cancel. Choosing a folder in a file picker opens it: the picker
// runs again in it.

#include <string>
#include <utility>
#include <vector>

#include "platform/base/storage/ComBase.h" // CoTaskMemFree frees the ID lists
#include "platform/win/Handles.h"

constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_EXPLORER = 0x00080000;
constexpr DWORD OFN_NODEREFERENCELINKS = 0x00100000;

// CommDlgExtendedError codes.
constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
constexpr DWORD CDERR_INITIALIZATION = 0x0002;
constexpr DWORD CDERR_DIALOGFAILURE = 0xFFFF;
constexpr DWORD FNERR_INVALIDFILENAME = 0x3002;
constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;

struct OPENFILENAMEW {
    DWORD lStructSize;
    HWND hwndOwner;
    LPCWSTR lpstrFilter; // "description\0mask\0...\0\0"; masks may hold several patterns ("*.a;*.b")
    DWORD nFilterIndex;  // 1-based; the filter chosen comes back here
    LPWSTR lpstrFile;    // the initial name in, the choice out
    DWORD nMaxFile;      // characters
    LPCWSTR lpstrInitialDir;
    LPCWSTR lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;    // of the name in lpstrFile (multiple names: of the first one, after the folder)
    WORD nFileExtension; // of the extension after the dot; the terminator without one; 0 for several
    LPCWSTR lpstrDefExt; // without the dot
};
typedef OPENFILENAMEW OPENFILENAME;
typedef OPENFILENAMEW* LPOPENFILENAMEW;
typedef OPENFILENAMEW* LPOPENFILENAME;

// TRUE with the choice in lpstrFile: one full path, or with OFN_ALLOWMULTISELECT and several names
// "folder\0name\0name\0\0". FALSE on cancel (CommDlgExtendedError 0) or failure. When lpstrFile is
// too small its first two bytes receive the characters needed and the error is FNERR_BUFFERTOOSMALL.
BOOL GetOpenFileNameW(LPOPENFILENAMEW lpofn);
BOOL GetSaveFileNameW(LPOPENFILENAMEW lpofn);
inline BOOL GetOpenFileName(LPOPENFILENAMEW lpofn) {
    return GetOpenFileNameW(lpofn);
}
inline BOOL GetSaveFileName(LPOPENFILENAMEW lpofn) {
    return GetSaveFileNameW(lpofn);
}
// The reason the last picker of this thread returned FALSE; 0 after a cancel or a success.
DWORD CommDlgExtendedError();

constexpr UINT BIF_RETURNONLYFSDIRS = 0x00000001;
constexpr UINT BIF_NEWDIALOGSTYLE = 0x00000040;

// An opaque folder identifier, freed with CoTaskMemFree.
struct ITEMIDLIST;
typedef ITEMIDLIST* LPITEMIDLIST;
typedef const ITEMIDLIST* LPCITEMIDLIST;
typedef ITEMIDLIST* PIDLIST_ABSOLUTE;
typedef const ITEMIDLIST* PCIDLIST_ABSOLUTE;

struct BROWSEINFOW {
    HWND hwndOwner;
    LPWSTR pszDisplayName; // MAX_PATH characters; receives the chosen folder's name
    LPCWSTR lpszTitle;
    UINT ulFlags;
};
typedef BROWSEINFOW BROWSEINFO;
typedef BROWSEINFOW* LPBROWSEINFOW;
typedef BROWSEINFOW* LPBROWSEINFO;

// The chosen existing folder (the browser starts in the current folder), or null on cancel.
PIDLIST_ABSOLUTE SHBrowseForFolderW(LPBROWSEINFOW lpbi);
inline PIDLIST_ABSOLUTE SHBrowseForFolder(LPBROWSEINFOW lpbi) {
    return SHBrowseForFolderW(lpbi);
}
// The folder's path into MAX_PATH characters (no trailing backslash except at a drive's root).
BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE pidl, LPWSTR pszPath);
inline BOOL SHGetPathFromIDList(PCIDLIST_ABSOLUTE pidl, LPWSTR pszPath) {
    return SHGetPathFromIDListW(pidl, pszPath);
}

namespace platform {

// What a picker script is told, and where it answers.
struct PickerRequest {
    enum class Kind { Open, Save, Folder } kind = Kind::Open;
    std::u16string title;
    std::u16string initialFolder;                                   // full Windows form
    std::u16string fileName;                                        // the initial name (file pickers)
    std::vector<std::pair<std::u16string, std::u16string>> filters; // description, mask
    DWORD filterIndex = 1;                                          // may be changed by the answer
    UINT flags = 0;
    // The answer: full paths or names relative to the initial folder; several only with
    // OFN_ALLOWMULTISELECT, and then in one folder.
    std::vector<std::u16string> chosen;
};

} // namespace platform
