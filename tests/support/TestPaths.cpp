/*
 * Gives a test its two folders, each worked out on the first call and then kept: a compiled-in
 * path, and the running executable's folder or "." when the link cannot be read.
 */
#include "tests/support/TestPaths.h"

#include <filesystem>
#include <system_error>

namespace testsupport {

const std::string& SourceDir() {
    static const std::string dir = PELMAR_TEST_SOURCE_DIR;
    return dir;
}

const std::string& ProgramDir() {
    static const std::string dir = [] {
        std::error_code ec;
        const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        return ec ? std::string(".") : exe.parent_path().string();
    }();
    return dir;
}

} // namespace testsupport
