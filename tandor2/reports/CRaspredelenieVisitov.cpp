/*
 * Turns one month of service statements into an HTML page of bar diagrams. BuildReport fixes the
 * month, runs the single statement from CountsStatement and walks its rows point by point, adding
 * them to a map of counts. After the rows of a point, ProcessPosh writes a row of diagrams and
 * BuildDiagram draws each one. The all-points rows must come first, because they settle
 * m_setRiskTypes, which decides the diagrams of every later row. The template sections are cut up
 * on first use and dropped when the next build starts.
 */
#include "tandor2/reports/CRaspredelenieVisitov.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/Escaping.h"
#include "pelmarlib/html/ReportParts.h"
#include "pelmarlib/core/NumberFormat.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/WinApi.h"
#include "tandor2/database/DataDictionary.h"
#include "tandor2/reportengine/ReportConfig.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <cmath>

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

const DLGITEMTEMPLATE kItems[] = {
    {u"STATIC", u"Дата начала:", 0xFFFF, kChild, 0, 7, 9, 60, 8},
    {u"SysDateTimePick32", u"", IDC_REPORT_FROMDATE, kChild | WS_TABSTOP, 0, 70, 7, 80, 14},
    {u"STATIC", u"Проект:", 0xFFFF, kChild, 0, 7, 29, 60, 8},
    {u"COMBOBOX", u"", IDC_RASPREDELENIE_PROJECT, kChild | WS_TABSTOP | CBS_DROPDOWN | CBS_SORT, 0, 70, 27,
     180, 14},
    {u"BUTTON", u"Детальный отчет (включая ПОУ)", IDC_RASPREDELENIE_DETAILED,
     kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 7, 47, 250, 10},
    {u"BUTTON", u"Индивидуальный масштаб для каждой уязвимой группы.", IDC_RASPREDELENIE_OWN_SCALE,
     kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 7, 61, 250, 10},
    {u"STATIC", u"Организации и ПОУ", 5167, kChild, 0, 7, 79, 150, 8},
    {u"BUTTON", u" ", IDC_POSH_CHECK, kChild | WS_TABSTOP, 0, 200, 76, 14, 14},
    {u"BUTTON", u" ", IDC_POSH_UNCHECK, kChild | WS_TABSTOP, 0, 216, 76, 14, 14},
    {u"BUTTON", u"гр", IDC_POSH_GROUPING, kChild | WS_TABSTOP, 0, 232, 76, 14, 14},
    // Organisations open onto their service points.
    {u"SysTreeView32", u"", IDC_POSH_TREE,
     kChild | WS_TABSTOP | WS_BORDER | TVS_CHECKBOXES | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT, 0, 7,
     92, 250, 150},
};
const DLGTEMPLATE kTemplate{WS_CHILD | DS_CONTROL | DS_SETFONT,
                            0,
                            0,
                            0,
                            264,
                            250,
                            u"",
                            u"MS Shell Dlg",
                            8,
                            kItems,
                            std::size(kItems)};
const platform::DialogRegistration s_template(u"tandor2", platform::ResourceModuleKind::Program,
                                              IDD_RASPREDELENIE_VISITOV, kTemplate);

using reportconfig::Translate;

CString Num(long n) {
    CString s;
    s.Format(u"%ld", n);
    return s;
}

// std::to_chars writes digits without a terminator, so they are widened one by one and appended by
// length. The longest 32-bit value, -2147483648, takes eleven of the sixteen places.
void AppendNumber(CAccStringT& acc, int n) {
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    char16_t text[16];
    int nLength = 0;
    for (const char* p = digits; p != end; ++p)
        text[nLength++] = static_cast<char16_t>(*p);
    acc.AppendN(text, nLength);
}

// Null when there is no application object or its configuration is of another type, so callers
// test the result before they read a list from it.
xConfiguration::xLanguage* CurrentLanguage() {
    auto* pConfig = g_pThisAPP != nullptr ? dynamic_cast<xConfiguration*>(g_pThisAPP->GetConfig()) : nullptr;
    return pConfig != nullptr ? pConfig->GetCurrentConfigLanguage() : nullptr;
}

} // namespace

IMPLEMENT_DYNAMIC(CRaspredelenieVisitov, CTandorReport_Dialog)

CRaspredelenieVisitov::CRaspredelenieVisitov() : CTandorReport_Dialog(IDD_RASPREDELENIE_VISITOV) {
    m_template.LoadTemplate(IDR_RASPREDELENIE_VISITOV_TEMPLATE);
}

