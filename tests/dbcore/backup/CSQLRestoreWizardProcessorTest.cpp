/*
 * Makes backups of a small known database, damages or changes the database, restores, and compares
 * what the server then holds. The fixture fills the tables, takes a snapshot and replaces the
 * program's restart by a counter; its Backup and Restore run the processors directly, without
 * showing a wizard. A restore either brings back the file's tables or leaves the database as it
 * was, and in both cases the scratch databases must be gone. Hand-made files test the refusals,
 * and a derived fixture writes the earlier container versions. Restore leaves its log in m_sLog,
 * which the tests search for the reason of a failure.
 */
#include "dbcore/backup/CSQLRestoreWizardProcessor.h"

#include "dbcore/backup/CBackupStaging.h"
#include "dbcore/backup/CSQLBackupWizard.h"
#include "dbcore/backup/CSQLRestoreWizard.h"
#include "dbcore/connect/SQLConnect.h"
#include "dbcore/sqlaccess/CxSQLProfileManager.h"
#include "pelmarlib/core/CAccessManager.h"
#include "platform/win/test/ModalScript.h"
#include "tests/dbcore/SQLFixture.h"
#include "tests/dbcore/backup/RestoreTestSupport.h"
#include "tests/support/PeakGrowth.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

using restoretest::Header;
using restoretest::Record;
using restoretest::TableSpec;
using testsupport::TempFolderFixture;

// The backup run with a fixed file instead of the clock and the documents folder.
class FixedBackupWizard : public CSQLBackupBase {
public:
    CString GetWizardTitle() override { return u"backup"; }
    void OnInitPages() override {}
    CString GetBackupPath() override { return m_folder; }
    // The run reads the mode, folder and name from the members below, so they have to be set
    // before Process is called.
    BACKUPMODE OnGetBackupMode() override { return m_mode; }
    CString OnGetFileName() override { return m_folder + u"\\" + m_name; }
    // The restore goes by this value: a header with "Export" here is refused as a package for
    // another command.
    void OnSetHeader(CStringVars& header) override { header.SetVar(u"DataType", u"Backup"); }
    BackupSettings* GetBackupSettings() override { return &m_settings; }

    CString m_folder, m_name;
    BACKUPMODE m_mode = bmCompound;
    BackupSettings m_settings;
};

// What a table holds, read on the test's own session: its columns and a checksum of its rows.
using Snapshot = std::map<std::string, std::string>;

class RestoreTest : public TempFolderFixture<SQLFixture> {
protected:
    void SetUp() override {
        TempFolderFixture::SetUp();
        if (!IsOpen())
            GTEST_SKIP();
        // A successful restore asks for a restart, which would end the test process. The function
        // put in its place just counts the calls, and the earlier one is kept for TearDown.
        m_restart = CSQLRestoreWizard::SetRestartFunction([this] { ++m_nRestarts; });
        Exec("CREATE TABLE clients (id int NOT NULL AUTO_INCREMENT, name varchar(50), note text, born date, "
             "PRIMARY KEY (id), KEY k_name (name)) DEFAULT CHARSET=utf8mb4");
        // The rows hold what is easily lost on the way: NULL beside an empty string, a quote, a
        // backslash and a line break. After C++ and SQL escaping, the second note is a'b\c.
        Exec("INSERT INTO clients VALUES (1, 'Анна', NULL, '1990-02-03'), (2, NULL, 'a''b\\\\c', NULL), "
             "(3, '', 'строка\nвторая', '2000-01-01')");
        Exec("CREATE TABLE folders (ROWID int PRIMARY KEY, nParent int, cName varchar(20)) DEFAULT "
             "CHARSET=utf8mb4");
        Exec("INSERT INTO folders VALUES (1, 0, 'Корень'), (2, 1, 'Папка'), (3, 2, NULL)");
        // A table without rows must come back too, with its columns.
        Exec("CREATE TABLE empty_one (a int) DEFAULT CHARSET=utf8mb4");
        ASSERT_EQ(CxSQLProfileManager::CheckProfileTable(), 1);
        app.SetProfileManager(new CxSQLProfileManager(&SQL(), u"profiles", u"anna"));
        // The setting has a known value before any backup is made, so a restored "before" can be
        // told from a changed "after".
        ASSERT_TRUE(app.WriteProfileString(u"Win", u"pos", u"before"));
        Exec("CREATE TABLE watchdog (cTable varchar(64) default NULL, nChangeID int(11) default '0', "
             "UNIQUE KEY cTable (cTable)) DEFAULT CHARSET=utf8mb4");
        // The live counter starts at 5. A restore must raise it and must not replace it by a value
        // from the file.
        Exec("INSERT INTO watchdog VALUES ('CLIENTS', 5)");
        Exec("CREATE TABLE syslog (id int, cText varchar(100)) DEFAULT CHARSET=utf8mb4");
        Exec("INSERT INTO syslog VALUES (1, 'старая запись')");
        m_backups.m_folder = m_dir;
        m_backups.m_settings.set_OpenFolder(0);
        m_backups.m_settings.set_KeepCopies(0);
        // Taken last, when all the tables stand, because the tests compare against it after a
        // refused or a full restore.
        m_original = Take();
    }
    void TearDown() override {
        // SetUp stores the restart function after its check of the connection, so without a
        // connection there is nothing to put back.
        if (IsOpen())
            CSQLRestoreWizard::SetRestartFunction(m_restart);
        // The profile manager works through the fixture's connection, so it is removed before the
        // base class tears that down.
        app.SetProfileManager(nullptr);
        // One test withdraws the rights; a failed assertion there must not leave them withdrawn
        // for the next test.
        GetAccessManager()->SetAllowAll(TRUE);
        platform::test::ClearModalScripts();
        TempFolderFixture::TearDown();
    }

    // A backup by the backup run.
    CString Backup(BACKUPMODE mode, const char* name, bool bSettings) {
        m_backups.m_mode = mode;
        m_backups.m_name = CString::FromUtf8(name);
        m_backups.m_settings.set_SaveSettings(bSettings ? 1 : 0);
        auto* pProcessor = new CSQLBackupWizardProcessor;
        m_backups.RegisterPage(pProcessor);
        // A failure is reported with the run's log but does not stop the caller, because gtest's
        // ASSERT macros cannot be used in a function that returns a value.
        EXPECT_EQ(pProcessor->Process(), 1) << pProcessor->GetRunLog().ToUtf8();
        return Path(CString::FromUtf8(name));
    }

