// The cannot-delete dialog: shown by the deletion check with the referring records, the database
// lock let go only when asked, and the export of the whole list as a private HTML page.

#include "dbcore/sqlforms/CCantRemoveDlg.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "dbcore/resources/DbcoreDialogs.h"
#include "dbcore/sqlaccess/SQLHelpers.h"
#include "pelmarlib/core/FolderMacros.h"
#include "pelmarlib/html/CPPToolTip.h"
#include "platform/base/fs/PathMap.h"
#include "platform/base/fs/ShellFolders.h"
#include "platform/win/shell/Shell.h"
#include "platform/win/test/ModalScript.h"
#include "platform/win/test/TestDriver.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/dbcore/SQLFixture.h"
#include "tests/pelmarlib/dbmodel/SchemaFixture.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ControlLayout.h"

namespace {

using platform::test::kModalDialog;
using platform::test::ModalContext;
using platform::test::ScriptModal;

// %AppData% in a fresh folder.
class AppDataFolders : public CFolderMacroSource {
public:
    // Set by the fixture before this source is installed. Paths are built with backslashes, and a
    // test that opens such a file has to convert the path first.
    CString root;
    // Only the application-data folder is answered; any other request gets an empty string.
    CString GetShellFolder(int nFolder) override {
        return nFolder == CSIDL_APPDATA ? root + u"\\appdata" : CString();
    }
    // Strings 0 and 2 are the two folder levels below appdata, the same that the last test creates
    // by hand.
    CString GetAppString(UINT nIndex) override {
        return nIndex == 0 ? u"Pelmar" : (nIndex == 2 ? u"Tandor2" : u"");
    }
    CString GetTempFolder() override { return root + u"\\temp\\"; }
    CString GetModuleFileName() override { return root + u"\\tandor2.exe"; }
};

// Fixture with two linked tables, a private folder for exports and a shell handler that records
// requests instead of opening files. Tests queue an answer with ScriptDialog and then trigger the
// dialog.
class CantRemoveTest : public SQLFixture {
protected:
    void SetUp() override {
        SQLFixture::SetUp();
        ASSERT_TRUE(m_folder.Make());
        m_folders.root = m_folder.Dir();
        // A raw pointer to a member, so TearDown must take it back before the fixture is
        // destroyed.
        pelmar_detail::SetFolderMacroSource(&m_folders);
        clients->RegisterField(1, u"ROWID", u"Code", ftROWID);
        clients->RegisterField(2, u"cName", u"Name", ftString | ftSelect);
        // The join on nClient is what ties visits to clientdata; the tables created below have no
        // foreign key.
        visits->RegisterField(10, u"ROWID", u"Code", ftROWID);
        visits->RegisterField(11, u"{CLI}.cName", u"Client", ftString)
            ->LeftJoin(clients, u"{CLI}", u"{CLI}.ROWID={TABLE}.nClient");
        Run(u"CREATE TABLE clientdata (ROWID INT PRIMARY KEY, cName VARCHAR(20))");
        Run(u"CREATE TABLE visits (ROWID INT PRIMARY KEY, nClient INT)");
        // Client 1 has two visits and client 2 has none, so deleting 1 must be refused and
        // deleting 2 allowed.
        Run(u"INSERT INTO clientdata VALUES (1,'Ivan'),(2,'Petr')");
        Run(u"INSERT INTO visits VALUES (1,1),(2,1)");
        m_previousShell =
            platform::SetShellHandler([this](const CString& verb, const CString& file, const CString&) {
                // Kept as verb, space, file. The export test relies on this form when it cuts off
                // the leading "open ".
                opened.push_back(verb + u" " + file);
                return true;
            });
    }
    void TearDown() override {
        // The handler captures this fixture, so the previous one is put back before the fixture
        // goes.
        platform::SetShellHandler(m_previousShell);
        pelmar_detail::SetFolderMacroSource(nullptr);
        SQLFixture::TearDown();
    }
    // What the dialog shows, and its answer: Close.
    struct Shown {
        std::u16string caption;
        std::vector<CString> items;
        std::vector<LPARAM> data;
        // Starts at -1, a value no lock count has, so a dialog that never appeared cannot pass for
        // one with no locks.
        int dblocks = -1;
        std::string tip; // the balloon at the dialog after its exports
    };
    // Queues the answer for the next modal dialog and returns at once; the body runs when that
    // dialog opens. It writes to shown by reference, so shown must live until the dialog has
    // closed.
    void ScriptDialog(Shown& shown, int exports = 0, const char* picture = nullptr) {
        ScriptModal(kModalDialog, [this, &shown, exports, picture](ModalContext& ctx) -> INT_PTR {
            if (picture != nullptr) {
                // Pending paint messages must run first, or the picture would show an unfinished
                // dialog.
                platform::test::RunUntilIdle();
                const char* dir = std::getenv("PELMAR_TEST_OUTPUT");
                const std::filesystem::path out = std::filesystem::path(dir != nullptr ? dir : "test-output");
                std::filesystem::create_directories(out);
                ExpectDrawnWindowSound(ctx.hwnd);
                EXPECT_TRUE(platform::SaveTopLevelWindowPng(ctx.hwnd, (out / picture).string().c_str()));
            }
            TCHAR buf[128] = {};
            ::GetWindowText(ctx.hwnd, buf, 128);
            shown.caption = buf;
            auto* dlg = dynamic_cast<CCantRemoveDlg*>(CWnd::FromHandlePermanent(ctx.hwnd));
            if (dlg != nullptr) {
                for (int i = 0; i < dlg->m_List.GetItemCount(); ++i) {
                    shown.items.push_back(dlg->m_List.GetItemText(i));
                    shown.data.push_back(dlg->m_List.GetItemData(i));
                }
            }
            // Read while the dialog is still up, since the test is about who holds the lock while
            // the user looks at it.
            shown.dblocks = SQL().NamedLockCount(u"dblock");
            // SendMessage returns only after the click is handled, so each export has finished
            // before the next begins and before the balloon is read.
            for (int i = 0; i < exports; ++i) {
                ::SendMessage(ctx.hwnd, WM_COMMAND, MAKEWPARAM(IDC_CANTREMOVE_EXPORT, BN_CLICKED), 0);
            }
            shown.tip = app.GetToolTip()->GetShownText().ToUtf8();
            ::SendMessage(ctx.hwnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            return 0;
        });
    }

    // Must stay above the two tables, whose initializers call it: members are initialized in the
    // order they are declared.
    SchemaFixture schema;
    TestTable* clients = schema.Table(u"clientdata", u"Clients");
    // The title holds <, > and & on purpose, so that the export test can see whether they are
    // escaped.
    TestTable* visits = schema.Table(u"visits", u"Visits <of & clients>");
    testsupport::TempFolder m_folder;
    AppDataFolders m_folders;
    platform::ShellHandler m_previousShell;
    std::vector<CString> opened;
};

// Checks a free record first, then a referred one twice, with the release flag off and on, each
// time under a fresh database lock.
TEST_F(CantRemoveTest, ReferredRowsAreShownAndTheLockLetGoOnlyWhenAsked) {
    EXPECT_TRUE(IsSafeToDelete(clients, 2, TRUE)); // nothing shown: an unscripted dialog would fail

    // This overload fills an array and shows no dialog, which gives the lines the dialog is then
    // expected to list.
    CStringArray expected;
    EXPECT_FALSE(IsSafeToDelete(clients, 1, expected));
    struct Case {
        BOOL release;
        int locksWhileShown;
    };
    for (const Case c : {Case{FALSE, 1}, Case{TRUE, 0}}) {
        SCOPED_TRACE(c.release);
        ASSERT_TRUE(SQL().LockDatabase(1));
        Shown shown;
        ScriptDialog(shown, 0, c.release ? "CantRemoveDialog.png" : nullptr);
        EXPECT_FALSE(IsSafeToDelete(clients, 1, c.release));
        EXPECT_EQ(shown.caption, u"Невозможно удалить запись или папку");
        ASSERT_EQ(static_cast<INT_PTR>(shown.items.size()), expected.GetSize());
        for (size_t i = 0; i < shown.items.size(); ++i) {
            EXPECT_EQ(shown.items[i], expected.GetAt(static_cast<INT_PTR>(i)));
            EXPECT_EQ(shown.data[i], 1);
        }
        EXPECT_NE(shown.items[0].Find(u"Visits"), -1) << shown.items[0].ToUtf8();
        EXPECT_EQ(shown.dblocks, c.locksWhileShown);
        // With the flag off the lock is still held after the dialog, so the test releases it; the
        // next round must start from zero to count correctly.
        if (c.locksWhileShown != 0) {
            SQL().UnlockDatabase();
        }
        EXPECT_EQ(Errors(), "");
    }
}

// One dialog, two clicks on export: each must write its own file and ask the shell to open it.
TEST_F(CantRemoveTest, EachExportWritesAPrivateEscapedPageAndOpensIt) {
    Shown shown;
    ScriptDialog(shown, 2);
    EXPECT_FALSE(IsSafeToDelete(clients, 1, FALSE));
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_NE(opened[0], opened[1]);
    for (const CString& request : opened) {
        EXPECT_EQ(request.Left(5), CString(u"open "));
        const CString path = request.Mid(5);
        EXPECT_NE(path.Find(u"ReportExports"), -1) << path.ToUtf8();
        std::string native;
        // The recorded path is in Windows form and has to be mapped to the real file system before
        // the standard streams can open it.
        ASSERT_TRUE(platform::ToNativePath(std::u16string_view(path.GetString()), native));
        std::ifstream in(native, std::ios::binary);
        // The extra parentheses around the first iterator keep the line from being read as a
        // function declaration.
        const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The referring table's title stands escaped, the page in UTF-8.
        EXPECT_NE(page.find("Visits &lt;of &amp; clients&gt;"), std::string::npos) << page;
        EXPECT_EQ(page.find("<of"), std::string::npos);
        EXPECT_NE(page.find("Одна или более записей"), std::string::npos);
        struct stat st {};
        ASSERT_EQ(::stat(native.c_str(), &st), 0);
        // The mask strips the file-type bits. What remains must be 0600: read and write for the
        // owner, nothing for group and others.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
}

// The deletion check shows no dialog when nothing refers to the record, so the dialog is built
// directly to reach this case.
TEST_F(CantRemoveTest, AnEmptyListStillShowsTheDialog) {
    CStringArray none;
    CCantRemoveDlg dlg(&none, clients, 1);
    Shown shown;
    ScriptDialog(shown);
    dlg.DoModal();
    EXPECT_EQ(shown.caption, u"Невозможно удалить запись или папку");
    EXPECT_TRUE(shown.items.empty());
}

// Blocks the export folder, clicks export once, and expects no shell request and a message to the
// user.
TEST_F(CantRemoveTest, AnExportThatCannotBeWrittenOpensNothingAndSaysSo) {
    // A file where the export folder should be.
    std::filesystem::create_directories(m_folder.Native() + "/appdata/Pelmar/Tandor2");
    // A plain file now bears the folder's name, so the folder cannot be created. The temporary
    // stream closes at the end of the statement, so the file exists before the dialog opens.
    std::ofstream(m_folder.Native() + "/appdata/Pelmar/Tandor2/ReportExports") << "x";
    Shown shown;
    ScriptDialog(shown, 1);
    EXPECT_FALSE(IsSafeToDelete(clients, 1, FALSE));
    EXPECT_TRUE(opened.empty());
    // Shown at the dialog (which, with no main window here, holds the balloon), or still collected.
    const std::string said = shown.tip + Errors();
    EXPECT_NE(said.find("Ошибка создания временного файла"), std::string::npos) << said;
}

} // namespace
