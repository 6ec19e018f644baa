// The register's export of an exchange package on its own database (creation script and updaters):
// the service points' town check of command 5191, and a package written through the wizard's pages
// with the register's hooks.

#include "tandor2/exchange/ExportCommand.h"

#include "dbcore/backup/CSQLExportWizard.h"
#include "dbcore/backup/PackageSignature.h"
#include "dbcore/sqlaccess/CxSQLDBUpdater.h"
#include "dbcore/sqlaccess/CxSQLProfileManager.h"
#include "dbcore/sqlaccess/SystemTables.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/CStringVars.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "pelmarlib/dbmodel/SafeSQL.h"
#include "platform/afx/collections/CMapStringToString.h"
#include "platform/base/crt/Locale.h"
#include "platform/win/test/ModalScript.h"
#include "platform/win/test/TestDriver.h"
#include "platform/win/window/WindowSurface.h"
#include "tandor2/database/CSQLDBUpdater.h"
#include "tandor2/database/RegisterSchema.h"
#include "tandor2/exchange/TandorSQLImportWizardHelper.h"
#include "tests/dbcore/SystemTablesSupport.h"
#include "tests/dbcore/backup/BackupFileTestSupport.h"
#include "tests/pelmarlib/controls/StaticTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tests/support/mysql/TestConnection.h"
#include "tests/tandor2/database/DictionaryFixture.h"
#include "tests/support/ControlLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using testsupport::TempFolderFixture;

// The application object the exchange code runs under in these tests. It replaces two of the base
// class's strings, which differ only in case, and leaves the rest to CPelmarApp. The package test
// expects both spellings: "Tandor2" as SCAppID in the package header and "tandor2" at the start of
// the file name.
class RegisterApp : public CPelmarApp {
public:
    CString GetAppString(UINT nIndex) override {
        if (nIndex == 2)
            return u"Tandor2";
        if (nIndex == 5)
            return u"tandor2";
        return CPelmarApp::GetAppString(nIndex);
    }
};

// Builds a fresh register database for each test and hangs the program's global state on it: the
// application connection, the table definitions, the profile manager and the key path in the
// environment. All of these outlive a test unless undone, so whatever SetUp installs needs its
// counterpart in TearDown.
class TandorExportTest : public TempFolderFixture<TestConnection> {
protected:
    // The order matters: the connection comes first, then the database and its updaters, the table
    // definitions, the profile table and its manager, and last the settings that are saved through
    // that manager. A failed ASSERT leaves SetUp early and the test body does not run, but
    // TearDown still does.
    void SetUp() override {
        platform::test::BeginTest(&Fail);
        TempFolderFixture::SetUp();
        if (!IsOpen())
            GTEST_SKIP();
        ::setenv("TANDOR2_EXCHANGE_KEY", (m_native + "/exchange.key").c_str(), 1);
        CxSQL::SetAppConnection(&SQL());
        // The creation script is made for this same database name, so whatever an earlier test
        // left under it has to go first.
        Run(u"DROP DATABASE IF EXISTS " + QuoteSQLName(CString::FromUtf8(Name())));
        CString script;
        ASSERT_TRUE(CreationScriptFor(CString::FromUtf8(Name()), script));
        ASSERT_TRUE(SQL().MultiQuery(script)) << SQL().GetSqlErrorString().ToUtf8();
        // Both updaters are initialised before UpdateDatabase, which must answer 1 for the rest of
        // the setup to go on.
        g_SQLDBUpdater_dbcore.Init(1);
        RegisterDBUpdaterInstance().Init(1);
        ASSERT_EQ(UpdateDatabase(), 1);
        m_dictionary = std::make_unique<DictionarySchema>();
        // The library's own definitions too, as the program's table check makes them.
        g_SelfTablesdbcore.CreateTables();
        g_SelfTablesdbcore.LinkTables();
        ASSERT_EQ(CxSQLProfileManager::CheckProfileTable(), 1);
        // SaveToProfile below needs a profile manager in place, and the manager is given the table
        // that the line above has just checked.
        app.SetProfileManager(new CxSQLProfileManager(&SQL(), u"profiles", u"anna"));
        // The export folder is the wizard's setting, as the settings tab stores it.
        ExportSettings settings;
        // The same folder that Files() lists as m_native + "/export"; the two spellings have to be
        // kept in step.
        settings.set_BackupFolder(m_dir + u"\\export");
        settings.set_OpenFolder(0);
        ASSERT_TRUE(settings.SaveToProfile());
        // In MySQL a 0 written to an auto-increment column is replaced by the next number unless
        // this mode is on; the organisation's row below must keep ROWID 0. CONCAT keeps the modes
        // already set, and SESSION limits the change to this connection.
        Run(u"SET SESSION sql_mode = CONCAT(@@sql_mode, ',NO_AUTO_VALUE_ON_ZERO')");
        Run(u"INSERT INTO orginf (ROWID, cOrgID, cOrgName) VALUES (0, 'AB-17', 'Своя')");
    }
    // Also runs after a skipped or half-finished SetUp, hence the IsOpen() check. The definitions
    // are released while the application connection is still set; the connection is cleared after
    // them and before the base class takes its own part down.
    void TearDown() override {
        if (IsOpen()) {
            platform::test::ClearModalScripts();
            app.SetProfileManager(nullptr);
            ReleaseSystemTables();
            m_dictionary.reset();
            CxSQL::SetAppConnection(nullptr);
        }
        ::unsetenv("TANDOR2_EXCHANGE_KEY");
        TempFolderFixture::TearDown();
        platform::test::EndTest();
        platform::ResetCrtLocale();
    }
    // Turns a complaint of the window system into a test failure without stopping the test.
    static void Fail(const char* message) { ADD_FAILURE() << "window system: " << message; }