    // Every table but syslog and watchdog: its columns and rows; and which scratch databases exist.
    Snapshot Take() {
        Snapshot snapshot;
        for (const auto& row : Query("SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA='" +
                                     Name() + "' ORDER BY TABLE_NAME")) {
            const std::string table = *row[0];
            // These two are not replaced by a restore and change while it runs, so they would make
            // equal databases look different. The tests query them separately.
            if (table == "syslog" || table == "watchdog")
                continue;
            std::string text;
            // The definition goes into the text beside the rows, so a table that comes back with
            // another type, nullability or default is noticed. A missing default is shown as '-'.
            for (const auto& column :
                 Query("SELECT COLUMN_NAME, COLUMN_TYPE, IS_NULLABLE, IFNULL(COLUMN_DEFAULT,'-') FROM "
                       "information_schema.COLUMNS WHERE TABLE_SCHEMA='" +
                       Name() + "' AND TABLE_NAME='" + table + "' ORDER BY ORDINAL_POSITION"))
                text += *column[0] + " " + *column[1] + " " + *column[2] + " " + *column[3] + "; ";
            // The run itself writes to the settings; they are compared by their values.
            if (table == "profiles") {
                snapshot[table] = text;
                continue;
            }
            // The server answers with the table's name and then the checksum, hence the second
            // column. Any difference in the rows should change that number without the rows being
            // read here.
            const auto sum = Query("CHECKSUM TABLE `" + Name() + "`.`" + table + "`");
            text += "rows " + sum.at(0).at(1).value_or("NULL");
            snapshot[table] = text;
        }
        return snapshot;
    }
    std::vector<std::string> ScratchDatabases() {
        std::vector<std::string> names;
        // In LIKE an underscore stands for any character, so the two before the suffix are
        // escaped. A name such as "x__load" is found for the database "x", while "x_empty" is not.
        for (const auto& row :
             Query("SELECT SCHEMA_NAME FROM information_schema.SCHEMATA WHERE SCHEMA_NAME LIKE '" + Name() +
                   "\\_\\_%'"))
            names.push_back(*row[0]);
        return names;
    }

    // One restore of the file by the library's converter, as the wizard's execution page.
    int Restore(const CString& path, CString* pLog = nullptr) {
        CSQLRestoreWizard wizard;
        auto* pProcessor = new CSQLRestoreWizardProcessor;
        wizard.AddConverter(pProcessor, 1);
        wizard.SetVar(u"filename", path);
        // Process is called directly, so the result, the log and the restart flag can be read
        // while the wizard still exists. The wizard is destroyed on return, and that is when the
        // restart function is called.
        const int nResult = pProcessor->Process();
        if (pLog != nullptr)
            *pLog = pProcessor->GetRunLog();
        m_sLog = pProcessor->GetRunLog().ToUtf8();
        m_bNeedRestart = wizard.IsNeedRestart();
        return nResult;
    }

    // Makes one change of each kind: a changed row, a new row, a lost table, a new table and a new
    // setting. It needs the original state, since "folders" must exist and "extra" must not, so a
    // second call has to wait until a restore has succeeded.
    void ChangeEverything() {
        Exec("UPDATE clients SET name='Изменено' WHERE id=1");
        Exec("INSERT INTO clients VALUES (9, 'новый', NULL, NULL)");
        Exec("DROP TABLE folders");
        Exec("CREATE TABLE extra (x int)");
        Exec("INSERT INTO extra VALUES (1)");
        ASSERT_TRUE(app.WriteProfileString(u"Win", u"pos", u"after"));
    }

    // The stored setting, read afresh (the store answers repeated reads from a cache).
    CString ProfilePos() {
        // A new manager for the same table and user starts with no remembered values, so the
        // answer comes from the table.
        app.SetProfileManager(new CxSQLProfileManager(&SQL(), u"profiles", u"anna"));
        return app.GetProfileString(u"Win", u"pos", u"");
    }
    std::string Watchdog() {
        // Returned as text so it can be compared and printed; the tests convert it where they need
        // the order of two values.
        return Query("SELECT nChangeID FROM watchdog WHERE cTable='CLIENTS'").at(0).at(0).value_or("NULL");
    }

    FixedBackupWizard m_backups;
    Snapshot m_original;
    std::string m_sLog;
    int m_bNeedRestart = 0;
    int m_nRestarts = 0;
    CSQLRestoreWizard::RestartFunction m_restart;
};

