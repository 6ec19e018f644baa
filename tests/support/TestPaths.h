#pragma once

#include <string>

// Where a test program finds its data. The paths are compiled into one file of the test support
// only, so the compiler cache can reuse every other object of a test program across checkouts.
namespace testsupport {

// The tests/ folder of the source tree (test data lies beside the tests' sources).
const std::string& SourceDir();

// The folder of the running test program, where the build puts the shared libraries too.
const std::string& ProgramDir();

} // namespace testsupport
