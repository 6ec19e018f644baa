#pragma once
// Visual styles are off: the layer draws every control in its own flat look. Tests may switch the
// answer to see code paths that depend on it.

#include "platform/base/Types.h"

BOOL IsThemeActive();
BOOL IsAppThemed();

namespace platform {

void SetVisualStylesActive(bool active);
void ResetVisualStyles();

} // namespace platform
