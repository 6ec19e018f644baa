/*
 * Turns an edit box into a path field with a browse button that it lays out, draws and hit-tests
 * in its own non-client area. Text is parsed lazily: a change sets m_bStale, and the next
 * GetStartPosition rebuilds m_sPrefix and m_paths, from which GetNextPathName completes full
 * paths. A click, Ctrl+period or a drop produces new text, which the parent can change or refuse
 * through Notify before it is set. SetFlags chooses the mode and keeps either a file dialog or a
 * folder browser. The DDX and DDV functions at the end attach the control to a dialog and check
 * its paths.
 */
#include "pelmarlib/controls/CFileEditCtrl.h"

#include <algorithm>
#include <utility>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/controls/CFECFileDialog.h"
#include "pelmarlib/core/FolderMacros.h"
#include "pelmarlib/forms/CCoWnd.h"
#include "platform/afx/AfxMessageBox.h"
#include "platform/afx/CDialog.h"
#include "platform/base/crt/WidePath.h"
#include "platform/base/except/Exception.h"
#include "platform/base/fs/FileApi.h"
#include "platform/base/fs/FindFile.h"
#include "platform/base/fs/PathMap.h"
#include "platform/win/WinApi.h"
#include "platform/win/shell/ShellLink.h"

namespace fileedit {

// Folder mode excludes both file modes; without it exactly one of open and save-as must be set, so
// neither and both are refused.
bool IsValidMode(DWORD flags) {
    if ((flags & FEC_FOLDER) != 0) {
        return (flags & (FEC_FILEOPEN | FEC_FILESAVEAS)) == 0;
    }
    return ((flags & FEC_FILEOPEN) != 0) != ((flags & FEC_FILESAVEAS) != 0);
}

// Four fifths of the height in whole pixels: 20 gives 16.
int AutoButtonWidth(int clientHeight) {
    return clientHeight * 8 / 10;
}

// Places three dots a quarter of the width apart around the middle. For 20 x 16: spacing 5, x = 10
// - 5 - 1 = 4, size 2, y = 8 - 1 = 7, so the dots start at 4, 9 and 14.
DotLayout LayoutDots(int width, int height) {
    DotLayout dots;
    dots.spacing = width / 4;
    dots.x = width / 2 - dots.spacing - (width % 4 == 0 ? 1 : 0);
    dots.size = width / 10;
    dots.y = height / 2 - dots.size / 2;
    return dots;
}

// A relative path is completed against the current directory. When that fails, for instance
// because the result exceeds MAX_PATH, the text comes back as given; null gives an empty string.
CString FullPath(LPCWSTR path) {
    TCHAR buffer[MAX_PATH];
    if (path == nullptr || _wfullpath(buffer, path, MAX_PATH) == nullptr) {
        return CString(path != nullptr ? path : u"");
    }
    return CString(buffer);
}

// C:\dir\a.txt gives "C:", "\dir\", "a" and ".txt". The separators stay with the parts, so callers
// rebuild the folder as drive + dir and the file name as name + ext. A null pointer skips that
// part.
void SplitPath(LPCWSTR path, CString* drive, CString* dir, CString* name, CString* ext) {
    TCHAR d[_MAX_DRIVE];
    TCHAR folder[_MAX_DIR];
    TCHAR file[_MAX_FNAME];
    TCHAR extension[_MAX_EXT];
    _wsplitpath(path, d, folder, file, extension);
    if (drive != nullptr) {
        *drive = d;
    }
    if (dir != nullptr) {
        *dir = folder;
    }
    if (name != nullptr) {
        *name = file;
    }
    if (ext != nullptr) {
        *ext = extension;
    }
}

bool IsFolder(LPCWSTR path) {
    const DWORD attributes = ::GetFileAttributes(path);
    // The failure value has every bit set, the directory bit included, so it must be ruled out
    // before the bit is tested.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsExistingFile(LPCWSTR path) {
    const DWORD attributes = ::GetFileAttributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Climbs one level at a time until a folder exists and returns it with a closing backslash. With
// only C:\a present, C:\a\b\c.txt is tried, then C:\a\b, then C:\a, giving C:\a\. The result is
// empty when no backslash is left to cut at.
CString NearestExistingFolder(LPCWSTR path) {
    CString folder(path);
    for (;;) {
        // A bare drive stands for its root.
        const CString probe = folder.GetLength() == 2 && folder[1] == u':' ? folder + u"\\" : folder;
        if (!probe.IsEmpty() && IsFolder(probe)) {
            return probe[probe.GetLength() - 1] == u'\\' ? probe : probe + u"\\";
        }
        const int slash = folder.ReverseFind(u'\\');
        if (slash <= 0) {
            return CString();
        }
        folder = folder.Left(slash);
    }
}

bool IsShortcutPath(LPCWSTR path) {
    const CString text(path);
    if (text.GetLength() < 4) {
        return false;
    }
    const CString ext = text.Right(4);
    return ext.CompareNoCase(u".lnk") == 0 || ext.CompareNoCase(u".pif") == 0;
}

// Replaces path with the link's target; on any failure path keeps its value and FALSE is returned.
BOOL ResolveShortcut(CString& path) {
    // Fails when the thread already runs COM in another mode. The link object is still tried then,
    // and CoUninitialize is skipped, because it must balance only a successful call.
    const HRESULT init = ::CoInitialize(nullptr);
    BOOL resolved = FALSE;
    IShellLinkW* link = nullptr;
    if (SUCCEEDED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                     reinterpret_cast<LPVOID*>(&link)))) {
        IPersistFile* file = nullptr;
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<LPVOID*>(&file)))) {
            TCHAR target[MAX_PATH] = {};
            // GetPath can answer S_FALSE, a success code, when the link has no file path, hence
            // the exact comparison with S_OK.
            if (SUCCEEDED(file->Load(path, 0)) && link->GetPath(target, MAX_PATH, nullptr, 0) == S_OK) {
                path = target;
                resolved = TRUE;
            }
            file->Release();
        }
        link->Release();
    }
    if (SUCCEEDED(init)) {
        ::CoUninitialize();
    }
    return resolved;
}

CString JoinChosenPaths(const std::vector<CString>& paths) {
    CString text;
    for (size_t i = 0; i < paths.size(); ++i) {
        if (i == 0) {
            text = paths[0];
            continue;
        }
        CString name;
        CString ext;
        SplitPath(paths[i], nullptr, nullptr, &name, &ext);
        text += u"; ";
        text += name + ext;
    }
    return text;
}

CString JoinDroppedFiles(const std::vector<CString>& files) {
    if (files.empty()) {
        return CString();
    }
    CString drive;
    CString dir;
    SplitPath(files[0], &drive, &dir, nullptr, nullptr);
    const CString folder = drive + dir;
    CString text = files[0];
    for (size_t i = 1; i < files.size(); ++i) {
        CString file = files[i];
        if (!folder.IsEmpty() && file.GetLength() >= folder.GetLength() &&
            file.Left(folder.GetLength()).CompareNoCase(folder) == 0) {
            file = file.Mid(folder.GetLength());
        }
        text += u"; ";
        text += file;
    }
    return text;
}

