// The comparison of two loads of one organisation: 10 000 statements in each load with three visits
// each, 1 000 of them changed (checksum and one visit count), 100 only in the first load and 100
// only in the second. The page is built as the window builds it; the blocks stop at 500 rows.
//
// The loads are written into a database of their own (pelmar_bench_loads), which the run makes.
//
//   D=$(mktemp -d) && bash scripts/testdb start $D
//   PELMAR_BENCH_MYSQL_SOCKET=$D/mysqld.sock build/default/bin/LoadsComparisonBench
#include "bench/BenchDataSet.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "tandor2/app/Tandor2App.h"
#include "tandor2/reports/CRepCompareChanges.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <memory>

namespace {

std::unique_ptr<CxMySQL> g_sql;

double CpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void MakeLoads() {
    using benchdataset::Must;
    CxMySQL& sql = *g_sql;
    for (const char16_t* table :
         {u"cmp_dailyreport", u"cmp_visits", u"cmp_loadids", u"cmp_dir", u"cmp_clients"})
        Must(sql, CString(u"DROP TABLE IF EXISTS ") + table);
    Must(
        sql,
        u"CREATE TABLE cmp_dailyreport (ROWID INT NOT NULL,nLoadID INT NOT NULL,dDate DATE NOT NULL,nWorker1 "
        u"INT NOT NULL,nWorker2 INT NOT NULL,nWorker3 INT NOT NULL,nWorkPlace INT NOT NULL,nCrc INT NOT "
        u"NULL, "
        u"UNIQUE KEY i1 (nLoadID,ROWID)) ENGINE=InnoDB DEFAULT CHARSET=utf8");
    Must(sql,
         u"CREATE TABLE cmp_visits (ROWID INT NOT NULL,nLoadID INT NOT NULL,nReportID INT NOT NULL,nClientID "
         u"INT NOT NULL,nItem INT NOT NULL,nCount INT NOT NULL, KEY i1 (nLoadID,nReportID)) ENGINE=InnoDB "
         u"DEFAULT CHARSET=utf8");
    Must(sql,
         u"CREATE TABLE cmp_loadids (nLoadID INT NOT NULL AUTO_INCREMENT,nRegionDataID INT NOT NULL,dDate "
         u"DATE NOT NULL,PRIMARY KEY (nLoadID)) ENGINE=InnoDB DEFAULT CHARSET=utf8");
    Must(sql,
         u"CREATE TABLE cmp_dir (ROWID INT NOT NULL,nLoadID INT NOT NULL,cString VARCHAR(254) NOT NULL, KEY "
         u"i1 (nLoadID,ROWID)) ENGINE=InnoDB DEFAULT CHARSET=utf8");
    Must(
        sql,
        u"CREATE TABLE cmp_clients (ROWID INT NOT NULL,nLoadID INT NOT NULL,cClientID VARCHAR(254) NOT NULL, "
        u"KEY i1 (nLoadID,ROWID)) ENGINE=InnoDB DEFAULT CHARSET=utf8");
    Must(sql, u"INSERT INTO cmp_loadids VALUES (1,1,'2024-06-01'),(2,1,'2024-12-01')");
    const CString numbers = u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<10100) ";
    Must(sql, u"SET SESSION max_recursive_iterations=100000");
    // Load 1 holds statements 1-10000, load 2 statements 101-10100; 1 000 of the shared ones changed.
    Must(sql, u"INSERT INTO cmp_dailyreport " + numbers +
                  u"SELECT i,1,DATE_ADD('2023-01-01',INTERVAL i MOD 500 DAY),1+i MOD 20,-1,-1,100+i MOD 30,i "
                  u"FROM n "
                  u"WHERE i<=10000");
    Must(sql, u"INSERT INTO cmp_dailyreport " + numbers +
                  u"SELECT i,2,DATE_ADD('2023-01-01',INTERVAL i MOD 500 DAY),1+i MOD 20,-1,-1,100+i MOD "
                  u"30,IF(i MOD 9=0 AND i<=9100,-i,i) FROM n WHERE i>100");
    for (int load = 1; load <= 2; ++load) {
        const CString l = load == 1 ? u"1" : u"2";
        Must(sql, u"INSERT INTO cmp_visits SELECT 0," + l +
                      u",r.ROWID,1+(r.ROWID*3+k.k) MOD 5000,10+k.k,IF(" + l +
                      u"=2 AND r.nCrc<0 AND k.k=0,3,1) FROM cmp_dailyreport AS r JOIN (SELECT 0 AS k UNION "
                      u"SELECT 1 "
                      u"UNION SELECT 2) AS k WHERE r.nLoadID=" +
                      l);
        Must(sql,
             u"INSERT INTO cmp_dir " + numbers + u"SELECT i," + l + u",CONCAT('Имя ',i) FROM n WHERE i<=200");
        Must(sql, u"INSERT INTO cmp_clients " + numbers + u"SELECT i," + l +
                      u",CONCAT('K',i) FROM n UNION ALL SELECT i+10100," + l +
                      u",CONCAT('K',i+10100) FROM n");
    }
}

void BM_CompareTwoLoads(benchmark::State& state) {
    CRepCompareChanges view;
    const CxOleDateTime day(2025, 1, 1, 0, 0, 0);
    size_t nLength = 0;
    const double cpu = CpuSeconds();
    for (auto _ : state) {
        const CString page = view.BuildPage(1, 2, u"ORG", day);
        nLength = static_cast<size_t>(page.GetLength());
        benchmark::DoNotOptimize(page);
    }
    state.counters["page_chars"] = static_cast<double>(nLength);
    state.counters["client_cpu_s"] =
        benchmark::Counter(CpuSeconds() - cpu, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CompareTwoLoads)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    if (BenchServerSocket() == nullptr) {
        std::fprintf(stderr, "set PELMAR_BENCH_MYSQL_SOCKET (see the top of LoadsComparisonBench.cpp)\n");
        return 2;
    }
    CTandor2App app;
    {
        auto admin = benchdataset::Open("");
        benchdataset::Must(*admin, u"CREATE DATABASE IF NOT EXISTS pelmar_bench_loads");
    }
    g_sql = benchdataset::Open("pelmar_bench_loads");
    CxSQL::SetAppConnection(g_sql.get());
    MakeLoads();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    CxSQL::SetAppConnection(nullptr);
    return 0;
}
