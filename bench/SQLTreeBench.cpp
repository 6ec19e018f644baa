// The SQL tree over a folder table of its own: one top folder with 1 000 subfolders, each holding one
// folder more. Expanding the top folder until its 1 000 children and every child's ".." placeholder
// are in (one child count per shown item, on the window's thread), and a reload with 50 subfolders
// expanded until they are open again with their children.
//
// It needs a server. Start the test server and point the benchmark at its socket:
//   D=$(mktemp -d) && bash scripts/testdb start $D
//   QT_QPA_PLATFORM=offscreen PELMAR_BENCH_MYSQL_SOCKET=$D/mysqld.sock build/default/bin/SQLTreeBench
//   bash scripts/testdb stop $D
// (PELMAR_TEST_MYSQL_SOCKET is read when the first is not set.) The table is made anew in the
// database pelmar_bench_sqltree on every run.
#include "bench/BenchTable.h"
#include "bench/WindowBench.h"
#include "dbcore/sqlaccess/CxSQLBg.h"
#include "dbcore/sqlforms/CxSQLTreeCtrl.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/BuiltinEnums.h"
#include "pelmarlib/dbmodel/CxDatabase.h"
#include "platform/afx/CWnd.h"
#include "platform/win/test/TestDriver.h"
#include "tandor2/app/Tandor2App.h"
#include "tandor2/database/CxMySQL.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

namespace {

constexpr int kChildren = 1000;
constexpr int kExpanded = 50;
constexpr const char* kDatabase = "pelmar_bench_sqltree";

using benchdataset::Must;
using benchdataset::Open;

// main's: a run that ends early (std::exit) must not destroy the tree after the window system.
CxSQLTreeCtrl* g_tree = nullptr;

void Pump(const std::function<bool()>& done) {
    bench::PumpUntil(done, "the tree");
}

// The top folder, its children, their placeholders and the opened children's folders.
void WaitForItems(UINT nItems) {
    Pump([nItems] { return !g_tree->IsLoading() && g_tree->GetCount() == nItems; });
}

// A reload of the rows, at once.
void Reload() {
    g_tree->SendMessage(WM_TREE_RELOAD, kSQLTreeReloadRows, 0);
}

void ReloadToTheTopFolder() {
    Reload();
    WaitForItems(2);
}

void BM_ExpandAFolderOf1000Children(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        for (long id = 2; id < 2 + kChildren; ++id)
            g_tree->Expand(g_tree->FindByROWID(id), TVE_COLLAPSE);
        g_tree->Expand(g_tree->FindByROWID(1), TVE_COLLAPSE);
        ReloadToTheTopFolder();
        state.ResumeTiming();
        g_tree->Expand(g_tree->FindByROWID(1), TVE_EXPAND);
        WaitForItems(1 + 2 * kChildren);
    }
}

void BM_ReloadWith50ExpandedFolders(benchmark::State& state) {
    // The top folder is open from the benchmark before.
    g_tree->Expand(g_tree->FindByROWID(1), TVE_EXPAND);
    WaitForItems(1 + 2 * kChildren);
    for (long id = 2; id < 2 + kExpanded; ++id)
        g_tree->Expand(g_tree->FindByROWID(id), TVE_EXPAND);
    auto open = [] {
        for (long id = 2; id < 2 + kExpanded; ++id) {
            HTREEITEM h = g_tree->FindByROWID(id);
            HTREEITEM inner = h != nullptr ? g_tree->GetChildItem(h) : nullptr;
            if (inner == nullptr || g_tree->GetItemID(inner) == -1)
                return false;
        }
        return true;
    };
    Pump([&] { return !g_tree->IsLoading() && g_tree->GetCount() == 1 + 2 * kChildren && open(); });
    for (auto _ : state) {
        Reload();
        Pump([&] { return !g_tree->IsLoading() && g_tree->GetCount() == 1 + 2 * kChildren && open(); });
    }
}

} // namespace

BENCHMARK(BM_ExpandAFolderOf1000Children)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_ReloadWith50ExpandedFolders)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

int main(int argc, char** argv) {
    if (!HaveBenchServer("SQLTreeBench.cpp"))
        return 2;
    bench::Program program;
    {
        auto admin = Open("");
        Must(*admin, u"CREATE DATABASE IF NOT EXISTS " + CString::FromUtf8(kDatabase));
    }
    auto main = Open(kDatabase);
    auto background = Open(kDatabase);
    Must(*main, u"DROP TABLE IF EXISTS benchtree");
    Must(*main,
         u"CREATE TABLE benchtree (ROWID INT PRIMARY KEY, cName VARCHAR(40), bFolder INT, nParent INT, "
         u"KEY benchtree_parent (nParent))");
    // 1 the top folder; 2..1001 its children; 1002..2001 one folder in each child.
    Must(*main, u"INSERT INTO benchtree VALUES (1,'Top',1,NULL)");
    Must(*main,
         u"INSERT INTO benchtree SELECT seq+1, CONCAT('Folder ', LPAD(seq,4,'0')), 1, 1 FROM seq_1_to_1000");
    Must(*main, u"INSERT INTO benchtree SELECT seq+1001, CONCAT('Inner ', seq), 1, seq+1 FROM seq_1_to_1000");
    CxSQL::SetAppConnection(main.get());
    SetBackgroundSQL(background.get());
    g_pDatabase = new CxDatabase;
    auto* table = new BenchTable(u"benchtree", u"Tree", u"benchtree");
    table->RegisterField(1, u"ROWID", u"Code", ftROWID);
    CxField* name = table->RegisterField(2, u"cName", u"Name", ftString | ftSelect);
    CxField* folder = table->RegisterField(3, u"bFolder", u"Folder", ftFolder);
    CxField* parent = table->RegisterField(4, u"nParent", u"Parent", ftGroup);

    CWnd host;
    host.CreateEx(0, AfxRegisterWndClass(0), u"host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 320, 480), nullptr,
                  0);
    auto tree = std::make_unique<CxSQLTreeCtrl>();
    g_tree = tree.get();
    g_tree->Create(WS_CHILD | WS_VISIBLE | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT,
                   CRect(5, 5, 315, 475), &host, 100);
    g_tree->Init(table, name, parent, folder);
    WaitForItems(2);

    const int benchStatus = bench::RunBenchmarks(argc, argv);

    tree->DestroyWindow();
    tree.reset();
    g_tree = nullptr;
    host.DestroyWindow();
    bench::DisconnectProgram();
    delete table;
    g_pDatabase = nullptr;
    Must(*main, u"DROP TABLE IF EXISTS benchtree");
    return benchStatus;
}
