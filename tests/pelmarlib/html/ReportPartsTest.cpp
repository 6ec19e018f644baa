#include "pelmarlib/html/ReportParts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A page as a report writes it: a title, a table of rows marked in parts of nPartChars, totals.
CString MarkedPage(int nRows, int nPartChars) {
    CAccStringT acc;
    acc.Append(u"<html><body><h1>Итоги</h1>");
    acc.Append(reportparts::kTableBefore);
    acc.Append(u"<table><tr><td>Код</td><td>Визитов</td></tr>");
    CReportPartMarks marks(acc, nPartChars);
    marks.BeginRows();
    for (int i = 1; i <= nRows; ++i) {
        CString row;
        // A nested table, as the distribution's diagrams are: parts end only where a row does.
        row.Format(u"<tr><td>K%d</td><td><table><tr><td>%d</td></tr></table></td></tr>", i, i % 7);
        acc.Append(row);
        marks.RowDone();
    }
    marks.EndRows();
    acc.Append(u"</table>");
    acc.Append(reportparts::kTableAfter);
    acc.Append(u"<p>Всего: 12345</p></body></html>");
    return CString(acc.GetString());
}

// The client rows ("K..") of a text, in order.
std::vector<std::string> Codes(const CString& page) {
    const std::string text = page.ToUtf8();
    std::vector<std::string> codes;
    for (size_t pos = 0; (pos = text.find("<td>K", pos)) != std::string::npos;) {
        const size_t end = text.find("</td>", pos);
        codes.push_back(text.substr(pos + 4, end - pos - 4));
        pos = end;
    }
    return codes;
}

TEST(ReportPartsTest, ThePartsTogetherHoldEveryRowOnceAndEachHoldsThePageAroundTheTable) {
    struct Case {
        int rows;
        int partChars;
        int parts;
    } cases[] = {
        {10, 1, 10},     // a row a part
        {10, 120, 5},    // two rows a part
        {7, 120, 4},     // the last part shorter
        {40, 100000, 1}, // all in one part: shown as it is
        {0, 1, 1},       // no rows
    };
    for (const Case& c : cases) {
        const CString page = MarkedPage(c.rows, c.partChars);
        CReportParts parts;
        EXPECT_EQ(parts.Load(page), c.parts > 1) << c.rows << "/" << c.partChars;
        ASSERT_EQ(parts.GetPartCount(), c.parts) << c.rows << "/" << c.partChars;
        if (c.parts == 1)
            continue;
        EXPECT_EQ(parts.GetRowCount(), c.rows);
        std::vector<std::string> all;
        long nextRow = 0;
        for (int n = 0; n < parts.GetPartCount(); ++n) {
            const CString part = parts.GetPart(n);
            const auto codes = Codes(part);
            EXPECT_EQ(parts.GetFirstRow(n), nextRow);
            EXPECT_EQ(static_cast<long>(codes.size()), parts.GetPartRows(n));
            nextRow += parts.GetPartRows(n);
            all.insert(all.end(), codes.begin(), codes.end());
            // The title, the table's head and the totals stand in every part, the bar above and
            // below the table.
            EXPECT_GE(part.Find(u"<h1>Итоги</h1>"), 0);
            EXPECT_GE(part.Find(u"<tr><td>Код</td><td>Визитов</td></tr>"), 0);
            EXPECT_GE(part.Find(u"<p>Всего: 12345</p></body></html>"), 0);
            CString from;
            from.Format(u"строки %ld–%ld из %d", parts.GetFirstRow(n) + 1, nextRow, c.rows);
            EXPECT_GE(part.Find(from), 0) << part.ToUtf8();
            EXPECT_EQ(part.Find(u"<table>"), part.Find(u"</div>") + 6) << "the bar comes before the table";
        }
        EXPECT_EQ(all, Codes(page)) << c.rows << "/" << c.partChars;
        EXPECT_EQ(nextRow, c.rows);
    }
}

