// The benchmarks' data set on the test server, at a small scale: one seed gives the same rows, the
// database is current and passes the program's table check, and its rows hang together.
#include "tests/support/benchdata/BenchData.h"

#include "dbcore/connect/TableCheck.h"
#include "tandor2/app/Tandor2App.h"
#include "platform/base/profile/ProfileStore.h"
#include "tests/support/TempFolder.h"
#include "pelmarlib/core/TextFile.h"
#include "pelmarlib/dbmodel/CxDatabase.h"
#include "pelmarlib/dbmodel/SafeSQL.h"
#include "platform/base/crt/Locale.h"
#include "platform/base/fs/PathMap.h"
#include "platform/win/test/TestDriver.h"
#include "tandor2/shell/TNConfiguration.h"
#include "tests/support/mysql/TestConnection.h"
#include "tests/tandor2/database/DictionaryFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

class BenchDataTest : public TestConnection {
protected:
    void SetUp() override {
        platform::test::BeginTest(&Fail);
        ASSERT_TRUE(profile.Make());
        platform::UseProfileStoreFolder(profile.Native());
        app = std::make_unique<CTandor2App>();
        TestConnection::SetUp();
    }
    void TearDown() override {
        if (IsOpen())
            for (const std::string& name : made)
                Run(u"DROP DATABASE IF EXISTS " + QuoteSQLName(CString::FromUtf8(name)));
        TestConnection::TearDown();
        app.reset();
        platform::ResetProfileStore();
        platform::test::EndTest();
        platform::ResetCrtLocale();
    }
    static void Fail(const char* message) { ADD_FAILURE() << "window system: " << message; }

    // Makes the set at scale 0.01 into the fixture's database name with the suffix.
    benchdata::Report Make(const std::string& suffix, std::uint64_t seed) {
        benchdata::Options options;
        options.database = CString::FromUtf8(Name() + suffix);
        options.seed = seed;
        options.scale = 0.01;
        made.push_back(Name() + suffix);
        benchdata::Report report;
        std::string error;
        EXPECT_TRUE(benchdata::MakeBenchData(SQL(), options, report, error)) << error;
        return report;
    }
    // CHECKSUM TABLE of every table of the database, by table name.
    std::map<std::string, std::string> Checksums(const std::string& database) {
        std::map<std::string, std::string> sums;
        for (const Row& table : Run(u"SHOW TABLES FROM " + QuoteSQLName(CString::FromUtf8(database)))) {
            const CString name = QuoteSQLName(CString::FromUtf8(database)) + u"." +
                                 QuoteSQLName(CString::FromUtf8(*table.at(0)));
            const std::vector<Row> rows = Run(u"CHECKSUM TABLE " + name);
            sums[*table.at(0)] = rows.at(0).at(1).value_or("NULL");
        }
        return sums;
    }
    long long Count(const CString& sql) { return std::stoll(*Run(sql).at(0).at(0)); }

    testsupport::TempFolder profile;
    // The program's application object: the database takes the register's name from it.
    std::unique_ptr<CTandor2App> app;
    std::vector<std::string> made;
};

TEST_F(BenchDataTest, OneSeedGivesTheSameRowsAnotherSeedOthers) {
    if (!IsOpen())
        return;
    Make("_a", 7);
    Make("_b", 7);
    Make("_c", 8);
    const auto a = Checksums(Name() + "_a"), b = Checksums(Name() + "_b"), c = Checksums(Name() + "_c");
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    // Every table the seed draws for differs; the fixed directories of towns and organisations do not.
    for (const char* table :
         {"clientdata", "clientdatachanges", "riskbehavior", "drugusedata", "socialstatus", "healthstatus",
          "dailyreport", "dailyvisits", "dailyvisitssubhdr", "dailyredirects", "traininglist",
          "trainingssubdata", "dir"}) {
        SCOPED_TRACE(table);
        ASSERT_EQ(a.count(table), 1u);
        EXPECT_NE(a.at(table), c.at(table));
    }
}

