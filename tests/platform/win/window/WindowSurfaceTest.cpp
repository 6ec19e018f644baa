#include "platform/win/window/WindowSurface.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>

#include <QImage>

#include "platform/win/gdi/SurfaceDc.h"
#include "platform/win/WinApi.h"
#include "platform/win/test/ModalScript.h"
#include "platform/win/test/TestDriver.h"
#include "tests/platform/win/test/WinTestFixture.h"

using wintest::WinTest;

namespace {

class WindowSurfaceTest : public WinTest {
protected:
    static bool SameRect(const RECT& a, const RECT& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    }

    // Paints a window's whole retained image through a DC of the drawing layer.
    static void Fill(HWND hwnd, COLORREF color) {
        RECT wr{};
        GetWindowRect(hwnd, &wr);
        const RECT all{0, 0, wr.right - wr.left, wr.bottom - wr.top};
        HDC dc = platform::gdi::CreateWindowSurfaceDC(hwnd, POINT{0, 0}, platform::Region(all));
        ASSERT_NE(dc, nullptr);
        HBRUSH brush = CreateSolidBrush(color);
        FillRect(dc, &all, brush);
        DeleteObject(brush);
        DeleteDC(dc);
    }

    static COLORREF At(const std::vector<COLORREF>& px, SIZE size, int x, int y) {
        return px[static_cast<size_t>(y) * static_cast<size_t>(size.cx) + static_cast<size_t>(x)];
    }
};

TEST_F(WindowSurfaceTest, QtFollowsTheLayerForTopLevelWindows) {
    HWND popup = Top(WS_POPUP | WS_BORDER, {40, 50, 240, 150});
    platform::SurfaceState s;
    ASSERT_TRUE(platform::GetSurfaceState(popup, s));
    EXPECT_FALSE(s.visible); // hidden: nothing shown
    ShowWindow(popup, SW_SHOWNA);
    ASSERT_TRUE(platform::GetSurfaceState(popup, s));
    EXPECT_TRUE(s.exists);
    EXPECT_TRUE(s.visible);
    EXPECT_FALSE(s.qtActive); // pop-ups never take Qt's focus
    EXPECT_TRUE(SameRect(s.geometry, RECT{40, 50, 240, 150}));
    MoveWindow(popup, 60, 70, 100, 100, TRUE);
    platform::GetSurfaceState(popup, s);
    EXPECT_TRUE(SameRect(s.geometry, RECT{60, 70, 160, 170}));
    ShowWindow(popup, SW_HIDE);
    platform::GetSurfaceState(popup, s);
    EXPECT_FALSE(s.visible);
    // A framed window's surface is its window rectangle less the desktop's frame: the client area.
    HWND frame = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {100, 100, 500, 400});
    RECT client{};
    GetClientRect(frame, &client);
    POINT origin{0, 0};
    ClientToScreen(frame, &origin);
    platform::GetSurfaceState(frame, s);
    EXPECT_TRUE(s.visible);
    EXPECT_TRUE(
        SameRect(s.geometry, RECT{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom}));
    // Children have no Qt surface of their own.
    HWND child = Child(frame, 1);
    platform::GetSurfaceState(child, s);
    EXPECT_FALSE(s.exists);
}

