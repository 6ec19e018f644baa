/*
 * Runs the login loop and the hand-over of its connection against a real test server. The login
 * dialog is replaced by a queue of functions and the message boxes by scripted answers, so a test
 * queues both first and then calls Login, which returns a connection or null. The dialog hook
 * notes the database, the banner and the pending errors at every showing; those notes tell how
 * often the loop came back and why. An empty dialog queue counts as cancel, which ends a loop
 * whose login failed. Results are then checked on the server itself, through the fixture's
 * connection or a fresh one.
 */
#include "dbcore/connect/SQLConnect.h"

#include "dbcore/connect/SQLConnectXML.h"
#include "dbcore/sqlaccess/CxSQLBg.h"
#include "pelmarlib/core/Base64.h"
#include "pelmarlib/core/CSelfRegisterObject.h"
#include "pelmarlib/core/WindowFunctions.h"
#include "platform/afx/collections/CStringArray.h"
#include "platform/win/test/ModalScript.h"
#include "tests/dbcore/SQLFixture.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using platform::test::kModalMessageBox;
using platform::test::ModalContext;
using platform::test::ScriptModal;

// A configuration that also carries the test server's socket, as the program's own carries none.
class TestConfig : public SQLConnectXML {
public:
    CString socket;
    CString SFieldValue(LPCWSTR pszName, LPCWSTR pszDefault = nullptr, BOOL bFlag = FALSE) override {
        // The name matches in any case. The caller's default is not used for this field: an empty
        // socket comes back as an empty string.
        if (CString(pszName).CompareNoCase(u"Socket") == 0)
            return socket;
        return SQLConnectXML::SFieldValue(pszName, pszDefault, bFlag);
    }
};

// A connection that says when it goes.
class TrackedMySQL : public CxMySQL {
public:
    // The flag is cleared here, so one variable can serve several logins in a row and tells about
    // the latest connection.
    explicit TrackedMySQL(bool& deleted) : m_deleted(deleted) { m_deleted = false; }
    ~TrackedMySQL() override { m_deleted = true; }

private:
    // A reference: the flag has to outlive the connection, which writes to it in its destructor.
    bool& m_deleted;
};

// Fixture for the loop: the configuration starts out pointing at the fixture's own database, so a
// dialog answer that changes nothing logs in there.
class LoginLoop : public SQLFixture {
protected:
    void SetUp() override {
        SQLFixture::SetUp();
        const auto settings = Settings();
        config.set_Server(settings->m_Server);
        config.set_User(settings->m_User);
        config.set_Database(settings->m_Database);
        config.socket = settings->m_Socket;
        // The returned number steers the loop: 1 logs in with what the configuration now holds, 2
        // gives up, and 5615 shows the dialog again. The function captures this, so it must not
        // stay installed after the fixture is gone.
        SetLoginDialog([this](SQLConnectXML& c, UINT nBanner) {
            shown.push_back(c.get_Database().ToUtf8());
            banner = nBanner;
            // Taken as the dialog opens: entry 0 is what stood before the first attempt, entry 1
            // what the first attempt left behind.
            errorsAtDialog.push_back(Errors());
            // With nothing queued the user cancels. A test that queues one login and sees it fail
            // therefore gets exactly two showings and then null, instead of a loop without end.
            if (answers.empty())
                return 2;
            // Copied before the erase, which destroys the queued function; a reference to the
            // front would dangle when it is called.
            const std::function<int(SQLConnectXML&)> answer = answers.front();
            answers.erase(answers.begin());
            return answer(c);
        });
    }
    void TearDown() override {
        // The hook goes first, as it points into this object. Box answers a failed test did not
        // use are dropped too, so the next test does not receive them.
        SetLoginDialog(nullptr);
        platform::test::ClearModalScripts();
        SQLFixture::TearDown();
    }
    // The next dialog logs in, after setting the database when one is given.
    void LogIn(const char* database = nullptr) {
        // Only the pointer is captured, so the text must live until Login has run. Null leaves the
        // database as the configuration has it, while an empty string blanks it; the two are
        // different cases for the loop.
        answers.push_back([database](SQLConnectXML& c) {
            if (database != nullptr)
                c.set_Database(CString::FromUtf8(database));
            return 1;
        });
    }
    void Answer(INT_PTR button, std::string* text = nullptr) {
        // Queues one answer for the next unanswered message box, in the order of the calls. The
        // text is written when the box comes up, so its target must still exist then and must not
        // have moved.
        ScriptModal(kModalMessageBox, [button, text](ModalContext& ctx) -> INT_PTR {
            if (text != nullptr)
                *text = CString(ctx.text).ToUtf8();
            return button;
        });
    }
    CxSQL* Login(LPCTSTR script = nullptr) {
        // The loop receives the new connection. When it returns null it has deleted it; otherwise
        // the connection comes back to the test, which must delete it.
        return DoSQLConnect(new TrackedMySQL(deleted), &app, &config, 5003, script);
    }
    // The order is the one GetTables gives, and the comparisons depend on it: expected lists are
    // written alphabetically.
    std::vector<std::string> Tables(CxSQL& sql) {
        CStringArray names;
        sql.GetTables(names);
        std::vector<std::string> out;
        for (int i = 0; i < names.GetSize(); ++i)
            out.push_back(names[i].ToUtf8());
        return out;
    }

