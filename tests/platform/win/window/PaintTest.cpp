/*
 * Follows a window's update region from InvalidateRect to WM_PAINT and on to the pixels.
 * Invalidation only adds to the region; WM_PAINT comes when UpdateWindow or RDW_UPDATENOW asks for
 * it, or from the queue once nothing else waits, and BeginPaint erases, clips to the region and
 * empties it. Shown gives a test a window with nothing left to paint and an empty log, after which
 * the region, the logged messages and the grabbed pixels are compared. Further tests cover hiding
 * a child, RedrawWindow's flags and scrolling.
 */
#include "platform/win/window/Paint.h"

#include "platform/win/window/WindowSurface.h"
#include "tests/platform/win/test/WinTestFixture.h"

using wintest::WinTest;

namespace {

class PaintTest : public WinTest {
protected:
    static constexpr const char16_t* kBrushClass = u"PaintTestBrush";

    void SetUp() override {
        WinTest::SetUp();
        WNDCLASSEX wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &WinTest::Proc;
        // A system colour is passed as its index plus one, so that index 0 isn't taken for no
        // brush.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_HIGHLIGHT + 1));
        wc.lpszClassName = kBrushClass;
        ASSERT_NE(RegisterClassEx(&wc), 0);
    }

    // A shown pop-up (no frame: client and window coincide) with nothing left to paint.
    HWND Shown(RECT r = {0, 0, 100, 80}, const char16_t* cls = kClass, DWORD style = WS_POPUP | WS_VISIBLE) {
        HWND h = Top(style, r, cls);
        // Pumps the first paint away before the log is cleared, so a test sees only what it causes
        // itself.
        platform::test::RunUntilIdle();
        log.clear();
        return h;
    }

    static void FillClient(HWND hwnd, COLORREF color) {
        HDC dc = GetDC(hwnd);
        RECT rc{};
        GetClientRect(hwnd, &rc);
        HBRUSH b = CreateSolidBrush(color);
        FillRect(dc, &rc, b);
        DeleteObject(b);
        ReleaseDC(hwnd, dc);
    }

    static bool Same(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }

    static COLORREF Pixel(HWND top, int x, int y) {
        std::vector<COLORREF> px;
        SIZE size{};
        if (!platform::GrabTopLevelWindowPixels(top, px, size) || x >= size.cx || y >= size.cy) {
            return CLR_INVALID;
        }
        return px[static_cast<size_t>(y) * static_cast<size_t>(size.cx) + static_cast<size_t>(x)];
    }
};

TEST_F(PaintTest, InvalidationAccumulatesAsARegion) {
    HWND h = Shown();
    EXPECT_FALSE(platform::WindowNeedsPaint(h));
    const RECT a{10, 10, 20, 20};
    const RECT b{50, 50, 60, 60};
    InvalidateRect(h, &a, FALSE);
    InvalidateRect(h, &b, FALSE);
    RECT bounds{};
    ASSERT_TRUE(GetUpdateRect(h, &bounds, FALSE));
    // The bounding box of both squares, not their sum: it runs from (10, 10) to (60, 60).
    EXPECT_TRUE(Same(bounds, RECT{10, 10, 60, 60}));
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetUpdateRgn(h, rgn, FALSE), COMPLEXREGION);
    EXPECT_TRUE(PtInRegion(rgn, 15, 15));
    EXPECT_FALSE(PtInRegion(rgn, 30, 30)); // between the two: not waiting
    // Outside the client area nothing is collected.
    const RECT outside{200, 200, 210, 210};
    InvalidateRect(h, &outside, FALSE);
    GetUpdateRect(h, &bounds, FALSE);
    EXPECT_EQ(bounds.right, 60);
    // Validating one part leaves the other; a region validates like a rectangle.
    ValidateRect(h, &a);
    GetUpdateRect(h, &bounds, FALSE);
    EXPECT_TRUE(Same(bounds, b));
    // Covers columns 0 to 54, so of the square from 50 to 60 only 55 to 60 is left waiting.
    SetRectRgn(rgn, 0, 0, 55, 100);
    ValidateRgn(h, rgn);
    GetUpdateRect(h, &bounds, FALSE);
    EXPECT_TRUE(Same(bounds, RECT{55, 50, 60, 60}));
    // A null region stands for the whole client area.
    ValidateRgn(h, nullptr);
    EXPECT_FALSE(GetUpdateRect(h, &bounds, FALSE));
    EXPECT_EQ(GetUpdateRgn(h, rgn, FALSE), NULLREGION);
    DeleteObject(rgn);
    platform::test::RunUntilIdle();
    EXPECT_TRUE(Find(WM_PAINT).empty());
}

