#include "tandor2/reports/CRep_SvodnyiPoGodam.h"

#include "dbcore/sqlaccess/CSimpleSelect.h"
#include "tandor2/reportengine/CRepBaseData.h"
#include "tandor2/reportengine/ReportConfig.h"

IMPLEMENT_DYNCREATE(CRep_SvodnyiPoGodam, CRepYearTable)

CString CRep_SvodnyiPoGodam::GetReportTitle() {
    return reportconfig::Translate(u"Сводный отчет по годам", u"msgSvodnyiPoGodam");
}

void CRep_SvodnyiPoGodam::OnGenerateReport(CAccStringT& html) {
    CRepBaseData& data = *m_pData;
    const CString c = data.GetCompactTable();
    // Each client once per year and point before the vulnerable-group periods are joined: the
    // range join of every compact row (two a visit line) to the periods was most of the statement.
    // The first date stands for its year; the count stays distinct over the town's points.
    const CString y = u"y";
    const CString from = u"(SELECT nClientID,nWorkPlace,MIN(dDate) AS dDate FROM " + c +
                         u" WHERE dDate BETWEEN STR_TO_DATE('" + data.m_dtStart.Format(u"%Y%m%d") +
                         u"','%Y%m%d') AND STR_TO_DATE('" + data.m_dtEnd.Format(u"%Y%m%d") +
                         u"','%Y%m%d') GROUP BY nClientID,nWorkPlace,YEAR(dDate)) AS " + y;
    CSimpleSelect select;
    PrepareSelect(select, y);
    select.Select(u"COUNT(DISTINCT " + y + u".nClientID) AS nClients");
    RoomForGrouping room(data.SQL());
    CxResult result = data.QueryThrow(select.Build(from));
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
