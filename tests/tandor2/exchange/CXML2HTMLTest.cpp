// The template converter and its workbook model: reading a template and writing it back, the names
// and position keys of the cells, filling cells, and the HTML page of the first worksheet.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "pelmarlib/app/PelmarApp.h"
#include "platform/win/WinApi.h"
#include "platform/win/test/TestDriver.h"
#include "platform/win/test/ModalScript.h"
#include "tandor2/exchange/CXML2HTML.h"

namespace {

using platform::test::kModalMessageBox;
using platform::test::ModalContext;
using platform::test::ScriptModal;

// A workbook around the given worksheet rows (no indentation, so expected texts stay short).
CString Book(LPCTSTR pszRows) {
    // The rows go in as raw markup without escaping, so a special character in cell text must
    // already be written as an entity by the caller. No declaration and no namespaces are added.
    return CString(u"<Workbook><Worksheet><Table>") + pszRows + u"</Table></Worksheet></Workbook>";
}

// Gives the written workbook from its root element on, so that the header lines, which have a test
// of their own, stay out of the comparisons. When no root is found the whole text comes back, and
// a failed comparison then shows what was really written.
CString Xml(CXML2HTML& book) {
    const CString text = book.GetXML();
    const int nStart = text.Find(u"<Workbook");
    return nStart >= 0 ? text.Mid(nStart) : text;
}

// Gathers the keys of the pattern map into an ordered set, because a map walk promises no order
// and the tests compare whole collections. The number stored with each key is left out.
std::set<std::u16string> Patterns(const CXML2HTML& book) {
    std::set<std::u16string> patterns;
    POSITION pos = book.GetPatterns().GetStartPosition();
    while (pos != nullptr) {
        CString key;
        int value = 0;
        // GetNextAssoc also moves pos on and sets it to null after the last entry, which is what
        // ends the loop.
        book.GetPatterns().GetNextAssoc(pos, key, value);
        patterns.insert(key.GetString());
    }
    return patterns;
}

// ---- reading and writing back

TEST(CXML2HTMLTest, ATemplateIsWrittenBackAsRead) {
    const CString source = uR"(<?xml version="1.0" encoding="UTF-8"?>
<?mso-application progid="Excel.Sheet"?>
<Workbook xmlns="urn:schemas-microsoft-com:office:spreadsheet"
 xmlns:ss="urn:schemas-microsoft-com:office:spreadsheet"
 xmlns:html="http://www.w3.org/TR/REC-html40">
 <Styles>
  <Style ss:ID="s1" ss:Name="Normal">
   <Font ss:FontName="Arial" x:CharSet="204" ss:Color="#FF0000"/>
   <Borders>
    <Border ss:Position="Bottom" ss:Weight="1"/>
    <Border ss:Position="Left" ss:Weight="1"/>
    <Border ss:Position="Right" ss:Weight="2"/>
    <Border ss:Position="Top" ss:Weight="3"/>
   </Borders>
   <NumberFormat ss:Format="#,##0"/>
  </Style>
 </Styles>
 <Worksheet ss:Name="A &amp; B &#1051;">
  <Table>
   <Column ss:Width="13.5" ss:Span="3"/>
   <Row ss:Index="2">
    <Cell ss:StyleID="s1"><Data ss:Type="String">Tom &amp; Jerry &#1051; #1</Data></Cell>
    <Cell><ss:Data ss:Type="String" xmlns="http://www.w3.org/TR/REC-html40"><Font html:Color="#0000FF">blue</Font> text</ss:Data></Cell>
    <Cell><NamedCell ss:Name="first"/><NamedCell ss:Name="second"/></Cell>
   </Row>
  </Table>
 </Worksheet>
</Workbook>)";
    // The text expected back is not the source letter for letter. The line breaks inside the root
    // tag become single blanks, and four attributes are gone: x:CharSet, the ss:Name of the style,
    // the ss:Span of the column and the ss:Index of the row. The escaped characters, the rich text
    // of the second cell and the white space between elements come back as they were.
    const CString expected =
        uR"(<Workbook xmlns="urn:schemas-microsoft-com:office:spreadsheet" xmlns:ss="urn:schemas-microsoft-com:office:spreadsheet" xmlns:html="http://www.w3.org/TR/REC-html40">
 <Styles>
  <Style ss:ID="s1">
   <Font ss:FontName="Arial" ss:Color="#FF0000"/>
   <Borders>
    <Border ss:Position="Bottom" ss:Weight="1"/>
    <Border ss:Position="Left" ss:Weight="1"/>
    <Border ss:Position="Right" ss:Weight="2"/>
    <Border ss:Position="Top" ss:Weight="3"/>
   </Borders>
   <NumberFormat ss:Format="#,##0"/>
  </Style>
 </Styles>
 <Worksheet ss:Name="A &amp; B &#1051;">
  <Table>
   <Column ss:Width="13.5"/>
   <Row>
    <Cell ss:StyleID="s1"><Data ss:Type="String">Tom &amp; Jerry &#1051; #1</Data></Cell>
    <Cell><ss:Data ss:Type="String" xmlns="http://www.w3.org/TR/REC-html40"><Font html:Color="#0000FF">blue</Font> text</ss:Data></Cell>
    <Cell><NamedCell ss:Name="second"/><NamedCell ss:Name="second"/></Cell>
   </Row>
  </Table>
 </Worksheet>
</Workbook>)";
    // In mode 0 a cell name is filed exactly as written, which the two lookups below depend on.
    CXML2HTML book(source, 0);
    EXPECT_EQ(book.GetReadError(), 0);
    EXPECT_EQ(std::u16string(Xml(book).GetString()), std::u16string(expected.GetString()));
    // The cell of two names is filed under both, though it writes the last one twice.
    CXML2HTML::xCell* pFirst = nullptr;
    CXML2HTML::xCell* pSecond = nullptr;
    EXPECT_TRUE(book.GetWorkbook().m_mapCells.Lookup(u"first", pFirst));
    EXPECT_TRUE(book.GetWorkbook().m_mapCells.Lookup(u"second", pSecond));
    // Equal pointers show that both names lead to one cell object and not to two copies, so
    // filling by either name would change the same cell.
    EXPECT_EQ(pFirst, pSecond);
}

