// The register's own database through a backup and a restore: made by the creation script and the
// updaters, rows in every table (Cyrillic text, NULLs, the folders the updaters write), backed up
// in both loadable forms, changed, and restored to what it was.

#include "dbcore/backup/CSQLBackupWizard.h"
#include "dbcore/backup/CSQLRestoreWizard.h"
#include "dbcore/backup/CSQLRestoreWizardProcessor.h"
#include "dbcore/sqlaccess/SystemTables.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "pelmarlib/dbmodel/SafeSQL.h"
#include "platform/base/crt/Locale.h"
#include "platform/win/test/ModalScript.h"
#include "platform/win/test/TestDriver.h"
#include "tandor2/database/CSQLDBUpdater.h"
#include "tandor2/database/RegisterSchema.h"
#include "tests/support/TempFolder.h"
#include "tests/support/mysql/TestConnection.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using testsupport::TempFolderFixture;

// Only string 2 is replaced. Other indexes still get the base application's answer, so the rest of
// the library sees an ordinary application.
class RegisterApp : public CPelmarApp {
public:
    CString GetAppString(UINT nIndex) override {
        return nIndex == 2 ? CString(u"Tandor2") : CPelmarApp::GetAppString(nIndex);
    }
};

// A backup wizard without pages: each question the backup run asks is answered from a field, so
// the test sets folder, name and form directly and can change them between runs.
class FixedBackupWizard : public CSQLBackupBase {
public:
    CString GetWizardTitle() override { return u"backup"; }
    void OnInitPages() override {}
    CString GetBackupPath() override { return m_folder; }
    BACKUPMODE OnGetBackupMode() override { return m_mode; }
    // The restore is given this same value, so both runs agree on the file. With the name r.bkz2
    // it is the test folder, a backslash and r.bkz2.
    CString OnGetFileName() override { return m_folder + u"\\" + m_name; }
    void OnSetHeader(CStringVars& header) override { header.SetVar(u"DataType", u"Backup"); }
    BackupSettings* GetBackupSettings() override { return &m_settings; }
    CString m_folder, m_name;
    BACKUPMODE m_mode = bmCompound;
    BackupSettings m_settings;
};

class RegisterRestoreTest : public TempFolderFixture<TestConnection> {
protected:
    // The order matters: the connection must be open before it becomes the application's, the
    // script must run before the updaters, and the rows go in last so that tables added by the
    // updaters are filled too.
    void SetUp() override {
        platform::test::BeginTest(&Fail);
        TempFolderFixture::SetUp();
        if (!IsOpen())
            GTEST_SKIP();
        CxSQL::SetAppConnection(&SQL());
        // A restore may ask for the application to restart, which would end the test process, so
        // an empty function takes its place. The previous one is kept for TearDown.
        m_restart = CSQLRestoreWizard::SetRestartFunction([] {});
        // The creation script issues its own CREATE DATABASE, which fails if the test connection's
        // database is still there.
        Run(u"DROP DATABASE IF EXISTS " + QuoteSQLName(CString::FromUtf8(Name())));
        CString script;
        ASSERT_TRUE(CreationScriptFor(CString::FromUtf8(Name()), script));
        ASSERT_TRUE(SQL().MultiQuery(script)) << SQL().GetSqlErrorString().ToUtf8();
        g_SQLDBUpdater_dbcore.Init(1);
        RegisterDBUpdaterInstance().Init(1);
        ASSERT_EQ(UpdateDatabase(), 1);
        Fill();
        m_wizard.m_folder = m_dir;
        m_wizard.m_settings.set_OpenFolder(0);
        m_wizard.m_settings.set_KeepCopies(0);
        m_wizard.m_settings.set_SaveSettings(1);
    }
    void TearDown() override {
        // SetUp leaves early when there is no server, before the old restart function was stored.
        // Without this check an empty function would be put in its place.
        if (IsOpen())
            CSQLRestoreWizard::SetRestartFunction(m_restart);
        CxSQL::SetAppConnection(nullptr);
        TempFolderFixture::TearDown();
        platform::test::EndTest();
        platform::ResetCrtLocale();
    }
    static void Fail(const char* message) { ADD_FAILURE() << "window system: " << message; }

