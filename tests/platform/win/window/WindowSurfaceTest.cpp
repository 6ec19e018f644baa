#include "platform/win/window/WindowSurface.h"

#include <cstdlib>
#include <filesystem>

#include "platform/win/gdi/SurfaceDc.h"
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
