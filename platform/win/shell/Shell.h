#pragma once
// The shell's verbs over the desktop's handlers: "open" of a link goes to the desktop's handler of its
// scheme, "open" and "explore" of a file or folder to the handler of its type (the file manager for a
// folder). Nothing goes through a command interpreter. Results follow Win32: above 32 when the
// handler accepted the request, an error number (32 or less) when not.

#include <functional>

#include "platform/base/string/CString.h"
#include "platform/win/Handles.h"

constexpr int SE_ERR_NOASSOC = 31;

HINSTANCE ShellExecute(HWND hwnd, LPCTSTR lpOperation, LPCTSTR lpFile, LPCTSTR lpParameters,
                       LPCTSTR lpDirectory, int nShowCmd);
#define ShellExecuteW ShellExecute

namespace platform {

// Tests answer the shell's requests themselves (true: accepted); null restores the desktop. In test
// mode without a handler every request is refused, so no test starts a program.
using ShellHandler = std::function<bool(const CString& verb, const CString& file, const CString& parameters)>;
ShellHandler SetShellHandler(ShellHandler handler);

} // namespace platform