// A frame without WS_THICKFRAME tells the window manager its one size (so it can be neither sized nor
// maximised there), and offers minimise and maximise only with WS_MINIMIZEBOX and WS_MAXIMIZEBOX.
TEST_F(WindowSurfaceTest, TheWindowManagerIsToldWhetherAFrameSizesAndWhichButtonsItHas) {
    struct Case {
        const char* what;
        DWORD style;
        bool owned;
        bool fixed;
        bool minimise;
        bool maximise;
    };
    const Case cases[] = {
        {"a dialog", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, true, true, false, false},
        {"a message box", WS_POPUP | WS_CAPTION | WS_SYSMENU, true, true, false, false},
        {"a main window", WS_OVERLAPPEDWINDOW, false, false, true, true},
        {"a sizable dialog", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, true, false, false, false},
        {"a fixed frame that minimises", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, false,
         true, true, false},
    };
    constexpr LONG kUnbounded = (1 << 24) - 1; // Qt's largest window size
    HWND owner = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {0, 0, 700, 500});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HWND w = Top(c.style | WS_VISIBLE, {100, 100, 400, 300}, kClass, 0, c.owned ? owner : nullptr);
        platform::SurfaceState s;
        ASSERT_TRUE(platform::GetSurfaceState(w, s));
        const SIZE size{s.geometry.right - s.geometry.left, s.geometry.bottom - s.geometry.top};
        if (c.fixed) {
            EXPECT_EQ(s.minimumSize.cx, size.cx);
            EXPECT_EQ(s.minimumSize.cy, size.cy);
            EXPECT_EQ(s.maximumSize.cx, size.cx);
            EXPECT_EQ(s.maximumSize.cy, size.cy);
        } else {
            EXPECT_EQ(s.minimumSize.cx, 0);
            EXPECT_EQ(s.maximumSize.cx, kUnbounded);
            EXPECT_EQ(s.maximumSize.cy, kUnbounded);
        }
        EXPECT_EQ(s.minimiseButton, c.minimise);
        EXPECT_EQ(s.maximiseButton, c.maximise);
        DestroyWindow(w);
    }
    DestroyWindow(owner);
}

// A window manager may offer to minimise any window, and hides owned windows with their owner.
// Only an enabled window with a minimise box stays iconified, and what went with it: a message box
// hidden would leave its disabled owner nothing to click, so both come back.
TEST_F(WindowSurfaceTest, TheDesktopIconifiesOnlyWhatMinimisesFromItsFrame) {
    struct Case {
        const char* what;
        DWORD style;
        bool owned;
        bool ownerDisabled;
        bool ownerIconified;
        bool staysIconified;
    };
    constexpr DWORD kBox = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    const Case cases[] = {
        {"message box", kBox, true, true, false, false},
        {"message box with its disabled owner", kBox, true, true, true, false},
        {"unowned fixed dialog", kBox, false, false, false, false},
        {"owned window that went with its owner", kBox, true, false, true, true},
        {"main window", WS_OVERLAPPEDWINDOW, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HWND owner = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {50, 50, 600, 500});
        HWND w = Top(c.style | WS_VISIBLE, {100, 100, 400, 300}, kClass, 0, c.owned ? owner : nullptr);
        EnableWindow(owner, c.ownerDisabled ? FALSE : TRUE);
        platform::test::RunUntilIdle();
        if (c.ownerIconified) {
            platform::IconifySurfaceFromDesktop(owner);
        }
        platform::IconifySurfaceFromDesktop(w);
        platform::test::RunUntilIdle();
        platform::SurfaceState s;
        ASSERT_TRUE(platform::GetSurfaceState(w, s));
        EXPECT_EQ(s.iconified, c.staysIconified);
        ASSERT_TRUE(platform::GetSurfaceState(owner, s));
        EXPECT_EQ(s.iconified, c.ownerIconified && !c.ownerDisabled);
        DestroyWindow(w);
        DestroyWindow(owner);
    }
}

