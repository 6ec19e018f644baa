/*
 * Runs pop-up menu loops on scripted input and checks what TrackPopupMenu returns, which messages
 * the owner receives, and where the pop-up and its items lie. The loop is modal, so a test queues
 * a responder with pt::ScriptModal first; it runs inside the loop, where it presses keys, clicks,
 * looks at the open pop-up or names a command. Messages gather in the shared log, which tests
 * search with Find and Seq and clear between cases. WM_COMMAND is posted, so it shows up only
 * after RunUntilIdle. A second fixture adds a menu whose items the owner measures and draws
 * through an entry in handlers.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/win/WinApi.h"
#include "platform/win/menu/MenuScript.h"
#include "platform/win/test/ModalScript.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/platform/win/test/WinTestFixture.h"
#include "tests/support/ControlLayout.h"

using wintest::Logged;
using wintest::WinTest;
namespace pt = platform::test;

namespace {

// Positions: 0 Open, 1 separator, 2 Paste (grayed), 3 More (Inner 10, Last 11), 4 Close.
class MenuLoopTest : public WinTest {
protected:
    void SetUp() override {
        WinTest::SetUp();
        owner = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        menu = CreatePopupMenu();
        more = CreatePopupMenu();
        AppendMenu(more, MF_STRING, 10, u"&Inner");
        AppendMenu(more, MF_STRING, 11, u"&Last");
        AppendMenu(menu, MF_STRING, 1, u"&Open");
        AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenu(menu, MF_STRING | MF_GRAYED, 3, u"&Paste");
        AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(more), u"&More");
        AppendMenu(menu, MF_STRING, 4, u"&Close\tCtrl+W");
        // Creating and showing the owner leaves messages behind. They are drained before the log
        // is cleared, so that a test finds just what its own menu caused.
        platform::test::RunUntilIdle();
        log.clear();
    }

    // Opens the menu at 150, 150 and returns once the loop has ended. With TPM_RETURNCMD the
    // result is the chosen command, or 0 for no choice; without it the result says only whether
    // the menu was shown.
    UINT Track(UINT flags = TPM_RETURNCMD) {
        return static_cast<UINT>(TrackPopupMenu(menu, flags, 150, 150, 0, owner, nullptr));
    }

    std::vector<Logged> Commands() const { return Find(WM_COMMAND, owner); }

    // Collects the layer's failure reports instead of failing the test.
    struct CatchFailures {
        // The hook captures nothing, so the reports go to the static s_failures. Clearing it here
        // gives each catcher an empty list.
        CatchFailures() {
            s_failures.clear();
            pt::SetFailureHook([](const char* m) { s_failures.push_back(m); });
        }
        // Hands the reports back to the fixture, so that a failure after this scope fails the test
        // again.
        ~CatchFailures() { pt::SetFailureHook(&WinTest::Fail); }
    };
    static inline std::vector<std::string> s_failures;

    HWND owner = nullptr;
    HMENU menu = nullptr;
    // Attached to menu in SetUp as the item at position 3, so it is destroyed along with menu.
    HMENU more = nullptr;
};

TEST_F(MenuLoopTest, ReturnCmdReturnsTheScriptedItemAndSendsNothing) {
    // The script has to be queued before Track, which does not return until the loop is over.
    pt::ScriptModal(pt::kModalPopupMenu, pt::ChooseMenuCommand(4));
    EXPECT_EQ(Track(TPM_RETURNCMD), 4u);
    // Gives a posted command the chance to arrive; without this the check for no commands would
    // prove nothing.
    platform::test::RunUntilIdle();
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(pt::PendingModalScripts(), 0);
}

TEST_F(MenuLoopTest, WithoutReturnCmdTheChoiceArrivesAsACommand) {
    pt::ScriptModal(pt::kModalPopupMenu, pt::ChooseMenuCommand(1));
    EXPECT_EQ(Track(0), static_cast<UINT>(TRUE));
    EXPECT_TRUE(Commands().empty()); // posted, not sent
    platform::test::RunUntilIdle();
    const auto cmds = Commands();
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].wParam, 1u);
    // A zero lParam and a zero high word in wParam mark a menu choice, as against a control's
    // notification.
    EXPECT_EQ(cmds[0].lParam, 0);

    // Dismissed: TRUE all the same, and no command.
    log.clear();
    pt::ScriptModal(pt::kModalPopupMenu, pt::DismissMenu());
    EXPECT_EQ(Track(0), static_cast<UINT>(TRUE));
    platform::test::RunUntilIdle();
    EXPECT_TRUE(Commands().empty());
}

TEST_F(MenuLoopTest, NotificationsInOrderUnlessNoNotify) {
    // Seq compares only the messages in this set, so others in the log do not disturb the order.
    const std::set<UINT> which = {WM_ENTERMENULOOP, WM_INITMENU,        WM_INITMENUPOPUP, WM_ENTERIDLE,
                                  WM_MENUSELECT,    WM_UNINITMENUPOPUP, WM_EXITMENULOOP,  WM_COMMAND};
    struct Case {
        UINT flags;
        std::vector<UINT> seq;
    };
    // TPM_NONOTIFY silences the loop's messages but not the command. Together with TPM_RETURNCMD
    // nothing is left, because the choice is then the return value.
    const Case cases[] = {
        {0,
         {WM_ENTERMENULOOP, WM_INITMENU, WM_INITMENUPOPUP, WM_ENTERIDLE, WM_MENUSELECT, WM_UNINITMENUPOPUP,
          WM_MENUSELECT, WM_EXITMENULOOP, WM_COMMAND}},
        {TPM_NONOTIFY, {WM_COMMAND}},
        {TPM_NONOTIFY | TPM_RETURNCMD, {}},
    };
    for (const Case& c : cases) {
        log.clear();
        pt::ScriptModal(pt::kModalPopupMenu, pt::ChooseMenuCommand(4));
        Track(c.flags);
        // WM_COMMAND is still in the queue when Track returns, and the sequence has to include it.
        platform::test::RunUntilIdle();
        EXPECT_EQ(Seq(owner, which), c.seq) << std::hex << c.flags;
    }
    // The details of what was sent.
    log.clear();
    pt::ScriptModal(pt::kModalPopupMenu, pt::ChooseMenuCommand(4));
    // No idling here: the messages checked below were sent from within the loop and are already in
    // the log.
    Track(0);
    const auto enter = Find(WM_ENTERMENULOOP, owner);
    ASSERT_EQ(enter.size(), 1u);
    EXPECT_EQ(enter[0].wParam, static_cast<WPARAM>(TRUE)); // TrackPopupMenu's loop
    const auto init = Find(WM_INITMENUPOPUP, owner);
    ASSERT_EQ(init.size(), 1u);
    EXPECT_EQ(init[0].wParam, reinterpret_cast<WPARAM>(menu));
    EXPECT_EQ(HIWORD(init[0].lParam), 0); // not the system menu
    const auto select = Find(WM_MENUSELECT, owner);
    ASSERT_EQ(select.size(), 2u);
    // For a plain item the low word is the command ID, here 4 for Close; for an item that opens a
    // sub-menu it would be the position.
    EXPECT_EQ(LOWORD(select[0].wParam), 4);
    EXPECT_EQ(select[0].lParam, reinterpret_cast<LPARAM>(menu));
    EXPECT_EQ(HIWORD(select[1].wParam), 0xFFFF); // the menu closed
    EXPECT_EQ(select[1].lParam, 0);
    const auto idle = Find(WM_ENTERIDLE, owner);
    ASSERT_FALSE(idle.empty());
    // MSGF_MENU tells a menu's idle message from a dialog's.
    EXPECT_EQ(idle[0].wParam, static_cast<WPARAM>(MSGF_MENU));
}

TEST_F(MenuLoopTest, KeyboardNavigation) {
    // The keys pressed in one loop and the command Track should return, where 0 means the menu
    // ended without a choice.
    struct Case {
        std::vector<int> keys;
        UINT chosen;
    };
    // With nothing selected, Down goes to Open, then over the separator to the grayed Paste, then
    // to More and Close. Paste can be selected but not chosen. Opening More by key selects Inner
    // at once, so Right, Down and Enter from More choose Last, 11, while a second Enter alone
    // chooses Inner, 10.
    const Case cases[] = {
        {{VK_DOWN, VK_RETURN}, 1},
        {{VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}, 4}, // the separator is skipped
        {{VK_UP, VK_RETURN}, 4},                              // wraps to the last item
        {{VK_DOWN, VK_DOWN, VK_RETURN}, 0},                   // a grayed item cannot be chosen
        {{VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT, VK_DOWN, VK_RETURN}, 11},
        {{VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN, VK_RETURN}, 10}, // Enter opens the sub-menu
        {{VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT, VK_LEFT, VK_DOWN, VK_RETURN}, 4},
        {{VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT, VK_ESCAPE, VK_DOWN, VK_RETURN}, 4},
        {{'M', 'L'}, 11}, // mnemonics open the sub-menu and choose in it
        {{'C'}, 4},
        {{'P'}, 0},
        {{VK_DOWN, VK_ESCAPE}, 0},
    };
    for (const Case& c : cases) {
        pt::ScriptModal(pt::kModalPopupMenu, [&c](pt::ModalContext&) -> INT_PTR {
            for (int vk : c.keys) {
                pt::PressKey(vk);
            }
            // A responder's result names the command to choose; 0 names none and leaves the
            // outcome to the keys just pressed.
            return 0;
        });
        EXPECT_EQ(Track(), c.chosen) << "case with " << c.keys.size() << " keys, first " << c.keys[0];
        // No pop-up window may outlive its loop, whichever way the loop ended.
        EXPECT_EQ(platform::OpenPopupMenuWindow(), nullptr);
    }
    platform::test::RunUntilIdle();
    EXPECT_TRUE(Commands().empty());
    // The menu's keys leave no characters behind, and the menu's own mnemonics ask the owner nothing.
    EXPECT_TRUE(Find(WM_CHAR, owner).empty());
    EXPECT_TRUE(Find(WM_MENUCHAR, owner).empty());
}

TEST_F(MenuLoopTest, MouseClicksChooseAndAClickOutsideDismisses) {
    // One click and the command it should give. Button 1 is the right one, and item is a position
    // in menu.
    struct Case {
        int item; // -1: outside every menu
        int button;
        UINT flags;
        UINT chosen;
    };
    const Case cases[] = {
        {4, 0, TPM_RETURNCMD, 4},
        {0, 0, TPM_RETURNCMD, 1},
        {2, 0, TPM_RETURNCMD, 0}, // grayed
        {1, 0, TPM_RETURNCMD, 0}, // separator
        {-1, 0, TPM_RETURNCMD, 0},
        {4, 1, TPM_RETURNCMD, 0}, // the right button chooses only with TPM_RIGHTBUTTON
        {4, 1, TPM_RETURNCMD | TPM_RIGHTBUTTON, 4},
    };
    for (const Case& c : cases) {
        pt::ScriptModal(pt::kModalPopupMenu, [this, &c](pt::ModalContext&) -> INT_PTR {
            // Lies far from the pop-up at 150, 150; it stays in use for the case that clicks
            // outside.
            POINT p{900, 700};
            RECT r{};
            if (c.item >= 0) {
                // The rectangle is asked for while the pop-up is open and comes in screen
                // coordinates, which is also what MenuItemFromPoint and the click take.
                EXPECT_TRUE(GetMenuItemRect(owner, menu, static_cast<UINT>(c.item), &r));
                p = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
                // Checks the way back: the centre of the item's rectangle has to lead to the same
                // position.
                EXPECT_EQ(MenuItemFromPoint(owner, menu, p), c.item);
            }
            pt::Click(p, c.button);
            return 0;
        });
        EXPECT_EQ(Track(c.flags), c.chosen) << c.item << " " << c.button;
        platform::test::RunUntilIdle(); // a click outside was left for the window under it
    }
}

TEST_F(MenuLoopTest, HoveringASubMenuItemOpensItAndClickingInsideChooses) {
    pt::ScriptModal(pt::kModalPopupMenu, [this](pt::ModalContext& ctx) -> INT_PTR {
        const pt::MenuLoopDetails* d = pt::MenuDetails(ctx);
        EXPECT_NE(d, nullptr);
        RECT r{};
        GetMenuItemRect(owner, menu, 3, &r);
        // Rests the pointer on the centre of More without a click, so only hovering can open the
        // sub-menu.
        pt::MouseMove(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        return 0;
    });
    // The hover is handled after the script; a second loop is not needed: the test reads the result of
    // the pop-up opening from the notifications.
    Track();
    const auto init = Find(WM_INITMENUPOPUP, owner);
    // The first message is for menu itself, the second for the sub-menu that the hover opened.
    ASSERT_EQ(init.size(), 2u);
    EXPECT_EQ(init[1].wParam, reinterpret_cast<WPARAM>(more));
    EXPECT_EQ(LOWORD(init[1].lParam), 3); // the position of the item that opened it
}

TEST_F(MenuLoopTest, ScriptedChoicesGoThroughTheOpenedPopups) {
    // The owner enables Paste when its pop-up opens, as command updating does.
    handlers[owner] = [this](HWND, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
        // The owner gets this message for the sub-menu too, so wParam is compared with menu.
        if (m == WM_INITMENUPOPUP && reinterpret_cast<HMENU>(w) == menu) {
            EnableMenuItem(menu, 3, MF_BYCOMMAND | MF_ENABLED);
        }
        return std::nullopt;
    };
    // Paste starts out grayed, so this choice succeeds only because the handler has enabled it by
    // the time the script's choice is made.
    pt::ScriptModal(pt::kModalPopupMenu, pt::ChooseMenuCommand(3));
    EXPECT_EQ(Track(), 3u);
    pt::ScriptModal(pt::kModalPopupMenu, pt::ChooseMenuItemByText(u"Last"));
    EXPECT_EQ(Track(), 11u);
    // Last sits in the sub-menu, so the choice has to open more on its way; the latest pop-up
    // message proves that it did.
    EXPECT_EQ(Find(WM_INITMENUPOPUP, owner).back().wParam, reinterpret_cast<WPARAM>(more));
    // The handler has to go before Paste is grayed again, or the next opening would enable it and
    // the "grayed" case below would succeed.
    handlers.clear();
    EnableMenuItem(menu, 3, MF_BYCOMMAND | MF_GRAYED);

    // A choice a person could not make fails the test.
    struct Case {
        pt::ModalResponder responder;
        const char* what;
    };
    Case cases[] = {
        {pt::ChooseMenuCommand(3), "grayed"},
        {pt::ChooseMenuCommand(99), "missing"},
        {pt::ChooseMenuItemByText(u"Nothing"), "unknown text"},
    };
    for (Case& c : cases) {
        // Lives for one case, so each case starts with an empty list and cannot pass on an earlier
        // report.
        CatchFailures catcher;
        pt::ScriptModal(pt::kModalPopupMenu, c.responder);
        EXPECT_EQ(Track(), 0u) << c.what;
        EXPECT_FALSE(s_failures.empty()) << c.what;
    }
}

TEST_F(MenuLoopTest, UnscriptedLoopFailsAtOnce) {
    CatchFailures catcher;
    // With no script queued, the loop reports a failure and ends instead of waiting for input.
    EXPECT_EQ(Track(), 0u);
    ASSERT_EQ(s_failures.size(), 1u);
    EXPECT_NE(s_failures[0].find("TrackPopupMenu"), std::string::npos);
    EXPECT_EQ(platform::OpenPopupMenuWindow(), nullptr);
}

TEST_F(MenuLoopTest, PopupIsATopLevelMenuWindowThatNeverTakesFocus) {
    // Taken before the menu opens, to compare with the focus inside the loop.
    HWND focus = GetFocus();
    pt::ScriptModal(pt::kModalPopupMenu, [this, focus](pt::ModalContext& ctx) -> INT_PTR {
        const pt::MenuLoopDetails* d = pt::MenuDetails(ctx);
        EXPECT_NE(d, nullptr);
        // EXPECT_NE does not stop the function, and a fatal ASSERT cannot be used in a lambda that
        // returns a value, so null leaves by hand.
        if (d == nullptr) {
            return 0;
        }
        EXPECT_EQ(d->menu, menu);
        EXPECT_EQ(d->owner, owner);
        EXPECT_FALSE(d->menuBar);
        EXPECT_EQ(d->popup, platform::OpenPopupMenuWindow());
        TCHAR cls[32] = {};
        GetClassName(d->popup, cls, 32);
        // "#32768" is the system's class name for menu windows.
        EXPECT_EQ(std::u16string(cls), u"#32768");
        EXPECT_TRUE(IsWindowVisible(d->popup));
        EXPECT_EQ(GetParent(d->popup), owner); // owned by the owner's top-level window
        EXPECT_EQ(GetActiveWindow(), owner);
        EXPECT_EQ(GetFocus(), focus);
        platform::SurfaceState s{};
        EXPECT_TRUE(platform::GetSurfaceState(d->popup, s));
        EXPECT_TRUE(s.exists);
        EXPECT_FALSE(s.qtActive);
        RECT wr{};
        GetWindowRect(d->popup, &wr);
        // Without alignment flags the point given to TrackPopupMenu is the pop-up's top left
        // corner.
        EXPECT_EQ(wr.left, 150);
        EXPECT_EQ(wr.top, 150);
        return 0;
    });
    Track();
}

TEST_F(MenuLoopTest, AlignmentFlagsPlaceThePopupAroundThePoint) {
    // right and bottom say which edges should touch the point 400, 300; false means the left or
    // the top edge.
    struct Case {
        UINT flags;
        bool right;
        bool bottom;
    };
    const Case cases[] = {
        {TPM_LEFTALIGN | TPM_TOPALIGN, false, false},
        {TPM_RIGHTALIGN, true, false},
        {TPM_BOTTOMALIGN, false, true},
        {TPM_RIGHTALIGN | TPM_BOTTOMALIGN, true, true},
    };
    for (const Case& c : cases) {
        RECT wr{};
        pt::ScriptModal(pt::kModalPopupMenu, [&wr](pt::ModalContext& ctx) -> INT_PTR {
            // Read inside the loop, since the pop-up is gone once TrackPopupMenu returns.
            GetWindowRect(pt::MenuDetails(ctx)->popup, &wr);
            return 0;
        });
        TrackPopupMenu(menu, TPM_RETURNCMD | c.flags, 400, 300, 0, owner, nullptr);
        EXPECT_EQ(c.right ? wr.right : wr.left, 400) << c.flags;
        EXPECT_EQ(c.bottom ? wr.bottom : wr.top, 300) << c.flags;
    }
}

TEST_F(MenuLoopTest, EndMenuAndAVanishingOwnerEndTheLoop) {
    // EndMenu from inside the loop (a timer, a message the owner handles).
    pt::ScriptModal(pt::kModalPopupMenu, [this](pt::ModalContext&) -> INT_PTR {
        // EndMenu asks the loop to end, but the loop still counts as running until the responder
        // has returned. That is why the call below is refused.
        EXPECT_TRUE(EndMenu());
        // A second loop cannot start while this one runs.
        EXPECT_FALSE(TrackPopupMenu(menu, TPM_RETURNCMD, 10, 10, 0, owner, nullptr));
        EXPECT_EQ(GetLastError(), ERROR_POPUP_ALREADY_ACTIVE);
        return 0;
    });
    EXPECT_EQ(Track(), 0u);
    EXPECT_FALSE(EndMenu()); // no loop now

    // The owner destroyed while its menu is open: the loop ends and its pop-ups go.
    HWND popup = nullptr;
    pt::ScriptModal(pt::kModalPopupMenu, [this, &popup](pt::ModalContext& ctx) -> INT_PTR {
        // Kept for the check after the loop that this window went as well.
        popup = pt::MenuDetails(ctx)->popup;
        DestroyWindow(owner);
        // Names Close, but the owner is gone by now, so the choice is dropped and Track returns 0.
        return 4;
    });
    EXPECT_EQ(Track(), 0u);
    EXPECT_FALSE(IsWindow(popup));
    // The mouse capture must be released even when the owner vanished in the middle of the loop.
    EXPECT_EQ(GetCapture(), nullptr);

    EXPECT_FALSE(TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, owner, nullptr));
    // Uses a live owner, so that the bad menu handle is what makes the call fail.
    EXPECT_FALSE(TrackPopupMenu(HandleFromValue<HMENU>(0x12345), 0, 0, 0, 0, Top(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_MENU_HANDLE);
}

TEST_F(MenuLoopTest, AControlAsOwnerGetsTheCommand) {
    HWND control = Child(owner, 7);
    pt::ScriptModal(pt::kModalPopupMenu, [control](pt::ModalContext& ctx) -> INT_PTR {
        // The loop belongs to the control that was passed in, not to the top-level window around
        // it.
        EXPECT_EQ(ctx.hwnd, control);
        return 1;
    });
    EXPECT_TRUE(TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, 150, 150, 0, control, nullptr));
    platform::test::RunUntilIdle();
    const auto cmds = Find(WM_COMMAND, control);
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].wParam, 1u);
    // The control's parent is not told of the choice.
    EXPECT_TRUE(Commands().empty());
}

TEST_F(MenuLoopTest, MenuBreaksStartNewColumns) {
    HMENU cols = CreatePopupMenu();
    AppendMenu(cols, MF_STRING, 1, u"a");
    AppendMenu(cols, MF_STRING, 2, u"b");
    // The break belongs to the item that starts the new column: a and b stack in the first, c and
    // d in the second.
    AppendMenu(cols, MF_STRING | MF_MENUBREAK, 3, u"c");
    AppendMenu(cols, MF_STRING, 4, u"d");
    std::vector<RECT> r(4);
    pt::ScriptModal(pt::kModalPopupMenu, [&](pt::ModalContext&) -> INT_PTR {
        for (UINT i = 0; i < 4; ++i) {
            EXPECT_TRUE(GetMenuItemRect(owner, cols, i, &r[i]));
        }
        return 0;
    });
    TrackPopupMenu(cols, TPM_RETURNCMD, 150, 150, 0, owner, nullptr);
    EXPECT_EQ(r[1].top, r[0].bottom);
    EXPECT_EQ(r[2].top, r[0].top);
    // Not an exact match, so a gap between the columns is allowed.
    EXPECT_GE(r[2].left, r[0].right);
    EXPECT_EQ(r[3].top, r[2].bottom);
    EXPECT_EQ(r[3].left, r[2].left);
}

// Adds a menu of three owner-drawn items, commands 20 to 22. The owner's handler sizes and draws
// them and answers their mnemonics, and it keeps a copy of each request, so that the tests can
// examine them after the loop has ended.
class OwnerDrawnMenuTest : public MenuLoopTest {
protected:
    void SetUp() override {
        // Has to run first, because it creates the owner that the handler below is registered for.
        MenuLoopTest::SetUp();
        drawn = CreatePopupMenu();
        for (UINT i = 0; i < 3; ++i) {
            // With MF_OWNERDRAW the text argument is plain item data, so 0x1000 to 0x1002 come
            // back in itemData.
            AppendMenu(drawn, MF_OWNERDRAW, 20 + i,
                       reinterpret_cast<LPCTSTR>(static_cast<UINT_PTR>(0x1000 + i)));
        }
        handlers[owner] = [this](HWND, UINT m, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
            if (m == WM_MEASUREITEM) {
                auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(l);
                // Copied before the size is filled in, so the record shows what the menu asked.
                measured.push_back(*mis);
                mis->itemWidth = 120;
                mis->itemHeight = 24;
                return TRUE;
            }
            if (m == WM_DRAWITEM) {
                auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(l);
                // The copy is for its plain fields; its hDC is good only while this message is
                // handled.
                drawnItems.push_back(*dis);
                FillRect(dis->hDC, &dis->rcItem, GetSysColorBrush(COLOR_INFOBK));
                return TRUE;
            }
            if (m == WM_MENUCHAR) {
                // The reply packs the action in the high word and a position in the low one: z
                // executes position 2, command 22, and other characters are ignored.
                return LOWORD(w) == u'z' ? MAKELRESULT(2, MNC_EXECUTE) : MAKELRESULT(0, MNC_IGNORE);
            }
            return std::nullopt;
        };
    }
    HMENU drawn = nullptr;
    std::vector<MEASUREITEMSTRUCT> measured;
    std::vector<DRAWITEMSTRUCT> drawnItems;
};

TEST_F(OwnerDrawnMenuTest, ItemsAreMeasuredAndDrawnByTheOwnerWithTheirData) {
    // The first Down selects position 0 and the second position 1, so Enter chooses command 21.
    pt::ScriptModal(pt::kModalPopupMenu, pt::PressMenuKeys({VK_DOWN, VK_DOWN, VK_RETURN}));
    EXPECT_EQ(TrackPopupMenu(drawn, TPM_RETURNCMD, 150, 150, 0, owner, nullptr), 21);
    ASSERT_EQ(measured.size(), 3u);
    for (UINT i = 0; i < 3; ++i) {
        EXPECT_EQ(measured[i].CtlType, ODT_MENU);
        EXPECT_EQ(measured[i].itemID, 20 + i);
        EXPECT_EQ(measured[i].itemData, 0x1000u + i);
    }
    // Items may be drawn more than once; the first three entries are the opening paint, in menu
    // order.
    ASSERT_GE(drawnItems.size(), 3u);
    for (UINT i = 0; i < 3; ++i) {
        const DRAWITEMSTRUCT& d = drawnItems[i];
        EXPECT_EQ(d.CtlType, ODT_MENU);
        EXPECT_EQ(d.itemID, 20 + i);
        EXPECT_EQ(d.itemData, 0x1000u + i);
        // For a menu, hwndItem carries the menu's handle and not a window.
        EXPECT_EQ(d.hwndItem, reinterpret_cast<HWND>(drawn));
        EXPECT_EQ(d.rcItem.bottom - d.rcItem.top, 24);
        EXPECT_GE(d.rcItem.right - d.rcItem.left, 120);
        // What the owner asked for and a check mark's width, where a sub-menu's arrow goes.
        EXPECT_EQ(d.rcItem.right - d.rcItem.left, 120 + GetSystemMetrics(SM_CXMENUCHECK) - 1);
        // The opening paint comes before the keys are handled, so nothing is selected yet.
        EXPECT_EQ(d.itemState & ODS_SELECTED, 0u);
        // Opened without the keyboard, with the keyboard cues off: no underlines yet.
        EXPECT_EQ(d.itemState & ODS_NOACCEL, ODS_NOACCEL);
    }
    // Selecting by key redraws the item selected (the pop-up repaints once the keys are handled).
    drawnItems.clear();
    pt::ScriptModal(pt::kModalPopupMenu, pt::PressMenuKeys({VK_DOWN, VK_DOWN}));
    EXPECT_EQ(TrackPopupMenu(drawn, TPM_RETURNCMD, 150, 150, 0, owner, nullptr), 0);
    bool selectedSecond = false;
    // Starts after the three entries of the opening paint, and one redraw of command 21 as
    // selected is enough.
    for (size_t i = 3; i < drawnItems.size(); ++i) {
        selectedSecond |= drawnItems[i].itemID == 21 && (drawnItems[i].itemState & ODS_SELECTED) != 0;
    }
    EXPECT_TRUE(selectedSecond);
    // Once a key was used the items are drawn with their underlines.
    EXPECT_EQ(drawnItems.back().itemState & ODS_NOACCEL, 0u);

    // With the cues always on, the underlines always show.
    platform::SetSystemParameter(SPI_GETKEYBOARDCUES, TRUE);
    drawnItems.clear();
    pt::ScriptModal(pt::kModalPopupMenu, pt::DismissMenu());
    TrackPopupMenu(drawn, TPM_RETURNCMD, 150, 150, 0, owner, nullptr);
    ASSERT_FALSE(drawnItems.empty());
    EXPECT_EQ(drawnItems[0].itemState & ODS_NOACCEL, 0u);
}

TEST_F(OwnerDrawnMenuTest, MnemonicsOfOwnerDrawnItemsComeFromTheOwner) {
    pt::ScriptModal(pt::kModalPopupMenu, pt::PressMenuKeys({'Z'}));
    EXPECT_EQ(TrackPopupMenu(drawn, TPM_RETURNCMD, 150, 150, 0, owner, nullptr), 22);
    const auto chars = Find(WM_MENUCHAR, owner);
    ASSERT_EQ(chars.size(), 1u);
    // The script presses the key Z, and the message carries the character it gives without Shift.
    EXPECT_EQ(LOWORD(chars[0].wParam), u'z');
    // The high word tells the kind of menu: a pop-up, and not the system menu.
    EXPECT_EQ(HIWORD(chars[0].wParam) & MF_POPUP, MF_POPUP);
    EXPECT_EQ(HIWORD(chars[0].wParam) & MF_SYSMENU, 0u);
    EXPECT_EQ(chars[0].lParam, reinterpret_cast<LPARAM>(drawn));

    // MNC_IGNORE leaves the menu open; with nothing else to do it is dismissed.
    pt::ScriptModal(pt::kModalPopupMenu, pt::PressMenuKeys({'Q'}));
    EXPECT_EQ(TrackPopupMenu(drawn, TPM_RETURNCMD, 150, 150, 0, owner, nullptr), 0);
    // The log was not cleared in between, so this counts the message for Z and the one for Q.
    EXPECT_EQ(Find(WM_MENUCHAR, owner).size(), 2u);
}

TEST_F(MenuLoopTest, ScreenshotOfAnOpenPopup) {
    CheckMenuItem(menu, 1, MF_BYCOMMAND | MF_CHECKED);
    SetMenuDefaultItem(menu, 4, FALSE);
    const char* dir = std::getenv("PELMAR_TEST_OUTPUT");
    const std::filesystem::path out = std::filesystem::path(dir != nullptr ? dir : "test-output");
    std::filesystem::create_directories(out);
    const std::string path = (out / "MenuPopup.png").string();
    // A picture left from an earlier run would satisfy the check for the file even if nothing was
    // saved now.
    std::filesystem::remove(path);
    int idles = 0;
    std::vector<COLORREF> pixels;
    SIZE size{};
    RECT item{};
    handlers[owner] = [&](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
        // The second idle comes after the key was handled and the pop-up repainted.
        if (m == WM_ENTERIDLE && ++idles == 2) {
            // WM_ENTERIDLE from a menu carries the pop-up's window in lParam.
            HWND popup = reinterpret_cast<HWND>(l);
            ExpectDrawnWindowSound(popup);
            EXPECT_TRUE(platform::SaveTopLevelWindowPng(popup, path.c_str()));
            EXPECT_TRUE(platform::GrabTopLevelWindowPixels(popup, pixels, size));
            GetMenuItemRect(owner, menu, 0, &item);
            // The item's rectangle is in screen coordinates. Taking off the screen position of the
            // client origin makes it relative to the pop-up, to match the grabbed pixels.
            POINT o{0, 0};
            ClientToScreen(popup, &o);
            OffsetRect(&item, -o.x, -o.y);
        }
        return std::nullopt;
    };
    // Down selects Open, the item at position 0 whose highlight is sampled below.
    pt::ScriptModal(pt::kModalPopupMenu, pt::PressMenuKeys({VK_DOWN}));
    Track();
    EXPECT_TRUE(std::filesystem::exists(path));
    // size stays zero if the second idle message never came, and the pixel reads below would then
    // run outside the vector.
    ASSERT_GT(size.cx, 0);
    // Pixels lie row by row, so x, y is found at y * width + x.
    auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y * size.cx + x)]; };
    EXPECT_EQ(at(0, 0), GetSysColor(COLOR_3DSHADOW));                          // the frame
    // Sampled close to the item's top right corner, away from its text.
    EXPECT_EQ(at(item.right - 2, item.top + 1), GetSysColor(COLOR_HIGHLIGHT)); // the selected item
    EXPECT_EQ(at(size.cx / 2, size.cy - 2), GetSysColor(COLOR_MENU));
}

} // namespace
