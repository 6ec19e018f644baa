/*
 * Exercises the build-or-reuse protocol of sqlTable from two connections to one database: SQL()
 * and a second one standing for another workstation. The fixture creates the watchdog counters and
 * a three-row clientdata, and Build wraps the protocol around one cached count by sex, returning
 * whether the caller had to create the table. Tests raise a counter through Change and then ask
 * again, so that return value shows whether the cached table was still taken as current. Several
 * tests end by checking that the named lock dblock is no longer held.
 */
#include "tandor2/database/CacheTables.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "tests/support/mysql/TestConnection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace {

// Every sqlTable here gets this same period, so a rebuild can't come from a difference in dates.
const CxOleDateTime kStart(COleDateTime(2024, 1, 1, 0, 0, 0));
const CxOleDateTime kEnd(COleDateTime(2024, 12, 31, 0, 0, 0));

// Two workstations on one database, with the change counters the watch keeps.
class CacheTablesTest : public TestConnection {
protected:
    void SetUp() override {
        TestConnection::SetUp();
        // Without an open connection there is nothing to seed, and other stays null.
        if (!IsOpen() || HasFatalFailure())
            return;
        // The unique key lets Change raise an existing counter; without it each call would add
        // another row.
        Run(u"CREATE TABLE watchdog (cTable varchar(64) DEFAULT NULL, nChangeID int(11) DEFAULT '0', UNIQUE "
            u"KEY "
            u"cTable (cTable)) ENGINE=InnoDB");
        Run(u"CREATE TABLE clientdata (ROWID INT NOT NULL AUTO_INCREMENT PRIMARY KEY, nSex INT)");
        Run(u"INSERT INTO clientdata (nSex) VALUES (1),(2),(2)");
        other = Connect();
    }
    void TearDown() override {
        other.reset();
        TestConnection::TearDown();
    }
    // Raises only the counter, not the table's data: the first call for a name stores 1, the next
    // makes it 2.
    void Change(LPCTSTR pszTable) {
        Run(CString(u"INSERT INTO watchdog (cTable,nChangeID) VALUES ('") + pszTable +
            u"',1) ON DUPLICATE KEY UPDATE nChangeID=nChangeID+1");
    }
    // The builder protocol over one table counting clients by sex; true when it built the table.
    static bool Build(sqlTable& cache, const std::function<void()>& during = {}) {
        const bool build = cache.BeginCacheTable(u"_cache_sex");
        if (build) {
            try {
                // A plain CREATE TABLE, so a stale table must already be gone when BeginCacheTable
                // returns true.
                cache.ExecThrow(u"CREATE TABLE _cache_sex AS SELECT nSex, COUNT(*) AS nCnt FROM clientdata "
                                u"GROUP BY nSex");
                if (during)
                    during();
            } catch (const CString&) {
                // Passing false drops the half-made table and lets go of the lock before the error
                // travels on.
                cache.EndCacheTable(u"_cache_sex", false);
                throw;
            }
        }
        // Also reached when the table was reused: each BeginCacheTable needs its EndCacheTable.
        cache.EndCacheTable(u"_cache_sex", true);
        return build;
    }
    std::unique_ptr<CxMySQL> other;
    CPelmarApp app;
};

TEST_F(CacheTablesTest, BuiltOnceUnderTheLockAndReusedByTheOtherWorkstation) {
    sqlTable first(kStart, kEnd, &SQL());
    sqlTable second(kStart, kEnd, other.get());
    // -1 means still waiting, 0 reused, 1 built.
    std::atomic<int> secondBuilt{-1};
    std::thread waiting;
    // The other workstation asks while the first one builds: it waits for the lock, then finds
    // the table ready.
    EXPECT_TRUE(Build(first, [&] {
        // Joined only after Build returns: joining in here would hang, as the thread waits for a
        // lock that the first builder still holds.
        waiting = std::thread([&] { secondBuilt = Build(second) ? 1 : 0; });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(secondBuilt.load(), -1);
    }));
    waiting.join();
    EXPECT_EQ(secondBuilt.load(), 0);
    EXPECT_FALSE(Build(first));
    EXPECT_EQ(Run(u"SELECT nSex,nCnt FROM _cache_sex ORDER BY nSex"),
              (std::vector<Row>{{"1", "1"}, {"2", "2"}}));
    // Neither connection keeps the lock.
    EXPECT_EQ(SQL().NamedLockCount(u"dblock"), 0);
    EXPECT_EQ(other->NamedLockCount(u"dblock"), 0);
}

