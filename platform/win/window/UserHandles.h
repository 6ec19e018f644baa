#pragma once
// The value space of the window system's handles (windows, and the menus, accelerators, cursors and
// icons that later units add): 32-bit, unique within the process and never reused, so a stale or
// mistyped handle never names a live object.

#include "platform/base/Types.h"

namespace platform {

DWORD NewUserHandleValue();

} // namespace platform
