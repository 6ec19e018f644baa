// The client card's history tabs on the benchmarks' data set: a client given 200 entries in each of
// the drug use, social status and risk behaviour sections (and its five health rows), the card
// opened, then one tab selected to the tab drawn, its newest entry shown.
//
// It needs a server, as SQLListBench does:
//   QT_QPA_PLATFORM=offscreen PELMAR_BENCH_MYSQL_SOCKET=$D/mysqld.sock build/default/bin/ClientCardTabsBench
// The data set lives in the database named by PELMAR_BENCH_DATABASE (default
// pelmar_benchdata_sqllist); when it does not hold the full set the benchmark makes it first. The
// client's section rows are replaced by the benchmark's.
#include "bench/TempFolder.h"
#include "bench/WindowBench.h"
#include "dbcore/sqlaccess/CxSQLBg.h"
#include "dbcore/sqlforms/CDXFormSelfReg.h"
#include "pelmarlib/dbmodel/CxDatabase.h"
#include "platform/afx/CMDIFrameWnd.h"
#include "platform/base/profile/ProfileStore.h"
#include "platform/win/test/TestDriver.h"
#include "tandor2/app/Tandor2App.h"
#include "tandor2/clients/CDClientTabDyn.h"
#include "tandor2/clients/CDClients.h"
#include "tandor2/database/CxMySQL.h"
#include "tandor2/database/DataDictionary.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

using benchdataset::DatabaseName;
using benchdataset::Must;
using benchdataset::Open;

constexpr LONG kClients = 100000;
constexpr int kEntries = 200;

CTandor2App* g_app = nullptr;
// Stays -1 until main has found a client in the data set; main stops before any benchmark runs if
// it is still -1, so OpenCard can rely on a real id.
int g_client = -1;

// Asks the registered form to open the client's record, then pumps messages until the card is
// ready. It needs g_app and g_client set and the main window open, because the wait goes through
// the MDI frame's active child without a null check.
CDClients* OpenCard() {
    CDXFormSelfReg::Find(u"CDClients")->Create(eaChangeRecord, g_client, nullptr);
    CDClients* card = nullptr;
    bench::PumpUntil(
        [&] {
            CFrameWnd* frame = dynamic_cast<CMDIFrameWnd*>(g_app->m_pMainWnd)->MDIGetActive();
            card = frame != nullptr ? dynamic_cast<CDClients*>(frame->GetActiveView()) : nullptr;
            // An active card is not enough: the tab control must hold its full set of tabs, or the
            // caller could select an index that is not there yet. The lambda writes card by
            // reference, so the poll that succeeds leaves the pointer to return.
            return card != nullptr && card->GetTabCtrl().GetItemCount() == CDClients::kTabCount;
        },
        "the card");
    return card;
}

// Clears the modified state of both document and view, then destroys the frame and waits until its
// window is gone, so the next turn starts without this card.
void CloseCard(CDClients* card) {
    card->GetDocument()->SetModifiedFlag(FALSE);
    card->SetModify(0);
    CFrameWnd* frame = card->GetParentFrame();
    // The handle is copied first because the frame object may not outlive DestroyWindow; the wait
    // then tests the plain handle and never touches the frame.
    const HWND hFrame = frame->GetSafeHwnd();
    frame->DestroyWindow();
    bench::PumpUntil([hFrame] { return !::IsWindow(hFrame); }, "the card's closing");
}

// Each turn opens a new card with the clock stopped, so no turn finds the tab already built by an
// earlier one. The clock covers the selection, the wait for the page and its drawing; counting and
// closing fall outside it.
void BM_SelectHistoryTab(benchmark::State& state) {
    const int nTab = static_cast<int>(state.range(0));
    int nEntries = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CDClients* card = OpenCard();
        state.ResumeTiming();
        card->GetTabCtrl().SetCurSel(nTab);
        CWnd* tab = nullptr;
        bench::PumpUntil(
            [&] {
                // The page is fetched again at each poll, so one created some time after the
                // selection is still picked up.
                tab = dynamic_cast<CWnd*>(card->GetTabCtrl().GetTab(nTab));
                return tab != nullptr && tab->GetSafeHwnd() != nullptr && tab->IsWindowVisible();
            },
            "the tab");
        // RDW_UPDATENOW paints before the call returns, which keeps the drawing inside the timed
        // span instead of leaving it to a later paint message.
        tab->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        state.PauseTiming();
        // A page of another type leaves the count at 0. Otherwise each turn overwrites it, and the
        // counter reports the last turn's value.
        if (auto* dated = dynamic_cast<CDClientTabDyn*>(tab))
            nEntries = dated->GetPageCount();
        CloseCard(card);
        state.ResumeTiming();
    }
    state.counters["entries"] = nEntries;
}
// 1 drug use, 2 social status, 3 risk behaviour, 4 health.
BENCHMARK(BM_SelectHistoryTab)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(10);

