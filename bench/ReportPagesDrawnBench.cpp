// The long report pages drawn in the real HTML engine (offscreen) on the benchmarks' data set
// (100 000 clients, 1 000 000 visit lines): the visit summary of the busiest year (a row per client,
// every service point chosen, the twelve month columns) and the distribution of visits of the
// busiest month with a row per service point. Each run is a fresh process that builds the page as
// the report's view gets it, hands it to an HTML view and waits until the engine has loaded it
// and its picture shows the table, once with the report's cache tables present (made by one
// untimed build first) and once from nothing (every cache table dropped first); its time is the
// user's wait, from the build's start to the table drawn (build_s + drawn_s), and it gives
//   - build_s: the report's build, complete_s: from SetHTML to the engine's loaded document,
//     drawn_s: to a picture that shows the table's borders, next_s: the next part's link to its
//     part drawn;
//   - peak_MB: the peak resident memory of the program and the engine's processes together;
//   - chars, parts: the page's length and the parts it is shown in (the next part is asked for by a
//     click on the first part's "Следующая ›", as a person asks);
//   - load1: the machine's load when the run ended.
// The Whole runs are the reference: the same page shown at once, without parts, given
// PELMAR_BENCH_WHOLE_LIMIT seconds (default 60); drawn_s is -1 when the engine had not drawn it then.
//
//   D=$(mktemp -d) && bash scripts/testdb start $D --bench
//   PELMAR_BENCH_MYSQL_SOCKET=$D/mysqld.sock build/default/bin/ReportPagesDrawnBench
//
// It makes the data set (seed 1) in PELMAR_BENCH_DATABASE unless that database holds it already.
#include "bench/BenchDataSet.h"
#include "bench/CountingView.h"
#include "bench/ReportBench.h"
#include "bench/VisitSummaryReport.h"
#include "pelmarlib/html/CHTMLCtrl.h"
#include "pelmarlib/html/CRepDoc.h"
#include "pelmarlib/html/ReportParts.h"
#include "platform/web/EnginePicture.h"
#include "platform/web/WebEngine.h"
#include "platform/win/WinApi.h"
#include "tandor2/reports/CRaspredelenieVisitov.h"
#include "tandor2/reports/CRepVisitsDoc.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

CxOleDateTime g_start, g_end;

// The page CRepView::OnBuild hands to its view.
CString SummaryPage() {
    reportbench::VisitSummaryReport report(g_start, g_end);
    report.OnInitHTML(report.m_html);
    return CString(report.m_html.GetString());
}

// The page CReport::UpdateHTML hands to its view: the dialog's HTML inside the pages' body.
CString DistributionPage() {
    CRaspredelenieVisitov dialog;
    dialog.m_bDetailed = 1;
    dialog.m_dtFrom = g_start;
    CAccStringT acc;
    BHTMLPARAM param = bhpShow;
    dialog.BuildReport(acc, param);
    CHTMLTemplate tpl;
    LoadReportPagesTemplate(tpl);
    CxString page = tpl.GetTemplate(u"BODY");
    page.ReplaceEx(u"%BODY%", acc.GetString());
    return CString(page);
}

// Pumps until done or the time is up; false then.
bool PumpUntil(const std::function<bool()>& done, double seconds) {
    const auto start = Clock::now();
    while (!done()) {
        if (Since(start) > seconds)
            return false;
        MSG msg;
        if (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessage(&msg);
        } else {
            ::WaitMessage();
        }
    }
    return true;
}

double Load1() {
    double load = 0;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1)
            load = 0;
        std::fclose(f);
    }
    return load;
}

using BenchApp = reportbench::SampleConfigApp;

