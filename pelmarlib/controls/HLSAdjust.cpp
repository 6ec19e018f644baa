/*
 * Converts a COLORREF to hue, lightness and saturation, changes the three values and converts
 * back. HLS_Adjust drives the path: ToHls, then the hue rotation and two calls of Move, then
 * FromHls, which reads red, green and blue from one curve, Channel, at hues 120 degrees apart.
 * Byte turns the resulting fractions into bytes at the end.
 */
#include "pelmarlib/controls/HLSAdjust.h"

#include <algorithm>
#include <cmath>

namespace {

struct Hls {
    double h; // degrees, 0 to 360
    double l;
    double s;
};

Hls ToHls(COLORREF c) {
    const double r = GetRValue(c) / 255.0;
    const double g = GetGValue(c) / 255.0;
    const double b = GetBValue(c) / 255.0;
    const double mx = std::max({r, g, b});
    const double mn = std::min({r, g, b});
    Hls out{0, (mx + mn) / 2, 0};
    const double d = mx - mn;
    if (d <= 0) {
        return out; // a grey has no hue and no saturation
    }
    out.s = out.l <= 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
    if (mx == r) {
        // Adding 6 before fmod keeps the hue positive when blue exceeds green: r = 1, g = 0, b =
        // 0.2 gives 5.8, so 348 degrees.
        out.h = 60 * std::fmod((g - b) / d + 6, 6);
    } else if (mx == g) {
        out.h = 60 * ((b - r) / d + 2);
    } else {
        out.h = 60 * ((r - g) / d + 4);
    }
    return out;
}

double Channel(double p, double q, double t) {
    t = std::fmod(t + 360, 360);
    if (t < 60) {
        return p + (q - p) * t / 60;
    }
    if (t < 180) {
        return q;
    }
    if (t < 240) {
        return p + (q - p) * (240 - t) / 60;
    }
    return p;
}

BYTE Byte(double v) {
    return static_cast<BYTE>(std::clamp(std::lround(v * 255), 0L, 255L));
}

COLORREF FromHls(const Hls& c) {
    if (c.s <= 0) {
        return RGB(Byte(c.l), Byte(c.l), Byte(c.l));
    }
    const double q = c.l < 0.5 ? c.l * (1 + c.s) : c.l + c.s - c.l * c.s;
    const double p = 2 * c.l - q;
    return RGB(Byte(Channel(p, q, c.h + 120)), Byte(Channel(p, q, c.h)), Byte(Channel(p, q, c.h - 120)));
}

double Move(double x, double f) {
    return std::clamp(f > 0 ? x + f * (1 - x) : x * (1 + f), 0.0, 1.0);
}

} // namespace

COLORREF HLS_Adjust(COLORREF rgb, short shHue, double fLight, double fSat) {
    Hls c = ToHls(rgb);
    // fmod keeps the sign of its dividend, so whole turns are added first: hue 30 shifted by -90
    // becomes 1380, then 300.
    c.h = std::fmod(c.h + shHue + 360.0 * 4, 360);
    c.l = Move(c.l, fLight);
    c.s = Move(c.s, fSat);
    return FromHls(c);
}
