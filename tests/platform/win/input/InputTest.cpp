/*
 * Simulates mouse and keyboard input and checks which window receives which message, with what
 * parameters and in what order. The tests share one captioned parent with two children side by
 * side. Input made through drv waits in the queue until RunUntilIdle delivers it, and the messages
 * the test windows receive land in log, which Find and Seq search. The usual order is therefore to
 * clear the log, make the input, run until idle and then look. Entries in handlers let a test
 * answer chosen messages of one window itself, and AdvanceClock moves time where the result
 * depends on it.
 */
#include "platform/win/controls/ListStyles.h"
#include "platform/win/controls/ListViewStyles.h"
#include "platform/win/controls/TreeStyles.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/platform/win/test/WinTestFixture.h"

using wintest::WinTest;
namespace drv = platform::test;

namespace {

// The two children differ in their class: right is made with kDblClass, so the double-click test
// can compare both kinds under the same parent.
class InputTest : public WinTest {
protected:
    void SetUp() override {
        WinTest::SetUp();
        top = Top(WS_POPUP | WS_CAPTION | WS_VISIBLE, {100, 100, 400, 400});
        left = Child(top, 1, {10, 10, 110, 60});
        right = Child(top, 2, {150, 10, 250, 60}, WS_CHILD | WS_VISIBLE, kDblClass);
        // Creating and showing the windows produces messages of its own. They are delivered first
        // and then cleared, so that a test counts only what its own input caused.
        drv::RunUntilIdle();
        log.clear();
    }
    HWND top = nullptr;
    HWND left = nullptr;
    HWND right = nullptr;
};

TEST_F(InputTest, ClicksReachTheChildUnderThePointInClientCoordinates) {
    POINT p{};
    // p starts as the client origin (0, 0) of right and is turned into screen coordinates before
    // the offset is added. The message must therefore carry exactly (5, 7), whatever the window's
    // position or caption height.
    ClientToScreen(right, &p);
    p.x += 5;
    p.y += 7;
    drv::Click(p);
    drv::RunUntilIdle();
    // Without a window argument Find looks at every recorded window, so a size of one also proves
    // that neither left nor top saw the press.
    auto down = Find(WM_LBUTTONDOWN);
    ASSERT_EQ(down.size(), 1u);
    EXPECT_EQ(down[0].hwnd, right);
    EXPECT_EQ(GET_X_LPARAM(down[0].lParam), 5);
    EXPECT_EQ(GET_Y_LPARAM(down[0].lParam), 7);
    EXPECT_NE(down[0].wParam & MK_LBUTTON, 0u);
    EXPECT_EQ(Find(WM_LBUTTONUP, right).size(), 1u);
    // The hit test asked the windows on the way.
    EXPECT_FALSE(Find(WM_NCHITTEST, right).empty());
    EXPECT_FALSE(Find(WM_SETCURSOR, right).empty());
}

// A window that answers HTTRANSPARENT passes the point on, but its children are looked at first.
TEST_F(InputTest, ChildrenOfATransparentWindowStillTakeClicks) {
    HWND below = Child(top, 3, {20, 100, 120, 200});
    HWND frame = Child(top, 4, {10, 90, 250, 250});
    HWND inner = Child(frame, 5, {150, 20, 200, 60});
    // below and frame are overlapping siblings, so their Z-order is set explicitly. frame has to
    // be hit first, or its HTTRANSPARENT answer would never decide where the click goes.
    SetWindowPos(below, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // Only the hit test is answered here; nullopt marks every other message as not handled by the
    // test.
    handlers[frame] = [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_NCHITTEST) {
            return HTTRANSPARENT;
        }
        return std::nullopt;
    };
    struct Case {
        HWND clickIn;
        HWND receiver;
    } cases[] = {
        {inner, inner}, // the control inside the transparent window
        {below, below}, // the transparent window's own area over a window below it
    };
    for (const Case& c : cases) {
        log.clear();
        drv::Click(drv::ClientCenter(c.clickIn));
        drv::RunUntilIdle();
        auto down = Find(WM_LBUTTONDOWN);
        ASSERT_EQ(down.size(), 1u);
        EXPECT_EQ(down[0].hwnd, c.receiver);
    }
    // Over nothing but the transparent window, the parent below takes the click.
    log.clear();
    // In the parent's coordinates this is frame's origin (10, 90) plus (200, 130), so (210, 220).
    // That point is inside frame, but under inner and beyond the right edge of below, which leaves
    // only the parent to take the click.
    POINT bare{200, 130};
    ClientToScreen(frame, &bare);
    drv::Click(bare);
    drv::RunUntilIdle();
    auto down = Find(WM_LBUTTONDOWN);
    ASSERT_EQ(down.size(), 1u);
    EXPECT_EQ(down[0].hwnd, top);
    // WindowFromPoint has to follow the same transparency rule as the delivery of clicks.
    EXPECT_EQ(WindowFromPoint(bare), top);
}

TEST_F(InputTest, DoubleClicksOnlyForClassesWithDblClks) {
    const POINT inLeft = drv::ClientCenter(left);
    const POINT inRight = drv::ClientCenter(right);
    drv::Click(inLeft);
    drv::Click(inLeft);
    // The first click in right comes straight after a click in left. It must count as a first
    // click, because a double click needs both presses in the same window.
    drv::Click(inRight);
    drv::Click(inRight);
    drv::RunUntilIdle();
    EXPECT_EQ(Seq(left, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}),
              (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDOWN}));
    EXPECT_EQ(Seq(right, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}),
              (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}));
    // Too late for a double click.
    log.clear();
    // This press follows a completed double click with no time in between, yet WM_LBUTTONDOWN is
    // expected: a third quick click starts a new count.
    drv::Click(inRight);
    // 600 ms is longer than the Win32 default double-click time of 500 ms, so the next press is a
    // single click again.
    platform::AdvanceClock(600);
    drv::Click(inRight);
    drv::RunUntilIdle();
    EXPECT_EQ(Seq(right, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}),
              (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDOWN}));
}

