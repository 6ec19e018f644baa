/*
 * Implements the open, save and folder choosers on one dialog procedure, with the ID list and
 * error calls that go with them. An entry point turns the caller's record into a PickerRequest,
 * Choose repeats RunPickerWindow while a run ends with Again, and the accepted full paths are then
 * copied out. In a run, a PickerData on the stack holds what the dialog procedure, the hook, the
 * browse callback and the list or tree code share. The request's initialFolder is the folder the
 * chooser stands in: navigation rewrites it, relative names start from it, and it carries over to
 * the next run. Typed and scripted choices both pass CheckChoice before they are taken.
 */
#include "platform/win/dialogs/FileDialogs.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "platform/base/fs/PathMap.h"
#include "platform/base/fs/ShellFolders.h"
#include "platform/base/sys/LastError.h"
#include "platform/win/WinApi.h"
#include "platform/win/controls/HeaderStyles.h"
#include "platform/win/controls/ListViewStyles.h"
#include "platform/win/controls/MessageBox.h"
#include "platform/win/controls/TreeStyles.h"
#include "platform/win/dialogs/ColorFontDialogs.h"
#include "platform/win/dialogs/FolderListing.h"
#include "platform/win/test/ModalScript.h"

namespace {

using platform::FolderEntry;
using platform::PickerRequest;

// What CommDlgExtendedError answers, kept per thread. The colour and font pickers write it too,
// through SetCommDlgExtendedError.
thread_local DWORD t_lastError = 0;

// A hook passes control ids straight in with CDM_SETCONTROLTEXT and CDM_HIDECONTROL, so changing
// one of these changes what callers can reach.
constexpr int kPathEdit = edt1;
constexpr int kPathLabel = stc3;
constexpr int kTypeLabel = stc2;
constexpr int kLookInLabel = stc4;
constexpr int kTypeCombo = cmb1;
constexpr int kLookInCombo = cmb2;
constexpr int kFileList = lst2;
constexpr int kPlaces = platform::kChooserPlaces;
constexpr int kUpButton = platform::kChooserUpButton;
constexpr int kFolderTree = platform::kChooserFolderTree;
constexpr UINT kSyncName = WM_APP + 0x101; // the list's selection becomes the name text, once per burst
constexpr DWORD kTypeAheadMs = 1000;       // a pause this long starts a new type-ahead prefix

// The values are also the list's column and sub-item numbers. They must match the order of the
// titles in InitFileChooser and the columns 1 and 2 that FillList writes.
enum Column { kNameColumn, kSizeColumn, kTimeColumn };

bool Russian() {
    return PRIMARYLANGID(platform::GetDefaultMessageLanguage()) != LANG_ENGLISH;
}
std::u16string Text(const char16_t* russian, const char16_t* english) {
    return Russian() ? russian : english;
}

std::u16string DefaultTitle(PickerRequest::Kind kind) {
    switch (kind) {
    case PickerRequest::Kind::Open:
        return Text(u"Открытие", u"Open");
    case PickerRequest::Kind::Save:
        return Text(u"Сохранение", u"Save As");
    default:
        return Text(u"Обзор папок", u"Browse For Folder");
    }
}

// Names in the edit: one path, or several in double quotes ("a.txt" "b.txt").
std::vector<std::u16string> SplitTyped(const std::u16string& text, bool multiple) {
    std::vector<std::u16string> names;
    // Only what stands between paired quotes counts. The text `"a.txt" "b` gives just a.txt,
    // because the last quote has no partner, and an empty pair is skipped.
    if (multiple && text.find(u'"') != std::u16string::npos) {
        size_t pos = 0;
        while ((pos = text.find(u'"', pos)) != std::u16string::npos) {
            const size_t end = text.find(u'"', pos + 1);
            if (end == std::u16string::npos) {
                break;
            }
            if (end > pos + 1) {
                names.push_back(text.substr(pos + 1, end - pos - 1));
            }
            pos = end + 1;
        }
        return names;
    }
    // One name: the text without its outer spaces, inner spaces kept. When only one name is
    // allowed, quotes are not treated specially and stay in it.
    const size_t first = text.find_first_not_of(u' ');
    if (first != std::u16string::npos) {
        names.push_back(text.substr(first, text.find_last_not_of(u' ') - first + 1));
    }
    return names;
}

// How a control follows the chooser's size: it moves with the right or the bottom edge, or its own
// right or bottom edge does (it widens, it deepens).
enum Follow : unsigned { kMovesRight = 1, kMovesDown = 2, kWidens = 4, kDeepens = 8 };

struct Anchored {
    int id;
    unsigned follow;
    RECT rect{}; // in the client area the chooser opened with
};

// How one run of a chooser's window ended.
enum class RunEnd { Accepted, Cancelled, Again, Failed };

// The state of one run of the window. A repeated run starts with a new one, so the sort order, the
// typed mask and the layout begin afresh, while the folder and the filter index live on in the
// request. `ofn` is set for a file chooser and `bi` for the folder chooser, and the code tests
// these pointers to tell whose messages to answer.
struct PickerData {
    PickerRequest* request = nullptr;
    std::u16string caption;
    LPCWSTR defExt = nullptr;
    bool ended = false;
    RunEnd end = RunEnd::Cancelled;
    LPOPENFILENAMEW ofn = nullptr; // the caller's record of a file chooser
    LPBROWSEINFOW bi = nullptr;    // the caller's record of the folder chooser
    HWND hookDlg = nullptr;        // the hook's child dialog
    bool settingName = false;      // the chooser itself is writing the name text
    bool selectionSent = false;    // BFFM_SELCHANGED went out during this run
    // The file chooser's list: the folder's entries, and a typed mask in place of the filter's.
    std::vector<FolderEntry> entries;
    // When not empty, these replace the chosen filter. Opening a folder or picking a file type
    // clears them.
    std::vector<std::u16string> typedPatterns;
    int sortColumn = kNameColumn;
    bool sortDescending = false;
    std::vector<platform::ChooserPlace> places;
    std::vector<std::u16string> chain; // the look-in combo's folders, root first
    // A kSyncName message is on its way and the name text may lag behind the list's selection.
    bool syncPosted = false;
    std::u16string typeAhead;
    DWORD typeAheadTick = 0;
    // The window procedures that ChildProc replaced and passes its messages on to.
    WNDPROC listProc = nullptr;
    WNDPROC editProc = nullptr;
    HIMAGELIST images = nullptr;
    // The layout the window opened with, which a larger window stretches; never smaller than that.
    std::vector<Anchored> layout;
    SIZE openedClient{};
    SIZE openedWindow{};
    // Stays 0 in the folder chooser, which has no list; FollowSize then leaves the column alone.
    int openedNameWidth = 0;
    // The folder chooser's tree: each item's folder by its item data.
    std::vector<std::u16string> treePaths;
    bool quietTree = false; // the chooser moves the tree's selection itself
};

// Null until WM_INITDIALOG has stored the pointer, so callers that can run earlier must check it.
PickerData* DataOf(HWND dlg) {
    return reinterpret_cast<PickerData*>(GetWindowLongPtr(dlg, DWLP_USER));
}

bool IsFolderChooser(const PickerData& d) {
    return d.request->kind == PickerRequest::Kind::Folder;
}

// An ID list is a block of CoTaskMemAlloc holding the folder's full path, NUL-terminated.
PIDLIST_ABSOLUTE MakeIdList(const std::u16string& path) {
    // The path and its terminator: "C:\A" takes (4 + 1) * 2 = 10 bytes. The result is null when
    // memory runs out, and whoever receives the block frees it with CoTaskMemFree.
    auto* block = static_cast<char16_t*>(CoTaskMemAlloc((path.size() + 1) * sizeof(char16_t)));
    if (block != nullptr) {
        std::copy(path.begin(), path.end(), block);
        block[path.size()] = u'\0';
    }
    return reinterpret_cast<PIDLIST_ABSOLUTE>(block);
}

void CallBrowser(HWND dlg, PickerData& d, UINT msg, const std::u16string* selection) {
    if (d.bi == nullptr || d.bi->lpfn == nullptr) {
        return;
    }
    PIDLIST_ABSOLUTE pidl = selection != nullptr ? MakeIdList(*selection) : nullptr;
    // Noted so that RunPickerWindow can tell whether the callback has already heard of a
    // selection. With no callback the function has returned above and the flag stays false.
    if (msg == BFFM_SELCHANGED) {
        d.selectionSent = true;
    }
    d.bi->lpfn(dlg, msg, reinterpret_cast<LPARAM>(pidl), d.bi->lParam);
    // The ID list is lent for the length of the call only. A callback that wants to keep the path
    // must copy it.
    CoTaskMemFree(pidl);
}

// The existing folder a text names (relative names start at the chooser's folder); empty if none.
std::u16string ExistingFolder(const PickerData& d, const std::u16string& text) {
    if (text.empty()) {
        return std::u16string();
    }
    const std::u16string path = platform::InFolder(d.request->initialFolder, text);
    std::u16string full;
    platform::NativePath native;
    // The look-up may fail and set the thread's last error. It is put back because this also runs
    // on each edit of the folder text, where a failure is ordinary.
    const DWORD lastError = GetLastError();
    const bool ok = platform::GetFullWindowsPath(path, full) && platform::ToNativePath(full, native) &&
                    native.isDirectory;
    SetLastError(lastError);
    return ok ? platform::FolderForm(full) : std::u16string();
}

std::u16string ItemText(HWND dlg, int id) {
    HWND item = GetDlgItem(dlg, id);
    // One place more than the length, as GetWindowText writes a terminator too. The resize then
    // cuts the string to the count really copied.
    std::u16string text(static_cast<size_t>(GetWindowTextLength(item)) + 1, u'\0');
    text.resize(static_cast<size_t>(GetWindowText(item, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::u16string NameText(HWND picker) {
    return ItemText(picker, kPathEdit);
}

void SetName(HWND dlg, PickerData& d, const std::u16string& text, bool quiet) {
    // EN_CHANGE arrives while SetDlgItemText is still running, so PickerProc sees the flag at that
    // moment. With quiet the change goes unreported; without it the hook or callback is told as
    // for typing. The former value is restored, not cleared, so a call nested in another keeps the
    // outer one's setting.
    const bool was = d.settingName;
    d.settingName = quiet;
    SetDlgItemText(dlg, kPathEdit, text.c_str());
    d.settingName = was;
}

// ---- the hook and the callback

// The hooks of the child dialogs alive on this thread; a child is bound on its first message.
thread_local std::vector<std::pair<HWND, LPOFNHOOKPROC>> t_hooks;
// Carries the hook to the first message of a child dialog that is just being created, when its
// window handle is not yet known to anyone.
thread_local LPOFNHOOKPROC t_pendingHook = nullptr;

INT_PTR CALLBACK HookThunk(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    // A known window uses the hook stored for it. An unknown one takes the pending hook, which is
    // cleared at once so that another window cannot take it as well. The hook is held in a local,
    // since calling it may create or destroy dialogs and so change t_hooks.
    auto it = std::find_if(t_hooks.begin(), t_hooks.end(), [dlg](const auto& e) { return e.first == dlg; });
    LPOFNHOOKPROC hook = nullptr;
    if (it != t_hooks.end()) {
        hook = it->second;
    } else if (t_pendingHook != nullptr) {
        hook = t_pendingHook;
        t_pendingHook = nullptr;
        t_hooks.emplace_back(dlg, hook);
    }
    if (hook == nullptr) {
        return FALSE;
    }
    const INT_PTR result = static_cast<INT_PTR>(hook(dlg, msg, wParam, lParam));
    // The last message a window receives. The entry goes only after the hook has seen it, so a
    // later window with the same handle value is not bound to an old hook.
    if (msg == WM_NCDESTROY) {
        std::erase_if(t_hooks, [dlg](const auto& e) { return e.first == dlg; });
    }
    return result;
}

// The hook's answer (non-zero refuses, at CDN_FILEOK).
LRESULT NotifyHook(HWND picker, PickerData& d, UINT code) {
    // Without a live hook dialog the answer is 0, which at CDN_FILEOK lets the choice through.
    if (d.hookDlg == nullptr || !IsWindow(d.hookDlg)) {
        return 0;
    }
    OFNOTIFYW n{};
    n.hdr.hwndFrom = picker;
    n.hdr.idFrom = 0;
    n.hdr.code = code;
    n.lpOFN = d.ofn;
    return SendMessage(d.hookDlg, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
}

// A text query's answer: the size needed with the terminator; copied only when it fits.
LRESULT AnswerText(const std::u16string& text, WPARAM size, LPARAM buffer) {
    // For "a.txt" the answer is 6. A buffer of 6 gets the text and its NUL; one of 5 gets nothing,
    // but the caller still learns the size it needs.
    auto* out = reinterpret_cast<char16_t*>(buffer);
    if (out != nullptr && text.size() < size) {
        std::copy(text.begin(), text.end(), out);
        out[text.size()] = u'\0';
    }
    return static_cast<LRESULT>(text.size() + 1);
}

// The picker's answers to the CDM_ messages; false for other messages.
bool AnswerPickerQuery(HWND dlg, const PickerData& d, UINT msg, WPARAM wParam, LPARAM lParam,
                       LRESULT& result) {
    const std::u16string& folder = d.request->initialFolder;
    switch (msg) {
    case CDM_GETSPEC:
        result = AnswerText(NameText(dlg), wParam, lParam);
        return true;
    case CDM_GETFOLDERPATH:
        result = AnswerText(folder, wParam, lParam);
        return true;
    case CDM_GETFILEPATH:
        // The folder joined with the text as it stands in the edit. The default extension and the
        // checks of CheckChoice come only when the choice is taken.
        result = AnswerText(platform::InFolder(folder, NameText(dlg)), wParam, lParam);
        return true;
    case CDM_SETCONTROLTEXT:
        result = SetDlgItemText(dlg, static_cast<int>(wParam), reinterpret_cast<LPCWSTR>(lParam));
        return true;
    case CDM_HIDECONTROL:
        if (HWND item = GetDlgItem(dlg, static_cast<int>(wParam))) {
            ShowWindow(item, SW_HIDE);
        }
        result = 0;
        return true;
    case CDM_GETFOLDERIDLIST:
    case CDM_SETDEFEXT:
        // These two are not supported; -1 is the error answer.
        result = -1;
        return true;
    default:
        return false;
    }
}

// The name text for a choice: one name as given, several as "a" "b" (names only).
std::u16string ChoiceText(const std::vector<std::u16string>& chosen) {
    // The inverse of SplitTyped: C:\A\x.txt and C:\A\y.txt become "x.txt" "y.txt", each in its
    // quotes. The shared folder is dropped, as the names are read relative to the chooser's
    // folder.
    if (chosen.size() == 1) {
        return chosen.front();
    }
    std::u16string text;
    for (const std::u16string& p : chosen) {
        const size_t slash = p.find_last_of(u'\\');
        if (!text.empty()) {
            text += u' ';
        }
        text += u'"';
        text += slash == std::u16string::npos ? p : p.substr(slash + 1);
        text += u'"';
    }
    return text;
}

// The hook's empty child dialog, made the explorer way; null without a hook.
HWND MakeHookDialog(HWND picker, LPOPENFILENAMEW ofn) {
    if (ofn == nullptr || (ofn->Flags & OFN_ENABLEHOOK) == 0 || ofn->lpfnHook == nullptr) {
        return nullptr;
    }
    // A child without size or controls. It is there so that the hook has a window of its own to
    // get messages through and whose parent is the chooser.
    const DLGTEMPLATE child{.style = WS_CHILD | WS_VISIBLE | DS_CONTROL | DS_3DLOOK,
                            .exStyle = WS_EX_CONTROLPARENT,
                            .x = 0,
                            .y = 0,
                            .cx = 0,
                            .cy = 0};
    // Set just for the creation, and cleared afterwards in case the dialog failed before any
    // message could take it.
    t_pendingHook = ofn->lpfnHook;
    // WM_INITDIALOG carries the caller's record, as the hook expects.
    HWND hook = CreateDialogIndirectParam(nullptr, &child, picker, &HookThunk, reinterpret_cast<LPARAM>(ofn));
    t_pendingHook = nullptr;
    return hook;
}

// ---- the rules of a choice

size_t NameStart(const std::u16string& full) {
    // The index just after the last backslash: 5 for "C:\A\b.txt", 0 for a bare name. For "C:\" it
    // is 3, the length itself, so the name part is empty.
    const size_t slash = full.find_last_of(u'\\');
    return slash == std::u16string::npos ? 0 : slash + 1;
}

// "<path>\n<text>" in a warning box over the chooser.
int Warn(HWND owner, const std::u16string& path, const std::u16string& text, const std::u16string& caption,
         UINT buttons) {
    const std::u16string message = path + u"\n" + text;
    return MessageBox(owner, message.c_str(), caption.c_str(), buttons | MB_ICONWARNING);
}

// With Again the user has been told the reason in a box. Fail shows nothing, so the caller must
// report it, and OpenFolder is no refusal at all.
enum class Verdict { Accept, Again, OpenFolder, Fail };

// Checks the names as Win32 does, telling the user in a box over `owner` why a name is refused:
// relative names start at the chooser's folder, the default extension is added to a name without one,
// a missing file or folder is refused where it must exist, an existing file to save over is asked
// about. `full` receives the full paths of an accepted choice; a folder chosen in a file chooser is
// opened instead (OpenFolder, with the folder in `folder`).
Verdict CheckChoice(const PickerData& d, HWND owner, const std::vector<std::u16string>& names,
                    std::vector<std::u16string>& full, std::u16string& folder) {
    const PickerRequest& r = *d.request;
    const bool folders = r.kind == PickerRequest::Kind::Folder;
    // A file that must exist implies a path that must exist, and in the folder chooser both always
    // hold.
    const bool mustExist = folders || (r.flags & OFN_FILEMUSTEXIST) != 0;
    const bool pathMustExist = mustExist || (r.flags & OFN_PATHMUSTEXIST) != 0;
    full.clear();
    if (names.empty() || (names.size() > 1 && (folders || (r.flags & OFN_ALLOWMULTISELECT) == 0))) {
        return Verdict::Fail;
    }
    for (const std::u16string& name : names) {
        const std::u16string path = platform::InFolder(r.initialFolder, name);
        std::u16string resolved;
        if (!platform::GetFullWindowsPath(path, resolved)) {
            Warn(owner, name, Text(u"Недопустимое имя файла.", u"The file name is not valid."), d.caption,
                 MB_OK);
            return Verdict::Again;
        }
        platform::NativePath native;
        // Looked up before the default extension is added. Otherwise typing the name of a folder
        // such as Docs would look for Docs.txt instead of opening the folder.
        if (!folders && platform::ToNativePath(resolved, native) && native.isDirectory) {
            folder = platform::FolderForm(resolved);
            return Verdict::OpenFolder;
        }
        resolved = platform::FolderForm(resolved);
        // Only a dot in the name part counts: with the extension txt, "C:\v1.2\report" becomes
        // "C:\v1.2\report.txt" although its folder has a dot.
        if (!folders && d.defExt != nullptr && *d.defExt != u'\0' &&
            resolved.find(u'.', NameStart(resolved)) == std::u16string::npos) {
            resolved += u".";
            resolved += d.defExt;
        }
        // The extension may have changed the path, so it is looked up again. The record is reset
        // first so that nothing from the first look-up carries over.
        native = {};
        platform::ToNativePath(resolved, native);
        if (folders && !native.isDirectory) {
            Warn(owner, resolved, Text(u"Папка не найдена.", u"The folder does not exist."), d.caption,
                 MB_OK);
            return Verdict::Again;
        }
        if (pathMustExist && !native.parentExists) {
            Warn(owner, resolved,
                 Text(u"Путь не существует.\nПроверьте правильность пути.",
                      u"The path does not exist.\nCheck the path and try again."),
                 d.caption, MB_OK);
            return Verdict::Again;
        }
        if (!folders && mustExist && !native.exists) {
            Warn(owner, resolved,
                 Text(u"Файл не найден.\nПроверьте правильность имени файла.",
                      u"File not found.\nCheck the file name and try again."),
                 d.caption, MB_OK);
            return Verdict::Again;
        }
        // Asked last, once the other rules have passed for this name. Any answer but Yes brings
        // the user back to the chooser, where another name can be given.
        if (r.kind == PickerRequest::Kind::Save && (r.flags & OFN_OVERWRITEPROMPT) != 0 && native.exists &&
            Warn(owner, resolved,
                 Text(u"Этот файл уже существует.\nЗаменить его?",
                      u"This file already exists.\nDo you want to replace it?"),
                 d.caption, MB_YESNO) != IDYES) {
            return Verdict::Again;
        }
        full.push_back(resolved);
    }
    for (const std::u16string& p : full) {
        // Compares the folder parts up to and including the last backslash: C:\A\x and C:\B\y do
        // not go together. The caller's buffer has room for one folder only.
        if (p.compare(0, NameStart(p), full.front(), 0, NameStart(full.front())) != 0) {
            return Verdict::Fail; // several names come from one folder
        }
    }
    return Verdict::Accept;
}

void Finish(HWND dlg, PickerData& d, RunEnd end) {
    // Once this is set, late commands and a kSyncName still in the queue are ignored, and the
    // modal loop stops. The result is kept in `end`, because a dialog result cannot tell all the
    // cases of RunEnd apart.
    d.ended = true;
    d.end = end;
    EndDialog(dlg, end == RunEnd::Accepted ? IDOK : IDCANCEL);
}

// ---- the file chooser's list

bool IsExistingFolder(const std::u16string& path) {
    const DWORD lastError = GetLastError();
    platform::NativePath native;
    const bool ok = !path.empty() && platform::ToNativePath(path, native) && native.isDirectory;
    SetLastError(lastError);
    return ok;
}

std::vector<std::u16string> ActivePatterns(const PickerData& d) {
    // A typed mask comes first, then the chosen filter. The index counts from 1 as in the caller's
    // record, so 2 means filters[1]; 0 or an index past the end falls back to the first filter.
    // With no filters the list of patterns is empty.
    if (!d.typedPatterns.empty()) {
        return d.typedPatterns;
    }
    const PickerRequest& r = *d.request;
    if (r.filterIndex >= 1 && r.filterIndex <= r.filters.size()) {
        return platform::MaskPatterns(r.filters[r.filterIndex - 1].second);
    }
    return r.filters.empty() ? std::vector<std::u16string>() : platform::MaskPatterns(r.filters[0].second);
}

bool Before(const PickerData& d, const FolderEntry& a, const FolderEntry& b) {
    if (a.folder != b.folder) {
        return a.folder; // folders first, whichever way the list is sorted
    }
    int c = 0;
    if (d.sortColumn == kSizeColumn) {
        c = a.size < b.size ? -1 : (a.size > b.size ? 1 : 0);
    } else if (d.sortColumn == kTimeColumn) {
        c = a.writeTime < b.writeTime ? -1 : (a.writeTime > b.writeTime ? 1 : 0);
    }
    // Equal sizes or times are ordered by name, and the name column has no other key. When the
    // names are equal too, both directions answer false, as a sort's comparison must for equal
    // items.
    if (c == 0) {
        c = platform::CompareNamesNoCase(a.name, b.name);
    }
    return d.sortDescending ? c > 0 : c < 0;
}

std::vector<int> SelectedItems(HWND list) {
    std::vector<int> items;
    // Starting from -1 finds the first selected row. Each further search begins after the row just
    // found, so the rows come in ascending order, and -1 ends the walk.
    for (int i = static_cast<int>(SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
         i >= 0;
         i = static_cast<int>(SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(i), LVNI_SELECTED))) {
        items.push_back(i);
    }
    return items;
}

const FolderEntry* EntryAt(HWND list, const PickerData& d, int item) {
    LVITEMW it{};
    it.mask = LVIF_PARAM;
    it.iItem = item;
    // The item data is the index into d.entries, checked against its size. The pointer returned is
    // good only until FillList replaces the entries.
    if (!SendMessage(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it)) || it.lParam < 0 ||
        static_cast<size_t>(it.lParam) >= d.entries.size()) {
        return nullptr;
    }
    return &d.entries[static_cast<size_t>(it.lParam)];
}

void SelectItem(HWND list, int item) {
    LVITEMW none{};
    none.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    // Item -1 stands for every row. Clearing them all first leaves a single selected row even in a
    // list that allows several.
    SendMessage(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&none));
    LVITEMW it{};
    it.state = it.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessage(list, LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&it));
    SendMessage(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(item), FALSE);
}

// The sorted column's title carries the arrow of its direction, the others none.
void ShowSortArrow(HWND list, const PickerData& d) {
    for (int c = kNameColumn; c <= kTimeColumn; ++c) {
        LVCOLUMNW column{};
        // Only the format is read and written, so a width that the user has changed stays.
        column.mask = LVCF_FMT;
        if (!SendMessage(list, LVM_GETCOLUMNW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&column))) {
            continue;
        }
        column.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
        if (c == d.sortColumn) {
            column.fmt |= d.sortDescending ? HDF_SORTDOWN : HDF_SORTUP;
        }
        SendMessage(list, LVM_SETCOLUMNW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&column));
    }
}

// The folder's sub-folders and the files the filter lets through, hidden ones left out; the
// look-in combo, the places and the up button follow the folder.
void FillList(HWND dlg, PickerData& d) {
    HWND list = GetDlgItem(dlg, kFileList);
    const std::u16string& folder = d.request->initialFolder;
    // An unreadable folder may set the last error. It is put back, so moving about in the chooser
    // leaves no trace there, and the list shows whatever entries were delivered.
    const DWORD lastError = GetLastError();
    std::vector<FolderEntry> all;
    platform::ListFolder(folder, all);
    SetLastError(lastError);
    const std::vector<std::u16string> patterns = ActivePatterns(d);
    d.entries.clear();
    for (FolderEntry& e : all) {
        if (!e.hidden && (e.folder || platform::MatchesPatterns(patterns, e.name))) {
            d.entries.push_back(std::move(e));
        }
    }
    std::stable_sort(d.entries.begin(), d.entries.end(),
                     [&d](const FolderEntry& a, const FolderEntry& b) { return Before(d, a, b); });
    // Painting is held back while the rows are replaced and switched on again after the loop,
    // followed by one full repaint.
    SendMessage(list, WM_SETREDRAW, FALSE, 0);
    SendMessage(list, LVM_DELETEALLITEMS, 0, 0);
    for (size_t i = 0; i < d.entries.size(); ++i) {
        const FolderEntry& e = d.entries[i];
        LVITEMW it{};
        it.mask = LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE;
        it.iItem = static_cast<int>(i);
        it.pszText = const_cast<LPWSTR>(e.name.c_str());
        // The picture numbers follow the order in which MakeIcons adds them.
        it.iImage = e.folder ? 0 : 1;
        // EntryAt finds the entry through this index, so it must be the position in d.entries
        // after the sort.
        it.lParam = static_cast<LPARAM>(i);
        const int at = static_cast<int>(SendMessage(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&it)));
        const std::u16string size = e.folder ? std::u16string() : platform::FileSizeText(e.size);
        const std::u16string time = platform::FileTimeText(e.writeTime);
        for (const auto& [column, text] : {std::pair{1, &size}, std::pair{2, &time}}) {
            LVITEMW sub{};
            sub.iSubItem = column;
            sub.pszText = const_cast<LPWSTR>(text->c_str());
            SendMessage(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&sub));
        }
    }
    SendMessage(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);

    HWND combo = GetDlgItem(dlg, kLookInCombo);
    d.chain = platform::FolderChain(folder);
    SendMessage(combo, CB_RESETCONTENT, 0, 0);
    for (const std::u16string& f : d.chain) {
        const std::u16string shown = platform::ShownPath(f);
        SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
    }
    // The chain ends with the folder itself, so the last line is the one selected. Setting a
    // selection by message raises no CBN_SELCHANGE, so this does not open the folder again.
    SendMessage(combo, CB_SETCURSEL, d.chain.empty() ? static_cast<WPARAM>(-1) : d.chain.size() - 1, 0);
    // Stays -1 when the folder is not one of the places, which clears the selection in that list
    // box.
    int place = -1;
    for (size_t i = 0; i < d.places.size(); ++i) {
        if (platform::CompareNamesNoCase(d.places[i].path, folder) == 0) {
            place = static_cast<int>(i);
        }
    }
    SendMessage(GetDlgItem(dlg, kPlaces), LB_SETCURSEL, static_cast<WPARAM>(place), 0);
    // A folder without a parent has nowhere to go up to.
    EnableWindow(GetDlgItem(dlg, kUpButton), !platform::ParentFolder(folder).empty());
}

