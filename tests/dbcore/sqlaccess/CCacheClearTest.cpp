#include "dbcore/sqlaccess/CCacheClear.h"

#include "pelmarlib/core/Crc32.h"
#include "tandor2/database/CxMySQLWatch.h"
#include "tests/dbcore/SQLFixture.h"
#include "tests/pelmarlib/dbmodel/SchemaFixture.h"

#include <memory>

namespace {

constexpr LPCTSTR kFormat = u"SELECT * FROM %s WHERE ROWID=%d";

class RowCacheTest : public SQLFixture {
protected:
    void SetUp() override {
        SQLFixture::SetUp();
        if (IsSkipped()) // no test server
            return;
        CCacheClear::Instance().ClearAll();
        Run(u"CREATE TABLE h (ROWID INT AUTO_INCREMENT PRIMARY KEY, cName VARCHAR(20)) ENGINE=InnoDB");
        Run(u"INSERT INTO h (cName) VALUES ('a'), ('b')");
        table = schema.Table(u"h");
    }
    void TearDown() override {
        CCacheClear::Instance().ClearAll();
        SQLFixture::TearDown();
    }
    long Selects() {
        const auto rows = Run(u"SHOW SESSION STATUS LIKE 'Com_select'");
        return rows.empty() ? -1 : std::stol(rows[0][1].value_or("0"));
    }
    // The statements a call ran and the name it read.
    std::pair<long, std::string> Read(LONG nRowID, LPCTSTR pszFormat = kFormat) {
        const long before = Selects();
        CxResult row = GetCachedRecord(table, nRowID, pszFormat);
        return {Selects() - before, row.isFetched() ? row.SFieldValue(u"cName").ToUtf8() : "<none>"};
    }

    SchemaFixture schema;
    TestTable* table = nullptr;
};

using Reads = std::pair<long, std::string>;

TEST_F(RowCacheTest, HitsMissesAndFormats) {
    EXPECT_EQ(Read(1), Reads(1, "a"));
    EXPECT_EQ(Read(1), Reads(0, "a")); // served from the cache
    EXPECT_EQ(Read(2), Reads(1, "b"));
    // Another statement for the same row is another entry.
    EXPECT_EQ(Read(1, u"SELECT cName FROM %s WHERE ROWID=%d"), Reads(1, "a"));
    EXPECT_EQ(Read(1, u"SELECT cName FROM %s WHERE ROWID=%d"), Reads(0, "a"));
    // A key without a row is asked every time.
    EXPECT_EQ(Read(9), Reads(1, "<none>"));
    EXPECT_EQ(Read(9), Reads(1, "<none>"));
    EXPECT_EQ(Errors(), "");
}

TEST_F(RowCacheTest, EachCallerHasItsOwnCopyOfTheRow) {
    CxResult first = GetCachedRecord(table, 1, kFormat);
    CxResult second = GetCachedRecord(table, 1, kFormat);
    EXPECT_NE(first.GetResult(), second.GetResult());
    second.FetchRow(-1);
    second.FetchRow(5);
    ASSERT_TRUE(first.isFetched());
    EXPECT_EQ(first.SFieldValue(u"cName"), CString(u"a"));
    EXPECT_EQ(Read(1), Reads(0, "a"));
}

TEST_F(RowCacheTest, AChangeNoticeEmptiesThatTableOnly) {
    Run(u"CREATE TABLE other (ROWID INT PRIMARY KEY, cName VARCHAR(20))");
    Run(u"INSERT INTO other VALUES (1, 'o')");
    TestTable* other = schema.Table(u"other");
    GetCachedRecord(other, 1, kFormat);
    EXPECT_EQ(Read(1), Reads(1, "a"));
    Run(u"UPDATE h SET cName='changed' WHERE ROWID=1");
    EXPECT_EQ(Read(1), Reads(0, "a")); // not told yet
    app.SendForNotify(u"SQL", u"H");
    EXPECT_EQ(Read(1), Reads(1, "changed"));
    const long before = Selects();
    GetCachedRecord(other, 1, kFormat);
    EXPECT_EQ(Selects() - before, 0); // the other table kept its rows
    app.SendForNotify(u"SHUTDOWN", u"");
    EXPECT_EQ(Read(1), Reads(1, "changed"));
}

TEST_F(RowCacheTest, AnotherWorkstationsChangeReachesTheCacheThroughTheWatch) {
    Run(u"CREATE TABLE watchdog (cTable VARCHAR(64) DEFAULT NULL, nChangeID INT DEFAULT 0, "
        u"UNIQUE KEY cTable (cTable)) ENGINE=InnoDB");
    CxMySQLWatch here, elsewhere;
    SQL().SetWatch(&here);
    SQL().WatchTable(u"h");
    ASSERT_EQ(SQL().StartWatch(), 1);
    for (int i = 0; i < CxMySQLWatch::kPollTicks; ++i)
        here.Tick();
    EXPECT_EQ(Read(2), Reads(1, "b"));
    // Another workstation changes the row and raises the table's counter, as its watch does.
    auto other = Connect();
    other->SetWatch(&elsewhere);
    Run(*other, u"UPDATE h SET cName='theirs' WHERE ROWID=2");
    Run(*other, u"INSERT INTO watchdog (cTable, nChangeID) VALUES ('H', 1) "
                u"ON DUPLICATE KEY UPDATE nChangeID=nChangeID+1");
    EXPECT_EQ(Read(2), Reads(0, "b")); // this workstation has not polled yet
    for (int i = 0; i < CxMySQLWatch::kPollTicks; ++i)
        here.Tick();
    EXPECT_EQ(Read(2), Reads(1, "theirs"));
    EXPECT_EQ(Read(2), Reads(0, "theirs"));
    SQL().SetWatch(nullptr);
}

TEST_F(RowCacheTest, ChangedCheckAnswersOncePerKeyUntilTheTableChanges) {
    EXPECT_TRUE(CheckSQLTableChanged(u"h", 7));
    EXPECT_FALSE(CheckSQLTableChanged(u"h", 7));
    EXPECT_FALSE(CheckSQLTableChanged(u"H", 7)); // one table whatever the case
    EXPECT_TRUE(CheckSQLTableChanged(u"h", 8));
    // The table it asked about is watched although no row of it was cached.
    app.SendForNotify(u"SQL", u"H");
    EXPECT_TRUE(CheckSQLTableChanged(u"h", 7));
    EXPECT_FALSE(CheckSQLTableChanged(u"h", 7));
}

TEST_F(RowCacheTest, TheTextCheckKeysByTheTextsChecksum) {
    EXPECT_EQ(SetCheckSQLTableChanged(u"h", u"SELECT 1"), 1);
    EXPECT_EQ(SetCheckSQLTableChanged(u"H", u"SELECT 1"), 0);
    EXPECT_EQ(SetCheckSQLTableChanged(u"h", u"SELECT 2"), 1);
    EXPECT_EQ(SetCheckSQLTableChanged(u"other", u"SELECT 1"), 1);
    // The key is the standard CRC-32 of the text's UTF-16LE units, so the check by key knows it.
    EXPECT_FALSE(CheckSQLTableChanged(u"h", CalcCrc(u"SELECT 1", 0xFFFFFFFF)));
    app.SendForNotify(u"SQL", u"H");
    EXPECT_EQ(SetCheckSQLTableChanged(u"h", u"SELECT 1"), 1);
    EXPECT_EQ(SetCheckSQLTableChanged(u"other", u"SELECT 1"), 0);
}

} // namespace
