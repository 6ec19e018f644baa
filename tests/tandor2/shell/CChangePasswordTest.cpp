/*
 * Drives the change-password dialog against a live MySQL server and checks what reaches the
 * server, the stored connection list and the error log. The fixture creates an account, logs in as
 * it and makes that login the global base connection, which the dialog then works on. Run scripts
 * the modal dialog and its message box before opening it, so a test sees one blocking call. Login
 * and StoredPassword then check the outcome on the server and in the stored list.
 */
#include "tandor2/shell/CChangePassword.h"

#include "dbcore/connect/PasswordProtection.h"
#include "dbcore/connect/SQLConnect.h"
#include "dbcore/connect/SQLConnectXML.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/FolderMacros.h"
#include "platform/base/fs/ShellFolders.h"
#include "platform/base/crt/Locale.h"
#include "platform/win/test/ModalScript.h"
#include "platform/win/test/TestDriver.h"
#include "tests/support/TempFolder.h"
#include "tests/support/mysql/TestConnection.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

using platform::test::kModalDialog;
using platform::test::kModalMessageBox;
using platform::test::ModalContext;
using platform::test::ScriptModal;

// The all-users folder of the connection list in a folder of the test's own; the rest as before.
class CommonFolder : public CFolderMacroSource {
public:
    // The source installed before this one, asked for everything except the common folder. It
    // stays null until SetUp has installed this object, and TearDown takes null to mean there is
    // nothing to restore.
    CFolderMacroSource* previous = nullptr;
    testsupport::TempFolder common;
    CString GetShellFolder(int nFolder) override {
        if (nFolder == CSIDL_COMMON_APPDATA)
            return common.Dir();
        return previous != nullptr ? previous->GetShellFolder(nFolder) : CString();
    }
    CString GetAppString(UINT nIndex) override {
        return previous != nullptr ? previous->GetAppString(nIndex) : CString();
    }
};

// A login of its own account on the test server, as the base connection, with its stored
// configuration in the per-user connection list.
class ChangePasswordTest : public TestConnection {
protected:
    void SetUp() override {
        platform::test::BeginTest(&Fail);
        TestConnection::SetUp();
        if (!IsOpen())
            return;
        m_app = std::make_unique<CPelmarApp>();
        ASSERT_TRUE(m_folders.common.Make());
        m_folders.previous = pelmar_detail::SetFolderMacroSource(&m_folders);
        m_previousStore = SetSecretKeyStore(nullptr);
        m_user = "pw_" + Name();
        // MySQL takes at most 32 characters in a user name, so only the first 29 of a long test
        // name follow the pw_ prefix.
        if (m_user.size() > 32)
            m_user.resize(32);
        Exec("CREATE USER '" + m_user + "'@'localhost' IDENTIFIED BY 'old'");
        Exec("GRANT SELECT ON `" + Name() + "`.* TO '" + m_user + "'@'localhost'");
        ASSERT_TRUE(Login(u"old"));

        SQLConnectDBListXML list;
        auto* stored = new SQLConnectXML;
        // Login gives its settings this same name and StoredPassword finds the entry by it, so the
        // three must stay equal.
        stored->set_Name(u"pwlogin");
        stored->set_User(CString::FromUtf8(m_user));
        stored->set_Pass(u"old");
        list.Append(stored);
        ASSERT_TRUE(SaveConnectionList(list));
    }
    void TearDown() override {
        // The global outlives the test, so it is cleared whether or not a server was found, and
        // before the account behind it is dropped.
        g_pBaseSQLConnection = nullptr;
        if (IsOpen()) {
            Exec("DROP USER IF EXISTS '" + m_user + "'@'localhost'");
            SetSecretKeyStore(m_previousStore);
        }
        m_app.reset();
        // Null when SetUp stopped early. Otherwise the old source must go back before m_folders
        // dies with the fixture, or the global would point to a destroyed object.
        if (m_folders.previous != nullptr)
            pelmar_detail::SetFolderMacroSource(m_folders.previous);
        TestConnection::TearDown();
        platform::test::ClearModalScripts();
        platform::test::EndTest();
        platform::ResetCrtLocale();
    }
    static void Fail(const char* message) { ADD_FAILURE() << "window system: " << message; }

    // Connects as the account; with bBase the connection becomes the base connection.
    bool Login(const CString& password, bool bBase = true) {
        auto settings = Settings();
        settings->m_Name = u"pwlogin";
        settings->m_User = CString::FromUtf8(m_user);
        settings->m_Pass = password;
        auto* sql = new CxMySQL;
        const bool ok = sql->Connect(settings.get()) != 0;
        // Only a successful base login keeps the object. A probe with bBase false, or a failed
        // attempt, deletes it and leaves the current base connection alone.
        if (ok && bBase)
            g_pBaseSQLConnection = sql;
        else
            delete sql;
        return ok;
    }

