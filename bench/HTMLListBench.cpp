// The HTML list with 5 000 HTML items (a line of markup with bold text, a colour and a link each, as
// the cannot-delete dialog and the connection list show them): adding them in one SetRedraw batch
// and painting the first time (the time to the first paint), a repaint of the filled list, and one
// resize, which measures every item again at the new width and repaints.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "pelmarlib/html/CHTMLListCtrl.h"
#include "platform/win/test/TestDriver.h"

namespace {

constexpr int kItems = 5000;

struct Scene {
    CWnd host;
    std::unique_ptr<CHTMLListCtrl> list;
    Scene() {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        platform::test::BeginTest(nullptr);
        host.CreateEx(0, AfxRegisterWndClass(0), u"host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 460, 320),
                      nullptr, 0);
        list = std::make_unique<CHTMLListCtrl>();
        list->Create(&host, CRect(10, 10, 450, 310), 100);
    }
    ~Scene() {
        list->DestroyWindow();
        list.reset();
        host.DestroyWindow();
        platform::test::EndTest();
    }
    void Fill() {
        list->SetRedraw(FALSE);
        for (int i = 0; i < kItems; ++i) {
            CString s;
            s.Format(u"<b>Визиты</b> клиента <font color=#CC0000>AB-%04d</font>: "
                     u"<a href=\"sqledit:visits:5615:%d\">запись %d</a> за 12.03.2024",
                     i, i, i);
            list->AddItem(s, 0U, HTML_TEXT, 0);
        }
        list->SetRedraw(TRUE);
    }
    void Paint() {
        list->Invalidate(FALSE);
        list->UpdateWindow();
    }
};

void BM_FillAndFirstPaint(benchmark::State& state) {
    for (auto _ : state) {
        Scene scene;
        scene.Fill();
        scene.Paint();
    }
    state.counters["items"] = kItems;
}
BENCHMARK(BM_FillAndFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Repaint(benchmark::State& state) {
    Scene scene;
    scene.Fill();
    scene.Paint();
    for (auto _ : state) {
        scene.Paint();
    }
}
BENCHMARK(BM_Repaint)->Unit(benchmark::kMillisecond);

void BM_Resize(benchmark::State& state) {
    Scene scene;
    scene.Fill();
    scene.Paint();
    int width = 440;
    for (auto _ : state) {
        width = width == 440 ? 400 : 440;
        scene.list->SetWindowPos(nullptr, 0, 0, width, 300, SWP_NOMOVE | SWP_NOZORDER);
        scene.list->UpdateWindow();
    }
    state.counters["totalHeight"] = scene.list->GetTotalHeight();
}
BENCHMARK(BM_Resize)->Unit(benchmark::kMillisecond);

} // namespace
