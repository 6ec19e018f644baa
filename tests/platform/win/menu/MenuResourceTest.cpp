/*
 * Checks how flat menu tables become menu trees, both when found by resource number and when
 * passed directly. Two tables are registered under numbers 7200 and 7201 during static
 * initialization, before a test body runs, so LoadMenu can find them. The tests then walk the
 * loaded menus by position and by command, and check that a missing, cut or unfinished table gives
 * a null menu.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/WinApi.h"

namespace {

// The nesting is carried by flags alone: MF_POPUP opens a submenu whose items follow directly, and
// MF_END marks the last item of its level. Here "(empty)" closes "&Recent", "E&xit" closes
// "&File", and "&Help" is the last item of the bar, though its own items still follow.
const MENUTABLEITEM kMain[] = {
    {MF_POPUP, 0, u"&File"},          {MF_STRING, 57600, u"&New\tCtrl+N"},
    {MF_POPUP, 0, u"&Recent"},        {MF_GRAYED | MF_END, 57616, u"(empty)"},
    {MF_SEPARATOR, 0, nullptr},       {MF_END, 57665, u"E&xit"},
    {MF_POPUP | MF_END, 0, u"&Help"}, {MF_CHECKED | MF_END, 57664, u"&About"},
};

// A pop-up whose items are missing: the table ends inside it.
const MENUTABLEITEM kTruncated[] = {
    {MF_STRING, 1, u"one"},
    {MF_POPUP | MF_END, 0, u"&Broken"},
};

const platform::MenuRegistration s_main(u"platform_tests", platform::ResourceModuleKind::Program, 7200,
                                        kMain);
const platform::MenuRegistration s_truncated(u"platform_tests", platform::ResourceModuleKind::Program, 7201,
                                             kTruncated);

std::u16string Text(HMENU m, int pos) {
    TCHAR buf[64] = {};
    GetMenuString(m, static_cast<UINT>(pos), buf, 64, MF_BYPOSITION);
    return buf;
}

TEST(MenuResourceTest, LoadMenuBuildsTheTreeOfTheTable) {
    HMENU bar = LoadMenu(nullptr, MAKEINTRESOURCE(7200));
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(GetMenuItemCount(bar), 2);
    EXPECT_EQ(Text(bar, 0), u"&File");
    EXPECT_EQ(Text(bar, 1), u"&Help");
    HMENU file = GetSubMenu(bar, 0);
    ASSERT_EQ(GetMenuItemCount(file), 4);
    EXPECT_EQ(GetMenuItemID(file, 0), 57600u);
    EXPECT_EQ(GetMenuState(file, 2, MF_BYPOSITION), MF_SEPARATOR);
    EXPECT_EQ(GetMenuItemID(file, 3), 57665u);
    HMENU recent = GetSubMenu(file, 1);
    ASSERT_EQ(GetMenuItemCount(recent), 1);
    EXPECT_EQ(GetMenuState(recent, 57616, MF_BYCOMMAND), MF_GRAYED);
    // The lookup by command starts at the bar yet finds 57664 inside "&Help", so it has to descend
    // into submenus.
    EXPECT_EQ(GetMenuState(bar, 57664, MF_BYCOMMAND), MF_CHECKED);

    // Every load is a new menu the caller owns.
    HMENU second = LoadMenu(nullptr, MAKEINTRESOURCE(7200));
    EXPECT_NE(second, bar);
    DestroyMenu(bar);
    EXPECT_TRUE(IsMenu(second));
    EXPECT_EQ(GetMenuItemCount(GetSubMenu(second, 0)), 4);
}

TEST(MenuResourceTest, IndirectTablesEndAtTheLastTopLevelItem) {
    HMENU m = LoadMenuIndirect(kMain);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(GetMenuItemCount(m), 2);
    EXPECT_EQ(GetMenuItemCount(GetSubMenu(m, 1)), 1);
}

TEST(MenuResourceTest, MissingAndMalformedTablesLoadNothing) {
    EXPECT_EQ(LoadMenu(nullptr, MAKEINTRESOURCE(7299)), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    EXPECT_EQ(LoadMenu(nullptr, MAKEINTRESOURCE(7201)), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
    EXPECT_EQ(platform::LoadMenuTable(kMain, 3), nullptr); // cut inside "&Recent"
    EXPECT_EQ(LoadMenuIndirect(nullptr), nullptr);
}

} // namespace