void OpenFolder(HWND dlg, PickerData& d, const std::u16string& folder) {
    // A folder may have gone since it was listed. The user is told, and the chooser stays where it
    // was with its list unchanged.
    if (!IsExistingFolder(folder)) {
        Warn(dlg, folder, Text(u"Папка не найдена.", u"The folder does not exist."), d.caption, MB_OK);
        return;
    }
    d.request->initialFolder = platform::FolderForm(folder);
    // A typed mask applies to the folder it was typed in; the next one starts with the chosen
    // filter. It has to go before FillList, which reads it.
    d.typedPatterns.clear();
    FillList(dlg, d);
    // Sent after the folder and the list have changed, so a hook that asks for the folder path now
    // gets the new one.
    NotifyHook(dlg, d, CDN_FOLDERCHANGE);
}

void OpenParent(HWND dlg, PickerData& d) {
    // Copied, as OpenFolder overwrites the request's folder and the old name is needed to find its
    // row.
    const std::u16string child = d.request->initialFolder;
    const std::u16string parent = platform::ParentFolder(child);
    if (parent.empty()) {
        return;
    }
    OpenFolder(dlg, d, parent);
    // The folder we came from stays in sight, selected.
    HWND list = GetDlgItem(dlg, kFileList);
    const std::u16string name = child.substr(NameStart(child));
    for (int i = 0, n = static_cast<int>(SendMessage(list, LVM_GETITEMCOUNT, 0, 0)); i < n; ++i) {
        const FolderEntry* e = EntryAt(list, d, i);
        if (e != nullptr && e->folder && platform::CompareNamesNoCase(e->name, name) == 0) {
            SelectItem(list, i);
            break;
        }
    }
}

