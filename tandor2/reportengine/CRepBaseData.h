#pragma once
// The data object of one report run: the period, the footnotes, the progress shown in the report
// view while tables are prepared, and the builders of the report cache tables. Every builder runs
// on the register's cache-table protocol (sqlTable): a table found or built once in the run is
// returned at once, a table the server holds current is reused, anything else is built under
// its own server lock; a failure drops the unfinished tables and throws their names, outermost first, in
// front of the failing statement and the server's error, all as HTML.
// Tables that do not wait for each other are built side by side on connections of their own, the
// run's own work beside them (BuildInParallel), so what a builder calls must be safe on any thread.
// The base table, the table of group sums and the period's compact table each read the period's
// lines themselves (GetPeriodLines), so they go side by side. A card's own attributes come from the
// clients table (JoinClientColumn); that table's first statements are grouped only when a column or
// the document reads them, the cards alone serving otherwise (CardsWithoutFirst).

#include "pelmarlib/core/CAccStringT.h"
#include "pelmarlib/core/CStringArrayX.h"
#include "pelmarlib/core/CxArray.h"
#include "pelmarlib/core/CxOleDateTime.h"
#include "pelmarlib/html/CHTMLTemplate.h"
#include "platform/afx/collections/CMapStringToString.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"
#include "tandor2/database/CacheTables.h"
#include "tandor2/reportengine/CRepField.h"
#include "tandor2/shell/ReportPresets.h"

#include <functional>
#include <vector>

class CRepView;
class CSimpleSelect;
struct DatedClientTable;
class CxSQL;

class CRepBaseData : public CStringArrayX, private sqlTable::Observer {
public:
    // The view (or none) shows the progress; the period is the report's. The connection is the
    // application's unless one is given.
    CRepBaseData(CRepView* pView, const CxOleDateTime& start, const CxOleDateTime& end,
                 CxSQL* pSQL = nullptr);
    ~CRepBaseData();
    CRepBaseData(const CRepBaseData&) = delete;
    CRepBaseData& operator=(const CRepBaseData&) = delete;

    // ---- footnotes
    // The 1-based number of the text among the footnotes, appended when new.
    CString GetFootnoteNumber(LPCTSTR pszText);
    CString GetFootnotesHTML() const;

    // ---- the date dated client attributes are taken at (SQL); the period end while none is set
    void SetStateDateExpr(LPCTSTR pszExpr) { m_stateDateExpr = pszExpr != nullptr ? pszExpr : u""; }
    CString GetStateDateExpr() const;

