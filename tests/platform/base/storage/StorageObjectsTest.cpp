/*
 * Tests how storage, stream and enumerator objects behave towards their callers: error codes,
 * access modes, lifetimes and positions. Each test begins with a new file holding a stream and a
 * folder with a stream in it, whose root stays open in the fixture. Much of what is checked
 * follows from one rule: an element belongs to the storage it was opened from, which limits its
 * access and whose release or destruction makes it answer STG_E_REVERTED. Many tests release
 * objects in a set order for that reason.
 */
#include "platform/base/storage/StorageObjects.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/base/storage/StorageError.h"
#include "platform/base/storage/StructuredStorage.h"
#include "platform/base/sys/Clock.h"
#include "platform/base/sys/LastError.h"
#include "tests/platform/base/storage/StorageTestSupport.h"

using namespace storagetest;

namespace {

class StorageObjectsTest : public TempFolderTest {
protected:
    // The folder and both streams are closed again when this returns, so a test can open any of
    // them; just the root stays open.
    void SetUp() override {
        TempFolderTest::SetUp();
        path = Win("objects.cfb");
        ASSERT_EQ(StgCreateDocfile(path.c_str(), kCreate, 0, &root), S_OK);
        ASSERT_EQ(WriteStream(root.get(), u"Stream", "hello"), S_OK);
        Ptr<IStorage> sub;
        ASSERT_EQ(root->CreateStorage(u"Folder", kCreate, 0, 0, &sub), S_OK);
        ASSERT_EQ(WriteStream(sub.get(), u"Inner", "inside"), S_OK);
    }
    // Members of the fixture are destroyed after TearDown, so without this the root would still
    // hold its file open while the base class does its own tear-down.
    void TearDown() override {
        root.Reset();
        TempFolderTest::TearDown();
    }

    std::u16string path;
    Ptr<IStorage> root;
};

HRESULT OpenStreamIn(IStorage* st, const char16_t* name, DWORD mode, Ptr<IStream>& out) {
    return st->OpenStream(name, nullptr, mode, 0, &out);
}

// Works on any object by asking for the storage interface first and then the stream interface. An
// object with neither leaves st zeroed and gives an empty name.
std::u16string NameOf(IUnknown* object) {
    STATSTG st{};
    IStorage* storage = nullptr;
    IStream* stream = nullptr;
    if (object->QueryInterface(IID_IStorage, reinterpret_cast<void**>(&storage)) == S_OK) {
        storage->Stat(&st, STATFLAG_DEFAULT);
        storage->Release();
    } else if (object->QueryInterface(IID_IStream, reinterpret_cast<void**>(&stream)) == S_OK) {
        stream->Stat(&st, STATFLAG_DEFAULT);
        stream->Release();
    }
    // The name is allocated by Stat and belongs to the caller, so it is copied before being freed.
    // Freeing null does nothing.
    std::u16string name = st.pwcsName != nullptr ? st.pwcsName : u"";
    CoTaskMemFree(st.pwcsName);
    return name;
}

} // namespace