// The one size follows the layer's own sizing, asked for once and not held back by the old size; a
// size the window manager gives is followed and changes nothing it was told.
TEST_F(WindowSurfaceTest, AFixedFramesSizeIsToldWhenTheLayerSizesItNotWhenTheDesktopDoes) {
    HWND box = Top(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, {100, 100, 400, 300});
    platform::SurfaceState s;
    ASSERT_TRUE(platform::GetSurfaceState(box, s));
    const unsigned requests = s.geometryRequests;
    for (const SIZE grow : {SIZE{120, 80}, SIZE{-200, -150}}) {
        RECT wr{};
        GetWindowRect(box, &wr);
        MoveWindow(box, wr.left, wr.top, wr.right - wr.left + grow.cx, wr.bottom - wr.top + grow.cy, TRUE);
        RECT client{};
        GetClientRect(box, &client);
        platform::GetSurfaceState(box, s);
        EXPECT_EQ(s.geometry.right - s.geometry.left, client.right);
        EXPECT_EQ(s.geometry.bottom - s.geometry.top, client.bottom);
        EXPECT_EQ(s.minimumSize.cx, client.right);
        EXPECT_EQ(s.maximumSize.cy, client.bottom);
    }
    EXPECT_EQ(s.geometryRequests, requests + 2);
    const SIZE told = s.maximumSize;
    RECT moved = s.geometry;
    OffsetRect(&moved, 30, 20);
    platform::GiveSurfaceFromDesktop(box, moved, false);
    platform::test::RunUntilIdle();
    platform::GetSurfaceState(box, s);
    EXPECT_EQ(s.geometryRequests, requests + 2);
    EXPECT_EQ(s.maximumSize.cx, told.cx);
    EXPECT_EQ(s.maximumSize.cy, told.cy);
    RECT wr{};
    GetWindowRect(box, &wr);
    EXPECT_TRUE(SameRect(s.geometry, moved));
    // Given a sizing border, it sizes freely and maximises.
    SetWindowLong(box, GWL_STYLE, GetWindowLong(box, GWL_STYLE) | WS_THICKFRAME | WS_MAXIMIZEBOX);
    SetWindowPos(box, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    platform::GetSurfaceState(box, s);
    EXPECT_EQ(s.minimumSize.cx, 0);
    EXPECT_GT(s.maximumSize.cx, 10000);
    EXPECT_TRUE(s.maximiseButton);
    DestroyWindow(box);
}

// A dialog focuses its first control before it is shown, which activates it while it is hidden;
// showing it must still ask the desktop to activate it, or its keys go wherever the pointer is.
TEST_F(WindowSurfaceTest, AWindowActivatedWhileHiddenIsActivatedOnTheDesktopWhenShown) {
    HWND main = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {100, 100, 500, 400});
    HWND dialog = Top(WS_POPUP | WS_CAPTION, {150, 150, 400, 300}, kClass, 0, main);
    HWND field = Child(dialog, 1);
    auto activated = [](HWND h) {
        platform::SurfaceState s;
        platform::GetSurfaceState(h, s);
        return s.activatedAt;
    };
    SetFocus(field);
    ASSERT_EQ(GetActiveWindow(), dialog);
    const unsigned long long before = activated(main);
    ShowWindow(dialog, SW_SHOW);
    EXPECT_GT(activated(dialog), before);
    EXPECT_EQ(GetFocus(), field);
    // Shown without activation, a window asks nothing.
    HWND tip = Top(WS_POPUP | WS_BORDER, {420, 150, 480, 200}, kClass, 0, main);
    ShowWindow(tip, SW_SHOWNA);
    EXPECT_EQ(activated(tip), 0u);
}

TEST_F(WindowSurfaceTest, RaisingAnOwnerKeepsItsShownOwnedWindowsAboveIt) {
    HWND owner = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {100, 100, 500, 400});
    HWND field = Child(owner, 1);
    HWND stranger = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {600, 100, 800, 300});
    // A drop-down of a child (owned by the child's top-level), a window it owns in turn, a tool
    // window over both, and a hidden one.
    HWND dropDown = Top(WS_POPUP | WS_BORDER, {120, 150, 300, 250}, kClass, 0, field);
    ShowWindow(dropDown, SW_SHOWNA);
    HWND ownedByDropDown = Top(WS_POPUP | WS_BORDER, {320, 150, 400, 250}, kClass, 0, dropDown);
    ShowWindow(ownedByDropDown, SW_SHOWNA);
    HWND tool = Top(WS_POPUP | WS_BORDER, {120, 260, 300, 300}, kClass, WS_EX_TOOLWINDOW, owner);
    ShowWindow(tool, SW_SHOWNA);
    HWND hidden = Top(WS_POPUP | WS_BORDER, {120, 310, 300, 350}, kClass, 0, owner);
    SetActiveWindow(stranger);
    // Focus going back into the owner (as a combo does after opening its list) raises the owner.
    SetFocus(field);
    auto raised = [](HWND h) {
        platform::SurfaceState s;
        platform::GetSurfaceState(h, s);
        return s.raisedAt;
    };
    ASSERT_GT(raised(owner), raised(stranger));
    EXPECT_GT(raised(dropDown), raised(owner));
    EXPECT_GT(raised(ownedByDropDown), raised(dropDown));
    EXPECT_GT(raised(tool), raised(ownedByDropDown)) << "the owned windows keep their own order";
    platform::SurfaceState s;
    platform::GetSurfaceState(hidden, s);
    EXPECT_FALSE(s.visible);
}

