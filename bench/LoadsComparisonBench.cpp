// The comparison of two loads of one organisation: 10 000 statements in each load with three visits
// each, 1 000 of them changed (checksum and one visit count), 100 only in the first load and 100
// only in the second. The page is built as the window builds it; the blocks stop at 500 rows. It is
// run by turns with one hand-written statement computing the page's figures, which are checked
// against the page's rows; the run fails when one differs. The loads have no cache tables.
//
// The loads are written into a database of their own (pelmar_bench_loads), which the run makes.
//
//   D=$(mktemp -d) && bash scripts/testdb start $D --bench
//   PELMAR_BENCH_MYSQL_SOCKET=$D/mysqld.sock build/default/bin/LoadsComparisonBench
#include "bench/BenchDataSet.h"
#include "bench/ByTurns.h"
#include "bench/ReportBench.h"
#include "pelmarlib/core/Escaping.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "tandor2/app/Tandor2App.h"
#include "tandor2/reportengine/ReportConfig.h"
#include "tandor2/reports/CRepCompareChanges.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

std::unique_ptr<CxMySQL> g_sql;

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

constexpr int kLoad1 = 1, kLoad2 = 2;
constexpr const char16_t* kDay = u"2025-01-01";

// The page's figures in one statement: the statements before the day in one load only (one row
// each, 'A') and those whose checksum differs with a copy before the day (both copies, 'C'), the
// first 500 of each by statement, each block's count (nAll); and the visits of those changed
// statements that have no identical visit (client, item, count) in the other load ('V').
CString HandStatement() {
    const CString day = CString(u"'") + kDay + u"'";
    const CString loads = u" IN (1,2)";
    const auto names = [](const CString& of) {
        return u" LEFT JOIN cmp_dir wp ON wp.ROWID=" + of + u".nWorkPlace AND wp.nLoadID=" + of +
               u".nLoadID LEFT JOIN cmp_dir w1 ON w1.ROWID=" + of + u".nWorker1 AND w1.nLoadID=" + of +
               u".nLoadID LEFT JOIN cmp_dir w2 ON w2.ROWID=" + of + u".nWorker2 AND w2.nLoadID=" + of +
               u".nLoadID LEFT JOIN cmp_dir w3 ON w3.ROWID=" + of + u".nWorker3 AND w3.nLoadID=" + of +
               u".nLoadID";
    };
    return u"WITH s AS (SELECT ROWID,COUNT(*) AS nCopies FROM cmp_dailyreport WHERE nLoadID" + loads +
           u" GROUP BY ROWID HAVING MIN(dDate)<" + day +
           u" AND (COUNT(*)=1 OR MIN(nCrc)<>MAX(nCrc))),shown AS (SELECT ROWID,nCopies,COUNT(*) OVER "
           u"(PARTITION BY "
           u"nCopies) AS nAll,ROW_NUMBER() OVER (PARTITION BY nCopies ORDER BY ROWID) AS k FROM s) SELECT "
           u"IF(sh.nCopies=1,'A','C') AS kind,sh.ROWID,r.nLoadID,r.dDate,r.nWorkPlace,wp.cString,r.nWorker1,"
           u"w1.cString,r.nWorker2,w2.cString,r.nWorker3,w3.cString,sh.nAll FROM shown sh JOIN "
           u"cmp_dailyreport r ON "
           u"r.ROWID=sh.ROWID AND r.nLoadID" +
           loads + names(u"r") +
           u" WHERE sh.k<=500 UNION ALL SELECT "
           u"'V',v.nReportID,v.nLoadID,NULL,v.nClientID,cc.cClientID,v.nItem,"
           u"ii.cString,v.nCount,NULL,NULL,NULL,sh.nAll FROM shown sh JOIN cmp_visits v ON "
           u"v.nReportID=sh.ROWID AND "
           u"v.nLoadID" +
           loads +
           u" LEFT JOIN cmp_clients cc ON cc.ROWID=v.nClientID AND cc.nLoadID=v.nLoadID LEFT JOIN cmp_dir ii "
           u"ON "
           u"ii.ROWID=v.nItem AND ii.nLoadID=v.nLoadID WHERE sh.nCopies=2 AND sh.k<=500 AND NOT EXISTS "
           u"(SELECT 1 "
           u"FROM cmp_visits o WHERE o.nLoadID=IF(v.nLoadID=1,2,1) AND o.nReportID=v.nReportID AND "
           u"o.nClientID=v.nClientID AND o.nItem=v.nItem AND o.nCount=v.nCount)";
}

