// The tables a previous-version backup is converted into: the script makes the register's 38
// tables of version 160 with the two version rows, and the register's updater takes that database to
// the current version, where it equals a database made new.

#include "tandor2/exchange/PreviousSchema.h"

#include "dbcore/sqlaccess/CxSQLDBUpdater.h"
#include "dbcore/sqlaccess/SystemTables.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "pelmarlib/dbmodel/SafeSQL.h"
#include "platform/base/crt/Locale.h"
#include "platform/win/test/ModalScript.h"
#include "platform/win/test/TestDriver.h"
#include "tandor2/database/CSQLDBUpdater.h"
#include "tandor2/database/RegisterSchema.h"
#include "tandor2/database/SchemaSteps.h"
#include "tests/support/mysql/TestConnection.h"
#include "tests/tandor2/database/SchemaReader.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Checks the table script for a version-160 database in two stages. The first test runs the script
// on the test's own database and compares what the server then reports with the list in Tables160,
// whose entries give a table's name, its columns in order and its keys. The second runs the script
// again, lets the updaters bring the result to the current version, and compares it with a second
// database made by the current creation script. SetUp must register the application connection
// before RunUpdate, and TearDown must withdraw it before the connection closes.
struct Table160 {
    std::string name;
    // Compared as a whole vector, so the order of the columns counts as well as their text: in
    // accessgroups, cGroupName before ROWID would fail. The text gives type, nullability and
    // default, as in "nRegionID INT NULL DEFAULT 0".
    std::vector<std::string> columns;
    // A set, since the order in which the server lists keys does not matter. The order of columns
    // inside a key does, as it is part of the text: clientchildlink has both (nChildID,nMotherID)
    // and (nMotherID,nChildID). An empty set, as for clientartlast, asserts that the table has no
    // key at all.
    std::set<std::string> keys;
};

