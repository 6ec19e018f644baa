/*
 * Exercises CSSFile on compound files in a temporary folder: it creates storages and streams,
 * reads them back, destroys them, and checks who releases the root storage. Entering a storage
 * pushes it on a stack that GetPath, CreateStream and DestroyElement work from, and ExitStorage
 * pops it down to the root. Files are opened with exclusive sharing, so writing is done in an
 * inner block whose end destroys the CSSFile before another object opens the same path.
 */
#include "pelmarlib/core/CSSFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pelmarlib/core/COleCompressedStreamFile.h"
#include "platform/base/storage/COleStreamFile.h"
#include "tests/platform/base/fs/TempFolder.h"

namespace {

// Compound files demand exclusive sharing for storages and streams inside them, so these modes
// serve for the file and its elements alike.
constexpr DWORD kCreate = STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE;
constexpr DWORD kRead = STGM_READ | STGM_SHARE_EXCLUSIVE;
constexpr DWORD kReadWrite = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

class CSSFileTest : public TempFolderTest {
protected:
    CString File(const char* name) { return CString(Win(name).c_str()); }

    static void WriteText(COleStreamFile& stream, const std::string& text) {
        stream.Write(text.data(), static_cast<UINT>(text.size()));
        stream.Close();
    }
    static std::string ReadText(COleStreamFile& stream) {
        std::string out;
        char buffer[4096];
        // Read returns 0 at the end of the data. With full blocks, the 300000 bytes of the large
        // text take 73 reads of 4096 bytes and one of 992.
        for (UINT n; (n = stream.Read(buffer, sizeof buffer)) > 0;)
            out.append(buffer, n);
        return out;
    }
    // The names in the current storage.
    static std::vector<CString> Names(IStorage* storage) {
        std::vector<CString> names;
        IEnumSTATSTG* e = nullptr;
        // A failed enumeration gives an empty list, so a caller that expects names sees it as a
        // mismatch.
        if (FAILED(storage->EnumElements(0, nullptr, 0, &e)))
            return names;
        STATSTG stat;
        ULONG fetched = 0;
        while (e->Next(1, &stat, &fetched) == S_OK && fetched == 1) {
            names.push_back(stat.pwcsName);
            // The enumerator allocates each name and leaves it to the caller to free; the CString
            // stored before holds its own copy.
            CoTaskMemFree(stat.pwcsName);
        }
        e->Release();
        return names;
    }
};

TEST_F(CSSFileTest, NestedStoragesAndStreams) {
    const CString path = File("store.dat");
    {
        CSSFile file;
        ASSERT_TRUE(file.CreateSSFile(path, kCreate));
        EXPECT_TRUE(file.IsOpen());
        EXPECT_EQ(file.GetFilename(), path);
        EXPECT_EQ(file.GetPath(u"\\"), path + u"\\");
        EXPECT_FALSE(file.ExitStorage()); // at the root

        // With false as second argument the storage is made but not entered, so the current one is
        // still the root.
        ASSERT_TRUE(file.CreateStorage(u"Closed", false, kCreate));
        EXPECT_EQ(file.GetCurrentStorage(), file.GetRootStorage());
        ASSERT_TRUE(file.CreateStorage(u"A", true, kCreate));
        ASSERT_TRUE(file.CreateStorage(u"B", true, kCreate));
        EXPECT_EQ(file.GetPath(u"\\"), path + u"\\A\\B\\");
        // The file name may hold separators of its own, so just the last five characters, the
        // storage part, are compared.
        EXPECT_EQ(file.GetPath(u"/").Right(5), CString(u"/A/B/"));

        COleStreamFile plain;
        ASSERT_TRUE(file.CreateStream(u"plain", plain, kCreate));
        WriteText(plain, "in B");
        COleCompressedStreamFile packed;
        ASSERT_TRUE(file.CreateStream(u"packed", packed, kCreate));
        WriteText(packed, std::string(300000, 'z'));
        // Detach hands the stream pointer to the caller, who has to release it.
        packed.Detach()->Release();

        EXPECT_TRUE(file.ExitStorage());
        EXPECT_EQ(file.GetPath(u"\\"), path + u"\\A\\");
        EXPECT_TRUE(file.ExitStorage());
        EXPECT_FALSE(file.ExitStorage());
        // A missing storage is refused; the stack stays.
        EXPECT_FALSE(file.EnterStorage(u"Missing", kReadWrite));
        EXPECT_EQ(file.GetCurrentStorage(), file.GetRootStorage());
        EXPECT_FALSE(file.CreateStorage(std::u16string(300, u'x').c_str(), true, kCreate));
    }
    CSSFile file;
    ASSERT_TRUE(file.OpenSSFile(path, kRead));
    // The vector also fixes the order: "A" comes before "Closed", though "Closed" was created
    // first.
    EXPECT_EQ(Names(file.GetRootStorage()), (std::vector<CString>{u"A", u"Closed"}));
    ASSERT_TRUE(file.EnterStorage(u"a", kRead)); // names ignore case
    ASSERT_TRUE(file.EnterStorage(u"B", kRead));
    COleStreamFile plain;
    ASSERT_TRUE(file.OpenStream(u"plain", plain, kRead));
    EXPECT_EQ(ReadText(plain), "in B");
    COleCompressedStreamFile packed;
    ASSERT_TRUE(file.OpenStream(u"packed", packed, kRead));
    EXPECT_EQ(ReadText(packed), std::string(300000, 'z'));
    EXPECT_FALSE(file.OpenStream(u"none", plain, kRead));
}

TEST_F(CSSFileTest, DestroyedElementsAreGoneAfterReopening) {
    const CString path = File("d.dat");
    {
        CSSFile file;
        ASSERT_TRUE(file.CreateSSFile(path, kCreate));
        ASSERT_TRUE(file.CreateStorage(u"Sub", true, kCreate));
        COleStreamFile s;
        ASSERT_TRUE(file.CreateStream(u"x", s, kCreate));
        WriteText(s, "x");
        // Leaves "Sub", which creation had entered, so that "keep" lands in the root.
        file.ExitStorage();
        COleStreamFile t;
        ASSERT_TRUE(file.CreateStream(u"keep", t, kCreate));
        WriteText(t, "k");
    }
    {
        CSSFile file;
        ASSERT_TRUE(file.OpenSSFile(path, kReadWrite));
        // The name matches without regard to case, and the storage goes together with the stream
        // inside it. The second call finds nothing left to destroy.
        EXPECT_TRUE(file.DestroyElement(u"SUB"));
        EXPECT_FALSE(file.DestroyElement(u"Sub"));
    }
    CSSFile file;
    ASSERT_TRUE(file.OpenSSFile(path, kRead));
    EXPECT_EQ(Names(file.GetCurrentStorage()), std::vector<CString>{u"keep"});
}

TEST_F(CSSFileTest, OpeningAnotherFileClosesTheFirst) {
    const CString first = File("1.dat"), second = File("2.dat");
    CSSFile file;
    ASSERT_TRUE(file.CreateSSFile(first, kCreate));
    ASSERT_TRUE(file.CreateStorage(u"A", true, kCreate));
    // "A" is still entered here, so the switch has to release the whole stack and not just the
    // root.
    ASSERT_TRUE(file.CreateSSFile(second, kCreate));
    EXPECT_EQ(file.GetFilename(), second);
    EXPECT_EQ(file.GetPath(u"\\"), second + u"\\");
    // Every storage of the first file was let go: it opens exclusively again.
    CSSFile again;
    EXPECT_TRUE(again.OpenSSFile(first, kReadWrite));
    EXPECT_TRUE(again.EnterStorage(u"A", kReadWrite));

    // A failed open has closed the earlier file as well: no name and no root are left.
    EXPECT_FALSE(file.OpenSSFile(File("missing.dat"), kRead));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.GetFilename(), CString());
    EXPECT_EQ(file.GetRootStorage(), nullptr);
    EXPECT_FALSE(file.CreateStorage(u"A", true, kCreate)); // nothing open
    EXPECT_FALSE(file.OpenSSFile(std::u16string(260, u'a').c_str(), kRead));
}

