// The SQL list over a 100 000-row table with a joined column, sorted by a text column: a reload to
// the first page drawn, the first page once the sort table is ready, one page down to a page not
// held, a jump to row 90 000, a reload after a change from a second connection, and the client
// memory after every row was read ("heldKB"); then the sort-table build by ROW_NUMBER() beside the
// build by a user variable.
//
// It needs a server. Start the test server and point the benchmark at its socket:
//   D=$(mktemp -d) && bash scripts/testdb start $D
//   QT_QPA_PLATFORM=offscreen PELMAR_BENCH_MYSQL_SOCKET=$D/mysqld.sock build/default/bin/SQLListBench
//   bash scripts/testdb stop $D
// (PELMAR_TEST_MYSQL_SOCKET is read when the first is not set.) The benchmark makes a database of
// its own and drops it at the end.
#include "bench/BenchServer.h"
#include "dbcore/sqlaccess/CxSQLBg.h"
#include "dbcore/sqlforms/CxSQLListCtrl.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/BuiltinEnums.h"
#include "pelmarlib/dbmodel/CxDatabase.h"
#include "platform/afx/CWnd.h"
#include "platform/win/test/TestDriver.h"
#include "tandor2/database/CxMySQL.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace {

constexpr int kRows = 100000;

std::string DatabaseName() {
    static const std::string name = "pelmar_sqllistbench_" + std::to_string(getpid());
    return name;
}

std::unique_ptr<CxMySQL> Open(const char* database) {
    auto sql = std::make_unique<CxMySQL>();
    CMySQLConnectSettings settings;
    settings.m_Server = u"localhost";
    settings.m_User = u"root";
    settings.m_Database = CString::FromUtf8(database);
    settings.m_Socket = CString::FromUtf8(BenchServerSocket());
    if (!sql->Connect(&settings)) {
        std::fprintf(stderr, "cannot connect: %s\n", sql->GetSqlErrorString().ToUtf8().c_str());
        std::exit(1);
    }
    return sql;
}

void Must(CxSQL& sql, const CString& statement) {
    if (!sql.Query(statement).isValid()) {
        std::fprintf(stderr, "failed: %s\n", statement.ToUtf8().c_str());
        std::exit(1);
    }
}

long ResidentKB() {
    long pages = 0;
    long resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

class BenchTable : public CxTable {
public:
    using CxTable::CxTable;
    TableTypes GetTableType() override { return ttList; }
};

CPelmarApp* g_app = nullptr;
CxMySQL* g_main = nullptr;
CxMySQL* g_other = nullptr;
BenchTable* g_clients = nullptr;
CWnd* g_host = nullptr;
std::unique_ptr<CxSQLListCtrl> g_list;

// Lets timers and posted messages run until the condition holds.
void Pump(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) {
            std::fprintf(stderr, "the list did not load\n");
            std::exit(1);
        }
        platform::test::AdvanceClock(60);
        platform::test::RunUntilIdle();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

bool PageStored(int page) {
    g_list->Lock();
    BOOL notFound = FALSE;
    const bool stored = g_list->SQLBgGetResult(static_cast<UINT>(page), notFound) != nullptr;
    g_list->Unlock();
    return stored;
}

// Built, counted and the first page drawn.
void WaitFirstPage() {
    Pump([] { return g_list->IsSortTableReady() && g_list->IMGetItemCount() > 0 && PageStored(0); });
    g_list->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

void Reload() {
    g_list->UpdateFilter();
    Pump([] { return g_list->IsBuilding() != 0; });
}

void BM_ReloadToFirstPageDrawn(benchmark::State& state) {
    for (auto _ : state) {
        Reload();
        WaitFirstPage();
    }
}

void BM_FirstPageOnceTheSortTableIsReady(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Reload();
        Pump([] { return g_list->IsSortTableReady() != 0; });
        state.ResumeTiming();
        WaitFirstPage();
    }
}

void BM_OnePageDownToAPageNotHeld(benchmark::State& state) {
    Reload();
    WaitFirstPage();
    int page = 1;
    for (auto _ : state) {
        CxString text;
        g_list->IMGetItemText(page * CxSQLListCtrl::kPageSize + 10, 0, text);
        if (text.IsEmpty())
            std::exit(1);
        page = page % (kRows / CxSQLListCtrl::kPageSize - 1) + 1;
        if (page == 1) {
            state.PauseTiming();
            g_list->ClearCache();
            state.ResumeTiming();
        }
    }
}

void BM_JumpToRow90000(benchmark::State& state) {
    Reload();
    WaitFirstPage();
    for (auto _ : state) {
        state.PauseTiming();
        g_list->ClearCache();
        state.ResumeTiming();
        CxString text;
        g_list->IMGetItemText(90000, 0, text);
        if (text.IsEmpty())
            std::exit(1);
    }
}

void BM_ReloadAfterAChangeFromAnotherConnection(benchmark::State& state) {
    Reload();
    WaitFirstPage();
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CString change;
        change.Format(u"UPDATE benchclients SET cName='Изменён %d' WHERE ROWID=500", ++n);
        Must(*g_other, change);
        state.ResumeTiming();
        g_app->SendForNotify(u"SQL", u"benchclients");
        WaitFirstPage();
    }
}

void BM_ClientMemoryAfterEveryRow(benchmark::State& state) {
    long held = 0;
    for (auto _ : state) {
        Reload();
        WaitFirstPage();
        const long before = ResidentKB();
        for (int row = 0; row < kRows; row += CxSQLListCtrl::kPageSize) {
            CxString text;
            g_list->IMGetItemText(row, 0, text);
        }
        held = ResidentKB() - before;
    }
    state.counters["heldKB"] = static_cast<double>(held);
}

