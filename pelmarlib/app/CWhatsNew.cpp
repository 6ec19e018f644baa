/*
 * Keeps heap-allocated records that the subclass adds through AddRecord during the first pass, and
 * hands them out by index.
 */
#include "pelmarlib/app/CWhatsNew.h"

IMPLEMENT_DYNAMIC(CWhatsNew, CSelfRegisterObject)

void CWhatsNew::Init(int bFirstPass) {
    if (!bFirstPass)
        return;
    // A repeated start-up pass must not double the notes.
    m_records.RemoveAll();
    FillWhatsNew();
    JoinGroup(srgWhatsNew);
}

// The outputs point into the stored record, not to copies. Either may be null if not wanted.
BOOL CWhatsNew::GetWhatsNew(int nIndex, CString** ppHeading, CStringArray** ppLines) {
    if (nIndex < 0 || nIndex >= m_records.GetSize())
        return FALSE;
    DATA* pData = m_records[nIndex];
    if (ppHeading != nullptr)
        *ppHeading = &pData->sHeading;
    if (ppLines != nullptr)
        *ppLines = &pData->lines;
    return TRUE;
}

CWhatsNew::DATA* CWhatsNew::AddRecord(LPCWSTR pszHeading) {
    auto* pData = new DATA;
    // A null heading becomes an empty one.
    pData->sHeading = pszHeading != nullptr ? pszHeading : u"";
    m_records.Add(pData);
    return pData;
}
