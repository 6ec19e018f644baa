/*
 * Prepares a test connection for code that works through the library's application connection, and
 * turns progress and log calls into strings a test can compare. The fixture opens the connection,
 * makes it the application's, then creates the dictionary and the tables; teardown undoes this in
 * reverse. The recorders stand apart from the fixture: a test creates one, passes or registers it,
 * and reads its vector afterwards.
 */
#pragma once
// The register's statement, visit, directory, client and training tables with only the columns the
// checksum and the consistency tests read, in a fresh database that is the library's current
// connection; the dictionary in place; a progress and a log that record what they are told.

#include "dbcore/sqlaccess/SQLHelpers.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/CvLog.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "platform/base/crt/Locale.h"
#include "platform/win/test/TestDriver.h"
#include "tandor2/shell/TNConfiguration.h"
#include "tests/support/mysql/TestConnection.h"
#include "tests/tandor2/database/DictionaryFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// What a run reported, one line per call: "begin:text", "range:n:text", "step", "end:text"; it
// offers the log it is given, as the wizard offers its run's log.
class RecordingProgress : public CvProgress {
public:
    // Answers a request for the log with pLog, which may be null; other ids go to the base class.
    void* GetvBaseClass(UINT nID) override {
        if (nID == vidLog)
            return pLog;
        return CvProgress::GetvBaseClass(nID);
    }
    void BeginProgress(LPCWSTR pszText, int nTotal) override {
        // The total follows the text, so a begin with total -1 ends in ":-1".
        calls.push_back("begin:" + Utf8(pszText) + ":" + std::to_string(nTotal));
    }
    void Step(LPCWSTR pszText, int nCount) override {
        // Only a step of one without text is recorded as the bare "step", so a test can count
        // plain steps by exact match. Any other step becomes "step:" and its text, without the
        // count: a null text with count 3 gives "step:<null>".
        calls.push_back(pszText == nullptr && nCount == 1 ? "step" : "step:" + Utf8(pszText));
    }
    void SetRange(int nTotal, LPCWSTR pszText) override {
        calls.push_back("range:" + std::to_string(nTotal) + ":" + Utf8(pszText));
    }
    void EndProgress(LPCWSTR pszText) override { calls.push_back("end:" + Utf8(pszText)); }
    static std::string Utf8(LPCWSTR psz) { return psz != nullptr ? CString(psz).ToUtf8() : "<null>"; }
    std::vector<std::string> calls;
    // Not owned: the test that sets it keeps the log alive for the run.
    CvLog* pLog = nullptr;
};

// The entries CvLog writes while the provider is registered, as "title | text".
class RecordingLogProvider : public CvSR_ObjectContainer {
public:
    // Registration passes this object's address, so copying is deleted below; a copy would have
    // entries of its own that no registered provider fills.
    RecordingLogProvider() { CvSR_Registrator::RegisterObject(this, vsrgLogProviders); }
    RecordingLogProvider(const RecordingLogProvider&) = delete;
    RecordingLogProvider& operator=(const RecordingLogProvider&) = delete;
    // Every recorder writes into this provider's one vector by reference, so the provider must
    // outlive them. No pointer to the new object is kept here; releasing it is left to the caller.
    CvBaseClass* OnCreateContainer() override { return new Recorder(entries); }
    std::vector<std::string> entries;

private:
    class Recorder : public CvSysLog {
    public:
        explicit Recorder(std::vector<std::string>& entries) : m_entries(entries) {}
        // Reports success without opening anything, since the entries go to memory.
        int Open(LPCWSTR, LPCWSTR) override { return 1; }
        void Log(int, LPCWSTR pszTitle, LPCWSTR pszText, int) override {
            m_entries.push_back(CString(pszTitle).ToUtf8() + " | " + CString(pszText).ToUtf8());
        }

    private:
        std::vector<std::string>& m_entries;
    };
};

// The application; EmptyConfig gives it an empty register configuration.
class StatementTablesApp : public CPelmarApp {
public:
    xCfgBase2* OnCreateConfigObject() override { return new xTNConfiguration; }
};