using Records = std::multiset<std::string>;

std::string Num(long long n) {
    return std::to_string(n);
}

// A directory value as the page names it.
std::string DirName(const CxResult& row, LONG nName, LONG nID) {
    const CString name = row.SFieldValue(nName);
    if (!name.IsEmpty())
        return SafeHTML(name).ToUtf8();
    if (row.LFieldValue(nID) == -1)
        return "-";
    CString text = reportconfig::Translate(u"Код {id} не найден", u"msgErrorDirRecNotFound");
    text.Replace(u"{id}", CString::FromUtf8(Num(row.LFieldValue(nID))));
    return text.ToUtf8();
}

// The hand statement's figures as the page's records; false when it failed.
bool RunHand(const CString& statement, Records* pRecords) {
    CxResult rows = g_sql->Query(statement);
    if (!rows.isValid()) {
        std::fprintf(stderr, "the hand-written statement failed: %s\n",
                     g_sql->GetSqlErrorString().ToUtf8().c_str());
        return false;
    }
    pRecords->clear();
    std::set<long> changed, withVisits;
    long nAll[2] = {0, 0};
    while (rows.FetchRow()) {
        const std::string kind = rows.SFieldValue(LONG{0}).ToUtf8();
        const long nID = rows.LFieldValue(LONG{1});
        const std::string head = kind + "|" + Num(nID) + "|" + Num(rows.LFieldValue(LONG{2}));
        nAll[kind == "A" ? 0 : 1] = rows.LFieldValue(LONG{12});
        if (kind == "V") {
            withVisits.insert(nID);
            pRecords->insert(head + "|" + SafeHTML(rows.SFieldValue(LONG{5})).ToUtf8() + "|" +
                             Num(rows.LFieldValue(LONG{4})) + "|" +
                             SafeHTML(rows.SFieldValue(LONG{7})).ToUtf8() + "|" +
                             Num(rows.LFieldValue(LONG{6})) + "|" + Num(rows.LFieldValue(LONG{8})));
            continue;
        }
        if (kind == "C")
            changed.insert(nID);
        int y = 0, m = 0, d = 0;
        std::sscanf(rows.SFieldValue(LONG{3}).ToUtf8().c_str(), "%4d-%2d-%2d", &y, &m, &d);
        std::string record = head + "|" + CxOleDateTime(y, m, d, 0, 0, 0).Str().ToUtf8();
        for (LONG i = 4; i < 12; i += 2)
            record += "|" + DirName(rows, i + 1, i) + "|" + Num(rows.LFieldValue(i));
        pRecords->insert(record);
    }
    for (long nID : changed)
        if (!withVisits.count(nID))
            pRecords->insert("N|" + Num(nID));
    for (int k = 0; k < 2; ++k)
        if (nAll[k] > CRepCompareChanges::kMaxRows)
            pRecords->insert("T|" + Num(k) + "|" + Num(nAll[k]));
    return true;
}

