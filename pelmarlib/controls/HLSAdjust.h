#pragma once
// Colour adjustment in hue, lightness and saturation, the way the library's chrome derives its
// shades from the system colours.

#include "platform/win/WinApi.h"

// Shifts the hue by shHue degrees and moves lightness and saturation by their factors: a positive
// factor f moves a value x towards 1 (x + f (1 - x)), a negative one scales it towards 0 (x (1 + f)).
// The result is clamped to valid colours.
COLORREF HLS_Adjust(COLORREF rgb, short shHue, double fLight, double fSat);
