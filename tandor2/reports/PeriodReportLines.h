#pragma once
// The titles the period reports on materials and on consultations give their lines, and the
// consultation outcomes that get rows of their own, and their cross-table.

#include "pelmarlib/core/CEnum2.h"
#include "pelmarlib/html/CxTabCalc.h"
#include "platform/base/string/CString.h"

#include <vector>

// The title of an id in a list of the configuration language, or the default when it has none.
CString ConfigListTitle(LPCTSTR pszTag, LONG nID, const CString& sDefault);
// The title of an id in an enumeration; empty when unknown.
CString EnumItemTitle(CEnum2* pEnum, LONG nID);
// The outcomes of a consultation in ascending order, all but 1 ("counted by code").
std::vector<LONG> ConsultationOutcomes();

// Rows of one referral type (a row line's data value) share a background; the next type's rows get
// the other one. Lines without a data value keep the current colour.
class CxTabCalcZebra : public CxTabCalc {
public:
    CString GetStyle(CxTabLine* pRow, CxTabLine* pCol, int nRowIndex, int nColIndex) override;
    // Every drawing of the page starts white, so expanding a line never swaps the colours.
    void RestartColours() {
        m_nLastData = 0;
        m_nColour = 0xFFFFFF;
    }

    LONG m_nLastData = 0;
    // Blue in the high byte, red in the low one.
    DWORD m_nColour = 0xFFFFFF;
};
