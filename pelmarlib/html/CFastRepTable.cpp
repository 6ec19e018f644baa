/*
 * Turns a query result into one HTML table. Columns are registered first; BuildHTML then resolves
 * every column's field name to a position once, while it writes the header, and reads the cells of
 * each fetched row by that position. Captions and cell values are escaped before they are
 * appended.
 */
#include "pelmarlib/html/CFastRepTable.h"

#include "pelmarlib/core/CAccStringT.h"
#include "pelmarlib/core/Escaping.h"

namespace {

LPCTSTR CellClass(int nType) {
    switch (nType) {
    case CFastRepTable::ctString:
        return u"str";
    case CFastRepTable::ctNumber:
        return u"num";
    case CFastRepTable::ctDate:
        return u"date";
    case CFastRepTable::ctYesNo:
        return u"yesno";
    default:
        return u"";
    }
}

} // namespace

CFastRepTable::CFastRepTable(LPCTSTR pszClassName)
    : m_sClassName(pszClassName != nullptr ? pszClassName : u"") {}

CFastRepTable& CFastRepTable::operator=(const CFastRepTable& other) {
    if (this != &other) {
        m_columns = other.m_columns;
        m_sClassName = other.m_sClassName;
    }
    return *this;
}

void CFastRepTable::RegisterColumn(LPCTSTR pszCaption, LPCTSTR pszFieldName, int nType) {
    DATA& column = m_columns.AddEmpty();
    column.sCaption = pszCaption != nullptr ? pszCaption : u"";
    column.sFieldName = pszFieldName != nullptr ? pszFieldName : u"";
    column.nType = nType;
    // -1 fails the range test in BuildHTML, so an unresolved column shows empty cells.
    column.nFieldPos = -1;
}

void CFastRepTable::BuildHTML(CxResult result, CAccStringT& out) {
    // Without rows or validity no field is looked up and no row fetched, yet the header row and
    // the closing tag are still written.
    const bool bUsable = result.RowsCount() != 0 && result.isValid();
    out.Append(u"<table class=");
    out.Append(m_sClassName.GetString());
    out.Append(u"><tr>");
    for (INT_PTR i = 0; i < m_columns.GetSize(); ++i) {
        DATA& column = m_columns[i];
        if (bUsable)
            column.nFieldPos = static_cast<int>(result.FieldPos(column.sFieldName, 0));
        out.Append(u"<th>");
        out.Append(SafeHTML(column.sCaption).GetString());
        out.Append(u"</th>");
    }
    out.Append(u"</tr>");
    const LONG nFields = result.FieldsCount();
    while (bUsable && result.FetchRow(-1)) {
        out.Append(u"<tr>");
        for (INT_PTR i = 0; i < m_columns.GetSize(); ++i) {
            const DATA& column = m_columns[i];
            CString value;
            // A position outside 0 to nFields - 1 leaves the value empty; the cell is still
            // written, so the row stays aligned with the header.
            if (result.isFetched() && column.nFieldPos >= 0 && column.nFieldPos < nFields)
                value = result.SFieldValue(static_cast<LONG>(column.nFieldPos));
            out.Append(u"<td class=");
            out.Append(CellClass(column.nType));
            out.Append(u">");
            out.Append(SafeHTML(value).GetString());
            out.Append(u"</td>");
        }
    }
    out.Append(u"</table>");
}
