/*
 * Counts clients of the chosen points over the period and puts each count into the template
 * workbook's cells by name. A result row becomes a set of keys; AddRow resolves the workbook's
 * name patterns with them, and AddCount sums the count in m_mapCounts under the names that come
 * out complete. BuildReport runs its statements in turn and writes the map into the workbook at
 * the end, so a cell can gather from many rows. The risk-group ids must be read before
 * SetGroupKeys is first called.
 */
#include "tandor2/reports/CRepQoltr.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/CxString.h"
#include "pelmarlib/core/Escaping.h"
#include "pelmarlib/core/DataExchange.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "platform/base/res/ResourceRegistry.h"
#include "tandor2/database/CacheTables.h"
#include "tandor2/database/RegisterEnums.h"
#include "tandor2/exchange/CXML2HTML.h"
#include "tandor2/reportengine/CRepBaseData.h"
#include "tandor2/reportengine/ReportConfig.h"

#include <vector>

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
const DLGITEMTEMPLATE kItems[] = {
    {u"STATIC", u"Период:", 0xFFFF, kChild, 0, 5, 7, 30, 8},
    {u"SysDateTimePick32", u"", IDC_REPORT_FROMDATE, kChild | WS_TABSTOP, 0, 37, 5, 70, 13},
    {u"STATIC", u"-", 0xFFFF, kChild, 0, 111, 7, 6, 8},
    // Wider than the first: beside the calendar it holds the period button, and the whole date
    // must still show.
    {u"SysDateTimePick32", u"", IDC_REPORT_TODATE, kChild | WS_TABSTOP, 0, 119, 5, 84, 13},
    // Made hidden: the quarterly form always counts from the period's first day.
    {u"BUTTON", u"С начала периода", IDC_REP_QOLTR_FROM_START, WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX, 0,
     209, 6, 66, 10},
    {u"STATIC", u"Организации и ПОУ", IDC_REP_QOLTR_TREE_LABEL, kChild, 0, 5, 26, 120, 8},
    {u"BUTTON", u" ", IDC_POSH_CHECK, kChild | WS_TABSTOP, 0, 230, 22, 14, 14},
    {u"BUTTON", u" ", IDC_POSH_UNCHECK, kChild | WS_TABSTOP, 0, 246, 22, 14, 14},
    {u"BUTTON", u"гр", IDC_POSH_GROUPING, kChild | WS_TABSTOP, 0, 262, 22, 14, 14},
    {u"SysTreeView32", u"", IDC_POSH_TREE,
     kChild | WS_TABSTOP | WS_BORDER | TVS_CHECKBOXES | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT, 0, 5,
     38, 271, 160},
};
const DLGTEMPLATE kTemplate{.style = WS_CHILD | DS_CONTROL | DS_SETFONT,
                            .exStyle = 0,
                            .x = 0,
                            .y = 0,
                            .cx = 281,
                            .cy = 203,
                            .caption = u"",
                            .fontName = u"MS Shell Dlg",
                            .pointSize = 8,
                            .items = kItems,
                            .itemCount = std::size(kItems)};
const platform::DialogRegistration s_template(u"tandor2", platform::ResourceModuleKind::Program,
                                              IDD_REP_QOLTR, kTemplate);

using reportconfig::Translate;

// The mask keeps bits 16 to 27 of nType and the test asks for 7 there (458752 is 7 * 65536). The
// server binds & tighter than =, unlike C++, so the comparison needs no parentheses.
constexpr LPCTSTR kConsultations = u"nType&268369920=458752";

CString Num(LONG n) {
    CString text;
    text.Format(u"%d", n);
    return text;
}

// The ids of the list's items whose ReportName holds the tag among its comma-separated parts.
template <class List> CString IdsTagged(const List& list, LPCTSTR pszTag) {
    CString ids;
    for (const auto* item : reportconfig::Sorted(list)) {
        CString names(item->ReportName);
        // Only the names are put in capitals, so the tag has to be passed in capitals too.
        names.MakeUpper();
        bool bTagged = false;
        // Walks the parts between commas: "srh, Art" gives SRH, then ART once trimmed. The last
        // part ends at the string's length, which puts nStart past it and stops the loop.
        for (int nStart = 0; nStart <= names.GetLength() && !bTagged;) {
            int nEnd = names.Find(u',', nStart);
            if (nEnd < 0)
                nEnd = names.GetLength();
            CString part = names.Mid(nStart, nEnd - nStart);
            part.Trim();
            // The whole part has to match: a tag ART does not find an item tagged START.
            bTagged = part == pszTag;
            nStart = nEnd + 1;
        }
        if (bTagged) {
            if (!ids.IsEmpty())
                ids += u",";
            ids += Num(item->ID);
        }
    }
    return ids;
}