TEST_F(WindowSurfaceTest, CompositionPutsChildrenOverTheirParentInZOrder) {
    HWND top = Top(WS_POPUP | WS_VISIBLE, {0, 0, 120, 80});
    HWND below = Child(top, 1, {10, 10, 60, 60});
    HWND above = Child(top, 2, {40, 20, 100, 70});
    SetWindowPos(above, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    HWND grand = Child(below, 3, {5, 30, 65, 90}); // reaches past its parent's client area
    Fill(top, RGB(255, 255, 255));
    Fill(below, RGB(255, 0, 0));
    Fill(above, RGB(0, 0, 255));
    Fill(grand, RGB(0, 255, 0));
    std::vector<COLORREF> px;
    SIZE size{};
    ASSERT_TRUE(platform::GrabTopLevelWindowPixels(top, px, size));
    ASSERT_EQ(size.cx, 120);
    ASSERT_EQ(size.cy, 80);
    EXPECT_EQ(At(px, size, 5, 5), RGB(255, 255, 255)); // the top-level's own
    EXPECT_EQ(At(px, size, 15, 15), RGB(255, 0, 0));   // below
    EXPECT_EQ(At(px, size, 45, 25), RGB(0, 0, 255));   // above covers below
    EXPECT_EQ(At(px, size, 39, 15), RGB(255, 0, 0));   // below's right edge: 60 is outside
    EXPECT_EQ(At(px, size, 60, 15), RGB(255, 255, 255));
    EXPECT_EQ(At(px, size, 20, 45), RGB(0, 255, 0));     // the grandchild over its parent
    EXPECT_EQ(At(px, size, 45, 45), RGB(0, 0, 255));     // ... under its parent's upper sibling
    EXPECT_EQ(At(px, size, 20, 65), RGB(255, 255, 255)); // ... clipped to its parent's client area
    ShowWindow(above, SW_HIDE);
    ASSERT_TRUE(platform::GrabTopLevelWindowPixels(top, px, size));
    EXPECT_EQ(At(px, size, 45, 25), RGB(255, 0, 0));

    const char* dir = std::getenv("PELMAR_TEST_OUTPUT");
    const std::filesystem::path out = std::filesystem::path(dir != nullptr ? dir : "test-output");
    std::filesystem::create_directories(out);
    EXPECT_TRUE(
        platform::SaveTopLevelWindowPng(top, (out / "WindowSurfaceComposition.png").string().c_str()));
}

TEST_F(WindowSurfaceTest, AWindowWhoseClientAreaIsItsWholeRectangleShowsItsChildrenThere) {
    // WM_NCCALCSIZE answered 0 with the rectangle unchanged: no frame, no caption of the desktop's.
    anyHandler = [](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_NCCALCSIZE && GetParent(h) == nullptr)
            return 0;
        return std::nullopt;
    };
    HWND top = Top(WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, {100, 100, 300, 200});
    RECT client{};
    GetClientRect(top, &client);
    ASSERT_TRUE(SameRect(client, RECT{0, 0, 200, 100}));
    HWND child = Child(top, 1, {0, 0, 20, 20});
    Fill(top, RGB(255, 255, 255));
    Fill(child, RGB(255, 0, 0));
    platform::SurfaceState state;
    ASSERT_TRUE(platform::GetSurfaceState(top, state));
    EXPECT_TRUE(SameRect(state.geometry, RECT{100, 100, 300, 200}));
    std::vector<COLORREF> px;
    SIZE size{};
    ASSERT_TRUE(platform::GrabTopLevelWindowPixels(top, px, size));
    ASSERT_EQ(size.cx, 200);
    ASSERT_EQ(size.cy, 100);
    EXPECT_EQ(At(px, size, 2, 2), RGB(255, 0, 0));
    EXPECT_EQ(At(px, size, 19, 19), RGB(255, 0, 0));
    EXPECT_EQ(At(px, size, 20, 20), RGB(255, 255, 255));
    // A point of the client area is where the window's surface shows it.
    POINT pt{5, 5};
    ClientToScreen(top, &pt);
    EXPECT_EQ(pt.x, 105);
    EXPECT_EQ(pt.y, 105);
    anyHandler = nullptr;
}

