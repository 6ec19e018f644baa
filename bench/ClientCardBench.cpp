// The client card on the benchmarks' data set: opening the card of a client with 200 dated entries
// of client data and 50 relatives to its base tab drawn, saving it after every entry was shown, and
// the duplicate-code check that runs on every focus loss, over the 100 000 clients.
//
// It needs a server, as ClientJournalBench does:
//   QT_QPA_PLATFORM=offscreen PELMAR_BENCH_MYSQL_SOCKET=$D/mysqld.sock build/default/bin/ClientCardBench
// The data set lives in the database named by PELMAR_BENCH_DATABASE (default
// pelmar_benchdata_sqllist); when it does not hold the full set the benchmark makes it first. The
// benchmark's client goes under a ROWID the data set does not use and is removed at the end.
#include "bench/TempFolder.h"
#include "bench/WindowBench.h"
#include "dbcore/sqlaccess/CxSQLBg.h"
#include "dbcore/sqlforms/CDXFormSelfReg.h"
#include "pelmarlib/app/CxMultiDocTemplate.h"
#include "pelmarlib/core/CSelfRegisterObject.h"
#include "pelmarlib/dbmodel/CxDatabase.h"
#include "platform/afx/CMDIFrameWnd.h"
#include "platform/base/profile/ProfileStore.h"
#include "platform/win/test/ModalScript.h"
#include "platform/win/test/TestDriver.h"
#include "tandor2/app/Tandor2App.h"
#include "tandor2/clients/CDClientsBase.h"
#include "tandor2/database/CxMySQL.h"
#include "tandor2/database/DataDictionary.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using benchdataset::DatabaseName;
using benchdataset::Must;
using benchdataset::Open;

constexpr int kClients = 100000;
constexpr int kClient = 999999901;
constexpr int kEntries = 200;
constexpr int kRelatives = 50;

CTandor2App* g_app = nullptr;

CDClients* Card() {
    CxMultiDocTemplate* pTemplate = g_app->FindTemplate(RUNTIME_CLASS(CDClients));
    POSITION pos = pTemplate != nullptr ? pTemplate->GetFirstDocPosition() : nullptr;
    CDocument* pDoc = pos != nullptr ? pTemplate->GetNextDoc(pos) : nullptr;
    POSITION view = pDoc != nullptr ? pDoc->GetFirstViewPosition() : nullptr;
    return view != nullptr ? dynamic_cast<CDClients*>(pDoc->GetNextView(view)) : nullptr;
}

CDClientsBase* Base() {
    CDClients* pCard = Card();
    return pCard != nullptr ? dynamic_cast<CDClientsBase*>(pCard->GetTabCtrl().GetTab(0)) : nullptr;
}

void OpenCard() {
    CDXFormSelfReg::Find(u"CDClients")->Create(eaChangeRecord, kClient, nullptr);
    bench::PumpUntil([] { return Base() != nullptr && Base()->GetSafeHwnd() != nullptr; }, "the card");
    Card()->GetParentFrame()->RedrawWindow(nullptr, nullptr,
                                           RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void CloseCard() {
    if (CDClients* pCard = Card()) {
        pCard->GetDocument()->SetModifiedFlag(FALSE);
        pCard->SetModify(0);
        pCard->GetParentFrame()->SendMessage(WM_CLOSE);
    }
    bench::PumpUntil([] { return Card() == nullptr; }, "the card's closing");
}

void BM_CardOpenToBaseTabDrawn(benchmark::State& state) {
    for (auto _ : state) {
        OpenCard();
        state.PauseTiming();
        CloseCard();
        state.ResumeTiming();
    }
    state.counters["entries"] = kEntries;
}

void BM_CardSaveAfterEveryEntryShown(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        OpenCard();
        CDClientsBase* pBase = Base();
        for (CDClientTabDynDyn* pPage : pBase->GetDatedPages())
            pBase->SelectPage(pPage);
        g_app->ClearErrors();
        state.ResumeTiming();
        Card()->OnOK();
        if (g_app->HasErrors()) {
            state.SkipWithError(("the save was refused: " + g_app->GetErrorMessage(TRUE).ToUtf8()).c_str());
            CloseCard();
            return;
        }
        // Saved and committed; the frame's closing is not the save's.
        state.PauseTiming();
        bench::PumpUntil([] { return Card() == nullptr; }, "the card's save");
        state.ResumeTiming();
    }
}

void BM_DuplicateCodeCheck(benchmark::State& state) {
    OpenCard();
    CDClientsBase* pBase = Base();
    for (auto _ : state)
        pBase->CheckCodeUnique();
    CloseCard();
}

BENCHMARK(BM_CardOpenToBaseTabDrawn)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_CardSaveAfterEveryEntryShown)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_DuplicateCodeCheck)->Unit(benchmark::kMicrosecond)->Iterations(200)->UseRealTime();

