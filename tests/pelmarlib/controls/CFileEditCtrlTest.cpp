// The path edit: the modes, the path list read from the text, the texts written for chosen and
// dropped files, the starting folder of the dialogs and the button's geometry.

#include "pelmarlib/controls/CFileEditCtrl.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "tests/support/TempFolder.h"

namespace {

std::vector<CString> Paths(LPCWSTR text, DWORD flags, CString* prefixOut = nullptr) {
    CString prefix;
    CList<CString> list;
    fileedit::ParsePaths(text, flags, prefix, list);
    std::vector<CString> out;
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
        out.push_back(fileedit::CompletePath(prefix, list.GetNext(pos), flags));
    }
    if (prefixOut != nullptr) {
        *prefixOut = prefix;
    }
    return out;
}

TEST(FileEditModeTest, FolderExcludesFileModesAndFileNeedsExactlyOne) {
    struct Case {
        DWORD flags;
        bool valid;
    } cases[] = {
        {FEC_FOLDER, true},
        {FEC_FOLDER | FEC_TRAILINGSLASH | FEC_FLAT, true},
        {FEC_FOLDER | FEC_FILEOPEN, false},
        {FEC_FOLDER | FEC_FILESAVEAS, false},
        {FEC_FILEOPEN, true},
        {FEC_FILESAVEAS | FEC_MULTIPLE, true},
        {FEC_FILEOPEN | FEC_FILESAVEAS, false},
        {0, false},
        {FEC_MULTIPLE | FEC_WILDCARDS, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fileedit::IsValidMode(c.flags), c.valid) << std::hex << c.flags;
    }
}

TEST(FileEditButtonTest, AutomaticWidthAndDots) {
    EXPECT_EQ(fileedit::AutoButtonWidth(20), 16);
    EXPECT_EQ(fileedit::AutoButtonWidth(14), 11);
    struct Case {
        int w, h;
        int x, spacing, size, y;
    } cases[] = {
        {16, 20, 3, 4, 1, 10}, // a multiple of 4 starts one pixel further left
        {17, 20, 4, 4, 1, 10},
        {30, 21, 8, 7, 3, 9},
        {2, 2, 1, 0, 0, 1},
    };
    for (const Case& c : cases) {
        const fileedit::DotLayout dots = fileedit::LayoutDots(c.w, c.h);
        EXPECT_EQ(dots.x, c.x) << c.w;
        EXPECT_EQ(dots.spacing, c.spacing) << c.w;
        EXPECT_EQ(dots.size, c.size) << c.w;
        EXPECT_EQ(dots.y, c.y) << c.w;
    }
}