TEST_F(WindowSurfaceTest, APaintWithoutEraseKeepsTheChildsOwnPixels) {
    // A child that draws only on erasing (as the library's statics do), under a parent without
    // WS_CLIPCHILDREN that is then invalidated without erasing: the child keeps what it drew.
    HWND top = Top(WS_POPUP | WS_VISIBLE, {0, 0, 120, 80});
    HWND child = Child(top, 1, {10, 10, 60, 40});
    handlers[child] = [](HWND h, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_ERASEBKGND) {
            RECT rc{};
            GetClientRect(h, &rc);
            HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
            FillRect(reinterpret_cast<HDC>(w), &rc, red);
            DeleteObject(red);
            return 1;
        }
        if (m == WM_PAINT) {
            PAINTSTRUCT ps;
            BeginPaint(h, &ps);
            EndPaint(h, &ps);
            return 0;
        }
        return std::nullopt;
    };
    Fill(top, RGB(255, 255, 255));
    RedrawWindow(child, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    auto centre = [&] {
        std::vector<COLORREF> px;
        SIZE size{};
        EXPECT_TRUE(platform::GrabTopLevelWindowPixels(top, px, size));
        return px.empty() ? COLORREF(0) : At(px, size, 30, 25);
    };
    ASSERT_EQ(centre(), RGB(255, 0, 0));
    InvalidateRect(top, nullptr, FALSE); // reaches the child, without erasing
    UpdateWindow(top);
    UpdateWindow(child);
    EXPECT_EQ(centre(), RGB(255, 0, 0));
    // An erase still shows the parent first, and the child draws over it.
    InvalidateRect(top, nullptr, TRUE);
    UpdateWindow(top);
    UpdateWindow(child);
    EXPECT_EQ(centre(), RGB(255, 0, 0));
    handlers.erase(child);
}

TEST_F(WindowSurfaceTest, WhatAChildLeavesUnpaintedShowsItsParent) {
    HWND top = Top(WS_POPUP | WS_VISIBLE, {0, 0, 120, 80});
    HWND picture = Child(top, 2, {60, 10, 110, 70}); // a sibling behind the static
    HWND label = CreateWindowEx(0, u"STATIC", u"x", WS_CHILD | WS_VISIBLE | SS_LEFT, 10, 10, 80, 30, top,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(1)), nullptr, nullptr);
    ASSERT_NE(label, nullptr);
    SetWindowPos(label, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // The parent asks its statics for a transparent background.
    handlers[top] = [](HWND, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
        if (m != WM_CTLCOLORSTATIC)
            return std::nullopt;
        SetBkMode(reinterpret_cast<HDC>(w), TRANSPARENT);
        return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
    };
    Fill(top, RGB(0, 160, 0));
    Fill(picture, RGB(0, 0, 200));
    RedrawWindow(label, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    std::vector<COLORREF> px;
    SIZE size{};
    ASSERT_TRUE(platform::GrabTopLevelWindowPixels(top, px, size));
    EXPECT_EQ(At(px, size, 40, 35), RGB(0, 160, 0)); // the parent under the static
    EXPECT_EQ(At(px, size, 80, 35), RGB(0, 0, 200)); // the sibling under it
    bool text = false;                               // and the static's own text over both
    for (int y = 10; y < 40 && !text; ++y)
        for (int x = 10; x < 30 && !text; ++x)
            text = At(px, size, x, y) != RGB(0, 160, 0);
    EXPECT_TRUE(text);
    const char* dir = std::getenv("PELMAR_TEST_OUTPUT");
    const std::filesystem::path out = std::filesystem::path(dir != nullptr ? dir : "test-output");
    std::filesystem::create_directories(out);
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(top, (out / "TransparentStatic.png").string().c_str()));
    handlers.erase(top);
}