TEST_F(RestoreTest, BothFormsBringBackEveryTableAndKeepWatchdogSyslogAndTheSettings) {
    const struct {
        // Both forms are run with the settings, and the compound form once more without them,
        // where the current settings have to survive.
        BACKUPMODE mode;
        const char* name;
        bool settings;
    } cases[] = {
        {bmCompound, "b.bkz2", true}, {bmXML, "b.xml", true}, {bmCompound, "nosettings.bkz2", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CString path = Backup(c.mode, c.name, c.settings);
        ChangeEverything();
        // Read after the changes and before the restore, because the check below is that the
        // restore itself raises the counter.
        const std::string before = Watchdog();
        const int nRestarts = m_nRestarts;
        ASSERT_EQ(Restore(path), 1) << m_sLog;
        EXPECT_TRUE(m_bNeedRestart);
        EXPECT_EQ(m_nRestarts, nRestarts + 1); // when the wizard closes
        Snapshot now = Take();
        if (!c.settings) {
            // A backup without the settings keeps the current ones.
            EXPECT_EQ(ProfilePos(), u"after");
            // The settings table is taken out on both sides, as this backup did not carry it and
            // its value has just been checked.
            now.erase("profiles");
            Snapshot expected = m_original;
            expected.erase("profiles");
            EXPECT_EQ(now, expected);
        } else {
            EXPECT_EQ(ProfilePos(), u"before");
            EXPECT_EQ(now, m_original);
        }
        EXPECT_EQ(Query("SELECT COUNT(*) FROM syslog WHERE cText='старая запись'").at(0).at(0), "1");
        // Strictly greater: a counter that merely survived the restore would not be enough.
        EXPECT_GT(std::stoi(Watchdog()), std::stoi(before));
        EXPECT_EQ(Query("SELECT name FROM clients WHERE id=1").at(0).at(0), "Анна");
        EXPECT_TRUE(ScratchDatabases().empty());
        // The fallback "x" differs from the expected "0", so the restore must really have written
        // this value.
        EXPECT_EQ(app.GetAllUsersString(u"Backup", u"nLastFromBackup", u"x"), u"0");
        // The case without settings leaves "after" behind. Setting it back gives each round's
        // backup the same content.
        ASSERT_TRUE(app.WriteProfileString(u"Win", u"pos", u"before"));
    }
}

// Bytes as the server shows them in HEX().
std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    // The bytes are taken as unsigned, since a negative char shifted right would index outside the
    // digits. For example 0xAB gives c >> 4 = 10 and c & 15 = 11, so "AB".
    for (const unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

// Every byte in a binary column, and text with a zero byte and every character up to U+00FF, come
// back from both forms as they were.
TEST_F(RestoreTest, EveryByteAndAZeroByteComeBackFromBothForms) {
    std::string bytes, text;
    for (int i = 0; i < 256; ++i) {
        bytes += char(i);
        // The length 1 is passed explicitly, because the first character is zero and would
        // otherwise end the string at once. From U+0080 on each character becomes two bytes in
        // UTF-8, so text is longer than bytes.
        text += CString(std::u16string(1, char16_t(i)).c_str(), 1).ToUtf8();
    }
    Exec("CREATE TABLE bytes (id int PRIMARY KEY, b blob, t text) DEFAULT CHARSET=utf8mb4");
    // The values travel as hex digits, so neither quoting nor a zero byte can spoil them on the
    // way in. The second row is a single zero byte, and an 'a' and a 'b' with a zero byte between
    // them.
    Exec("INSERT INTO bytes VALUES (1, UNHEX('" + Hex(bytes) + "'), CONVERT(UNHEX('" + Hex(text) +
         "') USING utf8mb4)), (2, UNHEX('00'), CONVERT(UNHEX('610062') USING utf8mb4))");
    // Proves that the server stored the values as meant, so a later difference comes from the
    // backup or the restore.
    ASSERT_EQ(Query("SELECT HEX(b), HEX(t) FROM bytes WHERE id=1").at(0),
              (TestDatabase::Row{Hex(bytes), Hex(text)}));
    // m_original was taken before this table existed, so the comparison needs a snapshot of its
    // own.
    const Snapshot expected = Take();
    for (const auto& [mode, name] : {std::pair{bmCompound, "bytes.bkz2"}, std::pair{bmXML, "bytes.xml"}}) {
        SCOPED_TRACE(name);
        const CString path = Backup(mode, name, true);
        // Clears both columns in every row, so values left standing could not pass for restored
        // ones.
        Exec("UPDATE bytes SET b=NULL, t=NULL");
        ASSERT_EQ(Restore(path), 1) << m_sLog;
        EXPECT_EQ(Query("SELECT HEX(b), HEX(t) FROM bytes ORDER BY id"),
                  (std::vector<TestDatabase::Row>{{Hex(bytes), Hex(text)}, {"00", "610062"}}));
        EXPECT_EQ(Take(), expected);
    }
}

// A cell or a row longer than the server takes in one statement is refused as a damaged file, in both
// forms, before it is held in memory; the database and the lock are as before.
TEST_F(RestoreTest, ACellOrARowOverTheServersLimitIsRefusedWithoutItsMemory) {
    if (testsupport::RanAgainWithoutQuarantine())
        return;
    // Asked of the server and not assumed, so the sizes below exceed the limit whatever its
    // configuration is.
    const long long nLimit = std::stoll(*Query("SELECT @@max_allowed_packet").at(0).at(0));
    const Header header = {{"AppCodeName", ""},
                           {"DBVersion", "0"},
                           {"BackupEngineerVersion", "5"},
                           {"Total tables", "2"},
                           {"DataType", "Backup"}};
    // A sound table comes first, so the refusal happens when there is already something loaded
    // that has to be cleaned up.
    const TableSpec first = {
        "clients", "CREATE TABLE `clients` (`id` int, `name` varchar(5))", 2, -1, {{"1", "a"}}};
    const std::string create = "CREATE TABLE `big` (`a` longtext, `b` longtext)";
    const struct {
        const char* name;
        // The second case adds up to 1.2 times the limit from two cells of 0.6 each, so a check of
        // single cells would let it through.
        size_t nFirst, nSecond;
    } cases[] = {
        {"cell", size_t(nLimit) * 3, 0},                           // one cell three times the limit
        {"row", size_t(nLimit) * 6 / 10, size_t(nLimit) * 6 / 10}, // two cells, each within it
    };
    for (const auto& c : cases) {
        for (const bool bXML : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (bXML ? " xml" : " compound"));
            const CString path = Path(CString::FromUtf8(std::string(c.name) + (bXML ? ".xml" : ".bkz2")));
            {
                // The file object and the long strings live in this block alone. They are released
                // before the measurement starts, so they are not part of it.
                std::unique_ptr<CBackupStdFile> file;
                if (bXML)
                    file = std::make_unique<CXMLFile>();
                else
                    file = std::make_unique<CNDXBackup>();
                TableSpec big = {
                    "big", create, 2, -1, {{std::string(c.nFirst, 'x'), std::string(c.nSecond, 'y')}}};
                ASSERT_TRUE(restoretest::WriteBackup(*file, path, header, {first, big}));
            }
            // Measures from here on, so it stands directly before the restore and is read directly
            // after it, ahead of the searches and queries that use memory too.
            const testsupport::PeakGrowth peak;
            EXPECT_EQ(Restore(path), 0);
            const long long nGrowth = peak.Bytes();
            EXPECT_NE(m_sLog.find("Файл испорчен"), std::string::npos) << m_sLog.substr(0, 2000);
            // A negative growth is not a measurement, and the comparison is left out then.
            if (nGrowth >= 0) {
                // The long cell is three times the limit, so a reader that took it in whole before
                // refusing it would go over this bound.
                EXPECT_LT(nGrowth, 2 * nLimit);
            }
            EXPECT_EQ(Take(), m_original);
            EXPECT_TRUE(ScratchDatabases().empty());
            // IS_USED_LOCK gives NULL when no session holds the lock, so an empty value means the
            // run has let it go.
            EXPECT_EQ(Query("SELECT IS_USED_LOCK('dblock')").at(0).at(0), std::nullopt);
        }
    }
}

// A cell as long as the server takes in one statement (its limit less the statement around it) is
// restored with less than two such cells of memory, in either form (one test a form: what one
// measurement leaves resident, the allocator hands to the next): the INSERT statement holds the only
// copy of it.
class LargestCellRestoreTest : public RestoreTest, public testing::WithParamInterface<bool> {};

TEST_P(LargestCellRestoreTest, IsRestoredInLessThanTwiceItsLength) {
    if (testsupport::RanAgainWithoutQuarantine())
        return;
    const long long nLimit = std::stoll(*Query("SELECT @@max_allowed_packet").at(0).at(0));
    // Leaves 64 KB of the limit for the text around the value. With a limit of 16777216 bytes the
    // cell is 16711680 bytes long.
    const size_t nCell = size_t(nLimit) - 64 * 1024;
    const Header header = {{"AppCodeName", ""},
                           {"DBVersion", "0"},
                           {"BackupEngineerVersion", "5"},
                           {"Total tables", "1"},
                           {"DataType", "Backup"}};
    const bool bXML = GetParam();
    const CString path = Path(bXML ? u"legal.xml" : u"legal.bkz2");
    {
        // As above, the writer and its copy of the cell must be gone before the memory is
        // measured.
        std::unique_ptr<CBackupStdFile> file;
        if (bXML)
            file = std::make_unique<CXMLFile>();
        else
            file = std::make_unique<CNDXBackup>();
        // A short row first: the long one then goes in a statement of its own.
        const TableSpec big = {
            "big", "CREATE TABLE `big` (`a` longtext)", 1, -1, {{"a"}, {std::string(nCell, 'x')}}};
        ASSERT_TRUE(restoretest::WriteBackup(*file, path, header, {big}));
    }
    const testsupport::PeakGrowth peak;
    EXPECT_EQ(Restore(path), 1) << m_sLog.substr(0, 2000);
    const long long nGrowth = peak.Bytes();
    // Ordering by length puts the short row first. Comparing lengths avoids fetching the long
    // value back to the client.
    EXPECT_EQ(Query("SELECT LENGTH(a) FROM big ORDER BY LENGTH(a)"),
              (std::vector<Row>{{"1"}, {std::to_string(nCell)}}));
    if (nGrowth >= 0) {
        // A second full copy of the cell at any moment of the restore would break this bound.
        EXPECT_LT(nGrowth, 2 * (long long)nCell);
    }
    EXPECT_TRUE(ScratchDatabases().empty());
}

INSTANTIATE_TEST_SUITE_P(Forms, LargestCellRestoreTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             // Names the two runs in the test report, where they would otherwise
                             // carry just an index.
                             return info.param ? "XML" : "Compound";
                         });

