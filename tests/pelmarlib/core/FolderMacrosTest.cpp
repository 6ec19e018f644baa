/*
 * Tests the expansion of folder macros in paths, and the path, folder-creation and picker helpers
 * beside it. Expansion runs first against a fake source of folder values that tests can alter,
 * then against the platform layer with its shell folders moved to a temporary root. The path tests
 * work on real files in a temporary folder. The picker tests replace the dialogs with fixed
 * answers, and whatever they install globally has to be taken out again afterwards.
 */
#include "pelmarlib/core/FolderMacros.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "pelmarlib/app/PelmarApp.h"
#include "tests/pelmarlib/app/PelmarAppFixture.h"
#include "platform/base/fs/PathMap.h"
#include "platform/base/fs/ShellFolders.h"
#include "tests/platform/base/fs/TempFolder.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestFolders.h"
#include "tests/platform/win/test/WinTestFixture.h"
#include "platform/win/dialogs/FileDialogs.h"
#include "platform/win/test/ModalScript.h"

#include <vector>

namespace {

// Windows-looking values, so the expansions read as the system's own.
class FakeFolders : public CFolderMacroSource {
public:
    std::map<int, CString> folders = {
        {CSIDL_PROGRAM_FILES, u"C:\\Program Files"},
        {CSIDL_COMMON_DOCUMENTS, u"C:\\Users\\Public\\Documents"},
        {CSIDL_PERSONAL, u"C:\\Users\\u\\Documents"},
        {CSIDL_APPDATA, u"C:\\Users\\u\\AppData\\Roaming"},
        {CSIDL_COMMON_APPDATA, u"C:\\ProgramData"},
        {CSIDL_LOCAL_APPDATA, u"C:\\Users\\u\\AppData\\Local"},
        {CSIDL_SYSTEM, u"C:\\Windows\\system32"},
        {CSIDL_WINDOWS, u"C:\\Windows"},
        {CSIDL_ALTSTARTUP, u"C:\\AltStartup"},
        {CSIDL_COMMON_DESKTOPDIRECTORY, u"C:\\Users\\Public\\Desktop"},
        {CSIDL_COMMON_STARTMENU, u"C:\\ProgramData\\Start Menu"},
        {CSIDL_DESKTOPDIRECTORY, u"C:\\Users\\u\\Desktop"},
        {CSIDL_STARTMENU, u"C:\\Users\\u\\Start Menu"},
        {CSIDL_COMMON_PROGRAMS, u"C:\\ProgramData\\Programs"},
    };
    // Entry 0 is the maker's name and entry 2 the program's. A macro such as %AppData% is the
    // shell folder with both appended, so removing either entry makes it unresolvable.
    std::map<UINT, CString> strings = {{0, u"Pelmar"}, {2, u"Tandor2"}};
    // This value ends in a backslash, unlike the shell folders, which is why "%temp%\x" expands
    // with two of them.
    CString temp = u"C:\\Temp\\";
    CString module = u"C:\\Program Files\\Pelmar\\tandor2.exe";
    CString moduleName = u"tandor2";
    // Counts the lookups, so a test can tell whether a repeated macro is asked for again.
    int shellQueries = 0;

    // An unknown folder gives an empty string, which the expansion treats as a macro it cannot
    // resolve. Tests provoke that by erasing entries from the map.
    CString GetShellFolder(int nFolder) override {
        ++shellQueries;
        auto it = folders.find(nFolder);
        return it == folders.end() ? CString() : it->second;
    }
    CString GetAppString(UINT nIndex) override {
        auto it = strings.find(nIndex);
        return it == strings.end() ? CString() : it->second;
    }
    CString GetTempFolder() override { return temp; }
    CString GetModuleFileName() override { return module; }
    CString GetModuleName() override { return moduleName; }
};

class FolderMacros : public PelmarAppFixture {
protected:
    void SetUp() override {
        PelmarAppFixture::SetUp();
        // The source is registered as a pointer to a member of this fixture, so it must be
        // unregistered in TearDown before the fixture object goes away.
        pelmar_detail::SetFolderMacroSource(&fake);
    }
    void TearDown() override {
        pelmar_detail::SetFolderMacroSource(nullptr);
        PelmarAppFixture::TearDown();
    }