// Left over by an interrupted run, the client would make the data set look incomplete.
void RemoveClient(CxSQL& sql) {
    CString id;
    id.Format(u"%d", kClient);
    const CString db = CString::FromUtf8("`" + DatabaseName() + "`.");
    sql.Query(u"DELETE FROM " + db + u"clientdata WHERE ROWID=" + id);
    sql.Query(u"DELETE FROM " + db + u"clientdatachanges WHERE nClientID=" + id);
    sql.Query(u"DELETE FROM " + db + u"relat WHERE nMainID=" + id + u" OR nSubID=" + id);
}

} // namespace

int main(int argc, char** argv) {
    if (!HaveBenchServer("ClientCardBench.cpp"))
        return 2;
    const bench::ProfileFolder profile("ClientCardBench-profile");
    bench::Program program;
    CTandor2App& app = program.app;
    g_app = &app;
    RemoveClient(*Open(""));
    if (!program.ConnectDataSet(kClients))
        return 1;
    const auto& main = program.connections.main;
    CString sql;
    sql.Format(u"INSERT INTO clientdata (ROWID,cClientCode,nSex,nBirthYear,bIsFolder,nEthnicity,nReligion,"
               u"dAIDSCenterDate) VALUES (%d,'BEN0190M',1,1990,0,0,0,'2020-01-01')",
               kClient);
    Must(*main, sql);
    CString rows;
    for (int i = 0; i < kEntries; ++i) {
        CString row;
        row.Format(u"%s(%d,DATE_SUB(CURDATE(),INTERVAL %d DAY),1,3,0,0,0,0,0,0,%s)",
                   rows.IsEmpty() ? u"" : u",", kClient, i, i == 0 ? u"nClientID" : u"NULL");
        rows += row;
    }
    Must(*main,
         u"INSERT INTO clientdatachanges (nClientID,dDate,nClientType,nClientType2,nChildCount,nMarital,"
         u"bOnART,nRelC_Male,nRelC_Female,nRelC_Trans,nLastLinkID) VALUES " +
             rows);
    Must(*main, u"UPDATE clientdatachanges SET nLastLinkID=nClientID WHERE nClientID=999999901 AND "
                u"dDate=CURDATE()");
    sql.Format(u"INSERT INTO relat (nMainID,nSubID,nRegionDataID) SELECT ROWID,%d,0 FROM clientdata WHERE "
               u"ROWID<>%d AND bIsFolder=0 ORDER BY ROWID LIMIT %d",
               kClient, kClient, kRelatives);
    Must(*main, sql);

    bench::LinkRegisterTables();
    if (!windowbench::OpenMainWindow(app))
        return 1;

    const int benchStatus = bench::RunBenchmarks(argc, argv);

    CloseCard();
    RemoveClient(*main);
    windowbench::CloseMainWindow(app);
    bench::DisconnectProgram();
    return benchStatus;
}