// An allocation failure inside the reader ends the restore with the lock let go and the scratch
// database dropped.
TEST_F(RestoreTest, AnAllocationFailureInTheReaderLeavesNoLockAndNoScratchDatabase) {
    for (const auto& [mode, name] : {std::pair{bmCompound, "fail.bkz2"}, std::pair{bmXML, "fail.xml"}}) {
        SCOPED_TRACE(name);
        const CString path = Backup(mode, name, true);
        ChangeEverything();
        // The expected state is the changed one and not the original: a failed restore must leave
        // the user's later work alone.
        const Snapshot changed = Take();
        // The hook runs inside the reader, so the exception starts where a real shortage of memory
        // would and passes through the restore's own clean-up.
        const CBackupStdFile::RowHook before = CBackupStdFile::SetRowHook([] { throw std::bad_alloc(); });
        const int nResult = Restore(path);
        // Put back at once, before any check, because the second restore below has to read the
        // same file without the failure.
        CBackupStdFile::SetRowHook(before);
        EXPECT_EQ(nResult, 0);
        EXPECT_NE(m_sLog.find("недостаточно памяти"), std::string::npos) << m_sLog;
        EXPECT_EQ(Take(), changed);
        EXPECT_TRUE(ScratchDatabases().empty());
        EXPECT_EQ(Query("SELECT IS_USED_LOCK('dblock')").at(0).at(0), std::nullopt);
        // The next run is not held up by it.
        ASSERT_EQ(Restore(path), 1) << m_sLog;
        EXPECT_EQ(Take(), m_original);
        ASSERT_TRUE(app.WriteProfileString(u"Win", u"pos", u"before"));
    }
}

// A file whose definition or claims are not what a backup holds changes nothing.
TEST_F(RestoreTest, CraftedFilesAreRefusedWithTheDatabaseAsBefore) {
    const TableSpec good = {"clients",
                            "CREATE TABLE `clients` (`id` int, `name` varchar(5))",
                            2,
                            -1,
                            {{"1", "a"}, {"2", std::nullopt}}};
    // Places the faulty table after the sound one, so each refusal comes when the file has already
    // been found good up to that point.
    auto with = [&](TableSpec bad) { return std::vector<TableSpec>{good, bad}; };
    const struct {
        const char* name;
        std::vector<TableSpec> tables;
        const char* message;
        // Matches the two tables that "with" produces, so the header's count is not what the cases
        // differ in.
        const char* total = "2";
    } cases[] = {
        {"second", with({"t", "CREATE TABLE `t` (`a` int); DROP TABLE `clients`", 1, -1, {{"1"}}}),
         "second statement"},
        {"othername", with({"t", "CREATE TABLE `folders` (`a` int)", 1, -1, {{"1"}}}), "another table"},
        {"select", with({"t", "CREATE TABLE `t` (`a` int) SELECT `id` FROM `clients`", 1, -1, {}}), "SELECT"},
        {"like", with({"t", "CREATE TABLE `t` LIKE `clients`", 1, -1, {}}), "column list"},
        {"datadir", with({"t", "CREATE TABLE `t` (`a` int) DATA DIRECTORY='/tmp'", 1, -1, {}}), "DATA"},
        {"connect",
         with({"t",
               "CREATE TABLE `t` (`a` int) ENGINE=CONNECT TABLE_TYPE=MYSQL CONNECTION='mysql://root@h/d/t'",
               1,
               -1,
               {}}),
         "TABLE_TYPE"},
        {"backquote", with({"t`x", "CREATE TABLE `t``x` (`a` int)", 1, -1, {}}), "Недопустимое имя таблицы"},
        {"watchdog", with({"watchdog", "CREATE TABLE `watchdog` (`a` int)", 1, -1, {}}),
         "Недопустимое имя таблицы"},
        {"cols", with({"t", "CREATE TABLE `t` (`a` int, `b` int)", 1, -1, {{"1"}}}), "Число столбцов"},
        {"rows", with({"t", "CREATE TABLE `t` (`a` int)", 1, 3, {{"1"}}}), "Ошибка загрузки таблицы t"},
        {"refused", with({"t", "CREATE TABLE `t` (`a` int NOT NULL)", 1, -1, {{std::nullopt}}}),
         "Ошибка загрузки таблицы t: "},
        {"twice", with(good), "Недопустимое имя таблицы"},
        // Names the restore would write into statements of its own.
        {"expression",
         with({"t", "CREATE TABLE `t` (`(SELECT user FROM mysql.user LIMIT 1)` int)", 1, -1, {{"1"}}}),
         "Ошибка в строке создания таблицы t"},
        {"column backquote", with({"t", "CREATE TABLE `t` (`a``b` int)", 1, -1, {{"1"}}}),
         "not a plain name"},
        {"column quote", with({"t", "CREATE TABLE `t` (`a'b` int)", 1, -1, {{"1"}}}), "not a plain name"},
        {"column semicolon", with({"t", "CREATE TABLE `t` (`a;b` int)", 1, -1, {{"1"}}}), "not a plain name"},
        {"index expression",
         with({"t", "CREATE TABLE `t` (`a` int, KEY `k),(SELECT 1` (`a`))", 1, -1, {{"1"}}}),
         "not a plain name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Header header = {{"AppCodeName", ""},
                               {"DBVersion", "0"},
                               {"BackupEngineerVersion", "5"},
                               {"Total tables", c.total},
                               {"DataType", "Backup"}};
        CNDXBackup file;
        const CString path = Path(CString::FromUtf8(std::string(c.name) + ".bkz2"));
        // The writer takes the tables as given, so a case reaches the restore with its
        // contradictions intact.
        ASSERT_TRUE(restoretest::WriteBackup(file, path, header, c.tables));
        EXPECT_EQ(Restore(path), 0);
        EXPECT_NE(m_sLog.find(c.message), std::string::npos) << m_sLog;
        // Nothing is changed between the cases, so the snapshot from SetUp serves for all of them.
        EXPECT_EQ(Take(), m_original);
        EXPECT_TRUE(ScratchDatabases().empty());
        EXPECT_FALSE(m_bNeedRestart);
    }
}

