// The client visit information form on the benchmarks' data set (100 000 clients), as the program
// opens it by its link: the form to its window drawn (the period and the client combo bound by the
// parameter exchange), and the client combo's drop button to its list drawn, by turns against one
// hand-written statement reading the rows the list shows (its ids and client codes in its order).
// The opening reads no client: it gives the rows the server read meanwhile. The list's rows are
// checked against the statement's, position by position, and the run fails when one differs.
//
//   D=$(mktemp -d) && bash scripts/testdb start $D
//   QT_QPA_PLATFORM=offscreen PELMAR_BENCH_MYSQL_SOCKET=$D/mysqld.sock build/default/bin/ClientInfoFormBench
//
// It makes the data set (seed 1) in PELMAR_BENCH_DATABASE unless that database holds it already.
#include "bench/TempFolder.h"
#include "bench/WindowBench.h"
#include "bench/ByTurns.h"
#include "dbcore/sqlaccess/CxSQLBg.h"
#include "dbcore/sqlforms/CxSqlComboListPopups.h"
#include "pelmarlib/app/CxMultiDocTemplate.h"
#include "pelmarlib/core/CSelfRegisterObject.h"
#include "pelmarlib/dbmodel/CxDatabase.h"
#include "platform/afx/CFrameWnd.h"
#include "platform/base/profile/ProfileStore.h"
#include "platform/win/test/TestDriver.h"
#include "tandor2/app/Tandor2App.h"
#include "tandor2/database/DataDictionary.h"
#include "tandor2/reports/CRepClientInfo.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kClients = 100000;

CTandor2App* g_app = nullptr;
CxMySQL* g_sql = nullptr;

CRepClientInfo* Form() {
    CxMultiDocTemplate* pTemplate = g_app->FindTemplate(RUNTIME_CLASS(CRepClientInfo));
    POSITION pos = pTemplate != nullptr ? pTemplate->GetFirstDocPosition() : nullptr;
    CDocument* pDoc = pos != nullptr ? pTemplate->GetNextDoc(pos) : nullptr;
    POSITION view = pDoc != nullptr ? pDoc->GetFirstViewPosition() : nullptr;
    return view != nullptr ? dynamic_cast<CRepClientInfo*>(pDoc->GetNextView(view)) : nullptr;
}

