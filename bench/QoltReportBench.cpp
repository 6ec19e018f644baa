// The outside organisation's quarterly form on the benchmarks' data set (100 000 clients,
// 1 000 000 visit lines), every organisation ticked:
//  - one quarter, the cache tables present, side by side with one hand-written statement that
//    computes the same seven counts straight from the register's tables (goal: within 1.5x); the
//    hand figures are checked against the form's cells of each risk group;
//  - the first page of a whole year (and of the quarter) from nothing (every cache table dropped)
//    and with the cache tables present (goal: under 5 s).
// Wall and CPU time are both given: the server is shared on a loaded machine.
//
//   D=$(mktemp -d) && bash scripts/testdb start $D
//   QT_QPA_PLATFORM=offscreen PELMAR_BENCH_MYSQL_SOCKET=$D/mysqld.sock build/default/bin/QoltReportBench
//
// It makes the data set (seed 1) in PELMAR_BENCH_DATABASE unless that database holds it already.
#include "bench/BenchDataSet.h"
#include "bench/ReportBench.h"
#include "dbcore/connect/SQLConnect.h"
#include "pelmarlib/dbmodel/CCacheTablesClear.h"
#include "pelmarlib/dbmodel/CxDatabase.h"
#include "platform/afx/CWnd.h"
#include "platform/base/profile/ProfileStore.h"
#include "platform/win/WinApi.h"
#include "platform/win/test/TestDriver.h"
#include "tandor2/app/Tandor2App.h"
#include "tandor2/database/CacheTables.h"
#include "tandor2/database/DataDictionary.h"
#include "tandor2/database/RegisterEnums.h"
#include "tandor2/reportengine/ReportConfig.h"
#include "tandor2/reports/CRepQoltr.h"
#include "tandor2/shell/TNConfiguration.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

std::unique_ptr<CxMySQL> g_sql;
CRepQoltr* g_report = nullptr;
CxOleDateTime g_quarterFrom, g_quarterTo, g_yearFrom, g_yearTo;

double CpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

CString Num(long n) {
    CString s;
    s.Format(u"%ld", n);
    return s;
}

xConfiguration::xLanguage* Language() {
    return dynamic_cast<xConfiguration*>(g_pThisAPP->GetConfig())->GetCurrentConfigLanguage();
}

// The ids of the items whose report name carries the tag among its comma-separated parts ("-1"
// when none, which no row has).
template <class List> CString Tagged(const List& list, const char16_t* pszTag) {
    CString ids;
    for (const auto* item : reportconfig::Sorted(list)) {
        CString names(item->ReportName);
        names.MakeUpper();
        bool bTagged = false;
        for (int start = 0; start <= names.GetLength() && !bTagged;) {
            int end = names.Find(u',', start);
            if (end < 0)
                end = names.GetLength();
            bTagged = names.Mid(start, end - start).Trim() == pszTag;
            start = end + 1;
        }
        if (bTagged)
            ids += (ids.IsEmpty() ? u"" : u",") + Num(item->ID);
    }
    return ids.IsEmpty() ? CString(u"-1") : ids;
}