TEST_F(InputTest, CaptureTakesTheMouseAnywhere) {
    SetCapture(left);
    const POINT inRight = drv::ClientCenter(right);
    drv::MouseMove(inRight);
    drv::RunUntilIdle();
    auto moves = Find(WM_MOUSEMOVE);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].hwnd, left);
    // A captured move is reported in the client coordinates of the capturing window, not of the
    // one under the pointer. The expected x is therefore converted through left and lies beyond
    // left's own width.
    POINT expected = inRight;
    ScreenToClient(left, &expected);
    EXPECT_EQ(GET_X_LPARAM(moves[0].lParam), expected.x);
}

// The wheel goes where the pointer is, whatever has the focus, and a window that does not take it
// hands it to its parent (DefWindowProc): the page under a label scrolls.
TEST_F(InputTest, TheWheelGoesToTheWindowUnderThePointerAndUpItsParents) {
    // The focus is put on the sibling the pointer is not over, so a wheel message sent to the
    // focus window would show up in left.
    SetFocus(left);
    HWND label = CreateWindowEx(0, u"STATIC", u"label", WS_CHILD | WS_VISIBLE, 10, 10, 50, 20, right, nullptr,
                                nullptr, nullptr);
    ASSERT_NE(label, nullptr);
    drv::RunUntilIdle();
    log.clear();
    // The label covers x 10 to 60 and y 10 to 30 of right, so (15, 15) is over the label.
    POINT p{15, 15};
    ClientToScreen(right, &p);
    drv::Wheel(p, -WHEEL_DELTA);
    drv::RunUntilIdle();
    // The label does not appear among the recorded receivers. right comes first, and the second
    // entry is the same notch passed on to top.
    auto wheel = Find(WM_MOUSEWHEEL);
    ASSERT_EQ(wheel.size(), 2u);
    EXPECT_EQ(wheel[0].hwnd, right);
    EXPECT_EQ(wheel[1].hwnd, top);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheel[0].wParam), -WHEEL_DELTA);
    EXPECT_EQ(GET_X_LPARAM(wheel[0].lParam), p.x); // screen coordinates
    EXPECT_TRUE(Find(WM_MOUSEWHEEL, left).empty());
}

