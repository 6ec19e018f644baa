#include "tandor2/database/CSQLDBUpdater.h"

#include "dbcore/sqlaccess/SystemTables.h"
#include "tandor2/database/RegisterSchema.h"
#include "tandor2/database/SchemaSteps.h"
#include "platform/win/test/ModalScript.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/dbmodel/CCacheTablesClear.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "pelmarlib/dbmodel/SafeSQL.h"
#include "platform/base/crt/Locale.h"
#include "platform/win/test/TestDriver.h"
#include "pelmarlib/dbmodel/CxExecuter.h"
#include "tests/support/mysql/TestConnection.h"
#include "tests/tandor2/database/DictionaryFixture.h"
#include "tests/tandor2/database/DeclaredSchema.h"
#include "tests/tandor2/database/SchemaReader.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// The register's identity, which a new database takes and every start compares.
class RegisterApp : public CPelmarApp {
public:
    CString GetAppString(UINT nIndex) override {
        return nIndex == 2 ? CString(u"Tandor2") : CPelmarApp::GetAppString(nIndex);
    }
};

// Stands in for the application's cache-table clearer, which the end of a run starts.
std::unique_ptr<CCacheTablesClear> s_pWatcher;
void StartWatcher() {
    s_pWatcher = std::make_unique<CCacheTablesClear>(CxSQL::GetAppConnection());
    s_pWatcher->StartWatch();
}

// A database made by the creation script and brought up by the updaters, as at a first start, on
// the library's current connection.
class RegisterUpdaterTest : public TestConnection {
protected:
    void SetUp() override {
        platform::test::BeginTest(&Fail);
        TestConnection::SetUp();
        CxSQL::SetAppConnection(&SQL());
        SetCacheTablesClearStarter(&StartWatcher);
    }
    void TearDown() override {
        SetCacheTablesClearStarter(nullptr);
        s_pWatcher.reset();
        CxSQL::SetAppConnection(nullptr);
        TestConnection::TearDown();
        platform::test::EndTest();
        platform::ResetCrtLocale();
    }
    static void Fail(const char* message) { ADD_FAILURE() << "window system: " << message; }

    void CreateByScript(const std::string& name) {
        Run(u"DROP DATABASE IF EXISTS " + QuoteSQLName(CString::FromUtf8(name)));
        CString script;
        ASSERT_TRUE(CreationScriptFor(CString::FromUtf8(name), script));
        ASSERT_TRUE(SQL().MultiQuery(script)) << SQL().GetSqlErrorString().ToUtf8();
    }
    // One start-up run of every updater, the library's first; true when it succeeded.
    bool RunUpdate() {
        g_SQLDBUpdater_dbcore.Init(1);
        RegisterDBUpdaterInstance().Init(1);
        return UpdateDatabase() == 1;
    }
    RegisterApp app;
    // A run that fails shows its message; the text is kept.
    bool RunFailingUpdate(std::string& message) {
        platform::test::ScriptModal(platform::test::kModalMessageBox,
                                    [&message](platform::test::ModalContext& context) {
                                        message = CString(context.text).ToUtf8();
                                        return INT_PTR(IDOK);
                                    });
        return RunUpdate();
    }
    std::string Version() {
        return *Run(u"SELECT cValue FROM dbsettings WHERE cVariable='DatabaseVersion'").at(0).at(0);
    }

    // The schema against what the register declares; a text column converted from ucs2 may come
    // out wider than declared, as the server widens it to hold every character.
    void ExpectDeclaredSchema(const SchemaMap& schema) {
        std::set<std::string> names;
        for (const auto& [name, table] : schema) {
            names.insert(name);
            EXPECT_EQ(table.engine, "InnoDB") << name;
        }
        std::set<std::string> expected = DeclaredTableNames();
        expected.erase("syslog"); // the database library makes it on its first entry
        names.erase("syslog");
        EXPECT_EQ(names, expected);
        for (const DeclaredTable& declared : DeclaredRegisterTables()) {
            auto it = schema.find(declared.name);
            ASSERT_NE(it, schema.end()) << declared.name;
            EXPECT_EQ(it->second.charset, declared.charset) << declared.name;
            std::vector<std::string> columns = it->second.columns;
            for (size_t i = 0; i < columns.size() && i < declared.columns.size(); ++i)
                if (declared.columns[i].find(" MEDIUMTEXT ") != std::string::npos) {
                    const auto at = columns[i].find(" LONGTEXT ");
                    if (at != std::string::npos)
                        columns[i].replace(at, 10, " MEDIUMTEXT ");
                }
            EXPECT_EQ(columns, declared.columns) << declared.name;
            EXPECT_EQ(it->second.keys, declared.keys) << declared.name;
        }
    }
};