namespace {

// The next entry at pos: leading ";" and blanks skipped, up to the next ";", trailing blanks cut.
// FALSE when no entry is left.
bool NextEntry(const CString& text, int& pos, CString& entry) {
    while (pos < text.GetLength() && (text[pos] == u';' || text[pos] == u' ')) {
        ++pos;
    }
    if (pos >= text.GetLength()) {
        return false;
    }
    int end = text.Find(u';', pos);
    if (end < 0) {
        end = text.GetLength();
    }
    entry = text.Mid(pos, end - pos);
    entry.TrimRight(u' ');
    // Left on the semicolon, which the next call skips together with the blanks after it.
    pos = end;
    return true;
}

// Stores a path without the common prefix, C:\d\a.txt as a.txt under C:\d\; CompletePath puts it
// back. Links are followed before the prefix is compared, so a target in another folder keeps its
// full path.
void AddPath(CString path, DWORD flags, const CString& prefix, CList<CString>& paths) {
    if ((flags & FEC_FILEOPEN) != 0 && (flags & FEC_NODEREFERENCELINKS) == 0 && IsShortcutPath(path)) {
        ResolveShortcut(path);
    }
    if (!prefix.IsEmpty() && path.GetLength() >= prefix.GetLength() &&
        path.Left(prefix.GetLength()).CompareNoCase(prefix) == 0) {
        path = path.Mid(prefix.GetLength());
    }
    paths.AddTail(path);
}

// Adds a plain name as it is and a pattern as the files it matches; a pattern without a match adds
// nothing.
void ExpandName(const CString& name, DWORD flags, const CString& prefix, CList<CString>& paths) {
    if ((flags & FEC_WILDCARDS) == 0 || name.FindOneOf(u"*?") < 0) {
        AddPath(name, flags, prefix, paths);
        return;
    }
    // A pattern with its own root or drive must not have the first entry's folder put in front.
    const bool absolute =
        (name.GetLength() > 0 && name[0] == u'\\') || (name.GetLength() > 1 && name[1] == u':');
    const CString pattern = FullPath(absolute ? CString(name) : prefix + name);
    // FindFirstFile reports bare names, so the pattern's folder is kept to rebuild each match's
    // path.
    CString drive;
    CString dir;
    SplitPath(pattern, &drive, &dir, nullptr, nullptr);
    WIN32_FIND_DATA found{};
    HANDLE search = ::FindFirstFile(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        // In a do-while loop continue still evaluates the condition, so the search moves on to the
        // next entry. Folders do not use up the single match allowed without FEC_MULTIPLE.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            continue;
        }
        AddPath(drive + dir + found.cFileName, flags, prefix, paths);
        if ((flags & FEC_MULTIPLE) == 0) {
            break;
        }
    } while (::FindNextFile(search, &found));
    ::FindClose(search);
}

} // namespace

void ParsePaths(LPCWSTR text, DWORD flags, CString& prefix, CList<CString>& paths) {
    paths.RemoveAll();
    prefix.Empty();
    const CString all(text != nullptr ? text : u"");
    int pos = 0;
    CString entry;
    if (!NextEntry(all, pos, entry)) {
        return;
    }
    // Folder mode reads just the first entry and leaves the prefix empty, as the stored path is
    // already complete.
    if ((flags & FEC_FOLDER) != 0) {
        CString folder = FullPath(entry);
        const bool slash = !folder.IsEmpty() && folder[folder.GetLength() - 1] == u'\\';
        if ((flags & FEC_TRAILINGSLASH) != 0) {
            if (!slash) {
                // Three characters are a drive root such as C:\, which must keep its backslash: C:
                // alone means the current directory on that drive.
                folder += u"\\";
            }
        } else if (slash && folder.GetLength() != 3) {
            folder = folder.Left(folder.GetLength() - 1);
        }
        paths.AddTail(folder);
        return;
    }
    CString drive;
    CString dir;
    CString name;
    CString ext;
    SplitPath(entry, &drive, &dir, &name, &ext);
    prefix = drive + dir;
    ExpandName(name + ext, flags, prefix, paths);
    // Without FEC_MULTIPLE the text after the first entry is ignored.
    if ((flags & FEC_MULTIPLE) == 0) {
        return;
    }
    while (NextEntry(all, pos, entry)) {
        ExpandName(entry, flags, prefix, paths);
    }
}

CString CompletePath(const CString& prefix, const CString& path, DWORD flags) {
    // A path outside the prefix (an absolute pattern's match) already names its folder.
    const bool absolute =
        (path.GetLength() > 0 && path[0] == u'\\') || (path.GetLength() > 1 && path[1] == u':');
    // With an empty prefix a relative path resolves against the current directory.
    CString full = FullPath(absolute ? path : prefix + path);
    // AddPath may have seen a link as a bare name without its folder; here the full path is known,
    // so the link gets another try.
    if ((flags & FEC_FILEOPEN) != 0 && (flags & FEC_NODEREFERENCELINKS) == 0 && IsShortcutPath(full)) {
        ResolveShortcut(full);
    }
    return full;
}

} // namespace fileedit

// ---- the control

IMPLEMENT_DYNAMIC(CFileEditCtrl, CFlatEdit)

BEGIN_MESSAGE_MAP(CFileEditCtrl, CFlatEdit)
ON_CONTROL_REFLECT_EX(EN_CHANGE, &CFileEditCtrl::OnChange)
ON_MESSAGE(EM_SETREADONLY, &CFileEditCtrl::OnSetReadOnly)
ON_MESSAGE(WM_SETTEXT, &CFileEditCtrl::OnSetTextMsg)
ON_WM_DROPFILES()
ON_WM_ENABLE()
ON_WM_KEYDOWN()
ON_WM_KILLFOCUS()
ON_WM_SETFOCUS()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_NCCALCSIZE()
ON_WM_NCHITTEST()
ON_MESSAGE(WM_NCLBUTTONDOWN, &CFileEditCtrl::OnNcLButtonDown)
ON_MESSAGE(WM_NCLBUTTONDBLCLK, &CFileEditCtrl::OnNcLButtonDown)
ON_MESSAGE(WM_NCMOUSEMOVE, &CFileEditCtrl::OnNcMouseMove)
ON_WM_NCPAINT()
ON_WM_SIZE()
END_MESSAGE_MAP()

