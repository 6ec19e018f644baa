// The statement workbook: the whole text for a small set of directories against its golden file
// (date and version from the test clock and the application), what the reader finds in it at the
// loader's offsets, empty lists, and LibreOffice reading our workbook and writing a filled one back.

#include "tandor2/exchange/CreateXMLTrafaret.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/stat.h>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/FolderMacros.h"
#include "platform/win/shell/Shell.h"
#include "platform/win/test/ModalScript.h"
#include "tandor2/exchange/CExcelXML.h"
#include "tandor2/exchange/CXMLLoad.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestPaths.h"
#include "tests/tandor2/exchange/LibreOfficeSupport.h"
#include "tests/tandor2/exchange/WorkbookTestSupport.h"
#include "tests/tandor2/statements/StatementPagesFixture.h"

namespace {

using namespace pagestest;

// Reads in binary mode, so line ends arrive as stored and the golden comparison is byte for byte.
// A file that cannot be opened gives an empty string, so a missing golden file shows up as a text
// mismatch.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::filesystem::path SourceDir() {
    return std::filesystem::path(testsupport::SourceDir()) / "tandor2" / "exchange";
}

// Adds two projects from an XML configuration to the pages fixture's database. The directories are
// left to a separate call, so that a test can also run with empty lists.
class CreateXMLTrafaretTest : public PagesFixture {
protected:
    void SetUp() override {
        PagesFixture::SetUp();
        if (HasFatalFailure() || !IsOpen())
            return;
        app.EmptyConfig();
        auto* config = dynamic_cast<xConfiguration*>(app.GetConfig());
        // #A in a project title stands for an ampersand: the workbook is expected to show this one
        // as "Основной & прочие".
        ASSERT_TRUE(config->GetParser()->ParseXML(
            u"<Configuration AppName='Tandor2' Version='100'><Language Name='ru' Codepage='1049'>"
            u"<PrjList><Item ID='8' Title='Второй'/><Item ID='7' Title='Основной #A прочие'/></PrjList>"
            u"</Language></Configuration>",
            nullptr, FALSE))
            << config->GetErrorString().ToUtf8();
        app.ClearErrors();
    }
    // Mixes entries to be listed with entries to be left out. Expected are two places, two workers
    // and five materials: "ВИЧ" gives three lines, one per answer, and "Салфетка" and "Шприц
    // <2мл>" give one each.
    void Directories() {
        AddDir(u"Пункт & Ко", 0, 0, 0, 0, 1);
        AddDir(u"Закрытый", 0, 0, 0, 1, 1); // hidden
        Run(u"INSERT INTO dir (cString,nDirType,bIsFolder) VALUES ('Район',1,1)");
        AddDir(u" Иванов ", 0, 0, 0, 0, 2);
        AddDir(u"Петров>", 0, 0, 0, 0, 2);
        AddDir(u"Шприц <2мл>", 0x10001);
        AddDir(u"Салфетка", 0x10002);
        AddDir(u"Старое", 0x10003, 0, 0, 1); // hidden
        // 0x41 combines the bits 0x40 and 0x1 that the next two entries carry singly. Of the
        // three, just this one is expected among the materials, so either bit alone is not enough.
        AddDir(u"ВИЧ", 0x70001, 0x41);
        AddDir(u"Гепатит", 0x70002, 0x1);
        AddDir(u"ТБ", 0x70003, 0x40); // not counted per client
    }
};