void OpenForm() {
    g_app->AddAppQuery(u"opendoc:CRepClientInfoDoc", 0);
    bench::PumpUntil([] { return Form() != nullptr && Form()->m_client.GetSafeHwnd() != nullptr; },
                     "the form");
    Form()->GetParentFrame()->RedrawWindow(nullptr, nullptr,
                                           RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void CloseForm() {
    if (CRepClientInfo* pForm = Form())
        pForm->GetParentFrame()->SendMessage(WM_CLOSE);
    bench::PumpUntil([] { return Form() == nullptr; }, "the form's closing");
}

// The rows the server has read so far (every handler read), from a connection of its own.
long long RowsRead(CxSQL& sql) {
    CxResult rows = sql.Query(u"SHOW GLOBAL STATUS LIKE 'Handler_read%'");
    long long n = 0;
    while (rows.isValid() && rows.FetchRow())
        n += std::stoll(rows.SFieldValue(LONG{1}).ToUtf8());
    return n;
}

void BM_FormOpenedToDrawn(benchmark::State& state) {
    auto status = benchdataset::Open("");
    // What reading the status adds by itself, taken off each turn's figure.
    const long long first = RowsRead(*status);
    const long long idle = RowsRead(*status) - first;
    long long nRead = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const long long before = RowsRead(*status);
        state.ResumeTiming();
        OpenForm();
        state.PauseTiming();
        nRead += RowsRead(*status) - before - idle;
        CloseForm();
        state.ResumeTiming();
    }
    state.counters["rows_read"] = static_cast<double>(nRead) / static_cast<double>(state.iterations());
}

CxSqlComboListList* ClientList() {
    CRepClientInfo* pForm = Form();
    return pForm != nullptr ? dynamic_cast<CxSqlComboListList*>(pForm->m_client.GetList()) : nullptr;
}

bool FirstPageStored(CxSqlComboListList* pList) {
    pList->Lock();
    BOOL bNotFound = FALSE;
    const bool bStored = pList->SQLBgGetResult(0, bNotFound) != nullptr;
    pList->Unlock();
    return bStored;
}

// Drop button to the list drawn with its first page; false when the list shows no rows.
bool DropList() {
    Form()->m_client.ShowList(0);
    bench::PumpUntil(
        [] {
            CxSqlComboListList* pList = ClientList();
            return pList != nullptr && pList->IsSortTableReady() && pList->IMGetItemCount() > 0 &&
                   pList->GetSelectedID() != -1 && FirstPageStored(pList);
        },
        "the client list");
    ClientList()->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    return ClientList()->IMGetItemCount() > 0;
}

struct Row {
    long nID;
    CString sCode;
};

// The list's rows: the top level of the client folders, folders first, by code, then by id.
bool RunHand(std::vector<Row>& rows) {
    CxResult result =
        g_sql->Query(u"SELECT ROWID,cClientCode FROM clientdata WHERE IFNULL(nGroupID,0)=0 ORDER BY "
                     u"bIsFolder DESC,cClientCode,ROWID");
    if (!result.isValid()) {
        std::fprintf(stderr, "the hand-written statement failed: %s\n",
                     g_sql->GetSqlErrorString().ToUtf8().c_str());
        return false;
    }
    rows.clear();
    while (result.FetchRow())
        rows.push_back({result.LFieldValue(LONG{0}), result.SFieldValue(LONG{1})});
    return true;
}

// The positions whose id or code differ from the statement's, written out (the first few).
int Differences(CxSqlComboListList* pList, const std::vector<Row>& hand) {
    const int nCount = pList->IMGetItemCount();
    int nDiffer = nCount == static_cast<int>(hand.size()) ? 0 : 1;
    if (nDiffer != 0)
        std::fprintf(stderr, "the list has %d rows, the statement %zu\n", nCount, hand.size());
    for (int i = 0; i < nCount && i < static_cast<int>(hand.size()); ++i) {
        CxString sText;
        pList->IMGetItemText(i, 0, sText);
        const long nID = pList->IMGetItemID(i);
        if (nID == hand[i].nID && CString(sText) == hand[i].sCode)
            continue;
        if (++nDiffer <= 5)
            std::fprintf(stderr, "position %d: the list %ld '%s', the statement %ld '%s'\n", i, nID,
                         CString(sText).ToUtf8().c_str(), hand[i].nID, hand[i].sCode.ToUtf8().c_str());
    }
    return nDiffer;
}

void BM_ClientListAgainstHand(benchmark::State& state) {
    OpenForm();
    byturns::Side list, byHand;
    std::vector<Row> hand;
    int nTurn = 0;
    for (auto _ : state) {
        // A list with folders is not kept when it closes: every drop makes it anew.
        if (nTurn > 0)
            Form()->m_client.HideList();
        const bool ok = byturns::Turn(nTurn++, list, DropList, byHand, [&] { return RunHand(hand); });
        if (!ok) {
            state.SkipWithError("the list or the hand statement failed");
            CloseForm();
            return;
        }
    }
    // The list of the last turn, read page by page.
    CxSqlComboListList* pList = ClientList();
    const int nDiffer = Differences(pList, hand);
    const int nRows = pList->IMGetItemCount();
    Form()->m_client.HideList();
    CloseForm();
    if (nDiffer != 0) {
        state.SkipWithError("the list's rows differ from the hand statement's");
        return;
    }
    byturns::Report(state, "list", list, "hand", byHand);
    state.counters["rows_checked"] = nRows;
}

BENCHMARK(BM_FormOpenedToDrawn)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_ClientListAgainstHand)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    bench::DataSetProgram program("ClientInfoFormBench.cpp",
                                  {.nClients = kClients, .pszProfile = "ClientInfoFormBench-profile"});
    if (program.Status() != 0)
        return program.Status();
    CTandor2App& app = program.app;
    g_app = &app;
    const auto& main = program.connections.main;
    g_sql = main.get();
    benchdataset::CountServerCPU(*main);
    if (!windowbench::OpenMainWindow(app))
        return 1;

    const int benchStatus = bench::RunBenchmarks(argc, argv);

    CloseForm();
    windowbench::CloseMainWindow(app);
    bench::DisconnectProgram();
    return benchStatus;
}
