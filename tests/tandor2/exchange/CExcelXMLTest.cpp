// The SpreadsheetML reader: where each Cell lands, which texts belong to a cell, how texts are
// decoded, and the bounds that stop a file from outside.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "pelmarlib/app/PelmarApp.h"
#include "tandor2/exchange/CExcelXML.h"
#include "tests/support/TempFolder.h"

namespace {

// Row, column and sheet count from 0, while the file's ss:Index counts from 1. An empty string and
// null are different expectations: u"" means the cell was in the file without text, null means no
// cell was stored at that place.
struct Expect {
    int nRow;
    int nColumn;
    int nSheet;
    const char16_t* text; // null: no cell there
};

struct ReadCase {
    const char* name;
    std::string xml;
    std::vector<Expect> cells;
};

// The body goes in as it stands, without escaping, so a case can pass entities or broken markup
// through unchanged. The default namespace and the ss prefix name the same URI, which is why cases
// may write Data or ss:Data for the same element.
std::string Book(const std::string& body) {
    return "<?xml version=\"1.0\"?>\n<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
           "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">" +
           body + "</Workbook>";
}

// Each sheet gets the same name, so a book made of two calls can tell its sheets apart only by
// their position: the first is sheet 0, the second sheet 1.
std::string Sheet(const std::string& rows) {
    return "<Worksheet ss:Name=\"L\"><Table>" + rows + "</Table></Worksheet>";
}

class CExcelXMLTest : public ::testing::Test {
protected:
    // The reader returns only TRUE or FALSE; the reason of a failure is collected in the
    // application object and read back from here.
    CPelmarApp m_app;
};

// Some positions traced: ss:Index="4" puts x at column 3 and leaves column 1 without a cell. After
// a cell with MergeAcross="2" the next one is still column 1, because merged columns are not
// counted. A row with ss:Index="5" is row 4, and the unnumbered row after it is row 5. Decoding is
// a single pass, so &amp;lt; ends as &lt; and not as a bare angle bracket.
TEST_F(CExcelXMLTest, CellsAreAddressedAndDecodedAsTheFileSays) {
    const std::vector<ReadCase> cases = {
        {"empty cell, then an index",
         Book(Sheet("<Row><Cell/><Cell ss:Index=\"4\"><Data ss:Type=\"String\">x</Data></Cell></Row>")),
         {{0, 0, 0, u""}, {0, 3, 0, u"x"}, {0, 1, 0, nullptr}}},
        {"a cell after a merged range",
         Book(Sheet("<Row><Cell ss:MergeAcross=\"2\"><Data ss:Type=\"String\">m</Data></Cell>"
                    "<Cell><Data ss:Type=\"String\">n</Data></Cell></Row>")),
         {{0, 0, 0, u"m"}, {0, 1, 0, u"n"}}},
        {"a second worksheet restarts rows",
         Book(Sheet("<Row><Cell><Data>a</Data></Cell></Row><Row><Cell><Data>b</Data></Cell></Row>") +
              Sheet("<Row><Cell><Data>c</Data></Cell></Row>")),
         {{1, 0, 0, u"b"}, {0, 0, 1, u"c"}, {1, 0, 1, nullptr}}},
        {"rich text gathers its formatting elements, blanks between cells are nobody's",
         Book(Sheet("<Row>\n  <Cell><ss:Data ss:Type=\"String\" xmlns=\"http://www.w3.org/TR/REC-html40\">"
                    "<B>a</B><Font html:Color=\"#FF0000\">b</Font></ss:Data>  </Cell>\n  "
                    "<Cell><Data ss:Type=\"String\">c</Data>\n </Cell></Row>")),
         {{0, 0, 0, u"ab"}, {0, 1, 0, u"c"}}},
        {"entities once, character references, the library's pairs left alone",
         Book(Sheet(
             "<Row><Cell><Data>&amp;lt;</Data></Cell><Cell><Data>a&#10;b</Data></Cell>"
             "<Cell><Data>#3 #1 #A</Data></Cell><Cell><Data>&lt;&gt;&quot;&apos;&#x41;&#1046;</Data></Cell>"
             "<Cell><Data>&nbsp;&unknown; &#0; &amp</Data></Cell></Row>")),
         {{0, 0, 0, u"&lt;"},
          {0, 1, 0, u"a\nb"},
          {0, 2, 0, u"#3 #1 #A"},
          {0, 3, 0, u"<>\"'AЖ"},
          {0, 4, 0, u"&nbsp;&unknown; &#0; &amp"}}},
        {"a byte-order mark, comments and instructions",
         "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- saved -->\n<?mso-application progid=\"Excel.Sheet\"?>" +
             Book(Sheet("<!-- rows --><Row><Cell><Data>p<!-- x -->q</Data></Cell></Row>")) + "\n<!-- end -->",
         {{0, 0, 0, u"pq"}}},
        {"rows numbered after a gap",
         Book(Sheet(
             "<Row><Cell><Data>1</Data></Cell></Row><Row ss:Index=\"5\"><Cell ss:Index=\"3\"><Data>5</Data>"
             "</Cell></Row><Row><Cell><Data>6</Data></Cell></Row>")),
         {{0, 0, 0, u"1"}, {4, 2, 0, u"5"}, {5, 0, 0, u"6"}, {1, 0, 0, nullptr}}},
        {"attributes decoded too, not kept",
         Book(Sheet(
             "<Row><Cell ss:Formula=\"=&quot;a&quot;\"><Data ss:Type=\"String\">v</Data></Cell></Row>")),
         {{0, 0, 0, u"v"}}},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        CExcelXML reader;
        // A failed load leaves nothing to compare, so it ends the whole test, later cases
        // included. The collected reason is fetched only when the assertion fails.
        ASSERT_TRUE(reader.LoadBytes(c.xml.data(), c.xml.size())) << m_app.GetErrorMessage(TRUE).ToUtf8();
        for (const Expect& e : c.cells) {
            LPCTSTR text = reader.GetCellText(e.nRow, e.nColumn, e.nSheet);
            if (e.text == nullptr) {
                EXPECT_EQ(text, nullptr) << e.nRow << "," << e.nColumn << "," << e.nSheet;
            } else {
                // This has to be fatal, since the next line builds a string from the pointer.
                ASSERT_NE(text, nullptr) << e.nRow << "," << e.nColumn << "," << e.nSheet;
                // Converting both sides compares the contents rather than the pointers, and lets a
                // mismatch print as readable UTF-8.
                EXPECT_EQ(CString(text).ToUtf8(), CString(e.text).ToUtf8());
            }
        }
    }
}

TEST_F(CExcelXMLTest, TheLastRowIsTheLastOneHoldingACell) {
    // The first sheet has four Row elements but the fourth holds no Cell, so its last row is 2 and
    // not 3.
    const std::string xml = Book(Sheet("<Row><Cell/></Row><Row><Cell/></Row><Row><Cell/></Row><Row></Row>") +
                                 Sheet("<Row><Cell/></Row>"));
    CExcelXML reader;
    ASSERT_TRUE(reader.LoadBytes(xml.data(), xml.size()));
    EXPECT_EQ(reader.GetLastRow(0), 2);
    EXPECT_EQ(reader.GetLastRow(1), 0);
    // A sheet that does not exist answers 0, the same as a sheet whose only cell is in row 0, so
    // the result alone cannot tell a caller that the sheet is there.
    EXPECT_EQ(reader.GetLastRow(7), 0);
}

TEST_F(CExcelXMLTest, FilesBeyondTheBoundsOrMalformedFailWithTheirReason) {
    // A lower bound on cells, so the case stays small; the default is CExcelXML::kMaxCells.
    constexpr size_t kFewCells = 20000;
    std::string manyCells;
    {
        std::string row = "<Row>";
        // 16384 cells fill a row exactly to the last permitted column. One more would fail on the
        // column number before the bound on cells was reached.
        for (int i = 0; i < 16384; ++i)
            row += "<Cell/>";
        row += "</Row>";
        std::string rows;
        // 20000 / 16384 + 1 gives 2 rows, so 32768 cells are offered against a bound of 20000.
        const size_t nRows = kFewCells / 16384 + 1;
        rows.reserve(row.size() * nRows);
        for (size_t r = 0; r < nRows; ++r)
            rows += row;
        manyCells = Book(Sheet(rows));
    }
    std::string deep;
    {
        std::string open, close;
        // The B elements alone exceed the limit, so the case holds whether or not the enclosing
        // Workbook, Table and Cell count towards the depth.
        for (int i = 0; i < CExcelXML::kMaxDepth + 1; ++i) {
            open += "<B>";
            close += "</B>";
        }
        deep = Book(Sheet("<Row><Cell><ss:Data>" + open + "x" + close + "</ss:Data></Cell></Row>"));
    }
    const struct {
        const char* name;
        std::string xml;
        const char* reason; // part of the collected text
    } cases[] = {
        {"text ending inside an element", "<Workbook><Worksheet><Table><Row><Cell>", "18908"},
        {"unclosed element", Book(Sheet("<Row><Cell><Data>x</Data></Cell>")), "18909"},
        {"wrong end tag", Book(Sheet("<Row><Cell></Row></Cell>")), "18909"},
        {"attribute without quotes", Book(Sheet("<Row><Cell ss:Index=4/></Row>")), "18910"},
        {"column index past the sheet", Book(Sheet("<Row><Cell ss:Index=\"16385\"/></Row>")),
         "Номер столбца"},
        {"column index below 1", Book(Sheet("<Row><Cell ss:Index=\"-3\"/></Row>")), "Номер столбца"},
        {"column counted past the sheet", Book(Sheet("<Row><Cell ss:Index=\"16384\"/><Cell/></Row>")),
         "Номер столбца"},
        {"too many cells", manyCells, "Слишком много ячеек"},
        {"nesting too deep", deep, "Вложенность"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Called for its effect: it empties the collected text, so the reason found below can only
        // come from this case.
        m_app.GetErrorMessage(TRUE);
        CExcelXML reader;
        // The bound must be set before loading, because it is checked while the cells are being
        // read.
        reader.SetMaxCells(kFewCells);
        EXPECT_FALSE(reader.LoadBytes(c.xml.data(), c.xml.size()));
        EXPECT_NE(m_app.GetErrorMessage(TRUE).ToUtf8().find(c.reason), std::string::npos);
        // The bound also holds after a refusal: the reader stops before it stores a cell too many,
        // instead of counting them afterwards.
        EXPECT_LE(reader.GetCellCount(), kFewCells);
    }
}

TEST_F(CExcelXMLTest, AMissingFileFailsWithoutAMessageAndAFileIsReadWhole) {
    testsupport::TempFolder folder;
    ASSERT_TRUE(folder.Make());
    m_app.GetErrorMessage(TRUE);
    CExcelXML missing;
    EXPECT_FALSE(missing.Load(folder.Path(u"none.xml")));
    // A missing file is told from a damaged one only by the empty text; both make Load return
    // FALSE.
    EXPECT_TRUE(m_app.GetErrorMessage(TRUE).IsEmpty());

    // A FIFO or a device in the workbook's place: refused with its reason, never waited for.
    ASSERT_EQ(::mkfifo((folder.Native() + "/fifo.xml").c_str(), 0600), 0);
    // Reading /dev/zero never reaches an end, and opening a FIFO for reading normally blocks until
    // a writer appears. If Load stopped checking the kind of file, this test would hang or grow
    // rather than fail an expectation. The symbolic link also shows that the check looks at the
    // target.
    ASSERT_EQ(::symlink("/dev/zero", (folder.Native() + "/zero.xml").c_str()), 0);
    for (LPCTSTR name : {u"fifo.xml", u"zero.xml"}) {
        CExcelXML special;
        EXPECT_FALSE(special.Load(folder.Path(name)));
        EXPECT_NE(m_app.GetErrorMessage(TRUE).Find(u"Файл испорчен или это не книга XML"), -1);
    }

    // A letter of two bytes in UTF-8 shows that the path through a file decodes the text just as
    // LoadBytes does.
    const std::string xml = Book(Sheet("<Row><Cell><Data>Ж</Data></Cell></Row>"));
    folder.Write("book.xml", xml);
    CExcelXML reader;
    ASSERT_TRUE(reader.Load(folder.Path(u"book.xml")));
    EXPECT_EQ(CString(reader.GetCellText(0, 0, 0)).ToUtf8(), "Ж");
}

} // namespace
