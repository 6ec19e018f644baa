/*
 * Computes shades of COLORREF values and picks named colours by lightness. RGB_to_HSL and
 * HLS_to_RGB convert between bytes and fractions; HLS_Adjust goes through both and shifts the
 * components in between, and ChangeBright is its lightness-only form. ColorMix works on the RGB
 * channels directly, while GetColorList sorts the shared colour table by the same conversion.
 */
#include "pelmarlib/controls/ColorFunctions.h"

#include <algorithm>
#include <cmath>

#include "pelmarlib/core/BuiltinEnums.h"
#include "pelmarlib/core/CEnum.h"

namespace {

BYTE MixChannel(int a, int b, double t) {
    // At t = 0.25 the channels 100 and 200 give 125; at t = 1.5 the channels 0 and 200 give 300,
    // cut to 255.
    const double v = std::min((1 - t) * a + t * b, 255.0);
    // Only the upper end is limited; far below 0 the cast would overflow, and the low byte of a
    // truncated negative stays what it would be.
    const long long n = v < -1e15 ? 0 : static_cast<long long>(v);
    return static_cast<BYTE>(n & 0xFF);
}

// Truncates rather than rounds: 0.5 gives 127.
BYTE UnitToByte(double v) {
    return static_cast<BYTE>(static_cast<long long>(v * 255) & 0xFF);
}

// With v = 0.4, f = 0.5 gives 0.7 and f = -0.5 gives 0.2. The clamp matters once f lies beyond -1
// or 1.
double Move(double v, double f) {
    if (f > 0)
        v += f * (1 - v);
    else if (f < 0)
        v *= 1 + f;
    return std::clamp(v, 0.0, 1.0);
}

} // namespace

COLORREF ColorMix(COLORREF c1, COLORREF c2, double t) {
    return RGB(MixChannel(GetRValue(c1), GetRValue(c2), t), MixChannel(GetGValue(c1), GetGValue(c2), t),
               MixChannel(GetBValue(c1), GetBValue(c2), t));
}

double Hue_to_RGB(double p, double q, double h) {
    // One turn of correction is enough, since HLS_to_RGB passes hues at most a third outside 0..1.
    if (h < 0)
        h += 1;
    if (h > 1)
        h -= 1;
    // Over one turn the channel rises from p to q in the first sixth, stays at q up to one half,
    // falls back to p by two thirds and rests there.
    if (6 * h < 1)
        return p + (q - p) * 6 * h;
    if (2 * h < 1)
        return q;
    if (3 * h < 2)
        return p + (q - p) * (2.0 / 3 - h) * 6;
    return p;
}

COLORREF HLS_to_RGB(double h, double l, double s) {
    if (s == 0) {
        const BYTE grey = UnitToByte(l);
        return RGB(grey, grey, grey);
    }
    // q is the largest channel and p the smallest, with l midway. For h = 0, l = 0.5, s = 1 they
    // are 1 and 0, which gives pure red.
    const double q = l <= 0.5 ? l * (1 + s) : l + s - l * s;
    const double p = 2 * l - q;
    return RGB(UnitToByte(Hue_to_RGB(p, q, h + 1.0 / 3)), UnitToByte(Hue_to_RGB(p, q, h)),
               UnitToByte(Hue_to_RGB(p, q, h - 1.0 / 3)));
}

void RGB_to_HSL(COLORREF c, double& h, double& s, double& l) {
    const double r = GetRValue(c) / 255.0;
    const double g = GetGValue(c) / 255.0;
    const double b = GetBValue(c) / 255.0;
    const double mx = std::max({r, g, b});
    const double mn = std::min({r, g, b});
    l = (mx + mn) / 2;
    // Greys have no hue, and leaving here keeps the divisors below from being zero.
    if (mx == mn) {
        h = 0;
        s = 0;
        return;
    }
    const double d = mx - mn;
    s = l < 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
    if (r == mx)
        h = (g - b) / d;
    else if (g == mx)
        h = 2 + (b - r) / d;
    else
        h = 4 + (r - g) / d;
    h /= 6;
    // Hues between magenta and red come out negative: RGB(255, 0, 255) gives -1/6, stored as 5/6.
    if (h < 0)
        h += 1;
}

COLORREF HLS_Adjust(COLORREF c, double fHue, double fLight, double fSat) {
    double h = 0;
    double s = 0;
    double l = 0;
    RGB_to_HSL(c, h, s, l);
    // A grey arrives with hue 0, so raising its saturation tints it red unless the hue is moved
    // too.
    return HLS_to_RGB(Move(h, fHue), Move(l, fLight), Move(s, fSat));
}

COLORREF ChangeBright(COLORREF c, double fLight) {
    return HLS_Adjust(c, 0, fLight, 0);
}

void GetColorList(COLORLIST kind, CEnum* pList) {
    if (pList == nullptr)
        return;
    xColors* pColors = g_pColors.Get();
    for (POSITION pos = pColors->InitScan(); pColors->ScanNext(pos);) {
        const sColors* pColor = pColors->Current(pos);
        double h = 0;
        double s = 0;
        double l = 0;
        RGB_to_HSL(static_cast<COLORREF>(pColor->ID), h, s, l);
        // Stays false for a kind outside the enumeration, so the list then gets nothing.
        bool bTaken = false;
        switch (kind) {
        case clLight:
            bTaken = l > 0.6;
            break;
        case clDark:
            bTaken = l < 0.4;
            break;
        case clNearlyWhite:
            bTaken = l > 0.95;
            break;
        default:
            break;
        }
        if (bTaken)
            pList->Add(static_cast<int>(pColor->ID), pColor->Title, u"", pColor->Name);
    }
}