// The selected files become the name text (folders do not).
void SyncName(HWND dlg, PickerData& d) {
    // Cleared first, so that a selection change from here on posts a new message.
    d.syncPosted = false;
    HWND list = GetDlgItem(dlg, kFileList);
    std::vector<std::u16string> names;
    for (const int i : SelectedItems(list)) {
        const FolderEntry* e = EntryAt(list, d, i);
        if (e != nullptr && !e->folder) {
            names.push_back(e->name);
        }
    }
    // With no file selected, or only folders, the typed text stays as it is.
    if (names.empty()) {
        return;
    }
    const bool multiple = (d.request->flags & OFN_ALLOWMULTISELECT) != 0;
    std::u16string text;
    if (names.size() == 1 || !multiple) {
        text = names.front();
    } else {
        text = ChoiceText(names);
    }
    // Writing the same text again would tell the hook of a change that did not happen.
    if (text != NameText(dlg)) {
        SetName(dlg, d, text, false);
    }
}

// OK, Enter or a double click: opens a folder, applies a typed mask, or takes the named files.
void TakeChoice(HWND dlg, PickerData& d) {
    HWND list = GetDlgItem(dlg, kFileList);
    // With the focus in the list, Enter on a single selected folder goes into it, whatever the
    // name edit says.
    if (!IsFolderChooser(d) && GetFocus() == list) {
        const std::vector<int> selected = SelectedItems(list);
        if (selected.size() == 1) {
            const FolderEntry* e = EntryAt(list, d, selected.front());
            if (e != nullptr && e->folder) {
                OpenFolder(dlg, d, platform::InFolder(d.request->initialFolder, e->name));
                return;
            }
        }
        // The posted kSyncName has not arrived yet, so the edit may still name the previous
        // selection. Catching up here makes sure the files taken are those that are selected.
        if (d.syncPosted) {
            SyncName(dlg, d);
        }
    }
    const bool multiple = (d.request->flags & OFN_ALLOWMULTISELECT) != 0 && !IsFolderChooser(d);
    const std::vector<std::u16string> names = SplitTyped(NameText(dlg), multiple);
    if (names.empty()) {
        return; // nothing typed: the chooser stays
    }
    // A name such as *.txt without a backslash. A mask with a folder in front does not filter the
    // list and goes on to CheckChoice like any name.
    if (!IsFolderChooser(d) && names.size() == 1 && platform::HasWildcards(names.front()) &&
        names.front().find(u'\\') == std::u16string::npos) {
        // A typed mask filters the list, as the filter does.
        d.typedPatterns = platform::MaskPatterns(names.front());
        FillList(dlg, d);
        return;
    }
    std::vector<std::u16string> full;
    std::u16string folder;
    switch (CheckChoice(d, dlg, names, full, folder)) {
    case Verdict::OpenFolder:
        OpenFolder(dlg, d, folder);
        // The text named the folder that is now open. Left there, it would be looked up again
        // inside that folder at the next OK.
        SetName(dlg, d, std::u16string(), true);
        return;
    case Verdict::Accept:
        // The hook has the last word, after all the rules have passed. Any answer but 0 keeps the
        // window open, with nothing stored in `chosen`.
        if (!IsFolderChooser(d) && NotifyHook(dlg, d, CDN_FILEOK) != 0) {
            return; // the hook refused it
        }
        d.request->chosen = std::move(full);
        Finish(dlg, d, RunEnd::Accepted);
        return;
    // Here it can only mean names from different folders: an empty list returned above, and
    // SplitTyped gives several names only where several are allowed.
    case Verdict::Fail:
        Warn(dlg, NameText(dlg),
             Text(u"Несколько файлов выбираются из одной папки.",
                  u"Several files are chosen from one folder."),
             d.caption, MB_OK);
        return;
    case Verdict::Again:
        return;
    }
}

