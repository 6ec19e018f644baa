/*
 * Checks the order and content of the messages that focus, activation and capture changes send,
 * and which window ends up holding each. A test builds its windows, clears the shared log so that
 * set-up messages do not count, makes one change, and then reads the log and the current state.
 * Handlers attached to a window change the focus again from inside a message, which shows whether
 * the innermost request wins.
 */
#include "tests/platform/win/test/WinTestFixture.h"

using wintest::Logged;
using wintest::WinTest;

namespace {

class FocusTest : public WinTest {
protected:
    // Keeps the messages in order of arrival, so the tests can refer to them by index.
    std::vector<Logged> FocusLog() const {
        std::vector<Logged> out;
        for (const Logged& l : log) {
            if (l.msg == WM_SETFOCUS || l.msg == WM_KILLFOCUS) {
                out.push_back(l);
            }
        }
        return out;
    }
};

TEST_F(FocusTest, KillToTheOldThenSetToTheNewWithTheOtherHandle) {
    HWND top = Top(WS_POPUP | WS_CAPTION | WS_VISIBLE);
    HWND a = Child(top, 1);
    HWND b = Child(top, 2);
    SetFocus(a);
    log.clear();
    // SetFocus returns the window that had the focus before.
    EXPECT_EQ(SetFocus(b), a);
    const auto f = FocusLog();
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].hwnd, a);
    EXPECT_EQ(f[0].msg, static_cast<UINT>(WM_KILLFOCUS));
    // Each message names the other side in wParam: the loser is told who gains the focus, the
    // gainer who lost it.
    EXPECT_EQ(reinterpret_cast<HWND>(f[0].wParam), b);
    EXPECT_EQ(f[1].hwnd, b);
    EXPECT_EQ(f[1].msg, static_cast<UINT>(WM_SETFOCUS));
    EXPECT_EQ(reinterpret_cast<HWND>(f[1].wParam), a);
    EXPECT_EQ(GetFocus(), b);
    log.clear();
    SetFocus(b); // already there: nothing
    EXPECT_TRUE(FocusLog().empty());
}

TEST_F(FocusTest, AFocusChangeInsideSetFocusWins) {
    HWND top = Top(WS_POPUP | WS_CAPTION | WS_VISIBLE);
    HWND a = Child(top, 1);
    HWND b = Child(top, 2);
    HWND c = Child(top, 3);
    SetFocus(a);
    handlers[b] = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_SETFOCUS) {
            SetFocus(c); // b passes the focus on at once
        }
        return std::nullopt;
    };
    log.clear();
    // The nested call runs to its end before this one returns, so the outer call must not put the
    // focus back on b.
    SetFocus(b);
    EXPECT_EQ(GetFocus(), c);
    // b gets the focus fully before it passes it on, so it sees a set and then a kill, both
    // between a's loss and c's gain.
    std::vector<std::pair<HWND, UINT>> expected = {
        {a, WM_KILLFOCUS}, {b, WM_SETFOCUS}, {b, WM_KILLFOCUS}, {c, WM_SETFOCUS}};
    EXPECT_EQ(Pairs({WM_SETFOCUS, WM_KILLFOCUS}), expected);
}

TEST_F(FocusTest, AFocusChangeInsideKillFocusWinsOverTheOuterOne) {
    HWND top = Top(WS_POPUP | WS_CAPTION | WS_VISIBLE);
    HWND a = Child(top, 1);
    HWND b = Child(top, 2);
    HWND c = Child(top, 3);
    SetFocus(a);
    // Here the change comes earlier, while a is still being told of its loss. The outer call has
    // to notice that the focus went elsewhere and drop b without sending it a message.
    handlers[a] = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_KILLFOCUS) {
            SetFocus(c); // refuses b and sends the focus elsewhere
        }
        return std::nullopt;
    };
    log.clear();
    SetFocus(b);
    EXPECT_EQ(GetFocus(), c);
    const auto f = FocusLog();
    ASSERT_EQ(f.size(), 2u); // a loses it once, c gets it; b never does
    EXPECT_EQ(f[0].hwnd, a);
    EXPECT_EQ(f[1].hwnd, c);
    // c is told that a lost the focus, since b never held it.
    EXPECT_EQ(reinterpret_cast<HWND>(f[1].wParam), a);
}