// One measuring process: prints build_s complete_s drawn_s next_s peak_MB chars parts.
int Measure(const std::string& report, bool bWhole, bool bFromNothing) {
    benchdataset::TreePeakSampler sampler;
    const char* limit = std::getenv("PELMAR_BENCH_WHOLE_LIMIT");
    const double seconds = bWhole ? (limit != nullptr ? std::atof(limit) : 60.0) : 600.0;
    BenchApp app;
    app.EmptyConfig();
    auto sql = benchdataset::Open(benchdataset::DatabaseName().c_str());
    reportbench::UseAsProgramConnection(sql.get());
    const bool bSummary = report == "summary";
    CxResult busiest =
        sql->Query(bSummary ? u"SELECT YEAR(dDate) AS y,1 FROM dailyreport GROUP BY y ORDER BY "
                              u"COUNT(*) DESC,y LIMIT 1"
                            : u"SELECT YEAR(dDate) AS y,MONTH(dDate) AS m FROM dailyreport GROUP "
                              u"BY y,m ORDER BY COUNT(*) DESC,y,m LIMIT 1");
    if (!busiest.isValid() || !busiest.FetchRow(0))
        return 1;
    const int y = static_cast<int>(busiest.LFieldValue(LONG{0}));
    const int m = static_cast<int>(busiest.LFieldValue(LONG{1}));
    g_start = CxOleDateTime(y, m, 1, 0, 0, 0);
    g_end = CxOleDateTime(y, 12, 31, 0, 0, 0);
    reportbench::ChooseEveryPoint(sql.get());
    // The reference is the page as one part.
    reportparts::SetPartChars(bWhole ? INT_MAX : 0);

    CWnd owner;
    owner.CreateEx(0, u"#32770", u"bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 1280, 900), nullptr,
                   0);
    // Wakes the pump, so a time limit ends a wait for a page that does not come.
    ::SetTimer(owner.m_hWnd, 1, 200, nullptr);
    bench::CountingView view;
    view.Create(&owner);
    view.MoveWindow(0, 0, 1260, 860);
    if (!PumpUntil([&] { return view.completed > 0; }, 60))
        return 1;

    // The cache tables as the run asks: none, or those of an earlier build of the same page.
    if (bFromNothing)
        RemoveCacheTables(sql.get());
    else if ((bSummary ? SummaryPage() : DistributionPage()).IsEmpty())
        return 1;
    const auto t0 = Clock::now();
    const CString page = bSummary ? SummaryPage() : DistributionPage();
    const double build = Since(t0);
    const auto t1 = Clock::now();
    int before = view.completed;
    view.SetHTML(page);
    const bool bComplete = PumpUntil([&] { return view.completed > before; }, seconds);
    const double complete = bComplete ? Since(t1) : -1;
    // The table's borders are black; each picture gives the engine a moment to paint.
    const auto painted = [&] {
        return platform::web::CountEnginePixels(*view.GetEngine(), RGB(0, 0, 0)) > 0;
    };
    const bool bDrawn = bComplete && PumpUntil(painted, seconds - Since(t1));
    const double drawn = bDrawn ? Since(t1) : -1;
    // PELMAR_BENCH_PICTURES=folder keeps the pictures of the first part and of the one its link
    // "Следующая ›" shows.
    const char* pszPictures = std::getenv("PELMAR_BENCH_PICTURES");
    const auto picture = [&](const char* name) {
        if (pszPictures != nullptr)
            platform::web::SaveEnginePicture(*view.GetEngine(),
                                             (std::string(pszPictures) + "/" + report + name).c_str());
    };
    double next = -1;
    if (bDrawn && view.GetParts().GetPartCount() > 1) {
        picture("-part1.png");
        const auto t2 = Clock::now();
        before = view.completed;
        platform::web::ClickEngineElement(*view.GetEngine(), "part-next");
        if (PumpUntil([&] { return view.completed > before; }, seconds) && PumpUntil(painted, seconds))
            next = Since(t2);
        picture("-part2.png");
    }
    std::printf("%f %f %f %f %f %d %d\n", build, complete, drawn, next, sampler.PeakKB() / 1024.0,
                page.GetLength(), view.GetParts().GetPartCount());
    std::fflush(stdout);
    // The engine's pages may still be loading: the process ends without tearing them down.
    std::_Exit(0);
}

std::string g_self;

void Drawn(benchmark::State& state, const char* report, bool bWhole) {
    const bool bFromNothing = state.range(0) != 0;
    std::vector<double> n(7);
    for (auto _ : state) {
        const std::string command = g_self + " --measure=" + report + (bWhole ? " --whole" : " --parts") +
                                    (bFromNothing ? " --from-nothing" : "");
        if (!benchdataset::ReadChild(state, command, "the page was not drawn", n))
            return;
        // The wait from asking for the report to its table drawn (loaded, when it was never drawn).
        state.SetIterationTime(n[0] + (n[2] >= 0 ? n[2] : n[1]));
    }
    const char* names[] = {"build_s", "complete_s", "drawn_s", "next_s", "peak_MB", "chars", "parts"};
    for (size_t i = 0; i < n.size(); ++i)
        state.counters[names[i]] = n[i];
    state.counters["load1"] = Load1();
}

void BM_VisitSummaryYearDrawn(benchmark::State& state) {
    Drawn(state, "summary", false);
}
void BM_VisitSummaryYearWhole(benchmark::State& state) {
    Drawn(state, "summary", true);
}
void BM_DistributionPerPointDrawn(benchmark::State& state) {
    Drawn(state, "distribution", false);
}
void BM_DistributionPerPointWhole(benchmark::State& state) {
    Drawn(state, "distribution", true);
}

BENCHMARK(BM_VisitSummaryYearDrawn)
    ->Apply(reportbench::KeptAndFromNothing)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseManualTime();
BENCHMARK(BM_DistributionPerPointDrawn)
    ->Apply(reportbench::KeptAndFromNothing)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseManualTime();
BENCHMARK(BM_VisitSummaryYearWhole)
    ->Apply(reportbench::KeptAndFromNothing)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseManualTime();
BENCHMARK(BM_DistributionPerPointWhole)
    ->Apply(reportbench::KeptAndFromNothing)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseManualTime();

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (BenchServerSocket() == nullptr) {
        std::fprintf(stderr, "set PELMAR_BENCH_MYSQL_SOCKET (see the top of ReportPagesDrawnBench.cpp)\n");
        return 2;
    }
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--measure=", 0) == 0)
            return Measure(arg.substr(10), i + 1 < argc && std::string(argv[i + 1]) == "--whole",
                           i + 2 < argc && std::string(argv[i + 2]) == "--from-nothing");
    }
    {
        BenchApp app;
        app.EmptyConfig();
        if (!benchdataset::EnsureDataSet(100000))
            return 1;
    }
    char self[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    g_self = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string(argv[0]);
    const int benchStatus = bench::RunBenchmarks(argc, argv);
    return benchStatus;
}
