#pragma once
// What the period reports on materials and on consultations share, the older and the newer: the
// tables and pieces of their statements, the titles of their lines, the consultation outcomes that
// get rows of their own, the message of an item without a row, and their cross-table.

#include "pelmarlib/core/CEnum2.h"
#include "pelmarlib/html/CxTabCalc.h"
#include "platform/base/string/CString.h"

#include <functional>
#include <unordered_set>
#include <vector>

class CxOleDateTime;

// The tables of the statements as the data dictionary names them: R dailyreport, V dailyvisits,
// D dailyredirects, C clientdata, H clientdatachanges, M the material directory.
struct PeriodReportTables {
    PeriodReportTables();
    CString R, V, D, C, H, M;
};

// " WHERE " on the statement dates from and to (both included, quoted) with the conditions between.
CString PeriodReportWhere(const PeriodReportTables& t, const CxOleDateTime& from, const CxOleDateTime& to,
                          const CString& conditions);
// The period's clients at the chosen points (the filter table F), once each, as the derived table v.
CString PeriodClientsStatement(const PeriodReportTables& t, const CString& F, const CString& where);
// The client types of the period's clients at the chosen points (the filter table F).
CString ClientTypesStatement(const PeriodReportTables& t, const CString& F, const CString& where);
// The directory's materials, services, consultations and referrals, by type and name.
CString DirectoryItemsStatement(const PeriodReportTables& t);
// One item of the directory as the reports place it: nGroup is the group that xMaterialType gives its
// type, -1 for an unknown type.
struct PeriodReportItem {
    LONG nID = 0;
    LONG nType = 0;
    LONG nGroup = -1;
    LONG nConfigGroup = 0;
    CString name;
};
class CxResult;
// The rows of DirectoryItemsStatement: an item of the other report (consultations and referrals for
// the materials report, all else for the consultations report) goes into excluded, the others to
// place, in the statement's order.
void ForEachReportItem(CxResult& items, BOOL bConsultations, std::unordered_set<LONG>& excluded,
                       const std::function<void(const PeriodReportItem&)>& place);
// " AND V.nItem NOT IN (...)" of the items the report leaves out; empty when none.
CString ExcludedItemsClause(const PeriodReportTables& t, const std::unordered_set<LONG>& excluded);
// Collects for the user that a quantity names an item without a row.
void CollectMissingItem(BOOL bConsultation, LONG nItem);

// The title of an id in a list of the configuration language, or the default when it has none.
CString ConfigListTitle(LPCTSTR pszTag, LONG nID, const CString& sDefault);
// The title of an id in an enumeration; empty when unknown.
CString EnumItemTitle(CEnum2* pEnum, LONG nID);
// The outcomes of a consultation in ascending order, all but 1 ("counted by code").
std::vector<LONG> ConsultationOutcomes();

// Rows of one referral type (a row line's data value) share a background; the next type's rows get
// the other one. Lines without a data value keep the current colour. The state lives as long as
// the object, so a drawing goes on from where the one before it ended.
class CxTabCalcZebra : public CxTabCalc {
public:
    CString GetStyle(CxTabLine* pRow, CxTabLine* pCol, int nRowIndex, int nColIndex) override;

    LONG m_nLastData = 0;
    // Blue in the high byte, red in the low one.
    DWORD m_nColour = 0xFFFFFF;
};
