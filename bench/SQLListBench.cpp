// The SQL list over the data set's 100 000 clients (clientdata; its share at a smaller scale) with the
// town of their organisation as a joined column, sorted by the client code: a reload to the first page
// drawn, the first page once the sort table is ready, one page down to a page not held, a jump to row
// 90 000 (nine tenths of the rows), a reload after a change from a second connection, and the client
// memory after every row was read ("heldKB"); then the sort-table build by ROW_NUMBER() beside the build
// by a user variable and the list's own (the table numbering the rows as it writes them); and the
// quick-search bar from its timer to the first filtered page drawn, and the search dialog's Find all
// to its results drawn.
//
// It needs a server. Start the test server and point the benchmark at its socket:
//   D=$(mktemp -d) && bash scripts/testdb start $D
//   QT_QPA_PLATFORM=offscreen PELMAR_BENCH_MYSQL_SOCKET=$D/mysqld.sock build/default/bin/SQLListBench
//   bash scripts/testdb stop $D
// (PELMAR_TEST_MYSQL_SOCKET is read when the first is not set.) The data set lives in the database
// named by PELMAR_BENCH_DATABASE (default pelmar_benchdata_sqllist); when it does not hold the full
// set the benchmark makes it first (seed 1, about two minutes) and keeps it for the next run. The one
// row a benchmark changes is put back at the end.
#include "bench/ListBench.h"
#include "bench/ResidentMemory.h"
#include "bench/BenchTable.h"
#include "bench/WindowBench.h"
#include "dbcore/sqlaccess/CxSQLBg.h"
#include "dbcore/resources/DbcoreDialogs.h"
#include "dbcore/sqlforms/CxSQLFQuickSearch.h"
#include "dbcore/sqlforms/CxSQLListCtrl.h"
#include "dbcore/sqlforms/CxSQLListSearch.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/BuiltinEnums.h"
#include "pelmarlib/dbmodel/CxDatabase.h"
#include "platform/afx/CWnd.h"
#include "platform/win/test/TestDriver.h"
#include "tandor2/app/Tandor2App.h"
#include "tandor2/database/CxMySQL.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace {

using benchdataset::DatabaseName;
using benchdataset::Must;
using benchdataset::Open;

constexpr int kRows = 100000;
// The rows of the run's scale.
int g_nRows = 0;

CPelmarApp* g_app = nullptr;
CxMySQL* g_main = nullptr;
CxMySQL* g_other = nullptr;
BenchTable* g_clients = nullptr;
constexpr long kChangedRow = 500;
CWnd* g_host = nullptr;
// main's: a run that ends early (std::exit) must not destroy the list after the window system.
CxSQLListCtrl* g_list = nullptr;

void Pump(const std::function<bool()>& done) {
    bench::PumpUntil(done, "the list");
}

void WaitFirstPage() {
    listbench::WaitFirstPage(*g_list, "the list");
}

void Reload() {
    listbench::Reload(*g_list, "the list");
}

void BM_ReloadToFirstPageDrawn(benchmark::State& state) {
    for (auto _ : state) {
        Reload();
        WaitFirstPage();
    }
}

void BM_FirstPageOnceTheSortTableIsReady(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Reload();
        Pump([] { return g_list->IsSortTableReady() != 0; });
        state.ResumeTiming();
        WaitFirstPage();
    }
}

void BM_OnePageDownToAPageNotHeld(benchmark::State& state) {
    Reload();
    WaitFirstPage();
    int page = 1;
    for (auto _ : state) {
        CxString text;
        g_list->IMGetItemText(page * CxSQLListCtrl::kPageSize + 10, 0, text);
        if (text.IsEmpty())
            std::exit(1);
        page = page % (g_nRows / CxSQLListCtrl::kPageSize - 1) + 1;
        if (page == 1) {
            state.PauseTiming();
            g_list->ClearCache();
            state.ResumeTiming();
        }
    }
}

void BM_JumpToRow90000(benchmark::State& state) {
    Reload();
    WaitFirstPage();
    for (auto _ : state) {
        state.PauseTiming();
        g_list->ClearCache();
        state.ResumeTiming();
        CxString text;
        g_list->IMGetItemText(g_nRows / 10 * 9, 0, text);
        if (text.IsEmpty())
            std::exit(1);
    }
}

void BM_ReloadAfterAChangeFromAnotherConnection(benchmark::State& state) {
    Reload();
    WaitFirstPage();
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CString change;
        change.Format(u"UPDATE clientdata SET cComment='Изменён %d' WHERE ROWID=%ld", ++n, kChangedRow);
        Must(*g_other, change);
        state.ResumeTiming();
        g_app->SendForNotify(u"SQL", u"clientdata");
        WaitFirstPage();
    }
}

