/*
 * Checks FindFirstFile, FindNextFile and FindClose over real folders: which names a mask matches,
 * their order, the data reported and the errors. FindFirstFile already delivers the first entry
 * along with the handle, FindNextFile replaces it until ERROR_NO_MORE_FILES, and FindClose ends
 * the handle's life. Names runs that whole sequence for a pattern, so most mask checks just
 * compare lists.
 */
#include "platform/base/fs/FindFile.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/base/fs/FileApi.h"
#include "platform/base/sys/LastError.h"
#include "tests/platform/base/fs/TempFolder.h"

namespace {

using FindFile = TempFolderTest;

// Every name a search returns, in order; empty with the error left when nothing is found.
std::vector<std::u16string> Names(const std::u16string& pattern) {
    std::vector<std::u16string> names;
    WIN32_FIND_DATA data;
    HANDLE h = FindFirstFile(pattern.c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) {
        return names;
    }
    // The first name is already in data when the handle arrives, so it is stored before the first
    // FindNextFile.
    do {
        names.push_back(data.cFileName);
    } while (FindNextFile(h, &data));
    // FALSE alone does not say why the search stopped; this code marks the normal end of the list.
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(h));
    return names;
}

std::u16string U(const char* utf8) {
    return platform::FromNativeText(utf8);
}

} // namespace

TEST_F(FindFile, ListsFoldersInWindowsOrderWithMasks) {
    // Created out of order and in mixed case, so the sorted list cannot come from the order of
    // creation.
    for (const char* name : {"b.TXT", "a.txt", "Отчёт.txt", "отчёт2.xml", "noext", "c.txt.bak"}) {
        MakeFile(std::string("dir/") + name);
    }
    MakeDir("dir/Sub");

    using V = std::vector<std::u16string>;
    // Case is ignored, which puts Sub after noext, and Latin names come before Cyrillic ones.
    EXPECT_EQ(Names(Win("dir\\*")), (V{u".", u"..", u"a.txt", u"b.TXT", u"c.txt.bak", u"noext", u"Sub",
                                       U("Отчёт.txt"), U("отчёт2.xml")}));
    // *.* also matches names without a dot, such as noext and Sub.
    EXPECT_EQ(Names(Win("DIR\\*.*")), Names(Win("dir\\*")));
    EXPECT_EQ(Names(Win("dir\\*.txt")), (V{u"a.txt", u"b.TXT", U("Отчёт.txt")}));
    EXPECT_EQ(Names(Win("dir\\ОТЧЁТ*")), (V{U("Отчёт.txt"), U("отчёт2.xml")}));
    // A mask ending in a dot matches only names without an extension.
    EXPECT_EQ(Names(Win("dir\\*.")), (V{u".", u"..", u"noext", u"Sub"}));
    // A forward slash separates folders too, and ? stands for exactly one character here.
    EXPECT_EQ(Names(Win("dir/?.txt")), (V{u"a.txt", u"b.TXT"}));

    // The root has no "." and "..".
    std::vector<std::u16string> atRoot = Names(u"Z:\\*");
    ASSERT_FALSE(atRoot.empty());
    EXPECT_NE(atRoot[0], u".");
}

TEST_F(FindFile, FindsOneNameUnderItsOwnSpelling) {
    MakeFile("Data/Report.XML", "12345");
    WIN32_FIND_DATA data;
    HANDLE h = FindFirstFile(Win("data\\report.xml").c_str(), &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(std::u16string(data.cFileName), u"Report.XML");
    // The size is split into two 32-bit halves, and 5 bytes fit in the low one.
    EXPECT_EQ(data.nFileSizeLow, 5u);
    EXPECT_EQ(data.nFileSizeHigh, 0u);
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_NE(data.ftLastWriteTime.dwHighDateTime, 0u);
    // A pattern without wildcards has a single match, already returned by FindFirstFile.
    EXPECT_FALSE(FindNextFile(h, &data));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    FindClose(h);

    h = FindFirstFile(Win("DATA").c_str(), &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // Naming a folder without a mask finds the folder itself and not its contents.
    EXPECT_EQ(std::u16string(data.cFileName), u"Data");
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
    FindClose(h);
}

TEST_F(FindFile, Failures) {
    MakeFile("dir/a.txt");
    struct Case {
        std::u16string pattern;
        DWORD error;
    } cases[] = {
        {Win("dir\\"), ERROR_FILE_NOT_FOUND}, // a trailing backslash finds nothing, as on Windows
        {u"Z:\\", ERROR_FILE_NOT_FOUND},           {Win("dir\\*.xml"), ERROR_FILE_NOT_FOUND},
        {Win("dir\\b.txt"), ERROR_FILE_NOT_FOUND}, {Win("nodir\\*"), ERROR_PATH_NOT_FOUND},
        {u"C:\\*", ERROR_PATH_NOT_FOUND},          {Win("dir\\a|b"), ERROR_INVALID_NAME},
    };
    // An existing folder with no match is "file not found", a missing folder is "path not found",
    // and a character that Windows names cannot hold makes the pattern invalid.
    for (const Case& c : cases) {
        WIN32_FIND_DATA data;
        SetLastError(0);
        EXPECT_EQ(FindFirstFile(c.pattern.c_str(), &data), INVALID_HANDLE_VALUE)
            << platform::ToNativeText(c.pattern);
        EXPECT_EQ(GetLastError(), c.error) << platform::ToNativeText(c.pattern);
    }

    WIN32_FIND_DATA data;
    // An address that no search handed out; it has to be recognised as foreign and refused.
    int notASearch = 0;
    EXPECT_FALSE(FindNextFile(&notASearch, &data));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    HANDLE h = FindFirstFile(Win("dir\\*").c_str(), &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(FindClose(h));
    // The handle is dead after the first close, so a second one must fail with an error instead of
    // releasing the search twice.
    EXPECT_FALSE(FindClose(h));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(FindFile, LeavesOutNamesWindowsCannotShow) {
    MakeFile("dir/ok.txt");
    // Linux allows a colon or a backslash inside a name. On Windows a backslash separates folders,
    // so such a name could not be passed back to open the file, and the search leaves both out.
    MakeFile("dir/a:b.txt");
    MakeFile("dir/back\\slash.txt");
    EXPECT_EQ(Names(Win("dir\\*.txt")), std::vector<std::u16string>{u"ok.txt"});
}
