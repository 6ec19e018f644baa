/*
 * Checks the frame that surrounds a window's client area: its size, its painting, its hit testing,
 * its clipping to a region and its caption buttons. The tests put a framed child in a pop-up at
 * the screen's origin, so surface pixels and screen points agree. Layout is read back through the
 * client rectangle, looks through pixels grabbed from the pop-up, and behaviour through
 * WM_NCHITTEST results and logged WM_SYSCOMMAND messages. Queued painting must be drained with
 * RunUntilIdle before the pixels are compared.
 */
#include "platform/win/window/NonClient.h"

#include <cstdlib>
#include <filesystem>

#include "platform/win/window/ScrollBar.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/platform/win/test/WinTestFixture.h"
#include "tests/support/ControlLayout.h"

using wintest::WinTest;

namespace {

class NonClientTest : public WinTest {
protected:
    // Takes edges in the parent's client coordinates and gives every child the text c, which the
    // caption test relies on.
    HWND Framed(HWND parent, DWORD style, DWORD exStyle, RECT r) {
        return CreateWindowEx(exStyle, kClass, u"c", WS_CHILD | WS_VISIBLE | style, r.left, r.top,
                              r.right - r.left, r.bottom - r.top, parent, nullptr, nullptr, nullptr);
    }
    static COLORREF Pixel(HWND top, int x, int y) {
        std::vector<COLORREF> px;
        SIZE size{};
        // The surface is stored one row after another, so (x, y) sits at y * width + x; with a
        // width of 300, (20, 10) is entry 3020. A failed grab or a point past the right or bottom
        // edge gives CLR_INVALID, which equals no colour compared here.
        if (!platform::GrabTopLevelWindowPixels(top, px, size) || x >= size.cx || y >= size.cy) {
            return CLR_INVALID;
        }
        return px[static_cast<size_t>(y) * static_cast<size_t>(size.cx) + static_cast<size_t>(x)];
    }
    static int Hit(HWND h, POINT inWindow) {
        // WM_NCHITTEST takes screen coordinates, so the window's corner is added to the point.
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
    // Borders and edges add up, and scroll bars then take 17 from what is left. In the last case
    // the client edge takes 2 on each side, leaving 2 to 98 and 2 to 78; the bars cut that to 81
    // and 61.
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
        // Client origin on the screen less the window corner gives the client area's offset inside
        // the frame; the client rectangle itself starts at zero, so its right and bottom are
        // sizes.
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
    // The client edge lies inside the one-pixel border and is two pixels wide, hence the steps to
    // 21 and 22.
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
        // Starts two pixels inside the child's corner at (10, 10) and stops two short of its right
        // edge at 230, which leaves the side borders out.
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
    // Framed created the window with this same text, so the band must match the first grab pixel
    // for pixel.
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
    // The child is 100 by 80 with a one-pixel border and 17-pixel bars, so the vertical bar covers
    // columns 82 to 98 and the horizontal one rows 62 to 78. Column 100 is already past the
    // window, while column 99 is still its right border.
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
    // The window owns the region after this call, so the test doesn't delete it. Region
    // coordinates start at the window's corner, not the pop-up's.
    SetWindowRgn(h, CreateEllipticRgn(0, 0, 100, 100), TRUE);
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    EXPECT_NE(GetWindowRgn(h, copy), ERROR);
    EXPECT_TRUE(PtInRegion(copy, 50, 50));
    EXPECT_FALSE(PtInRegion(copy, 1, 1));
    DeleteObject(copy);
    HDC dc = GetDC(h);
    RECT all{0, 0, 100, 100};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    // The fill covers the whole square, so white in the corner proves that the region clipped the
    // device context.
    FillRect(dc, &all, red);
    DeleteObject(red);
    ReleaseDC(h, dc);
    EXPECT_EQ(Pixel(top, 60, 60), RGB(255, 0, 0));
    EXPECT_EQ(Pixel(top, 11, 11), RGB(255, 255, 255)); // the corner lies outside the ellipse
    EXPECT_EQ(Hit(h, {1, 1}), HTNOWHERE);
    EXPECT_EQ(Hit(h, {50, 50}), HTCLIENT);
    // A point cut out by the region falls through to the window behind.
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
    // The client area starts at (182, 12): 180 and 10 for the child's place, one for the pop-up's
    // border and one for its own. The green box from 10 to 60 by 10 to 40 thus covers (192, 22) up
    // to (242, 52), which holds (200, 30).
    EXPECT_EQ(Pixel(top, 200, 30), RGB(0, 128, 0)); // the pop-up's and the child's border come first
    const char* dir = std::getenv("PELMAR_TEST_OUTPUT");
    const std::filesystem::path out = std::filesystem::path(dir != nullptr ? dir : "test-output");
    std::filesystem::create_directories(out);
    ExpectDrawnWindowSound(top);
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(top, (out / "NonClientScreenshot.png").string().c_str()));
    (void)framed;
}

// A child with a caption and its buttons, whose system commands are recorded and not carried out.
class CaptionButtonTest : public NonClientTest {
protected:
    static constexpr DWORD kAll = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

