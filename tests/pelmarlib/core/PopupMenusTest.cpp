// Context menus: the library's menu look, item states from the owner's routing (or a co-window)
// before the menu opens, the chosen command returned and, unless asked otherwise, sent to the owner.

#include "pelmarlib/core/PopupMenus.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "pelmarlib/app/CXMenu.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/controls/ColorFunctions.h"
#include "platform/base/crt/Locale.h"
#include "platform/afx/CDialog.h"
#include "platform/win/menu/MenuScript.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/pelmarlib/forms/CoWndTestSupport.h"
#include "tests/platform/afx/AfxTestFixture.h"
#include "tests/support/ControlLayout.h"

namespace {

using platform::test::ChooseMenuCommand;
using platform::test::kModalPopupMenu;
using platform::test::ModalContext;
using platform::test::ScriptModal;

// Handles 1001 to 1003; its update handler disables 1001.
class CCmdOwner : public CWnd {
public:
    // Ids are kept in the order they arrive, so a test can show both that a command reached this
    // window and that nothing was sent.
    std::vector<UINT> commands;
    void OnUpdateOff(CCmdUI* ui) { ui->Enable(FALSE); }
    void OnCommand(UINT id) { commands.push_back(id); }
    DECLARE_MESSAGE_MAP()
};

// 1002 and 1003 have a command handler but no update handler, so command routing enables them,
// while 1004 has neither and is greyed. Asking this window therefore gives greyed, enabled,
// enabled, greyed for 1001 to 1004.
BEGIN_MESSAGE_MAP(CCmdOwner, CWnd)
ON_UPDATE_COMMAND_UI(1001, &CCmdOwner::OnUpdateOff)
ON_COMMAND_RANGE(1001, 1003, &CCmdOwner::OnCommand)
END_MESSAGE_MAP()

class CCmdDialog : public CDialog {
public:
    std::vector<UINT> commands;
    void OnCommand(UINT id) { commands.push_back(id); }
    DECLARE_MESSAGE_MAP()
};

// The range takes in 1004 and there is no update handler, so this dialog leaves 1001 enabled where
// CCmdOwner would disable it. That difference shows which of the two was asked.
BEGIN_MESSAGE_MAP(CCmdDialog, CDialog)
ON_COMMAND_RANGE(1001, 1004, &CCmdDialog::OnCommand)
END_MESSAGE_MAP()

class PopupMenusTest : public afxtest::AfxTest {
protected:
    // The starting states are the reverse of what CCmdOwner's routing gives: 1001 and 1004 start
    // enabled, 1002 and 1003 greyed. An update that did not run is then visible on each of the
    // four items.
    void SetUp() override {
        AfxTest::SetUp();
        ASSERT_TRUE(menu.CreatePopupMenu());
        menu.AppendMenu(MF_STRING, 1001, u"&Off");
        menu.AppendMenu(MF_STRING | MF_GRAYED, 1002, u"&Two");
        ASSERT_TRUE(sub.CreatePopupMenu());
        sub.AppendMenu(MF_STRING | MF_GRAYED, 1003, u"Three");
        sub.AppendMenu(MF_STRING, 1004, u"Nobody");
        // Detach hands the sub-menu's handle to the parent menu, which destroys it together with
        // itself, so TearDown destroys just the one menu.
        menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(sub.Detach()), u"More");
    }
    void TearDown() override {
        menu.DestroyMenu();
        AfxTest::TearDown();
    }
    // A search by command also looks into sub-menus, so 1003 and 1004 are found through the top
    // menu. An id that is not in the menu gives a state of all ones and would read as greyed.
    bool Grayed(UINT id) { return (menu.GetMenuState(id, MF_BYCOMMAND) & MF_GRAYED) != 0; }
    bool Checked(UINT id) { return (menu.GetMenuState(id, MF_BYCOMMAND) & MF_CHECKED) != 0; }

    CMenu menu;
    CMenu sub;
};

TEST_F(PopupMenusTest, UpdatesTheItemsThroughTheOwnerAndSendsTheChosenCommand) {
    CCmdOwner owner;
    ASSERT_NE(MakePopup(owner), nullptr);
    CWnd control;
    ASSERT_NE(MakeChild(control, owner, 10), nullptr);
    std::vector<bool> grayed;
    // The callback runs while the menu is open, so the states it reads are those the user would
    // see. Its return value stands for the chosen command.
    ScriptModal(kModalPopupMenu, [&](ModalContext&) -> INT_PTR {
        for (UINT id = 1001; id <= 1004; ++id) {
            grayed.push_back(Grayed(id));
        }
        return 1003; // inside the sub-menu
    });
    // The menu is tracked for the child control, yet the update states and the command come from
    // its parent. With no flags the id is both returned and sent, once.
    EXPECT_EQ(XTrackPopupMenu(&menu, &control, 0), 1003u);
    EXPECT_EQ(grayed, (std::vector<bool>{true, false, false, true}));
    EXPECT_EQ(owner.commands, (std::vector<UINT>{1003}));
    owner.DestroyWindow();
}

