/*
 * Checks how Windows-style paths on drive Z: are turned into native paths and back, together with
 * the text conversion, wildcard matching and sorted listings that go with them. Cases that need
 * real files use the temporary folder of the fixture, where winRoot and root name the same place
 * in the two forms. The others work on text alone, or on names that are not expected to exist. The
 * current folder and the last error are shared state: relative paths depend on the first, and
 * failed calls report through the second.
 */
#include "platform/base/fs/PathMap.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/base/sys/LastError.h"
#include "tests/platform/base/fs/TempFolder.h"

using namespace platform;

namespace {

using PathMapFolder = TempFolderTest;

std::u16string U(const char* utf8) {
    return FromNativeText(utf8);
}

} // namespace

TEST(PathMapText, Utf8RoundTripAndInvalidInput) {
    std::u16string text = u"Отчёт 𝄞 a.txt";
    EXPECT_EQ(FromNativeText(ToNativeText(text)), text);
    // U+042F takes two bytes in UTF-8, D0 AF.
    EXPECT_EQ(ToNativeText(u"Я"), "\xD0\xAF");
    // Broken bytes and lone surrogates become U+FFFD instead of being dropped or read past.
    EXPECT_EQ(FromNativeText("a\xD0"), u"a\uFFFD");
    // C0 AF is an overlong spelling of a slash. It must not decode to a separator, so each of the
    // two bytes gets its own U+FFFD.
    EXPECT_EQ(FromNativeText("\xC0\xAF"), u"\uFFFD\uFFFD");
    EXPECT_EQ(ToNativeText(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST_F(PathMapFolder, FullWindowsForm) {
    // The relative cases below are completed from the current folder, so it has to be set before
    // they run.
    ASSERT_TRUE(SetCurrentFolder(winRoot));
    const std::u16string parent = winRoot.substr(0, winRoot.rfind(u'\\'));
    struct Case {
        std::u16string in;
        std::u16string out;
    } cases[] = {
        {u"Z:\\", u"Z:\\"},
        {u"z:/home/user/x.txt", u"Z:\\home\\user\\x.txt"},
        {u"Z:\\a\\\\b\\", u"Z:\\a\\b\\"},
        {u"Z:\\a\\.\\b\\..\\c", u"Z:\\a\\c"},
        {u"Z:\\..\\..\\a", u"Z:\\a"},
        {u"\\a\\b", u"Z:\\a\\b"},
        {u"/", u"Z:\\"},
        {u"a\\b", winRoot + u"\\a\\b"},
        {u"Z:a", winRoot + u"\\a"},
        {u"Z:", winRoot},
        {u".", winRoot},
        {u"..\\x", parent + u"\\x"},
        {u"Z:\\a\\b.txt.", u"Z:\\a\\b.txt"},
        {u"Z:\\a\\b. . ", u"Z:\\a\\b"},
        {u"Z:\\dir.\\f", u"Z:\\dir\\f"},
        {u"Z:\\...\\f", u"Z:\\...\\f"},
        {u"Z:\\Папка\\Файл.txt", u"Z:\\Папка\\Файл.txt"},
    };
    // Worked example: in Z:\a\.\b\..\c the single dot vanishes and the double dot takes b away,
    // leaving Z:\a\c. Double dots at the root have nothing to remove and are dropped. Trailing
    // dots and spaces are cut from each name, so "b. . " becomes b, but a name made of three dots
    // stays. One trailing backslash is kept.
    for (const Case& c : cases) {
        std::u16string full;
        ASSERT_TRUE(GetFullWindowsPath(c.in, full)) << ToNativeText(c.in);
        EXPECT_EQ(full, c.out) << ToNativeText(c.in);
    }
}

// Two kinds of refusal are kept apart. Other drives and server shares are places that cannot be
// reached and give ERROR_PATH_NOT_FOUND, while forbidden characters in a Z: path give
// ERROR_INVALID_NAME.
TEST(PathMap, RefusedPaths) {
    struct Case {
        std::u16string in;
        DWORD error;
    } cases[] = {
        {u"C:\\Windows", ERROR_PATH_NOT_FOUND},
        {u"c:x", ERROR_PATH_NOT_FOUND},
        {u"\\\\server\\share\\x", ERROR_PATH_NOT_FOUND},
        {u"//server/share", ERROR_PATH_NOT_FOUND},
        {u"", ERROR_PATH_NOT_FOUND},
        {u"Z:\\a|b", ERROR_INVALID_NAME},
        {u"Z:\\a*\\b", ERROR_INVALID_NAME},
        {u"Z:\\a\\b?.txt", ERROR_INVALID_NAME},
        {u"Z:\\a\\b:c", ERROR_INVALID_NAME},
        {u"Z:\\a\tb", ERROR_INVALID_NAME},
    };
    for (const Case& c : cases) {
        // Cleared in each round, so an error left by the case before cannot satisfy the check.
        SetLastError(0);
        NativePath native;
        EXPECT_FALSE(ToNativePath(c.in, native)) << ToNativeText(c.in);
        EXPECT_EQ(GetLastError(), c.error) << ToNativeText(c.in);
    }
    NativePath native;
    // The third argument admits wildcards, which a search mask needs. Without it the same
    // characters are refused, as the cases above show.
    EXPECT_TRUE(ToNativePath(u"Z:\\a\\*.txt", native, true));
    EXPECT_FALSE(ToNativePath(static_cast<LPCTSTR>(nullptr), native));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// The folder name is chosen not to exist, because a name found on disk would be returned in its
// disk spelling and the expected text would depend on the machine.
TEST(PathMap, NativeRoundTrip) {
    struct Case {
        std::u16string win;
        std::string native;
    } cases[] = {
        {u"Z:\\", "/"},
        {u"Z:\\no-such-dir-pathmap\\x.txt", "/no-such-dir-pathmap/x.txt"},
        {u"Z:\\no-such-dir-pathmap\\Сводка за год.xml", "/no-such-dir-pathmap/Сводка за год.xml"},
    };
    for (const Case& c : cases) {
        std::string native;
        ASSERT_TRUE(ToNativePath(c.win, native));
        EXPECT_EQ(native, c.native);
        EXPECT_EQ(FromNativePath(c.native), c.win);
    }
    // The doubled slash and the single dot vanish, the double dot removes c, and the trailing
    // slash is not kept. The opposite direction below does keep it.
    EXPECT_EQ(FromNativePath("/a//b/./c/../"), u"Z:\\a\\b");
    std::string native;
    ASSERT_TRUE(ToNativePath(u"z:/no-such-dir-pathmap/sub/", native));
    EXPECT_EQ(native, "/no-such-dir-pathmap/sub/");
}

TEST_F(PathMapFolder, ResolvesExistingNamesCaseInsensitively) {
    MakeFile("Данные/Отчёт.TXT");
    MakeFile("Mixed/File.txt");
    NativePath native;

    // Folder and file are both typed in another case, so each part of the path has to be looked
    // up, and the result carries the spelling on disk.
    ASSERT_TRUE(ToNativePath(winRoot + U("\\данные\\ОТЧЁТ.txt"), native));
    EXPECT_EQ(native.path, root + "/Данные/Отчёт.TXT");
    EXPECT_TRUE(native.exists);
    EXPECT_FALSE(native.isDirectory);

    ASSERT_TRUE(ToNativePath(winRoot + u"/MIXED/file.TXT", native));
    EXPECT_EQ(native.path, root + "/Mixed/File.txt");

    // A new name keeps its spelling under the folder that was found.
    ASSERT_TRUE(ToNativePath(winRoot + U("\\ДАННЫЕ\\Новый.txt"), native));
    EXPECT_EQ(native.path, root + "/Данные/Новый.txt");
    EXPECT_FALSE(native.exists);
    EXPECT_TRUE(native.parentExists);
    // ENOENT alone cannot tell which part is missing. parentExists decides: with the folder found
    // the error is ERROR_FILE_NOT_FOUND, otherwise ERROR_PATH_NOT_FOUND, as in the next case.
    EXPECT_EQ(SetLastErrorForPath(ENOENT, native), ERROR_FILE_NOT_FOUND);

    ASSERT_TRUE(ToNativePath(winRoot + u"\\nope\\x.txt", native));
    EXPECT_FALSE(native.parentExists);
    EXPECT_EQ(SetLastErrorForPath(ENOENT, native), ERROR_PATH_NOT_FOUND);

    // A file in the middle of a path is no folder.
    ASSERT_TRUE(ToNativePath(winRoot + u"\\mixed\\file.txt\\x", native));
    EXPECT_FALSE(native.parentExists);

    ASSERT_TRUE(ToNativePath(winRoot + u"\\Mixed\\", native));
    EXPECT_EQ(native.path, root + "/Mixed/");
    EXPECT_TRUE(native.isDirectory);
}

// An exact spelling wins. For aBC there is none, so the first candidate in character order is
// taken: ABC comes before Abc, which comes before abc, since capitals have the lower codes. This
// makes the choice independent of the order in which the file system lists names.
TEST_F(PathMapFolder, AmbiguousCaseChoosesExactThenFirstInOrder) {
    MakeFile("dup/abc");
    MakeFile("dup/ABC");
    MakeFile("dup/Abc");
    NativePath native;
    ASSERT_TRUE(ToNativePath(winRoot + u"\\dup\\abc", native));
    EXPECT_EQ(native.path, root + "/dup/abc");
    ASSERT_TRUE(ToNativePath(winRoot + u"\\dup\\aBC", native));
    EXPECT_EQ(native.path, root + "/dup/ABC");
    ASSERT_TRUE(ToNativePath(winRoot + u"\\DUP\\aBC", native));
    EXPECT_EQ(native.path, root + "/dup/ABC");
}

TEST_F(PathMapFolder, CurrentFolder) {
    MakeFile("Данные/Отчёт.txt");
    ASSERT_TRUE(SetCurrentFolder(winRoot + U("\\ДАННЫЕ\\")));
    // The folder is remembered as it was typed, less the trailing backslash. The disk spelling
    // only appears when a path is mapped to its native form.
    EXPECT_EQ(GetCurrentFolder(), winRoot + U("\\ДАННЫЕ"));
    NativePath native;
    ASSERT_TRUE(ToNativePath(U("отчёт.TXT"), native));
    EXPECT_EQ(native.path, root + "/Данные/Отчёт.txt");
    ASSERT_TRUE(ToNativePath(u"..", native));
    EXPECT_EQ(native.path, root);

    // Three failures with three errors: the target is a file, only the last name is missing, or
    // the folder above it is missing as well.
    EXPECT_FALSE(SetCurrentFolder(U("отчёт.txt")));
    EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
    EXPECT_FALSE(SetCurrentFolder(u"missing"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(SetCurrentFolder(u"missing\\deeper"));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(SetCurrentFolder(u"D:\\"));
    // None of the refused calls may have changed the current folder.
    EXPECT_EQ(GetCurrentFolder(), winRoot + U("\\ДАННЫЕ"));
}

TEST(PathMap, WildcardMasks) {
    struct Case {
        const char16_t* mask;
        const char16_t* name;
        bool match;
    } cases[] = {
        {u"*", u"anything.txt", true},
        {u"*.*", u"noext", true},
        {u"*.*", u"a.b.c", true},
        {u"*.txt", u"Report.TXT", true},
        {u"*.txt", u"report.txt.bak", false},
        {u"*.txt", u"a.b.txt", true},
        {u"*.txt", u".txt", true},
        {u"*.txt", u"txt", false},
        {u"rep*.xml", u"rep(t0001).xml", true},
        {u"rep*.xml", u"xrep.xml", false},
        {u"a?c", u"abc", true},
        {u"a?c", u"ac", false},
        {u"a?c", u"a.c", false},
        {u"file??.txt", u"file1.txt", true},
        {u"file??.txt", u"file.txt", true},
        {u"file??.txt", u"file123.txt", false},
        {u"ab?", u"ab", true},
        {u"foo.*", u"foo", true},
        {u"foo.*", u"foo.bar.baz", true},
        {u"foo.*", u"foobar", false},
        {u"*.", u"noext", true},
        {u"*.", u"has.ext", false},
        {u"отчёт*.TXT", u"ОТЧЁТ за май.txt", true},
        {u"*ё*", u"ЁЛКА", true},
        {u"a*b*c*d*e*f*g", u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
        {u"exact", u"EXACT", true},
        {u"exact", u"exactly", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MatchWildcard(c.mask, c.name), c.match)
            << ToNativeText(c.mask) << " ~ " << ToNativeText(c.name);
    }
    EXPECT_TRUE(HasWildcards(u"a*"));
    EXPECT_FALSE(HasWildcards(u"a.b"));
}

TEST_F(PathMapFolder, ListingsAreSortedAsWindowsSortsNames) {
    for (const char* name : {"b.txt", "_x", "a2", "A.txt", "я2", "Я.txt"}) {
        MakeFile(name);
    }
    MakeDir("Sub");
    std::vector<DirEntry> entries;
    ASSERT_TRUE(ListDirectory(root, entries));
    std::vector<std::u16string> names;
    for (const DirEntry& e : entries) {
        names.push_back(e.name);
        EXPECT_EQ(e.isDirectory, e.name == u"Sub");
    }
    // The order fits a comparison of upper-cased names. The underscore (5F) then follows S (53),
    // whereas in lower case it would come before a (61). A.txt precedes a2 because the dot (2E) is
    // below the digit 2 (32). The exact list also shows that no "." or ".." entries are returned.
    std::vector<std::u16string> expected = {u"A.txt", u"a2", u"b.txt", u"Sub", u"_x", U("Я.txt"), U("я2")};
    EXPECT_EQ(names, expected);

    EXPECT_FALSE(ListDirectory(root + "/missing", entries));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}