TEST_F(WindowSurfaceTest, ImageIsReplacedWhenTheSizeChanges) {
    HWND top = Top(WS_POPUP, {0, 0, 50, 40});
    ASSERT_NE(platform::WindowSurfaceImage(top), nullptr);
    const ULONGLONG gen = platform::WindowSurfaceGeneration(top);
    SetWindowPos(top, nullptr, 0, 0, 70, 40, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_NE(platform::WindowSurfaceGeneration(top), gen);
    const RECT client = platform::WindowClientRectInSurface(top);
    EXPECT_EQ(client.right, 70);
    DestroyWindow(top);
    EXPECT_EQ(platform::WindowSurfaceImage(top), nullptr);
}

} // namespace

namespace {

TEST_F(WindowSurfaceTest, UpdateNowPutsThePixelsOnTheScreenBeforeItReturns) {
    // A long job on the user-interface thread (the schema update behind the splash screen) paints
    // its progress with UpdateWindow or RDW_UPDATENOW and pumps no messages until it ends.
    HWND splash = Top(WS_POPUP | WS_VISIBLE, {20, 20, 220, 120});
    auto paints = [&] {
        platform::SurfaceState s;
        platform::GetSurfaceState(splash, s);
        return s.paints;
    };
    struct Case {
        const char* name;
        std::function<void()> paint;
    };
    const Case cases[] = {
        {"UpdateWindow",
         [&] {
             InvalidateRect(splash, nullptr, TRUE);
             UpdateWindow(splash);
         }},
        {"RDW_UPDATENOW", [&] { RedrawWindow(splash, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW); }},
    };
    for (const Case& c : cases) {
        const unsigned before = paints();
        c.paint();
        EXPECT_GT(paints(), before) << c.name;
    }
    // A plain invalidation still waits for the loop.
    const unsigned before = paints();
    InvalidateRect(splash, nullptr, TRUE);
    EXPECT_EQ(paints(), before);
}

} // namespace

