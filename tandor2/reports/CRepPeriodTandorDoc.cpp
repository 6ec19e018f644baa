/*
 * Counts what was given out or done in a period, by item in the rows and by sex, age group and
 * vulnerable group in the columns. Build first lays out the columns and rows under two-number
 * keys, then queries the quantities and adds each one to the cells those keys lead to. RenderPage
 * writes the finished table into the page template. The table, period and worker name stay in
 * members, so OnProcessURL can draw the page again without querying. The consultations variant
 * runs through the same code, switched by IsConsultations, with one line per outcome for each
 * item.
 */
#include "tandor2/reports/CRepPeriodTandorDoc.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/CxString.h"
#include "pelmarlib/core/Escaping.h"
#include "pelmarlib/dbmodel/CxResult.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "tandor2/database/RegisterEnums.h"
#include "tandor2/reportengine/CRepBaseView.h"
#include "tandor2/reportengine/CRepField.h"
#include "tandor2/reportengine/ReportConfig.h"
#include "tandor2/reportengine/TandorAgeGroups.h"
#include "tandor2/reports/CNdxToIDMap.h"

#include <limits>
#include <unordered_set>
#include <vector>

namespace {

using reportconfig::Translate;
using Key = xpair<LONG, LONG>;

constexpr LPCTSTR kKey = u"CRepPeriodTandorDoc::OnInitHTML";
// Types of these two groups stand directly under the total, without a group line; the service
// group gets an extra level by nConfigGroup below the type.
constexpr LONG kServiceGroup = 0x40000;
constexpr LONG kInformationGroup = 0x50000;
// The "without code" lines of the referrals, which carry no client.
constexpr LONG kNoCode = -1000;
constexpr UINT kKeyBuckets = 10001;
constexpr size_t kExcludedBuckets = 10001;

CString Num(LONG n) {
    CString s;
    s.Format(u"%d", n);
    return s;
}

CString Tr(LPCTSTR pszText) {
    return Translate(pszText, kKey);
}

// A failure must not look like a report that found nothing: the run ends on the error page.
CxResult Select(CxSQL* pSQL, const CString& statement) {
    CxResult result = pSQL->Query(statement);
    // The thrown text is inserted as HTML, so the message and the statement are escaped and only
    // the line break is markup.
    if (!result.isValid())
        throw SafeHTML(pSQL->GetSqlErrorString()) + u"<br>" + SafeHTML(statement);
    return result;
}

} // namespace

IMPLEMENT_DYNCREATE(CRepPeriodTandorDoc, CRepVisitsDoc)

CRepPeriodTandorDoc::CRepPeriodTandorDoc() {
    // The age groups are read once per document; the columns and the sorting of ages in Build both
    // depend on this one set.
    GetConfigAgeGroups(m_ageGroups);
}

CRepPeriodTandorDoc::~CRepPeriodTandorDoc() = default;

CString CRepPeriodTandorDoc::GetReportTitle() {
    return Translate(u"Отчет за период по материалам", u"CRepPeriodTandorDoc::GetReportTitle");
}

void CRepPeriodTandorDoc::ReadView() {
    auto* pView = dynamic_cast<CRepViewSX*>(GetView());
    // With another kind of view the members keep their earlier values.
    if (pView == nullptr)
        return;
    m_dtFrom = pView->m_dtFrom;
    m_dtTo = pView->m_dtTo;
    // Any number below 1 means all workers: Build then leaves out the worker condition and
    // RenderPage prints the general caption instead of a name.
    m_nWorkerID = pView->m_worker.m_hWnd != nullptr ? pView->m_worker.GetRowID(nullptr) : -1;
    m_sWorkerName.Empty();
    if (pView->m_worker.m_hWnd != nullptr)
        pView->m_worker.GetWindowText(m_sWorkerName);
}