namespace {

// Moves and resizes nothing; SWP_FRAMECHANGED makes Windows send WM_NCCALCSIZE, so that
// OnNcCalcSize places the button again.
constexpr UINT kFrameChanged = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED;
// Tool ids given to the tip in EnsureToolTip; they return as idFrom in OnNotify and select the
// text.
constexpr UINT_PTR kToolButton = 1;
constexpr UINT_PTR kToolClient = 2;

// Translated through the application object when there is one, else the built-in text.
CString AllFilesText() {
    constexpr LPCWSTR text = u"Все файлы";
    return g_pThisAPP != nullptr
               ? CString(g_pThisAPP->TranslateString(text, u"CFileEditCtrl::SetFilter", TRUE))
               : CString(text);
}

// Preselects the folder of the control's first path when the browser opens: the path itself, or for
// a file's or a missing folder's path the nearest folder there is; network paths are left alone.
int CALLBACK BrowseCallback(HWND hwnd, UINT uMsg, LPARAM, LPARAM lpData) {
    auto* control = reinterpret_cast<CFileEditCtrl*>(lpData);
    if (uMsg != BFFM_INITIALIZED || control == nullptr) {
        return 0;
    }
    POSITION pos = control->GetStartPosition();
    if (pos == nullptr) {
        return 0;
    }
    const CString first = control->GetNextPathName(pos);
    if (first.Left(2) == u"\\\\") {
        return 0;
    }
    CString path = fileedit::NearestExistingFolder(first);
    // The closing backslash is cut except from a three-character root such as C:\.
    if (path.GetLength() != 3 && !path.IsEmpty() && path[path.GetLength() - 1] == u'\\') {
        path = path.Left(path.GetLength() - 1);
    }
    // TRUE as the message's wParam says that lParam is a path string, not an item list.
    if (!path.IsEmpty()) {
        ::SendMessage(hwnd, BFFM_SETSELECTION, TRUE, reinterpret_cast<LPARAM>(path.GetString()));
    }
    return 0;
}

// The item list belongs to the caller of the browser and must go back to the shell's allocator.
void FreeIdList(PIDLIST_ABSOLUTE pidl) {
    LPMALLOC malloc = nullptr;
    if (SUCCEEDED(::SHGetMalloc(&malloc)) && malloc != nullptr) {
        malloc->Free(pidl);
        malloc->Release();
    } else {
        ::CoTaskMemFree(pidl);
    }
}

// Right and bottom edges are outside, so neighbouring rectangles share no pixel.
bool PointInRect(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

} // namespace

// With bAutoDelete the object must come from new, because PostNcDestroy deletes it once its window
// is gone.
CFileEditCtrl::CFileEditCtrl(BOOL bAutoDelete) : m_bAutoDelete(bAutoDelete) {}

CFileEditCtrl::~CFileEditCtrl() {
    // The window goes first, while this class still handles its messages; it must not delete this
    // object a second time.
    m_bAutoDelete = FALSE;
    if (m_toolTip.m_hWnd != nullptr) {
        m_toolTip.DestroyWindow();
    }
    // The window is destroyed only while the permanent map still ties the handle to this object.
    if (m_hWnd != nullptr && CWnd::FromHandlePermanent(m_hWnd) == this) {
        DestroyWindow();
    }
    delete m_pFileDialog;
    delete m_pBrowseInfo;
}

BOOL CFileEditCtrl::Create(DWORD dwFlags, DWORD dwExStyle, LPCWSTR lpszText, DWORD dwStyle, const RECT& rect,
                           CWnd* pParentWnd, UINT nID) {
    if (!CWnd::CreateEx(dwExStyle, u"EDIT", lpszText, dwStyle, rect, pParentWnd, nID)) {
        return FALSE;
    }
    // On an auto-deleting control DestroyWindow also deletes the object through PostNcDestroy, so
    // no member may be touched between it and the return.
    if (!SetFlags(dwFlags)) {
        DestroyWindow();
        return FALSE;
    }
    if (pParentWnd != nullptr && pParentWnd->m_hWnd != nullptr) {
        SendMessage(WM_SETFONT, static_cast<WPARAM>(pParentWnd->SendMessage(WM_GETFONT)), TRUE);
    }
    return TRUE;
}

// Applies a complete set of flags, not a change to the present ones; use ModifyFlags for that. An
// invalid mode returns FALSE with the old flags and dialog kept. After success one of
// m_pFileDialog and m_pBrowseInfo exists and the other is null.
BOOL CFileEditCtrl::SetFlags(DWORD dwFlags) {
    m_bStale = 1;
    if (!fileedit::IsValidMode(dwFlags)) {
        return FALSE;
    }
    if ((dwFlags & FEC_FOLDER) != 0) {
        if (m_pBrowseInfo == nullptr) {
            delete m_pFileDialog;
            m_pFileDialog = nullptr;
            m_pBrowseInfo = new BROWSEINFOW{};
            m_pBrowseInfo->hwndOwner = m_hWnd;
            // Comes back to BrowseCallback as lpData, from which it reads the control's first
            // path.
            m_pBrowseInfo->lParam = reinterpret_cast<LPARAM>(this);
            m_pBrowseInfo->lpfn = &BrowseCallback;
            m_pBrowseInfo->ulFlags = BIF_RETURNONLYFSDIRS;
        }
    } else {
        const BOOL bOpen = (dwFlags & FEC_FILEOPEN) != 0;
        // An existing dialog is kept and only adjusted, including its filter and any OPENFILENAME
        // fields a caller has set.
        if (m_pFileDialog == nullptr) {
            // OFN_NOCHANGEDIR keeps browsing from moving the current directory, against which
            // FullPath resolves relative entries.
            m_pFileDialog = new CFECFileDialog(bOpen, nullptr, nullptr, OFN_HIDEREADONLY | OFN_NOCHANGEDIR,
                                               u"All Files (*.*)|*.*||", this);
            delete m_pBrowseInfo;
            m_pBrowseInfo = nullptr;
            // A filter given before (or in folder mode) belongs to the new dialog too.
            if (m_bFilterSet) {
                ApplyFilter(m_bFilterAllFiles);
            }
        }
        m_pFileDialog->SetOpenSave(bOpen);
        OPENFILENAMEW& ofn = m_pFileDialog->m_ofn;
        // Only the current mode's rule: a switched mode must not keep the other one's.
        ofn.Flags &= ~(OFN_FILEMUSTEXIST | OFN_OVERWRITEPROMPT);
        ofn.Flags |= bOpen ? OFN_FILEMUSTEXIST : OFN_OVERWRITEPROMPT;
        if ((dwFlags & FEC_MULTIPLE) != 0) {
            ofn.Flags |= OFN_ALLOWMULTISELECT;
        } else {
            ofn.Flags &= ~OFN_ALLOWMULTISELECT;
        }
        if ((dwFlags & FEC_NODEREFERENCELINKS) != 0) {
            ofn.Flags |= OFN_NODEREFERENCELINKS;
        } else {
            ofn.Flags &= ~OFN_NODEREFERENCELINKS;
        }
        ofn.hwndOwner = m_hWnd;
        // The structure stores just a pointer, so the title lives in a member.
        m_sTitle = u"Browse for File";
        ofn.lpstrTitle = m_sTitle;
    }
    const DWORD dwOld = m_dwFlags;
    // The side is stored before the frame is recalculated, because OnNcCalcSize reads
    // m_dwButtonSide.
    if ((dwFlags & FEC_BUTTONLEFT) != m_dwButtonSide) {
        m_dwButtonSide = dwFlags & FEC_BUTTONLEFT;
        if (m_hWnd != nullptr) {
            SetWindowPos(nullptr, 0, 0, 0, 0, kFrameChanged);
            if ((dwOld & FEC_FLAT) != 0) {
                RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
            }
        }
    }
    m_dwFlags = dwFlags;
    // Calls SetFlatNow directly: FlatLook returns at once without FEC_FLAT, so switching the flat
    // look off would not redraw anything.
    if (((dwOld ^ dwFlags) & FEC_FLAT) != 0 && m_hWnd != nullptr) {
        SetFlatNow((dwFlags & FEC_FLAT) != 0 ? 1 : 0);
    }
    return TRUE;
}

// The multiple and link settings are read from the dialog's structure, since a caller can change
// them there through GetOpenFileName.
DWORD CFileEditCtrl::GetFlags() const {
    DWORD flags = m_dwFlags;
    if (m_pFileDialog != nullptr) {
        const DWORD ofn = m_pFileDialog->m_ofn.Flags;
        flags &= ~(FEC_NODEREFERENCELINKS | FEC_MULTIPLE);
        flags |= (ofn & OFN_NODEREFERENCELINKS) != 0 ? FEC_NODEREFERENCELINKS : 0;
        flags |= (ofn & OFN_ALLOWMULTISELECT) != 0 ? FEC_MULTIPLE : 0;
    }
    return flags;
}

// Removal comes first, so a flag in both arguments ends up set. Going from open to save-as needs
// both changes in one call, because SetFlags refuses the states in between.
BOOL CFileEditCtrl::ModifyFlags(DWORD dwRemove, DWORD dwAdd) {
    return SetFlags((GetFlags() & ~dwRemove) | dwAdd);
}

OPENFILENAMEW* CFileEditCtrl::GetOpenFileName() const {
    return m_pFileDialog != nullptr ? &m_pFileDialog->m_ofn : nullptr;
}

// The filter is remembered even without a file dialog; SetFlags applies it when it makes one.
void CFileEditCtrl::SetFilter(LPCWSTR lpszFilter, BOOL bAddAllFiles) {
    m_sFilter = lpszFilter != nullptr ? lpszFilter : u"";
    m_bFilterSet = TRUE;
    m_bFilterAllFiles = bAddAllFiles;
    ApplyFilter(bAddAllFiles);
}

void CFileEditCtrl::ApplyFilter(BOOL bAddAllFiles) {
    if (m_pFileDialog == nullptr) {
        return;
    }
    // Builds the double-NUL-terminated list the dialog expects. "Text|*.txt||" with the extra
    // entry is cut to "Text|*.txt", gets a bar, the all-files name with its pattern and the
    // closing "||", and then each bar becomes a NUL.
    CString text = m_sFilter;
    if (bAddAllFiles) {
        // The added entry must come before the closing "||" a given filter may already have.
        text.TrimRight(u'|');
        if (!text.IsEmpty()) {
            text += u"|";
        }
        text += AllFilesText() + u"(*.*)|*";
    }
    text += u"||";
    m_filterBuffer = text.Str();
    for (char16_t& c : m_filterBuffer) {
        if (c == u'|') {
            c = u'\0';
        }
    }
    // The dialog keeps this pointer, so m_filterBuffer must stay unchanged and alive while the
    // dialog may use it.
    m_pFileDialog->m_ofn.lpstrFilter = m_filterBuffer.c_str();
}

// A negative width selects the automatic one, worked out from the height in OnNcCalcSize. The
// recalculation follows at once if the window exists.
int CFileEditCtrl::SetButtonWidth(int nWidth) {
    const int previous = GetButtonWidth();
    m_nButtonWidth = nWidth;
    if (m_hWnd != nullptr) {
        SetWindowPos(nullptr, 0, 0, 0, 0, kFrameChanged);
    }
    return previous;
}

// Parses the text only if something has changed since the last call. A new parse empties m_paths,
// so positions from earlier calls become invalid. Without a window the last parsed list is still
// served.
POSITION CFileEditCtrl::GetStartPosition() {
    if (m_bStale && m_hWnd != nullptr) {
        CString text;
        GetWindowText(text);
        fileedit::ParsePaths(text, GetFlags(), m_sPrefix, m_paths);
        m_bStale = 0;
    }
    return m_paths.GetHeadPosition();
}

// pos must be a non-null position from GetStartPosition; GetNext moves it on, to null after the
// last path.
CString CFileEditCtrl::GetNextPathName(POSITION& pos) {
    const CString& path = m_paths.GetNext(pos);
    return fileedit::CompletePath(m_sPrefix, path, GetFlags());
}

// The text as typed, less outer blanks; several entries stay one string and no prefix or link is
// worked out.
CString CFileEditCtrl::GetPath() const {
    CString text;
    if (m_hWnd != nullptr) {
        GetWindowText(text);
    }
    text.Trim();
    return text;
}

// Empty text is invalid. A pattern counts as valid with its first match, whether that is a file or
// a folder.
BOOL CFileEditCtrl::IsValid() const {
    const CString path = GetPath();
    if (path.IsEmpty()) {
        return FALSE;
    }
    if (path.FindOneOf(u"*?") < 0) {
        // Asked directly, so that a folder written with its closing backslash counts.
        return ::GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES;
    }
    WIN32_FIND_DATA found{};
    HANDLE search = ::FindFirstFile(path, &found);
    if (search == INVALID_HANDLE_VALUE) {
        return FALSE;
    }
    ::FindClose(search);
    return TRUE;
}

// Returns TRUE when the control is filled and FALSE when its contents are saved. The exchange runs
// first because it attaches the window whose text is then stored or restored under the state name.
BOOL CFileEditCtrl::DX(CDataExchange* pDX, int nIDC, DWORD dwFlags, LPCWSTR lpszStateName) {
    DDX_FileEditCtrl(pDX, nIDC, *this, dwFlags);
    if (lpszStateName == nullptr) {
        return pDX->m_bSaveAndValidate ? FALSE : TRUE;
    }
    if (pDX->m_bSaveAndValidate) {
        CString text;
        GetWindowText(text);
        SaveBaseState(lpszStateName, text);
        return FALSE;
    }
    SetWindowText(LoadBaseState(lpszStateName, u""));
    return TRUE;
}

// ---- notifications and the button's action

LRESULT CFileEditCtrl::Notify(UINT nCode, CString* pText) {
    CWnd* pParent = GetParent();
    if (pParent == nullptr || pParent->m_hWnd == nullptr) {
        return 0;
    }
    // The parent's answer is returned: non-zero makes the callers skip their own action. pText
    // points to the caller's string, so a parent may edit it and return 0 to have the edited text
    // set. Without a parent the answer is 0 and the default goes ahead.
    FEC_NOTIFY notify{};
    notify.hdr.hwndFrom = m_hWnd;
    notify.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    notify.hdr.code = nCode;
    notify.pFEC = this;
    notify.pNewText = pText;
    return pParent->SendMessage(WM_NOTIFY, static_cast<WPARAM>(GetDlgCtrlID()),
                                reinterpret_cast<LPARAM>(&notify));
}

void CFileEditCtrl::ButtonClicked() {
    // A non-zero answer stops the browser from opening.
    if (Notify(FEC_NM_PREBROWSE, nullptr) != 0) {
        return;
    }
    if ((m_dwFlags & FEC_FOLDER) != 0) {
        BrowseForFolder();
    } else if ((m_dwFlags & (FEC_FILEOPEN | FEC_FILESAVEAS)) != 0) {
        BrowseForFile();
    }
}

void CFileEditCtrl::BrowseForFolder() {
    if (m_pBrowseInfo == nullptr) {
        return;
    }
    TCHAR display[MAX_PATH] = {};
    m_pBrowseInfo->hwndOwner = m_hWnd;
    m_pBrowseInfo->pszDisplayName = display;
    PIDLIST_ABSOLUTE pidl = ::SHBrowseForFolder(m_pBrowseInfo);
    // The display buffer is local, so the pointer must not remain in the longer-lived structure.
    m_pBrowseInfo->pszDisplayName = nullptr;
    if (pidl != nullptr) {
        TCHAR chosen[MAX_PATH] = {};
        const BOOL ok = ::SHGetPathFromIDList(pidl, chosen);
        FreeIdList(pidl);
        if (ok) {
            // Shown as the desktop names folders; the control reads that form back.
            CString path = NativePathText(chosen);
            // The added separator follows the path's own style: a path starting with "/" gets "/",
            // others get a backslash.
            if ((m_dwFlags & FEC_TRAILINGSLASH) != 0 &&
                (path.IsEmpty() ||
                 (path[path.GetLength() - 1] != u'\\' && path[path.GetLength() - 1] != u'/'))) {
                path += path.Left(1) == u"/" ? u"/" : u"\\";
            }
            if (Notify(FEC_NM_POSTBROWSE, &path) == 0) {
                SetWindowText(path);
            }
        }
    } else {
        // A null text tells the parent that the browser was cancelled.
        Notify(FEC_NM_POSTBROWSE, nullptr);
    }
    SetFocus();
}

void CFileEditCtrl::BrowseForFile() {
    // A fresh dialog each time, from the current flags and filter.
    const DWORD flags = GetFlags();
    delete m_pFileDialog;
    m_pFileDialog = nullptr;
    SetFlags(flags);
    if (m_pFileDialog == nullptr) {
        return;
    }
    OPENFILENAMEW& ofn = m_pFileDialog->m_ofn;
    // Declared outside the block because lpstrInitialDir points into it until DoModal returns.
    CString initialFolder;
    if (ofn.lpstrInitialDir == nullptr) {
        CString first;
        POSITION pos = GetStartPosition();
        if (pos != nullptr) {
            first = GetNextPathName(pos);
        }
        CString name;
        // SetFlags sets OFN_FILEMUSTEXIST for the open dialog and clears it for save-as.
        const bool save = (ofn.Flags & OFN_FILEMUSTEXIST) == 0;
        // The name box is filled with an existing file or, when saving, with a name not yet taken.
        // An existing folder leaves it empty and just sets the starting folder.
        if (fileedit::IsExistingFile(first) ||
            (save && ::GetFileAttributes(first) == INVALID_FILE_ATTRIBUTES)) {
            CString title;
            CString ext;
            fileedit::SplitPath(first, nullptr, nullptr, &title, &ext);
            name = title + ext;
        }
        // Leaves room for the NUL: a buffer of 260 takes at most 259 characters. A size of 0 makes
        // n -1, so neither the loop nor the terminator writes anything.
        const int n = std::min(name.GetLength(), static_cast<int>(ofn.nMaxFile) - 1);
        for (int i = 0; i < n; ++i) {
            ofn.lpstrFile[i] = name[i];
        }
        if (ofn.nMaxFile > 0) {
            ofn.lpstrFile[n] = u'\0';
        }
        initialFolder = fileedit::NearestExistingFolder(first);
        ofn.lpstrInitialDir = initialFolder.IsEmpty() ? nullptr : initialFolder.GetString();
    }
    const INT_PTR result = m_pFileDialog->DoModal();
    // The text behind this pointer ends with the function, while the dialog object lives on.
    ofn.lpstrInitialDir = nullptr;
    if (result == IDOK) {
        std::vector<CString> chosen;
        // Uses the dialog's own walk, which also covers a selection too long for its buffer.
        for (POSITION pos = m_pFileDialog->GetStartPosition(); pos != nullptr;) {
            chosen.push_back(NativePathText(m_pFileDialog->GetNextPathName(pos)));
        }
        CString text = fileedit::JoinChosenPaths(chosen);
        if (Notify(FEC_NM_POSTBROWSE, &text) == 0) {
            SetWindowText(text);
        }
    } else {
        Notify(FEC_NM_POSTBROWSE, nullptr);
    }
    SetFocus();
}

void CFileEditCtrl::TakeDroppedFiles(std::vector<CString> files) {
    // A drop ends a press or hover capture still in progress, without counting as a click.
    if (m_bMouseCaptured || m_bPressed) {
        ReleasePress();
    }
    const bool open = (m_dwFlags & FEC_FILEOPEN) != 0;
    // Folder mode and single-file open take one path, so the first dropped file wins.
    if (((m_dwFlags & FEC_FOLDER) != 0 || (open && (m_dwFlags & FEC_MULTIPLE) == 0)) && files.size() > 1) {
        files.resize(1);
    }
    if (open && (m_dwFlags & FEC_NODEREFERENCELINKS) == 0) {
        for (CString& file : files) {
            if (fileedit::IsShortcutPath(file)) {
                fileedit::ResolveShortcut(file);
            }
        }
    }
    for (CString& file : files) {
        file = NativePathText(file);
    }
    CString text = fileedit::JoinDroppedFiles(files);
    // A non-zero answer refuses the drop and leaves the text as it was.
    if (Notify(FEC_NM_DROP, &text) == 0) {
        SetWindowText(text);
    }
}

void CFileEditCtrl::OnDropFiles(HDROP hDrop) {
    // The index 0xFFFFFFFF asks for the number of files rather than a name.
    const UINT count = ::DragQueryFile(hDrop, 0xFFFFFFFF, nullptr, 0);
    const bool firstOnly =
        (m_dwFlags & FEC_FOLDER) != 0 || ((m_dwFlags & FEC_FILEOPEN) != 0 && (m_dwFlags & FEC_MULTIPLE) == 0);
    std::vector<CString> files;
    for (UINT i = 0; i < count && !(firstOnly && i > 0); ++i) {
        TCHAR file[MAX_PATH] = {};
        ::DragQueryFile(hDrop, i, file, MAX_PATH);
        files.emplace_back(file);
    }
    ::DragFinish(hDrop);
    // The names are copied and the drop handle is released by now, so the parent's handler runs
    // with nothing of the drop still held.
    TakeDroppedFiles(std::move(files));
}

// ---- messages

BOOL CFileEditCtrl::OnChange() {
    m_bStale = 1;
    return FALSE; // the parent sees the change too
}

LRESULT CFileEditCtrl::OnSetReadOnly(WPARAM, LPARAM) {
    // The edit box changes its state first, so the repaint below shows the new one.
    const LRESULT result = Default();
    FlatLook(1);
    return result;
}

LRESULT CFileEditCtrl::OnSetTextMsg(WPARAM, LPARAM) {
    // Marked here as well, because a multi-line edit box sends no EN_CHANGE for WM_SETTEXT.
    m_bStale = 1;
    return Default();
}

void CFileEditCtrl::OnEnable(BOOL) {
    Default();
    FlatLook(1);
    // Suits both directions: WS_DISABLED has already changed when this message arrives, and
    // DrawButton turns the up state into the disabled one from that style.
    DrawButton(kStateUp);
}

void CFileEditCtrl::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
    // A negative key state means Ctrl is down; Ctrl with either period key acts as a click on the
    // button.
    if ((nChar == VK_OEM_PERIOD || nChar == VK_DECIMAL) && ::GetKeyState(VK_CONTROL) < 0) {
        ButtonClicked();
        return;
    }
    CFlatEdit::OnKeyDown(nChar, nRepCnt, nFlags);
}

