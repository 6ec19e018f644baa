// The theme drawer's colours: which system colour each kind stands on, and the tints and shades its
// modifiers give.

#include "pelmarlib/controls/CDrawer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "pelmarlib/controls/ColorFunctions.h"
#include "platform/afx/AfxGdi.h"
#include "platform/base/except/Exception.h"
#include "platform/win/sys/SystemColors.h"
#include "tests/platform/afx/AfxTestFixture.h"

namespace {

// Allows one step per channel for rounding in the colour arithmetic. The channel values are
// widened to int before the subtraction, so a negative difference is not wrapped.
bool Near(COLORREF a, COLORREF b) {
    return std::abs(GetRValue(a) - GetRValue(b)) <= 1 && std::abs(GetGValue(a) - GetGValue(b)) <= 1 &&
           std::abs(GetBValue(a) - GetBValue(b)) <= 1;
}

// The lightness part of HSL, used where a test fixes just the order of two shades and not their
// exact values.
double Lightness(COLORREF c) {
    double h = 0, s = 0, l = 0;
    RGB_to_HSL(c, h, s, l);
    return l;
}

class CDrawerColorTest : public ::testing::Test {
protected:
    // The system colours set by a test are shared by the whole process, so they are put back for
    // the tests that follow.
    void TearDown() override { platform::ResetSystemColors(); }
    CDrawer m_drawer;
};

// Every system colour different, so a kind that reads the wrong index shows.
COLORREF Distinct(int nIndex) {
    // Index 5, the window colour, gives RGB(50, 175, 22). The blue part alone tells the indexes
    // apart, even where the red part passes 255 and wraps.
    return RGB(nIndex * 10, 200 - nIndex * 5, 17 + nIndex);
}

TEST_F(CDrawerColorTest, KindsStandOnTheirSystemColours) {
    // The whole palette is replaced before the first colour is asked for, including entries the
    // drawer should not read.
    for (int i = 0; i < platform::SYSTEM_COLOR_COUNT; ++i)
        platform::SetSystemColor(i, Distinct(i));
    struct Case {
        DWORD id;
        COLORREF out;
    };
    // Some rules the table holds: the greyed bit wins over the light one for the menu background,
    // the information and changed kinds stay blue whatever the modifier, and a value without a
    // known kind, clrError among them, gives middle grey.
    const Case cases[] = {
        {clrControlWindow, Distinct(COLOR_WINDOW)},
        {clrControlWindow | 5, Distinct(COLOR_WINDOW)}, // an unknown modifier changes nothing
        {clrControlText, Distinct(COLOR_BTNTEXT)},
        {clrControlText | clrmReadonly, Distinct(COLOR_BTNTEXT)},
        {clrControlText | clrmGrayed, Distinct(COLOR_GRAYTEXT)},
        {clrControlText | clrmError, Distinct(COLOR_GRAYTEXT)}, // the error modifier has the greyed bit
        {clrWindow, Distinct(COLOR_WINDOW)},
        {clrWindow | clrmGrayed, Distinct(COLOR_WINDOW)},
        {clrDialog, Distinct(COLOR_BTNFACE)},
        {clrButton, Distinct(COLOR_BTNFACE)},
        {clrHeader | clrmRequired, Distinct(COLOR_BTNFACE)},
        {clrDialog | clrmeDark, Distinct(COLOR_3DDKSHADOW)},
        {clrHeader | clrmeDark | clrmeLight, Distinct(COLOR_3DDKSHADOW)}, // dark wins
        {clrCursorText | clrmeDark, Distinct(COLOR_WINDOWTEXT)},
        {clrInfo, RGB(0, 0, 255)},
        {clrChanged | clrmError | clrmeDark, RGB(0, 0, 255)},
        {clrFrame, Distinct(COLOR_BTNSHADOW)},
        {clrFrame | clrmeLight, Distinct(COLOR_BTNHIGHLIGHT)},
        {clrFrame | clrmeDark, RGB(192, 192, 192)},
        {clrMenuBG, Distinct(COLOR_HIGHLIGHT)},
        {clrMenuBG | clrmeLight, Distinct(COLOR_MENU)},
        {clrMenuBG | clrmGrayed | clrmeLight, Distinct(COLOR_BTNFACE)},
        {clrMenuBG | clrmError, Distinct(COLOR_BTNFACE)},
        {clrMenuText, Distinct(COLOR_HIGHLIGHTTEXT)},
        {clrMenuText | clrmeLight, Distinct(COLOR_MENUTEXT)},
        {clrMenuText | clrmGrayed, Distinct(COLOR_GRAYTEXT)},
        {clrWindowText, Distinct(COLOR_WINDOWTEXT)},
        {clrWindowText | clrmRequired, Distinct(COLOR_WINDOWTEXT)},
        {0, RGB(128, 128, 128)},
        {clrError, RGB(128, 128, 128)},
        {clrError | clrmeLight, RGB(128, 128, 128)},
        {0x110000, RGB(128, 128, 128)},
    };
    // Compared exactly, because these combinations hand on a system colour or a constant without
    // any mixing.
    for (const Case& c : cases)
        EXPECT_EQ(m_drawer.GetColor(c.id), c.out) << std::hex << c.id;
}

TEST_F(CDrawerColorTest, ModifiersTintAndShade) {
    // The default palette: a white window, black text, a face of 240 grey.
    struct Case {
        DWORD id;
        COLORREF out;
    };
    // The read-only tint is nine tenths of the base and one tenth of pure blue: white gives 229.5,
    // 229.5 and 255, cut to 229, 229, 255. Dark takes nine tenths of the tinted result, so 229 and
    // 255 become 206 and 229. The field's error colour is half red, the window's a tenth red and
    // the dialog's nine tenths red: 240 / 10 = 24 for green and blue.
    const Case cases[] = {
        {clrControlWindow | clrmReadonly, RGB(229, 229, 255)},
        {clrControlWindow | clrmReadonly | clrmeDark | clrmeEnd, RGB(229, 229, 255)}, // extras ignored
        {clrControlWindow | clrmGrayed, RGB(242, 242, 242)},
        {clrControlWindow | clrmError, RGB(255, 127, 127)},
        {clrControlWindow | clrmRequired, RGB(255, 248, 229)},
        {clrWindow | clrmReadonly, RGB(229, 229, 255)},
        {clrWindow | clrmError, RGB(255, 229, 229)}, // a lighter red than the field's
        {clrWindow | clrmRequired, RGB(255, 248, 229)},
        {clrWindow | clrmeDark, RGB(229, 229, 229)},
        {clrWindow | clrmReadonly | clrmeDark, RGB(206, 206, 229)},
        {clrDialog | clrmReadonly, RGB(216, 216, 241)},
        {clrDialog | clrmError, RGB(253, 24, 24)},
        {clrDialog | clrmGrayed, RGB(240, 240, 240)},
        {clrDialog | clrmeEnd, RGB(244, 244, 244)},
        {clrButton | clrmeLight, RGB(251, 250, 246)},
        {clrCursorWindow, RGB(223, 229, 235)},
        {clrCursorFrame | clrmeLight, RGB(204, 204, 204)},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(Near(m_drawer.GetColor(c.id), c.out))
            << std::hex << c.id << ": " << m_drawer.GetColor(c.id) << ", wanted " << c.out;

    // The end colour of a gradient is its start colour brightened by 0.3, applied after the tint:
    // 240 grey moves three tenths of the way to 255, 244.5, and is cut to 244.
    EXPECT_EQ(m_drawer.GetColor(clrDialog | clrmeEnd), ChangeBright(m_drawer.GetColor(clrDialog), 0.3));
    EXPECT_EQ(m_drawer.GetColor(clrDialog | clrmError | clrmeEnd),
              ChangeBright(m_drawer.GetColor(clrDialog | clrmError), 0.3));
    const COLORREF cursor = m_drawer.GetColor(clrCursorWindow);
    // Only the order of the shades is fixed here, so the exact cursor tints can be changed without
    // touching these lines.
    EXPECT_LT(Lightness(m_drawer.GetColor(clrCursorWindow | clrmeDark)), Lightness(cursor));
    EXPECT_GT(Lightness(m_drawer.GetColor(clrCursorWindow | clrmeLight)), Lightness(cursor));
    // The frame of a cursor is always the one of the dark cursor, darker still.
    EXPECT_EQ(m_drawer.GetColor(clrCursorFrame | clrmeDark), m_drawer.GetColor(clrCursorFrame));
    EXPECT_LT(Lightness(m_drawer.GetColor(clrCursorFrame)),
              Lightness(m_drawer.GetColor(clrCursorWindow | clrmeDark)));
}

TEST_F(CDrawerColorTest, AChangeOfTheSystemColoursShowsAtTheNextCall) {
    // Asking once before the change matters: a drawer that kept its colours after the first call
    // would return the old one below.
    const COLORREF before = m_drawer.GetColor(clrControlWindow | clrmReadonly);
    platform::SetSystemColor(COLOR_WINDOW, RGB(0, 0, 0));
    EXPECT_NE(m_drawer.GetColor(clrControlWindow | clrmReadonly), before);
    // A black base leaves just the tenth of blue: 25.5, cut to 25.
    EXPECT_EQ(m_drawer.GetColor(clrControlWindow | clrmReadonly), RGB(0, 0, 25));
    EXPECT_EQ(m_drawer.GetColor(clrWindowText | clrmGrayed), RGB(0, 0, 0)); // text and window both black
}

TEST_F(CDrawerColorTest, WithoutADrawerTheKindsGiveTheirPlainSystemColours) {
    // The tints are dropped here, yet a modifier that picks another system colour, as greyed does
    // for text, still counts.
    EXPECT_EQ(PlainThemeColor(clrControlWindow | clrmReadonly), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(PlainThemeColor(clrControlText | clrmGrayed), GetSysColor(COLOR_GRAYTEXT));
    EXPECT_EQ(PlainThemeColor(clrDialog | clrmeEnd), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(PlainThemeColor(clrInfo), RGB(0, 0, 255));
    EXPECT_EQ(PlainThemeColor(0), RGB(128, 128, 128));
}

} // namespace

namespace {

// A memory DC over a colour bitmap, wrapped in a framework DC for the drawer.
class Surface {
public:
    Surface(int w, int h, COLORREF fill = RGB(255, 255, 255)) : m_w(w), m_h(h) {
        // The bitmap is made from the screen's DC because a new memory DC holds a monochrome
        // bitmap, and one made to match it would have no colours.
        HDC screen = ::GetDC(nullptr);
        m_hDC = ::CreateCompatibleDC(screen);
        m_hBitmap = ::CreateCompatibleBitmap(screen, w, h);
        ::ReleaseDC(nullptr, screen);
        // The bitmap that came with the DC is kept, to be selected back before ours is deleted.
        m_hOld = ::SelectObject(m_hDC, reinterpret_cast<HGDIOBJ>(m_hBitmap));
        Fill(fill);
        m_dc.Attach(m_hDC);
    }
    ~Surface() {
        // Has to come first: a framework DC that is still attached would delete the handle in its
        // own destructor, and this class deletes it too. The old bitmap then goes back in, since a
        // bitmap can't be deleted while it is selected.
        m_dc.Detach();
        ::SelectObject(m_hDC, m_hOld);
        ::DeleteObject(m_hBitmap);
        ::DeleteDC(m_hDC);
    }
    // A copy would free the same DC and bitmap a second time.
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    // The Surface keeps ownership; callers draw on this DC and must not delete it.
    CDC* dc() { return &m_dc; }
    HDC hdc() const { return m_hDC; }
    HBITMAP bitmap() const { return m_hBitmap; }
    COLORREF At(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
    void Fill(COLORREF c) {
        RECT r{0, 0, m_w, m_h};
        HBRUSH b = ::CreateSolidBrush(c);
        ::FillRect(m_hDC, &r, b);
        ::DeleteObject(b);
    }
    // The box (right and bottom exclusive) of the pixels that differ from the colour.
    RECT BoundsNot(COLORREF c) const {
        // Starts inside out, so the first differing pixel sets all four edges: a single pixel at
        // (3, 5) gives 3, 5, 4, 6.
        RECT box{m_w, m_h, 0, 0};
        for (int y = 0; y < m_h; ++y)
            for (int x = 0; x < m_w; ++x)
                if (At(x, y) != c) {
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    box.right = std::max<LONG>(box.right, x + 1);
                    box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
        // Any hit makes right at least 1, so 0 means that nothing differed, and the inside-out box
        // is replaced by an empty one.
        return box.right == 0 ? RECT{0, 0, 0, 0} : box;
    }
    bool AllOf(COLORREF c) const { return BoundsNot(c).right == 0; }

private:
    int m_w;
    int m_h;
    HDC m_hDC = nullptr;
    HBITMAP m_hBitmap = nullptr;
    HGDIOBJ m_hOld = nullptr;
    CDC m_dc;
};

// Rectangles are compared as text, so that a failed check prints the four edges.
std::string Box(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// Unlike the colour tests, these run in the framework fixture, as they draw through framework DCs
// and images. The drawer is not initialised here; tests that need its pictures call Init
// themselves.
class CDrawerDrawTest : public afxtest::AfxTest {
protected:
    CDrawer m_drawer;
};

TEST_F(CDrawerDrawTest, DialogBackgroundsAreGradientsOfTheirStyle) {
    struct Case {
        unsigned int id;
        DWORD start; // 0: nothing is painted
        DWORD end;
    };
    // Only the three dialog styles paint. An unknown style, the form backgrounds and 0 leave the
    // surface as it was.
    const Case cases[] = {
        {dbDialog | dbsNormal, clrDialog, clrDialog | clrmeEnd},
        {dbDialog | dbsInfo, clrDialog | clrmReadonly, clrDialog | clrmReadonly | clrmeEnd},
        {dbDialog | dbsError, clrDialog | clrmError, clrDialog | clrmError | clrmeEnd},
        {dbDialog | 3, 0, 0},
        {dbForm | dbsNormal, 0, 0},
        {dbForm | dbsError, 0, 0},
        {0, 0, 0},
    };
    for (const Case& c : cases) {
        // Pure green is none of the colours painted here, so every pixel that is not green was
        // painted by the drawer.
        Surface s(50, 8, RGB(0, 255, 0));
        CRect rc(5, 2, 45, 6);
        m_drawer.DrawBackground(s.dc(), rc, c.id);
        if (c.start == 0) {
            EXPECT_TRUE(s.AllOf(RGB(0, 255, 0))) << std::hex << c.id;
            continue;
        }
        const COLORREF start = m_drawer.GetColor(c.start);
        const COLORREF end = m_drawer.GetColor(c.end);
        EXPECT_EQ(Box(s.BoundsNot(RGB(0, 255, 0))), "5,2,45,6") << std::hex << c.id;
        EXPECT_EQ(s.At(5, 2), start) << std::hex << c.id;
        // Equal to the pixel three rows higher, so the gradient runs across and not down.
        EXPECT_EQ(s.At(5, 5), start) << std::hex << c.id;
        // The share of the end colour is the distance from the left edge over the width: (25 - 5)
        // / 40 is one half. The last column, 44, has 39 / 40, so the end colour itself is never
        // quite reached.
        EXPECT_EQ(s.At(25, 3), ColorMix(start, end, 0.5)) << std::hex << c.id;
        EXPECT_EQ(s.At(44, 5), ColorMix(start, end, 39.0 / 40)) << std::hex << c.id;
    }
    // The error style is red at its left edge, the others are not.
    EXPECT_GT(GetRValue(m_drawer.GetColor(clrDialog | clrmError)), 200);
    EXPECT_LT(GetGValue(m_drawer.GetColor(clrDialog | clrmError)), 60);
    CRect rc(0, 0, 10, 10);
    // A null DC has to be accepted and ignored.
    m_drawer.DrawBackground(nullptr, rc, dbDialog);
}

TEST_F(CDrawerDrawTest, ABackgroundPictureIsStretchedOverTheRectangle) {
    // Two pixels, red and blue, over a 20 x 6 rectangle: each takes its half.
    const BYTE bits[] = {0, 0, 255, 255, 255, 0, 0, 255};
    CImage picture;
    picture.Attach(::CreateBitmap(2, 1, 1, 32, bits));
    ASSERT_FALSE(picture.IsNull());
    Surface s(30, 10, RGB(0, 255, 0));
    ::SetStretchBltMode(s.hdc(), BLACKONWHITE);
    CRect rc(5, 2, 25, 8);
    // The two near-black colours belong to the gradient that is drawn without a picture; with one
    // they must not show.
    m_drawer.DrawBackgroundInt(s.dc(), rc, &picture, RGB(1, 1, 1), RGB(2, 2, 2));
    EXPECT_EQ(Box(s.BoundsNot(RGB(0, 255, 0))), "5,2,25,8");
    EXPECT_EQ(s.At(5, 2), RGB(255, 0, 0));
    EXPECT_EQ(s.At(24, 7), RGB(0, 0, 255));
    EXPECT_EQ(::GetStretchBltMode(s.hdc()), BLACKONWHITE); // the DC's mode is given back
    // Calls to GetDC are counted and hand out the same DC, which is why two releases follow.
    EXPECT_EQ(picture.GetDC(), picture.GetDC());           // the picture's DC was released: lent out afresh
    picture.ReleaseDC();
    picture.ReleaseDC();

    // An image object that holds no bitmap paints nothing at all; the gradient colours do not step
    // in for it.
    CImage empty;
    s.Fill(RGB(0, 255, 0));
    m_drawer.DrawBackgroundInt(s.dc(), rc, &empty, RGB(1, 1, 1), RGB(2, 2, 2));
    EXPECT_TRUE(s.AllOf(RGB(0, 255, 0)));
}

TEST_F(CDrawerDrawTest, TheCursorTakesTheDarkColoursWhenBothFlagsAreSet) {
    struct Case {
        int a;
        int b;
        DWORD fill; // 0: nothing is painted
        DWORD frame;
    };
    // Any value other than 0 sets a flag, as the 7 shows. One flag gives the normal cursor,
    // whichever it is, and both give the dark one.
    const Case cases[] = {
        {0, 0, 0, 0},
        {1, 0, clrCursorWindow, clrCursorFrame},
        {0, 7, clrCursorWindow, clrCursorFrame},
        {1, 1, clrCursorWindow | clrmeDark, clrCursorFrame | clrmeDark},
    };
    for (const Case& c : cases) {
        Surface s(20, 20, RGB(0, 255, 0));
        CRect rc(2, 3, 12, 10);
        m_drawer.DrawCursor(s.dc(), rc, c.a, c.b);
        if (c.fill == 0) {
            EXPECT_TRUE(s.AllOf(RGB(0, 255, 0)));
            continue;
        }
        EXPECT_EQ(Box(s.BoundsNot(RGB(0, 255, 0))), "2,3,12,10") << c.a << c.b;
        // The first and the last pixel inside the rectangle, whose right and bottom edges are
        // exclusive, carry the frame colour, and the middle carries the fill.
        EXPECT_EQ(s.At(2, 3), m_drawer.GetColor(c.frame)) << c.a << c.b;
        EXPECT_EQ(s.At(11, 9), m_drawer.GetColor(c.frame)) << c.a << c.b;
        EXPECT_EQ(s.At(6, 6), m_drawer.GetColor(c.fill)) << c.a << c.b;
    }
    // If the two fills were equal, the table above could not tell the dark cursor from the normal
    // one.
    EXPECT_NE(m_drawer.GetColor(clrCursorWindow), m_drawer.GetColor(clrCursorWindow | clrmeDark));
}

TEST_F(CDrawerDrawTest, ArrowsPointTheirWayInsideTheShrunkRectangle) {
    // A 30 x 16 rectangle shrinks by 3 to 24 x 10 at (3, 3); the right arrow is (9, 1) (13, 5) (9, 9)
    // in it. The pen and the fill are both the text colour on a white DC with the black pen.
    struct Case {
        CDrawer::DRAW_ARROW dir;
        RECT rect;
        const char* box;
    };
    // Traced for the right arrow: its points moved by (3, 3) are (12, 4), (16, 8) and (12, 12),
    // and with exclusive right and bottom edges the box is 12,4,17,13.
    const Case cases[] = {
        {CDrawer::daRight, {0, 0, 30, 16}, "12,4,17,13"},
        {CDrawer::daLeft, {0, 0, 30, 16}, "8,4,13,13"},
        {CDrawer::daUp, {0, 0, 30, 16}, "4,8,13,13"},
        {CDrawer::daDown, {0, 0, 30, 16}, "4,12,13,17"},
        {static_cast<CDrawer::DRAW_ARROW>(9), {0, 0, 30, 16}, "12,4,17,13"}, // any other: right
        {CDrawer::daRight, {20, 10, 31, 21}, "23,11,28,20"}, // 11 x 11: trimmed to 10 x 10 only
    };
    for (const Case& c : cases) {
        Surface s(40, 30);
        ::SelectObject(s.hdc(), ::GetStockObject(BLACK_PEN));
        CRect rc(c.rect);
        m_drawer.DrawArrow(s.dc(), rc, c.dir, msNowhere);
        EXPECT_EQ(Box(s.BoundsNot(RGB(255, 255, 255))), c.box) << c.dir;
        // The shrinking has to work on a copy, because callers may go on using the rectangle they
        // passed.
        EXPECT_EQ(CRect(c.rect), rc); // the caller's rectangle is left alone
    }
}

TEST_F(CDrawerDrawTest, AnArrowUnderTheMouseOrPressedSitsOnACursor) {
    const COLORREF fill = m_drawer.GetColor(clrCursorWindow);
    const COLORREF frame = m_drawer.GetColor(clrCursorFrame);
    struct Case {
        MOSTATUS state;
        bool cursor;
        int dx; // the arrow's shift
    };
    // Under the mouse the arrow moves one pixel up and left; when pressed it returns to its
    // resting place while the cursor behind it stays.
    const Case cases[] = {
        {msNowhere, false, 0}, {msDisabled, false, 0}, {msOver, true, -1}, {msPressed, true, 0}};
    for (const Case& c : cases) {
        // Without a pen the arrow has no outline, so its fill alone decides the pixels tested
        // below.
        Surface s(40, 30);
        ::SelectObject(s.hdc(), ::GetStockObject(NULL_PEN));
        CRect rc(0, 0, 30, 16);
        m_drawer.DrawArrow(s.dc(), rc, CDrawer::daRight, c.state);
        EXPECT_EQ(s.At(0, 0), c.cursor ? frame : RGB(255, 255, 255)) << c.state;
        // Inside the frame and clear of the arrow, so it shows the cursor's fill or the bare
        // surface.
        EXPECT_EQ(s.At(25, 2), c.cursor ? fill : RGB(255, 255, 255)) << c.state;
        // The point of the arrow, on row 8 at x 13 + 3 - 1 without a pen.
        EXPECT_EQ(s.At(12 + c.dx, 8 + c.dx), m_drawer.GetColor(clrControlText)) << c.state;
        // The pixel just left of the arrow's base. Together with the one tested before it pins the
        // left edge: columns 11 and 12 at rest, 10 and 11 under the mouse.
        EXPECT_EQ(s.At(11 + c.dx, 8 + c.dx), c.cursor ? fill : RGB(255, 255, 255)) << c.state;
    }
}

TEST_F(CDrawerDrawTest, TheMenuButtonIsCentredAtItsOwnSize) {
    struct Case {
        RECT in;
        RECT out;
    };
    // The button is 18 x 18, placed 9 to the left of and above the centre. For 0,0,30,40 the
    // centre is (15, 20), which gives 6,11,24,29; an odd width of 31 halves to 15 and lands in the
    // same columns as 30.
    const Case cases[] = {
        {{10, 10, 20, 20}, {6, 6, 24, 24}}, // smaller: grown around the same centre
        {{0, 0, 30, 40}, {6, 11, 24, 29}},
        {{3, 4, 21, 22}, {3, 4, 21, 22}},
        {{0, 0, 31, 31}, {6, 6, 24, 24}},
    };
    // Makes the button pictures. Before it DrawMenuButton draws nothing, as the end of this test
    // shows.
    m_drawer.Init();
    for (const Case& c : cases) {
        Surface s(40, 40, RGB(0, 255, 0));
        CRect rc(c.in);
        m_drawer.DrawMenuButton(s.dc(), rc, msNowhere);
        // The rectangle is an output as well: the caller gets back the area the button really
        // takes.
        EXPECT_EQ(Box(rc), Box(c.out));
        EXPECT_EQ(Box(s.BoundsNot(RGB(0, 255, 0))), Box(c.out));
    }
    // Each state has its picture: the pressed one darker and its glyph moved by one pixel.
    COLORREF face[3];
    COLORREF glyphRow[3];
    const MOSTATUS states[] = {msNowhere, msOver, msPressed};
    for (int i = 0; i < 3; ++i) {
        Surface s(18, 18, RGB(0, 255, 0));
        CRect rc(0, 0, 18, 18);
        m_drawer.DrawMenuButton(s.dc(), rc, states[i]);
        // One pixel from the plain face of the button and one from the glyph, read at the same
        // places in all three states.
        face[i] = s.At(2, 15);
        glyphRow[i] = s.At(5, 4);
    }
    EXPECT_LT(Lightness(face[1]), Lightness(face[0]));
    EXPECT_LT(Lightness(face[2]), Lightness(face[1]));
    EXPECT_EQ(glyphRow[0], RGB(0, 0, 0));
    EXPECT_EQ(glyphRow[1], RGB(0, 0, 0));
    // The glyph has moved away from this pixel in the pressed picture, so the face shows there.
    EXPECT_NE(glyphRow[2], RGB(0, 0, 0));

    Surface s(40, 40, RGB(0, 255, 0));
    CRect rc(0, 0, 30, 30);
    CDrawer fresh; // no pictures before Init
    fresh.DrawMenuButton(s.dc(), rc, msNowhere);
    EXPECT_TRUE(s.AllOf(RGB(0, 255, 0)));
}

TEST_F(CDrawerDrawTest, SignsAreBoxesWithAMinusOrAPlus) {
    for (int plus : {0, 1}) {
        // The sign is expected with a black outline and a white inside, so the surface's DC is
        // given a black pen and a white brush before the call.
        Surface s(20, 20, RGB(0, 255, 0));
        ::SelectObject(s.hdc(), ::GetStockObject(BLACK_PEN));
        ::SelectObject(s.hdc(), ::GetStockObject(WHITE_BRUSH));
        CRect rc(1, 1, 10, 10);
        m_drawer.DrawSign(s.dc(), rc, plus);
        EXPECT_EQ(Box(s.BoundsNot(RGB(0, 255, 0))), "1,1,10,10");
        EXPECT_EQ(s.At(1, 1), RGB(0, 0, 0));
        // The middle row is (1 + 10) / 2 = 5, and the bar covers the columns from 1 + 2 to 10 - 2,
        // that is 3 to 7.
        EXPECT_EQ(s.At(3, 5), RGB(0, 0, 0)); // the bar from left + 2 on the middle row
        EXPECT_EQ(s.At(7, 5), RGB(0, 0, 0));
        EXPECT_EQ(s.At(8, 5), RGB(255, 255, 255)); // up to right - 2, exclusive
        // The upright bar is what makes a plus. It has the same limits as the level one, so row 7
        // is black and row 8 is white.
        EXPECT_EQ(s.At(5, 3), plus ? RGB(0, 0, 0) : RGB(255, 255, 255)) << plus;
        EXPECT_EQ(s.At(5, 7), plus ? RGB(0, 0, 0) : RGB(255, 255, 255)) << plus;
        EXPECT_EQ(s.At(5, 8), RGB(255, 255, 255));
    }
}

TEST_F(CDrawerDrawTest, TheCellShadingRunsFromLightGreyToWhite) {
    Surface s(60, 30, RGB(0, 255, 0));
    CRect rc(5, 5, 55, 25);
    m_drawer.Draw3DCell(s.dc(), rc);
    EXPECT_EQ(Box(s.BoundsNot(RGB(0, 255, 0))), "5,5,55,25");
    // The start shade may be off by one step, and the far corner needs to be only nearly white, as
    // a gradient does not have to reach its end colour on the last pixel.
    EXPECT_TRUE(Near(s.At(5, 5), RGB(233, 233, 233))) << std::hex << s.At(5, 5);
    EXPECT_GT(GetRValue(s.At(54, 24)), 250);
    // The centre is lighter than the start, so the shading rises across the cell and doesn't jump
    // at its far corner.
    EXPECT_GT(GetRValue(s.At(30, 15)), GetRValue(s.At(5, 5)));
    m_drawer.Draw3DCell(nullptr, rc);
}

TEST_F(CDrawerDrawTest, ANullDeviceContextDrawsNothing) {
    CRect rc(0, 0, 30, 16);
    CImage picture;
    // Tried with no picture and with an empty one, because the DC has to be checked on both paths.
    m_drawer.DrawBackgroundInt(nullptr, rc, nullptr, 0, 0);
    m_drawer.DrawBackgroundInt(nullptr, rc, &picture, 0, 0);
    m_drawer.DrawCursor(nullptr, rc, 1, 1);
    m_drawer.DrawArrow(nullptr, rc, CDrawer::daUp, msOver);
    m_drawer.DrawSign(nullptr, rc, 1);
    m_drawer.DrawMenuButton(nullptr, rc, msPressed);
    // DrawMenuButton can rewrite its rectangle and the arrow code shrinks one, so the unchanged
    // edges show that neither touched the caller's.
    EXPECT_EQ(Box(rc), "0,0,30,16");
}

TEST(DrawerMetrics, TheTableFollowsTheTextHeight) {
    const int text = GetMetrics(gmTextHeight);
    EXPECT_GT(text, 5);
    EXPECT_EQ(GetMetrics(gmItemTextHeight), text); // measured as one line
    // The group takes what is left of 100 after a line of text and 8 more: a text height of 13
    // would give 79.
    EXPECT_EQ(GetMetrics(gmToolGroupHeight), 100 - text - 8);
    // Whole-number division, so an odd height loses its half: 13 gives 6.
    EXPECT_EQ(GetMetrics(gmHalfTextHeight), text / 2);
    EXPECT_GT(GetMetrics(gmCharWidth), 2);
    // Pairs of table index and expected value, for entries that do not depend on the font.
    const int constants[][2] = {{2, 100}, {4, 16}, {5, 16}, {6, 23}, {8, 2}, {9, 1}};
    for (const auto& c : constants)
        EXPECT_EQ(GetMetrics(c[0]), c[1]) << c[0];
    for (int bad : {-1, 11, 1000}) {
        try {
            GetMetrics(bad);
            // Reached only when no exception was thrown, so a bad index that returns a value
            // counts as a failure.
            ADD_FAILURE() << bad << " gave a value";
        } catch (CInvalidArgException* e) {
            // The exception is thrown as a pointer, and whoever catches it has to free it through
            // Delete.
            e->Delete();
        }
    }
}

TEST_F(CDrawerDrawTest, ThePictureOfTheTheme) {
    // For people: the backgrounds, cursors, arrows, menu buttons, signs and the cell shading.
    m_drawer.Init();
    Surface s(200, 140, RGB(255, 255, 255));
    const unsigned int backgrounds[] = {dbDialog | dbsNormal, dbDialog | dbsInfo, dbDialog | dbsError};
    for (int i = 0; i < 3; ++i) {
        CRect rc(0, i * 20, 200, i * 20 + 20);
        m_drawer.DrawBackground(s.dc(), rc, backgrounds[i]);
    }
    const MOSTATUS states[] = {msNowhere, msOver, msPressed, msDisabled};
    // Four directions by four states in cells of 12 x 16. The last cell ends at 150 + 36 + 12 =
    // 198, still inside the 200 wide surface.
    for (int d = 0; d < 4; ++d)
        for (int st = 0; st < 4; ++st) {
            CRect rc(d * 50 + st * 12, 62, d * 50 + st * 12 + 12, 78);
            m_drawer.DrawArrow(s.dc(), rc, static_cast<CDrawer::DRAW_ARROW>(d), states[st]);
        }
    for (int st = 0; st < 3; ++st) {
        CRect rc(st * 24, 82, st * 24 + 22, 104);
        m_drawer.DrawMenuButton(s.dc(), rc, states[st]);
        CRect cursor(80 + st * 22, 84, 100 + st * 22, 100);
        // The flags follow the state: the first cell gets none and stays blank, the second gets
        // the normal cursor and the third the dark one.
        m_drawer.DrawCursor(s.dc(), cursor, st != 0, st == 2);
    }
    CRect plus(150, 86, 159, 95), minus(164, 86, 173, 95);
    m_drawer.DrawSign(s.dc(), plus, 1);
    m_drawer.DrawSign(s.dc(), minus, 0);
    CRect cell(0, 110, 200, 140);
    m_drawer.Draw3DCell(s.dc(), cell);
    // The three backgrounds apart, and every drawn part leaving ink on the white.
    EXPECT_NE(s.At(100, 10), s.At(100, 30));
    EXPECT_NE(s.At(100, 30), s.At(100, 50));
    EXPECT_NE(s.At(100, 10), s.At(100, 50));
    // True as soon as one pixel in the rectangle differs from the white the surface was filled
    // with.
    const auto inked = [&](const CRect& r) {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (s.At(x, y) != RGB(255, 255, 255))
                    return true;
        return false;
    };
    // The backgrounds are left out, as they were compared with one another above. The cursor area
    // passes although its first cell is blank, because one inked pixel is enough.
    for (const CRect& part :
         {CRect(0, 62, 200, 78), CRect(0, 82, 70, 104), CRect(80, 84, 146, 100), plus, minus, cell})
        EXPECT_TRUE(inked(part)) << part.left << "," << part.top;
    const char* folder = std::getenv("PELMAR_TEST_OUTPUT");
    // Without the variable the test fails here and does not skip, and the null pointer never
    // reaches the string below.
    ASSERT_NE(folder, nullptr);
    EXPECT_TRUE(platform::gdi::SaveBitmapPng(s.bitmap(), std::string(folder) + "/theme-drawer.png"));
}

} // namespace
