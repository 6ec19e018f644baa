#pragma once
// The template converter: reads a SpreadsheetML workbook template, lets the caller write values into
// its named cells, and produces either an HTML page of its first worksheet (for a report view) or
// the whole workbook as SpreadsheetML again (for the spreadsheet program). The produced text is the
// object's own string, which the caller edits further.

#include "pelmarlib/core/CAccStringT.h"
#include "pelmarlib/core/CxString.h"
#include "platform/afx/collections/CMap.h"
#include "tandor2/exchange/xWorkbook.h"

class CXML2HTML : public CxString {
public:
    using xCell = xWorkbook::xWorksheet::xTable::xRow::xCell;

    // The workbook with the reading's counters and the cell index.
    class xWorkbookEx : public xWorkbook {
    public:
        xWorkbookEx();

        // 0: a named cell is filed under its name as written; otherwise under its sorted name, and
        // the name's pattern is collected.
        int m_nNameMode = 0;
        int m_nRow = 0; // Rows opened so far, over all worksheets
        int m_nCol = 1; // the column the next Cell of the current row gets
        // Position keys "R<row>C<column>" and names to their cells (owned by the model).
        CMap<CString, LPCTSTR, xCell*, xCell*> m_mapCells;
        // The patterns of the sorted names ("{Key}\{Key}"), each once; the values are 0.
        CMap<CString, LPCTSTR, int, int> m_mapPatterns;
    };

    // Reads the template; a template the reader rejects keeps what was read before the error.
    CXML2HTML(LPCTSTR pszTemplate, int nNameMode);
    CXML2HTML(const CXML2HTML&) = delete;
    CXML2HTML& operator=(const CXML2HTML&) = delete;
    ~CXML2HTML() = default;

    // Replaces the content of the cell filed under the name (a name or a position key) by one
    // String Data holding the value; nothing when no cell has the name. "&", "<" and ">" of the
    // value become entities, so any text is valid in both outputs.
    void SetNamedCell(LPCTSTR pszName, LPCTSTR pszValue);
    // The object's string becomes the workbook as SpreadsheetML.
    CxString& GetXML();
    // The object's string becomes the HTML page of the first worksheet.
    CxString& GetHTML();

    const CMap<CString, LPCTSTR, int, int>& GetPatterns() const { return m_workbook.m_mapPatterns; }
    const xWorkbookEx& GetWorkbook() const { return m_workbook; }
    // The code of the error that stopped the reading (18912: an element the model does not know), 0
    // when the template was read whole.
    LONG GetReadError() const { return m_nReadError; }

private:
    void BuildStyles();
    void BuildFirstSheet(xWorkbook::xWorksheet& sheet);

    CAccStringT m_acc;
    xWorkbookEx m_workbook;
    LONG m_nReadError = 0;
};
