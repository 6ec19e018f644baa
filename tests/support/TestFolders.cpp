/*
 * Remembers the test program's folder and points the shell folders into its "shell" subfolder, or
 * at the system's when none was set.
 */
#include "tests/support/TestFolders.h"

#include "platform/base/fs/ShellFolders.h"

#include <filesystem>

namespace testsupport {

namespace {
std::string g_folder;
}

void SetTestProgramFolder(const std::string& nativeFolder) {
    g_folder = nativeFolder;
}

const std::string& TestProgramFolder() {
    return g_folder;
}

void UseTestShellFolders() {
    if (g_folder.empty()) {
        platform::UseSystemShellFolders();
        return;
    }
    const std::string root = g_folder + "/shell";
    std::error_code ec;
    // Errors are ignored: before the first test there is nothing to remove.
    std::filesystem::remove_all(root, ec);
    platform::ShellFolderEnvironment e;
    e.home = root + "/home";
    e.machineBase = root + "/var/lib";
    platform::UseShellFolderEnvironment(e);
}

} // namespace testsupport