// A definition that passes the check but that the server refuses is logged with the server's
// reason, what it echoes of the file's values masked as the error log masks them.
TEST_F(RestoreTest, ADefinitionTheServerRefusesIsLoggedWithItsEchoMasked) {
    const Header header = {{"AppCodeName", ""},
                           {"DBVersion", "0"},
                           {"BackupEngineerVersion", "5"},
                           {"Total tables", "1"},
                           {"DataType", "Backup"}};
    // The check passes the list of numbers; the server quotes the statement from there on.
    const TableSpec refused = {
        "t", "CREATE TABLE `t` (`a` int(1,2) DEFAULT 'Смирнова Татьяна')", 1, -1, {{"1"}}};
    CNDXBackup file;
    const CString path = Path(u"syntax.bkz2");
    ASSERT_TRUE(restoretest::WriteBackup(file, path, header, {refused}));
    EXPECT_EQ(Restore(path), 0);
    // The message names the creation of the table, which tells this failure from one found by the
    // check before it.
    EXPECT_NE(m_sLog.find("Ошибка создания таблицы t: "), std::string::npos) << m_sLog;
    EXPECT_NE(m_sLog.find("error in your SQL syntax"), std::string::npos) << m_sLog;
    // The default value stands in the part of the statement that the server echoes, so it would
    // show up here if it were not masked.
    EXPECT_EQ(m_sLog.find("Смирнова"), std::string::npos) << m_sLog;
    EXPECT_EQ(Take(), m_original);
    EXPECT_TRUE(ScratchDatabases().empty());
}

// What the backup writes is restored: the settings counted although left out, a backup of an
// empty database, and every table of a file whose header counts fewer or more tables than it holds.
TEST_F(RestoreTest, TheHeadersTableCountsABackupWritesAreRestored) {
    const CString full = Backup(bmXML, "full.xml", true);
    const CString noSettings = Backup(bmCompound, "nosettings.bkz2", false);
    {
        CNDXBackup file;
        CStringVars header;
        // Reads the header alone, to see what the backup run wrote before a restore makes use of
        // it.
        ASSERT_TRUE(restoretest::ReadHeader(file, noSettings, header));
        // clients, folders, empty_one and the settings, which are counted though not in the file.
        EXPECT_EQ(header.GetVar(u"Total tables", u""), u"4");
    }
    ChangeEverything();
    ASSERT_EQ(Restore(noSettings), 1) << m_sLog;
    // The settings were not in the file, so the changed value stays although the tables came back.
    EXPECT_EQ(ProfilePos(), u"after");
    EXPECT_EQ(Query("SELECT name FROM clients WHERE id=1").at(0).at(0), "Анна");

    // The count only feeds the log's line: the file's four tables come back whatever it says.
    const std::string bytes = Read("full.xml");
    // Replacing this exact text alters the count and leaves the rest of the file as the backup run
    // wrote it.
    const std::string total = "<Parameter NAME='Total tables'>4</Parameter>";
    const size_t at = bytes.find(total);
    ASSERT_NE(at, std::string::npos) << bytes.substr(0, 600);
    // The file holds four tables, so these counts claim fewer, more and none.
    for (const std::string count : {"1", "5", "0"}) {
        SCOPED_TRACE(count);
        // Each round edits a fresh copy of the original text, so the position and length found
        // above remain right.
        std::string counted = bytes;
        counted.replace(at, total.size(), "<Parameter NAME='Total tables'>" + count + "</Parameter>");
        Write("counted.xml", counted);
        ChangeEverything();
        ASSERT_EQ(Restore(Path(u"counted.xml")), 1) << m_sLog;
        // The log repeats the header's number, which shows that the altered count was really read.
        EXPECT_NE(m_sLog.find("К обработке " + count + " таблиц(а)"), std::string::npos) << m_sLog;
        EXPECT_EQ(Take(), m_original);
        EXPECT_TRUE(ScratchDatabases().empty());
    }
    Snapshot now;

    // A backup of an empty database: nothing but the settings stays, and they are the current ones.
    ASSERT_EQ(Restore(full), 1) << m_sLog;
    ASSERT_TRUE(app.WriteProfileString(u"Win", u"pos", u"current"));
    // The tables are parked in a second database, which leaves the first without anything to back
    // up. One underscore in its name keeps it out of the scratch databases' pattern.
    Exec("CREATE DATABASE IF NOT EXISTS `" + Name() + "_empty`");
    for (const char* table : {"clients", "folders", "empty_one", "profiles"})
        Exec(std::string("RENAME TABLE `") + table + "` TO `" + Name() + "_empty`.`" + table + "`");
    const CString empty = Backup(bmCompound, "empty.bkz2", true);
    // The tables return before the drop, as dropping the database would take them with it.
    for (const char* table : {"clients", "folders", "empty_one", "profiles"})
        Exec("RENAME TABLE `" + Name() + "_empty`.`" + table + "` TO `" + table + "`");
    Exec("DROP DATABASE `" + Name() + "_empty`");
    {
        CNDXBackup file;
        CStringVars header;
        ASSERT_TRUE(restoretest::ReadHeader(file, empty, header));
        // syslog and watchdog were still there during this backup, so a count of 0 also shows that
        // they are not counted.
        EXPECT_EQ(header.GetVar(u"Total tables", u""), u"0");
    }
    ASSERT_EQ(Restore(empty), 1) << m_sLog;
    now = Take();
    // Take leaves out syslog and watchdog, so the settings table is the one entry that remains.
    EXPECT_EQ(now.size(), 1u);
    EXPECT_EQ(now.count("profiles"), 1u);
    EXPECT_EQ(ProfilePos(), u"current");
    EXPECT_EQ(Query("SELECT COUNT(*) FROM syslog WHERE cText='старая запись'").at(0).at(0), "1");
    EXPECT_TRUE(ScratchDatabases().empty());
}