TEST_F(StorageObjectsTest, ElementCallsFailWithTheirErrorCodes) {
    struct Case {
        const char* what;
        std::function<HRESULT()> call;
        HRESULT expected;
    };
    Ptr<IStream> s;
    Ptr<IStorage> st;
    // Creating under an existing name fails in these cases because the mode is kReadWrite, without
    // the create flag; with the flag the element would be replaced. The valid names among the rest
    // make sure that the flag or argument under test is what is refused.
    const Case cases[] = {
        {"missing stream", [&] { return OpenStreamIn(root.get(), u"Missing", kReadWrite, s); },
         STG_E_FILENOTFOUND},
        {"storage opened as a stream", [&] { return OpenStreamIn(root.get(), u"Folder", kReadWrite, s); },
         STG_E_FILENOTFOUND},
        {"stream opened as a storage",
         [&] { return root->OpenStorage(u"Stream", nullptr, kReadWrite, nullptr, 0, &st); },
         STG_E_FILENOTFOUND},
        {"existing name in another case", [&] { return root->CreateStream(u"STREAM", kReadWrite, 0, 0, &s); },
         STG_E_FILEALREADYEXISTS},
        {"existing storage", [&] { return root->CreateStorage(u"folder", kReadWrite, 0, 0, &st); },
         STG_E_FILEALREADYEXISTS},
        {"empty name", [&] { return root->CreateStream(u"", kCreate, 0, 0, &s); }, STG_E_INVALIDNAME},
        {"32 characters",
         [&] { return root->CreateStream(u"abcdefghijabcdefghijabcdefghijab", kCreate, 0, 0, &s); },
         STG_E_INVALIDNAME},
        {"slash", [&] { return root->CreateStream(u"a/b", kCreate, 0, 0, &s); }, STG_E_INVALIDNAME},
        {"backslash", [&] { return root->CreateStorage(u"a\\b", kCreate, 0, 0, &st); }, STG_E_INVALIDNAME},
        {"colon", [&] { return OpenStreamIn(root.get(), u"a:b", kRead, s); }, STG_E_INVALIDNAME},
        {"exclamation mark", [&] { return root->DestroyElement(u"a!b"); }, STG_E_INVALIDNAME},
        {"null name", [&] { return root->CreateStream(nullptr, kCreate, 0, 0, &s); }, STG_E_INVALIDPOINTER},
        {"null result", [&] { return root->CreateStream(u"x", kCreate, 0, 0, nullptr); },
         STG_E_INVALIDPOINTER},
        {"stream shared",
         [&] { return OpenStreamIn(root.get(), u"Stream", STGM_READ | STGM_SHARE_DENY_WRITE, s); },
         STG_E_INVALIDFLAG},
        {"storage shared",
         [&] {
             // The elements inside a file must be opened for exclusive use, whatever sharing is
             // asked for.
             return root->OpenStorage(u"Folder", nullptr, STGM_READ | STGM_SHARE_DENY_NONE, nullptr, 0, &st);
         },
         STG_E_INVALIDFLAG},
        {"transacted stream", [&] { return OpenStreamIn(root.get(), u"Stream", kRead | STGM_TRANSACTED, s); },
         STG_E_INVALIDFUNCTION},
        {"transacted storage",
         [&] { return root->CreateStorage(u"T", kCreate | STGM_TRANSACTED, 0, 0, &st); }, STG_E_INVALIDFLAG},
        {"access bits 3", [&] { return OpenStreamIn(root.get(), u"Stream", 3 | STGM_SHARE_EXCLUSIVE, s); },
         STG_E_INVALIDFLAG},
        {"create flag on open", [&] { return OpenStreamIn(root.get(), u"Stream", kCreate, s); },
         STG_E_INVALIDFLAG},
        {"reserved argument", [&] { return root->CreateStream(u"x", kCreate, 1, 0, &s); },
         STG_E_INVALIDPARAMETER},
        {"destroy missing", [&] { return root->DestroyElement(u"Missing"); }, STG_E_FILENOTFOUND},
    };
    for (const Case& c : cases) {
        // Cleared so that the last error checked below comes from this call and not from the case
        // before it.
        SetLastError(0);
        const HRESULT hr = c.call();
        EXPECT_EQ(hr, c.expected) << c.what;
        EXPECT_EQ(GetLastError(), platform::Win32ErrorFromStorageError(c.expected)) << c.what;
    }
    // 31 characters is the longest name.
    EXPECT_EQ(WriteStream(root.get(), u"abcdefghijabcdefghijabcdefghija", "x"), S_OK);
    // Read back in capitals, so this also shows that a name of full length is matched without
    // regard to case.
    EXPECT_EQ(ReadStream(root.get(), u"ABCDEFGHIJABCDEFGHIJABCDEFGHIJA"), "x");
}

