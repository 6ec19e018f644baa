// The trainings report over 20 000 generated trainings, every organisation chosen, the whole period of
// the data set, one training type: the report's build against one hand-written aggregation of the
// same cells (the unique total, the topic and the audience rows) on the same server, by turns.
//
// It needs a server. Start the test server and point the benchmark at its socket:
//   D=$(mktemp -d) && bash scripts/testdb start $D
//   QT_QPA_PLATFORM=offscreen PELMAR_BENCH_MYSQL_SOCKET=$D/mysqld.sock build/default/bin/TrainingsReportBench
//   bash scripts/testdb stop $D
// The data set (scale 0.1: 200 trainings, copied under new ids until there are 20 000, with their
// participants) lives in the database named by PELMAR_BENCH_TRAININGS_DATABASE (default
// pelmar_benchdata_trainings); it is made when it does not hold them and kept for the next run.
#include "bench/BenchDataSet.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/TextFile.h"
#include "platform/afx/CWnd.h"
#include "platform/base/profile/ProfileStore.h"
#include "platform/win/WinApi.h"
#include "platform/win/test/TestDriver.h"
#include "tandor2/app/Tandor2App.h"
#include "tandor2/reports/CRTrainigs.h"
#include "tandor2/shell/Configuration.h"
#include "tests/tandor2/database/DictionaryFixture.h"

#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr double kScale = 0.1;
constexpr LONG kClients = 10000;
constexpr LONG kTrainings = 20000;
constexpr LONG kType = 1;

CRTrainigs* g_dialog = nullptr;
CxMySQL* g_sql = nullptr;
std::string g_from, g_to; // "YYYYMMDD"

std::string TrainingsDatabase() {
    const char* name = std::getenv("PELMAR_BENCH_TRAININGS_DATABASE");
    return name != nullptr && *name != '\0' ? name : "pelmar_benchdata_trainings";
}

LONG Count(CxSQL& sql, const std::string& statement) {
    CxResult result = sql.Query(CString::FromUtf8(statement));
    return result.isValid() && result.FetchRow(0) ? result.LFieldValue(LONG{0}) : -1;
}

// The generated trainings copied under new ids (with their participants) up to kTrainings.
bool EnsureTrainings() {
    if (!benchdataset::EnsureDataSet(TrainingsDatabase(), kScale, kClients))
        return false;
    auto sql = benchdataset::Open(TrainingsDatabase().c_str());
    if (Count(*sql, "SELECT COUNT(*) FROM traininglist") == kTrainings)
        return true;
    const LONG base = Count(*sql, "SELECT MAX(ROWID) FROM traininglist");
    const LONG generated = Count(*sql, "SELECT COUNT(*) FROM traininglist");
    if (base <= 0 || generated != base) {
        std::fprintf(stderr, "unexpected trainings in %s\n", TrainingsDatabase().c_str());
        return false;
    }
    for (LONG copy = 1; base * (copy + 1) <= kTrainings; ++copy) {
        const std::string shift = std::to_string(base * copy);
        benchdataset::Must(*sql, CString::FromUtf8(
                                     "INSERT INTO traininglist (ROWID,nTopicID,nNumberOfClients,nTimeInHours,dDate,"
                                     "cTrainers,nForType,cName,nGroupID,bIsFolder,nDonorID,nRegionDataID,nTrainingType) "
                                     "SELECT ROWID+" + shift +
                                     ",nTopicID,nNumberOfClients,nTimeInHours,dDate,cTrainers,nForType,cName,nGroupID,"
                                     "bIsFolder,nDonorID,nRegionDataID,nTrainingType FROM traininglist WHERE ROWID<=" +
                                     std::to_string(base)));
        benchdataset::Must(*sql, CString::FromUtf8(
                                     "INSERT INTO trainingssubdata (nTrainingID,nClientID,nRegionDataID,nStuff,nOther) "
                                     "SELECT nTrainingID+" + shift +
                                     ",nClientID,nRegionDataID,nStuff,nOther FROM trainingssubdata WHERE nTrainingID<=" +
                                     std::to_string(base)));
    }
    return Count(*sql, "SELECT COUNT(*) FROM traininglist") == kTrainings;
}

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The same cells by hand: one statement per block, each joining its unique counts from a derived
// table, over the organisations of every service point.
LONG RunByHand() {
    const std::string where = " WHERE t.dDate BETWEEN STR_TO_DATE('" + g_from + "','%Y%m%d') AND STR_TO_DATE('" +
                              g_to + "','%Y%m%d') AND t.nTrainingType=" + std::to_string(kType) +
                              " AND t.nRegionDataID IN (SELECT nRegionDataID FROM dir WHERE nDirType=1 AND bIsFolder=0)";
    const std::string unique = "COUNT(DISTINCT t.nForType,s.nClientID)+COUNT(DISTINCT t.nForType,s.nStuff)+"
                               "COUNT(DISTINCT t.nForType,s.nOther)";
    const std::string people = " FROM traininglist t LEFT JOIN trainingssubdata s ON s.nTrainingID=t.ROWID";
    LONG cells = Count(*g_sql, "SELECT " + unique + people + where);
    for (const char* key : {"nTopicID", "nForType"}) {
        const std::string k = key;
        CxResult rows = g_sql->Query(CString::FromUtf8(
            "SELECT t." + k + ",COUNT(*),SUM(t.nNumberOfClients),SUM(t.nTimeInHours),MAX(u.n) FROM traininglist t "
            "LEFT JOIN (SELECT t." + k + " AS id," + unique + " AS n" + people + where + " GROUP BY t." + k +
            ") u ON u.id=t." + k + where + " GROUP BY t." + k));
        while (rows.FetchRow())
            cells += rows.LFieldValue(LONG{1}) + rows.LFieldValue(LONG{4});
    }
    return cells;
}

