/*
 * Expands folder macros such as "%AppData%" inside paths, and offers helpers that split, test and
 * create paths and let the user pick a file or folder. ReplaceFolderNames finds each macro in a
 * table and builds its value from the current CFolderMacroSource, whose default asks the system
 * and the application object. The pickers go through replaceable functions in the same manner. The
 * three replaceable pointers are shared by all threads; each setter returns the previous one so
 * that it can be put back, and null restores the default.
 */
#include "pelmarlib/core/FolderMacros.h"

#include "platform/afx/CFileDialog.h"
#include "platform/win/dialogs/FileDialogs.h"

#include <atomic>
#include <string>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/Escaping.h"
#include "platform/base/fs/CFileFind.h"
#include "platform/base/fs/FileApi.h"
#include "platform/base/fs/FindFile.h"
#include "platform/base/fs/PathMap.h"
#include "platform/base/fs/ShellFolders.h"

namespace {

// Not owned: whoever installs a source keeps it alive until it is replaced and the calls using it
// have ended.
std::atomic<CFolderMacroSource*> g_pSource{nullptr};
std::atomic<pelmar_detail::FileDialogRunner> g_pfnFileDialog{nullptr};
std::atomic<pelmar_detail::FolderDialogRunner> g_pfnFolderDialog{nullptr};

CFolderMacroSource& Source() {
    static CFolderMacroSource defaultSource;
    CFolderMacroSource* p = g_pSource.load();
    // The pointer is read once, so one call works with one source even if another is installed
    // meanwhile.
    return p != nullptr ? *p : defaultSource;
}

enum class Special { none, temp, modulePath, moduleName };

// A row of the macro table: a shell folder and up to two application strings joined by
// backslashes, or one of the special values.
struct MacroRow {
    // Includes both percent signs and is compared with case. The closing sign keeps "%AppData%"
    // from matching the start of "%AppDataCompanyBase%".
    LPCTSTR word;
    // A CSIDL number, or -1 in the rows that use a special value instead.
    int folder;
    // Index for GetAppString, -1 for no part. app1 is appended before app2, so it names the outer
    // folder.
    int app1;
    int app2;
    Special special;
};

// In the order the system lists them; the one pass makes the order matter only for documentation.
const MacroRow kMacros[] = {
    {u"%ProgramFiles%", CSIDL_PROGRAM_FILES, -1, -1, Special::none},
    {u"%CommonDocuments%", CSIDL_COMMON_DOCUMENTS, -1, -1, Special::none},
    {u"%AllUsersDocuments%", CSIDL_COMMON_DOCUMENTS, -1, -1, Special::none},
    {u"%MyDocuments%", CSIDL_PERSONAL, -1, -1, Special::none},
    {u"%MyDocumentsProg%", CSIDL_PERSONAL, 2, -1, Special::none},
    {u"%Personal%", CSIDL_PERSONAL, -1, -1, Special::none},
    {u"%AppData%", CSIDL_APPDATA, 0, 2, Special::none},
    {u"%AppDataCompanyBase%", CSIDL_APPDATA, 0, -1, Special::none},
    {u"%CommonAppDataDefault%", CSIDL_COMMON_APPDATA, -1, -1, Special::none},
    {u"%CommonAppData%", CSIDL_COMMON_APPDATA, 0, 2, Special::none},
    {u"%LocalAppDataDefault%", CSIDL_LOCAL_APPDATA, -1, -1, Special::none},
    {u"%LocalAppData%", CSIDL_LOCAL_APPDATA, 0, 2, Special::none},
    {u"%System%", CSIDL_SYSTEM, -1, -1, Special::none},
    {u"%Windows%", CSIDL_WINDOWS, -1, -1, Special::none},
    {u"%Startup%", CSIDL_ALTSTARTUP, -1, -1, Special::none},
    {u"%CommonDesktop%", CSIDL_COMMON_DESKTOPDIRECTORY, -1, -1, Special::none},
    {u"%CommonStartMenu%", CSIDL_COMMON_STARTMENU, -1, -1, Special::none},
    {u"%Desktop%", CSIDL_DESKTOPDIRECTORY, -1, -1, Special::none},
    {u"%StartMenu%", CSIDL_STARTMENU, -1, -1, Special::none},
    {u"%CommonPrograms%", CSIDL_COMMON_PROGRAMS, -1, -1, Special::none},
    {u"%SystemRoot%", CSIDL_WINDOWS, -1, -1, Special::none},
    {u"%temp%", -1, -1, -1, Special::temp},
    {u"%ModulePath%", -1, -1, -1, Special::modulePath},
    {u"%ModuleName%", -1, -1, -1, Special::moduleName},
};
// Sizes the per-call arrays in ReplaceFolderNames, so a new row in the table needs no other
// change.
constexpr int kMacroCount = static_cast<int>(sizeof kMacros / sizeof kMacros[0]);

// Empty when any part is missing: a path without the maker's or the program's folder would mix the
// data of different programs.
CString MacroValue(const MacroRow& row) {
    CFolderMacroSource& source = Source();
    switch (row.special) {
    case Special::temp:
        return source.GetTempFolder();
    case Special::modulePath: {
        CString file = source.GetModuleFileName();
        const int slash = file.ReverseFind(u'\\');
        return slash < 0 ? CString() : file.Left(slash);
    }
    case Special::moduleName:
        return source.GetModuleName();
    case Special::none:
        break;
    }
    // With the shell folder C:\D and the strings M and P at 0 and 2, "%AppData%" becomes C:\D\M\P.
    // If string 0 is empty the whole value is empty, not C:\D\P.
    CString value = source.GetShellFolder(row.folder);
    for (int index : {row.app1, row.app2}) {
        if (value.IsEmpty() || index < 0) {
            continue;
        }
        const CString part = source.GetAppString(static_cast<UINT>(index));
        if (part.IsEmpty()) {
            return CString();
        }
        value += u'\\';
        value += part;
    }
    return value;
}

void ReportUnresolved(LPCTSTR pszMacro) {
    // Before the application object exists there is nowhere to report to; the caller still learns
    // of the failure through pbResolved.
    if (g_pThisAPP == nullptr) {
        return;
    }
    CString text =
        g_pThisAPP->TranslateString(u"Не удалось определить папку <b>%s</b>", u"ReplaceFolderNames", TRUE);
    // A plain replacement rather than a format call, so any other percent sign in a translation
    // has no special meaning.
    text.Replace(u"%s", SafeHTML(CString(pszMacro)));
    g_pThisAPP->AddErrorMessage(text, 0);
}

bool FindEntry(LPCTSTR pszPath, WIN32_FIND_DATA& data) {
    if (pszPath == nullptr || pszPath[0] == 0) {
        return false;
    }
    // Finds files and folders alike. A name with "*" or "?" is taken as a pattern, and data then
    // describes the first match. The search handle is closed at once because only that one entry
    // is wanted.
    HANDLE h = FindFirstFile(pszPath, &data);
    if (h == INVALID_HANDLE_VALUE) {
        return false;
    }
    FindClose(h);
    return true;
}

bool IsDots(const WIN32_FIND_DATA& data) {
    const CString name(data.cFileName);
    return name == u"." || name == u"..";
}

bool IsSeparator(TCHAR ch) {
    return ch == u'\\' || ch == u'/';
}

bool IsFolder(const CString& path) {
    const DWORD attributes = GetFileAttributes(path);
    // The invalid value has all bits set, so testing the directory bit alone would take a missing
    // path for a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

} // namespace

CString CFolderMacroSource::GetShellFolder(int nFolder) {
    // The user's documents folder is made by the first file written there (a backup, an export), so
    // paths in it are named while it is still missing.
    if (nFolder == CSIDL_PERSONAL) {
        TCHAR path[MAX_PATH];
        // S_FALSE means that the path is known but the folder does not exist, which is accepted
        // here; the other folders go through GetSpecialFolder.
        const HRESULT hr = SHGetFolderPath(nullptr, nFolder, nullptr, SHGFP_TYPE_CURRENT, path);
        return hr == S_OK || hr == S_FALSE ? CString(path) : CString();
    }
    return ::GetSpecialFolder(nFolder, nullptr);
}

CString CFolderMacroSource::GetAppString(UINT nIndex) {
    return g_pThisAPP != nullptr ? g_pThisAPP->GetAppString(nIndex) : CString();
}

CString CFolderMacroSource::GetTempFolder() {
    return ::GetTempFolder();
}

CString CFolderMacroSource::GetModuleFileName() {
    TCHAR path[MAX_PATH + 1];
    const DWORD n = ::GetModuleFileName(nullptr, path, MAX_PATH + 1);
    // A path that does not fit is cut and the buffer size, MAX_PATH + 1, is returned. Such a
    // result is refused, since a shortened path would name something else.
    if (n == 0 || n > MAX_PATH) {
        return CString();
    }
    return CString(path, static_cast<int>(n));
}

CString CFolderMacroSource::GetModuleName() {
    if (g_pThisAPP != nullptr && g_pThisAPP->GetExeName()[0] != 0) {
        return g_pThisAPP->GetExeName();
    }
    // Falls back to the file name without its extension. With no backslash ReverseFind gives -1
    // and Mid starts at 0, keeping the whole name; a dot in first place is not treated as the
    // start of an extension.
    CString name = GetModuleFileName();
    name = name.Mid(name.ReverseFind(u'\\') + 1);
    const int dot = name.ReverseFind(u'.');
    return dot > 0 ? name.Left(dot) : name;
}

CString FolderMacroValue(LPCTSTR pszMacro) {
    // The argument must be one whole macro, percent signs included. Null, an unknown word and a
    // macro that cannot be resolved all give an empty text, and nothing is reported.
    for (const MacroRow& row : kMacros)
        if (pszMacro != nullptr && std::u16string_view(row.word) == std::u16string_view(pszMacro))
            return MacroValue(row);
    return CString();
}

CString ReplaceFolderNames(LPCTSTR pszPath, BOOL* pbResolved) {
    if (pbResolved != nullptr) {
        *pbResolved = TRUE;
    }
    if (pszPath == nullptr) {
        return CString();
    }
    // One pass from left to right: inserted values are not scanned again, so a percent sign in a
    // real folder name stays. For "%System%\a" the macro takes 8 characters, its value is added
    // and the copying goes on at the backslash. A null path counts as resolved and gives an empty
    // text.
    const std::u16string_view text(pszPath);
    // Each macro's value is asked for once per call, when the text first holds it.
    CString values[kMacroCount];
    bool known[kMacroCount] = {};
    bool reported[kMacroCount] = {};

    std::u16string result;
    result.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != u'%') {
            result += text[i++];
            continue;
        }
        int match = -1;
        size_t length = 0;
        for (int m = 0; m < kMacroCount; ++m) {
            const std::u16string_view word(kMacros[m].word);
            // compare clips at the end of the text, so a macro cut short there is simply unequal.
            if (text.compare(i, word.size(), word) == 0) {
                match = m;
                length = word.size();
                break;
            }
        }
        // Only the percent sign is copied, not the word after it, so in "%x%temp%" the second sign
        // can still begin "%temp%".
        if (match < 0) {
            result += text[i++];
            continue;
        }
        if (!known[match]) {
            values[match] = MacroValue(kMacros[match]);
            known[match] = true;
        }
        // An unresolved macro stays in the text as written and is reported once per call, however
        // often it occurs. Callers that go on to use the path should look at pbResolved, because
        // the text returned is not empty.
        if (values[match].IsEmpty()) {
            if (!reported[match]) {
                ReportUnresolved(kMacros[match].word);
                reported[match] = true;
            }
            if (pbResolved != nullptr) {
                *pbResolved = FALSE;
            }
            result.append(text.substr(i, length));
        } else {
            result += values[match].Str();
        }
        i += length;
    }
    return CString(std::move(result));
}

