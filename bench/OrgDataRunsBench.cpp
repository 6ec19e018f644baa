// The runs over other organisations' data on the full data set (100 000 clients, 1 000 000 visit
// lines, 5 organisations): the removal of one organisation's data, then the merge of the rest. Both
// change the database for good, so each runs once on a copy made for the run.
//
// It needs a server. Start the test server and point the benchmark at its socket:
//   D=$(mktemp -d) && bash scripts/testdb start $D
//   QT_QPA_PLATFORM=offscreen PELMAR_BENCH_MYSQL_SOCKET=$D/mysqld.sock build/default/bin/OrgDataRunsBench
//   bash scripts/testdb stop $D
// The copy is the database named by PELMAR_BENCH_ORGS_DATABASE (default pelmar_benchdata_orgs),
// made afresh at every start and dropped at the end.
#include "bench/BenchProgram.h"
#include "bench/RunBenchmarks.h"
#include "bench/BenchDataSet.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/dbmodel/CxDatabase.h"
#include "pelmarlib/resources/WizardDialogs.h"
#include "platform/win/test/TestDriver.h"
#include "tandor2/app/Tandor2App.h"
#include "tandor2/orgs/CMergeOrgsWizard.h"
#include "tandor2/orgs/CRemoveOrgWizard.h"
#include "tests/tandor2/database/DictionaryFixture.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

std::string OrgsDatabase() {
    const char* name = std::getenv("PELMAR_BENCH_ORGS_DATABASE");
    return name != nullptr && *name != '\0' ? name : "pelmar_benchdata_orgs";
}

// Runs the wizard's work on its window, without its questions.
template <class Wizard> void RunOnce(benchmark::State& state, Wizard& wizard) {
    if (!wizard.Create(IDD_WIZARD, nullptr)) {
        std::fprintf(stderr, "the wizard did not open\n");
        std::exit(1);
    }
    for (auto _ : state) {
        if (wizard.Process() != 1) {
            std::fprintf(stderr, "the run failed\n");
            std::exit(1);
        }
    }
    wizard.DestroyWindow();
}

void BM_RemoveOneOrganisation(benchmark::State& state) {
    CRemoveOrgWizard wizard(2, u"ORG3");
    RunOnce(state, wizard);
}

void BM_MergeTheRest(benchmark::State& state) {
    CMergeOrgsWizard wizard;
    RunOnce(state, wizard);
}

BENCHMARK(BM_RemoveOneOrganisation)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_MergeTheRest)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    if (!HaveBenchServer("OrgDataRunsBench.cpp"))
        return 2;
    bench::Program program;
    benchdata::Options options;
    options.database = CString::FromUtf8(OrgsDatabase());
    if (!benchdataset::MakeDataSet(*benchdataset::Open(""), options))
        return 1;
    auto main = benchdataset::Open(OrgsDatabase().c_str());
    CxSQL::SetAppConnection(main.get());
    auto dictionary = std::make_unique<DictionarySchema>();

    const int benchStatus = bench::RunBenchmarks(argc, argv);

    dictionary.reset();
    benchdataset::Must(*main, CString::FromUtf8("DROP DATABASE `" + OrgsDatabase() + "`"));
    CxSQL::SetAppConnection(nullptr);
    return benchStatus;
}
