/*
 * Tests a window's menu bar from the outside: its layout, painting, keyboard and mouse handling,
 * the system menu and the menu's lifetime. The fixture builds a frame and a separate bar, and a
 * test joins them with SetMenu when it needs the bar. Input is then injected, and a script queued
 * beforehand with ScriptModal acts inside the menu loop, where the test has no control of its own.
 * RunUntilIdle lets the work finish, after which the results are read from the shared message log.
 * So a script has to be queued before the input that opens the menu, and the log cleared before a
 * new round is judged.
 */
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/win/WinApi.h"
#include "platform/win/menu/MenuScript.h"
#include "platform/win/test/ModalScript.h"
#include "platform/win/window/WindowSurface.h"
#include "platform/win/window/WindowSurfaceInternal.h"
#include "tests/platform/win/test/WinTestFixture.h"
#include "tests/support/ControlLayout.h"

using wintest::Logged;
using wintest::WinTest;
namespace pt = platform::test;

namespace {

// A frame with the bar "&File" (New 100, Exit 101), "&Edit" (Copy 200, Paste 201), "&Go" (a command).
class MenuBarTest : public WinTest {
protected:
    // The bar is left unattached, so that a test can measure the frame without it or change the
    // items first. By position the items are 0 "File", 1 "Edit" and 2 "Go"; the tests address them
    // by these numbers.
    void SetUp() override {
        WinTest::SetUp();
        frame = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {100, 100, 500, 400});
        bar = CreateMenu();
        file = CreatePopupMenu();
        edit = CreatePopupMenu();
        AppendMenu(file, MF_STRING, 100, u"&New");
        AppendMenu(file, MF_STRING, 101, u"E&xit");
        AppendMenu(edit, MF_STRING, 200, u"&Copy");
        AppendMenu(edit, MF_STRING, 201, u"&Paste");
        AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), u"&File");
        AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(edit), u"&Edit");
        AppendMenu(bar, MF_STRING, 300, u"&Go");
        platform::test::RunUntilIdle();
        // Creating the window logs messages too. They are run out and dropped here, so that the
        // exact counts in the tests cover only what the test itself causes.
        log.clear();
    }

    // The rectangle is in screen coordinates, the same space the mouse helpers and WM_NCHITTEST
    // use. A failed lookup is recorded but does not stop the test, which goes on with an empty
    // rectangle.
    RECT ItemRect(int pos) {
        RECT r{};
        EXPECT_TRUE(GetMenuItemRect(frame, bar, static_cast<UINT>(pos), &r));
        return r;
    }

    static POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

    // The IDs chosen since the log was last cleared, in order. The whole wParam is kept: for a
    // menu command its high word is 0, so it equals the item's ID, such as 200 for Copy.
    std::vector<WPARAM> Commands() const {
        std::vector<WPARAM> out;
        for (const Logged& l : Find(WM_COMMAND, frame)) {
            out.push_back(l.wParam);
        }
        return out;
    }

    // The menus WM_INITMENUPOPUP opened, in order.
    std::vector<HMENU> Opened() const {
        std::vector<HMENU> out;
        for (const Logged& l : Find(WM_INITMENUPOPUP, frame)) {
            out.push_back(reinterpret_cast<HMENU>(l.wParam));
        }
        return out;
    }

    // Until SetMenu succeeds the bar belongs to no window and outlives the frame. Once attached,
    // it is destroyed with the frame and takes both pop-ups with it.
    HWND frame = nullptr;
    HMENU bar = nullptr;
    HMENU file = nullptr;
    HMENU edit = nullptr;
};

