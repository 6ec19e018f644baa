#pragma once
// The debugging console: timestamped lines on the process's standard output, in the console's
// Cyrillic code page (866). A pause of more than a second is marked by a separator line, and lines
// less than 5 ms apart are marked "  ---".

#include "pelmarlib/core/NumberFormat.h"

#include <cstdio>

namespace console_detail {
void WriteLine(const CString& sText);
// Where the lines go: standard output by default; tests take them.
void SetSink(std::FILE* pFile);
// Forgets the time of the last line (as at start).
void Reset();
} // namespace console_detail

template <typename... Args> void ConsoleMessage(LPCTSTR pszFormat, const Args&... args) {
    console_detail::WriteLine(Format(pszFormat, args...));
}
inline void ConsoleMessage(int nValue) {
    console_detail::WriteLine(Format(u"%d", nValue));
}