    // ---- tables
    // The stable number of a text in "_cache_strtoid"; 0 when it cannot be given.
    int GetStringID(LPCTSTR pszText);
    // The table of the chosen service points (application pointer "CSelectedPOSH"); empty when its
    // rows cannot be written.
    CString GetSelectedPOUTable();
    CString GetMatListTable();
    CString GetConsListTable();
    CString GetCompactTable();
    // Every card with its first statement of a compact table's line, read from the lines
    // themselves; with the new-client mode 2 the table whose cards carry their global client's
    // first date.
    CString GetClientsTable();
    // The clients table's rows of the clients a table names (its nClientID, each once) without the
    // first statement's columns, read from the cards alone: a run that shows no first statement
    // need not group every year's lines. For a FROM clause, aliased as the caller says. A flag
    // column of the table, when named, tells a row of a client with such a line already: only the
    // other clients' lines are looked at.
    CString CardsWithoutFirst(const CString& clientIds, const CString& compactFlag = CString());
    // Whether GetClientsTable would find its table current, not build it.
    bool ClientsTableReady();
    // Validity periods of a dated client table's rows, with the columns copied ("a,b"); a
    // condition names the table by the id.
    CString GetDatedPeriodsTable(LPCTSTR pszTable, LPCTSTR pszColumns, LPCTSTR pszTitle,
                                 LPCTSTR pszCondition = nullptr, int nID = 0);
    // The periods of clientdatachanges.
    CString GetRiskGroupPeriods();
    // Each client's row of a dated client table valid at the date (as its periods would give it),
    // the columns copied; the dynamic client table reads these.
    CString GetDatedStateTable(const DatedClientTable& t, const CxOleDateTime& date);
    // One global identity per card (sqlTable::BuildGlobalClients), as a step of BuildInParallel.
    CString GetGlobalClientsTable() { return m_cache.BuildGlobalClients(); }
    // One row per card with its attributes valid at the date; with a select also joined into it.
    CString GetDynamicClientTable(const CxOleDateTime& date, CSimpleSelect* pSelect = nullptr);
    CString JoinClientData(CSimpleSelect& select);
    // A client column for the select ("table.column"): a card's own attribute the clients table
    // holds as the dynamic client table does (birth year, sex, first statement, person) from the
    // clients table, any other from the dynamic client table; either joined into it by its client.
    CString JoinClientColumn(CSimpleSelect& select, const CString& column);
    // The step of the table JoinClientColumn reads the column from.
    static void AddClientColumnStep(const CString& column, ReportTableSteps& steps);
    CString GetConsCompactTable();
    // Clients served in each of the twelve months ending at the period end (the compact table's
    // lines of those months, read from the lines themselves); with a select also joined into it
    // (LEFT).
    CString GetRegularClientsTable(CSimpleSelect* pSelect = nullptr);
    CString GetCompact2Table();
    CString GetBaseTable();
    // Per base row the outcome sums of the referral types of one group (the id without its three
    // lowest bits); empty (nothing built) when no referral type is in the group.
    CString GetConsTable(int nGroup);
    // Per base row the sums of the member types of the type's group (its xMaterialType value);
    // empty for an unknown type or a group without members.
    CString GetMatTable(int nMaterialType);
    // The sums of every member type of every group in one table, one row per worker, point,
    // project and client of the period with material lines, keyed by those four and made from the
    // compact table alone, so beside the base table; empty when no type is a member. LEFT JOINed to
    // the base table by JoinMatSums, which gives its name.
    CString GetMatSumsTable();
    CString JoinMatSums(CSimpleSelect& select);
    // Per base row the sums of the block of eight services holding the service (each with its
    // sub-services); throws the configuration message for a service not in the order.
    CString GetServiceTable(int nServiceID);

    // A step of building tables, each on a connection of its own at once (independent tables are
    // made side by side by the server; one that another step is building is waited for). Each step
    // runs on a data object of the same period and new-client mode; the first failure is thrown
    // once all have ended. Without a second connection the steps run here, one after another.
    // The run's own work given as here goes on meanwhile on this object's connection and thread.
    // Steps that only read show no step of their own (bShowStep false).
    using TableStep = std::function<void(CRepBaseData&)>;
    void BuildInParallel(const std::vector<TableStep>& steps, const std::function<void()>& here = {},
                         bool bShowStep = true);
    // The period's base table and the further tables given (the fields' sum and client tables)
    // side by side; with the dynamic client table asked for, its state tables beside them.
    void PrepareBaseAndClients(const ReportTableSteps& more = {});

    // The services in depth-first order, each parent before its children (built once).
    const CxArray<int>& GetServiceOrder();
    // The condition of a service in the services table: the service and its descendants.
    CString ServiceCondition(int nServiceID);

    // ---- the run's parameters
    int m_nNewClientMode = 0;
    CxOleDateTime m_dtStart, m_dtEnd, m_dtProjectStart;
    CRepView* m_pView = nullptr;
    CHTMLTemplate m_templateFatal;
    CHTMLTemplate m_template;
    // The run's preset; empty for a report that needs none.
    TNRepPresetEx2 m_preset;

    // A report's own statement on the run's connection; a failure throws the statement and the
    // server's error as HTML, as the builders do.
    CxResult QueryThrow(const CString& statement) { return m_cache.ExecThrow(statement); }
    // The same with the rows handed over as the server sends them; no other statement may run on
    // the connection until the last row is read.
    CxResult QueryStreamedThrow(const CString& statement);

