/*
 * Builds the report cache tables in a MySQL test database and checks their names, rows, indexes
 * and clean-up. The fixture creates the register's tables. A test then enters cards, dated rows,
 * visits and trainings, constructs a sqlTable for the period, and calls a Build method, which
 * returns the name of the table to read back. The source rows have to be in before the build, as a
 * built table does not follow later inserts. The summary build also leaves the identities and the
 * periods it reads as tables of their own. Expected rows are written out for small data, and
 * computed by reference statements or in C++ for larger data.
 */
#include "tandor2/database/CacheTables.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "tests/support/mysql/TestConnection.h"
#include "tests/tandor2/database/DictionaryFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// The period includes both ends: a client first served on 2024-12-31 still counts as new. It does
// not cut the summary table, where a visit of 2023-12-31 and a training of 2023-01-01 are expected
// among the rows.
const CxOleDateTime kStart(COleDateTime(2024, 1, 1, 0, 0, 0));
const CxOleDateTime kEnd(COleDateTime(2024, 12, 31, 0, 0, 0));

// The register's tables with the columns the report cache tables read, and two selections of
// organisations named as the service-point filter names its tables.
class ReportCacheTablesTest : public TestConnection {
protected:
    // Creates the tables the builds read, the SQL function they call, the two selections and three
    // items. The steps run in this order because the inserts need the tables, and the tests rely
    // on the item numbers 10, 11 and 12 being taken here.
    void SetUp() override {
        TestConnection::SetUp();
        // A fatal failure in the base SetUp ends only that function, so control comes back here.
        // Without this return the statements below would run on a connection that is not open.
        if (!IsOpen() || HasFatalFailure())
            return;
        // Code that asks for the application's connection gets the test's one from here on. Only a
        // pointer is handed over, so TearDown has to take it back while the connection still
        // exists.
        CxSQL::SetAppConnection(&SQL());
        // Each entry is a table name with its column list, completed by CREATE TABLE in the loop
        // body. The defaults matter to the expectations: a visit's statement names only date and
        // organisation, so work place 30, worker 40 and project 50 in the summary come from here.
        // clientdatachanges has no unique key on client and date, which lets tests enter several
        // rows for one day.
        for (const char16_t* table : {
                 u"watchdog (cTable varchar(64) DEFAULT NULL, nChangeID int(11) DEFAULT '0', UNIQUE KEY "
                 u"cTable "
                 u"(cTable))",
                 u"clientdata (ROWID INT NOT NULL AUTO_INCREMENT PRIMARY KEY, cClientCode VARCHAR(254), nSex "
                 u"INT, dBirthDate DATE, nRegionDataID INT)",
                 u"clientdatachanges (ROWID INT NOT NULL AUTO_INCREMENT PRIMARY KEY, nClientID INT NOT NULL, "
                 u"dDate DATE NOT NULL, nClientType INT NOT NULL DEFAULT 1, nClientType2 INT NOT NULL "
                 u"DEFAULT 0, "
                 u"nChildCount INT NOT NULL DEFAULT 0, nMarital INT NOT NULL DEFAULT 0, bOnART INT NOT NULL "
                 u"DEFAULT 0, "
                 u"nRelC_Male INT NOT NULL DEFAULT 0, nRelC_Female INT NOT NULL DEFAULT 0, nRelC_Trans INT "
                 u"NOT "
                 u"NULL DEFAULT 0)",
                 u"dailyreport (ROWID INT NOT NULL AUTO_INCREMENT PRIMARY KEY, dDate DATE, nWorkPlace INT "
                 u"DEFAULT 30, nRegionDataID INT, nWorker1 INT DEFAULT 40, nProject INT DEFAULT 50)",
                 u"dailyvisits (ROWID INT NOT NULL AUTO_INCREMENT PRIMARY KEY, nReportID INT, nClientID INT, "
                 u"nItem INT, nCount INT)",
                 u"dir (ROWID INT NOT NULL AUTO_INCREMENT PRIMARY KEY, nDirType INT, bIsFolder INT, cString "
                 u"VARCHAR(254), nType INT, nSpecFlags INT DEFAULT 0, bHidden TINYINT NOT NULL DEFAULT 0, "
                 u"nConfigGroup INT NOT NULL DEFAULT 0)",
                 u"traininglist (ROWID INT NOT NULL AUTO_INCREMENT PRIMARY KEY, dDate DATE, nRegionDataID "
                 u"INT, "
                 u"nDonorID INT, nTopicID INT)",
                 u"trainingssubdata (ROWID INT NOT NULL AUTO_INCREMENT PRIMARY KEY, nTrainingID INT, "
                 u"nClientID "
                 u"INT)",
                 u"_tmpPPsel1 (ROWID INT NOT NULL PRIMARY KEY)",
                 u"_tmpPPsel2 (ROWID INT NOT NULL PRIMARY KEY)",
             })
            Run(CString(u"CREATE TABLE ") + table);
        // Age in full years: the difference of the years, less one while the month and day of dNow
        // are still before the birthday. RIGHT(date,5) is the MM-DD part, compared as text. For a
        // birth on 1990-06-15, 2024-03-05 gives 34-1=33 and 2024-06-20 gives 34-0=34.
        Run(u"CREATE FUNCTION Age (dBirthDate date,dNow date) RETURNS int RETURN "
            u"(YEAR(dNow)-YEAR(dBirthDate)) - "
            u"(RIGHT(dNow,5)<RIGHT(dBirthDate,5))");
        // The first selection holds organisation 1, the second organisations 1 and 2. The digit
        // that ends the selection's name also ends the names of the cache tables built for it,
        // such as _cache_firstday1 and _cache_firstday2.
        Run(u"INSERT INTO _tmpPPsel1 VALUES (1)");
        Run(u"INSERT INTO _tmpPPsel2 VALUES (1),(2)");
        // Syringes, a consultation, a folder.
        Run(u"INSERT INTO dir (ROWID,nDirType,bIsFolder,cString,nType,nConfigGroup) VALUES (10,3,0,'Шприц',"
            u"65537,0),(11,3,0,'Консультация',458753,7),(12,3,1,'Папка',65537,0)");
    }
    void TearDown() override {
        // Cleared before the base TearDown, so that the application does not keep a pointer to a
        // connection that is being taken down.
        CxSQL::SetAppConnection(nullptr);
        TestConnection::TearDown();
    }
    // A client with one dated row; its ROWID.
    int Client(const char* code, int sex, const char* birth, int org, const char* since = "2000-01-01",
               int type = 1, int relatives = 0) {
        Run(CString(u"INSERT INTO clientdata (cClientCode,nSex,dBirthDate,nRegionDataID) VALUES (") +
            Text(code) + u"," + Num(sex) + u"," + Text(birth) + u"," + Num(org) + u")");
        // Read before Dated runs, since its insert changes LAST_INSERT_ID() to the ROWID of the
        // dated row.
        const int id = LastID();
        Dated(id, since, type, relatives);
        return id;
    }
    // Adds a state that holds from the given date until the client's next dated row. The order of
    // calls matters for equal dates: the later call gets the higher ROWID, and that row is the one
    // that holds. A client's first row also covers the days before its own date.
    void Dated(int client, const char* date, int type, int relatives = 0) {
        Run(u"INSERT INTO clientdatachanges (nClientID,dDate,nClientType,nRelC_Male) VALUES (" + Num(client) +
            u",'" + CString::FromUtf8(date) + u"'," + Num(type) + u"," + Num(relatives) + u")");
    }
    // A statement of the organisation with one visit line.
    void Visit(int client, const char* date, int org, int item = 10, int count = 1) {
        Run(u"INSERT INTO dailyreport (dDate,nRegionDataID) VALUES ('" + CString::FromUtf8(date) + u"'," +
            Num(org) + u")");
        // LastID() is evaluated while the text is put together, before this insert runs, so it
        // still gives the ROWID of the dailyreport row above. A call therefore makes a statement
        // of its own, even for a date and organisation already entered.
        Run(u"INSERT INTO dailyvisits (nReportID,nClientID,nItem,nCount) VALUES (" + Num(LastID()) + u"," +
            Num(client) + u"," + Num(item) + u"," + Num(count) + u")");
    }
    int LastID() { return std::stoi(*Run(u"SELECT LAST_INSERT_ID()").at(0).at(0)); }
    static CString Num(int n) { return CString::FromUtf8(std::to_string(n)); }
    static CString Text(const char* text) {
        return text == nullptr ? CString(u"NULL") : u"'" + CString::FromUtf8(text) + u"'";
    }
    // An underscore in a LIKE pattern stands for any one character, so both are escaped to match
    // names that really begin with _cache_. The doubled backslash is the C++ spelling of a single
    // one.
    std::vector<Row> Tables() { return Run(u"SHOW TABLES LIKE '\\_cache\\_%'"); }
    bool HasTable(const char16_t* name) { return !Run(CString(u"SHOW TABLES LIKE '") + name + u"'").empty(); }