    TestConfig config;
    // Used from the front; what a login does not consume stays for the next Login of the same
    // test.
    std::vector<std::function<int(SQLConnectXML&)>> answers;
    // One entry per showing: the database name the dialog opened with.
    std::vector<std::string> shown;
    std::vector<std::string> errorsAtDialog;
    UINT banner = 0;
    // Set by the connection of the latest Login, and only once that connection is destroyed.
    bool deleted = false;
};

// The first showing answers 5615 and the second finds the queue empty and cancels, hence two
// entries. The blank name and server have been filled in the caller's own configuration, even
// though nobody logged in.
TEST_F(LoginLoop, CancelReturnsNullAndDeletesTheConnection) {
    config.set_Name(u"");
    config.set_Server(u"");
    answers.push_back([](SQLConnectXML&) { return 5615; }); // the language changed: shown again
    EXPECT_EQ(Login(), nullptr);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_EQ(banner, 5003u);
    EXPECT_EQ(config.get_Name(), u"default");
    EXPECT_EQ(config.get_Server(), GetComputerNameW());
}

// The dialog blanks the database, so the loop has to fall back on the one the caller's
// configuration held at the start, and write it back there.
TEST_F(LoginLoop, LogsInWithTheCallersDatabaseWhenTheChosenOneHasNone) {
    LogIn("");
    CxSQL* pSQL = Login();
    ASSERT_NE(pSQL, nullptr);
    // A successful login leaves the connection alive for the caller.
    EXPECT_FALSE(deleted);
    EXPECT_TRUE(pSQL->IsConnected());
    EXPECT_EQ(config.get_Database().ToUtf8(), Name());
    delete pSQL;
}

TEST_F(LoginLoop, AConnectionFailureBringsTheDialogBackWithTheServersText) {
    answers.push_back([](SQLConnectXML& c) {
        c.set_User(u"nobody_here");
        c.set_Pass(u"wrong");
        return 1;
    });
    EXPECT_EQ(Login(), nullptr);
    // Asserted rather than expected, as the next line reads entry 1: the showing after the refused
    // login.
    ASSERT_EQ(errorsAtDialog.size(), 2u);
    EXPECT_NE(errorsAtDialog[1].find("nobody_here"), std::string::npos) << errorsAtDialog[1];
}

// The user says Yes to creating the database, but Login got no script to make it from. The refusal
// arrives as the error text of the second showing, and the server must not have gained a schema.
TEST_F(LoginLoop, AMissingDatabaseWithoutAScriptIsNotCreated) {
    const std::string missing = Name() + "_missing";
    LogIn(missing.c_str());
    std::string question;
    Answer(IDYES, &question);
    EXPECT_EQ(Login(), nullptr);
    EXPECT_NE(question.find("база данных " + missing + " не найдена"), std::string::npos) << question;
    // The test server is reached by its socket, with no port: the text names none.
    EXPECT_NE(question.find("По адресу " + config.get_Server().ToUtf8() + " установлен SQL-сервер"),
              std::string::npos)
        << question;
    ASSERT_EQ(errorsAtDialog.size(), 2u);
    EXPECT_NE(errorsAtDialog[1].find("не предусмотрено"), std::string::npos) << errorsAtDialog[1];
    // Asked through the fixture's own connection, as the login left none to ask.
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM information_schema.SCHEMATA WHERE SCHEMA_NAME='" +
                    CString::FromUtf8(missing) + u"'"),
              "0");
}

