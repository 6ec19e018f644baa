/*
 * Checks the table of system colours: its defaults, changing several entries in one call, and the
 * reset that the fixture runs after each test because the table is shared.
 */
#include "platform/win/sys/SystemColors.h"

#include <gtest/gtest.h>

namespace {

class SystemColorsTest : public ::testing::Test {
protected:
    void TearDown() override { platform::ResetSystemColors(); }
};

TEST_F(SystemColorsTest, DefaultsAreTheFlatPalette) {
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(240, 240, 240));
    // Two names for one entry, which is why setting COLOR_BTNFACE further down also changes
    // COLOR_3DFACE.
    EXPECT_EQ(GetSysColor(COLOR_3DFACE), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(GetSysColor(COLOR_BTNSHADOW), RGB(160, 160, 160));
    EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), RGB(51, 153, 255));
    EXPECT_EQ(GetSysColor(COLOR_WINDOWTEXT), RGB(0, 0, 0));
    // An index outside the table gives 0, which is also the value of black.
    EXPECT_EQ(GetSysColor(-1), 0u);
    EXPECT_EQ(GetSysColor(platform::SYSTEM_COLOR_COUNT), 0u);
}

TEST_F(SystemColorsTest, ChangesAreAllOrNothingAndReset) {
    const DWORD before = platform::SystemColorsGeneration();
    const INT good[] = {COLOR_WINDOW, COLOR_BTNFACE};
    const COLORREF colors[] = {RGB(1, 2, 3), RGB(4, 5, 6)};
    ASSERT_TRUE(SetSysColors(2, good, colors));
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(1, 2, 3));
    EXPECT_EQ(GetSysColor(COLOR_3DFACE), RGB(4, 5, 6));
    EXPECT_NE(platform::SystemColorsGeneration(), before);

    // One bad index refuses the whole change.
    const INT bad[] = {COLOR_HIGHLIGHT, 99};
    // The valid index comes first in the list, so it would already have changed if entries were
    // written before all of them were checked.
    EXPECT_FALSE(SetSysColors(2, bad, colors));
    EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), platform::DefaultSysColor(COLOR_HIGHLIGHT));

    platform::ResetSystemColors();
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(240, 240, 240));
}

} // namespace
