/*
 * Reads a spreadsheet template in Excel's XML format, puts values into its cells and gives it back
 * as XML or as an HTML page of the first worksheet. While the parser runs, the row, cell and name
 * tags enter each cell in a map of the workbook, by position and by name. Values are set through
 * that map afterwards, so the constructor's parse has to come first and the output last. Both
 * outputs are stored in the object itself, which is a string, and each replaces the one before.
 */
#include "tandor2/exchange/CXML2HTML.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/Escaping.h"
#include "pelmarlib/core/MessageBoxes.h"
#include "pelmarlib/core/NumberFormat.h"
#include "platform/base/crt/WideNumber.h"

#include <algorithm>
#include <vector>

namespace {

using xStyle = xWorkbook::xStyles::xStyle;
using xTable = xWorkbook::xWorksheet::xTable;

// Excel's column limit; a Column index beyond it would only inflate the width row.
constexpr int kMaxColumns = 16384;

// Gives null when the parse is run by some other processor. The tags then open in the normal way
// without registering anything.
CXML2HTML::xWorkbookEx* ReadingWorkbook(_XMLData* pData) {
    return dynamic_cast<CXML2HTML::xWorkbookEx*>(pData->m_pProcessor);
}

// Parts of a sorted name: the name split at every backslash, a trailing one giving no part.
std::vector<CxString> SortedParts(LPCTSTR pszName) {
    // The sorting makes names with the same parts equal whatever their order: "b\a" and "a\b" both
    // give a, b. Repeated parts are kept.
    std::vector<CxString> parts;
    LPCTSTR p = pszName;
    while (p != nullptr && *p != 0) {
        CxString part;
        part.SmartCopy(p, u"\\", &p, 0);
        // After the equal parts already there, before the first greater one.
        auto at = parts.begin();
        while (at != parts.end() && at->Compare(part) <= 0)
            ++at;
        parts.insert(at, part);
    }
    return parts;
}

// An empty value writes nothing, so an attribute missing from the template leaves no broken
// declaration behind. Otherwise the name "color" and the value "red" give "color:red;".
void AddProperty(CAccStringT& acc, LPCTSTR pszName, const CString& value) {
    if (value.IsEmpty())
        return;
    acc.Append(pszName);
    acc.AppendChar(u':');
    acc.Append(value);
    acc.AppendChar(u';');
}

LPCTSTR BorderProperty(const CString& position) {
    if (position == u"Top")
        return u"border-top";
    if (position == u"Bottom")
        return u"border-bottom";
    if (position == u"Left")
        return u"border-left";
    if (position == u"Right")
        return u"border-right";
    // Other positions have no CSS counterpart here; the null tells BuildStyles to skip the border.
    return nullptr;
}

} // namespace

// ---- registration while reading

bool HTMLExcelRowTag::OnOpenTag(LPCTSTR pszName, _XMLData* pData) {
    if (CXML2HTML::xWorkbookEx* pBook = ReadingWorkbook(pData)) {
        // Rows are counted in the order in which they open, and columns restart at 1, so the first
        // cell of the first row becomes "R1C1" provided the counter started at 0.
        ++pBook->m_nRow;
        pBook->m_nCol = 1;
    }
    return HTMLExcelTag::OnOpenTag(pszName, pData);
}

bool HTMLExcelCellTag::OnOpenTag(LPCTSTR pszName, _XMLData* pData) {
    CXML2HTML::xWorkbookEx* pBook = ReadingWorkbook(pData);
    auto* pCell = dynamic_cast<CXML2HTML::xCell*>(this);
    if (pBook != nullptr && pCell != nullptr) {
        pBook->m_mapCells.SetAt(Format(u"R%dC%d", pBook->m_nRow, pBook->m_nCol), pCell);
        // A merged cell takes up its neighbours' columns: one at column 3 with a MergeAcross of 2
        // covers 3 to 5, and the next cell is registered at column 6.
        pBook->m_nCol += MergeAcross() + 1;
    }
    return HTMLExcelTag::OnOpenTag(pszName, pData);
}

