/*
 * Checks where windows are and what they hear about it: moving and sizing, client and screen
 * coordinates, z-order, visibility, maximizing, fitting to a monitor and hit testing. Tests build
 * small trees of windows, call one function, then read back the geometry or the order of the
 * logged messages. Most rectangles are chosen so that the expected numbers follow from adding the
 * parents' offsets. The second fixture replaces the menu bar height hook, and so must put the
 * earlier one back.
 */
#include "platform/win/window/WindowHooks.h"
#include "tests/platform/win/test/WinTestFixture.h"

using wintest::WinTest;

namespace {

class WindowGeometryTest : public WinTest {};

TEST_F(WindowGeometryTest, SetWindowPosOnAHiddenWindowSendsItsMessagesAtOnce) {
    HWND top = Top(WS_POPUP, {0, 0, 300, 300});
    HWND child = Child(top, 1, {0, 0, 50, 50}, WS_CHILD); // hidden
    log.clear();
    ASSERT_TRUE(SetWindowPos(child, nullptr, 5, 6, 120, 80, SWP_NOZORDER | SWP_NOACTIVATE));
    // The order is part of the contract: the window may adjust the change first, then its client
    // area is worked out, and WM_MOVE and WM_SIZE come last, when the new geometry is in place. No
    // message pump runs, so these are sent, not posted.
    const std::vector<UINT> expected = {WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_MOVE,
                                        WM_SIZE};
    EXPECT_EQ(Seq(child), expected);
    const auto size = Find(WM_SIZE, child);
    ASSERT_EQ(size.size(), 1u);
    // The child has no border, so its client size equals the window size of 120 by 80. WM_MOVE
    // likewise gives the client origin in the parent, 5 and 6.
    EXPECT_EQ(LOWORD(size[0].lParam), 120);
    EXPECT_EQ(HIWORD(size[0].lParam), 80);
    const auto move = Find(WM_MOVE, child);
    EXPECT_EQ(GET_X_LPARAM(move[0].lParam), 5);
    EXPECT_EQ(GET_Y_LPARAM(move[0].lParam), 6);
    RECT r{};
    GetClientRect(child, &r);
    EXPECT_EQ(r.right, 120);
    EXPECT_EQ(r.bottom, 80);
}

TEST_F(WindowGeometryTest, OnlyWhatChangedIsReported) {
    HWND top = Top(WS_POPUP, {0, 0, 300, 300});
    HWND child = Child(top, 1, {0, 0, 50, 50});
    log.clear();
    MoveWindow(child, 10, 10, 50, 50, TRUE);
    // The size passed is the one it already has, so WM_SIZE stays out; the next call does the
    // reverse.
    EXPECT_EQ(Seq(child, {WM_MOVE, WM_SIZE}), std::vector<UINT>{WM_MOVE});
    log.clear();
    SetWindowPos(child, nullptr, 0, 0, 60, 50, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(Seq(child, {WM_MOVE, WM_SIZE}), std::vector<UINT>{WM_SIZE});
}

TEST_F(WindowGeometryTest, NonClientAreaOfABorderedChild) {
    HWND top = Top(WS_POPUP, {0, 0, 300, 300});
    HWND edit = CreateWindowEx(WS_EX_CLIENTEDGE, kClass, u"", WS_CHILD | WS_VSCROLL, 10, 20, 100, 50, top,
                               nullptr, nullptr, nullptr);
    RECT client{};
    GetClientRect(edit, &client);
    const int edge = GetSystemMetrics(SM_CXEDGE);
    // The sunken edge is taken off both sides and the scroll bar off one. With an edge of 2 and a
    // bar of 17, say, 100 leaves 79.
    EXPECT_EQ(client.right, 100 - 2 * edge - GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_EQ(client.bottom, 50 - 2 * GetSystemMetrics(SM_CYEDGE));
    POINT p{0, 0};
    ClientToScreen(edit, &p);
    // The parent sits at the screen origin without a border, so the child's 10 plus its left edge
    // is already the screen position.
    EXPECT_EQ(p.x, 10 + edge);
    RECT adjusted{0, 0, 100, 50};
    // This goes the other way, from a wanted client area to the window around it: 100 grows by one
    // edge on each side.
    AdjustWindowRectEx(&adjusted, WS_CHILD, FALSE, WS_EX_CLIENTEDGE);
    EXPECT_EQ(adjusted.right - adjusted.left, 100 + 2 * edge);
}

TEST_F(WindowGeometryTest, CoordinatesMapThroughTheParents) {
    HWND top = Top(WS_POPUP, {100, 200, 400, 500});
    HWND child = Child(top, 1, {10, 20, 110, 120});
    HWND grand = Child(child, 2, {3, 4, 13, 14});
    POINT p{1, 1};
    ClientToScreen(grand, &p);
    // None of these windows has a border, so offsets simply add up: the grandchild's origin is at
    // 113, 224 on the screen and its point 1, 1 at 114, 225.
    EXPECT_EQ(p.x, 100 + 10 + 3 + 1);
    EXPECT_EQ(p.y, 200 + 20 + 4 + 1);
    ScreenToClient(grand, &p);
    EXPECT_EQ(p.x, 1);
    POINT pts[2] = {{0, 0}, {5, 5}};
    // From grandchild to top the offset is 10 + 3 across and 20 + 4 down, so 0, 0 becomes 13, 24
    // and 5, 5 becomes 18, 29.
    MapWindowPoints(grand, top, pts, 2);
    EXPECT_EQ(pts[0].x, 13);
    EXPECT_EQ(pts[1].y, 29);
    RECT wr{};
    GetWindowRect(grand, &wr);
    EXPECT_EQ(wr.left, 113);
    EXPECT_EQ(wr.bottom, 234);
}

TEST_F(WindowGeometryTest, ZOrderNewChildAtTheBottomAndInsertAfter) {
    HWND top = Top(WS_POPUP);
    HWND a = Child(top, 1);
    HWND b = Child(top, 2);
    HWND c = Child(top, 3);
    // GW_CHILD gives the topmost child. Each new child goes below its siblings, so the order from
    // the top is a, b, c.
    EXPECT_EQ(GetWindow(top, GW_CHILD), a);
    EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
    EXPECT_EQ(GetWindow(c, GW_HWNDPREV), b);
    // The second argument is the window to go behind: a moves below c, giving b, c, a.
    SetWindowPos(a, c, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(GetWindow(top, GW_CHILD), b);
    EXPECT_EQ(GetWindow(b, GW_HWNDLAST), a);
    SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(GetWindow(top, GW_CHILD), a);
    SetWindowPos(a, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(GetWindow(b, GW_HWNDLAST), a);
    // Showing a child keeps its place (the tab order).
    HWND d = Child(top, 4, {0, 0, 5, 5}, WS_CHILD);
    // The order is b, c, a, d at this point; showing d must not raise it.
    ShowWindow(d, SW_SHOW);
    EXPECT_EQ(GetWindow(b, GW_HWNDLAST), d);
}

TEST_F(WindowGeometryTest, TopmostWindowsStayAbove) {
    HWND plain = Top(WS_POPUP);
    HWND pinned = Top(WS_POPUP, {0, 0, 10, 10}, kClass, WS_EX_TOPMOST);
    HWND later = Top(WS_POPUP);
    // The order is pinned, later, plain: a new top-level window goes above the ordinary ones but
    // below the topmost one.
    EXPECT_EQ(GetTopWindow(nullptr), pinned);
    EXPECT_EQ(GetWindow(pinned, GW_HWNDNEXT), later);
    // HWND_TOP means the top of the window's own group, so plain passes later but stays under
    // pinned.
    SetWindowPos(plain, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(GetTopWindow(nullptr), pinned);
    EXPECT_EQ(GetWindow(pinned, GW_HWNDNEXT), plain);
}

TEST_F(WindowGeometryTest, SetRedrawClearsAndRestoresVisibleWithoutHiding) {
    HWND top = Top(WS_POPUP | WS_VISIBLE);
    HWND child = Child(top, 1);
    HWND grand = Child(child, 2);
    ASSERT_TRUE(IsWindowVisible(grand));
    log.clear();
    SendMessage(child, WM_SETREDRAW, FALSE, 0);
    EXPECT_EQ(GetWindowLong(child, GWL_STYLE) & WS_VISIBLE, 0);
    EXPECT_FALSE(IsWindowVisible(child));
    // Visibility depends on all the ancestors: the grandchild keeps its own WS_VISIBLE bit, as the
    // next check shows, but counts as hidden through its parent.
    EXPECT_FALSE(IsWindowVisible(grand));
    EXPECT_NE(GetWindowLong(grand, GWL_STYLE) & WS_VISIBLE, 0);
    // Redraw is switched through the style bit alone, so the windows hear nothing of a hide or a
    // move.
    EXPECT_TRUE(Find(WM_SHOWWINDOW).empty());
    EXPECT_TRUE(Find(WM_WINDOWPOSCHANGED).empty());
    // Nothing paints while redraw is off.
    InvalidateRect(child, nullptr, TRUE);
    EXPECT_FALSE(platform::WindowNeedsPaint(child));
    SendMessage(child, WM_SETREDRAW, TRUE, 0);
    EXPECT_TRUE(IsWindowVisible(grand));
}

TEST_F(WindowGeometryTest, ShowWindowSendsShowWindowAndReportsThePreviousState) {
    HWND top = Top(WS_POPUP);
    HWND child = Child(top, 1, {0, 0, 10, 10}, WS_CHILD);
    // The result tells whether the window was visible before, not whether the call worked; false
    // is the right answer for a hidden window.
    EXPECT_FALSE(ShowWindow(child, SW_SHOW));
    auto sw = Find(WM_SHOWWINDOW, child);
    ASSERT_EQ(sw.size(), 1u);
    EXPECT_EQ(sw[0].wParam, static_cast<WPARAM>(TRUE));
    // The child's own visible bit decides this result, so it is true although the hidden parent
    // keeps the child off the screen.
    EXPECT_TRUE(ShowWindow(child, SW_SHOW));
    EXPECT_EQ(Find(WM_SHOWWINDOW, child).size(), 1u); // no second one
    EXPECT_FALSE(IsWindowVisible(child));             // the parent is hidden
    ShowWindow(top, SW_SHOWNA);
    EXPECT_TRUE(IsWindowVisible(child));
    EXPECT_TRUE(ShowWindow(child, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(child));
}

TEST_F(WindowGeometryTest, MaximizeAndRestore) {
    HWND top = Top(WS_OVERLAPPEDWINDOW, {50, 60, 350, 260});
    ShowWindow(top, SW_SHOWMAXIMIZED);
    EXPECT_TRUE(IsZoomed(top));
    RECT r{};
    GetWindowRect(top, &r);
    const RECT work = platform::PrimaryWorkArea();
    EXPECT_EQ(r.right - r.left, work.right - work.left);
    auto size = Find(WM_SIZE, top);
    ASSERT_FALSE(size.empty());
    // Showing may send more than one WM_SIZE; the last one describes the final state.
    EXPECT_EQ(size.back().wParam, SIZE_MAXIMIZED);
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    GetWindowPlacement(top, &wp);
    EXPECT_EQ(wp.showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
    // While maximized, the window still remembers its normal rectangle, and SW_RESTORE below
    // brings it back to exactly that.
    EXPECT_EQ(wp.rcNormalPosition.left, 50);
    ShowWindow(top, SW_RESTORE);
    EXPECT_FALSE(IsZoomed(top));
    GetWindowRect(top, &r);
    EXPECT_EQ(r.left, 50);
    EXPECT_EQ(r.bottom, 260);
}

// A laptop's screen with a task bar, beside a larger monitor: a framed window comes up whole inside
// the work area of the monitor it is on, whatever size it was made or restored with; windows the
// desktop does not frame (drop-downs, menus, tips) and children keep the place they were given.
TEST_F(WindowGeometryTest, AFramedWindowIsShownInsideItsMonitorsWorkArea) {
    // In each entry the first rectangle is the whole screen and the second the work area. The task
    // bar takes the lowest 40 rows of the first monitor, 728 to 768; the second has none.
    const platform::MonitorSpec monitors[] = {
        {{0, 0, 1024, 768}, {0, 0, 1024, 728}},
        {{1024, 0, 2944, 1080}, {1024, 0, 2944, 1080}},
    };
    platform::SetMonitors(monitors, 2);
    struct Case {
        const char* what;
        DWORD style;
        RECT made;
        RECT shown;
    };
    // A window that fits is moved but keeps its size: 800 to 1100 across slides left by 76 to end
    // at 1024, and 650 to 750 down slides up by 22 to end at 728. One that is too large is cut to
    // the area: a height of 900 becomes 728 from the top. The drop-down has a border but no
    // caption, so it stays where it was made, below the area.
    const Case cases[] = {
        {"taller than the area", WS_OVERLAPPEDWINDOW, {100, 200, 900, 1100}, {100, 0, 900, 728}},
        {"over two edges", WS_POPUP | WS_CAPTION, {800, 650, 1100, 750}, {724, 628, 1024, 728}},
        {"a dialog over the bottom edge", WS_POPUP | WS_CAPTION, {300, 650, 700, 850}, {300, 528, 700, 728}},
        {"wider and taller", WS_OVERLAPPEDWINDOW, {-50, -40, 1200, 900}, {0, 0, 1024, 728}},
        {"on the larger monitor", WS_OVERLAPPEDWINDOW, {1500, 100, 2500, 1000}, {1500, 100, 2500, 1000}},
        {"a drop-down list", WS_POPUP | WS_BORDER, {500, 600, 700, 900}, {500, 600, 700, 900}},
    };
    for (const Case& c : cases) {
        HWND top = Top(c.style, c.made);
        ASSERT_NE(top, nullptr);
        // Drops the messages of the creation, so that a WM_SIZE found below must come from the
        // showing.
        log.clear();
        ShowWindow(top, SW_SHOWNORMAL);
        RECT r{};
        GetWindowRect(top, &r);
        EXPECT_TRUE(EqualRect(&r, &c.shown))
            << c.what << ": " << r.left << "," << r.top << "-" << r.right << "," << r.bottom;
        // Moving alone need not send WM_SIZE, so the message is demanded just where the height was
        // cut.
        if (c.made.bottom - c.made.top != c.shown.bottom - c.shown.top) {
            // The window heard of its new size before it was drawn.
            RECT client{};
            GetClientRect(top, &client);
            const auto size = Find(WM_SIZE, top);
            ASSERT_FALSE(size.empty()) << c.what;
            EXPECT_EQ(LOWORD(size.back().lParam), client.right) << c.what;
            EXPECT_EQ(HIWORD(size.back().lParam), client.bottom) << c.what;
        }
        DestroyWindow(top);
    }
    // Once shown, a window goes where the program or the user moves it.
    HWND top = Top(WS_OVERLAPPEDWINDOW, {100, 100, 500, 400});
    ShowWindow(top, SW_SHOW);
    SetWindowPos(top, nullptr, 600, 500, 500, 400, SWP_NOZORDER);
    RECT r{};
    GetWindowRect(top, &r);
    // 500 + 400 = 900 lies far below the work area's 728: the fitting belongs to the first showing
    // and does not undo later moves.
    EXPECT_EQ(r.bottom, 900);
    HWND child = Child(top, 1, {10, 600, 110, 1000}, WS_CHILD);
    ShowWindow(child, SW_SHOW);
    GetWindowRect(child, &r);
    EXPECT_EQ(r.bottom - r.top, 400);
    // Restored from maximised to a place kept from a larger screen.
    HWND big = Top(WS_OVERLAPPEDWINDOW, {0, 0, 400, 300});
    ShowWindow(big, SW_SHOWMAXIMIZED);
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    GetWindowPlacement(big, &placement);
    placement.rcNormalPosition = RECT{100, 100, 1300, 1000};
    // The placement read back still says maximized, so this call changes the remembered normal
    // rectangle and leaves the window maximized. The 1200 by 900 rectangle is used, and cut to the
    // work area, on the restore.
    SetWindowPlacement(big, &placement);
    ShowWindow(big, SW_RESTORE);
    GetWindowRect(big, &r);
    const RECT fitted{0, 0, 1024, 728};
    EXPECT_TRUE(EqualRect(&r, &fitted)) << r.left << "," << r.top << "-" << r.right << "," << r.bottom;
}

TEST_F(WindowGeometryTest, HitTestingFindsTheDeepestVisibleEnabledWindow) {
    HWND top = Top(WS_POPUP | WS_VISIBLE, {0, 0, 300, 300});
    HWND panel = Child(top, 1, {10, 10, 210, 210});
    HWND button = Child(panel, 2, {20, 20, 70, 50});
    HWND hidden = Child(panel, 3, {100, 100, 150, 150}, WS_CHILD);
    HWND transparent = Child(panel, 4, {150, 20, 190, 60});
    // HTTRANSPARENT lets the search go on to what lies behind, so a point over this child finds
    // the panel.
    handlers[transparent] = [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_NCHITTEST) {
            return HTTRANSPARENT;
        }
        return std::nullopt;
    };
    (void)hidden;
    // The sums are the panel's offset plus a point inside it: 25, 25 falls in the button, 120, 120
    // in the hidden child and 160, 30 in the transparent one.
    EXPECT_EQ(WindowFromPoint(POINT{10 + 25, 10 + 25}), button);
    EXPECT_EQ(WindowFromPoint(POINT{10 + 120, 10 + 120}), panel);
    EXPECT_EQ(WindowFromPoint(POINT{10 + 160, 10 + 30}), panel);
    EXPECT_EQ(WindowFromPoint(POINT{250, 250}), top);
    EnableWindow(button, FALSE);
    EXPECT_EQ(WindowFromPoint(POINT{10 + 25, 10 + 25}), panel);
    // This function takes client coordinates of the parent and counts disabled children too,
    // unlike WindowFromPoint. It returns the parent itself where no child matches, and null
    // outside the parent.
    EXPECT_EQ(ChildWindowFromPoint(panel, POINT{25, 25}), button);
    EXPECT_EQ(ChildWindowFromPointEx(panel, POINT{25, 25}, CWP_SKIPDISABLED), panel);
    EXPECT_EQ(ChildWindowFromPoint(panel, POINT{500, 500}), nullptr);
}

} // namespace

namespace {

// A fixed height, so that the expected positions do not depend on how a real menu would be
// measured.
int MenuBar(HWND, HMENU, int) {
    return 20;
}

// Keeps the hook that was in place before the test. A test that installs its own must store the
// returned one in m_previous, because TearDown writes that field back without checking it.
// TearDown also runs when an ASSERT ends the test early, so the replacement does not leak into
// other tests.
class NonClientHitTest : public wintest::WinTest {
protected:
    void TearDown() override {
        platform::SetMenuBarHeightHook(m_previous);
        WinTest::TearDown();
    }
    platform::MenuBarHeightHook m_previous = nullptr;
};

TEST_F(NonClientHitTest, MenuBarCaptionBordersAndScrollBars) {
    m_previous = platform::SetMenuBarHeightHook(&MenuBar);
    // The menu has no items; it is there so that the window has a menu bar, whose height of 20
    // comes from the hook.
    HWND frame = CreateWindowEx(0, kClass, u"", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, CreateMenu(),
                                nullptr, nullptr);
    ASSERT_NE(frame, nullptr);
    RECT wr{};
    GetWindowRect(frame, &wr);
    POINT client{0, 0};
    ClientToScreen(frame, &client);
    const int frameY = GetSystemMetrics(SM_CYFRAME);
    const int caption = GetSystemMetrics(SM_CYCAPTION);
    EXPECT_EQ(client.y, frameY + caption + 20); // the menu bar lies between caption and client area
    // WM_NCHITTEST takes screen coordinates; the frame stands at 0, 0, so window positions can be
    // passed as they are.
    auto hit = [&](int x, int y) { return SendMessage(frame, WM_NCHITTEST, 0, MAKELPARAM(x, y)); };
    EXPECT_EQ(hit(100, frameY + caption + 5), HTMENU);
    EXPECT_EQ(hit(100, frameY + 3), HTCAPTION);
    EXPECT_EQ(hit(100, client.y + 5), HTCLIENT);
    EXPECT_EQ(hit(1, 150), HTLEFT);
    // Right and bottom edges are excluded, so 399, 299 is the last pixel of the 400 by 300 window.
    EXPECT_EQ(hit(399, 299), HTBOTTOMRIGHT);
    EXPECT_EQ(hit(500, 500), HTNOWHERE);

    HWND list = CreateWindowEx(0, kClass, u"", WS_CHILD | WS_BORDER | WS_VSCROLL | WS_HSCROLL, 10, 10, 100,
                               80, frame, nullptr, nullptr, nullptr);
    POINT origin{0, 0};
    ClientToScreen(list, &origin);
    RECT lc{};
    GetClientRect(list, &lc);
    // The bars lie outside the client area: two pixels past its right side is the vertical one,
    // two past its bottom the horizontal one. One pixel left of the client origin is the thin
    // border.
    EXPECT_EQ(SendMessage(list, WM_NCHITTEST, 0, MAKELPARAM(origin.x + lc.right + 2, origin.y + 5)),
              HTVSCROLL);
    EXPECT_EQ(SendMessage(list, WM_NCHITTEST, 0, MAKELPARAM(origin.x + 5, origin.y + lc.bottom + 2)),
              HTHSCROLL);
    EXPECT_EQ(SendMessage(list, WM_NCHITTEST, 0, MAKELPARAM(origin.x - 1, origin.y + 5)), HTBORDER);
}

} // namespace
