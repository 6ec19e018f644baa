#pragma once
// An ordered table of (search text, replacement) pairs that CxString::StrTr applies in one
// left-to-right pass: the first pair in table order that matches at a position wins, and no
// replacement is scanned again.

#include "pelmarlib/core/CxArray.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

struct StrTr_ST {
    StrTr_ST() = default;
    StrTr_ST(LPCTSTR pszFrom, LPCTSTR pszTo);
    StrTr_ST(const StrTr_ST&) = default;
    StrTr_ST& operator=(const StrTr_ST&) = default;

    CString m_sFrom;
    CString m_sTo;
    int m_nLen = 0; // length of m_sFrom, fixed when the pair is made
};

class CxStringTrHelper : public CxObjArray<StrTr_ST*> {
public:
    CxStringTrHelper() = default;

    // A search text already in the table (exact, case-sensitive) gets the new replacement in its
    // old place; any other is appended.
    CxStringTrHelper& Map(LPCTSTR pszFrom, LPCTSTR pszTo);
    // Map with the replacement made HTML-safe.
    CxStringTrHelper& HTMLMap(LPCTSTR pszFrom, LPCTSTR pszTo);
};