    CPelmarApp app;
    DictionarySchema schema;
};

// Checks how dated rows become periods without gaps: the first period of a client starts at
// 1800-01-01, a period ends the day before the next date, and the last ends at 2998-12-31. For
// client 1 the dates 2010-03-01 and 2011-05-10 give one period up to 2011-05-09 and one from
// 2011-05-10. The rows go in with ROWIDs out of date order, so a build that followed the order of
// entry would fail.
TEST_F(ReportCacheTablesTest, PeriodsRunFromEachDatedRowToTheDayBeforeTheNext) {
    Run(u"INSERT INTO clientdatachanges (ROWID,nClientID,dDate) VALUES (7,1,'2011-05-10'),(5,1,'2010-03-01'),"
        u"(9,2,'2015-06-01'),(22,3,'2012-01-01'),(20,3,'2012-01-01'),(23,3,'2013-01-01'),(21,3,'2012-01-01'"
        u")");
    sqlTable cache(kStart, kEnd, &SQL());
    const CString name = cache.BuildClientChangesPeriods();
    EXPECT_EQ(name, CString(u"_cache_dynamic_clientdatachanges"));
    EXPECT_EQ(
        Run(u"SELECT nClientID,dStartDate,dEndDate,ROWID FROM " + name + u" ORDER BY nClientID,dStartDate"),
        (std::vector<Row>{{"1", "1800-01-01", "2011-05-09", "5"},
                          {"1", "2011-05-10", "2998-12-31", "7"},
                          {"2", "1800-01-01", "2998-12-31", "9"},
                          // Of the rows of one date the last entered holds.
                          {"3", "1800-01-01", "2012-12-31", "22"},
                          {"3", "2013-01-01", "2998-12-31", "23"}}));
    // The rows the table's earlier statement gave (two windows sorted apart, the first row
    // numbered after the filter), on the same rows and a client whose oldest date has two rows.
    Run(u"INSERT INTO clientdatachanges (ROWID,nClientID,dDate) VALUES "
        u"(31,4,'2014-02-02'),(30,4,'2014-02-02'),"
        u"(32,4,'2016-07-07'),(33,4,'2015-01-01')");
    // The table was built before the four new rows, so it is dropped and built anew by a second
    // object. For client 4 the reference drops row 30, whose period would end on 2014-02-01,
    // before it starts. Row 31 is then numbered first and reaches back to 1800-01-01.
    Run(u"DROP TABLE " + name);
    sqlTable again(kStart, kEnd, &SQL());
    again.BuildClientChangesPeriods();
    EXPECT_EQ(
        Run(u"SELECT nClientID,dStartDate,dEndDate,ROWID FROM " + name + u" ORDER BY nClientID,dStartDate"),
        Run(u"SELECT nClientID,IF(ROW_NUMBER() OVER (PARTITION BY nClientID ORDER BY "
            u"dDate)=1,'1800-01-01',dDate) "
            u"AS s,dEndDate,ROWID FROM (SELECT nClientID,dDate,IFNULL(DATE_SUB(LEAD(dDate) OVER (PARTITION "
            u"BY "
            u"nClientID ORDER BY dDate,ROWID),INTERVAL 1 DAY),'2998-12-31') AS dEndDate,ROWID FROM "
            u"clientdatachanges) AS t1 WHERE dEndDate>=dDate ORDER BY nClientID,s"));
    // A condition gives a table of its own, numbered in hexadecimal.
    EXPECT_EQ(cache.BuildDynamicPeriods(u"clientdatachanges", u"clientdatachanges.ROWID", u"nClientID=2", 26),
              CString(u"_cache_dynamic_clientdatachanges_1a"));
    // 26 is 1a in hexadecimal. Only client 2's single dated row meets the condition, so the table
    // holds one period, and the suffix keeps it apart from the table of all clients.
    EXPECT_EQ(Run(u"SELECT nClientID FROM _cache_dynamic_clientdatachanges_1a"), (std::vector<Row>{{"2"}}));
}

