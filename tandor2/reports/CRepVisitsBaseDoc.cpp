#include "tandor2/reports/CRepVisitsBaseDoc.h"

#include "dbcore/sqlaccess/CSimpleSelect.h"
#include "pelmarlib/core/Escaping.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "pelmarlib/html/ReportParts.h"
#include "tandor2/database/DataDictionary.h"
#include "tandor2/reportengine/CRepBaseView.h"
#include "tandor2/reportengine/CRepPresetSel.h"
#include "tandor2/reportengine/ReportConfig.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

using reportconfig::Translate;

CString Num(long n) {
    CString text;
    text.Format(u"%ld", n);
    return text;
}

CString TableName(CxTable* pTable, LPCTSTR pszDefault) {
    return pTable != nullptr ? pTable->GetTableName() : CString(pszDefault);
}

// The run's fixed tables; temporary, so each connection has its own.
constexpr const char16_t* kFast = u"_cache_fast";
constexpr const char16_t* kClients = u"_cache_clients";
constexpr const char16_t* kClientsJoin = u"_cache_clients.nClientID=_cache_fast.nClientID";

// Sections "%CLASS%" and "%BODY%" filled in one pass.
CString Cell(const CHTMLTemplate& tpl, LPCTSTR pszSection, const CString& cls, const CString& body) {
    CxString cell = tpl.GetTemplate(pszSection);
    cell.StrTr(u"%CLASS%", cls.GetString(), u"%BODY%", body.GetString(), nullptr);
    return CString(cell);
}

// The point, town and region columns have no cell class of their own (they never stand in the
// detail table); in the summary they are drawn as the other group titles.
CString SummaryKeyClass(Cxrp* pColumn) {
    const CString cls = pColumn->GetCellClass();
    return cls.IsEmpty() ? CString(u"d") : cls;
}

// A statement sent on the run's connection from another thread, its rows kept: the server works
// on it while this thread writes the rows it has. The connection takes one statement at a time, so
// another sent meanwhile waits for it.
class StatementMeanwhile {
public:
    StatementMeanwhile(CxSQL* pSQL, const CString& statement) : m_pSQL(pSQL), m_statement(statement) {
        try {
            m_thread = std::thread([this] { m_result = m_pSQL->Query(m_statement); });
        } catch (const std::system_error&) {
            m_result = m_pSQL->Query(m_statement);
        }
    }
    ~StatementMeanwhile() {
        if (m_thread.joinable())
            m_thread.join();
    }
    StatementMeanwhile(const StatementMeanwhile&) = delete;
    StatementMeanwhile& operator=(const StatementMeanwhile&) = delete;

    // Its rows once it has answered; a failure throws the statement and the server's error as
    // HTML, as the run's own statements do.
    CxResult Rows() {
        if (m_thread.joinable())
            m_thread.join();
        if (!m_result.isValid())
            throw CString(SafeHTML(m_statement) + u"<br/><b>" + SafeHTML(m_pSQL->GetSqlErrorString()) +
                          u"</b>");
        return m_result;
    }

private:
    CxSQL* m_pSQL;
    CString m_statement;
    CxResult m_result;
    std::thread m_thread;
};

} // namespace

struct CRepVisitsBaseDoc::SummaryStatement {
    std::vector<Cxrp*> keys, values;
    std::unique_ptr<StatementMeanwhile> statement;
};

// ---- run data

CRepVisitsRunData::CRepVisitsRunData(CRepView* pView, const CxOleDateTime& start, const CxOleDateTime& end)
    : CRepBaseData(pView, start, end) {}

CRepVisitsRunData::~CRepVisitsRunData() {
    // Later tables may read earlier ones: dropped newest first.
    while (!m_tables.empty())
        m_tables.pop_back();
}

int CRepVisitsRunData::AddNote(const CString& text) {
    if (text.IsEmpty())
        return -1;
    const auto found = m_noteNumbers.find(text);
    if (found != m_noteNumbers.end())
        return found->second;
    m_notes.Add(text);
    const int nNumber = static_cast<int>(m_notes.GetSize());
    m_noteNumbers[text] = nNumber;
    return nNumber;
}

