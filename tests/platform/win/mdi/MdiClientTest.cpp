#include "platform/win/mdi/Mdi.h"

#include "platform/base/string/CString.h"
#include "platform/base/sys/LastError.h"
#include "platform/win/WinApi.h"
#include "platform/win/test/ModalScript.h"
#include "platform/win/window/NonClient.h"
#include "platform/win/window/WindowSurface.h"

#include <cstdlib>
#include <filesystem>
#include <set>
#include "tests/platform/win/test/WinTestFixture.h"
#include "tests/support/ControlLayout.h"

using wintest::WinTest;

namespace {

constexpr UINT kFirst = 100;

class MdiClientTest : public WinTest {
protected:
    void SetUp() override {
        WinTest::SetUp();
        bar = CreateMenu();
        windowMenu = CreatePopupMenu();
        AppendMenu(windowMenu, MF_STRING, 7, u"&Cascade");
        AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(windowMenu), u"&Window");
        frame = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {0, 0, 600, 400});
        SetMenu(frame, bar);
        SetWindowText(frame, u"Frame");
        CLIENTCREATESTRUCT ccs{windowMenu, kFirst};
        RECT rc{};
        GetClientRect(frame, &rc);
        client = CreateWindowEx(0, WC_MDICLIENT, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                                rc.right, rc.bottom, frame, nullptr, nullptr, &ccs);
        ASSERT_NE(client, nullptr);
        // Children and the frame pass what they do not handle to the default MDI procedures.
        anyHandler = [this](HWND h, UINT m, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
            if (h == frame) {
                return DefFrameProc(h, client, m, w, l);
            }
            if (GetParent(h) == client) {
                return DefMDIChildProc(h, m, w, l);
            }
            return std::nullopt;
        };
    }

    HWND NewChild(const char16_t* title, DWORD style = WS_VISIBLE) {
        return CreateMDIWindow(kClass, title, style, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, client, nullptr, 0);
    }
    HWND Active(BOOL* maxed = nullptr) {
        return reinterpret_cast<HWND>(
            SendMessage(client, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(maxed)));
    }
    std::vector<CString> WindowItems() {
        std::vector<CString> out;
        for (int i = 0; i < GetMenuItemCount(windowMenu); ++i) {
            TCHAR buf[64]{};
            GetMenuString(windowMenu, static_cast<UINT>(i), buf, 64, MF_BYPOSITION);
            const bool checked =
                (GetMenuState(windowMenu, static_cast<UINT>(i), MF_BYPOSITION) & MF_CHECKED) != 0;
            const bool sep =
                (GetMenuState(windowMenu, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR) != 0;
            out.push_back(sep ? CString(u"-") : CString(buf) + (checked ? u" *" : u""));
        }
        return out;
    }
    CString Text(HWND h) {
        TCHAR buf[128]{};
        GetWindowText(h, buf, 128);
        return CString(buf);
    }

    // The centre of one of a child's caption buttons (or of its caption) on the screen.
    enum Part { MinButton, MaxButton, CloseButton, Caption };
    static POINT At(HWND child, Part part) {
        RECT wr{};
        GetWindowRect(child, &wr);
        const auto style = static_cast<DWORD>(GetWindowLong(child, GWL_STYLE));
        const auto exStyle = static_cast<DWORD>(GetWindowLong(child, GWL_EXSTYLE));
        platform::wnd::CaptionButtons b;
        platform::wnd::GetCaptionButtons(style, exStyle, wr.right - wr.left, wr.bottom - wr.top, b);
        RECT r = part == MinButton ? b.min : part == MaxButton ? b.max : b.close;
        if (part == Caption) {
            r = platform::wnd::ChildCaptionRect(style, exStyle, wr.right - wr.left, wr.bottom - wr.top);
            r.right = r.left + 20;
        }
        return POINT{wr.left + (r.left + r.right) / 2, wr.top + (r.top + r.bottom) / 2};
    }
    // The centre of the menu-bar item with a system bitmap.
    POINT BarButton(HBITMAP which) {
        for (int i = 0; i < GetMenuItemCount(bar); ++i) {
            MENUITEMINFO mii{};
            mii.cbSize = sizeof mii;
            mii.fMask = MIIM_BITMAP;
            GetMenuItemInfo(bar, static_cast<UINT>(i), TRUE, &mii);
            if (mii.hbmpItem == which) {
                RECT r{};
                GetMenuItemRect(frame, bar, static_cast<UINT>(i), &r);
                return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
            }
        }
        ADD_FAILURE() << "no such button on the bar";
        return POINT{0, 0};
    }
    static void Click(POINT pt, int times = 1) {
        for (int i = 0; i < times; ++i) {
            platform::test::Click(pt);
        }
        platform::test::RunUntilIdle();
    }
    static RECT InClient(HWND child, HWND client) {
        RECT r{};
        GetWindowRect(child, &r);
        MapWindowPoints(nullptr, client, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }

    HMENU bar = nullptr;
    HMENU windowMenu = nullptr;
    HWND frame = nullptr;
    HWND client = nullptr;
};

TEST_F(MdiClientTest, CreatingActivatesInWin32Order) {
    HWND one = NewChild(u"One");
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(GetWindowLong(one, GWL_EXSTYLE) & WS_EX_MDICHILD, WS_EX_MDICHILD);
    EXPECT_EQ(GetDlgCtrlID(one), static_cast<int>(kFirst));
    log.clear();
    HWND two = NewChild(u"Two");
    EXPECT_EQ(GetDlgCtrlID(two), static_cast<int>(kFirst + 1));
    const std::vector<std::pair<HWND, UINT>> want = {
        {two, WM_CREATE},     {two, WM_CHILDACTIVATE}, {one, WM_NCACTIVATE}, {one, WM_MDIACTIVATE},
        {two, WM_NCACTIVATE}, {two, WM_MDIACTIVATE},   {two, WM_SETFOCUS},
    };
    EXPECT_EQ(Pairs({WM_CREATE, WM_CHILDACTIVATE, WM_NCACTIVATE, WM_MDIACTIVATE, WM_SETFOCUS}), want);
    const auto acts = Find(WM_MDIACTIVATE);
    ASSERT_EQ(acts.size(), 2u);
    for (const auto& a : acts) { // both sides learn who loses and who gains
        EXPECT_EQ(reinterpret_cast<HWND>(a.wParam), one);
        EXPECT_EQ(reinterpret_cast<HWND>(a.lParam), two);
    }
    EXPECT_EQ(Active(), two);
    EXPECT_EQ(GetFocus(), two);
    EXPECT_EQ(GetWindow(client, GW_CHILD), two);
}

TEST_F(MdiClientTest, AChildBroughtToTheTopBecomesTheActiveOne) {
    HWND one = NewChild(u"One");
    HWND two = NewChild(u"Two");
    ASSERT_EQ(Active(), two);
    log.clear();
    SetWindowPos(one, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(Find(WM_CHILDACTIVATE, one).size(), 1u);
    EXPECT_EQ(Active(), one);
    EXPECT_EQ(GetWindow(client, GW_CHILD), one);
    EXPECT_EQ(GetFocus(), one);
    // Without activation only the order changes; a move alone activates nothing.
    log.clear();
    SetWindowPos(two, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetWindowPos(two, nullptr, 5, 5, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_TRUE(Find(WM_CHILDACTIVATE).empty());
    EXPECT_EQ(Active(), one);
    EXPECT_EQ(GetWindow(client, GW_CHILD), two);
    BringWindowToTop(one);
    EXPECT_EQ(Active(), one);
    BringWindowToTop(two);
    EXPECT_EQ(Active(), two);
}

TEST_F(MdiClientTest, DestroyingTheActiveChildActivatesTheNextInWin32Order) {
    HWND one = NewChild(u"One");
    HWND two = NewChild(u"Two");
    log.clear();
    SendMessage(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(two), 0);
    // The next one is active before the old one receives WM_DESTROY.
    const std::vector<std::pair<HWND, UINT>> want = {
        {one, WM_CHILDACTIVATE}, {two, WM_NCACTIVATE}, {two, WM_MDIACTIVATE}, {one, WM_NCACTIVATE},
        {one, WM_MDIACTIVATE},   {one, WM_SETFOCUS},   {two, WM_DESTROY},
    };
    EXPECT_EQ(Pairs({WM_CHILDACTIVATE, WM_NCACTIVATE, WM_MDIACTIVATE, WM_SETFOCUS, WM_DESTROY}), want);
    EXPECT_EQ(Active(), one);
    // The last one leaves no active child; it is told it lost the activation.
    log.clear();
    DestroyWindow(one);
    EXPECT_EQ(Active(), nullptr);
    const auto acts = Find(WM_MDIACTIVATE, one);
    ASSERT_EQ(acts.size(), 1u);
    EXPECT_EQ(reinterpret_cast<HWND>(acts[0].wParam), one);
    EXPECT_EQ(acts[0].lParam, 0);
}

TEST_F(MdiClientTest, WindowMenuListsChildrenAndFollowsDestruction) {
    HWND one = NewChild(u"One");
    HWND two = NewChild(u"Two");
    NewChild(u"Three");
    EXPECT_EQ(WindowItems(), (std::vector<CString>{u"&Cascade", u"-", u"&1 One", u"&2 Two", u"&3 Three *"}));
    SetWindowText(one, u"First");
    EXPECT_EQ(WindowItems()[2], CString(u"&1 First"));
    // The menu's command of a listed window activates it.
    SendMessage(frame, WM_COMMAND, kFirst + 1, 0);
    EXPECT_EQ(Active(), two);
    // Destroying the first child gives its id to the last one.
    SendMessage(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(one), 0);
    EXPECT_FALSE(IsWindow(one));
    EXPECT_EQ(WindowItems(), (std::vector<CString>{u"&Cascade", u"-", u"&1 Three", u"&2 Two *"}));
    SendMessage(two, WM_CLOSE, 0, 0);
    HWND three = Active();
    EXPECT_EQ(Text(three), CString(u"Three"));
    DestroyWindow(three);
    EXPECT_EQ(Active(), nullptr);
    EXPECT_EQ(WindowItems(), (std::vector<CString>{u"&Cascade"}));
}

// A menu look that draws the items itself rewrites their type and data each time the menu opens;
// the list keeps one separator however often it is refreshed.
TEST_F(MdiClientTest, WindowMenuKeepsOneSeparatorUnderAnOwnerDrawnLook) {
    NewChild(u"One");
    NewChild(u"Two");
    const std::vector<CString> listed{u"&Cascade", u"-", u"&1 One", u"&2 Two *"};
    ASSERT_EQ(WindowItems(), listed);
    for (int opening = 0; opening < 3; ++opening) {
        for (int i = 0; i < GetMenuItemCount(windowMenu); ++i) {
            MENUITEMINFO mii{};
            mii.cbSize = sizeof mii;
            mii.fMask = MIIM_FTYPE;
            GetMenuItemInfo(windowMenu, static_cast<UINT>(i), TRUE, &mii);
            mii.fMask = MIIM_FTYPE | MIIM_DATA;
            mii.fType |= MFT_OWNERDRAW;
            mii.dwItemData = 9;
            SetMenuItemInfo(windowMenu, static_cast<UINT>(i), TRUE, &mii);
        }
        SendMessage(client, WM_MDIREFRESHMENU, 0, 0);
        EXPECT_EQ(GetMenuItemCount(windowMenu), 4) << opening;
    }
    NewChild(u"Three");
    EXPECT_EQ(GetMenuItemCount(windowMenu), 5);
}

TEST_F(MdiClientTest, MaximisedChildMergesIntoMenuBarAndCaption) {
    HWND one = NewChild(u"One");
    HWND two = NewChild(u"Two");
    const int items = GetMenuItemCount(bar);
    SendMessage(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(one), 0);
    BOOL maxed = FALSE;
    EXPECT_EQ(Active(&maxed), one);
    EXPECT_TRUE(maxed);
    EXPECT_TRUE(IsZoomed(one));
    EXPECT_EQ(GetMenuItemCount(bar), items + 4); // system menu first, three buttons last
    EXPECT_EQ(GetMenuItemID(bar, items + 3), static_cast<UINT>(SC_CLOSE));
    EXPECT_EQ(Text(frame), CString(u"Frame - [One]"));
    // The client rectangle of the maximised child is the client's whole area.
    RECT cr{};
    RECT kid{};
    GetClientRect(client, &cr);
    GetClientRect(one, &kid);
    EXPECT_EQ(kid.right, cr.right);
    EXPECT_EQ(kid.bottom, cr.bottom);
    // Activating another child passes the maximised state on.
    SendMessage(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(two), 0);
    EXPECT_TRUE(IsZoomed(two));
    EXPECT_FALSE(IsZoomed(one));
    EXPECT_EQ(GetMenuItemCount(bar), items + 4);
    EXPECT_EQ(Text(frame), CString(u"Frame - [Two]"));
    // A new child opens maximised while another one is.
    HWND three = NewChild(u"Three");
    EXPECT_TRUE(IsZoomed(three));
    EXPECT_FALSE(IsZoomed(two));
    // The merged close button reaches the maximised child.
    SendMessage(frame, WM_COMMAND, SC_CLOSE, 0);
    EXPECT_FALSE(IsWindow(three));
    EXPECT_TRUE(IsZoomed(Active()));
    SendMessage(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(Active()), 0);
    EXPECT_FALSE(IsZoomed(Active()));
    EXPECT_EQ(GetMenuItemCount(bar), items);
    EXPECT_EQ(Text(frame), CString(u"Frame"));
}

// The framework makes its children hidden and shows them once their views are ready: while another
// child is maximised, the new one is sized as a maximised child at once, so its content is laid out
// for the size it is shown at, and it neither shows nor resizes before it is maximised itself.
TEST_F(MdiClientTest, AHiddenChildMadeWhileAnotherIsMaximisedTakesTheMaximisedPlaceUnseen) {
    HWND one = NewChild(u"One");
    SendMessage(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(one), 0);
    ASSERT_TRUE(IsZoomed(one));
    log.clear();
    HWND two = NewChild(u"Two", 0);
    ASSERT_NE(two, nullptr);
    EXPECT_FALSE(IsWindowVisible(two));
    EXPECT_TRUE(Find(WM_SHOWWINDOW, two).empty());
    RECT cr{};
    RECT kid{};
    GetClientRect(client, &cr);
    GetClientRect(two, &kid);
    EXPECT_EQ(kid.right, cr.right);
    EXPECT_EQ(kid.bottom, cr.bottom);
    BOOL maxed = FALSE;
    EXPECT_EQ(Active(&maxed), one) << "the maximised child on show stays active";
    EXPECT_TRUE(maxed);
    EXPECT_TRUE(IsZoomed(one));
    // Shown maximised, as the framework shows it: no other size on the way.
    log.clear();
    SendMessage(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(two), 0);
    EXPECT_TRUE(IsWindowVisible(two));
    EXPECT_TRUE(IsZoomed(two));
    EXPECT_FALSE(IsZoomed(one));
    EXPECT_EQ(Active(), two);
    for (const auto& size : Find(WM_SIZE, two)) {
        EXPECT_EQ(LOWORD(size.lParam), cr.right);
        EXPECT_EQ(HIWORD(size.lParam), cr.bottom);
    }
    // Restored, it takes the place it was made with, not the whole client.
    SendMessage(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(two), 0);
    GetClientRect(two, &kid);
    EXPECT_LT(kid.right, cr.right);
    EXPECT_LT(kid.bottom, cr.bottom);
}

TEST_F(MdiClientTest, CaptionButtonsAndTheBarsButtonsActOnTheChild) {
    HWND one = NewChild(u"One");
    HWND two = NewChild(u"Two");
    const int items = GetMenuItemCount(bar);
    // Arranged windows can be maximised again from their caption.
    SendMessage(client, WM_MDICASCADE, 0, 0);
    Click(At(two, MaxButton));
    EXPECT_TRUE(IsZoomed(two));
    EXPECT_EQ(GetMenuItemCount(bar), items + 4);
    // The maximised child's buttons on the bar: restore, then maximise by a double click, minimise.
    Click(BarButton(HBMMENU_MBAR_RESTORE));
    EXPECT_FALSE(IsZoomed(two));
    EXPECT_EQ(GetMenuItemCount(bar), items);
    Click(At(two, Caption), 2);
    EXPECT_TRUE(IsZoomed(two));
    Click(BarButton(HBMMENU_MBAR_MINIMIZE));
    EXPECT_TRUE(IsIconic(two));
    EXPECT_EQ(GetMenuItemCount(bar), items);
    Click(At(two, Caption), 2);
    EXPECT_FALSE(IsIconic(two));
    // The caption's own minimise and close buttons.
    Click(At(one, MinButton));
    EXPECT_TRUE(IsIconic(one));
    Click(At(two, CloseButton));
    EXPECT_FALSE(IsWindow(two));
    // The bar's close button closes the active maximised child, not the frame.
    SendMessage(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(one), 0);
    ASSERT_TRUE(IsZoomed(one));
    Click(BarButton(HBMMENU_MBAR_CLOSE));
    EXPECT_FALSE(IsWindow(one));
    EXPECT_TRUE(IsWindow(frame));
    EXPECT_EQ(GetMenuItemCount(bar), items);
}

TEST_F(MdiClientTest, MinimisedChildrenLineUpAlongTheBottom) {
    HWND a = NewChild(u"A");
    HWND b = NewChild(u"B");
    HWND c = NewChild(u"C");
    RECT cr{};
    GetClientRect(client, &cr);
    ShowWindow(b, SW_MINIMIZE);
    ShowWindow(a, SW_MINIMIZE);
    const RECT ra = InClient(a, client);
    const RECT rb = InClient(b, client);
    // Captions only, side by side in the order they were minimised, on the client's bottom edge.
    RECT kid{};
    GetClientRect(a, &kid);
    EXPECT_TRUE(IsRectEmpty(&kid));
    EXPECT_EQ(rb.left, 0);
    EXPECT_EQ(ra.left, rb.right);
    EXPECT_EQ(ra.bottom, cr.bottom);
    EXPECT_EQ(rb.bottom, cr.bottom);
    EXPECT_GE(ra.bottom - ra.top, GetSystemMetrics(SM_CYCAPTION));
    EXPECT_LT(ra.bottom - ra.top, 2 * GetSystemMetrics(SM_CYCAPTION));
    EXPECT_EQ(SendMessage(a, WM_NCHITTEST, 0, MAKELPARAM(At(a, Caption).x, At(a, Caption).y)), HTCAPTION);
    // Arranging leaves them alone and keeps the others above them.
    SendMessage(client, WM_MDITILE, MDITILE_HORIZONTAL, 0);
    const RECT stays = InClient(a, client);
    EXPECT_TRUE(EqualRect(&ra, &stays));
    EXPECT_LE(InClient(c, client).bottom, ra.top);
    // A double click restores one; the other moves into the first place.
    Click(At(b, Caption), 2);
    EXPECT_FALSE(IsIconic(b));
    EXPECT_EQ(InClient(a, client).left, 0);
    // Minimised again it goes last; closing a minimised child closes the gap as well.
    ShowWindow(b, SW_MINIMIZE);
    EXPECT_EQ(InClient(b, client).left, InClient(a, client).right);
    DestroyWindow(a);
    EXPECT_EQ(InClient(b, client).left, 0);
    // The row follows the client's bottom when the frame grows.
    SetWindowPos(frame, nullptr, 0, 0, 600, 500, SWP_NOMOVE | SWP_NOZORDER);
    GetClientRect(client, &cr);
    EXPECT_EQ(InClient(b, client).bottom, cr.bottom);
}

TEST_F(MdiClientTest, Screenshot) {
    const char* dir = std::getenv("PELMAR_TEST_OUTPUT");
    const std::filesystem::path out = std::filesystem::path(dir != nullptr ? dir : "test-output");
    std::filesystem::create_directories(out);
    HWND one = NewChild(u"Client card");
    NewChild(u"Daily statement");
    HWND icon = NewChild(u"Directory");
    ShowWindow(icon, SW_MINIMIZE);
    platform::test::RunUntilIdle();
    // The surface holds the menu bar and the client area; the desktop draws caption and frame.
    std::vector<COLORREF> px;
    SIZE size{};
    auto grab = [&] { EXPECT_TRUE(platform::GrabTopLevelWindowPixels(frame, px, size)); };
    auto pixel = [&](POINT screen) {
        RECT fc{};
        GetClientRect(frame, &fc);
        POINT o{0, 0};
        ClientToScreen(frame, &o);
        const int x = screen.x - o.x;
        const int y = screen.y - o.y + (size.cy - fc.bottom);
        return x >= 0 && y >= 0 && x < size.cx && y < size.cy
                   ? px[static_cast<size_t>(y) * static_cast<size_t>(size.cx) + static_cast<size_t>(x)]
                   : CLR_INVALID;
    };
    // Each button shows a dark glyph on its light face (a thin line is drawn grey).
    auto dark = [&](POINT centre) {
        bool found = false;
        for (int dy = -6; dy <= 6; ++dy)
            for (int dx = -6; dx <= 6; ++dx) {
                const COLORREF c = pixel(POINT{centre.x + dx, centre.y + dy});
                found |= c != CLR_INVALID && GetRValue(c) + GetGValue(c) + GetBValue(c) < 450;
            }
        return found;
    };
    grab();
    bool glyph = dark(At(one, CloseButton)) && dark(At(one, MaxButton)) && dark(At(one, MinButton));
    EXPECT_TRUE(glyph);
    ExpectDrawnWindowSound(frame);
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(frame, (out / "MdiChildren.png").string().c_str()));
    SendMessage(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(one), 0);
    platform::test::RunUntilIdle();
    grab();
    glyph = dark(BarButton(HBMMENU_MBAR_CLOSE)) && dark(BarButton(HBMMENU_MBAR_RESTORE)) &&
            dark(BarButton(HBMMENU_MBAR_MINIMIZE));
    EXPECT_TRUE(glyph);
    ExpectDrawnWindowSound(frame);
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(frame, (out / "MdiMaximised.png").string().c_str()));
}

TEST_F(MdiClientTest, NextCyclesThroughChildren) {
    HWND a = NewChild(u"A");
    HWND b = NewChild(u"B");
    HWND c = NewChild(u"C");
    ASSERT_EQ(Active(), c);
    SendMessage(client, WM_MDINEXT, 0, 0);
    EXPECT_EQ(Active(), b);
    SendMessage(client, WM_MDINEXT, 0, 0);
    EXPECT_EQ(Active(), a);
    SendMessage(client, WM_MDINEXT, 0, 0);
    EXPECT_EQ(Active(), c); // the ones passed went to the bottom in turn
    SendMessage(client, WM_MDINEXT, 0, 1);
    EXPECT_EQ(Active(), a); // backwards: the bottom one
}

TEST_F(MdiClientTest, TileAndCascadeArrangeVisibleChildren) {
    HWND a = NewChild(u"A");
    HWND b = NewChild(u"B");
    HWND hidden = NewChild(u"Hidden", 0);
    RECT before{};
    GetWindowRect(hidden, &before);
    EXPECT_TRUE(SendMessage(client, WM_MDITILE, MDITILE_VERTICAL, 0));
    RECT cr{};
    GetClientRect(client, &cr);
    RECT ra{};
    RECT rb{};
    GetWindowRect(a, &ra);
    GetWindowRect(b, &rb);
    EXPECT_EQ(ra.right - ra.left + rb.right - rb.left, cr.right);
    EXPECT_EQ(ra.bottom - ra.top, cr.bottom);
    EXPECT_NE(ra.left, rb.left);
    RECT after{};
    GetWindowRect(hidden, &after);
    EXPECT_EQ(after.left, before.left);
    EXPECT_TRUE(SendMessage(client, WM_MDICASCADE, 0, 0));
    GetWindowRect(a, &ra);
    GetWindowRect(b, &rb);
    EXPECT_LT(ra.left, rb.left); // the active one ends on top and last in the cascade
    EXPECT_EQ(GetWindow(client, GW_CHILD), Active());
}

// However many documents are open, a new one at its default place and every window of a cascade
// stand whole inside the client area: the cascade starts over at the corner before an edge.
TEST_F(MdiClientTest, DefaultPlacesAndCascadesStayInsideTheClientArea) {
    RECT cr{};
    GetClientRect(client, &cr);
    std::vector<HWND> kids;
    std::set<LONG> tops;
    for (int i = 0; i < 14; ++i) {
        HWND kid = NewChild(u"Document", WS_VISIBLE | WS_OVERLAPPEDWINDOW);
        ASSERT_NE(kid, nullptr);
        kids.push_back(kid);
        RECT r{};
        GetWindowRect(kid, &r);
        MapWindowPoints(nullptr, client, reinterpret_cast<POINT*>(&r), 2);
        EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= cr.right && r.bottom <= cr.bottom)
            << "document " << i << " at " << r.left << "," << r.top << "-" << r.right << "," << r.bottom;
        tops.insert(r.top);
    }
    EXPECT_GT(tops.size(), 2U); // still a cascade, not one place
    ASSERT_TRUE(SendMessage(client, WM_MDICASCADE, 0, 0));
    tops.clear();
    for (HWND kid : kids) {
        RECT r{};
        GetWindowRect(kid, &r);
        MapWindowPoints(nullptr, client, reinterpret_cast<POINT*>(&r), 2);
        EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= cr.right && r.bottom <= cr.bottom)
            << "cascaded at " << r.left << "," << r.top << "-" << r.right << "," << r.bottom;
        tops.insert(r.top);
    }
    EXPECT_GT(tops.size(), 2U);
}