    CString Expand(LPCTSTR path, BOOL* pbResolved = nullptr) { return ReplaceFolderNames(path, pbResolved); }

    FakeFolders fake;
};

} // namespace

TEST_F(FolderMacros, EveryMacroExpands) {
    struct Case {
        LPCTSTR macro;
        LPCTSTR value;
    } cases[] = {
        {u"%ProgramFiles%", u"C:\\Program Files"},
        {u"%CommonDocuments%", u"C:\\Users\\Public\\Documents"},
        {u"%AllUsersDocuments%", u"C:\\Users\\Public\\Documents"},
        {u"%MyDocuments%", u"C:\\Users\\u\\Documents"},
        {u"%MyDocumentsProg%", u"C:\\Users\\u\\Documents\\Tandor2"},
        {u"%Personal%", u"C:\\Users\\u\\Documents"},
        {u"%AppData%", u"C:\\Users\\u\\AppData\\Roaming\\Pelmar\\Tandor2"},
        {u"%AppDataCompanyBase%", u"C:\\Users\\u\\AppData\\Roaming\\Pelmar"},
        {u"%CommonAppDataDefault%", u"C:\\ProgramData"},
        {u"%CommonAppData%", u"C:\\ProgramData\\Pelmar\\Tandor2"},
        {u"%LocalAppDataDefault%", u"C:\\Users\\u\\AppData\\Local"},
        {u"%LocalAppData%", u"C:\\Users\\u\\AppData\\Local\\Pelmar\\Tandor2"},
        {u"%System%", u"C:\\Windows\\system32"},
        {u"%Windows%", u"C:\\Windows"},
        {u"%Startup%", u"C:\\AltStartup"},
        {u"%CommonDesktop%", u"C:\\Users\\Public\\Desktop"},
        {u"%CommonStartMenu%", u"C:\\ProgramData\\Start Menu"},
        {u"%Desktop%", u"C:\\Users\\u\\Desktop"},
        {u"%StartMenu%", u"C:\\Users\\u\\Start Menu"},
        {u"%CommonPrograms%", u"C:\\ProgramData\\Programs"},
        {u"%SystemRoot%", u"C:\\Windows"},
        {u"%temp%", u"C:\\Temp\\"},
        {u"%ModulePath%", u"C:\\Program Files\\Pelmar"},
        {u"%ModuleName%", u"tandor2"},
    };
    for (const Case& c : cases) {
        // Starts as FALSE so that the call itself has to set it to TRUE.
        BOOL resolved = FALSE;
        EXPECT_EQ(Expand(c.macro, &resolved), c.value) << CString(c.macro);
        EXPECT_TRUE(resolved) << CString(c.macro);
    }
}

TEST_F(FolderMacros, PathsAndTextAroundMacros) {
    // Macro names are case-sensitive, and an unknown word stays as it is. Its closing percent sign
    // can still open the next macro: in "%Other%temp%" the text "%Other" is copied and "%temp%" is
    // expanded. In the same way, the first percent sign of "100%%temp%" is plain text.
    struct Case {
        LPCTSTR path;
        LPCTSTR expanded;
    } cases[] = {
        {u"%AppData%\\Lngs\\", u"C:\\Users\\u\\AppData\\Roaming\\Pelmar\\Tandor2\\Lngs\\"},
        {u"%temp%\\x", u"C:\\Temp\\\\x"},
        {u"%ModulePath%\\%ModuleName%", u"C:\\Program Files\\Pelmar\\tandor2"},
        {u"%MyDocumentsProg%\\Backup", u"C:\\Users\\u\\Documents\\Tandor2\\Backup"},
        {u"%CommonAppDataDefault%\\a;%CommonAppData%\\a",
         u"C:\\ProgramData\\a;C:\\ProgramData\\Pelmar\\Tandor2\\a"},
        // Only the exact words are macros.
        {u"%TEMP%\\%appdata%\\%Other%", u"%TEMP%\\%appdata%\\%Other%"},
        {u"100%%temp%", u"100%C:\\Temp\\"},
        {u"%Other%temp%", u"%OtherC:\\Temp\\"},
        {u"%AppData", u"%AppData"},
        {u"", u""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Expand(c.path), c.expanded) << CString(c.path);
    }
}