    // Gives bare file names in no particular order. With the error_code a missing export folder
    // yields an empty list instead of an exception, so the caller's size check reports it.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& e : std::filesystem::directory_iterator(m_native + "/export", error))
            names.push_back(e.path().filename().string());
        return names;
    }

    RegisterApp app;
    std::unique_ptr<DictionarySchema> m_dictionary;
};

// Runs the command once per set of rows and checks that the message box and the wizard exclude
// each other: a point without a town brings the box, otherwise the wizard opens.
TEST_F(TandorExportTest, APointWithoutItsTownStopsTheExportAndAFolderDoesNot) {
    struct Case {
        const char* what;
        const char16_t* rows; // service points: (bIsFolder, nTown)
        int missing;          // what the check answers
    };
    const Case cases[] = {
        {"a point with town 0", u"(0, 0), (0, 5)", 1},
        {"a point with no town at all", u"(0, NULL), (0, 5)", 1},
        {"a folder without a town", u"(1, 0), (0, 5)", 0},
        {"every point has its town", u"(0, 5)", 0},
    };
    // A database of another origin may leave the column open.
    Run(u"ALTER TABLE dir MODIFY nTown INT NULL");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rows as written, with the directory type in front.
        CString rows(c.rows);
        // Puts nDirType 1 into every row: "(0, 0), (0, 5)" becomes "(1, 0, 0), (1, 0, 5)",
        // matching the three columns of the INSERT.
        rows.Replace(u"(", u"(1, ");
        Run(u"DELETE FROM dir");
        Run(u"INSERT INTO dir (nDirType, bIsFolder, nTown) VALUES " + rows);
        EXPECT_EQ(FindServicePointWithoutTown(), c.missing);

        std::string message;
        bool bWizard = false;
        // Both scripts are set for every case although only one should be used, so a wrong turn
        // shows up in the expectations below and not as an unscripted window.
        platform::test::ScriptModal(platform::test::kModalMessageBox, [&](platform::test::ModalContext& ctx) {
            message = CString(ctx.text).ToUtf8();
            return INT_PTR(IDOK);
        });
        platform::test::ScriptModal(
            platform::test::kModalDialog, [&](platform::test::ModalContext& ctx) -> INT_PTR {
                // A dialog that is not the wizard, or has no permanent window object, casts to
                // null and leaves bWizard false.
                bWizard = dynamic_cast<CSQLExportWizard*>(CWnd::FromHandlePermanent(ctx.hwnd)) != nullptr;
                ::SendMessage(ctx.hwnd, WM_COMMAND, IDCANCEL, 0);
                return 0;
            });
        RunExportCommand(nullptr);
        EXPECT_EQ(bWizard, c.missing == 0);
        // rfind with position 0 asks whether the message begins with this text. If no box appeared
        // the message is empty and the answer is false, as the cases with missing 0 expect.
        EXPECT_EQ(message.rfind(
                      "Перед экспортом данных, необходимо заполнить поле «Географическое расположение ПОУ»",
                      0) == 0,
                  c.missing == 1)
            << message;
        // Removes the script this case did not use. Otherwise it would answer for a later case, or
        // for the unreadable table after the loop, where no window may appear.
        platform::test::ClearModalScripts();
    }
    // A directory that cannot be read: no word, no wizard (an unscripted box would fail the test).
    Run(u"RENAME TABLE dir TO dir_aside");
    // With the table renamed its query fails, and -1 keeps that apart from 0, "no point lacks a
    // town".
    EXPECT_EQ(FindServicePointWithoutTown(), -1);
    RunExportCommand(nullptr);
    Run(u"RENAME TABLE dir_aside TO dir");
}

