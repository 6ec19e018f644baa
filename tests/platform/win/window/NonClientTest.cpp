#include "platform/win/window/NonClient.h"

#include <cstdlib>
#include <filesystem>

#include "platform/win/window/ScrollBar.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/platform/win/test/WinTestFixture.h"

using wintest::WinTest;

namespace {

class NonClientTest : public WinTest {
protected:
    HWND Framed(HWND parent, DWORD style, DWORD exStyle, RECT r) {
        return CreateWindowEx(exStyle, kClass, u"c", WS_CHILD | WS_VISIBLE | style, r.left, r.top,
                              r.right - r.left, r.bottom - r.top, parent, nullptr, nullptr, nullptr);
    }
    static COLORREF Pixel(HWND top, int x, int y) {
        std::vector<COLORREF> px;
        SIZE size{};
        if (!platform::GrabTopLevelWindowPixels(top, px, size) || x >= size.cx || y >= size.cy) {
            return CLR_INVALID;
        }
        return px[static_cast<size_t>(y) * static_cast<size_t>(size.cx) + static_cast<size_t>(x)];
    }
    static int Hit(HWND h, POINT inWindow) {
        RECT wr{};
        GetWindowRect(h, &wr);
        return static_cast<int>(
            SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM(wr.left + inWindow.x, wr.top + inWindow.y)));
    }
};

TEST_F(NonClientTest, DefaultCalcSizeTakesBordersEdgesAndScrollBars) {
    struct Case {
        DWORD style;
        DWORD exStyle;
        RECT client; // in window coordinates of a 100x80 child
    };
    const Case cases[] = {
        {0, 0, {0, 0, 100, 80}},
        {WS_BORDER, 0, {1, 1, 99, 79}},
        {0, WS_EX_CLIENTEDGE, {2, 2, 98, 78}},
        {0, WS_EX_STATICEDGE, {1, 1, 99, 79}},
        {WS_DLGFRAME, 0, {3, 3, 97, 77}},
        {0, WS_EX_DLGMODALFRAME, {3, 3, 97, 77}},
        {WS_BORDER | WS_VSCROLL, 0, {1, 1, 82, 79}},
        {WS_HSCROLL | WS_VSCROLL, WS_EX_CLIENTEDGE, {2, 2, 81, 61}},
    };
    HWND top = Top(WS_POPUP | WS_VISIBLE, {0, 0, 300, 200});
    for (const Case& c : cases) {
        HWND h = Framed(top, c.style, c.exStyle, {10, 10, 110, 90});
        RECT cr{};
        GetClientRect(h, &cr);
        POINT o{0, 0};
        ClientToScreen(h, &o);
        RECT wr{};
        GetWindowRect(h, &wr);
        const RECT got{o.x - wr.left, o.y - wr.top, o.x - wr.left + cr.right, o.y - wr.top + cr.bottom};
        EXPECT_TRUE(EqualRect(&got, &c.client))
            << std::hex << c.style << " " << c.exStyle << std::dec << ": " << got.left << "," << got.top
            << "," << got.right << "," << got.bottom;
        DestroyWindow(h);
    }
}

TEST_F(NonClientTest, BorderAndClientEdgeArePaintedInTheSystemColours) {
    HWND top = Top(WS_POPUP | WS_VISIBLE, {0, 0, 200, 150});
    HWND h = Framed(top, WS_BORDER, WS_EX_CLIENTEDGE, {20, 10, 120, 90});
    platform::test::RunUntilIdle();
    // The child's window rectangle starts at (20, 10) in the pop-up's surface.
    EXPECT_EQ(Pixel(top, 20, 10), GetSysColor(COLOR_WINDOWFRAME));
    EXPECT_EQ(Pixel(top, 119, 89), GetSysColor(COLOR_WINDOWFRAME));
    EXPECT_EQ(Pixel(top, 21, 11), GetSysColor(COLOR_3DSHADOW));     // sunken: outer top-left
    EXPECT_EQ(Pixel(top, 22, 12), GetSysColor(COLOR_3DDKSHADOW));   // inner top-left
    EXPECT_EQ(Pixel(top, 118, 88), GetSysColor(COLOR_3DHIGHLIGHT)); // outer bottom-right
    EXPECT_EQ(Pixel(top, 117, 87), GetSysColor(COLOR_3DLIGHT));     // inner bottom-right
    EXPECT_EQ(Pixel(top, 120, 90), RGB(255, 255, 255));             // outside: the right edge is excluded
    (void)h;
}