CString CRepVisitsRunData::RunTable(const CString& script) {
    const auto found = m_scripts.find(script);
    if (found != m_scripts.end())
        return found->second;
    auto table = std::make_unique<CxSQLTempTable>();
    // Owned before anything runs, so a failing statement leaves nothing behind.
    table->SetExists();
    const CString name = table->GetName();
    m_tables.push_back(std::move(table));
    m_scripts[script] = name;
    for (int start = 0; start < script.GetLength();) {
        int end = script.Find(u"@\n", start);
        if (end < 0)
            end = script.GetLength();
        CString statement = script.Mid(start, end - start);
        statement.Trim();
        if (statement.Left(1) == u"!")
            statement = statement.Mid(1);
        statement.Replace(u"$$$", name);
        if (!statement.IsEmpty())
            QueryThrow(statement);
        start = end + 2;
    }
    return name;
}

CString CRepVisitsRunData::PeriodClause(LPCTSTR pszColumn) const {
    return CString(pszColumn) + u" BETWEEN STR_TO_DATE('" + m_dtStart.Format(u"%Y-%m-%d") +
           u"','%Y-%m-%d') AND STR_TO_DATE('" + m_dtEnd.Format(u"%Y-%m-%d") + u"','%Y-%m-%d')";
}

// ---- the document

IMPLEMENT_DYNAMIC(CRepVisitsBaseDoc, CRepBase)

CRepVisitsBaseDoc::CRepVisitsBaseDoc() : m_catalogue(m_columns) {}
CRepVisitsBaseDoc::~CRepVisitsBaseDoc() = default;

void CRepVisitsBaseDoc::OnInitColumns() {
    m_columns.RemoveAll();
    m_columns.Add(new CxrpRiscGroup);
    m_columns.Add(new CxrpSex);
    m_columns.Add(new CxrpAge2);
    m_columns.Add(new CxrpAgeGroup);
    m_columns.Add(new CxrpAgeGroup2);
    m_columns.Add(new CxrpClientOLDID);
    m_columns.Add(new CxrpClients);
    m_columns.Add(new CxrpRegion);
    m_columns.Add(new CxrpVisits);
    m_columns.Add(new CxrpSecondary);
    m_columns.Add(new CxrpPDI);
    m_columns.Add(new CxrpFirstPOU);
    m_columns.Add(new CxrpFirstPOUType);
    m_columns.Add(new CxrpFirstVisitDate);
    m_columns.Add(new CxrpComment);
    m_columns.Add(new CxrpDrugType);
    m_columns.Add(new CxrpDrugFreq);
    m_columns.Add(new CxrpEploymentStatus);
    m_columns.Add(new CxrpEducationLevel);
    m_columns.Add(new CxrpPlaceOfLiving);
    m_columns.Add(new CxrpPOSH);
    m_columns.Add(new CxrpTOWN);
    m_columns.Add(new CxrpOBL);
}

Cxrp* CRepVisitsBaseDoc::FindColumn(int nID) const {
    for (INT_PTR i = 0; i < m_columns.GetSize(); ++i)
        if (m_columns[i] != nullptr && m_columns[i]->GetID() == nID)
            return m_columns[i];
    return nullptr;
}

int CRepVisitsBaseDoc::ProcessRepViewCommand(UINT nID, int bQuery) {
    if (nID != IDC_REPVIEW_EDIT)
        return 0;
    if (bQuery)
        return 1;
    if (m_columns.GetSize() == 0)
        OnInitColumns();
    CRepView* pView = GetView();
    CRepPresetSel dialog(&m_catalogue, pView);
    const INT_PTR nResult = dialog.DoModal2();
    auto* pVisits = dynamic_cast<CRepViewSX*>(pView);
    auto* pList = pVisits != nullptr ? dynamic_cast<CRepPresetSelList*>(pVisits->GetPresetList()) : nullptr;
    if (pList != nullptr && pList->GetSafeHwnd() != nullptr)
        pList->LoadList(nResult == IDCANCEL ? -1 : dialog.GetChosenIndex());
    return 1;
}

CRepBaseData* CRepVisitsBaseDoc::CreateReportData() {
    auto* pView = dynamic_cast<CRepViewSX*>(GetView());
    const CxOleDateTime from = pView != nullptr ? pView->m_dtFrom : CxOleDateTime(DATE(0));
    const CxOleDateTime to = pView != nullptr ? pView->m_dtTo : CxOleDateTime(DATE(0));
    return new CRepVisitsRunData(GetView(), from, to);
}