TEST_F(FolderMacros, InsertedValuesAreNotExpandedAgain) {
    // A folder whose name holds a macro word stays as it is.
    fake.temp = u"C:\\%AppData%\\%temp%\\";
    fake.folders[CSIDL_PERSONAL] = u"D:\\%ModuleName%";
    // Both inserted values contain macro words. If the result were scanned again, %AppData% and
    // %ModuleName% would be replaced, and %temp% would contain itself without end.
    EXPECT_EQ(Expand(u"%temp%x|%MyDocuments%"), u"C:\\%AppData%\\%temp%\\x|D:\\%ModuleName%");
}

TEST_F(FolderMacros, ValuesAreAskedAfreshOnEveryCallAndOncePerCall) {
    EXPECT_EQ(Expand(u"%Desktop%;%Desktop%;%Desktop%"),
              u"C:\\Users\\u\\Desktop;C:\\Users\\u\\Desktop;C:\\Users\\u\\Desktop");
    // Three uses of the macro cost one lookup within a call. The changed folder below is picked up
    // by the next call, so nothing is kept between calls.
    EXPECT_EQ(fake.shellQueries, 1);
    fake.folders[CSIDL_DESKTOPDIRECTORY] = u"E:\\Desk";
    EXPECT_EQ(Expand(u"%Desktop%"), u"E:\\Desk");
}

TEST_F(FolderMacros, UnresolvedMacroStaysAndIsReported) {
    fake.folders.erase(CSIDL_COMMON_DESKTOPDIRECTORY);
    fake.strings.erase(0);

    // Starts as TRUE this time, so that the failing call has to set it to FALSE.
    BOOL resolved = TRUE;
    // The lost maker name makes every macro that needs it unresolved; the others still expand.
    EXPECT_EQ(Expand(u"%CommonDesktop%\\a|%AppData%\\ErrorLogs|%CommonDesktop%|%MyDocumentsProg%", &resolved),
              u"%CommonDesktop%\\a|%AppData%\\ErrorLogs|%CommonDesktop%|C:\\Users\\u\\Documents\\Tandor2");
    EXPECT_FALSE(resolved);
    const CString errors = App().GetErrorMessage(TRUE);
    EXPECT_NE(errors.Find(u"<b>%CommonDesktop%</b>"), -1) << errors;
    EXPECT_NE(errors.Find(u"<b>%AppData%</b>"), -1) << errors;
    // One message per macro.
    EXPECT_EQ(errors.Find(u"%CommonDesktop%", errors.Find(u"%CommonDesktop%") + 1), -1) << errors;

    // An empty module path leaves %ModulePath% in place, so the result does not turn into a path
    // from the root of the drive.
    fake.module.Empty();
    EXPECT_EQ(Expand(u"%ModulePath%\\x", &resolved), u"%ModulePath%\\x");
    EXPECT_FALSE(resolved);
}

using FolderMacrosDefault = PelmarAppFixture;