TEST_F(RegisterUpdaterTest, NewDatabaseReachesTheCurrentSchema) {
    ASSERT_NO_FATAL_FAILURE(CreateByScript(Name()));
    ASSERT_TRUE(RunUpdate());
    EXPECT_EQ(Version(), std::to_string(kRegisterSchemaVersion));
    ExpectDeclaredSchema(ReadSchema(*this, Name()));
    // The functions every statement may use.
    EXPECT_EQ(
        Run(u"SELECT Age('2000-02-29','2021-02-28'), Age('2000-02-29','2021-03-01'), "
            u"LeastDate(NULL,'2020-01-02'), LeastDate(NULL,NULL), LeastDate('2020-01-02','2020-01-02')"),
        (std::vector<Row>{{"20", "21", "2020-01-02", std::nullopt, "2020-01-02"}}));
    // A second start finds nothing to do and keeps the version.
    ASSERT_TRUE(RunUpdate());
    EXPECT_EQ(Version(), std::to_string(kRegisterSchemaVersion));
}

// A step that fails leaves the version at that step; the next start goes on from there. The rows
// put in at each stop are the ones the mended steps must keep.
TEST_F(RegisterUpdaterTest, FailedStepStopsThereAndTheDataSurvivesTheSteps) {
    ASSERT_NO_FATAL_FAILURE(CreateByScript(Name()));
    // Version 66: risk groups as one bit set on the card (bits 2 and 64; 2 and 128).
    Run(u"INSERT INTO clientdata (ROWID,cClientCode,nClientType,cSurname) VALUES "
        u"(1,'K1',66,'A'),(2,'K2',130,'B')");
    Run(u"CREATE TABLE cmp_dailyreport (x INT)"); // in the way of the step that creates it
    std::string message;
    EXPECT_FALSE(RunFailingUpdate(message));
    EXPECT_NE(message.find("cmp_dailyreport"), std::string::npos) << message;
    EXPECT_EQ(Version(), "427");

    Run(u"INSERT INTO clientdata (ROWID,cClientCode,dEnterDate,nBirthYear,nSex,dBirthDate,cSurname) VALUES "
        u"(3,'АБВ1585Ч','2020-03-01',1985,1,'1985-05-15','C'),(4,'X4','2008-01-01',2010,2,NULL,'D'),"
        u"(5,'X5','2024-01-01',2010,2,NULL,'E'),(6,'X6','2020-01-01',1945,2,NULL,'F'),"
        u"(7,'X7','2020-01-01',1890,2,NULL,'G'),(8,'X8','2020-01-01',1970,2,NULL,'H')");
    Run(u"INSERT INTO orginfo (nRecordID,cParameter,cValue,nRegionDataID) VALUES "
        u"(1,'','ORG3',3),(2,'','Имя',3),"
        u"(6,'','Адрес',3),(10,'','Директор',3),(15,'','2020',3)");
    Run(u"INSERT INTO traininglist (ROWID,nForType) VALUES (1,1),(2,2),(3,3)");
    Run(u"INSERT INTO trainingssubdata (nTrainingID,nClientID) VALUES (1,3),(2,4),(3,5)");
    Run(u"INSERT INTO drugusedata (nClientID,dDate) VALUES (3,NULL),(3,NULL)");
    Run(u"DROP TABLE cmp_dailyreport");
    Run(u"CREATE TABLE towns (x INT)");
    EXPECT_FALSE(RunFailingUpdate(message));
    EXPECT_EQ(Version(), "456");

    Run(u"INSERT INTO dir (ROWID,nGroupID,bIsFolder,cString,nDirType,nRegionDataID,bHidden) VALUES "
        u"(10,0,0,'local',1,0,0),(11,0,0,'other1',1,1,0),(12,0,0,'other5',1,5,0)");
    Run(u"DROP TABLE towns");
    ASSERT_TRUE(RunUpdate());
    EXPECT_EQ(Version(), std::to_string(kRegisterSchemaVersion));

    EXPECT_EQ(Run(u"SELECT ROWID,nBirthYear,bPDI,bNewCode,cOClientCode FROM clientdata ORDER BY ROWID"),
              (std::vector<Row>{{"1", std::nullopt, "0", "0", "K1"},
                                {"2", std::nullopt, "1", "0", "K2"},
                                {"3", "1985", "0", "1", ""},
                                {"4", "1900", "0", "0", "X4"},    // born after the card was made
                                {"5", "2010", "0", "0", "X5"},    // a child of today
                                {"6", "1945", "0", "0", "X6"},    // old, not impossible
                                {"7", "1900", "0", "0", "X7"},    // 130 years at entry
                                {"8", "1970", "0", "0", "X8"}})); // no birth date keeps the year
    EXPECT_EQ(Run(u"SELECT nClientID,dDate,nClientType,nClientType2,nLastLinkID FROM clientdatachanges ORDER "
                  u"BY nClientID"),
              (std::vector<Row>{{"1", "1900-01-01", "64", "2", "1"}, {"2", "1900-01-01", "2", "128", "2"}}));
    EXPECT_EQ(Run(u"SELECT ROWID,cOrgID,cOrgName,cAddress,cBoss,cProjectDate,cPhone,cRegion FROM orginf"),
              (std::vector<Row>{{"3", "ORG3", "Имя", "Адрес", "Директор", "2020", "", ""}}));
    EXPECT_EQ(Run(u"SELECT nTrainingID,nClientID,nStuff,nOther FROM trainingssubdata ORDER BY nTrainingID"),
              (std::vector<Row>{{"1", "3", std::nullopt, std::nullopt},
                                {"2", std::nullopt, "4", std::nullopt},
                                {"3", std::nullopt, std::nullopt, "5"}}));
    EXPECT_EQ(Run(u"SELECT ROWID,nRegionDataID,nOrder FROM dir ORDER BY ROWID"),
              (std::vector<Row>{{"10", "0", "1"}, {"11", "1", "2"}, {"12", "5", "3"}}));
    EXPECT_EQ(Run(u"SELECT dDate,nLastLinkID FROM drugusedata WHERE nClientID=3 ORDER BY dDate"),
              (std::vector<Row>{{"1900-01-01", std::nullopt}, {"1900-01-02", "3"}}));

    const SchemaMap migrated = ReadSchema(*this, Name());
    ExpectDeclaredSchema(migrated);
    // A database made new today ends the same, the kept tables included.
    const std::string fresh = Name() + "_new";
    ASSERT_NO_FATAL_FAILURE(CreateByScript(fresh));
    const bool updated = RunUpdate();
    const SchemaMap made = ReadSchema(*this, fresh);
    Run(u"DROP DATABASE " + QuoteSQLName(CString::FromUtf8(fresh)));
    ASSERT_TRUE(updated);
    EXPECT_EQ(made.size(), migrated.size());
    for (const auto& [name, table] : made) {
        auto it = migrated.find(name);
        ASSERT_NE(it, migrated.end()) << name;
        EXPECT_EQ(table.columns, it->second.columns) << name;
        EXPECT_EQ(table.keys, it->second.keys) << name;
        EXPECT_EQ(table.charset, it->second.charset) << name;
    }
}