BOOL CRepVisitsBaseDoc::CheckReportKind() {
    auto* pView = dynamic_cast<CRepViewSX*>(GetView());
    auto* pList = pView != nullptr ? dynamic_cast<CRepPresetSelList*>(pView->GetPresetList()) : nullptr;
    CRepVisitsRunData* pData = RunData();
    if (pList != nullptr && pData != nullptr && pList->GetSelectedPreset(pData->m_visitPreset))
        return TRUE;
    DieMessage(
        Translate(u"Необходимо выбрать один из вариантов формирования отчета", u"msgNoRepType"),
        Translate(u"Не все данные заданы для формирования отчета, нажмите кнопку «Изменить» и заполните "
                  u"необходимые поля",
                  u"msgNotAllReportData"));
    return FALSE;
}

void CRepVisitsBaseDoc::LoadReportTemplate() {
    CRepBase::LoadReportTemplate();
    if (m_pTemplate.m_pObj == nullptr)
        m_pTemplate = new CHTMLTemplate();
    if (m_pTemplate->GetTemplateMap().GetCount() == 0)
        m_pTemplate->LoadTemplate(IDR_REPORT_PAGE_TEMPLATE);
}

void CRepVisitsBaseDoc::AddCountColumn(Cxrp* pColumn) {
    CRepVisitsRunData* pData = RunData();
    pData->m_generated.Add(pColumn);
    pData->m_runColumns.Add(pColumn);
    pData->m_detailColumns.Add(pColumn);
    pData->m_sumCountColumns.Add(pColumn);
}

void CRepVisitsBaseDoc::OnLoadMat() {
    SetProgessMessage(Translate(u"Загрузка материалов", u"CRepVisitsBaseDoc::OnLoadMat"), 1);
    CxResult result;
    try {
        result = RunData()->QueryThrow(u"SELECT nType FROM _cache_fast GROUP BY nType");
    } catch (const CString&) {
        // No material columns: the rest of the report still holds.
        return;
    }
    while (result.FetchRow(-1))
        AddCountColumn(new CxrpMat(static_cast<int>(result.LFieldValue(u"nType"))));
}

void CRepVisitsBaseDoc::OnBuildCommentList() {
    CRepVisitsRunData* pData = RunData();
    auto* pView = dynamic_cast<CRepViewSX*>(GetView());
    pData->m_nWorker = 0;
    if (pView != nullptr && pView->m_worker.GetSafeHwnd() != nullptr) {
        int bNotFound = 0;
        const long nWorker = pView->m_worker.GetRowID(&bNotFound);
        pData->m_nWorker = nWorker > 0 ? static_cast<int>(nWorker) : 0;
        if (pData->m_nWorker > 0) {
            CString note =
                Translate(u"Отображаются только клиенты, которым предоставил услуги социальный работник: "
                          u"<b>{name}</b>",
                          u"CRepVisitsBaseDoc::OnBuildCommentList");
            CString name;
            pView->m_worker.GetWindowText(name);
            note.Replace(u"{name}", SafeHTML(name));
            pData->AddNote(note);
        }
    }
    pData->AddNote(pData->m_filter.GetPoshList());
}

void CRepVisitsBaseDoc::BuildHeader(CAccStringT& acc) {
    CRepVisitsRunData* pData = RunData();
    CAccStringT cells;
    for (INT_PTR i = 0; i < pData->m_detailColumns.GetSize(); ++i) {
        Cxrp* pColumn = pData->m_detailColumns[i];
        const int nNote = pData->AddNote(pColumn->GetComment());
        const CString suffix = nNote != -1 ? u"<sup>" + Num(nNote) + u"</sup>" : CString();
        cells.Append(Cell(*m_pTemplate.m_pObj, u"DT.HCELL", pColumn->GetCellClass(),
                          SafeHTML(pColumn->GetTitle()) + suffix));
    }
    CxString row = m_pTemplate->GetTemplate(u"DT.HROW");
    row.StrTr(u"%BODY%", cells.GetString(), nullptr);
    acc.Append(row);
}

void CRepVisitsBaseDoc::PrepareRowCells() {
    CRepVisitsRunData* pData = RunData();
    m_rowCells.clear();
    for (INT_PTR i = 0; i < pData->m_detailColumns.GetSize(); ++i) {
        Cxrp* pColumn = pData->m_detailColumns[i];
        RowCell cell;
        const CString text = Cell(*m_pTemplate.m_pObj, u"DT.CELL", pColumn->GetCellClass(), u"%BODY%");
        const int n = text.Find(u"%BODY%");
        cell.before = n >= 0 ? text.Left(n) : text;
        cell.after = n >= 0 ? text.Mid(n + 6) : CString();
        // Counts are numbers or "&nbsp;" already; every other text is escaped.
        cell.bRaw = dynamic_cast<CxrpVisits*>(pColumn) != nullptr ||
                    dynamic_cast<CxrpMat*>(pColumn) != nullptr ||
                    dynamic_cast<CxrpMonth*>(pColumn) != nullptr;
        m_rowCells.push_back(cell);
    }
    const CString row = m_pTemplate->GetTemplate(u"DT.ROW");
    const int n = row.Find(u"%BODY%");
    m_rowBefore = n >= 0 ? row.Left(n) : row;
    m_rowAfter = n >= 0 ? row.Mid(n + 6) : CString();
}