// Null without an application, a configuration of this type or a current language. BuildReport
// then takes its tagged id lists as empty and skips the counts that need them.
xConfiguration::xLanguage* Language() {
    auto* pConfig = g_pThisAPP != nullptr ? dynamic_cast<xConfiguration*>(g_pThisAPP->GetConfig()) : nullptr;
    return pConfig != nullptr ? pConfig->GetCurrentConfigLanguage() : nullptr;
}

} // namespace

IMPLEMENT_DYNAMIC(CRepQoltr, CTandorReport_Dialog)

void CRepQoltr::CxStringTrHelperEx::SetKey(LPCTSTR pszKey, LPCTSTR pszValue) {
    // With key Sex and value Male, {Sex} in a pattern becomes Sex.Male. A null value still
    // resolves the placeholder, to the bare "Sex.".
    const CString key(pszKey);
    Map(u"{" + key + u"}", key + u"." + CString(pszValue != nullptr ? pszValue : u""));
}

CRepQoltr::CRepQoltr() : CTandorReport_Dialog(IDD_REP_QOLTR) {
    // The hash table is sized here because that has to happen before the map gets its first
    // element.
    m_mapCounts.InitHashTable(1229);
    m_poshList.SetOrgLevel(1);
}

CRepQoltr::~CRepQoltr() = default;

CString CRepQoltr::GetReportTitle() {
    return Translate(u"Отчет для QOLT", u"msgQOLTReport");
}

void CRepQoltr::OnFloatingInit(UINT nFlag) {
    CTandorReport_Dialog::OnFloatingInit(nFlag);
    FloatPoshTree(nFlag);
}

void CRepQoltr::AddCount(const CString& key, int nCount) {
    // A brace left over means the pattern names a key this row did not set. That is how a pattern
    // picks the statements it takes counts from.
    if (key.Find(u'{') >= 0)
        return;
    // Lookup leaves nSum alone for a new name, so the first count is added to zero.
    int nSum = 0;
    m_mapCounts.Lookup(key, nSum);
    m_mapCounts.SetAt(key, nSum + nCount);
}

void CRepQoltr::AddRow(const CXML2HTML& book, const CxStringTrHelperEx& keys, int nCount) {
    const auto& patterns = book.GetPatterns();
    // One row can feed several cells, and several rows one cell: a pattern without {Sex} gets rows
    // of 3 men and 4 women as 7.
    for (POSITION pos = patterns.GetStartPosition(); pos != nullptr;) {
        CString pattern;
        int nUnused = 0;
        patterns.GetNextAssoc(pos, pattern, nUnused);
        CxString name(pattern);
        name.StrTr(&keys);
        AddCount(name, nCount);
    }
}

// A key whose flag is false stays unset, so a pattern naming it drops the row in AddCount. "No" is
// different: it is a value like "Yes" and completes the name.
void CRepQoltr::SetGroupKeys(CxStringTrHelperEx& keys, int nClientType, bool bPartnerKey,
                             bool bTotalKey) const {
    keys.SetKey(u"ClientType", sqlTable::GetRiskNameByID(nClientType));
    const bool bPartner = nClientType == m_nIDU || nClientType == m_nPartners;
    if (bPartnerKey)
        keys.SetKey(u"IDU_Partner", bPartner ? u"Yes" : u"No");
    if (bTotalKey)
        keys.SetKey(u"isTotal",
                    bPartner || nClientType == m_nFamily || nClientType == m_nChildren ? u"Yes" : u"No");
}

