#pragma once
// For tests of the real engine: what its page looks like on the screen.

#include "platform/web/WebEngine.h"

namespace platform::web {

// How many pixels of the page's picture have exactly that colour (0x00BBGGRR); -1 without a picture.
int CountEnginePixels(Engine& engine, COLORREF color);

} // namespace platform::web