TEST_F(MenuBarTest, TheBarTakesItsRowFromTheClientAreaAndHitTestsAsMenu) {
    RECT before{};
    GetClientRect(frame, &before);
    ASSERT_TRUE(SetMenu(frame, bar));
    EXPECT_EQ(GetMenu(frame), bar);
    RECT after{};
    GetClientRect(frame, &after);
    // One row is expected because the three short captions fit side by side in the 400 wide frame.
    // The client rectangle starts at 0, so the difference of the bottoms is the height lost.
    EXPECT_EQ(before.bottom - after.bottom, GetSystemMetrics(SM_CYMENU));
    EXPECT_EQ(after.right, before.right);

    // The bar lies between the caption and the client area.
    POINT client{0, 0};
    ClientToScreen(frame, &client);
    const RECT first = ItemRect(0);
    EXPECT_EQ(first.bottom, client.y);
    EXPECT_EQ(first.left, client.x);
    const RECT second = ItemRect(1);
    EXPECT_EQ(second.left, first.right);
    EXPECT_EQ(SendMessage(frame, WM_NCHITTEST, 0, MAKELPARAM(Centre(first).x, Centre(first).y)), HTMENU);
    EXPECT_EQ(SendMessage(frame, WM_NCHITTEST, 0, MAKELPARAM(client.x + 5, client.y + 5)), HTCLIENT);
    // The answer is the item's position counted from 0, not its ID, so "Edit" gives 1.
    EXPECT_EQ(MenuItemFromPoint(frame, bar, Centre(second)), 1);

    // A bar too narrow for its items wraps into a second row.
    SetWindowPos(frame, nullptr, 0, 0, 80, 300, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_GT(ItemRect(2).top, ItemRect(0).top);
    // The full 400 by 300 size has to come back here, because the check after the bar is taken off
    // compares the client height with the one measured at the start.
    SetWindowPos(frame, nullptr, 0, 0, 400, 300, SWP_NOMOVE | SWP_NOZORDER);

    // Child windows have no bar.
    HWND child = Child(frame, 5);
    HMENU other = CreateMenu();
    EXPECT_FALSE(SetMenu(child, other));
    EXPECT_EQ(GetLastError(), ERROR_CHILD_WINDOW_MENU);

    ASSERT_TRUE(SetMenu(frame, nullptr));
    GetClientRect(frame, &after);
    EXPECT_EQ(after.bottom, before.bottom);
    EXPECT_TRUE(IsMenu(bar)); // taking the menu off does not destroy it
}

TEST_F(MenuBarTest, TheBarIsPaintedInTheMenuColours) {
    SetMenu(frame, bar);
    // Any painting still pending has to be done before the pixels are copied.
    platform::test::RunUntilIdle();
    std::vector<COLORREF> px;
    SIZE size{};
    ASSERT_TRUE(platform::GrabTopLevelWindowPixels(frame, px, size));
    // The surface begins below the desktop's caption: the bar is its first row, from its left edge.
    POINT client{0, 0};
    ClientToScreen(frame, &client);
    // Turns a screen point into an index into the row by row pixel array. The bar sits above the
    // client origin, so its height is taken off first. With a client origin at y 150 and a bar 20
    // high, screen y 132 is row 2; at x 5 and a width of 400 the index is 2 * 400 + 5 = 805. The
    // index is not checked, so the point must lie on the surface.
    auto at = [&](POINT screen) {
        const int x = screen.x - client.x;
        const int y = screen.y - (client.y - GetSystemMetrics(SM_CYMENU));
        return px[static_cast<size_t>(y * size.cx + x)];
    };
    const RECT go = ItemRect(2);
    // 20 pixels to the right of the last item the bar is empty, so the plain background must show.
    EXPECT_EQ(at(POINT{go.right + 20, go.top + 2}), GetSysColor(COLOR_MENU));
    // Some pixel of each caption is text.
    for (int i = 0; i < 3; ++i) {
        const RECT r = ItemRect(i);
        bool text = false;
        for (LONG x = r.left; x < r.right; ++x) {
            // Scans the middle row of the item from left to right. One pixel that differs from the
            // background is enough, so the check does not depend on the font or its smoothing.
            text |= at(POINT{x, (r.top + r.bottom) / 2}) != GetSysColor(COLOR_MENU);
        }
        EXPECT_TRUE(text) << i;
    }
    const char* dir = std::getenv("PELMAR_TEST_OUTPUT");
    // The picture goes to the directory named by the environment variable, else to one under the
    // working directory. It is created when absent, and an existing one is no error.
    const std::filesystem::path out = std::filesystem::path(dir != nullptr ? dir : "test-output");
    std::filesystem::create_directories(out);
    ExpectDrawnWindowSound(frame);
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(frame, (out / "MenuBar.png").string().c_str()));
}