TEST_F(RestoreTest, ACutFileAndAnExportPackageChangeNothing) {
    const CString path = Backup(bmXML, "whole.xml", true);
    const std::string bytes = Read("whole.xml");
    // This word occurs in a row of folders, so the cut falls in the middle of a table's data,
    // after a header that reads well.
    const size_t at = bytes.find("Папка");
    ASSERT_NE(at, std::string::npos);
    Write("cut.xml", bytes.substr(0, at));
    ChangeEverything();
    const Snapshot changed = Take();
    // The start of the file is in order, so the damage shows itself only after reading has begun,
    // and what was loaded by then has to be discarded.
    EXPECT_EQ(Restore(Path(u"cut.xml")), 0);
    EXPECT_EQ(Take(), changed);
    EXPECT_TRUE(ScratchDatabases().empty());
    (void)path;

    CNDXBackup file;
    // The header differs from a backup's in its data type, and the container is the same one that
    // backups use.
    const Header header = {{"AppCodeName", ""}, {"DBVersion", "0"}, {"DataType", "Export"}};
    ASSERT_TRUE(restoretest::WriteBackup(file, Path(u"package.upz2"), header,
                                         {{"clients", "CREATE TABLE `clients` (`id` int)", 1, -1, {{"7"}}}}));
    CSQLRestoreWizard wizard;
    auto* pProcessor = new CSQLRestoreWizardProcessor;
    wizard.AddConverter(pProcessor, 1);
    wizard.SetVar(u"filename", Path(u"package.upz2"));
    // The package is turned down when the file is examined, and the description names the command
    // that it belongs to.
    EXPECT_FALSE(pProcessor->IsValidFile());
    EXPECT_NE(pProcessor->GetFileInfo().Find(u"Прием данных"), -1);
    // The run makes the same check itself and does not rely on the file having been examined
    // first.
    EXPECT_EQ(Restore(Path(u"package.upz2")), 0);
    EXPECT_NE(m_sLog.find("Прием данных"), std::string::npos);
    EXPECT_EQ(Take(), changed);
}