namespace {

// What Qt is given of a window never holds a window that has not painted yet: a top-level window,
// a form of controls shown inside one, and a message box each appear painted whole. Windows start
// in a colour that no window here draws, so a picture holding it showed something unpainted.
TEST_F(WindowSurfaceTest, QtIsGivenOnlyPicturesPaintedWhole) {
    constexpr COLORREF kUnpainted = RGB(255, 0, 255);
    platform::SetUnpaintedImageColour(kUnpainted);
    std::map<HWND, int> pictures, halfDrawn;
    platform::SetShownPictureHook([&](HWND top, const QImage& picture) {
        ++pictures[top];
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if ((picture.pixel(x, y) & 0xFFFFFFu) == 0xFF00FFu) {
                    ++halfDrawn[top];
                    return;
                }
    });
    anyHandler = [](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m != WM_PAINT)
            return std::nullopt;
        PAINTSTRUCT ps{};
        HDC dc = BeginPaint(h, &ps);
        RECT client{};
        GetClientRect(h, &client);
        FillRect(dc, &client, reinterpret_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
        EndPaint(h, &ps);
        return 0;
    };
    struct Case {
        const char* name;
        std::function<HWND()> show; // the top-level window that shows it
    };
    HWND main = nullptr;
    const Case cases[] = {
        {"a top-level window with controls",
         [&] {
             main = Top(WS_POPUP, {0, 0, 400, 300});
             Child(main, 1, {10, 10, 110, 40});
             CreateWindowEx(0, u"BUTTON", u"OK", WS_CHILD | WS_VISIBLE, 120, 10, 80, 24, main, nullptr,
                            nullptr, nullptr);
             ShowWindow(main, SW_SHOW);
             return main;
         }},
        {"a form shown in a shown window",
         [&] {
             HWND form = Child(main, 2, {10, 60, 390, 290}, WS_CHILD);
             for (int i = 0; i < 6; ++i)
                 CreateWindowEx(0, u"STATIC", u"Поле", WS_CHILD | WS_VISIBLE, 10, 10 + 30 * i, 200, 20, form,
                                nullptr, nullptr, nullptr);
             ShowWindow(form, SW_SHOW);
             return main;
         }},
        {"a message box over it",
         [&] {
             HWND box = nullptr;
             platform::test::ScriptModal(platform::test::kModalMessageBox,
                                         [&](platform::test::ModalContext& ctx) -> INT_PTR {
                                             box = ctx.hwnd;
                                             return IDOK;
                                         });
             MessageBox(main, u"Данные были изменены, желаете ли Вы сохранить их?", u"Вопрос", MB_OK);
             return box;
         }},
    };
    for (const Case& c : cases) {
        pictures.clear();
        halfDrawn.clear();
        HWND top = c.show();
        platform::test::RunUntilIdle();
        EXPECT_GT(pictures[top], 0) << c.name;
        EXPECT_EQ(halfDrawn[top], 0) << c.name << ": " << halfDrawn[top] << " of " << pictures[top]
                                     << " pictures held a window not yet painted";
    }
    platform::SetShownPictureHook(nullptr);
    platform::SetUnpaintedImageColour(RGB(255, 255, 255));
}

} // namespace

