/*
 * Checks the STATIC control mostly by its pixels: tests make one in the parent, read back its
 * client area and look for system colours at known points or count the pixels of the text colour.
 * Where the parent takes part, in choosing colours or in owner drawing, the test first installs a
 * handler for the parent and then creates the control, so that the first paint already meets it.
 * Brushes and bitmaps belong to the tests and are deleted after the controls that use them.
 */
#include "platform/win/controls/Static.h"

#include <gtest/gtest.h>

#include "tests/platform/win/controls/ControlTestSupport.h"

namespace {

using platform::test::RunUntilIdle;

class StaticTest : public wintest::ControlTest {
protected:
    // The default rectangle gives a control 120 wide and 30 high; the sample points in the tests
    // below count on that size.
    HWND Static(DWORD style, const char16_t* text = u"Text", RECT r = {10, 10, 130, 40}, int id = 50) {
        return Make(u"STATIC", style, text, id, r);
    }
    // The leftmost and rightmost columns that hold text-coloured pixels; -1 when none.
    std::pair<int, int> InkColumns(HWND h, COLORREF ink) const {
        // Scans column by column and leaves a column at its first match, so first is set once and
        // last moves on with each column that has ink. The match is exact: a pixel blended with
        // the background does not count.
        const std::vector<COLORREF> px = ClientPixels(h);
        RECT rc{};
        GetClientRect(h, &rc);
        int first = -1;
        int last = -1;
        for (int x = 0; x < rc.right; ++x) {
            for (int y = 0; y < rc.bottom; ++y) {
                if (px[static_cast<size_t>(y) * static_cast<size_t>(rc.right) + static_cast<size_t>(x)] ==
                    ink) {
                    first = first < 0 ? x : first;
                    last = x;
                    break;
                }
            }
        }
        return {first, last};
    }
};

TEST_F(StaticTest, TextAlignment) {
    const COLORREF ink = GetSysColor(COLOR_WINDOWTEXT);
    HWND left = Static(SS_LEFT, u"Ab", {10, 10, 210, 30});
    HWND centre = Static(SS_CENTER, u"Ab", {10, 40, 210, 60});
    HWND right = Static(SS_RIGHT, u"Ab", {10, 70, 210, 90});
    const auto l = InkColumns(left, ink);
    const auto c = InkColumns(centre, ink);
    const auto r = InkColumns(right, ink);
    ASSERT_GE(l.first, 0);
    // The controls are 200 wide. Left text has to start within the first 4 columns, right text has
    // to end beyond column 190, and centred text has its middle near column 100.
    EXPECT_LT(l.first, 4);
    EXPECT_GT(r.second, 190);
    EXPECT_NEAR((c.first + c.second) / 2, 100, 3);
    // The same text has to take the same width however it is aligned; a difference would mean that
    // part of it was cut off.
    EXPECT_EQ(l.second - l.first, r.second - r.first);
}

TEST_F(StaticTest, WrapsUnlessToldNotTo) {
    const COLORREF ink = GetSysColor(COLOR_WINDOWTEXT);
    const char16_t* text = u"many words that will not fit on one line of this static";
    HWND wrap = Static(SS_LEFT, text, {10, 10, 110, 100});
    HWND nowrap = Static(SS_LEFTNOWORDWRAP, text, {120, 10, 220, 100});
    // Finds the last row that holds ink, or -1 when there is none.
    auto inkRows = [&](HWND h) {
        const std::vector<COLORREF> px = ClientPixels(h);
        int last = -1;
        for (size_t i = 0; i < px.size(); ++i) {
            if (px[i] == ink) {
                // Dividing by 100 turns a pixel index into a row and holds just for controls 100
                // wide, as both here are: index 3050 is row 30.
                last = static_cast<int>(i / 100);
            }
        }
        return last;
    };
    // Ink below row 30 takes more than one line of text, while a single line stays above row 20.
    EXPECT_GT(inkRows(wrap), 30);
    EXPECT_LT(inkRows(nowrap), 20);
}

TEST_F(StaticTest, EllipsisKeepsTheTextWithinTheControl) {
    // Twenty wide letters cannot fit in 50 pixels. The plain control clips them at its edge and
    // the other ends in an ellipsis, so the two pictures must differ.
    HWND plain = Static(SS_LEFTNOWORDWRAP, u"WWWWWWWWWWWWWWWWWWWW", {10, 10, 60, 30});
    HWND ellipsis = Static(SS_ENDELLIPSIS, u"WWWWWWWWWWWWWWWWWWWW", {10, 40, 60, 60});
    EXPECT_NE(ClientPixels(plain), ClientPixels(ellipsis));
    // The text keeps its full form; only the picture is cut.
    EXPECT_EQ(TextOf(ellipsis), u"WWWWWWWWWWWWWWWWWWWW");
}

TEST_F(StaticTest, PrefixUnderlinesUnlessNoPrefix) {
    HWND prefixed = Static(SS_LEFT, u"&File", {10, 10, 110, 30});
    HWND literal = Static(SS_LEFT | SS_NOPREFIX, u"&File", {10, 40, 110, 60});
    HWND plain = Static(SS_LEFT, u"File", {10, 70, 110, 90});
    const COLORREF ink = GetSysColor(COLOR_WINDOWTEXT);
    // With a prefix the text is "File" with an underline: more ink than "File", less than "&File".
    const int withPrefix = CountColor(prefixed, ink);
    EXPECT_GT(withPrefix, CountColor(plain, ink));
    EXPECT_NE(ClientPixels(prefixed), ClientPixels(literal));
}

TEST_F(StaticTest, ShapesAndLinesUseTheSystemColours) {
    // A style, a point in client coordinates and the system colour expected there. In the 120 by
    // 30 control (20, 10) lies inside, and x = 0 is the left edge where frames and vertical lines
    // are drawn. An etched line is two pixels thick, so SS_ETCHEDHORZ is sampled at row 0 for the
    // shadow and at row 1 for the highlight.
    struct Case {
        DWORD style;
        POINT at;
        int color;
    } cases[] = {
        {SS_BLACKRECT, {20, 10}, COLOR_WINDOWFRAME}, {SS_GRAYRECT, {20, 10}, COLOR_3DSHADOW},
        {SS_WHITERECT, {20, 10}, COLOR_3DHILIGHT},   {SS_BLACKFRAME, {0, 10}, COLOR_WINDOWFRAME},
        {SS_GRAYFRAME, {0, 10}, COLOR_3DSHADOW},     {SS_ETCHEDHORZ, {20, 0}, COLOR_3DSHADOW},
        {SS_ETCHEDHORZ, {20, 1}, COLOR_3DHILIGHT},   {SS_ETCHEDVERT, {0, 10}, COLOR_3DSHADOW},
        {SS_ETCHEDFRAME, {0, 10}, COLOR_3DSHADOW},
    };
    for (const Case& c : cases) {
        HWND s = Static(c.style, u"");
        EXPECT_EQ(Pixel(s, c.at.x, c.at.y), GetSysColor(c.color)) << "style " << c.style;
        // Each case uses the same rectangle, so the control is removed before the next one is made
        // there.
        DestroyWindow(s);
    }
}

TEST_F(StaticTest, ParentChoosesTheColours) {
    HBRUSH yellow = CreateSolidBrush(RGB(255, 255, 0));
    // The control sends its device context in wParam before it paints. The handler sets the text
    // colour on it and returns the brush for the background; an empty result leaves other messages
    // to their usual handling.
    handlers[parent] = [&](HWND, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_CTLCOLORSTATIC) {
            SetTextColor(reinterpret_cast<HDC>(w), RGB(200, 0, 0));
            return reinterpret_cast<LRESULT>(yellow);
        }
        return std::nullopt;
    };
    HWND s = Static(SS_LEFT, u"Red on yellow");
    // This point is near the bottom right corner of the control, away from the text, so it shows
    // the brush alone.
    EXPECT_EQ(Pixel(s, 115, 25), RGB(255, 255, 0));
    EXPECT_GT(CountColor(s, RGB(200, 0, 0)), 10);
    // The control goes before the brush, so that no later paint can use a deleted one.
    DestroyWindow(s);
    DeleteObject(yellow);
}