TEST_F(PopupMenusTest, ADisabledByUpdateItemCannotBeChosen) {
    CCmdOwner owner;
    ASSERT_NE(MakePopup(owner), nullptr);
    owner.ShowWindow(SW_SHOW); // keys reach the menu of an active window
    CWnd control;
    ASSERT_NE(MakeChild(control, owner, 10), nullptr);
    // Down selects the first item, 1001, and Return tries to choose it. The update has greyed it
    // by then, so the call returns 0 and nothing is sent.
    ScriptModal(kModalPopupMenu, platform::test::PressMenuKeys({VK_DOWN, VK_RETURN}));
    EXPECT_EQ(XTrackPopupMenu(&menu, &control, 0), 0u);
    EXPECT_TRUE(owner.commands.empty());
    owner.DestroyWindow();
}

TEST_F(PopupMenusTest, WithoutUpdateTheStatesStay) {
    CCmdOwner owner;
    ASSERT_NE(MakePopup(owner), nullptr);
    owner.ShowWindow(SW_SHOW);
    CWnd control;
    ASSERT_NE(MakeChild(control, owner, 10), nullptr);
    // The same keys that cannot choose the disabled item chooses it when it stays enabled.
    ScriptModal(kModalPopupMenu, platform::test::PressMenuKeys({VK_DOWN, VK_RETURN}));
    // Without the update 1001 keeps the enabled state from SetUp and can be chosen, and 1002 stays
    // greyed although the owner has a handler for it.
    EXPECT_EQ(XTrackPopupMenu(&menu, &control, xtpmNoUpdate), 1001u);
    EXPECT_FALSE(Grayed(1001));
    EXPECT_TRUE(Grayed(1002));
    owner.DestroyWindow();
}

TEST_F(PopupMenusTest, ReturnOnlyFindsTheDialogAboveAndSendsNothing) {
    CCmdDialog dlg;
    ASSERT_TRUE(dlg.CreateEx(0, kClass, u"dlg", WS_POPUP, CRect(100, 100, 400, 300), nullptr, 0));
    CCmdOwner group; // between the control and the dialog; it would disable 1001
    ASSERT_NE(MakeChild(group, dlg, 5), nullptr);
    CWnd control;
    ASSERT_NE(MakeChild(control, group, 10), nullptr);
    // It starts as true so that a callback which did not run would fail the check below.
    bool offGrayed = true;
    ScriptModal(kModalPopupMenu, [&](ModalContext&) -> INT_PTR {
        offGrayed = Grayed(1001);
        return 1001;
    });
    EXPECT_EQ(XTrackPopupMenu(&menu, &control, xtpmReturnOnly), 1001u);
    EXPECT_FALSE(offGrayed); // the dialog, not the group, was asked
    // The queue is emptied first, so a command that was posted rather than sent would also show up
    // in the two lists.
    platform::test::RunUntilIdle();
    EXPECT_TRUE(dlg.commands.empty());
    EXPECT_TRUE(group.commands.empty());
    dlg.DestroyWindow();
}

TEST_F(PopupMenusTest, AtAPositionTheCommandIsOnlyReturned) {
    CCmdOwner owner;
    ASSERT_NE(MakePopup(owner), nullptr);
    // Round 0 leaves the states alone and round 1 updates them from the owner; in both the command
    // is returned and not sent.
    for (const int update : {0, 1}) {
        SCOPED_TRACE(update);
        bool offGrayed = false;
        ScriptModal(kModalPopupMenu, [&](ModalContext&) -> INT_PTR {
            offGrayed = Grayed(1001);
            return 1002; // greyed before an update, which enables it
        });
        // The states are set again in each round because an update changes the menu itself. In
        // round 1 1002 starts greyed and the owner's handler must enable it, while 1001 starts
        // enabled and must end greyed.
        menu.EnableMenuItem(1001, MF_ENABLED);
        menu.EnableMenuItem(1002, update ? MF_GRAYED : MF_ENABLED);
        EXPECT_EQ(XTrackPopupMenu(&menu, &owner, CPoint(150, 150), update), 1002u);
        EXPECT_EQ(offGrayed, update == 1);
    }
    platform::test::RunUntilIdle();
    EXPECT_TRUE(owner.commands.empty());
    owner.DestroyWindow();
}