// Deletes the client's rows in all four tables before inserting, so repeated runs end with the
// same number of entries instead of piling up.
void GiveEntries(CxMySQL& sql, int nClient) {
    CString client;
    client.Format(u"%d", nClient);
    const CString tables[] = {u"drugusedata", u"socialstatus", u"riskbehavior", u"healthstatus"};
    for (const CString& table : tables)
        Must(sql, u"DELETE FROM " + table + u" WHERE nClientID=" + client);
    CString drugs, social, risk;
    for (int i = 0; i < kEntries; ++i) {
        CString date;
        // Entries lie a week apart: i = 0 gives 2010-01-01 and i = 199 gives 1393 days later,
        // 2013-10-25. No two entries of a section share a date, and the last one inserted is the
        // newest.
        date.Format(u"DATE_ADD('2010-01-01', INTERVAL %d DAY)", i * 7);
        const CString sep = i == 0 ? u"" : u",";
        drugs += sep + u"(" + client + u"," + date + u",1,9,3,999999,0)";
        social += sep + u"(" + client + u"," + date + u",6,'Сторож',6,3,2)";
        risk += sep + u"(" + client + u"," + date + u",99,99,100,1,99,3)";
    }
    Must(sql, u"INSERT INTO drugusedata (nClientID,dDate,nBasicDrug,nMainRoute,nUseFrequency,nDrugDepTr,"
              u"bReintegration) VALUES " +
                  drugs);
    Must(sql, u"INSERT INTO socialstatus (nClientID,dDate,nEploymentStatus,cOtherEployment,nEducationLevel,"
              u"nPlaceOfLiving,nLegalProblem) VALUES " +
                  social);
    Must(sql, u"INSERT INTO riskbehavior (nClientID,dDate,nUseDirtySyr,nGivingUsed,nDesinfectionWay,"
              u"nLastInjectWith,nUsingCondom,nLastSexualPart) VALUES " +
                  risk);
    Must(sql, u"INSERT INTO healthstatus (nClientID,nDisease,nStatus,nTreatmentStartDate) VALUES (" + client +
                  u",1,5,2010),(" + client + u",2,9,0),(" + client + u",3,0,0),(" + client + u",4,1,0),(" +
                  client + u",5,0,0)");
    // Runs after the inserts, as it works on the dated rows just written; healthstatus has no
    // dates and is left out. The casts give the three arms of the conditional one pointer type.
    for (int i = 0; i < 3; ++i)
        UpdateLastLinkID(i == 0   ? static_cast<CxTable*>(g_pTableDrugUseData)
                         : i == 1 ? static_cast<CxTable*>(g_pTableSocialStatus)
                                  : static_cast<CxTable*>(g_pTableRiskBehavior),
                         nClient);
}

} // namespace

int main(int argc, char** argv) {
    bench::DataSetProgram program("ClientCardTabsBench.cpp",
                                  {.nClients = kClients, .pszProfile = "clientcardtabsbench"});
    if (program.Status() != 0)
        return program.Status();
    CTandor2App& app = program.app;
    g_app = &app;
    const auto& main = program.connections.main;
    // Must come before GiveEntries, which deletes from this table and fills it. The unique key
    // allows one row per client and disease, so the old rows have to go before the five are
    // inserted again.
    Must(*main,
         u"CREATE TABLE IF NOT EXISTS healthstatus (ROWID INT AUTO_INCREMENT PRIMARY KEY,nClientID INT,"
         u"nDisease INT,nStatus INT,nTreatmentStartDate INT DEFAULT 0,nRegionID INT DEFAULT 0,dUpdateDate "
         u"DATE,UNIQUE KEY (nClientID,nDisease))");

    // Folders share the table with clients and are skipped; a NULL flag counts as not a folder.
    // Taking the lowest ROWID picks the same client on every run over the same data.
    CxResult first = main->Query(u"SELECT MIN(ROWID) FROM clientdata WHERE IFNULL(bIsFolder,0)=0");
    g_client = first.isValid() && first.FetchRow(0) ? first.LFieldValue(static_cast<LONG>(0)) : -1;
    if (g_client == -1) {
        std::fprintf(stderr, "the data set has no client\n");
        return 1;
    }
    // The rows are in place before the main window and any card open, so the first card already
    // reads the full history.
    GiveEntries(*main, g_client);

    if (!windowbench::OpenMainWindow(app))
        return 1;

    const int benchStatus = bench::RunBenchmarks(argc, argv);

    // The window is closed while the connections still exist, and the status is kept aside so that
    // teardown runs whatever the benchmarks returned.
    windowbench::CloseMainWindow(app);
    bench::DisconnectProgram();
    return benchStatus;
}