// A configuration read with a sealed password this process cannot open: the loop does not connect
// with it and brings the dialog back saying why.
TEST_F(LoginLoop, ASealedPasswordThatCannotBeOpenedIsNeverSent) {
    // 40 bytes, four of prefix and 36 of filler, which give 56 characters of Base64. No key
    // produced them, so they have the form of a sealed password but do not open.
    const std::string foreign = "T2P1" + std::string(12 + 8 + 16, 'z');
    const std::string sealed =
        Base64EncodeA(reinterpret_cast<const BYTE*>(foreign.data()), foreign.size(), BASE64_NOCRLF);
    SQLConnectXML stored;
    ASSERT_TRUE(stored.ParseXML(CString::FromUtf8(
        ("<SQLCONNECTXML Name='Moved' Server='localhost' User='root' Pass='" + sealed + "'/>").c_str())));
    // Checked before the login: if the value were read as a plain password, the loop would simply
    // fail to connect and the test would prove something else.
    ASSERT_TRUE(stored.IsPassUnopened());
    answers.push_back([&stored](SQLConnectXML& c) {
        // The copy must carry the unopened state along with the fields, since the loop sees only
        // the configuration it handed to the dialog.
        c.Copy(stored);
        return 1;
    });
    EXPECT_EQ(Login(), nullptr);
    ASSERT_EQ(errorsAtDialog.size(), 2u);
    EXPECT_NE(errorsAtDialog[1].find("Сохранённый пароль подключения «Moved» не удалось расшифровать"),
              std::string::npos)
        << errorsAtDialog[1];
    EXPECT_TRUE(deleted);
}

// The questions are HTML boxes; what the user typed is shown as the text it is.
TEST_F(LoginLoop, TheServerAndPortAsTypedAreShownAsTextInTheQuestions) {
    // A database that does not exist is needed to bring up the question whose text is examined.
    const std::string missing = Name() + "_gone";
    // The socket is reached whatever the port says; the client reads only its digits.
    answers.push_back([&missing](SQLConnectXML& c) {
        c.set_Database(CString::FromUtf8(missing.c_str()));
        // Markup typed into the port must reach the box escaped: 3306<b>& becomes
        // 3306&lt;b&gt;&amp;, and no raw tag may be left anywhere in the text.
        c.set_Port(u"3306<b>&");
        return 1;
    });
    std::string question;
    Answer(IDNO, &question);
    EXPECT_EQ(Login(), nullptr);
    EXPECT_NE(question.find("порт 3306&lt;b&gt;&amp; установлен"), std::string::npos) << question;
    EXPECT_EQ(question.find("<b>"), std::string::npos) << question;

    // The same substitution checked directly, without a server. In the last case port 0 stands for
    // no port, and the word before the placeholder goes with it: the result is the server followed
    // by db. Its ampersand is escaped once more, so a&amp;b turns into a&amp;amp;b.
    const struct {
        const char16_t* server;
        const char16_t* port;
        const char* expected;
    } cases[] = {
        {u"<b>srv</b>&1", u"3306", "&lt;b&gt;srv&lt;/b&gt;&amp;1 порт 3306 db"},
        {u"host", u"1&2<b>", "host порт 1&amp;2&lt;b&gt; db"},
        {u"a&amp;b", u"0", "a&amp;amp;b db"}, // an entity typed is shown as typed
    };
    for (const auto& c : cases) {
        TestConfig typed;
        typed.set_Server(c.server);
        typed.set_Port(c.port);
        typed.set_Database(u"db");
        EXPECT_EQ(sql_connect_detail::Placeholders(u"{server} порт {port} {dbname}", typed).ToUtf8(),
                  c.expected);
    }
}

