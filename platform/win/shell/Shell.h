#pragma once
// The shell's verbs over the desktop's handlers: "open" of a link goes to the desktop's handler of its
// scheme, "open" and "explore" of a file or folder to the handler of its type (the file manager for a
// folder). A program is started with an argument vector made from the parameters by the Windows
// command-line rules; nothing goes through a command interpreter. Program names of Windows stand
// for the desktop's handler of the file they are given ("explorer.exe" with "/e,"<path>",/select"
// shows the file's folder; "excel" opens its file). Other verbs fail with SE_ERR_NOASSOC. Results
// follow Win32: above 32 when the handler accepted the request, an error number (32 or less) when
// not.

#include <functional>
#include <vector>

#include "platform/base/string/CString.h"
#include "platform/win/Handles.h"

constexpr int SE_ERR_FNF = 2;
constexpr int SE_ERR_ACCESSDENIED = 5;
constexpr int SE_ERR_NOASSOC = 31;

HINSTANCE ShellExecute(HWND hwnd, LPCTSTR lpOperation, LPCTSTR lpFile, LPCTSTR lpParameters,
                       LPCTSTR lpDirectory, int nShowCmd);
#define ShellExecuteW ShellExecute

namespace platform {

// Tests answer the shell's requests themselves (true: accepted); null restores the desktop. In test
// mode without a handler every request is refused, so no test starts a program.
using ShellHandler = std::function<bool(const CString& verb, const CString& file, const CString& parameters)>;
ShellHandler SetShellHandler(ShellHandler handler);

// Told when the desktop gave up on a file or folder it had accepted to open (its opener ended with
// an error: no handler for the type, no file manager), with the native path. It is called on the
// user-interface thread from the event loop, so it must not run a modal loop itself. Null: nobody.
using ShellFailureHandler = std::function<void(const CString& nativePath)>;
ShellFailureHandler SetShellFailureHandler(ShellFailureHandler handler);

// The Windows command-line rules: blanks separate arguments, double quotes group, backslashes
// escape a quote only before one ("\"" a quote, "\\\"" a backslash and a quote).
std::vector<CString> SplitCommandLine(LPCTSTR pszParameters);

} // namespace platform