CString GetSpecialFolder(int nFolder, CWnd* pOwner) {
    (void)pOwner;
    TCHAR path[MAX_PATH];
    // The final FALSE asks the system not to create the folder.
    if (!SHGetSpecialFolderPath(nullptr, path, nFolder, FALSE)) {
        return CString();
    }
    return CString(path);
}

CString GetTempFolder() {
    TCHAR path[MAX_PATH + 1];
    const DWORD n = GetTempPath(MAX_PATH + 1, path);
    // When the buffer is too small the call returns the size it needs, so a larger number means
    // that path holds nothing usable. On success the text ends with a backslash, and this is kept.
    if (n == 0 || n > MAX_PATH) {
        return CString();
    }
    return CString(path, static_cast<int>(n));
}

CString GetFolderPath(LPCTSTR pszPath) {
    const CString path(pszPath != nullptr ? pszPath : u"");
    // Works on the text alone: C:\a\b.txt gives C:\a, and a name without a backslash gives ".". A
    // forward slash does not count as a separator here.
    const int slash = path.ReverseFind(u'\\');
    return slash < 0 ? CString(u".") : path.Left(slash);
}

CString DirName(LPCTSTR pszPath) {
    if (pszPath != nullptr && pszPath[0] != 0) {
        CFileFind find;
        if (find.FindFile(pszPath)) {
            // CFileFind describes an entry only after FindNextFile has been called; its result
            // says whether more entries follow, which does not matter here. An existing folder is
            // returned as its own path instead of its parent.
            find.FindNextFile();
            if (find.IsDirectory()) {
                return find.GetFilePath();
            }
        }
    }
    return GetFolderPath(pszPath);
}

