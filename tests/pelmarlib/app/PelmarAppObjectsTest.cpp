/*
 * Checks how the application saves serializable objects into container files and finds and loads
 * them again. Most data goes in through SaveObject and comes back through LoadObject, while some
 * tests build, inspect or damage the containers directly. Load and Block work on full paths, and
 * Saved turns a plain name into the path where SaveObject puts it. Failures show up as null or
 * FALSE results, often with a text collected by the application, so tests look at both. Containers
 * opened by hand sit in inner scopes where the same path is opened again afterwards.
 */
#include "pelmarlib/app/PelmarApp.h"

#include "pelmarlib/app/CxNdxFile.h"
#include "pelmarlib/core/CSSFile.h"
#include "pelmarlib/core/CStringVars.h"
#include "platform/base/archive/CArchive.h"
#include "platform/base/except/Exception.h"
#include "platform/base/storage/COleStreamFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/pelmarlib/app/AppFoldersFixture.h"

// A stored object of its own class, so the header and the data are read as different classes.
class CStoredList : public CObject {
    DECLARE_SERIAL(CStoredList)
public:
    // Needed by the serialization macros: reading creates an empty object first and then fills it
    // through Serialize.
    CStoredList() = default;
    CStoredList(const CString& title, LONG count) : sTitle(title), nCount(count) {}
    CString sTitle;
    LONG nCount = 0;
    // Makes storing throw. It is not written to the archive, so a loaded object has it FALSE.
    BOOL bFailWrite = FALSE;
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) {
            if (bFailWrite)
                AfxThrowArchiveException(CArchiveException::genericException);
            // The archive keeps no field names, so both branches must name the fields in the same
            // order.
            ar << sTitle << nCount;
        } else {
            ar >> sTitle >> nCount;
        }
    }
};
// The 1 is the schema number stored with the object. Data written under another number is refused
// on reading.
IMPLEMENT_SERIAL(CStoredList, CObject, 1)

namespace {

class PelmarAppObjectsTest : public AppFoldersFixture {
protected:
    // The saved file of a plain name.
    CString Saved(const char* name) const {
        return CString(Win(std::string("appdata\\Pelmar\\Tandor2\\data\\") + name));
    }
    // Gives the caller ownership of the loaded object, or null when loading failed. A header
    // returned through ppHeader is a second allocation with an owner of its own.
    std::unique_ptr<CStoredList> Load(const CString& path, CStringVars** ppHeader = nullptr,
                                      BOOL bHeaderOnly = FALSE) {
        CObject* p = App().LoadObject(path, RUNTIME_CLASS(CStoredList), TRUE, ppHeader, bHeaderOnly);
        // With bHeaderOnly set the result is the header, not a CStoredList, and this cast would
        // fail the expectation; the header-only checks therefore call LoadObject themselves.
        auto* list = dynamic_cast<CStoredList*>(p);
        EXPECT_TRUE(p == nullptr || list != nullptr);
        return std::unique_ptr<CStoredList>(list);
    }
    // The raw bytes of a block.
    std::vector<BYTE> Block(const CString& path, LPCWSTR pszName) {
        // Opens the container exclusively, so nothing else may hold the path open. A missing block
        // and a block of no bytes both come back as an empty vector.
        CSSFile file;
        EXPECT_TRUE(file.OpenSSFile(path, STGM_READ | STGM_SHARE_EXCLUSIVE));
        COleStreamFile stream;
        if (!file.OpenStream(pszName, stream, STGM_READ | STGM_SHARE_EXCLUSIVE))
            return {};
        std::vector<BYTE> bytes(static_cast<size_t>(stream.GetLength()));
        if (!bytes.empty())
            stream.Read(bytes.data(), static_cast<UINT>(bytes.size()));
        return bytes;
    }
    // Find gives a position or -1, so the text may stand anywhere among the collected messages.
    bool ErrorsHave(const char16_t* text) { return App().GetErrorMessage().Find(text) >= 0; }
};

} // namespace