TEST_F(TandorExportTest, WizardWritesTheRegistersPackageWithItsHooks) {
    Run(u"INSERT INTO dir (ROWID, nDirType, bIsFolder, nTown, cString) VALUES (1, 1, 0, 5, 'Пункт')");
    // A table the data model does not know: it must be named in the log and be absent from the
    // package.
    Run(u"CREATE TABLE stray (n INT)");
    Run(u"INSERT INTO clientdata (ROWID, cClientCode, cSurname, cName) VALUES (1, 'AB12', 'Иванов', 'Иван')");
    CString welcome, summary, history;
    bool bSecondPage = false;
    // Walks the wizard with four IDOKs: start page to second page, on to the summary, run, finish.
    // The texts are copied into the test's own variables because they are checked after
    // RunExportCommand returns.
    platform::test::ScriptModal(
        platform::test::kModalDialog, [&](platform::test::ModalContext& ctx) -> INT_PTR {
            // Pending messages are handled before the page is looked at, here and after each step;
            // GetCurrentPage is asked anew because every IDOK may change it.
            platform::test::RunUntilIdle();
            auto* pWizard = dynamic_cast<CSQLExportWizard*>(CWnd::FromHandlePermanent(ctx.hwnd));
            if (pWizard == nullptr)
                return 0;
            if (auto* pStart = dynamic_cast<CSQLExportStartPage*>(pWizard->GetCurrentPage())) {
                pStart->GetTextCtrl().GetWindowText(welcome);
                ExpectDrawnWindowSound(ctx.hwnd);
                EXPECT_TRUE(platform::SaveTopLevelWindowPng(
                    ctx.hwnd, (statictest::PictureFolder() / "CSQLExportStartPage.png").string().c_str()));
            }
            ::SendMessage(ctx.hwnd, WM_COMMAND, IDOK, 0);
            platform::test::RunUntilIdle();
            bSecondPage = dynamic_cast<CSQLExportSecondPage*>(pWizard->GetCurrentPage()) != nullptr;
            ::SendMessage(ctx.hwnd, WM_COMMAND, IDOK, 0);
            platform::test::RunUntilIdle();
            summary = pWizard->GetSummary(pWizard->GetCurrentPage());
            ::SendMessage(ctx.hwnd, WM_COMMAND, IDOK, 0); // run
            platform::test::RunUntilIdle();
            // Read after the run has gone idle and before the last IDOK, while the wizard is still
            // there to ask.
            history = pWizard->GetProcessor()->GetHistory();
            ::SendMessage(ctx.hwnd, WM_COMMAND, IDOK, 0);
            return 0;
        });
    RunExportCommand(nullptr);
    EXPECT_NE(welcome.Find(u"Добро пожаловать"), -1) << welcome.ToUtf8();
    EXPECT_TRUE(bSecondPage);
    // What is not sent: the towns, and the clients' names.
    EXPECT_NE(summary.Find(u"Экспорт всех данных"), -1) << summary.ToUtf8();
    EXPECT_NE(summary.Find(u"Tаблица <b>"), -1) << summary.ToUtf8();
    EXPECT_NE(summary.Find(u"<b>Фамилия</b> из таблицы <b>"), -1) << summary.ToUtf8();
    EXPECT_NE(history.Find(u"Тестирование успешно завершено"), -1) << history.ToUtf8();
    EXPECT_NE(history.Find(u"Экспорт завершен"), -1) << history.ToUtf8();
    // Every table the data model lacks is said to be skipped, the schema's own comparison tables
    // as much as one nobody made; the model's own are sent or, when not exportable, left out
    // without a word.
    const std::string log = history.ToUtf8();
    std::vector<std::string> warned;
    // Collects every table name the log puts after this word: "Таблица 'stray'" gives "stray", the
    // text up to the next quote. Offsets are UTF-8 bytes, which is why the prefix length is taken
    // from size().
    for (size_t at = log.find("Таблица '"); at != std::string::npos; at = log.find("Таблица '", at + 1)) {
        const size_t start = at + std::string("Таблица '").size();
        const std::string table = log.substr(start, log.find('\'', start) - start);
        EXPECT_EQ(g_pDatabase->FindTable(CString::FromUtf8(table)), nullptr) << table;
        warned.push_back(table);
    }
    // Exactly once each: a table that is not mentioned fails here, and so does one mentioned
    // twice.
    for (const char* table : {"stray", "cmp_loadids", "orginfo"})
        EXPECT_EQ(std::count(warned.begin(), warned.end(), table), 1) << table << "\n" << log;

    const std::vector<std::string> files = Files();
    ASSERT_EQ(files.size(), 1u) << history.ToUtf8();
    EXPECT_EQ(files[0].rfind("tandor2(AB-17)-", 0), 0u) << files[0];
    // The ending "(F).upz2" is 8 characters long.
    EXPECT_EQ(files[0].substr(files[0].size() - 8), "(F).upz2") << files[0];
    const CString path = Path(CString::FromUtf8("export/" + files[0]));
    EXPECT_EQ(VerifyPackageFile(path).state, psGood);
    CNDXBackup file;
    backuptest::Collect read(file);
    ASSERT_TRUE(read.ReadFile(path));
    EXPECT_EQ(read.m_header["DataType"], "Export");
    EXPECT_EQ(read.m_header["OrgID"], "AB-17");
    EXPECT_EQ(read.m_header["SCAppID"], "Tandor2");
    EXPECT_EQ(read.m_tables.count("towns"), 0u);
    EXPECT_EQ(read.m_tables.count("syslog"), 0u);
    EXPECT_EQ(read.m_tables.count("cmp_loadids"), 0u);
    EXPECT_EQ(read.m_tables.count("stray"), 0u);
    EXPECT_EQ(read.m_tables.count("dbsettings"), 1u);
    ASSERT_EQ(read.m_tables.count("clientdata"), 1u);
    const std::string& clients = read.m_tables["clientdata"];
    EXPECT_NE(clients.find("'AB12'"), std::string::npos) << clients;
    // The surname is searched for without quotes and the first name with them, since "Иван" is
    // also the beginning of "Иванов"; the quotes make the second check speak of the first name
    // alone.
    EXPECT_EQ(clients.find("Иванов"), std::string::npos) << clients;
    EXPECT_EQ(clients.find("'Иван'"), std::string::npos) << clients;
    EXPECT_NE(read.m_tables["dir"].find("'Пункт'"), std::string::npos) << read.m_tables["dir"];
    EXPECT_NE(read.m_tables["orginf"].find("'AB-17'"), std::string::npos);
}

