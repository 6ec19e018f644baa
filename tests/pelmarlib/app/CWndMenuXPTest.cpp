// The painted frame of pop-up menu windows: the hook subclasses the menu windows of a foreground
// window with the look, paints their frame, lets go of them when they close, and is counted.

#include "pelmarlib/app/CWndMenuXP.h"

#include "platform/win/menu/MenuScript.h"
#include "platform/win/sys/Version.h"
#include "tests/pelmarlib/app/MenuTestSupport.h"

namespace {

using platform::test::kModalPopupMenu;
using platform::test::ModalContext;
using platform::test::ScriptModal;

class CWndMenuXPTest : public menutest::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        // The owner is shown and brought to the foreground because the hook decides by the
        // foreground window's look whether a menu is subclassed.
        ASSERT_NE(MakePopup(owner), nullptr);
        owner.ShowWindow(SW_SHOW);
        SetForegroundWindow(owner.m_hWnd);
        menu = CreatePopupMenu();
        AppendMenu(menu, MF_STRING, 1, u"&One");
        AppendMenu(menu, MF_STRING, 2, u"&Two");
    }
    void TearDown() override {
        // Undoes every hook count a test left behind, also after a failed assertion, so the next
        // test starts without a hook. After a balanced test the loop does nothing.
        while (CWndMenuXP::ms_dwRefCount > 0) {
            CWndMenuXP::UninitializeHook();
        }
        DestroyMenu(menu);
        owner.DestroyWindow();
        platform::ResetVersion();
        MenuTest::TearDown();
    }
    // What the open menu window looked like while the menu was tracked.
    struct Seen {
        bool subclassed = false;
        bool registered = false;
        // These defaults remain if the script never sees a menu window, so a missing pop-up cannot
        // pass for a painted one.
        COLORREF corner = CLR_INVALID;
        COLORREF inner = CLR_INVALID;
    };
    Seen Track() {
        Seen seen;
        // The script runs inside the modal loop of TrackPopupMenu, so it must be set up before
        // that call. It can fill the local by reference because the loop ends before Track
        // returns.
        ScriptModal(kModalPopupMenu, [&](ModalContext& ctx) -> INT_PTR {
            const platform::test::MenuLoopDetails* d = platform::test::MenuDetails(ctx);
            if (d == nullptr || d->popup == nullptr) {
                return 0;
            }
            // Both signs are needed: the property keeps the old procedure, and the window's
            // current procedure is the subclass one.
            seen.subclassed = GetProp(d->popup, XPWNDPROP_OLDPROC) != nullptr &&
                              GetWindowLongPtr(d->popup, GWLP_WNDPROC) ==
                                  reinterpret_cast<LONG_PTR>(&CWndMenuXP::SubClassMenuProc);
            seen.registered = CWndMenuXP::FromHandle(d->popup, TRUE) != nullptr;
            // The window DC includes the frame, so (0, 0) is the outer corner. A client DC would
            // start inside it.
            HDC dc = GetWindowDC(d->popup);
            seen.corner = GetPixel(dc, 0, 0);
            seen.inner = GetPixel(dc, 2, 5);
            ReleaseDC(d->popup, dc);
            return 0;
        });
        // The flags return the choice and suppress notifications, so the plain CWnd owner needs no
        // menu handlers.
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, 150, 150, 0, owner.m_hWnd, nullptr);
        return seen;
    }

    CWnd owner;
    HMENU menu = nullptr;
};