// A database of the earliest edition, which holds only the library's settings and profiles, goes
// through every step.
TEST_F(RegisterUpdaterTest, ADatabaseOfTheEarliestEditionReachesTheCurrentSchema) {
    const CString name = QuoteSQLName(CString::FromUtf8(Name()));
    Run(u"DROP DATABASE " + name);
    Run(u"CREATE DATABASE " + name + u" DEFAULT CHARACTER SET ucs2 COLLATE ucs2_unicode_ci");
    Run(u"USE " + name);
    Run(u"CREATE TABLE dbsettings (cVariable varchar(64) DEFAULT NULL, cValue mediumtext, UNIQUE KEY "
        u"cVariable "
        u"(cVariable)) ENGINE=InnoDB");
    Run(u"INSERT INTO dbsettings VALUES ('DatabaseVersion','0')");
    Run(u"CREATE TABLE profiles (cUser char(32) DEFAULT NULL, cPath varchar(255) DEFAULT NULL, cValue "
        u"mediumtext, "
        u"UNIQUE KEY cUser (cUser,cPath)) ENGINE=InnoDB");
    std::string message;
    ASSERT_TRUE(RunFailingUpdate(message)) << message;
    EXPECT_EQ(Version(), std::to_string(kRegisterSchemaVersion));
    ExpectDeclaredSchema(ReadSchema(*this, Name()));
}