TEST_F(CreateXMLTrafaretTest, TheWorkbookMatchesItsGoldenFileAndReadsBackAtTheLoadersPlaces) {
    Directories();
    CString text;
    StatementWorkbookCounts counts;
    ASSERT_TRUE(BuildStatementWorkbook(text, 2, &counts)) << Errors();
    // The lists stand side by side, so nRows is the length of the longest one, here the five
    // materials.
    EXPECT_EQ(counts.nRows, 5);
    EXPECT_EQ(counts.nPlaces, 2);
    EXPECT_EQ(counts.nMaterials, 5);
    EXPECT_EQ(counts.nWorkers, 2);
    EXPECT_EQ(counts.nProjects, 2);
    const std::string written = text.ToUtf8();
    const std::filesystem::path golden = SourceDir() / "StatementWorkbook.golden.xml";
    // Written before the comparison below, so a run with the variable set compares the text with
    // the file it has just produced. The temporary stream closes at the end of its statement,
    // which hands over the bytes before ReadFile opens the file.
    if (std::getenv("PELMAR_UPDATE_GOLDEN") != nullptr) {
        std::ofstream(golden, std::ios::binary) << written;
    }
    EXPECT_EQ(written, ReadFile(golden)) << "PELMAR_UPDATE_GOLDEN=1 writes the file anew";

    CExcelXML book;
    ASSERT_TRUE(book.LoadBytes(written.data(), written.size())) << Errors();
    const auto cell = [&](int r, int c) {
        LPCTSTR p = book.GetCellText(r, c, 0);
        return p != nullptr ? CString(p).ToUtf8() : std::string("<none>");
    };
    // The columns are places, materials, workers and projects. Shorter lists are padded with empty
    // cells down to the fifth row.
    const std::vector<std::vector<std::string>> dictionary = {
        {"Пункт & Ко", "ВИЧ:Результат +", "Иванов", "Второй"},
        {"Район", "ВИЧ:Результат -", "Петров>", "Основной & прочие"},
        {"", "ВИЧ:Не сказал", "", ""},
        {"", "Салфетка", "", ""},
        {"", "Шприц <2мл>", "", ""},
    };
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(cell(r, c + 1), dictionary[static_cast<size_t>(r)][static_cast<size_t>(c)])
                << r << "," << c;
    namespace wb = workbook;
    // The header block begins right under the five dictionary rows, so the row constants of the
    // workbook are offsets from M.
    const int M = 5;
    EXPECT_EQ(cell(M, 0), "{HdrStart}");
    for (const auto& [r, c] : {std::pair{wb::kDateRow, wb::kDateColumn},
                               {wb::kPlaceRow, wb::kPlaceColumn},
                               {wb::kWorker1Row, wb::kWorker1Column},
                               {wb::kWorker2Row, wb::kWorker2Column},
                               {wb::kWorker3Row, wb::kWorker3Column},
                               {wb::kProjectRow, wb::kProjectColumn},
                               {wb::kCommentRow, wb::kCommentColumn}})
        EXPECT_EQ(cell(M + r, c), "") << r << "," << c; // an entry cell, empty
    EXPECT_EQ(cell(M + 1, 2), "Дата");
    EXPECT_EQ(cell(M + 3, 6), "Tandor2, " + app.GetAppString(3).ToUtf8() + ", 15.01.2024");
    EXPECT_EQ(cell(M + 6, 2), "Материалы (Выбирайте из выпадающего меню)");
    for (int c = wb::kFirstMaterialColumn; c <= wb::kLastMaterialColumn; ++c)
        EXPECT_EQ(cell(M + wb::kMaterialRow, c), "") << c;
    EXPECT_EQ(cell(M + wb::kMaterialRow, wb::kLastMaterialColumn + 1), "<none>");
    EXPECT_EQ(cell(M + 8, wb::kLastMaterialColumn), "0"); // the last column has its total
    // Rows count from zero here. Two client rows were asked for, so the last row is the first
    // client row plus one.
    EXPECT_EQ(book.GetLastRow(0), M + wb::kFirstClientRow + 1);
    // Ranges in the text count from one: row 10 is zero-based row 9, or M + 4, and the source
    // R1C5:R2C5 spans the two projects. The search includes the line breaks and indentation, so a
    // change of layout fails it too.
    EXPECT_NE(written.find("<Range>R10C4:R10C5</Range>\n   <Type>List</Type>\n   <Value>R1C5:R2C5</Value>"),
              std::string::npos);
    EXPECT_NE(written.find("<Range>R13C3:R13C256</Range>\n   <Type>List</Type>\n   <Value>R1C3:R5C3</Value>"),
              std::string::npos);
    // Fourteen rows stay above the split: the five dictionary rows and nine of the header block,
    // down to the totals at M + 8.
    EXPECT_NE(written.find("<SplitHorizontal>14</SplitHorizontal>"), std::string::npos);
}