TEST_F(PaintTest, UpdateWindowPaintsAtOnceParentsBeforeChildren) {
    HWND top = Shown({0, 0, 200, 150});
    HWND child = Child(top, 1, {10, 10, 60, 60});
    HWND clipped = Child(top, 2, {100, 10, 150, 60}, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN);
    HWND grand = Child(clipped, 3, {0, 0, 20, 20});
    platform::test::RunUntilIdle();
    log.clear();
    // A parent without WS_CLIPCHILDREN passes the area on to the children under it.
    InvalidateRect(top, nullptr, FALSE);
    InvalidateRect(clipped, nullptr, FALSE);
    EXPECT_TRUE(platform::WindowNeedsPaint(child));
    EXPECT_TRUE(platform::WindowNeedsPaint(clipped));
    EXPECT_FALSE(platform::WindowNeedsPaint(grand)); // WS_CLIPCHILDREN keeps it out
    UpdateWindow(top);
    // UpdateWindow goes down to the children but skips grand, which has nothing to paint.
    const std::vector<std::pair<HWND, UINT>> want{{top, WM_PAINT}, {child, WM_PAINT}, {clipped, WM_PAINT}};
    EXPECT_EQ(Pairs({WM_PAINT}), want);
    log.clear();
    platform::test::RunUntilIdle();
    EXPECT_TRUE(Find(WM_PAINT).empty()); // nothing left for the queue
    // The queue makes WM_PAINT only when nothing else waits.
    InvalidateRect(child, nullptr, FALSE);
    // Posted after the invalidation, yet handled first.
    PostMessage(top, WM_APP, 0, 0);
    platform::test::RunUntilIdle();
    EXPECT_EQ(Seq(nullptr, {WM_APP, WM_PAINT}), (std::vector<UINT>{WM_APP, WM_PAINT}));
}

TEST_F(PaintTest, BeginPaintErasesClipsToTheRegionAndValidates) {
    struct Case {
        const char16_t* cls;
        BOOL wantErase; // PAINTSTRUCT::fErase: the window must erase itself
    };
    // The class without a brush has nothing to erase with, so the default WM_ERASEBKGND returns 0
    // and fErase tells the window to do it.
    for (const Case& c : {Case{kBrushClass, FALSE}, Case{kClass, TRUE}}) {
        HWND h = Shown({0, 0, 100, 80}, c.cls);
        FillClient(h, RGB(255, 0, 0)); // GetDC drawing outside WM_PAINT
        PAINTSTRUCT seen{};
        handlers[h] = [&](HWND w, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (m != WM_PAINT) {
                return std::nullopt;
            }
            PAINTSTRUCT ps{};
            BeginPaint(w, &ps);
            // Copied out because ps ends with the handler; the checks come after UpdateWindow.
            seen = ps;
            EXPECT_FALSE(platform::WindowNeedsPaint(w)); // validated before drawing
            RECT all{0, 0, 100, 80};
            HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
            FillRect(ps.hdc, &all, blue); // reaches the update region only
            DeleteObject(blue);
            EndPaint(w, &ps);
            return 0;
        };
        const RECT r{0, 0, 20, 10};
        InvalidateRect(h, &r, TRUE);
        UpdateWindow(h);
        // WM_PAINT is logged first because BeginPaint sends WM_ERASEBKGND from inside its
        // handling. A rectangle within the client area leaves the frame alone, so no WM_NCPAINT.
        EXPECT_EQ(Seq(h, {WM_NCPAINT, WM_ERASEBKGND, WM_PAINT}),
                  (std::vector<UINT>{WM_PAINT, WM_ERASEBKGND}));
        EXPECT_EQ(seen.fErase, c.wantErase);
        EXPECT_TRUE(Same(seen.rcPaint, r));
        EXPECT_EQ(Pixel(h, 5, 5), RGB(0, 0, 255));
        EXPECT_EQ(Pixel(h, 20, 5), RGB(255, 0, 0)); // right edge excluded: the GetDC drawing stays
        EXPECT_EQ(Pixel(h, 5, 10), RGB(255, 0, 0));
        // Without the erase flag no WM_ERASEBKGND.
        log.clear();
        InvalidateRect(h, &r, FALSE);
        UpdateWindow(h);
        EXPECT_TRUE(Find(WM_ERASEBKGND, h).empty());
        // The second paint went through the same handler and refreshed seen.
        EXPECT_FALSE(seen.fErase);
        // The handler refers to seen, which ends with this round, and destroying the window sends
        // messages.
        handlers.erase(h);
        DestroyWindow(h);
        log.clear();
    }
}