// Moves the list's selection to the first item whose name starts with what was typed in a row.
void TypeAhead(HWND list, PickerData& d, char16_t ch) {
    const DWORD now = GetTickCount();
    // Both values are unsigned, so the difference stays right when the tick counter wraps round to
    // 0.
    if (now - d.typeAheadTick > kTypeAheadMs) {
        d.typeAhead.clear();
    }
    d.typeAheadTick = now;
    d.typeAhead.push_back(ch);
    const int count = static_cast<int>(SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
    // The search starts at the top row each time with the whole prefix: r and then e within a
    // second look for "re". When nothing matches, the selection stays and the typed letters remain
    // in the prefix until a pause.
    for (int i = 0; i < count; ++i) {
        const FolderEntry* e = EntryAt(list, d, i);
        if (e != nullptr && e->name.size() >= d.typeAhead.size() &&
            platform::CompareNamesNoCase(std::u16string_view(e->name).substr(0, d.typeAhead.size()),
                                         d.typeAhead) == 0) {
            SelectItem(list, i);
            return;
        }
    }
}

// The list and the name edit: Alt+Up opens the parent; the list also types ahead.
LRESULT CALLBACK ChildProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Both controls are direct children of the chooser, so their parent's data leads to the
    // procedures that were replaced.
    HWND dlg = GetParent(h);
    PickerData* d = DataOf(dlg);
    if (d == nullptr) {
        return DefWindowProc(h, msg, wParam, lParam);
    }
    const bool isList = GetDlgCtrlID(h) == kFileList;
    WNDPROC proc = isList ? d->listProc : d->editProc;
    // With Alt held down the arrow key comes as WM_SYSKEYDOWN, not as WM_KEYDOWN.
    if (msg == WM_SYSKEYDOWN && wParam == VK_UP && !IsFolderChooser(*d)) {
        OpenParent(dlg, *d);
        return 0;
    }
    // Control characters, the space and 0x7F (DEL) go on to the list's own handling. Other
    // characters are consumed here, so the list does not run a search of its own beside this one.
    if (isList && msg == WM_CHAR && wParam > u' ' && wParam != 0x7F) {
        TypeAhead(h, *d, static_cast<char16_t>(wParam));
        return 0;
    }
    return CallWindowProc(proc, h, msg, wParam, lParam);
}

// A 16 x 16 picture of a folder (0) or a file (1), drawn in the layer's flat look.
HIMAGELIST MakeIcons() {
    // Pixels of this colour become transparent, so neither picture may use it for its own lines or
    // filling.
    constexpr COLORREF kMask = RGB(255, 0, 255);
    HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 2, 0);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    for (int picture = 0; picture < 2; ++picture) {
        HBITMAP bitmap = CreateCompatibleBitmap(screen, 16, 16);
        auto oldBitmap = SelectObject(dc, bitmap);
        RECT all{0, 0, 16, 16};
        HBRUSH mask = CreateSolidBrush(kMask);
        FillRect(dc, &all, mask);
        DeleteObject(mask);
        HPEN pen = CreatePen(PS_SOLID, 1, picture == 0 ? RGB(160, 120, 30) : RGB(110, 110, 110));
        HBRUSH fill = CreateSolidBrush(picture == 0 ? RGB(240, 200, 90) : RGB(255, 255, 255));
        auto oldPen = SelectObject(dc, pen);
        auto oldBrush = SelectObject(dc, fill);
        if (picture == 0) {
            const POINT folder[] = {{1, 3}, {6, 3}, {8, 5}, {14, 5}, {14, 13}, {1, 13}};
            Polygon(dc, folder, static_cast<int>(std::size(folder)));
        } else {
            const POINT page[] = {{3, 1}, {10, 1}, {13, 4}, {13, 14}, {3, 14}};
            Polygon(dc, page, static_cast<int>(std::size(page)));
            const POINT fold[] = {{10, 1}, {10, 4}, {13, 4}};
            Polyline(dc, fold, static_cast<int>(std::size(fold)));
        }
        // The former objects go back into the device context first: a pen, brush or bitmap must
        // not be deleted while selected, and the bitmap must also be free before the image list
        // reads it.
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        DeleteObject(fill);
        DeleteObject(pen);
        SelectObject(dc, oldBitmap);
        ImageList_AddMasked(images, bitmap, kMask);
        DeleteObject(bitmap);
    }
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    // The caller owns the list. It is kept in PickerData::images and destroyed at WM_DESTROY.
    return images;
}

void InitFileChooser(HWND dlg, PickerData& d) {
    const PickerRequest& r = *d.request;
    HWND list = GetDlgItem(dlg, kFileList);
    d.images = MakeIcons();
    SendMessage(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(d.images));
    SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    // Added at run time, because the item table is constant and serves both single and multiple
    // choice.
    if ((r.flags & OFN_ALLOWMULTISELECT) == 0) {
        SetWindowLongPtr(list, GWL_STYLE, GetWindowLongPtr(list, GWL_STYLE) | LVS_SINGLESEL);
    }
    RECT client{};
    GetClientRect(list, &client);
    // Leaves room for the vertical scroll bar, so that its appearance does not push the columns
    // past the edge and bring up a horizontal one as well.
    const int width = client.right - client.left - GetSystemMetrics(SM_CXVSCROLL);
    const std::u16string titles[] = {Text(u"Имя", u"Name"), Text(u"Размер", u"Size"),
                                     Text(u"Изменён", u"Date modified")};
    // The name column takes what the fixed ones leave: a usable width of 450 gives it 450 - 90 -
    // 120 = 240 pixels.
    const int widths[] = {width - 90 - 120, 90, 120};
    const int formats[] = {LVCFMT_LEFT, LVCFMT_RIGHT, LVCFMT_LEFT};
    for (int c = 0; c < 3; ++c) {
        LVCOLUMNW col{};
        col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        col.fmt = formats[c];
        col.cx = widths[c];
        col.pszText = const_cast<LPWSTR>(titles[c].c_str());
        col.iSubItem = c;
        SendMessage(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&col));
    }
    ShowSortArrow(list, d);
    // From here on both controls send their messages to ChildProc, which needs these saved
    // procedures to pass them on.
    d.listProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ChildProc)));
    d.editProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(GetDlgItem(dlg, kPathEdit), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ChildProc)));

    HWND places = GetDlgItem(dlg, kPlaces);
    d.places = platform::ChooserPlaces();
    for (const platform::ChooserPlace& p : d.places) {
        SendMessage(places, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p.name.c_str()));
    }
    HWND types = GetDlgItem(dlg, kTypeCombo);
    for (const auto& [description, mask] : r.filters) {
        SendMessage(types, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(description.c_str()));
    }
    // The combo then has one line with no filter behind it. Picking that line changes nothing,
    // since its index is not below the number of filters.
    if (r.filters.empty()) {
        const std::u16string all = Text(u"Все файлы", u"All files");
        SendMessage(types, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(all.c_str()));
    }
    // The same fallback as in ActivePatterns, so the line shown is the filter in use.
    const DWORD index = r.filterIndex >= 1 && r.filterIndex <= r.filters.size() ? r.filterIndex : 1;
    SendMessage(types, CB_SETCURSEL, index - 1, 0);

    SetDlgItemText(dlg, kLookInLabel, Text(u"Папка:", u"Look in:").c_str());
    SetDlgItemText(dlg, kUpButton, Text(u"&Вверх", u"&Up").c_str());
    SetDlgItemText(dlg, kPathLabel, Text(u"&Имя файла:", u"File &name:").c_str());
    SetDlgItemText(dlg, kTypeLabel, Text(u"&Тип файлов:", u"Files of &type:").c_str());
    // Comes after the pictures, columns and places are set up, as it uses all of them.
    FillList(dlg, d);
    // A name given with the folder it opens in is shown as the name alone.
    std::u16string name = r.fileName;
    const size_t slash = name.find_last_of(u'\\');
    // For "C:\a.txt" the slash is at 2 and the first 3 characters are taken, because the root is
    // "C:\" and not "C:". The rest of the name is cut off only when its folder is the one shown;
    // otherwise the full path stays in the edit.
    if (slash != std::u16string::npos &&
        platform::CompareNamesNoCase(platform::FolderForm(name.substr(0, slash == 2 ? 3 : slash)),
                                     r.initialFolder) == 0) {
        name = name.substr(slash + 1);
    }
    SetName(dlg, d, name, true);
}

