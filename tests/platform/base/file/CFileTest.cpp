/*
 * Exercises CFile on real files in a temporary folder: opening, creating, reading, writing,
 * seeking and misuse. CFile gets its names through Path, while the fixture's Write and Read
 * prepare and inspect the same files without going through the CFile under test. A failed Open
 * returns FALSE and fills the exception it was given; the constructor and the other operations
 * throw a CFileException pointer, which the test has to Delete.
 */
#include "platform/base/file/CFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/base/except/Exception.h"
#include "platform/base/sys/LastError.h"
#include "tests/support/TempFolder.h"

namespace {

using CFileTest = testsupport::TempFolderFixture<>;

std::string ReadAll(CFile& file) {
    std::string bytes(size_t(file.GetLength()), '\0');
    // Rewinds first, so the whole file is read wherever the position was; afterwards the position
    // is at the end.
    file.SeekToBegin();
    EXPECT_EQ(file.Read(bytes.data(), UINT(bytes.size())), bytes.size());
    return bytes;
}

} // namespace

TEST_F(CFileTest, OpenFailuresFillTheExceptionWithTheWin32Error) {
    ASSERT_TRUE(std::filesystem::create_directory(m_native + "/folder"));
    struct Case {
        LPCTSTR name;
        UINT flags;
        int cause;
        LONG osError;
    };
    // A missing last name is "file not found", a missing folder on the way is "path not found",
    // even when creating. A folder opened as if it were a file is denied, for reading and for
    // creating alike.
    const Case cases[] = {
        {_T("missing.dat"), CFile::modeRead, CFileException::fileNotFound, LONG(ERROR_FILE_NOT_FOUND)},
        {_T("nofolder\\x.dat"), CFile::modeRead, CFileException::badPath, LONG(ERROR_PATH_NOT_FOUND)},
        {_T("nofolder\\x.dat"), CFile::modeCreate | CFile::modeWrite, CFileException::badPath,
         LONG(ERROR_PATH_NOT_FOUND)},
        {_T("folder"), CFile::modeRead, CFileException::accessDenied, LONG(ERROR_ACCESS_DENIED)},
        {_T("folder"), CFile::modeCreate | CFile::modeWrite, CFileException::accessDenied,
         LONG(ERROR_ACCESS_DENIED)},
    };
    for (const Case& c : cases) {
        const CString path = Path(c.name);
        CFile file;
        CFileException error;
        // Cleared for each row, so the code checked below must have been set by this Open and not
        // by the row before.
        SetLastError(0);
        EXPECT_FALSE(file.Open(path, c.flags, &error)) << path.ToUtf8();
        EXPECT_EQ(error.m_cause, c.cause) << path.ToUtf8();
        EXPECT_EQ(error.m_lOsError, c.osError) << path.ToUtf8();
        // The Win32 error has to be available both in the exception and through GetLastError, with
        // the same value.
        EXPECT_EQ(GetLastError(), DWORD(c.osError)) << path.ToUtf8();
        EXPECT_EQ(error.m_strFileName, path);
        EXPECT_FALSE(file.IsOpen());
    }
    // Another drive than Z: holds nothing.
    CFileException error;
    CFile file;
    EXPECT_FALSE(file.Open(_T("C:\\Windows\\win.ini"), CFile::modeRead, &error));
    EXPECT_EQ(error.m_cause, CFileException::badPath);
}

TEST_F(CFileTest, ConstructorThrowsTheOpenFailure) {
    const CString path = Path(_T("absent.bin"));
    // Declared outside the try because the exception is thrown by pointer: the object outlives the
    // handler and stays valid until Delete.
    CFileException* caught = nullptr;
    try {
        // A constructor has no result to return, so the same failure that Open reports with FALSE
        // must arrive as a throw.
        CFile file(path, CFile::modeRead | CFile::shareDenyNone);
    } catch (CFileException* e) {
        caught = e;
    }
    ASSERT_NE(caught, nullptr);
    EXPECT_EQ(caught->m_cause, CFileException::fileNotFound);
    EXPECT_EQ(caught->m_strFileName, path);
    caught->Delete();
}

