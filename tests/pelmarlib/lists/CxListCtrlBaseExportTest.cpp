// The export of a list: the workbook's cells by kind (texts escaped, numbers as numbers, dates as
// dates), the header row, the counts, the file in the user's export folder in UTF-8 handed to the
// desktop, and, where LibreOffice is installed, the workbook read back by it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "pelmarlib/core/FolderMacros.h"
#include "platform/win/shell/Shell.h"
#include "tests/pelmarlib/app/AppFoldersFixture.h"
#include "tests/support/TempFolder.h"
#include "tests/pelmarlib/lists/ListTestSupport.h"

namespace {

// A list whose third column holds dates.
class DatedList : public listtest::RecordingList {
public:
    // The base class runs for each column, the date column included, so sText is handled alike
    // everywhere. The type is a claim about the column, not the text: a cell here may still hold
    // something that is no date.
    FieldType GetCellType(int nItem, int nColumn, CxString& sText) override {
        const FieldType type = CxListCtrlBase::GetCellType(nItem, nColumn, sText);
        return nColumn == 2 ? ftDate : type;
    }
};

class CxListCtrlBaseExportTest : public listtest::ListFixture {
protected:
    // Adds one row per code at the end. The second column gets a text with all three characters
    // that XML must escape here, and the third stays empty, which the counts of empty cells below
    // rely on.
    void Rows(std::initializer_list<const char16_t*> codes) {
        for (const char16_t* code : codes) {
            const int pos = list.InsertItem(list.GetItemCount(), code);
            list.SetItemText(pos, 1, u"Иванов <И.> & Ко");
        }
        Settle();
    }
    // Counts occurrences by searching again one character after the start of the last match, so
    // overlapping matches count too: "aa" is found twice in "aaa".
    static int Count(const CString& text, const CString& what) {
        int n = 0;
        for (int at = text.Find(what); at >= 0; at = text.Find(what, at + 1))
            ++n;
        return n;
    }
};

TEST_F(CxListCtrlBaseExportTest, CellsAreNumbersOrEscapedTexts) {
    Declare();
    // The first three codes are numbers: a single comma or point is the decimal sign, and leading
    // zeros are dropped, so "007" becomes 7. Two commas, a minus sign, a space inside or no text
    // at all make the cell a text.
    Rows({u"12,5", u"1.25", u"007", u"1,2,3", u"-5", u"12 300", u""});
    const CString xml = list.BuildExportWorkbook();
    for (const char16_t* number : {u">12.5<", u">1.25<", u">7<"})
        EXPECT_EQ(Count(xml, CString(u"\"Number\"") + number), 1) << CString(number).ToUtf8();
    // Not numbers by the list's rule; the empty visits of every row and the empty code are texts too.
    const std::pair<const char16_t*, int> texts[] = {
        {u">1,2,3<", 1}, {u">-5<", 1}, {u">12 300<", 1}, {u"><", 8}};
    // The 8 empty texts are the third cells of the 7 rows plus the one empty code.
    for (const auto& [text, count] : texts)
        EXPECT_EQ(Count(xml, CString(u"\"String\"") + text), count) << CString(text).ToUtf8();
    EXPECT_EQ(Count(xml, u"Иванов &lt;И.&gt; &amp; Ко"), 7);
    EXPECT_EQ(Count(xml, u"<И.>"), 0);
    EXPECT_EQ(Count(xml, u"ss:StyleID=\"s24\""), 3);
    // Seven rows and the header row make 8.
    EXPECT_EQ(Count(xml, u"ss:ExpandedRowCount=\"8\""), 1);
    EXPECT_EQ(Count(xml, u"ss:ExpandedColumnCount=\"3\""), 1);
    EXPECT_EQ(Count(xml, u"%BODY%"), 0);
    EXPECT_EQ(Count(xml, u"R1C1:R1C3\""), 2); // the filter covers the columns shown
}

TEST_F(CxListCtrlBaseExportTest, ATextNamingAPlaceholderStaysAsItIs) {
    Declare();
    // Cell texts that look like the template's own marks must come through unchanged, so filling
    // the template must not search the text of cells already put in. The row count of 4, three
    // rows and the header, shows that the real marks are still filled.
    Rows({u"%ROWS%", u"%BODY%", u"%COLUMNS%"});
    const CString xml = list.BuildExportWorkbook();
    for (const char16_t* text : {u">%ROWS%<", u">%BODY%<", u">%COLUMNS%<"})
        EXPECT_EQ(Count(xml, text), 1) << CString(text).ToUtf8();
    EXPECT_EQ(Count(xml, u"ss:ExpandedRowCount=\"4\""), 1);
}

TEST_F(CxListCtrlBaseExportTest, AnEmptyListHasTheHeaderRowOnly) {
    Declare();
    // Hides the third column, so the column count, the captions and the filter range all shrink to
    // two columns.
    list.ShowColumn(2, 0);
    const CString xml = list.BuildExportWorkbook();
    EXPECT_EQ(Count(xml, u"<Row>"), 1);
    EXPECT_EQ(Count(xml, u"ss:ExpandedRowCount=\"1\""), 1);
    EXPECT_EQ(Count(xml, u"ss:ExpandedColumnCount=\"2\""), 1);
    EXPECT_EQ(Count(xml, u">Клиент<"), 1);
    EXPECT_EQ(Count(xml, u">Визиты<"), 0);
    EXPECT_EQ(Count(xml, u"R1C1:R1C2\""), 2);
}

TEST_F(CxListCtrlBaseExportTest, DatesAreDatesAndOtherTextsInADateColumnStayEscaped) {
    // The new list takes the same control ID and place on the same host, so the fixture's window
    // has to go first.
    list.DestroyWindow();
    DatedList dated;
    ASSERT_TRUE(dated.Create(&host, CRect(10, 10, 450, 310), listtest::kListID, listtest::kListStyle));
    dated.Begin();
    dated.RegisterColumn(u"Код", 60, DT_LEFT, 1, 1);
    dated.RegisterColumn(u"Клиент", 140, DT_LEFT, 1, 2);
    dated.RegisterColumn(u"Дата", 80, DT_LEFT, 1, 3);
    dated.End();
    Settle();
    // A date without a time is written as midnight of that day, while the text in the next row
    // falls back to an escaped string although its column is declared as dates.
    dated.SetItemText(dated.InsertItem(0, u"1"), 2, u"2024-03-05");
    dated.SetItemText(dated.InsertItem(1, u"2"), 2, u"<нет>");
    const CString xml = dated.BuildExportWorkbook();
    EXPECT_EQ(Count(xml, u"\"DateTime\">2024-03-05T00:00:00.000<"), 1);
    EXPECT_EQ(Count(xml, u"\"String\">&lt;нет&gt;<"), 1);
    dated.DestroyWindow();
}

class CxListCtrlBaseExportFileTest : public CxListCtrlBaseExportTest {
protected:
    // The folder source is global. Pointing it at a temporary root keeps the export out of the
    // real user's folders.
    void SetUp() override {
        CxListCtrlBaseExportTest::SetUp();
        ASSERT_TRUE(temp.Make());
        folders.root = temp.Dir();
        pelmar_detail::SetFolderMacroSource(&folders);
    }
    // Both hooks are cleared before the fixture goes: the folder source is one of its members, and
    // the shell handler holds references to variables of the finished test.
    void TearDown() override {
        platform::SetShellHandler(nullptr);
        pelmar_detail::SetFolderMacroSource(nullptr);
        CxListCtrlBaseExportTest::TearDown();
    }
    testsupport::TempFolder temp;
    AppFolders folders;
};

TEST_F(CxListCtrlBaseExportFileTest, TheFileIsWrittenInTheUsersFolderAndHandedToTheDesktop) {
    Declare();
    Rows({u"42"});
    CString verb;
    CString file;
    // Records the request and reports success, so no program is started.
    platform::SetShellHandler([&](const CString& v, const CString& f, const CString&) {
        verb = v;
        file = f;
        return true;
    });
    list.ProcessCommand(ID_LIST_EXPORT);
    EXPECT_EQ(verb, CString(u"open"));
    ASSERT_FALSE(file.IsEmpty());
    // Expanded through the same folder source as the export uses, so both sides speak of the same
    // temporary folder. The comparison ignores case.
    const CString folder = ReplaceFolderNames(u"%AppData%\\Export");
    EXPECT_EQ(file.Left(folder.GetLength()).CompareNoCase(folder), 0) << file.ToUtf8();
    EXPECT_EQ(file.Right(4), CString(u".xml"));
    CFile in;
    ASSERT_TRUE(in.Open(file, CFile::modeRead));
    std::string bytes(static_cast<size_t>(in.GetLength()), '\0');
    in.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    in.Close();
    // rfind with position 0 matches at the very start or not at all, so even one byte before the
    // declaration would fail the test.
    EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0U); // no byte-order mark
    EXPECT_NE(bytes.find(CString(u"Иванов &lt;И.&gt; &amp; Ко").ToUtf8()), std::string::npos);
}

