#pragma once
// The colour arithmetic every drawing part of the library derives its shades with: mixing two
// colours, converting between RGB and hue-lightness-saturation, and moving a colour's lightness.
// Hue, lightness and saturation are doubles from 0 to 1 (hue 1 is a full turn).

#include "platform/win/WinApi.h"

class CEnum;

// Per channel (1 - t) c1 + t c2, limited to 255 above only and truncated; t is not limited.
COLORREF ColorMix(COLORREF c1, COLORREF c2, double t);
// One channel of the HSL to RGB conversion, from 0 to 1.
double Hue_to_RGB(double p, double q, double h);
COLORREF HLS_to_RGB(double h, double l, double s);
void RGB_to_HSL(COLORREF c, double& h, double& s, double& l);
// Moves hue, lightness and saturation by their factors: f > 0 towards 1 (v + f (1 - v)), f < 0
// towards 0 ((1 + f) v), each limited to 0..1. The hue is pulled, not rotated.
COLORREF HLS_Adjust(COLORREF c, double fHue, double fLight, double fSat);
// Lightness only: 1 gives white, -1 black.
COLORREF ChangeBright(COLORREF c, double fLight);

// Which named colours GetColorList picks by their lightness.
enum COLORLIST {
    clLight = 0,      // above 0.6
    clDark = 1,       // below 0.4
    clNearlyWhite = 2 // above 0.95
};
// Appends the named colours of the kind, in ascending colour value; the list is not emptied.
void GetColorList(COLORLIST kind, CEnum* pList);
