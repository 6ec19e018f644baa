// A restore killed at any statement leaves, after the next login's clean-up, either the database it
// found or the backup's, never a mix. A worker process runs the restore on a connection that kills
// the process when it is about to send its Nth statement.

#include "dbcore/backup/CSQLBackupWizard.h"
#include "dbcore/backup/CSQLRestoreWizard.h"
#include "dbcore/backup/CSQLRestoreWizardProcessor.h"
#include "dbcore/sqlaccess/CxSQLProfileManager.h"
#include "tests/dbcore/SQLFixture.h"
#include "tests/dbcore/backup/RestoreTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tests/support/mysql/KillingWorker.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using testsupport::TempFolderFixture;

class FixedBackupWizard : public CSQLBackupBase {
public:
    CString GetWizardTitle() override { return u"backup"; }
    void OnInitPages() override {}
    CString GetBackupPath() override { return m_folder; }
    BACKUPMODE OnGetBackupMode() override { return bmCompound; }
    CString OnGetFileName() override { return m_folder + u"\\" + m_name; }
    void OnSetHeader(CStringVars& header) override { header.SetVar(u"DataType", u"Backup"); }
    BackupSettings* GetBackupSettings() override { return &m_settings; }
    CString m_folder, m_name;
    BackupSettings m_settings;
};

class RestoreKillTest : public TempFolderFixture<SQLFixture> {
protected:
    void SetUp() override {
        TempFolderFixture::SetUp();
        if (!IsOpen())
            GTEST_SKIP();
        m_restart = CSQLRestoreWizard::SetRestartFunction([] {});
        Exec("CREATE TABLE watchdog (cTable varchar(64), nChangeID int, UNIQUE KEY (cTable))");
        ASSERT_EQ(CxSQLProfileManager::CheckProfileTable(), 1);
        Exec("CREATE TABLE clients (id int PRIMARY KEY, name varchar(50)) DEFAULT CHARSET=utf8mb4");
        std::string rows;
        for (int i = 1; i <= 300; ++i)
            rows += std::string(rows.empty() ? "" : ",") + "(" + std::to_string(i) + ",'Клиент " +
                    std::to_string(i) + "')";
        Exec("INSERT INTO clients VALUES " + rows);
        Exec("CREATE TABLE visits (id int PRIMARY KEY, client int)");
        Exec("INSERT INTO visits VALUES (1, 1), (2, 2)");
        m_wizard.m_folder = m_dir;
        m_wizard.m_settings.set_OpenFolder(0);
        m_wizard.m_settings.set_KeepCopies(0);
        m_backupFile = MakeBackup("backup.bkz2");
        m_backup = Take();
        // The state a restore finds: changed rows, a table gone, another added.
        Exec("UPDATE clients SET name='изменено' WHERE id < 100");
        Exec("DROP TABLE visits");
        Exec("CREATE TABLE extra (x int)");
        m_changedFile = MakeBackup("changed.bkz2");
        m_changed = Take();
    }
    void TearDown() override {
        if (IsOpen())
            CSQLRestoreWizard::SetRestartFunction(m_restart);
        TempFolderFixture::TearDown();
    }
    CString MakeBackup(const char* name) {
        m_wizard.m_name = CString::FromUtf8(name);
        auto* pProcessor = new CSQLBackupWizardProcessor;
        m_wizard.RegisterPage(pProcessor);
        EXPECT_EQ(pProcessor->Process(), 1);
        return Path(CString::FromUtf8(name));
    }
    std::map<std::string, std::string> Take() { return testsupport::DatabaseState(*this); }
    // Restores the file in a worker process that dies at the statement nLimit (0: never).
    testsupport::WorkerRun RunWorker(const CString& path, long nLimit) {
        return testsupport::RunKillingWorker(*this, nLimit, [&path] {
            CSQLRestoreWizard wizard;
            auto* pProcessor = new CSQLRestoreWizardProcessor;
            wizard.AddConverter(pProcessor, 1);
            wizard.SetVar(u"filename", path);
            return pProcessor->Process();
        });
    }

    FixedBackupWizard m_wizard;
    CString m_backupFile, m_changedFile;
    std::map<std::string, std::string> m_backup, m_changed;
    CSQLRestoreWizard::RestartFunction m_restart;
};

TEST_F(RestoreKillTest, AKilledRestoreLeavesTheOldDatabaseOrTheBackupsAfterTheNextLogin) {
    const testsupport::WorkerRun whole = RunWorker(m_backupFile, 0);
    const long nTotal = whole.statements;
    ASSERT_GT(nTotal, 10);
    ASSERT_FALSE(whole.killed);
    ASSERT_EQ(Take(), m_backup);

    int nOld = 0, nNew = 0;
    // The last draws aim at the end of the run: the swap and the drop of the old tables.
    for (const long nLimit : testsupport::KillPoints(nTotal, 24, 20261217)) {
        // Back to the state a restore finds.
        if (Take() != m_changed) {
            ASSERT_GT(RunWorker(m_changedFile, 0).statements, 0);
            ASSERT_EQ(Take(), m_changed);
        }
        EXPECT_TRUE(RunWorker(m_backupFile, nLimit).killed) << nLimit;
        testsupport::LoginAfterWorker(*this);
        const auto now = Take();
        if (now == m_changed)
            ++nOld;
        else if (now == m_backup)
            ++nNew;
        else
            ADD_FAILURE() << "statement " << nLimit << " of " << nTotal << " left a mixed database";
    }
    EXPECT_GT(nOld, 0);
    EXPECT_GT(nNew, 0);
}

} // namespace
