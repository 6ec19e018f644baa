/*
 * Builds the ordered search-and-replace table; a pair's place decides its precedence, so mapping a
 * text again keeps it.
 */
#include "pelmarlib/core/CxStringTrHelper.h"

#include "pelmarlib/core/Escaping.h"

StrTr_ST::StrTr_ST(LPCTSTR pszFrom, LPCTSTR pszTo)
    : m_sFrom(pszFrom), m_sTo(pszTo), m_nLen(m_sFrom.GetLength()) {}

CxStringTrHelper& CxStringTrHelper::Map(LPCTSTR pszFrom, LPCTSTR pszTo) {
    const CString from(pszFrom);
    for (INT_PTR i = 0; i < GetSize(); ++i) {
        StrTr_ST* pair = GetAt(i);
        if (pair && pair->m_sFrom == from) {
            // The search text is unchanged here, so m_nLen stays right.
            pair->m_sTo = pszTo;
            return *this;
        }
    }
    Add(new StrTr_ST(pszFrom, pszTo));
    return *this;
}

CxStringTrHelper& CxStringTrHelper::HTMLMap(LPCTSTR pszFrom, LPCTSTR pszTo) {
    // Only the replacement is escaped; the search text must match as given.
    return Map(pszFrom, SafeHTML(CString(pszTo)));
}
