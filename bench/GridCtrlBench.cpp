// The grid at the size of the daily statement's visit grid, 200 rows of 60 columns filled with
// short texts: the time from declaring and filling a new grid to its first paint, one cell move
// with Enter (editor open with a typed character, closed, next cell focused and repainted), and
// one character typed into an open cell.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/controls/CFlatEdit.h"
#include "pelmarlib/lists/CGridCtrl.h"
#include "platform/win/test/TestDriver.h"

namespace {

// Scene starts the test platform, the application and a host window, and its Build makes a filled
// grid in that host and forces the paint. The first-paint benchmark calls Build inside its timed
// loop, while the other two call it once beforehand and then drive the grid with window messages.
// CountingGrid adds up its paints and painted share as it draws, and the Enter benchmark clears
// those sums before its loop and reports them per step.
constexpr int kRows = 200;
constexpr int kColumns = 60;

// Counts the client paints, so a step that repaints more than it needs shows in "paints".
class CountingGrid : public CGridCtrl {
public:
    long paints = 0;
    double area = 0; // painted share of the client area, summed over the paints
    void OnDrawCtrl(CxMemDC* pDC, CPaintDC* pPaintDC) override {
        ++paints;
        CRect rcClip;
        CRect rcClient;
        pPaintDC->GetClipBox(&rcClip);
        GetClientRect(&rcClient);
        // The clip box is the part being repainted: a full repaint adds 1, and a 100 by 70 clip in
        // a 1000 by 700 client adds 0.01. The floor of 1.0 keeps an empty client area from
        // dividing by zero.
        area += static_cast<double>(rcClip.Width()) * rcClip.Height() /
                std::max(1.0, static_cast<double>(rcClient.Width()) * rcClient.Height());
        CGridCtrl::OnDrawCtrl(pDC, pPaintDC);
    }
};

struct Scene {
    std::unique_ptr<CPelmarApp> app;
    CWnd host;
    std::unique_ptr<CountingGrid> grid;
    Scene() {
        // The last argument 0 keeps a platform already set in the environment.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        platform::test::BeginTest(nullptr);
        app = std::make_unique<CPelmarApp>();
        host.CreateEx(0, AfxRegisterWndClass(0), u"host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1000, 700),
                      nullptr, 0);
    }
    void Build() {
        grid = std::make_unique<CountingGrid>();
        grid->Create(&host, CRect(0, 0, 1000, 700), 100, 0x50310000);
        grid->Begin();
        for (int c = 0; c < kColumns; ++c) {
            CString caption;
            caption.Format(u"К%d", c + 1);
            grid->RegisterColumn(caption, 48, 0, 1, static_cast<UINT>(c + 1));
        }
        grid->End();
        grid->SetItemCount(kRows);
        const int bPrev = grid->SetBatchMode(1);
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c) {
                CString s;
                // Row 3, column 5 gives 26; the remainder keeps the texts to one or two digits.
                s.Format(u"%d", (r * 7 + c) % 100);
                grid->SetItemText(r, c, s, 0);
            }
        grid->SetBatchMode(bPrev);
        Settle();
        grid->Invalidate(FALSE);
        grid->UpdateWindow();
    }
    // The grid goes before its host, and the application before the test ends. The check is needed
    // because the first-paint benchmark leaves no grid behind.
    ~Scene() {
        if (grid && grid->GetSafeHwnd() != nullptr)
            grid->DestroyWindow();
        grid.reset();
        host.DestroyWindow();
        app.reset();
        platform::test::EndTest();
    }
    static void Settle() {
        // Several rounds, so that work queued by one round can still run in a later one.
        for (int i = 0; i < 3; ++i) {
            platform::test::AdvanceClock(60);
            platform::test::RunUntilIdle();
        }
    }
};

void BM_FirstPaint(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        scene.Build();
        // Teardown stays out of the time; left to the next Build, replacing the old grid would be
        // timed.
        state.PauseTiming();
        scene.grid->DestroyWindow();
        scene.grid.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstPaint)->Unit(benchmark::kMillisecond);

void BM_EnterToNextCell(benchmark::State& state) {
    Scene scene;
    scene.Build();
    scene.grid->SetEnterMoveMode(CGridCtrl::emNextCell);
    scene.grid->SelectItem(0, 0);
    scene.grid->SetFocus();
    scene.grid->paints = 0;
    scene.grid->area = 0;
    long steps = 0;
    for (auto _ : state) {
        ++steps;
        scene.grid->SendMessage(WM_CHAR, u'7', 1);
        scene.grid->SendMessage(WM_KEYDOWN, VK_RETURN, 0);
        scene.grid->UpdateWindow();
        int row = 0, column = 0;
        scene.grid->GetCurSel(row, column);
        // Reaching row 199 sends the selection back to the top, so a long run does not end up
        // stuck in the last cell.
        if (row >= kRows - 1) {
            scene.grid->SelectItem(0, 0);
            scene.grid->SetFocus();
        }
    }
    state.counters["paintedArea"] = steps > 0 ? scene.grid->area / static_cast<double>(steps) : 0;
    state.counters["paints"] =
        steps > 0 ? static_cast<double>(scene.grid->paints) / static_cast<double>(steps) : 0;
}
BENCHMARK(BM_EnterToNextCell)->Unit(benchmark::kMicrosecond);

void BM_TypeCharacter(benchmark::State& state) {
    Scene scene;
    scene.Build();
    scene.grid->SelectItem(5, 100);
    scene.grid->SetFocus();
    scene.grid->SendMessage(WM_CHAR, u'1', 1);
    CFlatEdit* pEditor = scene.grid->GetEditor();
    if (pEditor == nullptr) {
        state.SkipWithError("no editor");
        return;
    }
    int n = 0;
    for (auto _ : state) {
        pEditor->SendMessage(WM_CHAR, u'0' + (n % 10), 1);
        pEditor->UpdateWindow();
        scene.grid->UpdateWindow();
        // The text is emptied after every 200 characters, so the cost of a long run does not grow
        // with the editor's content.
        if (++n % 200 == 0)
            pEditor->SetWindowText(u"");
    }
}
BENCHMARK(BM_TypeCharacter)->Unit(benchmark::kMicrosecond);

} // namespace
