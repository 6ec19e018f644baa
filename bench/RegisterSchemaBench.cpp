// The register's schema on a real server: a new database from nothing to the current version
// (creation script and every step), and a database at version 66 holding 10 000 clients with their
// dated rows and a year of statements brought to the current version.
//
// It needs a server. Start the test server and point the benchmark at its socket:
//   D=$(mktemp -d) && bash scripts/testdb start $D
//   PELMAR_BENCH_MYSQL_SOCKET=$D/mysqld.sock build/default/bin/RegisterSchemaBench
//   bash scripts/testdb stop $D
// (PELMAR_TEST_MYSQL_SOCKET is read when the first is not set.) The benchmark makes a database of
// its own and drops it at the end.
#include "bench/BenchDataSet.h"
#include "bench/RunBenchmarks.h"
#include "dbcore/sqlaccess/CxSQLDBUpdater.h"
#include "dbcore/sqlaccess/SystemTables.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/dbmodel/SafeSQL.h"
#include "tandor2/database/CSQLDBUpdater.h"
#include "tandor2/database/CxMySQL.h"
#include "tandor2/database/RegisterSchema.h"
#include "tandor2/database/SchemaSteps.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr int kClients = 10000;
constexpr int kStatements = 1000;
constexpr int kVisitsPerStatement = 20;

CString DatabaseName() {
    static const CString name = CString::FromUtf8("pelmar_schemabench_" + std::to_string(getpid()));
    return name;
}

class BenchApp : public CPelmarApp {
public:
    CString GetAppString(UINT nIndex) override {
        return nIndex == 2 ? CString(u"Tandor2") : CPelmarApp::GetAppString(nIndex);
    }
};

std::unique_ptr<CxMySQL> g_sql;

void Must(const CString& statement) {
    if (!g_sql->Query(statement).isValid()) {
        std::fprintf(stderr, "failed: %s\n", statement.Left(200).ToUtf8().c_str());
        std::exit(1);
    }
}

void CreateAt66() {
    g_sql->Query(u"DROP DATABASE IF EXISTS " + QuoteSQLName(DatabaseName()));
    CString script;
    if (!CreationScriptFor(DatabaseName(), script) || !g_sql->MultiQuery(script)) {
        std::fprintf(stderr, "creation failed: %s\n", g_sql->GetSqlErrorString().ToUtf8().c_str());
        std::exit(1);
    }
}

// The update, and the version it stored: the run fails unless that is the register's current one.
bool Update(benchmark::State& state) {
    g_SQLDBUpdater_dbcore.Init(1);
    RegisterDBUpdaterInstance().Init(1);
    if (UpdateDatabase() != 1) {
        state.SkipWithError("the update failed");
        return false;
    }
    const int nVersion = RegisterDBUpdaterInstance().GetDBVersion();
    state.counters["version"] = nVersion;
    if (nVersion != kRegisterSchemaVersion) {
        std::fprintf(stderr, "the update reached version %d, not %d\n", nVersion, kRegisterSchemaVersion);
        state.SkipWithError("the update did not reach the current version");
        return false;
    }
    return true;
}

// Rows of the version-66 tables in blocks of 1000.
void Fill(LPCTSTR pszInsert, int nRows, CString (*row)(int)) {
    for (int start = 0; start < nRows; start += 1000) {
        CString insert = pszInsert;
        for (int i = start; i < start + 1000 && i < nRows; ++i)
            insert += (i == start ? u"" : u",") + row(i);
        Must(insert);
    }
}

void FillClients() {
    Fill(u"INSERT INTO clientdata "
         u"(ROWID,cClientCode,dEnterDate,nBirthYear,nSex,nClientType,cSurname,cName,dBirthDate) "
         u"VALUES ",
         kClients, [](int i) {
             CString row;
             row.Format(u"(%d,'АБВ%04dЧ','2008-%02d-01',%d,%d,%d,'Фамилия%d','Имя',%s)", i + 1, i, i % 12 + 1,
                        1950 + i % 50, i % 2 + 1, 1 << (i % 8), i, i % 3 ? u"'1980-01-01'" : u"NULL");
             return row;
         });
    for (LPCTSTR table : {u"drugusedata", u"riskbehavior", u"socialstatus"}) {
        CString insert;
        insert.Format(u"INSERT INTO %s (ROWID,dUpdateDate) VALUES ", table);
        Fill(insert, kClients, [](int i) {
            CString row;
            row.Format(u"(%d,'2008-01-01')", i + 1);
            return row;
        });
    }
    Fill(u"INSERT INTO healthstatus (nClientID,nDisease,nStatus) VALUES ", kClients, [](int i) {
        CString row;
        row.Format(u"(%d,1,%d)", i + 1, i % 3);
        return row;
    });
    Fill(u"INSERT INTO dailyreport (ROWID,dDate,nWorker1,nWorkPlace,nGroupID,bIsFolder) VALUES ", kStatements,
         [](int i) {
             CString row;
             row.Format(u"(%d,'2008-%02d-%02d',1,1,0,0)", i + 1, i % 12 + 1, i % 28 + 1);
             return row;
         });
    Fill(u"INSERT INTO dailyvisits (nReportID,nClientID,nItem,nCount) VALUES ",
         kStatements * kVisitsPerStatement, [](int i) {
             CString row;
             row.Format(u"(%d,%d,%d,1)", i / kVisitsPerStatement + 1, (i * 7) % kClients + 1, i % 5 + 1);
             return row;
         });
}

void BM_NewDatabaseToCurrentVersion(benchmark::State& state) {
    for (auto _ : state) {
        CreateAt66();
        if (!Update(state))
            return;
    }
}

void BM_Migrate66With10000Clients(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        CreateAt66();
        FillClients();
        state.ResumeTiming();
        if (!Update(state))
            return;
    }
}

BENCHMARK(BM_NewDatabaseToCurrentVersion)->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK(BM_Migrate66With10000Clients)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    if (!HaveBenchServer("RegisterSchemaBench.cpp"))
        return 2;
    BenchApp app;
    g_sql = benchdataset::Open("");
    CxSQL::SetAppConnection(g_sql.get());

    const int benchStatus = bench::RunBenchmarks(argc, argv);

    CxSQL::SetAppConnection(nullptr);
    g_sql->Query(u"DROP DATABASE IF EXISTS " + QuoteSQLName(DatabaseName()));
    return benchStatus;
}