// Small differences between what is read and what is written. A merge of 0 is left out, and so is
// one of "abc", which has no digits to read, while "-3x" is read up to the first character that is
// no digit and gives -3. An element without content closes itself, but a line break inside a row
// counts as content and is kept. Element and attribute names are recognised in lower case and
// written in their usual spelling, with double quotes.
TEST(CXML2HTMLTest, WritingForms) {
    struct Case {
        LPCTSTR source;
        LPCTSTR written;
    } cases[] = {
        {u"<Row><Cell ss:MergeAcross=\"0\" ss:MergeDown=\"2\"/></Row>",
         u"<Row><Cell ss:MergeDown=\"2\"/></Row>"},
        {u"<Row><Cell ss:MergeAcross=\"abc\" ss:Index=\"-3x\"/></Row>",
         u"<Row><Cell ss:Index=\"-3\"/></Row>"},
        {u"<Row></Row><Row/>", u"<Row/><Row/>"},
        {u"<Row>\n</Row>", u"<Row>\n</Row>"},
        {u"<row ss:height='15'><cell><data ss:type='Number'>1</data></cell></row>",
         u"<Row ss:Height=\"15\"><Cell><Data ss:Type=\"Number\">1</Data></Cell></Row>"},
    };
    for (const Case& c : cases) {
        CXML2HTML book(Book(c.source), 0);
        EXPECT_EQ(Xml(book), Book(c.written)) << CString(c.source).ToUtf8();
    }
    // The default row height is held as a whole number, so 12.75 comes back as 12. A column width
    // keeps its fraction in the workbook text: 13.5 is written back unchanged in the test above.
    CXML2HTML table(u"<Workbook><Worksheet><Table ss:DefaultRowHeight=\"12.75\"/></Worksheet></Workbook>", 0);
    EXPECT_EQ(Xml(table),
              CString(u"<Workbook><Worksheet><Table ss:DefaultRowHeight=\"12\"/></Worksheet></Workbook>"));
}

