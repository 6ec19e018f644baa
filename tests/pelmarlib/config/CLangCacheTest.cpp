/*
 * Checks how compiled language files are written, chosen and read back through CLangCache. Most
 * tests build a small dictionary into the user's folder, then move, copy or damage the file and
 * ask the cache to load or list it. Success is judged by what the application translates
 * afterwards, so the dictionary in use is state shared by the steps of a test. The cache looks in
 * the user's folder first and then in the program's, and a file counts only if its header can be
 * read and names the expected language.
 */
#include "pelmarlib/config/CLangCache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "pelmarlib/core/CSSFile.h"
#include "pelmarlib/app/CxNdxFile.h"
#include "platform/base/file/CFile.h"
#include "platform/base/storage/COleStreamFile.h"
#include "platform/base/archive/CArchive.h"
#include "platform/base/fs/PathMap.h"
#include "tests/pelmarlib/config/ConfigTestSupport.h"

namespace {

using cfgtest::ConfigFixture;

// Adds shortcuts for building a file, reading or replacing its bytes and asking the application
// for a translation. UserLngs and UserLngsNative name the same folder, once for the library and
// once for the standard file functions.
class CLangCacheTest : public ConfigFixture {
protected:
    static void Dictionary(CMapStringToString& map, LPCTSTR pszValue) {
        // Only this entry varies, so its translation tells which dictionary is loaded; the second
        // entry is the same throughout.
        map.SetAt(u"Клиент", pszValue);
        map.SetAt(u"Выход", u"Exit");
    }
    // A compiled file in a folder, written by the cache itself and moved there.
    void Build(int nID, LPCTSTR pszValue, const COleDateTime& date) {
        CMapStringToString map;
        Dictionary(map, pszValue);
        // The last argument is FALSE, so an existing file with an older date is replaced, while
        // one with the same or a later date stays.
        ASSERT_TRUE(CLangCache().BuildCache(&map, nID, date, FALSE));
    }
    std::string UserFile(int nID) const { return UserLngsNative() + "/" + std::to_string(nID) + ".xlng"; }
    CString Translated(LPCWSTR pszText) { return App().TranslateString(pszText, nullptr, FALSE); }
    static std::string Bytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void SetBytes(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }
};

TEST_F(CLangCacheTest, BuiltFileLoadsIntoTheApplication) {
    Build(1049, u"Клиент-ru", COleDateTime(2026, 12, 1, 0, 0, 0));
    CLangCache cache;
    // This call reads the file's header, and GetDate then reports the date found there, so the two
    // must use the same cache object in this order.
    EXPECT_EQ(cache.GetLangID(CLangCache::FileName(UserLngs() + u"\\", 1049)), 1049);
    EXPECT_EQ(cache.GetDate(), COleDateTime(2026, 12, 1, 0, 0, 0));
    ASSERT_TRUE(cache.LoadLanguage(1049, FALSE));
    EXPECT_EQ(Translated(u"Клиент"), u"Клиент-ru");
    EXPECT_EQ(Translated(u"Выход"), u"Exit");
    // No temporary file is left beside it.
    EXPECT_FALSE(std::filesystem::exists(UserFile(1049) + ".tmp"));
}

TEST_F(CLangCacheTest, RebuildsOnlyForANewerOrInvalidDate) {
    const COleDateTime date(2026, 12, 1, 0, 0, 0);
    struct Case {
        const char* name;
        COleDateTime date;
        BOOL bKeep;
        LPCTSTR expected; // the translation the file holds afterwards
    } cases[] = {
        {"same date keeps", date, FALSE, u"first"},
        {"within half a second keeps", date + COleDateTimeSpan(0.3 / 86400.0), FALSE, u"first"},
        {"earlier keeps", COleDateTime(2026, 11, 1, 0, 0, 0), FALSE, u"first"},
        {"later writes", COleDateTime(2026, 12, 2, 0, 0, 0), FALSE, u"second"},
        {"later kept by the flag", COleDateTime(2026, 12, 2, 0, 0, 0), TRUE, u"first"},
        {"invalid writes", COleDateTime(), FALSE, u"second"},
    };
    // Index 5 is the last row, "invalid writes"; a row added before it would need this index
    // changed too.
    cases[5].date.SetStatus(COleDateTime::invalid);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build(1049, u"first", date);
        CMapStringToString second;
        Dictionary(second, u"second");
        // The result is TRUE even when the old file is kept, so only the translation loaded next
        // shows whether anything was written.
        EXPECT_TRUE(CLangCache().BuildCache(&second, 1049, c.date, c.bKeep));
        ASSERT_TRUE(CLangCache().LoadLanguage(1049, FALSE));
        EXPECT_EQ(Translated(u"Клиент"), c.expected);
        // Without this the next Build could be skipped: after "later writes" the file is dated 2
        // December, and a build dated 1 December would leave "second" in place.
        std::filesystem::remove(UserFile(1049));
    }
}

