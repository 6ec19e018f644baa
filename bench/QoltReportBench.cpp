// The outside organisation's quarterly form on the benchmarks' data set (100 000 clients,
// 1 000 000 visit lines), every organisation ticked, the busiest quarter and its year: the form's
// build side by side with one hand-written statement that computes the same counts straight from
// the register's tables, by turns (goal: within 1.5x), once with the report cache tables present
// and once from nothing (every cache table dropped before each build); the hand figures are checked
// against every count cell of the page (each hand row counted into the template's cells its keys
// name; the page's cells read where the template names them, an empty one 0) and the run fails
// when one differs.
// Wall and CPU time are both given, the CPU time counting the server's.
//
//   D=$(mktemp -d) && bash scripts/testdb start $D --bench
//   QT_QPA_PLATFORM=offscreen PELMAR_BENCH_MYSQL_SOCKET=$D/mysqld.sock build/default/bin/QoltReportBench
//
// It makes the data set (seed 1) in PELMAR_BENCH_DATABASE unless that database holds it already.
#include "bench/TempFolder.h"
#include "bench/BenchDataSet.h"
#include "bench/ByTurns.h"
#include "bench/ReportBench.h"
#include "dbcore/connect/SQLConnect.h"
#include "pelmarlib/dbmodel/CCacheTablesClear.h"
#include "pelmarlib/core/CxString.h"
#include "pelmarlib/dbmodel/CxDatabase.h"
#include "platform/afx/CWnd.h"
#include "platform/base/profile/ProfileStore.h"
#include "platform/win/WinApi.h"
#include "platform/win/test/TestDriver.h"
#include "tandor2/app/Tandor2App.h"
#include "tandor2/database/CacheTables.h"
#include "tandor2/database/DataDictionary.h"
#include "tandor2/database/RegisterEnums.h"
#include "tandor2/exchange/CXML2HTML.h"
#include "tandor2/reportengine/ReportConfig.h"
#include "tandor2/reports/CRepQoltr.h"
#include "tandor2/shell/TNConfiguration.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

CxMySQL* g_sql = nullptr;
CRepQoltr* g_report = nullptr;
CxOleDateTime g_quarterFrom, g_quarterTo, g_yearFrom, g_yearTo;
// The page of the last build.
CString g_page;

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