TEST_F(FocusTest, ActivationSequenceBetweenTwoTopLevelWindows) {
    HWND one = Top(WS_POPUP | WS_CAPTION | WS_VISIBLE, {0, 0, 100, 100});
    HWND edit = Child(one, 1);
    SetFocus(edit);
    // Created without WS_VISIBLE, so it does not take the activation from the first window.
    HWND two = Top(WS_POPUP | WS_CAPTION, {200, 0, 300, 100});
    ASSERT_EQ(GetActiveWindow(), one);
    log.clear();
    EXPECT_EQ(SetActiveWindow(two), one);
    // WM_ACTIVATEAPP is watched although the expected list lacks it: a switch between two windows
    // of the same program must not send it.
    const std::set<UINT> which = {WM_NCACTIVATE, WM_ACTIVATE, WM_KILLFOCUS, WM_SETFOCUS, WM_ACTIVATEAPP};
    // The old window is deactivated first, then the new one activated, and the focus moves last.
    // It goes to the new window itself, away from the child that held it.
    std::vector<std::pair<HWND, UINT>> expected = {{one, WM_NCACTIVATE}, {one, WM_ACTIVATE},
                                                   {two, WM_NCACTIVATE}, {two, WM_ACTIVATE},
                                                   {edit, WM_KILLFOCUS}, {two, WM_SETFOCUS}};
    EXPECT_EQ(Pairs(which), expected);
    const auto act = Find(WM_ACTIVATE);
    // The low word of wParam tells losing from gaining, and lParam names the window on the other
    // side of the switch.
    EXPECT_EQ(LOWORD(act[0].wParam), WA_INACTIVE);
    EXPECT_EQ(reinterpret_cast<HWND>(act[0].lParam), two);
    EXPECT_EQ(LOWORD(act[1].wParam), WA_ACTIVE);
    EXPECT_EQ(reinterpret_cast<HWND>(act[1].lParam), one);
    EXPECT_EQ(GetActiveWindow(), two);
    EXPECT_EQ(GetForegroundWindow(), two);
    EXPECT_EQ(GetFocus(), two);
    EXPECT_EQ(GetTopWindow(nullptr), two);
}

TEST_F(FocusTest, ActivateAppWhenTheProgramGainsActivation) {
    HWND one = Top(WS_POPUP | WS_CAPTION, {0, 0, 100, 100});
    log.clear();
    // No window was active before, so showing this one activates the program as a whole and the
    // message is sent once, with TRUE.
    ShowWindow(one, SW_SHOW);
    auto app = Find(WM_ACTIVATEAPP, one);
    ASSERT_EQ(app.size(), 1u);
    EXPECT_EQ(app[0].wParam, static_cast<WPARAM>(TRUE));
    EXPECT_EQ(GetActiveWindow(), one);
    EXPECT_EQ(GetFocus(), one);
}

TEST_F(FocusTest, SetFocusInAnotherTopLevelActivatesIt) {
    HWND one = Top(WS_POPUP | WS_CAPTION | WS_VISIBLE, {0, 0, 100, 100});
    HWND two = Top(WS_POPUP | WS_CAPTION | WS_VISIBLE, {200, 0, 300, 100});
    HWND inOne = Child(one, 1);
    // The window shown last is active, so the focus request below has to bring the activation back
    // to the first one.
    ASSERT_EQ(GetActiveWindow(), two);
    SetFocus(inOne);
    EXPECT_EQ(GetActiveWindow(), one);
    EXPECT_EQ(GetFocus(), inOne);
}

TEST_F(FocusTest, DestroyingTheFocusedChildHandsFocusToItsParentAndTheActiveWindowToItsOwner) {
    HWND owner = Top(WS_POPUP | WS_CAPTION | WS_VISIBLE, {0, 0, 100, 100});
    // The last argument makes the first window the owner. That link decides where activation goes
    // when the dialog is destroyed.
    HWND dialog = Top(WS_POPUP | WS_CAPTION | WS_VISIBLE, {10, 10, 90, 90}, kClass, 0, owner);
    HWND control = Child(dialog, 1);
    SetFocus(control);
    DestroyWindow(control);
    // A focused child passes the focus to its parent. When the dialog goes too, activation and
    // focus both move to its owner.
    EXPECT_EQ(GetFocus(), dialog);
    DestroyWindow(dialog);
    EXPECT_EQ(GetActiveWindow(), owner);
    EXPECT_EQ(GetFocus(), owner);
}

TEST_F(FocusTest, CaptureChangesAreAnnounced) {
    HWND a = Top(WS_POPUP | WS_VISIBLE);
    HWND b = Top(WS_POPUP | WS_VISIBLE);
    EXPECT_EQ(SetCapture(a), nullptr);
    EXPECT_EQ(GetCapture(), a);
    log.clear();
    EXPECT_EQ(SetCapture(b), a);
    auto cc = Find(WM_CAPTURECHANGED, a);
    ASSERT_EQ(cc.size(), 1u);
    // The window losing the capture is told in lParam which window takes it.
    EXPECT_EQ(reinterpret_cast<HWND>(cc[0].lParam), b);
    ReleaseCapture();
    EXPECT_EQ(GetCapture(), nullptr);
    // Letting go is announced as well, though no other window takes the capture over.
    EXPECT_EQ(Find(WM_CAPTURECHANGED, b).size(), 1u);
}

} // namespace
