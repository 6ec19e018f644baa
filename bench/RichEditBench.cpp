// Typing into a rich edit that holds a long, partly formatted text: each character typed in the
// middle of the text (WM_CHAR, as the keyboard delivers it) with the repaint that follows. The
// document lays out only the paragraph that changed, so the time per character should stay nearly
// flat as the text grows from 100 to 5000 lines.
#include <benchmark/benchmark.h>

#include <string>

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
    std::u16string text;
    const int lines = static_cast<int>(state.range(0));
    for (int i = 0; i < lines; ++i) {
        text += u"Строка текста, которую набирают в поле заметок, line " + std::u16string(1, u'0' + i % 10) +
                u"\r\n";
    }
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
    SetFocus(edit);
    const WPARAM middle = static_cast<WPARAM>(text.size() / 2);
    SendMessage(edit, EM_SETSEL, middle, static_cast<LPARAM>(middle));
    SendMessage(edit, EM_SCROLLCARET, 0, 0);
    for (auto _ : state) {
        SendMessage(edit, WM_CHAR, u'ж', 0);
        UpdateWindow(edit);
    }
    state.SetItemsProcessed(state.iterations());
    DestroyWindow(top);
    platform::test::EndTest();
}
BENCHMARK(BM_RichEditTypeInLongText)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

} // namespace
