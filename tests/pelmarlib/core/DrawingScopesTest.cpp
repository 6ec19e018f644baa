// What each drawing scope leaves selected in the device context during and after its life.

#include "pelmarlib/core/DrawingScopes.h"

#include "tests/platform/win/test/WinTestFixture.h"

namespace {

// GetCurrentObject returns an untyped HGDIOBJ, so typed pen, brush and font handles are cast to it
// before they are compared.
template <class H> HGDIOBJ G(H h) {
    return reinterpret_cast<HGDIOBJ>(h);
}

// Gives each test its own memory device context with a known font selected, Arial of weight 400.
// The tests take that font as the state a scope must put back when it ends.
class DrawingScopesTest : public wintest::WinTest {
protected:
    void SetUp() override {
        WinTest::SetUp();
        m_dc = CreateCompatibleDC(nullptr);
        m_font = CreateFace(u"Arial", 400);
        m_oldFont = SelectObject(m_dc, G(m_font));
    }
    void TearDown() override {
        // The order matters: the original font goes back first, so that m_font is no longer
        // selected when it is deleted, and the context goes last.
        SelectObject(m_dc, m_oldFont);
        DeleteObject(m_font);
        DeleteDC(m_dc);
        WinTest::TearDown();
    }

    static HFONT CreateFace(const char16_t* face, LONG weight) {
        LOGFONTW lf{};
        // A negative height asks for a character height of 12 units instead of a cell height. A
        // later test looks for this same -12 to see that a face change keeps the other attributes.
        lf.lfHeight = -12;
        lf.lfWeight = weight;
        int i = 0;
        // The loop does not copy the terminator. The name still ends properly because lf starts
        // zeroed, provided the face name is shorter than the lfFaceName array.
        for (; face[i] != 0; ++i) {
            lf.lfFaceName[i] = face[i];
        }
        return CreateFontIndirect(&lf);
    }

    HGDIOBJ Current(UINT type) const { return GetCurrentObject(m_dc, type); }
    // Reads the attributes back from whatever font is selected now, so tests can check a font that
    // a scope created and keeps to itself.
    LOGFONTW CurrentFont() const {
        LOGFONTW lf{};
        GetObject(Current(OBJ_FONT), sizeof lf, &lf);
        return lf;
    }

