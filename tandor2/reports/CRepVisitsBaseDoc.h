#pragma once
// The visit reports: a table of clients with the columns of the ticked version 1 preset and a
// summary by its grouping columns. The document owns the column catalogue; each build makes its
// own run data with the visit lines of the period ("_cache_fast") and their clients
// ("_cache_clients") as temporary tables of the run's connection, dropped when the run ends, as
// are the latest-row tables of the columns.

#include "dbcore/sqlaccess/CxSQLTempTable.h"
#include "pelmarlib/core/CxArray.h"
#include "pelmarlib/core/CxMap.h"
#include "pelmarlib/core/CxObj.h"
#include "pelmarlib/html/CHTMLTemplate.h"
#include "tandor2/orgs/CPoshList.h"
#include "tandor2/reportengine/CRepBase.h"
#include "tandor2/reportengine/CRepPresetEdit.h"
#include "tandor2/reports/Cxrp.h"
#include "tandor2/shell/ReportPresets.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

class CSimpleSelect;

// The data of one visit-report run.
class CRepVisitsRunData : public CRepBaseData {
public:
    CRepVisitsRunData(CRepView* pView, const CxOleDateTime& start, const CxOleDateTime& end);
    ~CRepVisitsRunData();

    // -1 for an empty text; a text already noted keeps its number; numbers start at 1.
    int AddNote(const CString& text);

    // A temporary table of this run made by the script ("!" statements separated by "@" and a
    // line feed, "$$$" its name); the same script gives the same table. Dropped with the run, so
    // no later run sees rows of this one. Throws the failing statement and the server's error.
    CString RunTable(const CString& script);
    // A table of the run that other code made: dropped with the run, after the ones made later.
    void Own(std::unique_ptr<CxSQLTempTable> table) { m_tables.push_back(std::move(table)); }
    // The period clause on a date column.
    CString PeriodClause(LPCTSTR pszColumn) const;

    int m_bClipCodes = 0;
    CPoshFilter m_filter;
    int m_nWorker = 0;
    // The statements read one row per visit (a client's statement), not the visit lines: a visit
    // is a row, counted without a distinct count.
    bool m_bVisitRows = false;
    CxArray<Cxrp*> m_runColumns;
    CxArray<Cxrp*> m_detailColumns;
    CxArray<Cxrp*> m_sumCountColumns;
    CxObjArray<Cxrp*> m_generated;
    CxArray<CString> m_notes;
    std::map<CString, int> m_noteNumbers;
    xTNReportPresets::xTNRepPreset m_visitPreset;

private:
    std::vector<std::unique_ptr<CxSQLTempTable>> m_tables;
    std::map<CString, CString> m_scripts;
};

// The catalogue as the version 1 editor sees it.
class CxrpCatalogue : public CPresetColumnCatalogue {
public:
    explicit CxrpCatalogue(CxObjArray<Cxrp*>& columns) : m_columns(columns) {}
    int GetColumnCount() override { return static_cast<int>(m_columns.GetSize()); }
    int GetColumnID(int nIndex) override { return m_columns[nIndex]->GetID(); }
    CString GetColumnTitle(int nIndex) override { return m_columns[nIndex]->GetTitle(); }
    int GetColumnUsage(int nIndex) override { return m_columns[nIndex]->GetUsage(); }

private:
    CxObjArray<Cxrp*>& m_columns;
};

class CRepVisitsBaseDoc : public CRepBase {
    DECLARE_DYNAMIC(CRepVisitsBaseDoc)
public:
    CRepVisitsBaseDoc();
    ~CRepVisitsBaseDoc() override;

    int ProcessRepViewCommand(UINT nID, int bQuery) override;
    // The version 1 preset ticked in the view.
    BOOL CheckReportKind() override;
    CRepBaseData* CreateReportData() override;
    void LoadReportTemplate() override;
    // The build: run data, source tables, run columns, the detailed and summary tables, the page.
    void OnGenerateReport(CAccStringT& html) override;
    void OnViewInit() override { OnInitColumns(); }

    // ---- added virtual operations, in slot order
    virtual void OnPreparePeriod() {}
    virtual void OnInitColumns();
    virtual void OnLoadMat();
    virtual void OnBuildCommentList();
    virtual void BuildRow(CAccStringT& acc);
    virtual void BuildHeader(CAccStringT& acc);
    virtual void OnPreFinalHTML(int n1, int n2, CAccStringT& acc) {
        (void)n1;
        (void)n2;
        (void)acc;
    }
    virtual int OnRow() { return 0; }
    virtual int OnPrepareSelect(CSimpleSelect& select) {
        RestrictClients(select);
        return 1;
    }
    // The clients a document reports on (new, regular); the summary statement applies it as well,
    // without the rest of OnPrepareSelect.
    virtual void RestrictClients(CSimpleSelect& select) { (void)select; }
    // Whether the run reads the clients' first statements: a run column shows them, or the
    // document chooses its clients by them.
    virtual bool ReadsFirstVisits() const;
    // Whether the document reads the period's lines ("_cache_fast") itself, not only its visits.
    virtual bool ReadsLineTable() const { return true; }

    // The run's data; null outside a run.
    CRepVisitsRunData* RunData() const { return static_cast<CRepVisitsRunData*>(m_pData); }
    // The catalogue column of the id, or null.
    Cxrp* FindColumn(int nID) const;
    // Appends a generated column to the generated, run, detail and summary count columns.
    void AddCountColumn(Cxrp* pColumn);

    CxObjArray<Cxrp*> m_columns;
    CxObj<CHTMLTemplate*> m_pTemplate;
    CxrpCatalogue m_catalogue;

protected:
    // False where a document writes its own summary instead.
    bool m_bPlainSummary = true;
    // The source tables of the run.
    void BuildSourceTables();
    void FillRunColumns();
    // The visits of "_cache_fast": one row per client and statement with its date and point.
    CString VisitsTable();
    // The statement VisitsTable runs: from "_cache_fast", or straight from the lines without it.
    CString m_visitsScript;
    // Whether a run column reads the visit lines, not only what a visit has.
    bool ReadsLines() const;
    // What the statements read "_cache_fast" from: the visit lines, or one row per visit where no
    // run column reads the lines.
    CString StatementSource();
    // Appends the detailed table (when the preset has one) after running its rows; meanwhile
    // is called once its statement has answered, before its rows are written.
    void BuildDetailTable(CAccStringT& out, const std::function<void()>& meanwhile = {});
    // The summary's statement, sent when it is made; null when the preset has no summary.
    struct SummaryStatement;
    std::unique_ptr<SummaryStatement> SendSummaryStatement();
    // The summary table from the statement's rows.
    CString BuildSummaryTable(SummaryStatement& statement);
    CString BuildNotes();
    // The detail row's template texts around each value.
    void PrepareRowCells();
    struct RowCell {
        CString before;
        CString after;
        bool bRaw = false;
    };
    std::vector<RowCell> m_rowCells;
    CString m_rowBefore;
    CString m_rowAfter;
};
