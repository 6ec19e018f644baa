// The trainings report over 20 000 generated trainings, every organisation chosen, the whole period of
// the data set, one training type: the report's build against one hand-written statement computing
// the same cells (the unique total, the topic and the audience rows) on the same server, by turns;
// the hand figures are checked against the page's rows and the run fails when one differs.
//
// It needs a server. Start the test server and point the benchmark at its socket:
//   D=$(mktemp -d) && bash scripts/testdb start $D --bench
//   QT_QPA_PLATFORM=offscreen PELMAR_BENCH_MYSQL_SOCKET=$D/mysqld.sock build/default/bin/TrainingsReportBench
//   bash scripts/testdb stop $D
// The data set (scale 0.1: 200 trainings, copied under new ids until there are 20 000, with their
// participants) lives in the database named by PELMAR_BENCH_TRAININGS_DATABASE (default
// pelmar_benchdata_trainings); it is made when it does not hold them and kept for the next run.
#include "bench/TrainingsRows.h"
#include "bench/TempFolder.h"
#include "bench/WindowBench.h"
#include "bench/ByTurns.h"
#include "bench/ReportBench.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/TextFile.h"
#include "platform/afx/CWnd.h"
#include "platform/base/profile/ProfileStore.h"
#include "platform/win/WinApi.h"
#include "platform/win/test/TestDriver.h"
#include "tandor2/app/Tandor2App.h"
#include "tandor2/reports/CRTrainigs.h"
#include "tandor2/reports/TrainingsReport.h"
#include "tandor2/shell/Configuration.h"
#include "tests/tandor2/database/DictionaryFixture.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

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

using benchdataset::Count;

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
        benchdataset::Must(
            *sql, CString::FromUtf8(
                      "INSERT INTO traininglist (ROWID,nTopicID,nNumberOfClients,nTimeInHours,dDate,"
                      "cTrainers,nForType,cName,nGroupID,bIsFolder,nDonorID,nRegionDataID,nTrainingType) "
                      "SELECT ROWID+" +
                      shift +
                      ",nTopicID,nNumberOfClients,nTimeInHours,dDate,cTrainers,nForType,cName,nGroupID,"
                      "bIsFolder,nDonorID,nRegionDataID,nTrainingType FROM traininglist WHERE ROWID<=" +
                      std::to_string(base)));
        benchdataset::Must(
            *sql,
            CString::FromUtf8(
                "INSERT INTO trainingssubdata (nTrainingID,nClientID,nRegionDataID,nStuff,nOther) "
                "SELECT nTrainingID+" +
                shift + ",nClientID,nRegionDataID,nStuff,nOther FROM trainingssubdata WHERE nTrainingID<=" +
                std::to_string(base)));
    }
    return Count(*sql, "SELECT COUNT(*) FROM traininglist") == kTrainings;
}

using Counts = reportbench::TrainingCounts;

// The same cells by hand in one statement: per block (0 the period, 1 per topic, 2 per audience,
// through a join with the three numbers) the trainings, listeners and hours, and apart the unique
// people (clients, staff and other people once per audience), over the organisations of every
// service point.
CString HandStatement() {
    const std::string where =
        " WHERE t.dDate BETWEEN STR_TO_DATE('" + g_from + "','%Y%m%d') AND STR_TO_DATE('" + g_to +
        "','%Y%m%d') AND t.nTrainingType=" + std::to_string(kType) +
        " AND t.nRegionDataID IN (SELECT nRegionDataID FROM dir WHERE nDirType=1 AND bIsFolder=0)";
    const std::string blocks = " JOIN (SELECT 0 AS k UNION ALL SELECT 1 UNION ALL SELECT 2) k";
    const std::string key = "k.k,CASE k.k WHEN 1 THEN t.nTopicID WHEN 2 THEN t.nForType ELSE 0 END AS id";
    return CString::FromUtf8(
        "SELECT k,id,SUM(n),SUM(c),SUM(u),SUM(h) FROM (SELECT " + key +
        ",COUNT(*) AS n,IFNULL(SUM(t.nNumberOfClients),0) AS c,0 AS u,IFNULL(SUM(t.nTimeInHours),0) AS h "
        "FROM "
        "traininglist t" +
        blocks + where + " GROUP BY k.k,id UNION ALL SELECT " + key +
        ",0,0,COUNT(DISTINCT t.nForType,s.nClientID)+COUNT(DISTINCT t.nForType,s.nStuff)+COUNT(DISTINCT "
        "t.nForType,s.nOther),0 FROM traininglist t JOIN trainingssubdata s ON s.nTrainingID=t.ROWID" +
        blocks + where + " GROUP BY k.k,id) x GROUP BY k,id ORDER BY k,id");
}

CString RunReport() {
    CAccStringT html;
    BHTMLPARAM param = bhpShow;
    g_dialog->BuildReport(html, param);
    return CString(html.GetString());
}