TEST_F(FolderMacrosDefault, ShellFoldersComeFromTheLayer) {
    // The application object's base has no application strings.
    testsupport::TempFolder folder;
    // Stops before the shell folder root is changed, so a failure here leaves no global setting
    // behind.
    ASSERT_TRUE(folder.Make());
    const std::string root = folder.Native();
    platform::UseShellFolderRoot(root);
    const CString home(platform::FromNativePath(root + "/home"));

    EXPECT_EQ(ReplaceFolderNames(u"%LocalAppDataDefault%\\x"), home + u"\\.local\\state\\x");
    EXPECT_EQ(GetSpecialFolder(CSIDL_APPDATA), home + u"\\.local\\share");
    EXPECT_EQ(GetSpecialFolder(CSIDL_DESKTOPDIRECTORY), u""); // not there, and not made
    // The documents folder is named before a backup or an export first writes into it, and neither
    // the start-up nor the name makes it.
    platform::InitShellFolders();
    BOOL named = FALSE;
    EXPECT_EQ(ReplaceFolderNames(u"%MyDocuments%\\Backup", &named), home + u"\\Documents\\Backup");
    EXPECT_TRUE(named);
    // GetSpecialFolder gives an empty string for a folder that does not exist, although the macro
    // above has just been expanded to its name. The next check confirms that neither call created
    // it on disk.
    EXPECT_EQ(GetSpecialFolder(CSIDL_PERSONAL), u"");
    EXPECT_FALSE(std::filesystem::exists(root + "/home/Documents"));
    const CString temp = GetTempFolder();
    EXPECT_EQ(temp.Right(1), u"\\");
    EXPECT_EQ(ReplaceFolderNames(u"%temp%"), temp);
    EXPECT_EQ(ReplaceFolderNames(u"%ModuleName%"), u"pelmarlib_tests");
    BOOL resolved = TRUE;
    EXPECT_EQ(ReplaceFolderNames(u"%AppData%", &resolved), u"%AppData%");
    EXPECT_FALSE(resolved);

    // The shell folder root is global, so it is set back to the one the other tests expect.
    testsupport::UseTestShellFolders();
}

using PathHelpers = TempFolderTest;

TEST_F(PathHelpers, SplittingAndSearching) {
    MakeDir("a");
    MakeFile("a/b.txt");
    const CString a(Win("a"));
    const CString file(Win("a\\b.txt"));

    EXPECT_EQ(GetFolderPath(u"file.txt"), u".");
    EXPECT_EQ(GetFolderPath(u"C:\\a\\b.txt"), u"C:\\a");
    EXPECT_EQ(BaseName(u"C:\\a\\b.txt"), u"b.txt");
    EXPECT_EQ(BaseName(u"b.txt"), u"b.txt");
    // All trailing backslashes are removed, but a forward slash is not treated as one.
    EXPECT_EQ(ClipDir(u"C:\\a\\\\"), u"C:\\a");
    EXPECT_EQ(ClipDir(u"C:\\a/"), u"C:\\a/");

    // DirName and BaseName look at the disk: an existing folder is its own directory and has an
    // empty base name, even without a trailing backslash. For a file, the last part is split off
    // as usual.
    EXPECT_EQ(DirName(a), a);
    EXPECT_EQ(DirName(a + u"\\"), a);
    EXPECT_EQ(DirName(file), a);
    EXPECT_EQ(BaseName(a), u"");
    EXPECT_EQ(BaseName(file), u"b.txt");

    EXPECT_TRUE(isFile(file));
    EXPECT_FALSE(isFile(a));
    EXPECT_FALSE(isFile(a + u"\\missing.txt"));
    EXPECT_TRUE(isFileExist(file));
    EXPECT_TRUE(isFileExist(a));
    // A pattern counts as existing if at least one entry matches it, and case is ignored: *.TXT
    // finds b.txt.
    EXPECT_TRUE(isFileExist(a + u"\\*.TXT"));
    EXPECT_FALSE(isFileExist(a + u"\\*.doc"));
    EXPECT_FALSE(isFileExist(u""));
}

