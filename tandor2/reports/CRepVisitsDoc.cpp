/*
 * Turns the common visit report into five documents by overriding hooks of the base: the period,
 * the choice of clients, the generated columns and the summary. The new and regular documents
 * narrow the clients in RestrictClients, which the base OnPrepareSelect calls. The visit summary
 * and the summary by years add their own columns in OnLoadMat. The summary by years also gathers
 * counts and titles in OnRow for OnPreFinalHTML to write, so OnPrepareSelect, which empties both
 * maps, must run before the rows, and the table comes after them.
 */
#include "tandor2/reports/CRepVisitsDoc.h"

#include "dbcore/sqlaccess/CSimpleSelect.h"
#include "pelmarlib/core/Escaping.h"
#include "tandor2/reportengine/ReportConfig.h"
#include "tandor2/reports/CTandorReport_Dialog.h"

namespace {

using reportconfig::Translate;

CString Num(long n) {
    CString text;
    text.Format(u"%ld", n);
    return text;
}

// The last day of the date's month; invalid when the date is.
CxOleDateTime LastDayOfMonth(const CxOleDateTime& date) {
    CxOleDateTime last;
    if (date.GetStatus() != COleDateTime::valid) {
        last.SetStatus(COleDateTime::invalid);
        return last;
    }
    const int nYear = date.GetYear(), nMonth = date.GetMonth();
    // The first day of the next month less one day gives the month's length without a table: 10
    // February 2024 goes to 1 March and back to 29 February. December goes through 1 January of
    // the next year.
    last.SetDate(nMonth == 12 ? nYear + 1 : nYear, nMonth == 12 ? 1 : nMonth + 1, 1);
    return CxOleDateTime(last.m_dt - 1);
}

} // namespace

IMPLEMENT_DYNCREATE(CRepVisitsDoc, CRepVisitsBaseDoc)
IMPLEMENT_DYNCREATE(CRepVisitsNewDoc, CRepVisitsDoc)
IMPLEMENT_DYNCREATE(CRepVisitsRegDoc, CRepVisitsDoc)
IMPLEMENT_DYNCREATE(CRep_Tandor_VisSummary, CRepVisitsDoc)
IMPLEMENT_DYNCREATE(CRep_SvodnyiOtchetPoGodam, CRepVisitsDoc)

CString CRepVisitsDoc::GetReportTitle() {
    return Translate(u"Охват за период", u"CRepVisitsDoc::GetReportTitle");
}

// ---- new clients

CString CRepVisitsNewDoc::GetReportTitle() {
    return Translate(u"Новые клиенты", u"CRepVisitsNewDoc::GetReportTitle");
}

// Judges a client by the first-visit columns of "_cache_clients", not by the visits in the period.
// ReadsFirstVisits answers true for this document, so they are read even when no run column shows
// them. A worker of 0 sets no condition.
void CRepVisitsNewDoc::RestrictClients(CSimpleSelect& select) {
    CRepVisitsRunData* pData = RunData();
    if (pData->m_nWorker > 0)
        select.Where(u"_cache_clients.nWorker1=" + Num(pData->m_nWorker));
    select.Where(pData->PeriodClause(u"_cache_clients.dFirstDate"));
    // The chosen points' table is no temporary one, so the statement may read it again.
    const CString points = pData->GetSelectedPOUTable();
    select.Join(u"", points + u" AS jPosh1", u"jPosh1.ROWID=_cache_clients.nWorkPlace");
}

// ---- regular clients

CString CRepVisitsRegDoc::GetReportTitle() {
    return Translate(u"Регулярные клиенты", u"CRepVisitsRegDoc::GetReportTitle");
}

void CRepVisitsRegDoc::OnInitColumns() {
    // Without a view or the control only the disabling is skipped; the columns are still set up.
    if (CRepView* pView = GetView())
        if (CWnd* pFrom = pView->GetDlgItem(IDC_REPORT_FROMDATE))
            pFrom->EnableWindow(FALSE);
    CRepVisitsDoc::OnInitColumns();
}

void CRepVisitsRegDoc::OnPreparePeriod() {
    CRepVisitsRunData* pData = RunData();
    // An end of 15 June 2024 becomes 30 June 2024 and the start 1 July 2023; an end in December
    // 2024 gives 1 January 2024. An invalid end leaves the start as it was.
    pData->m_dtEnd = LastDayOfMonth(pData->m_dtEnd);
    if (pData->m_dtEnd.GetStatus() != COleDateTime::valid)
        return;
    const int nYear = pData->m_dtEnd.GetYear(), nMonth = pData->m_dtEnd.GetMonth();
    CxOleDateTime start;
    start.SetDate(nMonth == 12 ? nYear : nYear - 1, nMonth == 12 ? 1 : nMonth + 1, 1);
    pData->m_dtStart = start;
}

void CRepVisitsRegDoc::RestrictClients(CSimpleSelect& select) {
    CRepVisitsRunData* pData = RunData();
    // Counts distinct months, not visits: twenty visits within eleven months give 11 and drop the
    // client. The 12 fits only the period that OnPreparePeriod sets. The summary statement calls
    // this again and gets the same table, since the script is the same.
    const CString regular =
        pData->RunTable(u"!CREATE TEMPORARY TABLE $$$ select nClientID,count(distinct  "
                        u"DATE_FORMAT(dDate,'%Y%m')) AS nVisits FROM "
                        u"_cache_fast WHERE " +
                        pData->PeriodClause(u"dDate") +
                        u" GROUP BY nClientID HAVING nVisits=12@\n!CREATE UNIQUE INDEX i1 on $$$(nClientID)");
    select.Join(u"", regular + u" AS jRegCl", u"jRegCl.nClientID=_cache_fast.nClientID");
}

