#include "platform/win/dialogs/FileDialogs.h"

#include <algorithm>
#include <cstring>

#include "platform/base/fs/PathMap.h"
#include "platform/base/sys/LastError.h"
#include "platform/win/WinApi.h"
#include "platform/win/controls/MessageBox.h"
#include "platform/win/dialogs/ColorFontDialogs.h"
#include "platform/win/test/ModalScript.h"

namespace {

using platform::PickerRequest;

thread_local DWORD t_lastError = 0;

constexpr int kPathEdit = 1152;
constexpr int kPathLabel = 1090;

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
    const size_t first = text.find_first_not_of(u' ');
    if (first != std::u16string::npos) {
        names.push_back(text.substr(first, text.find_last_not_of(u' ') - first + 1));
    }
    return names;
}

struct PickerData {
    PickerRequest* request = nullptr;
    bool ended = false;
    bool accepted = false;
    LPOPENFILENAMEW ofn = nullptr; // the caller's record of a file picker
    LPBROWSEINFOW bi = nullptr;    // the caller's record of the folder browser
    HWND hookDlg = nullptr;        // the hook's child dialog
    bool settingName = false;      // the picker itself is writing the name text
    bool selectionSent = false;    // BFFM_SELCHANGED went out during this run
};

// An ID list is a block of CoTaskMemAlloc holding the folder's full path, NUL-terminated.
PIDLIST_ABSOLUTE MakeIdList(const std::u16string& path) {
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
    if (msg == BFFM_SELCHANGED) {
        d.selectionSent = true;
    }
    d.bi->lpfn(dlg, msg, reinterpret_cast<LPARAM>(pidl), d.bi->lParam);
    CoTaskMemFree(pidl);
}

std::u16string WithoutTrailingSeparator(std::u16string p);

// The existing folder a text names (relative names start at the browser's folder); empty if none.
std::u16string ExistingFolder(const PickerData& d, const std::u16string& text) {
    if (text.empty()) {
        return std::u16string();
    }
    std::u16string path = text;
    if (!(text.size() >= 2 && text[1] == u':') && text[0] != u'\\') {
        const std::u16string& base = d.request->initialFolder;
        path = base.ends_with(u'\\') ? base + text : base + u"\\" + text;
    }
    std::u16string full;
    platform::NativePath native;
    const DWORD lastError = GetLastError();
    const bool ok = platform::GetFullWindowsPath(path, full) && platform::ToNativePath(full, native) &&
                    native.isDirectory;
    SetLastError(lastError);
    return ok ? WithoutTrailingSeparator(full) : std::u16string();
}

// BFFM_SETSELECTION: an existing folder becomes the browser's folder and its text.
void SelectFolder(HWND dlg, PickerData& d, const std::u16string& text) {
    const std::u16string folder = ExistingFolder(d, text);
    if (folder.empty()) {
        return;
    }
    d.request->initialFolder = folder;
    d.settingName = true;
    SetDlgItemText(dlg, kPathEdit, folder.c_str());
    d.settingName = false;
    CallBrowser(dlg, d, BFFM_SELCHANGED, &folder);
}

// The browser's answers to the BFFM_ messages; false for other messages.
bool AnswerBrowserMessage(HWND dlg, PickerData& d, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case BFFM_SETSELECTIONW:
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
    case BFFM_SETSTATUSTEXTW:
    case BFFM_SETEXPANDED:
        return true;
    default:
        return false;
    }
}

// The hooks of the child dialogs alive on this thread; a child is bound on its first message.
thread_local std::vector<std::pair<HWND, LPOFNHOOKPROC>> t_hooks;
thread_local LPOFNHOOKPROC t_pendingHook = nullptr;

INT_PTR CALLBACK HookThunk(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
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
    if (msg == WM_NCDESTROY) {
        std::erase_if(t_hooks, [dlg](const auto& e) { return e.first == dlg; });
    }
    return result;
}