CRaspredelenieVisitov::~CRaspredelenieVisitov() = default;

void CRaspredelenieVisitov::OnFloatingInit(UINT nFlag) {
    CTandorReport_Dialog::OnFloatingInit(nFlag);
    FloatPoshTree(nFlag);
}

CString CRaspredelenieVisitov::GetReportTitle() {
    return Translate(u"Распределение визитов", u"msgRaspredelenieVisitov");
}

void CRaspredelenieVisitov::DoDataExchange(CDataExchange* pDX) {
    CTandorReport_Dialog::DoDataExchange(pDX);
    if (pDX->m_bSaveAndValidate) {
        SetMonthPeriod();
        m_bDetailed = IsDlgButtonChecked(IDC_RASPREDELENIE_DETAILED) == BST_CHECKED;
        m_bOwnScale = IsDlgButtonChecked(IDC_RASPREDELENIE_OWN_SCALE) == BST_CHECKED;
    }
    // The combo is bound once; a later loading exchange finds it bound.
    if (pDX->m_bSaveAndValidate || m_cbProject.GetSafeHwnd() == nullptr) {
        xConfiguration::xLanguage* pLanguage = CurrentLanguage();
        m_cbProject.DX(pDX, IDC_RASPREDELENIE_PROJECT, pLanguage != nullptr ? &pLanguage->m_PrjList : nullptr,
                       0, nullptr);
        // A project's title may be longer than the field: the drop-down shows it whole.
        if (!pDX->m_bSaveAndValidate)
            m_cbProject.FitDropToElements();
    }
}

// Both failures leave as a thrown piece of escaped HTML, so a caller that gets a result back needs
// no check of its own.
CxResult CRaspredelenieVisitov::QueryOrThrow(const CString& sql) {
    CxSQL* pSQL = CxSQL::Resolve(nullptr);
    if (pSQL == nullptr)
        throw SafeHTML(Translate(u"Нет соединения с базой данных", u"msgNoDatabaseConnection"));
    CxResult result = pSQL->Query(sql);
    if (!result.isValid())
        throw SafeHTML(sql) + u"<br><b>" + SafeHTML(pSQL->GetSqlErrorString()) + u"</b>";
    return result;
}

// The inner query counts the statements of each client; the outer one turns that into a bucket and
// counts the clients of equal type and bucket. With nMonths 1, a client in 3 statements falls in
// bucket 3 and one in 12 statements in bucket 7. The roll-up also yields a grand total without a
// client id, which the inner join to the client table drops, since NULL matches no ROWID.
CString CRaspredelenieVisitov::CountsStatement(const CString& filter, const CxOleDateTime& from,
                                               const CxOleDateTime& to, long nProject, int nMonths,
                                               bool bPerPoint) {
    const CString report = g_pTableDailyReport->GetTableName();
    const CString visits = g_pTableDailyVisits->GetTableName();
    const CString clients = g_pTableClientData->GetTableName();
    const CString changes = g_pTableClientDataChanges->GetTableName();
    const CString points = g_pTableWorkPlace->GetTableName();
    const CString project = nProject == -1 ? CString() : u" AND r.nProject=" + Num(nProject);
    // Each client's visits (statements that list him) are counted first, and only then is each
    // client looked up, once. A statement has one point, so per point the statements are counted
    // by client and point, and the roll-up's rows of each client alone are the all-points row's.
    CString sql = u"SELECT IFNULL(t.nWorkPlace,-1) AS nPoint,COUNT(*) AS nClients," + changes +
                  u".nClientType,LEAST(t.nVisits DIV " + Num(nMonths) + u",7) AS nBucket" +
                  (bPerPoint ? u"," + points + u".cString" : CString()) + u" FROM (SELECT v.nClientID," +
                  (bPerPoint ? u"r.nWorkPlace," : u"NULL AS nWorkPlace,") +
                  u"COUNT(DISTINCT v.nReportID) AS nVisits FROM " + report + u" AS r JOIN " + filter +
                  u" AS Filter ON Filter.ROWID=r.nWorkPlace JOIN " + visits +
                  u" AS v ON v.nReportID=r.ROWID WHERE r.dDate BETWEEN '" + from.Format(u"%Y-%m-%d") +
                  u"' AND '" + to.Format(u"%Y-%m-%d") + u"'" + project + u" GROUP BY v.nClientID" +
                  (bPerPoint ? u",r.nWorkPlace WITH ROLLUP" : u"") + u") AS t JOIN " + clients + u" ON " +
                  clients + u".ROWID=t.nClientID LEFT JOIN " + changes + u" ON " + changes +
                  u".nLastLinkID=t.nClientID";
    // IS NOT NULL gives 0 for the all-points rows and 1 for the rest, which puts the former on
    // top. The point id closes the sort so that two points of the same name don't mix their rows:
    // BuildReport takes a change of id as the end of a point.
    if (bPerPoint)
        // The all-points row first, then the points by name.
        sql += u" LEFT JOIN " + points + u" ON " + points + u".ROWID=t.nWorkPlace GROUP BY t.nWorkPlace," +
               changes + u".nClientType,nBucket ORDER BY t.nWorkPlace IS NOT NULL," + points +
               u".cString,t.nWorkPlace";
    else
        sql += u" GROUP BY " + changes + u".nClientType,nBucket";
    return sql;
}