void CRepVisitsBaseDoc::BuildRow(CAccStringT& acc) {
    CRepVisitsRunData* pData = RunData();
    // The cells' texts around their values, made once per build: a year's table has a row per client.
    if (m_rowCells.size() != static_cast<size_t>(pData->m_detailColumns.GetSize()))
        PrepareRowCells();
    const auto append = [&acc](const CString& text) { acc.AppendN(text.GetString(), text.GetLength()); };
    append(m_rowBefore);
    for (INT_PTR i = 0; i < pData->m_detailColumns.GetSize(); ++i) {
        const RowCell& cell = m_rowCells[static_cast<size_t>(i)];
        append(cell.before);
        const CString value = pData->m_detailColumns[i]->GetDetValue();
        append(cell.bRaw ? value : SafeHTML(value));
        append(cell.after);
    }
    append(m_rowAfter);
}

void CRepVisitsBaseDoc::BuildSourceTables() {
    CRepVisitsRunData* pData = RunData();
    const CString points = pData->GetSelectedPOUTable();
    if (points.IsEmpty())
        throw SafeHTML(Translate(u"Не удалось подготовить список выбранных ПОУ", u"msgSelectedPOUFailed"));
    const CString visits = TableName(g_pTableDailyVisits, u"dailyvisits");
    const CString reports = TableName(g_pTableDailyReport, u"dailyreport");
    // The lines' item types from a copy in memory: one lookup for every line of the period.
    const CString items =
        pData->RunTable(u"!CREATE TEMPORARY TABLE $$$ (ROWID INT NOT NULL PRIMARY KEY,nType INT) "
                        u"ENGINE=MEMORY SELECT ROWID,nType FROM " +
                        TableName(g_pTableDir, u"dir"));
    // A run that failed on this connection may have left them.
    pData->QueryThrow(u"DROP TEMPORARY TABLE IF EXISTS _cache_fast,_cache_clients");
    auto cli = std::make_unique<CxSQLTempTable>(nullptr, kClients);
    cli->SetExists();
    CString worker;
    if (pData->m_nWorker > 0)
        worker = u" AND dr.nWorker1=" + Num(pData->m_nWorker);
    // A consultation's count holds its flags: it counts once. The statements of the period are
    // read in date order, so the work follows the period, not the number of chosen points. No
    // keys: every later statement reads the whole table, and keys cost more than they save.
    const CString lines = u" FROM " + reports + u" AS dr STRAIGHT_JOIN " + points +
                          u" AS pp ON pp.ROWID=dr.nWorkplace STRAIGHT_JOIN " + visits +
                          u" AS dv ON dv.nReportID=dr.ROWID STRAIGHT_JOIN " + items +
                          u" AS d ON d.ROWID=dv.nItem WHERE " + pData->PeriodClause(u"dr.dDate") + worker;
    // The visits in client order, so the statements look the clients up in the order of their
    // keys. A document that reads only them takes them from the lines straight away: the lines'
    // table in between was written and read again for nothing. Those lines are read as the
    // period's builders read them (a long period's every line in stored order, its statement and
    // item found in copies in memory; through the statements, each line was fetched from the
    // visits' secondary key), and each visit notes whether a line of it is of an item the clients
    // table counts a card by: the cards of such visits are not looked for in every year's lines.
    const bool bLineTable = ReadsLineTable();
    if (bLineTable) {
        m_visitsScript =
            u"!CREATE TEMPORARY TABLE $$$ ENGINE=MyISAM SELECT DISTINCT nClientID,nReportID,dDate,"
            u"nWorkPlace FROM _cache_fast ORDER BY nClientID";
    } else {
        const CRepBaseData::PeriodLines period = pData->GetPeriodLines();
        const CString compact = pData->RunTable(u"!CREATE TEMPORARY TABLE $$$ (ROWID INT NOT NULL PRIMARY "
                                                u"KEY,bCompact TINYINT NOT NULL) ENGINE=MEMORY "
                                                u"SELECT ROWID,ROWID IN (SELECT ROWID FROM " +
                                                pData->CompactItems() + u" AS c) AS bCompact FROM " +
                                                TableName(g_pTableDir, u"dir"));
        m_visitsScript =
            u"!CREATE TEMPORARY TABLE $$$ ENGINE=MyISAM SELECT dv.nClientID,dr.ROWID AS nReportID,"
            u"dr.dDate,dr.nWorkPlace,MAX(d.bCompact) AS bCompact FROM " +
            period.from + period.join + points + u" AS pp ON pp.ROWID=dr.nWorkPlace" + period.join + compact +
            u" AS d ON d.ROWID=dv.nItem WHERE " + pData->PeriodCondition() + worker +
            u" GROUP BY dv.nClientID,dr.ROWID ORDER BY dv.nClientID";
    }
    // The clients table with the first statements groups every year's lines: only a run that
    // reads them waits for it; one that is current is read (a look-up per client, where the cards
    // need one more to find a line of theirs). The period's lines need no clients table: they are read while
    // another connection builds it (from nothing, one after the other, the clients table was half
    // of a year's run). The cache tables the run's columns read are built beside them as well.
    const bool bFirst = ReadsFirstVisits() || pData->ClientsTableReady();
    std::vector<CRepBaseData::TableStep> steps;
    if (bFirst)
        steps.push_back([](CRepBaseData& d) { d.GetClientsTable(); });
    for (INT_PTR i = 0; i < pData->m_runColumns.GetSize(); ++i)
        if (auto step = pData->m_runColumns[i]->CacheTablesStep())
            steps.push_back(std::move(step));
    std::unique_ptr<CxSQLTempTable> fast;
    pData->BuildInParallel(steps, [&] {
        if (bLineTable) {
            fast = std::make_unique<CxSQLTempTable>(nullptr, kFast);
            fast->SetExists();
            pData->QueryThrow(
                u"CREATE TEMPORARY TABLE _cache_fast ENGINE=MyISAM "
                u"SELECT dv.nClientID,dr.ROWID AS nReportID,dr.dDate,dr.nWorkplace AS nWorkPlace,d.nType,"
                u"IF((268369920&d.nType)=458752,1,dv.nCount) AS nCount" +
                lines);
        }
        // And the visits, which the run's clients are chosen by.
        VisitsTable();
    });
    // Kept by its key (the default engine's tables are), so a lookup is one read: the statements
    // look a client up for every visit, in client order. Written in the order of that key, each
    // row goes at the end (in the clients table's order it took half as long again).
    if (bFirst)
        pData->QueryThrow(
            u"CREATE TEMPORARY TABLE _cache_clients (PRIMARY KEY (nClientID)) SELECT c.nClientID,"
            u"c.cOClientCode,c.cGClientCode,c.nBirthYear,c.nSex,c.nFirstWorkplace AS nWorkPlace,"
            u"c.nRegionDataID,c.bSecondary,c.bPDI,c.dFirstDate,c.nFirstWorker1 AS nWorker1 FROM " +
            pData->GetClientsTable() + u" AS c JOIN (SELECT DISTINCT nClientID FROM " + VisitsTable() +
            u") AS f ON f.nClientID=c.nClientID ORDER BY c.nClientID");
    else
        pData->QueryThrow(
            u"CREATE TEMPORARY TABLE _cache_clients (PRIMARY KEY (nClientID)) SELECT * FROM " +
            pData->CardsWithoutFirst(VisitsTable(), bLineTable ? CString() : CString(u"bCompact")) +
            u" AS c ORDER BY c.nClientID");
    if (fast != nullptr)
        pData->Own(std::move(fast));
    pData->Own(std::move(cli));
}