// LibreOffice reads our workbook: as CSV the marker, the labels and the list rows stand where the
// loader and the drop-downs expect them.
TEST_F(CreateXMLTrafaretTest, LibreOfficeReadsTheWorkbookWithEverythingInPlace) {
    if (!workbooktest::HasLibreOffice())
        GTEST_SKIP() << "LibreOffice is not installed";
    Directories();
    CString text;
    ASSERT_TRUE(BuildStatementWorkbook(text, 3)) << Errors();
    testsupport::TempFolder folder;
    ASSERT_TRUE(folder.Make());
    folder.Write("book.xml", text.ToUtf8());
    // 44 and 34 are the character codes of the comma and the double quote, which the parser below
    // relies on, and 76 selects UTF-8, the encoding of the expected strings.
    ASSERT_TRUE(workbooktest::ConvertWithLibreOffice(folder.Native(), "book.xml",
                                                     "csv:Text - txt - csv (StarCalc):44,34,76"));
    std::vector<std::vector<std::string>> rows;
    std::istringstream csv(folder.Read("out/book.csv"));
    // A small CSV reader for cells without line breaks. A quote toggles the quoted state and is
    // itself dropped, so "a,b",c becomes the two cells a,b and c.
    for (std::string line; std::getline(csv, line);) {
        std::vector<std::string> cells;
        std::string cell;
        bool bQuoted = false;
        for (char ch : line) {
            if (ch == '"')
                bQuoted = !bQuoted;
            else if (ch == ',' && !bQuoted) {
                cells.push_back(cell);
                cell.clear();
            } else
                cell += ch;
        }
        cells.push_back(cell);
        rows.push_back(cells);
    }
    // The checks below index rows up to 13, and at() guards the column but not the row.
    ASSERT_GE(rows.size(), 14u);
    const auto at = [&](size_t r, size_t c) { return c < rows[r].size() ? rows[r][c] : std::string(); };
    EXPECT_EQ(at(0, 1), "Пункт & Ко");
    EXPECT_EQ(at(0, 2), "ВИЧ:Результат +");
    EXPECT_EQ(at(4, 2), "Шприц <2мл>");
    EXPECT_EQ(at(1, 4), "Основной & прочие");
    EXPECT_EQ(at(5, 0), "{HdrStart}");
    EXPECT_EQ(at(6, 2), "Дата");
    EXPECT_EQ(at(7, 2), "ПОУ");
    EXPECT_EQ(at(8, 6).rfind("Tandor2, ", 0), 0u);
    EXPECT_EQ(at(11, 1), "Код клиента");
    EXPECT_EQ(at(13, 0), "0");
    EXPECT_EQ(at(13, 255), "0"); // the last material column's total
}

TEST_F(CreateXMLTrafaretTest, EmptyListsPutTheMarkerInTheFirstRowWithoutDropDowns) {
    // SetUp loaded two projects, and without dropping them the project list would not be empty.
    // Directories() is not called either.
    app.EmptyConfig();
    CString text;
    StatementWorkbookCounts counts;
    ASSERT_TRUE(BuildStatementWorkbook(text, 0, &counts)) << Errors();
    EXPECT_EQ(counts.nRows, 0);
    const std::string written = text.ToUtf8();
    EXPECT_EQ(written.find("<DataValidation"), std::string::npos);
    EXPECT_EQ(written.rfind("<?xml", 0), 0u);
    CExcelXML book;
    ASSERT_TRUE(book.LoadBytes(written.data(), written.size()));
    EXPECT_EQ(CString(book.GetCellText(0, 0, 0)).ToUtf8(), "{HdrStart}");
    // With no dictionary rows the header block starts at row 0, so the totals stand at row 8
    // instead of 13.
    EXPECT_EQ(book.GetLastRow(0), 8); // the totals row is the last
}

TEST_F(CreateXMLTrafaretTest, AFailingQueryWritesNoWorkbook) {
    Run(u"DROP TABLE dir");
    CString text;
    EXPECT_FALSE(BuildStatementWorkbook(text, 1));
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_NE(Errors().find("Ошибка при работе с базой данных"), std::string::npos);
}