bool OnFileChooserNotify(HWND dlg, PickerData& d, const NMHDR& hdr) {
    if (hdr.idFrom != static_cast<UINT_PTR>(kFileList)) {
        return false;
    }
    HWND list = hdr.hwndFrom;
    switch (hdr.code) {
    case NM_DBLCLK: {
        const auto& n = reinterpret_cast<const NMITEMACTIVATE&>(hdr);
        // A double click beside the rows comes with item -1 and does nothing.
        const FolderEntry* e = n.iItem >= 0 ? EntryAt(list, d, n.iItem) : nullptr;
        if (e == nullptr) {
            return true;
        }
        if (e->folder) {
            OpenFolder(dlg, d, platform::InFolder(d.request->initialFolder, e->name));
        } else {
            // The posted sync may still be waiting, so the name is set now, before TakeChoice
            // reads it.
            SyncName(dlg, d);
            TakeChoice(dlg, d);
        }
        return true;
    }
    case LVN_ITEMCHANGED: {
        const auto& n = reinterpret_cast<const NMLISTVIEW&>(hdr);
        // Only a change of the selected state counts, not one of the focus. Selecting a range
        // raises many of these; the first posts the message and the rest find syncPosted set, so
        // the name is built once for all of them.
        if ((n.uChanged & LVIF_STATE) != 0 && ((n.uNewState ^ n.uOldState) & LVIS_SELECTED) != 0 &&
            !d.syncPosted) {
            d.syncPosted = true;
            PostMessage(dlg, kSyncName, 0, 0);
        }
        return true;
    }
    case LVN_KEYDOWN: {
        const auto& n = reinterpret_cast<const NMLVKEYDOWN&>(hdr);
        if (n.wVKey == VK_BACK) {
            OpenParent(dlg, d);
        }
        return true;
    }
    case LVN_COLUMNCLICK: {
        const auto& n = reinterpret_cast<const NMLISTVIEW&>(hdr);
        // Kept by name, because FillList reads the folder anew and gives the entries other rows
        // and indices.
        std::vector<std::u16string> selected;
        for (const int i : SelectedItems(list)) {
            if (const FolderEntry* e = EntryAt(list, d, i)) {
                selected.push_back(e->name);
            }
        }
        // A click on the column already sorted by turns the direction round. Another column starts
        // ascending.
        d.sortDescending = d.sortColumn == n.iSubItem ? !d.sortDescending : false;
        d.sortColumn = n.iSubItem;
        ShowSortArrow(list, d);
        FillList(dlg, d);
        // What was selected stays selected in its new place.
        for (int i = 0, count = static_cast<int>(SendMessage(list, LVM_GETITEMCOUNT, 0, 0)); i < count; ++i) {
            const FolderEntry* e = EntryAt(list, d, i);
            if (e != nullptr && std::find(selected.begin(), selected.end(), e->name) != selected.end()) {
                LVITEMW it{};
                it.state = it.stateMask = LVIS_SELECTED;
                SendMessage(list, LVM_SETITEMSTATE, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&it));
            }
        }
        return true;
    }
    default:
        return false;
    }
}

// ---- the folder chooser's tree

HTREEITEM TreeChild(HWND tree, HTREEITEM item) {
    return reinterpret_cast<HTREEITEM>(
        SendMessage(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item)));
}
HTREEITEM TreeNext(HWND tree, HTREEITEM item) {
    return reinterpret_cast<HTREEITEM>(
        SendMessage(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)));
}

LPARAM TreeParam(HWND tree, HTREEITEM item) {
    TVITEMW it{};
    it.mask = TVIF_PARAM | TVIF_HANDLE;
    it.hItem = item;
    SendMessage(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
    return it.lParam;
}

const std::u16string* TreePath(HWND tree, const PickerData& d, HTREEITEM item) {
    // A null item gives -1 and so a null result. The pointer leads into treePaths, and adding any
    // folder may move that array, so callers that go on to add folders copy the string first.
    const LPARAM param = item != nullptr ? TreeParam(tree, item) : -1;
    return param >= 0 && static_cast<size_t>(param) < d.treePaths.size()
               ? &d.treePaths[static_cast<size_t>(param)]
               : nullptr;
}

HTREEITEM AddTreeFolder(HWND tree, PickerData& d, HTREEITEM parent, const std::u16string& name,
                        const std::u16string& path) {
    TVINSERTSTRUCTW ins{};
    ins.hParent = parent;
    ins.hInsertAfter = TVI_LAST;
    ins.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    ins.item.pszText = const_cast<LPWSTR>(name.c_str());
    ins.item.cChildren = 1; // a button until the folder is opened and found empty
    // The index the path is about to get, so it must be read before the push. Paths are only ever
    // appended during a run, which keeps the number right for the life of the item.
    ins.item.lParam = static_cast<LPARAM>(d.treePaths.size());
    d.treePaths.push_back(path);
    return reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
}

// The item's sub-folders, read the first time it opens.
void FillTreeItem(HWND tree, PickerData& d, HTREEITEM item) {
    // An item with children has been read before; opening it again neither reads the disk nor adds
    // the folders twice.
    if (TreeChild(tree, item) != nullptr) {
        return;
    }
    const std::u16string* path = TreePath(tree, d, item);
    if (path == nullptr) {
        return;
    }
    const std::u16string folder = *path; // the paths grow below
    std::vector<FolderEntry> entries;
    const DWORD lastError = GetLastError();
    platform::ListFolder(folder, entries);
    SetLastError(lastError);
    int added = 0;
    for (const FolderEntry& e : entries) {
        if (e.folder && !e.hidden) {
            AddTreeFolder(tree, d, item, e.name, platform::InFolder(folder, e.name));
            ++added;
        }
    }
    // Nothing to show below it, so the button that AddTreeFolder promised is taken away.
    if (added == 0) {
        TVITEMW it{};
        it.mask = TVIF_CHILDREN | TVIF_HANDLE;
        it.hItem = item;
        it.cChildren = 0;
        SendMessage(tree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&it));
    }
}

bool IsBelowOrSame(const std::u16string& folder, const std::u16string& base) {
    if (folder.size() < base.size() ||
        platform::CompareNamesNoCase(std::u16string_view(folder).substr(0, base.size()), base) != 0) {
        return false;
    }
    // A common prefix is not enough: "C:\Abc" begins with "C:\Ab" but is not below it, as the next
    // character is no backslash. A root such as "C:\" already ends with one, so whatever follows
    // is below it.
    return folder.size() == base.size() || base.ends_with(u'\\') || folder[base.size()] == u'\\';
}

// The folder's item, opening the tree down to it from the deepest place above it; a folder the tree
// does not list (a hidden one) is added where it belongs.
HTREEITEM RevealFolder(HWND tree, PickerData& d, const std::u16string& folder) {
    HTREEITEM best = nullptr;
    size_t bestLength = 0;
    for (HTREEITEM root = TreeChild(tree, TVI_ROOT); root != nullptr; root = TreeNext(tree, root)) {
        const std::u16string* path = TreePath(tree, d, root);
        if (path != nullptr && IsBelowOrSame(folder, *path) &&
            (best == nullptr || path->size() > bestLength)) {
            best = root;
            bestLength = path->size();
        }
    }
    if (best == nullptr) {
        return nullptr;
    }
    HTREEITEM item = best;
    std::u16string at = *TreePath(tree, d, best);
    while (platform::CompareNamesNoCase(at, folder) != 0) {
        // Takes one folder name per turn. For "C:\A\B" from "C:\" the start is 3 and the name A;
        // then `at` is "C:\A", the start is 5 and the name B. The extra 1 skips the backslash,
        // which a root already includes.
        size_t start = at.size() + (at.ends_with(u'\\') ? 0 : 1);
        const size_t end = folder.find(u'\\', start);
        const std::u16string name =
            folder.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
        // Filled directly, so the search below finds the children without depending on an expand
        // notification.
        FillTreeItem(tree, d, item);
        SendMessage(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
        HTREEITEM found = nullptr;
        for (HTREEITEM child = TreeChild(tree, item); child != nullptr; child = TreeNext(tree, child)) {
            const std::u16string* path = TreePath(tree, d, child);
            if (path != nullptr && platform::CompareNamesNoCase(path->substr(NameStart(*path)), name) == 0) {
                found = child;
                break;
            }
        }
        at = platform::InFolder(at, name);
        if (found == nullptr) {
            found = AddTreeFolder(tree, d, item, name, at);
            // Expanded once more, because an item that had no children until now could not open
            // before.
            SendMessage(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
        }
        // The tree refused the new item; the deepest folder reached is the answer.
        if (found == nullptr) {
            return item;
        }
        item = found;
    }
    return item;
}

// The chosen folder: the chooser's folder, its path shown, the callback told.
void FolderChosen(HWND dlg, PickerData& d, const std::u16string& folder) {
    // The folder is stored first, so a callback that asks or acts at once finds the new state. The
    // name is written quietly, as its EN_CHANGE would otherwise send a second BFFM_SELCHANGED.
    d.request->initialFolder = folder;
    SetName(dlg, d, platform::ShownPath(folder), true);
    CallBrowser(dlg, d, BFFM_SELCHANGED, &folder);
}

// BFFM_SETSELECTION and the start: an existing folder becomes the tree's selection.
void SelectFolder(HWND dlg, PickerData& d, const std::u16string& text) {
    const std::u16string folder = ExistingFolder(d, text);
    if (folder.empty()) {
        return;
    }
    HWND tree = GetDlgItem(dlg, kFolderTree);
    // Selecting the item raises TVN_SELCHANGED, which would run FolderChosen from the notification
    // and then again below. The flag leaves only the call at the end, which is made even when no
    // place in the tree contains the folder.
    d.quietTree = true;
    if (HTREEITEM item = RevealFolder(tree, d, folder)) {
        SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
        SendMessage(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
    }
    d.quietTree = false;
    FolderChosen(dlg, d, folder);
}

void InitFolderChooser(HWND dlg, PickerData& d) {
    HWND tree = GetDlgItem(dlg, kFolderTree);
    d.images = MakeIcons();
    SendMessage(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(d.images));
    d.quietTree = true;
    for (const platform::ChooserPlace& p : platform::ChooserPlaces()) {
        AddTreeFolder(tree, d, TVI_ROOT, p.name, p.path);
    }
    d.quietTree = false;
    SetDlgItemText(dlg, kPathLabel, Text(u"Папка:", u"Folder:").c_str());
    // Only the text is set here. The tree's selection waits until the callback has seen
    // BFFM_INITIALIZED, because it may pick another folder then.
    SetName(dlg, d, platform::ShownPath(d.request->initialFolder), true);
}

bool OnFolderChooserNotify(HWND dlg, PickerData& d, const NMHDR& hdr) {
    if (hdr.idFrom != static_cast<UINT_PTR>(kFolderTree)) {
        return false;
    }
    const auto& n = reinterpret_cast<const NMTREEVIEWW&>(hdr);
    if (hdr.code == TVN_ITEMEXPANDINGW && (n.action & TVE_EXPAND) != 0) {
        FillTreeItem(hdr.hwndFrom, d, n.itemNew.hItem);
        return true;
    }
    if (hdr.code == TVN_SELCHANGEDW && !d.quietTree) {
        if (const std::u16string* path = TreePath(hdr.hwndFrom, d, n.itemNew.hItem)) {
            // Copied, since the callback may answer with BFFM_SETSELECTION, which adds folders and
            // can move the array the pointer leads into.
            const std::u16string folder = *path;
            FolderChosen(dlg, d, folder);
        }
        return true;
    }
    return false;
}

// The browser's answers to the BFFM_ messages; false for other messages.
bool AnswerBrowserMessage(HWND dlg, PickerData& d, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case BFFM_SETSELECTIONW:
        // The wParam normally tells a path from an ID list. Here both are the same NUL-terminated
        // text, so it makes no difference.
        if (lParam != 0) {
            SelectFolder(dlg, d, reinterpret_cast<const char16_t*>(lParam)); // a path, or our ID list's
        }
        (void)wParam;
        return true;
    case BFFM_ENABLEOK:
        EnableWindow(GetDlgItem(dlg, IDOK), lParam != 0);
        return true;
    case BFFM_SETOKTEXT:
        if (lParam != 0) {
            SetDlgItemText(dlg, IDOK, reinterpret_cast<LPCWSTR>(lParam));
        }
        return true;
    // Accepted without effect: this chooser has no status line, and the tree's opening follows the
    // selection.
    case BFFM_SETSTATUSTEXTW:
    case BFFM_SETEXPANDED:
        return true;
    default:
        return false;
    }
}

// ---- the window

// Notes where the controls are as the chooser opens, and how each follows a larger window.
void RecordLayout(HWND dlg, PickerData& d) {
    // Controls that are not in the table, such as the look-in label, stay where they are at the
    // top left.
    static const std::pair<int, unsigned> kFile[] = {{kLookInCombo, kWidens},
                                                     {kUpButton, kMovesRight},
                                                     {kPlaces, kDeepens},
                                                     {kFileList, kWidens | kDeepens},
                                                     {kPathLabel, kMovesDown},
                                                     {kPathEdit, kMovesDown | kWidens},
                                                     {kTypeLabel, kMovesDown},
                                                     {kTypeCombo, kMovesDown | kWidens},
                                                     {IDOK, kMovesRight | kMovesDown},
                                                     {IDCANCEL, kMovesRight | kMovesDown}};
    static const std::pair<int, unsigned> kFolder[] = {{kFolderTree, kWidens | kDeepens},
                                                       {kPathLabel, kMovesDown},
                                                       {kPathEdit, kMovesDown | kWidens},
                                                       {IDOK, kMovesRight | kMovesDown},
                                                       {IDCANCEL, kMovesRight | kMovesDown}};
    RECT client{};
    GetClientRect(dlg, &client);
    d.openedClient = SIZE{client.right, client.bottom};
    RECT window{};
    GetWindowRect(dlg, &window);
    d.openedWindow = SIZE{window.right - window.left, window.bottom - window.top};
    const bool folder = IsFolderChooser(d);
    for (const auto& [id, follow] : folder ? std::span<const std::pair<int, unsigned>>(kFolder)
                                           : std::span<const std::pair<int, unsigned>>(kFile)) {
        HWND item = GetDlgItem(dlg, id);
        if (item == nullptr) {
            continue;
        }
        Anchored a{id, follow};
        GetWindowRect(item, &a.rect);
        // A RECT is two points in memory, so both corners go from screen to client coordinates in
        // one call.
        MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&a.rect), 2);
        d.layout.push_back(a);
    }
    if (!folder) {
        // Read after InitFileChooser has made the columns.
        d.openedNameWidth =
            static_cast<int>(SendMessage(GetDlgItem(dlg, kFileList), LVM_GETCOLUMNWIDTH, kNameColumn, 0));
    }
}

