#pragma once
// What "Install" does, apart from the dialog: the paths from the user's values, the filled option
// file, the generated set-up script and its run. The steps themselves (initialising the data
// folder, registering and starting the server, stopping it) are in the shell tool "dbserver"
// shipped beside the program, which other tools call as well.

#include <string>

#include "platform/base/string/CString.h"

namespace dbinstall {

// Companion files, opened by bare name in the working folder.
inline constexpr const char16_t* kTemplateFile = u"my.tpl";
inline constexpr const char16_t* kLicenseFile = u"license.txt";
inline constexpr const char16_t* kScriptFile = u"initsql.sh";
// Beside the program.
inline constexpr const char16_t* kServerTool = u"dbserver";
// The option file's and the run's log names inside the server path.
inline constexpr const char16_t* kOptionFileName = u"my.cnf";
inline constexpr const char16_t* kSetupLogName = u"setup.log";

// The memory allotment in megabytes of the three radio buttons: 16, 64, else 128.
CStringA MemorySize(bool minimum, bool optimal);

// The user's values turned into the server's folders (Windows form): the server folder, "/MySQL5/"
// and the port; the data folder, "/" and the port; every "/" a "\". The option file lies in the
// server path.
struct InstallPaths {
    CString serverPath;
    CString dataPath;
    CString optionFile;
    CString setupLog;
};
InstallPaths MakeInstallPaths(const CString& serverFolder, const CString& dataFolder, const CString& port);

// An empty text when the values can be installed, else the message to show: the folders must be
// given and hold no control characters (a line break would add options to the option file), the
// port must be a number from 1 to 65535.
CString CheckInstallValues(const CString& serverFolder, const CString& dataFolder, const CString& port);

// An empty text when both folders map to native paths (other drives than Z: do not), else the
// message to show.
CString CheckInstallPaths(const InstallPaths& paths);

// The template with every placeholder replaced (the paths in their native form) and then every "\"
// turned into "/".
std::string FillTemplate(std::string text, const CStringA& memsize, const InstallPaths& paths,
                         const CString& port);

// The generated script. It takes the server tool and the option file as its arguments, so no value
// the user typed is ever parsed by the shell.
std::string MakeSetupScript();

// The native form of a Windows-form path ("" when it cannot be mapped).
std::string NativePath(const CString& path);

// The server tool beside the running program.
CString DefaultServerTool();

// The shell that runs the generated script.
inline constexpr const char* kShell = "/bin/sh";

// Runs "shell script tool optionFile" (native shell path) in the working folder with its output appended to
// the log, and waits for it. started is false (and the result the system error code) when it could not be
// started; else the result is the script's exit code (128 + the signal when it was killed).
struct ScriptRun {
    bool started = false;
    int result = 0;
};
ScriptRun RunSetupScript(const std::string& shell, const CString& script, const CString& tool,
                         const CString& optionFile, const CString& log);

} // namespace dbinstall