// The page's records: its rows read by block, a row's load by its colour; a changed statement's
// second copy is the row of nine cells after its first.
Records PageRecords(const CString& page) {
    const std::string html = page.ToUtf8();
    const auto rows = reportbench::TableRows(html);
    std::vector<bool> blue;
    for (size_t tr = html.find("<tr"); tr != std::string::npos; tr = html.find("<tr", tr + 3)) {
        const size_t end = html.find("</tr>", tr);
        blue.push_back(
            html.substr(tr, end == std::string::npos ? std::string::npos : end - tr).find("#99CCFF") !=
            std::string::npos);
    }
    const auto isNumber = [](const std::string& text) {
        return !text.empty() && text.find_first_not_of("-0123456789") == std::string::npos && text != "-";
    };
    Records records;
    int nBlock = -1;
    std::string id;
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto& cells = rows[i];
        const std::string load = blue[i] ? Num(kLoad2) : Num(kLoad1);
        const auto join = [&](size_t from, std::string text) {
            for (size_t c = from; c < cells.size(); ++c)
                text += "|" + cells[c];
            return text;
        };
        if (cells.size() == 6 && cells[0] == "") // the row holding a changed statement's visits
            continue;
        if (cells.size() == 2 && cells[0].find(Num(kLoad1)) != std::string::npos) {
            ++nBlock; // each block's legend
            continue;
        }
        if (cells.size() == 1) {
            std::smatch m;
            if (std::regex_match(cells[0], m, std::regex("[^0-9]*500[^0-9]+([0-9]+)[^0-9]*")))
                records.insert("T|" + Num(nBlock) + "|" + m[1].str());
            continue;
        }
        if (cells.size() == 10 && isNumber(cells[0])) {
            id = cells[0];
            records.insert(
                join(1, (nBlock == 0 ? "A|" : "C|") + id + "|" + (nBlock == 0 ? load : Num(kLoad1))));
        } else if (cells.size() == 9 && nBlock == 1) {
            records.insert(join(0, "C|" + id + "|" + Num(kLoad2)));
        } else if (cells.size() == 5 && isNumber(cells[1])) {
            records.insert("V|" + id + "|" + load + "|" + cells[0] + "|" + cells[1] + "|" + cells[2] + "|" +
                           cells[3] + "|" + cells[4]);
        } else if (cells.size() == 5 && cells[0] == "-") {
            records.insert("N|" + id);
        }
    }
    return records;
}

// The records by hand and not on the page, or the other way round, the first ones written out.
int Differences(const Records& shown, const Records& byHand) {
    std::vector<std::string> onlyHand, onlyPage;
    std::set_difference(byHand.begin(), byHand.end(), shown.begin(), shown.end(),
                        std::back_inserter(onlyHand));
    std::set_difference(shown.begin(), shown.end(), byHand.begin(), byHand.end(),
                        std::back_inserter(onlyPage));
    for (size_t i = 0; i < onlyHand.size() && i < 10; ++i)
        std::fprintf(stderr, "  only by hand: %s\n", onlyHand[i].c_str());
    for (size_t i = 0; i < onlyPage.size() && i < 10; ++i)
        std::fprintf(stderr, "  only on the page: %s\n", onlyPage[i].c_str());
    return static_cast<int>(onlyHand.size() + onlyPage.size());
}

// The page built as the window builds it against the hand statement, by turns; the last turn's
// records are compared and the run fails when one differs.
void BM_CompareTwoLoads(benchmark::State& state) {
    CRepCompareChanges view;
    const CxOleDateTime day(2025, 1, 1, 0, 0, 0);
    const CString hand = HandStatement();
    byturns::Side built, byHand;
    int nTurn = 0;
    CString page;
    Records handRecords;
    for (auto _ : state) {
        const bool ok = byturns::Turn(
            nTurn++, built,
            [&] {
                page = view.BuildPage(kLoad1, kLoad2, u"ORG", day);
                return !page.IsEmpty();
            },
            byHand, [&] { return RunHand(hand, &handRecords); });
        if (!ok) {
            state.SkipWithError("the build or the hand statement failed");
            return;
        }
    }
    const Records shown = PageRecords(page);
    if (const int nDiffer = Differences(shown, handRecords); nDiffer != 0) {
        std::fprintf(stderr, "%d of %zu records differ\n", nDiffer, handRecords.size());
        state.SkipWithError("the report's cells differ from the hand statement's figures");
        return;
    }
    byturns::Report(state, "report", built, "hand", byHand);
    state.counters["page_chars"] = static_cast<double>(page.GetLength());
    state.counters["records_checked"] = static_cast<double>(handRecords.size());
}
BENCHMARK(BM_CompareTwoLoads)->Unit(benchmark::kMillisecond)->Iterations(6)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    if (!HaveBenchServer("LoadsComparisonBench.cpp"))
        return 2;
    CTandor2App app;
    {
        auto admin = benchdataset::Open("");
        benchdataset::Must(*admin, u"CREATE DATABASE IF NOT EXISTS pelmar_bench_loads");
    }
    g_sql = benchdataset::Open("pelmar_bench_loads");
    benchdataset::CountServerCPU(*g_sql);
    CxSQL::SetAppConnection(g_sql.get());
    MakeLoads();

    const int benchStatus = bench::RunBenchmarks(argc, argv);

    CxSQL::SetAppConnection(nullptr);
    return benchStatus;
}
