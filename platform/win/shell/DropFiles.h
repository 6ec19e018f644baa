#pragma once
// Files dropped on windows. A window that accepts them (DragAcceptFiles, or WS_EX_ACCEPTFILES from
// its creation or template) gets WM_DROPFILES posted with an HDROP: a global block in the Windows
// layout (a DROPFILES header, then the UTF-16 paths, each NUL-terminated, and one more NUL) that the
// receiver reads with DragQueryFileW and DragQueryPoint and frees with DragFinish. A drop goes to
// the deepest visible, enabled window under the point, or, when that one does not accept files,
// to its nearest ancestor that does. Qt's drops of local files arrive this way, their paths in
// Windows form; tests drop through platform::test::DropFiles.

#include <string>
#include <vector>

#include "platform/win/Handles.h"

DECLARE_HANDLE(HDROP);

struct DROPFILES {
    DWORD pFiles; // offset of the file list from the start of the block
    POINT pt;     // client coordinates, or screen coordinates with fNC
    BOOL fNC;     // dropped on the non-client area
    BOOL fWide;   // the list is UTF-16 (always, from the layer)
};
typedef DROPFILES* LPDROPFILES;

// Sets or clears WS_EX_ACCEPTFILES.
void DragAcceptFiles(HWND hWnd, BOOL fAccept);
// iFile 0xFFFFFFFF: the number of files. A null buffer: the length of the file's path without the
// terminator. Otherwise copies at most cch - 1 characters and a terminator and returns the number
// copied. 0 for a bad handle or index.
UINT DragQueryFileW(HDROP hDrop, UINT iFile, LPWSTR lpszFile, UINT cch);
inline UINT DragQueryFile(HDROP hDrop, UINT iFile, LPWSTR lpszFile, UINT cch) {
    return DragQueryFileW(hDrop, iFile, lpszFile, cch);
}
// The drop point (see DROPFILES::pt); TRUE when it lies in the client area.
BOOL DragQueryPoint(HDROP hDrop, POINT* ppt);
// Frees the block.
void DragFinish(HDROP hDrop);

namespace platform {

// The window that takes a drop at a screen point (null when none accepts files).
HWND DropTargetAt(POINT screen);
// Posts WM_DROPFILES with the paths (Windows form) to DropTargetAt(screen); false when no window
// accepts them or the list is empty.
bool DropFilesAt(POINT screen, const std::vector<std::u16string>& paths);

} // namespace platform