TEST_F(NonClientTest, AChildsCaptionShowsItsNewTextAtOnce) {
    HWND top = Top(WS_POPUP | WS_VISIBLE, {0, 0, 240, 120});
    HWND h = Framed(top, WS_CAPTION, 0, {10, 10, 230, 110});
    platform::test::RunUntilIdle();
    // The caption band's pixels, inside the one-pixel border.
    auto band = [&] {
        std::vector<COLORREF> px, out;
        SIZE size{};
        EXPECT_TRUE(platform::GrabTopLevelWindowPixels(top, px, size));
        for (int y = 12; y < 10 + GetSystemMetrics(SM_CYCAPTION) && y < size.cy; ++y)
            for (int x = 12; x < 228 && x < size.cx; ++x)
                out.push_back(
                    px[static_cast<size_t>(y) * static_cast<size_t>(size.cx) + static_cast<size_t>(x)]);
        return out;
    };
    const std::vector<COLORREF> shortTitle = band();
    SetWindowText(h, u"A much longer caption");
    // Painted at once, as the desktop's captions are: no invalidation waits for a later pass.
    EXPECT_TRUE(band() != shortTitle);
    SetWindowText(h, u"c");
    EXPECT_TRUE(band() == shortTitle);
}

TEST_F(NonClientTest, DefaultHitTest) {
    HWND top = Top(WS_POPUP | WS_VISIBLE, {0, 0, 300, 200});
    HWND h = Framed(top, WS_BORDER | WS_VSCROLL | WS_HSCROLL, 0, {10, 10, 110, 90});
    struct Case {
        POINT pt; // window coordinates
        int want;
    };
    const Case cases[] = {
        {{0, 0}, HTBORDER},     {{50, 40}, HTCLIENT}, {{90, 40}, HTVSCROLL}, {{40, 70}, HTHSCROLL},
        {{100, 40}, HTNOWHERE}, {{99, 79}, HTBORDER}, {{99, 40}, HTBORDER}, // the border beside the vertical
                                                                            // bar
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Hit(h, c.pt), c.want) << c.pt.x << "," << c.pt.y;
    }
}

TEST_F(NonClientTest, WindowRegionClipsDrawingAndHitTesting) {
    HWND top = Top(WS_POPUP | WS_VISIBLE, {0, 0, 200, 150});
    HWND h = Framed(top, 0, 0, {10, 10, 110, 110});
    SetWindowRgn(h, CreateEllipticRgn(0, 0, 100, 100), TRUE);
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    EXPECT_NE(GetWindowRgn(h, copy), ERROR);
    EXPECT_TRUE(PtInRegion(copy, 50, 50));
    EXPECT_FALSE(PtInRegion(copy, 1, 1));
    DeleteObject(copy);
    HDC dc = GetDC(h);
    RECT all{0, 0, 100, 100};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &all, red);
    DeleteObject(red);
    ReleaseDC(h, dc);
    EXPECT_EQ(Pixel(top, 60, 60), RGB(255, 0, 0));
    EXPECT_EQ(Pixel(top, 11, 11), RGB(255, 255, 255)); // the corner lies outside the ellipse
    EXPECT_EQ(Hit(h, {1, 1}), HTNOWHERE);
    EXPECT_EQ(Hit(h, {50, 50}), HTCLIENT);
    EXPECT_EQ(WindowFromPoint(POINT{11, 11}), top);
    EXPECT_EQ(WindowFromPoint(POINT{60, 60}), h);
    SetWindowRgn(h, nullptr, TRUE);
    EXPECT_EQ(GetWindowRgn(h, copy), ERROR);
}

TEST_F(NonClientTest, Screenshot) {
    HWND top = Top(WS_POPUP | WS_VISIBLE | WS_BORDER, {0, 0, 320, 220});
    HWND list = Framed(top, WS_VSCROLL | WS_HSCROLL, WS_EX_CLIENTEDGE, {10, 10, 170, 150});
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 20, 30, 0};
    SetScrollInfo(list, SB_VERT, &si, TRUE);
    si.nPos = 0;
    SetScrollInfo(list, SB_HORZ, &si, TRUE);
    HWND painted = Framed(top, WS_BORDER, 0, {180, 10, 310, 150});
    HWND framed = Framed(top, WS_DLGFRAME, WS_EX_STATICEDGE, {10, 160, 310, 210});
    handlers[painted] = [](HWND w, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m != WM_PAINT) {
            return std::nullopt;
        }
        PAINTSTRUCT ps{};
        HDC dc = BeginPaint(w, &ps);
        RECT r{10, 10, 60, 40};
        HBRUSH b = CreateSolidBrush(RGB(0, 128, 0));
        FillRect(dc, &r, b);
        DeleteObject(b);
        Ellipse(dc, 60, 50, 120, 120);
        TextOut(dc, 10, 110, u"Paint", 5);
        EndPaint(w, &ps);
        return 0;
    };
    platform::test::RunUntilIdle();
    EXPECT_EQ(Pixel(top, 200, 30), RGB(0, 128, 0)); // the pop-up's and the child's border come first
    const char* dir = std::getenv("PELMAR_TEST_OUTPUT");
    const std::filesystem::path out = std::filesystem::path(dir != nullptr ? dir : "test-output");
    std::filesystem::create_directories(out);
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(top, (out / "NonClientScreenshot.png").string().c_str()));
    (void)framed;
}

} // namespace
