#pragma once
// A failed file operation as a line of the application's collected errors (shown to the user at
// idle), with the system's error code and text. The path goes into the HTML message as text.

#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

// Both read the thread's last error before anything else and return the line as collected (empty
// while the application shows its collection).
CString AddFileOpenError(LPCWSTR pszPath);
CString AddFileReadError(LPCWSTR pszPath);
