/*
 * Checks a cross table whose rows and columns are trees and whose cells are summed up both trees.
 * A test maps the lines by id and parent id, puts values in with Add, Set or Mul, and then reads
 * totals through Total or the written page through Html. Mapping has to come before the values,
 * since a later Map empties the cells. Links in the page carry a line id back to OnProcessURL,
 * which opens or closes that line without a new summation.
 */
#include "pelmarlib/html/CxTabCalc.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/CAccStringT.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

class CxTabCalcTest : public ::testing::Test {
protected:
    void SetUp() override {
        app.ClearErrors();
        // With no decimals a total is written as "5", which the exact HTML comparisons rely on.
        calc.GetReformater().SetFloatDigitCount(0);
    }

    std::u16string Html() {
        CAccStringT out;
        calc.BuildHTML(out, nullptr);
        return out.GetString();
    }
    // The tests compare against one message after another, so each call must also empty the store,
    // which TRUE asks for.
    std::u16string Errors() { return app.GetErrorMessage(TRUE).GetString(); }
    double Total(long nRow, long nCol) {
        // Sums first, because dTotal is out of date after a value has changed. The result -999
        // marks a missing cell and equals none of the expected totals.
        calc.Calculate();
        xTabCell* pCell = calc.Get(nRow, nCol);
        return pCell != nullptr ? pCell->dTotal : -999;
    }
    static bool Has(const std::u16string& text, const std::u16string& part) {
        return text.find(part) != std::u16string::npos;
    }

    // Declared before calc, so it is constructed first and destroyed last; the error messages of
    // the table are read from it.
    CPelmarApp app;
    CxTabCalc calc;
};

// The start that each page shares, up to the first header cell. The column headers or the closing
// tags follow it.
const char16_t kHead[] = u"<table width=100% border=1 id=TABCALC><tr><td style='background-color:#cccccc'><b>"
                         u"Показатель</b></td>";