CString BaseName(LPCTSTR pszPath) {
    WIN32_FIND_DATA data;
    // The counterpart of DirName: an existing folder has no file part, so C:\a\b gives an empty
    // text if b is a folder and "b" if it is a file or does not exist.
    if (FindEntry(pszPath, data) && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return CString();
    }
    const CString path(pszPath != nullptr ? pszPath : u"");
    return path.Mid(path.ReverseFind(u'\\') + 1);
}

CString ClipDir(LPCTSTR pszPath) {
    CString path(pszPath != nullptr ? pszPath : u"");
    path.TrimRight(u'\\');
    return path;
}

CString NativePathText(LPCTSTR pszPath) {
    const CString text(pszPath != nullptr ? pszPath : u"");
    // A relative text (a name, an unresolved "%Folder%\x") is shown as written, not joined to
    // whatever the current folder happens to be.
    const bool bAbsolute =
        (text.GetLength() > 2 && text[1] == u':' && (text[2] == u'\\' || text[2] == u'/')) ||
        (!text.IsEmpty() && (text[0] == u'\\' || text[0] == u'/'));
    // Used while a failure is being reported: the caller's last error stays.
    const DWORD dwError = GetLastError();
    std::string native;
    // A path that cannot be mapped is returned as it was written, so a message still has something
    // to show.
    const bool bMapped = bAbsolute && platform::ToNativePath(pszPath, native);
    SetLastError(dwError);
    return bMapped ? CString::FromUtf8(native) : text;
}