// The controls follow the window's size; the names' column takes the list's new width.
void FollowSize(HWND dlg, PickerData& d, int width, int height) {
    // With a client area that opened 600 wide and is now 700, dx is 100: the Up button moves 100
    // to the right and the list's right edge does the same. A smaller area counts as no change.
    const int dx = std::max(0, width - static_cast<int>(d.openedClient.cx));
    const int dy = std::max(0, height - static_cast<int>(d.openedClient.cy));
    for (const Anchored& a : d.layout) {
        // Always worked out from the opening rectangle, not from the present one, so repeated
        // resizing adds up no errors.
        RECT r = a.rect;
        if ((a.follow & kMovesRight) != 0) {
            OffsetRect(&r, dx, 0);
        }
        if ((a.follow & kMovesDown) != 0) {
            OffsetRect(&r, 0, dy);
        }
        if ((a.follow & kWidens) != 0) {
            r.right += dx;
        }
        if ((a.follow & kDeepens) != 0) {
            r.bottom += dy;
        }
        SetWindowPos(GetDlgItem(dlg, a.id), nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (d.openedNameWidth > 0) {
        SendMessage(GetDlgItem(dlg, kFileList), LVM_SETCOLUMNWIDTH, kNameColumn,
                    MAKELPARAM(d.openedNameWidth + dx, 0));
    }
}

INT_PTR CALLBACK PickerProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    PickerData* d = DataOf(dlg);
    LRESULT answer = 0;
    // A dialog procedure returns only whether it handled a message; the real answer travels in
    // DWLP_MSGRESULT. Queries come first so that a hook or callback can send them at any time once
    // the data pointer is set.
    if (d != nullptr && d->ofn != nullptr && AnswerPickerQuery(dlg, *d, msg, wParam, lParam, answer)) {
        SetWindowLongPtr(dlg, DWLP_MSGRESULT, answer);
        return TRUE;
    }
    if (d != nullptr && d->bi != nullptr && AnswerBrowserMessage(dlg, *d, msg, wParam, lParam)) {
        SetWindowLongPtr(dlg, DWLP_MSGRESULT, 0);
        return TRUE;
    }
    switch (msg) {
    case WM_INITDIALOG:
        d = reinterpret_cast<PickerData*>(lParam);
        SetWindowLongPtr(dlg, DWLP_USER, lParam);
        if (IsFolderChooser(*d)) {
            InitFolderChooser(dlg, *d);
        } else {
            InitFileChooser(dlg, *d);
        }
        // After the controls are set up, since it records the name column's width. Until then the
        // layout is empty and WM_SIZE is ignored.
        RecordLayout(dlg, *d);
        return TRUE;
    case WM_SIZE:
        if (d != nullptr && !d->layout.empty() && wParam != SIZE_MINIMIZED) {
            FollowSize(dlg, *d, LOWORD(lParam), HIWORD(lParam));
        }
        return FALSE;
    case WM_GETMINMAXINFO:
        if (d != nullptr && d->openedWindow.cx > 0 && lParam != 0) {
            // Never smaller than it opened: the controls only stretch.
            reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize =
                POINT{d->openedWindow.cx, d->openedWindow.cy};
            return TRUE;
        }
        return FALSE;
    case WM_DESTROY:
        if (d != nullptr && d->images != nullptr) {
            // Taken from the control before it is destroyed: a list view deletes its image list
            // along with itself unless that is marked as shared, and it would then be deleted
            // twice. Only one of the two controls exists in a given chooser, and the message to
            // the other reaches no window.
            SendMessage(GetDlgItem(dlg, kFileList), LVM_SETIMAGELIST, LVSIL_SMALL, 0);
            SendMessage(GetDlgItem(dlg, kFolderTree), TVM_SETIMAGELIST, TVSIL_NORMAL, 0);
            ImageList_Destroy(d->images);
            d->images = nullptr;
        }
        return FALSE;
    case WM_NOTIFY:
        if (d != nullptr && lParam != 0) {
            const auto& hdr = *reinterpret_cast<const NMHDR*>(lParam);
            // A handled notification answers 0 (an expansion or a change goes ahead), whatever a
            // CDM_ query left in the result.
            SetWindowLongPtr(dlg, DWLP_MSGRESULT, 0);
            return IsFolderChooser(*d) ? OnFolderChooserNotify(dlg, *d, hdr)
                                       : OnFileChooserNotify(dlg, *d, hdr);
        }
        return FALSE;
    case kSyncName:
        // TakeChoice or a double click may have caught up already; then the flag is down and this
        // message has nothing to do.
        if (d != nullptr && d->syncPosted && !d->ended) {
            SyncName(dlg, *d);
        }
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        const int code = HIWORD(wParam);
        if (d == nullptr || d->ended) {
            return FALSE;
        }
        if (id == kPathEdit && code == EN_CHANGE) {
            if (!d->settingName) {
                NotifyHook(dlg, *d, CDN_SELCHANGE);
                // The callback hears of a typed folder as soon as the text names an existing one.
                // The tree's selection and the chooser's folder stay as they are until OK or a
                // click.
                if (d->bi != nullptr) {
                    const std::u16string typed = ExistingFolder(*d, NameText(dlg));
                    if (!typed.empty()) {
                        CallBrowser(dlg, *d, BFFM_SELCHANGED, &typed);
                    }
                }
            }
            return TRUE;
        }
        if (id == kUpButton && code == BN_CLICKED) {
            OpenParent(dlg, *d);
            return TRUE;
        }
        if (id == kPlaces && code == LBN_SELCHANGE) {
            const auto sel = static_cast<size_t>(SendMessage(GetDlgItem(dlg, kPlaces), LB_GETCURSEL, 0, 0));
            // With nothing selected the list answers -1, which is a huge number as size_t and
            // fails this test.
            if (sel < d->places.size()) {
                const std::u16string folder = d->places[sel].path;
                OpenFolder(dlg, *d, folder);
            }
            return TRUE;
        }
        if (id == kLookInCombo && code == CBN_SELCHANGE) {
            const auto sel =
                static_cast<size_t>(SendMessage(GetDlgItem(dlg, kLookInCombo), CB_GETCURSEL, 0, 0));
            if (sel < d->chain.size()) {
                // Copied, because FillList rebuilds the chain while the folder is being opened.
                const std::u16string folder = d->chain[sel];
                OpenFolder(dlg, *d, folder);
            }
            return TRUE;
        }
        if (id == kTypeCombo && code == CBN_SELCHANGE) {
            const auto sel = SendMessage(GetDlgItem(dlg, kTypeCombo), CB_GETCURSEL, 0, 0);
            if (sel >= 0 && static_cast<size_t>(sel) < d->request->filters.size()) {
                // Counted from 1 as in the caller's record, to which RunFilePicker returns it. The
                // typed mask is dropped in the next line, as it would otherwise hide the new
                // filter.
                d->request->filterIndex = static_cast<DWORD>(sel) + 1;
                d->typedPatterns.clear();
                FillList(dlg, *d);
                NotifyHook(dlg, *d, CDN_TYPECHANGE);
            }
            return TRUE;
        }
        if (id == IDOK) {
            TakeChoice(dlg, *d);
            return TRUE;
        }
        if (id == IDCANCEL) {
            Finish(dlg, *d, RunEnd::Cancelled);
            return TRUE;
        }
        return FALSE;
    }
    default:
        return FALSE;
    }
}