void CRepVisitsBaseDoc::FillRunColumns() {
    CRepVisitsRunData* pData = RunData();
    const xTNReportPresets::xTNRepPreset& preset = pData->m_visitPreset;
    for (int i = 0; i < preset.Detailed.GetCount(); ++i)
        if (Cxrp* pColumn = FindColumn(preset.Detailed.GetID(i))) {
            pData->m_detailColumns.Add(pColumn);
            pData->m_runColumns.Add(pColumn);
        }
    for (int i = 0; i < preset.Summary.GetCount(); ++i)
        if (Cxrp* pColumn = FindColumn(preset.Summary.GetID(i))) {
            bool bIn = false;
            for (INT_PTR j = 0; j < pData->m_runColumns.GetSize() && !bIn; ++j)
                bIn = pData->m_runColumns[j] == pColumn;
            if (!bIn)
                pData->m_runColumns.Add(pColumn);
        }
}

CString CRepVisitsBaseDoc::VisitsTable() {
    return RunData()->RunTable(m_visitsScript);
}

bool CRepVisitsBaseDoc::ReadsFirstVisits() const {
    CRepVisitsRunData* pData = RunData();
    for (INT_PTR i = 0; i < pData->m_runColumns.GetSize(); ++i)
        if (pData->m_runColumns[i]->ReadsFirstVisit())
            return true;
    return false;
}