TEST_F(MenuBarTest, AltWithAMnemonicOpensThatPopup) {
    SetMenu(frame, bar);
    // This runs while the menu loop is active, which is why the pop-up can be seen open and the
    // bar highlighted. ASSERT macros cannot be used in a lambda that returns a value, so each use
    // of d guards against null itself.
    pt::ScriptModal(pt::kModalPopupMenu, [this](pt::ModalContext& ctx) -> INT_PTR {
        const pt::MenuLoopDetails* d = pt::MenuDetails(ctx);
        EXPECT_TRUE(d != nullptr && d->menuBar);
        EXPECT_EQ(d != nullptr ? d->menu : nullptr, bar);
        EXPECT_EQ(Opened(), std::vector<HMENU>{edit});
        // The open item is shown selected on the bar.
        std::vector<COLORREF> px;
        SIZE size{};
        EXPECT_TRUE(platform::GrabTopLevelWindowPixels(frame, px, size));
        const RECT r = ItemRect(1);
        POINT client{0, 0};
        ClientToScreen(frame, &client);
        // One pixel in from the item's top left corner, where the highlight shows and the
        // caption's text does not reach.
        const int x = r.left + 1 - client.x;
        const int y = r.top + 1 - (client.y - GetSystemMetrics(SM_CYMENU));
        EXPECT_EQ(px.at(static_cast<size_t>(y * size.cx + x)), GetSysColor(COLOR_HIGHLIGHT));
        // Its first item is selected: Enter chooses it.
        pt::PressKey(VK_RETURN);
        // 0 names no command, so the 200 expected below can only come from the Enter key.
        return 0;
    });
    pt::KeyDown(VK_MENU);
    pt::PressKey('E');
    pt::KeyUp(VK_MENU);
    platform::test::RunUntilIdle();
    EXPECT_EQ(Commands(), std::vector<WPARAM>{200});
    EXPECT_EQ(pt::PendingModalScripts(), 0);
    const auto enter = Find(WM_ENTERMENULOOP, frame);
    ASSERT_EQ(enter.size(), 1u);
    EXPECT_EQ(enter[0].wParam, static_cast<WPARAM>(FALSE)); // not TrackPopupMenu's
    EXPECT_EQ(Find(WM_INITMENU, frame).at(0).wParam, reinterpret_cast<WPARAM>(bar));
}