// A test's scripted answer: the choice is checked as a typed one is, with the window still up, and a
// refused one runs the chooser again (with the next script). A responder that answered neither (0)
// drove the window, and the window goes on with what it left in the queue.
void TakeScripted(HWND dlg, PickerData& d, INT_PTR answer) {
    PickerRequest& r = *d.request;
    if (answer == 0 && IsWindow(dlg)) {
        return;
    }
    // Cancelled is set first, so each early return below means a cancel. The window is not ended
    // with EndDialog here; the raised flag is what stops the loop.
    d.ended = true;
    d.end = RunEnd::Cancelled;
    if (answer != IDOK || r.chosen.empty() || !IsWindow(dlg)) {
        return;
    }
    if (d.hookDlg != nullptr) {
        // The responder's choice is the selection the hook sees before it is taken.
        SetName(dlg, d, ChoiceText(r.chosen), true);
        NotifyHook(dlg, d, CDN_SELCHANGE);
    }
    if (d.bi != nullptr) {
        const std::u16string chosen = ExistingFolder(d, r.chosen.front());
        if (!chosen.empty()) {
            CallBrowser(dlg, d, BFFM_SELCHANGED, &chosen);
        }
        // The callback may have disabled OK for this folder: then it cannot be taken.
        if (!IsWindow(dlg) || !IsWindowEnabled(GetDlgItem(dlg, IDOK))) {
            return;
        }
    }
    std::vector<std::u16string> full;
    std::u16string folder;
    switch (CheckChoice(d, dlg, r.chosen, full, folder)) {
    case Verdict::Accept:
        if (d.bi == nullptr && NotifyHook(dlg, d, CDN_FILEOK) != 0) {
            // A refusal by the hook brings up a new window, not a cancel, just as a typed choice
            // would leave the chooser open.
            d.end = RunEnd::Again;
            return;
        }
        r.chosen = std::move(full);
        d.end = RunEnd::Accepted;
        return;
    case Verdict::OpenFolder:
        // The next run opens in that folder. The name is cleared because it belonged to the folder
        // left behind.
        r.initialFolder = folder;
        r.fileName.clear();
        d.end = RunEnd::Again;
        return;
    case Verdict::Again:
        d.end = RunEnd::Again;
        return;
    case Verdict::Fail:
        d.end = RunEnd::Failed;
        return;
    }
}

// The order of the items is the tab order, and each label stands right before its control so that
// the mnemonic in the label leads there. A null caption is filled in later in the user's language.
// The combo boxes' heights include the list that drops down.
const DLGITEMTEMPLATE kFileItems[] = {
    {u"STATIC", nullptr, kLookInLabel, SS_LEFT | WS_VISIBLE, 0, 7, 9, 44, 8},
    {u"COMBOBOX", u"", kLookInCombo, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE, 0, 54, 7, 300,
     160},
    {u"BUTTON", nullptr, kUpButton, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0, 360, 6, 53, 14},
    {u"LISTBOX", u"", kPlaces, LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE, 0, 7, 26, 80,
     172},
    {u"SysListView32", u"", kFileList, LVS_REPORT | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP | WS_VISIBLE,
     0, 92, 26, 321, 172},
    {u"STATIC", nullptr, kPathLabel, SS_LEFT | WS_VISIBLE, 0, 7, 208, 80, 8},
    {u"EDIT", u"", kPathEdit, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | WS_VISIBLE, 0, 92, 206, 264, 12},
    {u"STATIC", nullptr, kTypeLabel, SS_LEFT | WS_VISIBLE, 0, 7, 226, 80, 8},
    {u"COMBOBOX", u"", kTypeCombo, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE, 0, 92, 224, 264,
     100},
    {u"BUTTON", nullptr, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP | WS_VISIBLE, 0, 361, 205, 52, 14},
    {u"BUTTON", nullptr, IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0, 361, 223, 52, 14},
};

// Built like the table above. Tree, edit and buttons are the tab stops, in that order.
const DLGITEMTEMPLATE kFolderItems[] = {
    {u"SysTreeView32", u"", kFolderTree,
     TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP |
         WS_VISIBLE,
     0, 7, 7, 246, 176},
    {u"STATIC", nullptr, kPathLabel, SS_LEFT | WS_VISIBLE, 0, 7, 191, 36, 8},
    {u"EDIT", u"", kPathEdit, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | WS_VISIBLE, 0, 46, 189, 207, 12},
    {u"BUTTON", nullptr, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP | WS_VISIBLE, 0, 147, 208, 50, 14},
    {u"BUTTON", nullptr, IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0, 203, 208, 50, 14},
};

// One run of the chooser's window.
RunEnd RunPickerWindow(PickerRequest& r, HWND owner, LPCWSTR defExt, LPOPENFILENAMEW ofn, LPBROWSEINFOW bi) {
    const bool folder = r.kind == PickerRequest::Kind::Folder;
    const std::u16string title = r.title.empty() ? DefaultTitle(r.kind) : r.title;
    const DLGTEMPLATE tmpl{.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME |
                                    DS_SETFONT | DS_CENTER,
                           .exStyle = WS_EX_DLGMODALFRAME,
                           .x = 0,
                           .y = 0,
                           .cx = static_cast<short>(folder ? 260 : 420),
                           .cy = static_cast<short>(folder ? 229 : 245),
                           .caption = title.c_str(),
                           .fontName = u"MS Shell Dlg",
                           .pointSize = 8,
                           .items = folder ? kFolderItems : kFileItems,
                           .itemCount = folder ? std::size(kFolderItems) : std::size(kFileItems)};
    PickerData d;
    d.request = &r;
    d.caption = title;
    d.defExt = defExt;
    d.ofn = ofn;
    d.bi = bi;
    // A choice refused in an earlier run must not be mistaken for this run's.
    r.chosen.clear();
    HWND focusBefore = GetFocus();
    HWND dlg = CreateDialogIndirectParam(nullptr, &tmpl, owner, &PickerProc, reinterpret_cast<LPARAM>(&d));
    if (dlg == nullptr) {
        // A window that could not be made counts as cancelled, so Choose does not try again.
        return RunEnd::Cancelled;
    }
    SetDlgItemText(dlg, IDOK,
                   folder ? u"OK"
                          : (r.kind == PickerRequest::Kind::Open ? Text(u"&Открыть", u"&Open")
                                                                 : Text(u"&Сохранить", u"&Save"))
                                .c_str());
    SetDlgItemText(dlg, IDCANCEL, Text(u"Отмена", u"Cancel").c_str());
    // Made only now, when the chooser's own controls are complete, as the hook may query or change
    // them from its first message. CDN_INITDONE comes last, once the hook knows the folder.
    d.hookDlg = MakeHookDialog(dlg, ofn);
    NotifyHook(dlg, d, CDN_FOLDERCHANGE);
    NotifyHook(dlg, d, CDN_INITDONE);
    CallBrowser(dlg, d, BFFM_INITIALIZED, nullptr);
    // The callback may have chosen a folder during BFFM_INITIALIZED, and that choice stands.
    // Otherwise the start folder is selected, and when it does not exist the callback still hears
    // of it once. `start` is a copy because selecting rewrites initialFolder.
    if (d.bi != nullptr && !d.selectionSent && IsWindow(dlg)) {
        const std::u16string start = r.initialFolder;
        SelectFolder(dlg, d, start);
        if (!d.selectionSent) {
            CallBrowser(dlg, d, BFFM_SELCHANGED, &start);
        }
    }
    // A hook or callback may have closed the window before the loop began.
    if (!IsWindow(dlg)) {
        return RunEnd::Cancelled;
    }
    const std::u16string scriptCaption = r.initialFolder; // the callbacks may move the folder later
    platform::ModalLoop loop;
    loop.kind = folder ? platform::test::kModalFolderPicker : platform::test::kModalFilePicker;
    // The loop also stops when the window has gone without Finish being called; the result below
    // is then Cancelled.
    loop.keepRunning = [&] { return !d.ended && IsWindow(dlg); };
    loop.scriptText = title.c_str();
    loop.scriptCaption = scriptCaption.c_str();
    loop.scriptFlags = r.flags;
    loop.scriptDetails = &r;
    loop.onScripted = [&](INT_PTR answer) {
        if (!d.ended) {
            TakeScripted(dlg, d, answer);
        }
    };
    HWND first = GetDlgItem(dlg, folder ? kFolderTree : kPathEdit);
    const platform::ModalLoopEnd end = platform::RunOwnedDialog(dlg, owner, focusBefore, first, loop);
    return end == platform::ModalLoopEnd::Ended && d.ended ? d.end : RunEnd::Cancelled;
}

enum class Outcome { Accepted, Cancelled, Failed };

// Runs the chooser until a choice passes the rules or it is cancelled; r.chosen then holds full paths.
Outcome Choose(PickerRequest& r, HWND owner, LPCWSTR defExt, LPOPENFILENAMEW ofn = nullptr,
               LPBROWSEINFOW bi = nullptr) {
    // Each turn uses the same request, so the folder, name and filter left by the last run are
    // where the next one starts.
    for (;;) {
        switch (RunPickerWindow(r, owner, defExt, ofn, bi)) {
        case RunEnd::Accepted:
            return Outcome::Accepted;
        case RunEnd::Cancelled:
            return Outcome::Cancelled;
        case RunEnd::Failed:
            return Outcome::Failed;
        case RunEnd::Again:
            break;
        }
    }
}

// Where a chooser opens when the caller names no folder: the current folder once the program or a
// chooser has set it, else the home folder (the working folder it started in means nothing to a person).
std::u16string DefaultFolder() {
    if (platform::IsCurrentFolderSet()) {
        return platform::GetCurrentFolder();
    }
    std::string home;
    if (platform::GetShellFolderNative(CSIDL_PROFILE, home)) {
        const std::u16string folder = platform::FolderForm(platform::FromNativePath(home));
        if (IsExistingFolder(folder)) {
            return folder;
        }
    }
    // Without a usable home folder the current folder is all that remains.
    return platform::GetCurrentFolder();
}