// The version-160 tables in the schema reader's notation; every table is ucs2 and InnoDB.
const std::vector<Table160>& Tables160() {
    // Built at the first call and kept for the rest of the run, which is why a reference can be
    // returned. The 38 entries must agree with the count the first test expects; a table added
    // here alone fails there by name.
    static const std::vector<Table160> tables = {
        {"accessgroups",
         {"ROWID INT NOT NULL AUTO_INCREMENT", "cGroupName VARCHAR(64) NULL", "bDisabled TINYINT NULL",
          "nPrimaryGroup INT NULL"},
         {"PRIMARY(ROWID)"}},
        {"artthemesdata",
         {"ROWID INT NOT NULL AUTO_INCREMENT", "nThemeID INT NULL", "nThemeActiveID INT NULL",
          "nCount INT NULL"},
         {"PRIMARY(ROWID)", "UNIQUE nThemeID(nThemeID,nThemeActiveID)"}},
        {"clientart",
         {"ROWID INT NOT NULL AUTO_INCREMENT", "nClientID INT NULL", "dDateOfIssue DATE NULL",
          "dDateOfCall DATE NULL", "dDateOfExpiry DATE NULL", "nThemeID INT NULL"},
         {"PRIMARY(ROWID)", "KEY nClientID(nClientID)"}},
        {"clientarthdr",
         {"ROWID INT NOT NULL AUTO_INCREMENT", "nClientID INT NULL", "nOperation INT NULL", "dDate DATE NULL",
          "nCancelReason INT NULL", "nThemeID INT NULL"},
         {"PRIMARY(ROWID)", "UNIQUE i1(nClientID,dDate,nOperation)", "KEY nClientID(nClientID)"}},
        {"clientartlast",
         {"nClientID INT NULL", "dDateOfIssue DATE NULL", "dDateOfCall DATE NULL", "dDateOfExpiry DATE NULL",
          "cComment TEXT NULL", "nThemeID INT NULL", "bCanceled TINYINT NULL"},
         {}},
        {"clientchildlink",
         {"nChildID INT NULL", "nMotherID INT NULL"},
         {"UNIQUE nChildID(nChildID,nMotherID)", "UNIQUE nMotherID(nMotherID,nChildID)"}},
        {"clientdata",
         {"ROWID INT NOT NULL AUTO_INCREMENT", "cClientCode VARCHAR(64) NULL", "dEnterDate DATE NULL",
          "dUpdateDate DATE NULL", "nBirthYear INT NULL", "dStartInPrjDate DATE NULL", "nSex INT NULL",
          "cComment MEDIUMTEXT NULL", "nClientType INT NULL", "nRegionID INT NULL DEFAULT 0",
          "bSecondary TINYINT NULL DEFAULT 0", "bFromOther TINYINT NULL DEFAULT 0",
          "bIsFolder TINYINT NULL DEFAULT 0", "nGroupID INT NULL DEFAULT 0", "dBirthDate DATE NULL",
          "cSurname VARCHAR(32) NULL", "cName VARCHAR(32) NULL", "cPatname VARCHAR(32) NULL",
          "nSocRab INT NULL"},
         {"PRIMARY(ROWID)", "UNIQUE cClientCode(cClientCode)",
          "UNIQUE clientdatacSurname(cSurname,cName,cPatname)", "KEY i1(nGroupID,bIsFolder)"}},
        {"clientdatachanges",
         {"ROWID INT NOT NULL AUTO_INCREMENT", "nClientID INT NULL", "dDate DATE NULL",
          "cComment MEDIUMTEXT NULL", "nClientType INT NULL", "cAddress VARCHAR(128) NULL",
          "bLast TINYINT NULL"},
         {"PRIMARY(ROWID)", "UNIQUE nClientID(nClientID,dDate)", "UNIQUE nClientID_bLast(nClientID,bLast)"}},
        {"clientenvironment",
         {"ROWID INT NOT NULL", "cWhoKnow LONGTEXT NULL", "bOrphan TINYINT NULL",
          "cPhoneMobile VARCHAR(250) NULL", "cPhoneHome VARCHAR(250) NULL", "cPhoneWork VARCHAR(250) NULL",
          "cParents TEXT NULL"},
         {"PRIMARY(ROWID)"}},
        {"clientpregdata",
         {"ROWID INT NOT NULL AUTO_INCREMENT", "nClientID INT NULL", "dPregStart DATE NULL",
          "dPregEnd DATE NULL", "nChildStatus TINYINT NULL", "nChildID INT NULL"},
         {"PRIMARY(ROWID)", "KEY nClientID(nClientID)"}},
        {"clientpregsummary",
         {"nClientID INT NULL", "nChildCount INT NULL", "dPregEndCalculated DATE NULL"},
         {"UNIQUE nClientID(nClientID)"}},
        {"clientprojectdata",
         {"ROWID INT NOT NULL AUTO_INCREMENT", "nClientID INT NULL", "nProjectID INT NULL",
          "dStartDate DATE NULL", "dEndDate DATE NULL", "cDocNumber VARCHAR(255) NULL",
          "nCancelReasonID INT NULL"},
         {"PRIMARY(ROWID)"}},
        {"clientprojectsummary",
         {"nClientID INT NULL", "cProjectList VARCHAR(255) NULL"},
         {"UNIQUE nClientID(nClientID)"}},
        {"clientztlast",
         {"ROWID INT NOT NULL AUTO_INCREMENT", "dDate DATE NULL", "nThemeID INT NULL",
          "nFinProject INT NULL DEFAULT 0"},
         {"PRIMARY(ROWID)", "UNIQUE nClientID(dDate)"}},
        {"couponsdata",
         {"ROWID INT NOT NULL", "nClientID INT NOT NULL", "nRespondentID INT NULL", "dDate DATE NULL"},
         {"PRIMARY(ROWID)", "UNIQUE nRespondentID(nRespondentID)"}},
        {"dailyredirects",
         {"nReportID INT NULL", "nItem INT NULL", "nCount INT NULL", "nRegionID INT NULL DEFAULT 0",
          "nVedID INT NULL", "nConsultKey TINYINT UNSIGNED NULL"},
         {"UNIQUE i1(nReportID,nVedID,nItem,nConsultKey)"}},
        {"dailyreport",
         {"ROWID INT NOT NULL AUTO_INCREMENT", "dDate DATE NULL DEFAULT '1900-01-01'", "nWorker1 INT NULL",
          "nWorker2 INT NULL", "nWorker3 INT NULL", "nWorkPlace INT NULL", "cComment VARCHAR(50) NULL",
          "nRegionID INT NULL DEFAULT 0", "nGroupID INT NULL", "bIsFolder TINYINT NULL"},
         {"PRIMARY(ROWID)"}},
        {"dailyvisits",
         {"nReportID INT NULL", "nClientID INT NULL", "nItem INT NULL", "nCount INT NULL",
          "nRegionID INT NULL DEFAULT 0", "NPP INT NULL DEFAULT 0", "nVedID INT NULL DEFAULT 0",
          "ROWID BIGINT NOT NULL AUTO_INCREMENT"},
         {"PRIMARY(ROWID)", "KEY nReportID(nReportID,nClientID,nItem)",
          "KEY nClientID(nClientID,nReportID,nItem)"}},
        {"dailyvisitssubhdr",
         {"nReportID INT NULL", "nVedID INT NULL", "nKeyFirst INT NULL", "nKeySecond INT NULL",
          "nWidth INT NULL", "nPos INT NULL"},
         {"KEY nReportID(nReportID,nVedID)"}},
        {"dbsettings",
         {"cVariable VARCHAR(64) NULL", "cValue MEDIUMTEXT NULL"},
         {"UNIQUE cVariable(cVariable)"}},
        {"dir",
         {"ROWID INT NOT NULL AUTO_INCREMENT",
          "nGroupID INT NULL",
          "bIsFolder TINYINT NULL DEFAULT 0",
          "cString VARCHAR(255) NULL",
          "cDescription MEDIUMTEXT NULL",
          "bVisible CHAR(1) NULL DEFAULT '1'",
          "cOtherInfo MEDIUMTEXT NULL",
          "nMinValue INT NULL",
          "nMaxValue INT NULL",
          "nDefValue INT NULL",
          "nDirType INT NULL",
          "nType INT NULL",
          "nRegionID INT NULL DEFAULT 0",
          "nCircul INT NULL",
          "nProdType INT NULL",
          "nUseType INT NULL",
          "bDeleted TINYINT NULL DEFAULT 0",
          "nPubType INT NULL DEFAULT 0",
          "nSource INT NULL DEFAULT 0",
          "nAuditory INT NULL DEFAULT 0",
          "nOrder INT NULL DEFAULT 0",
          "bByCode TINYINT NULL DEFAULT 0",
          "nSpecFlags INT NULL DEFAULT 0",
          "nUsluga INT NULL",
          "nConfigGroup INT NULL DEFAULT 0",
          "nSortCode INT NULL DEFAULT 100"},
         {"PRIMARY(ROWID)", "UNIQUE nDirTypeString(nDirType,cString)", "KEY nGroupID(nGroupID,bIsFolder)",
          "KEY nSortCode_i(nSortCode)"}},
        {"drugusedata",
         {"ROWID INT NOT NULL AUTO_INCREMENT", "dUpdateDate DATE NULL", "nBasicDrug INT NULL",
          "nMainRoute INT NULL", "nSecondaryDrug INT NULL", "nUseFrequency INT NULL",
          "nParticipation INT NULL", "nDrugStartDate INT NULL", "nRegionID INT NULL DEFAULT 0",
          "dDate DATE NULL", "bLast TINYINT NULL", "nClientID INT NULL"},
         {"PRIMARY(ROWID)", "UNIQUE ndx1(nClientID,bLast)", "UNIQUE ndx2(nClientID,dDate)"}},
        {"healthstatus",
         {"ROWID INT NOT NULL AUTO_INCREMENT", "nClientID INT NULL", "nDisease INT NULL", "nStatus INT NULL",
          "nTreatmentStartDate INT NULL DEFAULT 0", "nRegionID INT NULL DEFAULT 0", "dUpdateDate DATE NULL"},
         {"PRIMARY(ROWID)", "UNIQUE nClientID(nClientID,nDisease)"}},
        {"jartdet",
         {"ROWID INT NOT NULL AUTO_INCREMENT", "nGroupID INT NULL", "nClientID INT NULL", "nThemeID INT NULL",
          "nDays INT NULL"},
         {"PRIMARY(ROWID)"}},
        {"jarthdr",
         {"ROWID INT NOT NULL AUTO_INCREMENT", "dDate DATE NULL", "nWorker INT NULL", "cComment TEXT NULL"},
         {"PRIMARY(ROWID)"}},
        {"orginfo",
         {"ROWID INT NOT NULL DEFAULT 0", "cParameter TEXT NULL", "cValue TEXT NULL",
          "nRegionID INT NULL DEFAULT 0", "nUpdateID INT NULL DEFAULT -1"},
         {"UNIQUE ROWID(ROWID,nRegionID)"}},
        {"payinfo",
         {"nCouponID INT NOT NULL", "fPaySum DECIMAL(30,2) NULL", "dPayDate DATE NULL"},
         {"PRIMARY(nCouponID)"}},
        {"payment",
         {"ROWID INT NOT NULL AUTO_INCREMENT", "nClientID INT NULL", "dDate DATE NULL",
          "fSum DECIMAL(30,2) NULL", "cComment VARCHAR(255) NULL"},
         {"PRIMARY(ROWID)", "KEY nClientID(nClientID)"}},
        {"pdifirstcalldata",
         {"ROWID INT NOT NULL AUTO_INCREMENT", "nFirstCouponNumber INT NULL",
          "nLastDayOfDrugInjection INT NULL", "dUpdateDate DATE NULL", "nClientFlags INT NULL",
          "dVisitDate DATE NULL", "bBySoc TINYINT NULL DEFAULT 0"},
         {"PRIMARY(ROWID)", "UNIQUE nFirstCouponNumber_i(nFirstCouponNumber)"}},
        {"pdiinterview",
         {"ROWID INT NOT NULL", "fSum DECIMAL(30,2) NULL", "fSumSelf DECIMAL(30,2) NULL", "dDate DATE NULL"},
         {"PRIMARY(ROWID)"}},
        {"profiles",
         {"cUser CHAR(32) NULL", "cPath VARCHAR(255) NULL", "cValue MEDIUMTEXT NULL"},
         {"UNIQUE cUser(cUser,cPath)"}},
        {"qtest",
         {"nCouponID INT NOT NULL", "nQuestionID INT NOT NULL", "bValid TINYINT NULL",
          "fSum DECIMAL(30,2) NULL", "dDate DATE NULL", "fSumSelf DECIMAL(30,2) NULL"},
         {"UNIQUE nCouponID(nCouponID,nQuestionID)"}},
        {"questions",
         {"nQuestionID INT NOT NULL", "cQuestion VARCHAR(255) NULL", "fSum DECIMAL(30,2) NULL",
          "fSumSelf DECIMAL(30,2) NULL"},
         {"PRIMARY(nQuestionID)"}},
        {"riskbehavior",
         {"ROWID INT NOT NULL AUTO_INCREMENT", "nUseDirtySyr TINYINT NULL", "nDesinfectionWay TINYINT NULL",
          "nGivingUsed TINYINT NULL", "nLastInjectWith TINYINT NULL", "nUsingCondom TINYINT NULL",
          "nLastSexualPart TINYINT NULL", "dUpdateDate DATE NULL", "nRegionID INT NULL DEFAULT 0",
          "dDate DATE NULL", "bLast TINYINT NULL", "nClientID INT NULL"},
         {"UNIQUE i2(ROWID)", "UNIQUE ndx1(nClientID,bLast)", "UNIQUE ndx2(nClientID,dDate)"}},
        {"socialstatus",
         {"ROWID INT NOT NULL AUTO_INCREMENT", "nEploymentStatus INT NULL",
          "cOtherEployment VARCHAR(30) NULL", "nPlaceOfLiving INT NULL", "nEducationLevel INT NULL",
          "nLegalProblem INT NULL", "nChildCount INT NULL", "dUpdateDate DATE NULL",
          "bRegPolice CHAR(1) NULL", "bNarcoDisp CHAR(1) NULL", "nRegionID INT NULL DEFAULT 0",
          "nClientID INT NULL", "dDate DATE NULL", "bLast TINYINT NULL", "bVolonter TINYINT NULL DEFAULT 0"},
         {"PRIMARY(ROWID)", "UNIQUE nClientID_dDate(nClientID,dDate)",
          "UNIQUE nClientID_bLast(nClientID,bLast)"}},
        {"traininglist",
         {"ROWID INT NOT NULL AUTO_INCREMENT", "nTopicID INT NULL", "nNumberOfClients INT NULL",
          "nTimeInHours INT NULL", "dDate DATE NULL", "cTrainers MEDIUMTEXT NULL", "cComment MEDIUMTEXT NULL",
          "nForType INT NULL", "cName VARCHAR(50) NULL", "nRegionID INT NULL DEFAULT 0",
          "nGroupID INT NULL DEFAULT 0", "bIsFolder TINYINT NULL DEFAULT 0", "nFCompany INT NULL",
          "cFCompanyName VARCHAR(255) NULL", "nDonor INT NULL DEFAULT 0"},
         {"PRIMARY(ROWID)", "KEY nTopicID(nTopicID)"}},
        {"trainingssubdata",
         {"nTrainingID INT NULL", "nClientID INT NULL"},
         {"UNIQUE nTrainingID(nTrainingID,nClientID)"}},
        {"ztlog",
         {"ROWID INT NOT NULL AUTO_INCREMENT", "dDate DATE NULL", "nThema INT NULL", "nClientID INT NULL",
          "fDoze DECIMAL(6,2) NULL", "nFinProject INT NULL DEFAULT 0", "nCancelReason INT NULL DEFAULT 0"},
         {"PRIMARY(ROWID)", "UNIQUE nClientID(nClientID,dDate)"}},
    };
    return tables;
}