TEST_F(MenuBarTest, KeysMoveAlongTheBarAndIntoThePopups) {
    SetMenu(frame, bar);
    struct Case {
        std::vector<int> keys; // after the bar is entered
        bool byAlt;            // Alt alone, else F10
        std::vector<WPARAM> commands;
        std::vector<HMENU> opened;
    };
    // In the second case F10 selects "File", Right moves to "Edit", the first Down opens it on
    // Copy, the second goes to Paste, and Enter sends 201. In the last case the first Escape
    // closes the pop-up and the second leaves the bar, so no command follows. Each case needs at
    // least one key, since the failure text prints keys[0].
    const std::vector<Case> cases = {
        {{VK_DOWN, VK_RETURN}, true, {100}, {file}},
        {{VK_RIGHT, VK_DOWN, VK_DOWN, VK_RETURN}, false, {201}, {edit}},
        {{VK_DOWN, VK_RIGHT, VK_RETURN}, true, {200}, {file, edit}}, // Right in a pop-up moves along the bar
        {{VK_LEFT, VK_RETURN}, false, {300}, {}},                    // wraps to "Go", a command on the bar
        {{'E', 'P'}, true, {201}, {edit}},
        {{VK_DOWN, VK_ESCAPE, VK_ESCAPE}, true, {}, {file}},
    };
    for (const Case& c : cases) {
        // Commands and Opened read the whole log, so without this a case would also see the
        // results of those before it.
        log.clear();
        pt::ScriptModal(pt::kModalPopupMenu, [&c](pt::ModalContext&) -> INT_PTR {
            for (int vk : c.keys) {
                pt::PressKey(vk);
            }
            return 0;
        });
        if (c.byAlt) {
            pt::PressKey(VK_MENU);
        } else {
            pt::PressKey(VK_F10);
        }
        platform::test::RunUntilIdle();
        EXPECT_EQ(Commands(), c.commands) << c.keys.size() << " keys, first " << c.keys[0];
        EXPECT_EQ(Opened(), c.opened) << c.keys.size() << " keys, first " << c.keys[0];
        // The script must have been used up. One left over would mean the bar was not entered, and
        // it would run in the next case with that case's expectations.
        EXPECT_EQ(pt::PendingModalScripts(), 0);
    }
}

TEST_F(MenuBarTest, BarMnemonicsOfOwnerDrawnItemsComeFromWmMenuChar) {
    // With MF_OWNERDRAW the last argument is not a caption but a value handed back to the owner as
    // itemData. The item thus has no text in which a mnemonic could be found.
    ModifyMenu(bar, 1, MF_BYPOSITION | MF_OWNERDRAW | MF_POPUP, reinterpret_cast<UINT_PTR>(edit),
               reinterpret_cast<LPCTSTR>(0x77));
    std::vector<ULONG_PTR> drawnData;
    // Installed before SetMenu, so that the owner can already answer WM_MEASUREITEM when the bar
    // is laid out.
    handlers[frame] = [&drawnData](HWND, UINT m, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
        if (m == WM_DRAWITEM) {
            drawnData.push_back(reinterpret_cast<const DRAWITEMSTRUCT*>(l)->itemData);
            return TRUE;
        }
        if (m == WM_MEASUREITEM) {
            reinterpret_cast<MEASUREITEMSTRUCT*>(l)->itemWidth = 50;
            return TRUE;
        }
        // The low word holds the typed character, which is a small letter because Shift is not
        // held, although the key is named 'E'.
        if (m == WM_MENUCHAR && LOWORD(w) == u'e') {
            // The low word is the position of the item and the high word the action: execute item
            // 1, which opens the "Edit" pop-up.
            return MAKELRESULT(1, MNC_EXECUTE);
        }
        return std::nullopt;
    };
    SetMenu(frame, bar);
    EXPECT_EQ(ItemRect(1).right - ItemRect(1).left, 50);
    // The pop-up opens with its first item selected, so a single Enter chooses Copy, 200.
    pt::ScriptModal(pt::kModalPopupMenu, pt::PressMenuKeys({VK_RETURN}));
    pt::KeyDown(VK_MENU);
    pt::PressKey('E');
    pt::KeyUp(VK_MENU);
    platform::test::RunUntilIdle();
    EXPECT_EQ(Commands(), std::vector<WPARAM>{200});
    const auto chars = Find(WM_MENUCHAR, frame);
    ASSERT_EQ(chars.size(), 1u);
    // The message names the menu that was searched: the bar, not a pop-up.
    EXPECT_EQ(chars[0].lParam, reinterpret_cast<LPARAM>(bar));
    // The owner draws the bar item, with its data.
    ASSERT_FALSE(drawnData.empty());
    EXPECT_EQ(drawnData[0], 0x77u);
}