// A source that knows no shell folders.
class NoShellFolders : public AppFolders {
public:
    // An empty answer for whatever folder is asked, which leaves the export without a place to
    // write.
    CString GetShellFolder(int) override { return CString(); }
};

TEST_F(CxListCtrlBaseExportFileTest, WithoutTheUsersFolderNothingIsWrittenOrOpened) {
    NoShellFolders none;
    none.root = temp.Dir();
    pelmar_detail::SetFolderMacroSource(&none);
    Declare();
    Rows({u"42"});
    bool opened = false;
    platform::SetShellHandler([&](const CString&, const CString&, const CString&) {
        opened = true;
        return true;
    });
    // Sorted because directory_iterator gives the names in no fixed order, and the two snapshots
    // are compared as whole lists.
    const auto entries = [] {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(std::filesystem::current_path()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> was = entries();
    list.ProcessCommand(ID_LIST_EXPORT);
    // The local source dies with this test body, before TearDown runs, so the global pointer goes
    // back to the fixture's source first.
    pelmar_detail::SetFolderMacroSource(&folders);
    EXPECT_FALSE(opened);
    EXPECT_EQ(entries(), was); // no "%AppData%" folder where the program runs
}

TEST_F(CxListCtrlBaseExportFileTest, LibreOfficeReadsTheTextsAndNumbersBack) {
    // LibreOffice is optional on the machine: without it the test is skipped, not failed.
    if (std::system("command -v soffice >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "LibreOffice is not installed";
    Declare();
    Rows({u"12,5", u"007"});
    temp.Write("list.xml", list.BuildExportWorkbook().ToUtf8());
    const std::string dir = temp.Native();
    // HOME points into the temporary folder, so LibreOffice keeps its profile there and leaves the
    // user's own alone.
    const std::string command = "cd '" + dir + "' && HOME='" + dir +
                                "' soffice --headless --convert-to csv:\"Text - txt - csv "
                                "(StarCalc)\":44,34,76 list.xml >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string csv = temp.Read("list.csv");
    EXPECT_NE(csv.find("Код"), std::string::npos);
    // Numbers come back as numbers (no quotes, no leading zeros); texts come back unescaped.
    EXPECT_NE(csv.find("\n12.5,"), std::string::npos) << csv;
    // The line break and the comma enclose the whole first field, so "007" or a quoted "7" would
    // not match.
    EXPECT_NE(csv.find("\n7,"), std::string::npos) << csv;
    EXPECT_NE(csv.find("Иванов <И.> & Ко"), std::string::npos);
}

} // namespace