// Nothing is appended to acc before the last line, so a statement that throws leaves it as it
// came.
void CRepQoltr::BuildReport(CAccStringT& acc, BHTMLPARAM& param) {
    CxString text;
    text.LoadHTML(IDR_QOLT_TEMPLATE);
    text.TranslateHTML();
    CXML2HTML book(text, 1);
    // AddCount sums onto what the map holds, so the last build's counts have to go first.
    m_mapCounts.RemoveAll();

    CPoshFilter filter;
    filter.CreateTable(&m_poshList);
    const CString selection = filter.GetName();
    sqlTable cache(m_dtFrom, m_dtTo);
    // The two tables the first-service table reads, side by side on connections of their own.
    CRepBaseData(nullptr, m_dtFrom, m_dtTo, cache.Connection())
        .BuildInParallel({[](CRepBaseData& d) { d.GetRiskGroupPeriods(); },
                          [](CRepBaseData& d) { d.GetGlobalClientsTable(); }});
    // The tables group every line of the register.
    RoomForGrouping room(cache.Connection());
    auto sexOf = [](LONG nSex) { return CString(g_pSex.Get()->IDToName(static_cast<int>(nSex), u"")); };

    // New clients and their close contacts.
    CxResult first = cache.CountClientsBySexAndType(selection);
    if (!first.isValid())
        throw CString(SafeHTML(cache.Connection()->GetSqlErrorString()));
    while (first.FetchRow(-1)) {
        CxStringTrHelperEx keys;
        // No other statement sets Dup and Dup2, so a pattern naming either takes counts from these
        // rows alone.
        keys.SetKey(u"Dup", u"1");
        keys.SetKey(u"Dup2", u"1");
        keys.SetKey(u"ClientType",
                    sqlTable::GetRiskNameByID(static_cast<int>(first.LFieldValue(u"nClientType"))));
        keys.SetKey(u"Sex", sexOf(first.LFieldValue(u"nSex")));
        keys.SetKey(u"Table", u"FirstByRiskGroupAndCloseContacts");
        keys.SetKey(u"CC", u"No");
        AddRow(book, keys, static_cast<int>(first.LFieldValue(u"nClients")));
        // The same keys go on with CC and Sex replaced, so contacts count under the client's own
        // group but by their own sex. A row of 5 clients with nRelC_Female 2 adds 5 under CC.No
        // with the row's sex, then 2 under CC.Yes with Sex.Female.
        keys.SetKey(u"CC", u"Yes");
        const std::pair<LPCTSTR, LPCTSTR> contacts[] = {
            {u"nRelC_Male", u"Male"}, {u"nRelC_Female", u"Female"}, {u"nRelC_Trans", u"Trans"}};
        for (const auto& [field, sex] : contacts) {
            const LONG n = first.LFieldValue(field);
            if (n == 0)
                continue;
            keys.SetKey(u"Sex", sex);
            AddRow(book, keys, static_cast<int>(n));
        }
    }

    // The first statement does without these ids; the ones below reach them through SetGroupKeys.
    m_nIDU = cache.GetRiskIDByReportName(u"IDU");
    m_nPartners = cache.GetRiskIDByReportName(u"PARTNERS");
    m_nFamily = cache.GetRiskIDByReportName(u"FAMILY");
    m_nChildren = cache.GetRiskIDByReportName(u"CHILDREN");

    // The statements below all select from this one table, whose name is also needed to qualify
    // bOnART.
    const CString t = cache.BuildFirstDateOfService(selection);
    const CString start = m_dtFrom.DateToSQL();
    const CString end = m_dtTo.DateToSQL();
    // Both ends belong to the period. A null date is never between them, so a line without the
    // date tested falls out.
    const CString between = u" BETWEEN " + start + u" AND " + end;

    // Each row of a statement: its table key, its sex and group keys, and the count.
    auto count = [&](const CString& statement, LPCTSTR pszTable, bool bPartnerKey, bool bTotalKey,
                     bool bConsultKey) {
        // A failing statement ends the build with its text and the server's error.
        CxResult rows = cache.ExecThrow(statement);
        while (rows.FetchRow(-1)) {
            CxStringTrHelperEx keys;
            keys.SetKey(u"Table", pszTable);
            keys.SetKey(u"Sex", sexOf(rows.LFieldValue(u"nSex")));
            // Each statement chooses its group keys through the flags, and with them the patterns
            // its rows can complete.
            SetGroupKeys(keys, static_cast<int>(rows.LFieldValue(u"nClientType")), bPartnerKey, bTotalKey);
            if (bConsultKey)
                keys.SetKey(u"ConsultName", sqlTable::GetConsultNameByID(
                                                static_cast<int>(rows.LFieldValue(u"nConfigGroup"))));
            AddRow(book, keys, static_cast<int>(rows.LFieldValue(u"nClients")));
        }
    };

    // Counselled and tested by the end of the period, the first result within it.
    count(u"SELECT COUNT(*) AS nClients,nSex,nClientType,nConfigGroup FROM " + t + u" WHERE " +
              kConsultations + u" AND dDate4<=" + end + u" AND dDate8<=" + end + u" AND dDateResult" +
              between + u" GROUP BY nClientType,nSex,nConfigGroup",
          u"ServiceConsTestResult", true, false, true);

    xConfiguration::xLanguage* pLanguage = Language();
    // An empty id list leaves its cells empty: the server refuses an empty IN list.
    const CString psy = pLanguage != nullptr ? IdsTagged(pLanguage->m_TrainingCat, u"PSYLEG") : CString();
    // The inner query takes each client's earliest date, dDate4 for consultations and dDate1 for
    // the tagged trainings, over all time up to the cache's reach. HAVING then keeps those whose
    // earliest date is in the period: with dates of 10 February and 5 May, a client is not new in
    // April to June. An empty list skips the consultation half too.
    if (!psy.IsEmpty())
        count(u"SELECT COUNT(*) AS nClients,nSex,nClientType FROM ( SELECT MIN(IF(" +
                  CString(kConsultations) +
                  u",dDate4,dDate1)) AS dMin,nClientGlobalID,nSex,nClientType FROM " + t + u"  WHERE (" +
                  kConsultations + u") OR (nType&268369920=267386880 AND nConfigGroup IN(" + psy +
                  u")) GROUP BY nClientGlobalID,nSex,nClientType HAVING dMin" + between +
                  u" ) AS t1 GROUP BY nClientType,nSex",
              u"FirstPsySoc", false, true, false);

    auto tagged = [&](LPCTSTR pszTag) {
        return pLanguage != nullptr ? IdsTagged(pLanguage->m_ReferralTypes, pszTag) : CString();
    };
    // The date expression is tested line by line; COUNT(DISTINCT) then counts a client once per
    // client type, however many lines match.
    auto firstServed = [&](const CString& ids, const CString& firstDate, LPCTSTR pszTable) {
        if (!ids.IsEmpty())
            count(u"SELECT COUNT(DISTINCT nClientGlobalID,nClientType) AS "
                  u"nClients,nSex,nClientType,nConfigGroup "
                  u"FROM " +
                      t + u" WHERE " + kConsultations + u" AND nConfigGroup IN (" + ids + u") AND " +
                      firstDate + between + u" GROUP BY nClientType,nSex",
                  pszTable, true, false, false);
    };
    firstServed(tagged(u"SRH"), u"LeastDate(dDate16,dDate32)", u"SRH");
    // dDate2 competes for the earliest date only on lines with bOnART set.
    firstServed(tagged(u"ART"), u"LeastDate(LeastDate(dDate16,dDate32),IF(" + t + u".bOnART, dDate2,NULL))",
                u"ART");
    // Referred and treated by the end of the period, the earlier of the two within it.
    const std::pair<LPCTSTR, bool> treated[] = {{u"MAT", true}, {u"HCV", false}, {u"TB", false}};
    // The flag gives MAT the IDU_Partner key and the other two isTotal. For April to June, dates
    // of 3 April and 20 May count; 10 March and 5 April do not, as the earlier one precedes the
    // period; 3 April and 2 July do not, as one follows it. A line lacking either date fails its
    // comparison.
    for (const auto& [tag, bPartnerKey] : treated) {
        const CString ids = tagged(tag);
        if (ids.IsEmpty())
            continue;
        count(u"SELECT COUNT(DISTINCT nClientGlobalID,nClientType) AS nClients,nSex,nClientType FROM " + t +
                  u" WHERE " + kConsultations + u" AND nConfigGroup IN (" + ids + u") AND dDate2<=" + end +
                  u" AND dDate32<=" + end + u" AND LeastDate(dDate2,dDate32)" + between +
                  u" GROUP BY nClientType,nSex",
              tag, bPartnerKey, !bPartnerKey, false);
    }

    // Written only now that the sums are final. A cell no row has reached is not written and keeps
    // what the template has in it.
    for (POSITION pos = m_mapCounts.GetStartPosition(); pos != nullptr;) {
        CString key;
        int nCount = 0;
        m_mapCounts.GetNextAssoc(pos, key, nCount);
        book.SetNamedCell(key, Num(nCount));
    }
    CxString out;
    // The parameter works both ways: an export request is answered with the workbook's XML, and
    // the changed value tells the caller that it is a spreadsheet.
    if (param == bhpExport) {
        out = book.GetXML();
        param = bhpSpreadsheet;
    } else {
        out = book.GetHTML();
    }
    const CString from = m_dtFrom.Str();
    const CString to = m_dtTo.Str();
    const CString points = filter.GetPoshList();
    // The placeholders are replaced after the workbook is written out, so this serves both forms.
    // The null pointer ends the list of pairs.
    out.StrTr(u"{from}", from.GetString(), u"{to}", to.GetString(), u"{poilist}", points.GetString(),
              nullptr);
    acc.Append(out);
}