TEST_F(CxTabCalcTest, TotalsSumEachCellOfTheSubRectangleOnce) {
    // Rows 1 > (2, 3 > 4); columns 10 > (20, 30). Every cell gets its own power of two, so a cell
    // counted twice or missed shows in the total.
    calc.GetRows().Map(1, 0);
    // The second argument is the parent's id, and 0 means the root. A parent has to be mapped
    // before its children.
    calc.GetRows().Map(2, 1);
    calc.GetRows().Map(3, 1);
    calc.GetRows().Map(4, 3);
    calc.GetCols().Map(10, 0);
    calc.GetCols().Map(20, 10);
    calc.GetCols().Map(30, 10);
    const long rows[] = {1, 2, 3, 4};
    const long cols[] = {10, 20, 30};
    // Twelve cells take the values 1 to 2048, which a double holds exactly, so the totals can be
    // compared with ==.
    double bit = 1;
    for (long r : rows)
        for (long c : cols) {
            ASSERT_EQ(calc.Add(r, c, bit), 1);
            bit *= 2;
        }
    // Recomputes a cell's value from its place: row 3 has index 2 and column 20 index 1, so the
    // value is 1 << 7 = 128. The ids must be in the two arrays, because the loops have no other
    // end.
    auto Own = [&](long r, long c) {
        int ri = 0, ci = 0;
        while (rows[ri] != r)
            ++ri;
        while (cols[ci] != c)
            ++ci;
        return double(1 << (ri * 3 + ci));
    };
    // Adds the cells of chosen rows and columns. For rows 3 and 4 in column 20 that is 128 + 1024
    // = 1152.
    auto Sum = [&](std::initializer_list<long> rs, std::initializer_list<long> cs) {
        double s = 0;
        for (long r : rs)
            for (long c : cs)
                s += Own(r, c);
        return s;
    };
    // A 1 in noRows or noCols leaves the sub-lines of that direction out. With noRows set, row 1
    // at column 10 totals 1 + 2 + 4 = 7, and with both set the root cell has only its own 0.
    struct Case {
        int noRows, noCols;
        long row, col;
        double expected;
    } cases[] = {
        {0, 0, 1, 10, Sum({1, 2, 3, 4}, {10, 20, 30})},
        {0, 0, 3, 10, Sum({3, 4}, {10, 20, 30})},
        {0, 0, 3, 20, Sum({3, 4}, {20})},
        {0, 0, 4, 30, Own(4, 30)},
        {0, 0, 0, 0, Sum({1, 2, 3, 4}, {10, 20, 30})},
        {1, 0, 1, 10, Sum({1}, {10, 20, 30})},
        {0, 1, 3, 10, Sum({3, 4}, {10})},
        {1, 1, 3, 10, Own(3, 10)},
        {1, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        calc.SetNoCalcModeRow(c.noRows);
        calc.SetNoCalcModeCol(c.noCols);
        // Writes the value the cell already has, so the only effect is that the next Total sums
        // again under the new modes.
        calc.Set(1, 10, Own(1, 10)); // clears the calculated flag
        EXPECT_EQ(Total(c.row, c.col), c.expected)
            << "no rows " << c.noRows << " no cols " << c.noCols << " at " << c.row << "," << c.col;
    }
    EXPECT_EQ(Errors(), u"");
}

TEST_F(CxTabCalcTest, TheSmallExampleAndItsHtml) {
    // Map returns the new line, which lets the title and the open state be chained to it.
    calc.GetRows().Map(11, 0)->SetTitle(u"Шприцы & иглы")->Expand(1);
    calc.GetRows().Map(12, 11);
    calc.GetCols().Map(5, 0)->SetTitle(u"Январь");
    calc.Add(11, 5, 2);
    calc.Add(12, 5, 3);
    EXPECT_EQ(Total(11, 5), 5);
    EXPECT_EQ(Total(12, 5), 3);
    EXPECT_EQ(Total(0, 0), 5);

    // Each level adds 15 pixels of padding, and the open row with a child carries a [-] link. The
    // title's & is escaped, and row 12, which has no title, gets &nbsp;.
    EXPECT_EQ(Html(), std::u16string(kHead) +
                          u"<td style='background-color:#cccccc'>Январь</td></tr>"
                          u"<tr><td style='padding-left:15px;font-size:100%;font-weight:bold'>"
                          u"<a href='strvars:CxTabCalc:action=0:id=11:rows=1'>[-] Шприцы &amp; иглы</a></td>"
                          u"<td style='text-align:right;font-size:100%;font-weight:bold'>5</td></tr>"
                          u"<tr><td style='padding-left:30px;font-size:100%;font-weight:bold'>&nbsp;</td>"
                          u"<td style='text-align:right;font-size:100%;font-weight:bold'>3</td></tr>"
                          u"</table>");

    calc.SetNoCalcModeRow(1);
    // Adding 0 keeps the row's own value of 2. The total drops from 5 to 2 because sub-rows no
    // longer count.
    calc.Add(11, 5, 0);
    EXPECT_EQ(Total(11, 5), 2);
}

TEST_F(CxTabCalcTest, EmptyAndAllZeroTablesWriteOnlyTheFirstHeaderCell) {
    // No column header and no row follows the first cell, so the row and the table close at once.
    const std::u16string empty = std::u16string(kHead) + u"</tr></table>";
    EXPECT_EQ(Html(), empty);
    calc.GetRows().Map(1, 0)->SetTitle(u"a");
    calc.GetCols().Map(2, 0)->SetTitle(u"b");
    // Both lines have titles, but their totals are 0, so neither is written.
    calc.Add(1, 2, 0);
    EXPECT_EQ(Html(), empty);
    // A value that is not a number counts as non-zero.
    calc.Set(1, 2, std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(Has(Html(), u">a</td>"));
}

// Rows 1 > 2 > 3 are all open, so the deepest line is visible at level 3, where the padding is 45
// pixels and the bold weight is gone.
TEST_F(CxTabCalcTest, StylesAndBoldStopAtLevelThree) {
    calc.GetRows().Map(1, 0)->SetStyle(u"color:red")->Expand(1);
    calc.GetRows().Map(2, 1)->Expand(1);
    calc.GetRows().Map(3, 2)->SetTitle(u"deep");
    calc.GetCols().Map(7, 0)->SetStyle(u"color:blue")->SetTitle(u"c");
    calc.Add(3, 7, 1);
    const std::u16string html = Html();
    EXPECT_TRUE(Has(html, u"<td style='padding-left:15px;color:red;font-size:100%;font-weight:bold'>"));
    // The row's style comes before the column's. In CSS the later of two equal properties wins, so
    // the number is shown blue.
    EXPECT_TRUE(
        Has(html, u"<td style='text-align:right;color:red;color:blue;font-size:100%;font-weight:bold'>"));
    EXPECT_TRUE(Has(html, u"<td style='padding-left:45px;font-size:100%'>deep</td>"
                          u"<td style='text-align:right;color:blue;font-size:100%'>1</td>"));
    EXPECT_EQ(calc.MaxVisibleDeep(&calc.GetRows()), 3);
    EXPECT_EQ(calc.MaxVisibleDeep(calc.GetRows().GetLine(2)), 3);
}

TEST_F(CxTabCalcTest, VisibilityModesAndCollapsedLines) {
    // 1 collapsed > (2 normal, 3 always shown); 4 never shown and open > 5; 6 always closed > 7.
    calc.GetRows().Map(1, 0)->SetTitle(u"r1");
    calc.GetRows().Map(2, 1)->SetTitle(u"r2");
    calc.GetRows().Map(3, 1)->SetTitle(u"r3")->SetFlags(TABLINE_ALWAYSSHOWN);
    calc.GetRows().Map(4, 0)->SetTitle(u"r4")->SetFlags(TABLINE_NEVERSHOWN | TABLINE_EXPANDED);
    calc.GetRows().Map(5, 4)->SetTitle(u"r5");
    calc.GetRows().Map(6, 0)->SetTitle(u"r6")->SetFlags(3 | TABLINE_ALWAYSCLOSED);
    calc.GetRows().Map(7, 6)->SetTitle(u"r7");
    calc.GetCols().Map(9, 0)->SetTitle(u"c");
    // Row 1 gets no value of its own; its total of 2 comes from rows 2 and 3. Lines with a total
    // of 0 would not be written at all, which would blur the checks below.
    for (long r = 2; r <= 7; ++r)
        calc.Add(r, 9, 1);
    const std::u16string html = Html();
    EXPECT_EQ(Total(1, 9), 2);
    EXPECT_TRUE(Has(html, u"<a href='strvars:CxTabCalc:action=0:id=1:rows=1'>[+] r1</a>"));
    EXPECT_FALSE(Has(html, u"r2"));
    // Row 3 is written although its parent is closed, and it keeps the padding of its own level 2.
    EXPECT_TRUE(Has(html, u"<td style='padding-left:30px;font-size:100%;font-weight:bold'>r3</td>"));
    EXPECT_FALSE(Has(html, u"r4"));
    // Row 4 is left out, so its child moves up and is drawn with the padding of a first-level
    // line.
    EXPECT_TRUE(Has(html, u"<td style='padding-left:15px;font-size:100%;font-weight:bold'>r5</td>"));
    EXPECT_TRUE(Has(html, u">r6</td>")); // always closed: no link
    EXPECT_FALSE(Has(html, u"r7"));
    EXPECT_EQ(calc.GetRows().IsLineVisible(2), 0);
    EXPECT_EQ(calc.GetRows().IsLineVisible(3), 1);
    EXPECT_EQ(calc.GetRows().IsLineExpandble(1), 1);
    EXPECT_EQ(calc.GetRows().IsLineExpandble(6), 0);
    // An unknown id counts as not visible and does no harm.
    EXPECT_EQ(calc.GetRows().IsLineVisible(99), 0);
}

TEST_F(CxTabCalcTest, MapAndCellErrorsAreReportedAndLeaveNoTrace) {
    // The parent 77 does not exist, so nothing is added, and id 5 is still free for the next Map.
    EXPECT_EQ(calc.GetRows().Map(5, 77), nullptr);
    EXPECT_EQ(Errors(), u"Не найдена линия ID = 77");
    ASSERT_NE(calc.GetRows().Map(5, 0), nullptr);
    EXPECT_EQ(calc.GetRows().Map(5, 0), nullptr);
    EXPECT_EQ(Errors(), u"Линия с кодом ID = 5 уже присутствует в таблице");
    // A line cannot be its own parent, because id 6 is looked up before it is added.
    EXPECT_EQ(calc.GetRows().Map(6, 6), nullptr);
    EXPECT_EQ(Errors(), u"Не найдена линия ID = 6");
    calc.GetCols().Map(1, 0);

    // Row 8 and column 9 are both unknown; the row is looked up first, so only it is named.
    EXPECT_EQ(calc.Add(8, 9, 1), 0);
    EXPECT_EQ(Errors(), u"Строка с кодом 8 не найдена");
    EXPECT_EQ(calc.Mul(5, 9, 1), 0);
    EXPECT_EQ(Errors(), u"Колонка с кодом 9 не найдена");
    EXPECT_EQ(calc.Get(0, 0)->dValue, 0);
    EXPECT_EQ(calc.Set(5, 1, 4), 1);
    // Multiplies the stored 4 by 2.5, which gives 10.
    EXPECT_EQ(calc.Mul(5, 1, 2.5), 1);
    EXPECT_EQ(calc.Get(5, 1)->dValue, 10);

    // Mapping after values were added rebuilds the cells from empty.
    calc.GetRows().Map(6, 5);
    EXPECT_EQ(calc.Get(5, 1)->dValue, 0);
}

TEST_F(CxTabCalcTest, LinksToggleExpansionAndForeignLinksAreIgnored) {
    calc.GetRows().Map(1, 0)->SetTitle(u"r1");
    calc.GetRows().Map(2, 1)->SetTitle(u"r2");
    calc.GetCols().Map(3, 0)->SetTitle(u"c3");
    calc.GetCols().Map(4, 3)->SetTitle(u"c4");
    // The value sits in the deepest cell, so all four lines have a total other than 0 and only the
    // closed state can hide them.
    calc.Add(2, 4, 1);
    EXPECT_FALSE(Has(Html(), u"r2"));

    // Each entry breaks one part of a valid link: the class name, the action, the id, the row or
    // column choice, or the scheme. All of them must return 0 and change no flag.
    const char16_t* ignored[] = {
        u"strvars:Other:action=0:id=1:rows=1",
        u"strvars:CxTabCalc:action=1:id=1:rows=1",
        u"strvars:CxTabCalc:action=0:id=99:rows=1",
        u"strvars:CxTabCalc:action=0:id=1:rows=0", // no column 1
        u"http://example.org/",
    };
    for (const char16_t* url : ignored)
        EXPECT_EQ(calc.OnProcessURL(url), 0)
            << std::string(url, url + std::char_traits<char16_t>::length(url));
    EXPECT_EQ(calc.GetRows().GetLine(1)->GetFlags(), 3u);

    EXPECT_EQ(calc.OnProcessURL(u"strvars:CxTabCalc:action=0:id=1:rows=1"), 1);
    EXPECT_TRUE(Has(Html(), u"r2"));
    EXPECT_EQ(calc.OnProcessURL(u"strvars:CxTabCalc:action=0:id=3:rows=0"), 1);
    EXPECT_TRUE(Has(Html(), u"<a href='strvars:CxTabCalc:action=0:id=3:rows=0'>[-] c3</a>"));
    EXPECT_TRUE(Has(Html(), u"c4"));
    EXPECT_TRUE(calc.IsCalculated()); // expanding does not sum again
    // The same link works both ways: the second call closes the row that the first one opened.
    EXPECT_EQ(calc.OnProcessURL(u"strvars:CxTabCalc:action=0:id=1:rows=1"), 1);
    EXPECT_FALSE(Has(Html(), u"r2"));
}

TEST_F(CxTabCalcTest, KeptExpansionSurvivesARefill) {
    // Maps the same ids each time after a Reset. The new lines are other objects, so the kept
    // state can be matched to them only by id.
    auto Fill = [&] {
        calc.Reset();
        calc.GetRows().Map(1, 0);
        calc.GetRows().Map(2, 1);
        calc.GetRows().Map(3, 0)->Expand(1);
        calc.GetRows().Map(4, 3);
        calc.GetCols().Map(10, 0);
        calc.GetCols().Map(11, 10);
    };
    Fill();
    // Changed after the mapping: row 1 and column 10 are opened by hand and row 3 is closed by
    // hand.
    calc.GetRows().GetLine(1)->Expand(1);
    calc.GetRows().GetLine(3)->Expand(0);
    calc.GetCols().GetLine(10)->Expand(1);
    calc.KeepExpanded();
    Fill();
    calc.RestoreExpanded();
    EXPECT_EQ(calc.GetRows().GetLine(1)->GetFlags() & TABLINE_EXPANSION, TABLINE_EXPANDED);
    // Only open lines are remembered. The closing of row 3 is lost, and the Expand(1) from Fill
    // stands.
    EXPECT_EQ(calc.GetRows().GetLine(3)->GetFlags() & TABLINE_EXPANSION, TABLINE_EXPANDED); // as mapped
    EXPECT_EQ(calc.GetCols().GetLine(10)->GetFlags() & TABLINE_EXPANSION, TABLINE_EXPANDED);
    EXPECT_EQ(calc.GetRows().GetLine(0)->GetFlags(), 7u);

    // With nothing remembered, RestoreExpanded leaves row 1 closed as Fill maps it.
    calc.ClearExpanded();
    Fill();
    calc.RestoreExpanded();
    EXPECT_EQ(calc.GetRows().GetLine(1)->GetFlags() & TABLINE_EXPANSION, TABLINE_COLLAPSED);
}

} // namespace