TEST_F(PopupMenusTest, TheModalSearchTakesTheStatesFromTheModalDialogsCoWindow) {
    CPelmarApp app;
    {
        // Handles 1001 (ticked) and 1003.
        cowndtest::CCoTestDialog dlg;
        dlg.handles = {1001, 1003};
        // Both handled ids are ticked, so 1001 and 1003 must come out enabled and checked, and the
        // unhandled 1002 and 1004 greyed.
        dlg.checked = {1001, 1003};
        ASSERT_TRUE(dlg.CreateEx(0, kClass, u"dlg", WS_POPUP, CRect(100, 100, 400, 300), nullptr, 0));
        // This control's own map would grey 1001 and enable 1002, the opposite of the dialog's
        // answer for both, so the result shows which one decided.
        CCmdOwner control;
        ASSERT_NE(MakeChild(control, dlg, 10), nullptr);
        UpdateMenuItemStates(&menu, &control, TRUE);
        EXPECT_FALSE(Grayed(1001));
        EXPECT_TRUE(Checked(1001));
        EXPECT_TRUE(Grayed(1002));
        EXPECT_FALSE(Grayed(1003));
        EXPECT_TRUE(Checked(1003));
        EXPECT_TRUE(Grayed(1004));
        // Without the search the owner's routing decides.
        UpdateMenuItemStates(&menu, &control, FALSE);
        // The same menu is updated a second time, so both states must flip: 1001 from enabled to
        // greyed and 1002 from greyed to enabled.
        EXPECT_TRUE(Grayed(1001));
        EXPECT_FALSE(Grayed(1002));
        dlg.DestroyWindow();
    }
    // The C runtime locale belongs to the whole process, so it is reset before the next test runs.
    platform::ResetCrtLocale();
}

TEST_F(PopupMenusTest, AModelessDialogsCoWindowIsNotAsked) {
    CPelmarApp app;
    {
        class CModeless : public cowndtest::CCoTestDialog {
        public:
            // A zero here makes the dialog count as modeless, and the states are then expected
            // from the control's own map even though the search was requested.
            int IsModal() override { return 0; }
        } dlg;
        dlg.handles = {1002};
        ASSERT_TRUE(dlg.CreateEx(0, kClass, u"dlg", WS_POPUP, CRect(100, 100, 400, 300), nullptr, 0));
        CCmdOwner control;
        ASSERT_NE(MakeChild(control, dlg, 10), nullptr);
        UpdateMenuItemStates(&menu, &control, TRUE);
        EXPECT_TRUE(Grayed(1001)); // the control's routing
        EXPECT_FALSE(Grayed(1002));
        dlg.DestroyWindow();
    }
    platform::ResetCrtLocale();
}

// Handles the dynamic ids only, every one of them ticked.
class CDynamicOwner : public CCoWnd {
public:
    // Ids below 40000 get null, which leaves the fixed items to the window's routing.
    CCoWnd* CanProcessCommand(UINT nID) override { return nID >= 40000 ? this : nullptr; }
    // The test below expects this value to come out as an item that is enabled and ticked.
    DWORD GetCoCommandState(UINT) override { return 2; }
};

TEST_F(PopupMenusTest, ADynamicItemTakesItsStateFromItsCoWindow) {
    {
        CPelmarApp app;
        // It is declared after the application and so is destroyed before it.
        CDynamicOwner owner;
        const UINT dynamic = owner.RegisterDynCommand(u"Report");
        // The id is handed out at run time. It must lie in the range that CanProcessCommand
        // claims, or the rest of the test would prove nothing.
        ASSERT_GE(dynamic, 40000u);
        // Position 2 is the "More" sub-menu, after the two plain items. The new item starts
        // greyed, so its enabling must come from the update.
        menu.GetSubMenu(2)->AppendMenu(MF_STRING | MF_GRAYED, dynamic, u"Report");
        CCmdOwner window;
        ASSERT_NE(MakePopup(window), nullptr);
        UpdateMenuItemStates(&menu, &window, FALSE);
        EXPECT_FALSE(Grayed(dynamic)); // the window knows nothing of it
        EXPECT_TRUE(Checked(dynamic));
        EXPECT_TRUE(Grayed(1001)); // the others still follow the window
        EXPECT_FALSE(Grayed(1002));
        window.DestroyWindow();
    }
    platform::ResetCrtLocale();
}

} // namespace

