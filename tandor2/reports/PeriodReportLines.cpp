/*
 * Builds the SQL text and the row data that the period reports on materials and on consultations
 * have in common. Table names are gathered once into a struct, and the statement pieces are joined
 * from it: the date condition goes into the clients' derived table, which goes into the client
 * types' statement. The directory's rows are then split in one pass into items to place and items
 * to exclude, and the excluded set becomes a further condition for the visit lines. Nothing here
 * runs a query; the remaining helpers look up titles and colour the rows of the finished table.
 */
#include "tandor2/reports/PeriodReportLines.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/CxOleDateTime.h"
#include "pelmarlib/dbmodel/CxResult.h"
#include "pelmarlib/dbmodel/SafeSQL.h"
#include "tandor2/database/DataDictionary.h"
#include "tandor2/database/RegisterEnums.h"
#include "tandor2/reportengine/ReportConfig.h"
#include "tandor2/shell/TNConfiguration.h"

#include <algorithm>

namespace {

CString TableName(CxTable* pTable, LPCTSTR pszFallback) {
    return pTable != nullptr ? pTable->GetTableName() : CString(pszFallback);
}

CString Num(LONG n) {
    CString s;
    s.Format(u"%d", n);
    return s;
}

} // namespace

// The names are read at construction, so an object made while a dictionary pointer is still null
// keeps the fallback names for its whole life.
PeriodReportTables::PeriodReportTables()
    : R(TableName(g_pTableDailyReport, u"dailyreport")), V(TableName(g_pTableDailyVisits, u"dailyvisits")),
      D(TableName(g_pTableDailyRedirects, u"dailyredirects")),
      C(TableName(g_pTableClientData, u"clientdata")),
      H(TableName(g_pTableClientDataChanges, u"clientdatachanges")), M(TableName(g_pTableMaterials, u"dir")) {
}

CString PeriodReportWhere(const PeriodReportTables& t, const CxOleDateTime& from, const CxOleDateTime& to,
                          const CString& conditions) {
    // The conditions are pasted straight after the first date, so they must be empty or begin with
    // " AND ", and an OR inside them needs its own brackets.
    return u" WHERE " + t.R + u".dDate>=" + SafeSQL(from.Format(u"%Y-%m-%d").GetString()) + conditions +
           u" AND " + t.R + u".dDate<=" + SafeSQL(to.Format(u"%Y-%m-%d").GetString());
}

CString PeriodClientsStatement(const PeriodReportTables& t, const CString& F, const CString& where) {
    // From the statements' index alone.
    return u"(SELECT " + t.V + u".nClientID FROM " + t.R + u" JOIN " + t.V + u" ON " + t.V + u".nReportID=" +
           t.R + u".ROWID JOIN " + F + u" AS Filter ON Filter.ROWID=" + t.R + u".nWorkPlace" + where +
           u" GROUP BY " + t.V + u".nClientID) AS v";
}

CString ClientTypesStatement(const PeriodReportTables& t, const CString& F, const CString& where) {
    // The period's clients first: joining every visit line to the client tables only to fold them
    // into a handful of types took most of the first page.
    return u"SELECT " + t.H + u".nClientType FROM " + PeriodClientsStatement(t, F, where) + u" LEFT JOIN " +
           t.H + u" ON " + t.H + u".nLastLinkID=v.nClientID JOIN " + t.C + u" ON " + t.C +
           u".ROWID=v.nClientID GROUP BY " + t.H + u".nClientType";
}

CString DirectoryItemsStatement(const PeriodReportTables& t) {
    // ForEachReportItem reads these columns by name, so renaming or dropping one of those it uses
    // breaks it.
    return u"SELECT cString,nType,ROWID,nSpecFlags,nConfigGroup FROM " + t.M + u" WHERE nDirType=3 AND NOT(" +
           t.M + u".bIsFolder) ORDER BY nType,cString";
}