TEST_F(PelmarAppObjectsTest, AnObjectWithItsHeaderComesBackWhole) {
    CStoredList list(u"Клиенты", 42);
    CStringVars header;
    header.SetVar(u"Author", u"Иванов");
    header.GetObjectW(u"Inner")->SetVar(u"x", u"1");
    ASSERT_TRUE(App().SaveObject(u"list.dbx", &list, FALSE, &header));

    // The layout others read: flag bytes, the format, the name as passed.
    const CString path = Saved("list.dbx");
    // After the flag byte 0 comes the number 2, low byte first: two bytes wide in iData, four
    // bytes wide in dbxVersion.
    EXPECT_EQ(Block(path, u"iData"), (std::vector<BYTE>{0, 2, 0}));
    EXPECT_EQ(Block(path, u"dbxVersion"), (std::vector<BYTE>{0, 2, 0, 0, 0}));
    const std::vector<BYTE> name = Block(path, u"dbxName");
    ASSERT_GE(name.size(), 1u);
    EXPECT_EQ(name[0], 0);
    // at() throws on an empty vector, so a missing block fails the test here instead of being read
    // out of bounds.
    EXPECT_EQ(Block(path, u"dbxHeader").at(0), 1);
    EXPECT_EQ(Block(path, u"dbxData").at(0), 1);

    CStringVars* pHeader = nullptr;
    std::unique_ptr<CStoredList> loaded = Load(path, &pHeader);
    // Owned at once, before the assertions, since a failing ASSERT leaves the test and would leak
    // the header.
    std::unique_ptr<CStringVars> ownedHeader(pHeader);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->sTitle, u"Клиенты");
    EXPECT_EQ(loaded->nCount, 42);
    ASSERT_NE(pHeader, nullptr);
    EXPECT_EQ(pHeader->GetVar(u"Author", u""), u"Иванов");
    EXPECT_EQ(pHeader->GetObjectW(u"Inner")->GetVar(u"x", u""), u"1");

    // Only the header, never the data.
    CStringVars* pOnly = nullptr;
    // In this mode the return value and pOnly are the same object, so only one of them may get an
    // owner.
    CObject* pResult = App().LoadObject(path, RUNTIME_CLASS(CStoredList), TRUE, &pOnly, TRUE);
    std::unique_ptr<CStringVars> ownedOnly(pOnly);
    EXPECT_EQ(pResult, pOnly);
    ASSERT_NE(pOnly, nullptr);
    EXPECT_EQ(pOnly->GetVar(u"Author", u""), u"Иванов");
    EXPECT_FALSE(App().HasErrors());
}

TEST_F(PelmarAppObjectsTest, WithoutAHeaderAHeaderRequestFailsAndReadsNoData) {
    CStoredList list(u"a", 1);
    ASSERT_TRUE(App().SaveObject(u"plain.dbx", &list));
    const CString path = Saved("plain.dbx");
    EXPECT_TRUE(Block(path, u"dbxHeader").empty());

    std::unique_ptr<CStoredList> loaded = Load(path);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->sTitle, u"a");
    EXPECT_FALSE(App().HasErrors());

    CStringVars* pHeader = nullptr;
    // The same file loaded a moment ago without a header request. Asking for a header makes it a
    // condition: its absence fails the load even though the data is readable.
    EXPECT_EQ(Load(path, &pHeader), nullptr);
    EXPECT_EQ(pHeader, nullptr);
    EXPECT_TRUE(ErrorsHave(u"Ошибка открытия блока"));
    // Header only: what the caller's pointer held.
    CStringVars held;
    // Points at a local, so unlike the other header pointers it must not get an owner. The call
    // hands the same pointer back, which means a non-null result alone does not prove that a
    // header was read.
    CStringVars* pHeld = &held;
    EXPECT_EQ(App().LoadObject(path, RUNTIME_CLASS(CStoredList), TRUE, &pHeld, TRUE), &held);
    EXPECT_EQ(pHeld, &held);
}

TEST_F(PelmarAppObjectsTest, PlainNamesLoadWhatWasSavedThenAppDataThenTheInstalledData) {
    // Passes the plain name without the path flag, so the application chooses the place. "(none)"
    // stands for a null result, and not finding the name is no error.
    auto loaded = [this] {
        std::unique_ptr<CObject> found(App().LoadObject(u"icons.dbx", RUNTIME_CLASS(CStoredList)));
        auto* list = dynamic_cast<CStoredList*>(found.get());
        return list != nullptr ? list->sTitle : CString(u"(none)");
    };
    EXPECT_EQ(loaded(), u"(none)");
    EXPECT_FALSE(App().HasErrors());
    // Each place found before the ones that were there already.
    CStoredList installed(u"installed", 2);
    // The saves run against the search order: installed data first, then %AppData%, then the
    // folder for plain names. Each new file must hide the earlier ones; in the opposite order the
    // later saves would change nothing and prove nothing.
    ASSERT_TRUE(App().SaveObject(CString(Win("module\\data\\icons.dbx")), &installed, TRUE));
    EXPECT_EQ(loaded(), u"installed");
    CStoredList own(u"own", 3);
    ASSERT_TRUE(App().SaveObject(u"%AppData%\\icons.dbx", &own, TRUE));
    EXPECT_EQ(loaded(), u"own");
    CStoredList saved(u"saved", 1);
    ASSERT_TRUE(App().SaveObject(u"icons.dbx", &saved));
    EXPECT_EQ(loaded(), u"saved");
    EXPECT_FALSE(App().HasErrors());
}

