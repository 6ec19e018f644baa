#pragma once
// What the two trainings reports share: their page (HTML 7018) and the writing of one block of it,
// a header row followed by a row per topic or audience.

#include "pelmarlib/dbmodel/CxResult.h"
#include "pelmarlib/html/CHTMLTemplate.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

constexpr UINT IDR_HTML_TRAININGS_REPORT = 7018;

namespace trainingsreport {

// The title of a topic (an item of the configuration list TRAININGCAT) as an SQL expression over
// the column; an unknown id gives the empty text.
CString TopicTitleSQL(const CString& column);

// Hours as shown: whole hours, or days of 8 hours with the fraction's trailing zeros cut ("1.5").
CString TimeText(LONG nHours, bool bDays);

// The block of the result's rows (cString, nCount, nNumberOfClients, nTimeInHours, nUNumber): the
// header section with the title, the row sums and the unique total of the whole choice, then a "TR"
// row per result row. Titles are escaped.
CString WriteBlock(const CHTMLTemplate& tpl, CxResult& rows, LPCTSTR pszHeaderSection, LPCTSTR pszTitle,
                   LONG nUniqueTotal, bool bDays);

// The page: the "BODY" section with the column headers, the title, the service-point line and the
// rows filled in.
CString WritePage(const CHTMLTemplate& tpl, LPCTSTR pszTitle, LPCTSTR pszPoshList, LPCTSTR pszRows,
                  LPCTSTR pszTimeHeader, LPCTSTR pszKey);

} // namespace trainingsreport
