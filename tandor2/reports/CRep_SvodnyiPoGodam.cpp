#include "tandor2/reports/CRep_SvodnyiPoGodam.h"

#include "dbcore/sqlaccess/CSimpleSelect.h"
#include "tandor2/database/DataDictionary.h"
#include "tandor2/reportengine/CRepBaseData.h"
#include "tandor2/reportengine/ReportConfig.h"

IMPLEMENT_DYNCREATE(CRep_SvodnyiPoGodam, CRepYearTable)

CString CRep_SvodnyiPoGodam::GetReportTitle() {
    return reportconfig::Translate(u"Сводный отчет по годам", u"msgSvodnyiPoGodam");
}

void CRep_SvodnyiPoGodam::OnGenerateReport(CAccStringT& html) {
    CRepBaseData& data = *m_pData;
    // Each client once per year and town before the vulnerable-group periods are joined: the
    // range join of every line to the periods was most of the statement. A town's first point and
    // the first date stand for the client's rows of the town and year: the rows count the clients
    // of a town, and their state is read at the year's end. In client order, so the statement
    // reads the cards and periods in the order of their keys (in the groups' order it took twice
    // as long). The rows are a cache table of the period, read from the register's lines with the
    // compact table's items: the compact table holds every year's lines (two rows a line), and
    // built for one year's report from nothing it was most of the run.
    RoomForGrouping room(data.SQL());
    const CString start = data.m_dtStart.Format(u"%Y%m%d"), end = data.m_dtEnd.Format(u"%Y%m%d");
    const CString points = u"_cache_yearpoints_" + start + end;
    const CString title =
        reportconfig::Translate(u"Подготовка компактной таблицы отчетов", u"msgCompactDaily");
    // The vulnerable-group periods meanwhile on another connection: neither needs the other.
    data.BuildInParallel({[](CRepBaseData& d) { d.GetRiskGroupPeriods(); }}, [&] {
        data.Build(points, title, [&] {
            const CRepBaseData::PeriodLines lines = data.GetPeriodLines();
            data.QueryThrow(
                u"CREATE TABLE " + points +
                u" ENGINE=MyISAM SELECT dv.nClientID,MIN(dr.nWorkPlace) AS nWorkPlace,MIN(dr.dDate) AS "
                u"dDate FROM " +
                lines.from + lines.join + data.CompactItems() + u" AS i ON i.ROWID=dv.nItem" + lines.join +
                g_pTableWorkPlace->GetTableName() + u" AS wp ON wp.ROWID=dr.nWorkPlace WHERE " +
                data.PeriodCondition() +
                u" GROUP BY dv.nClientID,wp.nTown,YEAR(dr.dDate) ORDER BY dv.nClientID");
        });
    });
    const CString y = u"y";
    const CString from = points + u" AS " + y;
    CSimpleSelect select;
    PrepareSelect(select, y);
    select.Select(u"COUNT(DISTINCT " + y + u".nClientID) AS nClients");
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