TEST(ReportPartsTest, ThePartsBarLinksTheNeighboursTheNearPartsAndBothEnds) {
    const CString page = MarkedPage(30, 1);
    CReportParts parts;
    ASSERT_TRUE(parts.Load(page));
    const CString first = parts.GetPart(0);
    EXPECT_LT(first.Find(u"Предыдущая"), 0);
    EXPECT_GE(first.Find(u"<a href=\"part:2\" id=\"part-next\">Следующая ›</a>"), 0);
    EXPECT_GE(first.Find(u"<a href=\"part:2\">Следующая ›</a>"), 0) << "the bar below the table";
    EXPECT_GE(first.Find(u"<b>1</b>"), 0);
    EXPECT_GE(first.Find(u"<a href=\"part:30\">30</a>"), 0);
    EXPECT_LT(first.Find(u"href=\"part:10\""), 0) << "far parts are left out";
    const CString middle = parts.GetPart(14);
    for (const char16_t* link : {u"<a href=\"part:14\" id=\"part-previous\">‹ Предыдущая</a>",
                                 u"<a href=\"part:16\">Следующая ›</a>", u"<a href=\"part:1\">1</a> …",
                                 u"<a href=\"part:11\">11</a>", u"<a href=\"part:19\">19</a> …",
                                 u"<a href=\"part:30\">30</a>", u"<b>15</b>"})
        EXPECT_GE(middle.Find(link), 0) << CString(link).ToUtf8();
    EXPECT_LT(parts.GetPart(29).Find(u"Следующая"), 0);

    struct Link {
        const char16_t* url;
        int part;
    } links[] = {{u"part:1", 0}, {u"part:30", 29}, {u"part:31", -1}, {u"part:0", -1},
                 {u"part:", -1}, {u"part:2x", -1}, {u"part:-1", -1}, {u"local://2", -1}};
    for (const Link& l : links)
        EXPECT_EQ(parts.PartOfLink(l.url), l.part) << CString(l.url).ToUtf8();
}

// Printed one after another, the parts are the whole page: the title once, first; every row once;
// the totals once, last; the table's head on each.
TEST(ReportPartsTest, ThePrintedPartsAreTheWholePage) {
    const CString page = MarkedPage(7, 120);
    CReportParts parts;
    ASSERT_TRUE(parts.Load(page));
    ASSERT_EQ(parts.GetPartCount(), 4);
    CString printed;
    std::vector<std::string> rows;
    for (int n = 0; n < parts.GetPartCount(); ++n) {
        const CString part = parts.GetPrintPart(n);
        EXPECT_EQ(part.Find(u"<html><body>"), 0) << n;
        EXPECT_GE(part.Find(u"<tr><td>Код</td><td>Визитов</td></tr>"), 0) << n;
        EXPECT_LT(part.Find(u"part:"), 0) << "no bar in print";
        EXPECT_LT(part.Find(u"<!--"), 0) << "no marks";
        const auto codes = Codes(part);
        rows.insert(rows.end(), codes.begin(), codes.end());
        printed += part;
    }
    EXPECT_EQ(rows, Codes(page));
    const auto count = [&printed](const char16_t* text) {
        int n = 0;
        for (int pos = 0; (pos = printed.Find(text, pos)) >= 0; ++pos)
            ++n;
        return n;
    };
    EXPECT_EQ(count(u"<h1>Итоги</h1>"), 1);
    EXPECT_EQ(printed.Find(u"<h1>Итоги</h1>"), CString(u"<html><body>").GetLength());
    EXPECT_EQ(count(u"Всего"), 1);
    EXPECT_GE(parts.GetPrintPart(3).Find(u"<p>Всего: 12345</p></body></html>"), 0);
}

// Marks that do not add up leave the page whole, as it was built.
TEST(ReportPartsTest, APageWithMarksMissingOrBrokenIsOnePart) {
    const CString page = MarkedPage(10, 1);
    struct Case {
        const char16_t* from;
        const char16_t* to;
    } cases[] = {
        {u"<!--parts-->", u""},
        {u"<!--/parts-->", u""},
        {u"<!--rows-->", u""},
        {u"<!--/rows 10-->", u"<!--/rows ten-->"},
        {u"<!--part 5-->", u"<!--part 50-->"}, // more rows before it than the table has
    };
    for (const Case& c : cases) {
        CString broken = page;
        broken.Replace(c.from, c.to);
        CReportParts parts;
        EXPECT_FALSE(parts.Load(broken)) << CString(c.from).ToUtf8();
        EXPECT_EQ(parts.GetPartCount(), 1);
        EXPECT_EQ(parts.PartOfLink(u"part:1"), -1);
    }
    CReportParts plain;
    EXPECT_FALSE(plain.Load(u"<html><body><table><tr><td>1</td></tr></table></body></html>"));
}

} // namespace
