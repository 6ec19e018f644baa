/*
 * Runs a test's task in a forked process that may die at a chosen statement, and lets the parent
 * see what it left behind. A run of RunKillingWorker with limit 0 can supply the total from which
 * KillPoints draws limits for further runs. After a killed run, LoginAfterWorker waits for the
 * lock and cleans up, and DatabaseState returns a map that can be compared with another.
 */
#include "tests/support/mysql/KillingWorker.h"

#include "dbcore/connect/SQLConnect.h"
#include "tests/support/TestInChild.h"
#include "tests/support/mysql/KillingMySQL.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <new>
#include <random>
#include <thread>

namespace testsupport {

WorkerRun RunKillingWorker(const TestConnection& db, long nLimit, const std::function<int()>& task) {
    // The worker's counts reach the parent only when it ran to its end.
    struct Counts {
        bool done;
        long statements;
        long commitAt;
    };
    // Shared anonymous memory stays common to both processes across the fork; an ordinary variable
    // would be copied, and the worker's counts would die with it.
    void* pShared =
        ::mmap(nullptr, sizeof(Counts), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (pShared == MAP_FAILED) {
        ADD_FAILURE() << "no memory to share with the worker";
        return {};
    }
    auto* pCounts = new (pShared) Counts{false, 0, 0};
    const pid_t pid = ::fork();
    if (pid == 0) {
        long nCount = 0, nCommit = 0;
        KillingMySQL sql(&nCount, nLimit, &nCommit);
        // _exit runs no destructors or exit handlers, so the worker does not act on its copy of
        // the parent's test state.
        if (!sql.Connect(db.Settings().get()))
            ::_exit(3);
        CxSQL::SetAppConnection(&sql);
        const int nResult = task();
        *pCounts = {true, nCount, nCommit};
        ::_exit(nResult == 1 ? 0 : 4);
    }
    WorkerRun run;
    if (pid < 0) {
        ADD_FAILURE() << "the worker was not started";
    } else {
        const ChildEnd end = WaitForChild(pid);
        run.killed = end.killed;
        EXPECT_TRUE(end.killed || end.passed) << "the worker's status " << end.status;
        // A worker killed during the task never reached the copy, so done is still false and
        // statements stays -1.
        if (pCounts->done) {
            run.statements = pCounts->statements;
            run.commitAt = pCounts->commitAt;
        }
    }
    ::munmap(pShared, sizeof(Counts));
    return run;
}

std::vector<long> KillPoints(long nTotal, int nDraws, unsigned seed) {
    if (const char* pszDraws = std::getenv("PELMAR_RESTORE_KILL_DRAWS"))
        nDraws = std::atoi(pszDraws);
    std::mt19937 random(seed);
    std::uniform_int_distribution<long> pick(1, nTotal);
    std::vector<long> points;
    // With nDraws 10 and nTotal 100, six points are random in 1..100 and the rest are 94, 96, 98
    // and 100. nTotal must exceed 6 here, since a limit of 0 means never.
    for (int i = 0; i < nDraws; ++i)
        points.push_back(i < nDraws - 4 ? pick(random) : nTotal - (nDraws - 1 - i) * 2);
    return points;
}

std::unique_ptr<CxMySQL> LoginAfterWorker(TestConnection& db) {
    // IS_USED_LOCK is NULL once no session holds the lock. The wait gives up after 200 rounds of
    // 50 ms, about 10 seconds.
    for (int i = 0; i < 200; ++i) {
        if (!db.Query("SELECT IS_USED_LOCK('dblock')").at(0).at(0).has_value())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    auto login = db.Connect();
    EXPECT_TRUE(RemoveTemporaryTables(login.get(), 1, 1));
    return login;
}

std::map<std::string, std::string> DatabaseState(TestDatabase& db) {
    const std::string name = db.Name();
    std::map<std::string, std::string> state;
    for (const auto& row : db.Query("SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA='" +
                                    name + "' AND TABLE_NAME <> 'watchdog'"))
        state[*row[0]] = db.Query("CHECKSUM TABLE `" + name + "`.`" + *row[0] + "`").at(0).at(1).value_or("");
    state["scratch"] = db.Query("SELECT COUNT(*) FROM information_schema.SCHEMATA WHERE SCHEMA_NAME LIKE '" +
                                name + "\\_\\_%'")
                           .at(0)
                           .at(0)
                           .value_or("");
    return state;
}

} // namespace testsupport