bool CRepVisitsBaseDoc::ReadsLines() const {
    CRepVisitsRunData* pData = RunData();
    for (INT_PTR i = 0; i < pData->m_runColumns.GetSize(); ++i)
        if (dynamic_cast<CxrpMat*>(pData->m_runColumns[i]) != nullptr)
            return true;
    // Every other column counts visits or clients, or reads what a visit has (its client,
    // statement, date and point), and every join finds at most one row: one row per visit gives
    // the same cells from half the rows.
    return false;
}

CString CRepVisitsBaseDoc::StatementSource() {
    return RunData()->m_bVisitRows ? VisitsTable() + u" AS " + kFast : CString(kFast);
}

void CRepVisitsBaseDoc::BuildDetailTable(CAccStringT& out, const std::function<void()>& meanwhile) {
    CRepVisitsRunData* pData = RunData();
    // A summary of its own leaves the summary columns out: those by the visit's point would split
    // each client's row by point. The summary by years reads its keys from these rows.
    const CxArray<Cxrp*>& candidates = m_bPlainSummary ? pData->m_detailColumns : pData->m_runColumns;
    // No client table to show: its statement would select nothing when no count column was made.
    if (m_bPlainSummary && pData->m_visitPreset.Detailed.GetCount() == 0)
        return;
    CSimpleSelect select;
    select.Join(u"", kClients, kClientsJoin);
    // A count column only of the summary has no cell here and changes no row: left out, so the
    // server does not count for nothing.
    std::vector<Cxrp*> columns;
    for (INT_PTR i = 0; i < candidates.GetSize(); ++i) {
        Cxrp* pColumn = candidates[i];
        bool bDetail = (pColumn->GetUsage() & kCxrpCount) == 0;
        for (INT_PTR j = 0; j < pData->m_detailColumns.GetSize() && !bDetail; ++j)
            bDetail = pData->m_detailColumns[j] == pColumn;
        if (bDetail)
            columns.push_back(pColumn);
    }
    for (Cxrp* pColumn : columns)
        pColumn->AddToSelect(1, select, pData);
    OnPrepareSelect(select);
    for (Cxrp* pColumn : columns)
        pColumn->OnPreQuery(1, select, pData);
    select.Group(u"_cache_fast.nClientID");
    select.Order(u"_cache_clients.cGClientCode");
    // Rows of one client stay together, whatever codes others have.
    select.Order(u"_cache_fast.nClientID");
    // A year's table has a row per client: written straight into its place. Without detail
    // columns the rows still run, for the documents' row step.
    const bool bShown = pData->m_visitPreset.Detailed.GetCount() != 0;
    CAccStringT unshown;
    CAccStringT& body = bShown ? out : unshown;
    CString tableEnd;
    if (bShown) {
        const CString table = m_pTemplate->GetTemplate(u"DT.REPORT");
        const int n = table.Find(u"%BODY%");
        // A row per client: the view shows the table in parts.
        out.Append(reportparts::kTableBefore);
        out.Append(n >= 0 ? table.Left(n) : table);
        if (n >= 0)
            tableEnd = table.Mid(n + 6);
    }
    BuildHeader(body);
    CReportPartMarks marks(body);
    marks.BeginRows();
    PrepareRowCells();
    if (!select.ExecPreQuery())
        throw SafeHTML(
            Translate(u"Ошибка при подготовке запроса отчета", u"CRepVisitsBaseDoc::BuildDetailTable"));
    CxResult result = pData->QueryThrow(select.Build(StatementSource()));
    // The rows are here, so the connection is free while they are written.
    if (meanwhile)
        meanwhile();
    for (Cxrp* pColumn : columns)
        pColumn->Bind(&result);
    while (result.FetchRow(-1)) {
        for (Cxrp* pColumn : columns)
            pColumn->IsRepeatedRow();
        BuildRow(body);
        marks.RowDone();
        OnRow();
    }
    marks.EndRows();
    for (Cxrp* pColumn : columns)
        pColumn->Bind(nullptr);
    if (bShown) {
        out.Append(tableEnd);
        out.Append(reportparts::kTableAfter);
    }
}