class RegisterApp : public CPelmarApp {
public:
    CString GetAppString(UINT nIndex) override {
        return nIndex == 2 ? CString(u"Tandor2") : CPelmarApp::GetAppString(nIndex);
    }
};

class PreviousSchemaTest : public TestConnection {
protected:
    // BeginTest comes first so that a failure reported by the window system during the rest of the
    // set-up already reaches Fail.
    void SetUp() override {
        platform::test::BeginTest(&Fail);
        TestConnection::SetUp();
        // Without a server the test is skipped, not failed. GoogleTest still calls TearDown after
        // this, so that method has to work when the application connection was never set.
        if (!IsOpen())
            GTEST_SKIP();
        // RunUpdate passes no connection on, so the updaters depend on this one. The pointer is
        // borrowed: the connection stays with TestConnection, which must outlive its use here.
        CxSQL::SetAppConnection(&SQL());
    }
    void TearDown() override {
        // Withdrawn before the base closes the connection; in the other order the application
        // would hold a pointer to a closed one.
        CxSQL::SetAppConnection(nullptr);
        TestConnection::TearDown();
        platform::test::EndTest();
        // The C locale belongs to the process, so a change made during one test would otherwise
        // carry over to the next.
        platform::ResetCrtLocale();
    }
    // Static, so that its address can be passed to BeginTest as a plain function. It records a
    // non-fatal failure and returns, so the test goes on and can report more.
    static void Fail(const char* message) { ADD_FAILURE() << "window system: " << message; }
    // Prepares both updaters, the dbcore one first, then runs the update; just the value 1 counts
    // as success. The second test calls this twice, for two databases, and both updaters are
    // initialised anew each time.
    bool RunUpdate() {
        g_SQLDBUpdater_dbcore.Init(1);
        RegisterDBUpdaterInstance().Init(1);
        return UpdateDatabase() == 1;
    }
    // A member, so it is built before SetUp and destroyed after TearDown, and is there for the
    // whole of an update.
    RegisterApp app;
};

