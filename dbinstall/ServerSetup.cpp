/*
 * Turns the typed folders and port into the server's paths, checks them, fills the option file's
 * text and runs the set-up script as a child process. Paths stay in Windows form until NativePath
 * maps them, which happens when the template is filled and when the child's arguments are built.
 * An empty native path means "cannot be mapped", so CheckInstallPaths has to pass before
 * FillTemplate, or the option file would name an empty folder. The functions share no state; the
 * caller writes the texts to disk before RunSetupScript uses them.
 */
#include "dbinstall/ServerSetup.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <string_view>

#include "platform/base/fs/FileApi.h"
#include "platform/base/fs/PathMap.h"

// POSIX leaves this declaration to the program; the child is given the same environment through
// it.
extern char** environ;

namespace dbinstall {

namespace {

// The search resumes behind the inserted text, so a value that contains its own placeholder cannot
// loop forever. The searched text must not be empty, as it would match everywhere.
void ReplaceAll(std::string& text, std::string_view what, std::string_view with) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
}

bool HasControlCharacters(const CString& text) {
    for (int i = 0; i < text.GetLength(); ++i) {
        if (text[i] < 0x20 || text[i] == 0x7F) {
            return true;
        }
    }
    return false;
}

std::string Utf8(const CString& text) {
    return platform::ToNativeText(
        std::u16string_view(text.GetString(), static_cast<size_t>(text.GetLength())));
}

} // namespace

CStringA MemorySize(bool minimum, bool optimal) {
    // The minimum wins if both flags are set.
    return minimum ? CStringA("16") : optimal ? CStringA("64") : CStringA("128");
}

InstallPaths MakeInstallPaths(const CString& serverFolder, const CString& dataFolder, const CString& port) {
    InstallPaths paths;
    // "C:\Apps", "D:\Data" and "3306" give "C:\Apps\MySQL5\3306" and "D:\Data\3306". With the port
    // in both paths, servers on different ports keep separate files.
    paths.serverPath = serverFolder + u"/MySQL5/" + port;
    paths.dataPath = dataFolder + u"/" + port;
    paths.serverPath.Replace(u'/', u'\\');
    paths.dataPath.Replace(u'/', u'\\');
    paths.optionFile = paths.serverPath + u"\\" + kOptionFileName;
    paths.setupLog = paths.serverPath + u"\\" + kSetupLogName;
    return paths;
}

CString CheckInstallValues(const CString& serverFolder, const CString& dataFolder, const CString& port) {
    // Trims a copy for the test only; the caller's text keeps its spaces.
    if (CString(dataFolder).Trim().IsEmpty()) {
        return u"Enter the path to the database.";
    }
    if (CString(serverFolder).Trim().IsEmpty()) {
        return u"Enter the path to the server files.";
    }
    if (HasControlCharacters(dataFolder) || HasControlCharacters(serverFolder)) {
        return u"A path may not contain line breaks or other control characters.";
    }
    // At most five digits keep the value at 99999 or below, so the sum cannot overflow; "70000"
    // passes the loop and is refused by the range test.
    bool digits = !port.IsEmpty() && port.GetLength() <= 5;
    long value = 0;
    for (int i = 0; digits && i < port.GetLength(); ++i) {
        digits = port[i] >= u'0' && port[i] <= u'9';
        value = value * 10 + (port[i] - u'0');
    }
    if (!digits || value < 1 || value > 65535) {
        return u"The TCP/IP-port must be a number from 1 to 65535.";
    }
    return CString();
}

std::string NativePath(const CString& path) {
    std::string native;
    return platform::ToNativePath(path.GetString(), native) ? native : std::string();
}

CString CheckInstallPaths(const InstallPaths& paths) {
    // The option file and the log lie in the server path, so they are not tested separately. If
    // both folders fail, the data folder is the one named.
    for (const CString* path : {&paths.dataPath, &paths.serverPath}) {
        if (NativePath(*path).empty()) {
            return u"This path cannot be used on this computer: " + *path;
        }
    }
    return CString();
}

std::string FillTemplate(std::string text, const CStringA& memsize, const InstallPaths& paths,
                         const CString& port) {
    ReplaceAll(text, "%MEMSIZE%", memsize.GetString());
    ReplaceAll(text, "%DATADIR%", NativePath(paths.dataPath));
    ReplaceAll(text, "%BASEDIR%", NativePath(paths.serverPath));
    ReplaceAll(text, "%PORT%", Utf8(port));
    // Has to come last to catch backslashes brought in by the values too. MySQL reads a backslash
    // in an option file as the start of an escape sequence.
    ReplaceAll(text, "\\", "/");
    return text;
}

// Because of "set -e" a failing step ends the script with its exit code, so init does not run
// after a failed stop. The quotes keep a path with spaces in one argument.
std::string MakeSetupScript() {
    return "#!/bin/sh\n"
           "# Written by dbinstall: sets the server on the option file up again and starts it.\n"
           "# Arguments: the server tool and the option file.\n"
           "set -e\n"
           "\"$1\" stop \"$2\"\n"
           "\"$1\" init \"$2\"\n"
           "\"$1\" start \"$2\"\n";
}

CString DefaultServerTool() {
    TCHAR path[MAX_PATH] = {};
    const DWORD n = GetModuleFileName(nullptr, path, MAX_PATH);
    CString program(path, static_cast<int>(n));
    const int slash = program.ReverseFind(u'\\');
    // Keeps the backslash: "C:\Tools\setup.exe" gives "C:\Tools\dbserver". If the module name
    // cannot be had, the bare tool name remains.
    return (slash >= 0 ? program.Left(slash + 1) : CString()) + kServerTool;
}

ScriptRun RunSetupScript(const std::string& shell, const CString& script, const CString& tool,
                         const CString& optionFile, const CString& log) {
    ScriptRun run;
    const std::string nativeScript = NativePath(script);
    const std::string nativeTool = NativePath(tool);
    const std::string nativeOptions = NativePath(optionFile);
    const std::string nativeLog = NativePath(log);
    const std::string folder = NativePath(CString(platform::GetCurrentFolder().c_str()));
    if (nativeScript.empty() || nativeTool.empty() || nativeOptions.empty() || nativeLog.empty() ||
        folder.empty()) {
        run.result = ENOENT;
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A command that tries to read input gets end of file instead of waiting for it.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, nativeLog.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    // File actions run in the order added: descriptor 1 must already be the log when 2 is made its
    // copy, so errors land there as well.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    const char* argv[] = {shell.c_str(), nativeScript.c_str(), nativeTool.c_str(), nativeOptions.c_str(),
                          nullptr};
    pid_t pid = 0;
    // posix_spawn returns the error number itself, so errno is not consulted.
    const int error =
        ::posix_spawn(&pid, shell.c_str(), &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        run.result = error;
        return run;
    }
    run.started = true;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        // A signal may interrupt the wait, which is then repeated. Another error gives -1 with
        // started still true, which the dialog reports as a failed run.
        if (errno != EINTR) {
            run.result = -1;
            return run;
        }
    }
    // An exit code of 3 stays 3; a script killed by signal 9 gives 137.
    run.result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

} // namespace dbinstall