// The identity key is the code up to the backtick in upper case, then the sex, then the birth date
// if there is one. "ab12" and "AB12`org7" both give AB12`1`1990-02-03 and share number 1, though
// their organisations differ. A different birth date makes another person, and a missing one
// leaves the key at CD5`2, without a trailing backtick.
TEST_F(ReportCacheTablesTest, OnePersonEnteredByTwoOrganisationsHasOneIdentity) {
    const int first = Client("ab12", 1, "1990-02-03", 1);
    const int copy = Client("AB12`org7", 1, "1990-02-03", 7);
    const int otherBirth = Client("AB12", 1, "1991-02-03", 1);
    const int noBirth = Client("CD5", 2, nullptr, 1);
    const int noBirthCopy = Client("cd5`x", 2, nullptr, 2);
    sqlTable cache(kStart, kEnd, &SQL());
    ASSERT_EQ(cache.BuildGlobalClients(), CString(u"_cache_gclients"));
    const auto rows = Run(
        u"SELECT nClientLocalID,nClientGlobalID,cGClientCode FROM _cache_gclients ORDER BY nClientLocalID");
    // ROWIDs start at 1 in the freshly created clientdata and the rows are sorted by them, so the
    // card with ROWID n is at index n-1.
    auto row = [&](int id) { return rows.at(static_cast<size_t>(id - 1)); };
    EXPECT_EQ(row(first), (Row{std::to_string(first), "1", "AB12`1`1990-02-03"}));
    EXPECT_EQ(row(copy), (Row{std::to_string(copy), "1", "AB12`1`1990-02-03"}));
    EXPECT_EQ(row(otherBirth), (Row{std::to_string(otherBirth), "2", "AB12`1`1991-02-03"}));
    EXPECT_EQ(row(noBirth), (Row{std::to_string(noBirth), "3", "CD5`2"}));
    EXPECT_EQ(row(noBirthCopy), (Row{std::to_string(noBirthCopy), "3", "CD5`2"}));
}

// Checks the rows of the summary, its indexes and what the build leaves behind. Two of the four
// visits have to vanish: one names item 99, which dir does not hold, the other belongs to client
// 2, whose dated row is deleted.
TEST_F(ReportCacheTablesTest, TheSummaryHasARowPerVisitLineAndTrainingParticipant) {
    const int client = Client("K1", 2, "1990-06-15", 1, "2000-01-01", 3);
    Dated(client, "2024-03-01", 4);
    Client("NODATED", 1, "1980-01-01", 1);
    Run(u"DELETE FROM clientdatachanges WHERE nClientID=2");
    Visit(client, "2024-02-10", 1, 11, 5); // a consultation's count holds its flags
    Visit(client, "2024-03-05", 1, 10, 20);
    Visit(client, "2024-03-06", 1, 99, 1); // no such item
    Visit(2, "2024-03-06", 1, 10, 1);      // no dated row
    Run(u"INSERT INTO traininglist (ROWID,dDate,nRegionDataID,nDonorID,nTopicID) VALUES "
        u"(1,'2024-06-20',2,8,6)");
    Run(u"INSERT INTO trainingssubdata (nTrainingID,nClientID) VALUES (1," + Num(client) + u")");
    sqlTable cache(kStart, kEnd, &SQL());
    const CString name = cache.BuildSvodnyi();
    EXPECT_EQ(name, CString(u"_cache_svodnyi"));
    // The client type is that of the day: 3 on 2024-02-10 and 4 from 2024-03-01. nBits repeats the
    // count only for a consultation, so the count 5 gives 5 while the count 20 of item 10 gives 1.
    // A training participant has no work place or worker, shown as -1. The donor 8 stands in
    // nProject, the topic 6 in nConfigGroup, and nType is the fixed 267386880.
    EXPECT_EQ(
        Run(u"SELECT dDate,nClientLocalID,nClientGlobalID,nWorkPlace,nRegionDataID,nWorker1,nProject,nCount,"
            u"nBits,nAge,nSex,nClientType,nConfigGroup,nType FROM " +
            name + u" ORDER BY dDate"),
        (std::vector<Row>{
            {"2024-02-10", "1", "1", "30", "1", "40", "50", "5", "5", "33", "2", "3", "7", "458753"},
            {"2024-03-05", "1", "1", "30", "1", "40", "50", "20", "1", "33", "2", "4", "0", "65537"},
            {"2024-06-20", "1", "1", "-1", "2", "-1", "8", "1", "1", "34", "2", "4", "6", "267386880"}}));
    // Pins the column order inside the indexes as well as their names: GROUP_CONCAT sorts by the
    // position in the index. PRIMARY comes last because the names are sorted without regard to
    // case.
    EXPECT_EQ(
        Run(u"SELECT INDEX_NAME,GROUP_CONCAT(COLUMN_NAME ORDER BY SEQ_IN_INDEX) FROM "
            u"information_schema.STATISTICS WHERE TABLE_SCHEMA=DATABASE() AND TABLE_NAME='_cache_svodnyi' "
            u"GROUP BY INDEX_NAME ORDER BY INDEX_NAME"),
        (std::vector<Row>{{"i1", "nClientLocalID,nClientType,dDate"},
                          {"i2", "nRegionDataID,dDate,nClientGlobalID,nClientType"},
                          {"i3", "dDate,nClientGlobalID,nClientType,nRegionDataID,ROWID"},
                          {"PRIMARY", "ROWID"}}));
    for (const char16_t* table : {u"_cache_svodnyi", u"_cache_gclients", u"_cache_dynamic_clientdatachanges"})
        EXPECT_TRUE(HasTable(table)) << CString(table).ToUtf8();
    // The build has to give back the lock named dblock as often as it took it. The failing builds
    // further down are held to the same count of zero.
    EXPECT_EQ(SQL().NamedLockCount(u"dblock"), 0);
}

