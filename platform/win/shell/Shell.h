#pragma once
// ShellExecute over the desktop: "open" (or no verb) on a document, folder or URL goes to the
// desktop's handler for it, "explore" on a folder opens it in the file manager, and a program is
// started with an argument vector made from the parameters by the Windows command-line rules, never
// through a command interpreter. "explorer.exe" with "/e,"<path>",/select" shows the file's folder.
// Other verbs have no handler on the desktop and fail with SE_ERR_NOASSOC.
//
// Results follow Win32: a value above 32 is success, else one of the SE_ERR_ codes.

#include <functional>
#include <vector>

#include "platform/base/Types.h"
#include "platform/base/string/CString.h"
#include "platform/win/Handles.h"

constexpr int SE_ERR_FNF = 2;
constexpr int SE_ERR_PNF = 3;
constexpr int SE_ERR_ACCESSDENIED = 5;
constexpr int SE_ERR_OOM = 8;
constexpr int SE_ERR_NOASSOC = 31;

HINSTANCE ShellExecute(HWND hwnd, LPCTSTR lpOperation, LPCTSTR lpFile, LPCTSTR lpParameters,
                       LPCTSTR lpDirectory, INT nShowCmd);

namespace platform {

// What reached the shell, as the caller gave it.
struct ShellRequest {
    HWND hwnd = nullptr;
    CString verb;
    CString file;
    CString parameters;
    CString directory;
    INT nShowCmd = 0;
};

// Tests observe requests instead of starting programs: the handler's answer is ShellExecute's
// result. An empty handler puts the desktop back. In test mode without a handler nothing is started
// and the request fails with SE_ERR_ACCESSDENIED.
using ShellHandler = std::function<INT_PTR(const ShellRequest&)>;
void SetShellHandler(ShellHandler handler);

// The Windows command-line rules: blanks separate arguments, double quotes group, backslashes
// escape a quote only before one ("\"" a quote, "\\\"" a backslash and a quote).
std::vector<CString> SplitCommandLine(LPCTSTR pszParameters);

} // namespace platform
