#pragma once
// The open and save file choosers and the folder chooser, windows of the layer's own controls. Each
// runs as a modal loop over its owner (disabled meanwhile).
//
// The file chooser lists the current folder's sub-folders and the files the chosen filter lets
// through (hidden entries left out) by name, size and date changed, sorted by the column clicked;
// a double click or Enter opens a folder or takes a file, Backspace, Alt+Up or "Вверх" go to the
// parent, the combo of the folder's parents and the places beside the list (the home folder,
// Documents, the root, mounted media) go anywhere. The name field takes a typed name, a path
// relative to the folder or a full one, several names in double quotes with OFN_ALLOWMULTISELECT
// (where Ctrl and Shift select several in the list), a folder (which is opened) or a mask (which
// filters the list). It opens in lpstrInitialDir, else in the folder of a full lpstrFile, each at
// its nearest existing folder, else in the current folder once something set it, else at home.
// The folder chooser shows the places as a tree of folders and the chosen folder's path.
//
// In test mode the loop takes the next kModalFilePicker or kModalFolderPicker script
// (platform/win/test/ModalScript.h); the responder is told the title (ModalContext::text), the initial
// folder (caption), the OFN_* or BIF_* flags and a PickerRequest (details), and either fills
// PickerRequest::chosen and returns IDOK, returns IDCANCEL, or drives the window (ModalContext::hwnd)
// and returns 0, after which the window goes on with what the responder left in its queue.
//
// The rules are checked by the layer on each choice, as Win32 does: relative names start at the
// chooser's folder, the default extension is added to a name without one, a missing file
// (OFN_FILEMUSTEXIST) or folder (OFN_PATHMUSTEXIST, and always for the folder chooser) is reported in
// a message box and an existing file to save over is asked about (OFN_OVERWRITEPROMPT, Yes/No). The
// window then stays; a scripted answer that is refused runs the chooser again (with the next
// script), and a scripted folder opens it in a new run.
//
// A file chooser with OFN_ENABLEHOOK and lpfnHook runs the hook as the dialog procedure of an empty
// child dialog of the chooser's window, the explorer way (OFN_EXPLORER is implied): on each run the
// hook gets WM_INITDIALOG (lParam: the OPENFILENAMEW), then WM_NOTIFY with an OFNOTIFY
// CDN_FOLDERCHANGE and CDN_INITDONE; CDN_FOLDERCHANGE again for every folder opened, CDN_TYPECHANGE
// for another filter, CDN_SELCHANGE after every change of the name text (a click in the list, typing,
// and in test mode the responder's choice, as the chooser's name text), and CDN_FILEOK for a choice
// that passed the rules: a non-zero answer (DWLP_MSGRESULT) refuses it. The chooser's window (the
// child's parent) answers the CDM_ messages while it runs.

#include <string>
#include <utility>
#include <vector>

#include "platform/base/storage/ComRuntime.h" // CoTaskMemFree and IMalloc free the ID lists
#include "platform/win/Handles.h"
#include "platform/win/controls/CommonStyles.h" // NMHDR
#include "platform/win/msg/MessageIds.h"

constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_SHOWHELP = 0x00000010;
constexpr DWORD OFN_ENABLEHOOK = 0x00000020;
constexpr DWORD OFN_ENABLETEMPLATE = 0x00000040;
constexpr DWORD OFN_ENABLETEMPLATEHANDLE = 0x00000080;
constexpr DWORD OFN_NOVALIDATE = 0x00000100;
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

