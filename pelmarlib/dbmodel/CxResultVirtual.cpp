/*
 * Keeps the names and values of one row as its own texts. CopyFromResult sizes both lists before
 * it fills them, since the setters drop an index outside the current size. The accessors read
 * these lists alone; m_raw stays empty, so RowBytes gives false and values are read one by one.
 */
#include "pelmarlib/dbmodel/CxResultVirtual.h"

#include "pelmarlib/dbmodel/CxResult.h"
#include "platform/base/crt/WideNumber.h"

void CxResultVirtual::SetFieldsCount(LONG nCount) {
    // A source without a result set counts -1, which gives no columns here. Both lists get the
    // same size, so Valid, which looks at m_names alone, bounds m_values too.
    const size_t n = nCount > 0 ? static_cast<size_t>(nCount) : 0;
    m_names.assign(n, CString());
    m_values.assign(n, CString());
}

void CxResultVirtual::SetFieldName(LONG nIndex, LPCTSTR pszName) {
    if (Valid(nIndex))
        m_names[static_cast<size_t>(nIndex)] = pszName ? pszName : u"";
}

void CxResultVirtual::SetFieldValue(LONG nIndex, LPCTSTR pszValue) {
    if (Valid(nIndex))
        m_values[static_cast<size_t>(nIndex)] = pszValue ? pszValue : u"";
}

void CxResultVirtual::CopyFromResult(const CxResult& source) {
    const LONG n = source.FieldsCount();
    SetFieldsCount(n);
    m_bRow = 1;
    const bool row = source.isFetched() != 0;
    for (LONG i = 0; i < n; ++i) {
        SetFieldName(i, source.FieldName(i));
        // The value as text, so later changes of the source do not reach the copy.
        SetFieldValue(i, row ? source.RSFieldValue(i) : nullptr);
    }
}

// There is no other row to move to: the values stay, and a loop that fetches until 0 makes no
// pass.
int CxResultVirtual::FetchRow(LONG) {
    return 0;
}

LONG CxResultVirtual::FieldsCount() {
    return static_cast<LONG>(m_names.size());
}

// 0 until CopyFromResult has run, even when the setters have filled columns.
LONG CxResultVirtual::RowsCount() {
    return m_bRow;
}

LPCTSTR CxResultVirtual::FieldName(LONG nIndex) {
    return Valid(nIndex) ? m_names[static_cast<size_t>(nIndex)].GetString() : nullptr;
}

LONG CxResultVirtual::FieldPos(LPCTSTR pszName, int) {
    if (!pszName)
        return -1;
    for (size_t i = 0; i < m_names.size(); ++i)
        if (m_names[i].CompareNoCase(pszName) == 0)
            return static_cast<LONG>(i);
    return -1;
}

int CxResultVirtual::isDataFetched() {
    return 1;
}

LPCTSTR CxResultVirtual::FieldValue(LONG nIndex) {
    return Valid(nIndex) ? m_values[static_cast<size_t>(nIndex)].GetString() : nullptr;
}

LPCTSTR CxResultVirtual::RFieldValue(LONG nIndex) {
    return FieldValue(nIndex);
}

// Reads the leading number: "12 kg" gives 12, and an empty text (a copied NULL) gives 0.
LONG CxResultVirtual::FieldValue_Long(LONG nIndex) {
    return Valid(nIndex) ? wcstol(m_values[static_cast<size_t>(nIndex)].GetString(), nullptr, 10) : 0;
}

LPCSTR CxResultVirtual::FieldValue_String(LONG) {
    return "";
}

LONG CxResultVirtual::AffectedRows() {
    return -1;
}

ULONG CxResultVirtual::FieldDataLen(LONG) {
    return static_cast<ULONG>(-1);
}

void* CxResultVirtual::VoidFieldValue(LONG) {
    return nullptr;
}

int CxResultVirtual::VoidFieldSize(LONG) {
    return 0;
}