void ReadFilters(LPCWSTR filter, PickerRequest& r) {
    if (filter == nullptr) {
        return;
    }
    // The filter is a row of NUL-terminated strings, description and mask in turn, closed by an
    // empty one: "Text", "*.txt", "All", "*.*" and the empty string give two pairs. The 1 added to
    // each length steps over the terminator.
    for (LPCWSTR p = filter; *p != u'\0';) {
        std::u16string description = p;
        p += description.size() + 1;
        if (*p == u'\0') {
            break; // a description without a mask
        }
        std::u16string mask = p;
        p += mask.size() + 1;
        r.filters.emplace_back(std::move(description), std::move(mask));
    }
}

BOOL RunFilePicker(LPOPENFILENAMEW ofn, PickerRequest::Kind kind) {
    t_lastError = 0;
    if (ofn == nullptr || ofn->lStructSize != sizeof(OPENFILENAMEW)) {
        t_lastError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    if (ofn->lpstrFile == nullptr || ofn->nMaxFile == 0) {
        // The result is written into this buffer, so without one there is no point in asking the
        // user.
        t_lastError = CDERR_INITIALIZATION;
        return FALSE;
    }
    PickerRequest r;
    r.kind = kind;
    r.title = ofn->lpstrTitle != nullptr ? ofn->lpstrTitle : u"";
    r.flags = ofn->Flags;
    r.filterIndex = ofn->nFilterIndex;
    ReadFilters(ofn->lpstrFilter, r);
    const size_t initialLength = std::char_traits<char16_t>::length(ofn->lpstrFile);
    r.fileName.assign(ofn->lpstrFile, std::min<size_t>(initialLength, ofn->nMaxFile));
    // The folder named, else the nearest existing folder of the name's own folder, else the default.
    std::u16string initial;
    if (ofn->lpstrInitialDir != nullptr && *ofn->lpstrInitialDir != u'\0') {
        initial = platform::NearestExistingFolder(ofn->lpstrInitialDir);
    }
    if (initial.empty() && r.fileName.find(u'\\') != std::u16string::npos &&
        platform::IsFullPath(r.fileName)) {
        initial = platform::NearestExistingFolder(r.fileName.substr(0, r.fileName.find_last_of(u'\\') + 1));
    }
    r.initialFolder = initial.empty() ? platform::FolderForm(DefaultFolder()) : initial;

    // Lifted to the top-level window, as a caller may name one of its child controls. A handle
    // that is no longer a window counts as no owner.
    HWND owner = ofn->hwndOwner != nullptr && IsWindow(ofn->hwndOwner) ? GetAncestor(ofn->hwndOwner, GA_ROOT)
                                                                       : nullptr;
    // The thread's last error is left as the caller had it; the outcome is told by
    // CommDlgExtendedError instead.
    const DWORD lastError = GetLastError();
    const Outcome outcome = Choose(r, owner, ofn->lpstrDefExt, ofn);
    SetLastError(lastError);
    if (outcome != Outcome::Accepted) {
        // The error 0 together with FALSE is how a caller recognises a cancel.
        t_lastError = outcome == Outcome::Failed ? CDERR_DIALOGFAILURE : 0;
        return FALSE;
    }

    const bool multiple = (ofn->Flags & OFN_ALLOWMULTISELECT) != 0;
    std::u16string out;
    WORD fileOffset = 0;
    WORD extension = 0;
    const std::u16string& first = r.chosen.front();
    const size_t nameStart = NameStart(first);
    // Without the closing backslash except at a root: "C:\A\b.txt" has its name at 5 and gives
    // "C:\A", while "C:\b.txt" has it at 3 and keeps "C:\".
    std::u16string folder = first.substr(0, nameStart > 3 ? nameStart - 1 : nameStart);
    if (r.chosen.size() == 1) {
        out = first;
        fileOffset = static_cast<WORD>(nameStart);
        const size_t dot = first.find_last_of(u'.');
        // For "C:\A\b.txt" the dot is at 6 and the extension at 7. A name without a dot gives the
        // length, which points at the terminator; a dot in a folder's name does not count.
        extension =
            static_cast<WORD>(dot == std::u16string::npos || dot < nameStart ? first.size() : dot + 1);
    } else {
        // Several files go out as the folder and then the bare names, each ended by a NUL: "C:\A",
        // "x.txt", "y.txt". The first name then starts at 4 + 1 = 5.
        out = folder;
        fileOffset = static_cast<WORD>(folder.size() + 1);
        for (const std::u16string& p : r.chosen) {
            out.push_back(u'\0');
            out += p.substr(NameStart(p));
        }
    }
    out.push_back(u'\0');
    // The second NUL closes the list. It is also added after a single file, so a caller that reads
    // a list finds its end.
    if (multiple) {
        out.push_back(u'\0');
    }
    // The size counts the terminators. When the buffer is too small, its first two bytes receive
    // the size needed, capped at 0xFFFF, and the other output fields stay untouched.
    if (out.size() > ofn->nMaxFile) {
        const WORD needed = static_cast<WORD>(std::min<size_t>(out.size(), 0xFFFF));
        std::memcpy(ofn->lpstrFile, &needed, sizeof(needed));
        t_lastError = FNERR_BUFFERTOOSMALL;
        return FALSE;
    }
    std::copy(out.begin(), out.end(), ofn->lpstrFile);
    ofn->nFileOffset = fileOffset;
    ofn->nFileExtension = extension;
    ofn->nFilterIndex = r.filterIndex;
    // The next chooser without a folder of its own then opens here, through DefaultFolder.
    if ((ofn->Flags & OFN_NOCHANGEDIR) == 0) {
        platform::SetCurrentFolder(folder);
    }
    return TRUE;
}

} // namespace

BOOL GetOpenFileNameW(LPOPENFILENAMEW lpofn) {
    return RunFilePicker(lpofn, PickerRequest::Kind::Open);
}

BOOL GetSaveFileNameW(LPOPENFILENAMEW lpofn) {
    return RunFilePicker(lpofn, PickerRequest::Kind::Save);
}

void platform::SetCommDlgExtendedError(DWORD error) {
    t_lastError = error;
}

DWORD CommDlgExtendedError() {
    return t_lastError;
}

PIDLIST_ABSOLUTE SHBrowseForFolderW(LPBROWSEINFOW lpbi) {
    if (lpbi == nullptr) {
        return nullptr;
    }
    PickerRequest r;
    r.kind = PickerRequest::Kind::Folder;
    r.title = lpbi->lpszTitle != nullptr ? lpbi->lpszTitle : u"";
    // These are the folder chooser's own flag bits, not OFN_ ones. The rules that test OFN_ flags
    // look at the kind first or do not apply to folders.
    r.flags = lpbi->ulFlags;
    r.initialFolder = platform::FolderForm(DefaultFolder());
    if (lpbi->pidlRoot != nullptr) {
        // An ID list is a plain path here, so it can be read as text. It sets where the chooser
        // starts.
        r.initialFolder = platform::FolderForm(reinterpret_cast<const char16_t*>(lpbi->pidlRoot));
    }
    HWND owner = lpbi->hwndOwner != nullptr && IsWindow(lpbi->hwndOwner)
                     ? GetAncestor(lpbi->hwndOwner, GA_ROOT)
                     : nullptr;
    const DWORD lastError = GetLastError();
    const Outcome outcome = Choose(r, owner, nullptr, nullptr, lpbi);
    SetLastError(lastError);
    if (outcome != Outcome::Accepted) {
        return nullptr;
    }
    const std::u16string& path = r.chosen.front();
    // The block passes to the caller, who frees it with CoTaskMemFree.
    PIDLIST_ABSOLUTE block = MakeIdList(path);
    if (block == nullptr) {
        return nullptr;
    }
    lpbi->iImage = 0;
    if (lpbi->pszDisplayName != nullptr) {
        const size_t start = NameStart(path);
        // A root such as "C:\" has nothing after its last backslash, so the whole path is its
        // name.
        std::u16string name = start < path.size() ? path.substr(start) : path;
        // The caller's buffer is MAX_PATH characters by convention; one is left for the
        // terminator.
        name.resize(std::min<size_t>(name.size(), MAX_PATH - 1));
        std::copy(name.begin(), name.end(), lpbi->pszDisplayName);
        lpbi->pszDisplayName[name.size()] = u'\0';
    }
    return block;
}

BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE pidl, LPWSTR pszPath) {
    if (pszPath == nullptr) {
        return FALSE;
    }
    if (pidl == nullptr) {
        pszPath[0] = u'\0';
        return FALSE;
    }
    const auto* path = reinterpret_cast<const char16_t*>(pidl);
    const size_t length = std::char_traits<char16_t>::length(path);
    // The call has no size argument, so the buffer is taken to hold MAX_PATH characters with the
    // terminator. A longer path gives an empty string and FALSE, not a cut one.
    if (length >= MAX_PATH) {
        pszPath[0] = u'\0';
        return FALSE;
    }
    std::copy(path, path + length + 1, pszPath);
    return TRUE;
}

HRESULT SHParseDisplayName(LPCWSTR pszName, void* /*pbc*/, PIDLIST_ABSOLUTE* ppidl, ULONG /*sfgaoIn*/,
                           ULONG* psfgaoOut) {
    if (ppidl == nullptr) {
        return E_POINTER;
    }
    *ppidl = nullptr;
    // Both results are cleared before the other checks, so a failing call leaves no stale pointer
    // that the caller might free.
    if (psfgaoOut != nullptr) {
        *psfgaoOut = 0;
    }
    if (pszName == nullptr) {
        return E_INVALIDARG;
    }
    const DWORD lastError = GetLastError();
    platform::NativePath native;
    HRESULT hr = S_OK;
    if (!platform::ToNativePath(pszName, native)) {
        // The reason must be read here, before the caller's last error is put back below.
        hr = HRESULT_FROM_WIN32(GetLastError());
    } else if (!native.exists) {
        // Tells a missing last part from a missing folder on the way: the first gives
        // ERROR_FILE_NOT_FOUND, the second ERROR_PATH_NOT_FOUND.
        hr = HRESULT_FROM_WIN32(native.parentExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
    }
    SetLastError(lastError);
    if (FAILED(hr)) {
        return hr;
    }
    *ppidl = MakeIdList(platform::FolderForm(platform::FromNativePath(native.path))); // names as on disk
    return *ppidl != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT SHGetMalloc(LPMALLOC* ppMalloc) {
    // CoGetMalloc requires 1 as its first argument. The allocator it gives is the one behind
    // CoTaskMemAlloc, so it can also free the ID lists made here.
    return CoGetMalloc(1, ppMalloc);
}