// The seven counts from the register's tables in one statement, as rows of (indicator, risk group,
// sex, consultation type, clients, close contacts male, female, trans): the dated client rows as
// periods, one identity per person, a row per visit line and training place in the chosen
// organisations, the first date of each service flag per person, group, item type and item group.
CString HandStatement(const CxOleDateTime& from, const CxOleDateTime& to) {
    const CString a = u"'" + from.Format(u"%Y-%m-%d") + u"'", b = u"'" + to.Format(u"%Y-%m-%d") + u"'";
    const CString in = u" BETWEEN " + a + u" AND " + b;
    const CString cons = u"nType&268369920=458752";
    const auto least = [](const CString& x, const CString& y) {
        return u"LEAST(COALESCE(" + x + u"," + y + u"),COALESCE(" + y + u"," + x + u"))";
    };
    xConfiguration::xLanguage* pLanguage = Language();
    const CString psy = Tagged(pLanguage->m_TrainingCat, u"PSYLEG");
    const auto ref = [&](const char16_t* tag) { return Tagged(pLanguage->m_ReferralTypes, tag); };
    const CString state = u"p.nClientType,p.bOnART,p.nRelC_Male,p.nRelC_Female,p.nRelC_Trans";
    CString flags;
    for (int flag : {1, 2, 4, 8, 16, 32})
        flags += u",MIN(IF(nBits&" + Num(flag) + u",dDate,NULL)) AS d" + Num(flag);
    const auto first = [&](const char16_t* name, const CString& ids, const CString& date) {
        return u" UNION ALL SELECT '" + CString(name) +
               u"',nClientType,nSex,0,COUNT(DISTINCT gid),0,0,0 FROM f WHERE " + cons + u" AND nConfigGroup IN (" +
               ids + u") AND " + date + in + u" GROUP BY nClientType,nSex";
    };
    const auto treated = [&](const char16_t* name) {
        return u" UNION ALL SELECT '" + CString(name) +
               u"',nClientType,nSex,0,COUNT(DISTINCT gid),0,0,0 FROM f WHERE " + cons + u" AND nConfigGroup IN (" +
               ref(name) + u") AND d2<=" + b + u" AND d32<=" + b + u" AND " + least(u"d2", u"d32") + in +
               u" GROUP BY nClientType,nSex";
    };
    return u"WITH p AS (SELECT ROWID,nClientID,nClientType,bOnART,nRelC_Male,nRelC_Female,nRelC_Trans,"
           u"IF(ROW_NUMBER() OVER (PARTITION BY nClientID ORDER BY dDate)=1,'1800-01-01',dDate) AS s,e FROM "
           u"(SELECT *,IFNULL(LEAD(dDate) OVER (PARTITION BY nClientID ORDER BY dDate,ROWID) - INTERVAL 1 DAY,"
           u"'2998-12-31') AS e FROM clientdatachanges) x WHERE e>=dDate),"
           u"g AS (SELECT ROWID AS nClientID,nSex,DENSE_RANK() OVER (ORDER BY CONCAT_WS('`',UPPER(LEFT(cClientCode,"
           u"IF(LOCATE('`',cClientCode),LOCATE('`',cClientCode)-1,255))),nSex,dBirthDate)) AS gid FROM clientdata),"
           u"s AS (SELECT dr.dDate,g.gid,g.nSex," +
           state +
           u",m.nType,m.nConfigGroup,IF(m.nType&268369920=458752,dv.nCount,1) AS nBits FROM dailyreport dr "
           u"JOIN dailyvisits dv ON dv.nReportID=dr.ROWID JOIN p ON p.nClientID=dv.nClientID AND dr.dDate "
           u"BETWEEN p.s AND p.e JOIN g ON g.nClientID=dv.nClientID JOIN dir m ON m.ROWID=dv.nItem JOIN orginf o "
           u"ON o.ROWID=dr.nRegionDataID UNION ALL SELECT t.dDate,g.gid,g.nSex," +
           state +
           u",267386880,t.nTopicID,1 FROM traininglist t JOIN trainingssubdata ts ON ts.nTrainingID=t.ROWID "
           u"JOIN p ON p.nClientID=ts.nClientID AND t.dDate BETWEEN p.s AND p.e JOIN g ON g.nClientID=ts.nClientID "
           u"JOIN orginf o ON o.ROWID=t.nRegionDataID),"
           u"f AS (SELECT gid,nSex,nClientType,nType,nConfigGroup,MAX(bOnART) AS bOnART" +
           flags +
           u",MIN(IF(nBits&448,dDate,NULL)) AS dRes FROM s GROUP BY gid,nClientType,nType,nConfigGroup),"
           u"n AS (SELECT dDate,nSex,nClientType,nRelC_Male,nRelC_Female,nRelC_Trans,ROW_NUMBER() OVER "
           u"(PARTITION BY gid,nClientType ORDER BY dDate) AS k FROM s) "
           u"SELECT 'FirstByRiskGroupAndCloseContacts',nClientType,nSex,0,COUNT(*),SUM(nRelC_Male),"
           u"SUM(nRelC_Female),SUM(nRelC_Trans) FROM n WHERE k=1 AND dDate" +
           in + u" GROUP BY nClientType,nSex UNION ALL SELECT 'ServiceConsTestResult',nClientType,nSex,nConfigGroup," +
           u"COUNT(*),0,0,0 FROM f WHERE " + cons + u" AND d4<=" + b + u" AND d8<=" + b + u" AND dRes" + in +
           u" GROUP BY nClientType,nSex,nConfigGroup UNION ALL SELECT 'FirstPsySoc',nClientType,nSex,0,COUNT(*),0,0,"
           u"0 FROM (SELECT gid,nSex,nClientType,MIN(IF(" +
           cons + u",d4,d1)) AS dMin FROM f WHERE " + cons + u" OR (nType&268369920=267386880 AND nConfigGroup IN (" +
           psy + u")) GROUP BY gid,nSex,nClientType) q WHERE dMin" + in + u" GROUP BY nClientType,nSex" +
           first(u"SRH", ref(u"SRH"), least(u"d16", u"d32")) +
           first(u"ART", ref(u"ART"), least(least(u"d16", u"d32"), u"IF(bOnART,d2,NULL)")) + treated(u"MAT") +
           treated(u"HCV") + treated(u"TB");
}

struct HandRow {
    CString table;
    int nType, nSex;
    long nClients;
};

