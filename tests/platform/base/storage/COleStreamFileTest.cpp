/*
 * Tests a file object that works on a stream inside a compound storage. One test follows reading,
 * writing, seeking and the handing over of the stream, and the other checks that failures appear
 * as Win32 codes in the exception and in the last error. The fixture creates a fresh storage file
 * for each test.
 */
#include "platform/base/storage/COleStreamFile.h"

#include <gtest/gtest.h>

#include "platform/base/except/Exception.h"
#include "platform/base/sys/LastError.h"
#include "tests/platform/base/storage/StorageTestSupport.h"

using namespace storagetest;

class COleStreamFileTest : public TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        ASSERT_EQ(StgCreateDocfile(Win("s.cfb").c_str(), kCreate, 0, &root), S_OK);
    }
    void TearDown() override {
        // The storage is released before the base class cleans up, so its file is no longer held
        // open then.
        root.Reset();
        TempFolderTest::TearDown();
    }
    Ptr<IStorage> root;
};

TEST_F(COleStreamFileTest, FileCallsGoToTheStream) {
    COleStreamFile file;
    ASSERT_TRUE(file.CreateStream(root.get(), _T("Data")));
    file.Write("hello world", 11);
    EXPECT_EQ(file.GetLength(), 11u);
    // Five back from the end of 11 is 6, where "world" begins. The read asks for 8 bytes and gets
    // the 5 that are left.
    EXPECT_EQ(file.Seek(-5, CFile::end), 6u);
    char buf[8] = {};
    EXPECT_EQ(file.Read(buf, 8), 5u);
    EXPECT_EQ(std::string(buf, 5), "world");
    file.SetLength(5);
    // Shortening the stream does not move the position, which now lies past the end.
    EXPECT_EQ(file.GetPosition(), 11u);
    file.Flush();
    file.Close();
    EXPECT_EQ(file.GetStream(), nullptr);
    EXPECT_EQ(ReadStream(root.get(), u"Data"), "hello");

    // A detached stream stays open with the caller.
    ASSERT_TRUE(file.OpenStream(root.get(), _T("Data"), CFile::modeRead | CFile::shareExclusive));
    IStream* stream = file.Detach();
    ASSERT_NE(stream, nullptr);
    Ptr<IStream> again;
    // The detached stream still holds its exclusive access, so a second open is refused. It
    // succeeds once owner has gone out of scope and released the stream.
    EXPECT_EQ(root->OpenStream(u"Data", nullptr, kRead, 0, &again), STG_E_ACCESSDENIED);
    {
        COleStreamFile owner;
        owner.Attach(stream);
    }
    EXPECT_EQ(root->OpenStream(u"Data", nullptr, kRead, 0, &again), S_OK);
}

TEST_F(COleStreamFileTest, FailuresCarryTheWin32Code) {
    COleStreamFile file;
    CFileException error;
    // Clearing the code first shows that the one found below was set by the failed open.
    SetLastError(0);
    EXPECT_FALSE(file.OpenStream(root.get(), _T("Missing"), CFile::modeRead | CFile::shareExclusive, &error));
    EXPECT_EQ(error.m_lOsError, LONG(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    ASSERT_EQ(WriteStream(root.get(), u"Data", "x"), S_OK);
    ASSERT_TRUE(
        file.OpenStream(root.get(), _T("Data"), CFile::modeRead | CFile::shareExclusive | CFile::typeBinary));
    try {
        file.Write("y", 1);
        FAIL() << "no exception";
    } catch (CFileException* e) {
        EXPECT_EQ(e->m_lOsError, LONG(ERROR_ACCESS_DENIED));
        // The exception is caught by pointer, so the handler has to free it.
        e->Delete();
    }
}
