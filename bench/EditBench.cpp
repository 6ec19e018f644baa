// Typing into a multi-line edit control that holds a long text: each character typed in the middle
// of the text (WM_CHAR, as the keyboard delivers it) with the repaint that follows. The control
// lays out only the paragraph that changed, so the time per character should stay nearly flat as
// the text grows from 100 to 5000 lines.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/EditTyping.h"
#include "platform/win/WinApi.h"
#include "platform/win/test/TestDriver.h"

namespace {

void BM_EditTypeInLongText(benchmark::State& state) {
    platform::test::BeginTest(nullptr);
    HWND top = CreateWindowEx(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 0, 0, 600, 400, nullptr, nullptr,
                              nullptr, nullptr);
    HWND edit =
        CreateWindowEx(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL, 0,
                       0, 600, 400, top, nullptr, nullptr, nullptr);
    const std::u16string text = edittyping::LongText(static_cast<int>(state.range(0)));
    SendMessage(edit, EM_SETLIMITTEXT, 0, 0);
    SetWindowText(edit, text.c_str());
    edittyping::TypeInTheMiddle(state, edit, text.size());
    DestroyWindow(top);
    platform::test::EndTest();
}
BENCHMARK(BM_EditTypeInLongText)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

} // namespace
