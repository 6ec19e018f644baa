/*
 * Runs the SQL export from end to end against a live database and checks the package, the log, the
 * file name and the wizard pages. The fixture creates real tables, describes part of them in a
 * model of tables and fields with export flags, and registers a processor page with a wizard.
 * Tests then call the processor directly, list the output folder and read the written file back
 * with the reader of its form. A refused run has to leave that folder empty and give its reason.
 * The later tests need no finished run: one builds file names from fixed inputs, the other opens
 * the wizard window.
 */
#include "dbcore/backup/CSQLExportWizard.h"

#include "dbcore/backup/CSQLImportWizard_Helper.h"
#include "dbcore/backup/PackageSignature.h"
#include "dbcore/sqlaccess/CvDBTest.h"
#include "dbcore/sqlaccess/CxSQLProfileManager.h"
#include "dbcore/sqlaccess/CxDatabaseEx.h"
#include "pelmarlib/core/BuiltinEnums.h"
#include "pelmarlib/core/CAccessManager.h"
#include "pelmarlib/core/CStringVars.h"
#include "platform/afx/collections/CMapStringToString.h"
#include "pelmarlib/resources/WizardDialogs.h"
#include "platform/win/test/TestDriver.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/pelmarlib/controls/StaticTestSupport.h"
#include "tests/dbcore/SQLFixture.h"
#include "tests/dbcore/backup/BackupFileTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ControlLayout.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using testsupport::TempFolderFixture;

// Reports ttTree for each registered table, clients and hidden as well as dir, so the type never
// depends on the columns a test declares.
class Table : public CxTable {
public:
    using CxTable::CxTable;
    TableTypes GetTableType() override { return ttTree; }
};

// Supplies the organisation code without any lookup. The package test sets no code of its own, so
// the 17 it expects in the header and in the file name comes from m_code.
class ExportHelper : public CSQLImportWizard_Helper {
public:
    CString GetOwnOrgID() override { return m_code; }
    int FindRegionID(LPCTSTR, LPCTSTR) override { return -1; }
    int RegisterOrgID(LPCTSTR, LPCTSTR) override { return -1; }
    CString OnGetMergeField(LPCTSTR, LPCTSTR, LPCTSTR pszDefault) override { return pszDefault; }
    int OnPrepareMerge() override { return 1; }
    void OnSetHeader(CStringVars& header) override { header.SetVar(u"SCAppID", u"tandor-test"); }
    CString m_code = u"17";
};

// A check of the database that fails while the test says so.
bool g_checkFails = false;
// The test holds only the factory for this class and no instance of it, so the outcome is steered
// through the global flag: FullTest returns 0 while the flag is set and 1 otherwise.
class FailingCheck : public CvDBTest {
public:
    CString GetTestName() override { return u"проверка"; }
    int TestMode0() override { return 1; }
    int TestMode1() override { return 1; }
    int FullTest() override { return g_checkFails ? 0 : 1; }
    int GetOrderKey() override { return 1; }
};