    // Views are left out by the BASE TABLE condition. The names come straight from the server, so
    // a table added by a later schema step is covered without a change here.
    std::vector<std::string> Tables() {
        std::vector<std::string> names;
        for (const auto& row : Query("SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA='" +
                                     Name() + "' AND TABLE_TYPE='BASE TABLE' ORDER BY TABLE_NAME"))
            names.push_back(*row[0]);
        return names;
    }
    // Two rows of defaults and NULLs in every table, and Cyrillic text with quotes in every text
    // column of one of them.
    void Fill() {
        for (const std::string& table : Tables()) {
            if (table == "watchdog" || table == "syslog")
                continue;
            const std::string quoted = "`" + Name() + "`.`" + table + "`";
            // IGNORE turns a duplicate key into a warning. Where a unique key covers the defaulted
            // columns, the second insert adds nothing and the table keeps one row.
            Query("INSERT IGNORE INTO " + quoted + " () VALUES ()");
            Query("INSERT IGNORE INTO " + quoted + " () VALUES ()");
            // Each column is updated by its own statement, so one that cannot take the text does
            // not hold back the others. IGNORE lets a short column cut the value. In the server's
            // default mode the literal is stored with single quotes around the a, one backslash
            // and a real line break, the characters a text form of backup has to escape.
            for (const auto& column :
                 Query("SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA='" + Name() +
                       "' AND TABLE_NAME='" + table +
                       "' AND DATA_TYPE IN ('varchar','char','text','mediumtext','longtext')"))
                Query("UPDATE IGNORE " + quoted + " SET `" + *column[0] +
                      "`='Кириллица «q» ''a'' \\\\ \\n' LIMIT 1");
        }
    }
    // Describes each table as one string, its column definitions followed by its checksum, so two
    // snapshots are equal only if tables, structure and contents agree. Changes in the three
    // tables skipped below go unnoticed.
    std::map<std::string, std::string> Take() {
        std::map<std::string, std::string> snapshot;
        for (const std::string& table : Tables()) {
            if (table == "watchdog" || table == "syslog" || table == "profiles")
                continue;
            std::string text;
            // Sorting by position makes a restored table with its columns in another order differ
            // from the original.
            for (const auto& column :
                 Query("SELECT COLUMN_NAME, COLUMN_TYPE, IS_NULLABLE FROM information_schema.COLUMNS "
                       "WHERE TABLE_SCHEMA='" +
                       Name() + "' AND TABLE_NAME='" + table + "' ORDER BY ORDINAL_POSITION"))
                text += *column[0] + " " + *column[1] + " " + *column[2] + "; ";
            // The statement answers with one row of table name and checksum, hence column 1 of row
            // 0. A NULL checksum becomes the word NULL instead of failing on an empty optional.
            text += Query("CHECKSUM TABLE `" + Name() + "`.`" + table + "`").at(0).at(1).value_or("NULL");
            snapshot[table] = text;
        }
        return snapshot;
    }

    RegisterApp app;
    FixedBackupWizard m_wizard;
    CSQLRestoreWizard::RestartFunction m_restart;
};

TEST_F(RegisterRestoreTest, TheRegistersDatabaseComesBackFromBothForms) {
    // The second pass backs up the database that the first one restored, so the XML form starts
    // from restored data and not from a fresh fill.
    for (BACKUPMODE mode : {bmCompound, bmXML}) {
        SCOPED_TRACE(int(mode));
        m_wizard.m_mode = mode;
        m_wizard.m_name = mode == bmXML ? u"r.xml" : u"r.bkz2";
        auto* pBackup = new CSQLBackupWizardProcessor;
        m_wizard.RegisterPage(pBackup);
        ASSERT_EQ(pBackup->Process(), 1) << pBackup->GetRunLog().ToUtf8();
        // Taken after the backup run, which empties the cache tables' register first.
        const auto original = Take();
        // Guards against an empty or short snapshot, with which the comparisons below would pass
        // without proving much.
        ASSERT_GT(original.size(), 20u);

        // The map is sorted by name, so these are two different tables. One is dropped, the other
        // emptied and a third added, which makes the restore recreate, refill and remove.
        const std::string first = original.begin()->first, last = original.rbegin()->first;
        Query("DROP TABLE `" + Name() + "`.`" + first + "`");
        Query("DELETE FROM `" + Name() + "`.`" + last + "`");
        Query("CREATE TABLE `" + Name() + "`.`extra_table` (x int)");
        // Shows that the snapshot notices the damage. Otherwise the equality after the restore
        // would mean nothing.
        ASSERT_NE(Take(), original);

        CSQLRestoreWizard wizard;
        auto* pRestore = new CSQLRestoreWizardProcessor;
        wizard.AddConverter(pRestore, 1);
        wizard.SetVar(u"filename", m_wizard.OnGetFileName());
        std::string asked;
        // A message box would wait for a user, so it is answered with No and its text is kept for
        // the failure message.
        platform::test::ScriptModal(platform::test::kModalMessageBox, [&](platform::test::ModalContext& ctx) {
            asked = CString(ctx.text).ToUtf8();
            return INT_PTR(IDNO);
        });
        ASSERT_EQ(pRestore->Process(), 1) << pRestore->GetRunLog().ToUtf8() << asked;
        const auto now = Take();
        // Compared table by table so that a failure names the table and prints both descriptions.
        for (const auto& [table, text] : original) {
            const auto it = now.find(table);
            EXPECT_TRUE(it != now.end() && it->second == text) << table << "\n"
                                                               << text << "\n"
                                                               << (it != now.end() ? it->second : "missing");
        }
        // The loop only looks up tables of the original, so a surviving extra_table would show up
        // in this count alone.
        EXPECT_EQ(now.size(), original.size());
    }
}

} // namespace