TEST_F(PreviousSchemaTest, TheScriptMakesTheTablesOfVersion160) {
    const CString script = PreviousSchemaScript();
    ASSERT_FALSE(script.IsEmpty());
    // A table left by an earlier run is replaced.
    Run(u"CREATE TABLE accessgroups (x INT)");
    ASSERT_TRUE(SQL().MultiQuery(script)) << SQL().GetSqlErrorString().ToUtf8();
    const SchemaMap schema = ReadSchema(*this, Name());
    // The count and the loop complete each other: the loop finds a missing or different table, and
    // the count of 38 finds one too many.
    EXPECT_EQ(schema.size(), 38u);
    for (const Table160& expected : Tables160()) {
        auto it = schema.find(expected.name);
        // Has to be fatal: the lines below dereference the iterator, which would be the end of the
        // map for a missing table.
        ASSERT_NE(it, schema.end()) << expected.name;
        EXPECT_EQ(it->second.charset, "ucs2") << expected.name;
        EXPECT_EQ(it->second.engine, "InnoDB") << expected.name;
        // For accessgroups this also shows that the one-column table made above was replaced, as
        // its column x is not among the four expected.
        EXPECT_EQ(it->second.columns, expected.columns) << expected.name;
        EXPECT_EQ(it->second.keys, expected.keys) << expected.name;
    }
    // The values come back as text, hence "160" and "4". The starting version matters to the
    // second test, where the updater has to raise DatabaseVersion from 160. The parentheses around
    // the expected rows keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ(Run(u"SELECT cVariable, cValue FROM dbsettings ORDER BY cVariable"),
              (std::vector<Row>{{"DatabaseVersion", "160"}, {"DatabaseVersion.dbcore", "4"}}));
    // A sample of five tables must be empty, so that a backup's rows can be put in without meeting
    // rows of the script's own; dbsettings is not among them, as it holds the two version rows.
    for (const char* table : {"clientdata", "dir", "dailyvisits", "profiles", "orginfo"})
        EXPECT_EQ(Run(u"SELECT COUNT(*) FROM " + CString::FromUtf8(table)), (std::vector<Row>{{"0"}}))
            << table;
}

