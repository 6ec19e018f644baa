#include "tandor2/reports/CRaspredelenieVisitov.h"

#include "dbcore/sqlaccess/CxSQLTempTable.h"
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
const DLGTEMPLATE kTemplate{WS_CHILD | DS_CONTROL | DS_SETFONT, 0, 0, 0, 264, 250, u"", u"MS Shell Dlg", 8,
                            kItems, std::size(kItems)};
const platform::DialogRegistration s_template(u"tandor2", platform::ResourceModuleKind::Program,
                                              IDD_RASPREDELENIE_VISITOV, kTemplate);

using reportconfig::Translate;

CString Num(long n) {
    CString s;
    s.Format(u"%ld", n);
    return s;
}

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

CxResult CRaspredelenieVisitov::QueryOrThrow(const CString& sql) {
    CxSQL* pSQL = CxSQL::Resolve(nullptr);
    if (pSQL == nullptr)
        throw SafeHTML(Translate(u"Нет соединения с базой данных", u"msgNoDatabaseConnection"));
    CxResult result = pSQL->Query(sql);
    if (!result.isValid())
        throw SafeHTML(sql) + u"<br><b>" + SafeHTML(pSQL->GetSqlErrorString()) + u"</b>";
    return result;
}

void CRaspredelenieVisitov::BuildReport(CAccStringT& acc, BHTMLPARAM&) {
    m_setRiskTypes.clear();
    CPoshFilter filter;
    // Without a tree window the choice saved for the program holds.
    filter.CreateTable(m_poshList.GetSafeHwnd() != nullptr ? &m_poshList : nullptr);
    const long nProject = m_cbProject.GetSafeHwnd() != nullptr ? m_cbProject.GetRowID(nullptr) : -1;
    m_dtFrom.SetDate(m_dtFrom.GetYear(), m_dtFrom.GetMonth(), 1);
    m_dtTo.SetDate(m_dtFrom.GetYear(), m_dtFrom.GetMonth(), m_dtFrom.GetLastMonthDay());

    const CString report = g_pTableDailyReport->GetTableName();
    const CString visits = g_pTableDailyVisits->GetTableName();
    const CString clients = g_pTableClientData->GetTableName();
    const CString changes = g_pTableClientDataChanges->GetTableName();
    const CString project = nProject == -1 ? CString() : u" AND " + report + u".nProject=" + Num(nProject);

    const CString select =
        u"SELECT " + report + u".nWorkPlace," + visits + u".nClientID,1 AS nCount," + changes +
        u".nClientType FROM " + visits + u" JOIN " + clients + u" ON " + clients + u".ROWID=" + visits +
        u".nClientID JOIN " + report + u" ON " + report + u".ROWID=" + visits + u".nReportID LEFT JOIN " + changes +
        u" ON " + changes + u".nLastLinkID=" + visits + u".nClientID JOIN " + filter.GetName() +
        u" AS Filter ON Filter.ROWID=" + report + u".nWorkPlace WHERE " + report + u".dDate BETWEEN '" +
        m_dtFrom.SQLDate() + u"' AND '" + m_dtTo.SQLDate() + u"'" + project + u" GROUP BY " + report + u".ROWID," +
        visits + u".nClientID";
    // Each row one visit: a client on a statement. The per-point rows read it again, so then it is a
    // table, of a name of its own (a fixed one would meet any other table of that name on the
    // connection); the all-points row alone reads it once, as a derived table.
    CxSQLTempTable table;
    struct Reset {
        CString& s;
        ~Reset() { s.Empty(); }
    } reset{m_sVisits};
    if (m_bDetailed) {
        const CString create = u"CREATE TEMPORARY TABLE " + CString(table.GetName()) + u" AS " + select;
        if (!table.Create(create)) {
            CxSQL* pSQL = table.GetSQL();
            throw SafeHTML(create) + u"<br><b>" +
                SafeHTML(pSQL != nullptr ? pSQL->GetSqlErrorString() : CString()) + u"</b>";
        }
        m_sVisits = table.GetName();
    } else {
        m_sVisits = u"(" + select + u") AS t1";
    }

    const CString worker = Translate(u"Все социальные работники", u"msgAllSocialWorkers");
    CAccStringT body;
    ProcessPosh(-1, Translate(u"Все пункты предоставления услуг", u"CRaspredelenieVisitov::BuildHTML"), body);
    // A row per point: the view shows them in parts, each under the row of all points.
    CReportPartMarks marks(body);
    marks.BeginRows();
    if (m_bDetailed) {
        const CString points = g_pTableWorkPlace->GetTableName();
        CxResult rows = QueryOrThrow(u"SELECT " + points + u".cString," + points + u".nType," + points +
                                     u".ROWID  FROM " + m_sVisits + u" LEFT JOIN " + points +
                                     u" ON " + points + u".ROWID=" + m_sVisits +
                                     u".nWorkPlace GROUP BY " + points + u".ROWID ORDER BY " + points +
                                     u".cString");
        while (rows.FetchRow()) {
            ProcessPosh(rows.LFieldValue(2), rows.SFieldValue(LONG{0}), body);
            marks.RowDone();
        }
    }
    marks.EndRows();
    CxString page = m_template.GetTemplate(u"BODY");
    page.StrTr(u"%POSH_LIST%", filter.GetPoshList().GetString(), u"%WORKER%", SafeHTML(worker).GetString(),
               u"%DATE_FROM%", m_dtFrom.Str().GetString(), u"%DATE_TO%", m_dtTo.Str().GetString(), u"%BODY%",
               body.GetString(), nullptr);
    acc.Append(page);
}