// Message boxes answered by script, errors collected by an application.
class CXML2HTMLBoxTest : public ::testing::Test {
protected:
    // The test window system has to be running before the application object is made. Its callback
    // turns a message of the window system into a failure of the current test.
    void SetUp() override {
        platform::test::BeginTest([](const char* message) { ADD_FAILURE() << "window system: " << message; });
        m_app = std::make_unique<CPelmarApp>();
    }
    // Takes things down in the reverse order: the application goes while the window system still
    // stands.
    void TearDown() override {
        m_app.reset();
        platform::test::EndTest();
    }
    std::unique_ptr<CPelmarApp> m_app;
};

TEST_F(CXML2HTMLBoxTest, AnUnknownElementStopsTheReadingButKeepsWhatWasRead) {
    CString boxText;
    // The answer has to be queued before the workbook is built, since the constructor does the
    // reading and shows the box itself. The script keeps the text of the box for the check below.
    ScriptModal(kModalMessageBox, [&](ModalContext& ctx) -> INT_PTR {
        boxText = ctx.text;
        return IDOK;
    });
    CXML2HTML book(Book(u"<Row><Cell><NamedCell ss:Name=\"kept\"/></Cell><Cell><Comment/></Cell></Row>"), 0);
    // The same number must reach both places: the workbook's own read error and, in brackets, the
    // error text collected by the application.
    EXPECT_EQ(book.GetReadError(), 18912);
    EXPECT_EQ(boxText, CString(u"Invalid XML"));
    // No script left over proves that the box really appeared. Without this check a silent stop
    // would leave the queued answer for the next box.
    EXPECT_EQ(platform::test::PendingModalScripts(kModalMessageBox), 0);
    EXPECT_NE(m_app->GetErrorMessage(TRUE).Find(u"(18912)"), -1);
    // Filling the cell by name shows that a cell completed before the stop is registered and can
    // still be used, and not merely written back.
    book.SetNamedCell(u"kept", u"5");
    const CString xml = Xml(book);
    EXPECT_NE(xml.Find(u"<Cell><Data ss:Type=\"String\">5</Data></Cell>"), -1) << xml.ToUtf8();
    // A workbook stopped before its first worksheet gives an empty page.
    ScriptModal(kModalMessageBox, [](ModalContext&) -> INT_PTR { return IDOK; });
    // The stop comes before a worksheet exists, so GetHTML has no table to render and must still
    // give a complete page.
    CXML2HTML early(u"<Workbook><Unknown/></Workbook>", 0);
    const CString html = early.GetHTML();
    EXPECT_NE(html.Find(u"<body></body></HTML>"), -1) << html.ToUtf8();
    EXPECT_TRUE(m_app->HasErrors());
    // Only the top-level element is the workbook itself; a nested one would hold itself.
    ScriptModal(kModalMessageBox, [](ModalContext&) -> INT_PTR { return IDOK; });
    CXML2HTML nested(u"<Workbook><Workbook/></Workbook>", 0);
    EXPECT_EQ(nested.GetReadError(), 18912);
    // The refused inner element leaves no trace: the outer one is written as if it had no content.
    EXPECT_EQ(Xml(nested), CString(u"<Workbook/>"));
}

// ---- names and position keys

