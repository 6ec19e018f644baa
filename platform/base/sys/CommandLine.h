#pragma once
// The program's command-line arguments after its name, as Windows' C run-time hands them to the
// framework (__argc, __wargv). The program sets the ones it leaves to the framework.

#include <string>
#include <vector>

namespace platform {

void SetCommandLineArguments(std::vector<std::u16string> arguments);
std::vector<std::u16string> GetCommandLineArguments();

} // namespace platform