class ExportTest : public TempFolderFixture<SQLFixture> {
protected:
    // Skipping or failing here leaves the fixture half built, with m_wizard and m_processor still
    // null. GoogleTest then passes over the test body but still calls TearDown, which therefore
    // has to work on empty members.
    void SetUp() override {
        TempFolderFixture::SetUp();
        if (!IsOpen())
            GTEST_SKIP();
        ::setenv("TANDOR2_EXCHANGE_KEY", (m_native + "/exchange.key").c_str(), 1);
        CxDatabase::SetPrefix(u"");
        g_pDatabase = new CxDatabaseEx;
        Exec("CREATE TABLE clients (ROWID INT PRIMARY KEY, cCode VARCHAR(40), cSecret VARCHAR(40), "
             "nRegionDataID "
             "INT) DEFAULT CHARSET=utf8mb4");
        // Rows merged earlier from another organisation travel with the sender's own.
        Exec("INSERT INTO clients VALUES (1, 'AB12', 'тайна', 0), (2, 'CD`3.7', 'x', 3)");
        Exec("CREATE TABLE dir (ROWID INT PRIMARY KEY, nGroupID INT, bIsFolder INT, cString VARCHAR(40), "
             "nDirType "
             "INT, cPhone VARCHAR(20)) DEFAULT CHARSET=utf8mb4");
        // A folder and an item inside it, both with nDirType 1. They differ in bIsFolder, which
        // decides whether cString is sent: the folder keeps its name and the item's becomes NULL.
        Exec("INSERT INTO dir VALUES (1, 0, 1, 'Папка', 1, '111'), (2, 1, 0, 'Пункт', 1, '222')");
        // None of the next three tables may reach the package. hidden is registered below without
        // xtfExportable, while stray and syslog are not registered at all. The log is expected to
        // name stray and to say nothing of hidden.
        Exec("CREATE TABLE hidden (ROWID INT PRIMARY KEY)");
        Exec("CREATE TABLE stray (ROWID INT PRIMARY KEY)");
        Exec("CREATE TABLE syslog (id INT)");
        // The all-users values of a run go to the profile table.
        ASSERT_EQ(CxSQLProfileManager::CheckProfileTable(), 1);
        app.SetProfileManager(new CxSQLProfileManager(&SQL(), u"profiles", u"anna"));

        Table* pClients = Add(u"clients", u"Клиенты");
        pClients->SetFlag(xtfExportable);
        pClients->RegisterField(1, u"ROWID", u"Код", DWORD(ftROWID))->SetFlag(xtfExportable);
        pClients->RegisterField(2, u"cCode", u"Код клиента", DWORD(ftString))->SetFlag(xtfExportable);
        // Left without xtfExportable on purpose: the column keeps its place in the exported row
        // but its value goes as NULL.
        pClients->RegisterField(3, u"cSecret", u"Секрет", DWORD(ftString));
        pClients->RegisterField(4, u"nRegionDataID", u"Организация", DWORD(ftInteger))
            ->SetFlag(xtfExportable);
        // Two views of one table, as the directories are: each declares some of its columns.
        Table* pPoints = Add(u"dir", u"Пункты", u"{TABLE}.nDirType=1");
        pPoints->SetFlag(xtfExportable);
        pPoints->RegisterField(5, u"ROWID", u"Код", DWORD(ftROWID))->SetFlag(xtfExportable);
        pPoints->RegisterField(6, u"bIsFolder", u"Папка", DWORD(ftFolder))->SetFlag(xtfExportable);
        // Carries xtfFolderName in place of xtfExportable, so the summary lists the field as not
        // sent although folder rows do carry it.
        pPoints->RegisterField(7, u"cString", u"Название", DWORD(ftString))->SetFlag(xtfFolderName);
        Table* pWorkers = Add(u"dir", u"Сотрудники", u"{TABLE}.nDirType=2");
        pWorkers->SetFlag(xtfExportable);
        // Only this view declares nGroupID, and no row matches its nDirType=2 condition. The
        // column is still expected in the rows of the other view, because flags are gathered per
        // table and not per view.
        pWorkers->RegisterField(8, u"nGroupID", u"Папка", DWORD(ftInteger))->SetFlag(xtfExportable);
        // One view sends the column and another holds it back: it is held back.
        pPoints->RegisterField(9, u"cPhone", u"Телефон", DWORD(ftString))->SetFlag(xtfExportable);
        pWorkers->RegisterField(10, u"cPhone", u"Телефон", DWORD(ftString));
        Add(u"hidden", u"Скрытая");

        m_wizard = std::make_unique<CSQLExportWizard>(&m_helper);
        ExportSettings& settings = *m_wizard->GetExportSettings();
        // The same folder that Files() lists as m_native + "/out", written here in the Windows
        // spelling.
        settings.set_BackupFolder(m_dir + u"\\out");
        settings.set_OpenFolder(0);
        // The fixture keeps a plain pointer and never deletes the page itself. Log() reads through
        // it, so it may be called only while m_wizard is alive.
        m_processor = new CSQLExportWizardProcessor;
        m_wizard->RegisterPage(m_processor);
        g_checkFails = false;
    }
    // The wizard goes first because it was built on m_helper and works with the tables. The tables
    // are released before the global database pointer is cleared.
    void TearDown() override {
        m_wizard.reset();
        app.SetProfileManager(nullptr);
        m_tables.clear();
        g_pDatabase = nullptr;
        ::unsetenv("TANDOR2_EXCHANGE_KEY");
        TempFolderFixture::TearDown();
    }
    // m_tables owns the table. The returned pointer stays valid when the vector grows, since only
    // the unique_ptr moves and not the object, so SetUp can hold pPoints while adding further
    // tables.
    Table* Add(LPCTSTR name, LPCTSTR title, LPCTSTR where = nullptr) {
        m_tables.push_back(std::make_unique<Table>(name, title, name, where));
        return m_tables.back().get();
    }
    // The error code keeps a missing folder from throwing: the result is then an empty list, which
    // is what the refused runs compare against.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& e : std::filesystem::directory_iterator(m_native + "/out", error))
            names.push_back(e.path().filename().string());
        return names;
    }
    CString Log() const { return m_processor->GetRunLog(); }

    ExportHelper m_helper;
    std::vector<std::unique_ptr<Table>> m_tables;
    std::unique_ptr<CSQLExportWizard> m_wizard;
    CSQLExportWizardProcessor* m_processor = nullptr;
    CvDBTestFactory<FailingCheck> m_check;
};

