#pragma once
// The statement workbook: a SpreadsheetML file in which a service point enters one day's statement
// in a spreadsheet program (the header block after the marker "{HdrStart}", the material columns
// picked from drop-downs, one client code per row), with the directories' lists in hidden rows at
// the top. The loader (CXMLLoad.h) finds every field by its offset from the marker.

#include "platform/base/string/CString.h"

struct StatementWorkbookCounts {
    int nRows = 0; // dictionary rows: the length of the longest list
    int nPlaces = 0;
    int nMaterials = 0;
    int nWorkers = 0;
    int nProjects = 0;
};

// The workbook's text with R data rows; FALSE (the reason collected) when a directory cannot be read.
BOOL BuildStatementWorkbook(CString& text, int nDataRows, StatementWorkbookCounts* pCounts = nullptr);

// Command 5195: writes the workbook with the option's number of data rows into a new private file
// of "%temp%\Tandor2", tells the user and shows the file. The path written, empty on failure (the
// reason told).
CString CreateXMLTrafaret();