// A list or tree scrolls by the wheel while it can, and hands it on to the form once it cannot.
TEST_F(InputTest, AListWithNowhereToScrollHandsTheWheelToItsParent) {
    // add is the message that appends a string. Where it is 0, fill picks the insertion by the
    // fourth letter of the class name: 'L' in SysListView32, 'T' in SysTreeView32.
    struct Case {
        const char16_t* cls;
        DWORD style;
        UINT add;
    };
    const Case cases[] = {
        {u"LISTBOX", WS_VSCROLL, LB_ADDSTRING},
        {u"SysListView32", LVS_REPORT | LVS_NOCOLUMNHEADER, 0},
        {u"SysTreeView32", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cls, c.cls + std::char_traits<char16_t>::length(c.cls)));
        HWND list = CreateWindowEx(0, c.cls, u"", WS_CHILD | WS_VISIBLE | c.style, 10, 10, 120, 60, right,
                                   nullptr, nullptr, nullptr);
        ASSERT_NE(list, nullptr);
        // A list view in report mode shows its items in columns, so it needs one before it is
        // filled. The message goes to all three controls, but only the list view depends on it.
        LVCOLUMNW column{};
        column.mask = LVCF_WIDTH;
        column.cx = 100;
        SendMessage(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
        // Adds the items from up to but not including to, so fill(0, 1) makes one item and fill(1,
        // 40) later brings the total to 40.
        auto fill = [&](int from, int to) {
            for (int i = from; i < to; ++i) {
                if (c.add != 0) {
                    SendMessage(list, c.add, 0, reinterpret_cast<LPARAM>(u"строка"));
                } else if (c.cls[3] == u'L') {
                    LVITEMW item{};
                    item.mask = LVIF_TEXT;
                    item.iItem = i;
                    item.pszText = const_cast<LPWSTR>(u"строка");
                    SendMessage(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
                } else {
                    TVINSERTSTRUCTW in{};
                    in.hParent = TVI_ROOT;
                    in.hInsertAfter = TVI_LAST;
                    in.item.mask = TVIF_TEXT;
                    in.item.pszText = const_cast<LPWSTR>(u"строка");
                    SendMessage(list, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&in));
                }
            }
        };
        POINT p{20, 20};
        ClientToScreen(list, &p);
        // Turns the wheel once over the control and returns how many wheel messages its parent
        // got: 0 means the control used the notch itself, 1 that it handed it on.
        auto reachesParent = [&](int delta) {
            log.clear();
            drv::Wheel(p, delta);
            drv::RunUntilIdle();
            return Find(WM_MOUSEWHEEL, right).size();
        };
        fill(0, 1);
        EXPECT_EQ(reachesParent(-WHEEL_DELTA), 1u) << "a short list";
        // The next checks build on each other's scroll position. 40 rows cannot fit into a height
        // of 60 pixels, so one notch down scrolls, one notch up returns to the top, and another up
        // has nowhere to go.
        fill(1, 40);
        EXPECT_EQ(reachesParent(-WHEEL_DELTA), 0u) << "a long list scrolls";
        EXPECT_EQ(reachesParent(WHEEL_DELTA), 0u) << "and back";
        EXPECT_EQ(reachesParent(WHEEL_DELTA), 1u) << "at its top";
        // Each control is made at the same place, so the old one has to go before the next takes
        // the wheel there.
        DestroyWindow(list);
    }
}

TEST_F(InputTest, KeysGoToTheFocusAndTranslateMakesCharFromTheKeysText) {
    SetFocus(left);
    log.clear();
    // The virtual key and its text differ on purpose: WM_KEYDOWN must carry the key 'A', while
    // WM_CHAR must carry the text given with the press.
    drv::PressKey('A', u"ф");
    drv::RunUntilIdle();
    EXPECT_EQ(Seq(left, {WM_KEYDOWN, WM_CHAR, WM_KEYUP}), (std::vector<UINT>{WM_KEYDOWN, WM_CHAR, WM_KEYUP}));
    auto ch = Find(WM_CHAR, left);
    ASSERT_EQ(ch.size(), 1u);
    EXPECT_EQ(ch[0].wParam, static_cast<WPARAM>(u'ф'));
    auto down = Find(WM_KEYDOWN, left);
    EXPECT_EQ(down[0].wParam, static_cast<WPARAM>('A'));
    EXPECT_EQ((down[0].lParam >> 16) & 0xFF, 0x1E); // the scan code
    // Bit 31 of lParam is the transition state, set on a release. The 64-bit constant keeps the
    // mask to that single bit; a negative int would be sign-extended over the upper half.
    EXPECT_EQ(Find(WM_KEYUP, left)[0].lParam & (1LL << 31), 1LL << 31);
}

