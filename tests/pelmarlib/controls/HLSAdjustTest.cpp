// Shades made from system colours: lightness and saturation moved towards 1 or scaled towards 0.

#include "pelmarlib/controls/HLSAdjust.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

bool Near(COLORREF a, COLORREF b) {
    return std::abs(GetRValue(a) - GetRValue(b)) <= 1 && std::abs(GetGValue(a) - GetGValue(b)) <= 1 &&
           std::abs(GetBValue(a) - GetBValue(b)) <= 1;
}

TEST(HLSAdjust, FactorsMoveLightnessAndSaturation) {
    struct Case {
        COLORREF in;
        short hue;
        double light;
        double sat;
        COLORREF out;
    };
    const Case cases[] = {
        {RGB(51, 153, 255), 0, 0, 0, RGB(51, 153, 255)},      // no change
        {RGB(240, 240, 240), 0, 0, 0, RGB(240, 240, 240)},    // greys survive the round trip
        {RGB(0, 0, 0), 0, 0.5, 0, RGB(128, 128, 128)},        // half way to white
        {RGB(255, 255, 255), 0, -0.5, 0, RGB(128, 128, 128)}, // half of white
        {RGB(200, 100, 50), 0, 1.0, 0, RGB(255, 255, 255)},   // all the way
        {RGB(200, 100, 50), 0, -1.0, 0, RGB(0, 0, 0)},
        {RGB(255, 0, 0), 0, 0, -1.0, RGB(128, 128, 128)}, // no saturation left: grey
        {RGB(255, 0, 0), 120, 0, 0, RGB(0, 255, 0)},      // the hue turns
        {RGB(255, 0, 0), -120, 0, 0, RGB(0, 0, 255)},
    };
    for (const Case& c : cases) {
        const COLORREF got = HLS_Adjust(c.in, c.hue, c.light, c.sat);
        EXPECT_TRUE(Near(got, c.out)) << std::hex << c.in << " -> " << got << ", wanted " << c.out;
    }
}

TEST(HLSAdjust, APaleHighlightStaysBluish) {
    // The hot item's fill: the highlight much lighter and less saturated, still blue-dominant.
    const COLORREF hot = HLS_Adjust(RGB(51, 153, 255), 0, 0.7, -0.57);
    EXPECT_GT(GetBValue(hot), GetRValue(hot));
    EXPECT_GT(GetRValue(hot), 200);
}

} // namespace