void CRepPeriodTandorDoc::OnInitHTML(CAccStringT& acc) {
    ReadView();
    try {
        // Without a chosen point the empty table would look like a period without visits.
        if (CheckServicePoints())
            Build(acc);
    } catch (const CString& text) {
        DieMessage(Translate(u"Возникла ошибка при формировании отчета", u"msgReportGenError"), text);
    }
    // The error pages are written into the document's text: they are the report's.
    if (&acc != &m_html && acc.IsEmpty()) {
        acc.Append(m_html.GetString());
    }
}

// A URL the table handles itself only changes how it is shown, so the page is drawn from the kept
// table; other URLs go to the base class.
int CRepPeriodTandorDoc::OnProcessURL(LPCWSTR pszURL) {
    if (m_tab.OnProcessURL(pszURL)) {
        // RenderPage appends, so without emptying the text the new page would follow the old one.
        m_html.Empty();
        RenderPage(m_html);
        if (CRepView* pView = GetView())
            pView->SetHTML(m_html.GetString());
        return 1;
    }
    return CRepVisitsDoc::OnProcessURL(pszURL);
}

void CRepPeriodTandorDoc::RenderPage(CAccStringT& out) {
    m_tab.SetDefaultHDRTDStyle(u"background:#cccccc;width:60px;text-align:center");
    // Counterpart of KeepExpanded in Build: the kept state has to be back before BuildHTML writes
    // the lines.
    m_tab.RestoreExpanded();
    m_tab.ClearExpanded();
    CAccStringT table;
    m_tab.BuildHTML(table, nullptr);
    const CString worker =
        m_nWorkerID < 1 ? Translate(u"Все социальные работники", u"msgAllSocialWorkers") : m_sWorkerName;
    CHTMLTemplate tpl(IDR_PERIOD_TANDOR_PAGE);
    CxString page = tpl.GetTemplate(u"BODY");
    const CString title = SafeHTML(GetReportTitle());
    const CString from = m_dtFrom.Format(VAR_DATEVALUEONLY, LANG_USER_DEFAULT);
    const CString to = m_dtTo.Format(VAR_DATEVALUEONLY, LANG_USER_DEFAULT);
    const CString workerHTML = SafeHTML(worker);
    // The arguments are pairs of placeholder and text, closed by nullptr. Title and worker are
    // escaped first; the table and the list of points go in as they are.
    page.StrTr(u"%TITLE%", title.GetString(), u"%POSH_LIST%", m_sPoshText.GetString(), u"%DATE_FROM%",
               from.GetString(), u"%DATE_TO%", to.GetString(), u"%WORKER%", workerHTML.GetString(), u"%BODY%",
               table.GetString(), nullptr);
    out.Append(page);
}