void CRaspredelenieVisitov::BuildReport(CAccStringT& acc, BHTMLPARAM&) {
    m_setRiskTypes.clear();
    // The template's sections are taken afresh for every build.
    m_pSections.reset();
    // The filter's table is named in the statement and its list of points is printed at the end,
    // so the object has to live through the whole build.
    CPoshFilter filter;
    // Without a tree window the choice saved for the program holds.
    filter.CreateTable(m_poshList.GetSafeHwnd() != nullptr ? &m_poshList : nullptr);
    const long nProject = m_cbProject.GetSafeHwnd() != nullptr ? m_cbProject.GetRowID(nullptr) : -1;
    m_dtFrom.SetDate(m_dtFrom.GetYear(), m_dtFrom.GetMonth(), 1);
    m_dtTo.SetDate(m_dtFrom.GetYear(), m_dtFrom.GetMonth(), m_dtFrom.GetLastMonthDay());

    const double days = static_cast<double>(m_dtTo - m_dtFrom);
    // Rounded by half a second away from zero, then cut to whole days.
    const long nWholeDays = static_cast<long>(std::trunc(days + (days < 0 ? -0.5 : 0.5) / 86400));
    // A 31-day month gives a difference of 30 days and so 1; a February of 28 days gives 27 and a
    // quotient of 0, which is lifted to 1. The value is a divisor in the statement, so it must not
    // be 0.
    const int nMonths = static_cast<int>(std::max(1L, nWholeDays / 30));

    // The ids of the risk groups are used as bits and joined in a mask: ids 1, 2 and 4 give 7.
    // Without a language the mask stays 0 and no group is counted.
    long nMask = 0;
    if (xConfiguration::xLanguage* pLanguage = CurrentLanguage()) {
        auto& groups = pLanguage->m_RiskGroup;
        for (POSITION pos = groups.InitScan(); groups.ScanNext(pos);)
            nMask |= groups.Current(pos)->ID;
    }

    // Every row's counts in one statement: clients per point (none: all points), risk group and
    // bucket, the all-points rows first.
    CxResult rows = QueryOrThrow(
        CountsStatement(filter.GetName(), m_dtFrom, m_dtTo, nProject, nMonths, m_bDetailed != FALSE));

    const CString all = Translate(u"Все пункты предоставления услуг", u"CRaspredelenieVisitov::BuildHTML");
    const CString worker = Translate(u"Все социальные работники", u"msgAllSocialWorkers");
    const CString progress =
        Translate(u"Обрабатывается пункт предоставления услуг %s", u"CRaspredelenieVisitov::ProcessPosh");
    CAccStringT body;
    // A row per point: the view shows them in parts, each under the row of all points.
    CReportPartMarks marks(body);
    // -1 is the point id the statement gives to the all-points rows, so the first pass of the loop
    // below takes just these.
    long nPoint = -1;
    CString name = all;
    Counts counts;
    bool bRow = rows.FetchRow();
    // The rows of one point, then its diagrams.
    for (bool bAllPoints = true; bAllPoints || bRow; bAllPoints = false) {
        for (; bRow && rows.LFieldValue(LONG{0}) == nPoint; bRow = rows.FetchRow()) {
            const int nClients = static_cast<int>(rows.LFieldValue(1));
            const long nType = rows.LFieldValue(2);
            const int nBucket = static_cast<int>(rows.LFieldValue(3));
            // A client's type may carry several bits and counts in the diagram of each: type 5
            // under mask 7 goes to groups 1 and 4. The test for a positive bit ends the walk
            // should the shift reach the sign bit.
            for (long nBit = 1; nBit > 0 && nBit <= nMask; nBit <<= 1) {
                if ((nType & nBit) == 0)
                    continue;
                // The rows of single points count clients that are in the all-points rows too, so
                // they bring no new group. The ordered set keeps a group in the same column down
                // the page.
                if (bAllPoints)
                    m_setRiskTypes.insert(static_cast<int>(nBit));
                AddToBucket(counts, nBucket, nBit, nClients);
            }
        }
        CString text = progress;
        text.Replace(u"%s", name);
        SetProgessMessage(text);
        ProcessPosh(name, counts, body);
        if (bAllPoints)
            marks.BeginRows();
        else
            marks.RowDone();
        counts.clear();
        // The row in hand is the first of the next point and is not yet counted. Column 4, the
        // name, is selected when counting per point; without that every row has id -1 and none is
        // left here.
        if (bRow) {
            nPoint = rows.LFieldValue(LONG{0});
            name = rows.SFieldValue(4);
        }
    }
    marks.EndRows();
    // The body is appended where it stands, not copied into the page and the page into the text.
    const CString list = filter.GetPoshList();
    // The lambdas below keep references, not copies, so these strings are named locals that live
    // until Fill returns.
    const CString from = m_dtFrom.Str(), to = m_dtTo.Str(), workerText = SafeHTML(worker);
    const auto text = [](const CString& value) {
        return [&value](CAccStringT& out) { out.AppendN(value.GetString(), value.GetLength()); };
    };
    // Fillers are matched to keys by position: list, worker, from, to and body follow the order in
    // which GetSections names the keys of BODY.
    GetSections().page.Fill(acc, text(list), text(workerText), text(from), text(to),
                            [&](CAccStringT& out) { out.AppendN(body.GetString(), body.GetLength()); });
}