// Drops the capture and raises the button without running its action; losing the focus and
// receiving a drop both end a press this way.
void CFileEditCtrl::ReleasePress() {
    if (::GetCapture() == m_hWnd) {
        ::ReleaseCapture();
    }
    m_bMouseCaptured = 0;
    if (m_bPressed) {
        m_bPressed = 0;
        DrawButton(kStateUp);
    }
}

void CFileEditCtrl::OnKillFocus(CWnd* pNewWnd) {
    if (m_bPressed) {
        ReleasePress();
    }
    CFlatEdit::OnKillFocus(pNewWnd);
    // The layer moves the focus only after this message, so the flat look is told it is gone.
    m_bLosingFocus = 1;
    FlatLook(1);
    m_bLosingFocus = 0;
}

void CFileEditCtrl::OnSetFocus(CWnd* pOldWnd) {
    CFlatEdit::OnSetFocus(pOldWnd);
    FlatLook(0);
    // Selects the whole text, so typing replaces the path.
    SetSel(0, -1);
    SendMessage(EM_SCROLLCARET, 0, 0);
}

// m_rcButton is relative to the window's top left corner. With the window at (100, 50), a button
// starting at x = 180 is hit from screen x = 280.
bool CFileEditCtrl::ScreenPointInButton(POINT screen) const {
    CRect window;
    GetWindowRect(window);
    return PointInRect(m_rcButton, POINT{screen.x - window.left, screen.y - window.top});
}

