/*
 * Runs the import of a package into a live MySQL database, with a second database of the same
 * tables playing the sender. A test fills the two through Live and Sender, describes sender tables
 * with SenderTables, writes them with WritePackage and passes the path to Import, which leaves the
 * questions asked in m_questions and the logs in m_log. Two results of Take, one from before the
 * run and one from after, show which tables changed. SetUp installs process-wide state such as the
 * application connection and the restart function, and TearDown undoes it.
 */
#pragma once
// The register's database made by its creation script and updaters, its dictionary as the data
// model, a second database of the same tables for the sending organisation, and packages written
// from that database's tables (or crafted from a description) in both forms.

#include "dbcore/backup/CBackupStdFile.h"
#include "dbcore/backup/CSQLImportWizardProcessor.h"
#include "dbcore/backup/CSQLRestoreWizard.h"
#include "dbcore/sqlaccess/CxSQLDBUpdater.h"
#include "dbcore/sqlaccess/SystemTables.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/CAccessManager.h"
#include "pelmarlib/dbmodel/SafeSQL.h"
#include "platform/base/crt/Locale.h"
#include "platform/base/fs/PathMap.h"
#include "platform/win/test/ModalScript.h"
#include "platform/win/test/TestDriver.h"
#include "tandor2/database/CSQLDBUpdater.h"
#include "tandor2/database/RegisterSchema.h"
#include "tandor2/exchange/TandorSQLImportWizardHelper.h"
#include "tests/dbcore/backup/RestoreTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tests/support/mysql/TestConnection.h"
#include "tests/tandor2/database/DictionaryFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace importtest {

using restoretest::Header;
using restoretest::Record;
using restoretest::TableSpec;

// Index 2 gives the same name that PackageHeader writes as AppCodeName; other indexes go to the
// base class.
class RegisterApp : public CPelmarApp {
public:
    CString GetAppString(UINT nIndex) override {
        return nIndex == 2 ? CString(u"Tandor2") : CPelmarApp::GetAppString(nIndex);
    }
};

// What the database holds: per table its columns and a checksum of its rows.
using Snapshot = std::map<std::string, std::string>;

