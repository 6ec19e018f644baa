/*
 * Shared parts of the reports counted by year, place, client group and sex. PrepareSelect gives a
 * statement the common columns, joins and conditions and fills the town maps; a report then reads
 * its rows, lets AddPlaceAndClientTexts turn the ids into escaped texts and hands the rows to
 * WriteRows, which sorts and writes them. The maps must be filled before the texts are looked up,
 * so PrepareSelect comes first.
 */
#include "tandor2/reports/CRepYearTable.h"

#include "dbcore/sqlaccess/CSimpleSelect.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/Escaping.h"
#include "tandor2/database/DataDictionary.h"
#include "tandor2/database/RegisterEnums.h"
#include "tandor2/reportengine/ReportConfig.h"
#include "tandor2/shell/Configuration.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CRepYearTable, CRepBase)

void CRepYearTable::PrepareSelect(CSimpleSelect& select, const CString& t) {
    CRepBaseData& data = *m_pData;
    // The year of the row with '1231' behind it: 2023 gives '20231231'. The join below compares
    // this date with the group periods, so a client counts in the group held at the end of the
    // row's year, whatever it was on the day itself.
    data.SetStateDateExpr(u"STR_TO_DATE(CONCAT(YEAR(" + t + u".dDate),'1231'),'%Y%m%d')");
    FillLeafTownMap(m_leafTowns);
    FillTownRegionMaps(m_townToRegion, m_regionNames);
    // Every point is counted: the run's check still asks for a chosen one.
    const CString wp = g_pTableWorkPlace->GetTableName();
    const CString c = g_pTableClientData->GetTableName();
    const CString r = data.GetRiskGroupPeriods();
    const CString state = data.GetStateDateExpr();
    select.Select(u"YEAR(" + t + u".dDate) as nYear");
    select.Group(u"YEAR(" + t + u".dDate)");
    select.Select(u"WorkPlace.nTown AS nTownID");
    select.Join(u"", wp + u" AS WorkPlace", u"WorkPlace.ROWID=" + t + u".nWorkPlace");
    select.Group(u"nTownID");
    select.Join(u"", r,
                r + u".nClientID=" + t + u".nClientID AND " + state + u" BETWEEN " + r + u".dStartDate AND " +
                    r + u".dEndDate");
    select.Select(r + u".nClientType");
    select.Group(r + u".nClientType");
    select.Join(u"", c, c + u".ROWID=" + t + u".nClientID");
    select.Select(c + u".nSex");
    select.Group(c + u".nSex");
    select.Where(t + u".dDate BETWEEN STR_TO_DATE('" + data.m_dtStart.Format(u"%Y%m%d") +
                 u"','%Y%m%d') AND STR_TO_DATE('" + data.m_dtEnd.Format(u"%Y%m%d") + u"','%Y%m%d')");
    select.Where(u"NOT " + c + u".bIsFolder");
}

void CRepYearTable::AddPlaceAndClientTexts(Row& row, CxResult& result, LPCTSTR pszKey) const {
    const CString error = reportconfig::Translate(u"Ошибка", pszKey);
    const LONG town = result.LFieldValue(u"nTownID");
    const auto region = m_townToRegion.find(town);
    // A town without a region is looked up as -1, so a gap in either map normally ends in the
    // error text instead of a missing cell, and the cells stay aligned.
    const auto regionName = m_regionNames.find(region != m_townToRegion.end() ? region->second : -1);
    row.texts.push_back(SafeHTML(regionName != m_regionNames.end() ? regionName->second : error));
    const auto leaf = m_leafTowns.find(town);
    row.texts.push_back(SafeHTML(leaf != m_leafTowns.end() ? leaf->second : error));
    auto* pConfig = g_pThisAPP != nullptr ? dynamic_cast<xConfiguration*>(g_pThisAPP->GetConfig()) : nullptr;
    xConfiguration::xLanguage* pLanguage = pConfig != nullptr ? pConfig->GetCurrentConfigLanguage() : nullptr;
    // The configuration's and the enumeration's titles are outside texts: escaped as well.
    const int nType = static_cast<int>(result.LFieldValue(u"nClientType"));
    row.texts.push_back(SafeHTML(
        pLanguage != nullptr ? CString(pLanguage->m_RiskGroup.IDToString(nType, error.GetString())) : error));
    CEnum2* pSex = g_pSex.Get();
    const int nSex = static_cast<int>(result.LFieldValue(u"nSex"));
    row.texts.push_back(
        SafeHTML(pSex != nullptr ? CString(pSex->IDToString(nSex, error.GetString())) : error));
}

void CRepYearTable::WriteRows(CAccStringT& html, std::vector<Row>& rows) {
    // Texts compare in the order they were added: region, town, client group, sex. Rows equal in
    // the year and all texts keep the order they came in. The caller's vector itself is reordered.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        if (a.nYear != b.nYear)
            return a.nYear < b.nYear;
        return a.texts < b.texts;
    });
    html.Append(u"<table border=1>");
    CString cell;
    for (const Row& row : rows) {
        html.Append(u"<tr>");
        cell.Format(u"<td>%d</td>", row.nYear);
        html.Append(cell);
        for (const CString& text : row.texts) {
            html.Append(u"<td>");
            // Appended as it stands, because the row's texts are escaped already; escaping again
            // would show the entities.
            html.Append(text);
            html.Append(u"</td>");
        }
        for (LONG n : row.numbers) {
            cell.Format(u"<td>%d</td>", static_cast<int>(n));
            html.Append(cell);
        }
        html.Append(u"</tr>");
    }
    html.Append(u"</table>");
}
