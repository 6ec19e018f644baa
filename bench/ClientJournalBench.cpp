// The client journal's list over the data set's 100 000 clients with its 37 columns, the four joins
// of the current dated rows on nLastLinkID and the folder tree: a reload to the first page drawn, and
// the first page once the sort table is ready, and Page Down from the top through the first pages,
// each key timed until the rows it shows are held and drawn.
//
// It needs a server, as SQLListBench does:
//   QT_QPA_PLATFORM=offscreen PELMAR_BENCH_MYSQL_SOCKET=$D/mysqld.sock build/default/bin/ClientJournalBench
// The data set lives in the database named by PELMAR_BENCH_DATABASE (default
// pelmar_benchdata_sqllist, shared with SQLListBench); when it does not hold the full set the
// benchmark makes it first.
#include "bench/ListBench.h"
#include "bench/WindowBench.h"
#include "dbcore/sqlaccess/CxSQLBg.h"
#include "pelmarlib/dbmodel/CxDatabase.h"
#include "platform/afx/CWnd.h"
#include "platform/win/test/TestDriver.h"
#include "tandor2/app/Tandor2App.h"
#include "tandor2/database/CxMySQL.h"
#include "tandor2/database/DataDictionary.h"
#include "tandor2/journals/CJClients.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <vector>
#include <memory>
#include <string>

namespace {

using benchdataset::DatabaseName;
using benchdataset::Open;

constexpr int kClients = 100000;

// main's: a run that ends early (std::exit) must not destroy the list after the window system.
CJClients::CxSQLListCtrlEditThis* g_list = nullptr;

bool PageStored(int page) {
    return listbench::PageStored(*g_list, page);
}

// Whether the pages of the rows in view, from the first shown to the selected one that Page Down
// brought to the bottom, are held (the journal shows no path rows at its top level).
bool RowsInViewHeld() {
    const int top = g_list->GetFirstVisibleItem();
    const int last = g_list->IMGetSelectedItem();
    return top >= 0 && last >= top && PageStored(top / CxSQLListCtrl::kPageSize) &&
           PageStored(last / CxSQLListCtrl::kPageSize);
}

void WaitFirstPage() {
    listbench::WaitFirstPage(*g_list, "the client journal");
}

void Reload() {
    listbench::Reload(*g_list, "the client journal's reload");
}

void BM_ClientJournalToFirstPageDrawn(benchmark::State& state) {
    for (auto _ : state) {
        Reload();
        WaitFirstPage();
    }
    state.counters["rows"] = static_cast<double>(g_list->IMGetItemCount());
}

void BM_ClientJournalFirstPageOnceSorted(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Reload();
        bench::PumpUntil([] { return g_list->IsSortTableReady() != 0; }, "the client journal's sort table");
        state.ResumeTiming();
        WaitFirstPage();
    }
}

// Page Down pressed 100 times from the first row, at the pace the list draws: most keys find their
// rows held; the slowest key is the one that waits for a page to come.
void BM_ClientJournalPageDown(benchmark::State& state) {
    constexpr int kPresses = 100;
    std::vector<double> times;
    for (auto _ : state) {
        state.PauseTiming();
        Reload();
        WaitFirstPage();
        g_list->SetFocus();
        g_list->SelectItemByPos(0);
        platform::test::RunUntilIdle();
        state.ResumeTiming();
        for (int i = 0; i < kPresses; ++i) {
            const auto start = std::chrono::steady_clock::now();
            platform::test::PressKey(VK_NEXT);
            platform::test::RunUntilIdle();
            bench::PumpUntil(RowsInViewHeld, "the client journal's next page");
            g_list->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
            times.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
    }
    state.counters["last_row"] = static_cast<double>(g_list->IMGetSelectedItem());
    state.counters["slowest_ms"] = *std::max_element(times.begin(), times.end());
    state.counters["mean_ms"] =
        std::accumulate(times.begin(), times.end(), 0.0) / static_cast<double>(times.size());
    state.counters["over_50ms"] =
        static_cast<double>(std::count_if(times.begin(), times.end(), [](double t) { return t > 50; }));
}

BENCHMARK(BM_ClientJournalToFirstPageDrawn)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_ClientJournalFirstPageOnceSorted)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_ClientJournalPageDown)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    bench::DataSetProgram program("ClientJournalBench.cpp", {.nClients = kClients});
    if (program.Status() != 0)
        return program.Status();

    CWnd host;
    host.CreateEx(0, AfxRegisterWndClass(0), u"host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1000, 600), nullptr,
                  0);
    auto list = std::make_unique<CJClients::CxSQLListCtrlEditThis>();
    g_list = list.get();
    g_list->Create(&host, CRect(5, 5, 995, 595), 100, WS_CHILD | WS_VISIBLE);
    CJClients::DeclareList(*g_list);
    WaitFirstPage();

    const int benchStatus = bench::RunBenchmarks(argc, argv);

    list->DestroyWindow();
    list.reset();
    host.DestroyWindow();
    bench::DisconnectProgram();
    return benchStatus;
}
