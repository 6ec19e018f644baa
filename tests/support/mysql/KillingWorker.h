#pragma once
// What the kill tests share: a task run in a worker process on a KillingMySQL connection, the
// statements to kill it at, the next login after it, and what the database holds afterwards.

#include "tests/support/mysql/TestConnection.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

// How a worker's run ended.
struct WorkerRun {
    bool killed = false;  // by SIGKILL, at its limit
    long statements = -1; // what it sent, when it ran to its end; -1 when it did not
    long commitAt = 0;    // the number of its last "COMMIT", when it ran to its end
};

// Runs the task in a forked worker whose application connection is a KillingMySQL to the fixture's
// database that dies at its nLimit-th statement (0: never); the task answers 1 when done. A worker
// neither killed nor done fails the test.
WorkerRun RunKillingWorker(const TestConnection& db, long nLimit, const std::function<int()>& task);

// The statements to kill a worker at in a run of nTotal: PELMAR_RESTORE_KILL_DRAWS of them (nDraws
// when it is not set), drawn from the seed; the last four aim at the run's end, where it commits
// and cleans up.
std::vector<long> KillPoints(long nTotal, int nDraws, unsigned seed);

// The next login after a killed worker: once the worker's session is gone from the server (it
// holds the database lock until then), a new connection runs the login's clean-up, whose failure
// fails the test. The connection, for a test that runs the clean-up again.
std::unique_ptr<CxMySQL> LoginAfterWorker(TestConnection& db);

// What a killed worker may have left: every table's checksum by name (but the change counters',
// "watchdog"), and under "scratch" how many scratch databases ("<name>__...") are left.
std::map<std::string, std::string> DatabaseState(TestDatabase& db);

} // namespace testsupport
