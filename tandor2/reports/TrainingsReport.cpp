/*
 * Turns query results for the two trainings reports into HTML by filling placeholders in template
 * sections. WriteBlock reads a result to its end, writes one row per record and puts a row of
 * totals in front; WritePage then sets the finished rows into the page body. Both kinds of row go
 * through one helper, so they fill the same placeholders and show time in the same unit.
 */
#include "tandor2/reports/TrainingsReport.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/CxString.h"
#include "pelmarlib/core/Escaping.h"
#include "pelmarlib/core/NumberFormat.h"
#include "tandor2/reportengine/ReportConfig.h"
#include "tandor2/shell/Configuration.h"

namespace trainingsreport {

CString TopicTitleSQL(const CString& column) {
    // With no application, configuration or language, the result is the SQL literal '' and not an
    // empty string, so a statement built around it still has an expression in that place.
    auto* pConfig = g_pThisAPP != nullptr ? dynamic_cast<xConfiguration*>(g_pThisAPP->GetConfig()) : nullptr;
    xConfiguration::xLanguage* pLanguage = pConfig != nullptr ? pConfig->GetCurrentConfigLanguage() : nullptr;
    return pLanguage != nullptr ? pLanguage->m_TrainingCat.GetSQL(column, u"") : CString(u"''");
}

CString TimeText(LONG nHours, bool bDays) {
    if (!bDays)
        return LongToString(nHours);
    // Dividing by 8.0 keeps the fraction: 12 hours give 1.500000, which is trimmed to 1.5.
    return DoubleToString(static_cast<double>(nHours) / 8.0, u"%f", DTS_TRIM_ZEROS);
}

namespace {

CString Row(const CHTMLTemplate& tpl, LPCTSTR pszSection, const CString& text, LONG nCount, LONG nClients,
            LONG nUnique, LONG nHours, bool bDays) {
    CxString row = tpl.GetTemplate(pszSection);
    const CString count = LongToString(nCount), clients = LongToString(nClients),
                  unique = LongToString(nUnique), time = TimeText(nHours, bDays);
    row.StrTr(u"%TEXT%", text.GetString(), u"%COUNT%", count.GetString(), u"%CLIENTS%", clients.GetString(),
              u"%CLIENTS_REAL%", unique.GetString(), u"%TIME%", time.GetString());
    return row;
}

} // namespace

CString WriteBlock(const CHTMLTemplate& tpl, CxResult& rows, LPCTSTR pszHeaderSection, LPCTSTR pszTitle,
                   LONG nUniqueTotal, bool bDays) {
    LONG nCount = 0, nClients = 0, nHours = 0;
    CString detail;
    // An invalid result, or one with fewer than five fields, still yields the header row, with
    // zero sums and the unique total as passed in.
    if (rows.isValid() && rows.FieldsCount() >= 5) {
        const LONG fText = rows.FieldPos(u"cString", 1), fCount = rows.FieldPos(u"nCount", 1),
                   fClients = rows.FieldPos(u"nNumberOfClients", 1),
                   fHours = rows.FieldPos(u"nTimeInHours", 1), fUnique = rows.FieldPos(u"nUNumber", 1);
        while (rows.FetchRow()) {
            const LONG count = rows.LFieldValue(fCount), clients = rows.LFieldValue(fClients),
                       hours = rows.LFieldValue(fHours);
            nCount += count;
            nClients += clients;
            nHours += hours;
            const LPCTSTR pszText = rows.RSFieldValue(fText);
            detail += Row(tpl, u"TR", SafeHTML(CString(pszText != nullptr ? pszText : u"")), count, clients,
                          rows.LFieldValue(fUnique), hours, bDays);
        }
    }
    // Written after the loop because it needs the sums, though it stands first in the output. The
    // unique total comes from the caller: adding up the rows' values would count a person twice
    // who appears in two rows.
    return Row(tpl, pszHeaderSection, SafeHTML(CString(pszTitle)), nCount, nClients, nUniqueTotal, nHours,
               bDays) +
           detail;
}

// The title, time header and column captions are escaped here, but pszPoshList and pszRows go in
// as they are, so the caller must pass finished HTML for both.
CString WritePage(const CHTMLTemplate& tpl, LPCTSTR pszTitle, LPCTSTR pszPoshList, LPCTSTR pszRows,
                  LPCTSTR pszTimeHeader, LPCTSTR pszKey) {
    using reportconfig::Translate;
    CxString page = tpl.GetTemplate(u"BODY");
    const CString title = SafeHTML(CString(pszTitle));
    const CString count = SafeHTML(Translate(u"Количество тренингов", pszKey));
    const CString clients = SafeHTML(Translate(u"Количество протренированных людей", pszKey));
    const CString unique = SafeHTML(Translate(u"Уникальное количество протренированных людей", pszKey));
    const CString time = SafeHTML(CString(pszTimeHeader));
    page.StrTr(u"%TITLE%", title.GetString(), u"%ROWS%", pszRows, u"%TIME%", time.GetString(), u"%POSH_LIST%",
               pszPoshList, u"%CLIENTS_REAL%", unique.GetString(), u"%CLIENTS%", clients.GetString(),
               u"%COUNT%", count.GetString());
    return page;
}

} // namespace trainingsreport