// What the user reads: an absolute path as the desktop names it, anything else as written, and the
// caller's last error kept for the message it is building.
TEST_F(PathHelpers, NativePathTextShowsAbsolutePathsAsTheDesktopNamesThem) {
    MakeDir("Копии");
    const std::string folder = Native("Копии");
    struct Case {
        CString in;
        std::string shown;
    } cases[] = {
        {CString(Win("Копии\\tan-1.bkz2")), folder + "/tan-1.bkz2"},
        {CString(Win("копии\\")), folder + "/"}, // found as Windows finds it
        {u"Z:\\tmp\\a'&b.txt", "/tmp/a'&b.txt"},
        {u"/tmp/x.bkz2", "/tmp/x.bkz2"},
        {u"tan-1.bkz2", "tan-1.bkz2"},
        {u"%MyDocumentsProg%\\Backup", "%MyDocumentsProg%\\Backup"},
        {u"C:\\x.txt", "C:\\x.txt"},
        {u"Z:\\a<b>.txt", "Z:\\a<b>.txt"},
        {u"", ""},
    };
    for (const Case& c : cases) {
        // Set anew for every case, because the check below wants to see this value still in place
        // after the conversion, which may itself touch the file system.
        SetLastError(ERROR_ACCESS_DENIED);
        EXPECT_EQ(NativePathText(c.in).ToUtf8(), c.shown) << c.in.ToUtf8();
        EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED)) << c.in.ToUtf8();
    }
    EXPECT_EQ(NativePathText(nullptr), u"");
}

TEST_F(PathHelpers, CreatePathMakesEveryMissingFolder) {
    // The surrounding spaces and the trailing backslash must be ignored, or a folder with blanks
    // in its name would be made.
    const CString padded = CString(u"  ") + CString(Win("x\\y")) + u"\\  ";
    EXPECT_TRUE(CreatePath(padded));
    EXPECT_TRUE(Exists("x/y"));
    EXPECT_TRUE(CreatePath(padded)); // again: nothing to do
    EXPECT_TRUE(CreatePath(CString(Win("m/n\\\\o/"))));
    EXPECT_TRUE(Exists("m/n/o"));

    // A rooted path stays on the current drive, whatever the current folder.
    MakeDir("cwd");
    platform::SetCurrentFolder(Win("cwd"));
    // Cutting off the first two characters removes the drive letter and its colon, so the path
    // starts with a backslash and belongs to the root of the current drive. The folders must
    // therefore appear beside cwd, not inside it.
    EXPECT_TRUE(CreatePath(CString(Win("r1\\r2")).Mid(2)));
    EXPECT_TRUE(Exists("r1/r2"));
    EXPECT_FALSE(Exists("cwd/r1"));
}

TEST_F(PathHelpers, CreatePathReportsAFolderItCouldNotMake) {
    // A plain file where a folder is needed blocks both cases below: as a parent of further
    // folders and as the final name itself. An empty path succeeds, since there is nothing to
    // make.
    MakeFile("f", "a file in the way");
    EXPECT_FALSE(CreatePath(CString(Win("f\\sub\\deeper"))));
    EXPECT_FALSE(CreatePath(CString(Win("f"))));
    EXPECT_FALSE(CreatePath(u"\\\\server\\share\\dir"));
    EXPECT_TRUE(CreatePath(u""));
}

namespace {
// Keeps a copy of the last request, so the test can examine it after the picker call has returned.
CFileDialogRequest g_request;
BOOL FakeFileDialog(const CFileDialogRequest& request, CString& chosen) {
    g_request = request;
    chosen = u"Z:\\chosen\\file.xml";
    return TRUE;
}
// Does not touch the chosen path, as when the user cancels.
BOOL CancelledDialog(const CFileDialogRequest&, CString&) {
    return FALSE;
}
BOOL FakeFolderDialog(CWnd*, CString& chosen) {
    chosen = u"Z:\\chosen";
    return TRUE;
}
} // namespace