// The course is: the first dialog names the missing database, Yes starts the script, OK closes the
// success box, and the second dialog logs in. That second login sets no database, so reaching the
// new table shows that the name chosen first was kept.
TEST_F(LoginLoop, AMissingDatabaseIsCreatedFromTheScriptAndTheNextLoginReachesIt) {
    const std::string created = Name() + "_new";
    LogIn(created.c_str());
    Answer(IDYES);
    std::string done;
    Answer(IDOK, &done);
    LogIn();
    // The semicolons at the ends of statements separate them, but the one inside the comment and
    // the one inside the quoted table name must not. A split at either would break the script, and
    // table t;1 would not appear.
    CxSQL* pSQL = Login(u"CREATE DATABASE `$$$DATABASENAME$$$`;\n-- the tables;\n"
                        u"CREATE TABLE `$$$DATABASENAME$$$`.`t;1` (a INT);");
    ASSERT_NE(pSQL, nullptr);
    EXPECT_EQ(done, "База данных успешно создана");
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_EQ(Tables(*pSQL), std::vector<std::string>{"t;1"});
    // Both queued answers were used, so the question and the success box did come.
    EXPECT_EQ(platform::test::PendingModalScripts(), 0);
    delete pSQL;
    Run(u"DROP DATABASE `" + CString::FromUtf8(created) + u"`");
}

// The first statement succeeds and the second fails on an unknown column type. MySQL cannot roll
// back a CREATE DATABASE, so the half-made database exists until the second Yes has it dropped.
// The reason for the failure then waits at the second showing.
TEST_F(LoginLoop, AFailedScriptOffersToDropWhatWasCreated) {
    const std::string created = Name() + "_half";
    LogIn(created.c_str());
    Answer(IDYES);
    std::string question;
    Answer(IDYES, &question);
    EXPECT_EQ(
        Login(u"CREATE DATABASE `$$$DATABASENAME$$$`; CREATE TABLE `$$$DATABASENAME$$$`.x (a NOSUCHTYPE)"),
        nullptr);
    EXPECT_NE(question.find("Не удалось создать базу данных " + created + " на сервере " +
                            config.get_Server().ToUtf8() + "\nУдалить"),
              std::string::npos)
        << question;
    ASSERT_EQ(errorsAtDialog.size(), 2u);
    EXPECT_NE(errorsAtDialog[1].find("Пользователь root не смог создать базу данных"), std::string::npos)
        << errorsAtDialog[1];
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM information_schema.SCHEMATA WHERE SCHEMA_NAME='" +
                    CString::FromUtf8(created) + u"'"),
              "0");
    // The lock was released: another workstation takes it at once.
    auto other = Connect();
    EXPECT_TRUE(other->LockDatabase(0));
    other->UnlockDatabase();
}

