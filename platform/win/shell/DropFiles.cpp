/*
 * Builds, reads and routes the global memory blocks that carry dropped file paths between windows.
 * A drop starts in DropFilesAt, which asks DropTargetAt for a window, packs a DROPFILES header and
 * the path list into one block, and posts it. The receiver's queries parse that block afresh on
 * each call, so no state is kept here between calls. The handle has to stay allocated until
 * DragFinish, after which the queries have nothing to read.
 */
#include "platform/win/shell/DropFiles.h"

#include <algorithm>
#include <cstring>

#include "platform/win/msg/MessageIds.h"
#include "platform/win/msg/Messages.h"
#include "platform/win/sys/GlobalMemory.h"
#include "platform/win/window/Rect.h"
#include "platform/win/window/Window.h"
#include "platform/win/window/WindowPos.h"
#include "platform/win/window/WindowStyles.h"

namespace {

HGLOBAL Block(HDROP hDrop) {
    return reinterpret_cast<HGLOBAL>(hDrop);
}

// The paths of a drop block, read within its size.
std::vector<std::u16string> PathsOf(HDROP hDrop) {
    std::vector<std::u16string> paths;
    const HGLOBAL block = Block(hDrop);
    // A handle that is no global block gives an empty list, which the queries report as a count or
    // length of 0.
    if (!platform::IsGlobalBlock(block)) {
        return paths;
    }
    const SIZE_T size = GlobalSize(block);
    const auto* bytes = static_cast<const unsigned char*>(GlobalLock(block));
    if (bytes == nullptr) {
        return paths;
    }
    DROPFILES header{};
    if (size >= sizeof header) {
        std::memcpy(&header, bytes, sizeof header);
    }
    // The list has to start behind the header and inside the block, so the subtraction below
    // cannot wrap.
    if (size >= sizeof header && header.fWide && header.pFiles >= sizeof header && header.pFiles < size) {
        const size_t count = (size - header.pFiles) / sizeof(char16_t);
        std::u16string all(count, u'\0');
        std::memcpy(all.data(), bytes + header.pFiles, count * sizeof(char16_t));
        size_t start = 0;
        // An empty string ends the list: "A", NUL, "B", NUL, NUL gives two paths, and the loop
        // stops at index 4.
        while (start < all.size() && all[start] != u'\0') {
            const size_t end = all.find(u'\0', start);
            if (end == std::u16string::npos) {
                break; // no terminator inside the block
            }
            paths.push_back(all.substr(start, end - start));
            start = end + 1;
        }
    }
    GlobalUnlock(block);
    return paths;
}

} // namespace

void DragAcceptFiles(HWND hWnd, BOOL fAccept) {
    if (!IsWindow(hWnd)) {
        return;
    }
    const LONG_PTR ex = GetWindowLongPtr(hWnd, GWL_EXSTYLE);
    const LONG_PTR want =
        fAccept ? (ex | WS_EX_ACCEPTFILES) : (ex & ~static_cast<LONG_PTR>(WS_EX_ACCEPTFILES));
    // The style is written only on a change, so a repeated call sends the window no needless style
    // update.
    if (want != ex) {
        SetWindowLongPtr(hWnd, GWL_EXSTYLE, want);
    }
}

UINT DragQueryFileW(HDROP hDrop, UINT iFile, LPWSTR lpszFile, UINT cch) {
    const std::vector<std::u16string> paths = PathsOf(hDrop);
    // This test comes before the range check, which would otherwise take the count request for a
    // bad index.
    if (iFile == 0xFFFFFFFF) {
        return static_cast<UINT>(paths.size());
    }
    if (iFile >= paths.size()) {
        return 0;
    }
    const std::u16string& path = paths[iFile];
    if (lpszFile == nullptr) {
        return static_cast<UINT>(path.size());
    }
    if (cch == 0) {
        return 0;
    }
    // One place is kept for the terminator: a path of 6 characters with cch 5 copies 4 and returns
    // 4.
    const size_t n = std::min<size_t>(path.size(), cch - 1);
    std::copy_n(path.begin(), n, lpszFile);
    lpszFile[n] = u'\0';
    return static_cast<UINT>(n);
}

BOOL DragQueryPoint(HDROP hDrop, POINT* ppt) {
    const HGLOBAL block = Block(hDrop);
    if (ppt == nullptr || !platform::IsGlobalBlock(block) || GlobalSize(block) < sizeof(DROPFILES)) {
        return FALSE;
    }
    DROPFILES header{};
    const void* bytes = GlobalLock(block);
    if (bytes == nullptr) {
        return FALSE;
    }
    std::memcpy(&header, bytes, sizeof header);
    GlobalUnlock(block);
    *ppt = header.pt;
    // The point is filled in for both results; FALSE with a valid block means that it holds screen
    // coordinates.
    return !header.fNC;
}

void DragFinish(HDROP hDrop) {
    if (platform::IsGlobalBlock(Block(hDrop))) {
        GlobalFree(Block(hDrop));
    }
}

namespace platform {

// Climbs from the window under the point through its parents and stops after the first one without
// WS_CHILD.
HWND DropTargetAt(POINT screen) {
    for (HWND h = WindowFromPoint(screen); h != nullptr; h = GetParent(h)) {
        if ((GetWindowLongPtr(h, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) != 0) {
            return h;
        }
        if ((GetWindowLongPtr(h, GWL_STYLE) & WS_CHILD) == 0) {
            break; // a top-level window ends the search; its owner is not its parent
        }
    }
    return nullptr;
}

bool DropFilesAt(POINT screen, const std::vector<std::u16string>& paths) {
    if (paths.empty()) {
        return false;
    }
    HWND target = DropTargetAt(screen);
    if (target == nullptr) {
        return false;
    }
    DROPFILES header{};
    header.pFiles = sizeof(DROPFILES);
    header.fWide = TRUE;
    RECT client{};
    GetClientRect(target, &client);
    POINT pt = screen;
    ScreenToClient(target, &pt);
    // The client test picks the coordinate system, so pt and fNC have to be set together.
    header.fNC = !PtInRect(&client, pt);
    header.pt = header.fNC ? screen : pt;
    std::u16string list;
    for (const std::u16string& p : paths) {
        list += p;
        list.push_back(u'\0');
    }
    list.push_back(u'\0');
    std::string bytes(sizeof header + list.size() * sizeof(char16_t), '\0');
    std::memcpy(bytes.data(), &header, sizeof header);
    std::memcpy(bytes.data() + sizeof header, list.data(), list.size() * sizeof(char16_t));
    HGLOBAL block = GlobalAllocCopy(bytes.data(), bytes.size());
    if (block == nullptr) {
        return false;
    }
    // After a successful post the block belongs to the receiver; a failed post leaves it here to
    // be freed.
    if (!PostMessage(target, WM_DROPFILES, reinterpret_cast<WPARAM>(block), 0)) {
        GlobalFree(block);
        return false;
    }
    return true;
}

} // namespace platform