TEST(FolderPickers, RequestsAndResults) {
    CString path = u"Z:\\data\\list.xml";

    pelmar_detail::SetFileDialogRunner(&FakeFileDialog);
    // FALSE asks for a save dialog. The current path supplies both the suggested name and the
    // starting folder.
    EXPECT_TRUE(SelectFileTo(FALSE, path, u"Списки|*.xml"));
    EXPECT_EQ(path, u"Z:\\chosen\\file.xml");
    EXPECT_FALSE(g_request.bOpen);
    EXPECT_EQ(g_request.strFileName, u"Z:\\data\\list.xml");
    EXPECT_EQ(g_request.strFolder, u"Z:\\data");
    // The short filter is completed: the pattern is added to the label, an entry for all files
    // follows, and the double bar ends the list.
    EXPECT_EQ(g_request.strFilter, u"Списки (*.xml)|*.xml|Все файлы (*.*)|*.*||");

    pelmar_detail::SetFileDialogRunner(&CancelledDialog);
    EXPECT_FALSE(SelectFileTo(TRUE, path, u"Списки|*.xml"));
    // A cancelled dialog leaves the caller's path as the first one set it.
    EXPECT_EQ(path, u"Z:\\chosen\\file.xml");
    // The runner is global, so it is removed again and later tests get the default dialogs.
    pelmar_detail::SetFileDialogRunner(nullptr);

    CString folder = u"keep";
    pelmar_detail::SetFolderDialogRunner(&FakeFolderDialog);
    EXPECT_TRUE(OpenFolderDialog(nullptr, folder));
    // The dialog returned the folder without a trailing backslash; OpenFolderDialog adds it, so
    // callers can append a file name directly.
    EXPECT_EQ(folder, u"Z:\\chosen\\");
    pelmar_detail::SetFolderDialogRunner(nullptr);
}

namespace {

class FolderPickersDefault : public wintest::WinTest {};

// With no runner set, the calls reach the platform's own pickers. Scripted answers stand in for
// the user, so no dialog waits for input.
TEST_F(FolderPickersDefault, WithoutARunnerTheLayersPickersAsk) {
    testsupport::TempFolder temp;
    const CString dir = temp.Dir();
    std::vector<platform::PickerRequest> asked;
    platform::test::ScriptModal(platform::test::kModalFilePicker,
                                [&](platform::test::ModalContext& ctx) -> INT_PTR {
                                    auto* r = static_cast<platform::PickerRequest*>(ctx.details);
                                    // The copy is made before the answer is filled in, so it holds
                                    // the request as the picker received it.
                                    asked.push_back(*r);
                                    // The answer is a bare file name, and the path checked below
                                    // shows that it is joined to the folder the dialog started in.
                                    r->chosen = {u"new.xml"};
                                    return IDOK;
                                });
    CString path = dir + u"\\list.xml";
    EXPECT_TRUE(SelectFileTo(FALSE, path, u"Lists|*.xml"));
    EXPECT_EQ(path, dir + u"\\new.xml");
    // The count is checked with ASSERT because the lines after it read the first element.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].kind, platform::PickerRequest::Kind::Save);
    EXPECT_EQ(CString(asked[0].initialFolder.c_str()).CompareNoCase(dir), 0);
    ASSERT_FALSE(asked[0].filters.empty());
    EXPECT_EQ(asked[0].filters[0].second, u"*.xml");

    platform::test::ScriptModal(platform::test::kModalFilePicker,
                                [](platform::test::ModalContext&) -> INT_PTR { return IDCANCEL; });
    EXPECT_FALSE(SelectFileTo(TRUE, path, u"Lists|*.xml"));
    // The path is still the one from the save dialog, so cancelling changes nothing here either.
    EXPECT_EQ(path, dir + u"\\new.xml");

    platform::test::ScriptModal(
        platform::test::kModalFolderPicker, [&](platform::test::ModalContext& ctx) -> INT_PTR {
            // Here the answer is a complete folder path, and the result again gains a trailing
            // backslash.
            static_cast<platform::PickerRequest*>(ctx.details)->chosen = {std::u16string(dir.GetString())};
            return IDOK;
        });
    CString folder = u"keep";
    EXPECT_TRUE(OpenFolderDialog(nullptr, folder));
    EXPECT_EQ(folder, dir + u"\\");
}

} // namespace