TEST_F(CLangCacheTest, FileWithoutReadableHeaderIsRebuilt) {
    std::filesystem::create_directories(UserLngsNative());
    // The file exists but has no date to compare with, so it must not be taken as up to date.
    SetBytes(UserFile(1049), "not a compound file");
    Build(1049, u"fresh", COleDateTime(2026, 12, 1, 0, 0, 0));
    ASSERT_TRUE(CLangCache().LoadLanguage(1049, FALSE));
    EXPECT_EQ(Translated(u"Клиент"), u"fresh");
}

TEST_F(CLangCacheTest, MissingUserFileFallsBackToTheProgramFolder) {
    Build(1058, u"Клієнт", COleDateTime(2026, 12, 1, 0, 0, 0));
    std::filesystem::create_directories(m_native + "/prog/Lngs");
    // The file is moved, not copied, so the user's folder no longer has it and only the fallback
    // can find it.
    std::filesystem::rename(UserFile(1058), m_native + "/prog/Lngs/1058.xlng");
    EXPECT_TRUE(CLangCache().LoadLanguage(1058, FALSE));
    EXPECT_EQ(Translated(u"Клиент"), u"Клієнт");
    // Any language: the first the folder lists, from the program's folder too.
    App().ClearDictionary();
    EXPECT_TRUE(CLangCache().LoadLanguage(-1, FALSE));
    EXPECT_EQ(Translated(u"Клиент"), u"Клієнт");
    EXPECT_FALSE(CLangCache().LoadLanguage(1049, FALSE));
}

TEST_F(CLangCacheTest, WithoutTheUsersFolderNothingIsMadeUnderTheCurrentOne) {
    Build(1058, u"Клієнт", COleDateTime(2026, 12, 1, 0, 0, 0));
    std::filesystem::create_directories(m_native + "/prog/Lngs");
    std::filesystem::rename(UserFile(1058), m_native + "/prog/Lngs/1058.xlng");
    std::filesystem::create_directories(m_native + "/here");
    const std::u16string saved = platform::GetCurrentFolder();
    // The current folder becomes an empty one, so a relative path made from a missing %AppData%
    // would leave its files here, where the last check finds them.
    ASSERT_TRUE(platform::SetCurrentFolder((m_dir + u"\\here").GetString()));
    // Emptied only now, because the Build above still needed the user's folder.
    m_folders.appData.Empty(); // %AppData% cannot be had

    CMapStringToString map;
    Dictionary(map, u"x");
    EXPECT_FALSE(CLangCache().BuildCache(&map, 1049, COleDateTime(2026, 12, 1, 0, 0, 0), FALSE));
    CxArray<int> ids;
    EXPECT_FALSE(CLangCache().GetLangList(ids));
    // Loading goes to the program's folder.
    EXPECT_TRUE(CLangCache().LoadLanguage(1058, FALSE));
    EXPECT_EQ(Translated(u"Клиент"), u"Клієнт");
    // The current folder belongs to the whole process, so it is restored for the tests that
    // follow.
    platform::SetCurrentFolder(saved);
    EXPECT_TRUE(std::filesystem::is_empty(m_native + "/here"));
}

TEST_F(CLangCacheTest, NothingToLoadInEitherFolder) {
    EXPECT_FALSE(CLangCache().LoadLanguage(-1, FALSE));
    EXPECT_FALSE(CLangCache().LoadLanguage(1049, TRUE));
}

TEST_F(CLangCacheTest, LangListSkipsFilesWhoseHeaderNamesAnotherLanguage) {
    Build(1049, u"ru", COleDateTime(2026, 12, 1, 0, 0, 0));
    Build(1058, u"uk", COleDateTime(2026, 12, 1, 0, 0, 0));
    // The copy is called 1033 but its header still says 1058. Listing it by name would offer a
    // language the file does not hold.
    std::filesystem::copy_file(UserFile(1058), UserLngsNative() + "/1033.xlng");
    SetBytes(UserLngsNative() + "/2000.xlng", "junk");
    CxArray<int> ids;
    // A value already in the array must not survive: the expected size is 2, so the list replaces
    // the old content instead of adding to it.
    ids.Add(7);
    ASSERT_TRUE(CLangCache().GetLangList(ids));
    ASSERT_EQ(ids.GetSize(), 2);
    EXPECT_EQ(ids[0], 1049);
    EXPECT_EQ(ids[1], 1058);
}

