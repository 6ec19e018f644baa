// A restore killed at any statement leaves, after the next login's clean-up, either the database it
// found or the backup's, never a mix. A worker process runs the restore on a connection that kills
// the process when it is about to send its Nth statement.

#include "dbcore/backup/CSQLBackupWizard.h"
#include "dbcore/backup/CSQLRestoreWizard.h"
#include "dbcore/backup/CSQLRestoreWizardProcessor.h"
#include "dbcore/connect/SQLConnect.h"
#include "dbcore/sqlaccess/CxSQLProfileManager.h"
#include "tests/dbcore/SQLFixture.h"
#include "tests/dbcore/backup/RestoreTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tests/support/mysql/KillingMySQL.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <thread>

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
            rows += std::string(rows.empty() ? "" : ",") + "(" + std::to_string(i) + ",'Клиент " + std::to_string(i) + "')";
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
    std::map<std::string, std::string> Take() {
        std::map<std::string, std::string> snapshot;
        for (const auto& row : Query("SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA='" +
                                     Name() + "' AND TABLE_NAME <> 'watchdog'"))
            snapshot[*row[0]] = Query("CHECKSUM TABLE `" + Name() + "`.`" + *row[0] + "`").at(0).at(1).value_or("");
        snapshot["scratch"] = Query("SELECT COUNT(*) FROM information_schema.SCHEMATA WHERE SCHEMA_NAME LIKE '" +
                                    Name() + "\\_\\_%'")
                                  .at(0)
                                  .at(0)
                                  .value_or("");
        return snapshot;
    }
    // Restores the file in a worker process that dies at the statement nLimit (0: never); the
    // number of statements the worker sent, and whether it died.
    long RunWorker(const CString& path, long nLimit, bool& bKilled) {
        const std::string countFile = m_native + "/count";
        ::unlink(countFile.c_str());
        const pid_t pid = ::fork();
        if (pid == 0) {
            long nCount = 0;
            KillingMySQL sql(&nCount, nLimit);
            if (!sql.Connect(Settings().get()))
                ::_exit(3);
            CxSQL::SetAppConnection(&sql);
            int nResult = 0;
            {
                CSQLRestoreWizard wizard;
                auto* pProcessor = new CSQLRestoreWizardProcessor;
                wizard.AddConverter(pProcessor, 1);
                wizard.SetVar(u"filename", path);
                nResult = pProcessor->Process();
            }
            Write("count", std::to_string(nCount));
            ::_exit(nResult == 1 ? 0 : 4);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        bKilled = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        EXPECT_TRUE(bKilled || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << status;
        const std::string count = Read("count");
        return count.empty() ? -1 : std::stol(count);
    }
    // The next login: the worker's session is gone from the server, then the clean-up runs.
    void Login() {
        for (int i = 0; i < 200; ++i) {
            const auto used = Query("SELECT IS_USED_LOCK('dblock')");
            if (!used.at(0).at(0).has_value())
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        auto login = Connect();
        EXPECT_TRUE(RemoveTemporaryTables(login.get(), 1, 1));
    }

    FixedBackupWizard m_wizard;
    CString m_backupFile, m_changedFile;
    std::map<std::string, std::string> m_backup, m_changed;
    CSQLRestoreWizard::RestartFunction m_restart;
};

TEST_F(RestoreKillTest, AKilledRestoreLeavesTheOldDatabaseOrTheBackupsAfterTheNextLogin) {
    bool bKilled = false;
    const long nTotal = RunWorker(m_backupFile, 0, bKilled);
    ASSERT_GT(nTotal, 10);
    ASSERT_FALSE(bKilled);
    ASSERT_EQ(Take(), m_backup);

    const char* pszDraws = std::getenv("PELMAR_RESTORE_KILL_DRAWS");
    const int nDraws = pszDraws != nullptr ? std::atoi(pszDraws) : 24;
    std::mt19937 random(20261217);
    std::uniform_int_distribution<long> pick(1, nTotal);
    int nOld = 0, nNew = 0;
    for (int i = 0; i < nDraws; ++i) {
        // Back to the state a restore finds.
        if (Take() != m_changed) {
            ASSERT_EQ(RunWorker(m_changedFile, 0, bKilled) > 0, true);
            ASSERT_EQ(Take(), m_changed);
        }
        // The last draws aim at the end of the run: the swap and the drop of the old tables.
        const long nLimit = i < nDraws - 4 ? pick(random) : nTotal - (nDraws - 1 - i) * 2;
        RunWorker(m_backupFile, nLimit, bKilled);
        EXPECT_TRUE(bKilled) << nLimit;
        Login();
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
