// The visual-styles wrapper speaks for the layer's switch, both ways.

#include "platform/kits/themehelper/CThemeHelperST.h"

#include <gtest/gtest.h>

#include "platform/win/sys/VisualStyles.h"

namespace {

TEST(CThemeHelperST, FollowsTheLayersVisualStyles) {
    const CThemeHelperST helper;
    EXPECT_FALSE(helper.IsAppThemed());
    EXPECT_FALSE(helper.IsThemeActive());
    platform::SetVisualStylesActive(true);
    EXPECT_TRUE(helper.IsAppThemed());
    EXPECT_TRUE(helper.IsThemeActive());
    platform::ResetVisualStyles();
    EXPECT_FALSE(helper.IsAppThemed());
}

} // namespace