BOOL isFile(LPCTSTR pszPath) {
    WIN32_FIND_DATA data;
    return FindEntry(pszPath, data) && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
           !IsDots(data);
}

BOOL isFileExist(LPCTSTR pszPath) {
    WIN32_FIND_DATA data;
    // True for folders too; isFile is the test that leaves them out.
    return FindEntry(pszPath, data) ? TRUE : FALSE;
}

BOOL CreatePath(LPCTSTR pszPath) {
    CString path(pszPath != nullptr ? pszPath : u"");
    path.Trim();
    // A text that is only a root is kept, since trimming would empty it and the next test would
    // then answer TRUE without looking at the disk.
    if (path != u"\\" && path != u"\\\\" && path != u"/") {
        path.TrimRight(u"\\/");
    }
    if (path.IsEmpty()) {
        return TRUE;
    }
    // A network path keeps its two backslashes and a rooted one its one, so "\a\b" stays on the
    // current drive instead of becoming the relative "a\b".
    CString done;
    int pos = 0;
    if (path.GetLength() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        done = u"\\\\";
        pos = 2;
    } else if (IsSeparator(path[0])) {
        done = u"\\";
        pos = 1;
    }
    const int length = path.GetLength();
    // Makes one level at a time, as CreateDirectory does not create parents. C:\a\b is tried as
    // C:, C:\a and C:\a\b; either kind of slash separates, and done is joined with backslashes.
    while (pos < length) {
        int end = pos;
        while (end < length && !IsSeparator(path[end])) {
            ++end;
        }
        const CString element = path.Mid(pos, end - pos);
        pos = end + 1;
        if (element.IsEmpty()) {
            continue; // "a\\b" names the same folders as "a\b"
        }
        if (!done.IsEmpty() && !IsSeparator(done[done.GetLength() - 1])) {
            done += u'\\';
        }
        done += element;
        // A file that already has the name is left alone. If it stands in place of the last
        // folder, the final test gives FALSE.
        if (!isFileExist(done)) {
            // A drive or a server name cannot be made; the walk goes on and the end decides.
            CreateDirectory(done, nullptr);
        }
    }
    // Success is judged by the result and not by the separate calls, so a path that existed
    // already also gives TRUE.
    return IsFolder(done.IsEmpty() ? path : done) ? TRUE : FALSE;
}

