// The login dialog, the connection list and the configuration edit dialog, scripted: the login loop
// on the test server through the real dialog, the list's add, change, remove and activate with the
// files written at once, and pictures of the login dialog and the list.

#include "dbcore/connect/CConnectDlg.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "dbcore/connect/SQLConnect.h"
#include "dbcore/resources/DbcoreDialogs.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/config/CLangCache.h"
#include "pelmarlib/core/Base64.h"
#include "pelmarlib/core/CLocaleInfo.h"
#include "pelmarlib/core/FolderMacros.h"
#include "pelmarlib/core/WindowFunctions.h"
#include "pelmarlib/html/CPPToolTip.h"
#include "platform/afx/collections/CMapStringToString.h"
#include "platform/afx/collections/CStringArray.h"
#include "platform/base/fs/ShellFolders.h"
#include "platform/win/menu/MenuScript.h"
#include "platform/win/sys/Monitors.h"
#include "platform/win/test/ModalScript.h"
#include "platform/win/test/TestDriver.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/dbcore/SQLFixture.h"
#include "tests/support/ControlLayout.h"
#include "tests/support/TempFolder.h"

namespace {

using platform::test::kModalDialog;
using platform::test::kModalMessageBox;
using platform::test::ModalContext;
using platform::test::RunUntilIdle;
using platform::test::ScriptModal;

// %AppData% and %CommonAppData% in a fresh folder.
class ConnectFolders : public CFolderMacroSource {
public:
    // Has to be set before anything asks for a folder: the two paths below are built from it on
    // each call.
    CString root;
    CString GetShellFolder(int nFolder) override {
        if (nFolder == CSIDL_APPDATA)
            return root + u"\\appdata";
        if (nFolder == CSIDL_COMMON_APPDATA)
            return root + u"\\common";
        return CString();
    }
    CString GetAppString(UINT nIndex) override {
        // These two names make up the Pelmar/Tandor2 part of the file paths the tests read back.
        return nIndex == 0 ? u"Pelmar" : (nIndex == 2 ? u"Tandor2" : u"");
    }
};

// The caller's configuration also carries the test server's socket.
class TestConfig : public SQLConnectXML {
public:
    CString socket;
    CString SFieldValue(LPCWSTR pszName, LPCWSTR pszDefault = nullptr, BOOL bFlag = FALSE) override {
        if (CString(pszName).CompareNoCase(u"Socket") == 0)
            return socket;
        return SQLConnectXML::SFieldValue(pszName, pszDefault, bFlag);
    }
};

// Reports through the caller's flag whether the connection object has been destroyed. Constructing
// one resets the flag, and the flag has to outlive the object because the destructor writes to it.
class TrackedMySQL : public CxMySQL {
public:
    explicit TrackedMySQL(bool& deleted) : m_deleted(deleted) { m_deleted = false; }
    ~TrackedMySQL() override { m_deleted = true; }

private:
    bool& m_deleted;
};

// What the login dialog showed when it opened.
struct LoginSeen {
    CString title, choice, user, password, language;
    std::vector<CString> choices;
    bool openAfterOk = false;
};

// Cuts the text at 511 characters. The buffer starts zeroed, so a window that gives no text yields
// an empty string.
CString Text(HWND hWnd) {
    TCHAR buf[512] = {};
    ::GetWindowText(hWnd, buf, 512);
    return buf;
}

// Pending messages are run first so that the picture shows the finished drawing. The file goes to
// the folder in PELMAR_TEST_OUTPUT or, when that is not set, to test-output under the working
// directory.
void SavePicture(HWND hWnd, const char* name) {
    RunUntilIdle();
    const char* dir = std::getenv("PELMAR_TEST_OUTPUT");
    const std::filesystem::path out = std::filesystem::path(dir != nullptr ? dir : "test-output");
    std::filesystem::create_directories(out);
    ExpectDrawnWindowSound(hWnd);
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(hWnd, (out / name).string().c_str()));
}

// Notifies the dialog as a pressed button does, even when the button is disabled. SendMessage
// returns only after the handler has finished, including a modal dialog it opens, so the script
// for that dialog must be queued before the click.
void Click(HWND hDlg, UINT nID) {
    ::SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(nID, BN_CLICKED),
                  reinterpret_cast<LPARAM>(::GetDlgItem(hDlg, static_cast<int>(nID))));
}

