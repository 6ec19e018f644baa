/*
 * Checks a file class on real files in a temporary folder: UTF-8 reads that stop between
 * characters, text writes, the byte order mark of new files and the report of a failed open. The
 * tests put raw bytes on disk with Write, go through CExtFile, and compare its results or the
 * bytes that Read finds. A written file is closed first, by Close or by leaving its scope, so that
 * the bytes are on disk.
 */
#include "pelmarlib/core/CExtFile.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/base/sys/LastError.h"
#include "tests/pelmarlib/app/PelmarAppFixture.h"
#include "tests/support/TempFolder.h"

namespace {

using CExtFileTest = testsupport::TempFolderFixture<PelmarAppFixture>;

} // namespace

TEST(CExtFileCharLenTest, LeadBytes) {
    // The lead byte alone decides: 110xxxxx gives 2, 1110xxxx gives 3 and 11110xxx gives 4.
    // Continuation bytes and values from 0xF8 count as 1.
    const std::pair<BYTE, int> cases[] = {{0xC3, 2}, {0xDF, 2}, {0xE2, 3}, {0xEF, 3}, {0xF0, 4}, {0xF7, 4},
                                          {0x41, 1}, {0x80, 1}, {0xBF, 1}, {0xF8, 1}, {0xFF, 1}};
    for (auto [lead, length] : cases)
        EXPECT_EQ(CExtFile::GetCharLen(lead), length) << int(lead);
}

TEST_F(CExtFileTest, Utf8ReadNeverEndsInsideACharacter) {
    const std::string euro = "\xE2\x82\xAC", smile = "\xF0\x9F\x98\x80", zhe = "\xD0\x96";
    struct Case {
        const char* name;
        std::string bytes;
        UINT expected; // with a buffer of 20
    } cases[] = {
        {"a 3-byte character starts at the 10th byte", "123456789" + euro + "xyz", 12},
        {"the 10th byte ends a 3-byte character", "1234567" + euro + "xyz", 10},
        {"the 10th byte is inside a 4-byte character", "12345678" + smile + "x", 12},
        {"the 10th byte is a 2-byte character's lead", "123456789" + zhe, 11},
        {"ASCII", "abcdefghijklmnop", 10},
        {"a short file", "abc" + euro, 6},
        {"only continuation bytes", std::string(15, '\x80'), 10},
        {"a lead byte followed by too many continuations",
         "12345" + std::string("\xC3") + "\x80\x80\x80\x80x", 10},
    };
    // With a buffer of 20 the read takes 10 bytes and then completes the character the 10th
    // belongs to: nine digits and the first byte of the euro sign need two more, which makes 12.
    // Malformed input is not extended and stays at 10.
    for (const Case& c : cases) {
        Write("u.txt", c.bytes);
        CExtFile file;
        ASSERT_TRUE(file.Open(Path(_T("u.txt")), CFile::modeRead));
        BYTE buffer[20] = {};
        EXPECT_EQ(file.UTF8Read(buffer, 20), c.expected) << c.name;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), c.expected), c.bytes.substr(0, c.expected))
            << c.name;
    }

    // A whole text read in small buffers comes out in pieces that each decode on their own.
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += (i % 3 == 0 ? euro : i % 3 == 1 ? smile : zhe) + (i % 7 == 0 ? "a" : "");
    Write("t.txt", text);
    CExtFile file;
    ASSERT_TRUE(file.Open(Path(_T("t.txt")), CFile::modeRead));
    std::string joined;
    // The small odd size makes the cuts fall at varying places within the mix of 2, 3 and 4-byte
    // characters.
    BYTE buffer[17];
    while (UINT n = file.UTF8Read(buffer, sizeof buffer)) {
        const std::string piece(reinterpret_cast<char*>(buffer), n);
        EXPECT_NE(BYTE(piece[0]) & 0xC0, 0x80) << "starts inside a character";
        // This catches a cut right after a lead byte; a cut further inside a character shows up in
        // the next piece, which would start with a continuation byte.
        EXPECT_EQ(CExtFile::GetCharLen(BYTE(piece.back())), 1) << "ends on a lead byte";
        joined += piece;
    }
    EXPECT_EQ(joined, text);
}

TEST_F(CExtFileTest, WritesTextWithoutTerminators) {
    CExtFile file;
    ASSERT_TRUE(file.OpenEx(Path(_T("w.txt")), CFile::modeCreate | CFile::modeWrite, 0));
    file.WriteString(u"Жa");
    file.WriteString("\xD0\x96z");
    file.WriteString(u"");
    file.Close();
    // Wide text is stored as UTF-16 with the low byte first, narrow text byte for byte: 4 + 3 = 7
    // bytes. The length is passed because of the zero byte inside, and the literal is split so
    // that \x04 does not take the a as another hex digit.
    EXPECT_EQ(Read("w.txt"), std::string("\x16\x04"
                                         "a\0"
                                         "\xD0\x96z",
                                         7));
}

TEST_F(CExtFileTest, OpenExStartsNewFilesWithAByteOrderMark) {
    {
        CExtFile file;
        ASSERT_TRUE(file.OpenEx(Path(_T("new.txt")), CFile::modeCreate | CFile::modeWrite, 3));
    }
    EXPECT_EQ(Read("new.txt"), "\xFF\xFE");

    Write("old.txt", "xy");
    {
        CExtFile file;
        // modeNoTruncate keeps the content, so create mode alone does not make the file new, and a
        // mark would damage the text already there.
        ASSERT_TRUE(file.OpenEx(Path(_T("old.txt")),
                                CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite, 3));
    }
    EXPECT_EQ(Read("old.txt"), "xy");
    // Without the create mode no mark is written, even to an empty file.
    Write("empty.txt", "");
    {
        CExtFile file;
        ASSERT_TRUE(file.OpenEx(Path(_T("empty.txt")), CFile::modeReadWrite, 3));
    }
    EXPECT_EQ(Read("empty.txt"), "");
    EXPECT_FALSE(App().HasErrors());
}

TEST_F(CExtFileTest, AFailedOpenIsReportedWhenAsked) {
    // "<" and ">" cannot be in a Windows name.
    const CString missing = Path(_T("no<&>dir\\x.txt"));
    CExtFile file;
    EXPECT_FALSE(file.OpenEx(missing, CFile::modeRead, 0));
    EXPECT_FALSE(App().HasErrors());
    EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);

    EXPECT_FALSE(file.OpenEx(missing, CFile::modeRead, 1));
    const CString errors = App().GetErrorMessage();
    EXPECT_EQ(errors.Find(u"Ошибка открытия файла '"), 0) << errors;
    // The message is HTML: characters of the path are escaped, while the tags around the code 123,
    // ERROR_INVALID_NAME, are real markup.
    EXPECT_NE(errors.Find(u"no&lt;&amp;&gt;dir\\x.txt'"), -1) << errors;
    EXPECT_NE(errors.Find(u"<b>123</b>"), -1) << errors;
    // Building the report must leave the last error intact for the caller.
    EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
}
