// The register's start-up, whole process: from starting bin/tandor2 to its idle main window with
// the welcome view on a database already at the current version, and the exit. The program runs
// its smoke run (--smoke), logging in as "root" over the server's socket, set up as scripts/run sets
// up a private deployment: a signing key of its own in the all-users folder and the sample
// configuration signed with it. The first, untimed run creates the database "app_tandor" on that
// server and installs the configuration, so every timed start verifies a signed configuration.
//
// It needs a server. Start the test server and point the benchmark at its socket:
//   D=$(mktemp -d) && bash scripts/testdb start $D
//   PELMAR_BENCH_MYSQL_SOCKET=$D/mysqld.sock build/default/bin/Tandor2StartupBench
//   bash scripts/testdb stop $D
// (PELMAR_TEST_MYSQL_SOCKET is read when the first is not set.)
#include "bench/BenchServer.h"
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace {

// A program run to its end with the arguments and the environment, its error output into the file;
// its exit status.
int Spawn(std::vector<std::string> args, std::vector<std::string> env,
          const std::string& errors = "/dev/null") {
    std::vector<char*> argv, envp;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The deployment of the home: the all-users folder pinned inside it, a key there (mode 0600), made
// when it is missing, and the sample configuration signed with it; the package's path, or "" when
// signing failed.
std::string SetUpDeployment(const std::filesystem::path& bin, const std::string& home) {
    namespace fs = std::filesystem;
    const fs::path common = fs::path(home) / "data" / "tandor2-common";
    fs::create_directories(fs::path(home) / "config" / "tandor2");
    std::ofstream(fs::path(home) / "config" / "tandor2" / "common-appdata") << common.string() << '\n';
    const fs::path keys = common / "Pelmar" / "tn2zembra";
    fs::create_directories(keys);
    std::string key;
    std::getline(std::ifstream(keys / "sign.key"), key);
    if (key.empty()) {
        static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
        std::random_device random;
        std::uniform_int_distribution<int> pick(0, sizeof kLetters - 2);
        for (int i = 0; i < 37; ++i)
            key += kLetters[pick(random)];
        std::ofstream(keys / "sign.key") << key << '\n';
        fs::permissions(keys / "sign.key", fs::perms::owner_read | fs::perms::owner_write);
    }
    const std::string package = home + "/sample.xcfg";
    const int status = Spawn({(bin / "signconfig").string(), PELMAR_SAMPLE_CONFIG, package},
                             {"TANDOR2_SIGN_KEY=" + key, "HOME=" + home});
    return status == 0 ? package : std::string();
}

// One run of the program; its exit status.
int RunProgram(const std::string& program, const std::string& home, const std::string& package,
               const char* socket) {
    std::vector<std::string> env = {"MYSQL_UNIX_PORT=" + std::string(socket),
                                    "TANDOR2_CONFIG_PACKAGE=" + package,
                                    "XDG_DATA_HOME=" + home + "/data",
                                    "XDG_CONFIG_HOME=" + home + "/config",
                                    "QT_QPA_PLATFORM=offscreen",
                                    "HOME=" + home};
    if (const char* fonts = std::getenv("FONTCONFIG_FILE"))
        env.push_back("FONTCONFIG_FILE=" + std::string(fonts));
    return Spawn({program, "--user=root", "--smoke=" + home + "/startup.png"}, env, home + "/errors.log");
}

// The first complaint the program wrote to its error output in the last run ("" for none): a
// start that could not install or verify its configuration says so there; the smoke run's own
// lines are not complaints.
std::string FirstError(const std::string& home) {
    std::ifstream in(home + "/errors.log");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("tandor2: ", 0) == 0 && line.rfind("tandor2: smoke run: ", 0) != 0)
            return line;
    return std::string();
}

void BM_StartupToIdleMainWindow(benchmark::State& state) {
    const char* socket = BenchServerSocket();
    if (socket == nullptr) {
        state.SkipWithError("set PELMAR_BENCH_MYSQL_SOCKET to a server's socket");
        return;
    }
    const std::filesystem::path bin = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    const std::string program = (bin / "tandor2").string();
    // The deployment stays beside the server's socket: the configuration stored by the first run
    // verifies only with the key it was signed with.
    const std::string home = (std::filesystem::path(socket).parent_path() / "tandor2-startup").string();
    const std::string package = SetUpDeployment(bin, home);
    if (package.empty()) {
        state.SkipWithError("the sample configuration could not be signed");
        return;
    }
    // Creates the database when it is missing and installs the configuration.
    if (RunProgram(program, home, package, socket) != 0 || !FirstError(home).empty()) {
        std::fprintf(stderr, "%s\n", FirstError(home).c_str());
        state.SkipWithError("the program did not reach its main window");
        return;
    }
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const int status = RunProgram(program, home, package, socket);
        const auto end = std::chrono::steady_clock::now();
        if (status != 0) {
            state.SkipWithError("a run failed");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}
BENCHMARK(BM_StartupToIdleMainWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
