/*
 * Runs the server installer's dialogs and checks what they leave behind. The values typed into the
 * main dialog go into an option file, then a generated script calls a stub tool that notes its
 * calls, so files, log and call order can be compared without a real server. Install drives one
 * such run and returns the message boxes, the outcome and the state of the dialog. Modal boxes
 * opened directly by a test need their script queued beforehand, because the opening call does not
 * return until the box is closed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "dbinstall/ServerSetup.h"
#include "platform/base/fs/FileApi.h"
#include "platform/win/controls/ControlStyles.h"
#include "platform/win/gdi/Bitmap.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/dbinstall/DbinstallTestSupport.h"
#include "tests/support/ControlLayout.h"

namespace {

using dbinstalltest::Click;
using dbinstalltest::DbinstallTest;
using dbinstalltest::ModeOf;
using dbinstalltest::ReadNative;
using Outcome = CDbinstallDlg::Outcome;

// Finds a whole line only: "port=3306" matches neither "port=33060" nor "report-port=3306". The
// line break put in front lets the first line match as well; a last line without its own line
// break does not match.
bool HasLine(const std::string& text, const std::string& line) {
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

TEST_F(DbinstallTest, DefaultsFillTheOptionFileAndRunTheSetUp) {
    const Run run = Install();
    // Exactly one box is expected, so an additional warning fails the test too.
    ASSERT_EQ(run.boxes, std::vector<std::u16string>{u"Done"});
    EXPECT_EQ(run.outcome, Outcome::Done);
    EXPECT_FALSE(run.stayedOpen);
    EXPECT_EQ(run.installText, u"Ok");

    // The user's own folders: data below the data folder, the server's files below the state folder,
    // each with the port appended.
    const std::string server = Home() + "/.local/state/MySQL5/3306";
    const std::string data = Home() + "/.local/share/DataBase/3306";
    const std::string cnf = server + "/my.cnf";
    const std::string options = ReadNative(cnf);
    EXPECT_TRUE(HasLine(options, "datadir=" + data)) << options;
    EXPECT_TRUE(HasLine(options, "socket=" + server + "/mysqld.sock")) << options;
    EXPECT_TRUE(HasLine(options, "port=3306")) << options;
    EXPECT_TRUE(HasLine(options, "innodb_buffer_pool_size=16M")) << options;
    EXPECT_EQ(options.find('%'), std::string::npos) << options;
    // The dialog works with backslash paths, while the option file must hold native ones.
    EXPECT_EQ(options.find('\\'), std::string::npos) << options;
    // Only the owner may read or write the option file, and only the owner may enter its folder.
    EXPECT_EQ(ModeOf(cnf), 0600);
    EXPECT_EQ(ModeOf(server), 0700);

    // The generated script ran in the working folder and called the tool in order.
    EXPECT_EQ(ReadNative(Work() + "/initsql.sh"), dbinstall::MakeSetupScript());
    // Each of the three calls gets the path of the option file just written, so the tool works on
    // this port's server and no other.
    EXPECT_EQ(Calls(), "stop " + cnf + "\ninit " + cnf + "\nstart " + cnf + "\n");
    // Both its output and its errors are kept in the log.
    EXPECT_EQ(ReadNative(server + "/setup.log"),
              "out stop\nerr stop\nout init\nerr init\nout start\nerr start\n");
}

TEST_F(DbinstallTest, MoreSettingsShowsTheHiddenValuesForGood) {
    CDbinstallDlg dlg;
    ASSERT_TRUE(dlg.Create(dbinstall::DialogId(IDD_DBINSTALL_DIALOG)));
    // A child counts as visible only while its parent is shown. Without this line the checks for
    // hidden controls would pass whatever their own state.
    dlg.ShowWindow(SW_SHOW);
    const int hidden[] = {IDC_SERVER_FOLDER, IDC_PORT, IDC_MEMORY_MIN, IDC_MEMORY_OPTIMAL, IDC_MEMORY_BIG};
    for (int id : hidden) {
        EXPECT_FALSE(dlg.GetDlgItem(id)->IsWindowVisible()) << id;
    }
    EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_MEMORY_MIN), BST_CHECKED);
    CString port;
    dlg.GetDlgItemText(IDC_PORT, port);
    EXPECT_EQ(port, CString(u"3306"));
    Click(dlg, IDC_MORE_OPTIONS);
    for (int id : hidden) {
        EXPECT_TRUE(dlg.GetDlgItem(id)->IsWindowVisible()) << id;
    }
    EXPECT_FALSE(dlg.GetDlgItem(IDC_MORE_OPTIONS)->IsWindowVisible());
    // Every static and the group box too.
    for (CWnd* p = dlg.GetWindow(GW_CHILD); p != nullptr; p = p->GetWindow(GW_HWNDNEXT)) {
        // A control has to be visible exactly when it is not the button itself. Comparing with
        // FALSE turns the BOOL into a bool, so both sides have the same type.
        EXPECT_EQ(p->IsWindowVisible() != FALSE, p->GetDlgCtrlID() != IDC_MORE_OPTIONS) << p->GetDlgCtrlID();
    }
    dlg.DestroyWindow();
}

TEST_F(DbinstallTest, MoreSettingsGoIntoTheOptionFile) {
    struct Case {
        int radio; // 0: none checked
        const char16_t* port16;
        const char* port;
        const char* memsize;
    };
    // The last case leaves all three radio buttons unchecked and gets 128, the same size as the
    // big setting. Each case has its own port and so its own server folder.
    const Case cases[] = {
        {IDC_MEMORY_OPTIMAL, u"3317", "3317", "64"},
        {IDC_MEMORY_BIG, u"3318", "3318", "128"},
        {0, u"3319", "3319", "128"},
    };
    for (const Case& c : cases) {
        // The blank in the folder name checks that the path survives the script and the shell
        // unbroken.
        const std::string serverFolder = m_native + "/srv dir";
        const std::string dataFolder = m_native + "/data";
        const Run run = Install([&](CDbinstallDlg& dlg) {
            Click(dlg, IDC_MORE_OPTIONS);
            dlg.SetDlgItemText(IDC_SERVER_FOLDER, Win(serverFolder));
            // Forward slashes become backslashes, as in the paths a person types.
            dlg.SetDlgItemText(IDC_DATA_FOLDER, Win(dataFolder) + u"/x");
            dlg.SetDlgItemText(IDC_PORT, c.port16);
            // CheckDlgButton does not clear the other buttons of a group, so each one is set by
            // hand. The loop relies on the three ids being consecutive; with radio 0 none of them
            // matches and all are cleared.
            for (int id = IDC_MEMORY_MIN; id <= IDC_MEMORY_BIG; ++id) {
                dlg.CheckDlgButton(id, id == c.radio ? BST_CHECKED : BST_UNCHECKED);
            }
        });
        EXPECT_EQ(run.boxes, std::vector<std::u16string>{u"Done"}) << c.port;
        // The dialog adds MySQL5 and the port to the folder typed in, giving for example "srv
        // dir/MySQL5/3317". The data folder gets the port alone.
        const std::string server = serverFolder + "/MySQL5/" + c.port;
        const std::string options = ReadNative(server + "/my.cnf");
        EXPECT_TRUE(HasLine(options, "datadir=" + dataFolder + "/x/" + c.port)) << options;
        EXPECT_TRUE(HasLine(options, "pid-file=" + server + "/mysqld.pid")) << options;
        EXPECT_TRUE(HasLine(options, std::string("port=") + c.port)) << options;
        EXPECT_TRUE(HasLine(options, std::string("innodb_buffer_pool_size=") + c.memsize + "M")) << options;
        EXPECT_TRUE(HasLine(options, std::string("key_buffer_size=") + c.memsize + "M")) << options;
    }
}

TEST_F(DbinstallTest, EachFailureHasItsMessage) {
    // One row for each way the set-up can end early. arrange changes the disk before the dialog
    // exists, while prepare and adjust are handed to Install. message is a function because some
    // texts contain paths of the running test. stays tells whether the dialog remains open after
    // the message.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<void(CDbinstallDlg&)> prepare;
        std::function<void(CDbinstallDlg&)> adjust;
        std::function<std::u16string()> message;
        bool stays;
        Outcome outcome;
    };
    const Case cases[] = {
        {"no template",
         [this] { std::filesystem::remove(Work() + "/my.tpl"); },
         {},
         {},
         [] { return std::u16string(u"err ID:17966"); },
         false,
         Outcome::NoTemplate},
        {"option file",
         [this] { Write("blocker", "a file, not a folder"); },
         [](CDbinstallDlg& dlg) {
             // Its folder cannot be made below a file.
             TCHAR path[MAX_PATH] = {};
             ::GetFullPathName(u"..\\blocker", MAX_PATH, path, nullptr);
             // The relative path is resolved from the current folder and leads to the plain file
             // written by arrange, which the message below names by its full path.
             dlg.SetDlgItemText(IDC_SERVER_FOLDER, path);
         },
         {},
         [this] {
             return u"err ID:20234:" + std::u16string(Win(m_native + "/blocker").GetString()) +
                    u"\\MySQL5\\3306\\my.cnf";
         },
         true,
         Outcome::NoOptionFile},
        {"script",
         [this] { std::filesystem::create_directory(Work() + "/initsql.sh"); },
         {},
         {},
         [] { return std::u16string(u"err ID:20233"); },
         true,
         Outcome::NoScript},
        {"shell",
         {},
         {},
         [](CDbinstallDlg& dlg) { dlg.m_strShell = "/nonexistent/sh"; },
         [] { return std::u16string(u"err ID:20235: 2"); },
         false,
         Outcome::NotStarted},
        {"tool fails",
         [this] { StubTool(3); },
         {},
         {},
         [this] {
             // The 3 is the exit code given to the stub, passed on through the script, and the
             // text must name the log of this very port.
             return u"The server could not be set up (exit code 3). Its output is in " +
                    std::u16string(Win(Home() + "/.local/state/MySQL5/3306/setup.log").GetString());
         },
         false,
         Outcome::Failed},
        {"other drive",
         {},
         [](CDbinstallDlg& dlg) { dlg.SetDlgItemText(IDC_DATA_FOLDER, u"C:\\DataBase"); },
         {},
         [] { return std::u16string(u"This path cannot be used on this computer: C:\\DataBase\\3306"); },
         true,
         Outcome::BadValues},
        {"port",
         {},
         [](CDbinstallDlg& dlg) { dlg.SetDlgItemText(IDC_PORT, u"port"); },
         {},
         [] { return std::u16string(u"The TCP/IP-port must be a number from 1 to 65535."); },
         true,
         Outcome::BadValues},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Option files, logs and noted calls of the previous case must go first. Otherwise the
        // check for an existing my.cnf or for an empty call list would judge old files.
        std::filesystem::remove_all(Home());
        std::filesystem::remove(m_native + "/calls");
        if (c.arrange) {
            c.arrange();
        }
        const Run run = Install(c.prepare, c.adjust);
        EXPECT_EQ(run.boxes, std::vector<std::u16string>{c.message()});
        EXPECT_EQ(run.stayedOpen, c.stays);
        EXPECT_EQ(run.outcome, c.outcome);
        // The shell could not be started at all; the button then offers only to close the dialog.
        if (c.outcome == Outcome::NotStarted) {
            EXPECT_EQ(run.installText, u"Close");
        }
        if (c.outcome == Outcome::NoScript) {
            // The option file was written before.
            EXPECT_TRUE(std::filesystem::exists(Home() + "/.local/state/MySQL5/3306/my.cnf"));
        }
        // Only the case with the failing tool gets as far as running it. The others have to stop
        // before the first call.
        if (c.outcome != Outcome::Failed) {
            EXPECT_EQ(Calls(), "");
        }
        // Puts the working folder back for the next case. The script may be a file or, after the
        // script case, a folder, and remove_all takes both.
        std::filesystem::remove_all(Work() + "/initsql.sh");
        std::filesystem::remove(m_native + "/blocker");
        StubTool(0);
        // copy_file throws when the target exists, so the template is copied only after the case
        // that removed it.
        if (!std::filesystem::exists(Work() + "/my.tpl")) {
            std::filesystem::copy_file(dbinstalltest::Shipped("my.tpl"), Work() + "/my.tpl");
        }
    }
}

TEST_F(DbinstallTest, LicenceShowsTheFileOrError) {
    struct Case {
        const char* file; // null: no file
        const char16_t* shown;
    };
    // An edit control breaks lines only at CR LF, so each bare line feed of the file has to be
    // widened.
    const Case cases[] = {{"GPL\nline two\n", u"GPL\r\nline two\r\n"}, {nullptr, u"Error"}};
    for (const Case& c : cases) {
        // Without this the second case would still find the first one's text.
        std::filesystem::remove(Work() + "/license.txt");
        if (c.file != nullptr) {
            Write("work/license.txt", c.file);
        }
        CString shown;
        CLicenseDlg dlg;
        // The callback runs while the dialog is open. The text has to be read there, before
        // EndDialog, since the control is gone once DoModal returns.
        platform::test::ScriptModal(platform::test::kModalDialog,
                                    [&](platform::test::ModalContext&) -> INT_PTR {
                                        dlg.GetDlgItemText(IDC_LICENSE_TEXT, shown);
                                        dlg.EndDialog(IDOK);
                                        return 0;
                                    });
        dlg.DoModal();
        EXPECT_EQ(shown, CString(c.shown));
    }
}

TEST_F(DbinstallTest, TheDialogAsAPersonSeesIt) {
    for (int russian = 0; russian <= 1; ++russian) {
        // Has to come before Create, as the language decides which dialog resource is loaded.
        dbinstall::SetDialogLanguageForTests(russian);
        CDbinstallDlg dlg;
        ASSERT_TRUE(dlg.Create(dbinstall::DialogId(IDD_DBINSTALL_DIALOG)));
        // Opens the additional settings first, so the picture and the drawing checks cover them
        // too.
        Click(dlg, IDC_MORE_OPTIONS);
        dlg.ShowWindow(SW_SHOW);
        dlg.UpdateWindow();
        // Lets the outstanding painting finish before the pixels are taken.
        platform::test::RunUntilIdle();
        ExpectDrawnWindowSound(dlg.m_hWnd);
        std::vector<COLORREF> px;
        SIZE size{};
        ASSERT_TRUE(platform::GrabTopLevelWindowPixels(dlg.m_hWnd, px, size));
        CString caption;
        dlg.GetWindowText(caption);
        EXPECT_EQ(caption, CString(russian ? u"Dbinstall - Установка MySQL-сервера"
                                           : u"Dbinstall - Install MySQL-server"));
        HDC screen = ::GetDC(nullptr);
        HDC mem = ::CreateCompatibleDC(screen);
        // Made from the screen's context: a bitmap compatible with a new memory context would be
        // monochrome.
        HBITMAP bmp = ::CreateCompatibleBitmap(screen, size.cx, size.cy);
        auto old = ::SelectObject(mem, bmp);
        // The pixels lie row by row without gaps, so at a width of 400 the point x 5, y 2 is
        // element 805.
        for (int y = 0; y < size.cy; ++y) {
            for (int x = 0; x < size.cx; ++x) {
                ::SetPixelV(
                    mem, x, y,
                    px[static_cast<size_t>(y) * static_cast<size_t>(size.cx) + static_cast<size_t>(x)]);
            }
        }
        ::SelectObject(mem, old);
        const char* out = std::getenv("PELMAR_TEST_OUTPUT");
        // An unset or empty variable falls back to a folder below the current one. The null test
        // has to come before the look at the first character.
        const std::filesystem::path folder = out != nullptr && *out ? out : "test-output";
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(platform::gdi::SaveBitmapPng(
            bmp, (folder / (russian ? "dbinstall-main-ru.png" : "dbinstall-main.png")).string()));
        ::DeleteObject(bmp);
        ::DeleteDC(mem);
        ::ReleaseDC(nullptr, screen);
        dlg.DestroyWindow();
    }
}

} // namespace

namespace {

TEST_F(DbinstallTest, SystemMenuOpensTheAboutBox) {
    CDbinstallDlg dlg;
    ASSERT_TRUE(dlg.Create(dbinstall::DialogId(IDD_DBINSTALL_DIALOG)));
    // FALSE returns the window's own copy of the menu with its added entry; TRUE would reset it to
    // the standard one.
    HMENU menu = ::GetSystemMenu(dlg.m_hWnd, FALSE);
    ASSERT_NE(menu, nullptr);
    TCHAR text[64] = {};
    ::GetMenuString(menu, IDM_ABOUTBOX, text, 64, MF_BYCOMMAND);
    EXPECT_EQ(CString(text), CString(u"&About Dbinstall..."));
    // Commands 16 to 31 open it, whatever their upper bits.
    for (UINT command : {0x10u, 0x1Fu, 0x10010u}) {
        CString caption;
        // Queued anew for each command, as one script serves one box.
        platform::test::ScriptModal(platform::test::kModalDialog,
                                    [&caption](platform::test::ModalContext& ctx) -> INT_PTR {
                                        TCHAR buffer[64] = {};
                                        ::GetWindowText(ctx.hwnd, buffer, 64);
                                        caption = buffer;
                                        ::SendMessage(ctx.hwnd, WM_COMMAND, IDOK, 0);
                                        return 0;
                                    });
        // With the lowest four bits and everything above 16 bits masked off, all three values come
        // to 0x10. The call returns only after the box is closed, so the caption is already filled
        // when it is compared.
        dlg.SendMessage(WM_SYSCOMMAND, command, 0);
        EXPECT_EQ(caption, CString(u"About Dbinstall")) << command;
    }
    // A script left over would mean that one of the commands opened no box.
    EXPECT_EQ(platform::test::PendingModalScripts(), 0);
    dlg.DestroyWindow();
}

} // namespace
