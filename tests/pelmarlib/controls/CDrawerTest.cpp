// The theme drawer's colours: which system colour each kind stands on, and the tints and shades its
// modifiers give.

#include "pelmarlib/controls/CDrawer.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "pelmarlib/controls/ColorFunctions.h"
#include "platform/win/sys/SystemColors.h"

namespace {

bool Near(COLORREF a, COLORREF b) {
    return std::abs(GetRValue(a) - GetRValue(b)) <= 1 && std::abs(GetGValue(a) - GetGValue(b)) <= 1 &&
           std::abs(GetBValue(a) - GetBValue(b)) <= 1;
}

double Lightness(COLORREF c) {
    double h = 0, s = 0, l = 0;
    RGB_to_HSL(c, h, s, l);
    return l;
}

class CDrawerColorTest : public ::testing::Test {
protected:
    void TearDown() override { platform::ResetSystemColors(); }
    CDrawer m_drawer;
};

// Every system colour different, so a kind that reads the wrong index shows.
COLORREF Distinct(int nIndex) {
    return RGB(nIndex * 10, 200 - nIndex * 5, 17 + nIndex);
}

TEST_F(CDrawerColorTest, KindsStandOnTheirSystemColours) {
    for (int i = 0; i < platform::SYSTEM_COLOR_COUNT; ++i)
        platform::SetSystemColor(i, Distinct(i));
    struct Case {
        DWORD id;
        COLORREF out;
    };
    const Case cases[] = {
        {clrControlWindow, Distinct(COLOR_WINDOW)},
        {clrControlWindow | 5, Distinct(COLOR_WINDOW)}, // an unknown modifier changes nothing
        {clrControlText, Distinct(COLOR_BTNTEXT)},
        {clrControlText | clrmReadonly, Distinct(COLOR_BTNTEXT)},
        {clrControlText | clrmGrayed, Distinct(COLOR_GRAYTEXT)},
        {clrControlText | clrmError, Distinct(COLOR_GRAYTEXT)}, // the error modifier has the greyed bit
        {clrWindow, Distinct(COLOR_WINDOW)},
        {clrWindow | clrmGrayed, Distinct(COLOR_WINDOW)},
        {clrDialog, Distinct(COLOR_BTNFACE)},
        {clrButton, Distinct(COLOR_BTNFACE)},
        {clrHeader | clrmRequired, Distinct(COLOR_BTNFACE)},
        {clrDialog | clrmeDark, Distinct(COLOR_3DDKSHADOW)},
        {clrHeader | clrmeDark | clrmeLight, Distinct(COLOR_3DDKSHADOW)}, // dark wins
        {clrCursorText | clrmeDark, Distinct(COLOR_WINDOWTEXT)},
        {clrInfo, RGB(0, 0, 255)},
        {clrChanged | clrmError | clrmeDark, RGB(0, 0, 255)},
        {clrFrame, Distinct(COLOR_BTNSHADOW)},
        {clrFrame | clrmeLight, Distinct(COLOR_BTNHIGHLIGHT)},
        {clrFrame | clrmeDark, RGB(192, 192, 192)},
        {clrMenuBG, Distinct(COLOR_HIGHLIGHT)},
        {clrMenuBG | clrmeLight, Distinct(COLOR_MENU)},
        {clrMenuBG | clrmGrayed | clrmeLight, Distinct(COLOR_BTNFACE)},
        {clrMenuBG | clrmError, Distinct(COLOR_BTNFACE)},
        {clrMenuText, Distinct(COLOR_HIGHLIGHTTEXT)},
        {clrMenuText | clrmeLight, Distinct(COLOR_MENUTEXT)},
        {clrMenuText | clrmGrayed, Distinct(COLOR_GRAYTEXT)},
        {clrWindowText, Distinct(COLOR_WINDOWTEXT)},
        {clrWindowText | clrmRequired, Distinct(COLOR_WINDOWTEXT)},
        {0, RGB(128, 128, 128)},
        {clrError, RGB(128, 128, 128)},
        {clrError | clrmeLight, RGB(128, 128, 128)},
        {0x110000, RGB(128, 128, 128)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_drawer.GetColor(c.id), c.out) << std::hex << c.id;
}

TEST_F(CDrawerColorTest, ModifiersTintAndShade) {
    // The default palette: a white window, black text, a face of 240 grey.
    struct Case {
        DWORD id;
        COLORREF out;
    };
    const Case cases[] = {
        {clrControlWindow | clrmReadonly, RGB(229, 229, 255)},
        {clrControlWindow | clrmReadonly | clrmeDark | clrmeEnd, RGB(229, 229, 255)}, // extras ignored
        {clrControlWindow | clrmGrayed, RGB(242, 242, 242)},
        {clrControlWindow | clrmError, RGB(255, 127, 127)},
        {clrControlWindow | clrmRequired, RGB(255, 248, 229)},
        {clrWindow | clrmReadonly, RGB(229, 229, 255)},
        {clrWindow | clrmError, RGB(255, 229, 229)}, // a lighter red than the field's
        {clrWindow | clrmRequired, RGB(255, 248, 229)},
        {clrWindow | clrmeDark, RGB(229, 229, 229)},
        {clrWindow | clrmReadonly | clrmeDark, RGB(206, 206, 229)},
        {clrDialog | clrmReadonly, RGB(216, 216, 241)},
        {clrDialog | clrmError, RGB(253, 24, 24)},
        {clrDialog | clrmGrayed, RGB(240, 240, 240)},
        {clrDialog | clrmeEnd, RGB(244, 244, 244)},
        {clrButton | clrmeLight, RGB(251, 250, 246)},
        {clrCursorWindow, RGB(223, 229, 235)},
        {clrCursorFrame | clrmeLight, RGB(204, 204, 204)},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(Near(m_drawer.GetColor(c.id), c.out))
            << std::hex << c.id << ": " << m_drawer.GetColor(c.id) << ", wanted " << c.out;

    EXPECT_EQ(m_drawer.GetColor(clrDialog | clrmeEnd), ChangeBright(m_drawer.GetColor(clrDialog), 0.3));
    EXPECT_EQ(m_drawer.GetColor(clrDialog | clrmError | clrmeEnd),
              ChangeBright(m_drawer.GetColor(clrDialog | clrmError), 0.3));
    const COLORREF cursor = m_drawer.GetColor(clrCursorWindow);
    EXPECT_LT(Lightness(m_drawer.GetColor(clrCursorWindow | clrmeDark)), Lightness(cursor));
    EXPECT_GT(Lightness(m_drawer.GetColor(clrCursorWindow | clrmeLight)), Lightness(cursor));
    // The frame of a cursor is always the one of the dark cursor, darker still.
    EXPECT_EQ(m_drawer.GetColor(clrCursorFrame | clrmeDark), m_drawer.GetColor(clrCursorFrame));
    EXPECT_LT(Lightness(m_drawer.GetColor(clrCursorFrame)),
              Lightness(m_drawer.GetColor(clrCursorWindow | clrmeDark)));
}

TEST_F(CDrawerColorTest, AChangeOfTheSystemColoursShowsAtTheNextCall) {
    const COLORREF before = m_drawer.GetColor(clrControlWindow | clrmReadonly);
    platform::SetSystemColor(COLOR_WINDOW, RGB(0, 0, 0));
    EXPECT_NE(m_drawer.GetColor(clrControlWindow | clrmReadonly), before);
    EXPECT_EQ(m_drawer.GetColor(clrControlWindow | clrmReadonly), RGB(0, 0, 25));
    EXPECT_EQ(m_drawer.GetColor(clrWindowText | clrmGrayed), RGB(0, 0, 0)); // text and window both black
}

TEST_F(CDrawerColorTest, WithoutADrawerTheKindsGiveTheirPlainSystemColours) {
    EXPECT_EQ(PlainThemeColor(clrControlWindow | clrmReadonly), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(PlainThemeColor(clrControlText | clrmGrayed), GetSysColor(COLOR_GRAYTEXT));
    EXPECT_EQ(PlainThemeColor(clrDialog | clrmeEnd), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(PlainThemeColor(clrInfo), RGB(0, 0, 255));
    EXPECT_EQ(PlainThemeColor(0), RGB(128, 128, 128));
}

} // namespace