namespace {

TEST_F(PopupMenusTest, AContextMenuTakesTheLookAndAMnemonicChoosesItsCommand) {
    // Held by pointer so that the application can be destroyed by hand before the locale is reset.
    std::unique_ptr<CPelmarApp> app = std::make_unique<CPelmarApp>();
    // The menu registries are static and outlive a test, so they are emptied before and after this
    // one.
    CXMenu::ResetRegistries();
    app->MapString(u"&Two", u"&Twice");
    CCmdOwner owner; // it does not host the look itself
    ASSERT_NE(MakePopup(owner), nullptr);
    owner.ShowWindow(SW_SHOW);
    CXMenu::SetXPLookNFeel(&owner);
    CWnd control;
    ASSERT_NE(MakeChild(control, owner, 10), nullptr);
    bool drawn = false;
    ScriptModal(kModalPopupMenu, [&](ModalContext& ctx) -> INT_PTR {
        const platform::test::MenuLoopDetails* d = platform::test::MenuDetails(ctx);
        EXPECT_NE(d, nullptr);
        // EXPECT_NE does not stop the callback, and ASSERT cannot be used in a function that
        // returns a value, so the missing popup is handled here by choosing nothing.
        if (d == nullptr || d->popup == nullptr) {
            return 0;
        }
        // The first item is drawn in the look: the pale icon column at its left.
        HDC dc = GetWindowDC(d->popup);
        // A window DC has its origin at the corner of the whole window, frame included, so the
        // point (5, 8) is counted from there.
        drawn = GetPixel(dc, 5, 8) == HLS_Adjust(GetSysColor(COLOR_BTNFACE), 0, 0.2, 0);
        ReleaseDC(d->popup, dc);
        const char* dir = std::getenv("PELMAR_TEST_OUTPUT");
        const std::filesystem::path out = std::filesystem::path(dir != nullptr ? dir : "test-output");
        std::filesystem::create_directories(out);
        ExpectDrawnWindowSound(d->popup);
        EXPECT_TRUE(platform::SaveTopLevelWindowPng(d->popup, (out / "OwnerDrawnMenu.png").string().c_str()));
        // The key comes last because choosing an item closes the menu, and the pixel and the
        // picture need it open. 1002 started greyed, so T can choose it just because the update
        // enabled it.
        return platform::test::PressMenuKeys({'T'})(ctx); // "&Twice", owner-drawn: WM_MENUCHAR
    });
    EXPECT_EQ(XTrackPopupMenu(&menu, &control, 0), 1002u);
    EXPECT_TRUE(drawn);
    EXPECT_EQ(owner.commands, (std::vector<UINT>{1002}));
    // The items stay owner-drawn after the menu closes and keep their ids. The caption registry
    // holds the text before translation, "&Two" and not "&Twice".
    EXPECT_TRUE(CXMenu::IsOwnerDrawn(menu.m_hMenu));
    EXPECT_EQ(menu.GetMenuItemID(0), 1001u);
    EXPECT_EQ(CXMenu::ms_sCaptions[1002], CString(u"&Two"));
    owner.DestroyWindow();
    CXMenu::ResetRegistries();
    app.reset();
    platform::ResetCrtLocale();
}

} // namespace

namespace {

TEST_F(PopupMenusTest, TheOwnersProcedureComesBackAfterTheMenuEvenWhenMenusNest) {
    CCmdOwner owner;
    ASSERT_NE(MakePopup(owner), nullptr);
    owner.ShowWindow(SW_SHOW);
    // Remembered before any menu opens, to be compared once the menu and the nested attempt are
    // over.
    const LONG_PTR original = GetWindowLongPtr(owner.m_hWnd, GWLP_WNDPROC);
    CMenu other;
    ASSERT_TRUE(other.CreatePopupMenu());
    other.AppendMenu(MF_STRING, 1003, u"&Three");
    // 99 is neither a command of these menus nor 0, so the nested call must have returned 0 itself
    // for the check to hold.
    UINT nested = 99;
    ScriptModal(kModalPopupMenu, [&](ModalContext& ctx) -> INT_PTR {
        // A second menu for the same owner while the first is open cannot open.
        nested = XTrackPopupMenu(&other, &owner, CPoint(10, 10), FALSE);
        // The owner still gets what is sent to it.
        owner.SendMessage(WM_COMMAND, 1003, 0);
        return platform::test::PressMenuKeys({'T'})(ctx);
    });
    EXPECT_EQ(XTrackPopupMenu(&menu, &owner, CPoint(150, 150), FALSE), 0u); // "&Two" is greyed
    EXPECT_EQ(nested, 0u);
    // The single 1003 is the message sent by hand from inside the callback. Neither menu
    // contributed a command.
    EXPECT_EQ(owner.commands, (std::vector<UINT>{1003}));
    EXPECT_EQ(GetWindowLongPtr(owner.m_hWnd, GWLP_WNDPROC), original);
    // This menu was not attached to a parent, so nothing else destroys it.
    other.DestroyMenu();
    owner.DestroyWindow();
}

} // namespace