// A current database runs no step, only the repairs of every start; a newer one is refused.
TEST_F(RegisterUpdaterTest, AtTheCurrentVersionOnlyTheRepairsRun) {
    ASSERT_NO_FATAL_FAILURE(CreateByScript(Name()));
    ASSERT_TRUE(RunUpdate());
    Run(u"CREATE TABLE oldengine (n INT) ENGINE=MyISAM");
    Run(u"CREATE TABLE mekt3_work (n INT)");
    Run(u"INSERT INTO dailyvisits (nReportID,nClientID) VALUES (-1,1),(5,1)");
    Run(u"INSERT INTO clientprojectdata (nClientID) VALUES (-1),(4)");
    Run(u"INSERT INTO clientpregdata (nClientID,nChildID) VALUES (1,0)");
    Run(u"INSERT INTO socialstatus (nClientID,dDate) VALUES "
        u"(7,'2020-01-01'),(7,'2021-01-01'),(8,'2019-05-05')");
    Run(u"INSERT INTO riskbehavior (nClientID,dDate) VALUES (9,NULL),(9,NULL)");
    ASSERT_TRUE(RunUpdate());
    EXPECT_EQ(Version(), "511");

    EXPECT_EQ(ReadSchema(*this, Name()).at("oldengine").engine, "InnoDB");
    EXPECT_EQ(Run(u"SHOW TABLES LIKE 'mekt3_%'").size(), 0u);
    EXPECT_EQ(Run(u"SELECT nReportID FROM dailyvisits"), (std::vector<Row>{{"5"}}));
    EXPECT_EQ(Run(u"SELECT nClientID FROM clientprojectdata"), (std::vector<Row>{{"4"}}));
    EXPECT_EQ(Run(u"SELECT nChildID FROM clientpregdata"), (std::vector<Row>{{std::nullopt}}));
    EXPECT_EQ(Run(u"SELECT nClientID,dDate,nLastLinkID FROM socialstatus ORDER BY nClientID,dDate"),
              (std::vector<Row>{
                  {"7", "2020-01-01", std::nullopt}, {"7", "2021-01-01", "7"}, {"8", "2019-05-05", "8"}}));
    EXPECT_EQ(Run(u"SELECT dDate,nLastLinkID FROM riskbehavior ORDER BY dDate"),
              (std::vector<Row>{{"1900-01-01", std::nullopt}, {"1900-01-02", "9"}}));
    // The run ends with the application's watcher that drops cache tables on a change of the
    // register's tables (its skip of temptablesdata is the application's start-up's).
    ASSERT_NE(s_pWatcher, nullptr);
    Run(u"CREATE TABLE _cache_x (n INT)");
    app.SendForNotify(u"SQL", u"DBSETTINGS");
    EXPECT_EQ(Run(u"SHOW TABLES LIKE '\\_cache\\_x'").size(), 1u);
    app.SendForNotify(u"SQL", u"CLIENTDATA");
    EXPECT_EQ(Run(u"SHOW TABLES LIKE '\\_cache\\_x'").size(), 0u);

    Run(u"UPDATE dbsettings SET cValue='512' WHERE cVariable='DatabaseVersion'");
    std::string message;
    EXPECT_FALSE(RunFailingUpdate(message));
    EXPECT_NE(message.find("511"), std::string::npos) << message;
    EXPECT_NE(message.find("512"), std::string::npos) << message;
    EXPECT_EQ(Version(), "512");
}

