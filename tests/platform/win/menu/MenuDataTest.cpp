/*
 * Checks the menu data calls without opening a menu on screen: building menus, finding items by
 * command or by position, changing and removing them, and reading their state back. A menu
 * attached with MF_POPUP belongs to its parent, so many checks follow which handles go stale when
 * a parent or an item goes. Tests build their menus afresh, and items are named either by command
 * ID, which searches sub-menus too, or by position, which counts from 0 in the given menu. The
 * listener test alone keeps state between runs, in a static flag and a vector that the listener
 * fills.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/WinApi.h"
#include "tests/platform/win/test/WinTestFixture.h"

using wintest::WinTest;

namespace {

class MenuDataTest : public WinTest {
protected:
    // Builds the string from the count GetMenuString answers, so an item that is not found, with a
    // count of 0, gives an empty string. The buffer holds 63 characters and the terminator; a
    // longer text would be cut.
    static std::u16string Text(HMENU m, UINT item, UINT flags) {
        TCHAR buf[64] = {};
        const int n = GetMenuString(m, item, buf, 64, flags);
        return std::u16string(buf, static_cast<size_t>(n));
    }
};

TEST_F(MenuDataTest, DestroyedMenusAndTheirSubMenusGoStale) {
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    HMENU recent = CreatePopupMenu();
    ASSERT_TRUE(AppendMenu(recent, MF_STRING, 10, u"one"));
    ASSERT_TRUE(AppendMenu(file, MF_POPUP, reinterpret_cast<UINT_PTR>(recent), u"&Recent"));
    ASSERT_TRUE(AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), u"&File"));
    EXPECT_TRUE(IsMenu(bar));
    // One call takes three menus: recent hangs on file and file on bar, so destroying the top
    // walks down both levels.
    EXPECT_TRUE(DestroyMenu(bar));
    EXPECT_FALSE(IsMenu(bar));
    EXPECT_FALSE(IsMenu(file));
    EXPECT_FALSE(IsMenu(recent));
    // -1 tells a stale handle from an empty menu, which would answer 0.
    EXPECT_EQ(GetMenuItemCount(bar), -1);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_MENU_HANDLE);
    EXPECT_FALSE(DestroyMenu(bar));
    // A new menu never gets an old handle back.
    HMENU next = CreateMenu();
    EXPECT_NE(next, bar);
    EXPECT_NE(next, file);
    EXPECT_NE(next, recent);
}

TEST_F(MenuDataTest, ByCommandFindsItemsInSubMenusAndByPositionStaysInTheMenu) {
    HMENU bar = CreateMenu();
    HMENU edit = CreatePopupMenu();
    // Command 100 lives in edit only, so a search by command that starts at bar has to descend to
    // reach it.
    AppendMenu(edit, MF_STRING, 100, u"&Copy\tCtrl+C");
    AppendMenu(edit, MF_SEPARATOR, 0, nullptr);
    AppendMenu(edit, MF_STRING | MF_GRAYED, 101, u"&Paste");
    AppendMenu(bar, MF_STRING, 1, u"&Go");
    AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(edit), u"&Edit");

    EXPECT_EQ(GetMenuItemCount(bar), 2);
    EXPECT_EQ(GetSubMenu(bar, 1), edit);
    EXPECT_EQ(GetSubMenu(bar, 0), nullptr);
    EXPECT_EQ(GetMenuItemID(bar, 0), 1u);
    EXPECT_EQ(GetMenuItemID(bar, 1), static_cast<UINT>(-1)); // a pop-up item
    EXPECT_EQ(GetMenuItemID(bar, 5), static_cast<UINT>(-1));
    EXPECT_EQ(Text(bar, 100, MF_BYCOMMAND), u"&Copy\tCtrl+C");
    EXPECT_EQ(Text(bar, 1, MF_BYPOSITION), u"&Edit");
    // Without a buffer the call answers the length alone: 5 for "&Copy", 1 for the tab and 6 for
    // "Ctrl+C", so 12 with the ampersand counted.
    EXPECT_EQ(GetMenuString(bar, 100, nullptr, 0, MF_BYCOMMAND), 12);
    EXPECT_EQ(Text(bar, 999, MF_BYCOMMAND), u"");

    EXPECT_EQ(GetMenuState(bar, 101, MF_BYCOMMAND), MF_GRAYED);
    EXPECT_EQ(GetMenuState(edit, 1, MF_BYPOSITION), MF_SEPARATOR);
    // For a pop-up item the high byte counts the sub-menu's items and the low byte holds the
    // flags: edit has three items, which gives 0x300 beside MF_POPUP.
    EXPECT_EQ(GetMenuState(bar, 1, MF_BYPOSITION), MF_POPUP | (3u << 8));
    EXPECT_EQ(GetMenuState(bar, 7, MF_BYPOSITION), static_cast<UINT>(-1));

    // CheckMenuItem and EnableMenuItem answer the previous state.
    EXPECT_EQ(CheckMenuItem(bar, 100, MF_BYCOMMAND | MF_CHECKED), static_cast<DWORD>(MF_UNCHECKED));
    EXPECT_EQ(CheckMenuItem(bar, 100, MF_BYCOMMAND | MF_UNCHECKED), static_cast<DWORD>(MF_CHECKED));
    EXPECT_EQ(EnableMenuItem(bar, 101, MF_BYCOMMAND | MF_ENABLED), static_cast<BOOL>(MF_GRAYED));
    // A missing item must answer -1, since 0 is MF_ENABLED and so a valid previous state.
    EXPECT_EQ(EnableMenuItem(bar, 999, MF_BYCOMMAND | MF_GRAYED), -1);
    EXPECT_EQ(CheckMenuItem(bar, 999, MF_BYCOMMAND), static_cast<DWORD>(-1));
}

TEST_F(MenuDataTest, InsertModifyRemoveAndDelete) {
    HMENU m = CreatePopupMenu();
    AppendMenu(m, MF_STRING, 1, u"a");
    AppendMenu(m, MF_STRING, 3, u"c");
    ASSERT_TRUE(InsertMenu(m, 3, MF_BYCOMMAND | MF_STRING, 2, u"b")); // before command 3
    ASSERT_TRUE(InsertMenu(m, 0, MF_BYPOSITION | MF_STRING, 0, u"first"));
    // Position -1 stands for the end of the menu.
    ASSERT_TRUE(InsertMenu(m, static_cast<UINT>(-1), MF_BYPOSITION | MF_STRING, 4, u"last"));
    // No item has command 77, so nothing is inserted; the count of five below confirms it.
    EXPECT_FALSE(InsertMenu(m, 77, MF_BYCOMMAND | MF_STRING, 5, u"x"));
    ASSERT_EQ(GetMenuItemCount(m), 5);
    const char16_t* order[] = {u"first", u"a", u"b", u"c", u"last"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Text(m, static_cast<UINT>(i), MF_BYPOSITION), order[i]) << i;
    }

    // ModifyMenu replaces the item; a replaced sub-menu is destroyed with it.
    HMENU sub = CreatePopupMenu();
    AppendMenu(sub, MF_STRING, 50, u"inner");
    // The item is found by command 2 and keeps its position, but the ID argument now carries the
    // sub-menu's handle, so the next change has to name it by position.
    ASSERT_TRUE(ModifyMenu(m, 2, MF_BYCOMMAND | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), u"B"));
    EXPECT_EQ(GetSubMenu(m, 2), sub);
    ASSERT_TRUE(ModifyMenu(m, 2, MF_BYPOSITION | MF_STRING, 20, u"b again"));
    EXPECT_FALSE(IsMenu(sub));
    EXPECT_EQ(GetMenuItemID(m, 2), 20u);

    // RemoveMenu keeps a sub-menu alive, DeleteMenu destroys it.
    HMENU kept = CreatePopupMenu();
    HMENU gone = CreatePopupMenu();
    AppendMenu(m, MF_POPUP, reinterpret_cast<UINT_PTR>(kept), u"kept");
    AppendMenu(m, MF_POPUP, reinterpret_cast<UINT_PTR>(gone), u"gone");
    // kept stands at position 5 and gone at 6. Removing kept moves gone down to 5, which is why
    // the same position is used twice.
    ASSERT_TRUE(RemoveMenu(m, 5, MF_BYPOSITION));
    EXPECT_TRUE(IsMenu(kept));
    ASSERT_TRUE(DeleteMenu(m, 5, MF_BYPOSITION));
    EXPECT_FALSE(IsMenu(gone));
    EXPECT_TRUE(DeleteMenu(m, 1, MF_BYCOMMAND));
    EXPECT_FALSE(DeleteMenu(m, 1, MF_BYCOMMAND));
    // Five items plus kept and gone make seven; less those two and command 1, four remain. The
    // second, failing delete takes nothing away.
    EXPECT_EQ(GetMenuItemCount(m), 4);

    // A menu cannot hold itself or a stale menu.
    EXPECT_FALSE(AppendMenu(m, MF_POPUP, reinterpret_cast<UINT_PTR>(m), u"self"));
    EXPECT_FALSE(AppendMenu(m, MF_POPUP, reinterpret_cast<UINT_PTR>(gone), u"stale"));
}

TEST_F(MenuDataTest, ItemInfoReadsAndWritesWhatTheMaskNames) {
    HMENU m = CreatePopupMenu();
    MENUITEMINFO add{};
    add.cbSize = sizeof add;
    add.fMask = MIIM_FTYPE | MIIM_ID | MIIM_DATA | MIIM_STATE | MIIM_STRING;
    add.fType = MFT_OWNERDRAW | MFT_RADIOCHECK;
    add.fState = MFS_CHECKED | MFS_DEFAULT;
    add.wID = 42;
    add.dwItemData = 0xABCD1234;
    add.dwTypeData = const_cast<LPWSTR>(u"Owner");
    ASSERT_TRUE(InsertMenuItem(m, 0, TRUE, &add));

    MENUITEMINFO got{};
    got.cbSize = sizeof got;
    got.fMask = MIIM_FTYPE | MIIM_ID | MIIM_DATA | MIIM_STATE;
    // FALSE makes 42 a command ID; the calls with TRUE read their number as a position.
    ASSERT_TRUE(GetMenuItemInfo(m, 42, FALSE, &got));
    EXPECT_EQ(got.fType, MFT_OWNERDRAW | MFT_RADIOCHECK);
    EXPECT_EQ(got.fState, MFS_CHECKED | MFS_DEFAULT);
    EXPECT_EQ(got.wID, 42u);
    EXPECT_EQ(got.dwItemData, 0xABCD1234u);

    // The string with a short buffer: cut, terminated, and the length without a buffer.
    TCHAR buf[4] = {u'x', u'x', u'x', u'x'};
    got.fMask = MIIM_STRING;
    got.dwTypeData = buf;
    // On the way in cch counts the terminator too, so 4 leaves room for "Own" and the zero.
    got.cch = 4;
    ASSERT_TRUE(GetMenuItemInfo(m, 0, TRUE, &got));
    EXPECT_EQ(std::u16string(buf), u"Own");
    // With no buffer cch comes back as the full length without the terminator, 5 for "Owner".
    got.dwTypeData = nullptr;
    ASSERT_TRUE(GetMenuItemInfo(m, 0, TRUE, &got));
    EXPECT_EQ(got.cch, 5u);

    // Only the data changes.
    MENUITEMINFO set{};
    set.cbSize = sizeof set;
    set.fMask = MIIM_DATA;
    set.dwItemData = 7;
    ASSERT_TRUE(SetMenuItemInfo(m, 0, TRUE, &set));
    // The type and ID fields of set are zero, so reading them back unchanged shows that fields
    // outside the mask are ignored.
    got.fMask = MIIM_DATA | MIIM_FTYPE | MIIM_ID;
    ASSERT_TRUE(GetMenuItemInfo(m, 0, TRUE, &got));
    EXPECT_EQ(got.dwItemData, 7u);
    EXPECT_EQ(got.fType, MFT_OWNERDRAW | MFT_RADIOCHECK);
    EXPECT_EQ(got.wID, 42u);

    // ModifyMenu with MF_OWNERDRAW takes the item data from the "text" argument.
    AppendMenu(m, MF_STRING, 43, u"plain");
    // 0x55 is no address of a text: MF_OWNERDRAW keeps it from being read as one.
    ASSERT_TRUE(ModifyMenu(m, 43, MF_BYCOMMAND | MF_OWNERDRAW, 43, reinterpret_cast<LPCTSTR>(0x55)));
    got.fMask = MIIM_DATA | MIIM_FTYPE;
    ASSERT_TRUE(GetMenuItemInfo(m, 43, FALSE, &got));
    EXPECT_EQ(got.dwItemData, 0x55u);
    EXPECT_EQ(got.fType & MFT_OWNERDRAW, MFT_OWNERDRAW);

    got.cbSize = 8; // too small a record
    EXPECT_FALSE(GetMenuItemInfo(m, 0, TRUE, &got));
    EXPECT_FALSE(GetMenuItemInfo(m, 9, TRUE, &got));
}

TEST_F(MenuDataTest, RadioItemsAndTheDefaultItem) {
    HMENU m = CreatePopupMenu();
    // Only command 10 starts checked. It lies outside the radio range 11 to 13, so its check has
    // to survive.
    for (UINT id = 10; id <= 14; ++id) {
        AppendMenu(m, MF_STRING | (id == 10 ? MF_CHECKED : 0), id, u"item");
    }
    ASSERT_TRUE(CheckMenuRadioItem(m, 11, 13, 12, MF_BYCOMMAND));
    // Positions 0 to 4 hold commands 10 to 14, so the radio mark belongs at position 2, command
    // 12.
    const UINT want[] = {MF_CHECKED, 0, MF_CHECKED | MFT_RADIOCHECK, 0, 0};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(GetMenuState(m, static_cast<UINT>(i), MF_BYPOSITION), want[i]) << i;
    }
    // The item to check must lie within the range.
    EXPECT_FALSE(CheckMenuRadioItem(m, 11, 13, 99, MF_BYCOMMAND));

    EXPECT_EQ(GetMenuDefaultItem(m, FALSE, 0), static_cast<UINT>(-1));
    ASSERT_TRUE(SetMenuDefaultItem(m, 3, TRUE));
    // FALSE asks for the command ID and TRUE for the position of the same item: position 3 holds
    // command 13.
    EXPECT_EQ(GetMenuDefaultItem(m, FALSE, 0), 13u);
    EXPECT_EQ(GetMenuDefaultItem(m, TRUE, 0), 3u);
    ASSERT_TRUE(SetMenuDefaultItem(m, 14, FALSE)); // one default at a time
    EXPECT_EQ(GetMenuDefaultItem(m, TRUE, 0), 4u);
    // Graying does not clear the default. The plain query passes over a disabled item, and
    // GMDI_USEDISABLED still finds it at position 4.
    EnableMenuItem(m, 14, MF_GRAYED);
    EXPECT_EQ(GetMenuDefaultItem(m, TRUE, 0), static_cast<UINT>(-1));
    EXPECT_EQ(GetMenuDefaultItem(m, TRUE, GMDI_USEDISABLED), 4u);
    // Item -1 clears the default.
    ASSERT_TRUE(SetMenuDefaultItem(m, static_cast<UINT>(-1), TRUE));
    EXPECT_EQ(GetMenuDefaultItem(m, TRUE, GMDI_USEDISABLED), static_cast<UINT>(-1));
    EXPECT_FALSE(SetMenuDefaultItem(m, 77, FALSE));
}

// Takes the handles in the order they are reported. It stands outside the test because the
// listener captures nothing.
std::vector<HMENU> g_destroyed;

TEST_F(MenuDataTest, ListenersHearOfEveryHandleThatGoesStale) {
    // Keeps a repeated run in one process from adding a second listener, which would record each
    // handle twice.
    static bool added = false;
    if (!added) {
        platform::AddMenuDestroyedListener([](HMENU h) { g_destroyed.push_back(h); });
        added = true;
    }
    g_destroyed.clear();
    HMENU top = CreateMenu();
    HMENU a = CreatePopupMenu();
    HMENU b = CreatePopupMenu();
    HMENU c = CreatePopupMenu();
    AppendMenu(a, MF_POPUP, reinterpret_cast<UINT_PTR>(b), u"b");
    AppendMenu(top, MF_POPUP, reinterpret_cast<UINT_PTR>(a), u"a");
    AppendMenu(top, MF_POPUP, reinterpret_cast<UINT_PTR>(c), u"c");
    // top holds a at position 0 and c at 1, so c alone goes here.
    DeleteMenu(top, 1, MF_BYPOSITION);
    EXPECT_EQ(g_destroyed, std::vector<HMENU>{c});
    g_destroyed.clear();
    DestroyMenu(top);
    // A parent is reported before the menus below it: top, then a, then b inside a.
    EXPECT_EQ(g_destroyed, (std::vector<HMENU>{top, a, b}));
    g_destroyed.clear();
    EXPECT_FALSE(DestroyMenu(top));
    EXPECT_TRUE(g_destroyed.empty());
}

TEST_F(MenuDataTest, SystemMenuIsAPerWindowCopyThatGoesWithTheWindow) {
    HWND a = Top();
    HWND b = Top();
    HMENU sa = GetSystemMenu(a, FALSE);
    ASSERT_NE(sa, nullptr);
    // Asking again gives the same copy, while another window has its own.
    EXPECT_EQ(GetSystemMenu(a, FALSE), sa);
    EXPECT_NE(GetSystemMenu(b, FALSE), sa);
    EXPECT_EQ(GetMenuState(sa, SC_CLOSE, MF_BYCOMMAND) & MF_DEFAULT, MF_DEFAULT);
    // TRUE resets the menu: the earlier copy is destroyed and null is returned, so a new handle
    // has to be fetched with FALSE.
    EXPECT_EQ(GetSystemMenu(a, TRUE), nullptr);
    EXPECT_FALSE(IsMenu(sa));
    HMENU again = GetSystemMenu(a, FALSE);
    DestroyWindow(a);
    EXPECT_FALSE(IsMenu(again));
}

} // namespace
