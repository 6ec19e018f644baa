// The HTML drawer's two passes, PrepareOutput and DrawPreparedOutput, for a typical tooltip text
// and for a list item with a nested table, timed per text once and as a batch of 10 000.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "pelmarlib/html/CPPHtmlDrawer.h"
#include "platform/win/WinApi.h"
#include "platform/win/test/TestDriver.h"

namespace {

// The two texts go through one shared routine, which lays each out and draws it into an off-screen
// bitmap. The size found by the first pass becomes the rectangle of the second, so the passes must
// run in that order for every text. Device context, bitmap and drawer are made once before the
// timed loop, which leaves their setup out of the figures.
constexpr const char16_t* kTooltip =
    u"Ошибка<br><hr color=blue><br>Во время выполнения программы произошла ошибка:<br><br>"
    u"<center><b>Поле «Дата рождения» должно быть заполнено: укажите хотя бы год рождения клиента</b>"
    u"</center><br><br>";

constexpr const char16_t* kListItem =
    u"<table border=1 cellpadding=2><tr><td><b>Иванов И.</b><br><font color=gray>код 12-345</font></td>"
    u"<td><table border=1><tr><td>шприцы</td><td align=right>30</td></tr>"
    u"<tr><td>салфетки</td><td align=right>120</td></tr></table></td></tr></table>";

void RunPasses(benchmark::State& state, const char16_t* text) {
    platform::test::BeginTest(nullptr);
    HDC screen = ::GetDC(nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 600, 400);
    ::ReleaseDC(nullptr, screen);
    // The previous bitmap is kept to be selected again at the end, since a bitmap must not be
    // deleted while a device context holds it.
    HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(bitmap));
    CPPHtmlDrawer drawer;
    // Narrower than the 600 pixels of the bitmap, so text wrapped at this width fits across it.
    drawer.SetMaxWidth(400);
    const int64_t times = state.range(0);
    for (auto _ : state) {
        for (int64_t i = 0; i < times; ++i) {
            SIZE size{};
            drawer.PrepareOutput(dc, text, &size);
            const RECT rc{0, 0, size.cx, size.cy};
            drawer.DrawPreparedOutput(dc, &rc);
            benchmark::DoNotOptimize(size);
        }
    }
    // Counts texts, not loop passes: 3 passes with an argument of 10000 are 30000 items, which
    // makes the rates of both batch sizes comparable.
    state.SetItemsProcessed(state.iterations() * times);
    ::SelectObject(dc, old);
    ::DeleteObject(reinterpret_cast<HGDIOBJ>(bitmap));
    ::DeleteDC(dc);
    platform::test::EndTest();
}

void BM_HtmlDrawerTooltip(benchmark::State& state) {
    RunPasses(state, kTooltip);
}
void BM_HtmlDrawerListItemWithNestedTable(benchmark::State& state) {
    RunPasses(state, kListItem);
}

} // namespace

BENCHMARK(BM_HtmlDrawerTooltip)->Arg(1)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HtmlDrawerListItemWithNestedTable)->Arg(1)->Arg(10000)->Unit(benchmark::kMicrosecond);
