/*
 * Checks the order and content of the messages a window receives from creation to destruction, and
 * what its handle is worth afterwards. Messages land in the fixture's shared log. Tests build
 * windows with Top and Child, then read the log back through Seq, Find and Pairs. Most clear it
 * just before the step under test, so that earlier traffic does not count. Two tests install
 * handlers, to refuse a creation or to look at windows in the middle of their destruction.
 */
#include "tests/platform/win/test/WinTestFixture.h"

using wintest::WinTest;

namespace {

class WindowLifecycleTest : public WinTest {};

TEST_F(WindowLifecycleTest, ChildCreationSendsWin32SequenceThenParentNotify) {
    HWND top = Top();
    log.clear();
    HWND child = Child(top, 7);
    ASSERT_NE(child, nullptr);
    const std::vector<UINT> expected = {WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE};
    const std::vector<UINT> got = Seq(child, {WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE});
    EXPECT_EQ(got, expected);
    auto notify = Find(WM_PARENTNOTIFY, top);
    ASSERT_EQ(notify.size(), 1u);
    EXPECT_EQ(LOWORD(notify[0].wParam), WM_CREATE);
    // For WM_CREATE the high word carries the child's identifier, here the 7 given to Child.
    EXPECT_EQ(HIWORD(notify[0].wParam), 7);
    EXPECT_EQ(reinterpret_cast<HWND>(notify[0].lParam), child);
    // The parent hears of the child only after the child's WM_CREATE.
    const auto pairs = Pairs({WM_CREATE, WM_PARENTNOTIFY});
    // Pairs takes no window, so this also proves that no other window logged either message.
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0], std::make_pair(child, WM_CREATE));
    EXPECT_EQ(pairs[1], std::make_pair(top, static_cast<UINT>(WM_PARENTNOTIFY)));
    // The first WM_SIZE already reports the client size.
    auto size = Find(WM_SIZE, child);
    ASSERT_FALSE(size.empty());
    EXPECT_EQ(LOWORD(size[0].lParam), 100);
    EXPECT_EQ(HIWORD(size[0].lParam), 50);
}

TEST_F(WindowLifecycleTest, TopLevelGetsMinMaxInfoFirstAndTextFromCreateStruct) {
    HWND top = Top(WS_OVERLAPPEDWINDOW);
    ASSERT_NE(top, nullptr);
    const std::vector<UINT> seq = Seq(top);
    ASSERT_GE(seq.size(), 3u);
    EXPECT_EQ(seq[0], WM_GETMINMAXINFO);
    EXPECT_EQ(seq[1], WM_NCCREATE);
    TCHAR buf[16] = {};
    // The returned length leaves out the terminator: "top" gives 3.
    EXPECT_EQ(GetWindowText(top, buf, 16), 3);
    EXPECT_EQ(std::u16string(buf), u"top");
    // An overlapped window always gets a caption.
    EXPECT_EQ(GetWindowLong(top, GWL_STYLE) & WS_CAPTION, static_cast<LONG>(WS_CAPTION));
}

TEST_F(WindowLifecycleTest, CreateFailsCleanlyWhenCreateRefuses) {
    struct Case {
        UINT refuse;
        LRESULT answer;
        // What the refused window still receives. Refusing WM_NCCREATE skips WM_DESTROY, because
        // WM_CREATE was never reached; answering -1 to WM_CREATE brings both destroy messages.
        std::vector<UINT> tail;
    };
    const Case cases[] = {
        {WM_NCCREATE, FALSE, {WM_NCCREATE, WM_NCDESTROY}},
        {WM_CREATE, -1, {WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}},
    };
    for (const Case& c : cases) {
        // Must run on each pass, since log.front() below has to belong to this attempt's window.
        log.clear();
        anyHandler = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (m == c.refuse) {
                return c.answer;
            }
            return std::nullopt;
        };
        HWND top = Top(WS_POPUP);
        EXPECT_EQ(top, nullptr);
        // Creation returned no handle to filter by, so the sequence is read without naming a
        // window.
        std::vector<UINT> seq = Seq(nullptr, {WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY});
        EXPECT_EQ(seq, c.tail) << "refusing " << c.refuse;
        ASSERT_FALSE(log.empty());
        // The log is the only source of the failed window's handle.
        EXPECT_FALSE(IsWindow(log.front().hwnd));
    }
}