// The seven counts from the register's tables in one statement, grouped first and joined after:
// the dated client rows as periods; per card, risk group and item kind (every material as one
// kind, each consultation type and training topic as its own) the first date of each service flag
// and the first line's close contacts (packed with its date in one number, so one MIN finds both);
// then per person (one identity over duplicate cards), risk group and item kind; then per person
// and risk group (the roll-up's subtotal rows) the person's figures, its other rows the tests per
// consultation type. A row per risk group, sex and consultation type (-1 on the person rows):
// tests, new clients, their close contacts male, female and trans, psycho-social, SRH, ART, MAT,
// HCV, TB.
CString HandStatement(const CxOleDateTime& from, const CxOleDateTime& to) {
    const CString a = u"DATE'" + from.Format(u"%Y-%m-%d") + u"'",
                  b = u"DATE'" + to.Format(u"%Y-%m-%d") + u"'";
    const CString in = u" BETWEEN " + a + u" AND " + b;
    const CString cons = u"t&268369920=458752";
    const auto least = [](const CString& x, const CString& y) {
        return u"LEAST(COALESCE(" + x + u"," + y + u"),COALESCE(" + y + u"," + x + u"))";
    };
    xConfiguration::xLanguage* pLanguage = Language();
    const CString psy = Tagged(pLanguage->m_TrainingCat, u"PSYLEG");
    const auto served = [&](const char16_t* tag, const CString& date) {
        return u",MAX(" + cons + u" AND cg IN (" + Tagged(pLanguage->m_ReferralTypes, tag) + u") AND " +
               date + in + u") AS b" + tag;
    };
    const auto treated = [&](const char16_t* tag) {
        return served(tag, u"d2<=" + b + u" AND d32<=" + b + u" AND " + least(u"d2", u"d32"));
    };
    CString flags, firsts, persons;
    for (int flag : {2, 4, 8, 16, 32}) {
        flags += u",MIN(IF(dv.nCount&" + Num(flag) + u",dr.dDate,NULL)) AS d" + Num(flag);
        firsts += u",MIN(d" + Num(flag) + u") AS d" + Num(flag);
    }
    for (const char16_t* tag : {u"SRH", u"ART", u"MAT", u"HCV", u"TB"})
        persons += u",SUM(k IS NULL AND b" + CString(tag) + u")";
    // The first line's date and close contacts in one number.
    const CString firstLine = u"MIN(TO_DAYS(%s)*1000000000000+p.nRel)";
    const CString firstDate = u"FROM_DAYS(fk DIV 1000000000000)";
    const CString isNew = u"k IS NULL AND " + firstDate + in;
    CString visitFirst = firstLine, trainingFirst = firstLine;
    visitFirst.Replace(u"%s", u"dr.dDate");
    trainingFirst.Replace(u"%s", u"t.dDate");
    return u"WITH p AS (SELECT "
           u"nClientID,nClientType,bOnART,nRelC_Male*100000000+nRelC_Female*10000+nRelC_Trans AS "
           u"nRel,IF(ROW_NUMBER() OVER w=1,DATE'1800-01-01',dDate) AS s,IFNULL(LEAD(dDate) OVER w-INTERVAL 1 "
           u"DAY,"
           u"DATE'2998-12-31') AS e FROM clientdatachanges WINDOW w AS (PARTITION BY nClientID ORDER BY "
           u"dDate)),"
           u"g AS (SELECT ROWID AS nClientID,nSex,DENSE_RANK() OVER (ORDER BY "
           u"CONCAT_WS('`',UPPER(LEFT(cClientCode,"
           u"IF(LOCATE('`',cClientCode),LOCATE('`',cClientCode)-1,255))),nSex,dBirthDate)) AS gid FROM "
           u"clientdata),"
           u"l AS (SELECT dv.nClientID,p.nClientType AS ct,IF(m.nType&268369920=458752,m.nType,0) AS t,"
           u"IF(m.nType&268369920=458752,m.nConfigGroup,0) AS cg," +
           visitFirst + u" AS fk,MAX(p.bOnART) AS onart" + flags +
           u",MIN(IF(dv.nCount&448,dr.dDate,NULL)) AS dRes FROM dailyreport dr JOIN orginf o ON "
           u"o.ROWID=dr.nRegionDataID JOIN dailyvisits dv ON dv.nReportID=dr.ROWID JOIN dir m ON "
           u"m.ROWID=dv.nItem "
           u"JOIN p ON p.nClientID=dv.nClientID AND dr.dDate BETWEEN p.s AND p.e GROUP BY "
           u"dv.nClientID,ct,t,cg "
           u"UNION ALL SELECT ts.nClientID,p.nClientType,267386880,t.nTopicID," +
           trainingFirst +
           u",MAX(p.bOnART),NULL,NULL,NULL,NULL,NULL,NULL FROM traininglist t JOIN orginf o ON "
           u"o.ROWID=t.nRegionDataID JOIN trainingssubdata ts ON ts.nTrainingID=t.ROWID JOIN p ON "
           u"p.nClientID=ts.nClientID AND t.dDate BETWEEN p.s AND p.e GROUP BY "
           u"ts.nClientID,p.nClientType,t.nTopicID),"
           u"f AS (SELECT g.gid,MIN(g.nSex) AS nSex,l.ct,l.t,l.cg,MIN(fk) AS fk,MAX(onart) AS onart" +
           firsts +
           u",MIN(dRes) AS dRes FROM l JOIN g ON g.nClientID=l.nClientID GROUP BY g.gid,l.ct,l.t,l.cg),"
           u"q AS (SELECT gid,ct,IF(" +
           cons + u" AND d4<=" + b + u" AND d8<=" + b + u" AND dRes" + in +
           u",cg,-1) AS k,MIN(nSex) AS nSex,COUNT(*) AS nTests,MIN(fk) AS fk,MIN(IF(" + cons +
           u",d4,IF(t=267386880 AND cg IN (" + psy + u")," + firstDate + u",NULL))) AS dPsy" +
           served(u"SRH", least(u"d16", u"d32")) +
           served(u"ART", least(least(u"d16", u"d32"), u"IF(onart,d2,NULL)")) + treated(u"MAT") +
           treated(u"HCV") + treated(u"TB") +
           u" FROM f GROUP BY gid,ct,k WITH ROLLUP) "
           u"SELECT ct,nSex,IFNULL(k,-1) AS cg,SUM(IF(k IS NULL,0,nTests)),SUM(" +
           isNew + u"),SUM(IF(" + isNew + u",fk DIV 100000000 MOD 10000,0)),SUM(IF(" + isNew +
           u",fk DIV 10000 MOD 10000,0)),SUM(IF(" + isNew + u",fk MOD 10000,0)),SUM(k IS NULL AND dPsy" + in +
           u")" + persons + u" FROM q WHERE ct IS NOT NULL AND (k IS NULL OR k<>-1) GROUP BY ct,nSex,cg";
}