// The hook of a picker: a dialog procedure of the picker's child dialog (non-zero: handled).
typedef UINT_PTR(CALLBACK* LPOFNHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

// Win32's field order. Custom filters, the file-title buffer and templates are not used by the
// layer's picker.
struct OPENFILENAMEW {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCWSTR lpstrFilter; // "description\0mask\0...\0\0"; masks may hold several patterns ("*.a;*.b")
    LPWSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex; // 1-based; the filter chosen comes back here
    LPWSTR lpstrFile;   // the initial name in, the choice out
    DWORD nMaxFile;     // characters
    LPWSTR lpstrFileTitle;
    DWORD nMaxFileTitle;
    LPCWSTR lpstrInitialDir;
    LPCWSTR lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;    // of the name in lpstrFile (multiple names: of the first one, after the folder)
    WORD nFileExtension; // of the extension after the dot; the terminator without one; 0 for several
    LPCWSTR lpstrDefExt; // without the dot
    LPARAM lCustData;
    LPOFNHOOKPROC lpfnHook;
    LPCWSTR lpTemplateName;
    void* pvReserved;
    DWORD dwReserved;
    DWORD FlagsEx;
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

// What the hook is told (WM_NOTIFY; hdr.hwndFrom is the picker's window).
struct OFNOTIFYW {
    NMHDR hdr;
    LPOPENFILENAMEW lpOFN;
    LPWSTR pszFile; // null: no share violations here
};
typedef OFNOTIFYW OFNOTIFY;
typedef OFNOTIFYW* LPOFNOTIFYW;
typedef OFNOTIFYW* LPOFNOTIFY;

constexpr UINT CDN_FIRST = 0u - 601u;
constexpr UINT CDN_INITDONE = CDN_FIRST - 0;
constexpr UINT CDN_SELCHANGE = CDN_FIRST - 1;
constexpr UINT CDN_FOLDERCHANGE = CDN_FIRST - 2;
constexpr UINT CDN_SHAREVIOLATION = CDN_FIRST - 3;
constexpr UINT CDN_HELP = CDN_FIRST - 4;
constexpr UINT CDN_FILEOK = CDN_FIRST - 5;
constexpr UINT CDN_TYPECHANGE = CDN_FIRST - 6;

// Sent to the picker's window. The text queries take the buffer's size in characters (wParam) and
// the buffer (lParam) and answer the size the text needs with its terminator; the text is copied
// only when it fits. CDM_GETSPEC: the name text (several names in double quotes, separated by
// blanks); CDM_GETFOLDERPATH: the folder shown; CDM_GETFILEPATH: the folder and the name text
// (a full name alone). CDM_SETCONTROLTEXT (wParam: the control id, lParam: the text) and
// CDM_HIDECONTROL (wParam: the control id) act on the picker's controls: IDOK, IDCANCEL, edt1
// (1152, the name), stc3 (1090, its label).
constexpr UINT CDM_FIRST = WM_USER + 100;
constexpr UINT CDM_GETSPEC = CDM_FIRST + 0;
constexpr UINT CDM_GETFILEPATH = CDM_FIRST + 1;
constexpr UINT CDM_GETFOLDERPATH = CDM_FIRST + 2;
constexpr UINT CDM_GETFOLDERIDLIST = CDM_FIRST + 3;
constexpr UINT CDM_SETCONTROLTEXT = CDM_FIRST + 4;
constexpr UINT CDM_HIDECONTROL = CDM_FIRST + 5;
constexpr UINT CDM_SETDEFEXT = CDM_FIRST + 6;
constexpr int edt1 = 0x480;
constexpr int stc3 = 0x442;
// The other controls of the file chooser: the list of the folder's entries, the filter combo and its
// label, the combo of the folder's parents and its label.
constexpr int lst2 = 0x461;
constexpr int cmb1 = 0x470;
constexpr int stc2 = 0x441;
constexpr int cmb2 = 0x471;
constexpr int stc4 = 0x443;

constexpr UINT BIF_RETURNONLYFSDIRS = 0x00000001;
constexpr UINT BIF_DONTGOBELOWDOMAIN = 0x00000002;
constexpr UINT BIF_STATUSTEXT = 0x00000004;
constexpr UINT BIF_RETURNFSANCESTORS = 0x00000008;
constexpr UINT BIF_EDITBOX = 0x00000010;
constexpr UINT BIF_VALIDATE = 0x00000020;
constexpr UINT BIF_NEWDIALOGSTYLE = 0x00000040;
constexpr UINT BIF_USENEWUI = BIF_NEWDIALOGSTYLE | BIF_EDITBOX;
constexpr UINT BIF_NONEWFOLDERBUTTON = 0x00000200;

// An opaque folder identifier, freed with CoTaskMemFree (or the shell's allocator, SHGetMalloc).
struct ITEMIDLIST;
typedef ITEMIDLIST* LPITEMIDLIST;
typedef const ITEMIDLIST* LPCITEMIDLIST;
typedef ITEMIDLIST* PIDLIST_ABSOLUTE;
typedef const ITEMIDLIST* PCIDLIST_ABSOLUTE;

// The browser's callback: hwnd is the browser's window, lpData the record's lParam.
typedef int(CALLBACK* BFFCALLBACK)(HWND hwnd, UINT uMsg, LPARAM lParam, LPARAM lpData);

// Win32's field order.
struct BROWSEINFOW {
    HWND hwndOwner;
    PCIDLIST_ABSOLUTE pidlRoot; // the folder the browser starts in when given (else as a file chooser)
    LPWSTR pszDisplayName;      // MAX_PATH characters; receives the chosen folder's name
    LPCWSTR lpszTitle;
    UINT ulFlags;
    BFFCALLBACK lpfn;
    LPARAM lParam;
    int iImage; // 0 for every folder
};
typedef BROWSEINFOW BROWSEINFO;
typedef BROWSEINFOW* LPBROWSEINFOW;
typedef BROWSEINFOW* LPBROWSEINFO;

// The callback's messages: BFFM_INITIALIZED once the browser's window exists (lParam 0), then
// BFFM_SELCHANGED (lParam: the selected folder's ID list, valid during the call) for the selection
// it starts with and after every change: a folder chosen in the tree, BFFM_SETSELECTION, a typed
// existing folder, and, in test mode, the responder's choice before it is taken.
constexpr UINT BFFM_INITIALIZED = 1;
constexpr UINT BFFM_SELCHANGED = 2;
// Sent to the browser's window. BFFM_SETSELECTIONW: wParam TRUE with a path, FALSE with an ID list
// in lParam; the tree opens down to an existing folder and selects it; a missing one is not selected.
// BFFM_ENABLEOK: lParam enables or disables OK. BFFM_SETOKTEXT: lParam the text. The browser has no status
// line (BFFM_SETSTATUSTEXTW is accepted and shown nowhere).
constexpr UINT BFFM_SETSTATUSTEXTW = WM_USER + 104;
constexpr UINT BFFM_ENABLEOK = WM_USER + 101;
constexpr UINT BFFM_SETSELECTIONW = WM_USER + 103;
constexpr UINT BFFM_SETOKTEXT = WM_USER + 105;
constexpr UINT BFFM_SETEXPANDED = WM_USER + 106;
#define BFFM_SETSELECTION BFFM_SETSELECTIONW
#define BFFM_SETSTATUSTEXT BFFM_SETSTATUSTEXTW

// The chosen existing folder, or null on cancel.
PIDLIST_ABSOLUTE SHBrowseForFolderW(LPBROWSEINFOW lpbi);
inline PIDLIST_ABSOLUTE SHBrowseForFolder(LPBROWSEINFOW lpbi) {
    return SHBrowseForFolderW(lpbi);
}
// The folder's path into MAX_PATH characters (no trailing backslash except at a drive's root).
BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE pidl, LPWSTR pszPath);
inline BOOL SHGetPathFromIDList(PCIDLIST_ABSOLUTE pidl, LPWSTR pszPath) {
    return SHGetPathFromIDListW(pidl, pszPath);
}
// The ID list of an existing file or folder (free it as above); E_INVALIDARG for a null path,
// HRESULT_FROM_WIN32 of the error for a path that does not exist.
HRESULT SHParseDisplayName(LPCWSTR pszName, void* pbc, PIDLIST_ABSOLUTE* ppidl, ULONG sfgaoIn,
                           ULONG* psfgaoOut);
// The shell's allocator: the task allocator, whose Free frees ID lists.
HRESULT SHGetMalloc(LPMALLOC* ppMalloc);

namespace platform {

// The file chooser's places (the home folder, Documents, the root, mounted media) and its button to
// the parent folder; the folder chooser's tree of folders from the same places.
constexpr int kChooserPlaces = 0x4A0;
constexpr int kChooserUpButton = 0x4A1;
constexpr int kChooserFolderTree = 0x3741;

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
