// The directory combo on the data set: a combo over the 100 000 clients (by client code) from the
// drop button to the list drawn with the current row selected (shown again, and made anew after a
// change of the table), a typed text until the list's selection has moved, GetRowID for a typed code, and a
// combo over the 200 service points (dir, nDirType 1) as a tree from the drop button to the tree drawn with
// its rows in.
//
// It needs a server. Start the test server and point the benchmark at its socket:
//   D=$(mktemp -d) && bash scripts/testdb start $D
//   QT_QPA_PLATFORM=offscreen PELMAR_BENCH_MYSQL_SOCKET=$D/mysqld.sock build/default/bin/SQLComboBench
//   bash scripts/testdb stop $D
// (PELMAR_TEST_MYSQL_SOCKET is read when the first is not set.) The data set lives in the database
// named by PELMAR_BENCH_DATABASE (default pelmar_benchdata_sqllist, shared with SQLListBench); when it
// does not hold the full set the benchmark makes it first and keeps it for the next run.
#include "bench/BenchTable.h"
#include "bench/WindowBench.h"
#include "dbcore/sqlaccess/CxSQLBg.h"
#include "dbcore/sqlforms/CxSQLFilter.h"
#include "dbcore/sqlforms/CxSqlComboList.h"
#include "dbcore/sqlforms/CxSqlComboListPopups.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/BuiltinEnums.h"
#include "pelmarlib/dbmodel/CxDatabase.h"
#include "platform/afx/CWnd.h"
#include "platform/win/test/TestDriver.h"
#include "tandor2/app/Tandor2App.h"
#include "tandor2/database/CxMySQL.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using benchdataset::DatabaseName;
using benchdataset::Open;

constexpr int kRows = 100000;
// Every this many rows a client code is picked at the full scale; the same share at a smaller one.
constexpr int kCodeStep = 9973;
constexpr int kServicePoints = 200;
// The rows of the run's scale.
int g_nRows = 0;

class PointsOnly : public CxSQLFilter {
public:
    CString OnApplyFilter(CxExecuter*, int) override { return u"{TABLE}.nDirType=1"; }
};

CxMySQL* g_main = nullptr;
CWnd* g_host = nullptr;
// main's: a run that ends early (std::exit) must not destroy the combos after the window system.
CxSqlComboList* g_clients = nullptr;
CxSqlComboList* g_points = nullptr;
std::vector<CString> g_codes; // client codes spread over the set
std::vector<long> g_codeIDs;

CxSqlComboListList* ClientList() {
    return dynamic_cast<CxSqlComboListList*>(g_clients->GetList());
}

bool PageOfSelectionStored(CxSqlComboListList* list) {
    const int pos = list->IMGetSelectedItem();
    if (pos < 0)
        return false;
    list->Lock();
    BOOL notFound = FALSE;
    const bool stored =
        list->SQLBgGetResult(static_cast<UINT>(pos / CxSQLListCtrl::kPageSize), notFound) != nullptr;
    list->Unlock();
    return stored;
}

void OpenClients(long current) {
    g_clients->ShowList(0);
    bench::PumpUntil(
        [current] {
            CxSqlComboListList* list = ClientList();
            return list != nullptr && list->IsSortTableReady() && list->IMGetItemCount() == g_nRows &&
                   list->GetSelectedID() == current && PageOfSelectionStored(list);
        },
        "the client drop-down");
    ClientList()->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

void BM_DropButtonToListDrawnWithTheCurrentRow(benchmark::State& state) {
    size_t n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const size_t i = n++ % g_codes.size();
        g_clients->Select(g_codeIDs[i]);
        state.ResumeTiming();
        OpenClients(g_codeIDs[i]);
        state.PauseTiming();
        g_clients->HideList();
        state.ResumeTiming();
    }
}

// After a change of the table the closed drop-down cannot be shown again: the list is made anew.
void BM_DropButtonToListDrawnAfterAChange(benchmark::State& state) {
    size_t n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const size_t i = n++ % g_codes.size();
        g_clients->Select(g_codeIDs[i]);
        g_pThisAPP->SendForNotify(u"SQL", u"clientdata");
        state.ResumeTiming();
        OpenClients(g_codeIDs[i]);
        state.PauseTiming();
        g_clients->HideList();
        state.ResumeTiming();
    }
}

void BM_TypedTextUntilTheSelectionMoved(benchmark::State& state) {
    g_clients->Select(g_codeIDs[0]);
    OpenClients(g_codeIDs[0]);
    size_t n = 1;
    for (auto _ : state) {
        const size_t i = n++ % g_codes.size();
        g_clients->GetEditPart()->SetWindowText(g_codes[i]);
        const long expected = g_codeIDs[i];
        bench::PumpUntil(
            [expected] { return ClientList() != nullptr && ClientList()->GetSelectedID() == expected; },
            "the typed row");
        ClientList()->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    }
    g_clients->HideList();
}

