// The HTML drawer's tables: counting, spans and their odd pixels, covered positions, borders and
// backgrounds, fixed columns, nesting and the limits on what markup may ask for.

#include "pelmarlib/html/CPPHtmlDrawer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/pelmarlib/html/HtmlDrawerTestSupport.h"

namespace {

class HtmlTableTest : public ::testing::Test {
protected:
    SIZE Prepare(const CString& html) {
        SIZE size{};
        drawer.PrepareOutput(canvas.dc(), html.GetString(), &size);
        return size;
    }
    // Draws into exactly the measured width unless a width is given, so no column grows.
    SIZE PrepareAndDraw(const CString& html, int nWidth = 0) {
        const SIZE size = Prepare(html);
        const RECT r{0, 0, nWidth != 0 ? nWidth : size.cx - 1, size.cy - 1};
        drawer.DrawPreparedOutput(canvas.dc(), &r);
        return size;
    }
    const CPPHtmlDrawer::_STRUCT_TABLE& Table(size_t i = 0) const { return drawer.GetTables().at(i); }
    int TextWidth(const char16_t* text) {
        LOGFONT lf{};
        lf.lfHeight = 13;
        std::u16string f(u"Tahoma");
        std::copy(f.begin(), f.end(), lf.lfFaceName);
        HFONT font = ::CreateFontIndirect(&lf);
        HGDIOBJ old = ::SelectObject(canvas.dc(), reinterpret_cast<HGDIOBJ>(font));
        SIZE s{};
        ::GetTextExtentPoint32(canvas.dc(), text, static_cast<int>(std::char_traits<char16_t>::length(text)),
                               &s);
        ::SelectObject(canvas.dc(), old);
        ::DeleteObject(reinterpret_cast<HGDIOBJ>(font));
        return s.cx;
    }