// The maximised child's system menu opens from the frame's bar, the frame owning the menu loop:
// its states are the child's (a maximised window cannot be moved, sized or maximised again).
TEST_F(MdiClientTest, AMaximisedChildsSystemMenuOnTheFramesBarTakesTheChildsStates) {
    HWND child = NewChild(u"One", WS_VISIBLE | WS_OVERLAPPEDWINDOW);
    SendMessage(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(child), 0);
    HMENU sys = GetSystemMenu(child, FALSE);
    ASSERT_NE(sys, nullptr);
    ASSERT_EQ(GetSubMenu(GetMenu(frame), 0), sys);
    struct State {
        UINT cmd;
        bool grey;
    };
    const State states[] = {{SC_RESTORE, false},  {SC_MOVE, true},     {SC_SIZE, true},
                            {SC_MINIMIZE, false}, {SC_MAXIMIZE, true}, {SC_CLOSE, false}};
    bool shown = false;
    platform::test::ScriptModal(
        platform::test::kModalPopupMenu, [&](platform::test::ModalContext&) -> INT_PTR {
            shown = true;
            for (const State& st : states) {
                SCOPED_TRACE(st.cmd);
                EXPECT_EQ((GetMenuState(sys, st.cmd, MF_BYCOMMAND) & MF_GRAYED) != 0, st.grey);
            }
            return 0;
        });
    TrackPopupMenu(sys, TPM_RETURNCMD, 10, 10, 0, frame, nullptr);
    EXPECT_TRUE(shown);
}