TEST(FileEditTextTest, ChosenAndDroppedFilesBecomeOneText) {
    EXPECT_EQ(fileedit::JoinChosenPaths({}), CString());
    EXPECT_EQ(fileedit::JoinChosenPaths({u"C:\\In\\a.txt"}), CString(u"C:\\In\\a.txt"));
    EXPECT_EQ(fileedit::JoinChosenPaths({u"C:\\In\\a.txt", u"C:\\In\\b.txt", u"C:\\In\\c"}),
              CString(u"C:\\In\\a.txt; b.txt; c"));
    struct Case {
        std::vector<CString> files;
        const char16_t* text;
    } cases[] = {
        {{}, u""},
        {{u"C:\\In\\a.txt"}, u"C:\\In\\a.txt"},
        {{u"C:\\In\\a.txt", u"C:\\In\\b.txt", u"c:\\in\\Sub\\c.txt"}, u"C:\\In\\a.txt; b.txt; Sub\\c.txt"},
        {{u"C:\\In\\a.txt", u"D:\\Other\\b.txt"}, u"C:\\In\\a.txt; D:\\Other\\b.txt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fileedit::JoinDroppedFiles(c.files), CString(c.text));
    }
}

TEST(FileEditTextTest, SplitPathGivesItsFourParts) {
    struct Case {
        const char16_t* path;
        const char16_t *drive, *dir, *name, *ext;
    } cases[] = {
        {u"C:\\In\\a.txt", u"C:", u"\\In\\", u"a", u".txt"},
        {u"C:\\In\\", u"C:", u"\\In\\", u"", u""},
        {u"a.b.c", u"", u"", u"a.b", u".c"},
        {u"Sub\\x", u"", u"Sub\\", u"x", u""},
    };
    for (const Case& c : cases) {
        CString drive, dir, name, ext;
        fileedit::SplitPath(c.path, &drive, &dir, &name, &ext);
        EXPECT_EQ(drive, CString(c.drive)) << std::u16string(c.path).size();
        EXPECT_EQ(dir, CString(c.dir));
        EXPECT_EQ(name, CString(c.name));
        EXPECT_EQ(ext, CString(c.ext));
    }
}

class FileEditPathsTest : public testsupport::TempFolderFixture<> {
protected:
    void SetUp() override {
        TempFolderFixture::SetUp();
        std::filesystem::create_directory(m_native + "/In");
        std::filesystem::create_directory(m_native + "/In/dir.txt");
        Write("In/a.txt", "a");
        Write("In/b.txt", "b");
        Write("In/c.csv", "c");
        in = m_dir + u"\\In";
    }
    CString in;
};

TEST_F(FileEditPathsTest, FolderModeTakesTheFirstEntryWithOrWithoutTheBackslash) {
    struct Case {
        CString text;
        DWORD flags;
        CString path;
    } cases[] = {
        {in, FEC_FOLDER | FEC_TRAILINGSLASH, in + u"\\"},
        {in + u"\\", FEC_FOLDER, in},
        {u" ;" + in + u"  ; " + m_dir, FEC_FOLDER, in},
        {u"Z:\\", FEC_FOLDER, u"Z:\\"},
        {u"Z:\\", FEC_FOLDER | FEC_TRAILINGSLASH, u"Z:\\"},
    };
    for (const Case& c : cases) {
        const std::vector<CString> paths = Paths(c.text, c.flags);
        ASSERT_EQ(paths.size(), 1u) << c.text.ToUtf8();
        EXPECT_EQ(paths[0], c.path) << c.text.ToUtf8();
    }
    EXPECT_TRUE(Paths(u"", FEC_FOLDER).empty());
    EXPECT_TRUE(Paths(u" ; ", FEC_FILEOPEN).empty());
}

TEST_F(FileEditPathsTest, SeveralFilesAreNamesInTheFirstOnesFolder) {
    CString prefix;
    const std::vector<CString> many = Paths(in + u"\\a.txt; b.txt; ", FEC_FILEOPEN | FEC_MULTIPLE, &prefix);
    EXPECT_EQ(prefix, in + u"\\");
    ASSERT_EQ(many.size(), 2u);
    EXPECT_EQ(many[0], in + u"\\a.txt");
    EXPECT_EQ(many[1], in + u"\\b.txt");
    // Without the multiple flag only the first entry counts; a later full path in the prefix's
    // folder comes back whole.
    EXPECT_EQ(Paths(in + u"\\a.txt; b.txt", FEC_FILEOPEN).size(), 1u);
    const std::vector<CString> full = Paths(in + u"\\a.txt;" + in + u"\\c.csv", FEC_FILEOPEN | FEC_MULTIPLE);
    ASSERT_EQ(full.size(), 2u);
    EXPECT_EQ(full[1], in + u"\\c.csv");
    // A folder alone gives its folder as the one path.
    const std::vector<CString> folder = Paths(in + u"\\", FEC_FILESAVEAS);
    ASSERT_EQ(folder.size(), 1u);
    EXPECT_EQ(folder[0], in + u"\\");
}

TEST_F(FileEditPathsTest, WildcardsBecomeTheMatchingFilesOnlyWithTheFlag) {
    struct Case {
        CString text;
        DWORD flags;
        std::vector<CString> want;
    } cases[] = {
        {in + u"\\*.txt", FEC_FILEOPEN | FEC_WILDCARDS | FEC_MULTIPLE, {in + u"\\a.txt", in + u"\\b.txt"}},
        {in + u"\\*.txt", FEC_FILEOPEN | FEC_WILDCARDS, {in + u"\\a.txt"}},
        {in + u"\\*.txt", FEC_FILEOPEN | FEC_MULTIPLE, {in + u"\\*.txt"}},
        {in + u"\\a.txt; *.csv", FEC_FILEOPEN | FEC_WILDCARDS | FEC_MULTIPLE, {in + u"\\a.txt", in + u"\\c.csv"}},
        // An absolute pattern in a later entry keeps its own folder.
        {m_dir + u"\\x; " + in + u"\\*.csv", FEC_FILEOPEN | FEC_WILDCARDS | FEC_MULTIPLE,
         {m_dir + u"\\x", in + u"\\c.csv"}},
        {in + u"\\*.none", FEC_FILEOPEN | FEC_WILDCARDS | FEC_MULTIPLE, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Paths(c.text, c.flags), c.want) << c.text.ToUtf8();
    }
}

TEST_F(FileEditPathsTest, NearestExistingFolderWalksUp) {
    struct Case {
        CString path;
        CString folder;
    } cases[] = {
        {in, in + u"\\"},
        {in + u"\\", in + u"\\"},
        {in + u"\\a.txt", in + u"\\"},
        {in + u"\\missing\\deeper\\x.txt", in + u"\\"},
        {u"nothing", u""},
        {u"", u""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fileedit::NearestExistingFolder(c.path), c.folder) << c.path.ToUtf8();
    }
    EXPECT_TRUE(fileedit::IsExistingFile(in + u"\\a.txt"));
    EXPECT_FALSE(fileedit::IsExistingFile(in + u"\\dir.txt"));
    EXPECT_TRUE(fileedit::IsFolder(in + u"\\dir.txt"));
}

TEST(FileEditShortcutTest, ShortcutNamesAreKnownByTheirExtension) {
    EXPECT_TRUE(fileedit::IsShortcutPath(u"C:\\a.LNK"));
    EXPECT_TRUE(fileedit::IsShortcutPath(u"x.pif"));
    EXPECT_FALSE(fileedit::IsShortcutPath(u"lnk"));
    EXPECT_FALSE(fileedit::IsShortcutPath(u"C:\\a.lnk.txt"));
}

} // namespace