std::unique_ptr<CRepVisitsBaseDoc::SummaryStatement> CRepVisitsBaseDoc::SendSummaryStatement() {
    CRepVisitsRunData* pData = RunData();
    const xTNReportPresets::xTNRepPreset& preset = pData->m_visitPreset;
    if (preset.Summary.GetCount() == 0)
        return nullptr;
    auto pending = std::make_unique<SummaryStatement>();
    std::vector<Cxrp*>& keys = pending->keys;
    std::vector<Cxrp*>& values = pending->values;
    for (int i = 0; i < preset.Summary.GetCount(); ++i)
        if (Cxrp* pColumn = FindColumn(preset.Summary.GetID(i)))
            ((pColumn->GetUsage() & kCxrpCount) != 0 ? values : keys).push_back(pColumn);
    for (INT_PTR i = 0; i < pData->m_sumCountColumns.GetSize(); ++i)
        values.push_back(pData->m_sumCountColumns[i]);
    CSimpleSelect select;
    select.Join(u"", kClients, kClientsJoin);
    // Each grouping column groups by what its key is made of.
    for (Cxrp* pColumn : keys)
        pColumn->AddToSelect(0, select, pData);
    for (Cxrp* pColumn : values)
        pColumn->AddToSelect(0, select, pData);
    // The summary counts the clients of the detailed table, not every client of the period.
    RestrictClients(select);
    pending->statement = std::make_unique<StatementMeanwhile>(pData->SQL(), select.Build(StatementSource()));
    return pending;
}

CString CRepVisitsBaseDoc::BuildSummaryTable(SummaryStatement& statement) {
    CRepVisitsRunData* pData = RunData();
    const std::vector<Cxrp*>& keys = statement.keys;
    const std::vector<Cxrp*>& values = statement.values;
    CxResult result = statement.statement->Rows();
    struct Row {
        std::vector<int> keys;
        std::vector<CString> titles;
        std::vector<double> values;
    };
    std::vector<Row> rows;
    for (Cxrp* pColumn : keys)
        pColumn->Bind(&result);
    for (Cxrp* pColumn : values)
        pColumn->Bind(&result);
    while (result.FetchRow(-1)) {
        Row row;
        for (Cxrp* pColumn : keys)
            row.keys.push_back(pColumn->GetKey());
        // Rows of one combination (the groups made in the program) are one row.
        auto same = std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return r.keys == row.keys; });
        if (same == rows.end()) {
            for (Cxrp* pColumn : keys)
                row.titles.push_back(pColumn->GetSumTitle());
            row.values.assign(values.size(), 0.0);
            rows.push_back(row);
            same = rows.end() - 1;
        }
        for (size_t v = 0; v < values.size(); ++v)
            same->values[v] += values[v]->GetValue();
    }
    for (Cxrp* pColumn : keys)
        pColumn->Bind(nullptr);
    for (Cxrp* pColumn : values)
        pColumn->Bind(nullptr);
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.keys < b.keys; });
    const CHTMLTemplate& tpl = *m_pTemplate.m_pObj;
    CAccStringT body, head;
    for (Cxrp* pColumn : keys)
        head.Append(Cell(tpl, u"DT.HCELL", SummaryKeyClass(pColumn), SafeHTML(pColumn->GetTitle())));
    for (Cxrp* pColumn : values) {
        const int nNote = pData->AddNote(pColumn->GetComment());
        const CString suffix = nNote != -1 ? u"<sup>" + Num(nNote) + u"</sup>" : CString();
        head.Append(Cell(tpl, u"DT.HCELL", u"num", SafeHTML(pColumn->GetTitle()) + suffix));
    }
    CxString headRow = tpl.GetTemplate(u"DT.HROW");
    headRow.StrTr(u"%BODY%", head.GetString(), nullptr);
    body.Append(headRow);
    for (const Row& row : rows) {
        CAccStringT cells;
        for (size_t k = 0; k < keys.size(); ++k)
            cells.Append(Cell(tpl, u"DT.CELL", SummaryKeyClass(keys[k]), SafeHTML(row.titles[k])));
        for (double value : row.values)
            cells.Append(Cell(tpl, u"DT.CELL", u"num", CountText(value)));
        CxString line = tpl.GetTemplate(u"DT.ROW");
        line.StrTr(u"%BODY%", cells.GetString(), nullptr);
        body.Append(line);
    }
    CxString table = tpl.GetTemplate(u"DT.REPORT");
    table.StrTr(u"%BODY%", body.GetString(), nullptr);
    return u"<br>" + CString(table);
}