// The summary read line by line (each line's client looked up for it) holds the rows that the
// statements led by the statements and the periods gave: every line and participant once with the
// dated row of its day, lines of a client without a card, dated row or item left out.
TEST_F(ReportCacheTablesTest, TheSummaryLedByTheLinesHoldsTheRowsOfTheStatementsLedByTheStatements) {
    const int a = Client("A1", 1, "1970-02-28", 1, "2000-01-01", 1, 2);
    Dated(a, "2024-03-01", 2, 1);
    Dated(a, "2024-03-01", 4, 3); // the last entered of one date holds it
    Dated(a, "2024-05-10", 8);
    // The same code, sex and birth date as the first card, so both cards share one identity while
    // keeping their own dated rows. Its only dated row is of 2024-04-01, yet its visits from
    // 2023-12-31 on are kept, because the first period reaches back to 1800-01-01.
    const int b = Client("a1`2", 1, "1970-02-28", 2, "2024-04-01", 16);
    const int c = Client("C", 2, nullptr, 1);
    Run(u"DELETE FROM clientdatachanges WHERE nClientID=" + Num(c));
    // The dates lie on both sides of the first card's changes of state. 2024-02-29 still has type
    // 1, 2024-03-01 and 2024-05-09 have type 4, and 2024-05-10 has type 8. A period that is one
    // day off would change the type of a line.
    for (const char* date :
         {"2023-12-31", "2024-02-29", "2024-03-01", "2024-05-09", "2024-05-10", "2024-12-31"}) {
        Visit(a, date, 1, 10, 3);
        Visit(b, date, 2, 11, 6);
        Visit(c, date, 1);
    }
    Visit(a, "2024-03-02", 1, 99); // no such item
    Visit(77, "2024-03-02", 1);    // no card
    Run(u"INSERT INTO traininglist (ROWID,dDate,nRegionDataID,nDonorID,nTopicID) VALUES "
        u"(1,'2024-03-01',2,8,6),"
        u"(2,'2023-01-01',1,9,5)");
    Run(u"INSERT INTO trainingssubdata (nTrainingID,nClientID) VALUES (1," + Num(a) + u"),(1," + Num(b) +
        u"),(2," + Num(a) + u"),(2," + Num(c) + u")");
    sqlTable cache(kStart, kEnd, &SQL());
    const CString name = cache.BuildSvodnyi();
    // The statements as they were, into a table of the same form.
    Run(u"CREATE TABLE summary_before LIKE " + name);
    const CString state =
        u",clientdatachanges.nClientType,clientdatachanges.bOnART,clientdatachanges.nRelC_Male,"
        u"clientdatachanges.nRelC_Female,clientdatachanges.nRelC_Trans";
    // There is no column list, so the selected values must stand in the order of the summary's
    // columns. The leading NULL lets the auto-increment fill ROWID. In the IF the & binds before
    // the =: 458753&268369920 is 458752, so item 11 passes its count on as flags, while 65537
    // gives 65536 and the value 1.
    Run(u"INSERT summary_before SELECT "
        u"NULL,dailyreport.dDate,dailyvisits.nClientID,_cache_gclients.nClientGlobalID,"
        u"dailyreport.nWorkPlace,dailyreport.nRegionDataID,dailyreport.nWorker1,dailyreport.nProject,"
        u"dailyvisits.nCount,IF(dir.nType&268369920=458752,nCount,1),AGE(clientdata.dBirthDate,dailyreport."
        u"dDate),"
        u"clientdata.nSex" +
        state +
        u",dir.nConfigGroup,dir.nType FROM dailyreport JOIN dailyvisits ON "
        u"dailyvisits.nReportID=dailyreport.ROWID "
        u"JOIN _cache_dynamic_clientdatachanges AS cdc ON cdc.nClientID=dailyvisits.nClientID AND "
        u"dailyreport.dDate "
        u"BETWEEN cdc.dStartDate AND cdc.dEndDate JOIN clientdatachanges ON "
        u"clientdatachanges.ROWID=cdc.ROWID JOIN "
        u"clientdata ON clientdata.ROWID=dailyvisits.nClientID JOIN dir ON dir.ROWID=dailyvisits.nItem JOIN "
        u"_cache_gclients ON _cache_gclients.nClientLocalID=dailyvisits.nClientID");
    Run(u"INSERT summary_before SELECT NULL,traininglist.dDate,trainingssubdata.nClientID,"
        u"_cache_gclients.nClientGlobalID,-1,traininglist.nRegionDataID,-1,traininglist.nDonorID,1,1,"
        u"AGE(clientdata.dBirthDate,traininglist.dDate),clientdata.nSex" +
        state +
        u",traininglist.nTopicID,267386880 FROM traininglist JOIN trainingssubdata ON "
        u"trainingssubdata.nTrainingID=traininglist.ROWID JOIN _cache_dynamic_clientdatachanges AS cdc ON "
        u"cdc.nClientID=trainingssubdata.nClientID AND traininglist.dDate BETWEEN cdc.dStartDate AND "
        u"cdc.dEndDate "
        u"JOIN clientdatachanges ON clientdatachanges.ROWID=cdc.ROWID JOIN clientdata ON "
        u"clientdata.ROWID=trainingssubdata.nClientID JOIN _cache_gclients ON "
        u"_cache_gclients.nClientLocalID=trainingssubdata.nClientID");
    // ROWID is left out, since the two tables may have been filled in a different order. The sort
    // by date, card and item type is unique for this data: where a card has a visit and a training
    // on one day, nType tells them apart.
    const auto rows = [&](const CString& table) {
        return Run(
            u"SELECT dDate,nClientLocalID,nClientGlobalID,nWorkPlace,nRegionDataID,nWorker1,nProject,nCount,"
            u"nBits,nAge,nSex,nClientType,bOnART,nRelC_Male,nRelC_Female,nRelC_Trans,nConfigGroup,nType "
            u"FROM " +
            table + u" ORDER BY dDate,nClientLocalID,nType");
    };
    const auto before = rows(u"summary_before");
    EXPECT_EQ(rows(name), before);
    // Two cards with six visits make 12. The trainings add three participants, as the card without
    // a dated row drops out of the second. The size is checked separately because two empty
    // results would also be equal.
    EXPECT_EQ(before.size(), 15u) << "six lines of each of two clients and three participants";
    Run(u"DROP TABLE summary_before");
}

