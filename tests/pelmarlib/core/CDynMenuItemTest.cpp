/*
 * Checks how menu items get their command ids: an id belongs to a pair of object and name, can be
 * looked up through the object and through the application, and goes back for reuse when its
 * object lets go of it. The tests register through CDynMenuItem objects and then ask both sides
 * about the ids.
 */
#include "pelmarlib/core/CDynMenuItem.h"

#include "pelmarlib/app/PelmarApp.h"

#include <gtest/gtest.h>

#include "tests/pelmarlib/app/PelmarAppFixture.h"

namespace {

using CDynMenuItemTest = PelmarAppFixture;

TEST_F(CDynMenuItemTest, IdsBelongToOneObjectAndName) {
    // The owner is only stored and compared as a pointer. No window exists at this address, so
    // nothing on this path may dereference it.
    CCoWnd* pOwner = reinterpret_cast<CCoWnd*>(0x1000);
    CDynMenuItem columns;
    CDynMenuItem tabs;
    const UINT nWidth = columns.RegisterDynMenuItem(u"Width", 3, pOwner);
    EXPECT_EQ(columns.RegisterDynMenuItem(u"Width", 3, pOwner), nWidth);
    const UINT nOther = tabs.RegisterDynMenuItem(u"Width", 8, pOwner);
    EXPECT_NE(nOther, nWidth);
    const UINT nNumber = columns.RegisterDynMenuItem(7u, 4, nullptr);
    // The key names the object by its address and then the name.
    const CString sKey = App().FindDymMenuItem(nNumber);
    EXPECT_EQ(sKey.Left(8), u"DYNMENU:");
    EXPECT_EQ(sKey.Right(2), u":7");
    EXPECT_NE(App().FindDymMenuItem(nWidth), App().FindDymMenuItem(nOther));

    EXPECT_TRUE(columns.IsDynMenuItem(nWidth));
    EXPECT_FALSE(columns.IsDynMenuItem(nOther));
    EXPECT_EQ(columns.GetDynMenuItem(nWidth), 3u);
    EXPECT_EQ(tabs.GetDynMenuItem(nOther), 8u);
    EXPECT_EQ(columns.GetDynMenuItem(nOther), static_cast<UINT>(-1));
    EXPECT_EQ(App().GetDynMenuItemCoWnd(nWidth), pOwner);
}

TEST_F(CDynMenuItemTest, FreedIdsAreHandedOutAgainOldestFirst) {
    CDynMenuItem first;
    const UINT a = first.RegisterDynMenuItem(u"a", 0, nullptr);
    {
        CDynMenuItem second;
        const UINT b = second.RegisterDynMenuItem(u"b", 0, nullptr);
        EXPECT_EQ(b, a + 1);
        first.UnregisterDynMenuItems();
        EXPECT_FALSE(first.IsDynMenuItem(a));
        EXPECT_EQ(App().FindDymMenuItem(a), u"");
    } // b freed after a
    // The frees ran a first, then b at the end of its scope, so third gets a, then a + 1, and only
    // then the unused a + 2.
    CDynMenuItem third;
    EXPECT_EQ(third.RegisterDynMenuItem(u"x", 0, nullptr), a);
    EXPECT_EQ(third.RegisterDynMenuItem(u"y", 0, nullptr), a + 1);
    EXPECT_EQ(third.RegisterDynMenuItem(u"z", 0, nullptr), a + 2);
}

} // namespace