void CRaspredelenieVisitov::ProcessPosh(long nPoshID, LPCTSTR pszName, CAccStringT& acc) {
    const double days = static_cast<double>(m_dtTo - m_dtFrom);
    // Rounded by half a second away from zero, then cut to whole days.
    const long nWholeDays = static_cast<long>(std::trunc(days + (days < 0 ? -0.5 : 0.5) / 86400));
    const int nMonths = std::max(1L, nWholeDays / 30);

    // Each client's visits per month, counted on the server by risk group and bucket: a month's
    // clients need not travel one by one.
    CString sql = u"SELECT COUNT(*) AS nClients,nClientType,LEAST(nVisits,7) AS nBucket FROM (SELECT SUM(nCount) DIV " +
                  Num(nMonths) + u" AS nVisits,nClientType,nClientID FROM " + m_sVisits;
    if (nPoshID != -1)
        sql += u" WHERE nWorkPlace=" + Num(nPoshID);
    sql += u" GROUP BY nClientID) AS c GROUP BY nClientType,nBucket";
    CxResult rows = QueryOrThrow(sql);

    CString progress = Translate(u"Обрабатывается пункт предоставления услуг %s", u"CRaspredelenieVisitov::ProcessPosh");
    progress.Replace(u"%s", pszName);
    SetProgessMessage(progress);

    long nMask = 0;
    if (xConfiguration::xLanguage* pLanguage = CurrentLanguage()) {
        auto& groups = pLanguage->m_RiskGroup;
        for (POSITION pos = groups.InitScan(); groups.ScanNext(pos);)
            nMask |= groups.Current(pos)->ID;
    }
    Counts counts;
    while (rows.FetchRow()) {
        const int nClients = static_cast<int>(rows.LFieldValue(LONG{0}));
        const long nType = rows.LFieldValue(1);
        const int nBucket = static_cast<int>(rows.LFieldValue(2));
        for (long nBit = 1; nBit > 0 && nBit <= nMask; nBit <<= 1) {
            if ((nType & nBit) == 0)
                continue;
            if (nPoshID == -1)
                m_setRiskTypes.insert(static_cast<int>(nBit));
            AddToBucket(counts, nBucket, nBit, nClients);
        }
    }
    int nLargest = -1;
    if (!m_bOwnScale) {
        nLargest = 0;
        for (const auto& [bit, buckets] : counts)
            for (const auto& [bucket, clients] : buckets)
                nLargest = std::max(nLargest, clients);
    }
    CxString cells;
    for (const int nRisk : m_setRiskTypes) {
        Buckets buckets{};
        if (const auto found = counts.find(nRisk); found != counts.end())
            for (const auto& [bucket, clients] : found->second)
                buckets[static_cast<size_t>(bucket)] += clients;
        CAccStringT diagram;
        BuildDiagram(buckets, nRisk, diagram, nLargest);
        CxString cell = m_template.GetTemplate(u"POSH.RISK");
        cell.ReplaceEx(u"%BODY%", diagram.GetString());
        cells += cell;
    }
    CxString row = m_template.GetTemplate(u"POSH");
    row.StrTr(u"%POSH%", SafeHTML(CString(pszName)).GetString(), u"%BODY%", cells.GetString(), nullptr);
    acc.Append(row);
}

