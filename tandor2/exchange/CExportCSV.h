#pragma once
// The export of the register's main tables for analysis programs: one ".csv" (rows, ";"-separated)
// and one ".hdr" (column names) per table, the visits summed per statement, client and material
// group, and the legend of the material groups, all in a new private folder of the user's
// temporary folder.

#include "pelmarlib/forms/CWizardDlg.h"
#include "platform/base/Types.h"
#include "platform/base/file/CFile.h"
#include "platform/base/string/CString.h"

#include <string>

class CxResult;
class CxTable;

// A text file written as the Windows text mode writes it: every line feed becomes CR LF and the
// text goes out in the ANSI code page. Created 0600, since the files carry client data.
class CTextModeFile {
public:
    CTextModeFile() = default;
    ~CTextModeFile();
    CTextModeFile(const CTextModeFile&) = delete;
    CTextModeFile& operator=(const CTextModeFile&) = delete;

    // Creates (or empties) the file; FALSE when it cannot be made private or opened.
    BOOL Create(LPCTSTR pszPath);
    // FALSE once a write has failed; nothing is written after that.
    BOOL WriteString(LPCTSTR pszText, int nLength = -1);
    // Writes what is buffered and closes; FALSE when any write failed.
    BOOL Close();

private:
    BOOL Flush();

    CFile m_file;
    std::string m_buffer;
    BOOL m_bFailed = FALSE;
};

// Appends one field as the export writes it: NULL empty, CR LF pairs as one blank, double quotes
// doubled, and the whole enclosed in double quotes when it holds ";", a double quote, CR or LF.
void AppendCSVField(CString& line, LPCTSTR pszValue);

class CExportCSV : public CSimpleWizardDialog {
public:
    // Builds the texts and creates the output folder.
    CExportCSV();

    // 1 when every file was written, 0 at the first failure.
    int Process() override;
    int ExportStandartTable(CxTable* pTable);
    int ExportResult(LPCTSTR pszName, CxResult& result);
    // FALSE when a write failed.
    BOOL WriteRows(CTextModeFile& file, CxResult& result);
    int WriteTextFile(LPCTSTR pszName, LPCTSTR pszText);

    // The output folder, without a trailing backslash.
    const CString& GetFolder() const { return m_sFolder; }
    // Rows per page of the summed visits (tests lower it to reach the page boundary).
    void SetPageSize(LONG nRows) { m_nPageSize = nRows > 0 ? nRows : 1; }

private:
    int ExportVisits();
    CString MatTypeLegend() const;

    CString m_sFolder;
    LONG m_nPageSize = 100000;
    CString m_line; // reused for every row
};