TEST_F(PelmarAppObjectsTest, SavingOverAFileKeepsItAsTheBackup) {
    // Save 1 makes the file, save 2 turns 1 into the backup, and save 3 turns 2 into the backup in
    // place of 1. That leaves 3 in the file and 2 in the .bak, whose suffix follows the full name.
    for (LONG n : {1, 2, 3}) {
        CStoredList list(u"v", n);
        ASSERT_TRUE(App().SaveObject(u"kept.dbx", &list));
    }
    std::unique_ptr<CStoredList> current = Load(Saved("kept.dbx"));
    std::unique_ptr<CStoredList> backup = Load(Saved("kept.dbx.bak"));
    ASSERT_NE(current, nullptr);
    ASSERT_NE(backup, nullptr);
    EXPECT_EQ(current->nCount, 3);
    EXPECT_EQ(backup->nCount, 2); // the older backup was replaced
}

TEST_F(PelmarAppObjectsTest, AnUnknownFormatVersionIsRefused) {
    const CString path = CString(Win("v3.dbx"));
    {
        // Built by hand because SaveObject writes format 2. The data block holds a proper object,
        // so the version 3 is the only reason to refuse the file.
        CxNdxFile file;
        ASSERT_TRUE(file.Open(path, FALSE, TRUE));
        ASSERT_TRUE(App().SaveHeader(&file, u"v3", 3, nullptr));
        CStoredList list(u"x", 1);
        CArchive* pArchive = file.OpenArchive(u"dbxData", FALSE, TRUE, 5);
        ASSERT_NE(pArchive, nullptr);
        pArchive->WriteObject(&list);
        EXPECT_TRUE(file.CloseArchive());
    }
    EXPECT_EQ(Load(path), nullptr);
    EXPECT_TRUE(ErrorsHave(u"Версия файла не поддерживается"));
}

TEST_F(PelmarAppObjectsTest, ADamagedDataBlockGivesNull) {
    CStoredList list(CString(u'x', 5000), 7);
    ASSERT_TRUE(App().SaveObject(u"bad.dbx", &list));
    const CString path = Saved("bad.dbx");
    {
        CSSFile file;
        ASSERT_TRUE(file.OpenSSFile(path, STGM_READWRITE | STGM_SHARE_EXCLUSIVE));
        COleStreamFile stream;
        ASSERT_TRUE(file.OpenStream(u"dbxData", stream, STGM_READWRITE | STGM_SHARE_EXCLUSIVE));
        // Into the compressed bytes after the flag and the block header.
        stream.Seek(12, CFile::begin);
        const BYTE junk[8] = {0xDE, 0xAD, 0xBE, 0xEF, 0xDE, 0xAD, 0xBE, 0xEF};
        // Overwrites bytes 12 to 19 in place; the flag byte at the start of the block stays as it
        // was.
        stream.Write(junk, sizeof junk);
        stream.Close();
    }
    EXPECT_EQ(Load(path), nullptr);
    // The file is closed again: it can be loaded (and fail) once more.
    EXPECT_EQ(Load(path), nullptr);
}

TEST_F(PelmarAppObjectsTest, AnObjectThatCannotBeWrittenIsNotSaved) {
    CStoredList list(u"x", 1);
    list.bFailWrite = TRUE;
    // The exception thrown in Serialize must end inside SaveObject and come out as FALSE; if it
    // got through, the test would fail.
    EXPECT_FALSE(App().SaveObject(u"fail.dbx", &list));
}

TEST_F(PelmarAppObjectsTest, WithoutItsFolderNothingIsSaved) {
    class NoNames : public AppFolders {
    public:
        // With empty program names the folder macros cannot be expanded, which takes away both the
        // plain-name folder and %AppData%.
        CString GetAppString(UINT) override { return CString(); }
    } noNames;
    noNames.root = folders.root;
    pelmar_detail::SetFolderMacroSource(&noNames);
    // A save that fell back on a relative name would land in the current directory, so that is
    // moved to the empty temp folder, where a stray file would be noticed.
    ASSERT_TRUE(SetCurrentDirectory(CString(Win("temp"))));
    CStoredList list(u"x", 1);
    EXPECT_FALSE(App().SaveObject(u"x.dbx", &list));
    EXPECT_FALSE(App().SaveObject(u"%AppData%\\x.dbx", &list, TRUE));
    EXPECT_TRUE(std::filesystem::is_empty(Native("temp")));
    // The macro source is shared and holds a pointer to the local noNames, so it has to point back
    // to the fixture's folders before that object goes.
    pelmar_detail::SetFolderMacroSource(&folders);
}