TEST_F(InputTest, AltMakesSystemKeysAndSysChar) {
    SetFocus(left);
    log.clear();
    drv::KeyDown(VK_MENU);
    drv::PressKey('F', u"f");
    drv::KeyUp(VK_MENU);
    drv::RunUntilIdle();
    // WM_KEYDOWN and WM_CHAR are in the filter so that their absence is checked too. The first
    // WM_SYSKEYDOWN is Alt itself, the second is F.
    EXPECT_EQ(Seq(left, {WM_KEYDOWN, WM_SYSKEYDOWN, WM_SYSCHAR, WM_CHAR}),
              (std::vector<UINT>{WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_SYSCHAR}));
    auto sys = Find(WM_SYSKEYDOWN, left);
    EXPECT_NE(sys[1].lParam & (1 << 29), 0); // context code: Alt held
}

// Alt+F4 asks the window that holds the focus to close, whatever control inside it has the focus;
// the control itself stays.
TEST_F(InputTest, AltF4ClosesTheTopLevelWindowOfTheFocusNotTheControl) {
    HWND inner = Child(left, 3, {5, 5, 50, 30});
    // The default handling of WM_CLOSE destroys the window, which would take left and inner with
    // it before their turn.
    handlers[top] = [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_CLOSE) {
            return 0; // kept open, so every case asks the same window
        }
        return std::nullopt;
    };
    for (HWND focus : {top, left, inner}) {
        SetFocus(focus);
        log.clear();
        drv::KeyDown(VK_MENU);
        drv::PressKey(VK_F4);
        drv::KeyUp(VK_MENU);
        drv::RunUntilIdle();
        // Exactly one command also means that letting Alt go after F4 does not ask for the menu,
        // since Alt was not pressed alone.
        auto commands = Find(WM_SYSCOMMAND);
        ASSERT_EQ(commands.size(), 1u);
        EXPECT_EQ(commands[0].hwnd, top);
        // The system uses the low four bits of wParam in WM_SYSCOMMAND itself, so they are masked
        // off before comparing.
        EXPECT_EQ(commands[0].wParam & 0xFFF0, static_cast<WPARAM>(SC_CLOSE));
        EXPECT_EQ(Find(WM_CLOSE).size(), 1u);
        EXPECT_EQ(Find(WM_CLOSE, top).size(), 1u);
        EXPECT_TRUE(IsWindow(focus));
    }
}

TEST_F(InputTest, KeyStateFollowsMessagesAsTheyLeaveTheQueue) {
    SetFocus(left);
    SHORT duringKeyDown = 0;
    // The handler runs for Shift's own WM_KEYDOWN and then for B's, so duringKeyDown ends with the
    // state seen while B is handled. A negative SHORT has its high bit set, which means the key is
    // down.
    handlers[left] = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_KEYDOWN) {
            duringKeyDown = GetKeyState(VK_SHIFT);
        }
        return std::nullopt;
    };
    drv::KeyDown(VK_SHIFT);
    drv::PressKey('B');
    // Queued but not retrieved: the thread's key state has not changed yet; the async one has.
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    EXPECT_LT(GetAsyncKeyState(VK_SHIFT), 0);
    drv::RunUntilIdle();
    EXPECT_LT(duringKeyDown, 0);
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    auto ch = Find(WM_CHAR, left);
    ASSERT_EQ(ch.size(), 1u);
    EXPECT_EQ(ch[0].wParam, static_cast<WPARAM>(u'B')); // the US layout with Shift
    drv::KeyUp(VK_SHIFT);
    drv::RunUntilIdle();
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
}