// The button lies outside the client area, so while the mouse is captured these coordinates may be
// negative or beyond the client size.
bool CFileEditCtrl::ClientPointInButton(POINT client) const {
    POINT screen = client;
    ClientToScreen(&screen);
    return ScreenPointInButton(screen);
}

void CFileEditCtrl::OnLButtonDown(UINT nFlags, CPoint point) {
    CFlatEdit::OnLButtonDown(nFlags, point);
    // While the pointer hovers over a flat control the mouse is captured, so a press on the button
    // arrives as a client message here and not in OnNcLButtonDown.
    if ((m_dwFlags & FEC_FLAT) != 0 && ClientPointInButton(point) && IsWindowEnabled()) {
        SetCapture();
        m_bPressed = 1;
        DrawButton(kStatePressed);
    }
}

void CFileEditCtrl::OnLButtonUp(UINT nFlags, CPoint point) {
    if (!m_bPressed) {
        Default();
        return;
    }
    // Flag, capture and drawing are settled before ButtonClicked, which can open a modal dialog.
    // Releasing outside the button cancels the click.
    m_bPressed = 0;
    if (::GetCapture() == m_hWnd) {
        ::ReleaseCapture();
    }
    m_bMouseCaptured = 0;
    DrawButton(kStateUp);
    if (ClientPointInButton(point)) {
        ButtonClicked();
    }
}