TEST_F(StorageObjectsTest, CreateWithTheCreateFlagReplacesAnElement) {
    Ptr<IStream> s;
    // The flag replaces an element of the other kind too: the folder and the stream in it make way
    // for an empty stream.
    ASSERT_EQ(root->CreateStream(u"folder", kCreate, 0, 0, &s), S_OK);
    // Must be closed before the read, since an open element cannot be opened a second time.
    s.Reset();
    EXPECT_EQ(ReadStream(root.get(), u"Folder"), "");
    STATSTG st{};
    ASSERT_EQ(root->CreateStream(u"Stream", kCreate, 0, 0, &s), S_OK);
    ASSERT_EQ(s->Stat(&st, STATFLAG_NONAME), S_OK);
    // The five bytes of "hello" are gone: creating over a stream starts it empty.
    EXPECT_EQ(st.cbSize.QuadPart, 0u);
}

TEST_F(StorageObjectsTest, ElementsHaveNoMoreAccessThanTheirStorage) {
    // The fixture's root may write, so it is let go and the file opened again with a root that may
    // only read.
    root.Reset();
    ASSERT_EQ(StgOpenStorage(path.c_str(), nullptr, kRead, nullptr, 0, &root), S_OK);
    Ptr<IStream> s;
    Ptr<IStorage> sub;
    EXPECT_EQ(root->CreateStream(u"New", kCreate, 0, 0, &s), STG_E_ACCESSDENIED);
    EXPECT_EQ(root->CreateStorage(u"New", kCreate, 0, 0, &sub), STG_E_ACCESSDENIED);
    EXPECT_EQ(root->DestroyElement(u"Stream"), STG_E_ACCESSDENIED);
    EXPECT_EQ(OpenStreamIn(root.get(), u"Stream", kReadWrite, s), STG_E_ACCESSDENIED);
    EXPECT_EQ(root->OpenStorage(u"Folder", nullptr, kReadWrite, nullptr, 0, &sub), STG_E_ACCESSDENIED);

    ASSERT_EQ(OpenStreamIn(root.get(), u"Stream", kRead, s), S_OK);
    // Starts at 7 to show that a refused write still sets the count to 0.
    ULONG n = 7;
    EXPECT_EQ(s->Write("x", 1, &n), STG_E_ACCESSDENIED);
    EXPECT_EQ(n, 0u);
    ULARGE_INTEGER size;
    size.QuadPart = 1;
    EXPECT_EQ(s->SetSize(size), STG_E_ACCESSDENIED);
    EXPECT_EQ(ReadAll(s.get()), "hello");
    s.Reset();

    // Inside a file open for writing, a storage opened for reading refuses writes too.
    root.Reset();
    ASSERT_EQ(StgOpenStorage(path.c_str(), nullptr, kReadWrite, nullptr, 0, &root), S_OK);
    ASSERT_EQ(root->OpenStorage(u"Folder", nullptr, kRead, nullptr, 0, &sub), S_OK);
    EXPECT_EQ(sub->CreateStream(u"New", kCreate, 0, 0, &s), STG_E_ACCESSDENIED);
    ASSERT_EQ(OpenStreamIn(sub.get(), u"Inner", STGM_WRITE | STGM_SHARE_EXCLUSIVE, s), STG_E_ACCESSDENIED);
}

