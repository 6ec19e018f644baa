// The period reports on materials and on consultations on the benchmarks' data set (100 000
// clients, 1 000 000 visit lines), the busiest year, every service point, in both modes:
//  - the build side by side with one hand-written statement computing the same cells from the
//    register's tables, by turns (goal: within 1.5x), once with the cache tables present and once
//    from nothing (every cache table dropped before each build; goal: under 5 s); the hand figures
//    are checked against the page with every line and column opened (each cell by its item line's
//    title and its column's split and value titles) and the run fails when one differs;
//  - expanding a line until the page is made again (goal: under 200 ms);
//  - the older materials report against the newer one in items mode and against one hand-written
//    statement computing the older report's cells (goal: within 1.5x of the hand-written), by
//    turns, those cells checked as well.
// Wall and CPU time are both given: the server is shared on a loaded machine.
//
//   D=$(mktemp -d) && bash scripts/testdb start $D --bench
//   PELMAR_BENCH_MYSQL_SOCKET=$D/mysqld.sock build/default/bin/PeriodReportsBench
//
// It makes the data set (seed 1) in PELMAR_BENCH_DATABASE unless that database holds it already.
#include "bench/BenchDataSet.h"
#include "bench/ByTurns.h"
#include "bench/ReportBench.h"
#include "dbcore/connect/SQLConnect.h"
#include "pelmarlib/dbmodel/CCacheTablesClear.h"
#include "pelmarlib/dbmodel/CxDatabase.h"
#include "tandor2/app/Tandor2App.h"
#include "tandor2/database/DataDictionary.h"
#include "tandor2/database/RegisterEnums.h"
#include "tandor2/reportengine/CRepField.h"
#include "tandor2/reportengine/ReportConfig.h"
#include "tandor2/reports/CRReferAndCons.h"
#include "tandor2/reports/CRUslugiMaterialy.h"
#include "tandor2/reports/CRepPeriodTandorDoc.h"
#include "tandor2/reports/PeriodReportLines.h"
#include "tandor2/reports/ReportPeriod.h"
#include "tandor2/shell/TNConfiguration.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

