// Framework menus: wrappers stable per menu, update handlers run over the items of a pop-up when it
// opens, tracked menus returning or sending the chosen command, owner-drawn items drawn by their
// menu object.

#include <string>
#include <vector>

#include "platform/afx/CMenu.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/menu/MenuScript.h"
#include "tests/platform/afx/AfxTestFixture.h"

namespace {

using afxtest::AfxTest;
using platform::test::kModalPopupMenu;
using platform::test::ModalContext;
using platform::test::ScriptModal;

class CMenuTest : public AfxTest {};

// The items of a pop-up follow its own entry, and MF_END closes the level it stands in. "E&xit"
// ends the File pop-up, "&Help" is the last entry of the bar, and "&About" ends Help. That makes
// two entries on the bar.
const MENUTABLEITEM kMenuTable[] = {
    {MF_POPUP, 0, u"&File"},          {0, 57601, u"&Open"},       {MF_END, 57665, u"E&xit"},
    {MF_POPUP | MF_END, 0, u"&Help"}, {MF_END, 57664, u"&About"},
};
// Stands at namespace scope, so the table is registered under 7300 before a test body loads it.
const platform::MenuRegistration s_menu(u"platform_tests", platform::ResourceModuleKind::Program, 7300,
                                        kMenuTable);

TEST_F(CMenuTest, LoadsTheMenuTableResourceAndSetsItOnAWindow) {
    CMenu bar;
    ASSERT_TRUE(bar.LoadMenu(7300));
    EXPECT_FALSE(CMenu().LoadMenu(7301)); // no such resource
    EXPECT_EQ(bar.GetMenuItemCount(), 2);
    CMenu* file = bar.GetSubMenu(0);
    ASSERT_NE(file, nullptr);
    // Position 1 in the File pop-up is "E&xit".
    EXPECT_EQ(file->GetMenuItemID(1), 57665u);
    CWnd w;
    ASSERT_TRUE(w.CreateEx(0, kClass, u"frame", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 200), nullptr, 0));
    ASSERT_TRUE(w.SetMenu(&bar));
    // The very same object comes back, not a new wrapper around the handle.
    EXPECT_EQ(w.GetMenu(), &bar);
    // Destroying a window destroys the menu set on it, and this one belongs to bar, so it is taken
    // off first.
    w.SetMenu(nullptr);
    w.DestroyWindow();
}

TEST_F(CMenuTest, WrappersStayThePerMenuAndGoWithIt) {
    HMENU a = ::CreatePopupMenu();
    HMENU b = ::CreatePopupMenu();
    CMenu* wa = CMenu::FromHandle(a);
    EXPECT_EQ(CMenu::FromHandle(a), wa);
    EXPECT_NE(CMenu::FromHandle(b), wa);
    // FromHandle makes a temporary wrapper, which the permanent lookup does not report.
    EXPECT_EQ(CMenu::FromHandlePermanent(a), nullptr);
    {
        CMenu owned;
        // This menu already had a temporary wrapper from the lookup above; once attached, both
        // lookups must give the owning object.
        ASSERT_TRUE(owned.Attach(b));
        EXPECT_EQ(CMenu::FromHandle(b), &owned);
        EXPECT_EQ(CMenu::FromHandlePermanent(b), &owned);
    } // the owning object destroys its menu
    EXPECT_FALSE(::IsMenu(b));
    ::DestroyMenu(a);
    // The wrapper outlives its menu for now, though its handle is dead. After the next line wa
    // must not be used.
    EXPECT_FALSE(::IsMenu(wa->GetSafeHmenu()));
    CMenu::DeleteTempMap(); // the dead menu's wrapper goes
    // A new menu may be given the value of a destroyed handle, so its wrapper must not be a stale
    // one.
    HMENU c = ::CreatePopupMenu();
    EXPECT_EQ(CMenu::FromHandle(c)->m_hMenu, c);
    ::DestroyMenu(c);
}

TEST_F(CMenuTest, ItemOperationsAndSubMenus) {
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    CMenu sub;
    ASSERT_TRUE(sub.CreatePopupMenu());
    sub.AppendMenu(MF_STRING, 21, u"Inner");
    menu.AppendMenu(MF_STRING, 11, u"&Open");
    menu.AppendMenu(MF_SEPARATOR);
    // Detach gives up ownership: the pop-up now belongs to menu and is destroyed with it.
    // Otherwise both objects would destroy it.
    menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(sub.Detach()), u"More");
    EXPECT_EQ(menu.GetMenuItemCount(), 3);
    EXPECT_EQ(menu.GetMenuItemID(0), 11u);
    // A pop-up entry has no command id, and -1 says so.
    EXPECT_EQ(menu.GetMenuItemID(2), static_cast<UINT>(-1));
    CMenu* inner = menu.GetSubMenu(2);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(menu.GetSubMenu(2), inner);
    EXPECT_EQ(inner->GetMenuItemID(0), 21u);
    CString text;
    // The result is the length, with the ampersand counted: "&Open" is 5.
    EXPECT_EQ(menu.GetMenuString(11, text, MF_BYCOMMAND), 5);
    EXPECT_EQ(text, u"&Open");
    menu.CheckMenuItem(11, MF_BYCOMMAND | MF_CHECKED);
    EXPECT_NE(menu.GetMenuState(11, MF_BYCOMMAND) & MF_CHECKED, 0u);
    // Deleting a pop-up entry destroys the pop-up too, so inner is no longer valid. The text item
    // and the separator remain.
    EXPECT_TRUE(menu.DeleteMenu(2, MF_BYPOSITION));
    EXPECT_EQ(menu.GetMenuItemCount(), 2);
}