TEST_F(WindowLifecycleTest, DestroyOrderParentFirstThenNcDestroyChildrenFirst) {
    HWND top = Top();
    HWND a = Child(top, 1);
    HWND a1 = Child(a, 11);
    HWND b = Child(top, 2);
    log.clear();
    ASSERT_TRUE(DestroyWindow(top));
    const auto destroy = Pairs({WM_DESTROY});
    // WM_DESTROY goes down the tree, with a's whole branch before b: top, a, a1, b.
    const std::vector<std::pair<HWND, UINT>> expectedDestroy = {
        {top, WM_DESTROY}, {a, WM_DESTROY}, {a1, WM_DESTROY}, {b, WM_DESTROY}};
    EXPECT_EQ(destroy, expectedDestroy);
    const auto nc = Pairs({WM_NCDESTROY});
    // WM_NCDESTROY comes back up, so a parent gets it only after its last descendant: a1, a, b,
    // top.
    const std::vector<std::pair<HWND, UINT>> expectedNc = {
        {a1, WM_NCDESTROY}, {a, WM_NCDESTROY}, {b, WM_NCDESTROY}, {top, WM_NCDESTROY}};
    EXPECT_EQ(nc, expectedNc);
    for (HWND h : {top, a, a1, b}) {
        EXPECT_FALSE(IsWindow(h));
    }
}

TEST_F(WindowLifecycleTest, WindowIsAliveDuringItsOwnDestroyMessages) {
    HWND top = Top();
    HWND child = Child(top, 1);
    bool childAliveInParentDestroy = false;
    bool selfAliveInNcDestroy = false;
    // The checks have to run inside the handler, because both handles are dead once DestroyWindow
    // returns.
    handlers[top] = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_DESTROY) {
            childAliveInParentDestroy = IsWindow(child) && GetParent(child) == h;
        }
        if (m == WM_NCDESTROY) {
            selfAliveInNcDestroy = IsWindow(h) != FALSE;
        }
        return std::nullopt;
    };
    DestroyWindow(top);
    EXPECT_TRUE(childAliveInParentDestroy);
    EXPECT_TRUE(selfAliveInNcDestroy);
}

TEST_F(WindowLifecycleTest, OwnedWindowsAreDestroyedFirst) {
    HWND owner = Top();
    // Without WS_CHILD the last argument makes an owner, not a parent. Unlike a child, an owned
    // window gets WM_DESTROY before the window it depends on.
    HWND owned = Top(WS_POPUP | WS_CAPTION, {0, 0, 50, 50}, kClass, 0, owner);
    ASSERT_EQ(GetWindow(owned, GW_OWNER), owner);
    log.clear();
    DestroyWindow(owner);
    const auto d = Pairs({WM_DESTROY});
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].first, owned);
    EXPECT_EQ(d[1].first, owner);
}

TEST_F(WindowLifecycleTest, StaleHandlesAreNeverReused) {
    HWND first = Top(WS_POPUP);
    ASSERT_TRUE(IsWindow(first));
    DestroyWindow(first);
    EXPECT_FALSE(IsWindow(first));
    // Destroying each window before creating the next gives a freed handle value repeated chances
    // to come back.
    for (int i = 0; i < 50; ++i) {
        HWND again = Top(WS_POPUP);
        EXPECT_NE(again, first);
        DestroyWindow(again);
    }
    // SendMessage's 0 could also be a genuine answer, so the last error, cleared here first, tells
    // the two apart.
    SetLastError(0);
    EXPECT_EQ(SendMessage(first, WM_USER, 0, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_FALSE(PostMessage(first, WM_USER, 0, 0));
    EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(0x12345)));
    EXPECT_FALSE(IsWindow(nullptr));
}

TEST_F(WindowLifecycleTest, DestroyDropsPendingPostsOfTheWindowAndItsChildren) {
    HWND top = Top();
    HWND child = Child(top, 1);
    // The control: its post must survive, which shows that the queue was really run and that only
    // the destroyed tree's posts were dropped.
    HWND other = Top(WS_POPUP);
    PostMessage(top, WM_USER + 1, 0, 0);
    PostMessage(child, WM_USER + 2, 0, 0);
    PostMessage(other, WM_USER + 3, 0, 0);
    DestroyWindow(top);
    log.clear();
    platform::test::RunUntilIdle();
    EXPECT_TRUE(Find(WM_USER + 1).empty());
    EXPECT_TRUE(Find(WM_USER + 2).empty());
    EXPECT_EQ(Find(WM_USER + 3, other).size(), 1u);
}

TEST_F(WindowLifecycleTest, ChildWithoutParentFails) {
    SetLastError(0);
    EXPECT_EQ(CreateWindowEx(0, kClass, u"", WS_CHILD, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), ERROR_TLW_WITH_WSCHILD);
    // A pop-up needs no parent, so only the unknown class can fail here.
    EXPECT_EQ(
        CreateWindowEx(0, u"NoSuchClass", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
        nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
}

TEST_F(WindowLifecycleTest, CloseDefaultsToDestroy) {
    HWND top = Top();
    // With no handler installed, the default processing answers. SendMessage is synchronous, so
    // the window is already gone on the next line.
    SendMessage(top, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(top));
}

} // namespace