TEST_F(CFileTest, CreateTruncatesUnlessNoTruncate) {
    Write("data.bin", "old contents");
    {
        // modeNoTruncate turns modeCreate into "open, or make if missing". The inner block closes
        // the file before Read looks at its contents.
        CFile file(Path(_T("data.bin")), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite);
        EXPECT_EQ(ReadAll(file), "old contents");
        file.SeekToEnd();
        file.Write("+", 1);
    }
    EXPECT_EQ(Read("data.bin"), "old contents+");
    {
        CFile file(Path(_T("data.bin")), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
        // The length is already 0 before the first write, so the truncation belongs to opening the
        // file.
        EXPECT_EQ(file.GetLength(), 0u);
        file.Write("new", 3);
        file.Close();
        EXPECT_FALSE(file.IsOpen());
    }
    EXPECT_EQ(Read("data.bin"), "new");
}

TEST_F(CFileTest, ReadWriteSeekAndLength) {
    CFile file(Path(_T("rw.bin")), CFile::modeCreate | CFile::modeReadWrite);
    file.Write("0123456789", 10);
    EXPECT_EQ(file.GetPosition(), 10u);
    EXPECT_EQ(file.GetLength(), 10u);
    // Seek returns the new position from the start of the file: 10 - 4 = 6.
    EXPECT_EQ(file.Seek(-4, CFile::end), 6u);
    char buf[8] = {};
    // Eight bytes are asked for and four are left, which is a short count and not an error. The
    // zeroed buffer ends the text for the string comparison.
    EXPECT_EQ(file.Read(buf, 8), 4u);
    EXPECT_STREQ(buf, "6789");
    // At the end of the file Read returns 0 and does not throw, so callers must look at the count.
    EXPECT_EQ(file.Read(buf, 8), 0u);
    file.SetLength(4);
    EXPECT_EQ(ReadAll(file), "0123");
    file.Seek(2, CFile::begin);
    file.Seek(1, CFile::current);
    // The offsets add up, 2 from the start and then 1 from there.
    EXPECT_EQ(file.GetPosition(), 3u);
    file.Flush();

    CFileException* caught = nullptr;
    try {
        // From position 3 this would lead to -7, before the start of the file, which is refused.
        file.Seek(-10, CFile::current);
    } catch (CFileException* e) {
        caught = e;
    }
    ASSERT_NE(caught, nullptr);
    EXPECT_EQ(caught->m_cause, CFileException::badSeek);
    EXPECT_EQ(caught->m_lOsError, LONG(ERROR_NEGATIVE_SEEK));
    caught->Delete();
}

TEST_F(CFileTest, NamesResolveCaseInsensitivelyAndReportTheFullPath) {
    Write("Report.Final.TXT", "x");
    CFile file;
    ASSERT_TRUE(file.Open(Path(_T("report.final.txt")), CFile::modeRead));
    // The name reported is the one on disk, not the spelling the caller opened it with.
    EXPECT_EQ(file.GetFileName(), _T("Report.Final.TXT"));
    // Only the last extension is dropped, so the dot inside the name stays.
    EXPECT_EQ(file.GetFileTitle(), _T("Report.Final"));
    EXPECT_EQ(file.GetFilePath(), Path(_T("Report.Final.TXT")));
    EXPECT_EQ(ReadAll(file), "x");
}

TEST_F(CFileTest, OperationsOnTheWrongModeOrAClosedFileThrow) {
    Write("w.bin", "abc");
    // Returns the cause of the exception f throws, or -1 when nothing is thrown. The cause is
    // copied before Delete, since the object may be gone afterwards.
    auto causeOf = [](auto f) {
        try {
            f();
        } catch (CFileException* e) {
            const int cause = e->m_cause;
            e->Delete();
            return cause;
        }
        return -1;
    };
    CFile writeOnly(Path(_T("w.bin")), CFile::modeWrite);
    char buf[4];
    // An open file used against its mode gives accessDenied, while a CFile without an open file
    // gives invalidFile further down.
    EXPECT_EQ(causeOf([&] { writeOnly.Read(buf, 3); }), CFileException::accessDenied);
    CFile readOnly(Path(_T("w.bin")), CFile::modeRead);
    EXPECT_EQ(causeOf([&] { readOnly.Write("z", 1); }), CFileException::accessDenied);

    CFile closed;
    EXPECT_EQ(causeOf([&] { closed.Read(buf, 1); }), CFileException::invalidFile);
    EXPECT_EQ(causeOf([&] { closed.GetLength(); }), CFileException::invalidFile);
    closed.Abort(); // harmless on a closed file
}