    htmltest::Canvas canvas{400, 300};
    CPPHtmlDrawer drawer;
};

TEST_F(HtmlTableTest, FramesPaddingAndTheGapBetweenCells) {
    const SIZE size = PrepareAndDraw(u"<table border=1 bordercolorlight=#FF0000 bordercolordark=#0000FF>"
                                     u"<tr><td>a</td><td>b</td></tr></table>");
    const auto& t = Table();
    ASSERT_EQ(t.width.size(), 2u);
    ASSERT_EQ(t.height.size(), 1u);
    // Padding 2 and a cell border of 1 on each side.
    EXPECT_EQ(t.width[0], TextWidth(u"a") + 6);
    EXPECT_EQ(t.width[1], TextWidth(u"b") + 6);
    const int w = 1 + t.width[0] + t.width[1] + 2;
    EXPECT_EQ(size.cx, w + 1);
    // The table's frame is raised (light upper left), each cell's sunken (dark upper left).
    EXPECT_EQ(canvas.At(0, 0), RGB(255, 0, 0));
    EXPECT_EQ(canvas.At(w - 1, t.height[0] + 1), RGB(0, 0, 255));
    EXPECT_EQ(canvas.At(1, 1), RGB(0, 0, 255));
    EXPECT_EQ(canvas.At(t.width[0], t.height[0]), RGB(255, 0, 0));
    // One pixel between the cells, with spacing 0.
    EXPECT_EQ(canvas.At(1 + t.width[0], 3), RGB(255, 255, 255));
    EXPECT_EQ(canvas.At(2 + t.width[0], 3), RGB(0, 0, 255));
}

TEST_F(HtmlTableTest, AFixedColumnKeepsItsWidthAndTheOthersShareTheRest) {
    PrepareAndDraw(u"<table><tr><td width=100 bgcolor=#FF0000>a</td><td bgcolor=#0000FF>b</td></tr></table>",
                   300);
    const auto& t = Table();
    EXPECT_TRUE(t.fixed_width[0]);
    EXPECT_FALSE(t.fixed_width[1]);
    EXPECT_EQ(t.width[0], 104);
    // Row 1 lies in the padding: only the fills.
    EXPECT_EQ(canvas.CountLike(RGB(255, 0, 0), RECT{0, 1, 400, 2}), 104);
    EXPECT_EQ(canvas.CountLike(RGB(0, 0, 255), RECT{0, 1, 400, 2}), 300 - 105);

    // A percentage has no base in a cell, so it asks for nothing.
    Prepare(u"<table><tr><td width=50%>a</td></tr></table>");
    EXPECT_FALSE(Table().fixed_width[0]);
    EXPECT_EQ(Table().width[0], TextWidth(u"a") + 4);
}

TEST_F(HtmlTableTest, SpansShareTheirShortfallWithTheOddPixelAsTheRulesSay) {
    Prepare(u"<table><tr><td colspan=2 width=101>x</td></tr>"
            u"<tr><td width=10>a</td><td width=10>b</td></tr></table>");
    ASSERT_EQ(Table().width.size(), 2u);
    EXPECT_EQ(Table().width[0], 14 + 38);
    EXPECT_EQ(Table().width[1], 14 + 39); // the right one takes the odd pixel

    Prepare(u"<table><tr><td rowspan=2 height=200>x</td><td>a</td></tr><tr><td>b</td></tr></table>");
    const auto& t = Table();
    ASSERT_EQ(t.height.size(), 2u);
    const int single = t.cells[0][1].nFullHeight;
    const int shortfall = 204 - 2 * single;
    EXPECT_EQ(t.height[0] + t.height[1], 204);
    EXPECT_EQ(t.height[0] - t.height[1], shortfall % 2); // the upper one takes it

    // A span past the edge counts only the columns there are.
    Prepare(u"<table><tr><td>a</td><td colspan=5 width=50>b</td></tr></table>");
    EXPECT_EQ(Table().width.size(), 6u);
}

TEST_F(HtmlTableTest, CoveredPositionsExtraCellsAndAMissingRowEnd) {
    Prepare(u"<table><tr><td rowspan=2 colspan=2>a</td><td>b</td></tr><tr><td>c</td></tr></table>");
    {
        const auto& t = Table();
        ASSERT_EQ(t.width.size(), 3u);
        EXPECT_EQ(t.cells[0][1].nColSpan, -1);
        EXPECT_EQ(t.cells[1][0].nColSpan, -1);
        EXPECT_EQ(t.cells[1][1].nRowSpan, -1);
        EXPECT_EQ(t.cells[1][2].nColSpan, 1); // the next row's first cell is in the third column
        EXPECT_EQ(t.cells[1][2].nFullWidth, TextWidth(u"c") + 4);
    }
    Prepare(u"<table><tr><td rowspan=2>a</td><td>b</td></tr><tr><td>c</td><td>dddddddd</td></tr></table>");
    {
        const auto& t = Table();
        ASSERT_EQ(t.width.size(), 2u);
        EXPECT_EQ(t.cells[1][1].nFullWidth, TextWidth(u"c") + 4); // "dddddddd" is dropped
    }
    Prepare(u"<table><tr><td>a</td></tr><tr><td>bbbbbb</td></table>");
    {
        const auto& t = Table();
        ASSERT_EQ(t.height.size(), 2u);
        EXPECT_EQ(t.cells[1][0].nFullWidth, TextWidth(u"bbbbbb") + 4);
    }
}

TEST_F(HtmlTableTest, ANestedTableIsMeasuredWithItsCellAndDrawnInside) {
    const SIZE size = PrepareAndDraw(u"<table border=1><tr><td>x<table border=1 bgcolor=#00FF00>"
                                     u"<tr><td>inner</td></tr></table></td></tr></table>after");
    ASSERT_EQ(drawer.GetTables().size(), 2u);
    const auto& outer = Table(0);
    const auto& inner = Table(1);
    const int innerWidth = inner.width[0] + 2;
    EXPECT_GE(outer.cells[0][0].nWidth, innerWidth);
    EXPECT_GE(outer.cells[0][0].nHeight, inner.height[0]);
    // The inner fill lies inside the outer table.
    const RECT outerBox{0, 0, 1 + outer.width[0] + 2, outer.height[0] + 2};
    EXPECT_GT(canvas.CountLike(RGB(0, 255, 0), outerBox), 20);
    EXPECT_EQ(canvas.CountLike(RGB(0, 255, 0)), canvas.CountLike(RGB(0, 255, 0), outerBox));
    EXPECT_GT(size.cy, outer.height[0] + 2); // the text after the table
}

TEST_F(HtmlTableTest, ATableWiderThanItsPlaceWrapsTheColumnsWithoutAWidth) {
    const CString kLong = u"the quick brown fox jumps over the lazy dog and runs far away into the woods";
    struct Case {
        const char* name;
        CString html;
        int nMaxWidth;
        int nKeptColumn; // a column that keeps its natural width, or -1
    };
    const Case cases[] = {
        {"text beside a short cell", u"<table><tr><td>" + kLong + u"</td><td>x</td></tr></table>", 200, 1},
        {"beside a fixed column", u"<table><tr><td width=60>a</td><td>" + kLong + u"</td></tr></table>", 220,
         0},
        {"under a heading across two columns",
         u"<table><tr><td colspan=2><b>Heading</b></td></tr><tr><td>" + kLong + u"</td></tr></table>", 180,
         -1},
        {"in a nested table",
         u"<table><tr><td><table><tr><td>" + kLong + u"</td></tr></table></td></tr></table>", 160, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drawer.SetMaxWidth(0);
        const SIZE natural = Prepare(c.html);
        const std::vector<int> naturalWidths = Table().width;
        ASSERT_GT(natural.cx, c.nMaxWidth);
        drawer.SetMaxWidth(c.nMaxWidth);
        canvas.Fill(RGB(255, 255, 255));
        const SIZE size = PrepareAndDraw(c.html, c.nMaxWidth);
        EXPECT_LE(size.cx, c.nMaxWidth + 1);
        EXPECT_GT(size.cy, natural.cy + 25); // the long text takes two lines more at least
        if (c.nKeptColumn >= 0) {
            EXPECT_EQ(Table().width[c.nKeptColumn], naturalWidths[c.nKeptColumn]);
        }
        // All the text is drawn inside the place, none of it past the right edge.
        EXPECT_EQ(canvas.CountLike(RGB(0, 0, 0), RECT{c.nMaxWidth, 0, 400, 300}), 0);
        EXPECT_GT(canvas.CountLike(RGB(0, 0, 0), RECT{0, natural.cy, c.nMaxWidth, 300}), 20);
    }
    // Without a limit, or when it is wide enough, nothing changes.
    drawer.SetMaxWidth(0);
    const SIZE unlimited = Prepare(cases[0].html);
    drawer.SetMaxWidth(unlimited.cx + 50);
    EXPECT_EQ(Prepare(cases[0].html).cy, unlimited.cy);
}

TEST_F(HtmlTableTest, AlignedTextStaysInsideItsCell) {
    // Centred and right-aligned lines take the cell's content width, not the whole output's.
    PrepareAndDraw(u"<table><tr><td width=200 align=center><a msg=m>ab</a></td>"
                   u"<td width=100 align=right><a msg=n>cd</a></td></tr></table>",
                   400);
    RECT centred{};
    RECT right{};
    drawer.GetHyperlinkRect(0, &centred);
    drawer.GetHyperlinkRect(1, &right);
    const int ab = TextWidth(u"ab");
    EXPECT_EQ(centred.left, 2 + (200 - ab) / 2);
    EXPECT_EQ(right.right, 204 + 1 + 2 + 100);
}

TEST_F(HtmlTableTest, BackgroundsAndBordersWithOutputOff) {
    PrepareAndDraw(u"<table border=1><tr><td bgcolor=#FF0000>a</td></tr></table>");
    EXPECT_GT(canvas.CountLike(RGB(255, 0, 0)), 20); // bgcolor fills without bgeffect
    canvas.Fill(RGB(255, 255, 255));
    drawer.EnableOutput(FALSE);
    drawer.SetDisabledColor(RGB(0, 200, 0));
    PrepareAndDraw(u"<table border=1><tr><td bgcolor=#FF0000>a</td></tr></table>");
    EXPECT_EQ(canvas.CountLike(RGB(255, 0, 0)), 0);
    EXPECT_EQ(canvas.At(0, 0), RGB(0, 200, 0));
}

TEST_F(HtmlTableTest, OversizedAndDeepTablesDrawNothingAndDoNotCrash) {
    CString big = u"<table>";
    for (int r = 0; r < 200; ++r) {
        big += u"<tr>";
        for (int c = 0; c < 100; ++c) {
            big += u"<td>x</td>";
        }
        big += u"</tr>";
    }
    big += u"</table>";
    const SIZE size = PrepareAndDraw(big);
    ASSERT_EQ(drawer.GetTables().size(), 1u);
    EXPECT_TRUE(Table().cells.empty());
    EXPECT_LT(size.cy, 40);

    CString deep;
    for (int i = 0; i < 60; ++i) {
        deep += u"<table border=1><tr><td>x";
    }
    for (int i = 0; i < 60; ++i) {
        deep += u"</td></tr></table>";
    }
    const SIZE deepSize = PrepareAndDraw(deep);
    EXPECT_EQ(drawer.GetTables().size(), static_cast<size_t>(CPPHtmlDrawer::kMaxTableDepth));
    EXPECT_GT(deepSize.cx, 1);

    Prepare(u"<table><tr><td colspan=99999999 rowspan=99999999>x</td></tr></table>");
    EXPECT_LE(Table().width.size(), static_cast<size_t>(CPPHtmlDrawer::kMaxTableSide));
}

TEST_F(HtmlTableTest, EndsAreFoundAcrossNestingAndEscapedSigns) {
    const CString text = u"<table><tr><td><table><tr><td>x</td></tr></table></td></tr></table>tail";
    int pos = 0;
    drawer.SearchEndOfTable(text, pos);
    EXPECT_EQ(text.Mid(pos), CString(u"</table>tail"));
    const CString row = u"<tr><td><table><tr><td>x</td></tr></table></td></tr>rest";
    pos = 0;
    drawer.SearchEndOfRow(row, pos);
    EXPECT_EQ(row.Mid(pos), CString(u"</tr>rest"));
    const CString cell = u"<td>a<table><tr><td>b</td></tr></table>c</td>rest";
    pos = 0;
    drawer.SearchEndOfCell(cell, pos);
    EXPECT_EQ(cell.Mid(pos), CString(u"</td>rest"));
    // "<<table" is a literal sign, not a table.
    const CString literal = u"a <<table> b";
    pos = 0;
    EXPECT_FALSE(drawer.SearchTag(literal, pos, u"table"));
    EXPECT_EQ(pos, literal.GetLength());
    const SIZE dims =
        drawer.GetTableDimensions(u"<table><tr><td colspan=3>a</td></tr><tr><td>b</td></tr></table>");
    EXPECT_EQ(dims.cx, 3);
    EXPECT_EQ(dims.cy, 2);
}

TEST_F(HtmlTableTest, PictureOfATableWithSpans) {
    canvas.Fill(RGB(255, 255, 255));
    PrepareAndDraw(
        u"<table border=1 cellspacing=2 cellpadding=3 bordercolorlight=#808080 "
        u"bordercolordark=#404040>"
        u"<tr><td colspan=2 bgcolor=#DDEEFF align=center><b>Service statement</b></td>"
        u"<td rowspan=2 valign=vcenter bgeffect=vgradient bgcolor=#FFFFFF bgendcolor=#99CC99>Total<br>"
        u"<font size=5>42</font></td></tr>"
        u"<tr><td>Syringes</td><td align=right>30</td></tr>"
        u"<tr><td>Condoms</td><td align=right>12</td><td><table border=1><tr><td>a</td><td>b</td>"
        u"</tr></table></td></tr></table>",
        360);
    // The spanned head in its blue, the gradient of the row-spanning cell reaching its green, the
    // borders' grey and the texts' ink on the rows.
    EXPECT_GT(canvas.CountLike(RGB(0xDD, 0xEE, 0xFF)), 400);
    EXPECT_GT(canvas.CountLike(RGB(0x99, 0xCC, 0x99)), 20);
    EXPECT_GT(canvas.CountLike(RGB(0x80, 0x80, 0x80)), 40);
    EXPECT_GT(canvas.CountLike(RGB(0, 0, 0)), 40);
    EXPECT_TRUE(canvas.Save("HtmlDrawerTable.png"));
}

} // namespace
