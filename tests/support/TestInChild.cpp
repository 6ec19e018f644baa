/*
 * Runs one test of this same program in a child process. Spawning builds the child's environment
 * and arguments and returns its process id; the caller must then wait for it, either without a
 * limit through WaitForChild or as RunChildTest does, which also collects the output and kills a
 * child that overruns its time.
 */
#include "tests/support/TestInChild.h"

#include "tests/support/TestFolders.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

extern char** environ;

namespace testsupport {

// Returns 0 when the child could not be started. A negative nOutput leaves it writing to this
// process's own output.
pid_t SpawnChildTest(const std::string& test, const std::vector<std::string>& extraEnv,
                     const std::vector<std::string>& dropped, int nOutput, bool bBrief) {
    std::vector<std::string> env;
    // Its temporary files go to this program's folder, which goes when this program ends.
    const bool bOwnTemp = !TestProgramFolder().empty();
    if (bOwnTemp)
        env.push_back("TMPDIR=" + TestProgramFolder());
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        // The parent's GTEST_ settings, such as a filter or sharding, must not steer the child. An
        // inherited TMPDIR goes only when it has been replaced above.
        bool bDropped = entry.rfind("GTEST_", 0) == 0 || (bOwnTemp && entry.rfind("TMPDIR=", 0) == 0);
        for (const std::string& prefix : dropped)
            bDropped = bDropped || entry.rfind(prefix, 0) == 0;
        if (!bDropped)
            env.push_back(entry);
    }
    // These are added, not merged: to override an inherited variable, the caller must also give
    // its prefix in dropped, as in "ASAN_OPTIONS=".
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string self = "/proc/self/exe";
    std::string filter = "--gtest_filter=" + test;
    std::string disabled = "--gtest_also_run_disabled_tests";
    std::string brief = "--gtest_brief=1";
    // Without bBrief the null in the fourth place ends the list early.
    char* argv[] = {self.data(), filter.data(), disabled.data(), bBrief ? brief.data() : nullptr, nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (nOutput >= 0) {
        posix_spawn_file_actions_adddup2(&actions, nOutput, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, nOutput, STDERR_FILENO);
    }
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : 0;
}

ChildEnd WaitForChild(pid_t pid) {
    ChildEnd end;
    ::waitpid(pid, &end.status, 0);
    // A child ended by another signal, such as SIGSEGV, is neither killed nor passed.
    end.killed = WIFSIGNALED(end.status) && WTERMSIG(end.status) == SIGKILL;
    end.passed = WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0;
    return end;
}

ChildTestResult RunChildTest(const std::string& test, const std::vector<std::string>& extraEnv, int nSeconds,
                             const std::vector<std::string>& dropped) {
    ChildTestResult result;
    // The output goes to an unlinked file: a pipe could fill up while the parent waits.
    char name[] = "/tmp/pelmar-child-XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd < 0) {
        result.output = "cannot make the output file";
        return result;
    }
    ::unlink(name);
    // A started child always gets a nonzero id, so 0 can only mean failure.
    result.pid = SpawnChildTest(test, extraEnv, dropped, fd);
    if (result.pid == 0) {
        ::close(fd);
        result.output = "cannot start the child";
        return result;
    }
    int status = 0;
    bool bEnded = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(nSeconds);
    // WNOHANG returns 0 while the child runs, so the loop polls every 20 ms until it ends or the
    // time is up. A steady clock keeps the limit unaffected by changes to the system time.
    while (!(bEnded = ::waitpid(result.pid, &status, WNOHANG) == result.pid) &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The second wait blocks until the killed child is gone, so it leaves no zombie and writes
    // nothing more.
    if (!bEnded) {
        ::kill(result.pid, SIGKILL);
        ::waitpid(result.pid, &status, 0);
    }
    // The child wrote through a duplicate of this descriptor and so moved the shared file
    // position; reading must start with a rewind.
    char buffer[4096];
    ssize_t n = 0;
    ::lseek(fd, 0, SEEK_SET);
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        result.output.append(buffer, static_cast<size_t>(n));
    ::close(fd);
    // bEnded keeps a child that finished by itself just after the limit from counting as passed.
    result.passed = bEnded && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!bEnded)
        result.output += "\n(killed after " + std::to_string(nSeconds) + " s)";
    else if (WIFSIGNALED(status))
        result.output += "\n(ended by signal " + std::to_string(WTERMSIG(status)) + ")";
    return result;
}

} // namespace testsupport