    // What the view shows now (the progress text and the step).
    CString GetProgressHTML() const;

    // The protocol with the progress, for a report's own cache table too: the step shown once the
    // lock is held; build sends the statements (QueryThrow) when the server lacks the table.
    CString Build(const CString& name, const CString& title, const std::function<void()>& build);

    // The run's connection, for a session setting around a report's own statement.
    CxSQL* SQL() const;

    // The directory items whose lines the compact table holds, each once, as a derived table: a
    // statement of a period's lines reads the register's lines with it, not every year's compact
    // rows.
    CString CompactItems();

    // The period's visit lines ("dv") with their statements ("dr") for a FROM clause, and the join
    // word for the tables after them; the caller gives the period's condition. A period of a third
    // of the statements or more reads every line in stored order, each finding its statement by
    // key: through the statements' secondary index a year of half the lines took a third longer.
    // A shorter period reads only its statements' lines. Read whole, the lines find their period's
    // statements and the directory's items in in-memory copies made once on this connection (they
    // stay until the next data object on it makes them again, or the connection closes).
    struct PeriodLines {
        CString from;
        CString join;
        // The directory's items ("dir" to the caller) with their type and configured group.
        CString items;
    };
    PeriodLines GetPeriodLines();
    // The most statements of a period that GetPeriodLines copies into memory: within the server's
    // default room for such tables. A larger period's lines find their rows in the register's tables.
    static inline int s_nMaxPeriodCopies = 200000;
    // Whether the period's lines were read against those copies.
    bool HasPeriodCopies() const { return m_bPeriodCopies; }
    // The period's condition on the statements "dr".
    CString PeriodCondition() const;

private:
    void ExecCacheSQL(const CString& statement) { m_cache.ExecThrow(statement); }
    void OnCacheTableLocked(const CString& name) override;
    void OnCacheTableUnlocked() override;
    void OnCacheStatement(const CString& statement) override;
    void OnCacheStatementDone() override;
    void ShowStep(LPCTSTR pszTitle, LPCTSTR pszText);
    void SetViewHTML(const CString& html);
    CString SumTable(const CString& name, const CString& title, const CString& columns, LPCTSTR pszTail);
    // A text of the progress, translated on the user-interface thread only.
    CString Title(LPCTSTR pszText, LPCTSTR pszKey) const;
    CString DatePart() const;

    sqlTable m_cache;
    CMapStringToString m_tables;
    // The title of each table asked for, shown when its lock is held.
    CMapStringToString m_titles;
    CAccStringT m_progress;
    CString m_step;
    // Builds under way, the outermost first.
    int m_nBuildDepth = 0;
    CString m_stateDateExpr;
    CxArray<int> m_serviceOrder;
    bool m_bServiceOrder = false;
    // Whether the period's lines are read whole (GetPeriodLines): -1 until asked; and whether
    // against this connection's copies of the period's statements and the directory.
    int m_nEveryLine = -1;
    bool m_bPeriodCopies = false;
    // A step of BuildInParallel on another thread: no progress, no translation.
    bool m_bWorker = false;
};

// In-memory room for the groupings of a session while the object lives: a year's half a million
// groups outgrow the server's default in-memory table, and on disk they take several times as long.
class RoomForGrouping {
public:
    explicit RoomForGrouping(CxSQL* pSQL);
    ~RoomForGrouping();
    RoomForGrouping(const RoomForGrouping&) = delete;
    RoomForGrouping& operator=(const RoomForGrouping&) = delete;

private:
    CxSQL* m_pSQL;
};

// The columns the dynamic client table takes from each dated client table, in order.
struct DatedClientTable {
    LPCTSTR pszTable;
    LPCTSTR pszColumns;
    LPCTSTR pszTitle;
    LPCTSTR pszKey;
};
const std::vector<DatedClientTable>& DatedClientTables();