void CRaspredelenieVisitov::ProcessPosh(LPCTSTR pszName, const Counts& counts, CAccStringT& acc) {
    int nLargest = -1;
    // On a common scale the largest single bucket of all groups at this point sets the height for
    // the whole row: maxima of 18 and 5 are both drawn against 18. With -1 each diagram finds its
    // own.
    if (!m_bOwnScale) {
        nLargest = 0;
        for (const auto& [bit, buckets] : counts)
            for (const auto& [bucket, clients] : buckets)
                nLargest = std::max(nLargest, clients);
    }
    const Sections& sections = GetSections();
    const CString name = SafeHTML(CString(pszName));
    sections.row.Fill(
        acc, [&](CAccStringT& out) { out.Append(name); },
        [&](CAccStringT& out) {
            // A group with no clients at this point still gets a diagram, with all buckets at
            // zero, so the columns stay aligned.
            for (const int nRisk : m_setRiskTypes) {
                Buckets buckets{};
                if (const auto found = counts.find(nRisk); found != counts.end())
                    for (const auto& [bucket, clients] : found->second)
                        buckets[static_cast<size_t>(bucket)] += clients;
                sections.risk.Fill(out,
                                   [&](CAccStringT& cell) { BuildDiagram(buckets, nRisk, cell, nLargest); });
            }
        });
}

void CRaspredelenieVisitov::AddToBucket(Counts& counts, int nValue, long nBit, int nClients) {
    // ProcessPosh uses the bucket as an index into a fixed array, so values outside 0 to 7 are
    // pulled to the nearer end: 9 counts as 7.
    const int nBucket = std::clamp(nValue, 0, kBuckets - 1);
    counts[nBit][nBucket] += nClients;
}

// The text "a%POSH%b%BODY%c" with the keys %POSH% and %BODY% becomes the texts a, b, c and the key
// numbers 0, 1. There is one more text than there are keys, and Fill relies on it when it ends
// with the last text.
CRaspredelenieVisitov::Filled::Filled(const CString& text, std::initializer_list<LPCTSTR> keys) {
    // One pass, as the templates are filled: at each place the first key that stands there.
    const LPCTSTR psz = text.GetString();
    const int nLength = text.GetLength();
    int nFrom = 0;
    for (int i = 0; i < nLength;) {
        int nKey = 0, nKeyLength = 0;
        for (const LPCTSTR pszKey : keys) {
            const int n = static_cast<int>(std::char_traits<char16_t>::length(pszKey));
            if (n > 0 && n <= nLength - i && std::char_traits<char16_t>::compare(psz + i, pszKey, n) == 0) {
                nKeyLength = n;
                break;
            }
            ++nKey;
        }
        if (nKeyLength == 0) {
            ++i;
            continue;
        }
        m_texts.push_back(text.Mid(nFrom, i - nFrom));
        m_keys.push_back(nKey);
        i += nKeyLength;
        nFrom = i;
    }
    m_texts.push_back(text.Mid(nFrom));
}