TEST_F(CSSFileTest, AttachAndDetachLeaveTheRootToTheCaller) {
    const CString path = File("a.dat");
    IStorage* root = nullptr;
    ASSERT_EQ(StgCreateDocfile(path.GetString(), kCreate, 0, &root), S_OK);
    {
        CSSFile file;
        EXPECT_EQ(file.Attach(root), nullptr);
        // IsOpen stays false for an attached root, and with no file name the path starts at the
        // separator.
        EXPECT_FALSE(file.IsOpen());
        ASSERT_TRUE(file.CreateStorage(u"A", true, kCreate));
        EXPECT_EQ(file.GetPath(u"|"), CString(u"|A|"));
        file.Close(); // attached, not opened: the root stays
        EXPECT_EQ(file.GetRootStorage(), root);
        EXPECT_EQ(file.Detach(), root);
        EXPECT_EQ(file.GetRootStorage(), nullptr);
    }
    // Still usable, so it was not released.
    IStorage* sub = nullptr;
    // Exclusive access to "A" also shows that the wrapper gave up the storage it had entered.
    EXPECT_EQ(root->OpenStorage(u"A", nullptr, kReadWrite, nullptr, 0, &sub), S_OK);
    sub->Release();
    root->Release();

    CSSFile opened;
    ASSERT_TRUE(opened.OpenSSFile(path, kReadWrite));
    ASSERT_TRUE(opened.EnterStorage(u"A", kReadWrite));
    // Detaching works with "A" still entered; the returned pointer is the caller's to release,
    // even though CSSFile opened the file itself.
    IStorage* detached = opened.Detach();
    EXPECT_FALSE(opened.IsOpen());
    EXPECT_EQ(opened.GetFilename(), CString());
    ASSERT_NE(detached, nullptr);
    detached->Release();
}

} // namespace