TEST_F(PaintTest, DefaultEraseUsesTheClassBrushAndSystemColourValues) {
    HWND h = Shown({0, 0, 60, 40}, kBrushClass);
    EXPECT_EQ(Pixel(h, 30, 20), GetSysColor(COLOR_HIGHLIGHT)); // the first paint erased it all
    FillClient(h, RGB(0, 255, 0));
    // RDW_UPDATENOW paints before the call returns, so the pixel can be read without pumping.
    RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    EXPECT_EQ(Pixel(h, 59, 39), GetSysColor(COLOR_HIGHLIGHT));
}

TEST_F(PaintTest, HiddenWindowsAndRedrawOffCollectNothing) {
    HWND hidden = Top(WS_POPUP, {0, 0, 50, 50});
    InvalidateRect(hidden, nullptr, TRUE);
    EXPECT_FALSE(platform::WindowNeedsPaint(hidden));
    HWND h = Shown();
    SendMessage(h, WM_SETREDRAW, FALSE, 0);
    // With redraw off the invalidation isn't kept, so the test invalidates again once redraw is
    // back on.
    InvalidateRect(h, nullptr, TRUE);
    platform::test::RunUntilIdle();
    EXPECT_TRUE(Find(WM_PAINT).empty());
    SendMessage(h, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(h, nullptr, TRUE);
    platform::test::RunUntilIdle();
    EXPECT_EQ(Find(WM_PAINT, h).size(), 1u);
}

TEST_F(PaintTest, HidingAChildHasTheParentPaintWhatItCovered) {
    HWND top = Shown({0, 0, 200, 150});
    HWND child = Child(top, 1, {20, 30, 80, 60});
    HWND quiet = Child(top, 2, {100, 30, 160, 60});
    platform::test::RunUntilIdle();
    // Creating the children must not have left top waiting for paint, or the update rectangle
    // below would cover more than the hidden child.
    ASSERT_FALSE(platform::WindowNeedsPaint(top));
    struct Case {
        HWND hwnd;
        UINT extra;
        bool paints;
    } cases[] = {{child, 0, true}, {quiet, SWP_NOREDRAW, false}};
    // SWP_NOREDRAW hides the second child without invalidating the parent under it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paints);
        log.clear();
        // The zeros are ignored, as SWP_NOMOVE and SWP_NOSIZE keep place and size.
        SetWindowPos(c.hwnd, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | c.extra);
        RECT update{};
        EXPECT_EQ(GetUpdateRect(top, &update, FALSE) != FALSE, c.paints);
        if (c.paints) {
            RECT covered{};
            GetWindowRect(c.hwnd, &covered);
            // A RECT is passed as two points, hence the 2; the result is in top's client
            // coordinates, like the update rectangle.
            MapWindowPoints(nullptr, top, reinterpret_cast<POINT*>(&covered), 2);
            EXPECT_TRUE(Same(update, covered));
        }
        platform::test::RunUntilIdle();
        EXPECT_EQ(Find(WM_PAINT, top).size(), c.paints ? 1u : 0u);
    }
    // Hiding what is hidden already asks for nothing.
    ShowWindow(child, SW_HIDE);
    EXPECT_FALSE(platform::WindowNeedsPaint(top));
}