struct HandRow {
    CString table;
    int nType, nSex;
    long nClients;
    int nConsultGroup = -1; // the tests' consultation type
};

// The statement's rows as one row per indicator, risk group and sex (close contacts: per their sex).
bool RunHand(const CString& statement, std::vector<HandRow>* pRows) {
    CxResult rows = g_sql->Query(statement);
    if (!rows.isValid()) {
        std::fprintf(stderr, "the hand-written statement failed: %s\n",
                     g_sql->GetSqlErrorString().ToUtf8().c_str());
        return false;
    }
    pRows->clear();
    const char16_t* const persons[] = {u"FirstByRiskGroupAndCloseContacts",
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       u"FirstPsySoc",
                                       u"SRH",
                                       u"ART",
                                       u"MAT",
                                       u"HCV",
                                       u"TB"};
    while (rows.FetchRow()) {
        const int nType = static_cast<int>(rows.LFieldValue(LONG{0})),
                  nSex = static_cast<int>(rows.LFieldValue(1));
        if (rows.LFieldValue(2) >= 0) {
            pRows->push_back({u"ServiceConsTestResult", nType, nSex, rows.LFieldValue(3),
                              static_cast<int>(rows.LFieldValue(2))});
            continue;
        }
        for (LONG i = 0; i < LONG(std::size(persons)); ++i)
            if (persons[i] != nullptr)
                pRows->push_back({persons[i], nType, nSex, rows.LFieldValue(4 + i)});
        for (LONG i = 1; i <= 3; ++i)
            pRows->push_back({u"CloseContacts", nType, i, rows.LFieldValue(4 + i)});
    }
    return true;
}

bool Build(const CxOleDateTime& from, const CxOleDateTime& to) {
    g_report->m_dtFrom = from;
    g_report->m_dtTo = to;
    CAccStringT acc;
    BHTMLPARAM param = bhpShow;
    try {
        g_report->BuildReport(acc, param);
        g_page = CString(acc.GetString(), acc.GetLength());
        reportbench::KeepPage(g_page);
    } catch (const CString& text) {
        std::fprintf(stderr, "the build failed: %s\n", text.Left(600).ToUtf8().c_str());
        return false;
    }
    return true;
}

