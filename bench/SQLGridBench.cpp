// The SQL grid over 10 000 lines of one key: the load, the save of 10 000 new lines (multi-row
// inserts) and the save of 10 000 changed lines (one UPDATE each); and the list edit's check of 200
// client codes against the data set's 100 000 clients (clientdata).
//
// It needs a server, as SQLListBench does:
//   QT_QPA_PLATFORM=offscreen PELMAR_BENCH_MYSQL_SOCKET=$D/mysqld.sock build/default/bin/SQLGridBench
// The data set lives in PELMAR_BENCH_DATABASE (default pelmar_benchdata_sqllist) and is made when it is
// not there; the grid's lines go to a table of their own there, dropped at the end.
#include "bench/BenchTable.h"
#include "bench/WindowBench.h"
#include "dbcore/sqlforms/CSQLEditList.h"
#include "dbcore/sqlforms/CxSQLGridCtrl.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/config/CAutoCompleteManager.h"
#include "pelmarlib/dbmodel/CxDatabase.h"
#include "platform/afx/CWnd.h"
#include "platform/win/test/TestDriver.h"
#include "tandor2/app/Tandor2App.h"
#include "tandor2/database/CxMySQL.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using benchdataset::DatabaseName;
using benchdataset::Must;
using benchdataset::Open;

// FillLines builds this count as 100 by 100 in its SQL, so the two have to change together.
constexpr int kLines = 10000;
constexpr int kClients = 100000;

// Set by main before the benchmarks run and used by them without being passed in; main does the
// clean-up after the run.
CxMySQL* g_main = nullptr;
BenchTable* g_lines = nullptr;
CxField* g_name = nullptr;
CxField* g_qty = nullptr;
CWnd* g_host = nullptr;
CSQLEditList* g_edit = nullptr;

// The key's 10 000 lines, ROWIDs 1..10000.
void FillLines() {
    // Clears every key, so the lines an earlier benchmark saved under key 2 go too.
    Must(*g_main, u"TRUNCATE bench_gridlines");
    Must(*g_main,
         u"INSERT INTO bench_gridlines (ROWID, nDoc, cName, nQty) WITH RECURSIVE s(n) AS (SELECT 0 "
         u"UNION ALL SELECT n+1 FROM s WHERE n<99) SELECT a.n*100+b.n+1, 1, CONCAT('line ', a.n*100+b.n), "
         u"b.n FROM s a, s b");
}

// Returns a grid with its columns registered but no lines; the caller loads them with End(key, key
// column) and destroys the window before the grid goes. main must have set the host, table and
// fields first.
std::unique_ptr<CxSQLGridCtrl> MakeGrid() {
    auto grid = std::make_unique<CxSQLGridCtrl>();
    grid->Create(g_host, CRect(5, 5, 515, 325), 100, 0x50310000);
    grid->Begin(g_lines);
    grid->RegisterField(g_name, 0);
    grid->RegisterField(g_qty, 0);
    return grid;
}

void BM_GridLoad10000Lines(benchmark::State& state) {
    // Once is enough, since loading leaves the table as it was.
    FillLines();
    for (auto _ : state) {
        state.PauseTiming();
        auto grid = MakeGrid();
        // Only End is timed; making the grid and tearing it down fall in the paused parts.
        state.ResumeTiming();
        if (!grid->End(1, u"nDoc"))
            state.SkipWithError("load failed");
        state.PauseTiming();
        grid->DestroyWindow();
        grid.reset();
        state.ResumeTiming();
    }
}

void BM_GridSave10000NewLines(benchmark::State& state) {
    FillLines();
    auto grid = MakeGrid();
    grid->End(1, u"nDoc");
    for (auto _ : state) {
        state.PauseTiming();
        // Removes what the previous iteration saved, so each save starts with only the 10 000
        // lines of key 1 in the table.
        Must(*g_main, u"DELETE FROM bench_gridlines WHERE nDoc=2");
        // Repeated before each save, so that the lines loaded from key 1 go in as new ones under
        // key 2 every time.
        grid->ClearRowsList();
        state.ResumeTiming();
        if (!grid->Save(2))
            state.SkipWithError("save failed");
    }
    grid->DestroyWindow();
}