TEST_F(MdiClientTest, SetMenuMovesTheListAndKeepsTheMerge) {
    HWND one = NewChild(u"One");
    SendMessage(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(one), 0);
    HMENU bar2 = CreateMenu();
    HMENU window2 = CreatePopupMenu();
    AppendMenu(bar2, MF_STRING, 1, u"&File");
    AppendMenu(bar2, MF_POPUP, reinterpret_cast<UINT_PTR>(window2), u"&Window");
    const auto old = reinterpret_cast<HMENU>(SendMessage(
        client, WM_MDISETMENU, reinterpret_cast<WPARAM>(bar2), reinterpret_cast<LPARAM>(window2)));
    EXPECT_EQ(old, bar);
    EXPECT_EQ(GetMenu(frame), bar2);
    EXPECT_EQ(GetMenuItemCount(bar), 1);      // unmerged
    EXPECT_EQ(GetMenuItemCount(bar2), 2 + 4); // merged
    EXPECT_EQ(GetMenuItemCount(windowMenu), 1);
    EXPECT_EQ(GetMenuItemCount(window2), 2);
    EXPECT_EQ(reinterpret_cast<HMENU>(SendMessage(client, WM_MDIREFRESHMENU, 0, 0)), bar2);
    DestroyMenu(bar);
}

} // namespace