// The command writes a private file in "%temp%\\Tandor2", says so and shows it; when a directory
// cannot be read it writes nothing and says why instead.
TEST_F(CreateXMLTrafaretTest, TheCommandWritesAPrivateFileAndShowsItOrSaysWhyNot) {
    Directories();
    testsupport::TempFolder tmp;
    ASSERT_TRUE(tmp.Make());
    const char* before = std::getenv("TMPDIR");
    // Copied now, because setenv may invalidate the pointer that getenv gave. Later on, before
    // serves merely as a flag for whether the variable was set.
    const std::string saved = before != nullptr ? before : "";
    ::setenv("TMPDIR", tmp.Native().c_str(), 1);
    std::vector<std::string> shown;
    // Records what would be opened instead of starting a program. The handler refers to the local
    // variable shown, so it has to be replaced before the test function ends.
    auto previousShell =
        platform::SetShellHandler([&](const CString& verb, const CString& file, const CString& args) {
            shown.push_back(verb.ToUtf8() + " " + file.ToUtf8() + " " + args.ToUtf8());
            return true;
        });
    std::vector<std::string> boxes;
    // Queues the reply to one message box; a run that shows two boxes needs two calls.
    const auto answer = [&] {
        platform::test::ScriptModal(platform::test::kModalMessageBox,
                                    [&](platform::test::ModalContext& ctx) -> INT_PTR {
                                        boxes.push_back(CString(ctx.text).ToUtf8());
                                        return IDOK;
                                    });
    };
    answer();
    const CString path = CreateXMLTrafaret();
    ASSERT_FALSE(path.IsEmpty()) << Errors();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("Сформирован файл-трафарет"), std::string::npos);
    // The box names the file as the desktop does; its link shows the file in its folder.
    const std::string native = NativePathText(path).ToUtf8();
    EXPECT_EQ(native.rfind(tmp.Native() + "/Tandor2/Report2(", 0), 0u) << native;
    EXPECT_NE(boxes[0].find(native), std::string::npos) << boxes[0];
    ASSERT_EQ(shown.size(), 1u);
    // The file manager with the file selected.
    EXPECT_NE(shown[0].find("explorer.exe"), std::string::npos) << shown[0];
    EXPECT_NE(shown[0].find(path.ToUtf8()), std::string::npos) << shown[0];
    const std::string folder = tmp.Native() + "/Tandor2";
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    const std::string name = path.Mid(path.ReverseFind(u'\\') + 1).ToUtf8();
    EXPECT_EQ(name.rfind("Report2(", 0), 0u) << name;
    ASSERT_EQ(::stat((folder + "/" + name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The command's file is expected to equal a build with 200 as the second argument. The test
    // clock keeps the date in both texts the same.
    CString expected;
    ASSERT_TRUE(BuildStatementWorkbook(expected, 200));
    EXPECT_EQ(tmp.Read("Tandor2/" + name), expected.ToUtf8());

    // The link, as the box's click runs it, shows the file again.
    ASSERT_TRUE(g_pThisAPP->ProcessURL((u"openfolder:" + path).GetString()));
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1], shown[0]);

    // A desktop without a file manager: the user hears it, naming the folder.
    platform::test::ClearModalScripts();
    platform::SetShellHandler([](const CString&, const CString&, const CString&) { return false; });
    boxes.clear();
    answer();
    // One reply is for the report that the file was made, the other for the message about the
    // folder.
    answer();
    ASSERT_FALSE(CreateXMLTrafaret().IsEmpty());
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].rfind("Не удалось открыть " + folder + ":", 0), 0u) << boxes[1];

    platform::test::ClearModalScripts();
    platform::SetShellHandler([&](const CString& verb, const CString& file, const CString& args) {
        shown.push_back(verb.ToUtf8() + " " + file.ToUtf8() + " " + args.ToUtf8());
        return true;
    });
    Run(u"DROP TABLE dir");
    boxes.clear();
    shown.clear();
    // A reply stands ready although no box is expected: if one opened, it would be recorded and
    // fail the check on boxes.
    answer();
    EXPECT_TRUE(CreateXMLTrafaret().IsEmpty());
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(shown.empty());
    EXPECT_NE(Errors().find("Ошибка записи файла-трафарета"), std::string::npos);
    platform::test::ClearModalScripts();
    platform::SetShellHandler(previousShell);
    if (before != nullptr)
        ::setenv("TMPDIR", saved.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}

} // namespace
