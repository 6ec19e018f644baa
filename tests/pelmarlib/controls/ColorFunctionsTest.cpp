// The colour arithmetic: mixes limited only above, HSL conversions both ways, and the factors that
// move hue, lightness and saturation towards 1 or scale them towards 0.

#include "pelmarlib/controls/ColorFunctions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <vector>

#include "pelmarlib/core/CEnum.h"

namespace {

bool Near(COLORREF a, COLORREF b) {
    return std::abs(GetRValue(a) - GetRValue(b)) <= 1 && std::abs(GetGValue(a) - GetGValue(b)) <= 1 &&
           std::abs(GetBValue(a) - GetBValue(b)) <= 1;
}

TEST(ColorFunctions, MixWeighsEachChannelAndLimitsOnlyAbove) {
    struct Case {
        COLORREF a;
        COLORREF b;
        double t;
        COLORREF out;
    };
    const Case cases[] = {
        {0x000000, 0xFFFFFF, 0.5, 0x7F7F7F}, // 127.5 truncated
        {0x000000, 0x808080, 2.0, 0xFFFFFF}, // 256 limited to 255
        {RGB(10, 20, 30), RGB(200, 100, 50), 0, RGB(10, 20, 30)},
        {RGB(10, 20, 30), RGB(200, 100, 50), 1, RGB(200, 100, 50)},
        {RGB(255, 255, 255), RGB(0, 0, 255), 0.1, RGB(229, 229, 255)}, // channels kept apart
        {RGB(0, 0, 0), RGB(10, 0, 0), -1.0, RGB(246, 0, 0)},           // no lower limit: the low byte of -10
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColorMix(c.a, c.b, c.t), c.out) << std::hex << c.a << " " << c.b << " " << c.t;
}

TEST(ColorFunctions, ConversionsBetweenRgbAndHsl) {
    struct Case {
        COLORREF c;
        double h;
        double s;
        double l;
    };
    const Case cases[] = {
        {RGB(255, 0, 0), 0, 1, 0.5},
        {RGB(0, 255, 0), 1.0 / 3, 1, 0.5},
        {RGB(0, 0, 255), 2.0 / 3, 1, 0.5},
        {RGB(255, 0, 128), 1 - 128.0 / 255 / 6, 1, 0.5}, // a negative hue wraps round
        {RGB(128, 128, 128), 0, 0, 128.0 / 255},
        {RGB(0, 0, 0), 0, 0, 0},
    };
    for (const Case& c : cases) {
        double h = -1, s = -1, l = -1;
        RGB_to_HSL(c.c, h, s, l);
        EXPECT_NEAR(h, c.h, 1e-9) << std::hex << c.c;
        EXPECT_NEAR(s, c.s, 1e-9) << std::hex << c.c;
        EXPECT_NEAR(l, c.l, 1e-9) << std::hex << c.c;
    }
    EXPECT_EQ(HLS_to_RGB(0, 0.5, 1), 0x0000FFu);
    EXPECT_EQ(HLS_to_RGB(1.0 / 3, 0.5, 1), RGB(0, 255, 0));
    EXPECT_EQ(HLS_to_RGB(0.7, 1, 0), 0xFFFFFFu); // no saturation: a grey whatever the hue
    EXPECT_EQ(HLS_to_RGB(0.7, 0.5, 0), RGB(127, 127, 127));
    // A lighter, less saturated colour keeps its hue.
    EXPECT_TRUE(Near(HLS_to_RGB(2.0 / 3, 0.75, 0.5), RGB(159, 159, 223)));
    EXPECT_NEAR(Hue_to_RGB(0.2, 0.8, -0.9), 0.2 + 0.6 * 6 * 0.1, 1e-12); // below 0 a turn is added
    EXPECT_DOUBLE_EQ(Hue_to_RGB(0.2, 0.8, 1.4), 0.8);                    // above 1 one is taken off
}

TEST(ColorFunctions, AdjustMovesTowardsTheEnds) {
    struct Case {
        COLORREF in;
        double hue;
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
        {RGB(255, 0, 0), 1.0 / 3, 0, 0, RGB(0, 255, 0)},  // the hue is pulled towards 1
        {RGB(0, 0, 255), -0.5, 0, 0, RGB(0, 255, 0)},     // and scaled towards 0
        {RGB(0, 0, 255), 1.0, 0, 0, RGB(255, 0, 0)},      // pulled all the way: a full turn
    };
    for (const Case& c : cases) {
        const COLORREF got = HLS_Adjust(c.in, c.hue, c.light, c.sat);
        EXPECT_TRUE(Near(got, c.out)) << std::hex << c.in << " -> " << got << ", wanted " << c.out;
    }
    // The hot item's fill: the highlight much lighter and less saturated, still blue-dominant.
    const COLORREF hot = HLS_Adjust(RGB(51, 153, 255), 0, 0.7, -0.57);
    EXPECT_GT(GetBValue(hot), GetRValue(hot));
    EXPECT_GT(GetRValue(hot), 200);
}

TEST(ColorFunctions, ChangeBrightMovesTheLightnessOnly) {
    for (COLORREF c : {RGB(240, 240, 240), RGB(51, 153, 255), RGB(200, 100, 50), RGB(1, 2, 3)}) {
        EXPECT_TRUE(Near(ChangeBright(c, 0), c)) << std::hex << c;
        EXPECT_EQ(ChangeBright(c, 1), RGB(255, 255, 255));
        EXPECT_EQ(ChangeBright(c, -1), RGB(0, 0, 0));
    }
    EXPECT_EQ(ChangeBright(RGB(240, 240, 240), 0.3), RGB(244, 244, 244)); // 240 + 0.3 * 15, truncated
    double h0 = 0, s0 = 0, l0 = 0, h1 = 0, s1 = 0, l1 = 0;
    RGB_to_HSL(RGB(51, 153, 255), h0, s0, l0);
    RGB_to_HSL(ChangeBright(RGB(51, 153, 255), 0.5), h1, s1, l1);
    EXPECT_NEAR(h1, h0, 0.01);
    EXPECT_NEAR(s1, s0, 0.01);
    EXPECT_NEAR(l1, l0 + 0.5 * (1 - l0), 0.01);
}

TEST(ColorFunctions, ColourListsPickNamedColoursByLightness) {
    struct Case {
        COLORLIST kind;
        std::set<CString> some;
        std::set<CString> never;
        double low; // every pick's lightness lies strictly between
        double high;
    };
    const Case cases[] = {
        {clNearlyWhite, {u"White", u"Snow", u"GhostWhite"}, {u"Black", u"Red", u"Silver"}, 0.95, 1.01},
        {clLight, {u"White", u"Silver", u"LightBlue"}, {u"Black", u"Navy", u"Red"}, 0.6, 1.01},
        {clDark, {u"Black", u"Navy", u"Maroon"}, {u"White", u"Red", u"Silver"}, -0.01, 0.4},
    };
    for (const Case& c : cases) {
        CEnum list;
        list.Add(1, u"kept"); // the list is not emptied first
        GetColorList(c.kind, &list);
        ASSERT_NE(list.Find(1), nullptr);
        std::set<CString> names;
        int last = -1;
        for (POSITION pos = list.InitScan(); list.ScanNext(pos);) {
            const CEnum::ELSTR& item = list.Current(pos)->value;
            if (item.ID == 1)
                continue;
            names.insert(item.Name);
            EXPECT_GT(item.ID, last); // ascending colour values
            last = item.ID;
            EXPECT_FALSE(item.Title.IsEmpty()) << item.Name;
            double h = 0, s = 0, l = 0;
            RGB_to_HSL(static_cast<COLORREF>(item.ID), h, s, l);
            EXPECT_GT(l, c.low) << item.Name;
            EXPECT_LT(l, c.high) << item.Name;
        }
        for (const CString& name : c.some)
            EXPECT_EQ(names.count(name), 1u) << c.kind << " " << name;
        for (const CString& name : c.never)
            EXPECT_EQ(names.count(name), 0u) << c.kind << " " << name;
    }
    CEnum none;
    GetColorList(static_cast<COLORLIST>(3), &none);
    EXPECT_EQ(none.GetCount(), 0);
}

} // namespace
