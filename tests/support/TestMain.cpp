#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/stat.h>

#include "platform/base/profile/ProfileStore.h"
#include "platform/web/WebEngine.h"
#include "tests/support/TestFolders.h"

namespace {

// Every test program keeps the profile store and the shell folders in a folder of its own, emptied
// before each test, so no test reads or changes the user's settings and files or another test's.
class TestFoldersReset : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        platform::ResetProfileStore();
        testsupport::UseTestShellFolders();
    }
};

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The project's pinned fonts and the folder for pictures, unless the caller chose others.
    ::setenv("FONTCONFIG_FILE", PELMAR_TEST_FONTS_CONF, 0);
    ::setenv("PELMAR_TEST_OUTPUT", PELMAR_TEST_OUTPUT_DIR, 0);
    // Caches (fontconfig's of the pinned fonts) stay in the build tree, shared by the test programs.
    ::setenv("XDG_CACHE_HOME", PELMAR_TEST_CACHE_DIR, 1);
    // A test program that a test started (a death test's child too) makes its folder inside the
    // folder of the one that started it, which goes when that one ends, even after a kill.
    const char* base = std::getenv("PELMAR_TEST_PROGRAM_FOLDER");
    if (base == nullptr || *base == 0)
        base = std::getenv("TMPDIR");
    std::string folder = std::string(base && *base ? base : "/tmp") + "/pelmar-tests-XXXXXX";
    const bool own = ::mkdtemp(folder.data()) != nullptr;
    if (own) {
        ::setenv("PELMAR_TEST_PROGRAM_FOLDER", folder.c_str(), 1);
        // Qt makes /tmp/runtime-<user> without one.
        const std::string runtime = folder + "/runtime";
        if (std::getenv("XDG_RUNTIME_DIR") == nullptr && ::mkdir(runtime.c_str(), 0700) == 0)
            ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        platform::UseProfileStoreFolder(folder + "/profile");
        testsupport::SetTestProgramFolder(folder);
        testsupport::UseTestShellFolders();
        ::testing::UnitTest::GetInstance()->listeners().Append(new TestFoldersReset);
    }
    const int result = RUN_ALL_TESTS();
    // Before the process ends, so that a test that passed cannot fail in the engine's shutdown.
    platform::web::EndEngines();
    if (own) {
        testsupport::SetTestProgramFolder("");
        testsupport::UseTestShellFolders();
        platform::UseProfileStoreFolder("");
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    return result;
}
