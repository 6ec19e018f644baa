#include "tandor2/reports/PeriodReportLines.h"

#include "tandor2/database/RegisterEnums.h"
#include "tandor2/shell/TNConfiguration.h"

#include <algorithm>

CString ConfigListTitle(LPCTSTR pszTag, LONG nID, const CString& sDefault) {
    CEnum2* pList = CurrentConfigList(pszTag);
    int bFound = 0;
    const CString title = pList != nullptr ? CString(pList->IDToString(static_cast<int>(nID), u"", &bFound))
                                           : CString();
    return bFound ? title : sDefault;
}

CString EnumItemTitle(CEnum2* pEnum, LONG nID) {
    return pEnum != nullptr ? CString(pEnum->IDToString(static_cast<int>(nID), u"")) : CString();
}

std::vector<LONG> ConsultationOutcomes() {
    std::vector<LONG> out;
    CEnum2* pEnum = g_pConsAndDir.Get();
    for (POSITION pos = pEnum->InitScan_sEnum2(); pEnum->ScanNext_sEnum2(pos);)
        if (pEnum->Current_sEnum2(pos)->ID != 1)
            out.push_back(pEnum->Current_sEnum2(pos)->ID);
    std::sort(out.begin(), out.end());
    return out;
}

CString CxTabCalcZebra::GetStyle(CxTabLine* pRow, CxTabLine* pCol, int nRowIndex, int nColIndex) {
    const LONG nData = pRow != nullptr ? static_cast<LONG>(pRow->GetData()) : 0;
    if (nData != 0 && nData != m_nLastData) {
        m_nLastData = nData;
        m_nColour = m_nColour == 0xFFFFFF ? 0xD3D3D3 : 0xFFFFFF;
    }
    const DWORD rgb = ((m_nColour & 0xFF) << 16) | (m_nColour & 0xFF00) | ((m_nColour >> 16) & 0xFF);
    CString colour;
    colour.Format(u"%06x", rgb);
    return CxTabCalc::GetStyle(pRow, pCol, nRowIndex, nColIndex) + u";background-color:#" + colour;
}
