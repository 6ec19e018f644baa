#pragma once
// The path edit: a flat edit for a file name, a list of file names or a folder, with a browse button
// in its non-client area that opens the open or save dialog or the folder browser at the folder of
// the current text. Files may be dropped on it; shortcuts are resolved and wildcards expanded on
// request; the data exchange binds it to a text, a saved state or a record field.
//
// Text form: entries separated by ";" and a blank. In file mode the first entry is a full path and
// each later one a name in the first one's folder; in folder mode only the first entry counts.

#include <vector>

#include "platform/afx/collections/CList.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

// Mode flags.
constexpr DWORD FEC_FILEOPEN = 0x0001;           // file mode, open dialog
constexpr DWORD FEC_MULTIPLE = 0x0002;           // several files
constexpr DWORD FEC_FOLDER = 0x0004;             // folder mode; excludes both file modes
constexpr DWORD FEC_TRAILINGSLASH = 0x0008;      // folders end with a backslash
constexpr DWORD FEC_BUTTONLEFT = 0x0010;         // the button on the left
constexpr DWORD FEC_BUTTONTIP = 0x0020;          // "Browse" tip over the button
constexpr DWORD FEC_CLIENTTIP = 0x0040;          // the client tip text over the text
constexpr DWORD FEC_WILDCARDS = 0x0080;          // expand wildcards in file names
constexpr DWORD FEC_NODEREFERENCELINKS = 0x0100; // keep shortcut files as they are
constexpr DWORD FEC_FLAT = 0x0400;               // flat unless hovered or focused
constexpr DWORD FEC_GRAYSCALE = 0x0800;          // grey dots in the flat look
constexpr DWORD FEC_FILESAVEAS = 0x1000;         // file mode, save dialog

// Notification codes the parent gets (WM_NOTIFY with FEC_NOTIFY); a non-zero reply vetoes.
constexpr UINT FEC_NM_PREBROWSE = 1; // the button was pressed, no dialog yet
constexpr UINT FEC_NM_POSTBROWSE = 2; // a dialog closed; the proposed text, null when cancelled
constexpr UINT FEC_NM_DROP = 3;      // files were dropped; the proposed text

// The path work of the control, apart from its window.
namespace fileedit {

// Folder mode alone, or exactly one of the two file modes.
bool IsValidMode(DWORD flags);
// The automatic button width: 8/10 of the client height.
int AutoButtonWidth(int clientHeight);

// The three dots of a button of the size: the first one's left edge, the distance between dots,
// their size (1 or less: single pixels) and their top edge.
struct DotLayout {
    int x = 0;
    int spacing = 0;
    int size = 0;
    int y = 0;
};
DotLayout LayoutDots(int width, int height);

// The absolute form of a path (as _wfullpath); the path itself when it has none.
CString FullPath(LPCWSTR path);
// Drive ("C:"), folder ("\In\"), name and extension (".txt") of a path.
void SplitPath(LPCWSTR path, CString* drive, CString* dir, CString* name, CString* ext);
bool IsFolder(LPCWSTR path);
bool IsExistingFile(LPCWSTR path);
// The path, or the nearest folder above it, that exists, with a closing backslash; empty when none.
CString NearestExistingFolder(LPCWSTR path);

// ".lnk" or ".pif", any case.
bool IsShortcutPath(LPCWSTR path);
// Replaces a shortcut path by its target; FALSE (the path unchanged) when it cannot be resolved.
BOOL ResolveShortcut(CString& path);

// The text for chosen files: the first path, then "; " and the name of each further one.
CString JoinChosenPaths(const std::vector<CString>& paths);
// The text for dropped files: the first path, then "; " and each further one, without the first
// one's folder when it lies in it.
CString JoinDroppedFiles(const std::vector<CString>& files);

// The paths of a text as the mode reads them: in file mode relative to the returned folder prefix
// where they lie in it. Wildcards (FEC_WILDCARDS) become the files they match; shortcuts in open mode
// their targets (unless FEC_NODEREFERENCELINKS).
void ParsePaths(LPCWSTR text, DWORD flags, CString& prefix, CList<CString>& paths);
// One parsed path as a full path: the prefix in front, made absolute, a shortcut resolved in open
// mode.
CString CompletePath(const CString& prefix, const CString& path, DWORD flags);

} // namespace fileedit
