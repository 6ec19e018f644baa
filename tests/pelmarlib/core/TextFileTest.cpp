/*
 * Checks that text is stored and loaded as UTF-8 or UTF-16 with the exact bytes expected, and that
 * failures are reported by the return value. The tables pair raw file bytes with text; the
 * fixture's Write and Read handle the raw side, so a mistake made alike in saving and loading
 * cannot cancel itself out. One test instead saves and loads through the library to cover longer
 * mixed text. FailingFile stands in for a device, to reach failures at the write and at the close.
 */
#include "pelmarlib/core/TextFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/base/except/Exception.h"
#include "platform/base/file/CMemFile.h"
#include "platform/base/fs/PathMap.h"
#include "tests/support/TempFolder.h"

namespace {

using TextFileTest = testsupport::TempFolderFixture<>;

// A file device that fails once it holds nLimit bytes, or at its close.
class FailingFile : public CMemFile {
public:
    FailingFile(UINT nLimit, bool bFailClose) : m_nLimit(nLimit), m_bFailClose(bFailClose) {}

    void Write(const void* lpBuf, UINT nCount) override {
        // The check comes before the bytes are stored, and filling the device exactly to the limit
        // is allowed. With a limit of 2, "abc" gives 0 + 3 > 2 and throws with nothing stored.
        if (GetLength() + nCount > m_nLimit)
            AfxThrowFileException(CFileException::diskFull, 112);
        CMemFile::Write(lpBuf, nCount);
    }
    void Close() override {
        // Counted before the possible throw, so a close that fails is counted too.
        ++m_nCloses;
        if (m_bFailClose)
            AfxThrowFileException(CFileException::hardIO, 29);
        CMemFile::Close();
    }
    void Abort() override {
        m_bAborted = true;
        // The base class is called directly, so aborting does not run into the failing Close above
        // and does not add to the close count.
        CMemFile::Close();
    }

    UINT m_nLimit;
    bool m_bFailClose;
    int m_nCloses = 0;
    bool m_bAborted = false;
};

} // namespace

TEST_F(TextFileTest, WritesEachEncodingWithoutBomOrTerminator) {
    struct Case {
        const char* name;
        const char16_t* text;
        BOOL utf8;
        // Expected bytes that contain zeros are built with an explicit length, because the plain
        // constructor would stop at the first zero. Ёж is U+0401 U+0436: D0 81 D0 B6 in UTF-8, and
        // 01 04 36 04 in UTF-16 with the low byte first.
        std::string bytes;
    } cases[] = {
        {"abc.txt", u"abc", TRUE, "abc"},
        {"empty.txt", u"", TRUE, ""},
        {"ru8.txt", u"Ёж", TRUE, "\xD0\x81\xD0\xB6"},
        {"abc16.txt", u"abc", FALSE, std::string("a\0b\0c\0", 6)},
        {"ru16.txt", u"Ёж", FALSE, std::string("\x01\x04\x36\x04", 4)},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(file_put_contents(Path(CString(c.name)), c.text, c.utf8)) << c.name;
        EXPECT_EQ(Read(c.name), c.bytes) << c.name;
    }
}

TEST_F(TextFileTest, ReadsBackWhatItWrote) {
    // The text mixes a line break that must not be translated, markup characters that must not be
    // escaped, and a surrogate pair that becomes a single four-byte sequence in UTF-8.
    const CString text(u"Пункт №1\r\n\"кавычки\" & <теги>\t\xD83D\xDE00");
    for (BOOL utf8 : {TRUE, FALSE}) {
        ASSERT_TRUE(file_put_contents(Path(_T("round.txt")), text, utf8));
        CString back;
        ASSERT_TRUE(file_get_contents(Path(_T("round.txt")), back, utf8));
        EXPECT_EQ(back, text) << "utf8 " << utf8;
    }
    CString back;
    ASSERT_TRUE(file_put_contents(Path(_T("round.txt")), text, TRUE));
    // LoadXML takes no encoding argument, so it is compared with the UTF-8 form of the file.
    ASSERT_TRUE(LoadXML(Path(_T("round.txt")), back));
    EXPECT_EQ(back, text);
}

TEST_F(TextFileTest, WritingEmptiesALongerFile) {
    // If the old file were not truncated, 4997 of the old characters would remain after "new".
    Write("old.txt", std::string(5000, 'x'));
    ASSERT_TRUE(file_put_contents(Path(_T("old.txt")), u"new", TRUE));
    EXPECT_EQ(Read("old.txt"), "new");
}