TEST_F(BenchDataTest, TheSetIsCurrentPassesTheTableCheckAndHangsTogether) {
    if (!IsOpen())
        return;
    const benchdata::Report report = Make("_d", 3);
    std::map<std::string, long long> rows;
    for (const auto& table : report.tables)
        rows[table.table] = table.rows;
    // The full set's numbers at a hundredth.
    EXPECT_EQ(rows["clientdata"], 1000);
    EXPECT_EQ(rows["dailyreport"], 500);
    EXPECT_EQ(rows["dailyvisits"], 10000);
    EXPECT_EQ(rows["traininglist"], 20);
    EXPECT_EQ(rows["orginf"], 5);
    for (const char* table : {"clientdatachanges", "riskbehavior", "drugusedata", "socialstatus"}) {
        EXPECT_GE(rows[table], 1000) << table;
        EXPECT_LE(rows[table], 5000) << table;
    }
    for (const char* table :
         {"healthstatus", "relat", "dailyvisitssubhdr", "dailyredirects", "trainingssubdata"})
        EXPECT_GT(rows[table], 0) << table;

    Run(u"USE " + QuoteSQLName(CString::FromUtf8(Name() + "_d")));
    EXPECT_EQ(*Run(u"SELECT cValue FROM dbsettings WHERE cVariable='DatabaseVersion'").at(0).at(0), "511");
    {
        CxSQL::SetAppConnection(&SQL());
        CxDatabase::SetPrefix(u"");
        EXPECT_EQ(InitTables(nullptr, 0), 1);
        ReleaseDictionaryTables();
        g_pDatabase = nullptr;
        CxSQL::SetAppConnection(nullptr);
    }

    // Each statement counts the rows that break a rule of the register's data.
    const char16_t* const broken[] = {
        // Visit lines name existing statements, clients of the statement's organisation and materials.
        u"SELECT COUNT(*) FROM dailyvisits v LEFT JOIN dailyreport r ON r.ROWID=v.nReportID "
        u"LEFT JOIN clientdata c ON c.ROWID=v.nClientID WHERE r.ROWID IS NULL OR c.ROWID IS NULL "
        u"OR c.nRegionDataID<>r.nRegionDataID OR v.nRegionDataID<>r.nRegionDataID",
        u"SELECT COUNT(*) FROM dailyvisits v LEFT JOIN dir m ON m.ROWID=v.nItem AND m.nDirType=3 AND "
        u"m.bIsFolder=0 "
        u"WHERE m.ROWID IS NULL OR v.nCount<=0",
        // A client's card was entered by the first visit, and the last visit date is the latest.
        u"SELECT COUNT(*) FROM dailyvisits v JOIN dailyreport r ON r.ROWID=v.nReportID "
        u"JOIN clientdata c ON c.ROWID=v.nClientID WHERE r.dDate<c.dEnterDate OR r.dDate>c.dLastVisitDate",
        // Every visited item of a sheet has its column.
        u"SELECT COUNT(*) FROM dailyvisits v LEFT JOIN dailyvisitssubhdr h ON h.nReportID=v.nReportID "
        u"AND h.nVedID=v.nVedID AND h.nKeyFirst=v.nItem WHERE h.nReportID IS NULL",
        // A consultation's line holds only the kinds it records (and a result where it records one).
        u"SELECT COUNT(*) FROM dailyvisits v JOIN dir m ON m.ROWID=v.nItem WHERE m.nSpecFlags<>0 AND "
        u"(v.nCount & ~(m.nSpecFlags & 62) & 62)<>0",
        // Statements: a service point, workers of its organisation, dates in the period.
        u"SELECT COUNT(*) FROM dailyreport r LEFT JOIN dir p ON p.ROWID=r.nWorkPlace AND p.nDirType=1 "
        u"LEFT JOIN dir w ON w.ROWID=r.nWorker1 AND w.nDirType=2 WHERE p.ROWID IS NULL OR w.ROWID IS NULL "
        u"OR p.nRegionDataID<>r.nRegionDataID OR w.nRegionDataID<>r.nRegionDataID "
        u"OR r.dDate<'2025-01-01' OR r.dDate>'2026-12-31'",
        u"SELECT COUNT(*) FROM dailyreport r WHERE (r.nWorker2<>-1 AND r.nWorker2 NOT IN "
        u"(SELECT ROWID FROM dir WHERE nDirType=2)) OR (r.nWorker3<>-1 AND r.nWorker3 NOT IN "
        u"(SELECT ROWID FROM dir WHERE nDirType=2))",
        // Referrals: consultations of the directory, one of their kinds, on a sheet with no visits.
        u"SELECT COUNT(*) FROM dailyredirects d LEFT JOIN dir m ON m.ROWID=d.nItem AND (m.nSpecFlags & 1)=1 "
        u"WHERE m.ROWID IS NULL OR (m.nSpecFlags & d.nConsultKey)=0 OR d.nCount<=0 OR d.nReportID NOT IN "
        u"(SELECT ROWID FROM dailyreport) OR EXISTS (SELECT 1 FROM dailyvisits v WHERE "
        u"v.nReportID=d.nReportID AND v.nVedID=d.nVedID)",
        // Service points lie in towns of the table towns.
        u"SELECT COUNT(*) FROM dir p LEFT JOIN towns t ON t.ROWID=p.nTown WHERE p.nDirType=1 AND t.ROWID IS "
        u"NULL",
        // Each history has exactly one current row per client, its latest.
        u"SELECT COUNT(*) FROM clientdata c WHERE (SELECT COUNT(*) FROM clientdatachanges h WHERE "
        u"h.nLastLinkID=c.ROWID)<>1 OR (SELECT COUNT(*) FROM riskbehavior h WHERE h.nLastLinkID=c.ROWID)<>1 "
        u"OR (SELECT COUNT(*) FROM drugusedata h WHERE h.nLastLinkID=c.ROWID)<>1 "
        u"OR (SELECT COUNT(*) FROM socialstatus h WHERE h.nLastLinkID=c.ROWID)<>1",
        u"SELECT COUNT(*) FROM clientdatachanges h JOIN clientdatachanges cur ON cur.nLastLinkID=h.nClientID "
        u"WHERE h.dDate>cur.dDate",
        u"SELECT COUNT(*) FROM drugusedata h JOIN clientdata c ON c.ROWID=h.nClientID WHERE "
        u"h.dDate<c.dEnterDate "
        u"OR h.nBasicDrug NOT IN (SELECT ROWID FROM dir WHERE nDirType=4) OR h.nDrugStartDate<c.nBirthYear "
        u"OR h.nDrugStartDate>YEAR(c.dEnterDate)",
        u"SELECT COUNT(*) FROM clientdata WHERE YEAR(dBirthDate)<>nBirthYear OR dEnterDate<'2025-01-01'",
        u"SELECT COUNT(*) FROM healthstatus h LEFT JOIN clientdata c ON c.ROWID=h.nClientID WHERE c.ROWID IS "
        u"NULL",
        u"SELECT COUNT(*) FROM relat r LEFT JOIN clientdata a ON a.ROWID=r.nMainID LEFT JOIN clientdata b "
        u"ON b.ROWID=r.nSubID WHERE a.ROWID IS NULL OR b.ROWID IS NULL OR r.nMainID=r.nSubID",
        // Trainings count their client participants, who are clients of the training's organisation.
        u"SELECT COUNT(*) FROM traininglist t WHERE t.nNumberOfClients<>(SELECT COUNT(*) FROM "
        u"trainingssubdata s "
        u"WHERE s.nTrainingID=t.ROWID AND s.nClientID IS NOT NULL)",
        u"SELECT COUNT(*) FROM trainingssubdata s JOIN traininglist t ON t.ROWID=s.nTrainingID LEFT JOIN "
        u"clientdata c ON c.ROWID=s.nClientID LEFT JOIN dir w ON w.ROWID=s.nStuff AND w.nDirType=2 WHERE "
        u"(s.nClientID IS NOT NULL AND (c.ROWID IS NULL OR c.nRegionDataID<>t.nRegionDataID)) OR "
        u"(s.nStuff IS NOT NULL AND w.ROWID IS NULL)",
        // Every organisation named by a row exists.
        u"SELECT COUNT(*) FROM clientdata WHERE nRegionDataID NOT IN (SELECT ROWID FROM orginf)",
    };
    for (const char16_t* sql : broken)
        EXPECT_EQ(Count(sql), 0) << CString(sql).ToUtf8();

    // The list ids stored in the rows are ids of the sample deployment's lists.
    CString text;
    ASSERT_TRUE(LoadXML(CString(platform::FromNativePath(benchdata::DefaultConfigPath()).c_str()), text));
    xTNConfiguration config;
    ASSERT_TRUE(config.ParseConfig(text, u""));
    auto* language = config.GetCurrentConfigLanguage();
    ASSERT_NE(language, nullptr);
    const struct {
        const char16_t* tag;
        const char16_t* sql;
    } lists[] = {
        {u"TOWNS", u"SELECT DISTINCT nTown FROM dir WHERE nDirType=1"},
        {u"RISKGROUP", u"SELECT DISTINCT nClientType FROM clientdatachanges"},
        {u"MARITAL", u"SELECT DISTINCT nMarital FROM clientdatachanges"},
        {u"ETHNICITY", u"SELECT DISTINCT nEthnicity FROM clientdata"},
        {u"RELIGION", u"SELECT DISTINCT nReligion FROM clientdata"},
        {u"CLINICS", u"SELECT DISTINCT nClinic FROM clientdata WHERE nClinic IS NOT NULL"},
        {u"PARTICIPANTPROGRAM", u"SELECT DISTINCT nParticipation FROM drugusedata"},
        {u"PRJLIST", u"SELECT DISTINCT nProject FROM dailyreport"},
        {u"PRJLIST", u"SELECT DISTINCT nConfigGroup FROM dir WHERE nDirType=12"},
        {u"WORKERTYPE", u"SELECT DISTINCT nConfigGroup FROM dir WHERE nDirType=2"},
        {u"DRUGTYPES", u"SELECT DISTINCT nType FROM dir WHERE nDirType=4"},
        {u"REFERRALTYPES", u"SELECT DISTINCT nConfigGroup FROM dir WHERE nDirType=3 AND nSpecFlags<>0"},
        {u"TRAININGCAT", u"SELECT DISTINCT nTopicID FROM traininglist"},
        {u"TRAININGTYPE", u"SELECT DISTINCT nTrainingType FROM traininglist"},
    };
    for (const auto& list : lists) {
        SCOPED_TRACE(CString(list.sql).ToUtf8());
        CEnum2* items = language->FindList(list.tag);
        ASSERT_NE(items, nullptr);
        std::set<LONG> ids;
        for (POSITION pos = items->InitScan_sEnum2(); items->ScanNext_sEnum2(pos);)
            ids.insert(items->Current_sEnum2(pos)->ID);
        const std::vector<Row> stored = Run(list.sql);
        EXPECT_FALSE(stored.empty());
        for (const Row& row : stored)
            EXPECT_EQ(ids.count(std::stol(*row.at(0))), 1u) << *row.at(0);
    }
    // Additional risk groups are sets of the list's bits.
    LONG bits = 0;
    for (POSITION pos = language->m_RiskGroup.InitScan(); language->m_RiskGroup.ScanNext(pos);)
        bits |= language->m_RiskGroup.Current(pos)->ID;
    EXPECT_EQ(Count(u"SELECT COUNT(*) FROM clientdatachanges WHERE nClientType2 & ~" +
                    CString::FromUtf8(std::to_string(bits))),
              0);
}

} // namespace

