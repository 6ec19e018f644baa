// The outside organisation's quarterly form (HTML resource 7955) filled the way its report fills it:
// every name pattern resolved with the keys of a fixture of result rows, the counts summed per name,
// and the workbook checked cell by cell, in LibreOffice where it is installed.

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "pelmarlib/core/CxString.h"
#include "pelmarlib/core/NumberFormat.h"
#include "tandor2/exchange/CXML2HTML.h"
#include "tests/support/TempFolder.h"

namespace {

// Fixture() builds result rows, each a set of keys with a count, and Fill() turns every row into
// names by putting its keys into the workbook's patterns, then writes one sum per name. The single
// test fills a freshly loaded book, then checks its HTML, its XML and, through a CSV conversion,
// the numbers of its first sheet against kExpected. Fill() must run before GetHTML() and GetXML(),
// and it leaves in resolved the patterns that the test counts. kExpected follows from the
// fixture's numbers, so a change to either one needs the other recalculated.
struct ResultRow {
    std::map<std::u16string, std::u16string> keys;
    int count;
};

// The keys each indicator's statement sets, as the report does.
std::vector<ResultRow> Fixture() {
    std::vector<ResultRow> rows;
    const auto first = [&](LPCTSTR type, LPCTSTR sex, LPCTSTR cc, int count) {
        // Dup and Dup2 have the same value in every one of these rows, so they separate nothing,
        // but a pattern that names them can be resolved. The same counts land in several form
        // rows: 1, 2, 4 with total 7 stand in rows 6, 7 and 9.
        rows.push_back({{{u"Table", u"FirstByRiskGroupAndCloseContacts"},
                         {u"ClientType", type},
                         {u"Sex", sex},
                         {u"CC", cc},
                         {u"Dup", u"1"},
                         {u"Dup2", u"1"}},
                        count});
    };
    // Row 8 adds both CC values: Male 1 + 3 = 4, Female 2 + 5 = 7, Trans 4, total 15. Row 10 takes
    // only Yes: 3, 5, total 8.
    first(u"IDU", u"Male", u"No", 1);
    first(u"IDU", u"Female", u"No", 2);
    first(u"IDU", u"Trans", u"No", 4);
    first(u"IDU", u"Male", u"Yes", 3);
    first(u"IDU", u"Female", u"Yes", 5);
    // This 10 appears in none of the rows 6 to 10, which count IDU alone; a sum that ignored the
    // client type would show it.
    first(u"Partners", u"Male", u"No", 10);

    const auto isPartner = [](const std::u16string& type) { return type == u"IDU" || type == u"Partners"; };
    const auto isTotal = [&](const std::u16string& type) {
        return isPartner(type) || type == u"Family" || type == u"Children";
    };
    // One row per risk group and sex: IDU 1/2, Partners 10/20, Family 100/200, Children 1000/2000, all
    // times the indicator's factor; and a group of no cell.
    const auto groups = [&](LPCTSTR table, int factor, bool bTotalKey, LPCTSTR consult) {
        // Powers of ten keep the groups apart in a sum: FirstPsySoc Male is 2 * (1 + 10 + 100 +
        // 1000) = 2222. Other would add its 5 to any total that wrongly took it in.
        const std::pair<LPCTSTR, int> types[] = {
            {u"IDU", 1}, {u"Partners", 10}, {u"Family", 100}, {u"Children", 1000}, {u"Other", 5}};
        for (const auto& [type, base] : types) {
            for (const auto& [sex, times] : {std::pair<LPCTSTR, int>{u"Male", 1}, {u"Female", 2}}) {
                ResultRow row{{{u"Table", table}, {u"ClientType", type}, {u"Sex", sex}},
                              base * times * factor};
                // A row gets either isTotal or IDU_Partner, never both, so a pattern asking for
                // the absent key stays unresolved for it.
                if (bTotalKey)
                    row.keys[u"isTotal"] = isTotal(type) ? u"Yes" : u"No";
                else
                    row.keys[u"IDU_Partner"] = isPartner(type) ? u"Yes" : u"No";
                // Without a consult the key is left out altogether, not set to an empty value.
                if (consult)
                    row.keys[u"ConsultName"] = consult;
                rows.push_back(row);
            }
        }
    };
    groups(u"ServiceConsTestResult", 1, false, u"HTC");
    // Another ConsultName makes another name, so the Male total of row 11 stays 1 + 10 = 11 and
    // does not become 61.
    rows.push_back({{{u"Table", u"ServiceConsTestResult"},
                     {u"ClientType", u"IDU"},
                     {u"Sex", u"Male"},
                     {u"IDU_Partner", u"Yes"},
                     {u"ConsultName", u"Other"}},
                    50});
    // With the extra 8 below, the grand total is 2222 + 4444 + 8 = 6674 and the IDU total 2 + 4 +
    // 8 = 14, while the sex columns do not change.
    groups(u"FirstPsySoc", 2, true, nullptr);
    // A sex of no column reaches the totals only.
    rows.push_back(
        {{{u"Table", u"FirstPsySoc"}, {u"ClientType", u"IDU"}, {u"Sex", u"Child"}, {u"isTotal", u"Yes"}}, 8});
    // In the three IDU_Partner tables Family and Children stay out of the sum: SRH Male is 3 + 30
    // = 33, not 3333.
    groups(u"SRH", 3, false, nullptr);
    groups(u"ART", 4, false, nullptr);
    groups(u"MAT", 5, false, nullptr);
    groups(u"HCV", 6, true, nullptr);
    groups(u"TB", 7, true, nullptr);
    // Here Trans does have a column: 9 shows in the TB total row and the IDU row, and raises their
    // totals to 23340 and 30.
    rows.push_back(
        {{{u"Table", u"TB"}, {u"ClientType", u"IDU"}, {u"Sex", u"Trans"}, {u"isTotal", u"Yes"}}, 9});
    return rows;
}

// Rows 6 to 37, columns Male, Female, Transgender, Total ("" for a cell left empty).
const std::vector<std::vector<std::string>> kExpected = {
    {"1", "2", "4", "7"},
    {"1", "2", "4", "7"},
    {"4", "7", "4", "15"},
    {"1", "2", "4", "7"},
    {"3", "5", "", "8"},
    {"11", "22", "", "33"},
    {"1", "2", "", "3"},
    {"10", "20", "", "30"},
    {"2222", "4444", "", "6674"},
    {"2", "4", "", "14"},
    {"20", "40", "", "60"},
    {"200", "400", "", "600"},
    {"2000", "4000", "", "6000"},
    {"33", "66", "", "99"},
    {"3", "6", "", "9"},
    {"30", "60", "", "90"},
    {"44", "88", "", "132"},
    {"4", "8", "", "12"},
    {"40", "80", "", "120"},
    {"55", "110", "", "165"},
    {"5", "10", "", "15"},
    {"50", "100", "", "150"},
    {"6666", "13332", "", "19998"},
    {"6", "12", "", "18"},
    {"60", "120", "", "180"},
    {"600", "1200", "", "1800"},
    {"6000", "12000", "", "18000"},
    {"7777", "15554", "9", "23340"},
    {"7", "14", "9", "30"},
    {"70", "140", "", "210"},
    {"700", "1400", "", "2100"},
    {"7000", "14000", "", "21000"},
};

// Commas and line breaks inside quotes belong to the field, and a doubled quote gives one quote
// character. Parsing starts with one empty row, and each line break opens another, so text ending
// in a line break leaves an empty last row.
std::vector<std::vector<std::string>> ParseCsv(const std::string& text) {
    std::vector<std::vector<std::string>> rows(1);
    std::string field;
    bool bQuoted = false;
    bool bHasField = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (bQuoted) {
            if (ch == '"' && i + 1 < text.size() && text[i + 1] == '"')
                field += text[++i];
            else if (ch == '"')
                bQuoted = false;
            else
                field += ch;
        } else if (ch == '"') {
            bQuoted = true;
        } else if (ch == ',' || ch == '\n') {
            rows.back().push_back(field);
            field.clear();
            if (ch == '\n')
                rows.emplace_back();
        } else if (ch != '\r') {
            field += ch;
        }
        bHasField = true;
    }
    // A last line without a line break still has its field pending here.
    if (bHasField && !field.empty())
        rows.back().push_back(field);
    return rows;
}