void NotifyHook(HWND picker, PickerData& d, UINT code) {
    if (d.hookDlg == nullptr || !IsWindow(d.hookDlg)) {
        return;
    }
    OFNOTIFYW n{};
    n.hdr.hwndFrom = picker;
    n.hdr.idFrom = 0;
    n.hdr.code = code;
    n.lpOFN = d.ofn;
    SendMessage(d.hookDlg, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
}

std::u16string NameText(HWND picker) {
    HWND edit = GetDlgItem(picker, kPathEdit);
    std::u16string text(static_cast<size_t>(GetWindowTextLength(edit)) + 1, u'\0');
    text.resize(static_cast<size_t>(GetWindowText(edit, text.data(), static_cast<int>(text.size()))));
    return text;
}

// A text query's answer: the size needed with the terminator; copied only when it fits.
LRESULT AnswerText(const std::u16string& text, WPARAM size, LPARAM buffer) {
    auto* out = reinterpret_cast<char16_t*>(buffer);
    if (out != nullptr && text.size() < size) {
        std::copy(text.begin(), text.end(), out);
        out[text.size()] = u'\0';
    }
    return static_cast<LRESULT>(text.size() + 1);
}

bool IsAbsolute(const std::u16string& p);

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
    case CDM_GETFILEPATH: {
        const std::u16string name = NameText(dlg);
        std::u16string path = name;
        if (!IsAbsolute(name)) {
            path = folder.ends_with(u'\\') ? folder + name : folder + u"\\" + name;
        }
        result = AnswerText(path, wParam, lParam);
        return true;
    }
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
        result = -1;
        return true;
    default:
        return false;
    }
}

