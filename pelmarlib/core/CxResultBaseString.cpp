/*
 * Serves texts collected in memory through the interface of a query result. Filling comes first:
 * BeginFields clears names and rows, AddField appends names, BeginRow opens a row and AddValue
 * writes to the last one. Reading then moves m_nPosition with FetchRow, and the value readers go
 * through Value, which looks only at the row at that position. Until the first fetch the position
 * is -1 and values read as empty.
 */
#include "pelmarlib/core/CxResultBaseString.h"

#include "platform/base/crt/WideNumber.h"

void CxResultBaseString::BeginFields() {
    m_fields.RemoveAll();
    m_rows.RemoveAll();
}

void CxResultBaseString::AddField(LPCTSTR pszName) {
    m_fields.Add(CString(pszName ? pszName : u""));
}

void CxResultBaseString::BeginRow() {
    m_rows.Add(new CStringArray);
}

void CxResultBaseString::AddValue(LPCTSTR pszText) {
    if (m_rows.GetSize() == 0)
        BeginRow();
    m_rows.GetAt(m_rows.GetSize() - 1)->Add(CString(pszText ? pszText : u""));
}

int CxResultBaseString::FetchRow(LONG nRow) {
    const LONG nRows = RowsCount();
    if (nRow == -1) {
        // With two rows, successive calls reach positions 0, 1 and 2; the third returns 0 and
        // later calls stay there.
        if (m_nPosition < nRows)
            ++m_nPosition;
        return m_nPosition < nRows ? 1 : 0;
    }
    if (nRow < -1 || nRow >= nRows)
        return 0;
    m_nPosition = nRow;
    return 1;
}

LONG CxResultBaseString::FieldsCount() {
    return static_cast<LONG>(m_fields.GetSize());
}

LONG CxResultBaseString::RowsCount() {
    return static_cast<LONG>(m_rows.GetSize());
}

LPCTSTR CxResultBaseString::FieldName(LONG nIndex) {
    if (nIndex < 0 || nIndex >= FieldsCount())
        return nullptr;
    return m_fields.GetAt(nIndex).GetString();
}

LONG CxResultBaseString::FieldPos(LPCTSTR pszName, int) {
    if (!pszName)
        return -1;
    for (INT_PTR i = 0; i < m_fields.GetSize(); ++i)
        if (m_fields.GetAt(i) == pszName)
            return static_cast<LONG>(i);
    return -1;
}

int CxResultBaseString::isDataFetched() {
    return m_nPosition != -1 ? 1 : 0;
}

const CString* CxResultBaseString::Value(LONG nIndex) const {
    // A position before the first row and one past the end both stop here.
    if (m_nPosition < 0 || m_nPosition >= static_cast<LONG>(m_rows.GetSize()))
        return nullptr;
    const CStringArray* row = m_rows.GetAt(m_nPosition);
    if (nIndex < 0 || nIndex >= static_cast<LONG>(row->GetSize()))
        return nullptr;
    return &row->GetAt(nIndex);
}

LPCTSTR CxResultBaseString::FieldValue(LONG nIndex) {
    const CString* value = Value(nIndex);
    return value ? value->GetString() : u"";
}

LPCTSTR CxResultBaseString::RFieldValue(LONG nIndex) {
    return FieldValue(nIndex);
}

LONG CxResultBaseString::FieldValue_Long(LONG nIndex) {
    return wcstol(FieldValue(nIndex), nullptr, 10);
}

LPCSTR CxResultBaseString::FieldValue_String(LONG nIndex) {
    // The converted text is kept in a member because the returned pointer must outlive the call.
    m_narrow = CStringA(CString(FieldValue(nIndex)));
    return m_narrow.GetString();
}

LONG CxResultBaseString::AffectedRows() {
    return 0;
}

ULONG CxResultBaseString::FieldDataLen(LONG) {
    return static_cast<ULONG>(-1);
}

void* CxResultBaseString::VoidFieldValue(LONG) {
    return nullptr;
}

int CxResultBaseString::VoidFieldSize(LONG) {
    return -1;
}