TEST(CXML2HTMLTest, NamesInBothModes) {
    // Mode 1 cuts a name at its backslashes, sorts the parts and joins them again, so that the
    // order in which a template names its parts does not matter. Sorting goes by character code,
    // which puts B before a and b. Repeated parts stay: x.2\x.1\x.1 is filed as x.1\x.1\x.2. An
    // empty part at the front or in the middle is kept and sorts first, while a trailing backslash
    // adds none. The pattern takes the text before the dot of each sorted part, here {x}\{x}\{x}.
    struct Case {
        int mode;
        LPCTSTR name;
        LPCTSTR found; // the key the cell is found under
        LPCTSTR notFound;
        LPCTSTR pattern; // null: no pattern (mode 0)
    } cases[] = {
        {0, u"A\\B", u"A\\B", u"B\\A", nullptr},
        {1, u"B\\A", u"A\\B", u"B\\A", u"{A}\\{B}"},
        {1, u"Sex.Male\\ClientType.IDU\\Table.ART", u"ClientType.IDU\\Sex.Male\\Table.ART",
         u"Sex.Male\\ClientType.IDU\\Table.ART", u"{ClientType}\\{Sex}\\{Table}"},
        {1, u"", u"", u"x", u""},
        {1, u"\\b.1", u"\\b.1", u"b.1", u"{}\\{b}"},
        {1, u"b\\\\a", u"\\a\\b", u"a\\b", u"{}\\{a}\\{b}"},
        {1, u"b\\a\\", u"a\\b", u"a\\b\\", u"{a}\\{b}"},
        {1, u"x.2\\x.1\\x.1", u"x.1\\x.1\\x.2", u"x.1\\x.2", u"{x}\\{x}\\{x}"},
        {1, u"b\\B\\a", u"B\\a\\b", u"a\\B\\b", u"{B}\\{a}\\{b}"},
    };
    for (const Case& c : cases) {
        const CString cell = CString(u"<Row><Cell><NamedCell ss:Name=\"") + c.name + u"\"/></Cell></Row>";
        CXML2HTML book(Book(cell), c.mode);
        CXML2HTML::xCell* pCell = nullptr;
        EXPECT_TRUE(book.GetWorkbook().m_mapCells.Lookup(c.found, pCell)) << CString(c.name).ToUtf8();
        EXPECT_FALSE(book.GetWorkbook().m_mapCells.Lookup(c.notFound, pCell)) << CString(c.name).ToUtf8();
        // A null pattern stands for an empty set, so the mode 0 row also checks that nothing at
        // all was listed.
        const std::set<std::u16string> expected =
            c.pattern ? std::set<std::u16string>{c.pattern} : std::set<std::u16string>{};
        EXPECT_EQ(Patterns(book), expected) << CString(c.name).ToUtf8();
    }
}

// The first two cells both sort to a\b, so the second takes over the key. The last two become
// a\k.1 and a.3\k.2, which are different keys with the one pattern {a}\{k}.
TEST(CXML2HTMLTest, TheLaterCellOfASortedNameWinsAndPatternsAreListedOnce) {
    CXML2HTML book(Book(u"<Row><Cell><NamedCell ss:Name=\"b\\a\"/></Cell>"
                        u"<Cell><NamedCell ss:Name=\"a\\b\"/></Cell>"
                        u"<Cell><NamedCell ss:Name=\"k.1\\a\"/></Cell>"
                        u"<Cell><NamedCell ss:Name=\"k.2\\a.3\"/></Cell></Row>"),
                   1);
    book.SetNamedCell(u"a\\b", u"later");
    const CString xml = Xml(book);
    // The first cell still carries its own NamedCell, which shows it was not filled, and the data
    // follows in the cell right after it.
    EXPECT_NE(xml.Find(u"<Cell><NamedCell ss:Name=\"b\\a\"/></Cell><Cell><Data"), -1) << xml.ToUtf8();
    EXPECT_EQ(Patterns(book), (std::set<std::u16string>{u"{a}\\{b}", u"{a}\\{k}"}));
    // Patterns collects into a set, which would hide a repeated entry, so the count is taken from
    // the map itself.
    EXPECT_EQ(book.GetPatterns().GetCount(), 2);
}

