// The service-point choice over 5 000 points of 100 organisations in 500 added towns (ten to a
// region): the tree built in each grouping (and by organisation), and the filter table made with
// every point chosen.
//
// It needs a server. Start the test server and point the benchmark at its socket:
//   D=$(mktemp -d) && bash scripts/testdb start $D
//   QT_QPA_PLATFORM=offscreen PELMAR_BENCH_MYSQL_SOCKET=$D/mysqld.sock build/default/bin/ServicePointsBench
//   bash scripts/testdb stop $D
// The data set (scale 0.01 with --orgs 100 --points 5000 --towns 500) lives in the database named by
// PELMAR_BENCH_POSH_DATABASE (default pelmar_benchdata_posh); it is made when it does not hold the
// points and kept for the next run.
#include "bench/TempFolder.h"
#include "bench/WindowBench.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/dbmodel/CxDatabase.h"
#include "platform/afx/CWnd.h"
#include "platform/base/profile/ProfileStore.h"
#include "platform/win/WinApi.h"
#include "platform/win/test/TestDriver.h"
#include "tandor2/app/Tandor2App.h"
#include "tandor2/orgs/CPoshList.h"
#include "tests/tandor2/database/DictionaryFixture.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int kOrganisations = 100;
constexpr int kPoints = 5000;
constexpr int kTowns = 500;

CPoshList* g_tree = nullptr;

std::string PoshDatabase() {
    const char* name = std::getenv("PELMAR_BENCH_POSH_DATABASE");
    return name != nullptr && *name != '\0' ? name : "pelmar_benchdata_posh";
}

using benchdataset::Count;

bool EnsurePoints() {
    auto admin = benchdataset::Open("");
    const std::string db = "`" + PoshDatabase() + "`";
    if (Count(*admin, "SELECT COUNT(*) FROM " + db + ".dir WHERE nDirType=1") == kPoints &&
        Count(*admin, "SELECT COUNT(*) FROM " + db + ".orginf") == kOrganisations)
        return true;
    benchdata::Options options;
    options.database = CString::FromUtf8(PoshDatabase());
    options.scale = 0.01;
    options.organisations = kOrganisations;
    options.servicePoints = kPoints;
    options.extraTowns = kTowns;
    return benchdataset::MakeDataSet(*admin, options);
}

void BM_BuildTree(benchmark::State& state) {
    const int nMode = static_cast<int>(state.range(0));
    g_tree->SetOrgLevel(nMode == -1 ? 1 : 0);
    if (nMode != -1)
        g_pThisAPP->WriteProfileInt(u"Settings", u"PoshMode", nMode);
    for (auto _ : state)
        g_tree->BuildTree();
    state.counters["items"] = static_cast<double>(g_tree->GetCount());
}

void BM_CreateTableWithAllChosen(benchmark::State& state) {
    g_tree->SetOrgLevel(0);
    g_pThisAPP->WriteProfileInt(u"Settings", u"PoshMode", 6893);
    g_tree->BuildTree();
    g_tree->CheckByType(1, -1);
    CPoshFilter filter;
    for (auto _ : state) {
        if (!filter.CreateTable(g_tree)) {
            std::fprintf(stderr, "the filter table was not made\n");
            std::exit(1);
        }
    }
    state.counters["rows"] = static_cast<double>(filter.GetNames().GetCount());
}

// -1: by organisation.
BENCHMARK(BM_BuildTree)
    ->ArgName("mode")
    ->Arg(6888)
    ->Arg(6889)
    ->Arg(6890)
    ->Arg(6891)
    ->Arg(6893)
    ->Arg(6894)
    ->Arg(-1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(BM_CreateTableWithAllChosen)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv) {
    if (!HaveBenchServer("ServicePointsBench.cpp"))
        return 2;
    const bench::ProfileFolder profile("posh-bench");
    bench::Program program;
    if (!EnsurePoints())
        return 1;
    auto main = benchdataset::Open(PoshDatabase().c_str());
    CxSQL::SetAppConnection(main.get());
    auto dictionary = std::make_unique<DictionarySchema>();

    CWnd host;
    host.CreateEx(0, AfxRegisterWndClass(0), u"host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 320, 600), nullptr,
                  0);
    HWND hTree =
        ::CreateWindowEx(0, u"SysTreeView32", u"", WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT,
                         0, 0, 320, 600, host.m_hWnd, reinterpret_cast<HMENU>(100), nullptr, nullptr);
    CPoshList tree;
    tree.SubclassWindow(hTree);
    g_tree = &tree;

    const int benchStatus = bench::RunBenchmarks(argc, argv);

    tree.DestroyWindow();
    host.DestroyWindow();
    dictionary.reset();
    bench::DisconnectProgram();
    return benchStatus;
}