TEST_F(PreviousSchemaTest, TheUpdaterTakesVersion160ToTheCurrentSchema) {
    ASSERT_TRUE(SQL().MultiQuery(PreviousSchemaScript())) << SQL().GetSqlErrorString().ToUtf8();
    // A notice the updater may show on the way is answered and kept for the failure's text.
    std::string message;
    // With no one to press a button, a message box would hold the update up; the script answers
    // IDOK. If several come, message keeps the last, which is the one shown should the update
    // fail.
    platform::test::ScriptModal(platform::test::kModalMessageBox,
                                [&message](platform::test::ModalContext& context) {
                                    message = CString(context.text).ToUtf8();
                                    return INT_PTR(IDOK);
                                });
    ASSERT_TRUE(RunUpdate()) << message;
    // The script holds a reference to message, so it is withdrawn once the update is over; the
    // second update below runs without it.
    platform::test::ClearModalScripts();
    // The updater's success is checked against the stored version too. The row and column are
    // taken with at(), which throws when the result is empty, so a missing version row ends the
    // test as a failure.
    EXPECT_EQ(*Run(u"SELECT cValue FROM dbsettings WHERE cVariable='DatabaseVersion'").at(0).at(0),
              std::to_string(kRegisterSchemaVersion));
    const SchemaMap migrated = ReadSchema(*this, Name());

    const std::string fresh = Name() + "_new";
    // A run that stopped between creation and the drop further down leaves this database behind;
    // removing it first lets the next run start over.
    Run(u"DROP DATABASE IF EXISTS " + QuoteSQLName(CString::FromUtf8(fresh)));
    CString script;
    ASSERT_TRUE(CreationScriptFor(CString::FromUtf8(fresh), script));
    ASSERT_TRUE(SQL().MultiQuery(script)) << SQL().GetSqlErrorString().ToUtf8();
    // Kept in a variable and asserted only after the drop: an ASSERT here would return at once and
    // leave the second database on the server.
    const bool updated = RunUpdate();
    const SchemaMap made = ReadSchema(*this, fresh);
    Run(u"DROP DATABASE " + QuoteSQLName(CString::FromUtf8(fresh)));
    ASSERT_TRUE(updated);

    // Names are compared as sets first, so a failure prints the two lists and not whole table
    // definitions. This is also the check that catches a table found only in the migrated
    // database, as the loop below goes through the new one's tables.
    std::set<std::string> madeNames, migratedNames;
    for (const auto& entry : made)
        madeNames.insert(entry.first);
    for (const auto& entry : migrated)
        migratedNames.insert(entry.first);
    EXPECT_EQ(migratedNames, madeNames);
    for (const auto& [name, table] : made) {
        auto it = migrated.find(name);
        // A missing table was already reported by the comparison of names, which is not fatal, so
        // it is just passed over.
        if (it == migrated.end())
            continue;
        // A text column converted from ucs2 may come out one size wider on either road, as the
        // server widens it to hold every character.
        auto texts = [](std::vector<std::string> columns) {
            for (std::string& column : columns) {
                // The spaces on both sides keep the match to the whole type word, and 10 is the
                // length of the pattern with them: "cParents LONGTEXT NULL" becomes "cParents
                // MEDIUMTEXT NULL". Other widths are left alone, so TEXT against MEDIUMTEXT still
                // counts as a difference.
                const auto at = column.find(" LONGTEXT ");
                if (at != std::string::npos)
                    column.replace(at, 10, " MEDIUMTEXT ");
            }
            return columns;
        };
        const std::vector<std::string> columns = texts(it->second.columns);
        EXPECT_EQ(columns, texts(table.columns)) << name;
        EXPECT_EQ(it->second.keys, table.keys) << name;
        EXPECT_EQ(it->second.charset, table.charset) << name;
    }
}

} // namespace