TEST_F(PelmarAppObjectsTest, HeadersOfAContainerTheCallerOpened) {
    const CString path = CString(Win("h.dbx"));
    CStringVars vars;
    vars.SetVar(u"k", u"v");
    {
        CxNdxFile file;
        ASSERT_TRUE(file.Open(path, FALSE, TRUE));
        ASSERT_TRUE(App().SaveHeader(&file, u"Name", 2, &vars));
    }
    CxNdxFile file;
    ASSERT_TRUE(file.Open(path, TRUE, TRUE));
    CStringVars read;
    // Loading replaces the contents rather than merging into them: "old" must be gone afterwards.
    read.SetVar(u"old", u"gone");
    EXPECT_TRUE(App().LoadHeader(&file, u"Name", &read));
    EXPECT_EQ(read.GetVar(u"k", u""), u"v");
    EXPECT_FALSE(read.IsVarExists(u"old"));
    EXPECT_FALSE(App().HasErrors());
    // Another name is told but accepted.
    EXPECT_TRUE(App().LoadHeader(&file, u"name", nullptr));
    // "Name" was stored and "name" asked for, so the comparison minds case. The result is still
    // TRUE, and a caller who cares about the name has to look at the errors.
    EXPECT_TRUE(ErrorsHave(u"Название объекта отличается"));
}

TEST_F(PelmarAppObjectsTest, FindObjectsPrefersTheUsersFiles) {
    MakeFile("module/data/Icons.dbx");
    MakeFile("module/data/lang.dbx");
    // Matches the mask but is a directory, so it must not be listed.
    MakeDir("module/data/folder.dbx");
    MakeFile("appdata/Pelmar/Tandor2/data/icons.DBX");
    MakeFile("appdata/Pelmar/Tandor2/data/other.txt");
    CMapStringToString map;
    map.SetAt(u"kept", u"x");
    EXPECT_EQ(App().FindObjects(map, u"*.dbx"), 3);
    CString value;
    // Keys are lower-case file names, which makes Icons.dbx and icons.DBX one entry. The user's
    // path wins and keeps its own spelling.
    ASSERT_TRUE(map.Lookup(u"icons.dbx", value));
    EXPECT_EQ(value, Saved("icons.DBX"));
    ASSERT_TRUE(map.Lookup(u"lang.dbx", value));
    EXPECT_EQ(value, CString(Win("module\\data\\lang.dbx")));
    EXPECT_TRUE(map.Lookup(u"kept", value));
}

TEST_F(PelmarAppObjectsTest, OneBlockAndOneArchiveAtATime) {
    const CString path = CString(Win("c.dbx"));
    CxNdxFile file;
    ASSERT_TRUE(file.Open(path, FALSE, TRUE));
    EXPECT_FALSE(file.Open(path, FALSE, TRUE));
    CArchive* pFirst = file.OpenArchive(u"a", FALSE, FALSE, 0);
    ASSERT_NE(pFirst, nullptr);
    // While an archive is open a further request returns that same archive, whatever name it
    // gives: the caller asked for "b" and would go on writing into "a".
    EXPECT_EQ(file.OpenArchive(u"b", FALSE, TRUE, 5), pFirst);
    EXPECT_EQ(file.OpenBlock(u"b", FALSE, 0), nullptr);
    // Does nothing while the archive is open. CloseArchive has to come first, and only then does
    // Close release the file.
    file.Close();
    EXPECT_TRUE(file.IsOpen());
    EXPECT_TRUE(file.CloseArchive());
    // None of these refusals is collected as an error, although the container was opened with
    // reporting on.
    EXPECT_FALSE(App().HasErrors());
    file.Close();
    EXPECT_FALSE(file.IsOpen());

    // A container is never made over an existing file.
    CxNdxFile again;
    EXPECT_FALSE(again.Open(path, FALSE, TRUE));
    EXPECT_TRUE(ErrorsHave(u"Ошибка создания файла"));
    // Opened for reading it has its format block; a missing one is reported with reporting on.
    ASSERT_TRUE(again.Open(path, TRUE, FALSE));
    EXPECT_EQ(again.GetVersion(), 2);
    // Drops the creation error from above, so the last check sees only what the missing block
    // adds.
    App().ClearErrors();
    EXPECT_EQ(again.OpenBlock(u"missing", FALSE, 0), nullptr);
    EXPECT_FALSE(App().HasErrors());
}