TEST_F(ReportCacheTablesTest, NewClientsAreCountedOnTheirFirstDayInTheSelection) {
    // Served in the selection before the period, and again in it: not new.
    const int before = Client("OLD", 1, "1980-01-01", 1);
    Visit(before, "2023-11-01", 1);
    Visit(before, "2024-02-01", 1);
    // Served only by another organisation.
    const int elsewhere = Client("FAR", 1, "1980-01-01", 2);
    Visit(elsewhere, "2024-02-01", 2);
    // New in the period: one a man with two relatives, two women; the card of the second woman
    // brought from organisation 2 is served there the same day with other relatives.
    const int man = Client("NEW1", 1, "1980-01-01", 1, "2000-01-01", 1, 2);
    Visit(man, "2024-03-01", 1);
    Visit(man, "2024-04-01", 1);
    const int brought = Client("NEW2`2", 2, "1985-01-01", 2, "2000-01-01", 1, 9);
    const int woman = Client("NEW2", 2, "1985-01-01", 1, "2000-01-01", 1, 1);
    Visit(brought, "2024-05-01", 2);
    Visit(woman, "2024-05-01", 1);
    const int other = Client("NEW3", 2, "1990-01-01", 1);
    Visit(other, "2024-12-31", 1);
    sqlTable cache(kStart, kEnd, &SQL());
    CxResult counts = cache.CountClientsBySexAndType(u"_tmpPPsel1");
    ASSERT_TRUE(counts.isValid()) << SQL().GetSqlErrorString().ToUtf8();
    // The man appears once despite two visits, with his two male contacts. The women's row stands
    // for two persons of sex 2 and type 1 with 1+0 male contacts. The 9 on the card served by
    // organisation 2 stays out although it is the same person on the same day, because that visit
    // lies outside the selection.
    EXPECT_EQ(RowsOf(counts),
              (std::vector<Row>{{"1", "1", "1", "2", "0", "0"}, {"2", "2", "1", "1", "0", "0"}}));
}

// A consultation's count is a set of flags, and a dDateN column holds the first day on which flag
// N was set. The count 68 is 64+4, so 2024-03-01 is the first day for both. The count 6 is 4+2 and
// comes too late to change either date.
TEST_F(ReportCacheTablesTest, FirstDatesOfEachServiceFlagWithinTheSelection) {
    const int client = Client("K1", 1, "1980-01-01", 1);
    Visit(client, "2024-01-05", 2, 11, 2);  // outside the selection
    Visit(client, "2024-02-01", 1, 11, 2);  // referred
    Visit(client, "2024-03-01", 1, 11, 68); // counselled, tested positive
    Visit(client, "2024-04-01", 1, 11, 6);
    sqlTable cache(kStart, kEnd, &SQL());
    const CString name = cache.BuildFirstDateOfService(u"_tmpPPsel1");
    EXPECT_EQ(name, CString(u"_cache_firstservice1"));
    // dDateResult is the first day with any of the flags 64, 128 or 256, here 2024-03-01, while
    // dDate is the first day of the service at all. Flags that were not set within the selection
    // stay NULL. The visit of 2024-01-05 would have moved dDate2 and dDate had organisation 2 been
    // counted.
    EXPECT_EQ(Run(u"SELECT dDate1,dDate2,dDate4,dDate64,dDate128,dDate512,dDateResult,dDate,nClientGlobalID,"
                  u"nType,nConfigGroup FROM " +
                  name),
              (std::vector<Row>{{std::nullopt, "2024-02-01", "2024-03-01", "2024-03-01", std::nullopt,
                                 std::nullopt, "2024-03-01", "2024-02-01", "1", "458753", "7"}}));
}