// A database that holds none of the script's tables but the settings (a restored backup of an
// empty database keeps the settings and the log) is empty: the login offers to make the tables in
// it, and keeps what was there.
TEST_F(LoginLoop, ADatabaseWithoutTheScriptsTablesIsOfferedThem) {
    const CString script = u"CREATE DATABASE `$$$DATABASENAME$$$`;\n"
                           u"CREATE TABLE `$$$DATABASENAME$$$`.`profiles` (a INT);\n"
                           u"CREATE TABLE `$$$DATABASENAME$$$`.`t;1` (a INT);";
    // The bad statement comes last, so the earlier tables have been made by then and there is
    // something to undo.
    const CString failing = script + u"\nCREATE TABLE `$$$DATABASENAME$$$`.`x` (a NOSUCHTYPE);";
    using Names = std::vector<std::string>;
    // Here profiles is the settings table: holding it does not make a database count as filled,
    // while holding t;1 does, and then no box comes. Where profiles is there already, the script's
    // own CREATE for it must neither fail the run nor replace the table. The undo removes only
    // what this run added, so profiles and syslog survive the failing script.
    const struct {
        const char* name;
        Names before; // the tables the database holds before the login, each with one row
        const CString* script;
        std::vector<INT_PTR> answers; // to the boxes that come, in order
        bool bLoggedIn;
        Names after;
    } cases[] = {
        {"made", {"syslog"}, &script, {IDYES, IDOK}, true, {"profiles", "syslog", "t;1"}},
        {"made, the settings kept",
         {"profiles", "syslog"},
         &script,
         {IDYES, IDOK},
         true,
         {"profiles", "syslog", "t;1"}},
        {"declined", {"syslog"}, &script, {IDNO}, false, {"syslog"}},
        {"failed and undone",
         {"profiles", "syslog"},
         &failing,
         {IDYES, IDYES},
         false,
         {"profiles", "syslog"}},
        {"not empty", {"t;1"}, &script, {}, true, {"t;1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string db = Name() + "_empty";
        const CString quoted = u"`" + CString::FromUtf8(db) + u"`";
        // The cases share one name, so a database left by an earlier run is cleared first.
        Run(u"DROP DATABASE IF EXISTS " + quoted);
        Run(u"CREATE DATABASE " + quoted);
        for (const std::string& table : c.before) {
            const CString name = quoted + u".`" + CString::FromUtf8(table) + u"`";
            Run(u"CREATE TABLE " + name + u" (a INT)");
            Run(u"INSERT INTO " + name + u" VALUES (7)");
        }
        shown.clear();
        // Sized in full before any address is taken: Answer keeps pointers to the elements, and a
        // vector that grew would move them.
        std::vector<std::string> texts(c.answers.size());
        for (size_t i = 0; i < c.answers.size(); ++i)
            Answer(c.answers[i], &texts[i]);
        LogIn(db.c_str());
        // Making the tables leads back to the dialog, so those cases need a second login to get
        // in.
        if (c.bLoggedIn)
            LogIn(db.c_str());
        CxSQL* pSQL = Login(*c.script);
        EXPECT_EQ(pSQL != nullptr, c.bLoggedIn);
        EXPECT_EQ(platform::test::PendingModalScripts(), 0);
        if (!c.answers.empty()) {
            EXPECT_NE(
                texts[0].find("База данных " + db + " на сервере " + config.get_Server().ToUtf8() + " пуста"),
                std::string::npos)
                << texts[0];
        }
        // Null in the declined and failed cases, where delete does nothing. The checks below use a
        // new connection for the same reason.
        delete pSQL;
        auto other = Connect();
        // Tables lists the current database, so it has to be selected first.
        other->Query(u"USE " + quoted);
        EXPECT_EQ(Tables(*other), c.after);
        // What was there keeps its rows.
        for (const std::string& table : c.before)
            EXPECT_EQ(Value(u"SELECT COUNT(*) FROM " + quoted + u".`" + CString::FromUtf8(table) + u"`"), "1")
                << table;
        Run(u"DROP DATABASE " + quoted);
        platform::test::ClearModalScripts();
    }
}

// A start whose server died while the script ran left the script's first tables and no schema
// version: the next login finishes the creation and says so, keeping what the tables hold. What it
// began goes only after the user's Yes, and only while it holds nothing but the script's empty
// tables.
TEST_F(LoginLoop, ACreationCutShortIsFinishedAtTheNextLogin) {
    // The version row goes in last, which is what makes its absence the sign of a creation that
    // did not finish. That INSERT names its table without a database, so it depends on the USE
    // above it.
    const CString script = u"CREATE DATABASE `$$$DATABASENAME$$$`;\n"
                           u"USE `$$$DATABASENAME$$$`;\n"
                           u"CREATE TABLE `$$$DATABASENAME$$$`.`a` (n INT);\n"
                           u"CREATE TABLE `$$$DATABASENAME$$$`.`dbsettings` (cVariable VARCHAR(64) PRIMARY "
                           u"KEY, cValue VARCHAR(64));\n"
                           u"CREATE TABLE `$$$DATABASENAME$$$`.`b` (n INT);\n"
                           u"INSERT INTO `dbsettings` VALUES ('DatabaseVersion','5');";
    CString failing = script;
    // Puts a failing statement just before the version row: a, dbsettings and b are made, the
    // version is not.
    failing.Replace(u"INSERT INTO", u"CREATE TABLE `$$$DATABASENAME$$$`.`x` (n NOSUCHTYPE);\nINSERT INTO");
    // The same columns as in the script, because the script's INSERT must fit a table that was
    // there before it ran.
    const CString settings =
        u"CREATE TABLE {db}.dbsettings (cVariable VARCHAR(64) PRIMARY KEY, cValue VARCHAR(64))";
    using Lines = std::vector<CString>;
    using Names = std::vector<std::string>;
    // The scripts write version 5, so the 4 that remains in the complete case shows that the
    // script was not run again. A database holding only dbsettings lacks the script's first table,
    // a, and is therefore not taken for a creation cut short. After a failed finish the tables may
    // go only if the user agrees and they are empty; with a row in a, no question comes at all.
    const struct {
        const char* name;
        Lines before; // what the database holds before the login
        const CString* script;
        std::vector<INT_PTR> answers; // to the boxes that come, in order
        bool bFinished;               // the box says the creation was finished
        bool bLoggedIn;
        Names after;
        const char* version; // DatabaseVersion afterwards, null for none
    } cases[] = {
        {"after its first table",
         {u"CREATE TABLE {db}.a (n INT)"},
         &script,
         {IDOK},
         true,
         true,
         {"a", "b", "dbsettings"},
         "5"},
        {"after a row went in",
         {u"CREATE TABLE {db}.a (n INT)", u"INSERT INTO {db}.a VALUES (7)"},
         &script,
         {IDOK},
         true,
         true,
         {"a", "b", "dbsettings"},
         "5"},
        {"before the version",
         {u"CREATE TABLE {db}.a (n INT)", settings, u"CREATE TABLE {db}.b (n INT)"},
         &script,
         {IDOK},
         true,
         true,
         {"a", "b", "dbsettings"},
         "5"},
        {"complete",
         {u"CREATE TABLE {db}.a (n INT)", settings, u"CREATE TABLE {db}.b (n INT)",
          u"INSERT INTO {db}.dbsettings VALUES ('DatabaseVersion','4')"},
         &script,
         {},
         false,
         true,
         {"a", "b", "dbsettings"},
         "4"},
        // Not the script's first tables: another program's, which the login leaves to the update.
        {"another program's settings", {settings}, &script, {}, false, true, {"dbsettings"}, nullptr},
        {"failed again and removed",
         {u"CREATE TABLE {db}.a (n INT)"},
         &failing,
         {IDYES},
         false,
         false,
         {},
         nullptr},
        {"failed again, kept",
         {u"CREATE TABLE {db}.a (n INT)"},
         &failing,
         {IDNO},
         false,
         false,
         {"a", "b", "dbsettings"},
         nullptr},
        // A row is data: the failed finish never offers to remove it.
        {"failed again with a row",
         {u"CREATE TABLE {db}.a (n INT)", u"INSERT INTO {db}.a VALUES (7)"},
         &failing,
         {},
         false,
         false,
         {"a", "b", "dbsettings"},
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string db = Name() + "_cut";
        const CString quoted = u"`" + CString::FromUtf8(db) + u"`";
        Run(u"DROP DATABASE IF EXISTS " + quoted);
        Run(u"CREATE DATABASE " + quoted);
        // Taken by value, as the placeholder is replaced in the copy; the original text is looked
        // at again after the login.
        for (CString line : c.before) {
            line.Replace(u"{db}", quoted);
            Run(line);
        }
        shown.clear();
        std::vector<std::string> texts(c.answers.size());
        for (size_t i = 0; i < c.answers.size(); ++i)
            Answer(c.answers[i], &texts[i]);
        LogIn(db.c_str());
        // The box about the finished creation leads back to the dialog. A case without boxes gets
        // in at its first login, and a spare answer would stay queued and open the next case.
        if (!c.answers.empty() && c.bLoggedIn)
            LogIn(db.c_str());
        CxSQL* pSQL = Login(*c.script);
        EXPECT_EQ(pSQL != nullptr, c.bLoggedIn);
        EXPECT_EQ(platform::test::PendingModalScripts(), 0);
        if (c.bFinished) {
            EXPECT_NE(texts[0].find("Создание базы данных " + db + " на сервере " +
                                    config.get_Server().ToUtf8() + " было прервано"),
                      std::string::npos)
                << texts[0];
        } else if (!texts.empty()) {
            EXPECT_NE(texts[0].find("Удалить то, что было создано?"), std::string::npos) << texts[0];
        }
        delete pSQL;
        auto other = Connect();
        other->Query(u"USE " + quoted);
        EXPECT_EQ(Tables(*other), c.after);
        // Where the tables were removed there is no dbsettings to query, and the statement itself
        // would fail.
        if (std::find(c.after.begin(), c.after.end(), "dbsettings") != c.after.end()) {
            // MAX over no rows gives NULL, which COALESCE turns into none, so a missing version
            // still yields one row to compare.
            EXPECT_EQ(Value(u"SELECT COALESCE(MAX(cValue),'none') FROM " + quoted +
                            u".dbsettings WHERE cVariable='DatabaseVersion'"),
                      c.version != nullptr ? c.version : "none");
        }
        // Picks the two cases that put a row into a. The size is tested first, since some cases
        // have no second line.
        if (c.before.size() > 1 && c.before[1].Find(u"INSERT INTO {db}.a") == 0) {
            EXPECT_EQ(Value(u"SELECT COUNT(*) FROM " + quoted + u".a"), "1");
        }
        Run(u"DROP DATABASE " + quoted);
        platform::test::ClearModalScripts();
    }
}

TEST_F(LoginLoop, DatabaseNamesThatCouldChangeAStatementAreRefused) {
    const char* names[] = {"x`; DROP DATABASE y; --", "it's", "a b", "a/b", "a.b", "x\\y"};
    for (const char* bad : names) {
        // The records pile up over the logins of one test; without clearing them, the count of two
        // would hold for the first name only.
        shown.clear();
        errorsAtDialog.clear();
        LogIn(bad);
        EXPECT_EQ(Login(), nullptr) << bad;
        ASSERT_EQ(errorsAtDialog.size(), 2u);
        EXPECT_NE(errorsAtDialog[1].find("Недопустимое имя базы данных"), std::string::npos) << bad;
    }
    // One character over the 64 that MySQL allows. Letters outside ASCII, digits and the
    // underscore are accepted.
    EXPECT_FALSE(IsValidDatabaseName(CString(u'a', 65)));
    EXPECT_TRUE(IsValidDatabaseName(u"app_tandor"));
    EXPECT_TRUE(IsValidDatabaseName(u"база_1"));
}

// A plain login already does the clean-up. Tables that carry the same marks further inside the
// name are not work tables and must stay.
TEST_F(LoginLoop, WorkTablesAreDroppedByTheirPrefixOnly) {
    Run(u"CREATE TABLE `__temporary__rep` (a INT)");
    Run(u"CREATE TABLE `my__temporary__` (a INT)");
    Run(u"CREATE TABLE `my__backup__x` (a INT)");
    LogIn();
    CxSQL* pSQL = Login();
    ASSERT_NE(pSQL, nullptr);
    EXPECT_EQ(Tables(*pSQL), (std::vector<std::string>{"my__backup__x", "my__temporary__"}));
    delete pSQL;
}

// A __backup__ copy beside its table is the trace of a restore that did not finish. No must leave
// both as they are, 1 in the table and 2 in the copy. Yes puts the copy in place of the table, so
// clientdata then holds 2 and the copy is gone.
TEST_F(LoginLoop, AnInterruptedRestoreIsUndoneOnlyWhenTheUserAgrees) {
    Run(u"CREATE TABLE clientdata (v INT)");
    Run(u"INSERT INTO clientdata VALUES (1)");
    Run(u"CREATE TABLE `__backup__clientdata` (v INT)");
    Run(u"INSERT INTO `__backup__clientdata` VALUES (2)");

    LogIn();
    std::string question;
    Answer(IDNO, &question);
    EXPECT_EQ(Login(), nullptr); // No: the dialog again, then cancel
    EXPECT_NE(question.find("Отменить изменения?"), std::string::npos);
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_EQ(Value(u"SELECT v FROM clientdata"), "1");
    EXPECT_EQ(Value(u"SELECT v FROM `__backup__clientdata`"), "2");

    // The first login changed nothing on the server, so the same question comes again.
    LogIn();
    Answer(IDYES);
    CxSQL* pSQL = Login();
    ASSERT_NE(pSQL, nullptr);
    EXPECT_EQ(Tables(*pSQL), std::vector<std::string>{"clientdata"});
    EXPECT_EQ(Value(u"SELECT v FROM clientdata"), "2");
    delete pSQL;
}

TEST_F(LoginLoop, SavingAllTablesLeavesTheWatchAndTheLogAndRestoresQuietly) {
    for (LPCTSTR t : {u"a", u"WatchDog", u"SYSLOG", u"z"})
        Run(u"CREATE TABLE `" + CString(t) + u"` (v INT)");
    Run(u"INSERT INTO a VALUES (7)");
    // An empty string means success. Tables a and z are renamed to their __backup__ names, while
    // the two named in mixed case stay and are listed in lower case.
    EXPECT_EQ(SaveToTemporaryTables(&SQL()), u"");
    EXPECT_EQ(Tables(SQL()), (std::vector<std::string>{"__backup__a", "__backup__z", "syslog", "watchdog"}));
    Run(u"CREATE TABLE a (v INT)"); // what a failed restore left
    // Table a exists again and is empty, yet the saved copy wins, so its row with 7 is back. Table
    // z has no rival and just returns to its name.
    EXPECT_EQ(RemoveTemporaryTables(&SQL(), 1, 1), 1);
    EXPECT_EQ(Tables(SQL()), (std::vector<std::string>{"a", "syslog", "watchdog", "z"}));
    EXPECT_EQ(Value(u"SELECT v FROM a"), "7");
}

// An after-login object that counts its start-up calls.
class AfterLogin : public CSelfRegisterObject {
public:
    // The first pass only joins the group whose members are called after a login; the later call
    // is the one that counts.
    void Init(int bFirstPass) override {
        if (bFirstPass)
            JoinGroup(srgAfterDatabase);
        else
            ++calls;
    }
    int calls = 0;
};

TEST_F(LoginLoop, InitSQLHandsTheConnectionOverAndShutdownSQLReleasesIt) {
    EXPECT_EQ(InitSQL(nullptr, 1), 0);
    AfterLogin after;
    // Joins the group by hand, before the connection is handed over; otherwise InitSQL would not
    // reach this object.
    after.Init(1);

    bool firstDeleted = false;
    // From the successful InitSQL on, the connection belongs to the globals: the test does not
    // delete it and watches the flag instead.
    auto* pFirst = new TrackedMySQL(firstDeleted);
    ASSERT_TRUE(pFirst->Connect(&config));
    ASSERT_EQ(InitSQL(pFirst, 1), 1);
    EXPECT_EQ(CxSQL::GetAppConnection(), pFirst);
    EXPECT_EQ(g_pBaseSQLConnection.m_pObj, pFirst);
    // The background connection must be a separate, connected object, not a second pointer to the
    // first.
    ASSERT_NE(g_pBaseBGSQL.m_pObj, nullptr);
    EXPECT_NE(g_pBaseBGSQL.m_pObj, pFirst);
    EXPECT_TRUE(g_pBaseBGSQL.m_pObj->IsConnected());
    EXPECT_EQ(GetBackgroundSQL(), g_pBaseBGSQL.m_pObj);
    EXPECT_EQ(after.calls, 1);

    // A second attempt replaces the first and deletes it.
    bool secondDeleted = false;
    auto* pSecond = new TrackedMySQL(secondDeleted);
    ASSERT_TRUE(pSecond->Connect(&config));
    ASSERT_EQ(InitSQL(pSecond, 0), 1); // the update runs
    EXPECT_TRUE(firstDeleted);
    EXPECT_EQ(CxSQL::GetAppConnection(), pSecond);
    EXPECT_EQ(after.calls, 2);

    // Releases both connections, and the lookups must then give null, not pointers to deleted
    // objects.
    ShutdownSQL();
    EXPECT_TRUE(secondDeleted);
    EXPECT_EQ(CxSQL::GetAppConnection(), nullptr);
    EXPECT_EQ(g_pBaseBGSQL.m_pObj, nullptr);
    EXPECT_EQ(GetBackgroundSQL(), nullptr);
    EXPECT_EQ(GetUserNameW(), u"");
}

} // namespace