CString CRepVisitsBaseDoc::BuildNotes() {
    CRepVisitsRunData* pData = RunData();
    if (pData->m_notes.GetSize() == 0)
        return CString();
    CAccStringT lines;
    for (INT_PTR i = 0; i < pData->m_notes.GetSize(); ++i) {
        CxString line = m_pTemplate->GetTemplate(u"COMMENT.DET");
        // Notes are HTML already: the worker's name and the points were escaped when added.
        line.StrTr(u"%ID%", Num(static_cast<long>(i + 1)).GetString(), u"%BODY%",
                   pData->m_notes[i].GetString(), nullptr);
        lines.Append(line);
    }
    CxString comment = m_pTemplate->GetTemplate(u"COMMENT");
    comment.StrTr(u"%BODY%", lines.GetString(), nullptr);
    return CString(comment);
}

void CRepVisitsBaseDoc::OnGenerateReport(CAccStringT& html) {
    CRepVisitsRunData* pData = RunData();
    // A year's statements group a row per client: on disk their groupings took half as long again.
    RoomForGrouping room(pData->SQL());
    OnPreparePeriod();
    pData->m_bClipCodes = pData->m_visitPreset.ClipCodes;
    auto* pView = dynamic_cast<CRepViewSX*>(GetView());
    pData->m_filter.CreateTable(pView != nullptr ? &pView->m_poshList : nullptr);
    // The worker limits the visit lines, so it is read before they are.
    OnBuildCommentList();
    // The columns first: the source tables' builders build the cache tables they read.
    FillRunColumns();
    BuildSourceTables();
    OnLoadMat();
    pData->m_bVisitRows = !ReadsLines() || !ReadsLineTable();
    // The summary's statement is grouped by the server while the detailed table's rows are
    // written: one after the other, writing the rows of a year's clients took a third as long as
    // the summary's statement.
    std::unique_ptr<SummaryStatement> pending;
    bool bSent = false;
    const auto send = [&] {
        if (m_bPlainSummary && !bSent)
            pending = SendSummaryStatement();
        bSent = true;
    };
    CAccStringT detail;
    BuildDetailTable(detail, send);
    send();
    const CString summary = pending != nullptr ? BuildSummaryTable(*pending) : CString();
    CAccStringT finalRows;
    OnPreFinalHTML(0, 0, finalRows);
    CString extra;
    if (finalRows.GetLength() > 0)
        extra = u"<br><table align=\"center\" "
                u"style=\"font-family:Arial;font-size:10pt;border-collapse:collapse\">" +
                CString(finalRows.GetString()) + u"</table>";
    const CString page = m_pTemplate->GetTemplate(u"REPORT");
    const CString title = SafeHTML(GetReportTitle());
    const CString from = pData->m_dtStart.Format(VAR_DATEVALUEONLY);
    const CString to = pData->m_dtEnd.Format(VAR_DATEVALUEONLY);
    const CString notes = BuildNotes();
    const CString all = summary + extra;
    const std::pair<LPCTSTR, LPCTSTR> values[] = {
        {u"%TITLE%", title.GetString()}, {u"%FROM%", from.GetString()},
        {u"%TO%", to.GetString()},       {u"%DETAIL%", detail.GetString()},
        {u"%SUMMARY%", all.GetString()}, {u"%COMMENT%", notes.GetString()}};
    // One pass straight into the page, so a placeholder inside a value is not replaced again.
    for (int pos = 0; pos < page.GetLength();) {
        const int next = page.Find(u'%', pos);
        if (next < 0) {
            html.Append(page.Mid(pos));
            break;
        }
        html.Append(page.Mid(pos, next - pos));
        const std::pair<LPCTSTR, LPCTSTR>* found = nullptr;
        for (const auto& value : values)
            if (page.Mid(next, static_cast<int>(std::char_traits<char16_t>::length(value.first))) ==
                value.first)
                found = &value;
        if (found != nullptr) {
            html.Append(found->second != nullptr ? found->second : u"");
            pos = next + static_cast<int>(std::char_traits<char16_t>::length(found->first));
        } else {
            html.Append(u"%");
            pos = next + 1;
        }
    }
}
