#include "platform/win/msg/SessionEnd.h"

#include <QApplication>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QWidget>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <vector>

#include "platform/base/sys/ThreadId.h"
#include "platform/win/msg/EventLoop.h"
#include "platform/win/msg/Messages.h"
#include "platform/win/msg/ThreadQueue.h"
#include "platform/win/window/Window.h"

namespace platform {

namespace {

int g_pipe[2] = {-1, -1};
void (*g_exit)() = nullptr;

// Only what is safe in a signal handler: a byte down the pipe that the Qt loop watches.
extern "C" void OnTerminateSignal(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(g_pipe[1], &byte, 1);
    errno = saved;
}

void ExitProcess() {
    std::fflush(nullptr);
    _exit(0);
}

BOOL CALLBACK Collect(HWND hwnd, LPARAM lParam) {
    reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(hwnd);
    return TRUE;
}

// On the user-interface thread, inside whichever loop takes its messages.
void EndSession() {
    std::vector<HWND> windows;
    EnumThreadWindows(GetCurrentThreadId(), &Collect, reinterpret_cast<LPARAM>(&windows));
    for (HWND hwnd : windows) {
        if (IsWindow(hwnd)) {
            SendMessage(hwnd, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
        }
    }
    (g_exit != nullptr ? g_exit : &ExitProcess)();
    PostQuitMessage(0);
}

// A dialog of Qt's own (page set-up, a web page's prompt) runs Qt's loop, which takes no messages:
// it is closed as cancelled, so that the loop under it gets to the session's end.
void CloseQtModalDialogs() {
    QWidget* last = nullptr;
    while (QWidget* w = QApplication::activeModalWidget()) {
        if (w == last) {
            break;
        }
        last = w;
        w->close();
    }
}

void WatchThePipe() {
    auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        char bytes[16];
        while (read(g_pipe[0], bytes, sizeof bytes) > 0) {
        }
        CloseQtModalDialogs();
        if (auto q = wnd::UiQueue()) {
            wnd::AddTask(*q, &EndSession);
        }
    });
}

} // namespace

void EndSessionOnTerminateSignal() {
    if (g_pipe[0] < 0) {
        if (!EnsureGuiApplication() || pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
            return;
        }
        WatchThePipe();
    }
    struct sigaction sa {};
    sa.sa_handler = &OnTerminateSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART | SA_RESETHAND; // a second SIGTERM ends the process at once
    sigaction(SIGTERM, &sa, nullptr);
}

void SetSessionEndExit(void (*exitProcess)()) {
    g_exit = exitProcess;
}

} // namespace platform