class QoltTemplateTest : public ::testing::Test {
protected:
    // The report's steps: resolve every pattern with each row's keys, sum per name, fill the cells.
    void Fill(CXML2HTML& book) {
        // Rows are summed in full before a cell is written, because several rows can share a name,
        // as both sexes do in a Total cell.
        std::map<std::u16string, int> counts;
        for (const ResultRow& row : Fixture()) {
            // Each row walks all patterns, since one row can feed several cells: an IDU Male row
            // counts in its own cell, its Total and the group sums.
            POSITION pos = book.GetPatterns().GetStartPosition();
            while (pos != nullptr) {
                CString pattern;
                int unused = 0;
                book.GetPatterns().GetNextAssoc(pos, pattern, unused);
                CxString name(pattern);
                // "{Sex}" with the value Male becomes "Sex.Male".
                for (const auto& [key, value] : row.keys)
                    name.ReplaceEx((u"{" + key + u"}").c_str(), (key + u"." + value).c_str());
                // A brace left over means the pattern needs a key this row does not set, so the
                // row is not counted there.
                if (name.Find(u'{') >= 0)
                    continue;
                resolved.insert(pattern.GetString());
                counts[name.GetString()] += row.count;
            }
        }
        for (const auto& [name, count] : counts)
            book.SetNamedCell(name.c_str(), LongToString(count));
    }