namespace {

// The layer's pickers, unless a runner was installed.
BOOL RunFilePicker(const CFileDialogRequest& request, CString& strChosen) {
    const DWORD flags = OFN_HIDEREADONLY | (request.bOpen ? OFN_FILEMUSTEXIST : OFN_OVERWRITEPROMPT);
    CFileDialog dialog(request.bOpen, nullptr, request.strFileName, flags, request.strFilter, nullptr);
    // The dialog keeps a pointer into request.strFolder, so the request must outlive DoModal.
    if (!request.strFolder.IsEmpty())
        dialog.m_ofn.lpstrInitialDir = request.strFolder.GetString();
    if (dialog.DoModal() != IDOK)
        return FALSE;
    strChosen = dialog.GetPathName();
    return TRUE;
}

BOOL RunFolderPicker(CWnd* pOwner, CString& strChosen) {
    // Remembered so that the keyboard focus can go back after the dialog, provided the window
    // still exists by then.
    const HWND hFocus = ::GetFocus();
    char16_t display[MAX_PATH] = {};
    BROWSEINFOW info{};
    info.hwndOwner = pOwner != nullptr ? pOwner->m_hWnd : nullptr;
    info.pszDisplayName = display;
    // The new dialog style needs COM to be initialised on the calling thread.
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    PIDLIST_ABSOLUTE pidl = SHBrowseForFolderW(&info);
    BOOL bChosen = FALSE;
    if (pidl != nullptr) {
        char16_t path[MAX_PATH] = {};
        bChosen = SHGetPathFromIDListW(pidl, path);
        // The shell allocates the item list and the caller has to free it, whether or not it
        // converts to a path. A null list means that the user cancelled.
        CoTaskMemFree(pidl);
        if (bChosen)
            strChosen = path;
    }
    if (hFocus != nullptr && ::IsWindow(hFocus))
        ::SetFocus(hFocus);
    return bChosen;
}

} // namespace

BOOL SelectFileTo(BOOL bOpen, CString& strPath, LPCTSTR pszFilter) {
    const CString filter(pszFilter != nullptr ? pszFilter : u"");
    // The filter is one description and one mask. "Text|*.txt" becomes "Text (*.txt)|*.txt|"
    // followed by the entry for all files, and the double bar ends the list.
    const int bar = filter.Find(u'|');
    const CString description = bar < 0 ? filter : filter.Left(bar);
    const CString mask = bar < 0 ? CString() : filter.Mid(bar + 1);
    const CString allFiles = g_pThisAPP != nullptr
                                 ? CString(g_pThisAPP->TranslateString(u"Все файлы", u"msgAllFiles", TRUE))
                                 : CString(u"Все файлы");

    CFileDialogRequest request;
    request.bOpen = bOpen;
    request.strFileName = strPath;
    const int slash = strPath.ReverseFind(u'\\');
    request.strFolder = slash < 0 ? CString() : strPath.Left(slash);
    request.strFilter.Format(u"%s (%s)|%s|%s (*.*)|*.*||", description, mask, mask, allFiles);

    const pelmar_detail::FileDialogRunner run = g_pfnFileDialog.load();
    CString chosen;
    // An installed runner takes the place of the dialog and must follow the same contract: TRUE
    // with the chosen path, or FALSE. strPath is written only after TRUE, so cancelling leaves the
    // caller's path unchanged.
    if (!(run != nullptr ? run : &RunFilePicker)(request, chosen)) {
        return FALSE;
    }
    strPath = chosen;
    return TRUE;
}

BOOL OpenFolderDialog(CWnd* pOwner, CString& strPath) {
    const pelmar_detail::FolderDialogRunner run = g_pfnFolderDialog.load();
    CString chosen;
    // An empty choice counts as cancelled, which also makes the look at the last character below
    // valid.
    if (!(run != nullptr ? run : &RunFolderPicker)(pOwner, chosen) || chosen.IsEmpty()) {
        return FALSE;
    }
    if (chosen[chosen.GetLength() - 1] != u'\\') {
        chosen += u'\\';
    }
    strPath = chosen;
    return TRUE;
}

namespace pelmar_detail {

CFolderMacroSource* SetFolderMacroSource(CFolderMacroSource* pSource) {
    // The exchange is one atomic step but does not wait for calls already using the old source.
    return g_pSource.exchange(pSource);
}

FileDialogRunner SetFileDialogRunner(FileDialogRunner pfnRunner) {
    return g_pfnFileDialog.exchange(pfnRunner);
}

FolderDialogRunner SetFolderDialogRunner(FolderDialogRunner pfnRunner) {
    return g_pfnFolderDialog.exchange(pfnRunner);
}

} // namespace pelmar_detail