TEST_F(StorageObjectsTest, AnOpenElementCannotBeOpenedAgain) {
    Ptr<IStream> first, second;
    // The second open is refused although it only wants to read and spells the name in another
    // case: the element counts, not the mode or the spelling. The create flag does not get past
    // this either, while DestroyElement does work on an open element.
    ASSERT_EQ(OpenStreamIn(root.get(), u"Stream", kReadWrite, first), S_OK);
    EXPECT_EQ(OpenStreamIn(root.get(), u"stream", kRead, second), STG_E_ACCESSDENIED);
    EXPECT_EQ(root->CreateStream(u"Stream", kCreate, 0, 0, &second), STG_E_ACCESSDENIED);
    // Releasing the only reference closes the element, and the same call then succeeds.
    first.Reset();
    EXPECT_EQ(OpenStreamIn(root.get(), u"stream", kRead, second), S_OK);

    Ptr<IStorage> a, b;
    ASSERT_EQ(root->OpenStorage(u"Folder", nullptr, kReadWrite, nullptr, 0, &a), S_OK);
    EXPECT_EQ(root->OpenStorage(u"FOLDER", nullptr, kRead, nullptr, 0, &b), STG_E_ACCESSDENIED);
    EXPECT_EQ(root->CreateStorage(u"Folder", kCreate, 0, 0, &b), STG_E_ACCESSDENIED);
    a.Reset();
    EXPECT_EQ(root->OpenStorage(u"FOLDER", nullptr, kRead, nullptr, 0, &b), S_OK);
}

TEST_F(StorageObjectsTest, ClonesShareTheStreamWithTheirOwnPosition) {
    Ptr<IStream> s, clone;
    ASSERT_EQ(OpenStreamIn(root.get(), u"Stream", kReadWrite, s), S_OK);
    char c[3] = {};
    // Moves the position to 2, so that the clone made next has a position other than the start to
    // take over.
    ASSERT_EQ(s->Read(c, 2, nullptr), S_OK);
    ASSERT_EQ(s->Clone(&clone), S_OK);
    // The clone starts where the original was; each moves on its own.
    ASSERT_EQ(clone->Read(c, 3, nullptr), S_OK);
    EXPECT_EQ(std::string(c, 3), "llo");
    // The original is still at 2 and writes over the two letters l. The clone reads them back as
    // "heLLo", so nothing was copied when it was made.
    ASSERT_EQ(s->Write("LL", 2, nullptr), S_OK);
    LARGE_INTEGER zero{};
    ASSERT_EQ(clone->Seek(zero, STREAM_SEEK_SET, nullptr), S_OK);
    EXPECT_EQ(ReadAll(clone.get()), "heLLo");
    // The element stays open while a clone lives.
    s.Reset();
    Ptr<IStream> again;
    EXPECT_EQ(OpenStreamIn(root.get(), u"Stream", kRead, again), STG_E_ACCESSDENIED);
    clone.Reset();
    EXPECT_EQ(OpenStreamIn(root.get(), u"Stream", kRead, again), S_OK);
}

TEST_F(StorageObjectsTest, ReleasingAStorageRevertsWhatIsOpenInIt) {
    Ptr<IStorage> folder;
    Ptr<IStream> inner, top;
    ASSERT_EQ(root->OpenStorage(u"Folder", nullptr, kReadWrite, nullptr, 0, &folder), S_OK);
    ASSERT_EQ(OpenStreamIn(folder.get(), u"Inner", kReadWrite, inner), S_OK);
    ASSERT_EQ(OpenStreamIn(root.get(), u"Stream", kReadWrite, top), S_OK);
    // The stream inside keeps its own reference, but that does not keep the folder alive. The
    // stream object remains valid to call and answers STG_E_REVERTED.
    folder.Reset();
    char c;
    EXPECT_EQ(inner->Read(&c, 1, nullptr), STG_E_REVERTED);
    EXPECT_EQ(inner->Write("x", 1, nullptr), STG_E_REVERTED);
    // The element is closed: it opens again through a new storage object.
    ASSERT_EQ(root->OpenStorage(u"Folder", nullptr, kReadWrite, nullptr, 0, &folder), S_OK);
    EXPECT_EQ(ReadStream(folder.get(), u"Inner"), "inside");
    folder.Reset();

    // The root's last release closes the file: it can be opened exclusively at once.
    root.Reset();
    // This stream survived the release of the folder, as it was opened from the root; it is cut
    // off when the root goes.
    EXPECT_EQ(top->Write("x", 1, nullptr), STG_E_REVERTED);
    STATSTG st;
    EXPECT_EQ(top->Stat(&st, STATFLAG_NONAME), STG_E_REVERTED);
    ASSERT_EQ(StgOpenStorage(path.c_str(), nullptr, kReadWrite, nullptr, 0, &root), S_OK);
    EXPECT_EQ(ReadStream(root.get(), u"Stream"), "hello");
}

