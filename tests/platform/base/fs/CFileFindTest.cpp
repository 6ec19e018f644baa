/*
 * Checks a folder walk with CFileFind. FindFile starts the search without making an entry current;
 * each FindNextFile moves to an entry and tells whether another one follows. The entry is
 * therefore read after the step, even when that step returned FALSE, or the last one would be
 * lost.
 */
#include "platform/base/fs/CFileFind.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/platform/base/fs/TempFolder.h"

namespace {

using CFileFindTest = TempFolderTest;

CString S(const std::u16string& s) {
    return CString(s.c_str());
}

} // namespace

TEST_F(CFileFindTest, WalksAFolderTheMfcWay) {
    MakeFile("dir/b.xml", "123");
    MakeFile("dir/A.txt");
    MakeDir("dir/Sub");

    CFileFind finder;
    BOOL more = finder.FindFile(S(Win("DIR\\*.*")));
    ASSERT_TRUE(more);
    EXPECT_TRUE(finder.GetFileName().IsEmpty()); // nothing is current before the first step
    // The root keeps the caller's spelling DIR, although the folder was made as dir.
    EXPECT_EQ(finder.GetRoot(), S(winRoot + u"\\DIR"));

    std::vector<CString> names, paths;
    int dots = 0;
    while (more) {
        more = finder.FindNextFile();
        if (finder.IsDots()) {
            ++dots;
            // Safe to skip from here because more was already updated by the step above.
            continue;
        }
        names.push_back(finder.GetFileName());
        paths.push_back(finder.GetFilePath());
        if (finder.GetFileName() == CString(u"b.xml")) {
            EXPECT_EQ(finder.GetLength(), 3u);
            EXPECT_EQ(finder.GetFileTitle(), CString(u"b"));
            EXPECT_FALSE(finder.IsDirectory());
        }
        if (finder.GetFileName() == CString(u"Sub")) {
            EXPECT_TRUE(finder.IsDirectory());
        }
    }
    EXPECT_EQ(dots, 2);
    // The order ignores case: A.txt comes before b.xml.
    EXPECT_EQ(names, (std::vector<CString>{CString(u"A.txt"), CString(u"b.xml"), CString(u"Sub")}));
    EXPECT_EQ(paths.back(), S(winRoot + u"\\DIR\\Sub"));
    EXPECT_FALSE(finder.FindNextFile());
}

TEST_F(CFileFindTest, FindsOneEntryAndReportsMissingOnes) {
    MakeFile("Один.txt");
    CFileFind finder;
    ASSERT_TRUE(finder.FindFile(S(Win("ОДИН.TXT"))));
    EXPECT_FALSE(finder.FindNextFile()); // the only entry is also the last
    // Searched for in capitals, reported as spelled on disk.
    EXPECT_EQ(finder.GetFileName(), S(platform::FromNativeText("Один.txt")));
    EXPECT_EQ(finder.GetFilePath(), S(winRoot + u"\\" + platform::FromNativeText("Один.txt")));

    EXPECT_FALSE(finder.FindFile(S(Win("missing.txt"))));
    // A failed search must not leave the entry of the previous one behind.
    EXPECT_TRUE(finder.GetFileName().IsEmpty());
    EXPECT_FALSE(finder.FindFile(S(Win("missing\\*.*"))));
}
