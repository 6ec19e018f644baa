/*
 * Tests the open, save and folder choosers against a temporary folder, at three depths: scripts
 * that answer with names through PickerRequest, scripts that work the chooser's controls with
 * clicks and keys, and application hooks or callbacks that watch a run. Scripts are queued before
 * the blocking call, and those of one kind are used in the order queued, so a refused answer needs
 * a box reply and a further picker script behind it. Results come back in the fixture's buffer and
 * in the record's offsets. The hooks log through global pointers that a test sets before the call
 * and clears after it.
 */
#include "platform/win/dialogs/FileDialogs.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/base/fs/PathMap.h"
#include "platform/base/fs/ShellFolders.h"
#include "platform/win/WinApi.h"
#include "platform/win/controls/HeaderStyles.h"
#include "platform/win/controls/ListViewStyles.h"
#include "platform/win/controls/TreeStyles.h"
#include "platform/win/dialogs/FolderListing.h"
#include "platform/win/test/ModalScript.h"
#include "platform/win/test/TestDriver.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/platform/win/test/WinTestFixture.h"
#include "tests/support/ControlLayout.h"
#include "tests/support/TempFolder.h"

namespace {

using platform::PickerRequest;
using platform::test::kModalFilePicker;
using platform::test::kModalFolderPicker;
using platform::test::kModalMessageBox;
using platform::test::ModalContext;
using platform::test::ScriptModal;

// Gives a test an empty temporary folder, an owner window and a result buffer. Paths are held in
// two forms: temp.Native() for creating files, and folder for what the dialogs take and return.
class FileDialogsTest : public wintest::WinTest {
protected:
    void SetUp() override {
        WinTest::SetUp();
        ASSERT_TRUE(temp.Make());
        folder = platform::FromNativePath(temp.Native());
        // The current folder belongs to the whole process and a chooser may change it, so it is
        // put back in TearDown.
        savedCurrent = platform::GetCurrentFolder();
        owner = Top(WS_POPUP | WS_VISIBLE);
        buffer.fill(u'\0');
    }
    void TearDown() override {
        // Leaves the temporary folder before it is removed, since a test may have made it current.
        platform::SetCurrentFolder(savedCurrent);
        temp.Remove();
        WinTest::TearDown();
    }

    // The stream is a temporary, so the file is written and closed when the statement ends.
    void MakeFile(const std::string& name) { std::ofstream(temp.Native(name)) << "x"; }
    // Plain text joining without any check of the name, so nested paths and quoted lists can be
    // passed too.
    std::u16string Win(const std::u16string& name) const { return folder + u"\\" + name; }

    // The record points into the fixture: buffer is both the initial name and the result, so text
    // left there by an earlier call becomes the next call's starting name. nMaxFile counts
    // characters, not bytes.
    OPENFILENAMEW Ofn(DWORD flags, LPCWSTR defExt = nullptr) {
        OPENFILENAMEW ofn{};
        ofn.lStructSize = sizeof ofn;
        ofn.hwndOwner = owner;
        ofn.lpstrFile = buffer.data();
        ofn.nMaxFile = static_cast<DWORD>(buffer.size());
        ofn.lpstrInitialDir = folder.c_str();
        ofn.Flags = flags;
        ofn.lpstrDefExt = defExt;
        return ofn;
    }

    // A picker script answering the names (an empty list cancels).
    static void Answer(std::vector<std::u16string> names) {
        // The names are captured by copy, because the script runs after Answer has returned.
        ScriptModal(kModalFilePicker, [names](ModalContext& ctx) -> INT_PTR {
            auto* r = static_cast<PickerRequest*>(ctx.details);
            r->chosen = names;
            return names.empty() ? IDCANCEL : IDOK;
        });
    }
    // A message-box script answering the button; the box's text is kept.
    void Reply(int button) {
        ScriptModal(kModalMessageBox, [this, button](ModalContext& ctx) -> INT_PTR {
            boxes.emplace_back(ctx.text);
            // Kept in step with boxes, so boxFlags[i] belongs to boxes[i].
            boxFlags.push_back(ctx.flags);
            return button;
        });
    }