TEST_F(CWndMenuXPTest, MenusOfAWindowWithTheLookGetThePaintedFrame) {
    CXMenu::SetXPLookNFeel(&owner);
    CXMenu::InitializeHook();
    const Seen seen = Track();
    EXPECT_TRUE(seen.subclassed);
    EXPECT_TRUE(seen.registered);
    EXPECT_EQ(seen.corner, GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(seen.inner, menutest::Hls(COLOR_BTNFACE, 0.75, 0));
    EXPECT_TRUE(CWndMenuXP::ms_WndMenuMap.empty()); // gone with its window
}

TEST_F(CWndMenuXPTest, WithoutTheLookOrTheHookMenusKeepTheSystemFrame) {
    CXMenu::InitializeHook();
    Seen seen = Track(); // the foreground window has no look
    EXPECT_FALSE(seen.subclassed);
    // The system frame shows COLOR_3DSHADOW at the corner, the painted one COLOR_3DDKSHADOW.
    EXPECT_EQ(seen.corner, GetSysColor(COLOR_3DSHADOW));
    CXMenu::UninitializeHook();
    CXMenu::SetXPLookNFeel(&owner);
    seen = Track(); // the look but no hook
    EXPECT_FALSE(seen.subclassed);
    EXPECT_FALSE(seen.registered);
}

TEST_F(CWndMenuXPTest, TheHookIsCounted) {
    CXMenu::SetXPLookNFeel(&owner);
    // An extra call at count 0 must leave the count at 0, or the next InitializeHook would not
    // start from nothing.
    CXMenu::UninitializeHook(); // nothing to undo
    EXPECT_EQ(CWndMenuXP::ms_dwRefCount, 0u);
    CXMenu::InitializeHook();
    CXMenu::InitializeHook();
    // Two InitializeHook calls share one hook. The first release takes the count from 2 to 1 and
    // keeps the same handle; the second reaches 0 and clears it.
    const HHOOK hook = CWndMenuXP::ms_hHookOldMenuCbtFilter;
    EXPECT_NE(hook, nullptr);
    CXMenu::UninitializeHook();
    EXPECT_EQ(CWndMenuXP::ms_hHookOldMenuCbtFilter, hook);
    EXPECT_TRUE(Track().subclassed);
    CXMenu::UninitializeHook();
    EXPECT_EQ(CWndMenuXP::ms_hHookOldMenuCbtFilter, nullptr);
    EXPECT_FALSE(Track().subclassed);
}

TEST_F(CWndMenuXPTest, UninstallingRestoresTheProceduresOfOpenMenus) {
    CXMenu::SetXPLookNFeel(&owner);
    CXMenu::InitializeHook();
    // "#32768" is the system's window class for menus, so the hook treats this window like an open
    // menu and has subclassed it by the time the call returns.
    HWND popup =
        CreateWindowEx(0, u"#32768", u"", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(GetWindowLongPtr(popup, GWLP_WNDPROC),
              reinterpret_cast<LONG_PTR>(&CWndMenuXP::SubClassMenuProc));
    // Read before the hook is removed, because the property goes away with it.
    const LONG_PTR original = reinterpret_cast<LONG_PTR>(GetProp(popup, XPWNDPROP_OLDPROC));
    CXMenu::UninitializeHook();
    EXPECT_EQ(GetWindowLongPtr(popup, GWLP_WNDPROC), original);
    EXPECT_EQ(GetProp(popup, XPWNDPROP_OLDPROC), nullptr);
    EXPECT_TRUE(CWndMenuXP::ms_WndMenuMap.empty());
    DestroyWindow(popup);
}

TEST_F(CWndMenuXPTest, PositionChangesMoveUpAndMakeRoomForTheShadowOnlyBeforeXP) {
    struct Case {
        DWORD major;
        DWORD minor;
        int grow;
    };
    // Versions 6.1 and 5.1 add nothing; 5.0 and 4.0 lie before XP and add 4 pixels both ways for
    // the shadow.
    const Case cases[] = {{6, 1, 0}, {5, 1, 0}, {5, 0, 4}, {4, 0, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.major << "." << c.minor);
        OSVERSIONINFOEX v{};
        v.dwMajorVersion = c.major;
        v.dwMinorVersion = c.minor;
        v.dwPlatformId = VER_PLATFORM_WIN32_NT;
        platform::SetVersionInfo(v);
        CXMenu::SetXPLookNFeel(&owner);
        CXMenu::InitializeHook();
        HWND popup =
            CreateWindowEx(0, u"#32768", u"", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(popup, nullptr);
        // The order is window, insert-after, x, y, width, height, flags. Version 5.0 turns 20, 30,
        // 100, 80 into 20, 29, 104, 84.
        WINDOWPOS pos{popup, nullptr, 20, 30, 100, 80, 0};
        SendMessage(popup, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
        EXPECT_EQ(pos.y, 29);
        EXPECT_EQ(pos.x, 20);
        EXPECT_EQ(pos.cx, 100 + c.grow);
        EXPECT_EQ(pos.cy, 80 + c.grow);
        // The stored position is the adjusted one, with y already moved up.
        EXPECT_EQ(CWndMenuXP::FromHandle(popup, TRUE)->GetPosition(), CPoint(20, 29));
        RECT client{0, 0, 100, 80};
        // With FALSE the message carries one rectangle, window area in and client area out. Before
        // XP the shadow's 4 pixels come off again: 100 - 4 = 96 and 80 - 4 = 76.
        SendMessage(popup, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&client));
        EXPECT_EQ(client.right, 100 - c.grow);
        EXPECT_EQ(client.bottom, 80 - c.grow);
        DestroyWindow(popup);
        // Each round releases its own hook count, so the next case installs the hook again under
        // its own version.
        CXMenu::UninitializeHook();
    }
}

TEST_F(CWndMenuXPTest, PrintingPaintsTheFrameAndBeforeXPTheShadow) {
    // A plain window is enough, because CWndMenuXP is built on the handle directly and the hook
    // plays no part here.
    HWND w = CreateWindowEx(0, kClass, u"", WS_POPUP, 10, 10, 60, 50, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    const COLORREF dark = GetSysColor(COLOR_3DDKSHADOW);
    const COLORREF pale = menutest::Hls(COLOR_BTNFACE, 0.75, 0);
    // The shadow darkens the white canvas: 93 percent gives 255 * 93 / 100 = 237 for each channel
    // and 78 percent gives 198.
    auto shaded = [](int percent) {
        return RGB(255 * percent / 100, 255 * percent / 100, 255 * percent / 100);
    };
    {
        CWndMenuXP xp(w);
        menutest::Canvas c(60, 50);
        xp.OnPrint(c.dc(), FALSE);
        EXPECT_EQ(c.At(59, 20), dark); // no room kept for a shadow
        EXPECT_EQ(c.At(58, 20), pale);
        EXPECT_EQ(c.At(57, 20), pale);
        EXPECT_EQ(c.At(56, 20), RGB(255, 255, 255)); // the frame is hollow
    }
    // The zeroed structure leaves the minor version at 0, so this is 5.0, a version that draws the
    // shadow itself.
    OSVERSIONINFOEX v{};
    v.dwMajorVersion = 5;
    v.dwPlatformId = VER_PLATFORM_WIN32_NT;
    platform::SetVersionInfo(v);
    {
        CWndMenuXP xp(w);
        menutest::Canvas c(60, 50);
        xp.OnPrint(c.dc(), FALSE);
        // The frame now ends 4 pixels earlier: 60 - 4 = 56 columns, so its dark edge is at x = 55,
        // and the shadow takes 56 to 59.
        EXPECT_EQ(c.At(55, 20), dark);
        EXPECT_EQ(c.At(59, 4), RGB(255, 255, 255)); // the cut at the strip's start
        EXPECT_EQ(c.At(59, 6), shaded(93));
        EXPECT_EQ(c.At(56, 10), shaded(78));
        // The bottom strip works the same way: row 49 is the outermost and lightest, row 46
        // touches the frame and is the darkest.
        EXPECT_EQ(c.At(20, 49), shaded(93));
        EXPECT_EQ(c.At(20, 46), shaded(78));
        EXPECT_EQ(c.At(4, 49), RGB(255, 255, 255)); // the bottom strip's cut
    }
    DestroyWindow(w);
}

TEST(CWndMenuXPOsKind, VersionsMapToTheApplicationsKinds) {
    struct Case {
        DWORD platformId;
        DWORD major;
        DWORD minor;
        int kind;
    };
    // The platform id is compared as well as the number: 4.0 gives kind 0 on one platform and 2 on
    // the other.
    const Case cases[] = {
        {VER_PLATFORM_WIN32_WINDOWS, 4, 0, 0}, {VER_PLATFORM_WIN32_WINDOWS, 4, 10, 1},
        {VER_PLATFORM_WIN32_NT, 4, 0, 2},      {VER_PLATFORM_WIN32_NT, 5, 0, 3},
        {VER_PLATFORM_WIN32_NT, 5, 2, 4},      {VER_PLATFORM_WIN32_NT, 6, 1, 5},
        {VER_PLATFORM_WIN32s, 3, 1, 6},
    };
    for (const Case& c : cases) {
        OSVERSIONINFOEX v{};
        v.dwPlatformId = c.platformId;
        v.dwMajorVersion = c.major;
        v.dwMinorVersion = c.minor;
        platform::SetVersionInfo(v);
        EXPECT_EQ(CXMenu::GetOsKind(), c.kind) << c.platformId << " " << c.major << "." << c.minor;
    }
    // There is no fixture here to reset the version, so the test does it. The loop uses EXPECT, so
    // this line is reached after a mismatch too.
    platform::ResetVersion();
}

} // namespace