// What a window manager gives a framed window (a maximise, a restore, a move of its frame) reaches
// the window once, as Windows sends it, and the layer asks the desktop for nothing back: asking
// again for its own geometry is what makes a window manager answer, and the layer ask, forever.
TEST_F(WindowSurfaceTest, AGeometryTheDesktopGivesReachesTheWindowOnceAndIsNotAskedBack) {
    struct Case {
        const char* what;
        bool startMaximised; // the desktop maximised it first
        RECT surface;        // what the desktop gives, in screen coordinates (empty: the normal place)
        bool maximised;
        WPARAM sizeKind; // -1: no WM_SIZE
        bool moves;
    };
    const Case cases[] = {
        {"maximise", false, {0, 19, 640, 480}, true, SIZE_MAXIMIZED, true},
        {"restore", true, {}, false, SIZE_RESTORED, true},
        {"a move of the frame", false, {}, false, static_cast<WPARAM>(-1), true},
        {"a drag of the border", false, {}, false, SIZE_RESTORED, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HWND frame = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {100, 100, 500, 400});
        platform::SurfaceState s;
        ASSERT_TRUE(platform::GetSurfaceState(frame, s));
        const RECT normal = s.geometry; // the client area's place on the screen
        RECT before{};
        GetWindowRect(frame, &before);
        const RECT margins{normal.left - before.left, normal.top - before.top, before.right - normal.right,
                           before.bottom - normal.bottom};
        RECT surface = c.surface;
        if (IsRectEmpty(&surface)) {
            surface = normal;
            if (c.sizeKind == static_cast<WPARAM>(-1)) {
                OffsetRect(&surface, 150, 70);
            } else if (!c.startMaximised) {
                surface.right += 120;
                surface.bottom += 90;
            }
        }
        if (c.startMaximised) {
            platform::GiveSurfaceFromDesktop(frame, RECT{0, 19, 640, 480}, true);
            platform::test::RunUntilIdle();
            ASSERT_TRUE(IsZoomed(frame));
        }
        platform::GetSurfaceState(frame, s);
        const unsigned requests = s.geometryRequests;
        log.clear();
        platform::GiveSurfaceFromDesktop(frame, surface, c.maximised);
        platform::test::RunUntilIdle();
        if (c.maximised) {
            platform::GetSurfaceState(frame, s); // Qt's offscreen desktop maximises to its screen
            surface = s.geometry;
            ASSERT_FALSE(SameRect(surface, normal));
        }
        EXPECT_EQ(Seq(frame, {WM_WINDOWPOSCHANGED}).size(), 1u);
        EXPECT_EQ(Seq(frame, {WM_MOVE}).size(), c.moves ? 1u : 0u);
        const std::vector<wintest::Logged> sizes = Find(WM_SIZE, frame);
        if (c.sizeKind == static_cast<WPARAM>(-1)) {
            EXPECT_TRUE(sizes.empty());
        } else {
            ASSERT_EQ(sizes.size(), 1u);
            EXPECT_EQ(sizes[0].wParam, c.sizeKind);
            EXPECT_EQ(LOWORD(sizes[0].lParam), surface.right - surface.left);
            EXPECT_EQ(HIWORD(sizes[0].lParam), surface.bottom - surface.top);
        }
        // The window rectangle is the surface with the frame around it, counted once.
        RECT wr{};
        GetWindowRect(frame, &wr);
        EXPECT_TRUE(SameRect(wr, RECT{surface.left - margins.left, surface.top - margins.top,
                                      surface.right + margins.right, surface.bottom + margins.bottom}));
        EXPECT_EQ(IsZoomed(frame) != FALSE, c.maximised);
        WINDOWPLACEMENT wp{};
        wp.length = sizeof wp;
        ASSERT_TRUE(GetWindowPlacement(frame, &wp));
        EXPECT_EQ(wp.showCmd,
                  c.maximised ? static_cast<UINT>(SW_SHOWMAXIMIZED) : static_cast<UINT>(SW_SHOWNORMAL));
        if (c.maximised) {
            EXPECT_TRUE(SameRect(wp.rcNormalPosition, before)) << "the restored place is kept";
        }
        platform::GetSurfaceState(frame, s);
        EXPECT_EQ(s.geometryRequests, requests) << "the layer asked the desktop for its geometry back";
        EXPECT_TRUE(SameRect(s.geometry, surface));
        DestroyWindow(frame);
    }
}

// The layer syncs a surface for its own reasons (a new title) while the desktop's new geometry is
// still on its way to the window: the layer must not ask for its old geometry back, which the
// window manager would answer with the same notice again.
TEST_F(WindowSurfaceTest, ASyncBeforeTheWindowFollowsTheDesktopAsksForNoOldGeometry) {
    HWND frame = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {100, 100, 500, 400});
    platform::SurfaceState s;
    ASSERT_TRUE(platform::GetSurfaceState(frame, s));
    const unsigned requests = s.geometryRequests;
    RECT given = s.geometry;
    OffsetRect(&given, 40, 30);
    given.right += 60;
    platform::GiveSurfaceFromDesktop(frame, given, false);
    SetWindowText(frame, u"renamed");
    platform::test::RunUntilIdle();
    platform::GetSurfaceState(frame, s);
    EXPECT_EQ(s.geometryRequests, requests);
    EXPECT_TRUE(SameRect(s.geometry, given));
    RECT client{};
    GetClientRect(frame, &client);
    EXPECT_EQ(client.right, given.right - given.left);
    // The layer's own move afterwards is asked for, once.
    RECT wr{};
    GetWindowRect(frame, &wr);
    MoveWindow(frame, wr.left + 10, wr.top, wr.right - wr.left, wr.bottom - wr.top, TRUE);
    platform::test::RunUntilIdle();
    platform::GetSurfaceState(frame, s);
    EXPECT_EQ(s.geometryRequests, requests + 1);
    EXPECT_EQ(s.geometry.left, given.left + 10);
}
