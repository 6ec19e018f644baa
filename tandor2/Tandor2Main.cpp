// The register's entry point: the one application object and the start-up through the base
// library, then the message loop.
//   tandor2                 the register; the login dialog asks for the connection
//   tandor2 --local-login   logs in once as the system user over the local server's socket
//                           (the private server of scripts/run, which trusts socket logins)
//   tandor2 --user=NAME     with --local-login or --smoke: the account to log in as
//   tandor2 FILE            the framework's shell command: the program has no document types
//                           when it reads its command line, so a file (or /p FILE) ends the start-up
//                           with "Startup error 20926"
//   tandor2 --smoke=FILE    a smoke run: offscreen, logs in as --local-login, creates the database
//                           when it is missing, waits for the idle main window, writes its picture
//                           to FILE and exits (0 when the main window came up)

#include "dbcore/connect/SQLConnect.h"
#include "dbcore/connect/SQLConnectXML.h"
#include "platform/base/sys/CommandLine.h"
#include "platform/web/WebEngine.h"
#include "platform/win/msg/EventLoop.h"
#include "platform/win/msg/SessionEnd.h"
#include "tandor2/app/SmokeRun.h"
#include "tandor2/app/Tandor2App.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

CTandor2App theApp;
std::string g_loginUser;

std::string SystemUserName() {
    const passwd* pw = getpwuid(geteuid());
    return pw != nullptr && pw->pw_name != nullptr ? pw->pw_name : "";
}

// Logs in as the system user. The dialog is asked again after the database has been created;
// beyond that a request means the login failed, and cancelling ends the program instead of looping.
void InstallLocalLogin() {
    SetLoginDialog([passes = 0](SQLConnectXML& config, UINT) mutable {
        if (passes++ >= 2)
            return 2;
        config.set_Server(u"localhost");
        config.set_User(
            CString::FromUtf8(g_loginUser.empty() ? SystemUserName().c_str() : g_loginUser.c_str()));
        config.set_Pass(u"");
        return 1;
    });
}

int SmokeRun(const std::string& picture) {
    InstallLocalLogin();
    const int status = RunSmoke(theApp, picture);
    platform::web::EndEngines();
    return status;
}

} // namespace

int main(int argc, char** argv) {
    std::string smokePicture;
    bool localLogin = false;
    std::vector<std::u16string> frameworkArguments;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--local-login")
            localLogin = true;
        else if (arg.rfind("--smoke=", 0) == 0 && arg.size() > 8)
            smokePicture = arg.substr(8);
        else if (arg.rfind("--user=", 0) == 0 && arg.size() > 7)
            g_loginUser = arg.substr(7);
        else if (arg.rfind("--", 0) != 0)
            frameworkArguments.push_back(CString::FromUtf8(arg.c_str()).GetString());
        else {
            std::fprintf(stderr,
                         "usage: tandor2 [--local-login] [--user=NAME] [--smoke=PICTURE.png] [FILE]\n");
            return 2;
        }
    }
    platform::SetCommandLineArguments(std::move(frameworkArguments));
    if (theApp.m_pszExeName == nullptr)
        theApp.m_pszExeName = u"tandor2";
    // The smoke run is offscreen by definition; otherwise a missing display would abort Qt.
    if (!smokePicture.empty())
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const char* qpa = std::getenv("QT_QPA_PLATFORM");
    const bool headless =
        qpa != nullptr && (std::strcmp(qpa, "offscreen") == 0 || std::strcmp(qpa, "minimal") == 0);
    if ((!headless && std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) ||
        !platform::EnsureGuiApplication()) {
        std::fprintf(stderr,
                     "tandor2: no display to show the window on (is DISPLAY or WAYLAND_DISPLAY set?); "
                     "for a run without one use QT_QPA_PLATFORM=offscreen with --smoke\n");
        return 1;
    }
    if (!smokePicture.empty())
        return SmokeRun(smokePicture);
    // A desktop's log-out (SIGTERM) ends the program as Windows' log-off does, boxes open or not.
    platform::EndSessionOnTerminateSignal();
    if (localLogin)
        InstallLocalLogin();
    if (!theApp.InitInstance()) {
        theApp.ExitInstance();
        return 0; // cancelled at login, or the start-up reported its error
    }
    const int status = theApp.Run();
    platform::web::EndEngines(); // in order, while Qt still runs
    return status;
}