TEST_F(ReportCacheTablesTest, EachSelectionHasItsTableAndFindsItAgain) {
    const int client = Client("K1", 1, "1980-01-01", 2);
    Visit(client, "2024-01-05", 2);
    Visit(client, "2024-02-05", 1);
    sqlTable cache(kStart, kEnd, &SQL());
    const CString first = cache.BuildFirstDateWorkingRecords(u"_tmpPPsel1");
    const CString second = cache.BuildFirstDateWorkingRecords(u"_tmpPPsel2");
    EXPECT_EQ(first, CString(u"_cache_firstday1"));
    EXPECT_EQ(second, CString(u"_cache_firstday2"));
    // Organisation 1 saw the client first on its second visit, the pair of organisations on the first.
    EXPECT_EQ(Run(u"SELECT dDate FROM " + first), (std::vector<Row>{{"2024-02-05"}}));
    EXPECT_EQ(Run(u"SELECT dDate FROM " + second), (std::vector<Row>{{"2024-01-05"}}));
    // A later run of the first selection finds its table as it was left.
    Run(u"INSERT INTO " + first +
        u" (nClientGlobalID,nClientType,nSex,dDate,nRelC_Male,nRelC_Female,nRelC_Trans) "
        u"VALUES (77,1,1,'2024-01-01',0,0,0)");
    // The row of person 77 entered above comes from no visit and serves as a marker. A rebuild
    // would leave one row, so the count of 2 shows that the second object took the table as it
    // stood.
    sqlTable later(kStart, kEnd, &SQL());
    EXPECT_EQ(later.BuildFirstDateWorkingRecords(u"_tmpPPsel1"), first);
    EXPECT_EQ(Run(u"SELECT COUNT(*) FROM " + first), (std::vector<Row>{{"2"}}));
}