namespace {

TEST_F(BenchDataTest, TheDirectoriesGrowByTheirOwnOptions) {
    if (!IsOpen())
        return;
    benchdata::Options options;
    options.database = CString::FromUtf8(Name() + "_e");
    options.scale = 0.01;
    options.organisations = 12;
    options.servicePoints = 60;
    options.extraTowns = 30;
    made.push_back(Name() + "_e");
    benchdata::Report report;
    std::string error;
    ASSERT_TRUE(benchdata::MakeBenchData(SQL(), options, report, error)) << error;
    Run(u"USE " + QuoteSQLName(CString::FromUtf8(Name() + "_e")));
    EXPECT_EQ(Count(u"SELECT COUNT(*) FROM orginf"), 12);
    EXPECT_EQ(Count(u"SELECT COUNT(*) FROM dir WHERE nDirType=1"), 60);
    // Thirty towns, ten to a region of their own at the top.
    EXPECT_EQ(Count(u"SELECT COUNT(*) FROM towns t JOIN towns r ON r.ROWID=t.nGroupID AND r.nGroupID=0 "
                    u"WHERE t.cShortName LIKE 'Посёлок%' AND r.cShortName LIKE 'Район%'"),
              30);
    // Every organisation has its points, each in a town that exists, and its clients and statements.
    EXPECT_EQ(Count(u"SELECT COUNT(DISTINCT nRegionDataID) FROM dir WHERE nDirType=1"), 12);
    EXPECT_EQ(Count(u"SELECT COUNT(*) FROM dir d LEFT JOIN towns t ON t.ROWID=d.nTown WHERE d.nDirType=1 AND "
                    u"t.ROWID IS NULL"),
              0);
    EXPECT_GT(Count(u"SELECT COUNT(*) FROM dir d JOIN towns t ON t.ROWID=d.nTown WHERE d.nDirType=1 AND "
                    u"t.cShortName LIKE 'Посёлок%'"),
              0);
    EXPECT_EQ(Count(u"SELECT COUNT(DISTINCT nRegionDataID) FROM clientdata"), 12);
    EXPECT_EQ(Count(u"SELECT COUNT(*) FROM dailyreport r LEFT JOIN dir p ON p.ROWID=r.nWorkPlace WHERE "
                    u"p.nRegionDataID<>r.nRegionDataID"),
              0);
}

} // namespace