// The template's named cells (the form's count cells), in document order, each name's keys
// ("Sex.Male", "Table.SRH", ...) in ascending order as the hand figures key them.
std::vector<CString> NamedCells(const CString& text) {
    std::vector<CString> names;
    const CString open = u"<NamedCell ss:Name=\"";
    for (int at = text.Find(open); at >= 0; at = text.Find(open, at + 1)) {
        const int from = at + open.GetLength();
        const CString name = text.Mid(from, text.Find(u'"', from) - from);
        std::vector<CString> keys;
        for (int start = 0; start <= name.GetLength();) {
            int end = name.Find(u'\\', start);
            if (end < 0)
                end = name.GetLength();
            keys.push_back(name.Mid(start, end - start));
            start = end + 1;
        }
        std::sort(keys.begin(), keys.end(),
                  [](const CString& a, const CString& b) { return a.Compare(b) < 0; });
        CString sorted;
        for (const CString& key : keys)
            sorted += (sorted.IsEmpty() ? u"" : u"\\") + key;
        names.push_back(sorted);
    }
    return names;
}

// The texts of the page's count cells (class s26), in order.
std::vector<std::string> CountCells(const std::string& page) {
    std::vector<std::string> cells;
    const std::string open = "<td class=s26>";
    for (size_t at = page.find(open); at != std::string::npos; at = page.find(open, at + 1)) {
        const size_t from = at + open.size();
        std::string cell = page.substr(from, page.find('<', from) - from);
        while (!cell.empty() && std::isspace(static_cast<unsigned char>(cell.back())))
            cell.pop_back();
        cells.push_back(cell);
    }
    return cells;
}

// Every cell of the page against the hand rows: each row's keys (its indicator, risk group, sex,
// consultation type and the form's grouping keys) name the template's cells it counts in; the page
// shows each count cell where the template names it, an empty one for 0. (cells checked, cells that
// differ).
std::pair<int, int> Check(const std::vector<HandRow>& rows) {
    CxString text;
    text.LoadHTML(IDR_QOLT_TEMPLATE);
    text.TranslateHTML();
    const CXML2HTML book(text, 1);
    std::map<CString, long> expected;
    const auto add = [&](const CRepQoltr::CxStringTrHelperEx& keys, long nCount) {
        const auto& patterns = book.GetPatterns();
        for (POSITION pos = patterns.GetStartPosition(); pos != nullptr;) {
            CString pattern;
            int nUnused = 0;
            patterns.GetNextAssoc(pos, pattern, nUnused);
            CxString name(pattern);
            name.StrTr(&keys);
            if (CString(name).Find(u'{') < 0)
                expected[name] += nCount;
        }
    };
    const char16_t* const contactSex[] = {u"", u"Male", u"Female", u"Trans"};
    for (const HandRow& row : rows) {
        const CString group = sqlTable::GetRiskNameByID(row.nType);
        const bool bPartner = group == u"IDU" || group == u"Partners";
        const bool bTotal = bPartner || group == u"Family" || group == u"Children";
        CRepQoltr::CxStringTrHelperEx keys;
        keys.SetKey(u"ClientType", group);
        const bool bContacts = row.table == u"CloseContacts";
        keys.SetKey(u"Sex", bContacts ? CString(contactSex[row.nSex])
                                      : CString(g_pSex.Get()->IDToName(row.nSex, u"")));
        if (bContacts || row.table == u"FirstByRiskGroupAndCloseContacts") {
            keys.SetKey(u"Dup", u"1");
            keys.SetKey(u"Dup2", u"1");
            keys.SetKey(u"Table", u"FirstByRiskGroupAndCloseContacts");
            keys.SetKey(u"CC", bContacts ? u"Yes" : u"No");
        } else {
            keys.SetKey(u"Table", row.table);
            // Tests, SRH, ART and MAT split the two groups of injecting users and partners from the
            // rest; psycho-social help, HCV and TB total the four groups.
            const bool bPartnerKey = row.table == u"ServiceConsTestResult" || row.table == u"SRH" ||
                                     row.table == u"ART" || row.table == u"MAT";
            if (bPartnerKey)
                keys.SetKey(u"IDU_Partner", bPartner ? u"Yes" : u"No");
            else
                keys.SetKey(u"isTotal", bTotal ? u"Yes" : u"No");
            if (row.table == u"ServiceConsTestResult")
                keys.SetKey(u"ConsultName", sqlTable::GetConsultNameByID(row.nConsultGroup));
        }
        add(keys, row.nClients);
    }
    int nDiffer = 0;
    // What the page shows: its count cells in order stand where the template's named cells stand.
    std::map<CString, long> shown;
    const std::vector<CString> names = NamedCells(text);
    const std::vector<std::string> page = CountCells(g_page.ToUtf8());
    if (names.size() != page.size()) {
        std::fprintf(stderr, "the page has %zu count cells, the template %zu\n", page.size(), names.size());
        return {static_cast<int>(names.size()), 1};
    }
    for (size_t i = 0; i < names.size(); ++i) {
        const long nShown = page[i].empty() ? 0 : reportbench::CountCell(page[i]);
        if (nShown < 0) {
            ++nDiffer;
            std::fprintf(stderr, "%s: the page shows \"%s\"\n", names[i].ToUtf8().c_str(), page[i].c_str());
        }
        shown[names[i]] = nShown;
    }
    for (const auto& [key, nShown] : shown) {
        const auto byHand = expected.find(key);
        const long nHand = byHand != expected.end() ? byHand->second : 0;
        if (nShown != nHand) {
            ++nDiffer;
            std::fprintf(stderr, "%s: page %ld, by hand %ld\n", key.ToUtf8().c_str(), nShown, nHand);
        }
    }
    return {static_cast<int>(shown.size()), nDiffer};
}