// The repairs of a history table's dates and links run as one statement each: on a mixed table they
// leave the rows a row at a time left (each undated row trying three dates in the order of its
// client, each unlinked client's newest row taking the link).
TEST_F(RegisterUpdaterTest, TheHistoryRepairsLeaveTheRowsTheRowByRowRepairsLeft) {
    ASSERT_NO_FATAL_FAILURE(CreateByScript(Name()));
    ASSERT_TRUE(RunUpdate());
    std::mt19937 random(5);
    const char* dates[] = {"NULL", "NULL", "'1900-01-01'", "'1900-01-02'", "'2020-05-01'", "'2021-02-03'"};
    CString rows;
    for (int client = 1; client <= 300; ++client) {
        std::set<int> used;
        const bool bLinked = random() % 3 == 0;
        for (int n = random() % 5, i = 0; i < n; ++i) {
            const int d = static_cast<int>(random() % 6);
            if (d >= 2 && !used.insert(d).second)
                continue;
            rows += CString(rows.IsEmpty() ? u"" : u",") + u"(" + CString::FromUtf8(std::to_string(client)) +
                    u"," + CString::FromUtf8(dates[d]) + u"," +
                    (bLinked && i == 0 ? CString::FromUtf8(std::to_string(client)) : CString(u"NULL")) + u")";
        }
    }
    Run(u"DELETE FROM socialstatus");
    Run(u"INSERT INTO socialstatus (nClientID,dDate,nLastLinkID) VALUES " + rows);
    Run(u"CREATE TABLE earlier LIKE socialstatus");
    Run(u"INSERT INTO earlier SELECT * FROM socialstatus");
    // A row at a time, as the repairs were.
    for (const Row& row : Run(u"SELECT nClientID,ROWID FROM earlier WHERE ISNULL(dDate) ORDER BY nClientID"))
        for (const char* date : {"1900-01-01", "1900-01-02", "1900-01-03"})
            if (SQL()
                    .Query(u"UPDATE IGNORE earlier SET dDate='" + CString::FromUtf8(date) +
                           u"' WHERE ROWID=" + CString::FromUtf8(*row[1]))
                    .AffectedRows() == 1)
                break;
    for (const Row& row :
         Run(u"SELECT ROWID,nClientID,COUNT(*) AS nCnt,MAX(nLastLinkID) AS Max, MAX(dDate) AS Last "
             u"FROM earlier GROUP BY nClientID HAVING ISNULL(Max)"))
        SQL().Query(u"UPDATE IGNORE earlier SET nLastLinkID='" + CString::FromUtf8(*row[1]) +
                    u"' WHERE nClientID='" + CString::FromUtf8(*row[1]) + u"' AND dDate=" +
                    (row[4] ? SafeSQL(CString::FromUtf8(*row[4])) : CString(u"NULL")) + u" LIMIT 1");
    RegisterDBUpdaterInstance().CheckMultiRecord(u"socialstatus", u"nClientID", u"nLastLinkID", u"dDate");
    const auto now = Run(u"SELECT ROWID,nClientID,dDate,nLastLinkID FROM socialstatus ORDER BY ROWID");
    EXPECT_EQ(now, Run(u"SELECT ROWID,nClientID,dDate,nLastLinkID FROM earlier ORDER BY ROWID"));
    EXPECT_GT(now.size(), 300u);
    // The world has rows of each case: a third date taken, a row left undated, clients linked anew.
    EXPECT_NE(Run(u"SELECT COUNT(*) FROM socialstatus WHERE dDate='1900-01-03'"), (std::vector<Row>{{"0"}}));
    EXPECT_NE(Run(u"SELECT COUNT(*) FROM socialstatus WHERE ISNULL(dDate)"), (std::vector<Row>{{"0"}}));
}

// An import restricted to its tables runs the table steps of those tables only, the organisation
// table and the work-table steps always; the repairs of every start leave the other tables alone
// (an import's scratch database has none of them).
TEST_F(RegisterUpdaterTest, ARestrictedRunOnlyAdvancesTheOtherTables) {
    ASSERT_NO_FATAL_FAILURE(CreateByScript(Name()));
    ASSERT_TRUE(RunUpdate());
    Run(u"INSERT INTO clientpregdata (nClientID,nChildID) VALUES (1,0)");
    Run(u"INSERT INTO jreabil (nClientID,dDate) VALUES (7,'2020-01-01')");
    // Back before the work-table steps, without the organisation table.
    Run(u"INSERT INTO orginfo (nRecordID,cValue,nRegionDataID) VALUES (1,'ORG7',7),(2,'Name7',7)");
    Run(u"INSERT INTO clientdata (ROWID,cClientCode,cOClientCode) VALUES (1,'K1','old')");
    Run(u"DROP TABLE orginf");
    Run(u"UPDATE dbsettings SET cValue='420' WHERE cVariable='DatabaseVersion'");
    auto* pData = new DBUPDDATA;
    pData->m_bAllTables = 0;
    pData->AddTable(u"orginfo");
    g_pDBUpdateData = pData;
    ASSERT_TRUE(RunUpdate());
    EXPECT_EQ(Version(), "511");
    EXPECT_EQ(Run(u"SELECT nRecordID FROM orginfo ORDER BY nRecordID"), (std::vector<Row>{{"1"}, {"200"}}));
    EXPECT_EQ(Run(u"SELECT ROWID,cOrgID,cOrgName FROM orginf"), (std::vector<Row>{{"7", "ORG7", "Name7"}}));
    EXPECT_EQ(Run(u"SELECT cOClientCode FROM clientdata"), (std::vector<Row>{{"old"}}));
    EXPECT_EQ(ReadSchema(*this, Name()).count("tmptable_t1"), 0u);
    EXPECT_EQ(Run(u"SELECT nChildID FROM clientpregdata"), (std::vector<Row>{{"0"}}));
    EXPECT_EQ(Run(u"SELECT nLastLinkID FROM jreabil"), (std::vector<Row>{{std::nullopt}}));
}