    // Original pattern texts, braces included, that at least one row resolved completely.
    std::set<std::u16string> resolved;
};

TEST_F(QoltTemplateTest, EveryPatternIsResolvedAndEveryCellFilled) {
    CxString text;
    text.LoadHTML(7955);
    ASSERT_FALSE(text.IsEmpty());
    CXML2HTML book(text, 1);
    ASSERT_EQ(book.GetReadError(), 0);
    ASSERT_EQ(book.GetWorkbook().m_arWorksheet.GetSize(), 3);
    // Five heading rows and the 32 rows of kExpected.
    EXPECT_EQ(book.GetWorkbook().m_arWorksheet[0]->m_Table.m_arRows.GetSize(), 37);
    // 32 rows of four named cells, each also a workbook name.
    EXPECT_EQ(book.GetWorkbook().m_Names.m_arNamedRange.GetSize(), 128);
    Fill(book);
    // A pattern whose keys no single fixture row provides would make the set smaller than the
    // pattern list.
    EXPECT_EQ(static_cast<INT_PTR>(resolved.size()), book.GetPatterns().GetCount());

    const CString html = book.GetHTML();
    EXPECT_NE(html.Find(u"<td style='width:13px'>&nbsp;</td><td style='width:176px'>&nbsp;</td>"
                        u"<td style='width:63px'>&nbsp;</td><td style='width:63px'>&nbsp;</td>"
                        u"<td style='width:63px'>&nbsp;</td><td style='width:63px'>&nbsp;</td></tr>"),
              -1);
    // Fill() sets no from or to, so the period's placeholders must come through unchanged.
    EXPECT_NE(html.Find(u"Period: {from} - {to}"), -1);
    EXPECT_NE(html.Find(u">23340</td>"), -1);
    EXPECT_NE(html.Find(u"background-color:#C0C0C0;"), -1);

    const CString xml = book.GetXML();
    // Only the cells the fixture leaves empty keep their NamedCell.
    int nEmpty = 0;
    for (const auto& line : kExpected)
        for (const std::string& cell : line)
            nEmpty += cell.empty() ? 1 : 0;
    // Must come to 26: the Transgender column is empty in all but six of the 32 rows.
    int nNamed = 0;
    for (int at = xml.Find(u"<NamedCell "); at >= 0; at = xml.Find(u"<NamedCell ", at + 1))
        ++nNamed;
    EXPECT_EQ(nNamed, nEmpty);
    EXPECT_NE(xml.Find(u"ss:Color=\"#C0C0C0\""), -1);

    // The skip ends the test here, after the HTML and XML checks have already run.
    if (std::system("command -v soffice >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "LibreOffice is not installed";
    testsupport::TempFolder temp;
    ASSERT_TRUE(temp.Make());
    temp.Write("qolt.xml", xml.ToUtf8());
    const std::string dir = temp.Native();
    // HOME points into the temporary folder, so soffice keeps its profile there. 44 and 34 are the
    // codes of the comma and the double quote that ParseCsv() expects.
    const std::string command = "cd '" + dir + "' && HOME='" + dir +
                                "' soffice --headless --convert-to csv:\"Text - txt - csv "
                                "(StarCalc)\":44,34,76 qolt.xml >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::vector<std::vector<std::string>> csv = ParseCsv(temp.Read("qolt.csv"));
    // Stops the test before the loop below would index past the end: its last line is csv[36].
    ASSERT_GE(csv.size(), 37u);
    EXPECT_EQ(csv[1].size() > 1 ? csv[1][1] : "", "Period: {from} - {to}");
    EXPECT_EQ(csv[4].size() > 5 ? csv[4][5] : "", "Total");
    for (size_t r = 0; r < kExpected.size(); ++r) {
        // Sheet row 6 is index 5.
        const std::vector<std::string>& line = csv[r + 5];
        for (size_t c = 0; c < 4; ++c) {
            // The two leading columns are skipped. A line cut short reads as "", which matches an
            // expected empty cell and fails against a number.
            const std::string got = c + 2 < line.size() ? line[c + 2] : "";
            EXPECT_EQ(got, kExpected[r][c]) << "row " << r + 6 << ", column " << c + 3;
        }
    }
}

} // namespace
