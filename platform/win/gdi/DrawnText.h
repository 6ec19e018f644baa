#pragma once
// What DrawText put on screen, for tests that check a window as a person sees it: while the record
// is on, each DrawText that paints (not DT_CALCRECT) leaves the text given, the lines shown, the
// rectangle and whether the text was shortened, broken inside a word or wider than its rectangle.

#include <string>
#include <vector>

#include "platform/win/Handles.h"

namespace platform::gdi {

struct DrawnText {
    HWND hwnd = nullptr;               // the window of a window DC; null for a memory DC
    std::u16string text;               // as given, without prefixes
    std::vector<std::u16string> lines; // as shown
    RECT rect{};                       // logical units of the DC
    UINT format = 0;
    bool shortened = false;    // an ellipsis took the place of part of the text
    bool brokenInWord = false; // a line ends inside a word that the next line goes on with
    bool overflows = false;    // a line shown is wider than the rectangle and is clipped
};

void RecordDrawnTexts(bool on);
std::vector<DrawnText> TakeDrawnTexts();

} // namespace platform::gdi