void BM_ClientMemoryAfterEveryRow(benchmark::State& state) {
    long held = 0;
    for (auto _ : state) {
        Reload();
        WaitFirstPage();
        const long before = bench::ResidentKB();
        for (int row = 0; row < g_nRows; row += CxSQLListCtrl::kPageSize) {
            CxString text;
            g_list->IMGetItemText(row, 0, text);
        }
        held = bench::ResidentKB() - before;
    }
    state.counters["heldKB"] = static_cast<double>(held);
}

// The two ways of numbering the rows in display order, each making the table with its two keys; and
// the ROW_NUMBER() table indexed afterwards, as the list once built it.
const char16_t* const kSelect = u" FROM clientdata LEFT JOIN orginf AS o ON o.ROWID=clientdata.nRegionDataID";
const char16_t* const kKeys = u" (PRIMARY KEY (nInternalItemPos),KEY benchsort_id (nInternalItemID)) AS ";
const char16_t* const kRowNumber =
    u"SELECT ROW_NUMBER() OVER (ORDER BY clientdata.cClientCode,o.cCity,"
    u"clientdata.ROWID)-1 AS nInternalItemPos,clientdata.ROWID AS nInternalItemID";

enum class Build { rowNumber, userVariable, indexesAfter, autoIncrement };

void BuildSortTable(benchmark::State& state, Build build) {
    for (auto _ : state) {
        Must(*g_main, u"DROP TABLE IF EXISTS benchsort");
        switch (build) {
        case Build::rowNumber:
            Must(*g_main, CString(u"CREATE TEMPORARY TABLE benchsort") + kKeys + kRowNumber + kSelect);
            break;
        case Build::userVariable:
            Must(*g_main, u"SET @nPP:=-1");
            Must(*g_main, CString(u"CREATE TEMPORARY TABLE benchsort") + kKeys +
                              u"SELECT @nPP:=@nPP+1 AS nInternalItemPos,clientdata.ROWID AS nInternalItemID" +
                              kSelect + u" ORDER BY clientdata.cClientCode,o.cCity");
            break;
        case Build::autoIncrement:
            Must(*g_main,
                 u"CREATE TEMPORARY TABLE benchsort (nInternalItemPos INT NOT NULL AUTO_INCREMENT,"
                 u"PRIMARY KEY (nInternalItemPos),KEY benchsort_id (nInternalItemID)) ENGINE=Aria AS "
                 u"SELECT clientdata.ROWID AS nInternalItemID" +
                     CString(kSelect) + u" ORDER BY clientdata.cClientCode,o.cCity,clientdata.ROWID");
            break;
        case Build::indexesAfter:
            Must(*g_main, CString(u"CREATE TEMPORARY TABLE benchsort AS ") + kRowNumber + kSelect);
            Must(*g_main, u"CREATE INDEX benchsort_pos ON benchsort (nInternalItemPos)");
            Must(*g_main, u"CREATE INDEX benchsort_id ON benchsort (nInternalItemID)");
            break;
        }
    }
}

void BM_SortTableBuild_RowNumber(benchmark::State& state) {
    BuildSortTable(state, Build::rowNumber);
}

void BM_SortTableBuild_UserVariable(benchmark::State& state) {
    BuildSortTable(state, Build::userVariable);
}

// The list's form: the table numbers the rows as it writes them in order.
void BM_SortTableBuild_AutoIncrement(benchmark::State& state) {
    BuildSortTable(state, Build::autoIncrement);
}

void BM_SortTableBuild_RowNumberIndexesAfter(benchmark::State& state) {
    BuildSortTable(state, Build::indexesAfter);
}

// The bar holds a year of birth (the two digits that end a client code); the delay runs out inside the
// timing.
void BM_QuickSearchFromTimerToFirstPage(benchmark::State& state) {
    CxSQLFQuickSearch* bar = g_list->GetQuickSearch();
    if (bar == nullptr)
        std::exit(1);
    bar->ShowWindow(SW_SHOW);
    int n = 0;
    long rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const CString sort = g_list->GetSortTableName();
        bar->SetDlgItemText(IDC_SQLQUICKSEARCH_TEXT, ++n % 2 != 0 ? u"85" : u"90");
        platform::test::AdvanceClock(CxSQLFQuickSearch::kDelay - 1);
        state.ResumeTiming();
        platform::test::AdvanceClock(1);
        Pump([&sort] { return g_list->GetSortTableName() != sort; });
        WaitFirstPage();
        rows = g_list->IMGetItemCount();
    }
    state.counters["rows"] = static_cast<double>(rows);
    bar->Hide();
    Pump([] { return g_list->IMGetItemCount() == g_nRows; });
}