// The first-service and first-day tables read straight from the lines hold, for many clients
// with duplicate cards, changing dated rows, consultations, materials and trainings on few days,
// the rows the statements over the summary table gave: the first dates of each consultation type
// and training topic, and each person's first day of the selection with its close contacts.
TEST_F(ReportCacheTablesTest, TheFirstTablesFromTheLinesHoldTheRowsOfTheStatementsOverTheSummary) {
    Run(u"INSERT INTO dir (ROWID,nDirType,bIsFolder,cString,nType,nConfigGroup) VALUES "
        u"(13,3,0,'Тест',458753,8),"
        u"(14,3,0,'Презерватив',65538,0)");
    // The first selection becomes organisations 1 and 3, while the second stays 1 and 2. Visits
    // and trainings are spread over organisations 1 to 4, so those of organisation 4 must appear
    // in neither result.
    Run(u"INSERT INTO _tmpPPsel1 VALUES (3)");
    // The fixed seed repeats the same draws from run to run, so a failure can be reproduced. The
    // expected rows are computed from the data that was entered, not written out. Adding or
    // removing a call of pick shifts the draws that follow it.
    std::mt19937 random(7);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    // Seven spellings of four codes, with two sexes and two birth dates, allow at most 16 persons
    // for the 40 cards, so duplicate cards are certain. 2024-01-02 stands twice among the days to
    // be drawn more often, which brings several cards of one person together on one day.
    const char* codes[] = {"P1", "p1`2", "P1`3", "P2", "p2`x", "P3", "P4"};
    const char* days[] = {"2023-12-30", "2024-01-02", "2024-01-02", "2024-01-03", "2024-02-01", "2024-03-01"};
    std::vector<int> cards;
    for (int i = 0; i < 40; ++i) {
        const int card = Client(codes[pick(7)], 1 + pick(2), pick(2) ? "1980-01-01" : "1981-05-05",
                                1 + pick(3), "2000-01-01", 1 + pick(3), pick(3));
        // Adds up to two more dated rows. Two may fall on the same date, and then the one entered
        // last has to hold.
        for (int d = pick(3); d > 0; --d)
            Run(u"INSERT IGNORE INTO clientdatachanges "
                u"(nClientID,dDate,nClientType,bOnART,nRelC_Male,nRelC_Female,"
                u"nRelC_Trans) VALUES (" +
                Num(card) + u",'" + CString::FromUtf8(days[pick(6)]) + u"'," + Num(1 + pick(3)) + u"," +
                Num(pick(2)) + u"," + Num(pick(3)) + u"," + Num(pick(3)) + u"," + Num(pick(2)) + u")");
        cards.push_back(card);
    }
    const int items[] = {10, 11, 13, 14, 99};
    // pick(1024) gives 0 to 1023, so any mix of the ten flags from 1 to 512 can occur. With 0 a
    // consultation has no flag at all but still counts for its first day. Item 99 is not in dir,
    // so its lines must not appear.
    for (int i = 0; i < 300; ++i)
        Visit(cards[pick(40)], days[pick(6)], 1 + pick(4), items[pick(5)], pick(1024));
    Visit(500, "2024-01-02", 1); // no card
    Run(u"INSERT INTO traininglist (ROWID,dDate,nRegionDataID,nDonorID,nTopicID) VALUES "
        u"(1,'2024-01-02',1,8,6),"
        u"(2,'2024-01-02',2,8,5),(3,'2023-12-30',3,9,6),(4,'2024-02-01',4,9,5)");
    for (int training = 1; training <= 4; ++training)
        for (int card : cards)
            if (pick(4) == 0)
                Run(u"INSERT INTO trainingssubdata (nTrainingID,nClientID) VALUES (" + Num(training) + u"," +
                    Num(card) + u")");
    sqlTable cache(kStart, kEnd, &SQL());
    // The summary is needed here only for the reference statements, which read it under the name
    // n.
    const CString n = cache.BuildSvodnyi();
    for (const char16_t* selection : {u"_tmpPPsel1", u"_tmpPPsel2"}) {
        SCOPED_TRACE(CString(selection).ToUtf8());
        const CString services = cache.BuildFirstDateOfService(selection);
        const CString flags =
            u"dDate1,dDate2,dDate4,dDate8,dDate16,dDate32,dDate64,dDate128,dDate256,dDate512,"
            u"dDateResult,dDate,nClientGlobalID,nSex,nClientType,nType,nConfigGroup,bOnART";
        // A training participant has nBits 1, so its first day stands in dDate1 as well as in
        // dDate. The sex can be selected without being grouped because it is part of the identity
        // key and so the same for all cards of a person. The outer condition keeps consultations
        // and training topics and drops materials.
        const auto before = Run(
            u"SELECT " + flags +
            u" FROM (SELECT MIN(IF(nBits&1,dDate,NULL)) AS dDate1,MIN(IF(nBits&2,dDate,NULL)) AS "
            u"dDate2,MIN(IF(nBits&4,dDate,NULL)) AS dDate4,MIN(IF(nBits&8,dDate,NULL)) AS "
            u"dDate8,MIN(IF(nBits&16,"
            u"dDate,NULL)) AS dDate16,MIN(IF(nBits&32,dDate,NULL)) AS dDate32,MIN(IF(nBits&64,dDate,NULL)) "
            u"AS "
            u"dDate64,MIN(IF(nBits&128,dDate,NULL)) AS dDate128,MIN(IF(nBits&256,dDate,NULL)) AS dDate256,"
            u"MIN(IF(nBits&512,dDate,NULL)) AS dDate512,MIN(IF(nBits&448,dDate,NULL)) AS "
            u"dDateResult,MIN(dDate) AS "
            u"dDate,nClientGlobalID,nSex,nClientType,nType,nConfigGroup,MAX(bOnART) AS bOnART FROM " +
            n + u" JOIN " + selection + u" AS S ON S.ROWID=" + n +
            u".nRegionDataID GROUP BY nClientGlobalID,"
            u"nClientType,nType,nConfigGroup) AS t WHERE nType&268369920=458752 OR nType=267386880 ORDER BY "
            u"nClientGlobalID,nClientType,nType,nConfigGroup");
        // Rows with nType 0 are left out, since the reference gives only consultations and
        // training topics.
        EXPECT_EQ(Run(u"SELECT " + flags + u" FROM " + services +
                      u" WHERE nType<>0 ORDER BY nClientGlobalID,nClientType,nType,nConfigGroup"),
                  before);
        EXPECT_GT(before.size(), 20u);

        // The reference joins the selection twice. The first join finds the first day within it.
        // The second is needed because joining back on person, type and date would also bring in
        // lines of that day from organisations outside the selection, whose smaller contact
        // numbers could then win.
        const CString firstDays = cache.BuildFirstDateWorkingRecords(selection);
        // The summary's rows of each person's first day in the selection; of several (cards served
        // the same day) the one with the fewest close contacts, male, then female, then trans.
        const auto firstBefore =
            Run(u"SELECT nClientGlobalID,nClientType,nSex,dDate,nRelC_Male,nRelC_Female,nRelC_Trans FROM "
                u"(SELECT N.*,"
                u"ROW_NUMBER() OVER (PARTITION BY N.nClientGlobalID,N.nClientType ORDER BY "
                u"N.nRelC_Male,N.nRelC_Female,"
                u"N.nRelC_Trans) AS k FROM " +
                n +
                u" AS N JOIN (SELECT MIN(dDate) AS dDate,nClientGlobalID,nClientType "
                u"FROM " +
                n + u" JOIN " + selection + u" AS S ON S.ROWID=" + n +
                u".nRegionDataID GROUP BY "
                u"nClientGlobalID,nClientType) AS t1 USING (nClientGlobalID,nClientType,dDate) JOIN " +
                selection +
                u" AS S ON S.ROWID=N.nRegionDataID) AS t WHERE k=1 ORDER BY nClientGlobalID,nClientType");
        // A row stands for a person and a client type, so someone whose type changed between
        // visits has one row for each type.
        EXPECT_EQ(
            Run(u"SELECT nClientGlobalID,nClientType,nSex,dDate,nRelC_Male,nRelC_Female,nRelC_Trans FROM " +
                firstDays + u" ORDER BY nClientGlobalID,nClientType"),
            firstBefore);
        EXPECT_GT(firstBefore.size(), 10u);
    }
}

TEST_F(ReportCacheTablesTest, AFailedNestedBuildLeavesNoneOfTheSummarysTables) {
    const int client = Client("K1", 1, "1980-01-01", 1);
    Visit(client, "2024-01-05", 1);
    // Renaming the column the identity key is made from lets the nested build of _cache_gclients
    // fail while the summary is being built.
    Run(u"ALTER TABLE clientdata CHANGE cClientCode cCode VARCHAR(254)");
    sqlTable cache(kStart, kEnd, &SQL());
    try {
        cache.BuildSvodnyi();
        ADD_FAILURE() << "no throw";
    } catch (const CString& text) {
        // The text is made from the outside in: the table asked for, the nested table, then the
        // statement that failed. Find returning 0 means that the text begins with this, and -1
        // would mean that it was not found.
        EXPECT_EQ(text.Find(u"_cache_svodnyi: _cache_gclients: INSERT _cache_gclients"), 0) << text.ToUtf8();
        EXPECT_NE(text.Find(u"<br/><b>"), -1);
    }
    // Not even the periods table may be left after the nested failure, so the next build starts
    // from nothing.
    EXPECT_EQ(Tables(), std::vector<Row>{});
    EXPECT_EQ(SQL().NamedLockCount(u"dblock"), 0);

    // A failing trainings part drops the summary after its visits went in; the tables it read stay.
    Run(u"ALTER TABLE clientdata CHANGE cCode cClientCode VARCHAR(254)");
    // With the column back in place the nested tables and the visits part succeed, and only the
    // statement that reads the participants fails. The same object is used again, so a failed
    // build must not prevent a later one.
    Run(u"DROP TABLE trainingssubdata");
    try {
        cache.BuildSvodnyi();
        ADD_FAILURE() << "no throw";
    } catch (const CString& text) {
        EXPECT_EQ(text.Find(u"_cache_svodnyi: INSERT _cache_svodnyi"), 0) << text.ToUtf8();
    }
    EXPECT_FALSE(HasTable(u"_cache_svodnyi"));
    EXPECT_TRUE(HasTable(u"_cache_gclients"));
    EXPECT_TRUE(HasTable(u"_cache_dynamic_clientdatachanges"));
    EXPECT_EQ(SQL().NamedLockCount(u"dblock"), 0);
}