// A key released when no window takes keys (its press closed the only window, as Enter closes a
// dialog) is up afterwards: left down, it would keep Alt from ever being pressed alone.
TEST_F(InputTest, AKeyReleasedWhileNoWindowTakesKeysIsUpAfterwards) {
    // With the fixture's parent still there, activation could pass to it when box closes, and the
    // release would find a window after all.
    DestroyWindow(top);
    for (int vk : {VK_RETURN, VK_SHIFT, VK_CONTROL}) {
        SCOPED_TRACE(vk);
        HWND box = Top(WS_POPUP | WS_CAPTION | WS_VISIBLE, {100, 100, 300, 200});
        SetFocus(box);
        handlers[box] = [](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (m == WM_KEYDOWN || m == WM_SYSKEYDOWN) {
                DestroyWindow(h);
                return 0;
            }
            return std::nullopt;
        };
        drv::KeyDown(vk);
        drv::RunUntilIdle();
        ASSERT_FALSE(IsWindow(box));
        ASSERT_EQ(GetActiveWindow(), nullptr);
        drv::KeyUp(vk);
        drv::RunUntilIdle();
        EXPECT_GE(GetKeyState(vk), 0);
    }
    // A fresh window checks the consequence: Alt pressed and released alone must ask for the menu,
    // which a key still counted as down would prevent.
    HWND next = Top(WS_POPUP | WS_CAPTION | WS_VISIBLE, {100, 100, 300, 200});
    SetFocus(next);
    log.clear();
    drv::PressKey(VK_MENU);
    drv::RunUntilIdle();
    const auto commands = Find(WM_SYSCOMMAND, next);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].wParam & 0xFFF0, static_cast<WPARAM>(SC_KEYMENU));
}

// When a surface gets the desktop's focus, the keys the desktop pressed into the program and has
// up again (their releases went where no window of the program heard them) go up, and no window
// hears of it; a key still held there, and input that did not come from the desktop, stay down.
// Enter left down would keep Alt from being pressed alone.
TEST_F(InputTest, KeysTheDesktopHasLetGoAreUpOnceASurfaceHasItsFocus) {
    SetFocus(left);
    std::vector<unsigned> held; // X11 key codes
    // The keymap is 32 bytes with one bit per key code. Code 37 gives byte 37 / 8 = 4 and bit 37 %
    // 8 = 5, so mask 0x20. held is captured by reference, so codes added later are seen as well.
    platform::SetDesktopKeymapForTests([&held](BYTE* codesDown) {
        std::fill(codesDown, codesDown + 32, BYTE{0});
        for (unsigned code : held) {
            codesDown[code / 8] |= static_cast<BYTE>(1u << (code % 8));
        }
        return true;
    });
    struct Case {
        int vk;
        unsigned code;
        bool heldOnDesktop;
    } cases[] = {{VK_RETURN, 36, false}, {VK_SHIFT, 50, false}, {VK_CONTROL, 37, true}};
    for (const Case& c : cases) {
        // The last argument tells a release from a press; false presses the key.
        platform::KeyFromDesktopForTests(top, c.vk, c.code, false);
        if (c.heldOnDesktop) {
            held.push_back(c.code);
        }
    }
    // F2 goes in through the test driver instead of the desktop, so it must stay down although the
    // desktop's keymap does not list it.
    drv::KeyDown(VK_F2);
    drv::RunUntilIdle();
    log.clear();
    platform::FocusSurfaceFromDesktop(top);
    drv::RunUntilIdle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vk);
        EXPECT_EQ(GetKeyState(c.vk) < 0, c.heldOnDesktop);
        EXPECT_EQ(GetAsyncKeyState(c.vk) < 0, c.heldOnDesktop);
    }
    // The press was made with the generic VK_SHIFT; the left-hand key must not be left down behind
    // it.
    EXPECT_GE(GetKeyState(VK_LSHIFT), 0);
    EXPECT_LT(GetKeyState(VK_F2), 0);
    EXPECT_TRUE(Find(WM_KEYUP).empty());
    EXPECT_TRUE(Find(WM_SYSKEYUP).empty());

    // Control and F2 were rightly still down, so they are released first. Only then does the press
    // and release of Alt count as Alt alone.
    platform::KeyFromDesktopForTests(top, VK_CONTROL, 37, true);
    drv::KeyUp(VK_F2);
    for (const bool up : {false, true}) {
        platform::KeyFromDesktopForTests(top, VK_MENU, 64, up);
    }
    drv::RunUntilIdle();
    const auto commands = Find(WM_SYSCOMMAND, top);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].wParam & 0xFFF0, static_cast<WPARAM>(SC_KEYMENU));
    // The hook refers to the local held, so it is removed before that vector goes out of scope.
    platform::SetDesktopKeymapForTests(nullptr);
}

TEST_F(InputTest, TypedTextArrivesAsChar) {
    SetFocus(right);
    log.clear();
    drv::TypeText(u"Да");
    drv::RunUntilIdle();
    auto ch = Find(WM_CHAR, right);
    ASSERT_EQ(ch.size(), 2u);
    EXPECT_EQ(ch[0].wParam, static_cast<WPARAM>(u'Д'));
    EXPECT_EQ(ch[1].wParam, static_cast<WPARAM>(u'а'));
}