namespace {

CxMySQL* g_sql = nullptr;
CxOleDateTime g_start, g_end;

double CpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

std::unique_ptr<CRUslugiMaterialy> Report(bool bCons, bool bPeople) {
    std::unique_ptr<CRUslugiMaterialy> report =
        bCons ? std::make_unique<CRReferAndCons>() : std::make_unique<CRUslugiMaterialy>();
    report->m_dtFrom = g_start;
    report->m_dtTo = g_end;
    report->m_bPeople = bPeople;
    return report;
}

bool Build(CRUslugiMaterialy& report, CAccStringT& html) {
    BHTMLPARAM param = bhpShow;
    try {
        report.BuildReport(html, param);
        return true;
    } catch (const CString& text) {
        std::fprintf(stderr, "the build failed: %s\n", text.ToUtf8().c_str());
        return false;
    }
}

// One statement computing the report's cells from the register's tables: the quantity (or the
// people) of each item per sex, age, vulnerable group and new flag, every point of the data set
// chosen. New: the person's first visit line of all (over every card of one code before the
// back-quote, birth year and sex) falls in the period. A consultation's row is one of its
// outcomes (the bits of its count): its people are split by outcome as well.
CString HandStatement(bool bCons, bool bPeople) {
    const CString from = g_start.Format(u"%Y-%m-%d"), to = g_end.Format(u"%Y-%m-%d");
    const CString code =
        u"UPPER(LEFT(c.cClientCode,IF(LOCATE('`',c.cClientCode),LOCATE('`',c.cClientCode)-1,255)))";
    const CString clients =
        u"WITH f AS (SELECT dv.nClientID,MIN(dr.dDate) AS d FROM dailyvisits dv JOIN dailyreport dr ON "
        u"dr.ROWID=dv.nReportID JOIN dir m ON m.ROWID=dv.nItem AND m.nDirType=3 AND NOT m.bIsFolder AND "
        u"IF((m.nType&0x0FFF0000)=0x70000,m.nConfigGroup>0,m.nType<>0) GROUP BY dv.nClientID),"
        u"cli AS (SELECT c.ROWID AS nClientID,MIN(f.d) OVER (PARTITION BY " +
        code +
        u",c.nBirthYear,c.nSex,IF(c.cClientCode IS NULL OR c.nBirthYear IS NULL OR c.nSex IS "
        u"NULL,c.ROWID,0)) AS "
        u"dFirstDate FROM clientdata c JOIN f ON f.nClientID=c.ROWID WHERE NOT c.bIsFolder)";
    const CString items = CString(u" JOIN dir m ON m.ROWID=dv.nItem AND m.nDirType=3 AND ") +
                          (bCons ? u"(m.nType&0x0FFF0000)=0x70000" : u"(m.nType&0x0FFF0000)<>0x70000");
    CString outcomes;
    if (bCons && bPeople) {
        for (LONG v : ConsultationOutcomes()) {
            CString n;
            n.Format(u"%d", static_cast<int>(v));
            outcomes += (outcomes.IsEmpty() ? u"SELECT " : u" UNION ALL SELECT ") + n +
                        (outcomes.IsEmpty() ? u" AS o" : u"");
        }
        outcomes = u" JOIN (" + outcomes + u") o ON (dv.nCount&o.o)<>0";
    }
    const CString rows =
        u" FROM dailyreport dr JOIN dailyvisits dv ON dv.nReportID=dr.ROWID" + items +
        u" JOIN clientdata c ON c.ROWID=dv.nClientID JOIN cli ON cli.nClientID=dv.nClientID LEFT "
        u"JOIN clientdatachanges h ON h.nLastLinkID=dv.nClientID JOIN dir p ON p.ROWID=dr.nWorkPlace "
        u"AND p.nDirType=1" +
        outcomes + u" WHERE dr.dDate BETWEEN '" + from + u"' AND '" + to + u"'";
    const CString isNew = u"cli.dFirstDate BETWEEN '" + from + u"' AND '" + to + u"'";
    if (!bPeople) {
        const CString quantity = bCons ? u"COUNT(*)" : u"SUM(dv.nCount)";
        return clients + u" SELECT dv.nItem,c.nSex,YEAR(dr.dDate)-c.nBirthYear AS nAge,h.nClientType," +
               isNew + u" AS bNew," + (bCons ? u"dv.nCount AS nFlags," : u"") + quantity + rows +
               u" GROUP BY dv.nItem,c.nSex,nAge,h.nClientType,bNew" + (bCons ? u",dv.nCount" : u"");
    }
    // Each person once per cell: one row per person and item (and outcome), then one per item and
    // combination of the four splits, computed once and read for each split through a join with its
    // four numbers.
    const CString o = bCons ? u"o.o," : u"";
    const CString oo = bCons ? u"o," : u"";
    return clients + u",people AS (SELECT dv.nItem," + o +
           u"dv.nClientID,c.nSex,YEAR(MAX(dr.dDate))-c.nBirthYear AS nAge,"
           u"h.nClientType," +
           isNew + u" AS bNew" + rows + u" GROUP BY dv.nClientID,dv.nItem" + (bCons ? u",o.o" : u"") +
           u"),cells AS (SELECT nItem," + oo +
           u"nSex,nAge,nClientType,bNew,COUNT(*) AS n FROM people GROUP BY nItem," + oo +
           u"nSex,nAge,nClientType,bNew) SELECT nItem," + oo +
           u"k.k,CASE k.k WHEN 0 THEN nSex WHEN 1 "
           u"THEN nAge WHEN 2 THEN nClientType ELSE bNew END AS v,SUM(n) FROM cells JOIN (SELECT 0 AS k "
           u"UNION ALL "
           u"SELECT 1 UNION ALL SELECT 2 UNION ALL SELECT 3) k GROUP BY nItem," +
           oo + u"k.k,v";
}

using HandRows = std::vector<std::vector<long long>>;

// The rows of the hand statement, each as its numbers (NULL as 0); false when it failed.
bool RunHand(const CString& hand, HandRows* pRows) {
    CxResult rows = g_sql->Query(hand);
    if (!rows.isValid()) {
        std::fprintf(stderr, "the hand-written statement failed: %s\n",
                     g_sql->GetSqlErrorString().ToUtf8().c_str());
        return false;
    }
    pRows->clear();
    const LONG nFields = rows.FieldsCount();
    while (rows.FetchRow()) {
        std::vector<long long> row(static_cast<size_t>(nFields));
        for (LONG i = 0; i < nFields; ++i)
            row[static_cast<size_t>(i)] = static_cast<long long>(rows.DFieldValue(i));
        pRows->push_back(std::move(row));
    }
    return true;
}

// The page with every line and column open, as a person clicks each "[+]" in turn.
template <class Report> CString OpenEveryLine(Report& report, CString page) {
    const std::regex collapsed("<a href='(strvars:CxTabCalc:[^']*)'>\\[\\+\\]");
    for (int nClicks = 0; nClicks < 10000; ++nClicks) {
        const std::string text = page.ToUtf8();
        std::smatch m;
        if (!std::regex_search(text, m, collapsed))
            break;
        report.OnProcessURL(CString::FromUtf8(m[1].str()));
        CAccStringT shown;
        report.RenderPage(shown);
        page = CString(shown.GetString(), shown.GetLength());
    }
    return page;
}

// The cells of the page with every line and column open: per item line (a line without lines under
// it, by its title), split column (by the split's title) and value (by its title), the figure.
using PageCells = std::map<std::tuple<std::string, std::string, std::string>, double>;

std::string CellText(const std::string& cell) {
    std::string text;
    bool bTag = false;
    for (const char c : cell) {
        if (c == '<')
            bTag = true;
        else if (c == '>')
            bTag = false;
        else if (!bTag)
            text += c;
    }
    return text;
}

PageCells ReadPageCells(const std::string& page, int* pLeaves) {
    PageCells cells;
    *pLeaves = 0;
    const size_t table = page.find("id=TABCALC");
    if (table == std::string::npos)
        return cells;
    const std::regex row("<tr>(.*?)</tr>"), cell("<td[^>]*>(.*?)</td>");
    std::vector<std::pair<std::string, std::string>> columns; // split, value ("" for the split's total)
    bool bHead = true;
    const std::string rest = page.substr(table);
    for (auto r = std::sregex_iterator(rest.begin(), rest.end(), row); r != std::sregex_iterator(); ++r) {
        const std::string text = (*r)[1].str();
        std::vector<std::string> texts;
        std::vector<bool> links;
        for (auto c = std::sregex_iterator(text.begin(), text.end(), cell); c != std::sregex_iterator();
             ++c) {
            texts.push_back(CellText((*c)[1].str()));
            links.push_back((*c)[1].str().find("<a href=") != std::string::npos);
        }
        if (texts.empty())
            continue;
        if (bHead) {
            bHead = false;
            std::string split;
            for (size_t i = 1; i < texts.size(); ++i) {
                if (texts[i].rfind("[-] ", 0) == 0 || texts[i].rfind("[+] ", 0) == 0) {
                    split = texts[i].substr(4);
                    columns.emplace_back(split, "");
                } else {
                    columns.emplace_back(split, texts[i]);
                }
            }
            continue;
        }
        if (links[0])
            continue; // a line with lines under it
        ++*pLeaves;
        for (size_t i = 1; i < texts.size() && i - 1 < columns.size(); ++i)
            if (!columns[i - 1].second.empty())
                cells[{texts[0], columns[i - 1].first, columns[i - 1].second}] +=
                    std::strtod(texts[i].c_str(), nullptr);
    }
    return cells;
}

// An age's group title by the configuration's bounds (15, 20, 25, 30, 40, 50).
std::string AgeTitle(long nAge) {
    long nPlace = 0;
    for (const long bound : {15, 20, 25, 30, 40, 50})
        nPlace += nAge >= bound ? 1 : 0;
    return reportbench::AgeGroupTitle(nPlace, "Неизвестно");
}

// The hand rows' figures laid out as the page's cells (item line, split and value, each by its
// title) and compared with the page's cells with every line and column open; the cells checked,
// those with a figure and those that differ, the differences written out. The splits are sex, age
// group, vulnerable group and new; a quantity row is the item, the splits' values, the outcome bits
// (consultations) and the quantity.
std::tuple<int, int, int> Check(const std::string& page, const HandRows& rows, bool bCons, bool bPeople,
                                int nSplits = 4) {
    static const char* const kSplits[] = {"По полу", "По возрастной группе", "По уязвимой группе",
                                          "Новый не новый"};
    std::map<long, std::string> names;
    CxResult dir = g_sql->Query(u"SELECT ROWID,cString FROM dir WHERE nDirType=3");
    while (dir.isValid() && dir.FetchRow()) {
        const std::string name = dir.SFieldValue(LONG{1}).ToUtf8();
        names[dir.LFieldValue(LONG{0})] = name.substr(0, name.find('`'));
    }
    const auto valueTitle = [&](int k, long v) -> std::string {
        switch (k) {
        case 0:
            return v == 0 && bCons ? "Без кода" : reportbench::SexTitle(v);
        case 1:
            return AgeTitle(v);
        case 2:
            return v == 0 && bCons ? "Без кода" : reportbench::RiskGroupTitle(v);
        default:
            return v != 0 ? "Новый клиент" : "Старый клиент";
        }
    };
    PageCells expected;
    const auto add = [&](long nItem, long v, int k, long value, double d) {
        std::string line = names[nItem];
        if (bCons)
            line += ", " + EnumItemTitle(g_pConsAndDir.Get(), v).ToUtf8();
        expected[{line, kSplits[k], valueTitle(k, value)}] += d;
    };
    const std::vector<LONG> outcomes = ConsultationOutcomes();
    for (const auto& r : rows) {
        if (bPeople) {
            // nItem,[outcome,]split,value,people
            const size_t b = bCons ? 1 : 0;
            add(static_cast<long>(r[0]), bCons ? static_cast<long>(r[1]) : 0, static_cast<int>(r[b + 1]),
                static_cast<long>(r[b + 2]), static_cast<double>(r[b + 3]));
            continue;
        }
        const size_t nFlags = static_cast<size_t>(nSplits) + 1;
        const double d = static_cast<double>(r[bCons ? nFlags + 1 : nFlags]);
        for (LONG v : bCons ? outcomes : std::vector<LONG>{0}) {
            if (bCons && (r[nFlags] & v) == 0)
                continue;
            for (int k = 0; k < nSplits; ++k)
                add(static_cast<long>(r[0]), v, k, static_cast<long>(r[static_cast<size_t>(k) + 1]), d);
        }
    }
    int nLeaves = 0;
    const PageCells shown = ReadPageCells(page, &nLeaves);
    PageCells every = expected;
    for (const auto& [key, value] : shown)
        every.emplace(key, 0);
    int nFilled = 0, nDiffer = nLeaves == 0 ? 1 : 0;
    for (const auto& [key, value] : every) {
        const auto on = shown.find(key);
        const auto byHand = expected.find(key);
        const double nShown = on != shown.end() ? on->second : 0,
                     nHand = byHand != expected.end() ? byHand->second : 0;
        nFilled += nHand != 0 ? 1 : 0;
        if (nShown != nHand && ++nDiffer <= 20)
            std::fprintf(stderr, "  %s, %s, %s: %g on the page%s, %g by hand\n", std::get<0>(key).c_str(),
                         std::get<1>(key).c_str(), std::get<2>(key).c_str(), nShown,
                         on == shown.end() ? " (no such cell)" : "", nHand);
    }
    return {static_cast<int>(every.size()), nFilled, nDiffer};
}

// The build against the hand statement, by turns, the cache tables present or dropped before each
// build; the last turn's cells are compared and the run fails when one differs.
void BM_BuildAgainstHand(benchmark::State& state) {
    const bool bCons = state.range(0) != 0, bPeople = state.range(1) != 0, bFromNothing = state.range(2) != 0;
    const CString hand = HandStatement(bCons, bPeople);
    byturns::Side built, byHand;
    HandRows handRows;
    size_t nPage = 0;
    CString page;
    std::unique_ptr<CRUslugiMaterialy> last;
    const auto build = [&] {
        last = Report(bCons, bPeople);
        CAccStringT html;
        const bool bBuilt = Build(*last, html);
        nPage = static_cast<size_t>(html.GetLength());
        page = CString(html.GetString(), html.GetLength());
        return bBuilt;
    };
    if (!reportbench::BuildAgainstHand(state, reportbench::CacheTables{g_sql, bFromNothing}, built, build,
                                       byHand, [&] { return RunHand(hand, &handRows); }))
        return;
    page = OpenEveryLine(*last, page);
    reportbench::KeepPage(page);
    const auto [nChecked, nFilled, nDiffer] = Check(page.ToUtf8(), handRows, bCons, bPeople);
    if (nDiffer != 0) {
        std::fprintf(stderr, "%d of %d cells differ\n", nDiffer, nChecked);
        state.SkipWithError("the report's cells differ from the hand statement's figures");
        return;
    }
    byturns::Report(state, "report", built, "hand", byHand);
    state.counters["hand_rows"] = static_cast<double>(handRows.size());
    state.counters["cells_checked"] = static_cast<double>(nChecked);
    state.counters["cells_filled"] = static_cast<double>(nFilled);
    state.counters["KB_page"] = static_cast<double>(nPage) * 2 / 1024;
}

// Expanding a type line of the built materials report until the page is made again.
void BM_ExpandLine(benchmark::State& state) {
    auto report = Report(false, state.range(0) != 0);
    CAccStringT html;
    if (!Build(*report, html)) {
        state.SkipWithError("the build failed");
        return;
    }
    const std::string page = CString(html.GetString()).ToUtf8();
    std::smatch m;
    if (!std::regex_search(page, m, std::regex("<a href='(strvars:CxTabCalc:[^']*rows=1)'>\\[\\+\\]"))) {
        state.SkipWithError("no collapsed line");
        return;
    }
    const CString link = CString::FromUtf8(m[1].str());
    for (auto _ : state) {
        // Expanded, then collapsed again by the next turn: each turn is one click.
        report->OnProcessURL(link);
        CAccStringT shown;
        report->RenderPage(shown);
        benchmark::DoNotOptimize(shown.GetLength());
    }
    state.counters["rows"] = static_cast<double>(report->m_pTab->GetRows().GetLineCount());
}

// The older materials report's cells in one statement: the quantity of each item per sex, age and
// vulnerable group, every point of the data set chosen.
CString OlderHandStatement() {
    const CString from = g_start.Format(u"%Y-%m-%d"), to = g_end.Format(u"%Y-%m-%d");
    return u"SELECT dv.nItem,c.nSex,YEAR(dr.dDate)-c.nBirthYear AS nAge,h.nClientType,SUM(dv.nCount) FROM "
           u"dailyreport dr JOIN dailyvisits dv ON dv.nReportID=dr.ROWID JOIN dir m ON m.ROWID=dv.nItem AND "
           u"m.nDirType=3 AND (m.nType&0x0FFF0000)<>0x70000 JOIN clientdata c ON c.ROWID=dv.nClientID LEFT "
           u"JOIN "
           u"clientdatachanges h ON h.nLastLinkID=dv.nClientID JOIN dir p ON p.ROWID=dr.nWorkPlace AND "
           u"p.nDirType=1 WHERE dr.dDate BETWEEN '" +
           from + u"' AND '" + to + u"' GROUP BY dv.nItem,c.nSex,nAge,h.nClientType";
}

// The older materials report, the newer one in items mode (the period's tables present) and the hand
// statement, by turns; the older report's cells are checked against the hand statement's figures.
void BM_OlderMaterialsAgainstNewerAndHand(benchmark::State& state) {
    CRepPeriodTables(g_start, g_end).GetVisitLinesTable();
    const CString hand = OlderHandStatement();
    double wall[3] = {}, cpu[3] = {};
    std::unique_ptr<CRepPeriodTandorDoc> older;
    HandRows handRows;
    auto timed = [&](int k, const std::function<bool()>& step) {
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = CpuSeconds();
        const bool bDone = step();
        wall[k] += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        cpu[k] += CpuSeconds() - c0;
        return bDone;
    };
    const std::function<bool()> steps[3] = {
        [&] {
            older = std::make_unique<CRepPeriodTandorDoc>();
            older->m_dtFrom = g_start;
            older->m_dtTo = g_end;
            older->OnInitHTML(older->m_html);
            return CString(older->m_html.GetString()).Find(u"id=TABCALC") >= 0;
        },
        [] {
            auto newer = Report(false, false);
            CAccStringT html;
            return Build(*newer, html);
        },
        [&] { return RunHand(hand, &handRows); },
    };
    int nTurn = 0;
    for (auto _ : state) {
        // By turns: each turn starts one side further on, so the load falls on the three alike.
        bool bDone = true;
        for (int k = 0; k < 3 && bDone; ++k) {
            const int side = (nTurn + k) % 3;
            bDone = timed(side, steps[side]);
        }
        ++nTurn;
        if (!bDone) {
            state.SkipWithError("a build or the hand statement failed");
            return;
        }
    }
    const CString olderShown = OpenEveryLine(*older, CString(older->m_html.GetString()));
    reportbench::KeepPage(olderShown);
    const std::string olderPage = olderShown.ToUtf8();
    const auto [nChecked, nFilled, nDiffer] = Check(olderPage, handRows, false, false, 3);
    if (nDiffer != 0) {
        std::fprintf(stderr, "%d of %d cells differ\n", nDiffer, nChecked);
        state.SkipWithError("the report's cells differ from the hand statement's figures");
        return;
    }
    state.counters["cells_checked"] = static_cast<double>(nChecked);
    state.counters["cells_filled"] = static_cast<double>(nFilled);
    const double n = static_cast<double>(state.iterations());
    state.counters["s_older"] = wall[0] / n;
    state.counters["s_newer"] = wall[1] / n;
    state.counters["s_hand"] = wall[2] / n;
    state.counters["ratio_older_hand"] = wall[2] > 0 ? wall[0] / wall[2] : 0;
    state.counters["cpu_s_older"] = cpu[0] / n;
    state.counters["cpu_s_newer"] = cpu[1] / n;
    state.counters["cpu_s_hand"] = cpu[2] / n;
}

void Modes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"cons", "people", "from_nothing"});
    for (int nothing : {0, 1})
        for (int cons : {0, 1})
            for (int people : {0, 1})
                b->Args({cons, people, nothing});
}

BENCHMARK(BM_BuildAgainstHand)->Apply(Modes)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_OlderMaterialsAgainstNewerAndHand)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ExpandLine)->Arg(0)->Arg(1)->ArgName("people")->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return reportbench::RunOverBusiestYear(argc, argv, "PeriodReportsBench.cpp", g_sql, g_start, g_end);
}