namespace {

// The year before the period holds statements of clients seen in the period too, and some clients
// come in every month of the period's first year; the plain set has neither.
TEST_F(BenchDataTest, ReturningClientsAreSeenTheYearBeforeAndEveryMonth) {
    if (!IsOpen())
        return;
    for (const bool bReturning : {false, true}) {
        SCOPED_TRACE(bReturning ? "returning" : "plain");
        benchdata::Options options;
        options.database = CString::FromUtf8(Name() + (bReturning ? "_r" : "_p"));
        options.scale = 0.01;
        options.returningClients = bReturning;
        made.push_back(options.database.ToUtf8());
        benchdata::Report report;
        std::string error;
        ASSERT_TRUE(benchdata::MakeBenchData(SQL(), options, report, error)) << error;
        Run(u"USE " + QuoteSQLName(options.database));
        // The plain set's first statement opens the period; the first year is the one after it.
        const CString start =
            CString::FromUtf8(bReturning ? "DATE_ADD(MIN(dDate),INTERVAL 365 DAY)" : "MIN(dDate)");
        const std::vector<Row> period = Run(u"SELECT " + start + u",YEAR(" + start + u") FROM dailyreport");
        const CString from = CString::FromUtf8(*period.at(0).at(0)),
                      year = CString::FromUtf8(*period.at(0).at(1));
        EXPECT_EQ(Count(u"SELECT COUNT(*) FROM dailyreport WHERE dDate<'" + from + u"'") > 0, bReturning);
        const long long nBefore =
            Count(u"SELECT COUNT(DISTINCT b.nClientID) FROM dailyvisits b JOIN dailyreport br ON "
                  u"br.ROWID=b.nReportID "
                  u"AND br.dDate<'" +
                  from +
                  u"' JOIN dailyvisits a ON a.nClientID=b.nClientID JOIN dailyreport ar ON "
                  u"ar.ROWID=a.nReportID AND ar.dDate>='" +
                  from + u"'");
        const long long nEveryMonth =
            Count(u"SELECT COUNT(*) FROM (SELECT dv.nClientID FROM dailyvisits dv JOIN dailyreport dr ON "
                  u"dr.ROWID=dv.nReportID WHERE YEAR(dr.dDate)=" +
                  year + u" GROUP BY dv.nClientID HAVING COUNT(DISTINCT MONTH(dr.dDate))=12) t");
        EXPECT_EQ(nBefore > 0, bReturning);
        EXPECT_EQ(nEveryMonth > 0, bReturning) << nEveryMonth;
        // The set's size stays the same.
        EXPECT_EQ(Count(u"SELECT COUNT(*) FROM dailyvisits"), 10000);
        EXPECT_EQ(Count(u"SELECT COUNT(*) FROM dbsettings WHERE cVariable='" +
                        CString(benchdata::kReturningClientsSetting) + u"'"),
                  bReturning ? 1 : 0);
    }
}

} // namespace
