#pragma once
// The system colours: a fixed flat palette the layer draws its controls from. Tests may change any
// entry (SetSysColors or platform::SetSystemColor) and put the whole table back.

#include "platform/win/Handles.h"

constexpr int COLOR_SCROLLBAR = 0;
constexpr int COLOR_BACKGROUND = 1;
constexpr int COLOR_DESKTOP = COLOR_BACKGROUND;
constexpr int COLOR_ACTIVECAPTION = 2;
constexpr int COLOR_INACTIVECAPTION = 3;
constexpr int COLOR_MENU = 4;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWFRAME = 6;
constexpr int COLOR_MENUTEXT = 7;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_CAPTIONTEXT = 9;
constexpr int COLOR_ACTIVEBORDER = 10;
constexpr int COLOR_INACTIVEBORDER = 11;
constexpr int COLOR_APPWORKSPACE = 12;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_3DFACE = COLOR_BTNFACE;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_3DSHADOW = COLOR_BTNSHADOW;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
constexpr int COLOR_BTNHIGHLIGHT = 20;
constexpr int COLOR_BTNHILIGHT = COLOR_BTNHIGHLIGHT;
constexpr int COLOR_3DHIGHLIGHT = COLOR_BTNHIGHLIGHT;
constexpr int COLOR_3DHILIGHT = COLOR_BTNHIGHLIGHT;
constexpr int COLOR_3DDKSHADOW = 21;
constexpr int COLOR_3DLIGHT = 22;
constexpr int COLOR_INFOTEXT = 23;
constexpr int COLOR_INFOBK = 24;
constexpr int COLOR_HOTLIGHT = 26;
constexpr int COLOR_GRADIENTACTIVECAPTION = 27;
constexpr int COLOR_GRADIENTINACTIVECAPTION = 28;
constexpr int COLOR_MENUHILIGHT = 29;
constexpr int COLOR_MENUBAR = 30;

// The colour of an index; 0 (black) for an index outside the table.
DWORD GetSysColor(int nIndex);
// Changes entries of the table (as the user's colour settings would); false for an index outside it.
BOOL SetSysColors(int cElements, const INT* lpaElements, const COLORREF* lpaRgbValues);
// A brush of the colour, owned by the system (never deleted by the caller). The drawing layer
// supplies the brushes through SetSysColorBrushProvider; null before it does or for a bad index.
HBRUSH GetSysColorBrush(int nIndex);

namespace platform {

constexpr int SYSTEM_COLOR_COUNT = 31;

// The colour an index has when nothing changed it.
COLORREF DefaultSysColor(int nIndex);
void SetSystemColor(int nIndex, COLORREF color);
// Every colour back to its default.
void ResetSystemColors();
// Counts every change of the table, so a holder of brushes knows when to refresh them.
DWORD SystemColorsGeneration();

typedef HBRUSH (*SysColorBrushProvider)(int nIndex);
void SetSysColorBrushProvider(SysColorBrushProvider provider);

} // namespace platform
