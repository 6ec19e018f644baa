#pragma once
// The clipboard's link to Qt's clipboard; kept apart so that only one file sees Qt.

#include <string>

namespace platform::clipboard {

// A Qt application exists and the caller is on its thread.
bool QtAvailable();
enum class QtChange { None, Changed, FirstLook };
// Whether Qt's clipboard changed since the last call (by anyone but WriteQtText); FirstLook the
// first time Qt's clipboard is there to look at.
QtChange TakeQtChanged();
// Qt's clipboard text; false when it holds none.
bool ReadQtText(std::u16string& text);
// Puts the text on Qt's clipboard (an empty text clears it).
void WriteQtText(const std::u16string& text, bool hasText);

} // namespace platform::clipboard
