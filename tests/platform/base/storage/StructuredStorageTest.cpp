/*
 * Checks the calls that create and open compound files: their error codes, the replacing of a file
 * and the sharing between several opens. The fixture gives the tests a file.cfb with one stream,
 * and the tests run tables of calls against it. Nearly every open here is exclusive, so the scopes
 * of the Ptr objects matter: an interface still held makes the next open fail with a sharing
 * violation.
 */
#include "platform/base/storage/StructuredStorage.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/base/sys/LastError.h"
#include "tests/platform/base/storage/StorageTestSupport.h"

using namespace storagetest;

namespace {

class StructuredStorageTest : public TempFolderTest {
protected:
    void SetUp() override {
        // An override replaces the base SetUp, so the base has to be called explicitly, and before
        // the first use of Win.
        TempFolderTest::SetUp();
        Ptr<IStorage> root;
        // A fatal failure here keeps the test body from running. The root is released when SetUp
        // returns, which frees the exclusively opened file for the test.
        ASSERT_EQ(StgCreateDocfile(Win("file.cfb").c_str(), kCreate, 0, &root), S_OK);
        ASSERT_EQ(WriteStream(root.get(), u"Data", "content"), S_OK);
    }
};

} // namespace

TEST_F(StructuredStorageTest, CreateAndOpenFailWithTheirErrorCodes) {
    // Long enough to hold the 512-byte header of a compound file, so it is the contents that do
    // not fit.
    MakeFile("text.txt", std::string(3000, 't'));
    MakeDir("folder");
    const std::u16string file = Win("file.cfb");
    struct Case {
        const char* what;
        std::function<HRESULT(IStorage**)> call;
        HRESULT expected;
        DWORD lastError;
    };
    auto open = [](const std::u16string& p, DWORD mode) {
        // The path is captured by value: the lambda is called after the temporary string from Win
        // is gone, and a reference would dangle.
        return [p, mode](IStorage** r) { return StgOpenStorage(p.c_str(), nullptr, mode, nullptr, 0, r); };
    };
    auto create = [](const std::u16string& p, DWORD mode) {
        return [p, mode](IStorage** r) { return StgCreateDocfile(p.c_str(), mode, 0, r); };
    };
    // Lacks STGM_CREATE, unlike kCreate, so an existing file is an error here and is not replaced.
    const DWORD newFile = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
    const Case cases[] = {
        {"missing file", open(Win("missing.cfb"), kRead), STG_E_FILENOTFOUND, ERROR_FILE_NOT_FOUND},
        {"missing folder", open(Win("none\\x.cfb"), kRead), STG_E_PATHNOTFOUND, ERROR_PATH_NOT_FOUND},
        {"a folder", open(Win("folder"), kRead), STG_E_ACCESSDENIED, ERROR_ACCESS_DENIED},
        {"not a compound file", open(Win("text.txt"), kRead), STG_E_FILEALREADYEXISTS, ERROR_FILE_EXISTS},
        {"create over an existing file", create(file, newFile), STG_E_FILEALREADYEXISTS, ERROR_FILE_EXISTS},
        {"create in a missing folder", create(Win("none\\x.cfb"), newFile), STG_E_PATHNOTFOUND,
         ERROR_PATH_NOT_FOUND},
        {"create for reading only", create(Win("new.cfb"), STGM_READ | STGM_SHARE_EXCLUSIVE),
         STG_E_INVALIDFLAG, ERROR_INVALID_FLAGS},
        {"writing without exclusive sharing", open(file, STGM_READWRITE | STGM_SHARE_DENY_WRITE),
         STG_E_INVALIDFLAG, ERROR_INVALID_FLAGS},
        {"transacted", open(file, kRead | STGM_TRANSACTED), STG_E_INVALIDFLAG, ERROR_INVALID_FLAGS},
        {"create flag on open", open(file, kRead | STGM_CREATE), STG_E_INVALIDFLAG, ERROR_INVALID_FLAGS},
        {"access bits 3", open(file, 3 | STGM_SHARE_EXCLUSIVE), STG_E_INVALIDFLAG, ERROR_INVALID_FLAGS},
        {"share bits 0x50", open(file, STGM_READ | 0x50), STG_E_INVALIDFLAG, ERROR_INVALID_FLAGS},
        {"empty name", open(u"", kRead), STG_E_INVALIDNAME, ERROR_INVALID_NAME},
        {"null name", [](IStorage** r) { return StgOpenStorage(nullptr, nullptr, kRead, nullptr, 0, r); },
         STG_E_INVALIDNAME, ERROR_INVALID_NAME},
        {"null result",
         [&](IStorage**) { return StgOpenStorage(file.c_str(), nullptr, kRead, nullptr, 0, nullptr); },
         STG_E_INVALIDPOINTER, DWORD(9) /* ERROR_INVALID_BLOCK */},
        {"reserved argument",
         [&](IStorage** r) { return StgCreateDocfile(Win("new.cfb").c_str(), kCreate, 1, r); },
         STG_E_INVALIDPARAMETER, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        // Starts as a non-null value that is never dereferenced, so finding nullptr later proves
        // that the failed call cleared it.
        IStorage* result = reinterpret_cast<IStorage*>(1);
        // Cleared so that an error left by the previous case cannot pass for this one.
        SetLastError(0);
        EXPECT_EQ(c.call(&result), c.expected) << c.what;
        EXPECT_EQ(GetLastError(), c.lastError) << c.what;
        // The null result case passes its own nullptr and never touches this variable, which
        // therefore still holds 1.
        if (c.expected != STG_E_INVALIDPOINTER) {
            EXPECT_EQ(result, nullptr) << c.what;
        }
    }
    // Two cases name new.cfb, one with a read-only mode and one with a reserved argument; both
    // must be refused before a file is made.
    EXPECT_FALSE(Exists("new.cfb"));
    // The failed create left the existing file as it was.
    EXPECT_EQ(ListFile(file).size(), 1u);
}

TEST_F(StructuredStorageTest, CreateWithTheCreateFlagReplacesTheFile) {
    {
        Ptr<IStorage> root;
        ASSERT_EQ(StgCreateDocfile(Win("file.cfb").c_str(), kCreate, 0, &root), S_OK);
        Ptr<IEnumSTATSTG> items;
        ASSERT_EQ(root->EnumElements(0, nullptr, 0, &items), S_OK);
        STATSTG st;
        // The count pointer may be null when one element is asked for. S_FALSE means that fewer
        // came than were asked for, here none, so the old Data stream is gone.
        EXPECT_EQ(items->Next(1, &st, nullptr), S_FALSE);
    }
    EXPECT_EQ(ListFile(Win("file.cfb")), std::vector<std::string>{});
    // An empty compound file takes 1536 bytes: the header, one sector of allocation table and one
    // of directory.
    EXPECT_EQ(Read("file.cfb").size(), 3u * 512);
}

TEST_F(StructuredStorageTest, OpensOfOneFileFollowTheirShareModes) {
    struct Case {
        DWORD first;
        DWORD second;
        bool secondOpens;
    };
    const DWORD readDenyWrite = STGM_READ | STGM_SHARE_DENY_WRITE;
    const DWORD readDenyNone = STGM_READ | STGM_SHARE_DENY_NONE;
    const DWORD readDenyRead = STGM_READ | STGM_SHARE_DENY_READ;
    // Two opens go together when neither denies the access that the other asks for. A reader that
    // denies nothing still blocks kReadWrite, because that second open would itself deny the
    // reading already under way. In the other direction, readDenyRead refuses a second reader
    // although that one denies nothing.
    const Case cases[] = {
        {kRead, kRead, false},
        {kRead, readDenyNone, false},
        {readDenyWrite, readDenyWrite, true},
        {readDenyWrite, readDenyNone, true},
        {readDenyWrite, kReadWrite, false},
        {readDenyNone, readDenyWrite, true},
        {readDenyNone, kReadWrite, false},
        {readDenyNone, STGM_READ, true},
        {kReadWrite, readDenyNone, false},
        {readDenyRead, readDenyNone, false},
    };
    const std::u16string file = Win("file.cfb");
    for (const Case& c : cases) {
        // Declared inside the loop, so both opens are released before the next pair is tried.
        Ptr<IStorage> first, second;
        ASSERT_EQ(StgOpenStorage(file.c_str(), nullptr, c.first, nullptr, 0, &first), S_OK)
            << std::hex << c.first;
        SetLastError(0);
        const HRESULT hr = StgOpenStorage(file.c_str(), nullptr, c.second, nullptr, 0, &second);
        EXPECT_EQ(hr, c.secondOpens ? S_OK : STG_E_SHAREVIOLATION) << std::hex << c.first << " " << c.second;
        if (!c.secondOpens) {
            EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
        } else {
            // Reads through the second open while the first is still held, so the shared open is
            // shown to work and not merely to succeed.
            EXPECT_EQ(ReadStream(second.get(), u"Data"), "content");
        }
    }

    // Another spelling of the path names the same file; replacing it while it is open fails and
    // leaves it whole.
    Ptr<IStorage> reader, other;
    ASSERT_EQ(StgOpenStorage(file.c_str(), nullptr, readDenyWrite, nullptr, 0, &reader), S_OK);
    EXPECT_EQ(StgOpenStorage(Win("FILE.CFB").c_str(), nullptr, kRead, nullptr, 0, &other),
              STG_E_SHAREVIOLATION);
    // The sharing check has to come before the file is emptied; the read through the first open
    // that follows would otherwise fail.
    EXPECT_EQ(StgCreateDocfile(file.c_str(), kCreate, 0, &other), STG_E_SHAREVIOLATION);
    EXPECT_EQ(ReadStream(reader.get(), u"Data"), "content");
    // The exclusive open below would be refused while this reader still holds the file.
    reader.Reset();
    // Once the last open is gone the file opens exclusively.
    EXPECT_EQ(StgOpenStorage(file.c_str(), nullptr, kReadWrite, nullptr, 0, &other), S_OK);
}