// Find all over every column of the list, to the first page of its results drawn.
void BM_SearchDialogFindAll(benchmark::State& state) {
    g_list->ProcessCommand(ID_SQLLIST_SEARCH);
    platform::test::RunUntilIdle();
    auto* dlg =
        dynamic_cast<CxSQLListSearch*>(g_list->FindWindowAttachedObject(RUNTIME_CLASS(CxSQLListSearch), 1));
    if (dlg == nullptr)
        std::exit(1);
    dlg->SendDlgItemMessage(IDC_SQLLISTSEARCH_FIELD, CB_SETCURSEL, 0, 0);
    dlg->SetDlgItemText(IDC_SQLLISTSEARCH_PHRASE, u"85");
    CxSQLListCtrl& results = dlg->GetResultList();
    long rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const CString sort = results.GetSortTableName();
        state.ResumeTiming();
        dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SQLLISTSEARCH_ALL, BN_CLICKED), 0);
        Pump([&] {
            if (results.GetSortTableName() == sort || !results.IsSortTableReady() ||
                results.IMGetItemCount() == 0)
                return false;
            results.Lock();
            BOOL notFound = FALSE;
            const bool stored = results.SQLBgGetResult(0, notFound) != nullptr;
            results.Unlock();
            return stored;
        });
        results.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        rows = results.IMGetItemCount();
    }
    state.counters["rows"] = static_cast<double>(rows);
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    platform::test::RunUntilIdle();
}

BENCHMARK(BM_ReloadToFirstPageDrawn)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_FirstPageOnceTheSortTableIsReady)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_OnePageDownToAPageNotHeld)->Unit(benchmark::kMillisecond)->Iterations(50)->UseRealTime();
BENCHMARK(BM_JumpToRow90000)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_ReloadAfterAChangeFromAnotherConnection)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->UseRealTime();
BENCHMARK(BM_ClientMemoryAfterEveryRow)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_SortTableBuild_RowNumber)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_SortTableBuild_UserVariable)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_SortTableBuild_AutoIncrement)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_SortTableBuild_RowNumberIndexesAfter)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->UseRealTime();
BENCHMARK(BM_QuickSearchFromTimerToFirstPage)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_SearchDialogFindAll)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // Its own tables over the data set, not the register's.
    bench::DataSetProgram program("SQLListBench.cpp", {.nClients = kRows, .bRegisterTables = false});
    if (program.Status() != 0)
        return program.Status();
    CTandor2App& app = program.app;
    g_app = &app;
    g_nRows = benchdataset::Scaled(kRows);
    const auto& main = program.connections.main;
    auto other = Open(DatabaseName().c_str());
    g_main = main.get();
    g_other = other.get();
    g_pDatabase = new CxDatabase;
    auto* orgs = new BenchTable(u"orginf", u"Organisations", u"orginf");
    orgs->RegisterField(1, u"ROWID", u"Code", ftROWID);
    orgs->RegisterField(2, u"cCity", u"Town", ftString | ftSelect);
    g_clients = new BenchTable(u"clientdata", u"Clients", u"clientdata");
    g_clients->RegisterField(10, u"ROWID", u"Code", ftROWID);
    CxField* code = g_clients->RegisterField(11, u"cClientCode", u"Client code", ftString | ftSelect);
    CxField* town = g_clients->RegisterField(12, u"{O}.cCity", u"Town", ftString)
                        ->LeftJoin(orgs, u"{O}", u"{O}.ROWID={TABLE}.nRegionDataID");

    CWnd host;
    host.CreateEx(0, AfxRegisterWndClass(0), u"host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 520, 330), nullptr,
                  0);
    g_host = &host;
    auto list = std::make_unique<CxSQLListCtrl>();
    g_list = list.get();
    g_list->Create(&host, CRect(5, 5, 515, 325), 100, WS_CHILD | WS_VISIBLE);
    g_list->Begin(g_clients, u"Bench");
    g_list->RegisterField(code);
    g_list->RegisterField(town);
    g_list->End();
    WaitFirstPage();

    const int benchStatus = bench::RunBenchmarks(argc, argv);

    list->DestroyWindow();
    list.reset();
    host.DestroyWindow();
    bench::DisconnectProgram();
    delete g_clients;
    delete orgs;
    g_pDatabase = nullptr;
    CString restore;
    restore.Format(u"UPDATE clientdata SET cComment=NULL WHERE ROWID=%ld", kChangedRow);
    Must(*main, restore);
    return benchStatus;
}
