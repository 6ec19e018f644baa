#include "tandor2/reports/CRep_SvodnyiPoGodam.h"

#include "dbcore/sqlaccess/CSimpleSelect.h"
#include "tandor2/reportengine/ReportConfig.h"

IMPLEMENT_DYNCREATE(CRep_SvodnyiPoGodam, CRepYearTable)

CString CRep_SvodnyiPoGodam::GetReportTitle() {
    return reportconfig::Translate(u"Сводный отчет по годам", u"msgSvodnyiPoGodam");
}

void CRep_SvodnyiPoGodam::OnGenerateReport(CAccStringT& html) {
    const CString c = m_pData->GetCompactTable();
    CSimpleSelect select;
    PrepareSelect(select, c);
    select.Select(u"COUNT(DISTINCT " + c + u".nClientID) AS nClients");
    CxResult result = m_pData->QueryThrow(select.Build(c));
    std::vector<Row> rows;
    while (result.FetchRow(-1)) {
        Row row;
        row.nYear = static_cast<int>(result.LFieldValue(u"nYear"));
        AddPlaceAndClientTexts(row, result, u"CRep_SvodnyiPoGodam::OnGenerateReport");
        row.numbers.push_back(result.LFieldValue(u"nClients"));
        rows.push_back(std::move(row));
    }
    WriteRows(html, rows);
}