bool HTMLExcelNamedTag::OnOpenTag(LPCTSTR pszName, _XMLData* pData) {
    CXML2HTML::xWorkbookEx* pBook = ReadingWorkbook(pData);
    // The name tag stands inside its cell, so the parent is the cell to register. The same cell is
    // then found both by position and by name, and the map holds plain pointers into the workbook
    // tree.
    auto* pCell = dynamic_cast<CXML2HTML::xCell*>(pData->m_pParent);
    if (pBook != nullptr && pCell != nullptr) {
        if (pBook->m_nNameMode == 0) {
            pBook->m_mapCells.SetAt(CellName(), pCell);
        } else {
            CString key;
            CString pattern;
            bool bFirst = true;
            // Example: "city.5\age.2" is registered under the key "age.2\city.5", and its pattern
            // is "{age}\{city}", each part cut at its first dot. A lookup in this mode must use
            // the sorted form.
            for (const CxString& part : SortedParts(CellName())) {
                if (!bFirst) {
                    key += u"\\";
                    pattern += u"\\";
                }
                bFirst = false;
                key += part;
                CxString name;
                name.SmartCopy(part, u".", nullptr, 0);
                pattern += u"{" + name + u"}";
            }
            pBook->m_mapCells.SetAt(key, pCell);
            // The map serves as a set: the 0 carries no meaning, and names that differ only after
            // the dots share one pattern.
            pBook->m_mapPatterns.SetAt(pattern, 0);
        }
    }
    return HTMLExcelTag::OnOpenTag(pszName, pData);
}

// ---- the converter

CXML2HTML::xWorkbookEx::xWorkbookEx() {
    // The table size is a prime, which spreads the keys better, and it has to be set before the
    // first insertion, hence in the constructor.
    m_mapCells.InitHashTable(2749);
    m_mapPatterns.InitHashTable(2749);
}

CXML2HTML::CXML2HTML(LPCTSTR pszTemplate, int nNameMode) {
    m_workbook.m_nNameMode = nNameMode;
    CxString text(pszTemplate != nullptr ? pszTemplate : u"");
    // A saved workbook's declaration and processing instructions go.
    const int nStart = text.Find(u"<Workbook");
    // Without the tag, or with the tag at the very start, the text is parsed as it is.
    if (nStart > 0)
        text = text.Mid(nStart);
    // The reader decodes its own "#" codes, of which "#3" is "#": colours and number formats pass.
    text.Replace(u"ss:Data", u"ss_Data");
    // "#FF0000" goes in as "#3FF0000" and comes out of the reader as "#FF0000" again. Left as it
    // was, the reader would take the sign and the character after it for one of its codes.
    text.Replace(u"#", u"#3");

    XML2Parser parser(&m_workbook);
    if (!parser.ParseXML(text, nullptr, FALSE)) {
        // The code of the first reported error is kept, or -1 when the parser failed without
        // listing one. The constructor does not throw, so the object stays usable with whatever
        // was read up to that point.
        m_nReadError = parser.GetErrors().GetCount() > 0 ? parser.GetErrors().GetAt(0)->nCode : -1;
        const CString errors = parser.GetErrorString(TRUE);
        if (g_pThisAPP != nullptr && !errors.IsEmpty())
            g_pThisAPP->AddErrorMessage(SafeHTML(errors, SAFEHTML_KEEPSPACE));
        SafeMessageBox(u"Invalid XML", nullptr, MB_OK);
    }
}

void CXML2HTML::SetNamedCell(LPCTSTR pszName, LPCTSTR pszValue) {
    xCell* pCell = nullptr;
    // A name the template does not contain is ignored, so callers may offer more values than a
    // template uses. Positions such as "R2C3" work as names too.
    if (!m_workbook.m_mapCells.Lookup(pszName, pCell) || pCell == nullptr)
        return;
    const CString value(pszValue != nullptr ? pszValue : u"");
    auto* pData = new xCell::xData;
    // The value is escaped because the cell's text is later written into markup as it stands; an
    // unescaped "<" would open a tag.
    pData->SetText(value.IsEmpty() ? value : SafeHTML(value, SAFEHTML_KEEPSPACE));
    // The cell is typed as text whatever it held before, so a value made of digits is not treated
    // as a number by the spreadsheet program.
    pData->m_sType = u"String";
    pCell->ReplaceContent(pData);
}