TEST_F(TextFileTest, LoadXmlDropsTheBomAndRefusesEmptyOrMissingFiles) {
    struct Case {
        const char* name;
        // A file holding just the byte order mark succeeds with empty text, whereas a file of no
        // bytes fails. A zero byte ends the text, so five bytes give "ab", and the invalid byte FF
        // becomes U+FFFD.
        std::string bytes;
        BOOL result;
        std::u16string text;
    } cases[] = {
        {"bom.xml", "\xEF\xBB\xBF", TRUE, u""},
        {"bomtext.xml", "\xEF\xBB\xBF<a>\xD0\x81</a>", TRUE, u"<a>Ё</a>"},
        {"plain.xml", "<a/>", TRUE, u"<a/>"},
        {"zero.xml", std::string("ab\0cd", 5), TRUE, u"ab"},
        {"bad.xml", "a\xFF", TRUE, u"a\uFFFD"},
        {"empty.xml", "", FALSE, u"unchanged"},
    };
    for (const Case& c : cases) {
        Write(c.name, c.bytes);
        // The preset value shows that the refused empty file leaves the caller's string as it was.
        CString text(u"unchanged");
        EXPECT_EQ(LoadXML(Path(CString(c.name)), text), c.result) << c.name;
        EXPECT_EQ(text.Str(), c.text) << c.name;
    }
    CString text;
    EXPECT_FALSE(LoadXML(Path(_T("missing.xml")), text));
    // The standard library needs the native path, while the functions under test take the form
    // that Path builds.
    std::filesystem::create_directory(m_native + "/folder");
    EXPECT_FALSE(LoadXML(Path(_T("folder")), text));
}

TEST_F(TextFileTest, GetContentsTakesTheBytesAsTheyStand) {
    struct Case {
        const char* name;
        // Unlike LoadXML, this keeps the byte order mark as U+FEFF and accepts an empty file. In
        // UTF-16 an odd last byte is dropped, so three bytes give just "x", and a zero unit ends
        // the text.
        std::string bytes;
        BOOL utf8;
        std::u16string text;
    } cases[] = {
        {"bom8.txt", "\xEF\xBB\xBFx", TRUE, u"\uFEFFx"},
        {"empty8.txt", "", TRUE, u""},
        {"zero8.txt", std::string("ab\0cd", 5), TRUE, u"ab"},
        {"bom16.txt", std::string("\xFF\xFEx\0", 4), FALSE, u"\uFEFFx"},
        {"odd16.txt", std::string("x\0y", 3), FALSE, u"x"},
        {"zero16.txt", std::string("a\0\0\0b\0", 6), FALSE, u"a"},
        {"empty16.txt", "", FALSE, u""},
    };
    for (const Case& c : cases) {
        Write(c.name, c.bytes);
        // For the empty files the preset value must be replaced by empty text, not left standing.
        CString text(u"unchanged");
        EXPECT_TRUE(file_get_contents(Path(CString(c.name)), text, c.utf8)) << c.name;
        EXPECT_EQ(text.Str(), c.text) << c.name;
    }
    CString text;
    EXPECT_FALSE(file_get_contents(Path(_T("missing.txt")), text, TRUE));
}

TEST_F(TextFileTest, AFailingWriteOrCloseIsReported) {
    // A full device: the write itself fails.
    const CString full(std::u16string_view(platform::FromNativePath("/dev/full")));
    EXPECT_FALSE(file_put_contents(full, u"abc", TRUE));
    EXPECT_FALSE(file_put_contents(full, u"abc", FALSE));
    // A folder that does not exist: the file cannot be created.
    EXPECT_FALSE(file_put_contents(Path(_T("no\\such\\x.txt")), u"abc", TRUE));

    struct Case {
        const char* name;
        // "abc" takes three bytes in UTF-8, so 100 leaves room and 2 makes the write fail. The
        // third case writes well and fails at the close.
        UINT limit;
        bool failClose;
        BOOL result;
    } cases[] = {
        {"fits", 100, false, TRUE},
        {"write fails", 2, false, FALSE},
        {"close fails", 100, true, FALSE},
    };
    for (const Case& c : cases) {
        FailingFile file(c.limit, c.failClose);
        EXPECT_EQ(file_put_contents(file, u"abc", TRUE), c.result) << c.name;
        // Abort is expected exactly when the call fails, whether at the write or at the close; a
        // successful save must not abort.
        EXPECT_EQ(file.m_bAborted, !c.result) << c.name;
    }
    FailingFile closed(100, false);
    ASSERT_TRUE(file_put_contents(closed, u"abc", TRUE));
    // A second Close after a good save would raise this count to 2.
    EXPECT_EQ(closed.m_nCloses, 1);
}