// The form of the year (1) or the quarter (0), the cache tables present or dropped before each
// build, against the hand statement, by turns; the last turn's figures are checked against the
// form's cells and the run fails when one differs.
void BM_BuildAgainstHand(benchmark::State& state) {
    const bool bYear = state.range(0) != 0, bFromNothing = state.range(1) != 0;
    const CxOleDateTime& from = bYear ? g_yearFrom : g_quarterFrom;
    const CxOleDateTime& to = bYear ? g_yearTo : g_quarterTo;
    const CString hand = HandStatement(from, to);
    byturns::Side report, byHand;
    std::vector<HandRow> rows;
    if (!reportbench::BuildAgainstHand(
            state, reportbench::CacheTables{g_sql, bFromNothing}, report, [&] { return Build(from, to); },
            byHand, [&] { return RunHand(hand, &rows); }))
        return;
    const auto [nChecked, nDiffer] = Check(rows);
    if (nDiffer != 0) {
        state.SkipWithError("the form's cells differ from the hand statement's figures");
        return;
    }
    byturns::Report(state, "report", report, "hand", byHand);
    state.counters["cells_checked"] = nChecked;
    state.counters["cells_filled"] = static_cast<double>(g_report->m_mapCounts.GetCount());
}

BENCHMARK(BM_BuildAgainstHand)
    ->ArgNames({"year", "from_nothing"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kSecond)
    ->Iterations(2)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    if (!HaveBenchServer("QoltReportBench.cpp"))
        return 2;
    const bench::ProfileFolder profile("qolt-bench");
    platform::test::BeginTest(nullptr);
    int status = 0;
    {
        reportbench::ReportProgram program("QoltReportBench.cpp");
        if (program.Status() != 0)
            return program.Status();
        g_sql = program.SQL();
        // The busiest year and its busiest quarter.
        CxResult busiest =
            g_sql->Query(u"SELECT YEAR(dDate) AS y,QUARTER(dDate) AS q FROM dailyreport GROUP BY "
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
        host.CreateEx(0, AfxRegisterWndClass(0), u"host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 600, 500),
                      nullptr, 0);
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
                     g_quarterFrom.Format(u"%Y-%m-%d").ToUtf8().c_str(),
                     g_quarterTo.Format(u"%Y-%m-%d").ToUtf8().c_str(), y, nTicked);

        status = bench::RunBenchmarks(argc, argv);

        g_report = nullptr;
        report->DestroyWindow();
        report.reset();
        host.DestroyWindow();
        g_sql = nullptr;
    }
    platform::test::EndTest();
    return status;
}