// The two ways of numbering the rows in display order, each with its two indexes.
const char16_t* const kSelect = u" FROM benchclients LEFT JOIN benchkinds AS k ON k.ROWID=benchclients.nKind";

void BuildSortTable(benchmark::State& state, bool bRowNumber) {
    for (auto _ : state) {
        Must(*g_main, u"DROP TABLE IF EXISTS benchsort");
        if (bRowNumber) {
            Must(*g_main, CString(u"CREATE TEMPORARY TABLE benchsort AS SELECT ROW_NUMBER() OVER (ORDER BY "
                                  u"benchclients.cName,benchclients.ROWID)-1 AS nInternalItemPos,"
                                  u"benchclients.ROWID AS nInternalItemID") +
                              kSelect);
        } else {
            Must(*g_main, u"SET @nPP:=-1");
            Must(*g_main,
                 CString(u"CREATE TEMPORARY TABLE benchsort AS SELECT @nPP:=@nPP+1 AS nInternalItemPos,"
                         u"benchclients.ROWID AS nInternalItemID") +
                     kSelect + u" ORDER BY benchclients.cName");
        }
        Must(*g_main, u"CREATE INDEX benchsort_pos ON benchsort (nInternalItemPos)");
        Must(*g_main, u"CREATE INDEX benchsort_id ON benchsort (nInternalItemID)");
    }
}

void BM_SortTableBuild_RowNumber(benchmark::State& state) {
    BuildSortTable(state, true);
}

void BM_SortTableBuild_UserVariable(benchmark::State& state) {
    BuildSortTable(state, false);
}

BENCHMARK(BM_ReloadToFirstPageDrawn)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_FirstPageOnceTheSortTableIsReady)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_OnePageDownToAPageNotHeld)->Unit(benchmark::kMillisecond)->Iterations(50)->UseRealTime();
BENCHMARK(BM_JumpToRow90000)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_ReloadAfterAChangeFromAnotherConnection)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->UseRealTime();
BENCHMARK(BM_ClientMemoryAfterEveryRow)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_SortTableBuild_RowNumber)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_SortTableBuild_UserVariable)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    if (BenchServerSocket() == nullptr) {
        std::fprintf(
            stderr,
            "set PELMAR_BENCH_MYSQL_SOCKET to the socket of a server (see the top of SQLListBench.cpp)\n");
        return 2;
    }
    platform::test::BeginTest(nullptr);
    CPelmarApp app;
    g_app = &app;
    {
        auto admin = Open("");
        Must(*admin, CString::FromUtf8("CREATE DATABASE `" + DatabaseName() + "` CHARACTER SET utf8mb4"));
    }
    auto main = Open(DatabaseName().c_str());
    auto background = Open(DatabaseName().c_str());
    auto other = Open(DatabaseName().c_str());
    g_main = main.get();
    g_other = other.get();
    Must(*main, u"CREATE TABLE benchkinds (ROWID INT PRIMARY KEY, cTitle VARCHAR(40))");
    Must(*main, u"INSERT INTO benchkinds SELECT seq, CONCAT('Вид ', seq) FROM seq_1_to_20");
    Must(*main,
         u"CREATE TABLE benchclients (ROWID INT AUTO_INCREMENT PRIMARY KEY, cName VARCHAR(60), nKind INT)");
    Must(*main, u"INSERT INTO benchclients (cName, nKind) SELECT CONCAT('Клиент ', (seq * 7919) % 100003), "
                u"1 + seq % 20 FROM seq_1_to_100000");
    CxSQL::SetAppConnection(main.get());
    SetBackgroundSQL(background.get());
    g_pDatabase = new CxDatabase;
    auto* kinds = new BenchTable(u"benchkinds", u"Kinds", u"benchkinds");
    kinds->RegisterField(1, u"ROWID", u"Code", ftROWID);
    kinds->RegisterField(2, u"cTitle", u"Kind", ftString | ftSelect);
    g_clients = new BenchTable(u"benchclients", u"Clients", u"benchclients");
    g_clients->RegisterField(10, u"ROWID", u"Code", ftROWID);
    CxField* name = g_clients->RegisterField(11, u"cName", u"Name", ftString | ftSelect);
    CxField* kind = g_clients->RegisterField(12, u"{K}.cTitle", u"Kind", ftString)
                        ->LeftJoin(kinds, u"{K}", u"{K}.ROWID={TABLE}.nKind");

    CWnd host;
    host.CreateEx(0, AfxRegisterWndClass(0), u"host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 520, 330), nullptr,
                  0);
    g_host = &host;
    g_list = std::make_unique<CxSQLListCtrl>();
    g_list->Create(&host, CRect(5, 5, 515, 325), 100, WS_CHILD | WS_VISIBLE);
    g_list->Begin(g_clients, u"Bench");
    g_list->RegisterField(name);
    g_list->RegisterField(kind);
    g_list->End();
    WaitFirstPage();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    g_list->DestroyWindow();
    g_list.reset();
    host.DestroyWindow();
    SetBackgroundSQL(nullptr);
    CxSQL::SetAppConnection(nullptr);
    delete g_clients;
    delete kinds;
    g_pDatabase = nullptr;
    Must(*main, CString::FromUtf8("DROP DATABASE `" + DatabaseName() + "`"));
    platform::test::EndTest();
    return 0;
}
