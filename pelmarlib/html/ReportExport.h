#pragma once
// Files of report pages handed to other programs. They carry client data, so they live in a private
// folder of the user (mode 0700, files 0600), are removed when the program ends and, when a crash
// left some behind, before the next run writes its first one.

#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

// The folder, with its final backslash; made private when missing. Empty, and nothing made, when
// the user's folder (%AppData%) is not known.
CString GetReportExportFolder();
// Writes the text as UTF-8 into "<prefix>(<unique>).<extension>" there. The path, or empty after
// collecting the message that the file could not be made.
CString WriteReportExportFile(LPCTSTR pszPrefix, LPCTSTR pszExtension, const CString& sText);
// The desktop's handler for the file's type (the spreadsheet program for SpreadsheetML and HTML
// reports), started with the path as one argument.
BOOL OpenReportExportFile(const CString& sPath, LPCTSTR pszProgram = u"excel");
// Removes every file in the folder (the first export of a run does it).
void RemoveReportExportLeftovers();