bool RunHand(const CString& statement, std::vector<HandRow>* pRows) {
    CxResult rows = g_sql->Query(statement);
    if (!rows.isValid()) {
        std::fprintf(stderr, "the hand-written statement failed: %s\n", g_sql->GetSqlErrorString().ToUtf8().c_str());
        return false;
    }
    while (rows.FetchRow()) {
        if (pRows != nullptr)
            pRows->push_back({rows.SFieldValue(LONG{0}), static_cast<int>(rows.LFieldValue(1)),
                              static_cast<int>(rows.LFieldValue(2)), rows.LFieldValue(4)});
    }
    return true;
}

bool Build(const CxOleDateTime& from, const CxOleDateTime& to, size_t* pLength = nullptr) {
    g_report->m_dtFrom = from;
    g_report->m_dtTo = to;
    CAccStringT acc;
    BHTMLPARAM param = bhpShow;
    try {
        g_report->BuildReport(acc, param);
    } catch (const CString& text) {
        std::fprintf(stderr, "the build failed: %s\n", text.Left(600).ToUtf8().c_str());
        return false;
    }
    if (pLength != nullptr)
        *pLength = static_cast<size_t>(acc.GetLength());
    return true;
}

// The name a cell is filed under: its parts in ascending order.
CString Canonical(std::vector<std::u16string> parts) {
    std::sort(parts.begin(), parts.end());
    std::u16string out;
    for (const auto& part : parts)
        out += (out.empty() ? u"" : u"\\") + part;
    return CString(out.c_str());
}

// The form's cells of one risk group and sex against the hand rows: (cells checked, cells that differ).
std::pair<int, int> Check(const std::vector<HandRow>& rows) {
    // The indicators whose rows name a risk group, with the groups the form has rows for.
    const std::map<std::u16string, std::vector<std::u16string>> form = {
        {u"FirstByRiskGroupAndCloseContacts", {u"IDU"}}, {u"FirstPsySoc", {u"IDU", u"Partners", u"Family", u"Children"}},
        {u"SRH", {u"IDU", u"Partners"}}, {u"ART", {u"IDU", u"Partners"}}, {u"MAT", {u"IDU", u"Partners"}},
        {u"HCV", {u"IDU", u"Partners", u"Family", u"Children"}}, {u"TB", {u"IDU", u"Partners", u"Family", u"Children"}}};
    std::map<CString, long> expected;
    for (const HandRow& row : rows) {
        const auto found = form.find(row.table.Str());
        if (found == form.end())
            continue;
        const CString group = sqlTable::GetRiskNameByID(row.nType);
        const CString sex = g_pSex.Get()->IDToName(row.nSex, u"");
        if (std::find(found->second.begin(), found->second.end(), group.Str()) == found->second.end() ||
            (sex != u"Male" && sex != u"Female" && sex != u"Trans"))
            continue;
        std::vector<std::u16string> parts = {(u"Sex." + sex).Str(), (u"ClientType." + group).Str(),
                                             (u"Table." + row.table).Str()};
        if (row.table == u"FirstByRiskGroupAndCloseContacts")
            parts.push_back(u"CC.No");
        expected[Canonical(parts)] += row.nClients;
    }
    int nDiffer = 0;
    for (const auto& [key, count] : expected) {
        int shown = 0;
        g_report->m_mapCounts.Lookup(key, shown);
        if (shown != count) {
            ++nDiffer;
            std::fprintf(stderr, "%s: form %d, by hand %ld\n", key.ToUtf8().c_str(), shown, count);
        }
    }
    return {static_cast<int>(expected.size()), nDiffer};
}

// The quarter's form, the cache tables present, against the hand statement, by turns; the hand
// figures of the last turn are checked against the form's cells.
void BM_QuarterAgainstHand(benchmark::State& state) {
    const CString hand = HandStatement(g_quarterFrom, g_quarterTo);
    if (!Build(g_quarterFrom, g_quarterTo)) {
        state.SkipWithError("the build failed");
        return;
    }
    std::vector<HandRow> rows;
    double wall = 0, cpu = 0, handWall = 0, handCpu = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        double c0 = CpuSeconds();
        if (!Build(g_quarterFrom, g_quarterTo)) {
            state.SkipWithError("the build failed");
            return;
        }
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        cpu += CpuSeconds() - c0;
        rows.clear();
        t0 = std::chrono::steady_clock::now();
        c0 = CpuSeconds();
        if (!RunHand(hand, &rows)) {
            state.SkipWithError("the hand statement failed");
            return;
        }
        handWall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        handCpu += CpuSeconds() - c0;
    }
    const auto [nChecked, nDiffer] = Check(rows);
    const double n = static_cast<double>(state.iterations());
    state.counters["s_report"] = wall / n;
    state.counters["s_hand"] = handWall / n;
    state.counters["ratio"] = handWall > 0 ? wall / handWall : 0;
    state.counters["cpu_s_report"] = cpu / n;
    state.counters["cpu_s_hand"] = handCpu / n;
    state.counters["cells_checked"] = nChecked;
    state.counters["cells_differ"] = nDiffer;
    state.counters["cells_filled"] = static_cast<double>(g_report->m_mapCounts.GetCount());
}