    HDC m_dc = nullptr;
    HFONT m_font = nullptr;
    HGDIOBJ m_oldFont = nullptr;
};

TEST_F(DrawingScopesTest, PenIsSelectedChangedAndRestored) {
    HGDIOBJ before = Current(OBJ_PEN);
    HPEN first = nullptr;
    {
        CPenDC pen(m_dc, RGB(255, 0, 0));
        // The handle value is kept so that the test can ask about the first pen after the colour
        // change has replaced it.
        first = pen;
        EXPECT_EQ(Current(OBJ_PEN), G(first));
        pen.Color(RGB(0, 0, 255));
        EXPECT_EQ(pen.Color(), RGB(0, 0, 255));
        EXPECT_EQ(Current(OBJ_PEN), G(static_cast<HPEN>(pen)));
        EXPECT_EQ(GetObjectType(first), 0u); // the first pen was deleted
        LOGPEN lp{};
        // GetObject returns the number of bytes it filled in, so this makes sure lp is valid
        // before its colour is read.
        ASSERT_EQ(GetObject(Current(OBJ_PEN), sizeof lp, &lp), static_cast<int>(sizeof lp));
        EXPECT_EQ(lp.lopnColor, RGB(0, 0, 255));
    }
    EXPECT_EQ(Current(OBJ_PEN), before);
}

TEST_F(DrawingScopesTest, BrushSolidAndHollow) {
    HGDIOBJ before = Current(OBJ_BRUSH);
    HGDIOBJ hollow = GetStockObject(HOLLOW_BRUSH);
    HBRUSH solid = nullptr;
    {
        CBrushDC brush(m_dc, RGB(0, 128, 0));
        solid = brush;
        EXPECT_EQ(Current(OBJ_BRUSH), G(solid));
        // The hollow colour selects the shared stock brush instead of creating one. The solid
        // brush the scope made before is deleted at the same moment, as the type 0 below shows.
        brush.Color(DRAWSCOPE_HOLLOW);
        EXPECT_EQ(Current(OBJ_BRUSH), hollow);
        EXPECT_EQ(GetObjectType(solid), 0u);
    }
    EXPECT_EQ(Current(OBJ_BRUSH), before);
    EXPECT_NE(GetObjectType(hollow), 0u); // the stock brush survives
}

TEST_F(DrawingScopesTest, HollowBrushDrawsNoFill) {
    HBITMAP bmp = CreateCompatibleBitmap(m_dc, 20, 20);
    // A new memory context holds only a one-pixel bitmap, so a real one has to be selected before
    // anything drawn can be read back.
    HBITMAP oldBmp = SelectObject(m_dc, bmp);
    RECT all{0, 0, 20, 20};
    // The white ground makes a fill visible: had the rectangle been filled with another colour,
    // the pixel in its middle would change.
    FillRect(m_dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HGDIOBJ before = Current(OBJ_BRUSH);
    {
        CBrushDC brush(m_dc, DRAWSCOPE_HOLLOW);
        CPenDC pen(m_dc, RGB(0, 0, 0));
        Rectangle(m_dc, 2, 2, 18, 18);
    }
    // With the rectangle from 2 to 18, the point (10, 10) lies inside and must stay white, while
    // (2, 10) lies on the left edge and must carry the black pen.
    EXPECT_EQ(GetPixel(m_dc, 10, 10), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(m_dc, 2, 10), RGB(0, 0, 0));
    EXPECT_EQ(Current(OBJ_BRUSH), before);
    SelectObject(m_dc, oldBmp);
    DeleteObject(bmp);
}

TEST_F(DrawingScopesTest, FontFaceAlreadySelectedChangesNothing) {
    // An unusual text colour serves as a marker, so that any change the scope makes to it shows
    // up.
    SetTextColor(m_dc, RGB(1, 2, 3));
    {
        // The face is compared without regard to case, so "ARIAL" matches the selected Arial and
        // no new font is made. Reading the scope back gives the name as the font has it, not as it
        // was passed.
        CFontDC font(m_dc, u"ARIAL");
        EXPECT_EQ(Current(OBJ_FONT), G(m_font));
        EXPECT_EQ(CString(static_cast<LPCWSTR>(font)), CString(u"Arial"));
    }
    EXPECT_EQ(Current(OBJ_FONT), G(m_font));
    EXPECT_EQ(GetTextColor(m_dc), RGB(1, 2, 3));
}

TEST_F(DrawingScopesTest, TwoFaceAssignmentsLeaveTheSecondAndRestoreTheFirst) {
    SetTextColor(m_dc, RGB(1, 2, 3));
    {
        CFontDC font(m_dc, u"Courier New", RGB(200, 0, 0));
        HGDIOBJ courier = Current(OBJ_FONT);
        EXPECT_NE(courier, G(m_font));
        EXPECT_EQ(static_cast<COLORREF>(font), RGB(200, 0, 0));
        // The second face replaces the Courier font the scope made itself, and that one is deleted
        // at once. What the scope restores at its end is still the font from before its
        // construction, not the one just replaced.
        font = u"Times New Roman";
        EXPECT_EQ(GetObjectType(courier), 0u);
        const LOGFONTW lf = CurrentFont();
        EXPECT_EQ(CString(lf.lfFaceName), CString(u"Times New Roman"));
        EXPECT_EQ(lf.lfHeight, -12); // the other attributes of the font it replaced
        font = RGB(0, 200, 0);
        EXPECT_EQ(GetTextColor(m_dc), RGB(0, 200, 0));
    }
    EXPECT_EQ(Current(OBJ_FONT), G(m_font));
    EXPECT_EQ(GetTextColor(m_dc), RGB(1, 2, 3)); // the colour before the first change
}

TEST_F(DrawingScopesTest, FontByHandleIsOwnedAndStockFontIsNot) {
    // Handing the font to the scope hands over its ownership, so this test never deletes it. The
    // assignment of the stock font below already destroys it.
    HFONT given = CreateFace(u"Tahoma", 400);
    HGDIOBJ stock = GetStockObject(DEFAULT_GUI_FONT);
    {
        CFontDC font(m_dc, given);
        EXPECT_EQ(Current(OBJ_FONT), G(given));
        // The cast to BYTE picks the assignment that takes a stock object number. A COLORREF would
        // set the text colour instead, as the previous test does.
        font = static_cast<BYTE>(DEFAULT_GUI_FONT);
        EXPECT_EQ(Current(OBJ_FONT), stock);
        EXPECT_EQ(GetObjectType(given), 0u);
    }
    EXPECT_EQ(Current(OBJ_FONT), G(m_font));
    EXPECT_NE(GetObjectType(stock), 0u);
}

TEST_F(DrawingScopesTest, BoldScopeByWeight) {
    struct Case {
        LONG weight;
        bool bold;
        bool changes;
        LONG during;
    };
    // Only weight 700 counts as already bold: 600 with bold asked for is still replaced by a 700
    // font. Asking for non-bold turns 700 into 400 and leaves 400 alone, so in the two unchanged
    // cases the very same handle must stay selected.
    const Case cases[] = {
        {700, true, false, 700}, {400, true, true, 700},   {600, true, true, 700},
        {700, false, true, 400}, {400, false, false, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.weight << " bold " << c.bold);
        HFONT start = CreateFace(u"Arial", c.weight);
        HFONT prev = SelectObject(m_dc, start);
        {
            CBoldDC bold(m_dc, c.bold);
            EXPECT_EQ(Current(OBJ_FONT) != G(start), c.changes);
            EXPECT_EQ(CurrentFont().lfWeight, c.during);
        }
        EXPECT_EQ(Current(OBJ_FONT), G(start));
        // The start font is taken out of the context before it is deleted, and each case begins
        // again from the fixture's font.
        SelectObject(m_dc, prev);
        DeleteObject(start);
    }
}

TEST(DrawTextAlignTest, HtmlAlignmentOfTheLowBits) {
    // Only the two lowest bits decide. DT_VCENTER | DT_CENTER is 4 + 1 = 5, whose low bits give 1
    // and so "center", while 3, with both the centre and the right bit set, falls back to "left".
    const std::pair<DWORD, const char16_t*> cases[] = {
        {0, u"left"}, {1, u"center"}, {2, u"right"}, {3, u"left"}, {DT_VCENTER | DT_CENTER, u"center"}};
    for (const auto& [format, word] : cases) {
        EXPECT_EQ(ConvertDrawTextToHTMLAlign(format), CString(word)) << format;
    }
}

} // namespace