// Cells without a name are filed under a key of row and column. The first cell merges four more
// columns and so covers 1 to 5, which makes its neighbour R1C6. An ss:Index does not count: the
// cell with index 3 is R2C1. Rows run on from one worksheet to the next, so the first row of the
// second sheet, after two rows in the first, is row 3.
TEST(CXML2HTMLTest, PositionKeysCountMergesAndRowsOverWorksheets) {
    CXML2HTML book(u"<Workbook><Worksheet><Table>"
                   u"<Row><Cell ss:MergeAcross=\"4\"/><Cell/></Row>"
                   u"<Row><Cell ss:Index=\"3\"/></Row>"
                   u"</Table></Worksheet><Worksheet><Table><Row><Cell/><Cell/></Row></Table></Worksheet>"
                   u"</Workbook>",
                   0);
    const auto& rows1 = book.GetWorkbook().m_arWorksheet[0]->m_Table.m_arRows;
    const auto& rows2 = book.GetWorkbook().m_arWorksheet[1]->m_Table.m_arRows;
    const struct {
        LPCTSTR key;
        const CXML2HTML::xCell* cell;
    } keys[] = {
        {u"R1C1", rows1[0]->m_arCell[0]}, {u"R1C6", rows1[0]->m_arCell[1]}, {u"R2C1", rows1[1]->m_arCell[0]},
        {u"R3C1", rows2[0]->m_arCell[0]}, {u"R3C2", rows2[0]->m_arCell[1]},
    };
    for (const auto& k : keys) {
        CXML2HTML::xCell* pCell = nullptr;
        EXPECT_TRUE(book.GetWorkbook().m_mapCells.Lookup(k.key, pCell)) << CString(k.key).ToUtf8();
        EXPECT_EQ(pCell, k.cell) << CString(k.key).ToUtf8();
    }
    // Five cells and five keys: no cell has been filed a second time, for instance under the
    // column its index gives.
    EXPECT_EQ(book.GetWorkbook().m_mapCells.GetCount(), 5);
    book.SetNamedCell(u"R1C6", u"x");
    EXPECT_NE(Xml(book).Find(u"<Cell ss:MergeAcross=\"4\"/><Cell><Data ss:Type=\"String\">x</Data></Cell>"),
              -1);
}

// ---- filling cells

TEST(CXML2HTMLTest, FillingACell) {
    // The source puts the style before the merge and holds a number, so the expected texts also
    // show that attributes are written in a fixed order and that a filled value becomes a String,
    // even when it looks like a number.
    const CString cell =
        u"<Row><Cell ss:StyleID=\"s1\" ss:MergeAcross=\"1\"><Data ss:Type=\"Number\">0</Data>"
        u"<NamedCell ss:Name=\"n\"/></Cell></Row>";
    // Each case fills one cell and looks at both outputs. In the second case the name must still
    // be known after the first filling, and the second value replaces the first instead of being
    // added to it. The third shows that a value is taken as plain text and escaped, so markup in
    // it never becomes elements.
    struct Case {
        std::vector<LPCTSTR> values; // filled in turn
        LPCTSTR xmlCell;
        LPCTSTR htmlCell;
    } cases[] = {
        {{u"12"},
         u"<Cell ss:MergeAcross=\"1\" ss:StyleID=\"s1\"><Data ss:Type=\"String\">12</Data></Cell>",
         u"<td COLSPAN=2 class=s1>12</td>"},
        {{u"1", u"2"},
         u"<Cell ss:MergeAcross=\"1\" ss:StyleID=\"s1\"><Data ss:Type=\"String\">2</Data></Cell>",
         u"<td COLSPAN=2 class=s1>2</td>"},
        {{u"A&B <i> x>y"},
         u"<Cell ss:MergeAcross=\"1\" ss:StyleID=\"s1\"><Data ss:Type=\"String\">A&amp;B &lt;i&gt; "
         u"x&gt;y</Data>"
         u"</Cell>",
         u"<td COLSPAN=2 class=s1>A&amp;B &lt;i&gt; x&gt;y</td>"},
        {{u""},
         u"<Cell ss:MergeAcross=\"1\" ss:StyleID=\"s1\"><Data ss:Type=\"String\"/></Cell>",
         u"<td COLSPAN=2 class=s1></td>"},
    };
    for (const Case& c : cases) {
        // Every case needs a fresh workbook, because filling changes the cell for good.
        CXML2HTML book(Book(cell), 0);
        for (LPCTSTR value : c.values)
            book.SetNamedCell(u"n", value);
        const CString xml = Xml(book);
        EXPECT_NE(xml.Find(c.xmlCell), -1) << xml.ToUtf8();
        // Filling takes the name out of the written text, although the workbook itself still finds
        // the cell by it.
        EXPECT_EQ(xml.Find(u"NamedCell"), -1);
        const CString html = book.GetHTML();
        EXPECT_NE(html.Find(c.htmlCell), -1) << html.ToUtf8();
    }
    // A name not registered changes nothing.
    CXML2HTML book(Book(cell), 0);
    const CString before = Xml(book);
    // The registered name is a small n, so this also shows that names are matched by case.
    book.SetNamedCell(u"N", u"1");
    book.SetNamedCell(u"R9C9", u"1");
    EXPECT_EQ(Xml(book), before);
}

