#include "tandor2/database/CxMySQLWatch.h"

#include "pelmarlib/app/CxNotifyProcessor.h"
#include "pelmarlib/app/PelmarApp.h"
#include "tandor2/database/CxMySQL.h"

#include "platform/base/crt/Locale.h"
#include "platform/win/WinApi.h"
#include "platform/win/test/ModalScript.h"
#include "platform/win/test/TestDriver.h"
#include "tests/support/mysql/TestConnection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>
#include <utility>

namespace {

// Everything the bus says of the tables it was asked about, in order.
class Listener : public CxNotifyProcessor {
public:
    explicit Listener(std::initializer_list<const char16_t*> tables) {
        for (const char16_t* table : tables)
            RequestForNotify(u"SQL", table);
    }
    void OnForNotify(LPCTSTR pszKind, LPCTSTR pszName) override {
        EXPECT_EQ(CString(pszKind), u"SQL");
        heard.push_back(CString(pszName).ToUtf8());
        if (onHear)
            onHear(heard.back());
    }
    // What was heard since the last call.
    std::vector<std::string> Take() { return std::exchange(heard, {}); }

    std::vector<std::string> heard;
    std::function<void(const std::string&)> onHear;
};

void Ticks(CxMySQLWatch& watch, int n) {
    for (int i = 0; i < n; ++i)
        watch.Tick();
}

// Two workstations on one database: each has its connection and its watch.
class WatchTest : public TestConnection {
protected:
    void SetUp() override {
        platform::test::BeginTest(&Fail);
        TestConnection::SetUp();
        if (!IsOpen())
            return;
        Run(u"CREATE TABLE IF NOT EXISTS `watchdog` ( cTable varchar(64) collate ucs2_unicode_ci default "
            u"NULL, "
            u"nChangeID int(11) default '0', UNIQUE KEY cTable (cTable) ) ENGINE=InnoDB DEFAULT CHARSET=ucs2 "
            u"COLLATE=ucs2_unicode_ci");
        for (const char16_t* table : {u"clients", u"dir", u"dailyreport", u"dailyvisits", u"towns"})
            Run(CString(u"CREATE TABLE ") + table +
                u" (ROWID INT AUTO_INCREMENT PRIMARY KEY, n INT) ENGINE=InnoDB");
        here = std::make_unique<CxMySQLWatch>();
        there = std::make_unique<CxMySQLWatch>();
        SQL().SetWatch(here.get());
        other = Connect();
        ASSERT_NE(other, nullptr);
        other->SetWatch(there.get());
        for (CxMySQL* sql : {&SQL(), other.get()}) {
            for (const char16_t* table : {u"clients", u"Dir", u"DAILYREPORT", u"dailyvisits", u"towns"})
                sql->WatchTable(table);
        }
    }
    void TearDown() override {
        other.reset();
        here.reset();
        there.reset();
        TestConnection::TearDown();
        platform::test::EndTest();
        platform::ResetCrtLocale();
    }
    static void Fail(const char* message) { ADD_FAILURE() << "window system: " << message; }

    // Both watches started and their first poll (which only records the counters) done.
    void StartBoth() {
        ASSERT_EQ(SQL().StartWatch(), 1);
        ASSERT_EQ(other->StartWatch(), 1);
        Ticks(*here, CxMySQLWatch::kPollTicks);
        Ticks(*there, CxMySQLWatch::kPollTicks);
    }
    std::vector<Row> Counters() { return Query("SELECT cTable, nChangeID FROM watchdog ORDER BY cTable"); }