TEST_F(StaticTest, NotifyStyleDecidesClicks) {
    HWND quiet = Static(SS_LEFT, u"quiet", {10, 10, 130, 40}, 1);
    HWND notify = Static(SS_LEFT | SS_NOTIFY, u"notify", {10, 50, 130, 80}, 2);
    RECT wr{};
    GetWindowRect(quiet, &wr);
    // WM_NCHITTEST takes screen coordinates, hence the window rectangle. HTTRANSPARENT passes the
    // mouse on to the window underneath.
    EXPECT_EQ(SendMessage(quiet, WM_NCHITTEST, 0, MAKELPARAM(wr.left + 5, wr.top + 5)), HTTRANSPARENT);
    GetWindowRect(notify, &wr);
    EXPECT_EQ(SendMessage(notify, WM_NCHITTEST, 0, MAKELPARAM(wr.left + 5, wr.top + 5)), HTCLIENT);
    // A click on the quiet static goes through to the parent below it.
    platform::test::Click(platform::test::ClientCenter(quiet));
    platform::test::Click(platform::test::ClientCenter(notify));
    RunUntilIdle();
    EXPECT_FALSE(Find(WM_LBUTTONDOWN, parent).empty());
    SendMessage(notify, WM_LBUTTONDBLCLK, MK_LBUTTON, 0);
    EnableWindow(notify, FALSE);
    // The click, the double click and the disabling each notify once, in that order. The control
    // with id 1 lacks SS_NOTIFY and adds nothing to the list.
    EXPECT_EQ(Notes(),
              (std::vector<std::pair<int, int>>{{2, STN_CLICKED}, {2, STN_DBLCLK}, {2, STN_DISABLE}}));
    EXPECT_EQ(SendMessage(quiet, WM_GETDLGCODE, 0, 0), static_cast<LRESULT>(DLGC_STATIC));
}

