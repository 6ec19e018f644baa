// The summary tree: lines under their parents, values and the totals pass, the stable sort.

#include "tandor2/reportengine/SummaryLines.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace {

using Lines = CSummaryLines<CDoubleArr>;
using Line = CSummaryLine<CDoubleArr>;

// Adds one number at a time, so the row is as long as the list given.
CDoubleArr Row(std::initializer_list<double> values) {
    CDoubleArr row;
    for (double v : values)
        row.Add(v);
    return row;
}

// Copies exactly GetSize() numbers, so comparing the vectors checks the length of a row as well as
// its values.
std::vector<double> Values(const CDoubleArr& row) {
    return std::vector<double>(row.GetData(), row.GetData() + row.GetSize());
}

TEST(SummaryLinesTest, LinesJoinKnownParentsOnlyAndKeysStayUnique) {
    Lines tree;
    // The arguments are the key, the parent's key (0 is the root), the title, the user data and
    // the number to sort by. A parent has to be added before its children.
    EXPECT_TRUE(tree.AddLine(1, 0, u"A", 7, 1));
    EXPECT_TRUE(tree.AddLine(2, 1, u"", 0, 1));
    const struct {
        const char* name;
        LONG key, parent;
    } refused[] = {
        {"a parent never added", 3, 42},
        {"a key already there", 2, 0},
        {"the root's key", 0, 0},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        // Set by hand so that a refused line can be seen to leave the totals valid.
        tree.m_bTotalsValid = 1;
        EXPECT_FALSE(tree.AddLine(c.key, c.parent, u"X", 0, 0));
        EXPECT_EQ(tree.m_bTotalsValid, 1);
    }
    EXPECT_EQ(tree.GetLineCount(), 2);
    ASSERT_EQ(tree.m_subLines.GetSize(), 1);
    Line* a = tree.FindLine(1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(CString(a->GetTitle()), CString(u"A"));
    EXPECT_EQ(a->m_nUserData, 7);
    EXPECT_EQ(a->m_pParent, &tree);
    // The refused duplicate under the root left line 2 where it was.
    Line* b = tree.FindLine(2);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->m_pParent, a);
    EXPECT_EQ(b->GetTitle(), nullptr); // an empty title is none
    // Values for an unknown key are refused too; no line is made for them.
    EXPECT_FALSE(tree.AddValues(42, Row({1})));
}

TEST(SummaryLinesTest, TotalsHoldEveryLineBeneathAndRowsGrowToTheLongest) {
    Lines tree;
    tree.AddLine(1, 0, u"A", 0, 0);
    tree.AddLine(2, 1, u"A1", 0, 0);
    tree.AddLine(3, 1, u"A2", 0, 0);
    tree.AddLine(4, 0, u"B", 0, 0);
    tree.AddValues(0, Row({100}));
    tree.AddValues(1, Row({1, 1, 5}));
    tree.AddValues(2, Row({2}));
    tree.AddValues(3, Row({3, 4}));
    tree.AddValues(3, Row({1}));
    // Pretends the totals are up to date, so the next AddValues has to clear the mark.
    tree.m_bTotalsValid = 1;
    tree.AddValues(4, Row({10}));
    EXPECT_EQ(tree.m_bTotalsValid, 0);
    tree.CalcTotals();
    // The first column is 100 + 1 + 2 + 4 + 10 = 117, the root's own values included; the second
    // is 1 + 4 and the third 5.
    EXPECT_EQ(Values(tree.m_totals), (std::vector<double>{117, 5, 5}));
    // The root's own row was padded with zeros to the three columns of its totals.
    EXPECT_EQ(Values(tree), (std::vector<double>{100, 0, 0}));
    EXPECT_EQ(Values(tree.FindLine(1)->m_totals), (std::vector<double>{7, 5, 5}));
    // The longer row of line 1 kept its tail when line 3 added a shorter one.
    EXPECT_EQ(Values(*tree.FindLine(1)), (std::vector<double>{1, 1, 5}));
    EXPECT_EQ(Values(*tree.FindLine(3)), (std::vector<double>{4, 4}));
    EXPECT_EQ(Values(tree.FindLine(4)->m_totals), (std::vector<double>{10}));
}

TEST(SummaryLinesTest, SortKeepsTheOrderOfAddingForEqualNumbers) {
    Lines tree;
    tree.AddLine(1, 0, u"first five", 0, 5);
    tree.AddLine(2, 0, u"two", 0, 2);
    tree.AddLine(3, 0, u"second five", 0, 5);
    tree.SortSubLines();
    std::vector<LONG> order;
    for (INT_PTR i = 0; i < tree.m_subLines.GetSize(); ++i)
        order.push_back(tree.m_subLines[i]->m_nKey);
    EXPECT_EQ(order, (std::vector<LONG>{2, 1, 3}));
}

TEST(SummaryLinesTest, CopyAndAddOfValueRows) {
    CDoubleArr row = Row({1, 2, 3});
    // Adding a row sums by position, unlike adding a number, which appends: 1 + 1 = 2 and the
    // longer tail stays.
    row.Add(Row({1}));
    EXPECT_EQ(Values(row), (std::vector<double>{2, 2, 3}));
    CDoubleArr copy = Row({9, 9, 9, 9});
    // Copy replaces the row and shortens it from four numbers to one.
    copy.Copy(Row({5}));
    EXPECT_EQ(Values(copy), (std::vector<double>{5}));
}

} // namespace
