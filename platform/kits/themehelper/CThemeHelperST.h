#pragma once
// The visual-styles wrapper: one place that says whether the application draws with visual styles,
// for code that asks the application for it by name rather than calling the style functions itself.
// The layer draws every control in its own flat look, so its answer is the layer's switch.

#include "platform/base/Types.h"

class CThemeHelperST {
public:
    // The application's windows are drawn with visual styles.
    BOOL IsAppThemed() const;
    // Visual styles are switched on for the desktop.
    BOOL IsThemeActive() const;
};