TEST_F(MenuBarTest, AClickOnTheBarOpensThatPopupAndAClickInItChooses) {
    SetMenu(frame, bar);
    pt::ScriptModal(pt::kModalPopupMenu, [this](pt::ModalContext&) -> INT_PTR {
        EXPECT_EQ(Opened(), std::vector<HMENU>{edit});
        RECT r{};
        // The place of a pop-up's item on the screen is asked for inside the script, while the
        // pop-up is open. Position 1 is Paste, hence the 201 below.
        EXPECT_TRUE(GetMenuItemRect(frame, edit, 1, &r));
        pt::Click(Centre(r));
        return 0;
    });
    pt::Click(Centre(ItemRect(1)));
    platform::test::RunUntilIdle();
    EXPECT_EQ(Commands(), std::vector<WPARAM>{201});

    // Moving over another bar item while a pop-up is open opens that one instead; a click outside
    // closes the menu.
    log.clear();
    pt::ScriptModal(pt::kModalPopupMenu, [this](pt::ModalContext&) -> INT_PTR {
        pt::MouseMove(Centre(ItemRect(0)));
        // The frame reaches only to 500, 400, so this point lies well outside it.
        pt::Click(POINT{900, 700});
        return 0;
    });
    pt::Click(Centre(ItemRect(1)));
    platform::test::RunUntilIdle();
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(Opened(), (std::vector<HMENU>{edit, file}));
}

// A click outside the menus ends the loop and is not lost: the window under it gets it, as a first
// click, whether a pop-up was open or Escape had left only the bar in menu mode.
TEST_F(MenuBarTest, AClickThatEndsTheMenuReachesTheWindowUnderIt) {
    // The bar is not attached yet, so it survives this and can go to the new frame. The new class
    // is needed for the double click check at the end of each case.
    DestroyWindow(frame);
    frame = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {100, 100, 500, 400}, kDblClass);
    SetMenu(frame, bar);
    HWND child = Child(frame, 5, {200, 100, 300, 160}, WS_CHILD | WS_VISIBLE, kDblClass);
    // Both points start in the frame's client coordinates. The first lies inside the child, which
    // spans 200, 100 to 300, 160; the second lies outside it.
    POINT onChild{250, 130}, onFrame{40, 200};
    ClientToScreen(frame, &onChild);
    ClientToScreen(frame, &onFrame);
    struct Case {
        const char* name;
        std::vector<int> keys; // pressed in the open menu before the click
        int button;
        bool toChild; // else to the frame's own client area, where a double click could be made
        UINT down, up;
    };
    const Case cases[] = {
        {"a pop-up open", {}, 0, true, WM_LBUTTONDOWN, WM_LBUTTONUP},
        {"the bar in menu mode after Escape", {VK_ESCAPE}, 0, true, WM_LBUTTONDOWN, WM_LBUTTONUP},
        {"the right button", {}, 1, true, WM_RBUTTONDOWN, WM_RBUTTONUP},
        {"the loop's owner", {VK_ESCAPE}, 0, false, WM_LBUTTONDOWN, WM_LBUTTONUP},
    };
    for (const Case& c : cases) {
        log.clear();
        const HWND target = c.toChild ? child : frame;
        // A copy for each case, because ScreenToClient below changes the point in place.
        POINT at = c.toChild ? onChild : onFrame;
        pt::ScriptModal(pt::kModalPopupMenu, [&](pt::ModalContext&) -> INT_PTR {
            for (int vk : c.keys)
                pt::PressKey(vk);
            pt::Click(at, c.button);
            return 0;
        });
        pt::Click(Centre(ItemRect(1)));
        platform::test::RunUntilIdle();
        EXPECT_EQ(platform::OpenPopupMenuWindow(), nullptr) << c.name;
        EXPECT_EQ(GetCapture(), nullptr) << c.name;
        EXPECT_TRUE(Commands().empty()) << c.name;
        // Mouse messages carry coordinates relative to the window that gets them. For the child
        // the point becomes 250 - 200, 130 - 100 = 50, 30; for the frame it is 40, 200 again.
        ScreenToClient(target, &at);
        const auto downs = Find(c.down, target);
        ASSERT_EQ(downs.size(), 1u) << c.name;
        EXPECT_EQ(downs[0].lParam, MAKELPARAM(at.x, at.y)) << c.name;
        EXPECT_EQ(Find(c.up, target).size(), 1u) << c.name;
        // The click that opened the menu and the one that closed it follow each other quickly.
        // They must not be paired into a double click.
        EXPECT_TRUE(Find(WM_LBUTTONDBLCLK, target).empty()) << c.name;
    }
}