// ---- visit summary

CString CRep_Tandor_VisSummary::GetReportTitle() {
    return Translate(u"Итоги по визитам за период", u"CRep_Tandor_VisSummary::GetReportTitle");
}

void CRep_Tandor_VisSummary::OnLoadMat() {
    SetProgessMessage(Translate(u"Подготовка колонок по датам", u"CRep_Tandor_VisSummary::OnLoadMat"), 1);
    CRepVisitsRunData* pData = RunData();
    if (pData->m_dtStart.GetStatus() != COleDateTime::valid ||
        pData->m_dtEnd.GetStatus() != COleDateTime::valid)
        return;
    int nYear = pData->m_dtStart.GetYear(), nMonth = pData->m_dtStart.GetMonth();
    const int nEnd = pData->m_dtEnd.GetYear() * 12 + pData->m_dtEnd.GetMonth();
    // Year * 12 + month numbers the months in one line, so the comparison holds across a new year:
    // November 2023 (24287) to February 2024 (24290) gives four columns. The month of the end is
    // included.
    while (nYear * 12 + nMonth <= nEnd) {
        CxOleDateTime month;
        month.SetDate(nYear, nMonth, 1);
        AddCountColumn(new CxrpMonth(month));
        if (++nMonth > 12) {
            nMonth = 1;
            ++nYear;
        }
    }
}

// ---- summary by years

CRep_SvodnyiOtchetPoGodam::CRep_SvodnyiOtchetPoGodam() {
    m_bPlainSummary = false;
}

CString CRep_SvodnyiOtchetPoGodam::GetReportTitle() {
    return Translate(u"Сводный отчет по годам", u"msgSvodnyiPoGodam");
}

void CRep_SvodnyiOtchetPoGodam::OnLoadMat() {
    CRepVisitsRunData* pData = RunData();
    auto* pYear = new CxrpVisitYear;
    // Unlike AddCountColumn, this leaves the year out of the detail and summary count columns.
    pData->m_runColumns.Add(pYear);
    pData->m_generated.Add(pYear);
}

int CRep_SvodnyiOtchetPoGodam::OnPrepareSelect(CSimpleSelect& select) {
    select.Group(u"YEAR(_cache_fast.dDate)");
    m_yearTable.clear();
    // A title kept from an earlier build would outlive a rename.
    m_groupTitles.clear();
    return 1;
}

int CRep_SvodnyiOtchetPoGodam::OnRow() {
    CRepVisitsRunData* pData = RunData();
    std::vector<long> key;
    for (INT_PTR i = 0; i < pData->m_runColumns.GetSize(); ++i) {
        Cxrp* pColumn = pData->m_runColumns[i];
        if ((pColumn->GetUsage() & kCxrpSummary) == 0)
            continue;
        // The key takes the summary columns in run order, the same walk OnPreFinalHTML makes, so
        // the nth key part belongs to its nth position.
        const int nKey = pColumn->GetKey();
        key.push_back(nKey);
        const auto place = std::make_pair(static_cast<int>(i), nKey);
        if (m_groupTitles.find(place) == m_groupTitles.end())
            m_groupTitles[place] = pColumn->GetSumTitle();
    }
    // A new combination starts at 0, so three rows with the keys (3, 2024) end as a count of 3.
    ++m_yearTable[key];
    return 1;
}

void CRep_SvodnyiOtchetPoGodam::OnPreFinalHTML(int n1, int n2, CAccStringT& acc) {
    (void)n1;
    (void)n2;
    CRepVisitsRunData* pData = RunData();
    const CString cell = u"<td style='border:1px solid black'>";
    std::vector<int> positions;
    acc.Append(u"<tr>");
    for (INT_PTR i = 0; i < pData->m_runColumns.GetSize(); ++i) {
        Cxrp* pColumn = pData->m_runColumns[i];
        if ((pColumn->GetUsage() & kCxrpSummary) == 0)
            continue;
        positions.push_back(static_cast<int>(i));
        acc.Append(cell + SafeHTML(pColumn->GetTitle()) + u"</td>");
    }
    acc.Append(cell + SafeHTML(Translate(u"Количество клиентов", u"msgClientCont")) + u"</td></tr>");
    const CString error = Translate(u"Ошибка", u"CRep_SvodnyiOtchetPoGodam::OnPreFinalHTML");
    // The map's order is that of the numeric keys, column by column, not of the titles shown.
    for (const auto& [key, count] : m_yearTable) {
        acc.Append(u"<tr>");
        for (size_t n = 0; n < positions.size() && n < key.size(); ++n) {
            const auto found = m_groupTitles.find(std::make_pair(positions[n], static_cast<int>(key[n])));
            acc.Append(cell + (found != m_groupTitles.end() ? SafeHTML(found->second) : error) + u"</td>");
        }
        acc.Append(cell + Num(count) + u"</td></tr>");
    }
}
