#pragma once
// The internal error log: faults the user can neither cause nor mend are written as records to a
// dated file "Err.%Y%m%d.err" in "%AppData%\ErrorLogs" for the maker's support, and explained to
// the user once per fault number and run. The folder keeps the files of the last
// kInternalErrorLogDays days; older ones are deleted.

#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

constexpr int kInternalErrorLogDays = 60;

// Writes the record and returns the translated explanation. At the first report of a number in a
// run the folder is created and, with bShow, the explanation is shown and the folder opened.
CString _InternalError(DWORD dwErrorID, LPCWSTR pszDescription, int bShow);

namespace pelmar_detail {
// The error box needs the window system, which installs it here (tests count the calls); without
// one nothing is shown. Returns the previous box.
using InternalErrorBox = void (*)(LPCWSTR pszText);
InternalErrorBox SetInternalErrorBox(InternalErrorBox pfnBox);
// Tests: forgets the numbers reported in this run.
void ResetInternalErrorReports();
} // namespace pelmar_detail