const CRaspredelenieVisitov::Sections& CRaspredelenieVisitov::GetSections() {
    // BuildReport's reset makes the next call cut the sections again, so no reference to them may
    // be held across builds.
    if (m_pSections == nullptr) {
        const auto section = [&](LPCTSTR pszName) { return CString(m_template.GetTemplate(pszName)); };
        // The values follow the member order of Sections, and the position of a key in its list is
        // the number Fill compares with; axis starts empty and is filled below.
        m_pSections.reset(new Sections{
            {section(u"BODY"), {u"%POSH_LIST%", u"%WORKER%", u"%DATE_FROM%", u"%DATE_TO%", u"%BODY%"}},
            {section(u"POSH"), {u"%POSH%", u"%BODY%"}},
            {section(u"POSH.RISK"), {u"%BODY%"}},
            {section(u"DIAGRAMM"), {u"%ROWS%", u"%RISKGROUP%", u"%COLSPAN%"}},
            {section(u"DIAGRAMM.ROW"), {u"%Y%", u"%CELLS%"}},
            {section(u"DIAGRAMM.CELL"), {u"%VALUE%"}},
            section(u"DIAGRAMM.CELL.BLUE"),
            CString()});
        // The axis is the same under every diagram.
        CxString labels;
        for (int b = 0; b < kBuckets; ++b) {
            const CString label = b == 0 ? CString(u"<1") : b == kBuckets - 1 ? u">=" + Num(b) : Num(b);
            CxString x = m_template.GetTemplate(u"DIAGRAMM.X");
            x.ReplaceEx(u"%VALUE%", SafeHTML(label).GetString());
            labels += x;
        }
        CxString bottom = m_template.GetTemplate(u"DIAGRAMM.BOTTOM");
        bottom.ReplaceEx(u"%CELLS%", labels.GetString());
        m_pSections->axis = bottom;
    }
    return *m_pSections;
}

void CRaspredelenieVisitov::BuildDiagram(const Buckets& buckets, int nRiskGroup, CAccStringT& acc,
                                         int nLargest) {
    if (nLargest == -1)
        nLargest = std::max(0, *std::max_element(buckets.begin(), buckets.end()));
    // The largest count spans nine of the ten rows and leaves the top one for its figure: 18 gives
    // a step of 2 and row tops from 20 down to 2. The lower bound of 1 keeps small counts at one
    // client per row.
    const double step = std::max(1.0, nLargest != 0 ? nLargest / 9.0 : 1.0);
    const Sections& sections = GetSections();
    CString title;
    if (xConfiguration::xLanguage* pLanguage = CurrentLanguage())
        title = pLanguage->m_RiskGroup.IDToString(nRiskGroup, u"");
    const auto rows = [&](CAccStringT& out) {
        for (int p = 10; p >= 1; --p) {
            const int nTop = static_cast<int>(Round(p * step, 2));
            const int nBelow = static_cast<int>(Round((p - 1) * step, 0));
            sections.diagramRow.Fill(
                out, [&](CAccStringT& y) { AppendNumber(y, nTop); },
                [&](CAccStringT& cells) {
                    // With a step of 2, a count of 5 is painted in the rows with tops 2 and 4, and
                    // the row with top 6 shows the figure 5, because 5 reaches that row's lower
                    // edge of 4.
                    for (const int nCount : buckets) {
                        if (nCount >= nTop) {
                            cells.AppendN(sections.blue.GetString(), sections.blue.GetLength());
                            continue;
                        }
                        sections.cell.Fill(cells, [&](CAccStringT& value) {
                            if (nCount != 0 && nCount >= nBelow)
                                AppendNumber(value, nCount);
                            else
                                value.AppendN(u"&nbsp;", 6);
                        });
                    }
                });
        }
        out.AppendN(sections.axis.GetString(), sections.axis.GetLength());
    };
    sections.diagram.Fill(
        acc, rows, [&](CAccStringT& out) { out.Append(SafeHTML(title)); },
        [&](CAccStringT& out) { AppendNumber(out, kBuckets); });
}