    // Makes a new pop-up, kept in top, with a 200 by 120 child at (20, 20). The handler answers
    // WM_SYSCOMMAND with 0, so the command is logged but the child is not closed, moved or resized
    // by it.
    HWND Captioned(DWORD style) {
        top = Top(WS_POPUP | WS_VISIBLE, {0, 0, 300, 200});
        HWND h = Framed(top, style, 0, {20, 20, 220, 140});
        handlers[h] = [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (m == WM_SYSCOMMAND) {
                return 0;
            }
            return std::nullopt;
        };
        platform::test::RunUntilIdle();
        return h;
    }
    // Computes the buttons from the window's present style and size, so it must be called again
    // after a style change. The rectangles are in window coordinates, as Hit and Screen expect.
    static platform::wnd::CaptionButtons Buttons(HWND h) {
        RECT wr{};
        GetWindowRect(h, &wr);
        platform::wnd::CaptionButtons b;
        platform::wnd::GetCaptionButtons(static_cast<DWORD>(GetWindowLong(h, GWL_STYLE)), 0,
                                         wr.right - wr.left, wr.bottom - wr.top, b);
        return b;
    }
    static POINT Screen(HWND h, const RECT& inWindow) {
        RECT wr{};
        GetWindowRect(h, &wr);
        return POINT{wr.left + (inWindow.left + inWindow.right) / 2,
                     wr.top + (inWindow.top + inWindow.bottom) / 2};
    }
    std::vector<WPARAM> Commands(HWND h) const {
        std::vector<WPARAM> out;
        for (const wintest::Logged& l : Find(WM_SYSCOMMAND, h)) {
            // The system keeps the low four bits of the command for itself; 0xF012 compares as
            // 0xF010.
            out.push_back(l.wParam & 0xFFF0);
        }
        return out;
    }
    HWND top = nullptr;
};

TEST_F(CaptionButtonTest, EachButtonHitTestsAndSendsItsCommandOnAClick) {
    enum Which { Min, Max, Close };
    struct Case {
        DWORD style;
        Which button;
        int hit;
        WPARAM command; // 0: a disabled button sends nothing
    };
    // A maximised or minimised window turns that button into restore. When just one of the two
    // boxes is missing, its button keeps its place and hit code but is disabled, so a click sends
    // nothing.
    const Case cases[] = {
        {kAll, Min, HTMINBUTTON, SC_MINIMIZE},
        {kAll, Max, HTMAXBUTTON, SC_MAXIMIZE},
        {kAll, Close, HTCLOSE, SC_CLOSE},
        {kAll | WS_MAXIMIZE, Max, HTMAXBUTTON, SC_RESTORE},
        {kAll | WS_MINIMIZE, Min, HTMINBUTTON, SC_RESTORE},
        {kAll & ~WS_MAXIMIZEBOX, Max, HTMAXBUTTON, 0},
        {kAll & ~WS_MINIMIZEBOX, Min, HTMINBUTTON, 0},
        {kAll & ~WS_MINIMIZEBOX, Max, HTMAXBUTTON, SC_MAXIMIZE},
    };
    for (const Case& c : cases) {
        HWND h = Captioned(kAll);
        // The state bits alone, so that the window stays where the test clicks.
        SetWindowLong(h, GWL_STYLE, static_cast<LONG>(WS_CHILD | WS_VISIBLE | c.style));
        // Read after the style change, because the style decides which buttons exist.
        const platform::wnd::CaptionButtons b = Buttons(h);
        const RECT& r = c.button == Min ? b.min : c.button == Max ? b.max : b.close;
        ASSERT_FALSE(IsRectEmpty(&r)) << std::hex << c.style;
        EXPECT_EQ(Hit(h, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}), c.hit)
            << std::hex << c.style;
        log.clear();
        platform::test::Click(Screen(h, r));
        platform::test::RunUntilIdle();
        EXPECT_EQ(Commands(h), c.command != 0 ? std::vector<WPARAM>{c.command} : std::vector<WPARAM>{})
            << std::hex << c.style << " button " << c.button;
        DestroyWindow(top);
    }
}