CxString& CXML2HTML::GetXML() {
    CAccStringT acc;
    m_workbook.BuildXML(acc);
    CxString body(acc.GetString());
    // Undoes the renaming made in the constructor; the spreadsheet format knows the element only
    // as "ss:Data".
    body.Replace(u"ss_Data", u"ss:Data");
    // The declaration and the instruction that ties the file to Excel were cut off before parsing,
    // so they are written anew. The returned reference is this object, and the next GetXML or
    // GetHTML changes its text.
    CString::operator=(u"<?xml version=\"1.0\"?>\n<?mso-application progid=\"Excel.Sheet\"?>\n" + body);
    return *this;
}

CxString& CXML2HTML::GetHTML() {
    // The building steps append to this shared accumulator, so it has to be emptied or a second
    // call would repeat the first page.
    m_acc.Empty();
    m_acc.Append(u"<HTML><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\" />"
                 u"<style>");
    BuildStyles();
    m_acc.Append(u"</style></head><body>");
    if (m_workbook.m_arWorksheet.GetSize() > 0) {
        BuildFirstSheet(*m_workbook.m_arWorksheet[0]);
    } else if (g_pThisAPP != nullptr) {
        // A template the reader stopped early: the page stays empty.
        g_pThisAPP->AddErrorMessage(
            g_pThisAPP->TranslateString(u"В шаблоне нет листа", u"msgWorkbookWithoutWorksheet"));
    }
    m_acc.Append(u"</body></HTML>");
    CString::operator=(CString(m_acc.GetString(), m_acc.GetLength()));
    return *this;
}

// Turns each style into a class rule named by the style's ID, the same ID that BuildFirstSheet
// writes into the class attribute of the cells.
void CXML2HTML::BuildStyles() {
    for (INT_PTR i = 0; i < m_workbook.m_Styles.m_arStyle.GetSize(); ++i) {
        const xStyle& style = *m_workbook.m_Styles.m_arStyle[i];
        m_acc.AppendChar(u'.');
        m_acc.Append(style.m_sID);
        m_acc.AppendChar(u'{');
        AddProperty(m_acc, u"font-family", style.m_Font.m_sFontName);
        AddProperty(m_acc, u"font-size", style.m_Font.m_sSize + u"pt");
        AddProperty(m_acc, u"font-weight", style.m_Font.m_sBold.IsEmpty() ? CString() : CString(u"bold"));
        AddProperty(m_acc, u"color", style.m_Font.m_sColor);
        const auto& borders = style.m_Borders.m_arBorder;
        for (INT_PTR b = 0; b < borders.GetSize(); ++b) {
            // A border at the top with a weight of 2 becomes "border-top:2px solid black;". Line
            // style and colour of the template are not carried over.
            if (LPCTSTR pszProperty = BorderProperty(borders[b]->m_sPosition))
                AddProperty(m_acc, pszProperty, borders[b]->m_sWeight + u"px solid black");
        }
        AddProperty(m_acc, u"text-align", style.m_Alignment.m_sHorizontal);
        AddProperty(m_acc, u"vertical-align", style.m_Alignment.m_sVertical);
        AddProperty(m_acc, u"background-color", style.m_Interior.m_sColor);
        m_acc.Append(u"}\n");
    }
}