// Damaged files: each is refused without a crash; one whose dictionary cannot be read is deleted.
TEST_F(CLangCacheTest, DamagedFilesAreRefused) {
    Build(1049, u"Клиент-ru", COleDateTime(2026, 12, 1, 0, 0, 0));
    const std::string good = Bytes(UserFile(1049));
    // A compound file starts with a 512-byte header. With more than 1024 bytes, the half file
    // keeps that header whole and loses data behind it, which makes it a different case from the
    // header alone.
    ASSERT_GT(good.size(), 1024u);
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", std::string()},
        {"cut in half", good.substr(0, good.size() / 2)},
        {"header sector only", good.substr(0, 512)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetBytes(UserFile(1049), c.bytes);
        EXPECT_FALSE(CLangCache().LoadLanguage(1049, FALSE));
        EXPECT_EQ(CLangCache().GetLangID(CLangCache::FileName(UserLngs() + u"\\", 1049)), -1);
    }
}

// A file with a good header whose dictionary stream holds the given bytes (after its flag byte).
void WriteWithData(const CString& path, const std::string& data) {
    CSSFile file;
    ASSERT_TRUE(file.CreateSSFile(path, CFile::modeReadWrite | CFile::shareExclusive | CFile::modeCreate));
    const DWORD kCreate = CFile::modeReadWrite | CFile::shareExclusive | CFile::modeCreate;
    COleStreamFile version;
    ASSERT_TRUE(file.CreateStream(u"iData", version, kCreate));
    const LONG nVersion = 2;
    version.Write(&nVersion, sizeof nVersion);
    version.Close();
    COleStreamFile stream;
    ASSERT_TRUE(file.CreateStream(u"Data", stream, kCreate));
    // The bytes go in without an archive, so the caller controls the whole stream, including the
    // flag byte at its start.
    stream.Write(data.data(), static_cast<UINT>(data.size()));
    stream.Close();
    COleStreamFile header;
    ASSERT_TRUE(file.CreateStream(u"Header", header, kCreate));
    {
        CArchive ar(&header, CArchive::store);
        // A valid header: the flag byte, version 2, the date and the language. It must be
        // readable, so that a failed load can only come from the dictionary.
        ar << BYTE(0) << LONG(2) << COleDateTime(2026, 12, 1, 0, 0, 0) << LONG(1049);
        // Closing the archive writes its buffer into the stream, so it has to happen before the
        // stream is closed.
        ar.Close();
    }
    header.Close();
}

// Dictionaries that cannot be read whole: the file is deleted and the dictionary in use stays.
TEST_F(CLangCacheTest, DamagedDictionaryDeletesTheFile) {
    std::filesystem::create_directories(UserLngsNative());
    // The length is given explicitly because the text contains zero bytes; without it the string
    // would end at the first one. The same holds for the rows below.
    const std::string packedGarbage = std::string("\x01\x10\0\0\0\x20\0\0\0", 9) + std::string(16, '\x5A');
    struct Case {
        const char* name;
        std::string data;
        bool deleted;
    } cases[] = {
        {"count beyond the data", std::string("\0\x10\x27\xFF\xFE\xFF\x01\x61\0", 9), true},
        {"nothing after the flag", std::string("\x01", 1), true},
        {"a compressed block that does not expand", packedGarbage, true},
        {"any other flag is read as compressed", std::string("\x07\0\0", 3), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteWithData(CLangCache::FileName(UserLngs() + u"\\", 1049), c.data);
        // Confirms that the header is accepted, so the failure below comes from the dictionary
        // stream.
        ASSERT_EQ(CLangCache().GetLangID(CLangCache::FileName(UserLngs() + u"\\", 1049)), 1049);
        // A known entry is set before the load; finding it unchanged afterwards shows that a
        // failed load does not leave a half-read dictionary in use.
        App().MapString(u"Клиент", u"before");
        EXPECT_FALSE(CLangCache().LoadLanguage(1049, FALSE));
        EXPECT_EQ(std::filesystem::exists(UserFile(1049)), !c.deleted);
        EXPECT_EQ(Translated(u"Клиент"), u"before");
        // Does nothing if the load already deleted the file; otherwise it keeps a leftover from
        // affecting the next case.
        std::filesystem::remove(UserFile(1049));
    }
}

TEST_F(CLangCacheTest, HeaderOfAnotherVersionIsNotRead) {
    std::filesystem::create_directories(UserLngsNative());
    {
        // The inner block ends the file object's life, so the file is closed before the cache
        // opens it.
        CxNdxFile file;
        ASSERT_TRUE(file.Open(CLangCache::FileName(UserLngs() + u"\\", 1049), FALSE, FALSE));
        CArchive* pHeader = file.OpenArchive(u"Header", FALSE, FALSE, 0);
        ASSERT_NE(pHeader, nullptr);
        *pHeader << LONG(3) << COleDateTime(2026, 12, 1, 0, 0, 0) << LONG(1049);
        // The date and language are valid and only the version, 3 instead of 2, differs, so the
        // refusal below can be put down to the version.
        ASSERT_TRUE(file.CloseArchive());
    }
    EXPECT_FALSE(CLangCache().LoadLangHeader(CLangCache::FileName(UserLngs() + u"\\", 1049)));
}

} // namespace