// ---- the two outputs

TEST(CXML2HTMLTest, TheWorkbookTextStartsWithItsTwoHeaderLines) {
    // The declaration of the source, with its encoding and its Windows line end, is not copied.
    // The writer puts its own two lines in front, each ended by a plain line feed.
    CXML2HTML book(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Workbook/>", 0);
    EXPECT_EQ(book.GetXML(), CString(u"<?xml version=\"1.0\"?>\n<?mso-application progid=\"Excel.Sheet\"?>\n"
                                     u"<Workbook/>"));
}

TEST(CXML2HTMLTest, ThePageOfTheFirstWorksheet) {
    CXML2HTML book(
        uR"(<Workbook><Styles>)"
        uR"(<Style ss:ID="s1"><Font ss:FontName="Arial" ss:Size="10" ss:Bold="0" ss:Color="#FF0000"/>)"
        uR"(<Borders><Border ss:Position="Top" ss:Weight="1"/><Border ss:Position="Diagonal" ss:Weight="1"/>)"
        uR"(<Border ss:Position="Left"/></Borders>)"
        uR"(<Alignment ss:Horizontal="Center" ss:Vertical="Top"/><Interior ss:Color="#C0C0C0"/></Style>)"
        uR"(<Style ss:ID="s2"/></Styles>)"
        uR"(<Worksheet><Table><Column ss:Width="13.5"/><Column ss:Width="176.25"/><Column ss:Width="63.75"/>)"
        uR"(<Column ss:Index="5" ss:Width="20"/>)"
        uR"(<Row ss:Height="15"><Cell ss:MergeAcross="1" ss:MergeDown="2" ss:StyleID="s1">)"
        uR"(<Data ss:Type="String">a &amp; b</Data></Cell>)"
        uR"(<Cell><ss:Data ss:Type="String"><Font html:Color="#0000FF">blue</Font><Font>plain</Font></ss:Data>)"
        uR"(<NamedCell ss:Name="n"/></Cell></Row><Row><Cell/></Row></Table></Worksheet>)"
        uR"(<Worksheet><Table><Row><Cell><Data>second sheet</Data></Cell></Row></Table></Worksheet></Workbook>)",
        0);
    // Widths lose their fraction, so 176.25 gives 176px. The index 5 skips the fourth column,
    // which gets a width of 48px so that later columns stay in place. Merges count the additional
    // cells, while the page counts the whole span: across 1 gives COLSPAN 2 and down 2 gives
    // ROWSPAN 3. The diagonal border does not appear in the style, and neither does the second
    // worksheet on the page.
    const CString expected =
        u"<HTML><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\" /><style>"
        u".s1{font-family:Arial;font-size:10pt;font-weight:bold;color:#FF0000;border-top:1px solid black;"
        u"border-left:px solid black;text-align:Center;vertical-align:Top;background-color:#C0C0C0;}\n"
        u".s2{font-size:pt;}\n"
        u"</style></head><body>"
        u"<table cellpadding=1 cellspacing=0 border=0 style='border-collapse:collapse'><tr>"
        u"<td style='width:13px'>&nbsp;</td><td style='width:176px'>&nbsp;</td>"
        u"<td style='width:63px'>&nbsp;</td><td style='width:48px'>&nbsp;</td>"
        u"<td style='width:20px'>&nbsp;</td></tr>"
        u"<tr height=15><td COLSPAN=2 ROWSPAN=3 class=s1>a &amp; b</td>"
        u"<td><font style='color:#0000FF;'>blue</font><font style=''>plain</font></td></tr>"
        u"<tr><td></td></tr></table></body></HTML>";
    EXPECT_EQ(std::u16string(book.GetHTML().GetString()), std::u16string(expected.GetString()));
    // The rich data comes back under its own name.
    EXPECT_NE(Xml(book).Find(u"<ss:Data ss:Type=\"String\"><Font html:Color=\"#0000FF\">"), -1);
}

// A cell's index leaves the columns it skips empty on the page, unless a cell of an earlier row spans
// down over them; without that a header that starts in the second column would stand over the
// wrong columns.
TEST(CXML2HTMLTest, SkippedColumnsGetEmptyCellsOnThePage) {
    // In the third case the first cell covers rows 1 and 2. Row 2 therefore gets no filler for
    // column 1, while row 3 is free again and does. In the fourth case the merged cell covers
    // columns 1 and 2 of the second row, so an index of 4 leaves just column 3 to fill.
    const struct Case {
        const char* name;
        LPCTSTR rows;
        LPCTSTR html; // the rows as rendered
    } cases[] = {
        {"an index after the first column", u"<Row><Cell ss:Index=\"2\"><Data>h</Data></Cell><Cell/></Row>",
         u"<tr><td></td><td>h</td><td></td></tr>"},
        {"a gap between two cells", u"<Row><Cell/><Cell ss:Index=\"4\"/></Row>",
         u"<tr><td></td><td></td><td></td><td></td></tr>"},
        {"a column spanned down from above",
         u"<Row><Cell ss:MergeDown=\"1\"><Data>1</Data></Cell><Cell/></Row><Row><Cell ss:Index=\"2\"/></Row>"
         u"<Row><Cell ss:Index=\"2\"/></Row>",
         u"<tr><td ROWSPAN=2>1</td><td></td></tr><tr><td></td></tr><tr><td></td><td></td></tr>"},
        {"a merge across spanned down",
         u"<Row><Cell ss:MergeAcross=\"1\" ss:MergeDown=\"1\"/></Row>"
         u"<Row><Cell ss:Index=\"4\"/></Row>",
         u"<tr><td COLSPAN=2 ROWSPAN=2></td></tr><tr><td></td><td></td></tr>"},
        {"an index at the next column", u"<Row><Cell/><Cell ss:Index=\"2\"/></Row>",
         u"<tr><td></td><td></td></tr>"},
    };
    for (const Case& c : cases) {
        CXML2HTML book(Book(c.rows), 0);
        const CString html = book.GetHTML();
        // The page begins its table with a row that sets the column widths, so the rows of the
        // case start after the first closing tr, whose five characters are skipped here.
        const int start = html.Find(u"</tr>") + 5;
        const CString rows = html.Mid(start, html.Find(u"</table>") - start);
        EXPECT_EQ(rows, CString(c.html)) << c.name << "\n" << html.ToUtf8();
    }
}

} // namespace