TEST_F(ExportTest, PackageHoldsTheExportableModelSignedAndNamedForTheOrganisation) {
    for (bool bXML : {false, true}) {
        SCOPED_TRACE(bXML ? "xml" : "compound");
        // Both passes share one wizard and one folder, so the compound package has to go before
        // the XML pass or the count of one file would fail.
        std::filesystem::remove_all(m_native + "/out");
        m_wizard->GetExportSettings()->set_XMLMode(bXML);
        ASSERT_EQ(m_processor->Process(), 1) << Log().ToUtf8();
        const std::vector<std::string> files = Files();
        ASSERT_EQ(files.size(), 1u);
        const std::string& name = files[0];
        const std::string ending = bXML ? "(F).upz2.xml" : "(F).upz2";
        EXPECT_EQ(name.rfind("(17)-", 0), app.GetAppString(5).ToUtf8().size()) << name;
        EXPECT_EQ(name.substr(name.size() - ending.size()), ending) << name;
        struct stat info {};
        ASSERT_EQ(::stat((m_native + "/out/" + name).c_str(), &info), 0);
        // The mask drops the file type bits and leaves the permissions: the package may be read
        // and written by its owner alone.
        EXPECT_EQ(info.st_mode & 0777, 0600u);

        const CString path = Path(CString::FromUtf8("out/" + name));
        const PackageSignatureCheck check = VerifyPackageFile(path);
        EXPECT_EQ(check.state, psGood);
        CExchangeKey key;
        CString error;
        // SetUp only names the key path and writes no key. FALSE is passed here, whereas the TRUE
        // used further down must succeed just after the file was removed, so this load relies on
        // the key the run left behind.
        ASSERT_TRUE(key.Load(m_native + "/exchange.key", FALSE, error));
        EXPECT_EQ(check.publicKey, key.GetPublicKey());
        // What the receiver is shown to compare, the sender reads in its log.
        EXPECT_NE(Log().Find(u"отпечаток ключа: " + check.fingerprint + u"."), -1) << Log().ToUtf8();

        std::unique_ptr<CBackupStdFile> file;
        if (bXML)
            file = std::make_unique<CXMLFile>();
        else
            file = std::make_unique<CNDXBackup>();
        backuptest::Collect read(*file);
        ASSERT_TRUE(read.ReadFile(path));
        EXPECT_EQ(read.m_header["DataType"], "Export");
        EXPECT_EQ(read.m_header["OrgID"], "17");
        EXPECT_EQ(read.m_header["SCAppID"], "tandor-test");
        EXPECT_EQ(read.m_header["Total tables"], "2");
        // Only the model's exportable tables; a column without the flag goes as NULL, and a name
        // only for a folder, whichever view of the table declares the column.
        ASSERT_EQ(read.m_tables.size(), 2u);
        // Numbers are quoted like strings, the withheld cSecret is NULL in both rows, and the
        // backtick inside the second code comes through unchanged.
        EXPECT_EQ(read.m_tables["clients"],
                  "INSERT INTO `clients` values('1','AB12',NULL,'0'),('2','CD`3.7',NULL,'3')");
        // nDirType is registered by neither view and still arrives as '1'. cPhone is NULL in both
        // rows because a single view holding it back is enough.
        EXPECT_EQ(read.m_tables["dir"],
                  "INSERT INTO `dir` values('1','0','1','Папка','1',NULL),('2','1','0',NULL,'1',NULL)");
        EXPECT_NE(Log().Find(u"Таблица 'stray' не обрабатывается"), -1) << Log().ToUtf8();
        EXPECT_EQ(Log().Find(u"'hidden'"), -1) << Log().ToUtf8();
        EXPECT_NE(Log().Find(u"Экспорт завершен"), -1) << Log().ToUtf8();
        // The log ends with the file written, as the desktop names it.
        const CString log = Log();
        // Takes the text after the last line break. Without a break ReverseFind gives -1, so Mid
        // starts at 0 and compares the whole log.
        EXPECT_EQ(log.Mid(log.ReverseFind(u'\n') + 1).ToUtf8(), "Записан файл " + m_native + "/out/" + name);
        // The default "x" separates a value that was never stored from a stored "0".
        EXPECT_EQ(app.GetAllUsersString(u"Backup", u"nLastFromBackup", u"x"), u"0");
    }
}

