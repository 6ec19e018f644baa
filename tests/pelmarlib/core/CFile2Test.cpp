/*
 * Checks a class that reads and writes UTF-16 text files line by line. Read delivers a line
 * without its end and returns how many units it consumed, so an empty line still gives a nonzero
 * result and 0 means the end of the file. The fixture writes the units, collects pairs of line and
 * result, and the tests compare these with the expected list.
 */
#include "pelmarlib/core/CFile2.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/sys/LastError.h"
#include "tests/pelmarlib/app/PelmarAppFixture.h"
#include "tests/support/TempFolder.h"

namespace {

using Lines = std::vector<std::pair<std::u16string, UINT>>;

class CFile2Test : public testsupport::TempFolderFixture<PelmarAppFixture> {
protected:
    void WriteUnits(const std::u16string& units) const {
        std::string bytes;
        for (char16_t u : units) {
            // The low byte goes first, so the mark U+FEFF is stored as FF FE.
            bytes += char(u & 0xFF);
            bytes += char(u >> 8);
        }
        Write("f.txt", bytes);
    }
    // Every line with its result, up to the result 0.
    Lines ReadLines() const {
        CFile2 file;
        EXPECT_TRUE(file.Open(Path(_T("f.txt")), CFile::modeRead));
        Lines lines;
        CString line;
        while (UINT n = file.Read(line))
            lines.emplace_back(std::u16string(line.GetString(), size_t(line.GetLength())), n);
        return lines;
    }
};

} // namespace

TEST_F(CFile2Test, ReadsUtf16Lines) {
    const std::u16string longLine(700, u'ж');
    struct Case {
        const char* name;
        std::u16string units;
        Lines lines;
    } cases[] = {
        {"a mark, CR LF, no last line end", u"\uFEFFa\r\nb", {{u"a", 3}, {u"b", 1}}},
        {"empty lines", u"\r\n\n\r\nx\n", {{u"", 2}, {u"", 1}, {u"", 2}, {u"x", 2}}},
        {"lines longer than a read", longLine + u"\n" + longLine, {{longLine, 701}, {longLine, 700}}},
        {"a mark later in the file stays", u"a\n\uFEFFb", {{u"a", 2}, {u"\uFEFFb", 2}}},
        {"a lone CR is dropped inside the line", u"a\rb\n", {{u"ab", 4}}},
        {"only a mark", u"\uFEFF", {}},
    };
    // The result counts the line end and a dropped CR but not the leading mark: a CR LF gives 3,
    // and a CR b LF gives 4 for the text ab.
    for (const Case& c : cases) {
        WriteUnits(c.units);
        EXPECT_EQ(ReadLines(), c.lines) << c.name;
    }
}

TEST_F(CFile2Test, WrittenTextReadsBack) {
    {
        CFile2 file;
        ASSERT_TRUE(file.Open2(Path(_T("f.txt")), CFile::modeCreate | CFile::modeWrite));
        file.Write(CString(u"\uFEFFПервая\r\n"));
        file.Write(CString(u"Вторая"));
    }
    // The mark written as part of the text is skipped on reading. The first line counts 6 letters
    // and CR LF, the second has no line end.
    EXPECT_EQ(ReadLines(), (Lines{{u"Первая", 8}, {u"Вторая", 6}}));
    EXPECT_FALSE(App().HasErrors());
}

TEST_F(CFile2Test, FailuresAreReportedAndDescribed) {
    const CString missing = Path(_T("none\\f.txt"));
    CFile2 file;
    EXPECT_FALSE(file.Open2(missing, CFile::modeRead));
    const CString errors = App().GetErrorMessage();
    EXPECT_NE(errors.Find(u"Ошибка открытия или создания файла <b>" + CString::FromUtf8(m_native) +
                          u"/none/f.txt</b>"),
              -1)
        << errors;
    // Code 3 is ERROR_PATH_NOT_FOUND: the folder is missing, not just the file.
    EXPECT_NE(errors.Find(u"<b>3</b>"), -1) << errors;

    WriteUnits(u"x");
    ASSERT_TRUE(file.Open2(Path(_T("f.txt")), CFile::modeRead));
    // GetError describes the current last error, so the test sets one although the open succeeded.
    SetLastError(ERROR_ACCESS_DENIED);
    EXPECT_EQ(file.GetError(), CString(u"Ошибка работы с файлом: ") + Path(_T("f.txt")) + u"\r\n" +
                                   platform::FormatSystemMessage(ERROR_ACCESS_DENIED) + u"\r\n");
}