// The tables have no foreign keys, so a test can insert visits, training rows or client data that
// point to records which do not exist.
class StatementTablesFixture : public TestConnection {
protected:
    void SetUp() override {
        platform::test::BeginTest(&Fail);
        TestConnection::SetUp();
        // Without a connection there is nothing to create tables in. GoogleTest still calls
        // TearDown after a failed SetUp, and resetting the empty dictionary pointer there does
        // nothing.
        if (!IsOpen() || HasFatalFailure())
            return;
        CxSQL::SetAppConnection(&SQL());
        dictionary = std::make_unique<DictionarySchema>();
        // The defaults matter to expected checksums: a row inserted without workers counts -1 for
        // each. An omitted dDate becomes 1900-01-01, while an explicit NULL stays NULL. nCrc
        // starts as NULL, which the checksum run takes as not computed yet.
        Run(u"CREATE TABLE dailyreport (ROWID INT NOT NULL AUTO_INCREMENT PRIMARY KEY, dDate DATE NULL "
            u"DEFAULT "
            u"'1900-01-01', nWorker1 INT NOT NULL DEFAULT -1, nWorker2 INT NOT NULL DEFAULT -1, nWorker3 INT "
            u"NOT "
            u"NULL DEFAULT -1, nWorkPlace INT NOT NULL DEFAULT -1, nGroupID INT NOT NULL DEFAULT 0, "
            u"bIsFolder "
            u"TINYINT NOT NULL DEFAULT 0, nRegionDataID INT NOT NULL DEFAULT 0, nCrc INT NULL) "
            u"ENGINE=InnoDB");
        // NPP orders visits that share an nItem; ROWID is numbered by the server, so tests can
        // leave it out.
        Run(u"CREATE TABLE dailyvisits (nReportID INT NOT NULL DEFAULT 0, nClientID INT NOT NULL DEFAULT 0, "
            u"nItem "
            u"INT NOT NULL DEFAULT 0, nCount INT NOT NULL DEFAULT 0, NPP INT NOT NULL DEFAULT 0, nVedID INT "
            u"NOT NULL "
            u"DEFAULT 0, ROWID BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY, nRegionDataID INT NOT NULL "
            u"DEFAULT 0) "
            u"ENGINE=InnoDB");
        Run(u"CREATE TABLE dir (ROWID INT NOT NULL AUTO_INCREMENT PRIMARY KEY, nGroupID INT NOT NULL DEFAULT "
            u"0, "
            u"bIsFolder TINYINT NOT NULL DEFAULT 0, cString VARCHAR(40) NULL, nDirType INT NULL) "
            u"ENGINE=InnoDB");
        Run(u"CREATE TABLE clientdata (ROWID INT NOT NULL AUTO_INCREMENT PRIMARY KEY, cClientCode "
            u"VARCHAR(64) "
            u"NULL, nBirthYear INT NULL, nSex INT NULL, bIsFolder TINYINT NOT NULL DEFAULT 0, nGroupID INT "
            u"NOT NULL "
            u"DEFAULT 0, nRegionDataID INT NULL DEFAULT 0, bNewCode TINYINT NOT NULL DEFAULT 0) "
            u"ENGINE=InnoDB");
        // These four tables get the same columns. The CString starts the concatenation because two
        // plain character pointers cannot be added.
        for (const char16_t* table : {u"clientdatachanges", u"drugusedata", u"socialstatus", u"riskbehavior"})
            Run(CString(u"CREATE TABLE ") + table +
                u" (ROWID INT NOT NULL AUTO_INCREMENT PRIMARY KEY, nClientID INT NULL, dDate DATE NULL, "
                u"nRegionDataID INT NULL DEFAULT 0) ENGINE=InnoDB");
        Run(u"CREATE TABLE healthstatus (ROWID INT NOT NULL AUTO_INCREMENT PRIMARY KEY, nClientID INT NULL, "
            u"nDisease INT NULL, nRegionDataID INT NULL DEFAULT 0) ENGINE=InnoDB");
        Run(u"CREATE TABLE traininglist (ROWID INT NOT NULL AUTO_INCREMENT PRIMARY KEY, cName VARCHAR(254) "
            u"NULL, "
            u"nRegionDataID INT NULL DEFAULT 0) ENGINE=InnoDB");
        // No primary key here, so the same training and client pair can be inserted twice.
        Run(u"CREATE TABLE trainingssubdata (nTrainingID INT NULL, nClientID INT NULL, nRegionDataID INT "
            u"NULL "
            u"DEFAULT 0) ENGINE=InnoDB");
        // Drops errors collected during setup, so that a test sees only its own.
        app.ClearErrors();
    }
    void TearDown() override {
        // The dictionary goes first, while the application connection it was created under is
        // still set; the connection is closed by the base class only after the library has let go
        // of it.
        dictionary.reset();
        CxSQL::SetAppConnection(nullptr);
        TestConnection::TearDown();
        platform::test::EndTest();
        platform::ResetCrtLocale();
    }
    // Static, so that it can be handed to BeginTest as a plain function pointer. ADD_FAILURE marks
    // the test failed but lets it run on.
    static void Fail(const char* message) { ADD_FAILURE() << "window system: " << message; }
    // The first column of the first row, as UTF-8 ("NULL" for NULL).
    std::string Value(const CString& statement) {
        const auto rows = Run(statement);
        if (rows.empty() || rows[0].empty())
            return "<none>";
        return rows[0][0].value_or("NULL");
    }

    StatementTablesApp app;
    // Held by pointer because it is created in SetUp, after the connection is in place, and not
    // together with the fixture.
    std::unique_ptr<DictionarySchema> dictionary;
};