namespace {

class MdiKeysTest : public MdiClientTest {
protected:
    BOOL Key(WPARAM vk, bool ctrl, bool shift = false, bool alt = false) {
        BYTE keys[256]{};
        keys[VK_CONTROL] = ctrl ? 0x80 : 0;
        keys[VK_SHIFT] = shift ? 0x80 : 0;
        keys[VK_MENU] = alt ? 0x80 : 0;
        SetKeyboardState(keys);
        MSG m{Active(), alt ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, 0, 0, {}, 0};
        const BOOL r = TranslateMDISysAccel(client, &m);
        BYTE none[256]{};
        SetKeyboardState(none);
        return r;
    }
};

TEST_F(MdiKeysTest, ControlKeysCycleAndClose) {
    HWND a = NewChild(u"A");
    HWND b = NewChild(u"B");
    EXPECT_FALSE(Key(VK_F6, false));             // plain keys are the child's
    EXPECT_FALSE(Key(VK_F4, true, false, true)); // Alt+Ctrl+F4 is not Ctrl+F4
    EXPECT_TRUE(IsWindow(b));
    EXPECT_TRUE(Key(VK_F6, true));
    EXPECT_EQ(Active(), a);
    EXPECT_TRUE(Key(VK_TAB, true, true));
    EXPECT_EQ(Active(), b);
    EXPECT_TRUE(Key(VK_F4, true));
    EXPECT_FALSE(IsWindow(b));
    EXPECT_EQ(Active(), a);
}

// A document window's system menu closes it with Ctrl+F4 and goes to the next one with Ctrl+F6 (a
// top-level window's closes with Alt+F4), in the language of the system's texts.
TEST_F(MdiClientTest, AChildsSystemMenuHasTheDocumentWindowEntriesInTheSystemLanguage) {
    struct Case {
        LANGID language;
        const char16_t* childClose;
        const char16_t* next;
        const char16_t* frameClose;
        const char16_t* restore;
    };
    const Case cases[] = {
        {MAKELANGID(LANG_RUSSIAN, SUBLANG_RUSSIAN_RUSSIA), u"&Закрыть\tCtrl+F4", u"С&ледующее\tCtrl+F6",
         u"&Закрыть\tAlt+F4", u"&Восстановить"},
        {MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), u"&Close\tCtrl+F4", u"Nex&t\tCtrl+F6",
         u"&Close\tAlt+F4", u"&Restore"},
    };
    const LANGID saved = platform::GetDefaultMessageLanguage();
    HWND first = NewChild(u"first");
    HWND second = NewChild(u"second");
    const auto text = [](HMENU m, UINT pos) {
        TCHAR buf[64]{};
        GetMenuString(m, pos, buf, 64, MF_BYPOSITION);
        return CString(buf);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        platform::SetDefaultMessageLanguage(c.language);
        GetSystemMenu(second, TRUE);
        GetSystemMenu(frame, TRUE);
        HMENU sys = GetSystemMenu(second, FALSE);
        ASSERT_NE(sys, nullptr);
        const int n = GetMenuItemCount(sys);
        ASSERT_GE(n, 3);
        EXPECT_EQ(text(sys, 0), CString(c.restore));
        EXPECT_EQ(GetMenuItemID(sys, n - 3), static_cast<UINT>(SC_CLOSE));
        EXPECT_EQ(text(sys, static_cast<UINT>(n - 3)), CString(c.childClose));
        EXPECT_EQ(GetMenuState(sys, static_cast<UINT>(n - 2), MF_BYPOSITION) & MF_SEPARATOR, MF_SEPARATOR);
        EXPECT_EQ(GetMenuItemID(sys, n - 1), static_cast<UINT>(SC_NEXTWINDOW));
        EXPECT_EQ(text(sys, static_cast<UINT>(n - 1)), CString(c.next));
        HMENU top = GetSystemMenu(frame, FALSE);
        const int m = GetMenuItemCount(top);
        EXPECT_EQ(GetMenuItemID(top, m - 1), static_cast<UINT>(SC_CLOSE));
        EXPECT_EQ(text(top, static_cast<UINT>(m - 1)), CString(c.frameClose));
        EXPECT_EQ(GetMenuState(top, SC_NEXTWINDOW, MF_BYCOMMAND), static_cast<UINT>(-1));
    }
    platform::SetDefaultMessageLanguage(saved);
    // The next-window entry hands the activation over.
    ASSERT_EQ(Active(), second);
    HMENU sys = GetSystemMenu(second, FALSE);
    SendMessage(second, WM_SYSCOMMAND, GetMenuItemID(sys, GetMenuItemCount(sys) - 1), 0);
    EXPECT_EQ(Active(), first);
}

} // namespace
