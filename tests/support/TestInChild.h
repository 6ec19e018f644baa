#pragma once
// A disabled test of the running test program, run in a child process: for a step that needs a
// process of its own (a worker that may be killed, a second program start after the first one's
// main window has gone). Parameters go through environment variables.

#include <sys/types.h>

#include <string>
#include <vector>

namespace testsupport {

// Starts the test (its full name) with the parent's environment less GTEST_ variables and those
// beginning with one of the prefixes dropped, plus the NAME=value entries given. Its output goes
// to the descriptor nOutput (-1: the parent's); bBrief: gtest prints failures only. 0 when it
// could not start.
pid_t SpawnChildTest(const std::string& test, const std::vector<std::string>& extraEnv,
                     const std::vector<std::string>& dropped = {}, int nOutput = -1, bool bBrief = false);

struct ChildTestResult {
    bool passed = false; // exited with 0 within the time given
    std::string output;  // what it wrote to stdout and stderr
    pid_t pid = 0;       // its process id (test databases are named after it)
};

// How a child that may be killed ended, once waited for.
struct ChildEnd {
    bool killed = false; // by SIGKILL
    bool passed = false; // exited with 0
    int status = 0;      // as waitpid gave it
};

ChildEnd WaitForChild(pid_t pid);

// Runs the test to its end; a child still running after nSeconds is killed. The environment is
// made as SpawnChildTest makes it.
ChildTestResult RunChildTest(const std::string& test, const std::vector<std::string>& extraEnv, int nSeconds,
                             const std::vector<std::string>& dropped = {});

} // namespace testsupport