TEST_F(StorageObjectsTest, DestroyingAnOpenElementRevertsIt) {
    Ptr<IStream> s;
    Ptr<IStorage> folder;
    Ptr<IStream> inner;
    ASSERT_EQ(OpenStreamIn(root.get(), u"Stream", kReadWrite, s), S_OK);
    ASSERT_EQ(root->OpenStorage(u"Folder", nullptr, kReadWrite, nullptr, 0, &folder), S_OK);
    ASSERT_EQ(OpenStreamIn(folder.get(), u"Inner", kReadWrite, inner), S_OK);
    EXPECT_EQ(root->DestroyElement(u"STREAM"), S_OK);
    // Destroying the folder reaches down as well: both the folder object and the stream opened
    // through it are reverted.
    EXPECT_EQ(root->DestroyElement(u"Folder"), S_OK);
    EXPECT_EQ(s->Write("x", 1, nullptr), STG_E_REVERTED);
    EXPECT_EQ(inner->Write("x", 1, nullptr), STG_E_REVERTED);
    Ptr<IStream> n;
    EXPECT_EQ(folder->CreateStream(u"New", kCreate, 0, 0, &n), STG_E_REVERTED);
    EXPECT_EQ(OpenStreamIn(root.get(), u"Stream", kRead, n), STG_E_FILENOTFOUND);
    // The name is free again although s still refers to the destroyed stream, and the new stream
    // has no tie to that object.
    EXPECT_EQ(WriteStream(root.get(), u"Stream", "new"), S_OK);
    EXPECT_EQ(ReadStream(root.get(), u"Stream"), "new");
}

