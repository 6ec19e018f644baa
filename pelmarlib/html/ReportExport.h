#pragma once
// Files of report pages handed to other programs. They carry client data, so they live in a private
// folder of the user (mode 0700, files 0600), are removed when the program ends and, when a crash
// left some behind, before the next run writes its first one. Each run writes into a folder of its
// own, "ReportExports\<run>\", and holds the lock file "ReportExports\<run>.lock" while it runs:
// another copy of the program running at the same time removes only the folders of runs whose lock
// nobody holds, never the files a live copy just exported.

#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

#include <functional>

// This run's folder, with its final backslash; made private when missing, its lock taken. Empty,
// and nothing made, when the user's folder (%AppData%) is not known.
CString GetReportExportFolder();
// Writes the text as UTF-8 into "<prefix>(<unique>).<extension>" there. The path, or empty after
// collecting the message that the file could not be made.
CString WriteReportExportFile(LPCTSTR pszPrefix, LPCTSTR pszExtension, const CString& sText);
// The desktop's handler for the file's type (the spreadsheet program for SpreadsheetML and HTML
// reports), started with the path as one argument.
BOOL OpenReportExportFile(const CString& sPath, LPCTSTR pszProgram = u"excel");
// A report window's hand-off of its file to the desktop: once the window said the program got the
// file, it learns when the desktop gives up on opening it later (the text the user is told), so it
// stops saying so. Forgotten when the window shows something else or goes.
class CReportHandOff {
public:
    CReportHandOff() = default;
    CReportHandOff(const CReportHandOff&) = delete;
    CReportHandOff& operator=(const CReportHandOff&) = delete;
    ~CReportHandOff() { Forget(); }
    void Watch(const CString& sPath, std::function<void(const CString& sFailure)> onFailure);
    void Forget();

private:
    CString m_sNative;
};
// Removes what runs that ended left behind: the folders and lock files of runs whose lock is free,
// and loose files of the exports folder. This run's files and a live run's stay. The first export
// of a run does it.
void RemoveReportExportLeftovers();

namespace pelmar_detail {
// Tests: this run lets its folder go without removing it, as a run that crashed does; the next
// export starts a new run.
void EndReportExportRun();
} // namespace pelmar_detail
