#include "dbcore/sqlaccess/CxSQLBg.h"

#include "tests/dbcore/SQLFixture.h"

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Records the ids called back, in order, as a list control would before posting to its window.
class Recorder : public CxSQLBg {
public:
    ~Recorder() override { TerminateThread(); }
    void OnSQLBgData(UINT nID, CxResult& result) override {
        CxSQLBg::OnSQLBgData(nID, result);
        heard.push_back(nID);
    }
    std::vector<UINT> Heard() {
        Lock();
        std::vector<UINT> copy = heard;
        Unlock();
        return copy;
    }
    // Waits (boundedly) until n callbacks came.
    bool WaitFor(size_t n) {
        for (int i = 0; i < 1000; ++i) {
            if (Heard().size() >= n)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    std::vector<UINT> heard;
};

class BackgroundTest : public SQLFixture {
protected:
    void SetUp() override {
        SQLFixture::SetUp();
        if (IsSkipped())
            return; // no test server
        Run(u"CREATE TABLE n (v INT)");
        Run(u"INSERT INTO n VALUES (1),(2),(3),(4),(5)");
        background = Connect();
        backgroundID = Run(*background, u"SELECT CONNECTION_ID()")[0][0].value_or("");
        SetBackgroundSQL(background.get());
    }
    void TearDown() override {
        SetBackgroundSQL(nullptr);
        background.reset();
        SQLFixture::TearDown();
    }
    // Whether the background connection is running a statement now.
    bool Running(const char* prefix) {
        return Value(u"SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID=" +
                     CString::FromUtf8(backgroundID) + u" AND INFO LIKE '" + CString::FromUtf8(prefix) +
                     u"%'") == "1";
    }
    bool WaitRunning(const char* prefix, bool bRunning = true) {
        for (int i = 0; i < 500; ++i) {
            if (Running(prefix) == bRunning)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    // The server may show a finished statement for a moment after its answer went out.
    bool WaitGone(const char* prefix) { return WaitRunning(prefix, false); }

    std::unique_ptr<CxMySQL> background;
    std::string backgroundID;
};

TEST_F(BackgroundTest, ResultsComeInQueueOrder) {
    Recorder bg;
    EXPECT_TRUE(bg.IsWorking());
    BOOL notFound = FALSE;
    EXPECT_EQ(bg.SQLBgGetResult(7, notFound), nullptr);
    EXPECT_TRUE(notFound);

    ASSERT_TRUE(bg.SQLBgExec(u"SELECT SLEEP(0.2)", 1));
    for (UINT id = 2; id <= 5; ++id) {
        CString sql;
        sql.Format(u"SELECT v FROM n WHERE v<=%d", id);
        ASSERT_TRUE(bg.SQLBgExec(sql, id));
    }
    bg.Lock();
    EXPECT_EQ(bg.SQLBgGetResult(5, notFound), nullptr); // queued, not run yet
    EXPECT_FALSE(notFound);
    bg.Unlock();
    ASSERT_TRUE(bg.WaitFor(5));
    EXPECT_EQ(bg.Heard(), (std::vector<UINT>{1, 2, 3, 4, 5}));
    bg.Lock();
    CxResult* pResult = bg.SQLBgGetResult(4, notFound);
    ASSERT_NE(pResult, nullptr);
    EXPECT_EQ(pResult->RowsCount(), 4);
    bg.Unlock();
    EXPECT_EQ(bg.SQLBgGetCachedCount(), 1 + 2 + 3 + 4 + 5);
}

TEST_F(BackgroundTest, AnIdQueuedTwiceRunsTwiceAndKeepsTheLastResult) {
    Recorder bg;
    bg.SQLBgExec(u"SELECT v FROM n WHERE v<=1", 9);
    bg.SQLBgExec(u"SELECT v FROM n WHERE v<=3", 9);
    ASSERT_TRUE(bg.WaitFor(2));
    EXPECT_EQ(bg.Heard(), (std::vector<UINT>{9, 9}));
    BOOL notFound = TRUE;
    bg.Lock();
    ASSERT_NE(bg.SQLBgGetResult(9, notFound), nullptr);
    EXPECT_EQ(bg.SQLBgGetResult(9, notFound)->RowsCount(), 3);
    bg.Unlock();
}

TEST_F(BackgroundTest, ClearingDropsTheQueueButNotTheRunningStatement) {
    Recorder bg;
    bg.SQLBgExec(u"SELECT SLEEP(0.3)", 1);
    bg.SQLBgExec(u"SELECT 2", 2);
    bg.SQLBgExec(u"SELECT 3", 3);
    ASSERT_TRUE(WaitRunning("SELECT SLEEP"));
    bg.SQLBgClearCache();
    ASSERT_TRUE(bg.WaitFor(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(bg.Heard(), (std::vector<UINT>{1}));
    BOOL notFound = TRUE;
    bg.Lock();
    EXPECT_NE(bg.SQLBgGetResult(1, notFound), nullptr); // back in the cache
    EXPECT_EQ(bg.SQLBgGetResult(2, notFound), nullptr);
    EXPECT_TRUE(notFound);
    bg.Unlock();
}

TEST_F(BackgroundTest, AFailedStatementIsStoredLikeAnyOther) {
    Recorder bg;
    bg.SQLBgExec(u"SELECT * FROM no_such_table", 1);
    ASSERT_TRUE(bg.WaitFor(1));
    BOOL notFound = TRUE;
    bg.Lock();
    CxResult* pResult = bg.SQLBgGetResult(1, notFound);
    ASSERT_NE(pResult, nullptr);
    EXPECT_FALSE(pResult->isValid());
    bg.Unlock();
    app.ClearErrors();
}

TEST_F(BackgroundTest, ATerminatedWorkerRefusesEverything) {
    Recorder bg;
    CxResult now = bg.SQLBgExecNow(u"SELECT v FROM n");
    EXPECT_EQ(now.RowsCount(), 5);
    bg.TerminateThread();
    EXPECT_FALSE(bg.IsWorking());
    EXPECT_FALSE(bg.SQLBgExec(u"SELECT 1", 1));
    EXPECT_EQ(bg.SQLBgExecNow(u"SELECT v FROM n").RowsCount(), 0);
    bg.Lock(); // does nothing: no deadlock with the worker gone
    bg.Unlock();
    bg.TerminateThread(); // twice is harmless
}

// Counts its callbacks in a counter that outlives it, so a late one would be seen.
class Counting : public CxSQLBg {
public:
    explicit Counting(std::shared_ptr<std::atomic<int>> p) : count(std::move(p)) { SetStopTimeout(100); }
    ~Counting() override { TerminateThread(); }
    void OnSQLBgData(UINT nID, CxResult& result) override {
        CxSQLBg::OnSQLBgData(nID, result);
        ++*count;
    }
    std::shared_ptr<std::atomic<int>> count;
};

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST_F(BackgroundTest, TheOwnerGoesWhileALongStatementRuns) {
    auto heard = std::make_shared<std::atomic<int>>(0);
    double stopSeconds = 0;
    {
        Counting bg(heard);
        bg.SQLBgExec(u"SELECT SLEEP(30)", 1);
        bg.SQLBgExec(u"SELECT 2", 2);
        ASSERT_TRUE(WaitRunning("SELECT SLEEP"));
        const auto start = std::chrono::steady_clock::now();
        bg.TerminateThread();
        stopSeconds = SecondsSince(start);
        EXPECT_FALSE(bg.IsWorking());
    }
    // The stop did not wait out the statement: the server killed it, and the worker is gone with
    // its owner, so nobody is called back, neither for it nor for the request queued behind it.
    EXPECT_LT(stopSeconds, 10.0);
    EXPECT_TRUE(WaitGone("SELECT SLEEP"));
    EXPECT_EQ(heard->load(), 0);
    // The connection is free and sound for the next control.
    {
        Recorder next;
        next.SQLBgExec(u"SELECT v FROM n", 1);
        ASSERT_TRUE(next.WaitFor(1));
        EXPECT_EQ(next.SQLBgGetCachedCount(), 5);
    }

    // A worker that is only waiting stops at once, and a statement shorter than the time-out is
    // finished with its callback.
    {
        Counting bg(heard);
        bg.SetStopTimeout(2000);
        bg.SQLBgExec(u"SELECT SLEEP(0.2)", 1);
        ASSERT_TRUE(WaitRunning("SELECT SLEEP"));
    }
    EXPECT_EQ(heard->load(), 1);
}

TEST_F(BackgroundTest, AStopWhileWaitingForTheSharedConnectionLeavesTheOtherStatementAlone) {
    auto firstHeard = std::make_shared<std::atomic<int>>(0);
    auto secondHeard = std::make_shared<std::atomic<int>>(0);
    Counting first(firstHeard);
    first.SQLBgExec(u"SELECT SLEEP(30)", 1);
    ASSERT_TRUE(WaitRunning("SELECT SLEEP"));
    double stopSeconds = 0;
    {
        Counting second(secondHeard);
        second.SQLBgExec(u"SELECT 5", 5);
        // Its worker takes the request and waits for the connection the first one holds.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const auto start = std::chrono::steady_clock::now();
        second.TerminateThread();
        stopSeconds = SecondsSince(start);
    }
    // The second stopped without waiting for the first's statement, which it did not kill.
    EXPECT_LT(stopSeconds, 10.0);
    EXPECT_TRUE(Running("SELECT SLEEP"));
    EXPECT_EQ(secondHeard->load(), 0);
    first.TerminateThread();
    EXPECT_TRUE(WaitGone("SELECT SLEEP"));
    EXPECT_EQ(firstHeard->load(), 0);
}

} // namespace