// The name text for a choice: one name as given, several as "a" "b" (names only).
std::u16string ChoiceText(const std::vector<std::u16string>& chosen) {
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

INT_PTR CALLBACK PickerProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* d = reinterpret_cast<PickerData*>(GetWindowLongPtr(dlg, DWLP_USER));
    LRESULT answer = 0;
    if (d != nullptr && d->ofn != nullptr && AnswerPickerQuery(dlg, *d, msg, wParam, lParam, answer)) {
        SetWindowLongPtr(dlg, DWLP_MSGRESULT, answer);
        return TRUE;
    }
    if (d != nullptr && d->bi != nullptr && AnswerBrowserMessage(dlg, *d, msg, wParam, lParam)) {
        SetWindowLongPtr(dlg, DWLP_MSGRESULT, 0);
        return TRUE;
    }
    switch (msg) {
    case WM_INITDIALOG: {
        d = reinterpret_cast<PickerData*>(lParam);
        SetWindowLongPtr(dlg, DWLP_USER, lParam);
        const PickerRequest& r = *d->request;
        d->settingName = true;
        // The folder is offered as the desktop names it; what is typed back is read in either form.
        std::string nativeFolder;
        const std::u16string shownFolder = platform::ToNativePath(r.initialFolder, nativeFolder)
                                               ? platform::FromNativeText(nativeFolder)
                                               : r.initialFolder;
        SetDlgItemText(dlg, kPathEdit,
                       r.kind == PickerRequest::Kind::Folder ? shownFolder.c_str() : r.fileName.c_str());
        d->settingName = false;
        return TRUE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        if (d != nullptr && id == kPathEdit && HIWORD(wParam) == EN_CHANGE && !d->settingName) {
            NotifyHook(dlg, *d, CDN_SELCHANGE);
            if (d->bi != nullptr) {
                const std::u16string typed = ExistingFolder(*d, NameText(dlg));
                if (!typed.empty()) {
                    CallBrowser(dlg, *d, BFFM_SELCHANGED, &typed);
                }
            }
            return TRUE;
        }
        if (d == nullptr || d->ended || (id != IDOK && id != IDCANCEL)) {
            return FALSE;
        }
        if (id == IDOK) {
            HWND edit = GetDlgItem(dlg, kPathEdit);
            std::u16string text(static_cast<size_t>(GetWindowTextLength(edit)) + 1, u'\0');
            text.resize(static_cast<size_t>(GetWindowText(edit, text.data(), static_cast<int>(text.size()))));
            d->request->chosen = SplitTyped(text, (d->request->flags & OFN_ALLOWMULTISELECT) != 0 &&
                                                      d->request->kind != PickerRequest::Kind::Folder);
            if (d->request->chosen.empty()) {
                return TRUE; // nothing typed: the picker stays
            }
        }
        d->ended = true;
        d->accepted = id == IDOK;
        EndDialog(dlg, id);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

// The hook's empty child dialog, made the explorer way; null without a hook.
HWND MakeHookDialog(HWND picker, LPOPENFILENAMEW ofn) {
    if (ofn == nullptr || (ofn->Flags & OFN_ENABLEHOOK) == 0 || ofn->lpfnHook == nullptr) {
        return nullptr;
    }
    const DLGTEMPLATE child{.style = WS_CHILD | WS_VISIBLE | DS_CONTROL | DS_3DLOOK,
                            .exStyle = WS_EX_CONTROLPARENT,
                            .x = 0,
                            .y = 0,
                            .cx = 0,
                            .cy = 0};
    t_pendingHook = ofn->lpfnHook;
    // WM_INITDIALOG carries the caller's record, as the hook expects.
    HWND hook = CreateDialogIndirectParam(nullptr, &child, picker, &HookThunk, reinterpret_cast<LPARAM>(ofn));
    t_pendingHook = nullptr;
    return hook;
}

// One run of the picker's window; false on cancel (a failure to create it included).
bool RunPickerWindow(PickerRequest& r, HWND owner, LPOPENFILENAMEW ofn, LPBROWSEINFOW bi) {
    static const DLGITEMTEMPLATE kItems[] = {
        {u"STATIC", nullptr, kPathLabel, SS_LEFT | WS_VISIBLE, 0, 7, 9, 226, 8},
        {u"EDIT", u"", kPathEdit, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | WS_VISIBLE, 0, 7, 20, 226, 12},
        {u"BUTTON", nullptr, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP | WS_VISIBLE, 0, 129, 40, 50, 14},
        {u"BUTTON", nullptr, IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0, 183, 40, 50, 14},
    };
    const std::u16string title = r.title.empty() ? DefaultTitle(r.kind) : r.title;
    const DLGTEMPLATE tmpl{.style =
                               WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER,
                           .exStyle = WS_EX_DLGMODALFRAME,
                           .x = 0,
                           .y = 0,
                           .cx = 240,
                           .cy = 61,
                           .caption = title.c_str(),
                           .fontName = u"MS Shell Dlg",
                           .pointSize = 8,
                           .items = kItems,
                           .itemCount = std::size(kItems)};
    PickerData d;
    d.request = &r;
    d.ofn = ofn;
    d.bi = bi;
    r.chosen.clear();
    HWND focusBefore = GetFocus();
    HWND dlg = CreateDialogIndirectParam(nullptr, &tmpl, owner, &PickerProc, reinterpret_cast<LPARAM>(&d));
    if (dlg == nullptr) {
        return false;
    }
    const bool folder = r.kind == PickerRequest::Kind::Folder;
    SetDlgItemText(dlg, kPathLabel,
                   folder ? Text(u"Папка:", u"Folder:").c_str() : Text(u"Имя файла:", u"File name:").c_str());
    SetDlgItemText(dlg, IDOK,
                   folder ? u"OK"
                          : (r.kind == PickerRequest::Kind::Open ? Text(u"Открыть", u"Open")
                                                                 : Text(u"Сохранить", u"Save"))
                                .c_str());
    SetDlgItemText(dlg, IDCANCEL, Text(u"Отмена", u"Cancel").c_str());
    d.hookDlg = MakeHookDialog(dlg, ofn);
    NotifyHook(dlg, d, CDN_FOLDERCHANGE);
    NotifyHook(dlg, d, CDN_INITDONE);
    CallBrowser(dlg, d, BFFM_INITIALIZED, nullptr);
    if (d.bi != nullptr && !d.selectionSent) {
        const std::u16string start = r.initialFolder;
        CallBrowser(dlg, d, BFFM_SELCHANGED, &start);
    }
    if (!IsWindow(dlg)) {
        return false;
    }
    const std::u16string scriptCaption = r.initialFolder; // the callbacks may move the folder later
    platform::ModalLoop loop;
    loop.kind = folder ? platform::test::kModalFolderPicker : platform::test::kModalFilePicker;
    loop.keepRunning = [&] { return !d.ended && IsWindow(dlg); };
    loop.scriptText = title.c_str();
    loop.scriptCaption = scriptCaption.c_str();
    loop.scriptFlags = r.flags;
    loop.scriptDetails = &r;
    loop.onScripted = [&](INT_PTR answer) {
        if (!d.ended) {
            d.ended = true;
            d.accepted = answer == IDOK && !r.chosen.empty();
            if (d.accepted && d.hookDlg != nullptr && IsWindow(dlg)) {
                // The responder's choice is the selection the hook sees before it is taken.
                d.settingName = true;
                SetDlgItemText(dlg, kPathEdit, ChoiceText(r.chosen).c_str());
                d.settingName = false;
                NotifyHook(dlg, d, CDN_SELCHANGE);
            }
            if (d.accepted && d.bi != nullptr && IsWindow(dlg)) {
                const std::u16string chosen = ExistingFolder(d, r.chosen.front());
                if (!chosen.empty()) {
                    CallBrowser(dlg, d, BFFM_SELCHANGED, &chosen);
                }
                // The callback may have disabled OK for this folder: then it cannot be taken.
                d.accepted = IsWindow(dlg) && IsWindowEnabled(GetDlgItem(dlg, IDOK));
            }
        }
    };
    const bool accepted =
        platform::RunOwnedDialog(dlg, owner, focusBefore, GetDlgItem(dlg, kPathEdit), loop) ==
            platform::ModalLoopEnd::Ended &&
        d.accepted;
    return accepted;
}

bool IsAbsolute(const std::u16string& p) {
    return (p.size() >= 2 && p[1] == u':') || (!p.empty() && (p[0] == u'\\' || p[0] == u'/'));
}

std::u16string WithoutTrailingSeparator(std::u16string p) {
    while (p.size() > 3 && p.back() == u'\\') {
        p.pop_back();
    }
    return p;
}

size_t NameStart(const std::u16string& full) {
    const size_t slash = full.find_last_of(u'\\');
    return slash == std::u16string::npos ? 0 : slash + 1;
}

// "<path>\n<text>" in a warning box over the owner.
int Warn(HWND owner, const std::u16string& path, const std::u16string& text, const std::u16string& caption,
         UINT buttons) {
    const std::u16string message = path + u"\n" + text;
    return MessageBox(owner, message.c_str(), caption.c_str(), buttons | MB_ICONWARNING);
}

enum class Outcome { Accepted, Cancelled, Failed };

// Runs the picker until a choice passes the rules or it is cancelled; r.chosen then holds full paths.
Outcome Choose(PickerRequest& r, HWND owner, LPCWSTR defExt, LPOPENFILENAMEW ofn = nullptr,
               LPBROWSEINFOW bi = nullptr) {
    const std::u16string caption = r.title.empty() ? DefaultTitle(r.kind) : r.title;
    const bool folder = r.kind == PickerRequest::Kind::Folder;
    const bool mustExist = folder || (r.flags & OFN_FILEMUSTEXIST) != 0;
    const bool pathMustExist = mustExist || (r.flags & OFN_PATHMUSTEXIST) != 0;
    for (;;) {
        if (!RunPickerWindow(r, owner, ofn, bi)) {
            return Outcome::Cancelled;
        }
        if (r.chosen.size() > 1 && (folder || (r.flags & OFN_ALLOWMULTISELECT) == 0)) {
            return Outcome::Failed;
        }
        std::vector<std::u16string> full;
        bool again = false;
        for (const std::u16string& name : r.chosen) {
            std::u16string path = name;
            if (!IsAbsolute(name)) {
                path = r.initialFolder.ends_with(u'\\') ? r.initialFolder + name
                                                        : r.initialFolder + u"\\" + name;
            }
            std::u16string resolved;
            if (!platform::GetFullWindowsPath(path, resolved)) {
                Warn(owner, name, Text(u"Недопустимое имя файла.", u"The file name is not valid."), caption,
                     MB_OK);
                again = true;
                break;
            }
            platform::NativePath native;
            if (!folder && platform::ToNativePath(resolved, native) && native.isDirectory) {
                // A folder chosen in a file picker is opened.
                r.initialFolder = WithoutTrailingSeparator(resolved);
                r.fileName.clear();
                again = true;
                break;
            }
            resolved = WithoutTrailingSeparator(resolved);
            if (!folder && defExt != nullptr && *defExt != u'\0' &&
                resolved.find(u'.', NameStart(resolved)) == std::u16string::npos) {
                resolved += u".";
                resolved += defExt;
            }
            native = {};
            platform::ToNativePath(resolved, native);
            if (folder && !native.isDirectory) {
                Warn(owner, resolved, Text(u"Папка не найдена.", u"The folder does not exist."), caption,
                     MB_OK);
                again = true;
                break;
            }
            if (pathMustExist && !native.parentExists) {
                Warn(owner, resolved,
                     Text(u"Путь не существует.\nПроверьте правильность пути.",
                          u"The path does not exist.\nCheck the path and try again."),
                     caption, MB_OK);
                again = true;
                break;
            }
            if (!folder && mustExist && !native.exists) {
                Warn(owner, resolved,
                     Text(u"Файл не найден.\nПроверьте правильность имени файла.",
                          u"File not found.\nCheck the file name and try again."),
                     caption, MB_OK);
                again = true;
                break;
            }
            if (r.kind == PickerRequest::Kind::Save && (r.flags & OFN_OVERWRITEPROMPT) != 0 &&
                native.exists &&
                Warn(owner, resolved,
                     Text(u"Этот файл уже существует.\nЗаменить его?",
                          u"This file already exists.\nDo you want to replace it?"),
                     caption, MB_YESNO) != IDYES) {
                again = true;
                break;
            }
            full.push_back(resolved);
        }
        if (again) {
            continue;
        }
        for (const std::u16string& p : full) {
            if (p.compare(0, NameStart(p), full.front(), 0, NameStart(full.front())) != 0) {
                return Outcome::Failed; // several names come from one folder
            }
        }
        r.chosen = std::move(full);
        return Outcome::Accepted;
    }
}

void ReadFilters(LPCWSTR filter, PickerRequest& r) {
    if (filter == nullptr) {
        return;
    }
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
        t_lastError = CDERR_INITIALIZATION;
        return FALSE;
    }
    PickerRequest r;
    r.kind = kind;
    r.title = ofn->lpstrTitle != nullptr ? ofn->lpstrTitle : u"";
    r.flags = ofn->Flags;
    r.filterIndex = ofn->nFilterIndex;
    ReadFilters(ofn->lpstrFilter, r);
    std::u16string initial;
    if (ofn->lpstrInitialDir == nullptr || *ofn->lpstrInitialDir == u'\0' ||
        !platform::GetFullWindowsPath(ofn->lpstrInitialDir, initial)) {
        initial = platform::GetCurrentFolder();
    }
    r.initialFolder = WithoutTrailingSeparator(initial);
    const size_t initialLength = std::char_traits<char16_t>::length(ofn->lpstrFile);
    r.fileName.assign(ofn->lpstrFile, std::min<size_t>(initialLength, ofn->nMaxFile));

    HWND owner = ofn->hwndOwner != nullptr && IsWindow(ofn->hwndOwner) ? GetAncestor(ofn->hwndOwner, GA_ROOT)
                                                                       : nullptr;
    const DWORD lastError = GetLastError();
    const Outcome outcome = Choose(r, owner, ofn->lpstrDefExt, ofn);
    SetLastError(lastError);
    if (outcome != Outcome::Accepted) {
        t_lastError = outcome == Outcome::Failed ? CDERR_DIALOGFAILURE : 0;
        return FALSE;
    }

    const bool multiple = (ofn->Flags & OFN_ALLOWMULTISELECT) != 0;
    std::u16string out;
    WORD fileOffset = 0;
    WORD extension = 0;
    const std::u16string& first = r.chosen.front();
    const size_t nameStart = NameStart(first);
    std::u16string folder = first.substr(0, nameStart > 3 ? nameStart - 1 : nameStart);
    if (r.chosen.size() == 1) {
        out = first;
        fileOffset = static_cast<WORD>(nameStart);
        const size_t dot = first.find_last_of(u'.');
        extension =
            static_cast<WORD>(dot == std::u16string::npos || dot < nameStart ? first.size() : dot + 1);
    } else {
        out = folder;
        fileOffset = static_cast<WORD>(folder.size() + 1);
        for (const std::u16string& p : r.chosen) {
            out.push_back(u'\0');
            out += p.substr(NameStart(p));
        }
    }
    out.push_back(u'\0');
    if (multiple) {
        out.push_back(u'\0');
    }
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
    r.flags = lpbi->ulFlags;
    r.initialFolder = WithoutTrailingSeparator(platform::GetCurrentFolder());
    if (lpbi->pidlRoot != nullptr) {
        r.initialFolder = WithoutTrailingSeparator(reinterpret_cast<const char16_t*>(lpbi->pidlRoot));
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
    PIDLIST_ABSOLUTE block = MakeIdList(path);
    if (block == nullptr) {
        return nullptr;
    }
    lpbi->iImage = 0;
    if (lpbi->pszDisplayName != nullptr) {
        const size_t start = NameStart(path);
        std::u16string name = start < path.size() ? path.substr(start) : path;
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
        hr = HRESULT_FROM_WIN32(GetLastError());
    } else if (!native.exists) {
        hr = HRESULT_FROM_WIN32(native.parentExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
    }
    SetLastError(lastError);
    if (FAILED(hr)) {
        return hr;
    }
    *ppidl = MakeIdList(WithoutTrailingSeparator(platform::FromNativePath(native.path))); // names as on disk
    return *ppidl != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT SHGetMalloc(LPMALLOC* ppMalloc) {
    return CoGetMalloc(1, ppMalloc);
}