    // Runs the dialog: the entries typed, OK pressed; true when that closed it (else cancelled).
    bool Run(LPCTSTR pszOld, LPCTSTR pszNew, LPCTSTR pszRepeat, CString* pUser = nullptr,
             int* pBoxes = nullptr) {
        bool closedByOK = false;
        // DoModal blocks, so both scripts have to be registered before it.
        ScriptModal(kModalDialog, [&](ModalContext& ctx) -> INT_PTR {
            if (pUser != nullptr) {
                TCHAR text[100] = {};
                ::GetDlgItemText(ctx.hwnd, IDC_CHANGEPASSWORD_USER, text, 100);
                *pUser = text;
            }
            ::SetDlgItemText(ctx.hwnd, IDC_CHANGEPASSWORD_OLD, pszOld);
            ::SetDlgItemText(ctx.hwnd, IDC_CHANGEPASSWORD_NEW, pszNew);
            ::SetDlgItemText(ctx.hwnd, IDC_CHANGEPASSWORD_REPEAT, pszRepeat);
            ::SendMessage(ctx.hwnd, WM_COMMAND, IDOK, 0);
            // A dialog ended by OK may be hidden first and destroyed later, so a hidden window
            // counts as closed too. A refused one is still visible and has to be cancelled, or
            // DoModal would not return.
            closedByOK = !::IsWindow(ctx.hwnd) || !::IsWindowVisible(ctx.hwnd);
            if (!closedByOK)
                ::SendMessage(ctx.hwnd, WM_COMMAND, IDCANCEL, 0);
            return 0;
        });
        // A box with any other text fails the test, so a refusal that raised a box of its own
        // would be noticed.
        ScriptModal(kModalMessageBox, [pBoxes](ModalContext& ctx) -> INT_PTR {
            if (pBoxes != nullptr)
                ++*pBoxes;
            EXPECT_EQ(CString(u"Пароль установлен"), CString(ctx.text));
            return IDOK;
        });
        CChangePassword dialog;
        const INT_PTR result = dialog.DoModal();
        // After a refusal the message box script may still be unused, and it must not be left for
        // the next Run.
        platform::test::ClearModalScripts();
        EXPECT_EQ(closedByOK ? IDOK : IDCANCEL, result);
        return closedByOK;
    }

    CString StoredPassword() {
        SQLConnectDBListXML list;
        LoadConnectionList(list, nullptr);
        const int at = list.Find(u"pwlogin");
        // The marker tells a missing entry from one whose password is empty.
        return at >= 0 ? list.GetAt(at)->get_Pass() : CString(u"<none>");
    }

    std::unique_ptr<CPelmarApp> m_app;
    CommonFolder m_folders;
    CSecretKeyStore* m_previousStore = nullptr;
    std::string m_user;
};

TEST_F(ChangePasswordTest, RefusedEntriesSendNothing) {
    const struct {
        LPCTSTR old, fresh, repeat;
    } cases[] = {
        {u"old", u"a", u"b"},     // the repetition differs
        {u"old", u"old", u"old"}, // unchanged
        {u"bad", u"n", u"n"},     // wrong old password
        {u"", u"", u""},          // both empty: unchanged, whatever the login's password
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.fresh).ToUtf8());
        EXPECT_FALSE(Run(c.old, c.fresh, c.repeat));
        // A separate login with the old password shows that the server still has it; the base
        // connection stays in place for the next case.
        EXPECT_TRUE(Login(u"old", false));
    }
    EXPECT_EQ(CString(u"old"), StoredPassword());
}

TEST_F(ChangePasswordTest, ANewPasswordIsSetEscapedAndStoredProtected) {
    // Quotes and a backslash could end or alter an SQL literal if left unescaped, and the Cyrillic
    // letter shows that the encoding survives on the server and in the stored list.
    const CString fresh = u"it's \"q\" \\ п";
    CString user;
    int boxes = 0;
    EXPECT_TRUE(Run(u"old", fresh, fresh, &user, &boxes));
    EXPECT_EQ(CString::FromUtf8(m_user), user);
    EXPECT_EQ(1, boxes);
    EXPECT_FALSE(Login(u"old", false));
    EXPECT_TRUE(Login(fresh, false));
    // The stored configuration has the new password, never in clear; the live settings too.
    EXPECT_EQ(fresh, StoredPassword());
    // StoredPassword returns the text after loading, so the raw file is read to see how it was
    // written.
    std::ifstream file(UserConnectionsPath().ToUtf8().c_str());
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(std::string::npos, text.str().find("it's"));
    EXPECT_EQ(fresh, g_pBaseSQLConnection->GetConnectConfig()->SFieldValue(u"PASS", u""));
    EXPECT_EQ(std::string::npos, InternalErrorLog().find("it's"));
}

TEST_F(ChangePasswordTest, AnEmptyNewPasswordRemovesIt) {
    EXPECT_EQ(CString(u"SET PASSWORD=''"), CChangePassword::PasswordStatement(u""));
    EXPECT_TRUE(Run(u"old", u"", u""));
    EXPECT_TRUE(Login(u"", false));
}

TEST_F(ChangePasswordTest, AFailedStatementWithHiddenLiteralsKeepsThemOutOfTheLog) {
    auto* sql = dynamic_cast<CxMySQL*>(g_pBaseSQLConnection.m_pObj);
    ASSERT_NE(nullptr, sql);
    sql->HideStatementLiterals(true);
    // Two literals side by side make the statement fail, which is what brings it into the error
    // log.
    EXPECT_FALSE(sql->Query(u"SET PASSWORD=PASSWORD('s3cret' 'x')").isValid());
    sql->HideStatementLiterals(false);
    EXPECT_EQ(std::string::npos, InternalErrorLog().find("s3cret"));
    // Finding the start of the statement proves that the failure was logged at all; without this
    // the check above would also pass on an empty log.
    EXPECT_NE(std::string::npos, InternalErrorLog().find("SET PASSWORD=PASSWORD("));
}

} // namespace
