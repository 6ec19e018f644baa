/*
 * Implements the default path of a result column: a term goes into the select, Bind looks up its
 * position in the result by name, and the getters pull the current row through Read. Read caches
 * the number, and OnRow turns it into a group id and, in derived classes, a text.
 */
#include "tandor2/reportengine/CRFColumn.h"

#include "dbcore/sqlaccess/CSimpleSelect.h"
#include "pelmarlib/core/CStringArrayX.h"
#include "pelmarlib/dbmodel/CxResult.h"
#include "tandor2/reportengine/CRepBaseData.h"
#include "tandor2/reportengine/ReportConfig.h"

CString CRF_Column::GetFieldTitle() {
    const CString title = reportconfig::Translate(m_info.pszTitle, m_info.pszKey);
    return m_info.bDuplicationNote ? u"*" + title : title;
}

CString CRF_Column::GetFootnote(CStringArrayX& footnotes) {
    return m_info.bDuplicationNote ? DuplicationNote(footnotes) : CString();
}

void CRF_Column::AddToSelect(CSimpleSelect& select, CRepBaseData& data) {
    select.Select(data.JoinClientColumn(select, m_sColumn));
}

void CRF_Column::AddTableSteps(CRepBaseData&, ReportTableSteps& steps) {
    CRepBaseData::AddClientColumnStep(m_sColumn, steps);
}

int CRF_Column::Bind(CxResult* pResult) {
    m_nColumn = pResult != nullptr && !m_sColumn.IsEmpty() ? pResult->FieldPos(m_sColumn, 1) : -1;
    return CRepField::Bind(pResult);
}

CString CRF_Column::GetDetValue() {
    Read();
    return m_sText;
}

int CRF_Column::GetGroupID() {
    Read();
    return m_nGroup;
}

// The pointer leads into m_sText, so it holds only until a later row rewrites the text.
LPCTSTR CRF_Column::GetSumTitle() {
    Read();
    return m_sText;
}

// Whichever getter comes first in a row does the work for the others. A missing column gives 0 and
// OnRow still runs, so derived fields must cope with 0.
void CRF_Column::Read() {
    if (!IsNewRow())
        return;
    m_nValue = m_nColumn >= 0 ? static_cast<int>(m_pResult->FieldValue_Long(m_nColumn)) : 0;
    OnRow();
}

CString CRF_Column::RawText(int nColumn) const {
    return m_pResult != nullptr && nColumn >= 0 ? m_pResult->SFieldValue(nColumn) : CString();
}

int CRF_Column::FindColumn(LPCTSTR pszName) const {
    return m_pResult != nullptr ? m_pResult->FieldPos(pszName, 1) : -1;
}

const CString& CRFText::Get() {
    // A flag, not a test for empty text, so an empty translation is not looked up again.
    if (!m_bTranslated) {
        m_sTranslated = reportconfig::Translate(m_pszText, m_pszKey);
        m_bTranslated = true;
    }
    return m_sTranslated;
}

CString DuplicationNote(CStringArrayX& footnotes) {
    const CString note = reportconfig::Translate(
        u"Некоторые поля могут привести к дублированию количества клиентов", u"msgDuplicationMayAccured");
    // Found by its text, so several fields share one number; index 0 is shown as 1.
    int index = footnotes.Find(note);
    if (index < 0)
        index = static_cast<int>(footnotes.Add(note));
    CString ref;
    ref.Format(u"<sup>%d</sup>", index + 1);
    return ref;
}