// Gives each test its own folder tree with four stored connections, "Test" as the default, and a
// login dialog that notes the collected errors before it opens. A test queues its modal scripts
// first and then calls Login, which runs them as the dialogs and message boxes come up.
class ConnectDialogs : public SQLFixture {
protected:
    void SetUp() override {
        SQLFixture::SetUp();
        ASSERT_TRUE(m_folder.Make());
        m_folders.root = m_folder.Dir();
        // Must come before the list is saved, or the connection files would be written to the
        // folders of the previous source.
        m_previousFolders = pelmar_detail::SetFolderMacroSource(&m_folders);
        const auto settings = Settings();
        config.socket = settings->m_Socket;
        // One connection for each outcome: a database that exists, one that does not, a name that
        // must be refused, and an all-users entry whose angle brackets show whether the list
        // escapes names.
        SQLConnectDBListXML list;
        Add(list, u"Test", settings->m_Database);
        Add(list, u"Missing", settings->m_Database + u"_gone");
        Add(list, u"Bad", u"x`;DROP DATABASE y");
        Add(list, u"Shared <all>", u"", 1);
        ASSERT_TRUE(SaveConnectionList(list));
        SetDefaultConnectionName(u"Test");
        // One entry is added per opening, so the size of errorsAtDialog is also the number of
        // times the dialog was opened.
        m_previousDialog = SetLoginDialog([this](SQLConnectXML& c, UINT nBanner) {
            errorsAtDialog.push_back(Errors());
            return ShowLoginDialog(c, nBanner);
        });
    }
    void TearDown() override {
        // The wrapper captures this fixture and the scripts refer to locals of the test, so both
        // are removed before they could be called again.
        SetLoginDialog(m_previousDialog);
        platform::test::ClearModalScripts();
        SetDefaultConnectionName(u"");
        // The current source is a member of this fixture, so the global pointer has to leave it
        // before the member is destroyed.
        pelmar_detail::SetFolderMacroSource(m_previousFolders);
        SQLFixture::TearDown();
    }
    static void Add(SQLConnectDBListXML& list, LPCTSTR name, const CString& database, int all = 0) {
        auto* p = new SQLConnectXML;
        p->set_Name(name);
        p->set_Server(u"localhost");
        p->set_Database(database);
        p->set_User(u"root");
        p->set_Port(u"0");
        p->set_All(all);
        list.Append(p);
    }
    // Returns the bytes unchanged, without line-end conversion. A file that cannot be opened gives
    // an empty string, so a search in it finds nothing.
    std::string ReadFile(const char* relative) {
        std::ifstream in(m_folder.Native(relative), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    // The next login dialog: records what it shows, optionally chooses a configuration and types a
    // user name and password, then presses OK (or Cancel with ok false). A dialog that stays open
    // after OK is cancelled.
    void ScriptLogin(LoginSeen& seen, bool ok, LPCTSTR choose = nullptr, LPCTSTR user = nullptr,
                     LPCTSTR password = u"", const char* picture = nullptr,
                     std::function<void(HWND)> before = nullptr) {
        // Everything but seen is copied into the script, which runs later, inside Login. seen is a
        // reference and has to live until then, as do the strings behind the copied pointers.
        ScriptModal(kModalDialog, [=, &seen](ModalContext& ctx) -> INT_PTR {
            RunUntilIdle();
            auto* dlg = dynamic_cast<CConnectDlg*>(CWnd::FromHandlePermanent(ctx.hwnd));
            EXPECT_NE(dlg, nullptr);
            if (dlg == nullptr)
                return 0;
            if (picture != nullptr)
                SavePicture(ctx.hwnd, picture);
            // Runs ahead of the recording below, so changes it makes to the dialog are what seen
            // holds.
            if (before)
                before(ctx.hwnd);
            seen.title = Text(ctx.hwnd);
            seen.choice = dlg->m_Config.GetEditCtrl()->GetText();
            seen.user = dlg->m_User.GetText();
            seen.password = Text(::GetDlgItem(ctx.hwnd, IDC_CONNECT_PASSWORD));
            seen.language = Text(::GetDlgItem(ctx.hwnd, IDC_CONNECT_LANGUAGE));
            for (int i = 0; i < dlg->m_list.GetCount(); ++i)
                seen.choices.push_back(dlg->m_list.GetAt(i)->get_Name());
            if (!ok) {
                if (dlg->ContinueModal() != FALSE) // not ended by what ran before
                    ::SendMessage(ctx.hwnd, WM_COMMAND, IDCANCEL, 0);
                return 0;
            }
            // A null choose or user keeps what the dialog shows, but the password box is
            // overwritten each time, with an empty text by default.
            if (choose != nullptr)
                dlg->m_Config.Select(choose, 0);
            if (user != nullptr)
                dlg->m_User.SetText(user);
            ::SetDlgItemText(ctx.hwnd, IDC_CONNECT_PASSWORD, password);
            ::SendMessage(ctx.hwnd, WM_COMMAND, IDOK, 0);
            // The OK handler has finished by now. If the dialog is still running it refused the
            // input, and without the Cancel Login would never return.
            seen.openAfterOk = dlg->ContinueModal() != FALSE;
            if (seen.openAfterOk)
                ::SendMessage(ctx.hwnd, WM_COMMAND, IDCANCEL, 0);
            return 0;
        });
    }
    // Hands a new connection to the login loop. A null result means the login was given up;
    // otherwise the caller deletes the object it gets.
    CxSQL* Login(LPCTSTR script = nullptr) {
        return DoSQLConnect(new TrackedMySQL(deleted), &app, &config, 0, script);
    }
    // Gives "0" or "1" as text. The name goes between the quotes unescaped, so it must not contain
    // a quote itself.
    CString SchemaCount(const CString& name) {
        return CString::FromUtf8(
            Value(u"SELECT COUNT(*) FROM information_schema.SCHEMATA WHERE SCHEMA_NAME='" + name + u"'"));
    }

    TestConfig config;
    bool deleted = false;
    // Entry 0 is what was collected before the first dialog, entry 1 what the first attempt left
    // behind.
    std::vector<std::string> errorsAtDialog;
    testsupport::TempFolder m_folder;
    ConnectFolders m_folders;
    CFolderMacroSource* m_previousFolders = nullptr;
    LoginDialogFunction m_previousDialog;
};

TEST_F(ConnectDialogs, TheLoginDialogShowsTheDefaultAndCancelDeletesTheConnection) {
    LoginSeen seen;
    // The info bar writes upward: a column no control covers. Without a shown owner the dialog
    // stands in the middle of the screen. The fields hold the line of the font they write with.
    RECT bar{}, window{};
    // Ids of the controls that overlap the info bar, measured while the dialog exists and judged
    // after Login, when its window is gone.
    std::vector<int> covering;
    ScriptLogin(seen, false, nullptr, nullptr, u"", "LoginDialog.png", [&](HWND hDlg) {
        auto* dlg = dynamic_cast<CConnectDlg*>(CWnd::FromHandlePermanent(hDlg));
        EXPECT_TRUE(testsupport::HoldsItsFontsLine(dlg->m_Config.GetEditCtrl())) << "configuration";
        EXPECT_TRUE(testsupport::HoldsItsFontsLine(&dlg->m_User)) << "user";
        EXPECT_EQ(testsupport::OverlappingControls(dlg), (std::vector<std::pair<int, int>>{}));
        ::GetWindowRect(::GetDlgItem(hDlg, IDC_DIALOG_INFOBAR), &bar);
        ::GetWindowRect(hDlg, &window);
        for (HWND h = ::GetWindow(hDlg, GW_CHILD); h != nullptr; h = ::GetWindow(h, GW_HWNDNEXT)) {
            RECT r{}, both{};
            ::GetWindowRect(h, &r);
            const int id = ::GetDlgCtrlID(h);
            // The bar meets itself and may lie on the banner, so both are left out, as are hidden
            // controls.
            if (id != IDC_DIALOG_INFOBAR && id != IDC_CONNECT_BANNER && ::IsWindowVisible(h) &&
                ::IntersectRect(&both, &r, &bar))
                covering.push_back(id);
        }
    });
    EXPECT_EQ(Login(), nullptr);
    EXPECT_GT(bar.bottom - bar.top, 2 * (bar.right - bar.left));
    // front() is evaluated only when the check fails, that is, when the vector is not empty.
    EXPECT_TRUE(covering.empty()) << covering.front();
    const RECT work = platform::PrimaryWorkArea();
    // One pixel of difference is allowed because the spare room may be odd: 1920 less 401 leaves
    // 1519, split into 759 and 760.
    EXPECT_NEAR(window.left - work.left, work.right - window.right, 1);
    EXPECT_NEAR(window.top - work.top, work.bottom - window.bottom, 1);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(seen.title, u"Подключение к localhost(Test/" + Settings()->m_Database + u")");
    EXPECT_EQ(seen.choice, u"Test");
    EXPECT_EQ(seen.user, u"root");
    EXPECT_EQ(seen.choices, (std::vector<CString>{u"Shared <all>", u"Test", u"Missing", u"Bad"}));
    EXPECT_EQ(platform::test::PendingModalScripts(), 0);
    // The info bar's icon, at the size the bar draws it.
    CxIcon icon;
    EXPECT_TRUE(icon.LoadFromResource(6519, 32, 32));
}

TEST_F(ConnectDialogs, LoggingInThroughTheDialogReachesTheChosenDatabase) {
    LoginSeen seen;
    ScriptLogin(seen, true, u"Test", u"root");
    CxSQL* pSQL = Login();
    ASSERT_NE(pSQL, nullptr);
    EXPECT_TRUE(pSQL->IsConnected());
    EXPECT_EQ(config.get_Name(), u"Test");
    EXPECT_EQ(config.get_Database(), Settings()->m_Database);
    EXPECT_EQ(config.get_User(), u"root");
    EXPECT_EQ(config.get_Pass(), u"");
    EXPECT_EQ(GetDefaultConnectionName(), u"Test");
    delete pSQL;
}

// Enter typed in the configuration's box logs in, as in every other box of the dialog; while the
// box's list is open the first Enter only takes the highlighted configuration and closes the list.
TEST_F(ConnectDialogs, EnterInTheConfigurationBoxLogsInOnceItsListIsClosed) {
    struct Case {
        bool bListOpen;
        int nEnters;
        bool bLoggedIn;
    };
    for (const Case c : {Case{false, 1, true}, Case{true, 1, false}, Case{true, 2, true}}) {
        SCOPED_TRACE(std::string(c.bListOpen ? "list open, " : "list closed, ") + std::to_string(c.nEnters));
        // bListAfter starts as true so that a script that never ran fails the check on it.
        bool bListShown = false, bListAfter = true;
        ScriptModal(kModalDialog, [&](ModalContext& ctx) -> INT_PTR {
            RunUntilIdle();
            auto* dlg = dynamic_cast<CConnectDlg*>(CWnd::FromHandlePermanent(ctx.hwnd));
            EXPECT_NE(dlg, nullptr);
            if (dlg == nullptr)
                return 0;
            dlg->m_Config.Select(u"Test", 0);
            // The key press goes to the window with the focus, so the box's edit control has to
            // hold it.
            dlg->m_Config.GetEditCtrl()->SetFocus();
            if (c.bListOpen)
                dlg->m_Config.ShowList(0);
            RunUntilIdle();
            bListShown = dlg->m_Config.GetList() != nullptr;
            for (int i = 0; i < c.nEnters; ++i) {
                platform::test::PressKey(VK_RETURN);
                RunUntilIdle();
            }
            bListAfter = dlg->m_Config.GetList() != nullptr;
            if (dlg->ContinueModal() != FALSE)
                ::SendMessage(ctx.hwnd, WM_COMMAND, IDCANCEL, 0);
            return 0;
        });
        CxSQL* pSQL = Login();
        EXPECT_EQ(bListShown, c.bListOpen);
        EXPECT_FALSE(bListAfter);
        EXPECT_EQ(pSQL != nullptr, c.bLoggedIn);
        if (pSQL != nullptr) {
            EXPECT_EQ(config.get_Name(), u"Test");
            delete pSQL;
        }
        // A script left over from one case refers to that round's variables and must not run in
        // the next.
        platform::test::ClearModalScripts();
    }
}

// "Test" as it was sealed for another user: the login says why it asks, and sends what is typed.
TEST_F(ConnectDialogs, AStoredPasswordThatCannotBeOpenedIsAskedFor) {
    // T2P1 and 36 filler bytes, 40 in all, become 56 Base64 characters. They take the place of a
    // sealed value but were not sealed with this user's key.
    const std::string foreign = "T2P1" + std::string(12 + 8 + 16, 'z');
    const std::string sealed =
        Base64EncodeA(reinterpret_cast<const BYTE*>(foreign.data()), foreign.size(), BASE64_NOCRLF);
    std::string file = ReadFile("appdata/Pelmar/Tandor2/connections.xml");
    // The search starts at the entry's name so that it meets the Pass of "Test" and not one before
    // it. Were the name missing, the inner search would give npos, the outer one too, and the
    // assertion would stop the test.
    const size_t at = file.find("Pass=''", file.find("Name='Test'"));
    ASSERT_NE(at, std::string::npos) << file;
    file.replace(at, 7, "Pass='" + sealed + "'");
    // The temporary stream closes at the end of the statement, so the file is complete before
    // Login reads it.
    std::ofstream(m_folder.Native("appdata/Pelmar/Tandor2/connections.xml"), std::ios::binary) << file;

    LoginSeen seen;
    std::string said;
    bool bFocused = false;
    ScriptLogin(seen, true, u"Test", u"root", u"", nullptr, [&](HWND hDlg) {
        // Read before ScriptLogin fills the boxes, so it is the focus the dialog set itself.
        bFocused = ::GetFocus() == ::GetDlgItem(hDlg, IDC_CONNECT_PASSWORD);
        said = app.GetToolTip()->GetShownText().ToUtf8() + Errors();
    });
    CxSQL* pSQL = Login();
    ASSERT_NE(pSQL, nullptr);
    EXPECT_NE(said.find("Сохранённый пароль подключения «Test» не удалось расшифровать"), std::string::npos)
        << said;
    EXPECT_TRUE(bFocused);
    EXPECT_EQ(config.get_Pass(), u""); // what was typed, not the sealed text
    EXPECT_FALSE(config.IsPassUnopened());
    delete pSQL;
    // The file still holds the value for the user whose key opens it.
    EXPECT_NE(ReadFile("appdata/Pelmar/Tandor2/connections.xml").find(sealed), std::string::npos);
}

// Before the main window exists the login dialog holds the balloon: what a failed login collected
// is shown at the dialog that comes back, not kept for a window that may never come.
TEST_F(ConnectDialogs, WhatAFailedLoginCollectedIsShownAtTheDialogThatComesBack) {
    ASSERT_EQ(AfxGetMainWnd(), nullptr);
    SetLoginDialog(ShowLoginDialog); // the collection left as the dialog finds it
    LoginSeen first, second;
    // The server's refusal names the user, which is how the text in the second dialog is
    // recognised.
    ScriptLogin(first, true, u"Test", u"nobody_here", u"wrong");
    std::string said;
    bool bKept = true;
    ScriptLogin(second, false, nullptr, nullptr, u"", nullptr, [&](HWND) {
        CPPToolTip* tip = app.GetToolTip();
        said = tip->GetShownText().ToUtf8();
        bKept = app.HasErrors() != FALSE;
    });
    EXPECT_EQ(Login(), nullptr);
    EXPECT_NE(said.find("nobody_here"), std::string::npos) << said;
    EXPECT_FALSE(bKept);
    // The balloon went with the dialog; a later one is made on the main window again.
    EXPECT_FALSE(::IsWindow(app.GetToolTip()->GetSafeHwnd()));
}

TEST_F(ConnectDialogs, AMissingDatabaseWithoutAScriptBringsTheDialogBack) {
    const CString missing = Settings()->m_Database + u"_gone";
    LoginSeen first, second;
    // The scripts are queued in the order the windows come: login dialog, question, login dialog
    // again.
    ScriptLogin(first, true, u"Missing", u"root");
    std::string question;
    ScriptModal(kModalMessageBox, [&question](ModalContext& ctx) -> INT_PTR {
        question = CString(ctx.text).ToUtf8();
        return IDYES;
    });
    ScriptLogin(second, false);
    EXPECT_EQ(Login(), nullptr);
    EXPECT_NE(question.find("база данных " + missing.ToUtf8() + " не найдена"), std::string::npos)
        << question;
    ASSERT_EQ(errorsAtDialog.size(), 2u);
    EXPECT_NE(errorsAtDialog[1].find("не предусмотрено"), std::string::npos) << errorsAtDialog[1];
    // The choice was stored: the dialog comes back on it.
    EXPECT_EQ(second.choice, u"Missing");
    EXPECT_EQ(second.title, u"Подключение к localhost(Missing/" + missing + u")");
    EXPECT_EQ(SchemaCount(missing), u"0");
}

TEST_F(ConnectDialogs, AMissingDatabaseIsCreatedFromTheScript) {
    const CString missing = Settings()->m_Database + u"_gone";
    LoginSeen first, second;
    ScriptLogin(first, true, u"Missing", u"root");
    ScriptModal(kModalMessageBox, [](ModalContext&) -> INT_PTR { return IDYES; });
    std::string done;
    ScriptModal(kModalMessageBox, [&done](ModalContext& ctx) -> INT_PTR {
        done = CString(ctx.text).ToUtf8();
        return IDOK;
    });
    // After the creation the dialog comes back; choose is null, so the login goes ahead with the
    // choice it shows, "Missing".
    ScriptLogin(second, true, nullptr, u"root");
    // Both placeholders have to be replaced with the chosen database's name, which the checks on
    // the database and its table t confirm.
    CxSQL* pSQL =
        Login(u"CREATE DATABASE `$$$DATABASENAME$$$`;\nCREATE TABLE `$$$DATABASENAME$$$`.t (a INT);");
    ASSERT_NE(pSQL, nullptr);
    EXPECT_EQ(done, "База данных успешно создана");
    EXPECT_EQ(config.get_Database(), missing);
    CStringArray tables;
    pSQL->GetTables(tables);
    ASSERT_EQ(tables.GetSize(), 1);
    EXPECT_EQ(tables[0], u"t");
    delete pSQL;
    // The database lies outside the one the fixture uses, and the test before this one needs it to
    // be absent on the next run.
    Run(u"DROP DATABASE `" + missing + u"`");
}

TEST_F(ConnectDialogs, ABadDatabaseNameIsRefusedAndTheDialogReopensWithTheStoredUser) {
    LoginSeen first, second;
    // The typed user and password must not be stored: the second dialog shows root and an empty
    // password again.
    ScriptLogin(first, true, u"Bad", u"someone", u"secret");
    ScriptLogin(second, false);
    EXPECT_EQ(Login(), nullptr);
    ASSERT_EQ(errorsAtDialog.size(), 2u);
    EXPECT_NE(errorsAtDialog[1].find("Недопустимое имя базы данных"), std::string::npos) << errorsAtDialog[1];
    EXPECT_EQ(second.choice, u"Bad");
    EXPECT_EQ(second.user, u"root");
    EXPECT_EQ(second.password, u"");
    EXPECT_EQ(SchemaCount(u"y"), u"0");
}

TEST_F(ConnectDialogs, ANameThatMatchesNoConfigurationKeepsTheDialogOpen) {
    LoginSeen seen;
    // One script is enough, because the dialog stays on the screen after OK and ScriptLogin
    // cancels it.
    ScriptLogin(seen, true, u"Nowhere", u"root");
    EXPECT_EQ(Login(), nullptr);
    EXPECT_TRUE(seen.openAfterOk);
}

TEST_F(ConnectDialogs, AFirstRunMakesTheDefaultConfigurationFromTheCallers) {
    // With both files and the default name gone the loop finds what a first start would find.
    std::filesystem::remove(m_folder.Native("appdata/Pelmar/Tandor2/connections.xml"));
    std::filesystem::remove(m_folder.Native("common/Pelmar/Tandor2/connections.xml"));
    SetDefaultConnectionName(u"");
    // No server is set in config, so the title below shows the computer's name in its place.
    config.set_Database(Settings()->m_Database);
    LoginSeen seen;
    ScriptLogin(seen, false);
    EXPECT_EQ(Login(), nullptr);
    EXPECT_EQ(seen.choices, std::vector<CString>{u"default"});
    EXPECT_EQ(seen.choice, u"default");
    EXPECT_EQ(seen.title,
              u"Подключение к " + GetComputerNameW() + u"(default/" + Settings()->m_Database + u")");
    EXPECT_NE(ReadFile("appdata/Pelmar/Tandor2/connections.xml").find("Name='default'"), std::string::npos);
}

TEST_F(ConnectDialogs, TheLanguageIsOneWithADictionaryAndItsMenuOpensTheDialogAgain) {
    const UINT nBefore = app.GetLangID();
    CMapStringToString dictionary;
    dictionary.SetAt(u"Отмена", u"Cancel");
    // A single translated word is enough for 1033 to count as a language with a dictionary.
    ASSERT_TRUE(CLangCache().BuildCache(&dictionary, 1033, COleDateTime::GetCurrentTime(), FALSE));
    app.SetLangID(1049);

    // 1049 has no dictionary: the dialog closes at once and opens in 1033, whose menu is chosen.
    LoginSeen first, second;
    bool bEnabled = false;
    UINT nMenuItems = 0;
    ScriptLogin(first, false, nullptr, nullptr, u"", nullptr, [&](HWND hDlg) {
        bEnabled = ::IsWindowEnabled(::GetDlgItem(hDlg, IDC_CONNECT_LANGUAGE)) != FALSE;
        // Queued inside the login script because the click below does not return until the menu
        // has been answered.
        ScriptModal(platform::test::kModalPopupMenu, [&](ModalContext& ctx) -> INT_PTR {
            if (const auto* details = platform::test::MenuDetails(ctx))
                nMenuItems = static_cast<UINT>(::GetMenuItemCount(details->menu));
            // The menu command is the language id itself.
            return 1033;
        });
        // Choosing a language ends the dialog, so ScriptLogin's check of ContinueModal keeps it
        // from sending a Cancel as well.
        Click(hDlg, IDC_CONNECT_LANGUAGE);
    });
    ScriptLogin(second, false);
    EXPECT_EQ(Login(), nullptr);
    // Three openings for two scripts: the one in 1049 closes itself before a script is taken, then
    // 1033 opens before and again after the menu.
    EXPECT_EQ(errorsAtDialog.size(), 3u);
    EXPECT_EQ(app.GetLangID(), 1033u);
    EXPECT_TRUE(bEnabled);
    EXPECT_EQ(nMenuItems, 1u);
    EXPECT_EQ(second.language, CLocaleInfo::GetLocalName(1033));
    EXPECT_EQ(platform::test::PendingModalScripts(), 0);
    app.SetLangID(nBefore);
}

// ---- the connection list

// What one run of the list dialog saw.
struct ListSeen {
    CString title;
    std::vector<CString> items;
    // Starts at -2, so that -1, which the tests expect for no selection, is told from a look that
    // never happened.
    int selected = -2;
    bool changeEnabled = false, removeEnabled = false, okEnabled = false;
};

// ASSERT ends only this function, not the test; seen is then left as it was. The items are
// cleared, so one ListSeen can be used again.
void LookAtList(HWND hDlg, ListSeen& seen) {
    auto* dlg = dynamic_cast<CSelDbDialog*>(CWnd::FromHandlePermanent(hDlg));
    ASSERT_NE(dlg, nullptr);
    seen.title = Text(hDlg);
    seen.items.clear();
    for (int i = 0; i < dlg->m_List.GetItemCount(); ++i)
        seen.items.push_back(dlg->m_List.GetItemText(i));
    seen.selected = dlg->m_List.GetSelectedItem();
    seen.changeEnabled = ::IsWindowEnabled(::GetDlgItem(hDlg, IDC_SELDB_CHANGE)) != FALSE;
    seen.removeEnabled = ::IsWindowEnabled(::GetDlgItem(hDlg, IDC_SELDB_REMOVE)) != FALSE;
    seen.okEnabled = ::IsWindowEnabled(::GetDlgItem(hDlg, IDOK)) != FALSE;
}

// The next edit dialog: fills the fields given (null leaves one alone), presses OK and says whether
// it stayed open; a dialog still open is then cancelled.
struct EditStep {
    LPCTSTR name = nullptr;
    LPCTSTR server = nullptr;
    LPCTSTR port = nullptr;
    // -1 leaves the box alone, 0 clears it and a positive value checks it.
    int all = -1;
    bool stayedOpen = false;
    bool allEnabled = false;
};

// step is read and written when the editor opens, so it must outlive the click that opens it.
void ScriptEdit(EditStep& step) {
    ScriptModal(kModalDialog, [&step](ModalContext& ctx) -> INT_PTR {
        RunUntilIdle();
        auto* dlg = dynamic_cast<CSelDbDialogEdit*>(CWnd::FromHandlePermanent(ctx.hwnd));
        EXPECT_NE(dlg, nullptr);
        if (dlg == nullptr)
            return 0;
        step.allEnabled = ::IsWindowEnabled(::GetDlgItem(ctx.hwnd, IDC_SELDB_ALL)) != FALSE;
        if (step.name != nullptr)
            ::SetDlgItemText(ctx.hwnd, IDC_SELDB_NAME, step.name);
        if (step.server != nullptr)
            ::SetDlgItemText(ctx.hwnd, IDC_SELDB_SERVER, step.server);
        if (step.port != nullptr)
            ::SetDlgItemText(ctx.hwnd, IDC_SELDB_PORT, step.port);
        if (step.all >= 0)
            ::CheckDlgButton(ctx.hwnd, IDC_SELDB_ALL, step.all != 0 ? BST_CHECKED : BST_UNCHECKED);
        ::SendMessage(ctx.hwnd, WM_COMMAND, IDOK, 0);
        step.stayedOpen = dlg->ContinueModal() != FALSE;
        if (step.stayedOpen) {
            // The refusal's messages are dropped so that they do not carry over into the next
            // step.
            g_pThisAPP->ClearErrors();
            // An editor with changes asks about them on Cancel. The answer is queued only then,
            // because an unused script would stay pending and meet a later message box.
            if (dlg->IsModified())
                ScriptModal(kModalMessageBox, [](ModalContext&) -> INT_PTR { return IDNO; });
            ::SendMessage(ctx.hwnd, WM_COMMAND, IDCANCEL, 0);
        }
        return 0;
    });
}

TEST_F(ConnectDialogs, TheListAddsChangesAndRemovesAndWritesTheFilesAtOnce) {
    SQLConnectDBListXML list;
    LoadConnectionList(list, nullptr);
    ASSERT_EQ(list.GetCount(), 4);
    CSelDbDialog dlg(nullptr, &list);
    ListSeen opened, added, removed;
    // The first two must be refused, for a name already taken and a negative port. change touches
    // only the port, and remove leaves the fields alone.
    EditStep clash{.name = u"Test"}, badPort{.name = u"Second", .port = u"-1"},
        good{.name = u"Second", .server = u"srv<1>", .port = u"3307", .all = 1}, change{.port = u"3308"},
        remove;
    int nResult = 0;
    std::string commonAfterAdd;
    ScriptModal(kModalDialog, [&](ModalContext& ctx) -> INT_PTR {
        RunUntilIdle();
        LookAtList(ctx.hwnd, opened);
        SavePicture(ctx.hwnd, "ConnectionList.png");
        for (EditStep* step : {&clash, &badPort, &good}) {
            ScriptEdit(*step);
            Click(ctx.hwnd, IDC_SELDB_ADD);
        }
        LookAtList(ctx.hwnd, added);
        // Read between the steps: after the removal the entry is gone from this file, so only now
        // can its writing be seen.
        commonAfterAdd = ReadFile("common/Pelmar/Tandor2/connections.xml");
        ScriptEdit(change);
        Click(ctx.hwnd, IDC_SELDB_CHANGE);
        // Remove opens the editor too; OK there confirms the removal.
        ScriptEdit(remove);
        Click(ctx.hwnd, IDC_SELDB_REMOVE);
        LookAtList(ctx.hwnd, removed);
        Click(ctx.hwnd, IDOK); // nothing selected: stays open
        ::SendMessage(ctx.hwnd, WM_COMMAND, IDCANCEL, 0);
        return 0;
    });
    nResult = static_cast<int>(dlg.DoModal());
    EXPECT_EQ(nResult, IDCANCEL);

    EXPECT_EQ(opened.title, u": Подключение к базе данных");
    ASSERT_EQ(opened.items.size(), 4u);
    // The all-users entry is headed in red and the user's own in black. The angle brackets of the
    // name are escaped, while the list's own tags stay as they are.
    EXPECT_EQ(opened.items[0],
              u"<font size=120% color=#FF0000><b>Shared &lt;all&gt;</b></font><br><hr color=blue>"
              u"<br><b>localhost</b>/(по умолчанию)/root");
    EXPECT_EQ(opened.items[1].Left(30), CString(u"<font size=120% color=#000000>"));
    EXPECT_EQ(opened.selected, 1); // the default, "Test"
    EXPECT_TRUE(opened.changeEnabled && opened.removeEnabled && opened.okEnabled);

    EXPECT_TRUE(clash.stayedOpen);
    EXPECT_TRUE(badPort.stayedOpen);
    EXPECT_FALSE(good.stayedOpen);
    EXPECT_TRUE(good.allEnabled);
    ASSERT_EQ(added.items.size(), 5u);
    // The new entry goes to the end and is selected, so the change and the removal act on it.
    EXPECT_EQ(added.selected, 4);
    EXPECT_NE(added.items[4].Find(u"<b>srv&lt;1&gt;</b>"), -1) << added.items[4].ToUtf8();
    EXPECT_FALSE(change.stayedOpen); // same Name, own position
    EXPECT_FALSE(remove.stayedOpen);
    ASSERT_EQ(removed.items.size(), 4u);
    EXPECT_EQ(removed.selected, -1);
    EXPECT_FALSE(removed.changeEnabled || removed.removeEnabled || removed.okEnabled);
    EXPECT_EQ(GetDefaultConnectionName(), u"Test");

    // Each step was written at once: the all-users file got the new configuration and lost it again.
    EXPECT_NE(commonAfterAdd.find("Name='Second'"), std::string::npos) << commonAfterAdd;
    EXPECT_NE(commonAfterAdd.find("Port='3307'"), std::string::npos) << commonAfterAdd;
    const std::string common = ReadFile("common/Pelmar/Tandor2/connections.xml");
    EXPECT_NE(common.find("Shared"), std::string::npos);
    EXPECT_EQ(common.find("Second"), std::string::npos) << common;
    EXPECT_EQ(platform::test::PendingModalScripts(), 0);
}

TEST_F(ConnectDialogs, ActivatingFromTheLoginDialogChangesItsChoiceAndTitle) {
    LoginSeen seen;
    ListSeen list;
    std::string savedAfterAdd;
    EditStep added{.name = u"Added", .server = u"", .port = u"0"};
    ScriptLogin(seen, false, nullptr, nullptr, u"", nullptr, [&](HWND hLogin) {
        // The list dialog opens from within the login script, and the editor from within the
        // list's, so each script is queued just before the click that needs it.
        ScriptModal(kModalDialog, [&](ModalContext& ctx) -> INT_PTR {
            RunUntilIdle();
            ScriptEdit(added);
            Click(ctx.hwnd, IDC_SELDB_ADD);
            savedAfterAdd = ReadFile("appdata/Pelmar/Tandor2/connections.xml");
            auto* dlg = dynamic_cast<CSelDbDialog*>(CWnd::FromHandlePermanent(ctx.hwnd));
            // Up to "Missing" (the third item), then activate it.
            for (int i = 0; i < 2; ++i)
                dlg->m_List.SendMessage(WM_KEYDOWN, VK_UP, 0);
            // The added entry was selected at index 4; two steps up lead to index 2, behind the
            // shared entry and "Test".
            LookAtList(ctx.hwnd, list);
            Click(ctx.hwnd, IDOK);
            return 0;
        });
        Click(hLogin, IDC_CONNECT_SETTINGS);
    });
    EXPECT_EQ(Login(), nullptr);
    EXPECT_NE(savedAfterAdd.find("Name='Added'"), std::string::npos) << savedAfterAdd;
    EXPECT_EQ(list.selected, 2);
    EXPECT_EQ(GetDefaultConnectionName(), u"Missing");
    // seen is recorded after the list has closed, so it shows what the activation changed in the
    // open login dialog.
    EXPECT_EQ(seen.choice, u"Missing");
    EXPECT_EQ(seen.title, u"Подключение к localhost(Missing/" + Settings()->m_Database + u"_gone)");
    EXPECT_EQ(seen.choices.back(), u"Added");
    EXPECT_EQ(platform::test::PendingModalScripts(), 0);
}

// The info bar stands above the line over the buttons, as in the login dialog.
void ExpectInfoBarAboveTheLine(HWND hDlg) {
    RECT bar{};
    ASSERT_TRUE(::GetWindowRect(::GetDlgItem(hDlg, IDC_DIALOG_INFOBAR), &bar));
    bool found = false;
    for (HWND c = ::GetWindow(hDlg, GW_CHILD); c != nullptr; c = ::GetWindow(c, GW_HWNDNEXT)) {
        // The line is found by its static type and not by an id; each one in the dialog must lie
        // under the bar.
        if ((::GetWindowLong(c, GWL_STYLE) & SS_TYPEMASK) != SS_ETCHEDHORZ)
            continue;
        RECT line{};
        ::GetWindowRect(c, &line);
        // Screen coordinates grow downward, so a smaller bottom edge means the bar is above.
        EXPECT_LT(bar.bottom, line.top);
        found = true;
    }
    // Without this a dialog that has no line would pass.
    EXPECT_TRUE(found);
}

TEST_F(ConnectDialogs, TheListAndItsEditorKeepTheirInfoBarsAboveTheButtonLine) {
    SQLConnectDBListXML list;
    LoadConnectionList(list, nullptr);
    CSelDbDialog dlg(nullptr, &list);
    bool editorSeen = false;
    ScriptModal(kModalDialog, [&](ModalContext& ctx) -> INT_PTR {
        RunUntilIdle();
        ExpectInfoBarAboveTheLine(ctx.hwnd);
        ScriptModal(kModalDialog, [&](ModalContext& edit) -> INT_PTR {
            RunUntilIdle();
            ExpectInfoBarAboveTheLine(edit.hwnd);
            editorSeen = true;
            ::SendMessage(edit.hwnd, WM_COMMAND, IDCANCEL, 0);
            return 0;
        });
        Click(ctx.hwnd, IDC_SELDB_CHANGE);
        ::SendMessage(ctx.hwnd, WM_COMMAND, IDCANCEL, 0);
        return 0;
    });
    dlg.DoModal();
    EXPECT_TRUE(editorSeen);
    EXPECT_EQ(platform::test::PendingModalScripts(), 0);
}

TEST_F(ConnectDialogs, WithoutAWritableAllUsersFolderANewConfigurationIsTheUsersOwn) {
    SQLConnectDBListXML list;
    LoadConnectionList(list, nullptr);
    // The all-users folder cannot be made: a file stands in its place.
    std::filesystem::remove_all(m_folder.Native("common"));
    // A file named common blocks the creation of a folder with that path, so the all-users file
    // has nowhere to go. The list was loaded before, so it still has its four entries.
    std::ofstream(m_folder.Native("common")) << "x";
    CSelDbDialog dlg(nullptr, &list);
    EditStep add{.name = u"Mine", .port = u"0"};
    ScriptModal(kModalDialog, [&](ModalContext& ctx) -> INT_PTR {
        RunUntilIdle();
        ScriptEdit(add);
        Click(ctx.hwnd, IDC_SELDB_ADD);
        ::SendMessage(ctx.hwnd, WM_COMMAND, IDCANCEL, 0);
        return 0;
    });
    dlg.DoModal();
    EXPECT_FALSE(add.allEnabled);
    EXPECT_FALSE(add.stayedOpen);
    ASSERT_EQ(list.GetCount(), 5);
    EXPECT_EQ(list.GetAt(4)->get_Name(), u"Mine");
    EXPECT_EQ(list.GetAt(4)->get_All(), 0);
    EXPECT_NE(ReadFile("appdata/Pelmar/Tandor2/connections.xml").find("Name='Mine'"), std::string::npos);
}

} // namespace
