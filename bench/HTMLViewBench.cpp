// Showing report pages: SetHTML of a 5 MB page into the real engine (offscreen) until the engine's
// document is complete, and building such a page from 10^6 fragments in a CAccStringT.
#include "bench/CountingView.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/CAccStringT.h"
#include "pelmarlib/html/CHTMLCtrl.h"
#include "platform/win/WinApi.h"
#include "platform/win/test/TestDriver.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace {

// Both benchmarks work on UTF-16 text: one loads a generated page into a live view, the other
// times the appending alone. Loading finishes through window messages, so this loop dispatches
// them on the calling thread and sleeps while the queue is empty. The condition is tested before
// each message, and the loop has no timeout: it returns once the condition holds.
void PumpUntil(const std::function<bool()>& done) {
    while (!done()) {
        MSG msg;
        if (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessage(&msg);
        } else {
            ::WaitMessage();
        }
    }
}

CString ReportPage(long long nBytes) {
    CAccStringT acc;
    acc.Append(u"<html><body><table>");
    const char16_t row[] = u"<tr><td>Клиент</td><td class='num'>12345</td></tr>\r\n";
    // The terminator is left out and a character takes 2 bytes: 52 characters make 104 bytes, so 5
    // << 20 bytes give 50412 whole rows.
    const long long rowBytes = (sizeof(row) / sizeof(row[0]) - 1) * 2;
    for (long long i = 0; i < nBytes / rowBytes; ++i)
        acc.Append(row);
    acc.Append(u"</table></body></html>");
    return CString(acc.GetString());
}

void BM_SetHTMLUntilDocumentComplete(benchmark::State& state) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    auto app = std::make_unique<CPelmarApp>();
    CWnd owner;
    owner.CreateEx(0, u"#32770", u"bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 800, 600), nullptr,
                   0);
    bench::CountingView view;
    view.Create(&owner);
    view.MoveWindow(0, 0, 780, 560);
    // The completion that follows creation must be over, or it would be taken for the first
    // page's.
    PumpUntil([&] { return view.completed > 0; });
    const CString page = ReportPage(state.range(0));
    for (auto _ : state) {
        // Read before SetHTML, so that a completion arriving during the call counts too.
        const int before = view.completed;
        view.SetHTML(page);
        PumpUntil([&] { return view.completed > before; });
    }
    state.SetBytesProcessed(state.iterations() * page.GetLength() * 2);
    view.DestroyWindow();
    owner.DestroyWindow();
}
// Real time, because CPU time would leave out the waits in WaitMessage.
BENCHMARK(BM_SetHTMLUntilDocumentComplete)->Arg(5 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CAccStringTMillionFragments(benchmark::State& state) {
    for (auto _ : state) {
        CAccStringT acc;
        for (int i = 0; i < 1000000; ++i)
            benchmark::DoNotOptimize(acc.Append(u"<td>1</td>"));
        benchmark::DoNotOptimize(acc.GetLength());
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_CAccStringTMillionFragments)->Unit(benchmark::kMillisecond);

} // namespace