// A FIFO or a device in the backup's place is refused at once with the backup's words; nothing
// waits for a writer that never comes, and nothing changes.
TEST_F(RestoreTest, SpecialFilesAreRefusedWithoutWaiting) {
    // Opening a FIFO for reading normally blocks until someone opens it for writing, which nobody
    // does here.
    ASSERT_EQ(::mkfifo((m_native + "/fifo.bkz2").c_str(), 0600), 0);
    // The device delivers zero bytes without end, so a reader that looked for the end of the file
    // would not finish. The links give it names that look like backups.
    ASSERT_EQ(::symlink("/dev/zero", (m_native + "/zero.bkz2").c_str()), 0);
    ASSERT_EQ(::symlink("/dev/zero", (m_native + "/zero.xml").c_str()), 0);
    const Snapshot before = Take();
    for (LPCTSTR name : {u"fifo.bkz2", u"zero.bkz2", u"zero.xml"}) {
        SCOPED_TRACE(CString(name).ToUtf8());
        std::atomic<bool> bDone{false};
        // Guards against a hanging restore: it looks at the flag up to 100 times, 50 ms apart, so
        // it steps in after about five seconds.
        std::thread watchdog([&] {
            for (int i = 0; i < 100 && !bDone; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (bDone)
                return;
            ADD_FAILURE() << "the run waits on a FIFO";
            // Opening the FIFO for writing releases a reader that is blocked in its open. With
            // O_NONBLOCK this call fails at once if there is no reader, so the guard cannot hang
            // itself.
            const int fd = ::open((m_native + "/fifo.bkz2").c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        });
        const int nResult = Restore(Path(name));
        // Set before the join, so the guard ends at its next look at the flag and an ordinary case
        // takes little more than one interval.
        bDone = true;
        watchdog.join();
        EXPECT_EQ(nResult, 0);
        EXPECT_NE(m_sLog.find("Файл испорчен или это не файл резервной копии"), std::string::npos) << m_sLog;
        EXPECT_EQ(Take(), before);
    }
}

TEST_F(RestoreTest, HeaderQuestionsAndDescriptions) {
    const TableSpec table = {"clients", "CREATE TABLE `clients` (`id` int)", 1, -1, {{"7"}}};
    // A foreign program name, a database version of 7 or a missing one each raise one question,
    // and "no" ends the run with 0. A missing engine version is mentioned in the description and
    // raises none. Values from the header must appear there as text, with their markup escaped.
    const struct {
        const char* name;
        Header header;
        int answer; // 0: no question expected
        int result;
        const char* info; // a piece of the description
    } cases[] = {
        {"other-no",
         {{"AppCodeName", "Другая"}, {"DBVersion", "0"}, {"BackupEngineerVersion", "5"}},
         IDNO,
         0,
         "<font color=red>Другая</font>"},
        {"other-yes",
         {{"AppCodeName", "Другая"}, {"DBVersion", "0"}, {"BackupEngineerVersion", "5"}},
         IDYES,
         1,
         "Другая"},
        {"newer",
         {{"AppCodeName", ""}, {"DBVersion", "7"}, {"BackupEngineerVersion", "5"}},
         IDNO,
         0,
         "<b>7</b>"},
        {"noversion",
         {{"AppCodeName", ""}, {"BackupEngineerVersion", "5"}},
         IDNO,
         0,
         "Версия базы данных: <b>&nbsp;</b>"},
        {"noengine",
         {{"AppCodeName", ""}, {"DBVersion", "0"}},
         0,
         1,
         "<font color=red>Архив не содержит версию. 3?</font>"},
        {"html",
         {{"AppCodeName", ""}, {"DBVersion", "0"}, {"Date", "<a href='command:1'>x</a>"}},
         0,
         1,
         "&lt;a href='command:1'&gt;x&lt;/a&gt;"},
        // The question is an HTML box: the file's identifier in it is text, no link.
        {"other-html",
         {{"AppCodeName", "<a href='command:1'>x</a>"}, {"DBVersion", "0"}},
         IDNO,
         0,
         "&lt;a href='command:1'&gt;x&lt;/a&gt;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CNDXBackup file;
        const CString path = Path(CString::FromUtf8(std::string(c.name) + ".bkz2"));
        ASSERT_TRUE(restoretest::WriteBackup(file, path, c.header, {table}));
        {
            CSQLRestoreWizard wizard;
            auto* pProcessor = new CSQLRestoreWizardProcessor;
            wizard.AddConverter(pProcessor, 1);
            wizard.SetVar(u"filename", path);
            // A file that will raise a question is still a valid file; the decision is left to the
            // user when the restore runs.
            EXPECT_TRUE(pProcessor->IsValidFile());
            const CString info = pProcessor->GetFileInfo();
            EXPECT_NE(info.Find(CString::FromUtf8(c.info)), -1) << info.ToUtf8();
        }
        // Taken anew for each case, because an accepted restore earlier in the list has already
        // replaced the tables.
        const Snapshot before = Take();
        int nAsked = 0;
        CString asked;
        // An answer is prepared just for the cases that expect a question, and the counter then
        // shows that the box came up exactly once.
        if (c.answer != 0)
            platform::test::ScriptModal(platform::test::kModalMessageBox,
                                        [&](platform::test::ModalContext& ctx) {
                                            ++nAsked;
                                            asked = ctx.text;
                                            return INT_PTR(c.answer);
                                        });
        EXPECT_EQ(Restore(path), c.result) << m_sLog;
        EXPECT_EQ(nAsked, c.answer != 0 ? 1 : 0);
        if (std::string(c.name) == "other-html") {
            EXPECT_NE(asked.Find(CString::FromUtf8(c.info)), -1) << asked.ToUtf8();
            // Finding the escaped text is not enough, as the box could show the link as well, so
            // its raw form is looked for too.
            EXPECT_EQ(asked.Find(u"<a "), -1) << asked.ToUtf8();
        }
        if (c.result == 0) {
            EXPECT_EQ(Take(), before);
        } else {
            EXPECT_EQ(Query("SELECT id FROM clients").at(0).at(0), "7");
            // "folders" is not in the file, so it must be gone: a restore replaces the set of
            // tables and does not merge into it.
            EXPECT_EQ(Query("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA='" + Name() +
                            "' AND TABLE_NAME='folders'")
                          .at(0)
                          .at(0),
                      "0");
        }
    }
}

TEST_F(RestoreTest, FormsAreToldByTheirFirstBytes) {
    const Header header = {{"AppCodeName", ""}, {"DBVersion", "0"}};
    const TableSpec table = {"clients", "CREATE TABLE `clients` (`id` int)", 1, -1, {{"7"}}};
    CXMLFile xml;
    ASSERT_TRUE(restoretest::WriteBackup(xml, Path(u"x.xml"), header, {table}));
    std::string bytes = Read("x.xml");
    // The cases below swap or precede exactly these five characters, so this has to hold for them
    // to mean anything.
    ASSERT_EQ(bytes.substr(0, 5), "<XML>");
    // The opening tag is accepted in any mix of upper and lower case, but it must be the very
    // first thing in the file. A byte order mark or a blank before it makes the file unknown.
    const struct {
        const char* name;
        std::string bytes;
        bool valid;
    } cases[] = {
        {"upper.xml", bytes, true},
        {"mixed.xml", "<xMl>" + bytes.substr(5), true},
        {"bom.xml", "\xEF\xBB\xBF" + bytes, false},
        {"blank.xml", " " + bytes, false},
        {"empty.xml", "", false},
    };
    for (const auto& c : cases) {
        Write(c.name, c.bytes);
        CSQLRestoreWizard wizard;
        auto* pProcessor = new CSQLRestoreWizardProcessor;
        wizard.AddConverter(pProcessor, 1);
        wizard.SetVar(u"filename", Path(CString::FromUtf8(c.name)));
        EXPECT_EQ(pProcessor->IsValidFile() != 0, c.valid) << c.name;
        // A file of another kind is an ordinary answer while files are being examined, so it must
        // leave nothing in the error log.
        EXPECT_FALSE(app.HasErrors()) << c.name << Errors();
    }
}

TEST_F(RestoreTest, RefusedRightOrHeldScratchNamesChangeNothing) {
    const CString path = Backup(bmCompound, "b.bkz2", true);
    ChangeEverything();
    const Snapshot changed = Take();
    // The backup is made first, while all is still allowed, so the refusal seen below is the
    // restore's own.
    GetAccessManager()->DisableAllowAll();
    EXPECT_EQ(Restore(path), 0);
    EXPECT_NE(m_sLog.find("Нет права"), std::string::npos) << m_sLog;
    GetAccessManager()->SetAllowAll(TRUE);
    EXPECT_EQ(Take(), changed);
    // No restart may be asked for when nothing has been replaced.
    EXPECT_FALSE(m_bNeedRestart);
}

TEST_F(RestoreTest, AnAccountThatMayNotCreateTheScratchDatabaseIsToldTheRight) {
    const CString path = Backup(bmCompound, "b.bkz2", true);
    ChangeEverything();
    const Snapshot changed = Take();
    // The process number keeps the accounts of test runs on the same server apart.
    const std::string user = "rt" + std::to_string(::getpid());
    Exec("CREATE USER '" + user + "'@'localhost' IDENTIFIED BY 'pw1'");
    // The rights cover the tables of this one database, so the account can connect and work there
    // but may not create the scratch database beside it.
    Exec("GRANT ALL ON `" + Name() + "`.* TO '" + user + "'@'localhost'");
    auto settings = Settings();
    settings->m_User = CString::FromUtf8(user);
    settings->m_Pass = u"pw1";
    CxMySQL limited;
    const bool bConnected = limited.Connect(settings.get());
    if (bConnected) {
        // The restore uses the application's connection, so the limited one is put in its place
        // for this one call. The fixture's connection returns before the limited one is closed.
        CxSQL::SetAppConnection(&limited);
        EXPECT_EQ(Restore(path), 0);
        CxSQL::SetAppConnection(&SQL());
        limited.Close();
    }
    Exec("DROP USER '" + user + "'@'localhost'");
    // Checked after the account is dropped, because ASSERT leaves the function at once and would
    // leave the account on the server.
    ASSERT_TRUE(bConnected);
    EXPECT_NE(m_sLog.find("право CREATE"), std::string::npos) << m_sLog;
    // The server's refusal follows, the account it names masked as the log masks values.
    EXPECT_NE(m_sLog.find("Access denied"), std::string::npos) << m_sLog;
    // The server's message quotes the account, so its absence shows that the masking was applied
    // to this text as well.
    EXPECT_EQ(m_sLog.find(user), std::string::npos) << m_sLog;
    EXPECT_EQ(Take(), changed);
    EXPECT_TRUE(ScratchDatabases().empty());
    EXPECT_FALSE(m_bNeedRestart);
    // The refusal was expected, so what it left in the error list is dropped.
    app.ClearErrors();
}

// What a killed run leaves goes at the next login, unless a run elsewhere holds "dblock".
TEST_F(RestoreTest, LoginDropsLeftoverScratchDatabasesUnlessARunHoldsTheLock) {
    const CString live = CString::FromUtf8(Name());
    const std::string load = CBackupStaging::LoadDatabaseName(live).ToUtf8();
    const std::string old = CBackupStaging::OldDatabaseName(live).ToUtf8();
    EXPECT_EQ(load, Name() + "__load");
    Exec("CREATE DATABASE `" + load + "`");
    Exec("CREATE DATABASE `" + old + "`");
    // With a table inside, the leftover resembles an interrupted load, and the clean-up has to
    // drop a database that is not empty.
    Exec("CREATE TABLE `" + load + "`.clients (id int)");
    // A named lock belongs to a session, so a second connection has to hold it for the first one
    // to find it taken.
    auto other = Connect();
    ASSERT_TRUE(other->LockDatabase(0));
    // A held lock is no failure: the call succeeds and leaves both databases to the run that may
    // be using them.
    EXPECT_TRUE(RemoveTemporaryTables(&SQL(), 1, 1));
    EXPECT_EQ(ScratchDatabases().size(), 2u);
    other->UnlockDatabase();
    EXPECT_TRUE(RemoveTemporaryTables(&SQL(), 1, 1));
    EXPECT_TRUE(ScratchDatabases().empty());
    EXPECT_EQ(Take(), m_original);
}

TEST(BackupStagingTest, ScratchNamesAreValidAndDistinctForLongNames) {
    // Both names are 64 characters long, the server's limit for a database name, and differ in the
    // last character alone. A suffix can be added only by shortening them, and shortening alone
    // would give both the same scratch name.
    const CString a(u"a234567890123456789012345678901234567890123456789012345678901234");
    const CString b(u"a23456789012345678901234567890123456789012345678901234567890123x");
    EXPECT_EQ(CBackupStaging::LoadDatabaseName(a).GetLength(), 64);
    EXPECT_NE(CBackupStaging::LoadDatabaseName(a), CBackupStaging::LoadDatabaseName(b));
    EXPECT_NE(CBackupStaging::LoadDatabaseName(a), CBackupStaging::OldDatabaseName(a));
    EXPECT_TRUE(IsValidDatabaseName(CBackupStaging::OldDatabaseName(a)));
    // A name with a backquote yields no scratch name at all, so callers get an empty string and no
    // altered name.
    EXPECT_EQ(CBackupStaging::LoadDatabaseName(u"x`y"), u"");
    EXPECT_EQ(CBackupStaging::LoadDatabaseName(u""), u"");
}

// ---- earlier containers

class EarlierRestoreTest : public RestoreTest {
protected:
    // The version is passed apart from the container that is written, which lets a test claim one
    // version over the layout of another.
    Header EarlierHeader(const char* version, int nTables) {
        return {{"AppCodeName", ""},
                {"DBVersion", "0"},
                {"BackupEngineerVersion", version},
                {"Total tables", std::to_string(nTables)},
                {"Total records", "3"}};
    }
    // The rows mix NULL, an empty string, quotes and a backslash. The last table follows watchdog,
    // so its arrival shows that reading went on correctly after the table that was passed over.
    std::vector<TableSpec> Tables() {
        return {
            {"clients",
             "CREATE TABLE `clients` (`id` int, `name` varchar(20), `note` text) DEFAULT CHARSET=utf8mb4",
             3,
             -1,
             {{"1", "Анна", std::nullopt}, {"2", "O'Brien \\ \"q\"", ""}, {"3", std::nullopt, "x"}}},
            // Read past: the live watchdog stays.
            {"watchdog",
             "CREATE TABLE `watchdog` (`cTable` varchar(64), `nChangeID` int)",
             2,
             -1,
             {{"CLIENTS", "99"}}},
            {"visits", "CREATE TABLE `visits` (`id` int, `client` int)", 2, -1, {{"10", "1"}}},
        };
    }
};

TEST_F(EarlierRestoreTest, VersionsThreeAndFourAreRestoredAndWatchdogIsReadPast) {
    // A container under another object name is restored all the same when its header reads.
    const struct {
        const char* version;
        const char16_t* object;
    } cases[] = {{"3", u"Database backup"}, {"4", u"Database backup"}, {"4", u"Другой объект"}};
    // Numbers the files, since version 4 occurs twice and would otherwise be written over its own
    // file.
    int nFile = 0;
    for (const auto& c : cases) {
        const char* version = c.version;
        SCOPED_TRACE(version);
        const CString path =
            Path(CString::FromUtf8(std::string("v") + version + "-" + std::to_string(++nFile) + ".dbx"));
        ASSERT_TRUE(restoretest::WriteEarlierBackup(app, path, std::stoi(version), EarlierHeader(version, 3),
                                                    Tables(), c.object));
        {
            CSQLRestoreWizard wizard;
            auto* pProcessor = new CSQLRestoreWizardProcessor;
            wizard.AddConverter(pProcessor, 1);
            wizard.SetVar(u"filename", path);
            EXPECT_TRUE(pProcessor->IsValidFile());
            // The description is asked for before the restore, so the version is shown to come
            // from the header alone.
            EXPECT_NE(
                pProcessor->GetFileInfo().Find(CString(u"Версия архива: <b>") + CString::FromUtf8(version)),
                -1);
        }
        const std::string before = Watchdog();
        ASSERT_EQ(Restore(path), 1) << m_sLog;
        EXPECT_EQ(Query("SELECT id, name, note FROM clients ORDER BY id"),
                  (std::vector<TestDatabase::Row>{
                      {"1", "Анна", std::nullopt}, {"2", "O'Brien \\ \"q\"", ""}, {"3", std::nullopt, "x"}}));
        // The table after the skipped one has its row, so the skipped block was read to its exact
        // end.
        EXPECT_EQ(Query("SELECT COUNT(*) FROM visits").at(0).at(0), "1");
        // 99 is the value in the file, so finding it would mean that the file's watchdog had
        // replaced the live one.
        EXPECT_NE(Watchdog(), "99");
        EXPECT_GT(std::stoi(Watchdog()), std::stoi(before));
        // Tables that the file does not hold are removed, as with the present containers.
        EXPECT_EQ(Query("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA='" + Name() +
                        "' AND TABLE_NAME IN ('folders','empty_one')")
                      .at(0)
                      .at(0),
                  "0");
        EXPECT_TRUE(ScratchDatabases().empty());
    }
}

TEST_F(EarlierRestoreTest, BadNameCheckUnknownVersionAndACutBlockFail) {
    std::vector<TableSpec> badName = Tables();
    // The third table carries the fault, so two tables have been read when it is noticed and they
    // must be discarded too.
    badName[2].badNameCheck = true;
    std::vector<TableSpec> tooMany = Tables();
    tooMany[0].rows = 1000000; // more cells claimed than the block holds
    const struct {
        const char* name;
        const char* version;
        std::vector<TableSpec> tables;
        const char* message;
    } cases[] = {
        {"badname", "4", badName, "Ошибка в имени таблицы"},
        {"v5", "5", Tables(), "Версия архива не поддерживается"},
        {"claims", "3", tooMany, "Файл испорчен: таблица clients"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CString path = Path(CString::FromUtf8(std::string(c.name) + ".dbx"));
        // There is no layout of version 5 to write, so that case uses the layout of version 4
        // under a header that says 5. The refusal thus rests on the header's number.
        ASSERT_TRUE(restoretest::WriteEarlierBackup(app, path, c.version[0] == '5' ? 4 : std::stoi(c.version),
                                                    EarlierHeader(c.version, 3), c.tables));
        EXPECT_EQ(Restore(path), 0);
        EXPECT_NE(m_sLog.find(c.message), std::string::npos) << m_sLog;
        // The log gives the general failure beside the particular reason, so the user sees both
        // that the restore failed and why.
        EXPECT_NE(m_sLog.find("Ошибка восстановления"), std::string::npos) << m_sLog;
        EXPECT_EQ(Take(), m_original);
        EXPECT_TRUE(ScratchDatabases().empty());
        EXPECT_FALSE(m_bNeedRestart);
    }
}

} // namespace