LONG RunReport() {
    CAccStringT html;
    BHTMLPARAM param = bhpShow;
    g_dialog->BuildReport(html, param);
    return static_cast<LONG>(html.GetLength());
}

// Both sides by turns, each turn one whole build; wall and thread CPU time of each side as counters.
void BM_TrainingsReport_ByTurns(benchmark::State& state) {
    double reportWall = 0, reportCPU = 0, handWall = 0, handCPU = 0;
    LONG check = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        double c0 = ThreadSeconds();
        check += RunReport();
        auto t1 = std::chrono::steady_clock::now();
        double c1 = ThreadSeconds();
        check += RunByHand();
        auto t2 = std::chrono::steady_clock::now();
        double c2 = ThreadSeconds();
        reportWall += std::chrono::duration<double>(t1 - t0).count();
        handWall += std::chrono::duration<double>(t2 - t1).count();
        reportCPU += c1 - c0;
        handCPU += c2 - c1;
    }
    benchmark::DoNotOptimize(check);
    const double n = static_cast<double>(state.iterations());
    state.counters["report_ms"] = 1000 * reportWall / n;
    state.counters["hand_ms"] = 1000 * handWall / n;
    state.counters["ratio"] = reportWall / handWall;
    state.counters["report_cpu_ms"] = 1000 * reportCPU / n;
    state.counters["hand_cpu_ms"] = 1000 * handCPU / n;
    state.counters["unique"] = static_cast<double>(g_dialog->m_nUniqueTotal);
}

void BM_TrainingsReport(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(RunReport());
}

void BM_TrainingsByHand(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(RunByHand());
}

BENCHMARK(BM_TrainingsReport_ByTurns)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_TrainingsReport)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_TrainingsByHand)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv) {
    if (BenchServerSocket() == nullptr) {
        std::fprintf(stderr,
                     "set PELMAR_BENCH_MYSQL_SOCKET to the socket of a server (see the top of TrainingsReportBench.cpp)\n");
        return 2;
    }
    char folder[] = "/tmp/trainings-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr)
        return 1;
    platform::UseProfileStoreFolder(folder);
    platform::test::BeginTest(nullptr);
    CTandor2App app;
    if (!EnsureTrainings())
        return 1;
    auto main = benchdataset::Open(TrainingsDatabase().c_str());
    g_sql = main.get();
    CxSQL::SetAppConnection(main.get());
    auto dictionary = std::make_unique<DictionarySchema>();
    // The sample deployment's lists (types, topics, projects), as the data set's ids come from it.
    CString text;
    app.EmptyConfig();
    auto* config = dynamic_cast<xConfiguration*>(app.GetConfig());
    if (config == nullptr || !LoadXML(CString::FromUtf8(benchdata::DefaultConfigPath()), text) ||
        !config->GetParser()->ParseXML(text, nullptr, FALSE)) {
        std::fprintf(stderr, "the sample configuration was not read\n");
        return 1;
    }
    CxResult range = main->Query(u"SELECT DATE_FORMAT(MIN(dDate),'%Y%m%d'),DATE_FORMAT(MAX(dDate),'%Y%m%d') FROM "
                                 u"traininglist");
    if (!range.FetchRow(0))
        return 1;
    g_from = range.SFieldValue(LONG{0}).ToUtf8();
    g_to = range.SFieldValue(LONG{1}).ToUtf8();

    CWnd host;
    host.CreateEx(0, AfxRegisterWndClass(0), u"host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 900, 600), nullptr, 0);
    CRTrainigs dialog;
    if (!dialog.Create(IDD_REPORT_TRAININGS, &host)) {
        std::fprintf(stderr, "the dialog was not made\n");
        return 1;
    }
    dialog.UpdateData(FALSE);
    dialog.m_type.Select(kType);
    dialog.m_poshList.CheckByType(1, -1);
    dialog.m_dtFrom.ParseDateTime(CString::FromUtf8(g_from.substr(0, 4) + "-" + g_from.substr(4, 2) + "-" +
                                                    g_from.substr(6, 2)),
                                  VAR_DATEVALUEONLY);
    dialog.m_dtTo.ParseDateTime(
        CString::FromUtf8(g_to.substr(0, 4) + "-" + g_to.substr(4, 2) + "-" + g_to.substr(6, 2)), VAR_DATEVALUEONLY);
    g_dialog = &dialog;
    std::fprintf(stderr, "trainings %ld from %s to %s\n", static_cast<long>(Count(*main, "SELECT COUNT(*) FROM traininglist")),
                 g_from.c_str(), g_to.c_str());

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    dialog.DestroyWindow();
    host.DestroyWindow();
    dictionary.reset();
    CxSQL::SetAppConnection(nullptr);
    platform::ResetProfileStore();
    platform::test::EndTest();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