TEST_F(InputTest, AClickActivatesAnInactiveTopLevelWindow) {
    HWND other = Top(WS_POPUP | WS_CAPTION | WS_VISIBLE, {500, 100, 700, 300});
    // The newer window has to be active first, or the click would have nothing to change. It
    // stands to the right of top and so does not cover left.
    ASSERT_EQ(GetActiveWindow(), other);
    log.clear();
    drv::Click(drv::ClientCenter(left));
    drv::RunUntilIdle();
    EXPECT_EQ(GetActiveWindow(), top);
    // WM_MOUSEACTIVATE goes to the child under the pointer and names its top-level window in
    // wParam. The click that activates is still delivered to the child afterwards.
    auto ma = Find(WM_MOUSEACTIVATE, left);
    ASSERT_EQ(ma.size(), 1u);
    EXPECT_EQ(reinterpret_cast<HWND>(ma[0].wParam), top);
    auto act = Find(WM_ACTIVATE, top);
    ASSERT_FALSE(act.empty());
    EXPECT_EQ(LOWORD(act[0].wParam), WA_CLICKACTIVE);
    EXPECT_EQ(Find(WM_LBUTTONDOWN, left).size(), 1u);
}

TEST_F(InputTest, ADisabledTopLevelTakesNoClicks) {
    // Only the parent is disabled; left itself stays enabled, yet must get nothing.
    EnableWindow(top, FALSE);
    log.clear();
    drv::Click(drv::ClientCenter(left));
    drv::RunUntilIdle();
    EXPECT_TRUE(Find(WM_LBUTTONDOWN).empty());
}

TEST_F(InputTest, SendInputMovesTheCursorAndClicks) {
    const POINT p = drv::ClientCenter(left);
    INPUT in[3] = {};
    in[0].type = INPUT_MOUSE;
    const RECT screen = platform::PrimaryMonitorRect();
    // Absolute coordinates divide the screen into 65536 steps. Adding 65535 before the division
    // keeps truncation from losing a pixel: at width 1920, x = 160 gives 5495, which scales back
    // to 160, while plain division gives 5461 and scales back to 159.
    in[0].mi.dx = static_cast<LONG>(((p.x - screen.left) * 65536 + 65535) / (screen.right - screen.left));
    in[0].mi.dy = static_cast<LONG>(((p.y - screen.top) * 65536 + 65535) / (screen.bottom - screen.top));
    in[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    in[1].type = INPUT_MOUSE;
    in[1].mi.dwFlags = MOUSEEVENTF_RIGHTDOWN;
    in[2].type = INPUT_MOUSE;
    in[2].mi.dwFlags = MOUSEEVENTF_RIGHTUP;
    EXPECT_EQ(SendInput(3, in, sizeof(INPUT)), 3u);
    POINT cur{};
    // The cursor position is read before the queue runs: SendInput moves the cursor at once, while
    // the button messages still wait.
    GetCursorPos(&cur);
    EXPECT_EQ(cur.x, p.x);
    EXPECT_EQ(cur.y, p.y);
    drv::RunUntilIdle();
    EXPECT_EQ(Find(WM_RBUTTONDOWN, left).size(), 1u);
    // The default right-button-up handling asks for a context menu at the screen point.
    auto cm = Find(WM_CONTEXTMENU, left);
    ASSERT_FALSE(cm.empty());
    EXPECT_EQ(GET_X_LPARAM(cm[0].lParam), p.x);
}

TEST_F(InputTest, MessageTimeAndPositionAreThoseOfTheInput) {
    const POINT p = drv::ClientCenter(right);
    drv::MouseMove(p);
    // The tick count is taken right after the move, and the clock is advanced before the message
    // is fetched. The message must keep the time of the input, not that of its retrieval 50 ms
    // later.
    const DWORD t = GetTickCount();
    platform::AdvanceClock(50);
    MSG m{};
    ASSERT_TRUE(PeekMessage(&m, nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE));
    EXPECT_EQ(m.time, t);
    EXPECT_EQ(GetMessageTime(), static_cast<LONG>(t));
    const DWORD pos = GetMessagePos();
    EXPECT_EQ(GET_X_LPARAM(pos), p.x);
    EXPECT_EQ(GET_Y_LPARAM(pos), p.y);
}

} // namespace