void CRaspredelenieVisitov::AddToBucket(Counts& counts, int nValue, long nBit, int nClients) {
    const int nBucket = std::clamp(nValue, 0, kBuckets - 1);
    counts[nBit][nBucket] += nClients;
}

void CRaspredelenieVisitov::BuildDiagram(const Buckets& buckets, int nRiskGroup, CAccStringT& acc, int nLargest) {
    if (nLargest == -1)
        nLargest = std::max(0, *std::max_element(buckets.begin(), buckets.end()));
    const double step = std::max(1.0, nLargest != 0 ? nLargest / 9.0 : 1.0);
    const CxString rowTemplate = m_template.GetTemplate(u"DIAGRAMM.ROW");
    const CxString blue = m_template.GetTemplate(u"DIAGRAMM.CELL.BLUE");
    const CxString empty = m_template.GetTemplate(u"DIAGRAMM.CELL");
    CxString rows;
    for (int p = 10; p >= 1; --p) {
        const int nTop = static_cast<int>(Round(p * step, 2));
        const int nBelow = static_cast<int>(Round((p - 1) * step, 0));
        CxString cells;
        for (const int nCount : buckets) {
            if (nCount >= nTop) {
                cells += blue;
                continue;
            }
            CxString cell = empty;
            cell.ReplaceEx(u"%VALUE%", nCount != 0 && nCount >= nBelow ? Num(nCount).GetString() : u"&nbsp;");
            cells += cell;
        }
        CxString row = rowTemplate;
        row.StrTr(u"%Y%", Num(nTop).GetString(), u"%CELLS%", cells.GetString(), nullptr);
        rows += row;
    }
    CxString labels;
    for (int b = 0; b < kBuckets; ++b) {
        const CString label = b == 0 ? CString(u"<1") : b == kBuckets - 1 ? u">=" + Num(b) : Num(b);
        CxString x = m_template.GetTemplate(u"DIAGRAMM.X");
        x.ReplaceEx(u"%VALUE%", SafeHTML(label).GetString());
        labels += x;
    }
    CxString bottom = m_template.GetTemplate(u"DIAGRAMM.BOTTOM");
    bottom.ReplaceEx(u"%CELLS%", labels.GetString());
    rows += bottom;

    CString title;
    if (xConfiguration::xLanguage* pLanguage = CurrentLanguage())
        title = pLanguage->m_RiskGroup.IDToString(nRiskGroup, u"");
    CxString diagram = m_template.GetTemplate(u"DIAGRAMM");
    diagram.StrTr(u"%ROWS%", rows.GetString(), u"%RISKGROUP%", SafeHTML(title).GetString(), u"%COLSPAN%",
                  Num(kBuckets).GetString(), nullptr);
    acc.Append(diagram);
}