// No SetMenu here: the system menu belongs to the window itself and opens without a bar.
TEST_F(MenuBarTest, SystemMenuByAltSpacePostsASysCommand) {
    pt::ScriptModal(pt::kModalPopupMenu, [this](pt::ModalContext& ctx) -> INT_PTR {
        const pt::MenuLoopDetails* d = pt::MenuDetails(ctx);
        EXPECT_EQ(d != nullptr ? d->menu : nullptr, GetSystemMenu(frame, FALSE));
        // The states follow the window: a restored window cannot be restored.
        EXPECT_EQ(GetMenuState(GetSystemMenu(frame, FALSE), SC_RESTORE, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
        EXPECT_EQ(GetMenuState(GetSystemMenu(frame, FALSE), SC_MAXIMIZE, MF_BYCOMMAND) & MF_GRAYED, 0u);
        // The value returned by the script stands for the chosen command.
        return static_cast<INT_PTR>(SC_MAXIMIZE);
    });
    pt::KeyDown(VK_MENU);
    pt::PressKey(VK_SPACE);
    pt::KeyUp(VK_MENU);
    platform::test::RunUntilIdle();
    const auto sys = Find(WM_SYSCOMMAND, frame);
    ASSERT_FALSE(sys.empty());
    // Only the last message is compared, since opening the menu from the keyboard may log a
    // WM_SYSCOMMAND of its own first.
    EXPECT_EQ(sys.back().wParam, SC_MAXIMIZE);
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(HIWORD(Find(WM_INITMENUPOPUP, frame).at(0).lParam), 1); // the system menu
}

TEST_F(MenuBarTest, RightJustifiedBitmapItemsAndCommandsOnTheBar) {
    // The buttons of a maximised document window sit at the bar's right end.
    AppendMenu(bar, MF_BITMAP | MF_HELP, SC_MINIMIZE, reinterpret_cast<LPCTSTR>(HBMMENU_MBAR_MINIMIZE));
    // No MF_HELP is needed here: an item after a right-justified one is moved to the right along
    // with it. The two buttons take positions 3 and 4.
    AppendMenu(bar, MF_BITMAP, SC_CLOSE, reinterpret_cast<LPCTSTR>(HBMMENU_MBAR_CLOSE));
    SetMenu(frame, bar);
    RECT client{};
    GetClientRect(frame, &client);
    POINT origin{0, 0};
    ClientToScreen(frame, &origin);
    const RECT close = ItemRect(4);
    const RECT minimize = ItemRect(3);
    EXPECT_EQ(close.right, origin.x + client.right);
    EXPECT_EQ(close.right - close.left, GetSystemMetrics(SM_CXMENUSIZE));
    EXPECT_EQ(minimize.right, close.left);
    EXPECT_EQ(minimize.top, ItemRect(0).top);

    // A click on a command of the bar chooses it at once, with no script needed.
    pt::Click(Centre(ItemRect(2)));
    platform::test::RunUntilIdle();
    EXPECT_EQ(Commands(), std::vector<WPARAM>{300});
    pt::Click(Centre(close));
    platform::test::RunUntilIdle();
    // The log is not cleared between the clicks, so the list grows. SC_CLOSE comes as WM_COMMAND
    // here because the item sits on the bar and not in the system menu.
    EXPECT_EQ(Commands(), (std::vector<WPARAM>{300, SC_CLOSE}));
}

TEST_F(MenuBarTest, DestroyingTheWindowDestroysItsMenu) {
    SetMenu(frame, bar);
    DestroyWindow(frame);
    EXPECT_FALSE(IsMenu(bar));
    // The pop-up goes with the bar that holds it, although only the frame was destroyed.
    EXPECT_FALSE(IsMenu(file));
}

// Alt pressed and let go opens the bar only when nothing else went down or up meanwhile, as on
// Windows: the desktop's layout switches (X gives Alt_L, then ISO_Next_Group on Shift's key under
// grp:alt_shift_toggle) are no Alt alone, and the letters typed after them reach the edit. The keys
// come as Qt key events to the frame's surface, with X's key codes.
TEST_F(MenuBarTest, AltAloneOpensTheBarAndAltWithAnotherKeyOrAClickDoesNot) {
    SetMenu(frame, bar);
    // This edit control hides the fixture's pop-up of the same name for the rest of the test. It
    // has the focus and shows which letters really arrive.
    HWND edit = CreateWindowEx(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE, 10, 10, 200, 22, frame, nullptr,
                               nullptr, nullptr);
    SetFocus(edit);
    platform::test::RunUntilIdle();
    QWidget* surface = platform::wnd::TopLevelSurfaceWidget(frame);
    ASSERT_NE(surface, nullptr);
    enum Kind { Press, Release, Click };
    // A Click step uses none of the other fields, so they may stay 0.
    struct Step {
        Kind kind;
        int key = 0;       // Qt's key code; 0 where Qt has none (the layout switches)
        unsigned code = 0; // X's key code
        unsigned keysym = 0;
    };
    const unsigned altL = 64, shiftL = 50, ctrlL = 37, caps = 66, q = 24;
    const unsigned nextGroup = 0xfe08;
    const Step altDown{Press, Qt::Key_Alt, altL, 0xffe9}, altUp{Release, Qt::Key_Alt, altL, 0xffe9};
    // Same key code as Shift, but no Qt key: only the code tells which key went down.
    const Step groupOnShift{Press, 0, shiftL, nextGroup}, groupOnShiftUp{Release, 0, shiftL, nextGroup};
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int menus; // times the bar was entered
    };
    // In "Alt let go first" key code 50 goes down as the layout switch and comes up as
    // Qt::Key_Shift, so only the code ties press to release. The repeat case has three presses and
    // one release and must still enter the bar once. The last case shows that a spoiled Alt does
    // not spoil the next one.
    const std::vector<Case> cases = {
        {"Alt alone", {altDown, altUp}, 1},
        {"Alt held until it repeats", {altDown, altDown, altDown, altUp}, 1},
        {"Alt+Shift",
         {altDown, {Press, Qt::Key_Shift, shiftL, 0xffe1}, {Release, Qt::Key_Shift, shiftL, 0xffe1}, altUp},
         0},
        {"Alt+ISO_Next_Group", {altDown, groupOnShift, groupOnShiftUp, altUp}, 0},
        {"Alt+ISO_Next_Group, Alt let go first",
         {altDown, groupOnShift, altUp, {Release, Qt::Key_Shift, shiftL, 0xffe1}},
         0},
        {"Shift, then ISO_Next_Group on Alt's key",
         {{Press, Qt::Key_Shift, shiftL, 0xffe1},
          {Press, 0, altL, nextGroup},
          {Release, 0, altL, nextGroup},
          {Release, Qt::Key_Shift, shiftL, 0xffe1}},
         0},
        {"Alt pressed while Shift is held",
         {{Press, Qt::Key_Shift, shiftL, 0xffe1}, altDown, {Release, Qt::Key_Shift, shiftL, 0xffe1}, altUp},
         0},
        {"Alt+letter", {altDown, {Press, Qt::Key_Q, q, 'q'}, {Release, Qt::Key_Q, q, 'q'}, altUp}, 0},
        {"Alt with a click", {altDown, {Click}, altUp}, 0},
        {"Ctrl+Shift",
         {{Press, Qt::Key_Control, ctrlL, 0xffe3},
          groupOnShift,
          groupOnShiftUp,
          {Release, Qt::Key_Control, ctrlL, 0xffe3}},
         0},
        {"Alt+Caps Lock as the switch",
         {altDown, {Press, 0, caps, nextGroup}, {Release, 0, caps, nextGroup}, altUp},
         0},
        {"left Alt as the switch", {{Press, 0, altL, nextGroup}, {Release, 0, altL, nextGroup}}, 0},
        {"Alt+ISO_Next_Group, then Alt alone",
         {altDown, groupOnShift, groupOnShiftUp, altUp, altDown, altUp},
         1},
    };
    RECT client{};
    GetClientRect(frame, &client);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetWindowText(edit, u"");
        int menus = 0;
        // Two scripts are queued although at most one entry is expected, so that a wrong second
        // entry is counted as well and menus becomes 2.
        for (int i = 0; i < 2; ++i) {
            pt::ScriptModal(pt::kModalPopupMenu, [&menus](pt::ModalContext& ctx) -> INT_PTR {
                const pt::MenuLoopDetails* d = pt::MenuDetails(ctx);
                // The condition is the whole test before the question mark, so a loop without
                // details or one not started from the bar adds 0.
                menus += d != nullptr && d->menuBar ? 1 : 0;
                return 0;
            });
        }
        for (const Step& s : c.steps) {
            if (s.kind == Click) {
                // Surface coordinates, in which the bar takes the first row. The point is still in
                // the client area, near the lower right corner and away from the edit control.
                const QPointF at(client.right - 20, client.bottom - 20);
                for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                    // As usual in Qt, the held buttons include the left one on the press and no
                    // longer on the release.
                    QMouseEvent e(t, at, surface->mapToGlobal(at), Qt::LeftButton,
                                  t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                  Qt::AltModifier);
                    QCoreApplication::sendEvent(surface, &e);
                }
            } else {
                const QEvent::Type t = s.kind == Press ? QEvent::KeyPress : QEvent::KeyRelease;
                const QString text = s.kind == Press && s.keysym == 'q' ? QStringLiteral("q") : QString();
                // No modifiers are reported even while Alt is down, so the event itself does not
                // tell that Alt is held.
                QKeyEvent e(t, s.key, Qt::NoModifier, s.code, s.keysym, 0, text);
                QCoreApplication::sendEvent(surface, &e);
            }
            // Run after every step, so that a menu loop started by one event is over before the
            // next event is sent.
            platform::test::RunUntilIdle();
        }
        // Drops the scripts that were not used. They hold a reference to this round's menus and
        // must not live on into the next case.
        pt::ClearModalScripts();
        EXPECT_EQ(menus, c.menus);
        for (int vk : {VK_MENU, VK_SHIFT, VK_CONTROL}) {
            // GetKeyState is negative while a key is down. A release that was not matched to its
            // press would show here.
            EXPECT_GE(GetKeyState(vk), 0) << vk; // every key is up again
        }
        // The next letter of the Russian layout (on A's key) is typed, not taken by a menu.
        SetFocus(edit);
        for (QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease}) {
            // Qt's key code is that of the capital letter, 0x424, while the text carries the small
            // one, which is what the edit control must receive.
            QKeyEvent e(t, 0x424, Qt::NoModifier, 38, 0x6c6, 0,
                        t == QEvent::KeyPress ? QStringLiteral("ф") : QString());
            QCoreApplication::sendEvent(surface, &e);
        }
        platform::test::RunUntilIdle();
        WCHAR text[16] = {};
        GetWindowText(edit, text, 16);
        // The edit control was emptied at the start of the case, so the exact match also proves
        // that no earlier step, such as the q typed with Alt, left a letter in it.
        EXPECT_EQ(std::u16string(text), u"ф");
    }
}

} // namespace
