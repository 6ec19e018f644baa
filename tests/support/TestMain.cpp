#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/base/profile/ProfileStore.h"
#include "platform/web/WebEngine.h"

namespace {

// Every test program keeps the profile store in a folder of its own, emptied before each test, so
// no test reads or changes the user's settings or another test's.
class ProfileStoreReset : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { platform::ResetProfileStore(); }
};

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The project's pinned fonts and the folder for pictures, unless the caller chose others.
    ::setenv("FONTCONFIG_FILE", PELMAR_TEST_FONTS_CONF, 0);
    ::setenv("PELMAR_TEST_OUTPUT", PELMAR_TEST_OUTPUT_DIR, 0);
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/pelmar-profile-XXXXXX";
    const bool own = ::mkdtemp(folder.data()) != nullptr;
    if (own) {
        platform::UseProfileStoreFolder(folder);
        ::testing::UnitTest::GetInstance()->listeners().Append(new ProfileStoreReset);
    }
    const int result = RUN_ALL_TESTS();
    // Before the process ends, so that a test that passed cannot fail in the engine's shutdown.
    platform::web::EndEngines();
    if (own) {
        platform::UseProfileStoreFolder("");
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    return result;
}
