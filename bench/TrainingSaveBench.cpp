// The training form's save of a training with 200 participants on the benchmarks' data set: 200
// client codes of the data set, and 200 free names of a doctors' training (added to strtoid by the
// first save, found by the later ones). Each save checks the list, writes the training's row and
// replaces its participant rows in one transaction.
//
// It needs a server. Start the test server and point the benchmark at its socket:
//   D=$(mktemp -d) && bash scripts/testdb start $D
//   QT_QPA_PLATFORM=offscreen PELMAR_BENCH_MYSQL_SOCKET=$D/mysqld.sock build/default/bin/TrainingSaveBench
//   bash scripts/testdb stop $D
// The data set lives in the database named by PELMAR_BENCH_DATABASE (default
// pelmar_benchdata_sqllist); when it does not hold the full set the benchmark makes it first. The
// trainings go under ids the data set does not use and are removed at the end with their rows.
#include "bench/WindowBench.h"
#include "dbcore/sqlaccess/SQLHelpers.h"
#include "dbcore/sqlforms/CDXRecordSQL.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/CAccStringT.h"
#include "pelmarlib/dbmodel/CxDatabase.h"
#include "platform/afx/CFrameWnd.h"
#include "platform/win/test/TestDriver.h"
#include "tandor2/app/Tandor2App.h"
#include "tandor2/database/DataDictionary.h"
#include "tandor2/shell/TNConfiguration.h"
#include "tandor2/trainings/CDTraining.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <utility>

namespace {

using benchdataset::DatabaseName;
using benchdataset::Must;
using benchdataset::Open;

constexpr int kParticipants = 200;
constexpr int kClientsTraining = 999999902;
constexpr int kDoctorsTraining = 999999903;

CDTraining* g_clients = nullptr;
CDTraining* g_doctors = nullptr;

void Save(benchmark::State& state, CDTraining* form, int nTraining) {
    for (auto _ : state) {
        if (form->Apply() != 1) {
            std::fprintf(stderr, "%s\n", g_pThisAPP->GetErrorMessage(TRUE).ToUtf8().c_str());
            state.SkipWithError("the training was not saved");
            break;
        }
    }
    CxResult rows = CxSQL::GetAppConnection()->QueryEx(
        u"SELECT COUNT(*) FROM trainingssubdata WHERE nTrainingID=%d", nTraining);
    state.counters["participants"] = rows.FetchRow(0) ? rows.LFieldValue(static_cast<LONG>(0)) : 0;
}

void BM_SaveTrainingOf200Clients(benchmark::State& state) {
    Save(state, g_clients, kClientsTraining);
}
BENCHMARK(BM_SaveTrainingOf200Clients)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_SaveTrainingOf200FreeNames(benchmark::State& state) {
    Save(state, g_doctors, kDoctorsTraining);
}
BENCHMARK(BM_SaveTrainingOf200FreeNames)->Unit(benchmark::kMillisecond)->Iterations(10);

void Cleanup(CxSQL& sql) {
    CString statement;
    statement.Format(u"DELETE FROM trainingssubdata WHERE nTrainingID IN (%d,%d)", kClientsTraining,
                     kDoctorsTraining);
    Must(sql, statement);
    statement.Format(u"DELETE FROM traininglist WHERE ROWID IN (%d,%d)", kClientsTraining, kDoctorsTraining);
    Must(sql, statement);
    Must(sql, u"DELETE FROM strtoid WHERE nGroupID=4 AND cStr LIKE 'Врач бенчмарка %'");
}

CDTraining* OpenForm(CWnd* host, int nTraining, UINT nID) {
    auto* form = new CDTraining;
    form->SetDXRecord(AllocateSQLDXRecord(u"traininglist", static_cast<ULONG>(nTraining), FALSE),
                      eaChangeRecord, nullptr, FALSE);
    form->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 1010, 650), host, nID, nullptr);
    form->SendMessage(WM_INITIALUPDATE);
    return form;
}

} // namespace

int main(int argc, char** argv) {
    // The register's tables are linked after its configuration is read.
    bench::DataSetProgram program("TrainingSaveBench.cpp",
                                  {.nClients = 100000, .bBackground = false, .bRegisterTables = false});
    if (program.Status() != 0)
        return program.Status();
    CTandor2App& app = program.app;
    const auto& main = program.connections.main;
    app.EmptyConfig();
    if (auto* config = dynamic_cast<xConfiguration*>(app.GetConfig()))
        config->GetParser()->ParseXML(
            u"<Configuration AppName='Tandor2' Version='100'><Language Name='ru' "
            u"Codepage='1049'><TrainingCat><Item ID='1' Title='Тема'/></TrainingCat>"
            u"<TrainingType><Item ID='1' Title='Тренинг'/></TrainingType>"
            u"</Language></Configuration>",
            nullptr, FALSE);
    bench::LinkRegisterTables();
    Cleanup(*main);

    // 200 codes that name one client each, and as many doctors' names.
    CAccStringT codes;
    CxResult found = main->Query(u"SELECT cClientCode FROM clientdata WHERE IFNULL(bIsFolder,0)=0 GROUP BY "
                                 u"cClientCode HAVING COUNT(*)=1 ORDER BY cClientCode LIMIT 200");
    for (LONG i = 0; found.isValid() && found.FetchRow(i); ++i) {
        codes.Append(i > 0 ? u"; " : u"");
        codes.Append(found.SFieldValue(static_cast<LONG>(0)));
    }
    CAccStringT names;
    for (int i = 0; i < kParticipants; ++i) {
        CString name;
        name.Format(u"%sВрач бенчмарка %03d", i > 0 ? u"; " : u"", i);
        names.Append(name);
    }
    CxResult donor = main->Query(u"SELECT MIN(ROWID) FROM dir WHERE nDirType=12");
    const LONG nDonor = donor.isValid() && donor.FetchRow(0) ? donor.LFieldValue(static_cast<LONG>(0)) : 0;
    for (const auto& [nTraining, nForType] :
         {std::pair{kClientsTraining, 1}, std::pair{kDoctorsTraining, 4}}) {
        CString sql;
        sql.Format(u"INSERT INTO traininglist (ROWID,cName,nTopicID,nTrainingType,nDonorID,nNumberOfClients,"
                   u"nTimeInHours,dDate,nForType,bIsFolder,nGroupID,nRegionDataID) VALUES "
                   u"(%d,'Тренинг бенчмарка',1,1,%d,0,8,'2020-01-01',%d,0,0,0)",
                   nTraining, static_cast<int>(nDonor), nForType);
        Must(*main, sql);
    }

    CFrameWnd* host = new CFrameWnd;
    host->Create(nullptr, u"host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1020, 660), nullptr, nullptr);
    g_clients = OpenForm(host, kClientsTraining, 1);
    g_clients->GetParticipants().SetWindowText(codes.GetString());
    g_doctors = OpenForm(host, kDoctorsTraining, 2);
    g_doctors->GetParticipants().SetWindowText(names.GetString());
    std::fprintf(stderr, "participants: %d client codes, %d doctors' names\n",
                 g_clients->GetParticipants().GetCount(), g_doctors->GetParticipants().GetCount());

    const int benchStatus = bench::RunBenchmarks(argc, argv);

    host->DestroyWindow();
    Cleanup(*main);
    bench::DisconnectProgram();
    return benchStatus;
}
