#pragma once
// Win32-style identifiers of the calling thread and process.

#include "platform/base/Types.h"

// Unique per thread and never reused within the process (a counter taken at first use), never 0.
DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();