TEST_F(CacheTablesTest, AChangeOfTheRegisterMakesTheTableStale) {
    const struct {
        const char16_t* table;
        bool stale;
    } cases[] = {
        {u"CLIENTDATA", true}, {u"dbsettings", false}, {u"PROFILES", false}, {u"_cache_other", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.table).ToUtf8());
        // The counters are not reset between cases, so each new table must be judged against their
        // values at its build, not against zero.
        Run(u"DROP TABLE IF EXISTS _cache_sex");
        sqlTable first(kStart, kEnd, &SQL());
        ASSERT_TRUE(Build(first));
        Change(c.table);
        sqlTable second(kStart, kEnd, other.get());
        EXPECT_EQ(Build(second), c.stale);
    }
    // A change while the table is built: the table serves the run that built it, and nobody after.
    Run(u"DROP TABLE IF EXISTS _cache_sex");
    sqlTable first(kStart, kEnd, &SQL());
    ASSERT_TRUE(Build(first, [&] { Change(u"CLIENTDATA"); }));
    // The same object goes on using its own table, while the second one finds it outdated.
    EXPECT_FALSE(Build(first));
    sqlTable second(kStart, kEnd, other.get());
    EXPECT_TRUE(Build(second));
}

// A table without its stamp (left by a failed or an older build) is not known to be current: a
// client written after it was made counts once it is rebuilt, and the rebuilt table has its stamp.
TEST_F(CacheTablesTest, ATableWithoutItsStampIsRebuilt) {
    for (const char16_t* comment : {u"", u"made by hand"}) {
        SCOPED_TRACE(CString(comment).ToUtf8());
        Run(u"DROP TABLE IF EXISTS _cache_sex");
        Run(CString(u"CREATE TABLE _cache_sex COMMENT='") + comment +
            u"' AS SELECT nSex, COUNT(*) AS nCnt FROM clientdata GROUP BY nSex");
        // Makes the old count wrong by one, so reusing the table would show in the result.
        Run(u"INSERT INTO clientdata (nSex) VALUES (1)");
        Change(u"CLIENTDATA");
        sqlTable cache(kStart, kEnd, &SQL());
        EXPECT_TRUE(Build(cache));
        // The inserts add up over the passes: one seeded row plus one gives 2, then 3.
        EXPECT_EQ(Run(u"SELECT nCnt FROM _cache_sex WHERE nSex=1"),
                  (std::vector<Row>{{comment[0] ? "3" : "2"}}));
        EXPECT_EQ(Run(u"SELECT LEFT(TABLE_COMMENT,6) FROM information_schema.TABLES WHERE "
                      u"TABLE_SCHEMA=DATABASE() AND TABLE_NAME='_cache_sex'"),
                  (std::vector<Row>{{"stamp:"}}));
        // The other connection reuses the table, so the stamp is read from the database.
        sqlTable next(kStart, kEnd, other.get());
        EXPECT_FALSE(Build(next));
    }
}

TEST_F(CacheTablesTest, AFailedBuildDropsItsTableAndTellsTheStatement) {
    sqlTable cache(kStart, kEnd, &SQL());
    ASSERT_TRUE(cache.BeginCacheTable(u"_cache_bad"));
    cache.ExecThrow(u"CREATE TABLE _cache_bad (n INT)");
    try {
        // The unknown column makes the statement fail, and 1<2 shows that it is escaped in the
        // markup.
        cache.ExecThrow(u"INSERT INTO _cache_bad SELECT missing FROM clientdata WHERE 1<2");
        ADD_FAILURE() << "no throw";
    } catch (const CString& text) {
        EXPECT_EQ(text.Find(u"INSERT INTO _cache_bad SELECT missing FROM clientdata WHERE 1&lt;2<br/><b>"), 0)
            << text.ToUtf8();
        EXPECT_NE(text.Find(u"missing"), -1);
        EXPECT_EQ(text.Right(4), CString(u"</b>"));
    }
    cache.EndCacheTable(u"_cache_bad", false);
    EXPECT_EQ(Run(u"SHOW TABLES LIKE '_cache_bad'").size(), 0u);
    EXPECT_EQ(SQL().NamedLockCount(u"dblock"), 0);
}

TEST_F(CacheTablesTest, TextsGetStableNumbers) {
    sqlTable cache(kStart, kEnd, &SQL());
    // 306 characters, far longer than the key that is kept for it.
    const CString longName = CString(u"_tmpPP") + CString(u'x', 300);
    const int a = cache.CacheStrToID(u"_tmpPPabc");
    const int b = cache.CacheStrToID(longName);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    // A new object on the other connection gets the same numbers, so they live in the database.
    sqlTable later(kStart, kEnd, other.get());
    EXPECT_EQ(later.CacheStrToID(u"_tmpPPabc"), a);
    EXPECT_EQ(later.CacheStrToID(longName), b);
    // The short text is kept whole, 9 characters; the long one is stored as a key of 96.
    const auto keys = Run(u"SELECT CHAR_LENGTH(cStr) FROM _cache_strtoid ORDER BY ROWID");
    EXPECT_EQ(keys, (std::vector<Row>{{"9"}, {"96"}}));
}

} // namespace
