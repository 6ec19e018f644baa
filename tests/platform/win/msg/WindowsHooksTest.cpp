// Call-window-procedure hooks: they see the sent messages of their thread before the window does,
// newest first, pass on through CallNextHookEx, and a window subclassed by a hook gets the very
// message that the hook saw.

#include "platform/win/msg/WindowsHooks.h"

#include <thread>
#include <vector>

#include "tests/platform/win/test/WinTestFixture.h"

namespace {

struct Seen {
    int hook;
    UINT msg;
    WPARAM sentHere;
};
std::vector<Seen> g_seen;
HHOOK g_first = nullptr;
HHOOK g_second = nullptr;
bool g_passOn = true;

LRESULT CALLBACK FirstHook(int code, WPARAM wParam, LPARAM lParam) {
    g_seen.push_back({1, reinterpret_cast<CWPSTRUCT*>(lParam)->message, wParam});
    return CallNextHookEx(g_first, code, wParam, lParam);
}

LRESULT CALLBACK SecondHook(int code, WPARAM wParam, LPARAM lParam) {
    g_seen.push_back({2, reinterpret_cast<CWPSTRUCT*>(lParam)->message, wParam});
    return g_passOn ? CallNextHookEx(g_second, code, wParam, lParam) : 0;
}

std::vector<UINT> g_subclassed;
WNDPROC g_old = nullptr;

LRESULT CALLBACK Subclass(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    g_subclassed.push_back(msg);
    return CallWindowProc(g_old, hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK SubclassOnCreate(int code, WPARAM wParam, LPARAM lParam) {
    const auto* cwp = reinterpret_cast<CWPSTRUCT*>(lParam);
    if (cwp->message == WM_CREATE && g_old == nullptr) {
        g_old = reinterpret_cast<WNDPROC>(
            SetWindowLongPtr(cwp->hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Subclass)));
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

class WindowsHooksTest : public wintest::WinTest {
protected:
    void SetUp() override {
        WinTest::SetUp();
        g_seen.clear();
        g_subclassed.clear();
        g_old = nullptr;
        g_passOn = true;
    }
};

TEST_F(WindowsHooksTest, HooksSeeSentMessagesNewestFirstAndPassThemOn) {
    HWND w = Top();
    g_first = SetWindowsHookEx(WH_CALLWNDPROC, &FirstHook, nullptr, GetCurrentThreadId());
    g_second = SetWindowsHookEx(WH_CALLWNDPROC, &SecondHook, nullptr, GetCurrentThreadId());
    ASSERT_NE(g_first, nullptr);
    ASSERT_NE(g_second, nullptr);
    log.clear();
    SendMessage(w, WM_USER + 5, 0, 0);
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].hook, 2);
    EXPECT_EQ(g_seen[1].hook, 1);
    EXPECT_EQ(g_seen[0].msg, WM_USER + 5);
    EXPECT_EQ(g_seen[0].sentHere, 1u);
    EXPECT_EQ(Seq(w), (std::vector<UINT>{WM_USER + 5})); // the window still gets it
    // A hook that does not pass on keeps the older ones from seeing the message.
    g_seen.clear();
    g_passOn = false;
    SendMessage(w, WM_USER + 6, 0, 0);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].hook, 2);
    // Posted messages are not sent: the hooks do not see them.
    g_seen.clear();
    PostMessage(w, WM_USER + 7, 0, 0);
    platform::test::RunUntilIdle();
    EXPECT_TRUE(g_seen.empty());
    EXPECT_TRUE(UnhookWindowsHookEx(g_second));
    EXPECT_FALSE(UnhookWindowsHookEx(g_second));
    SendMessage(w, WM_USER + 8, 0, 0);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].hook, 1);
    EXPECT_TRUE(UnhookWindowsHookEx(g_first));
    DestroyWindow(w);
}

TEST_F(WindowsHooksTest, AWindowSubclassedByAHookGetsTheMessageTheHookSaw) {
    HHOOK hook = SetWindowsHookEx(WH_CALLWNDPROC, &SubclassOnCreate, nullptr, GetCurrentThreadId());
    HWND w = Top();
    ASSERT_NE(g_old, nullptr);
    ASSERT_FALSE(g_subclassed.empty());
    EXPECT_EQ(g_subclassed.front(), WM_CREATE);
    EXPECT_EQ(Find(WM_CREATE, w).size(), 1u); // and the original procedure after it
    UnhookWindowsHookEx(hook);
    DestroyWindow(w);
}

TEST_F(WindowsHooksTest, OnlyCallWndProcHooksOfTheRightThreadRun) {
    EXPECT_EQ(SetWindowsHookEx(5 /* WH_CBT */, &FirstHook, nullptr, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    DWORD other = 0;
    std::thread([&] { other = GetCurrentThreadId(); }).join();
    g_first = SetWindowsHookEx(WH_CALLWNDPROC, &FirstHook, nullptr, other + 1000);
    HWND w = Top();
    SendMessage(w, WM_USER, 0, 0);
    EXPECT_TRUE(g_seen.empty());
    UnhookWindowsHookEx(g_first);
    DestroyWindow(w);
}

} // namespace