TEST_F(PaintTest, RedrawWindowFlags) {
    HWND top = Shown({0, 0, 200, 150}, kClass, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN);
    HWND child = Child(top, 1, {10, 10, 60, 60}, WS_CHILD | WS_VISIBLE | WS_BORDER);
    platform::test::RunUntilIdle();
    log.clear();
    RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    // The parent has WS_CLIPCHILDREN and RDW_ALLCHILDREN isn't given, so the child is left out.
    EXPECT_EQ(Pairs({WM_PAINT}), (std::vector<std::pair<HWND, UINT>>{{top, WM_PAINT}}));
    log.clear();
    RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    // RDW_FRAME adds the child's border, and its WM_NCPAINT follows from within the WM_PAINT
    // handling.
    EXPECT_EQ(Seq(child, {WM_NCPAINT, WM_PAINT}), (std::vector<UINT>{WM_PAINT, WM_NCPAINT}));
    log.clear();
    // Invalid, then validated again: nothing paints.
    RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    RedrawWindow(top, nullptr, nullptr, RDW_VALIDATE | RDW_ALLCHILDREN);
    platform::test::RunUntilIdle();
    EXPECT_TRUE(Find(WM_PAINT).empty());
    // RDW_INTERNALPAINT makes WM_PAINT with an empty region.
    RedrawWindow(top, nullptr, nullptr, RDW_INTERNALPAINT);
    RECT r{};
    EXPECT_FALSE(GetUpdateRect(top, &r, FALSE));
    platform::test::RunUntilIdle();
    EXPECT_EQ(Find(WM_PAINT, top).size(), 1u);
}

TEST_F(PaintTest, ScrollWindowMovesPixelsAndInvalidatesWhatIsUncovered) {
    HWND h = Shown({0, 0, 100, 100});
    HWND child = Child(h, 1, {10, 60, 30, 70});
    platform::test::RunUntilIdle();
    HDC dc = GetDC(h);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    const RECT upper{0, 0, 100, 50};
    const RECT lower{0, 50, 100, 100};
    FillRect(dc, &upper, red);
    FillRect(dc, &lower, blue);
    DeleteObject(red);
    DeleteObject(blue);
    ReleaseDC(h, dc);
    // Lies in the part that will move, to show that pending areas scroll along: rows 40 to 50
    // become 20 to 30.
    const RECT waiting{0, 40, 10, 50};
    InvalidateRect(h, &waiting, FALSE);
    // Everything moves up by 20: the colour boundary goes from row 50 to 30, and rows 80 to 100
    // are uncovered.
    ScrollWindow(h, 0, -20, nullptr, nullptr);
    EXPECT_EQ(Pixel(h, 50, 29), RGB(255, 0, 0));
    EXPECT_EQ(Pixel(h, 50, 30), RGB(0, 0, 255));
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    GetUpdateRgn(h, rgn, FALSE);
    EXPECT_TRUE(PtInRegion(rgn, 50, 85));  // uncovered
    EXPECT_FALSE(PtInRegion(rgn, 50, 79)); // moved pixels
    EXPECT_TRUE(PtInRegion(rgn, 5, 25));   // the waiting area moved with its pixels
    EXPECT_FALSE(PtInRegion(rgn, 5, 45));
    DeleteObject(rgn);
    // Scrolling the whole client area moves the children.
    RECT cr{};
    GetWindowRect(child, &cr);
    // 60 less 20; the pop-up stands at the screen's origin, so screen and client rows are equal.
    EXPECT_EQ(cr.top, 40);
    // ScrollWindowEx without SW_INVALIDATE reports the uncovered part only.
    ValidateRect(h, nullptr);
    RECT update{};
    // Moving right by 10 uncovers the strip of columns 0 to 10 over the full height. With flags 0
    // that strip is returned in update but not added to the update region.
    EXPECT_EQ(ScrollWindowEx(h, 10, 0, nullptr, nullptr, nullptr, &update, 0), SIMPLEREGION);
    EXPECT_TRUE(Same(update, RECT{0, 0, 10, 100}));
    EXPECT_FALSE(platform::WindowNeedsPaint(h));
}

} // namespace