// The export that makes the organisation's key says so, with its fingerprint and what a head that
// trusted an earlier key will need before it takes the next package; an export with that key
// says nothing of it.
TEST_F(TandorExportTest, ANewExchangeKeyIsSaidInTheLogOfTheExportThatMadeIt) {
    Run(u"INSERT INTO dir (ROWID, nDirType, bIsFolder, nTown, cString) VALUES (1, 1, 0, 5, 'Пункт')");
    std::vector<std::string> logs;
    // Each export gets its own folder, but both use the key file named in the environment by
    // SetUp. The first run finds none and makes it, the second finds it there.
    for (const char16_t* pszFolder : {u"\\first", u"\\second"}) {
        CTandorSQLImportWizard_Helper hooks;
        CSQLExportWizard wizard(&hooks);
        wizard.GetExportSettings()->set_BackupFolder(m_dir + pszFolder);
        wizard.GetExportSettings()->set_OpenFolder(0);
        auto* pExport = new CSQLExportWizardProcessor;
        wizard.RegisterPage(pExport);
        // The processor is called directly, with no dialog shown, so no modal script is needed.
        EXPECT_EQ(pExport->Process(), 1) << pExport->GetRunLog().ToUtf8();
        logs.push_back(pExport->GetRunLog().ToUtf8());
    }
    CExchangeKey key;
    CString error;
    ASSERT_TRUE(key.Load(m_native + "/exchange.key", FALSE, error)) << error.ToUtf8();
    // Shows that the key was read from the file the exports left behind, so the fingerprint
    // compared below belongs to the key on disk.
    EXPECT_FALSE(key.WasCreated());
    for (const std::string& part :
         {std::string("Для этого экспорта создан новый ключ организации ") + m_native + "/exchange.key",
          ExchangeKeyFingerprint(key.GetPublicKey()).ToUtf8(),
          std::string("следующий пакет она примет только после того, как примет ключ заново")})
        EXPECT_NE(logs[0].find(part), std::string::npos) << part << "\n" << logs[0];
    // Only the words common to any such notice are searched for, so the check does not depend on
    // the path or the fingerprint.
    EXPECT_EQ(logs[1].find("создан новый ключ"), std::string::npos) << logs[1];
}

} // namespace