// The data dictionary against the schema it describes: every plain column of every table exists
// there, and every table's select with all its fields and joins runs.
TEST_F(RegisterUpdaterTest, TheDictionaryMatchesTheCurrentSchema) {
    ASSERT_NO_FATAL_FAILURE(CreateByScript(Name()));
    ASSERT_TRUE(RunUpdate());
    const SchemaMap schema = ReadSchema(*this, Name());
    DictionarySchema dictionary;
    for (CxTable* table : g_pDatabase->GetTables()) {
        const std::string name = table->GetTableName().ToUtf8();
        SCOPED_TRACE(name);
        auto it = schema.find(name);
        if (name.rfind("{", 0) == 0 || name.find("___virtual___") != std::string::npos)
            continue;
        ASSERT_NE(it, schema.end());
        std::set<std::string> columns;
        for (const std::string& column : it->second.columns)
            columns.insert(column.substr(0, column.find(' ')));
        for (const auto& field : table->GetFields()) {
            const std::string column = CString(field->GetColumn()).ToUtf8();
            if (column.rfind("{TABLE}.", 0) == 0 && field->IsRealField()) {
                EXPECT_EQ(columns.count(column.substr(8)), 1u) << column;
            }
        }
        CxExecuter e(table);
        for (const auto& field : table->GetFields())
            e.ASel(field.get());
        EXPECT_TRUE(e.ExecSelect(&SQL()))
            << e.GetSelectSQL().ToUtf8() << ": " << SQL().GetSqlErrorString().ToUtf8();
    }
}

TEST(RegisterUpdaterStatements, BuiltStatements) {
    EXPECT_EQ(CSQLDBUpdater::MakeIntNotNullChanges(u"nRegionDataID,nProject"),
              CString(u"CHANGE `nRegionDataID` `nRegionDataID` INT NOT NULL DEFAULT 0,CHANGE `nProject` "
                      u"`nProject` INT NOT NULL DEFAULT 0"));
    EXPECT_EQ(CSQLDBUpdater::MakeIntNotNullChanges(u"NPP"),
              CString(u"CHANGE `NPP` `NPP` INT NOT NULL DEFAULT 0"));
}

// Every step from 0 on is called once, in order (423 and 424 a second time, empty), with the kind
// its number asks for; every table step names its table first between backquotes.
TEST(RegisterUpdaterStatements, StepList) {
    int expected = 0;
    for (const SchemaStep& step : RegisterSchemaSteps()) {
        const CString sql(step.pszSQL);
        if (step.nStep == 423 && expected == 425) {
            expected = 423;
            EXPECT_TRUE(sql.IsEmpty());
        }
        if (expected == 394 || expected == 442)
            ++expected; // the updater's own actions
        ASSERT_EQ(step.nStep, expected);
        ++expected;
        const int n = step.nStep;
        const SchemaStepKind kind = n >= 66 && n <= 69                             ? SchemaStepKind::Multi
                                    : n <= 251 || n == 478 || n == 480 || n == 481 ? SchemaStepKind::Plain
                                                                                   : SchemaStepKind::Table;
        EXPECT_EQ(step.kind, kind) << n;
        if (kind == SchemaStepKind::Table && !sql.IsEmpty() && sql[0] != u'@') {
            EXPECT_NE(sql.Find(u'`'), -1) << n;
        }
    }
    EXPECT_EQ(expected, kRegisterSchemaVersion);
}

} // namespace