void CXML2HTML::BuildFirstSheet(xWorkbook::xWorksheet& sheet) {
    xTable& table = sheet.m_Table;
    std::vector<int> widths;
    int nPosition = 0;
    for (INT_PTR i = 0; i < table.m_arColumns.GetSize(); ++i) {
        const xTable::xColumn& column = *table.m_arColumns[i];
        // An index in the template counts from 1 and positions here from 0. A first column of
        // width 60 followed by one with index 4 and width 80 gives the widths 60, 0, 0, 80.
        if (!column.m_sIndex.IsEmpty())
            nPosition = _wtoi(column.m_sIndex.GetString()) - 1;
        // The lower bound catches an index that is 0 or not a number, which would give position
        // -1.
        if (!column.m_sWidth.IsEmpty() && nPosition >= 0 && nPosition < kMaxColumns) {
            if (static_cast<size_t>(nPosition) >= widths.size())
                widths.resize(static_cast<size_t>(nPosition) + 1, 0);
            widths[static_cast<size_t>(nPosition)] = _wtoi(column.m_sWidth.GetString());
        }
        // Counts on for columns without a width as well, so that the following ones keep their
        // place.
        ++nPosition;
    }

    m_acc.Append(u"<table cellpadding=1 cellspacing=0 border=0 style='border-collapse:collapse'><tr>");
    for (int nWidth : widths) {
        m_acc.Append(u"<td style='width:");
        // A 0 marks a column the template gave no width, and it gets 48 pixels. This first row
        // holds no data; its cells set the column widths for the whole table.
        m_acc.Append(LongToString(nWidth != 0 ? nWidth : 48));
        m_acc.Append(u"px'>&nbsp;</td>");
    }
    m_acc.Append(u"</tr>");
    // The last row each column is spanned down to by a cell of an earlier row.
    std::vector<INT_PTR> coveredTo;
    const auto covered = [&](int nCol, INT_PTR nRow) {
        // Columns count from 1 here, unlike the positions above, so slot 0 stays unused. A column
        // beyond the vector has not been spanned by any cell yet.
        return static_cast<size_t>(nCol) < coveredTo.size() && coveredTo[static_cast<size_t>(nCol)] >= nRow;
    };
    for (INT_PTR r = 0; r < table.m_arRows.GetSize(); ++r) {
        xTable::xRow& row = *table.m_arRows[r];
        m_acc.Append(u"<tr");
        if (!row.m_sHeight.IsEmpty()) {
            m_acc.Append(u" height=");
            m_acc.Append(row.m_sHeight);
        }
        m_acc.AppendChar(u'>');
        int nCol = 1;
        for (INT_PTR c = 0; c < row.m_arCell.GetSize(); ++c) {
            xCell& cell = *row.m_arCell[c];
            // Columns a cell's index skips stay empty, unless a cell above spans down over them:
            // without their cells the row's later cells would stand in the wrong columns.
            for (; nCol < std::min(cell.m_nIndex, kMaxColumns + 1); ++nCol)
                if (!covered(nCol, r))
                    m_acc.Append(u"<td></td>");
            if (cell.m_nMergeDown > 0) {
                const int nLast = std::min(nCol + std::max(cell.m_nMergeAcross, 0), kMaxColumns);
                // New slots start at -1, which lies below row 0 and so means not covered.
                if (static_cast<size_t>(nLast) >= coveredTo.size())
                    coveredTo.resize(static_cast<size_t>(nLast) + 1, -1);
                // A cell in row 0 with a MergeDown of 2 stores 2, so its columns count as covered
                // in rows 1 and 2 and are free again from row 3.
                for (int k = nCol; k <= nLast; ++k)
                    coveredTo[static_cast<size_t>(k)] = r + cell.m_nMergeDown;
            }
            // A negative MergeAcross counts as 0, so the column always moves on by at least one.
            // It must happen after the span was recorded, which starts from the cell's own column.
            nCol += std::max(cell.m_nMergeAcross, 0) + 1;
            m_acc.Append(u"<td");
            // The template gives the number of extra columns and HTML the total, so a MergeAcross
            // of 2 becomes COLSPAN=3. Rows work the same way, and a span of 1 is left out.
            if (cell.m_nMergeAcross + 1 > 1) {
                m_acc.Append(u" COLSPAN=");
                m_acc.Append(LongToString(cell.m_nMergeAcross + 1));
            }
            if (cell.m_nMergeDown + 1 > 1) {
                m_acc.Append(u" ROWSPAN=");
                m_acc.Append(LongToString(cell.m_nMergeDown + 1));
            }
            if (!cell.m_sStyleID.IsEmpty()) {
                m_acc.Append(u" class=");
                m_acc.Append(cell.m_sStyleID);
            }
            m_acc.AppendChar(u'>');
            cell.BuildHTML(m_acc);
            m_acc.Append(u"</td>");
        }
        m_acc.Append(u"</tr>");
    }
    m_acc.Append(u"</table>");
}