// Many clients entered in shuffled order: periods and identities as computed here.
TEST_F(ReportCacheTablesTest, ManyClientsInShuffledOrderMatchTheReference) {
    std::mt19937 random(43);
    // This local type hides the fixture's method Dated within the test.
    struct Dated {
        int client;
        int day; // days after 2000-01-01
    };
    std::vector<Dated> dated;
    const int kClients = 2000;
    for (int client = 1; client <= kClients; ++client) {
        // The set keeps a client's days distinct, with one to four of them between 0 and 4999. No
        // two rows share a date, so a dated row corresponds to exactly one expected period.
        std::set<int> days;
        const int rows = 1 + static_cast<int>(random() % 4);
        while (static_cast<int>(days.size()) < rows)
            days.insert(static_cast<int>(random() % 5000));
        for (int day : days)
            dated.push_back({client, day});
    }
    std::shuffle(dated.begin(), dated.end(), random);
    const char* codes[] = {"AA1", "aa1", "AA1`x", "BB2", "bb2`y", "CC3", "DD4"};
    // The reference for the identities: cards grouped by upper-case code without its suffix, sex
    // and year of birth. The year is enough because all births here are on 1 January. Four codes,
    // two sexes and three years make at most 24 persons for the 2000 cards.
    std::map<std::string, std::set<int>> byKey;
    CString clients;
    for (int client = 1; client <= kClients; ++client) {
        const std::string code = codes[random() % 7];
        const int sex = 1 + static_cast<int>(random() % 2);
        const int year = 1970 + static_cast<int>(random() % 3);
        std::string base = code.substr(0, code.find('`'));
        std::transform(base.begin(), base.end(), base.begin(), ::toupper);
        byKey[base + "`" + std::to_string(sex) + "`" + std::to_string(year)].insert(client);
        clients += CString(clients.IsEmpty() ? u"" : u",") + u"(" + Num(client) + u",'" +
                   CString::FromUtf8(code) + u"'," + Num(sex) + u",'" + Num(year) + u"-01-01')";
    }
    // The ROWIDs are given explicitly as 1 to 2000, so that they match the client numbers already
    // used for the dated rows.
    Run(u"INSERT INTO clientdata (ROWID,cClientCode,nSex,dBirthDate) VALUES " + clients);
    for (size_t begin = 0; begin < dated.size(); begin += 1000) {
        CString values;
        for (size_t i = begin; i < std::min(dated.size(), begin + 1000); ++i)
            values += CString(values.IsEmpty() ? u"" : u",") + u"(" + Num(dated[i].client) +
                      u",DATE_ADD('2000-01-01',INTERVAL " + Num(dated[i].day) + u" DAY))";
        Run(u"INSERT INTO clientdatachanges (nClientID,dDate) VALUES " + values);
    }
    sqlTable cache(kStart, kEnd, &SQL());
    const CString periods = cache.BuildClientChangesPeriods();
    std::map<int, std::vector<int>> days;
    for (const auto& row : dated)
        days[row.client].push_back(row.day);
    std::vector<Row> expected;
    // The map runs by client and the days are sorted, which is the order of the query below. -1
    // stands for the open start and "end" for the open end. The days 10 and 40 give the periods -1
    // to 39 and 40 to end. -1 cannot be mistaken for a real day, as those begin at 0.
    for (auto& [client, list] : days) {
        std::sort(list.begin(), list.end());
        for (size_t i = 0; i < list.size(); ++i)
            expected.push_back({std::to_string(client), i == 0 ? "-1" : std::to_string(list[i]),
                                i + 1 == list.size() ? "end" : std::to_string(list[i + 1] - 1)});
    }
    EXPECT_EQ(Run(u"SELECT nClientID,IF(dStartDate='1800-01-01',-1,DATEDIFF(dStartDate,'2000-01-01')),"
                  u"IF(dEndDate='2998-12-31','end',DATEDIFF(dEndDate,'2000-01-01')) FROM " +
                  periods + u" ORDER BY nClientID,dStartDate"),
              expected);

    cache.BuildGlobalClients();
    const auto identities = Run(u"SELECT nClientLocalID,nClientGlobalID FROM _cache_gclients");
    std::map<int, std::set<int>> byIdentity;
    for (const auto& row : identities)
        byIdentity[std::stoi(*row[1])].insert(std::stoi(*row[0]));
    std::set<std::set<int>> groups, expectedGroups;
    for (const auto& [id, members] : byIdentity)
        groups.insert(members);
    for (const auto& [key, members] : byKey)
        expectedGroups.insert(members);
    // Compares which cards belong together, whatever number the group was given. A person split in
    // two or two persons merged changes the sets.
    EXPECT_EQ(groups, expectedGroups);
    // Numbered from 1 without gaps.
    ASSERT_FALSE(byIdentity.empty());
    EXPECT_EQ(byIdentity.begin()->first, 1);
    // The keys are distinct whole numbers beginning at 1, so a highest number equal to their count
    // leaves no room for a gap.
    EXPECT_EQ(byIdentity.rbegin()->first, static_cast<int>(byIdentity.size()));
}

} // namespace