void CFileEditCtrl::OnMouseMove(UINT nFlags, CPoint point) {
    // During a press the button follows the pointer: raised when it leaves, pressed again when it
    // returns.
    if (m_bPressed) {
        DrawButton(ClientPointInButton(point) ? kStatePressed : kStateUp);
        return;
    }
    CFlatEdit::OnMouseMove(nFlags, point);
    // Hovering matters just for a flat control without the focus; with the focus it is already
    // raised.
    if ((m_dwFlags & FEC_FLAT) == 0 || ::GetFocus() == m_hWnd) {
        return;
    }
    POINT screen = point;
    ClientToScreen(&screen);
    CRect window;
    GetWindowRect(window);
    if (PointInRect(window, screen)) {
        // The capture lets the control see the pointer leave its window, which ends the hover
        // below.
        if (::GetCapture() != m_hWnd) {
            SetCapture();
            m_bMouseCaptured = 1;
        }
        // Tested first so that the control is not repainted on every move.
        if ((m_nButtonState & kStateFlat) != 0) {
            FlatLook(0);
        }
        // Windows sends no WM_SETCURSOR while the mouse is captured, so the cursor is chosen here:
        // the text beam over the client area, the arrow over button and border.
        CRect client;
        GetClientRect(client);
        ::SetCursor(::LoadCursor(nullptr, PointInRect(client, point) ? IDC_IBEAM : IDC_ARROW));
    } else {
        if (::GetCapture() == m_hWnd) {
            ::ReleaseCapture();
        }
        m_bMouseCaptured = 0;
        if ((m_nButtonState & kStateFlat) == 0) {
            FlatLook(1);
        }
    }
}

void CFileEditCtrl::OnNcCalcSize(BOOL bCalcValidRects, NCCALCSIZE_PARAMS* lpncsp) {
    // On entry the first rectangle is the proposed window; the base class turns it into the client
    // area, so it is copied beforehand.
    const RECT window = lpncsp->rgrc[0];
    CFlatEdit::OnNcCalcSize(bCalcValidRects, lpncsp);
    RECT& client = lpncsp->rgrc[0];
    const int width =
        m_nButtonWidth >= 0 ? m_nButtonWidth : fileedit::AutoButtonWidth(client.bottom - client.top);
    // The button takes a strip off the client area. With a client 200 wide and 20 high the
    // automatic width is 16: the button covers 184 to 200 and the text ends at 184. The limits
    // below stop a button wider than the client from turning it inside out.
    RECT button = client;
    if (m_dwButtonSide != 0) {
        button.right = client.left + width;
        client.left = std::min(client.left + width, client.right);
    } else {
        button.left = client.right - width;
        client.right = std::max(client.right - width, client.left);
    }
    // A client with negative height gives a negative automatic width and so reversed edges; these
    // are put in order.
    if (button.left > button.right) {
        std::swap(button.left, button.right);
    }
    if (button.top > button.bottom) {
        std::swap(button.top, button.bottom);
    }
    ::OffsetRect(&button, -window.left, -window.top);
    // Stored relative to the window, the form that painting and ScreenPointInButton use.
    m_rcButton = button;
    // The tips follow the new rectangles when they are made again.
    if (m_toolTip.m_hWnd != nullptr) {
        m_toolTip.DestroyWindow();
    }
}

LRESULT CFileEditCtrl::OnNcHitTest(CPoint point) {
    const LRESULT hit = Default();
    // The strip cut from the client belongs to no standard part. Calling it a border makes its
    // mouse messages non-client ones, and HTBORDER starts no resizing.
    if (hit == HTNOWHERE && ScreenPointInButton(point)) {
        return HTBORDER;
    }
    return hit;
}