    CPelmarApp app;
    std::unique_ptr<CxMySQLWatch> here, there;
    std::unique_ptr<CxMySQL> other;
};

TEST_F(WatchTest, AChangeIsAnnouncedHereAtOnceAndThereAtTheNextPoll) {
    Listener listener{u"clients", u"dir"};
    StartBoth();
    EXPECT_EQ(listener.Take(), std::vector<std::string>{});

    Run(u"insert into `clients` (n) values (1)");
    Run(u"INSERT INTO clients (n) VALUES (2)");
    Ticks(*here, CxMySQLWatch::kWriteTicks - 1);
    EXPECT_EQ(listener.Take(), std::vector<std::string>{});
    Ticks(*here, 1);
    // Written once for the burst; the table had no row yet.
    EXPECT_EQ(listener.Take(), std::vector<std::string>{"CLIENTS"});
    EXPECT_EQ(Counters(), (std::vector<Row>{{"CLIENTS", "1"}}));

    // This workstation is not told again at its own poll; the other one is, once.
    Ticks(*here, CxMySQLWatch::kPollTicks);
    EXPECT_EQ(listener.Take(), std::vector<std::string>{});
    Ticks(*there, CxMySQLWatch::kPollTicks - 1);
    EXPECT_EQ(listener.Take(), std::vector<std::string>{});
    Ticks(*there, 1);
    EXPECT_EQ(listener.Take(), std::vector<std::string>{"CLIENTS"});
    Ticks(*there, CxMySQLWatch::kPollTicks);
    EXPECT_EQ(listener.Take(), std::vector<std::string>{});

    // And back the other way: the counter goes on from the other's value.
    Run(*other, u"DELETE FROM dir WHERE ROWID = 5");
    Run(*other, u"UPDATE clients SET n = 3");
    Ticks(*there, CxMySQLWatch::kWriteTicks);
    EXPECT_EQ(listener.Take(), (std::vector<std::string>{"CLIENTS", "DIR"}));
    EXPECT_EQ(Counters(), (std::vector<Row>{{"CLIENTS", "2"}, {"DIR", "1"}}));
    Ticks(*here, CxMySQLWatch::kPollTicks);
    EXPECT_EQ(listener.Take(), (std::vector<std::string>{"CLIENTS", "DIR"}));
}

TEST_F(WatchTest, TheTimerDrivesTheWatch) {
    Listener listener{u"towns"};
    Run(u"TRUNCATE TABLE Towns");
    // Before Start only this workstation hears, and nothing is written.
    for (int i = 0; i < CxMySQLWatch::kWriteTicks; ++i)
        platform::test::AdvanceClock(CxMySQLWatch::kTickMs);
    EXPECT_EQ(listener.Take(), std::vector<std::string>{"TOWNS"});
    EXPECT_EQ(Counters(), std::vector<Row>{});

    SQL().StartWatch();
    Run(u"ALTER TABLE towns ADD COLUMN x INT");
    for (int i = 0; i < CxMySQLWatch::kWriteTicks; ++i)
        platform::test::AdvanceClock(CxMySQLWatch::kTickMs);
    EXPECT_EQ(listener.Take(), std::vector<std::string>{"TOWNS"});
    EXPECT_EQ(Counters(), (std::vector<Row>{{"TOWNS", "1"}}));
}

// The same statement again and again: every mark puts the write off, each write is followed by
// another when the table changes again, and a connection given another watch marks there.
TEST_F(WatchTest, ARepeatedStatementIsWrittenAfterEachBurstAndFollowsItsWatch) {
    Listener listener{u"clients"};
    StartBoth();
    for (int burst = 1; burst <= 3; ++burst) {
        Run(u"INSERT INTO clients (n) VALUES (1)");
        Ticks(*here, CxMySQLWatch::kWriteTicks - 1);
        Run(u"INSERT INTO clients (n) VALUES (1)");
        Ticks(*here, CxMySQLWatch::kWriteTicks - 1);
        EXPECT_EQ(listener.Take(), std::vector<std::string>{}) << burst;
        Ticks(*here, 1);
        EXPECT_EQ(listener.Take(), std::vector<std::string>{"CLIENTS"}) << burst;
        EXPECT_EQ(Counters(), (std::vector<Row>{{"CLIENTS", std::to_string(burst)}})) << burst;
    }

    SQL().SetWatch(there.get());
    Run(u"INSERT INTO clients (n) VALUES (1)");
    Ticks(*here, CxMySQLWatch::kWriteTicks);
    EXPECT_EQ(Counters(), (std::vector<Row>{{"CLIENTS", "3"}}));
    Ticks(*there, CxMySQLWatch::kWriteTicks);
    EXPECT_EQ(listener.Take(), std::vector<std::string>{"CLIENTS"});
    EXPECT_EQ(Counters(), (std::vector<Row>{{"CLIENTS", "4"}}));
}

// Statements that begin alike name their own tables: a name that goes on past the last one's, a
// name after other white space or in another case, and the same statement inside a transaction.
TEST_F(WatchTest, StatementsThatBeginAlikeMarkTheirOwnTables) {
    Listener listener{u"dir", u"dir2", u"dailyreport", u"dailyvisits"};
    Run(u"CREATE TABLE dir2 (ROWID INT AUTO_INCREMENT PRIMARY KEY, n INT) ENGINE=InnoDB");
    SQL().WatchTable(u"dir2");
    StartBoth();
    const struct {
        std::vector<const char16_t*> statements;
        std::vector<std::string> heard;
    } cases[] = {
        {{u"INSERT INTO dir (n) VALUES (1)", u"INSERT INTO dir2 (n) VALUES (1)"}, {"DIR", "DIR2"}},
        {{u"INSERT INTO dir2 (n) VALUES (1)", u"INSERT INTO dir2\t(n) VALUES (1)"}, {"DIR2"}},
        {{u"INSERT INTO dir2 (n) VALUES (1)", u"INSERT INTO dir (n) VALUES (1)"}, {"DIR", "DIR2"}},
        {{u"UPDATE dailyreport SET n = 1", u"UPDATE dailyvisits SET n = 1"}, {"DAILYREPORT", "DAILYVISITS"}},
        {{u"UPDATE dailyvisits SET n = 1", u"UPDATE DailyVisits SET n = 2", u"UPDATE IGNORE dir SET n = 1"},
         {"DAILYVISITS", "DIR"}},
        {{u"DELETE FROM dir WHERE n = 5", u"DELETE FROM dir2 WHERE n = 5"}, {"DIR", "DIR2"}},
    };
    for (const auto& c : cases) {
        for (const char16_t* statement : c.statements)
            Run(statement);
        Ticks(*here, CxMySQLWatch::kWriteTicks);
        std::vector<std::string> heard = listener.Take();
        std::sort(heard.begin(), heard.end());
        EXPECT_EQ(heard, c.heard) << CString(c.statements.back()).ToUtf8();
    }

    Run(u"INSERT INTO dailyreport (n) VALUES (1)");
    Ticks(*here, CxMySQLWatch::kWriteTicks);
    EXPECT_EQ(listener.Take(), std::vector<std::string>{"DAILYREPORT"});
    ASSERT_TRUE(SQL().StartTransaction());
    Run(u"INSERT INTO dailyreport (n) VALUES (1)");
    Ticks(*here, CxMySQLWatch::kWriteTicks);
    EXPECT_EQ(listener.Take(), std::vector<std::string>{});
    EXPECT_EQ(SQL().PendingTables(), std::vector<std::u16string>{u"DAILYREPORT"});
    ASSERT_TRUE(SQL().Rollback());
    Ticks(*here, CxMySQLWatch::kWriteTicks);
    EXPECT_EQ(listener.Take(), std::vector<std::string>{});
}

TEST_F(WatchTest, TablesNotWatchedAreDroppedAtTheWrite) {
    Listener listener{u"other_table", u"a"};
    StartBoth();
    Run(u"CREATE TABLE other_table (n INT)");
    Run(u"INSERT INTO other_table VALUES (1)");
    // A literal that looks like a change names the second word ("A").
    Run(u"SELECT 1 AS a, 'UPDATE x' AS b");
    Ticks(*here, CxMySQLWatch::kWriteTicks);
    EXPECT_EQ(listener.Take(), std::vector<std::string>{});
    EXPECT_EQ(Counters(), std::vector<Row>{});
}

// The usual statement names one table; these name several, written in any case.
TEST_F(WatchTest, AStatementNamingSeveralTablesMarksEach) {
    Listener listener{u"dir", u"dailyreport", u"towns"};
    StartBoth();
    Run(u"DROP TABLE IF EXISTS Dir, dailyreport");
    Run(u"RENAME TABLE towns TO towns_x, towns_x TO Towns");
    Ticks(*here, CxMySQLWatch::kWriteTicks);
    EXPECT_EQ(listener.Take(), (std::vector<std::string>{"DAILYREPORT", "DIR", "TOWNS"}));
    EXPECT_EQ(Counters(), (std::vector<Row>{{"DAILYREPORT", "1"}, {"DIR", "1"}, {"TOWNS", "1"}}));
}

// The restore and the import write their rows and rename their tables through the 8-bit entry.
TEST_F(WatchTest, StatementsOfTheEightBitEntryMarkTheirTablesToo) {
    Listener listener{u"clients", u"dir", u"towns", u"dailyreport"};
    StartBoth();
    std::string bulk = "INSERT INTO `clients` (n) VALUES (1)";
    for (int i = 2; i < 300; ++i)
        bulk += ",(" + std::to_string(i) + ")"; // longer than the head the tracking reads
    ASSERT_TRUE(SQL().QueryA(bulk.c_str()).isValid());
    ASSERT_TRUE(SQL().QueryA("  update dir set n = 1").isValid());
    std::string rename = "RENAME TABLE towns TO towns_x";
    for (int i = 0; i < 40; ++i)
        rename += ", towns_x TO towns_y, towns_y TO towns_x";
    rename += ", towns_x TO towns";
    ASSERT_GT(rename.size(), 512u);
    ASSERT_TRUE(SQL().QueryA(rename.c_str()).isValid());
    ASSERT_TRUE(SQL().QueryA("SELECT COUNT(*) FROM dailyreport").isValid());
    Ticks(*here, CxMySQLWatch::kWriteTicks);
    EXPECT_EQ(listener.Take(), (std::vector<std::string>{"CLIENTS", "DIR", "TOWNS"}));
    Ticks(*there, CxMySQLWatch::kPollTicks);
    EXPECT_EQ(listener.Take(), (std::vector<std::string>{"CLIENTS", "DIR", "TOWNS"}));
}

TEST_F(WatchTest, ATransactionMarksAtItsCommitAndNothingAtARollback) {
    Listener listener{u"dailyreport", u"dailyvisits"};
    StartBoth();

    ASSERT_TRUE(SQL().StartTransaction());
    Run(u"INSERT INTO dailyreport (n) VALUES (1)");
    ASSERT_TRUE(SQL().Rollback());
    EXPECT_TRUE(SQL().IsUpdateEnabled());
    Ticks(*here, CxMySQLWatch::kPollTicks);
    EXPECT_EQ(listener.Take(), std::vector<std::string>{});

    ASSERT_TRUE(SQL().StartTransaction());
    Run(u"INSERT INTO dailyreport (n) VALUES (1)");
    Run(u"INSERT INTO dailyvisits (n) VALUES (1)");
    Run(u"UPDATE dailyreport SET n = 2");
    EXPECT_EQ(SQL().PendingTables(), (std::vector<std::u16string>{u"DAILYREPORT", u"DAILYVISITS"}));
    // While the transaction is open nothing is announced, and the watch's own statements wait, so
    // they do not join it.
    Ticks(*here, CxMySQLWatch::kPollTicks + CxMySQLWatch::kWriteTicks);
    EXPECT_EQ(listener.Take(), std::vector<std::string>{});
    ASSERT_TRUE(SQL().Commit());
    EXPECT_EQ(SQL().PendingTables(), std::vector<std::u16string>{});
    // Marks at the commit; the watch caught up its deferred poll at the first tick.
    Ticks(*here, CxMySQLWatch::kWriteTicks);
    EXPECT_EQ(listener.Take(), (std::vector<std::string>{"DAILYREPORT", "DAILYVISITS"}));
    EXPECT_EQ(Counters(), (std::vector<Row>{{"DAILYREPORT", "1"}, {"DAILYVISITS", "1"}}));

    // Nested disabling (a restore around a transaction) holds back the marks until the outermost.
    SQL().DisableUpdates();
    ASSERT_TRUE(SQL().StartTransaction());
    Run(u"INSERT INTO dailyvisits (n) VALUES (1)");
    ASSERT_TRUE(SQL().Commit());
    Ticks(*here, CxMySQLWatch::kWriteTicks);
    EXPECT_EQ(listener.Take(), std::vector<std::string>{});
    SQL().EnableUpdates();
    Run(u"SELECT 1");
    Ticks(*here, CxMySQLWatch::kWriteTicks);
    EXPECT_EQ(listener.Take(), std::vector<std::string>{"DAILYVISITS"});
}

TEST_F(WatchTest, ASuspendedWatchKeepsItsMarksForLater) {
    Listener listener{u"clients"};
    StartBoth();
    EXPECT_EQ(SQL().SetWatchEnabled(0), 0);
    EXPECT_EQ(other->SetWatchEnabled(0), 0);
    Run(u"INSERT INTO clients (n) VALUES (1)");
    Ticks(*here, CxMySQLWatch::kPollTicks * 2);
    EXPECT_EQ(listener.Take(), std::vector<std::string>{});
    EXPECT_EQ(Counters(), std::vector<Row>{});

    EXPECT_EQ(SQL().SetWatchEnabled(1), 1);
    Ticks(*here, CxMySQLWatch::kWriteTicks);
    EXPECT_EQ(listener.Take(), std::vector<std::string>{"CLIENTS"});
    // The other workstation is still suspended: it hears nothing until it resumes.
    Ticks(*there, CxMySQLWatch::kPollTicks);
    EXPECT_EQ(listener.Take(), std::vector<std::string>{});
    other->SetWatchEnabled(1);
    Ticks(*there, CxMySQLWatch::kPollTicks);
    EXPECT_EQ(listener.Take(), std::vector<std::string>{"CLIENTS"});
}

// With no mark waiting the timer fires once for the poll, not at every tick; a mark sets it ticking
// until the write, and the time before the mark still counts to the poll.
TEST_F(WatchTest, AnIdleWatchWakesOnlyForItsPoll) {
    Listener listener{u"clients"};
    StartBoth();
    Run(*other, u"INSERT INTO clients (n) VALUES (1)");
    Ticks(*there, CxMySQLWatch::kWriteTicks);
    EXPECT_EQ(listener.Take(), std::vector<std::string>{"CLIENTS"});
    other->SetWatchEnabled(0); // only this workstation's timer is left
    constexpr int tick = static_cast<int>(CxMySQLWatch::kTickMs);
    using platform::test::MessagesOver;

    EXPECT_EQ(MessagesOver((CxMySQLWatch::kPollTicks - 1) * tick), 0);
    EXPECT_EQ(listener.Take(), std::vector<std::string>{});
    EXPECT_EQ(MessagesOver(tick), 1);
    EXPECT_EQ(listener.Take(), std::vector<std::string>{"CLIENTS"});

    EXPECT_EQ(MessagesOver(100 * tick), 0);
    Run(u"UPDATE clients SET n = 2");
    EXPECT_EQ(MessagesOver(CxMySQLWatch::kWriteTicks * tick), CxMySQLWatch::kWriteTicks);
    EXPECT_EQ(listener.Take(), std::vector<std::string>{"CLIENTS"});
    EXPECT_EQ(Counters(), (std::vector<Row>{{"CLIENTS", "2"}}));
    // Another workstation's change is read at the poll due 200 ticks after the last one.
    Exec("UPDATE watchdog SET nChangeID = 7 WHERE cTable = 'CLIENTS'");
    EXPECT_EQ(MessagesOver((CxMySQLWatch::kPollTicks - 100 - CxMySQLWatch::kWriteTicks - 1) * tick), 0);
    EXPECT_EQ(listener.Take(), std::vector<std::string>{});
    EXPECT_EQ(MessagesOver(tick), 1);
    EXPECT_EQ(listener.Take(), std::vector<std::string>{"CLIENTS"});

    // Suspended, it needs no timer at all; resumed, it polls again.
    SQL().SetWatchEnabled(0);
    EXPECT_EQ(MessagesOver(CxMySQLWatch::kPollTicks * tick), 0);
    SQL().SetWatchEnabled(1);
    EXPECT_EQ(MessagesOver(CxMySQLWatch::kPollTicks * tick), 1);
}

// The program's watch outlives every connection: one that goes is forgotten, so a tick after it
// runs nothing on it, and the next connection started takes its place.
TEST_F(WatchTest, TheProgramsWatchForgetsAConnectionThatGoes) {
    CxMySQLWatch& watch = CxMySQLWatch::Process();
    if (watch.GetConnection() != nullptr)
        GTEST_SKIP() << "a connection of this process still runs the program's watch";
    std::unique_ptr<CxMySQL> first = Connect();
    ASSERT_EQ(first->StartWatch(), 1);
    EXPECT_EQ(watch.GetConnection(), first.get());
    first.reset();
    EXPECT_EQ(watch.GetConnection(), nullptr);
    Ticks(watch, CxMySQLWatch::kPollTicks);
    std::unique_ptr<CxMySQL> second = Connect();
    second->StartWatch();
    EXPECT_EQ(watch.GetConnection(), second.get());
    second.reset();
    EXPECT_EQ(watch.GetConnection(), nullptr);
}

TEST_F(WatchTest, TheFirstChangeOfATableWithoutACounterIsHeard) {
    Listener listener{u"towns", u"dir"};
    StartBoth();
    // A counter written in lower case (by hand, or by an older workstation) is the same row to the
    // server, so it is the same table here.
    Exec("INSERT INTO watchdog VALUES ('dir', 4)");
    Run(*other, u"INSERT INTO towns (n) VALUES (1)");
    Ticks(*there, CxMySQLWatch::kWriteTicks);
    EXPECT_EQ(listener.Take(), std::vector<std::string>{"TOWNS"});
    Ticks(*here, CxMySQLWatch::kPollTicks);
    std::vector<std::string> heard = listener.Take();
    std::sort(heard.begin(), heard.end());
    EXPECT_EQ(heard, (std::vector<std::string>{"DIR", "TOWNS"}));
}

TEST_F(WatchTest, ASecondStartKeepsTheFirstConnection) {
    SQL().StartWatch();
    std::unique_ptr<CxMySQL> third = Connect();
    third->SetWatch(here.get());
    third->StartWatch();
    EXPECT_EQ(here->GetConnection(), &SQL());
}

// What a receiver changes while it is told of a change is written at the next write, and a burst
// of statements from the user-interface thread and a worker loses no table.
TEST_F(WatchTest, ABurstOfChangesLosesNone) {
    Listener listener{u"clients", u"dir", u"dailyreport", u"dailyvisits", u"towns"};
    StartBoth();
    bool changed = false;
    listener.onHear = [&](const std::string& table) {
        if (table == "CLIENTS" && !changed) {
            changed = true;
            Run(u"UPDATE towns SET n = n + 1");
        }
    };

    std::unique_ptr<CxMySQL> worker = Connect();
    worker->SetWatch(here.get());
    std::thread background([&] {
        for (int i = 0; i < 500; ++i)
            worker->Query(i % 2 ? u"INSERT INTO dailyvisits (n) VALUES (1)"
                                : u"INSERT INTO dir (n) VALUES (1)");
    });
    const char16_t* tables[] = {u"clients", u"dailyreport"};
    for (int i = 0; i < 500; ++i) {
        Run(CString(u"INSERT INTO ") + tables[i % 2] + u" (n) VALUES (1)");
        if (i % 50 == 0)
            here->Tick();
    }
    background.join();
    Ticks(*here, CxMySQLWatch::kWriteTicks * 3);
    std::vector<std::string> heard = listener.Take();
    std::sort(heard.begin(), heard.end());
    heard.erase(std::unique(heard.begin(), heard.end()), heard.end());
    EXPECT_EQ(heard, (std::vector<std::string>{"CLIENTS", "DAILYREPORT", "DAILYVISITS", "DIR", "TOWNS"}));
    EXPECT_EQ(Query("SELECT COUNT(*) FROM dir"), (std::vector<Row>{{"250"}}));

    Ticks(*there, CxMySQLWatch::kPollTicks);
    heard = listener.Take();
    std::sort(heard.begin(), heard.end());
    EXPECT_EQ(heard, (std::vector<std::string>{"CLIENTS", "DAILYREPORT", "DAILYVISITS", "DIR", "TOWNS"}));
}

// Not a watch test, but the one fixture here in the window system's test mode: on the
// user-interface thread a missing column is shown in a box.
TEST_F(WatchTest, AMissingColumnIsShownOnTheUserInterfaceThread) {
    CxResult result = SQL().Query(u"SELECT 1 AS a");
    std::string text, caption;
    UINT flags = 0;
    platform::test::ScriptModal(platform::test::kModalMessageBox, [&](platform::test::ModalContext& context) {
        text = CString(context.text).ToUtf8();
        caption = CString(context.caption).ToUtf8();
        flags = context.flags;
        return INT_PTR(IDOK);
    });
    EXPECT_EQ(result.GetResult()->FieldPos(u"missing", 0), -1);
    EXPECT_EQ(text, "missing");
    EXPECT_EQ(caption, "Not found!");
    EXPECT_EQ(flags & MB_ICONMASK, UINT(MB_ICONERROR));
    // Quiet: nothing shown.
    EXPECT_EQ(result.GetResult()->FieldPos(u"missing", 1), -1);
    EXPECT_EQ(platform::test::PendingModalScripts(), 0);
}

} // namespace
