// The bounded pump: at most 100 messages, user input and WM_QUIT left queued, the wait-message form.

#include "pelmarlib/core/Yell.h"

#include "tests/platform/win/test/WinTestFixture.h"

namespace {

// Gives each test two visible windows, so that it can tell messages for the window it pumps from
// those for another one.
class YellTest : public wintest::WinTest {
protected:
    void SetUp() override {
        WinTest::SetUp();
        m_window = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        m_other = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {600, 100, 900, 400});
        // Creating and showing windows causes messages of its own. They are worked off and the log
        // is emptied, so that the counts cover just what a test posts.
        platform::test::RunUntilIdle();
        log.clear();
    }
    size_t Count(UINT msg) const { return Find(msg).size(); }

    HWND m_window = nullptr;
    HWND m_other = nullptr;
};

TEST_F(YellTest, DispatchesAtMostHundredMessages) {
    for (int i = 0; i < 150; ++i) {
        PostMessage(m_window, WM_APP, static_cast<WPARAM>(i), 0);
    }
    Yell();
    ASSERT_EQ(Count(WM_APP), 100u);
    // The messages are numbered from 0, so 99 as the last one shows that the first hundred ran in
    // order; the other 50 stay queued and run afterwards.
    EXPECT_EQ(Find(WM_APP).back().wParam, 99u);
    platform::test::RunUntilIdle();
    EXPECT_EQ(Count(WM_APP), 150u);
}

TEST_F(YellTest, InputEndsThePumpAndStaysQueued) {
    struct Case {
        const char* name;
        bool mouse;
    };
    for (const Case& c : {Case{"click", true}, Case{"key", false}}) {
        SCOPED_TRACE(c.name);
        // The key press goes to the window with the focus. The change of focus is worked off
        // before the log is cleared, so it does not mix with the case.
        SetFocus(m_other);
        platform::test::RunUntilIdle();
        log.clear();
        PostMessage(m_window, WM_APP, 1, 0);
        if (c.mouse) {
            platform::test::Click(platform::test::ClientCenter(m_other));
        } else {
            platform::test::PressKey('A', u"a");
        }
        PostMessage(m_window, WM_APP, 2, 0);
        const UINT input = c.mouse ? WM_LBUTTONDOWN : WM_KEYDOWN;
        Yell(nullptr, 1);
        EXPECT_EQ(Count(WM_APP), 2u); // posted messages come before input
        EXPECT_EQ(Count(input), 0u);
        MSG msg{};
        // Looks without removing, so that the same input can still be dispatched by RunUntilIdle
        // and counted once at the end.
        ASSERT_TRUE(PeekMessage(&msg, nullptr, input, input, PM_NOREMOVE));
        EXPECT_EQ(msg.hwnd, m_other);
        platform::test::RunUntilIdle();
        EXPECT_EQ(Count(input), 1u);
    }
}

TEST_F(YellTest, WithoutStopFlagInputIsDispatched) {
    platform::test::Click(platform::test::ClientCenter(m_other));
    Yell(nullptr, 0);
    EXPECT_EQ(Count(WM_LBUTTONDOWN), 1u);
    EXPECT_EQ(Count(WM_LBUTTONUP), 1u);
}

TEST_F(YellTest, FocusMessagesEndThePumpAsTheWindowDecides) {
    struct Case {
        UINT msg;
        HWND to;
        HWND given;
        bool stops;
    };
    // Set-focus to another window than the given one stops, to the given one does not; kill-focus
    // stops only for the given window.
    const Case resolved[] = {
        {WM_SETFOCUS, m_other, nullptr, true},
        {WM_SETFOCUS, m_window, m_window, false},
        {WM_KILLFOCUS, m_other, m_window, false},
        {WM_KILLFOCUS, m_window, m_window, true},
    };
    for (const Case& c : resolved) {
        SCOPED_TRACE(c.msg);
        log.clear();
        // Posted, so that the message lies in the queue where the pump can look at it before
        // dispatching.
        PostMessage(c.to, c.msg, 0, 0);
        Yell(c.given, 1);
        EXPECT_EQ(Count(c.msg), c.stops ? 0u : 1u);
        // Works off a message the pump has left behind, which would otherwise stop the next case
        // too early.
        platform::test::RunUntilIdle();
    }
}

TEST_F(YellTest, QuitIsLeftForTheMainLoop) {
    PostMessage(m_window, WM_APP, 0, 0);
    PostQuitMessage(3);
    Yell();
    // The message posted before the quit is still dispatched; the quit then stays pending with its
    // exit code 3.
    EXPECT_EQ(Count(WM_APP), 1u);
    int code = 0;
    EXPECT_TRUE(platform::test::QuitPending(&code));
    EXPECT_EQ(code, 3);
}

TEST_F(YellTest, WaitMessageDispatchesTheWindowsMessagesUntilItArrives) {
    PostMessage(m_other, WM_APP, 0, 0);
    PostMessage(m_window, WM_APP, 1, 0);
    PostMessage(m_window, WM_APP + 5, 0, 0);
    PostMessage(m_window, WM_APP, 2, 0);
    // The message for m_other is first in the queue, yet it is passed over, as only m_window is
    // served. The second WM_APP for m_window was posted after the awaited message and is not
    // dispatched any more.
    Yell(m_window, 0, WM_APP + 5);
    EXPECT_EQ(Seq(m_window, {WM_APP, WM_APP + 5}), (std::vector<UINT>{WM_APP, WM_APP + 5}));
    EXPECT_TRUE(Find(WM_APP, m_other).empty());
}

} // namespace