void CRepPeriodTandorDoc::Build(CAccStringT& acc) {
    CxTabCalcEx& tab = m_tab;
    // Must come before Reset, which discards the lines whose state is to be kept.
    tab.KeepExpanded();
    tab.Reset();
    acc.Empty();
    const BOOL bCons = IsConsultations();

    // In a column key the first number picks the section: 0 sex, 1 age, 2 vulnerable group. The
    // second is the value within it, with (0,0), (1,-1) and (2,-1) as the section headings.
    CNdxToIDMap<Key> cols;
    CNdxToIDMap<Key> rows;
    cols.InitHashTable(kKeyBuckets);
    rows.InitHashTable(kKeyBuckets);
    CxSQL* pSQL = CxSQL::GetAppConnection();
    if (pSQL == nullptr)
        throw Tr(u"Нет соединения с базой данных");
    // Every quantity statement joins this table of chosen points, so it has to exist before the
    // first of them runs.
    if (!m_filter.CreateTable())
        throw SafeHTML(pSQL->GetSqlErrorString());

    // A line only for a new key; a refused line (its id taken) keeps the first one's title.
    auto addCol = [&](const Key& key, LONG nParent, const CString& title, int bExpand) {
        // GetID returns the line number for a known key too, so callers can use the result as a
        // parent either way.
        int bNew = 0;
        const LONG nID = cols.GetID(key, &bNew);
        if (bNew)
            if (CxTabLine* pLine = tab.GetCols().Map(nID, nParent)) {
                pLine->SetTitle(title);
                pLine->Expand(bExpand);
            }
        return nID;
    };
    const LONG nSex = addCol(Key(0, 0), 0, Tr(u"По полу"), 0);
    addCol(Key(0, 1), nSex, Translate(u"Мужской", u"msgGen_mujskoyi_566743875"), 1);
    addCol(Key(0, 2), nSex, Translate(u"Женский", u"msgGen_jenskiyi_1907555100"), 1);
    addCol(Key(0, 3), nSex, Translate(u"Трансгендер", u"msgGen_transgende_1464018538"), 1);
    // Code 9, like kNoCode in the other two sections, matches the constants the referrals
    // statement returns for sex, birth year and client type.
    if (bCons)
        addCol(Key(0, 9), nSex, Tr(u"Без кода"), 1);
    const LONG nAge = addCol(Key(1, -1), 0, Tr(u"По возрастной группе"), 0);
    // The table is kept in ascending order of the lower bounds.
    for (POSITION pos = m_ageGroups.InitScan(); m_ageGroups.ScanNext(pos);) {
        const CAgeGroups::AGD* pGroup = m_ageGroups.Current(pos);
        // Keyed by the group's Number because the quantities are later looked up by the result of
        // GetAgeGroup.
        addCol(Key(1, pGroup->Number), nAge, pGroup->Title, 0);
    }
    if (bCons)
        addCol(Key(1, kNoCode), nAge, Tr(u"Без кода"), 1);
    // The last group, "Возраст не определен", takes the ages that fit no group as well.
    const LONG nUnknownAge = m_ageGroups.GetAgeGroup(std::numeric_limits<LONG>::max());

    // R is the dated statement with its worker and place; V and D belong to it through nReportID.
    // C is the client of a V record, and H adds the client's nClientType.
    const PeriodReportTables t;
    const CString& R = t.R;
    const CString& V = t.V;
    const CString& D = t.D;
    const CString& C = t.C;
    const CString& H = t.H;
    const CString F = m_filter.GetName();
    // Shared by the client types and quantities statements, so the columns and the figures cover
    // the same period and worker. Worker 17 adds " AND R.nWorker1=17", with R's table name.
    const CString period = PeriodReportWhere(
        t, m_dtFrom, m_dtTo, m_nWorkerID < 1 ? CString() : u" AND " + R + u".nWorker1=" + Num(m_nWorkerID));
    // An inner join: statements from points outside the filter drop out.
    const CString points = u" JOIN " + F + u" AS Filter ON Filter.ROWID=" + R + u".nWorkPlace";

    // Statement 1: a column for every vulnerable group of the period's clients, also one that only
    // the other report's items reach; NULL (no dated row) reads 0.
    const LONG nTypes = addCol(Key(2, -1), 0, Tr(u"По уязвимой группе"), 0);
    {
        CxResult types = Select(pSQL, ClientTypesStatement(t, F, period));
        while (types.FetchRow()) {
            const LONG nType = types.LFieldValue(LONG{0});
            addCol(Key(2, nType), nTypes, ConfigListTitle(u"RISKGROUP", nType, CString()), 0);
        }
    }
    if (bCons)
        addCol(Key(2, kNoCode), nTypes, Tr(u"Без кода"), 1);

    // Rows: the total, then the directory's items under their groups.
    auto rowOnce = [&](const Key& key, LONG nParent, const CString& title, int bExpand, LONG nData) {
        // The second number of a row key tells the kind of line: 0 a group or type, -1 a service
        // subgroup, 1 an item. For consultations it is -v for a type with outcome v and v for an
        // item with that outcome.
        int bNew = 0;
        const LONG nID = rows.GetID(key, &bNew);
        if (bNew)
            if (CxTabLine* pLine = tab.GetRows().Map(nID, nParent)) {
                pLine->SetTitle(title);
                pLine->Expand(bExpand);
                pLine->SetData(static_cast<unsigned long>(nData));
            }
        return nID;
    };
    const LONG nTotal = rowOnce(Key(0, 2), 0, Tr(u"Всего"), 1, 0);
    const std::vector<LONG> outcomes = ConsultationOutcomes();
    std::unordered_set<LONG> excluded;
    excluded.reserve(kExcludedBuckets);
    {
        CxResult items = Select(pSQL, DirectoryItemsStatement(t));
        xMaterialType* pTypes = g_pMaterialType.Get();
        // The walk also gathers the excluded items, so it has to finish before the clause for the
        // quantities is built from them.
        ForEachReportItem(items, bCons, excluded, [&](const PeriodReportItem& item) {
            if (bCons) {
                const CString clipped = ClipClientCode(item.name);
                // One pair of lines per outcome: item 35 of config group 4 with outcome 2 gets
                // type line (4,-2) and below it item line (35,2).
                for (LONG v : outcomes) {
                    const CString outcome = EnumItemTitle(g_pConsAndDir.Get(), v);
                    const LONG nType = rowOnce(
                        Key(item.nConfigGroup, -v), nTotal,
                        ConfigListTitle(u"REFERRALTYPES", item.nConfigGroup, Tr(u"Ошибка")) + u", " + outcome,
                        0, item.nConfigGroup);
                    rowOnce(Key(item.nID, v), nType, clipped + u", " + outcome, 0, 0);
                }
                return;
            }
            // Ordinary items hang as total, group, type, item; service items as total, type,
            // config group, item; information items as total, type, item.
            const LONG G = item.nGroup;
            LONG nParent = nTotal;
            if (G != kServiceGroup && G != kInformationGroup)
                nParent = rowOnce(Key(G, 0), nTotal, EnumItemTitle(pTypes, G), 1, 0);
            nParent = rowOnce(Key(item.nType, 0), nParent, EnumItemTitle(pTypes, item.nType), 0, 0);
            if (G == kServiceGroup)
                nParent = rowOnce(Key(item.nConfigGroup, -1), nParent,
                                  ConfigListTitle(u"SERVICES", item.nConfigGroup, Tr(u"Ошибка")), 0, 0);
            rowOnce(Key(item.nID, 1), nParent, item.name, 0, 0);
        });
    }

    // Statement 3: the quantities. Grouped by year too, so an age is the age in that year; the
    // other report's items stay on the server.
    const CString quantity =
        bCons ? u"COUNT(*) AS nCount," + V + u".nCount AS nSubID" : u"SUM(" + V + u".nCount) AS nCount";
    const CString skipped = ExcludedItemsClause(t, excluded);
    std::vector<CxResult> results;
    // For materials nCount is a quantity to sum. For consultations it is a mask of outcomes, so
    // records are counted per distinct mask, returned as nSubID. The left join keeps clients
    // without an H record, and MAX(dDate) lies in the grouped year, which is all the age needs.
    results.push_back(
        Select(pSQL, u"SELECT " + quantity + u"," + C + u".nSex," + C + u".nBirthYear," + H +
                         u".nClientType," + V + u".nItem,MAX(" + R + u".dDate) AS dDate FROM " + R +
                         u" JOIN " + V + u" ON " + V + u".nReportID=" + R + u".ROWID JOIN " + C + u" ON  " +
                         C + u".ROWID=" + V + u".nClientID LEFT JOIN " + H + u" ON " + H + u".nLastLinkID=" +
                         V + u".nClientID" + points + period + skipped + u" GROUP BY " + C + u".nSex," + C +
                         u".nBirthYear," + H + u".nClientType," + V + u".nItem,YEAR(" + R + u".dDate)" +
                         (bCons ? u"," + V + u".nCount" : CString())));
    // Statement 4: the referrals of the statements, which name no client.
    if (bCons)
        results.push_back(
            Select(pSQL, u"SELECT SUM(nCount) AS nCount,nConsultKey AS nSubID,9 AS nSex,-1000 AS "
                         u"nBirthYear,-1000 AS nClientType," +
                             D + u".nItem,'1900-01-01' AS dDate FROM " + R + u" JOIN " + D + u" ON " + D +
                             u".nReportID=" + R + u".ROWID" + points + period + u" GROUP BY  " + D +
                             u".nItem," + D + u".nConsultKey"));

    struct Quantity {
        LONG nItem, nSex, nAge, nType, nFlags;
        double dValue;
    };
    std::vector<Quantity> quantities;
    for (size_t i = 0; i < results.size(); ++i) {
        CxResult& values = results[i];
        const bool bReferrals = i > 0;
        const LONG nColItem = values.FieldPos(u"nItem");
        const LONG nColCount = values.FieldPos(u"nCount");
        // The materials statement has no nSubID; this position is used only for consultations.
        const LONG nColSub = values.FieldPos(u"nSubID", 1);
        const LONG nColDate = values.FieldPos(u"dDate");
        const LONG nColSex = values.FieldPos(u"nSex");
        const LONG nColBirth = values.FieldPos(u"nBirthYear");
        const LONG nColType = values.FieldPos(u"nClientType");
        while (values.FetchRow()) {
            Quantity q{values.LFieldValue(nColItem),
                       values.LFieldValue(nColSex),
                       0,
                       values.LFieldValue(nColType),
                       bCons ? values.LFieldValue(nColSub) : 0,
                       values.DFieldValue(nColCount)};
            // Still needed after the server's filter: the referrals statement does not carry the
            // exclusion clause.
            if (excluded.count(q.nItem) != 0)
                continue;
            if (bReferrals) {
                // Set directly, since the placeholder values would compute as 1900 - (-1000) =
                // 2900, an age and not "no code".
                q.nAge = kNoCode;
            } else {
                // A difference of years, without regard to the birthday: born in 1990 and visited
                // in 2012 gives 22 in any month.
                q.nAge = m_ageGroups.GetAgeGroup(values.DTFieldValue(nColDate).GetYear() -
                                                 values.LFieldValue(nColBirth));
                if (q.nAge < 0)
                    q.nAge = nUnknownAge;
            }
            quantities.push_back(q);
        }
    }
    for (const Quantity& q : quantities) {
        // Each quantity goes into one column of each section, so the sections are three breakdowns
        // of the same figures and must not be added together.
        const LONG colIDs[] = {cols.Lookup(Key(0, q.nSex)), cols.Lookup(Key(1, q.nAge)),
                               cols.Lookup(Key(2, q.nType))};
        auto put = [&](LONG nRow) {
            for (LONG nCol : colIDs)
                tab.Add(nRow, nCol, q.dValue);
        };
        if (!bCons) {
            const LONG nRow = rows.Lookup(Key(q.nItem, 1));
            // A negative number means the directory gave no line for this item; it is reported as
            // missing and its quantity stays out of the table.
            if (nRow < 0) {
                CollectMissingItem(FALSE, q.nItem);
                continue;
            }
            put(nRow);
            continue;
        }
        // A record counts under every outcome in its mask: mask 5 with a count of 3 adds 3 to
        // outcome 1 and 3 to outcome 4. A mask of 0 adds nothing.
        for (LONG v : outcomes) {
            if ((q.nFlags & v) == 0)
                continue;
            const LONG nRow = rows.Lookup(Key(q.nItem, v));
            if (nRow < 0) {
                CollectMissingItem(TRUE, q.nItem);
                continue;
            }
            put(nRow);
        }
    }

    // The sums are kept as double but are whole counts, so no decimals are shown.
    tab.GetReformater().SetFloatDigitCount(0);
    // Kept in a member because a later redraw from OnProcessURL needs it without running Build.
    m_sPoshText = m_filter.GetPoshList();
    RenderPage(acc);
}

// ---- the consultations

IMPLEMENT_DYNCREATE(CRepPeriodTandorConsDoc, CRepPeriodTandorDoc)

CString CRepPeriodTandorConsDoc::GetReportTitle() {
    // RenderPage calls GetReportTitle, so this title also heads the page drawn by the shared code.
    return Translate(u"Отчет за период по консультациям и перенаправлениям",
                     u"CRepPeriodTandorConsDoc::GetReportTitle");
}