LRESULT CFileEditCtrl::OnNcLButtonDown(WPARAM, LPARAM lParam) {
    // Taken as signed 16-bit values, because screens left of or above the primary one have
    // negative coordinates: 0xFFF6 is -10, not 65526.
    const POINT screen{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    if (!ScreenPointInButton(screen) || !IsWindowEnabled()) {
        return Default();
    }
    // A press outside the client area does not move the focus by itself. The capture then brings
    // the release to OnLButtonUp, where the click is completed. Double clicks are mapped here too,
    // so a quick second click also presses.
    SetFocus();
    SetCapture();
    m_bPressed = 1;
    DrawButton(kStatePressed);
    return 0;
}

LRESULT CFileEditCtrl::OnNcMouseMove(WPARAM, LPARAM) {
    const LRESULT result = Default();
    // Starts the hover when the pointer enters over the button or border; with the capture set,
    // further moves go to OnMouseMove.
    if ((m_dwFlags & FEC_FLAT) != 0 && ::GetFocus() != m_hWnd && !m_bPressed) {
        if (::GetCapture() != m_hWnd) {
            SetCapture();
            m_bMouseCaptured = 1;
        }
        if ((m_nButtonState & kStateFlat) != 0) {
            FlatLook(0);
        }
    }
    return result;
}

void CFileEditCtrl::OnNcPaint() {
    if ((m_nButtonState & kStateFlat) != 0) {
        HDC hdc = ::GetWindowDC(m_hWnd);
        CRect window;
        GetWindowRect(window);
        // A flat control gets a one-pixel frame in the window colour instead of its standard edge,
        // one pixel further in when WS_BORDER is set.
        RECT edge{0, 0, window.Width(), window.Height()};
        if ((GetStyle() & WS_BORDER) != 0) {
            ::InflateRect(&edge, -1, -1);
        }
        HBRUSH brush = ::CreateSolidBrush(::GetSysColor(COLOR_WINDOW));
        ::FrameRect(hdc, &edge, brush);
        ::DeleteObject(brush);
        ::ReleaseDC(m_hWnd, hdc);
    } else {
        Default();
    }
    // The flat bit can be masked off here because DrawButton adds it again from m_nButtonState.
    DrawButton(m_nButtonState & ~kStateFlat);
}

void CFileEditCtrl::OnSize(UINT, int, int) {
    Default();
    // Placing the button again changes the client size once more; that second size ends here.
    if (m_bInSize) {
        return;
    }
    m_bInSize = 1;
    // The automatic button width depends on the height, so the frame is calculated again after a
    // size change.
    SetWindowPos(nullptr, 0, 0, 0, 0, kFrameChanged);
    m_bInSize = 0;
}

// ---- drawing

void CFileEditCtrl::DrawDots(HDC hdc, int width, int height, COLORREF color, int offset) {
    const fileedit::DotLayout dots = fileedit::LayoutDots(width, height);
    HPEN pen = nullptr;
    HBRUSH brush = nullptr;
    HPEN oldPen = nullptr;
    HBRUSH oldBrush = nullptr;
    // Below a width of 20 the dot size is 1 or 0 and single pixels are set, which needs no pen or
    // brush.
    if (dots.size > 1) {
        pen = ::CreatePen(PS_SOLID, 1, color);
        brush = ::CreateSolidBrush(color);
        oldPen = ::SelectObject(hdc, pen);
        oldBrush = ::SelectObject(hdc, brush);
    }
    for (int i = 0; i < 3; ++i) {
        const int x = dots.x + i * dots.spacing + offset;
        const int y = dots.y + offset;
        if (dots.size <= 1) {
            ::SetPixel(hdc, x, y, color);
        } else {
            ::Ellipse(hdc, x, y, x + dots.size, y + dots.size);
        }
    }
    // The old objects are selected back first, since a pen or brush must not be deleted while
    // selected into a device context.
    if (pen != nullptr) {
        ::SelectObject(hdc, oldPen);
        ::SelectObject(hdc, oldBrush);
        ::DeleteObject(pen);
        ::DeleteObject(brush);
    }
}

// Draws the button in a memory bitmap and copies it to the window in one step, which avoids
// flicker. A button under 3 pixels either way is not drawn, and the stored state then stays as it
// was.
void CFileEditCtrl::DrawButton(int nState) {
    const int width = m_rcButton.right - m_rcButton.left;
    const int height = m_rcButton.bottom - m_rcButton.top;
    if (m_hWnd == nullptr || width < 3 || height < 3) {
        return;
    }
    // A disabled window overrides the requested state, so callers need not check for it.
    if ((GetStyle() & WS_DISABLED) != 0) {
        nState = kStateDisabled | (nState & kStateFlat);
    }
    const bool flat = ((m_nButtonState | nState) & kStateFlat) != 0;
    const int state = nState & ~kStateFlat;
    HDC window = ::GetWindowDC(m_hWnd);
    HDC hdc = ::CreateCompatibleDC(window);
    HBITMAP bitmap = ::CreateCompatibleBitmap(window, width, height);
    HBITMAP oldBitmap = ::SelectObject(hdc, bitmap);
    RECT r{0, 0, width, height};
    ::SetBrushOrgEx(hdc, -m_rcButton.left, -m_rcButton.top, nullptr);
    ::FillRect(hdc, &r, ::GetSysColorBrush(COLOR_BTNFACE));
    if (state == kStatePressed) {
        ::FrameRect(hdc, &r, ::GetSysColorBrush(COLOR_BTNSHADOW));
        DrawDots(hdc, width, height, ::GetSysColor(COLOR_BTNTEXT), 1);
    } else {
        if (flat) {
            // The frame is pushed out of the bitmap on three sides, leaving one line next to the
            // text. At width 16 a button on the right has its right line at column 16, outside the
            // bitmap, and its left line at column 0.
            RECT frame = r;
            if (m_rcButton.left > 3) {
                frame.right += 1;
            } else {
                frame.left -= 1;
            }
            frame.bottom += 1;
            frame.top -= 1;
            ::FrameRect(hdc, &frame, ::GetSysColorBrush(COLOR_WINDOW));
        } else {
            ::DrawEdge(hdc, &r, EDGE_RAISED, BF_RECT);
        }
        if (state == kStateDisabled) {
            // The light dots go first, one pixel down and right; the shadow dots over them give
            // the engraved look.
            DrawDots(hdc, width, height, ::GetSysColor(COLOR_3DHILIGHT), 1);
            DrawDots(hdc, width, height, ::GetSysColor(COLOR_BTNSHADOW), 0);
        } else {
            COLORREF color = ::GetSysColor(COLOR_BTNTEXT);
            if (flat && (m_dwFlags & FEC_GRAYSCALE) != 0) {
                // A weighted brightness whose weights add up to 100, so white stays 255; pure blue
                // gives 255 * 11 / 100 = 28.
                const int grey =
                    (GetRValue(color) * 30 + GetGValue(color) * 59 + GetBValue(color) * 11) / 100;
                color = RGB(grey, grey, grey);
            }
            DrawDots(hdc, width, height, color, 0);
        }
    }
    ::BitBlt(window, m_rcButton.left, m_rcButton.top, width, height, hdc, 0, 0, SRCCOPY);
    ::SelectObject(hdc, oldBitmap);
    ::DeleteObject(bitmap);
    ::DeleteDC(hdc);
    ::ReleaseDC(m_hWnd, window);
    // The flat bit is carried over from the member and not from nState, so drawing does not switch
    // the look; SetFlatNow does.
    m_nButtonState = state | (m_nButtonState & kStateFlat);
}

// The guarded way to change the look: without a window or FEC_FLAT it does nothing, so message
// handlers can call it unconditionally.
void CFileEditCtrl::FlatLook(int bFlat) {
    if (m_hWnd == nullptr || (m_dwFlags & FEC_FLAT) == 0) {
        return;
    }
    SetFlatNow(bFlat);
}

void CFileEditCtrl::SetFlatNow(int bFlat) {
    if (bFlat) {
        // A focused control stays raised. While OnKillFocus runs GetFocus may still name this
        // window, so m_bLosingFocus lets the change through.
        if (::GetFocus() == m_hWnd && !m_bLosingFocus) {
            return;
        }
        m_nButtonState |= kStateFlat;
        // The parent repaints the area under the control and its children with it, which replaces
        // the raised edge.
        if (CWnd* pParent = GetParent()) {
            CRect r;
            GetWindowRect(r);
            pParent->ScreenToClient(r);
            pParent->RedrawWindow(r, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        }
    } else {
        m_nButtonState &= ~kStateFlat;
        // RDW_FRAME includes the non-client area, so OnNcPaint draws the edge and the button
        // again.
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_FRAME);
    }
}

// ---- tips

void CFileEditCtrl::EnsureToolTip() {
    if (m_toolTip.m_hWnd != nullptr || m_hWnd == nullptr) {
        return;
    }
    if (!m_toolTip.Create(this)) {
        return;
    }
    m_toolTip.Activate(TRUE);
    m_toolTip.SetFont(GetFont());
    CRect window;
    GetWindowRect(window);
    // Tool rectangles are in client coordinates, so the window-relative button goes by way of the
    // screen and may end up outside the client area.
    RECT button = m_rcButton;
    ::OffsetRect(&button, window.left, window.top);
    ScreenToClient(&button);
    m_toolTip.AddTool(this, LPSTR_TEXTCALLBACK, &button, kToolButton);
    CRect client;
    GetClientRect(client);
    m_toolTip.AddTool(this, LPSTR_TEXTCALLBACK, client, kToolClient);
}

BOOL CFileEditCtrl::PreTranslateMessage(MSG* pMsg) {
    if ((m_dwFlags & (FEC_BUTTONTIP | FEC_CLIENTTIP)) != 0) {
        EnsureToolTip();
        if (m_toolTip.m_hWnd != nullptr) {
            // The tip sees the mouse only through messages relayed to it before they are
            // dispatched.
            m_toolTip.RelayEvent(pMsg);
        }
    }
    return CFlatEdit::PreTranslateMessage(pMsg);
}

BOOL CFileEditCtrl::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header != nullptr && header->code == TTN_NEEDTEXT) {
        auto* info = reinterpret_cast<NMTTDISPINFO*>(lParam);
        // Both tools exist even if one tip is switched on; the other gets no text here. The client
        // text is passed by pointer and stays owned by the control.
        if (header->idFrom == kToolButton && (m_dwFlags & FEC_BUTTONTIP) != 0) {
            info->lpszText = const_cast<LPTSTR>(u"Browse");
        } else if (header->idFrom == kToolClient && (m_dwFlags & FEC_CLIENTTIP) != 0) {
            info->lpszText = const_cast<LPTSTR>(m_sClientTip.GetString());
        }
        *pResult = 0;
        return TRUE;
    }
    return CFlatEdit::OnNotify(wParam, lParam, pResult);
}