// Each case spoils one condition of an otherwise valid run. Process must then return 0, leave no
// file, and give the expected text in the log, except for the failed check, whose messages go
// elsewhere.
TEST_F(ExportTest, NothingIsWrittenWhenTheRunCannotBeTrusted) {
    struct Case {
        const char* what;
        std::function<void()> prepare;
        const char16_t* said;
    };
    const Case cases[] = {
        {"the database check fails", [] { g_checkFails = true; }, u"Тестирование завершилось с ошибками"},
        {"the user may not send data", [] { GetAccessManager()->DisableAllowAll(); },
         u"Нет права на передачу данных"},
        {"the organisation has no code", [this] { m_wizard->GetExportSettings()->set_OrgID(u""); },
         u"Не задан идентификатор организации"},
        // Codes a receiver refuses: said with the invisible or lookalike character shown.
        {"the code holds a zero-width space",
         [this] { m_wizard->GetExportSettings()->set_OrgID(u"AAA\u200b"); },
         u"Недопустимый код организации: AAA"},
        {"the code mixes alphabets", [this] { m_wizard->GetExportSettings()->set_OrgID(u"\u0410AA"); },
         u"U+0410"},
        {"the code is longer than 64",
         [this] { m_wizard->GetExportSettings()->set_OrgID(CString(u'A', 65)); },
         u"Недопустимый код организации"},
        {"the key file is readable by others",
         [this] {
             CExchangeKey key;
             CString error;
             // TRUE creates the key, so the file is valid and only the mode set next is wrong. A
             // failed ASSERT leaves just this lambda, and the loop would still go on to Process.
             ASSERT_TRUE(key.Load(m_native + "/exchange.key", TRUE, error));
             ::chmod((m_native + "/exchange.key").c_str(), 0640);
         },
         u"0600"},
        {"the key file holds no key",
         [this] {
             // The reverse of the case above: the mode is right and the content is not, so the
             // refusal has to come from reading the key.
             Write("exchange.key", "nothing");
             ::chmod((m_native + "/exchange.key").c_str(), 0600);
         },
         u"не содержит ключа"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share the flag, the settings and the key path, so these are put back before
        // prepare() changes one of them. Doing it afterwards would undo the case.
        g_checkFails = false;
        m_wizard->GetExportSettings()->set_OrgID(u"17");
        std::filesystem::remove(m_native + "/exchange.key");
        c.prepare();
        EXPECT_EQ(m_processor->Process(), 0);
        // The access manager is shared beyond this test, so the right is given back straight after
        // the run, before any check.
        GetAccessManager()->SetAllowAll(TRUE);
        EXPECT_EQ(Files(), std::vector<std::string>{});
        // The check's messages reach the wizard; the others the run's log.
        if (!g_checkFails) {
            EXPECT_NE(Log().Find(c.said), -1) << Log().ToUtf8();
        }
    }
    app.ClearErrors();
}

// Builds names from a fixed time, with no database. Single digits are padded, so 4 March 2026 at
// 5:06:07 becomes 20260304-050607. A full export is marked (F) and the other kind (u), and XML
// mode adds .xml.
TEST(ExportWizardTest, FileNamesKeepOnlyPathSafeCharactersOfTheCode) {
    CPelmarApp app;
    const COleDateTime when(2026, 3, 4, 5, 6, 7);
    const CString word = app.GetAppString(5);
    struct Case {
        const char16_t* code;
        BOOL bFull;
        BACKUPMODE mode;
        const char16_t* name;
    };
    // Letters of any alphabet shown here, digits, hyphen and underscore stay. Other characters
    // become one underscore each, so the last code keeps its 17 characters: two dots and a
    // backslash give three underscores before x, and the slash, two quotes and angle bracket give
    // four after it.
    const Case cases[] = {
        {u"17", TRUE, bmCompound, u"(17)-20260304-050607(F).upz2"},
        {u"17", FALSE, bmXML, u"(17)-20260304-050607(u).upz2.xml"},
        {u"Орг-1_a", TRUE, bmCompound, u"(Орг-1_a)-20260304-050607(F).upz2"},
        {u"..\\x/'\"<a href=y>", TRUE, bmCompound, u"(___x____a_href_y_)-20260304-050607(F).upz2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CSQLExportWizard::MakeFileName(u"C:\\e", c.code, when, c.bFull, c.mode),
                  u"C:\\e\\" + word + c.name)
            << CString(c.code).ToUtf8();
}

} // namespace

namespace {

TEST_F(ExportTest, StartPageNeedsTheCodeAndTheSummarySaysWhatIsNotSent) {
    struct Case {
        const char* what;
        const char16_t* code;
        int bXML;
    };
    const Case cases[] = {{"no code", u"", 0}, {"compound", u"17", 0}, {"xml", u"17", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh wizard for each case, because the code and the mode are set before Create builds
        // the pages from them.
        CSQLExportWizard wizard(&m_helper);
        wizard.GetExportSettings()->set_OrgID(c.code);
        wizard.GetExportSettings()->set_XMLMode(c.bXML);
        ASSERT_TRUE(wizard.Create(IDD_WIZARD, nullptr));
        platform::test::RunUntilIdle();
        auto* pStart = dynamic_cast<CSQLExportStartPage*>(wizard.GetCurrentPage());
        ASSERT_NE(pStart, nullptr);
        CString welcome;
        pStart->GetTextCtrl().GetWindowText(welcome);
        const bool bCode = *c.code != 0;
        EXPECT_EQ(welcome.Find(u"<font color=red>") != -1, !bCode) << welcome.ToUtf8();
        // Without a code the mode area is gone and the user cannot go on.
        for (UINT id : {UINT(IDC_EXPORT_FULL), UINT(IDC_EXPORT_CHANGES), UINT(IDC_EXPORT_MODETEXT),
                        UINT(IDC_EXPORT_XMLMODE)})
            EXPECT_EQ((pStart->GetDlgItem(int(id))->GetStyle() & WS_VISIBLE) != 0, bCode) << id;
        EXPECT_EQ(pStart->IsValid(pStart), bCode ? 1 : 0);
        // Holds with and without a code: the choice of changes may be visible, but it cannot be
        // picked.
        EXPECT_FALSE(pStart->GetDlgItem(IDC_EXPORT_CHANGES)->IsWindowEnabled());
        // The rest of the loop concerns a usable wizard. Without a code the page is only drawn,
        // checked and saved as a picture, and its window is destroyed before the next case.
        if (!bCode) {
            wizard.ShowWindow(SW_SHOW);
            platform::test::RunUntilIdle();
            ExpectDrawnWindowSound(wizard.m_hWnd);
            EXPECT_TRUE(platform::SaveTopLevelWindowPng(
                wizard.m_hWnd,
                (statictest::PictureFolder() / "CSQLExportStartPageNoCode.png").string().c_str()));
            wizard.DestroyWindow();
            continue;
        }
        CString explanation;
        pStart->GetDlgItemText(IDC_EXPORT_MODETEXT, explanation);
        EXPECT_EQ(explanation, CSQLExportStartPage::ModeExplanation(IDC_EXPORT_FULL));
        // The parameters page is there only for the compound form.
        auto* pSecond = dynamic_cast<CSQLExportSecondPage*>(wizard.GetPage(1));
        ASSERT_NE(pSecond, nullptr);
        EXPECT_EQ(pSecond->IsEnabled(), c.bXML ? 0 : 1);
        // The list of what is not sent comes from the model in order of registration, so stray is
        // absent from it. The phone is listed under the view that holds it back, and hidden
        // appears as a whole table.
        const CString summary = pStart->MakeSummary(300);
        EXPECT_EQ(summary.Find(u"Режим XML") != -1, c.bXML != 0) << summary.ToUtf8();
        EXPECT_EQ(summary.Find(u"Шифрование не поддерживается") != -1, c.bXML != 0);
        EXPECT_EQ(summary.Find(u"Без шифрования") != -1, c.bXML == 0);
        EXPECT_NE(summary.Find(u"Экспорт всех данных"), -1);
        EXPECT_NE(
            summary.Find(
                u"Следующие ниже таблицы и поля передаваться не будут:<table><tr><td width=10> "
                u"</td><td width=300><b>Секрет</b> из таблицы <b>Клиенты</b>\n<b>Название</b> из таблицы "
                u"<b>Пункты</b>\n<b>Телефон</b> из таблицы <b>Сотрудники</b>\nTаблица "
                u"<b>Скрытая</b>\n</td></tr>"
                u"</table>"),
            -1)
            << summary.ToUtf8();
        EXPECT_EQ(summary.Find(u"<justify><h2>Экспорт базы данных:</h2>\nПараметры экспорта:<table>"), 0)
            << summary.ToUtf8();
        // Ticking XML on the page turns the parameters page off at once.
        pStart->CheckDlgButton(IDC_EXPORT_XMLMODE, c.bXML ? BST_UNCHECKED : BST_CHECKED);
        // CheckDlgButton changes the tick without sending a click, so the handler is called by
        // hand. The tick is flipped from the case's own mode, which is why the expected state is
        // the opposite of the earlier one.
        pStart->OnBnClickedXml();
        EXPECT_EQ(pSecond->IsEnabled(), c.bXML ? 1 : 0);
        wizard.DestroyWindow();
    }
}

} // namespace
