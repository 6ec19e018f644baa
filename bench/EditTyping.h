#pragma once
// What the edit benchmarks share: a long text of the lines asked for, and typing in its middle.

#include "platform/win/WinApi.h"

#include <benchmark/benchmark.h>

#include <string>

namespace edittyping {

inline std::u16string LongText(int nLines) {
    std::u16string text;
    for (int i = 0; i < nLines; ++i)
        text += u"Строка текста, которую набирают в поле заметок, line " + std::u16string(1, u'0' + i % 10) +
                u"\r\n";
    return text;
}

// Each turn a character typed in the middle of the edit's text (WM_CHAR, as the keyboard delivers
// it) with the repaint that follows.
inline void TypeInTheMiddle(benchmark::State& state, HWND edit, size_t nTextLength) {
    SetFocus(edit);
    const WPARAM middle = static_cast<WPARAM>(nTextLength / 2);
    SendMessage(edit, EM_SETSEL, middle, static_cast<LPARAM>(middle));
    SendMessage(edit, EM_SCROLLCARET, 0, 0);
    for (auto _ : state) {
        SendMessage(edit, WM_CHAR, u'ж', 0);
        UpdateWindow(edit);
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace edittyping