void ForEachReportItem(CxResult& items, BOOL bConsultations, std::unordered_set<LONG>& excluded,
                       const std::function<void(const PeriodReportItem&)>& place) {
    constexpr LONG kTypeGroupMask = 0x0FFF0000;
    constexpr LONG kConsultationGroup = 0x70000;
    xMaterialType* pTypes = g_pMaterialType.Get();
    // One object serves all rows: place gets a reference that the next row overwrites, so it must
    // copy what it keeps.
    PeriodReportItem item;
    while (items.FetchRow()) {
        item.nType = items.LFieldValue(u"nType");
        item.nID = items.LFieldValue(u"ROWID");
        // Type 0x70001 masks to 0x70000 and counts as a consultation. The cast matters because
        // BOOL is an int, and any non-zero value has to compare equal to true.
        if (((item.nType & kTypeGroupMask) == kConsultationGroup) != static_cast<bool>(bConsultations)) {
            excluded.insert(item.nID);
            continue;
        }
        item.nConfigGroup = items.LFieldValue(u"nConfigGroup");
        item.name = items.SFieldValue(u"cString");
        const auto* pType = pTypes != nullptr ? pTypes->Lookup(item.nType) : nullptr;
        item.nGroup = pType != nullptr ? pType->Group : -1;
        place(item);
    }
}

// Grouping the other report's items on the server only to skip them here took most of the
// statement's time.
CString ExcludedItemsClause(const PeriodReportTables& t, const std::unordered_set<LONG>& excluded) {
    // An empty list would give "NOT IN ()", which MySQL rejects.
    if (excluded.empty())
        return CString();
    // A set has no fixed order; sorting gives equal sets the same text, so 7 and 3 become "(3,7)".
    std::vector<LONG> ids(excluded.begin(), excluded.end());
    std::sort(ids.begin(), ids.end());
    CString clause = u" AND " + t.V + u".nItem NOT IN (";
    for (size_t i = 0; i < ids.size(); ++i)
        clause += (i == 0 ? CString() : CString(u",")) + Num(ids[i]);
    return clause + u")";
}

void CollectMissingItem(BOOL bConsultation, LONG nItem) {
    CString message =
        bConsultation
            ? reportconfig::Translate(u"Нет данных о консультации с кодом {id}", u"msgConsWithCodeID")
            : reportconfig::Translate(u"Нет данных о материале с кодом {id}", u"msgMatWithCodeID");
    // The code goes in after translation, so each language can put it where its sentence needs it.
    message.Replace(u"{id}", Num(nItem));
    if (g_pThisAPP != nullptr)
        g_pThisAPP->AddErrorMessage(message);
}

CString ConfigListTitle(LPCTSTR pszTag, LONG nID, const CString& sDefault) {
    CEnum2* pList = CurrentConfigList(pszTag);
    int bFound = 0;
    const CString title =
        pList != nullptr ? CString(pList->IDToString(static_cast<int>(nID), u"", &bFound)) : CString();
    // The flag decides, not the text: a title that is found but empty is returned as it is, and a
    // null list leaves the flag 0 and gives the default.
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
    // The colour flips on a change of value, so the rows of one type must be drawn one after
    // another. From a fresh object, values 5, 5, 0, 7 give grey, grey, grey, white.
    if (nData != 0 && nData != m_nLastData) {
        m_nLastData = nData;
        m_nColour = m_nColour == 0xFFFFFF ? 0xD3D3D3 : 0xFFFFFF;
    }
    // Swaps the red and blue bytes for CSS: 0x0000FF, red here, becomes "ff0000".
    const DWORD rgb = ((m_nColour & 0xFF) << 16) | (m_nColour & 0xFF00) | ((m_nColour >> 16) & 0xFF);
    CString colour;
    colour.Format(u"%06x", rgb);
    // Comes after the base style because the later of two background declarations wins in CSS.
    return CxTabCalc::GetStyle(pRow, pCol, nRowIndex, nColIndex) + u";background-color:#" + colour;
}