// The application is the register's own where a test opens its windows over the imported rows.
template <class App> class ImportFixtureOf : public testsupport::TempFolderFixture<TestConnection> {
protected:
    void SetUp() override {
        platform::test::BeginTest(&WindowFail);
        TempFolderFixture::SetUp();
        if (!IsOpen())
            GTEST_SKIP();
        CxSQL::SetAppConnection(&SQL());
        // Puts in a restart that does nothing, so that a run does not restart the test program,
        // and keeps the previous function for TearDown.
        m_restart = CSQLRestoreWizard::SetRestartFunction([] {});
        m_pSchema = std::make_unique<DictionarySchema>();
        Run(u"DROP DATABASE IF EXISTS " + QuoteSQLName(CString::FromUtf8(Name())));
        CString script;
        ASSERT_TRUE(CreationScriptFor(CString::FromUtf8(Name()), script));
        ASSERT_TRUE(SQL().MultiQuery(script)) << SQL().GetSqlErrorString().ToUtf8();
        g_SQLDBUpdater_dbcore.Init(1);
        // The application's exit forgets the main updater; the import compares versions with it.
        RegisterDBUpdater(&RegisterDBUpdaterInstance());
        RegisterDBUpdaterInstance().Init(1);
        ASSERT_EQ(UpdateDatabase(), 1);
        // Read after the updaters have run, so that packages carry the version they leave behind.
        m_sVersion = *Query("SELECT cValue FROM dbsettings WHERE cVariable='DatabaseVersion'").at(0).at(0);
        // The sender's database: the same tables, empty.
        m_sender = Name() + "_snd";
        Exec("DROP DATABASE IF EXISTS `" + m_sender + "`");
        ASSERT_TRUE(Exec("CREATE DATABASE `" + m_sender + "`"));
        // LIKE copies columns and indexes but no rows, and in MySQL no foreign keys, so the
        // sender's tables can be filled in any order.
        for (const std::string& table : Tables(Name()))
            ASSERT_TRUE(Exec("CREATE TABLE `" + m_sender + "`.`" + table + "` LIKE `" + Name() + "`.`" +
                             table + "`"));
        // The settings are the exception to the empty tables: with them the sender holds the same
        // stored database version as the live side.
        Exec("INSERT INTO `" + m_sender + "`.dbsettings SELECT * FROM `" + Name() + "`.dbsettings");
    }
    void TearDown() override {
        // TearDown also runs after a skipped SetUp. In that case neither the sender's name nor the
        // saved restart function has been set, so there is nothing to undo here.
        if (IsOpen()) {
            Exec("DROP DATABASE IF EXISTS `" + m_sender + "`");
            CSQLRestoreWizard::SetRestartFunction(m_restart);
        }
        CSQLImportWizardProcessor::SetFaultFunction(nullptr);
        GetAccessManager()->SetAllowAll(TRUE);
        platform::test::ClearModalScripts();
        // Undone in the reverse order of SetUp: the schema goes while the application connection
        // is still registered, and the connection is withdrawn before the base class tears down
        // its own state.
        m_pSchema.reset();
        CxSQL::SetAppConnection(nullptr);
        TempFolderFixture::TearDown();
        platform::test::EndTest();
        platform::ResetCrtLocale();
    }
    static void WindowFail(const char* message) { ADD_FAILURE() << "window system: " << message; }

    // The type filter leaves out views, which the CREATE TABLE ... LIKE in SetUp would not accept.
    std::vector<std::string> Tables(const std::string& database) {
        std::vector<std::string> names;
        for (const auto& row : Query("SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA='" +
                                     database + "' AND TABLE_TYPE='BASE TABLE' ORDER BY TABLE_NAME"))
            names.push_back(*row[0]);
        return names;
    }
    // Every table of the live database except the change counters, the log and the settings of
    // the users, which the run itself writes.
    Snapshot Take() {
        Snapshot snapshot;
        for (const std::string& table : Tables(Name())) {
            if (table == "watchdog" || table == "syslog" || table == "profiles")
                continue;
            // The second column of CHECKSUM TABLE is the checksum. A missing value is kept as
            // text, so the table still has its entry, and comparing two snapshots also notices
            // tables that came or went.
            snapshot[table] =
                Query("CHECKSUM TABLE `" + Name() + "`.`" + table + "`").at(0).at(1).value_or("NULL");
        }
        return snapshot;
    }
    // The backslashes make both underscores literal in LIKE. For a database named reg, reg__1 is
    // found, while the sender's reg_snd is not.
    std::vector<std::string> ScratchDatabases() {
        std::vector<std::string> names;
        for (const auto& row :
             Query("SELECT SCHEMA_NAME FROM information_schema.SCHEMATA WHERE SCHEMA_NAME LIKE '" + Name() +
                   "\\_\\_%'"))
            names.push_back(*row[0]);
        return names;
    }
    // The rows of a statement, each row's cells joined by "|" (NULL as "N").
    std::vector<std::string> Rows(const std::string& sql) {
        std::vector<std::string> rows;
        for (const auto& row : Query(sql)) {
            std::string text;
            for (size_t i = 0; i < row.size(); ++i)
                text += (i ? "|" : "") + row[i].value_or("N");
            rows.push_back(text);
        }
        return rows;
    }

    Header PackageHeader(const std::string& code) const {
        return {
            {"DataType", "Export"}, {"OrgID", code}, {"DBVersion", m_sVersion}, {"AppCodeName", "Tandor2"}};
    }
    // A table of the sender's database as a package carries it.
    TableSpec SenderTable(const std::string& table) {
        TableSpec spec;
        spec.name = table;
        // SHOW CREATE TABLE names the table without its database, so the statement can be run in
        // another one.
        spec.create = *Query("SHOW CREATE TABLE `" + m_sender + "`.`" + table + "`").at(0).at(1);
        // Counted from the schema, since an empty table has no row whose cells could be counted.
        spec.cols = std::stoi(*Query("SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA='" +
                                     m_sender + "' AND TABLE_NAME='" + table + "'")
                                   .at(0)
                                   .at(0));
        for (const auto& row : Query("SELECT * FROM `" + m_sender + "`.`" + table + "`"))
            spec.records.push_back(Record(row.begin(), row.end()));
        return spec;
    }
    std::vector<TableSpec> SenderTables(const std::vector<std::string>& tables) {
        std::vector<TableSpec> specs;
        for (const std::string& table : tables)
            specs.push_back(SenderTable(table));
        return specs;
    }
    CString WritePackage(const char* name, const Header& header, const std::vector<TableSpec>& tables,
                         bool bXML = false) {
        const CString path = Path(CString::FromUtf8(name));
        std::unique_ptr<CBackupStdFile> file;
        if (bXML)
            file = std::make_unique<CXMLFile>();
        else
            file = std::make_unique<CNDXBackup>();
        // An EXPECT, because gtest's fatal ASSERT macros need a function that returns void. The
        // path is therefore returned even when writing failed.
        EXPECT_TRUE(restoretest::WriteBackup(*file, path, header, tables));
        return path;
    }
    static std::string Native(const CString& path) {
        std::string native;
        platform::ToNativePath(path.GetString(), native);
        return native;
    }
    // Reads the whole file. One that cannot be opened gives false, while an empty one gives true
    // and no bytes.
    static bool ReadNative(const CString& path, std::string& bytes) {
        std::ifstream file(Native(path), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        return bool(file) || file.eof();
    }
    static bool WriteNative(const CString& path, const std::string& bytes) {
        std::ofstream file(Native(path), std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), std::streamsize(bytes.size()));
        return bool(file);
    }
    // The statement runs with the sender's database selected, so its tables need no prefix. The
    // live database is selected again afterwards, because Live and unqualified queries act on the
    // current one.
    void Sender(const std::string& sql) {
        ASSERT_TRUE(Exec("USE `" + m_sender + "`") && Exec(sql)) << sql;
        Exec("USE `" + Name() + "`");
    }
    void Live(const std::string& sql) { ASSERT_TRUE(Exec(sql)) << sql; }

    // The package imported by the import wizard's processor and the register's hooks, each question
    // recorded and answered with m_nAnswer; the wizard's result.
    int Import(const CString& path, const char* pszCompare = "0", const char* pszTest = "0") {
        // Declared before the wizard and so destroyed after it, since the processor is given a
        // pointer to this object.
        CTandorSQLImportWizard_Helper hooks;
        CSQLRestoreWizard wizard;
        auto* pProcessor = new CSQLImportWizardProcessor(&hooks);
        wizard.AddConverter(pProcessor, 1);
        wizard.SetVar(u"filename", path);
        wizard.SetVar(u"gencompare", CString::FromUtf8(pszCompare));
        wizard.SetVar(u"testdb", CString::FromUtf8(pszTest));
        m_questions.clear();
        // Up to three questions get a reply, one script for each. m_nAnswer is read when a box
        // opens, not when the script is queued.
        for (int i = 0; i < 3; ++i)
            platform::test::ScriptModal(platform::test::kModalMessageBox,
                                        [this](platform::test::ModalContext& ctx) {
                                            m_questions.push_back(CString(ctx.text).ToUtf8());
                                            return INT_PTR(m_nAnswer);
                                        });
        const int nResult = pProcessor->Process();
        // Replies left in the queue could otherwise answer the boxes of a later run.
        platform::test::ClearModalScripts();
        m_log = pProcessor->GetRunLog().ToUtf8() + "\n" + pProcessor->GetHistory().ToUtf8();
        return nResult;
    }

    App app;
    std::unique_ptr<DictionarySchema> m_pSchema;
    CSQLRestoreWizard::RestartFunction m_restart;
    std::string m_sVersion;
    std::string m_sender;
    std::string m_log;
    std::vector<std::string> m_questions;
    // The button code that Import gives to the questions; a test of another answer sets it before
    // the call.
    int m_nAnswer = IDYES;
};

using ImportFixture = ImportFixtureOf<RegisterApp>;

} // namespace importtest