// The labels and cells that differ between the page's count rows (the text, three counts, the time
// in days) and the hand rows, written out.
int Differences(const CString& page, const std::vector<Counts>& hand,
                const std::vector<std::string>& labels) {
    std::vector<std::vector<std::string>> shown;
    for (const auto& cells : reportbench::TableRows(page.ToUtf8()))
        if (cells.size() == 5 && reportbench::CountCell(cells[1]) >= 0)
            shown.push_back(cells);
    int nDiffer = shown.size() == hand.size() ? 0 : 1;
    if (nDiffer != 0)
        std::fprintf(stderr, "the page has %zu count rows, the hand statement %zu\n", shown.size(),
                     hand.size());
    for (size_t r = 0; r < shown.size() && r < hand.size(); ++r) {
        if (shown[r][0] != labels[r]) {
            ++nDiffer;
            std::fprintf(stderr, "row %zu: page \"%s\", by hand \"%s\"\n", r + 1, shown[r][0].c_str(),
                         labels[r].c_str());
        }
        const std::string expected[] = {std::to_string(hand[r][0]), std::to_string(hand[r][1]),
                                        std::to_string(hand[r][2]),
                                        trainingsreport::TimeText(hand[r][3], true).ToUtf8()};
        for (size_t i = 0; i < 4; ++i)
            if (shown[r][i + 1] != expected[i]) {
                ++nDiffer;
                std::fprintf(stderr, "row %zu, cell %zu: page %s, by hand %s\n", r + 1, i + 2,
                             shown[r][i + 1].c_str(), expected[i].c_str());
            }
    }
    return nDiffer;
}

// Both sides by turns, each turn one whole build; the last turn's figures are compared and the run
// fails when one differs. The report reads no cache table, so there is no run from nothing.
void BM_TrainingsReport_ByTurns(benchmark::State& state) {
    const CString hand = HandStatement();
    byturns::Side built, byHand;
    CString page;
    std::vector<Counts> rows;
    std::vector<std::string> labels;
    if (!reportbench::BuildAgainstHand(
            state, nullptr, built, [&] { return !(page = RunReport()).IsEmpty(); }, byHand,
            [&] { return reportbench::TrainingRowsByHand(*g_sql, hand, &rows, &labels); },
            "the report failed"))
        return;
    reportbench::KeepPage(page);
    if (Differences(page, rows, labels) != 0) {
        state.SkipWithError("the report's cells differ from the hand statement's figures");
        return;
    }
    byturns::Report(state, "report", built, "hand", byHand);
    state.counters["rows"] = static_cast<double>(rows.size());
    state.counters["unique"] = static_cast<double>(g_dialog->m_nUniqueTotal);
}

BENCHMARK(BM_TrainingsReport_ByTurns)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv) {
    if (!HaveBenchServer("TrainingsReportBench.cpp"))
        return 2;
    const bench::ProfileFolder profile("trainings-bench");
    bench::Program program;
    CTandor2App& app = program.app;
    if (!EnsureTrainings())
        return 1;
    auto main = benchdataset::Open(TrainingsDatabase().c_str());
    g_sql = main.get();
    benchdataset::CountServerCPU(*main);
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
    CxResult range =
        main->Query(u"SELECT DATE_FORMAT(MIN(dDate),'%Y%m%d'),DATE_FORMAT(MAX(dDate),'%Y%m%d') FROM "
                    u"traininglist");
    if (!range.FetchRow(0))
        return 1;
    g_from = range.SFieldValue(LONG{0}).ToUtf8();
    g_to = range.SFieldValue(LONG{1}).ToUtf8();

    CWnd host;
    host.CreateEx(0, AfxRegisterWndClass(0), u"host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 900, 600), nullptr,
                  0);
    CRTrainigs dialog;
    if (!dialog.Create(IDD_REPORT_TRAININGS, &host)) {
        std::fprintf(stderr, "the dialog was not made\n");
        return 1;
    }
    dialog.UpdateData(FALSE);
    dialog.m_type.Select(kType);
    dialog.m_poshList.CheckByType(1, -1);
    dialog.m_dtFrom.ParseDateTime(
        CString::FromUtf8(g_from.substr(0, 4) + "-" + g_from.substr(4, 2) + "-" + g_from.substr(6, 2)),
        VAR_DATEVALUEONLY);
    dialog.m_dtTo.ParseDateTime(
        CString::FromUtf8(g_to.substr(0, 4) + "-" + g_to.substr(4, 2) + "-" + g_to.substr(6, 2)),
        VAR_DATEVALUEONLY);
    g_dialog = &dialog;
    std::fprintf(stderr, "trainings %ld from %s to %s\n",
                 static_cast<long>(Count(*main, "SELECT COUNT(*) FROM traininglist")), g_from.c_str(),
                 g_to.c_str());

    const int benchStatus = bench::RunBenchmarks(argc, argv);

    dialog.DestroyWindow();
    host.DestroyWindow();
    dictionary.reset();
    bench::DisconnectProgram();
    return benchStatus;
}