TEST_F(StorageObjectsTest, SeekReadWriteAndSetSize) {
    Ptr<IStream> s;
    ASSERT_EQ(OpenStreamIn(root.get(), u"Stream", kReadWrite, s), S_OK);
    LARGE_INTEGER move;
    ULARGE_INTEGER pos;
    move.QuadPart = -1;
    // The position is 0, so one step back would lead before the start. An origin that is not one
    // of the three known values gets the same code.
    EXPECT_EQ(s->Seek(move, STREAM_SEEK_CUR, &pos), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(s->Seek(move, 7, &pos), STG_E_INVALIDFUNCTION);
    ASSERT_EQ(s->Seek(move, STREAM_SEEK_END, &pos), S_OK);
    // The stream has 5 bytes, so one back from the end is 4.
    EXPECT_EQ(pos.QuadPart, 4u);
    move.QuadPart = 10;
    ASSERT_EQ(s->Seek(move, STREAM_SEEK_SET, &pos), S_OK);
    // At or past the end a read gives nothing; a write past the end leaves zeros in the gap.
    char c[4];
    ULONG got = 9;
    EXPECT_EQ(s->Read(c, 4, &got), S_OK);
    EXPECT_EQ(got, 0u);
    ASSERT_EQ(s->Write("end", 3, &got), S_OK);
    EXPECT_EQ(got, 3u);
    move.QuadPart = 0;
    ASSERT_EQ(s->Seek(move, STREAM_SEEK_SET, nullptr), S_OK);
    // Five old bytes, five zeros up to position 10 and three new ones make 13. The length has to
    // be given, as the text would otherwise end at the first null.
    EXPECT_EQ(ReadAll(s.get()), std::string("hello\0\0\0\0\0end", 13));

    // SetSize leaves the position alone; growing gives zeros, also where shrinking cut bytes off.
    ULARGE_INTEGER size;
    // Reading everything above left the position at 13. Cutting to 2 puts it past the end, and
    // growing to 6000 also takes the stream over the 4096-byte cutoff; the position must come
    // through both.
    size.QuadPart = 2;
    ASSERT_EQ(s->SetSize(size), S_OK);
    size.QuadPart = 6000;
    ASSERT_EQ(s->SetSize(size), S_OK);
    ASSERT_EQ(s->Seek(move, STREAM_SEEK_CUR, &pos), S_OK);
    EXPECT_EQ(pos.QuadPart, 13u);
    ASSERT_EQ(s->Seek(move, STREAM_SEEK_SET, nullptr), S_OK);
    // The letters "llo" that were cut off must not come back when the stream grows.
    EXPECT_EQ(ReadAll(s.get()), "he" + std::string(5998, '\0'));
    STATSTG st{};
    ASSERT_EQ(s->Stat(&st, STATFLAG_DEFAULT), S_OK);
    EXPECT_EQ(st.cbSize.QuadPart, 6000u);
    EXPECT_EQ(std::u16string(st.pwcsName), u"Stream");
    EXPECT_EQ(st.type, STGTY_STREAM);
    EXPECT_EQ(st.grfMode, kReadWrite);
    CoTaskMemFree(st.pwcsName);

    // A version-3 stream holds at most 2 GB.
    move.QuadPart = LONGLONG(0x80000000);
    ASSERT_EQ(s->Seek(move, STREAM_SEEK_SET, nullptr), S_OK);
    EXPECT_EQ(s->Write("x", 1, &got), STG_E_DOCFILETOOLARGE);
    EXPECT_EQ(got, 0u);
}

TEST_F(StorageObjectsTest, StatAndEnumElementsDescribeTheElements) {
    SYSTEMTIME start{2024, 3, 0, 15, 10, 30, 0, 0};
    // With the clock standing still, the times stored in the new storage can be compared for
    // equality with the one read here.
    platform::UseManualClock(start);
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    Ptr<IStorage> sub;
    ASSERT_EQ(root->CreateStorage(u"Dated", kCreate, 0, 0, &sub), S_OK);
    STATSTG st{};
    ASSERT_EQ(sub->Stat(&st, STATFLAG_DEFAULT), S_OK);
    // Set back as soon as the times have been taken, so that the tests that follow do not run on
    // the fixed time.
    platform::UseSystemClock();
    EXPECT_EQ(std::u16string(st.pwcsName), u"Dated");
    EXPECT_EQ(st.type, STGTY_STORAGE);
    EXPECT_EQ(st.ctime.dwLowDateTime, now.dwLowDateTime);
    EXPECT_EQ(st.ctime.dwHighDateTime, now.dwHighDateTime);
    EXPECT_EQ(st.mtime.dwHighDateTime, now.dwHighDateTime);
    CoTaskMemFree(st.pwcsName);
    // st still holds the pointer just freed, so a null here shows that Stat sets the field itself
    // when no name is wanted.
    ASSERT_EQ(sub->Stat(&st, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(st.pwcsName, nullptr);
    EXPECT_EQ(sub->Stat(&st, 5), STG_E_INVALIDFLAG);
    sub.Reset();

    // The root is known by its file's path.
    EXPECT_EQ(NameOf(root.get()), path);

    // Elements come in directory order: by length, then by upper-cased name.
    for (const char16_t* name : {u"bb", u"A", u"c", u"Ab"})
        ASSERT_EQ(WriteStream(root.get(), name, "1234"), S_OK);
    Ptr<IEnumSTATSTG> items;
    ASSERT_EQ(root->EnumElements(0, nullptr, 0, &items), S_OK);
    STATSTG batch[10];
    ULONG got = 0;
    // S_FALSE means that fewer items came than were asked for: 7 of 10. The count says how many
    // entries of batch are filled, and each has a name to free.
    EXPECT_EQ(items->Next(10, batch, &got), S_FALSE);
    std::vector<std::u16string> names;
    for (ULONG i = 0; i < got; ++i) {
        names.push_back(batch[i].pwcsName);
        if (names.back() == u"Ab") {
            EXPECT_EQ(batch[i].type, STGTY_STREAM);
            EXPECT_EQ(batch[i].cbSize.QuadPart, 4u);
        }
        CoTaskMemFree(batch[i].pwcsName);
    }
    EXPECT_EQ(names, (std::vector<std::u16string>{u"A", u"c", u"Ab", u"bb", u"Dated", u"Folder", u"Stream"}));
    ASSERT_EQ(items->Reset(), S_OK);
    ASSERT_EQ(items->Skip(2), S_OK);
    Ptr<IEnumSTATSTG> copy;
    // The copy takes over the position after the first two names and so gives "Ab" next. Reading
    // from it does not move the original.
    ASSERT_EQ(items->Clone(&copy), S_OK);
    ASSERT_EQ(copy->Next(1, batch, nullptr), S_OK);
    EXPECT_EQ(std::u16string(batch[0].pwcsName), u"Ab");
    CoTaskMemFree(batch[0].pwcsName);
    // The original has 5 items left. Skipping more than that ends at the last one with S_FALSE,
    // and nothing more can be read.
    EXPECT_EQ(items->Skip(10), S_FALSE);
    EXPECT_EQ(items->Next(1, batch, &got), S_FALSE);
    EXPECT_EQ(got, 0u);
}

TEST_F(StorageObjectsTest, QueryInterfaceAndReferenceCounts) {
    Ptr<IStream> s;
    ASSERT_EQ(OpenStreamIn(root.get(), u"Stream", kReadWrite, s), S_OK);
    // Not null to begin with, so the check below shows that a refused request clears the pointer.
    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(s->QueryInterface(IID_IStorage, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
    ASSERT_EQ(s->QueryInterface(IID_ISequentialStream, &p), S_OK);
    // The successful query added a reference, which the caller owes back. Release returns 1, the
    // one held by s.
    EXPECT_EQ(static_cast<ISequentialStream*>(p)->Release(), 1u);
    EXPECT_EQ(s->AddRef(), 2u);
    EXPECT_EQ(s->Release(), 1u);
    EXPECT_EQ(root->QueryInterface(IID_IStream, &p), E_NOINTERFACE);
    ASSERT_EQ(root->QueryInterface(IID_IUnknown, &p), S_OK);
    // An extra reference keeps the file open.
    IStorage* extra = static_cast<IStorage*>(p);
    root.Reset();
    ASSERT_EQ(s->Write("!", 1, nullptr), S_OK);
    // The second reference was the last one, so the count reaches 0 here, the file closes and the
    // stream is cut off.
    EXPECT_EQ(extra->Release(), 0u);
    EXPECT_EQ(s->Write("!", 1, nullptr), STG_E_REVERTED);
}

TEST_F(StorageObjectsTest, CommitWritesTheFileOutWhileItStaysOpen) {
    ASSERT_EQ(WriteStream(root.get(), u"Later", Pattern(9000, 3)), S_OK);
    // Without this the bytes on disk could lag behind the open root, as elsewhere the files are
    // read after closing.
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    // A copy taken now is a whole file.
    WriteNative(Native("copy.cfb"), Read("objects.cfb"));
    const std::vector<std::string> listing = ListFile(Win("copy.cfb"));
    // The folder, the stream in it, the first stream and the one just written. olefile gives 5
    // lines because its listing starts with the version.
    ASSERT_EQ(listing.size(), 4u);
    EXPECT_EQ(listing[0], "D Folder");
    EXPECT_EQ(OlefileListing(Native("copy.cfb")).size(), 5u);
}