void CFileEditCtrl::PostNcDestroy() {
    CFlatEdit::PostNcDestroy();
    // Runs after the window is gone, and the deletion must stay the last step because no member
    // exists after it.
    if (m_bAutoDelete) {
        delete this;
    }
}

// ---- data exchange

namespace {

// Null when the handle has no attached object or one of another class.
CFileEditCtrl* PathEditOf(HWND hItem) {
    return dynamic_cast<CFileEditCtrl*>(CWnd::FromHandlePermanent(hItem));
}

} // namespace

// Attaches the control on the first exchange; later calls find it attached and ignore dwFlags. A
// missing item, a failed attachment or an invalid mode throws.
void DDX_FileEditCtrl(CDataExchange* pDX, int nIDC, CFileEditCtrl& rControl, DWORD dwFlags) {
    const HWND hItem = pDX->PrepareEditCtrl(nIDC);
    if (rControl.m_hWnd == nullptr) {
        if (hItem == nullptr || !rControl.SubclassWindow(hItem) || !rControl.SetFlags(dwFlags)) {
            AfxThrowNotSupportedException();
        }
    }
    if (pDX->m_bSaveAndValidate) {
        // Parses while the window still exists, so the paths can be read from the control after
        // the dialog has closed.
        rControl.GetStartPosition();
        return;
    }
    if (CCoWnd* formCo = CoWndOf(pDX->m_pDlgWnd)) {
        // The control is a co-window itself and must not become its own parent.
        if (formCo != static_cast<CCoWnd*>(&rControl)) {
            rControl.SetCoParent(formCo);
        }
    }
}

// Exchanges one path with a string. Filling creates the control if the item has none; saving
// requires it and throws otherwise, so a filling pass has to come first.
void DDX_FileEditCtrl(CDataExchange* pDX, int nIDC, CString& rValue, DWORD dwFlags) {
    const HWND hItem = pDX->PrepareEditCtrl(nIDC);
    CFileEditCtrl* pEdit = PathEditOf(hItem);
    if (pDX->m_bSaveAndValidate) {
        if (pEdit == nullptr) {
            AfxThrowNotSupportedException();
        }
        POSITION pos = pEdit->GetStartPosition();
        rValue = pos != nullptr ? pEdit->GetNextPathName(pos) : CString();
        return;
    }
    if (pEdit == nullptr) {
        // Nobody keeps this pointer: once attached, the object belongs to its window and is
        // deleted with it. Until the setup has succeeded, the failure paths must delete it
        // themselves.
        pEdit = new CFileEditCtrl(TRUE);
        if (hItem == nullptr || !pEdit->SubclassWindow(hItem)) {
            delete pEdit;
            AfxThrowNotSupportedException();
        }
        // The string holds a single path, so multiple selection is removed.
        if (!pEdit->SetFlags(dwFlags & ~FEC_MULTIPLE)) {
            // Detached before the deletion, because the destructor would otherwise destroy the
            // dialog's edit box.
            pEdit->UnsubclassWindow();
            delete pEdit;
            AfxThrowNotSupportedException();
        }
    }
    pEdit->SetWindowText(rValue);
}

// Call it after the DDX function for the same item: the control must already be attached, even in
// a filling pass, which then checks nothing.
void DDV_FileEditCtrl(CDataExchange* pDX, int nIDC) {
    const HWND hItem = pDX->PrepareEditCtrl(nIDC);
    CFileEditCtrl* pEdit = PathEditOf(hItem);
    if (pEdit == nullptr) {
        AfxThrowNotSupportedException();
    }
    if (!pDX->m_bSaveAndValidate) {
        return;
    }
    POSITION pos = pEdit->GetStartPosition();
    if (pos == nullptr) {
        AfxMessageBox(u"Enter an existing file.", MB_ICONEXCLAMATION);
        // Fail throws to end the exchange, so the loop below is reached with a path to check.
        pDX->Fail();
    }
    const DWORD flags = pEdit->GetFlags();
    while (pos != nullptr) {
        const CString path = pEdit->GetNextPathName(pos);
        const DWORD attributes = ::GetFileAttributes(path);
        LPCWSTR problem = nullptr;
        // Tested first because the failure value also has the directory bit set. Save-as mode has
        // no further test: the path just has to exist.
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            problem = u"%s does not exist.";
        } else if ((flags & FEC_FOLDER) != 0 && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            problem = u"%s is not a folder.";
        } else if ((flags & FEC_FILEOPEN) != 0 && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            problem = u"%s is not a file.";
        }
        if (problem != nullptr) {
            CString text;
            text.Format(problem, path);
            AfxMessageBox(text, MB_ICONEXCLAMATION);
            pDX->Fail();
        }
    }
}
