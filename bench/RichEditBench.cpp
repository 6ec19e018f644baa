// Typing into a rich edit that holds a long, partly formatted text: each character typed in the
// middle of the text (WM_CHAR, as the keyboard delivers it) with the repaint that follows. The
// document lays out only the paragraph that changed, so the time per character should stay nearly
// flat as the text grows from 100 to 5000 lines.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/EditTyping.h"
#include "platform/win/WinApi.h"
#include "platform/win/controls/RichEdit.h"
#include "platform/win/test/TestDriver.h"

namespace {

void BM_RichEditTypeInLongText(benchmark::State& state) {
    platform::test::BeginTest(nullptr);
    HWND top = CreateWindowEx(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 0, 0, 600, 400, nullptr, nullptr,
                              nullptr, nullptr);
    HWND edit = CreateWindowEx(0, RICHEDIT_CLASS, u"",
                               WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL, 0, 0, 600,
                               400, top, nullptr, nullptr, nullptr);
    const int lines = static_cast<int>(state.range(0));
    const std::u16string text = edittyping::LongText(lines);
    SendMessage(edit, EM_EXLIMITTEXT, 0, 0x7FFFFFFE);
    SetWindowText(edit, text.c_str());
    // Every tenth line bold, so the document has many runs.
    CHARFORMAT2W bold{};
    bold.cbSize = sizeof bold;
    bold.dwMask = CFM_BOLD;
    bold.dwEffects = CFE_BOLD;
    for (int line = 0; line < lines; line += 10) {
        const LRESULT start = SendMessage(edit, EM_LINEINDEX, static_cast<WPARAM>(line), 0);
        SendMessage(edit, EM_SETSEL, static_cast<WPARAM>(start), start + 6);
        SendMessage(edit, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&bold));
    }
    edittyping::TypeInTheMiddle(state, edit, text.size());
    DestroyWindow(top);
    platform::test::EndTest();
}
BENCHMARK(BM_RichEditTypeInLongText)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

} // namespace