TEST_F(StaticTest, IconsAndBitmaps) {
    HWND icon = Static(SS_ICON, u"", {10, 10, 60, 60});
    HICON a = LoadIcon(nullptr, IDI_APPLICATION);
    HICON b = LoadIcon(nullptr, IDI_ERROR);
    EXPECT_EQ(SendMessage(icon, STM_SETICON, reinterpret_cast<WPARAM>(a), 0), 0);
    // STM_SETICON returns the icon it replaces: zero the first time, then the first icon.
    EXPECT_EQ(SendMessage(icon, STM_SETICON, reinterpret_cast<WPARAM>(b), 0), reinterpret_cast<LRESULT>(a));
    EXPECT_EQ(SendMessage(icon, STM_GETICON, 0, 0), reinterpret_cast<LRESULT>(b));
    EXPECT_EQ(SendMessage(icon, STM_GETIMAGE, IMAGE_ICON, 0), reinterpret_cast<LRESULT>(b));

    // A bitmap is drawn at the top-left corner, or centred with SS_CENTERIMAGE.
    HDC screen = GetDC(nullptr);
    // Made from the screen's context to get a colour bitmap. A new memory context holds a
    // monochrome one, and a bitmap compatible with it would be monochrome too.
    HBITMAP bmp = CreateCompatibleBitmap(screen, 8, 8);
    ReleaseDC(nullptr, screen);
    HDC mem = CreateCompatibleDC(nullptr);
    HBITMAP old = SelectObject(mem, bmp);
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    RECT all{0, 0, 8, 8};
    FillRect(mem, &all, blue);
    // A bitmap can be selected into one device context at a time, so it is taken out here before
    // the controls draw it.
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(blue);
    HWND corner = Static(SS_BITMAP, u"", {70, 10, 110, 50});
    HWND centred = Static(SS_BITMAP | SS_CENTERIMAGE, u"", {120, 10, 160, 50});
    SendMessage(corner, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bmp));
    SendMessage(centred, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bmp));
    EXPECT_EQ(SendMessage(corner, STM_GETIMAGE, IMAGE_BITMAP, 0), reinterpret_cast<LRESULT>(bmp));
    EXPECT_EQ(Pixel(corner, 1, 1), RGB(0, 0, 255));
    // Centred in 40 by 40, the 8 by 8 bitmap covers 16 to 23 in both directions: (1, 1) lies
    // outside it and (20, 20) inside.
    EXPECT_NE(Pixel(centred, 1, 1), RGB(0, 0, 255));
    EXPECT_EQ(Pixel(centred, 20, 20), RGB(0, 0, 255));
    DestroyWindow(corner);
    DestroyWindow(centred);
    DeleteObject(bmp);
}

TEST_F(StaticTest, OwnerDrawAsksTheParent) {
    std::vector<DRAWITEMSTRUCT> draws;
    handlers[parent] = [&](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
        if (m == WM_DRAWITEM) {
            // Copied because the structure is valid just while the message is being handled.
            draws.push_back(*reinterpret_cast<const DRAWITEMSTRUCT*>(l));
            return TRUE;
        }
        return std::nullopt;
    };
    HWND s = Static(SS_OWNERDRAW, u"", {10, 10, 50, 30}, 61);
    RunUntilIdle();
    // One paint asks the parent exactly once.
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].CtlType, ODT_STATIC);
    EXPECT_EQ(draws[0].CtlID, 61u);
    EXPECT_EQ(draws[0].hwndItem, s);
}

TEST_F(StaticTest, SetTextRepaints) {
    HWND s = Static(SS_LEFT, u"");
    const int before = CountColor(s, GetSysColor(COLOR_WINDOWTEXT));
    SetWindowText(s, u"Новый текст");
    EXPECT_EQ(TextOf(s), u"Новый текст");
    EXPECT_GT(CountColor(s, GetSysColor(COLOR_WINDOWTEXT)), before);
}

} // namespace
