// The register's start-up, whole process: from starting bin/tandor2 to its idle main window with
// the welcome view on a database already at the current version, and the exit. The program runs
// its smoke run (--smoke), logging in as "root" over the server's socket; the first, untimed run
// creates the database "app_tandor" on that server.
//
// It needs a server. Start the test server and point the benchmark at its socket:
//   D=$(mktemp -d) && bash scripts/testdb start $D
//   PELMAR_BENCH_MYSQL_SOCKET=$D/mysqld.sock build/default/bin/Tandor2StartupBench
//   bash scripts/testdb stop $D
// (PELMAR_TEST_MYSQL_SOCKET is read when the first is not set.)
#include "bench/BenchServer.h"
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

// One run of the program; its exit status.
int RunProgram(const std::string& program, const std::string& home, const char* socket) {
    std::vector<std::string> env = {"MYSQL_UNIX_PORT=" + std::string(socket),
                                    "XDG_DATA_HOME=" + home + "/data", "XDG_CONFIG_HOME=" + home + "/config",
                                    "QT_QPA_PLATFORM=offscreen", "HOME=" + home};
    if (const char* fonts = std::getenv("FONTCONFIG_FILE"))
        env.push_back("FONTCONFIG_FILE=" + std::string(fonts));
    std::vector<std::string> args = {program, "--user=root", "--smoke=" + home + "/startup.png"};
    std::vector<char*> argv, envp;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 0x1 /* O_WRONLY */, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_StartupToIdleMainWindow(benchmark::State& state) {
    const char* socket = BenchServerSocket();
    if (socket == nullptr) {
        state.SkipWithError("set PELMAR_BENCH_MYSQL_SOCKET to a server's socket");
        return;
    }
    const std::string program =
        (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "tandor2").string();
    char folder[] = "/tmp/tandor2-startup.XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string home = folder;
    if (RunProgram(program, home, socket) != 0) { // creates the database when it is missing
        state.SkipWithError("the program did not reach its main window");
        std::filesystem::remove_all(home);
        return;
    }
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const int status = RunProgram(program, home, socket);
        const auto end = std::chrono::steady_clock::now();
        if (status != 0) {
            state.SkipWithError("a run failed");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    std::filesystem::remove_all(home);
}
BENCHMARK(BM_StartupToIdleMainWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
