#pragma once
// Window messages that more than one family of the library's windows uses, defined once so a
// source that includes both families compiles.

#include "platform/win/msg/MessageIds.h"

// Posted by a window that must be created again with new styles (the tab control, the lists).
constexpr UINT WM_RECREATEWINDOW = WM_APP + 1;