// The first page of the year (1) or the quarter (0), from nothing (every cache table dropped) or
// with the cache tables present.
void BM_FirstPage(benchmark::State& state) {
    const bool bYear = state.range(0) != 0, bFromNothing = state.range(1) != 0;
    const CxOleDateTime& from = bYear ? g_yearFrom : g_quarterFrom;
    const CxOleDateTime& to = bYear ? g_yearTo : g_quarterTo;
    double cpu = 0;
    size_t nLength = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (bFromNothing)
            RemoveCacheTables(g_sql.get());
        else if (!Build(from, to)) {
            state.SkipWithError("the build failed");
            return;
        }
        state.ResumeTiming();
        const double c0 = CpuSeconds();
        if (!Build(from, to, &nLength)) {
            state.SkipWithError("the build failed");
            return;
        }
        cpu += CpuSeconds() - c0;
    }
    state.counters["cpu_s"] = cpu / static_cast<double>(state.iterations());
    state.counters["KB_page"] = static_cast<double>(nLength) * 2 / 1024;
}

BENCHMARK(BM_QuarterAgainstHand)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_FirstPage)
    ->ArgNames({"year", "from_nothing"})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({0, 0})
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

using BenchApp = reportbench::SampleConfigApp;

} // namespace

int main(int argc, char** argv) {
    if (BenchServerSocket() == nullptr) {
        std::fprintf(stderr, "set PELMAR_BENCH_MYSQL_SOCKET (see the top of QoltReportBench.cpp)\n");
        return 2;
    }
    char folder[] = "/tmp/qolt-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr)
        return 1;
    platform::UseProfileStoreFolder(folder);
    platform::test::BeginTest(nullptr);
    int status = 0;
    {
        BenchApp app;
        app.EmptyConfig();
        if (!benchdataset::EnsureDataSet(100000))
            return 1;
        g_sql = benchdataset::Open(benchdataset::DatabaseName().c_str());
        reportbench::UseAsProgramConnection(g_sql.get());
        // The busiest year and its busiest quarter.
        CxResult busiest = g_sql->Query(u"SELECT YEAR(dDate) AS y,QUARTER(dDate) AS q FROM dailyreport GROUP BY "
                                        u"y,q ORDER BY COUNT(*) DESC,y,q LIMIT 1");
        const bool bFound = busiest.isValid() && busiest.FetchRow(0);
        const int y = bFound ? static_cast<int>(busiest.LFieldValue(LONG{0})) : 2024;
        const int q = bFound ? static_cast<int>(busiest.LFieldValue(LONG{1})) : 1;
        g_yearFrom = CxOleDateTime(y, 1, 1, 0, 0, 0);
        g_yearTo = CxOleDateTime(y, 12, 31, 0, 0, 0);
        g_quarterFrom = CxOleDateTime(y, q * 3 - 2, 1, 0, 0, 0);
        g_quarterTo = g_quarterFrom;
        g_quarterTo.SetDate(y, q * 3, 1);
        g_quarterTo.SetDate(y, q * 3, g_quarterTo.GetLastMonthDay());

        CWnd host;
        host.CreateEx(0, AfxRegisterWndClass(0), u"host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 600, 500), nullptr, 0);
        auto report = std::make_unique<CRepQoltr>();
        if (!report->Create(IDD_REP_QOLTR, &host)) {
            std::fprintf(stderr, "the dialog was not made\n");
            return 1;
        }
        report->UpdateData(FALSE);
        // Every organisation ticked.
        CPoshList& tree = report->m_poshList;
        int nTicked = 0;
        for (HTREEITEM h = tree.FlatGetNextItem(nullptr); h != nullptr; h = tree.FlatGetNextItem(h))
            if (tree.GetChildItem(h) == nullptr) {
                tree.SetCheck(h, 1);
                ++nTicked;
            }
        g_report = report.get();
        std::fprintf(stderr, "quarter %s - %s, year %d, %d organisations\n",
                     g_quarterFrom.Format(u"%Y-%m-%d").ToUtf8().c_str(), g_quarterTo.Format(u"%Y-%m-%d").ToUtf8().c_str(),
                     y, nTicked);

        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();

        g_report = nullptr;
        report->DestroyWindow();
        report.reset();
        host.DestroyWindow();
        RemoveCacheTables(g_sql.get());
        CxSQL::SetAppConnection(nullptr);
        g_pBaseSQLConnection.m_pObj = nullptr;
        g_sql.reset();
    }
    platform::ResetProfileStore();
    platform::test::EndTest();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return status;
}
