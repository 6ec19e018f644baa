// The client card's visits tab of one client given 5 000 visit lines in 1 000 statements of the
// benchmarks' data set: its list built to the first page drawn, in the statement view (a line per
// statement) and in the item view (a line per visit line).
//
// It needs a server, as SQLListBench does:
//   QT_QPA_PLATFORM=offscreen PELMAR_BENCH_MYSQL_SOCKET=$D/mysqld.sock build/default/bin/ClientVisitsBench
// The data set lives in the database named by PELMAR_BENCH_DATABASE (default
// pelmar_benchdata_sqllist); when it does not hold the full set the benchmark makes it first. The
// statements go under ids the data set does not use, and are removed at the end.
#include "bench/WindowBench.h"
#include "dbcore/sqlaccess/CxSQLBg.h"
#include "pelmarlib/dbmodel/CxDatabase.h"
#include "pelmarlib/dbmodel/CxExecuter.h"
#include "platform/afx/CFrameWnd.h"
#include "platform/win/test/TestDriver.h"
#include "tandor2/app/Tandor2App.h"
#include "tandor2/clients/CDClientsVisits.h"
#include "tandor2/database/CxMySQL.h"
#include "tandor2/database/DataDictionary.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

using benchdataset::DatabaseName;
using benchdataset::Must;
using benchdataset::Open;

constexpr int kStatements = 1000;
constexpr int kLinesPerStatement = 5;
constexpr int kFirstStatement = 999990001;

int g_nClient = 0;

// The tab outside a card: the client comes from the benchmark.
class BenchVisits : public CDClientsVisits {
public:
    CString OnApplyFilter(CxExecuter* pExecuter, int) override {
        CString condition;
        condition.Format(u"%s=%d", pExecuter->RegisterField(g_pTableDailyVisits->m_pnClientID).GetString(),
                         g_nClient);
        return condition;
    }
};

BenchVisits* g_tab = nullptr;

bool FirstPageStored(CxSQLListCtrl& list) {
    list.Lock();
    BOOL notFound = FALSE;
    const bool stored = list.SQLBgGetResult(0, notFound) != nullptr;
    list.Unlock();
    return stored;
}

void BuildToFirstPage(benchmark::State& state, int bStatementView, int nRows) {
    auto& list = g_tab->GetList();
    for (auto _ : state) {
        list.BuildView(bStatementView);
        bench::PumpUntil(
            [&] { return list.IsSortTableReady() && list.IMGetItemCount() > 0 && FirstPageStored(list); },
            "the visits list");
        list.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    }
    if (list.IMGetItemCount() < nRows)
        state.SkipWithError("the list lacks the benchmark's lines");
    state.counters["rows"] = static_cast<double>(list.IMGetItemCount());
}

void BM_VisitsTabStatementViewToFirstPage(benchmark::State& state) {
    BuildToFirstPage(state, 1, kStatements);
}
void BM_VisitsTabItemViewToFirstPage(benchmark::State& state) {
    BuildToFirstPage(state, 0, kStatements * kLinesPerStatement);
}
BENCHMARK(BM_VisitsTabStatementViewToFirstPage)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_VisitsTabItemViewToFirstPage)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void RemoveStatements(CxSQL& sql) {
    CString text;
    text.Format(u"DELETE FROM dailyvisits WHERE nReportID BETWEEN %d AND %d", kFirstStatement,
                kFirstStatement + kStatements - 1);
    Must(sql, text);
    text.Format(u"DELETE FROM dailyreport WHERE ROWID BETWEEN %d AND %d", kFirstStatement,
                kFirstStatement + kStatements - 1);
    Must(sql, text);
}

} // namespace

int main(int argc, char** argv) {
    bench::DataSetProgram program("ClientVisitsBench.cpp", {.nClients = 100000});
    if (program.Status() != 0)
        return program.Status();
    const auto& main = program.connections.main;

    CxResult pick =
        main->Query(u"SELECT (SELECT MIN(ROWID) FROM clientdata WHERE IFNULL(bIsFolder,0)=0),"
                    u"(SELECT MIN(ROWID) FROM dir WHERE nDirType=1),(SELECT MIN(ROWID) FROM dir WHERE "
                    u"nDirType=2),(SELECT MIN(ROWID) FROM dir WHERE nDirType=3 AND IFNULL(bIsFolder,0)=0)");
    pick.FetchRow(0);
    g_nClient = pick.LFieldValue(static_cast<LONG>(0));
    const LONG nPlace = pick.LFieldValue(static_cast<LONG>(1));
    const LONG nWorker = pick.LFieldValue(static_cast<LONG>(2));
    const LONG nItem = pick.LFieldValue(static_cast<LONG>(3));
    RemoveStatements(*main);
    CString reports, lines;
    for (int s = 0; s < kStatements; ++s) {
        CString row;
        row.Format(u"%s(%d,DATE_SUB('2024-05-15',INTERVAL %d DAY),%ld,%ld,1,0,0,0)",
                   reports.IsEmpty() ? u"" : u",", kFirstStatement + s, s, nPlace, nWorker);
        reports += row;
        for (int n = 0; n < kLinesPerStatement; ++n) {
            row.Format(u"%s(%d,0,%d,%ld,%d,%d,0)", lines.IsEmpty() ? u"" : u",", kFirstStatement + s, n,
                       nItem, g_nClient, 1 + n);
            lines += row;
        }
    }
    Must(*main, u"INSERT INTO dailyreport "
                u"(ROWID,dDate,nWorkPlace,nWorker1,nProject,bIsFolder,nGroupID,nRegionDataID) "
                u"VALUES " +
                    reports);
    Must(*main,
         u"INSERT INTO dailyvisits (nReportID,nVedID,NPP,nItem,nClientID,nCount,nRegionDataID) VALUES " +
             lines);
    // The data set's own visit lines of the client come on top of ours.
    CxResult own = main->QueryEx(
        u"SELECT COUNT(*),COUNT(DISTINCT nReportID) FROM dailyvisits WHERE nClientID=%d", g_nClient);
    own.FetchRow(0);
    std::fprintf(stderr, "client %d: %ld visit lines in %ld statements\n", g_nClient,
                 static_cast<long>(own.LFieldValue(static_cast<LONG>(0))),
                 static_cast<long>(own.LFieldValue(static_cast<LONG>(1))));

    CFrameWnd* host = new CFrameWnd;
    host->Create(nullptr, u"host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1000, 600), nullptr, nullptr);
    g_tab = new BenchVisits;
    g_tab->Create(IDD_CLIENT_VISITS, host);
    g_tab->MoveWindow(CRect(0, 0, 990, 590));
    g_tab->ShowWindow(SW_SHOW);
    bench::PumpUntil([] { return g_tab->GetList().IsSortTableReady() != 0; }, "the visits list");

    const int benchStatus = bench::RunBenchmarks(argc, argv);

    RemoveStatements(*main);
    g_tab->DestroyWindow();
    host->DestroyWindow();
    bench::DisconnectProgram();
    return benchStatus;
}