class CUpdatingWnd : public CWnd {
public:
    std::vector<UINT> commands;
    void OnInitMenuPopup(CMenu* pPopupMenu, UINT, BOOL bSysMenu) {
        if (!bSysMenu) {
            // TRUE asks for items without any handler to be disabled, which is what greys 1004
            // below.
            AfxUpdateMenuPopup(this, pPopupMenu, TRUE);
        }
    }
    void OnUpdateOff(CCmdUI* ui) {
        ui->Enable(FALSE);
        ui->SetCheck(1);
    }
    void OnUpdateOn(CCmdUI* ui) {
        ui->Enable(TRUE);
        ui->SetText(u"Renamed");
    }
    void OnCommand(UINT id) { commands.push_back(id); }
    DECLARE_MESSAGE_MAP()
};

// 1001 has an update handler alone, 1002 has both kinds, 1003 has a command handler alone and 1004
// has neither.
BEGIN_MESSAGE_MAP(CUpdatingWnd, CWnd)
ON_WM_INITMENUPOPUP()
ON_UPDATE_COMMAND_UI(1001, &CUpdatingWnd::OnUpdateOff)
ON_UPDATE_COMMAND_UI(1002, &CUpdatingWnd::OnUpdateOn)
ON_COMMAND_RANGE(1002, 1003, &CUpdatingWnd::OnCommand)
END_MESSAGE_MAP()

struct MenuState {
    bool grayed;
    bool checked;
};

TEST_F(CMenuTest, UpdateHandlersSetTheItemsWhenThePopupOpens) {
    CUpdatingWnd w;
    ASSERT_NE(MakePopup(w), nullptr);
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendMenu(MF_STRING, 1001, u"Off");
    // 1002 and 1003 start greyed while 1001 and 1004 start enabled, so every expected state is the
    // opposite of the first one and must come from the update.
    menu.AppendMenu(MF_STRING | MF_GRAYED, 1002, u"On");
    menu.AppendMenu(MF_STRING | MF_GRAYED, 1003, u"Handled");
    menu.AppendMenu(MF_STRING, 1004, u"Nobody");
    std::vector<MenuState> states;
    CString renamed;
    // Runs while the pop-up is open, after its items were updated. Capturing by reference is fine
    // because TrackPopupMenu runs it before returning.
    ScriptModal(kModalPopupMenu, [&](ModalContext&) -> INT_PTR {
        for (UINT id = 1001; id <= 1004; ++id) {
            const UINT s = menu.GetMenuState(id, MF_BYCOMMAND);
            states.push_back({(s & MF_GRAYED) != 0, (s & MF_CHECKED) != 0});
        }
        menu.GetMenuString(1002, renamed, MF_BYCOMMAND);
        return 1002;
    });
    // With TPM_RETURNCMD the result is the chosen command's id; without it, as further down, it
    // only tells success.
    const BOOL chosen = menu.TrackPopupMenu(TPM_RETURNCMD, 10, 10, &w);
    EXPECT_EQ(chosen, 1002);
    ASSERT_EQ(states.size(), 4u);
    EXPECT_TRUE(states[0].grayed);  // its handler disabled it
    EXPECT_TRUE(states[0].checked); // and checked it
    EXPECT_FALSE(states[1].grayed); // enabled by its handler
    EXPECT_FALSE(states[2].grayed); // a command handler exists
    EXPECT_TRUE(states[3].grayed);  // nobody handles it
    EXPECT_EQ(renamed, u"Renamed");
    // A command from a menu is posted, so the queue is run before concluding that none came.
    platform::test::RunUntilIdle();
    EXPECT_TRUE(w.commands.empty()); // TPM_RETURNCMD sends nothing

    ScriptModal(kModalPopupMenu, platform::test::ChooseMenuCommand(1003));
    EXPECT_TRUE(menu.TrackPopupMenu(0, 10, 10, &w));
    platform::test::RunUntilIdle();
    EXPECT_EQ(w.commands, (std::vector<UINT>{1003}));
    w.DestroyWindow();
}

class COwnerMenu : public CMenu {
public:
    std::vector<ULONG_PTR> drawn;
    // Records the item's data instead of painting, which shows both that the call arrived and for
    // which item.
    void DrawItem(LPDRAWITEMSTRUCT d) override { drawn.push_back(d->itemData); }
};

TEST_F(CMenuTest, OwnerDrawnItemsAreDrawnByTheirMenuObject) {
    CWnd w;
    ASSERT_NE(MakePopup(w), nullptr);
    COwnerMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    // For an owner-drawn item the text argument is a value of the caller's, not a string; it comes
    // back as itemData.
    menu.AppendMenu(MF_OWNERDRAW, 1, reinterpret_cast<LPCTSTR>(static_cast<ULONG_PTR>(77)));
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_MENU;
    dis.itemID = 1;
    // For a menu item this field carries the menu's handle instead of a window's, and through it
    // the window finds the menu object that draws.
    dis.hwndItem = reinterpret_cast<HWND>(menu.m_hMenu);
    dis.itemData = 77;
    EXPECT_EQ(SendMessage(w.m_hWnd, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis)), TRUE);
    EXPECT_EQ(menu.drawn, (std::vector<ULONG_PTR>{77}));
    w.DestroyWindow();
}

} // namespace