void BM_GridSave10000ChangedLines(benchmark::State& state) {
    FillLines();
    auto grid = MakeGrid();
    grid->End(1, u"nDoc");
    // Raised before use, so the three iterations write "1", "2" and "3", and no save repeats the
    // text of the one before.
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CString text;
        text.Format(u"%d", ++round);
        for (int r = 0; r < kLines; ++r)
            grid->SetItemText(r, 1, text);
        state.ResumeTiming();
        // The key the lines were loaded with, so existing rows are updated, where the benchmark
        // above saves under another key.
        if (!grid->Save(1))
            state.SkipWithError("save failed");
    }
    grid->DestroyWindow();
}

void BM_ListEditCheck200ClientCodes(benchmark::State& state) {
    for (auto _ : state) {
        // Marked again in every iteration, so that each CheckList has a changed edit to check.
        g_edit->SetEditDirty();
        if (!g_edit->CheckList(1, 0))
            state.SkipWithError(g_edit->GetError().ToUtf8().c_str());
    }
    // Shows in the report how many codes the list really held, as the query in main may find fewer
    // than 200.
    state.counters["items"] = g_edit->GetList().GetCount();
}

// The counts are fixed because the library otherwise chooses them from the timed part alone, and
// the untimed preparation would be repeated as often.
BENCHMARK(BM_GridLoad10000Lines)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_GridSave10000NewLines)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_GridSave10000ChangedLines)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ListEditCheck200ClientCodes)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Its own tables over the data set, not the register's.
    bench::DataSetProgram program("SQLGridBench.cpp",
                                  {.nClients = kClients, .bBackground = false, .bRegisterTables = false});
    if (program.Status() != 0)
        return program.Status();
    const auto& main = program.connections.main;
    g_main = main.get();
    // The database outlives the run, so a run that ended early may have left its table there.
    Must(*main, u"DROP TABLE IF EXISTS bench_gridlines");
    Must(*main,
         u"CREATE TABLE bench_gridlines (ROWID INT AUTO_INCREMENT PRIMARY KEY, nDoc INT, cName VARCHAR(40), "
         u"nQty INT, KEY (nDoc)) ENGINE=InnoDB");
    g_pDatabase = new CxDatabase;
    g_lines = new BenchTable(u"bench_gridlines", u"Lines", u"bench_gridlines");
    g_lines->RegisterField(1, u"ROWID", u"Code", ftROWID);
    g_lines->RegisterField(2, u"nDoc", u"Document", ftInteger);
    g_name = g_lines->RegisterField(3, u"cName", u"Name", ftString);
    g_qty = g_lines->RegisterField(4, u"nQty", u"Quantity", ftInteger);
    auto* clients = new BenchTable(u"clientdata", u"Clients", u"clientdata");
    clients->RegisterField(10, u"ROWID", u"Code", ftROWID);
    CxField* code = clients->RegisterField(11, u"cClientCode", u"Client code", ftString | ftSelect);

    CWnd host;
    host.CreateEx(0, AfxRegisterWndClass(0), u"host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 520, 330), nullptr,
                  0);
    g_host = &host;
    CSQLEditList edit;
    edit.Create(WS_CHILD | WS_VISIBLE, CRect(5, 5, 500, 30), &host, 101);
    // Must be the same character that the loop below puts after each code.
    edit.ACCSetDelimiter(u";");
    edit.Init(nullptr, nullptr, code);
    CString codes;
    // Blank codes and codes shared by several clients are left out, so each code listed stands for
    // exactly one client.
    CxResult rows =
        main->Query(u"SELECT cClientCode FROM clientdata WHERE cClientCode<>'' GROUP BY cClientCode "
                    u"HAVING COUNT(*)=1 ORDER BY ROWID LIMIT 200");
    for (LONG r = 0; rows.FetchRow(r); ++r)
        codes += rows.SFieldValue(static_cast<LONG>(0)) + u";";
    edit.SetWindowText(codes);
    g_edit = &edit;

    const int benchStatus = bench::RunBenchmarks(argc, argv);

    edit.DestroyWindow();
    host.DestroyWindow();
    // Needs the connection, so it comes before DisconnectProgram.
    Must(*main, u"DROP TABLE IF EXISTS bench_gridlines");
    bench::DisconnectProgram();
    delete clients;
    delete g_lines;
    g_pDatabase = nullptr;
    return benchStatus;
}
