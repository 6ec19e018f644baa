/*
 * Sums consultation events by six outcome flags and turns the result into the rows of a yearly
 * table. The database does the grouping and adding; the code here extends the statement that
 * PrepareSelect begins and copies each fetched record into a Row for WriteRows.
 */
#include "tandor2/reports/CRepNewConsult.h"

#include "dbcore/sqlaccess/CSimpleSelect.h"
#include "pelmarlib/core/Escaping.h"
#include "tandor2/database/DataDictionary.h"
#include "tandor2/reportengine/ReportConfig.h"

namespace {
// Each flag names a column twice: 4 selects SUM(val4) as sum4 and later reads sum4. The order here
// is also the order of the numbers in a row.
constexpr int kOutcomeFlags[] = {1, 2, 4, 8, 16, 32};
}

IMPLEMENT_DYNCREATE(CRepNewConsult, CRepYearTable)

CRepNewConsult::~CRepNewConsult() = default;

CString CRepNewConsult::GetReportTitle() {
    return reportconfig::Translate(u"Расширенный отчет по консультациям", u"msgExtConsultReport");
}

void CRepNewConsult::OnGenerateReport(CAccStringT& html) {
    // The vulnerable-group periods on another connection while the consultations' table is built.
    CString t;
    m_pData->BuildInParallel({[](CRepBaseData& d) { d.GetRiskGroupPeriods(); }},
                             [&] { t = m_pData->GetConsCompactTable(); });
    CSimpleSelect select;
    // The table name t is assigned inside BuildInParallel, so the statement can be put together
    // only after that call.
    PrepareSelect(select, t);
    CString number;
    for (int bit : kOutcomeFlags) {
        number.Format(u"%d", bit);
        select.Select(u"SUM(" + t + u".val" + number + u") AS sum" + number);
    }
    select.Group(t + u".nItem");
    const CString mat = g_pTableMaterials->GetTableName();
    select.Select(mat + u".cString");
    select.Join(u"", mat, mat + u".ROWID=nItem");
    CxResult result = m_pData->QueryThrow(select.Build(t));
    std::vector<Row> rows;
    while (result.FetchRow(-1)) {
        Row row;
        // nYear is not selected here, so PrepareSelect has to supply it.
        row.nYear = static_cast<int>(result.LFieldValue(u"nYear"));
        row.texts.push_back(SafeHTML(result.SFieldValue(u"cString")));
        AddPlaceAndClientTexts(row, result, u"CRepNewConsult::OnGenerateReport");
        for (int bit : kOutcomeFlags) {
            number.Format(u"sum%d", bit);
            row.numbers.push_back(result.LFieldValue(number.GetString()));
        }
        rows.push_back(std::move(row));
    }
    WriteRows(html, rows);
}