TEST_F(CaptionButtonTest, TheCaptionAroundTheButtonsAndAWindowWithoutThemHitTestAsCaption) {
    HWND h = Captioned(kAll);
    const platform::wnd::CaptionButtons b = Buttons(h);
    // Left of the buttons, and in the gap between maximise and close.
    EXPECT_EQ(Hit(h, POINT{20, b.close.top + 2}), HTCAPTION);
    EXPECT_EQ(Hit(h, POINT{b.max.right, b.close.top + 2}), HTCAPTION);
    DestroyWindow(top);
    // Without WS_SYSMENU there are no buttons, even though both box styles are set.
    HWND plain = Captioned(WS_CAPTION | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
    platform::wnd::CaptionButtons none;
    EXPECT_FALSE(platform::wnd::GetCaptionButtons(static_cast<DWORD>(GetWindowLong(plain, GWL_STYLE)), 0, 200,
                                                  120, none));
    // This child has the size and place of the first one, so the old close rectangle still marks
    // where a button would be.
    EXPECT_EQ(Hit(plain, POINT{b.close.left + 2, b.close.top + 2}), HTCAPTION);
}

TEST_F(CaptionButtonTest, AButtonActsOnlyWhenReleasedOverItAndLooksPushedWhileHeld) {
    HWND h = Captioned(kAll);
    const platform::wnd::CaptionButtons b = Buttons(h);
    const POINT on = Screen(h, b.close);
    const POINT off{on.x - 60, on.y + 50};
    // While the button is tracked the window is hit-tested at each move: note its look then.
    std::vector<std::pair<LRESULT, std::vector<COLORREF>>> seen;
    handlers[h] = [&](HWND w, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_SYSCOMMAND) {
            return 0;
        }
        // Capture tells a hit test made during tracking from those before the press.
        if (m == WM_NCHITTEST && GetCapture() == w) {
            std::vector<COLORREF> px, face;
            SIZE size{};
            platform::GrabTopLevelWindowPixels(top, px, size);
            // The child's corner is at (20, 20) in the pop-up, so 20 turns window coordinates into
            // surface ones.
            for (LONG y = b.close.top; y < b.close.bottom; ++y)
                for (LONG x = b.close.left; x < b.close.right; ++x)
                    face.push_back(px[static_cast<size_t>(20 + y) * static_cast<size_t>(size.cx) +
                                      static_cast<size_t>(20 + x)]);
            seen.emplace_back(platform::wnd::PushedCaptionButton(w), face);
        }
        return std::nullopt;
    };
    // The close button before any press, as the picture to compare with.
    const std::vector<COLORREF> up = [&] {
        std::vector<COLORREF> px, face;
        SIZE size{};
        platform::GrabTopLevelWindowPixels(top, px, size);
        for (LONG y = b.close.top; y < b.close.bottom; ++y)
            for (LONG x = b.close.left; x < b.close.right; ++x)
                face.push_back(px[static_cast<size_t>(20 + y) * static_cast<size_t>(size.cx) +
                                  static_cast<size_t>(20 + x)]);
        return face;
    }();

    // Pressed, dragged off and released there: nothing.
    platform::test::MouseDown(on);
    platform::test::MouseMove(POINT{on.x, on.y});
    platform::test::MouseMove(off);
    platform::test::MouseUp(off);
    platform::test::RunUntilIdle();
    EXPECT_TRUE(Commands(h).empty());
    bool pushedLook = false;
    bool upLook = false;
    // One sample of each kind is enough, so the test doesn't depend on how many hit tests the
    // tracking makes.
    for (const auto& [pushed, face] : seen) {
        pushedLook |= pushed == HTCLOSE && face != up;
        upLook |= pushed == HTNOWHERE && face == up;
    }
    EXPECT_TRUE(pushedLook);
    EXPECT_TRUE(upLook);
    EXPECT_EQ(platform::wnd::PushedCaptionButton(h), HTNOWHERE);
    EXPECT_EQ(GetCapture(), nullptr);

    // Pressed, dragged off and back, released over it: the command.
    platform::test::MouseDown(on);
    platform::test::MouseMove(off);
    platform::test::MouseMove(on);
    platform::test::MouseUp(on);
    platform::test::RunUntilIdle();
    // The first drag sent nothing, so the log needs no clearing and must hold just this one
    // command.
    EXPECT_EQ(Commands(h), std::vector<WPARAM>{SC_CLOSE});
}

TEST_F(CaptionButtonTest, ADoubleClickOnTheCaptionMaximisesOrRestores) {
    struct Case {
        DWORD style;
        std::vector<WPARAM> commands;
    };
    // The caption toggles: a window in either state is restored, else it is maximised, and without
    // the maximise box nothing is sent.
    const Case cases[] = {
        {kAll, {SC_MAXIMIZE}},
        {kAll | WS_MAXIMIZE, {SC_RESTORE}},
        {kAll | WS_MINIMIZE, {SC_RESTORE}},
        {kAll & ~WS_MAXIMIZEBOX, {}},
    };
    for (const Case& c : cases) {
        HWND h = Captioned(kAll);
        SetWindowLong(h, GWL_STYLE, static_cast<LONG>(WS_CHILD | WS_VISIBLE | c.style));
        log.clear();
        // Two clicks on the caption at the same moment make the double click.
        const POINT caption = Screen(h, RECT{10, 6, 30, 12});
        platform::test::Click(caption);
        platform::test::Click(caption);
        platform::test::RunUntilIdle();
        // Non-client double clicks arrive although the class lacks CS_DBLCLKS.
        EXPECT_EQ(Find(WM_NCLBUTTONDBLCLK, h).size(), 1u);
        EXPECT_EQ(Commands(h), c.commands) << std::hex << c.style;
        DestroyWindow(top);
    }
}

} // namespace
