#pragma once
// The desktop ends the session: a log-out sends the program SIGTERM. As Windows does at a log-off,
// every top-level window of the user-interface thread gets WM_ENDSESSION (TRUE, ENDSESSION_LOGOFF),
// whatever modal loop runs (a message box, a dialog, a menu, a Qt dialog, which is closed first),
// and the process ends once they have returned from it. No WM_QUERYENDSESSION comes before it:
// nobody may be there to answer a question. A second SIGTERM ends the process at once.

namespace platform {

// Installs the SIGTERM handler (again after a SIGTERM took it), making Qt's application when there
// is none. User-interface thread.
void EndSessionOnTerminateSignal();
// Tests: what ends the process once the windows had WM_ENDSESSION (null: the default, which flushes
// the C streams and exits with 0). When it returns, WM_QUIT ends the thread's loops.
void SetSessionEndExit(void (*exitProcess)());

} // namespace platform