    testsupport::TempFolder temp;
    std::u16string folder;
    std::u16string savedCurrent;
    HWND owner = nullptr;
    std::array<char16_t, 512> buffer{};
    std::vector<std::u16string> boxes;
    std::vector<UINT> boxFlags;
};

// The first picker script answers with a missing file, which OFN_FILEMUSTEXIST refuses in a
// message box; the picker then runs again and takes a.txt.
TEST_F(FileDialogsTest, OpenTellsTheScriptAndRefusesAMissingFile) {
    MakeFile("a.txt");
    std::u16string title;
    std::u16string initial;
    PickerRequest seen;
    bool ownerEnabled = true;
    ScriptModal(kModalFilePicker, [&](ModalContext& ctx) -> INT_PTR {
        title = ctx.text;
        initial = ctx.caption;
        // Copied before chosen is set, so seen holds what the chooser was asked and not what it
        // was answered.
        seen = *static_cast<PickerRequest*>(ctx.details);
        ownerEnabled = IsWindowEnabled(owner) != FALSE;
        static_cast<PickerRequest*>(ctx.details)->chosen = {u"missing.txt"};
        return IDOK;
    });
    Reply(IDOK);
    Answer({u"a.txt"});

    OPENFILENAMEW ofn = Ofn(OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR);
    // Pairs of label and patterns, each ended by a NUL. The literal's own terminator adds the
    // second NUL that closes the list.
    const char16_t filter[] = u"Тексты (*.txt)\0*.txt;*.log\0Все файлы (*.*)\0*.*\0";
    ofn.lpstrFilter = filter;
    // The index counts from 1, so 2 is the *.* pair.
    ofn.nFilterIndex = 2;
    ofn.lpstrTitle = u"Загрузить список";
    std::u16string start = u"start.txt";
    std::copy(start.begin(), start.end(), buffer.begin());

    ASSERT_TRUE(GetOpenFileNameW(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(std::u16string(buffer.data()), Win(u"a.txt"));
    // Offsets are zero-based: the name starts after the folder and its backslash, and the
    // extension two characters later, after "a.".
    EXPECT_EQ(ofn.nFileOffset, folder.size() + 1);
    EXPECT_EQ(ofn.nFileExtension, folder.size() + 3);
    EXPECT_EQ(title, u"Загрузить список");
    EXPECT_EQ(initial, folder);
    EXPECT_EQ(seen.kind, PickerRequest::Kind::Open);
    EXPECT_EQ(seen.fileName, u"start.txt");
    EXPECT_EQ(seen.filterIndex, 2u);
    ASSERT_EQ(seen.filters.size(), 2u);
    EXPECT_EQ(seen.filters[0].first, u"Тексты (*.txt)");
    EXPECT_EQ(seen.filters[0].second, u"*.txt;*.log");
    EXPECT_EQ(seen.filters[1].second, u"*.*");
    EXPECT_FALSE(ownerEnabled);
    EXPECT_TRUE(IsWindowEnabled(owner));
    ASSERT_EQ(boxes.size(), 1u);
    // The box names the full path that was looked up, not the bare name that was typed.
    EXPECT_NE(boxes[0].find(Win(u"missing.txt")), std::u16string::npos);
    EXPECT_EQ(platform::test::PendingModalScripts(), 0);
}

TEST_F(FileDialogsTest, MissingFolderIsRefusedWhenThePathMustExist) {
    // "nowhere" does not exist, so this answer is refused. The second answer passes although
    // new.txt is missing too, because OFN_PATHMUSTEXIST asks for the folder alone.
    Answer({u"nowhere\\new.txt"});
    Reply(IDOK);
    Answer({u"new.txt"});
    OPENFILENAMEW ofn = Ofn(OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR);
    ASSERT_TRUE(GetSaveFileNameW(&ofn));
    EXPECT_EQ(std::u16string(buffer.data()), Win(u"new.txt"));
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(FileDialogsTest, SaveAsksBeforeOverwritingAndAddsTheDefaultExtension) {
    MakeFile("report.csv");
    // "report" becomes "report.csv" before the check for an existing file; without that order no
    // box would appear. No brings the picker back for the second answer, and Yes ends the run.
    Answer({u"report"});
    Reply(IDNO);
    Answer({u"report"});
    Reply(IDYES);
    OPENFILENAMEW ofn = Ofn(OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR, u"csv");
    ASSERT_TRUE(GetSaveFileNameW(&ofn));
    EXPECT_EQ(std::u16string(buffer.data()), Win(u"report.csv"));
    ASSERT_EQ(boxes.size(), 2u);
    // The mask strips the icon and default-button bits, leaving the button set.
    EXPECT_EQ(boxFlags[0] & MB_TYPEMASK, static_cast<UINT>(MB_YESNO));
    EXPECT_EQ(platform::test::PendingModalScripts(), 0);
}

TEST_F(FileDialogsTest, DefaultExtensionAndOffsets) {
    // For "data" with "txt" the result is "data.txt", whose extension starts at 5, after the dot
    // at 4. "архив.2024" already has an extension, so "zip" is not added and the offset is 6.
    struct Case {
        const char16_t* typed;
        const char16_t* defExt;
        const char16_t* want; // the name in the folder
        size_t extension;     // nFileExtension, counted from the name
    } cases[] = {
        {u"data", u"txt", u"data.txt", 5},
        {u"data.csv", u"txt", u"data.csv", 5},
        {u"data", nullptr, u"data", 4}, // no extension: the terminator
        {u"архив.2024", u"zip", u"архив.2024", 6},
        {u"new file", u"", u"new file", 8},
    };
    for (const Case& c : cases) {
        Answer({c.typed});
        OPENFILENAMEW ofn = Ofn(OFN_NOCHANGEDIR, c.defExt);
        ASSERT_TRUE(GetSaveFileNameW(&ofn)) << platform::ToNativeText(c.typed);
        EXPECT_EQ(std::u16string(buffer.data()), Win(c.want));
        EXPECT_EQ(ofn.nFileOffset, folder.size() + 1);
        EXPECT_EQ(ofn.nFileExtension, folder.size() + 1 + c.extension) << platform::ToNativeText(c.typed);
    }
}

TEST_F(FileDialogsTest, MultipleSelectionLayout) {
    MakeFile("a.txt");
    MakeFile("b.txt");
    // One bare name and one full path in the same folder; both must come back as bare names after
    // the folder.
    Answer({u"a.txt", Win(u"b.txt")});
    OPENFILENAMEW ofn = Ofn(OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_EXPLORER | OFN_NOCHANGEDIR);
    ASSERT_TRUE(GetOpenFileNameW(&ofn));
    // The length is passed because the text holds NULs: one after the folder, 5 for a.txt, one
    // NUL, 5 for b.txt and two closing NULs make 14.
    const std::u16string want = folder + std::u16string(u"\0a.txt\0b.txt\0\0", 14);
    EXPECT_EQ(std::u16string(buffer.data(), want.size()), want);
    EXPECT_EQ(ofn.nFileOffset, folder.size() + 1);
    // One extension offset cannot describe several names, so it is 0.
    EXPECT_EQ(ofn.nFileExtension, 0u);

    // One name with multiple selection allowed: the full path, ended by two NULs.
    buffer.fill(u'x');
    // The NUL in front means no initial name, while the x characters behind it prove that both
    // closing NULs are written by the call and not left over.
    buffer[0] = u'\0';
    Answer({u"b.txt"});
    ofn = Ofn(OFN_ALLOWMULTISELECT | OFN_EXPLORER | OFN_NOCHANGEDIR);
    ASSERT_TRUE(GetOpenFileNameW(&ofn));
    const std::u16string one = Win(u"b.txt") + std::u16string(2, u'\0');
    EXPECT_EQ(std::u16string(buffer.data(), one.size()), one);
    EXPECT_EQ(ofn.nFileOffset, folder.size() + 1);
}

TEST_F(FileDialogsTest, SeveralNamesNeedMultipleSelection) {
    MakeFile("a.txt");
    MakeFile("b.txt");
    Answer({u"a.txt", u"b.txt"});
    OPENFILENAMEW ofn = Ofn(OFN_NOCHANGEDIR);
    EXPECT_FALSE(GetOpenFileNameW(&ofn));
    // A nonzero code, so the caller can tell this from a cancel.
    EXPECT_EQ(CommDlgExtendedError(), CDERR_DIALOGFAILURE);
}

TEST_F(FileDialogsTest, TooSmallBufferReceivesTheSizeNeeded) {
    MakeFile("a.txt");
    MakeFile("b.txt");
    // A single name needs the folder, a backslash, 5 characters and a NUL, so folder + 7. Two
    // names need a NUL, 5, a NUL, 5 and two NULs, so folder + 14.
    struct Case {
        DWORD flags;
        std::vector<std::u16string> names;
        size_t needed;
    } cases[] = {
        {OFN_NOCHANGEDIR, {u"a.txt"}, folder.size() + 7},
        {OFN_NOCHANGEDIR | OFN_ALLOWMULTISELECT, {u"a.txt", u"b.txt"}, folder.size() + 14},
    };
    for (const Case& c : cases) {
        Answer(c.names);
        OPENFILENAMEW ofn = Ofn(c.flags);
        // One character short, the closest size that still has to fail.
        ofn.nMaxFile = static_cast<DWORD>(c.needed - 1);
        EXPECT_FALSE(GetOpenFileNameW(&ofn));
        EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
        WORD needed = 0;
        // The needed size is returned as a WORD in the first two bytes of the file buffer, so it
        // is copied out of the character array.
        std::memcpy(&needed, buffer.data(), sizeof needed);
        EXPECT_EQ(needed, c.needed);

        Answer(c.names); // exactly the size needed is enough
        ofn.nMaxFile = static_cast<DWORD>(c.needed);
        EXPECT_TRUE(GetOpenFileNameW(&ofn));
    }
}

TEST_F(FileDialogsTest, CancelAndBadCallsGiveFalse) {
    const std::u16string start = u"keep.txt";
    std::copy(start.begin(), start.end(), buffer.begin());
    // An empty list makes the script return IDCANCEL. The starting name must survive and the error
    // must be 0.
    Answer({});
    OPENFILENAMEW ofn = Ofn(0);
    EXPECT_FALSE(GetOpenFileNameW(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(std::u16string(buffer.data()), start);
    EXPECT_TRUE(IsWindowEnabled(owner));

    ofn.lStructSize = sizeof ofn - 4;
    EXPECT_FALSE(GetOpenFileNameW(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
    // The record is rebuilt, so that the null buffer is the one thing wrong with it.
    ofn = Ofn(0);
    ofn.lpstrFile = nullptr;
    EXPECT_FALSE(GetSaveFileNameW(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_INITIALIZATION);
    EXPECT_EQ(platform::test::PendingModalScripts(), 0);
}

TEST_F(FileDialogsTest, TheDialogItselfTakesATypedPath) {
    MakeFile("one.txt");
    MakeFile("two.txt");
    // Unlike Answer, the script types into the window, so the chooser itself has to parse the
    // text. The quoted pair must split into two names, and the expected tail has 1 + 7 + 1 + 7 + 2
    // = 18 characters.
    struct Case {
        const char16_t* typed;
        int button;
        DWORD flags;
        bool ok;
        std::u16string want;
    } cases[] = {
        {u"one.txt", IDOK, 0, true, Win(u"one.txt")},
        {u"one.txt", IDCANCEL, 0, false, u""},
        {u"\"one.txt\" \"two.txt\"", IDOK, OFN_ALLOWMULTISELECT, true,
         folder + std::u16string(u"\0one.txt\0two.txt\0\0", 18)},
    };
    for (const Case& c : cases) {
        buffer.fill(u'\0');
        bool shown = true;
        ScriptModal(kModalFilePicker, [&](ModalContext& ctx) -> INT_PTR {
            // A person sees the picker's name edit and buttons, and the edit has the focus.
            for (const int id : {1152, IDOK, IDCANCEL})
                shown = shown && IsWindowVisible(GetDlgItem(ctx.hwnd, id));
            // Read before anything is typed, so it shows where the chooser itself put the focus.
            shown = shown && GetFocus() == GetDlgItem(ctx.hwnd, 1152);
            SetDlgItemText(ctx.hwnd, 1152, c.typed);
            SendMessage(GetDlgItem(ctx.hwnd, c.button), BM_CLICK, 0, 0);
            return 0;
        });
        OPENFILENAMEW ofn = Ofn(c.flags | OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR);
        EXPECT_EQ(GetOpenFileNameW(&ofn) != FALSE, c.ok);
        EXPECT_EQ(std::u16string(buffer.data(), c.want.size()), c.want);
        EXPECT_TRUE(shown);
    }
}

TEST_F(FileDialogsTest, ChosenFolderBecomesCurrentUnlessAskedNotTo) {
    std::filesystem::create_directories(temp.Native("sub"));
    const std::u16string sub = Win(u"sub");
    // The first pass must leave the current folder alone, the second must move it to the folder of
    // the chosen file, though out.txt itself does not exist.
    for (const DWORD flags : {OFN_NOCHANGEDIR, DWORD{0}}) {
        // Put back for each pass, so one pass cannot pass on the folder left by the other.
        platform::SetCurrentFolder(folder);
        Answer({sub + u"\\out.txt"});
        OPENFILENAMEW ofn = Ofn(flags);
        ASSERT_TRUE(GetSaveFileNameW(&ofn));
        EXPECT_EQ(platform::GetCurrentFolder(), flags != 0 ? folder : sub);
    }
}

TEST_F(FileDialogsTest, ChoosingAFolderOpensIt) {
    std::filesystem::create_directories(temp.Native("sub"));
    std::ofstream(temp.Native("sub/in.txt")) << "x";
    std::u16string second;
    // The name of a folder is not a result: the chooser runs again inside it, which uses up the
    // second script. That script's "in.txt" is then resolved against sub.
    Answer({u"sub"});
    ScriptModal(kModalFilePicker, [&](ModalContext& ctx) -> INT_PTR {
        second = ctx.caption;
        static_cast<PickerRequest*>(ctx.details)->chosen = {u"in.txt"};
        return IDOK;
    });
    OPENFILENAMEW ofn = Ofn(OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR);
    ASSERT_TRUE(GetOpenFileNameW(&ofn));
    EXPECT_EQ(second, Win(u"sub"));
    EXPECT_EQ(std::u16string(buffer.data()), Win(u"sub\\in.txt"));
}

TEST_F(FileDialogsTest, UnscriptedPickerFailsTheTest) {
    // Static, because the failure hook is a plain function pointer and its lambda can capture
    // nothing; cleared for the case that the test runs more than once in a process.
    static std::vector<std::string> failures;
    failures.clear();
    platform::test::SetFailureHook([](const char* m) { failures.emplace_back(m); });
    OPENFILENAMEW ofn = Ofn(0);
    const BOOL ok = GetOpenFileNameW(&ofn);
    // The fixture's reporter goes back in before the checks, so later failures count again.
    platform::test::SetFailureHook(&Fail);
    EXPECT_FALSE(ok);
    // The missing script is reported once, and the call returns FALSE instead of waiting for a
    // user.
    EXPECT_EQ(failures.size(), 1u);
    EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST_F(FileDialogsTest, FolderBrowserReturnsAnExistingFolder) {
    std::filesystem::create_directories(temp.Native("Выгрузка"));
    // With no root and no callback, the browser starts at the current folder, which is what
    // initial is compared with.
    platform::SetCurrentFolder(folder);
    std::u16string initial, shown;
    UINT flags = 0;
    ScriptModal(kModalFolderPicker, [&](ModalContext& ctx) -> INT_PTR {
        initial = ctx.caption;
        flags = ctx.flags;
        char16_t text[MAX_PATH] = u"";
        GetDlgItemText(ctx.hwnd, 1152, text, MAX_PATH);
        shown = text;
        // A folder that does not exist is refused in a box, and the browser runs again for the
        // next script.
        static_cast<PickerRequest*>(ctx.details)->chosen = {u"missing"};
        return IDOK;
    });
    Reply(IDOK);
    ScriptModal(kModalFolderPicker, [&](ModalContext& ctx) -> INT_PTR {
        // The closing backslash must be gone from both the path and the display name.
        static_cast<PickerRequest*>(ctx.details)->chosen = {u"Выгрузка\\"};
        return IDOK;
    });
    char16_t display[MAX_PATH] = u"";
    BROWSEINFOW bi{
        owner,   nullptr, display, u"Папка для выгрузки", BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE,
        nullptr, 0,       0};
    PIDLIST_ABSOLUTE pidl = SHBrowseForFolderW(&bi);
    ASSERT_NE(pidl, nullptr);
    char16_t path[MAX_PATH] = u"";
    EXPECT_TRUE(SHGetPathFromIDListW(pidl, path));
    // The returned ID list belongs to the caller and comes from the COM task allocator.
    CoTaskMemFree(pidl);
    EXPECT_EQ(std::u16string(path), Win(u"Выгрузка"));
    EXPECT_EQ(std::u16string(display), u"Выгрузка");
    EXPECT_EQ(initial, folder);
    // The user reads the starting folder as the desktop names it.
    EXPECT_EQ(platform::ToNativeText(shown), temp.Native());
    EXPECT_EQ(flags, BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE);
    EXPECT_EQ(boxes.size(), 1u);

    ScriptModal(kModalFolderPicker, [](ModalContext&) -> INT_PTR { return IDCANCEL; });
    EXPECT_EQ(SHBrowseForFolderW(&bi), nullptr);
    // path still holds the earlier result here, so the empty string checked next proves that a
    // null list clears it.
    EXPECT_FALSE(SHGetPathFromIDListW(nullptr, path));
    EXPECT_EQ(path[0], u'\0');
    EXPECT_EQ(platform::test::PendingModalScripts(), 0);
}

TEST_F(FileDialogsTest, NamesStartAtADrivesRoot) {
    // This folder already ends in a backslash, so joining "tmp" must not add a second one.
    platform::SetCurrentFolder(u"Z:\\");
    ScriptModal(kModalFolderPicker, [](ModalContext& ctx) -> INT_PTR {
        static_cast<PickerRequest*>(ctx.details)->chosen = {u"tmp"};
        return IDOK;
    });
    BROWSEINFOW bi{owner, nullptr, nullptr, nullptr, BIF_RETURNONLYFSDIRS, nullptr, 0, 0};
    PIDLIST_ABSOLUTE pidl = SHBrowseForFolderW(&bi);
    ASSERT_NE(pidl, nullptr);
    char16_t path[MAX_PATH] = u"";
    EXPECT_TRUE(SHGetPathFromIDListW(pidl, path));
    CoTaskMemFree(pidl);
    EXPECT_EQ(std::u16string(path), u"Z:\\tmp");
}

} // namespace

namespace {

// What a hook saw: the messages in order, and the picker's answers during the notifications.
struct HookLog {
    std::vector<std::string> events;
    LPARAM initParam = 0;
    HWND picker = nullptr;
    bool parentIsPicker = false;
    // The reply to CDM_GETSPEC when the buffer is too small: the length needed, with the
    // terminator.
    LRESULT specNeeded = 0;
    std::u16string spec;
    std::u16string folderPath;
    std::u16string filePath;
    std::u16string okText;
};
// The hook is a plain function, so its log is reached through this pointer. Null makes the hook do
// nothing; it has to be cleared before the HookLog it points at goes out of scope.
HookLog* g_log = nullptr;

// Sends a text query with the capacity in characters as wParam. The word "untouched" comes back if
// the picker writes nothing, which differs from an empty answer.
std::u16string Ask(HWND picker, UINT msg) {
    char16_t buf[512] = u"untouched";
    SendMessage(picker, msg, std::size(buf), reinterpret_cast<LPARAM>(buf));
    return buf;
}

// Records the notifications and queries the picker while each is being sent, since the window is
// gone when the dialog call returns. Queries go to hdr.hwndFrom, the picker; hdlg is the hook's
// own dialog, a child of it.
UINT_PTR CALLBACK RecordingHook(HWND hdlg, UINT msg, WPARAM, LPARAM lParam) {
    if (g_log == nullptr) {
        return 0;
    }
    if (msg == WM_INITDIALOG) {
        g_log->events.emplace_back("init");
        // lParam of WM_INITDIALOG is the caller's OPENFILENAMEW, through which a hook finds
        // lCustData.
        g_log->initParam = lParam;
        return TRUE;
    }
    if (msg != WM_NOTIFY) {
        return 0;
    }
    const auto* n = reinterpret_cast<const OFNOTIFYW*>(lParam);
    g_log->picker = n->hdr.hwndFrom;
    g_log->parentIsPicker = GetParent(hdlg) == n->hdr.hwndFrom;
    switch (n->hdr.code) {
    case CDN_FOLDERCHANGE:
        g_log->events.emplace_back("folder");
        g_log->folderPath = Ask(n->hdr.hwndFrom, CDM_GETFOLDERPATH);
        break;
    case CDN_INITDONE: {
        g_log->events.emplace_back("initdone");
        // Changes the button's text and reads it back at once, so the log shows that the message
        // took effect.
        SendMessage(n->hdr.hwndFrom, CDM_SETCONTROLTEXT, IDOK, reinterpret_cast<LPARAM>(u"OK"));
        char16_t ok[16] = u"";
        GetDlgItemText(n->hdr.hwndFrom, IDOK, ok, 16);
        g_log->okText = ok;
        break;
    }
    case CDN_FILEOK:
        g_log->events.emplace_back("fileok");
        break;
    case CDN_SELCHANGE: {
        g_log->events.emplace_back("sel");
        // Room for one character cannot hold any of the tested names, so the call must report the
        // size and leave the x in place.
        char16_t one[1] = {u'x'};
        g_log->specNeeded = SendMessage(n->hdr.hwndFrom, CDM_GETSPEC, 1, reinterpret_cast<LPARAM>(one));
        EXPECT_EQ(one[0], u'x'); // too small: untouched
        g_log->spec = Ask(n->hdr.hwndFrom, CDM_GETSPEC);
        g_log->filePath = Ask(n->hdr.hwndFrom, CDM_GETFILEPATH);
        break;
    }
    default:
        g_log->events.emplace_back("other");
        break;
    }
    // For CDN_FILEOK, returning 0 lets the choice stand.
    return 0;
}

} // namespace

TEST_F(FileDialogsTest, HookSeesTheRunAndQueriesThePicker) {
    MakeFile("a.txt");
    MakeFile("b.txt");
    // The full path of b.txt is shortened to its name in the spec. With two names, the file path
    // is the folder followed by the whole quoted list.
    struct Case {
        std::vector<std::u16string> chosen;
        DWORD flags;
        std::u16string spec;
        std::u16string filePath;
    } cases[] = {
        {{u"a.txt"}, 0, u"a.txt", Win(u"a.txt")},
        {{u"a.txt", Win(u"b.txt")},
         OFN_ALLOWMULTISELECT,
         u"\"a.txt\" \"b.txt\"",
         Win(u"\"a.txt\" \"b.txt\"")},
    };
    for (const Case& c : cases) {
        HookLog log;
        g_log = &log;
        Answer(c.chosen);
        OPENFILENAMEW ofn =
            Ofn(c.flags | OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR | OFN_EXPLORER | OFN_ENABLEHOOK);
        ofn.lpfnHook = &RecordingHook;
        ofn.lCustData = 77;
        EXPECT_TRUE(GetOpenFileNameW(&ofn));
        // Cleared before the checks, because a failing ASSERT leaves the test while log is
        // destroyed.
        g_log = nullptr;
        EXPECT_EQ(log.events, (std::vector<std::string>{"init", "folder", "initdone", "sel", "fileok"}));
        // Fatal on a mismatch, since the next line dereferences this pointer.
        ASSERT_EQ(log.initParam, reinterpret_cast<LPARAM>(&ofn));
        EXPECT_EQ(reinterpret_cast<LPOPENFILENAMEW>(log.initParam)->lCustData, 77);
        EXPECT_TRUE(log.parentIsPicker);
        EXPECT_EQ(log.folderPath, folder);
        EXPECT_EQ(log.okText, u"OK");
        EXPECT_EQ(log.spec, c.spec);
        // "a.txt" needs 5 + 1 = 6; the quoted pair is 7 + 1 + 7 = 15 characters and needs 16.
        EXPECT_EQ(log.specNeeded, static_cast<LRESULT>(c.spec.size() + 1));
        EXPECT_EQ(log.filePath, c.filePath);
        EXPECT_FALSE(IsWindow(log.picker));
    }
}

TEST_F(FileDialogsTest, HookSeesTypedNamesAndEveryRun) {
    std::filesystem::create_directories(temp.Native("sub"));
    std::ofstream(temp.Native("sub/in.txt")) << "x";
    HookLog log;
    g_log = &log;
    Answer({u"sub"}); // opens the folder: a second run
    ScriptModal(kModalFilePicker, [&](ModalContext& ctx) -> INT_PTR {
        SetDlgItemText(ctx.hwnd, edt1, u"in.txt");
        SendMessage(GetDlgItem(ctx.hwnd, IDOK), BM_CLICK, 0, 0);
        return 0;
    });
    OPENFILENAMEW ofn = Ofn(OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR | OFN_EXPLORER | OFN_ENABLEHOOK);
    ofn.lpfnHook = &RecordingHook;
    ASSERT_TRUE(GetOpenFileNameW(&ofn));
    g_log = nullptr;
    // The first run ends in "sel" without "fileok", because a folder was chosen and not a file;
    // the second run starts again with "init".
    EXPECT_EQ(log.events, (std::vector<std::string>{"init", "folder", "initdone", "sel", "init", "folder",
                                                    "initdone", "sel", "fileok"}));
    // Each run overwrites the fields, so the log holds the answers of the last one.
    EXPECT_EQ(log.folderPath, Win(u"sub"));
    EXPECT_EQ(log.spec, u"in.txt");
    EXPECT_EQ(log.filePath, Win(u"sub\\in.txt"));
    EXPECT_EQ(std::u16string(buffer.data()), Win(u"sub\\in.txt"));

    // Without OFN_ENABLEHOOK the hook is not called.
    HookLog none;
    g_log = &none;
    Answer({u"sub\\in.txt"});
    ofn = Ofn(OFN_NOCHANGEDIR);
    // lpfnHook is set but the flag is not, so the log must stay empty.
    ofn.lpfnHook = &RecordingHook;
    EXPECT_TRUE(GetOpenFileNameW(&ofn));
    g_log = nullptr;
    EXPECT_TRUE(none.events.empty());
}

namespace {

// A browser callback that logs what it is told and acts as the record's settings ask.
struct BrowseScript {
    std::vector<std::u16string> events; // "init", or the selected folder
    std::u16string preselect;           // by path on BFFM_INITIALIZED
    // The other way to name the starting folder; the list stays the test's own and is freed there.
    PIDLIST_ABSOLUTE preselectList = nullptr;
    std::u16string refused; // OK is disabled while this folder is selected
    HWND browser = nullptr;
};

// lpData is the lParam of the BROWSEINFOW, so each call finds its BrowseScript without a global.
int CALLBACK BrowseCallback(HWND hwnd, UINT msg, LPARAM lParam, LPARAM lpData) {
    auto* s = reinterpret_cast<BrowseScript*>(lpData);
    s->browser = hwnd;
    if (msg == BFFM_INITIALIZED) {
        s->events.emplace_back(u"init");
        SendMessage(hwnd, BFFM_SETOKTEXT, 0, reinterpret_cast<LPARAM>(u"Выбрать"));
        if (!s->preselect.empty()) {
            // wParam tells how lParam is read: TRUE for a path string, FALSE for an ID list as in
            // the next call.
            SendMessage(hwnd, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(s->preselect.c_str()));
        }
        if (s->preselectList != nullptr) {
            SendMessage(hwnd, BFFM_SETSELECTIONW, FALSE, reinterpret_cast<LPARAM>(s->preselectList));
        }
    } else if (msg == BFFM_SELCHANGED) {
        char16_t path[MAX_PATH] = u"";
        // BFFM_SELCHANGED brings the selected folder as an ID list, which is turned into a path
        // for the log.
        SHGetPathFromIDListW(reinterpret_cast<PCIDLIST_ABSOLUTE>(lParam), path);
        s->events.emplace_back(path);
        // Sent for every change of selection, so OK is enabled again when the refused folder is
        // left.
        SendMessage(hwnd, BFFM_ENABLEOK, 0, s->refused != path);
    }
    return 0;
}

} // namespace

TEST_F(FileDialogsTest, BrowserCallbackPreselectsAndFollowsTheSelection) {
    std::filesystem::create_directories(temp.Native("sub/inner"));
    std::filesystem::create_directories(temp.Native("locked"));
    platform::SetCurrentFolder(folder);
    PIDLIST_ABSOLUTE subList = nullptr;
    ASSERT_EQ(SHParseDisplayName(Win(u"sub").c_str(), nullptr, &subList, 0, nullptr), S_OK);
    // events[1] is where the browser starts. A preselected folder that is missing leaves it at the
    // current folder. In the last case the script returns IDOK while the callback has OK disabled,
    // and the call must give null.
    struct Case {
        const char* name;
        std::u16string preselect;
        PIDLIST_ABSOLUTE preselectList;
        std::u16string chosen;
        bool accepted;
        std::vector<std::u16string> events;
    } cases[] = {
        {"by path", Win(u"sub"), nullptr, u"inner", true, {u"init", Win(u"sub"), Win(u"sub\\inner")}},
        {"by ID list", u"", subList, u"inner", true, {u"init", Win(u"sub"), Win(u"sub\\inner")}},
        {"missing folder", Win(u"nothing"), nullptr, Win(u"sub"), true, {u"init", folder, Win(u"sub")}},
        {"OK refused", u"", nullptr, u"locked", false, {u"init", folder, Win(u"locked")}},
    };
    for (const Case& c : cases) {
        BrowseScript script;
        script.preselect = c.preselect;
        script.preselectList = c.preselectList;
        script.refused = Win(u"locked");
        std::u16string caption;
        std::u16string okText;
        ScriptModal(kModalFolderPicker, [&](ModalContext& ctx) -> INT_PTR {
            caption = ctx.caption;
            char16_t text[32] = u"";
            GetDlgItemText(ctx.hwnd, IDOK, text, 32);
            okText = text;
            static_cast<PickerRequest*>(ctx.details)->chosen = {c.chosen};
            return IDOK;
        });
        BROWSEINFOW bi{};
        bi.hwndOwner = owner;
        bi.ulFlags = BIF_RETURNONLYFSDIRS;
        bi.lpfn = &BrowseCallback;
        bi.lParam = reinterpret_cast<LPARAM>(&script);
        // Preset to a value other than 0, so that the 0 checked after an accepted choice must have
        // been written by the call.
        bi.iImage = 5;
        PIDLIST_ABSOLUTE pidl = SHBrowseForFolderW(&bi);
        EXPECT_EQ(pidl != nullptr, c.accepted) << c.name;
        EXPECT_EQ(script.events, c.events) << c.name;
        EXPECT_EQ(okText, u"Выбрать") << c.name;
        EXPECT_EQ(caption, c.events[1]) << c.name; // the responder sees the preselected folder
        EXPECT_FALSE(IsWindow(script.browser));
        if (pidl != nullptr) {
            char16_t path[MAX_PATH] = u"";
            EXPECT_TRUE(SHGetPathFromIDListW(pidl, path));
            EXPECT_EQ(std::u16string(path), c.events.back()) << c.name;
            EXPECT_EQ(bi.iImage, 0);
            LPMALLOC malloc = nullptr;
            ASSERT_EQ(SHGetMalloc(&malloc), S_OK);
            // The shell's allocator is the COM task allocator, so this is the other valid way to
            // free the list. Release then gives back the reference obtained from SHGetMalloc.
            malloc->Free(pidl);
            malloc->Release();
        }
    }
    // Freed after the loop, because the "by ID list" case still uses it.
    CoTaskMemFree(subList);
    EXPECT_EQ(platform::test::PendingModalScripts(), 0);
}

TEST_F(FileDialogsTest, BrowserStartsAtItsRootAndParsesNames) {
    std::filesystem::create_directories(temp.Native("root"));
    PIDLIST_ABSOLUTE root = nullptr;
    // The name is given in capitals and with a closing backslash; parsing must still find the
    // folder "root".
    ASSERT_EQ(SHParseDisplayName((Win(u"ROOT") + u"\\").c_str(), nullptr, &root, 0, nullptr), S_OK);
    std::u16string caption;
    ScriptModal(kModalFolderPicker, [&](ModalContext& ctx) -> INT_PTR {
        caption = ctx.caption;
        return IDCANCEL;
    });
    BROWSEINFOW bi{};
    bi.hwndOwner = owner;
    bi.pidlRoot = root;
    EXPECT_EQ(SHBrowseForFolderW(&bi), nullptr);
    EXPECT_EQ(caption, Win(u"root")); // the name as it is on disk
    CoTaskMemFree(root);

    // A non-null start value shows that a failed parse resets the output to null. The value is not
    // dereferenced.
    PIDLIST_ABSOLUTE none = reinterpret_cast<PIDLIST_ABSOLUTE>(1);
    EXPECT_EQ(SHParseDisplayName(Win(u"missing").c_str(), nullptr, &none, 0, nullptr),
              HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(SHParseDisplayName(nullptr, nullptr, &none, 0, nullptr), E_INVALIDARG);
}

// The chooser's window driven as a person drives it: clicks, keys and typing through the queue.
namespace {

using platform::test::Click;
using platform::test::PressKey;
using platform::test::RunUntilIdle;

// Wraps a chooser window without owning it. The reading methods ask the controls by message;
// ClickItem, OpenItem, Press and Type send real input and then run the queue until idle, so the
// next read sees the result. After a Press that closes the chooser, the handle is no longer valid.
struct Chooser {
    HWND dlg;

    HWND Item(int id) const { return GetDlgItem(dlg, id); }
    std::u16string Text(int id) const {
        char16_t text[1024] = u"";
        GetDlgItemText(dlg, id, text, 1024);
        return text;
    }
    int Count() const { return static_cast<int>(SendMessage(Item(lst2), LVM_GETITEMCOUNT, 0, 0)); }
    // Returns the text of a row's column, up to 511 characters. The row goes in wParam, the column
    // in iSubItem.
    std::u16string Cell(int item, int column) const {
        char16_t text[512] = u"";
        LVITEMW it{};
        it.iSubItem = column;
        it.pszText = text;
        it.cchTextMax = 512;
        SendMessage(Item(lst2), LVM_GETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&it));
        return text;
    }
    std::vector<std::u16string> Names() const {
        std::vector<std::u16string> names;
        for (int i = 0; i < Count(); ++i) {
            names.push_back(Cell(i, 0));
        }
        return names;
    }
    // Finds the row by its first column and returns a screen point inside its label. An unknown
    // name adds a test failure and gives (-1, -1), so the steps go on.
    POINT ItemPoint(const std::u16string& name) const {
        for (int i = 0; i < Count(); ++i) {
            if (Cell(i, 0) == name) {
                RECT r{};
                // LVM_GETITEMRECT reads the wanted part of the item from left before it overwrites
                // the rectangle.
                r.left = LVIR_LABEL;
                SendMessage(Item(lst2), LVM_GETITEMRECT, static_cast<WPARAM>(i),
                            reinterpret_cast<LPARAM>(&r));
                POINT p{r.left + 4, (r.top + r.bottom) / 2};
                ClientToScreen(Item(lst2), &p);
                return p;
            }
        }
        ADD_FAILURE() << "no item " << platform::ToNativeText(name);
        return POINT{-1, -1};
    }
    void ClickItem(const std::u16string& name) const {
        Click(ItemPoint(name));
        RunUntilIdle();
    }
    void OpenItem(const std::u16string& name) const {
        // Taken once for both clicks. With no idle run between them they form a double click, and
        // the list cannot change before the second one.
        const POINT p = ItemPoint(name);
        Click(p);
        Click(p);
        RunUntilIdle();
    }
    void Press(int id) const {
        Click(platform::test::ClientCenter(Item(id)));
        RunUntilIdle();
    }
    void Type(const char16_t* text) const {
        SetFocus(Item(edt1));
        // Selects the old text, so that the typed characters replace it.
        SendMessage(Item(edt1), EM_SETSEL, 0, -1);
        platform::test::TypeText(text);
        RunUntilIdle();
    }
    // The sort arrows of the list's column titles, HDF_SORTUP or HDF_SORTDOWN or 0 each.
    std::vector<int> Arrows() const {
        std::vector<int> arrows;
        for (int column = 0; column < 3; ++column) {
            LVCOLUMNW col{};
            col.mask = LVCF_FMT;
            SendMessage(Item(lst2), LVM_GETCOLUMNW, static_cast<WPARAM>(column),
                        reinterpret_cast<LPARAM>(&col));
            // fmt also carries the column's alignment, which is masked out.
            arrows.push_back(col.fmt & (HDF_SORTUP | HDF_SORTDOWN));
        }
        return arrows;
    }
    std::vector<std::u16string> Selected() const {
        std::vector<std::u16string> names;
        for (int i = 0; i < Count(); ++i) {
            if (SendMessage(Item(lst2), LVM_GETITEMSTATE, static_cast<WPARAM>(i), LVIS_SELECTED) != 0) {
                names.push_back(Cell(i, 0));
            }
        }
        return names;
    }
};

// Adds a fixed set of entries. The sizes 3000, 2000 and 1 give an order by size that differs from
// the order by name, and the two names with a leading dot must stay out of the list.
class FileChooserTest : public FileDialogsTest {
protected:
    void SetUp() override {
        FileDialogsTest::SetUp();
        std::filesystem::create_directories(temp.Native("sub"));
        std::filesystem::create_directories(temp.Native(".cache"));
        std::ofstream(temp.Native("sub/inner.html")) << "x";
        std::ofstream(temp.Native("a.html")) << std::string(3000, 'x');
        std::ofstream(temp.Native("b.htm")) << "x";
        std::ofstream(temp.Native("c.txt")) << std::string(2000, 'x');
        std::ofstream(temp.Native(".hidden.html")) << "x";
    }
    // Drives the window; the last step may leave input in the queue for the chooser's own loop.
    static void Drive(std::function<void(const Chooser&)> steps) {
        // steps is copied, but the test's lambdas refer to its locals, so the dialog call has to
        // run in the same test.
        ScriptModal(kModalFilePicker, [steps](ModalContext& ctx) -> INT_PTR {
            // Lets the chooser finish opening and filling its list before the first read.
            RunUntilIdle();
            steps(Chooser{ctx.hwnd});
            return 0;
        });
    }
    OPENFILENAMEW Templates(DWORD flags) {
        OPENFILENAMEW ofn = Ofn(flags | OFN_NOCHANGEDIR | OFN_HIDEREADONLY);
        // The first pair has a blank after the semicolon, which the chooser must skip to match
        // *.htm.
        ofn.lpstrFilter = kFilter;
        ofn.nFilterIndex = 1;
        return ofn;
    }
    static constexpr const char16_t* kFilter =
        u"Трафареты (*.html;*.htm)\0*.html; *.htm\0Все файлы (*.*)\0*.*\0";
};

// Walks through one long session and stores what it sees after each step; the checks follow when
// the chooser has closed. The steps build on each other, so the folder, filter, sort order and
// selection carry over from one to the next.
TEST_F(FileChooserTest, BrowsesFoldersFiltersSortsAndTakesAClickedFile) {
    std::vector<std::u16string> first, inSub, afterUp, upSelected, altUp, typedAhead, allFiles, bySize,
        bySizeDown;
    std::vector<int> arrows, sizeArrows, sizeDownArrows;
    std::vector<std::u16string> selectedBySize;
    std::u16string lookIn, subLookIn, name, sizeText;
    bool upEnabled = false;
    Drive([&](const Chooser& c) {
        first = c.Names();
        lookIn = c.Text(cmb2);
        c.OpenItem(u"sub");
        inSub = c.Names();
        subLookIn = c.Text(cmb2);
        upEnabled = IsWindowEnabled(c.Item(platform::kChooserUpButton)) != FALSE;
        // Backspace in the list goes up one folder, which must then be selected in its parent.
        PressKey(VK_BACK);
        RunUntilIdle();
        afterUp = c.Names();
        upSelected = c.Selected();
        c.OpenItem(u"sub");
        // Alt is held over the Up key, which makes it the "up one folder" shortcut instead of a
        // move in the list.
        platform::test::KeyDown(VK_MENU);
        PressKey(VK_UP);
        platform::test::KeyUp(VK_MENU);
        RunUntilIdle();
        altUp = c.Names();
        PressKey('B', u"b"); // type-ahead in the list
        RunUntilIdle();
        typedAhead = c.Selected();
        SetFocus(c.Item(cmb1));
        PressKey(VK_DOWN); // the second filter
        RunUntilIdle();
        allFiles = c.Names();
        arrows = c.Arrows();
        // Row 1 is a.html, below the folder. Its 3000 bytes are 2.93 KB and are shown rounded up
        // as 3.
        sizeText = c.Cell(1, 1);
        RECT header{};
        header.left = LVIR_BOUNDS;
        // Row 0 starts right below the column titles, so its top is also the height of the header.
        SendMessage(c.Item(lst2), LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&header));
        RECT list{};
        GetWindowRect(c.Item(lst2), &list);
        const int width = static_cast<int>(SendMessage(c.Item(lst2), LVM_GETCOLUMNWIDTH, 0, 0));
        // A screen point in the size title: 20 pixels past the name column, at about half the
        // header's height.
        const POINT sizeTitle{list.left + width + 20, list.top + header.top / 2 + 1};
        // Selected before sorting, to see whether the selection moves with the item or stays on
        // its row.
        c.ClickItem(u"b.htm");
        Click(sizeTitle);
        RunUntilIdle();
        bySize = c.Names();
        selectedBySize = c.Selected();
        sizeArrows = c.Arrows();
        Click(sizeTitle);
        RunUntilIdle();
        bySizeDown = c.Names();
        sizeDownArrows = c.Arrows();
        c.ClickItem(u"c.txt");
        name = c.Text(edt1);
        c.Press(IDOK);
    });
    OPENFILENAMEW ofn = Templates(OFN_FILEMUSTEXIST);
    ASSERT_TRUE(GetOpenFileNameW(&ofn));
    // Folders first, the filter's patterns with blanks after ";", hidden entries left out.
    EXPECT_EQ(first, (std::vector<std::u16string>{u"sub", u"a.html", u"b.htm"}));
    EXPECT_EQ(lookIn, platform::FromNativeText(temp.Native()));
    EXPECT_EQ(inSub, std::vector<std::u16string>{u"inner.html"});
    EXPECT_EQ(subLookIn, platform::FromNativeText(temp.Native("sub")));
    EXPECT_TRUE(upEnabled);
    EXPECT_EQ(afterUp, first);
    EXPECT_EQ(upSelected, std::vector<std::u16string>{u"sub"}); // the folder we came from
    EXPECT_EQ(altUp, first);
    EXPECT_EQ(typedAhead, std::vector<std::u16string>{u"b.htm"});
    EXPECT_EQ(allFiles, (std::vector<std::u16string>{u"sub", u"a.html", u"b.htm", u"c.txt"}));
    EXPECT_EQ(sizeText, u"3 КБ");
    // By size the files are 1, 2000 and 3000 bytes. The folder stays on top in both directions.
    EXPECT_EQ(bySize, (std::vector<std::u16string>{u"sub", u"b.htm", u"c.txt", u"a.html"}));
    EXPECT_EQ(selectedBySize, std::vector<std::u16string>{u"b.htm"}); // the selection stays with its item
    EXPECT_EQ(bySizeDown, (std::vector<std::u16string>{u"sub", u"a.html", u"c.txt", u"b.htm"}));
    // The sorted column's title shows its direction, the others nothing.
    EXPECT_EQ(arrows, (std::vector<int>{HDF_SORTUP, 0, 0}));
    EXPECT_EQ(sizeArrows, (std::vector<int>{0, HDF_SORTUP, 0}));
    EXPECT_EQ(sizeDownArrows, (std::vector<int>{0, HDF_SORTDOWN, 0}));
    EXPECT_EQ(name, u"c.txt");
    EXPECT_EQ(std::u16string(buffer.data()), Win(u"c.txt"));
    // The filter picked in the window is written back to the record, which started at 1.
    EXPECT_EQ(ofn.nFilterIndex, 2u);
    EXPECT_EQ(platform::test::PendingModalScripts(), 0);
}

TEST_F(FileChooserTest, TakesTypedNamesAndRefusesAMissingFileInTheWindow) {
    struct Case {
        const char16_t* typed;
        std::u16string want;
    } cases[] = {
        {u"b.htm", Win(u"b.htm")},
        {u"sub\\inner.html", Win(u"sub\\inner.html")},
        {nullptr, Win(u"sub\\inner.html")}, // a full path, below
    };
    const std::u16string fullPath = Win(u"sub\\inner.html");
    for (const Case& c : cases) {
        buffer.fill(u'\0');
        // One box per pass, for missing.html, which makes three after the loop.
        Reply(IDOK);
        bool stayed = false;
        Drive([&](const Chooser& ch) {
            ch.Type(u"missing.html");
            ch.Press(IDOK); // refused in a box over the chooser, which stays
            stayed = IsWindow(ch.dlg) && IsWindowVisible(ch.dlg);
            // Type replaces the refused name, and the null entry stands for the full path built
            // above.
            ch.Type(c.typed != nullptr ? c.typed : fullPath.c_str());
            PressKey(VK_RETURN); // left to the chooser's own loop
        });
        OPENFILENAMEW ofn = Templates(OFN_FILEMUSTEXIST);
        ASSERT_TRUE(GetOpenFileNameW(&ofn));
        EXPECT_EQ(std::u16string(buffer.data()), c.want);
        EXPECT_TRUE(stayed);
    }
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_NE(boxes[0].find(Win(u"missing.html")), std::u16string::npos);
    EXPECT_EQ(platform::test::PendingModalScripts(), 0);
}

TEST_F(FileChooserTest, AsksBeforeOverwritingInTheWindow) {
    // One reply for each press of the button: No keeps the chooser open with a.html still named,
    // so the second press asks again and Yes accepts it.
    Reply(IDNO);
    Reply(IDYES);
    int shownBoxes = 0;
    Drive([&](const Chooser& c) {
        c.ClickItem(u"a.html");
        c.Press(IDOK);
        shownBoxes = static_cast<int>(boxes.size());
        c.Press(IDOK);
    });
    OPENFILENAMEW ofn = Templates(OFN_OVERWRITEPROMPT);
    ASSERT_TRUE(GetSaveFileNameW(&ofn));
    EXPECT_EQ(shownBoxes, 1); // No: the chooser stayed
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxFlags[0] & MB_TYPEMASK, static_cast<UINT>(MB_YESNO));
    EXPECT_EQ(std::u16string(buffer.data()), Win(u"a.html"));
}

TEST_F(FileChooserTest, TakesThreeFilesSelectedWithShiftAndCtrl) {
    std::u16string shown;
    std::vector<std::u16string> selected;
    Drive([&](const Chooser& c) {
        SetFocus(c.Item(cmb1));
        // Moves to the *.* filter; under the first one c.txt would not be in the list.
        PressKey(VK_DOWN);
        RunUntilIdle();
        c.ClickItem(u"a.html");
        platform::test::KeyDown(VK_SHIFT);
        // With Shift held, this click extends the selection from a.html over b.htm to c.txt.
        c.ClickItem(u"c.txt");
        platform::test::KeyUp(VK_SHIFT);
        platform::test::KeyDown(VK_CONTROL);
        c.ClickItem(u"sub"); // a folder among them is not a file to take
        platform::test::KeyUp(VK_CONTROL);
        RunUntilIdle();
        selected = c.Selected();
        shown = c.Text(edt1);
        c.Press(IDOK);
    });
    OPENFILENAMEW ofn = Templates(OFN_ALLOWMULTISELECT | OFN_EXPLORER | OFN_FILEMUSTEXIST);
    ASSERT_TRUE(GetOpenFileNameW(&ofn));
    EXPECT_EQ(selected, (std::vector<std::u16string>{u"sub", u"a.html", u"b.htm", u"c.txt"}));
    // The name field quotes the three files and leaves out the selected folder.
    EXPECT_EQ(shown, u"\"a.html\" \"b.htm\" \"c.txt\"");
    const std::u16string want = folder + std::u16string(u"\0a.html\0b.htm\0c.txt\0\0", 22);
    EXPECT_EQ(std::u16string(buffer.data(), want.size()), want);
    EXPECT_EQ(ofn.nFileOffset, folder.size() + 1);
}

TEST_F(FileChooserTest, SeveralNamesFromTwoFoldersAreRefusedInTheWindow) {
    Reply(IDOK);
    bool stayed = false;
    Drive([&](const Chooser& c) {
        // A multiple result has one folder in front of its names, so files from two folders cannot
        // be returned together.
        c.Type(u"\"a.html\" \"sub\\inner.html\"");
        c.Press(IDOK);
        stayed = IsWindow(c.dlg) != FALSE;
        // The chooser is still open after the refusal, and Escape ends it as an ordinary cancel
        // with error 0.
        PressKey(VK_ESCAPE);
    });
    OPENFILENAMEW ofn = Templates(OFN_ALLOWMULTISELECT | OFN_EXPLORER | OFN_FILEMUSTEXIST);
    EXPECT_FALSE(GetOpenFileNameW(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_TRUE(stayed);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(u"одной папки"), std::u16string::npos);
}

TEST_F(FileChooserTest, EscapeCancelsAndPlacesOpenTheirFolders) {
    // A home whose documents folder exists (the places list only folders that are there).
    char16_t documents[MAX_PATH] = u"";
    ASSERT_EQ(SHGetFolderPath(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, 0, documents), S_OK);
    std::vector<std::u16string> places;
    std::u16string documentsLookIn;
    Drive([&](const Chooser& c) {
        HWND list = c.Item(platform::kChooserPlaces);
        const int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            char16_t text[128] = u"";
            SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            places.emplace_back(text);
        }
        SetFocus(list);
        // LB_SETCURSEL selects the first row without notifying the parent, so it is the key press
        // after it that opens a place.
        SendMessage(list, LB_SETCURSEL, 0, 0);
        PressKey(VK_DOWN); // Documents
        RunUntilIdle();
        documentsLookIn = c.Text(cmb2);
        PressKey(VK_ESCAPE);
    });
    // The starting name must be unchanged after Escape.
    const std::u16string start = u"keep.html";
    std::copy(start.begin(), start.end(), buffer.begin());
    OPENFILENAMEW ofn = Templates(OFN_FILEMUSTEXIST);
    EXPECT_FALSE(GetOpenFileNameW(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(std::u16string(buffer.data()), start);
    // Fatal if shorter, since three entries are read next; further places may follow them.
    ASSERT_GE(places.size(), 3u);
    EXPECT_EQ(places[0], u"Домашняя папка");
    EXPECT_EQ(places[1], u"Документы");
    EXPECT_EQ(places[2], u"Файловая система");
    EXPECT_EQ(documentsLookIn, platform::ShownPath(documents));
}

TEST_F(FileChooserTest, OpensAtTheFolderOfTheNameOrItsNearestExistingFolder) {
    // In the third case sub\gone\deeper is missing, so the chooser climbs to sub and keeps the
    // full path in the name field, where it is not lost. In the last case gone\away leads back up
    // to the test folder.
    struct Case {
        const char* name;
        std::u16string initialDir;
        std::u16string file;
        std::u16string folder;   // where it opens
        std::u16string nameText; // what the name field shows
    } cases[] = {
        {"the folder named", Win(u"sub"), u"x.html", Win(u"sub"), u"x.html"},
        {"the name's folder", u"", Win(u"sub\\inner.html"), Win(u"sub"), u"inner.html"},
        {"a missing folder's nearest", u"", Win(u"sub\\gone\\deeper\\y.html"), Win(u"sub"),
         Win(u"sub\\gone\\deeper\\y.html")},
        {"a missing initial folder", Win(u"gone\\away"), u"", folder, u""},
    };
    for (const Case& c : cases) {
        std::u16string caption, nameText;
        ScriptModal(kModalFilePicker, [&](ModalContext& ctx) -> INT_PTR {
            caption = ctx.caption;
            nameText = Chooser{ctx.hwnd}.Text(edt1);
            return IDCANCEL;
        });
        buffer.fill(u'\0');
        std::copy(c.file.begin(), c.file.end(), buffer.begin());
        OPENFILENAMEW ofn = Templates(0);
        // A case without an initial folder passes null, which leaves the chooser to take the
        // folder from the file name.
        ofn.lpstrInitialDir = c.initialDir.empty() ? nullptr : c.initialDir.c_str();
        EXPECT_FALSE(GetOpenFileNameW(&ofn));
        EXPECT_EQ(caption, c.folder) << c.name;
        EXPECT_EQ(nameText, c.nameText) << c.name;
    }
}

} // namespace

namespace {

// A hook that logs the notifications and refuses the first choice it is offered.
struct RefusingHook {
    std::vector<std::string> events;
    // Refusals still to give. One is enough to show that the chooser goes on and that the same
    // choice passes the second time.
    int refusals = 1;
};
// Works like g_log: set around a dialog call, null otherwise, and the hook then ignores its
// messages.
RefusingHook* g_refusing = nullptr;

UINT_PTR CALLBACK RefuseOnceHook(HWND hdlg, UINT msg, WPARAM, LPARAM lParam) {
    if (g_refusing == nullptr || msg != WM_NOTIFY) {
        return 0;
    }
    switch (reinterpret_cast<const OFNOTIFYW*>(lParam)->hdr.code) {
    case CDN_INITDONE:
        g_refusing->events.emplace_back("initdone");
        return 0;
    case CDN_FOLDERCHANGE:
        g_refusing->events.emplace_back("folder");
        return 0;
    case CDN_SELCHANGE:
        g_refusing->events.emplace_back("sel");
        return 0;
    case CDN_TYPECHANGE:
        g_refusing->events.emplace_back("type");
        return 0;
    case CDN_FILEOK:
        g_refusing->events.emplace_back("fileok");
        if (g_refusing->refusals > 0) {
            --g_refusing->refusals;
            // A dialog procedure's result for WM_NOTIFY goes through DWLP_MSGRESULT. The nonzero
            // value there refuses the choice, and TRUE says that the message was handled.
            SetWindowLongPtr(hdlg, DWLP_MSGRESULT, 1);
            return TRUE;
        }
        return 0;
    default:
        return 0;
    }
}

} // namespace

TEST_F(FileChooserTest, HookFollowsTheWindowAndCanRefuseTheChoice) {
    RefusingHook log;
    g_refusing = &log;
    bool stayed = false;
    Drive([&](const Chooser& c) {
        // Opening sub causes the second "folder" event and the click on inner.html the one "sel".
        // The two presses of OK give the two "fileok" events, the first of them refused.
        c.OpenItem(u"sub");
        c.ClickItem(u"inner.html");
        c.Press(IDOK);
        stayed = IsWindow(c.dlg) != FALSE;
        c.Press(IDOK);
    });
    OPENFILENAMEW ofn = Templates(OFN_FILEMUSTEXIST | OFN_EXPLORER | OFN_ENABLEHOOK);
    ofn.lpfnHook = &RefuseOnceHook;
    ASSERT_TRUE(GetOpenFileNameW(&ofn));
    g_refusing = nullptr;
    EXPECT_TRUE(stayed);
    EXPECT_EQ(log.events,
              (std::vector<std::string>{"folder", "initdone", "folder", "sel", "fileok", "fileok"}));
    EXPECT_EQ(std::u16string(buffer.data()), Win(u"sub\\inner.html"));

    // A scripted choice the hook refuses runs the chooser again.
    RefusingHook scripted;
    g_refusing = &scripted;
    // The refused a.html uses up the first answer and the new run takes the second. A scripted
    // refusal thus repeats the opening events, while in the driven window the chooser simply stays
    // open.
    Answer({u"a.html"});
    Answer({u"b.htm"});
    ofn = Templates(OFN_FILEMUSTEXIST | OFN_EXPLORER | OFN_ENABLEHOOK);
    ofn.lpfnHook = &RefuseOnceHook;
    ASSERT_TRUE(GetOpenFileNameW(&ofn));
    g_refusing = nullptr;
    EXPECT_EQ(std::u16string(buffer.data()), Win(u"b.htm"));
    EXPECT_EQ(scripted.events, (std::vector<std::string>{"folder", "initdone", "sel", "fileok", "folder",
                                                         "initdone", "sel", "fileok"}));
}

TEST_F(FileChooserTest, PictureOfTheFileAndFolderChoosers) {
    const char* dir = std::getenv("PELMAR_TEST_OUTPUT");
    const std::filesystem::path out = std::filesystem::path(dir != nullptr ? dir : "test-output");
    std::filesystem::create_directories(out);
    // Fills the list with long Cyrillic names and sizes from 0 to 9900 bytes, so the picture shows
    // a realistic folder.
    for (int i = 0; i < 12; ++i) {
        std::ofstream(temp.Native("Отчёт за " + std::to_string(2014 + i) + " год.html"))
            << std::string(i * 900, 'x');
    }
    bool saved = false;
    RECT window{};
    Drive([&](const Chooser& c) {
        c.ClickItem(u"a.html");
        RunUntilIdle();
        ExpectDrawnWindowSound(c.dlg);
        GetWindowRect(c.dlg, &window);
        saved = platform::SaveTopLevelWindowPng(c.dlg, (out / "file_chooser.png").string().c_str());
        PressKey(VK_ESCAPE);
    });
    OPENFILENAMEW ofn = Templates(OFN_FILEMUSTEXIST);
    ofn.lpstrTitle = u"Загрузить трафарет";
    EXPECT_FALSE(GetOpenFileNameW(&ofn));
    EXPECT_TRUE(saved);
    // Both choosers have to open within a 1024 x 768 screen.
    EXPECT_LE(window.right - window.left, 1024);
    EXPECT_LE(window.bottom - window.top, 768);

    saved = false;
    ScriptModal(kModalFolderPicker, [&](ModalContext& ctx) -> INT_PTR {
        RunUntilIdle();
        ExpectDrawnWindowSound(ctx.hwnd);
        GetWindowRect(ctx.hwnd, &window);
        saved = platform::SaveTopLevelWindowPng(ctx.hwnd, (out / "folder_chooser.png").string().c_str());
        return IDCANCEL;
    });
    BROWSEINFOW bi{};
    bi.hwndOwner = owner;
    bi.pidlRoot = nullptr;
    bi.ulFlags = BIF_RETURNONLYFSDIRS;
    // No root is given, so this decides which folder the tree opens at for the picture.
    platform::SetCurrentFolder(Win(u"sub"));
    EXPECT_EQ(SHBrowseForFolderW(&bi), nullptr);
    EXPECT_TRUE(saved);
    EXPECT_LE(window.right - window.left, 1024);
    EXPECT_LE(window.bottom - window.top, 768);
}

namespace {

// A control's rectangle in the dialog's client coordinates, so that differences show movement
// within the dialog. MapWindowPoints treats the rectangle as two points.
RECT RectIn(HWND dlg, int id) {
    RECT r{};
    GetWindowRect(GetDlgItem(dlg, id), &r);
    MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The controls Tab visits from the first tab stop on, by their ids.
std::vector<int> TabOrder(HWND dlg) {
    std::vector<int> ids;
    // A null start asks for the first tab stop. The walk ends when it comes round to that control
    // again; the limit of 20 ends it if it never does.
    HWND first = GetNextDlgTabItem(dlg, nullptr, FALSE);
    for (HWND at = first; at != nullptr && ids.size() < 20;) {
        ids.push_back(GetDlgCtrlID(at));
        at = GetNextDlgTabItem(dlg, at, FALSE);
        if (at == first) {
            break;
        }
    }
    return ids;
}

// Used both for the measured change and for the expected one, so ExpectFollowed can compare them
// field by field.
struct Moved {
    int id;
    int dx, dy, dWidth, dHeight; // what a window 200 x 100 larger does to it
};

// Where each control went when the chooser was made larger, then smaller than it opened.
struct Resized {
    std::vector<Moved> grown;
    std::vector<int> tabBefore, tabAfter;
    int nameColumnGrowth = 0;
    // Outer window sizes. The two must be equal, because shrinking has to stop at the size the
    // chooser opened with.
    SIZE opened{}, shrunk{};
    bool sizable = false;
};

// Measures the controls, makes the window 200 x 100 larger, measures again, and then asks for a
// size far below the opening one. It leaves the dialog resized, so it belongs at the end of a
// script.
Resized Resize(HWND dlg, const std::vector<int>& ids) {
    Resized out;
    out.sizable = (GetWindowLongPtr(dlg, GWL_STYLE) & WS_THICKFRAME) != 0;
    out.tabBefore = TabOrder(dlg);
    HWND list = GetDlgItem(dlg, lst2);
    // The folder chooser has no list view; its column growth then stays 0.
    const int nameWidth = list != nullptr ? static_cast<int>(SendMessage(list, LVM_GETCOLUMNWIDTH, 0, 0)) : 0;
    std::vector<RECT> before;
    for (const int id : ids) {
        before.push_back(RectIn(dlg, id));
    }
    RECT window{};
    GetWindowRect(dlg, &window);
    out.opened = SIZE{window.right - window.left, window.bottom - window.top};
    SetWindowPos(dlg, nullptr, 0, 0, out.opened.cx + 200, out.opened.cy + 100, SWP_NOMOVE | SWP_NOZORDER);
    RunUntilIdle();
    for (size_t i = 0; i < ids.size(); ++i) {
        const RECT r = RectIn(dlg, ids[i]);
        const RECT& b = before[i];
        // The first pair is how far the top left corner moved, the second how much the size
        // changed. A button tied to the lower right corner gives 200, 100, 0, 0.
        out.grown.push_back({ids[i], static_cast<int>(r.left - b.left), static_cast<int>(r.top - b.top),
                             static_cast<int>((r.right - r.left) - (b.right - b.left)),
                             static_cast<int>((r.bottom - r.top) - (b.bottom - b.top))});
    }
    if (list != nullptr) {
        out.nameColumnGrowth = static_cast<int>(SendMessage(list, LVM_GETCOLUMNWIDTH, 0, 0)) - nameWidth;
    }
    out.tabAfter = TabOrder(dlg);
    // 100 x 80 is only a request; the size the window really takes is read after the queue has
    // run.
    SetWindowPos(dlg, nullptr, 0, 0, 100, 80, SWP_NOMOVE | SWP_NOZORDER);
    RunUntilIdle();
    GetWindowRect(dlg, &window);
    out.shrunk = SIZE{window.right - window.left, window.bottom - window.top};
    return out;
}

void ExpectFollowed(const Resized& r, const std::vector<Moved>& expected) {
    EXPECT_TRUE(r.sizable);
    // The loop indexes both lists, so their lengths must agree first. A failure here leaves this
    // helper but not the calling test.
    ASSERT_EQ(r.grown.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const Moved& g = r.grown[i];
        const Moved& e = expected[i];
        SCOPED_TRACE(e.id);
        // Compared as one tuple, so a failure prints all four numbers, and the trace adds the
        // control's id.
        EXPECT_EQ(std::tuple(g.dx, g.dy, g.dWidth, g.dHeight), std::tuple(e.dx, e.dy, e.dWidth, e.dHeight));
    }
    EXPECT_EQ(r.tabAfter, r.tabBefore);
    // Guards the comparison above, which two empty orders would pass as well.
    EXPECT_GE(r.tabBefore.size(), 4u);
    // Never smaller than it opened.
    EXPECT_EQ(r.shrunk.cx, r.opened.cx);
    EXPECT_EQ(r.shrunk.cy, r.opened.cy);
}

} // namespace

// The choosers can be made larger: the lists take the room, the fields widen, the buttons keep to the
// corner, the Tab order stays; they never become smaller than they open.
TEST_F(FileChooserTest, ChoosersGrowWithTheirWindowAndKeepTheirTabOrder) {
    Resized file;
    Drive([&](const Chooser& c) {
        // The ids are in the order of the expected table below, since results are matched by
        // position.
        file = Resize(c.dlg, {cmb2, platform::kChooserUpButton, platform::kChooserPlaces, lst2, stc3, edt1,
                              stc2, cmb1, IDOK, IDCANCEL, stc4});
        PressKey(VK_ESCAPE);
    });
    OPENFILENAMEW ofn = Templates(OFN_FILEMUSTEXIST);
    EXPECT_FALSE(GetOpenFileNameW(&ofn));
    ExpectFollowed(file, {{cmb2, 0, 0, 200, 0},
                          {platform::kChooserUpButton, 200, 0, 0, 0},
                          {platform::kChooserPlaces, 0, 0, 0, 100},
                          {lst2, 0, 0, 200, 100},
                          {stc3, 0, 100, 0, 0},
                          {edt1, 0, 100, 200, 0},
                          {stc2, 0, 100, 0, 0},
                          {cmb1, 0, 100, 200, 0},
                          {IDOK, 200, 100, 0, 0},
                          {IDCANCEL, 200, 100, 0, 0},
                          {stc4, 0, 0, 0, 0}});
    // The name column takes the whole 200 pixels, and the other columns get none of them.
    EXPECT_EQ(file.nameColumnGrowth, 200);

    Resized folder;
    ScriptModal(kModalFolderPicker, [&](ModalContext& ctx) -> INT_PTR {
        RunUntilIdle();
        folder = Resize(ctx.hwnd, {platform::kChooserFolderTree, stc3, edt1, IDOK, IDCANCEL});
        return IDCANCEL;
    });
    BROWSEINFOW bi{};
    bi.hwndOwner = owner;
    bi.ulFlags = BIF_RETURNONLYFSDIRS;
    EXPECT_EQ(SHBrowseForFolderW(&bi), nullptr);
    ExpectFollowed(folder, {{platform::kChooserFolderTree, 0, 0, 200, 100},
                            {stc3, 0, 100, 0, 0},
                            {edt1, 0, 100, 200, 0},
                            {IDOK, 200, 100, 0, 0},
                            {IDCANCEL, 200, 100, 0, 0}});
}

namespace {

// The tree's item of a folder below the selected one, found by its label.
HTREEITEM TreeItemNamed(HWND tree, HTREEITEM parent, const std::u16string& name) {
    // Looks at the direct children of parent one after another and returns null if none has this
    // label.
    for (auto item = reinterpret_cast<HTREEITEM>(
             SendMessage(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(parent)));
         item != nullptr; item = reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, TVGN_NEXT,
                                                                         reinterpret_cast<LPARAM>(item)))) {
        char16_t text[256] = u"";
        TVITEMW it{};
        it.mask = TVIF_TEXT | TVIF_HANDLE;
        it.hItem = item;
        it.pszText = text;
        it.cchTextMax = 256;
        SendMessage(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
        if (name == text) {
            return item;
        }
    }
    return nullptr;
}

// A screen point just inside the item's label, ready for Click.
POINT TreeItemPoint(HWND tree, HTREEITEM item) {
    RECT r{};
    // TVM_GETITEMRECT takes the item's handle in the first bytes of the rectangle it fills. TRUE
    // asks for the label's area and not the whole row.
    std::memcpy(&r, &item, sizeof item);
    SendMessage(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r));
    POINT p{r.left + 3, (r.top + r.bottom) / 2};
    ClientToScreen(tree, &p);
    return p;
}

} // namespace

// The callback preselects sub and disables OK on locked. The script clicks locked, tries OK, goes
// back to sub and accepts, all through the tree itself.
TEST_F(FileChooserTest, FolderTreeFollowsTheCallbackAndKeepsARefusedFolder) {
    std::filesystem::create_directories(temp.Native("locked"));
    BrowseScript script;
    script.preselect = Win(u"sub");
    script.refused = Win(u"locked");
    std::u16string selectedText, shownPath;
    bool okAfterLocked = true, stayed = false;
    ScriptModal(kModalFolderPicker, [&](ModalContext& ctx) -> INT_PTR {
        RunUntilIdle();
        HWND tree = GetDlgItem(ctx.hwnd, platform::kChooserFolderTree);
        // The caret item is the tree's selected one, here the folder preselected by the callback.
        auto selected = reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
        char16_t text[256] = u"";
        TVITEMW it{};
        it.mask = TVIF_TEXT | TVIF_HANDLE;
        it.hItem = selected;
        it.pszText = text;
        it.cchTextMax = 256;
        SendMessage(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
        selectedText = text;
        // sub and locked lie in the same folder, so both are looked up below the selected item's
        // parent.
        HTREEITEM parent = reinterpret_cast<HTREEITEM>(
            SendMessage(tree, TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(selected)));
        Click(TreeItemPoint(tree, TreeItemNamed(tree, parent, u"locked")));
        RunUntilIdle();
        okAfterLocked = IsWindowEnabled(GetDlgItem(ctx.hwnd, IDOK)) != FALSE;
        // A click on the disabled button must do nothing; the chooser staying open is checked
        // next.
        Click(platform::test::ClientCenter(GetDlgItem(ctx.hwnd, IDOK)));
        RunUntilIdle();
        stayed = IsWindow(ctx.hwnd) != FALSE;
        Click(TreeItemPoint(tree, TreeItemNamed(tree, parent, u"sub")));
        RunUntilIdle();
        char16_t path[MAX_PATH] = u"";
        GetDlgItemText(ctx.hwnd, edt1, path, MAX_PATH);
        shownPath = path;
        // No idle run after this click: it stays in the queue for the chooser's own loop, which
        // then closes the window.
        Click(platform::test::ClientCenter(GetDlgItem(ctx.hwnd, IDOK)));
        return 0;
    });
    BROWSEINFOW bi{};
    bi.hwndOwner = owner;
    bi.ulFlags = BIF_RETURNONLYFSDIRS;
    bi.lpfn = &BrowseCallback;
    bi.lParam = reinterpret_cast<LPARAM>(&script);
    PIDLIST_ABSOLUTE pidl = SHBrowseForFolderW(&bi);
    ASSERT_NE(pidl, nullptr);
    char16_t path[MAX_PATH] = u"";
    EXPECT_TRUE(SHGetPathFromIDListW(pidl, path));
    CoTaskMemFree(pidl);
    EXPECT_EQ(std::u16string(path), Win(u"sub"));
    EXPECT_EQ(selectedText, u"sub"); // BFFM_SETSELECTION opened the tree down to it
    EXPECT_FALSE(okAfterLocked);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(shownPath, platform::FromNativeText(temp.Native("sub")));
    // One entry for the start and one for each change of selection; the click on the disabled
    // button adds none.
    EXPECT_EQ(script.events,
              (std::vector<std::u16string>{u"init", Win(u"sub"), Win(u"locked"), Win(u"sub")}));
}