void BM_GetRowIDForATypedCode(benchmark::State& state) {
    g_clients->HideList();
    size_t n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const size_t i = n++ % g_codes.size();
        g_clients->Select(LPCWSTR(g_codes[i]), 1);
        state.ResumeTiming();
        if (g_clients->GetRowID(nullptr) != g_codeIDs[i])
            std::exit(1);
    }
}

void BM_TreeOf200ServicePointsOpenedAndDrawn(benchmark::State& state) {
    for (auto _ : state) {
        g_points->ShowList(0);
        bench::PumpUntil(
            [] {
                auto* tree = dynamic_cast<CxSqlComboListTree*>(g_points->GetList());
                return tree != nullptr && !tree->IsLoading() &&
                       static_cast<int>(tree->GetCount()) >= kServicePoints;
            },
            "the service-point tree");
        g_points->GetList()->GetCtrlWnd()->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        state.PauseTiming();
        g_points->HideList();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_DropButtonToListDrawnWithTheCurrentRow)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->UseRealTime();
BENCHMARK(BM_DropButtonToListDrawnAfterAChange)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_TypedTextUntilTheSelectionMoved)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_GetRowIDForATypedCode)->Unit(benchmark::kMillisecond)->Iterations(200)->UseRealTime();
BENCHMARK(BM_TreeOf200ServicePointsOpenedAndDrawn)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // Its own tables over the data set, not the register's.
    bench::DataSetProgram program("SQLComboBench.cpp", {.nClients = kRows, .bRegisterTables = false});
    if (program.Status() != 0)
        return program.Status();
    const auto& main = program.connections.main;
    g_main = main.get();
    g_pDatabase = new CxDatabase;
    auto* clients = new BenchTable(u"clientdata", u"Clients", u"clientdata", ttList);
    clients->RegisterField(10, u"ROWID", u"Code", ftROWID);
    clients->RegisterField(11, u"cClientCode", u"Client code", ftString | ftSelect);
    auto* dir = new BenchTable(u"dir", u"Directories", u"dir", ttTree);
    dir->RegisterField(20, u"ROWID", u"Code", ftROWID);
    dir->RegisterField(21, u"cString", u"Name", ftString | ftSelect);
    dir->RegisterField(22, u"bIsFolder", u"Folder", ftFolder);
    dir->RegisterField(23, u"nGroupID", u"Group", ftGroup);
    dir->RegisterField(24, u"bHidden", u"Hidden", ftHidden);

    g_nRows = benchdataset::Scaled(kRows);
    // The rows are numbered from 1; at least two codes at any scale.
    const long step = std::max(2L, std::lround(static_cast<double>(kCodeStep) * g_nRows / kRows));
    CString pick;
    pick.Format(u"SELECT ROWID,cClientCode FROM clientdata WHERE ROWID %% %ld = 1 ORDER BY ROWID", step);
    CxResult sample = main->Query(pick);
    for (LONG i = 0; sample.isValid() && sample.FetchRow(i); ++i) {
        g_codeIDs.push_back(sample.LFieldValue(static_cast<LONG>(0)));
        g_codes.push_back(sample.SFieldValue(static_cast<LONG>(1)));
    }
    if (g_codes.size() < 2) {
        std::fprintf(stderr, "no client codes\n");
        return 1;
    }

    CWnd host;
    host.CreateEx(0, AfxRegisterWndClass(0), u"host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 520, 330), nullptr,
                  0);
    g_host = &host;
    auto clientCombo = std::make_unique<CxSqlComboList>();
    g_clients = clientCombo.get();
    g_clients->Create(&host, CRect(10, 10, 250, 31), 100);
    g_clients->SetControlInfo(clients);
    PointsOnly points;
    auto pointCombo = std::make_unique<CxSqlComboList>();
    g_points = pointCombo.get();
    g_points->Create(&host, CRect(10, 40, 250, 61), 101);
    g_points->SetControlInfo(dir);
    g_points->SetPopupMode(1, 0);
    g_points->AddFilter(&points, 0);

    const int benchStatus = bench::RunBenchmarks(argc, argv);

    clientCombo->DestroyWindow();
    clientCombo.reset();
    pointCombo->DestroyWindow();
    pointCombo.reset();
    host.DestroyWindow();
    bench::DisconnectProgram();
    delete clients;
    delete dir;
    g_pDatabase = nullptr;
    return benchStatus;
}
