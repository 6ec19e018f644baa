/*
 * Pins down the path, mask and size helpers used for listing folders. Mask, path and size checks
 * work on plain strings, while the listing test builds a real temporary folder and reads it back.
 * Paths are passed to the helpers as UTF-16 with backslashes, so native paths are converted first.
 */
#include "platform/win/dialogs/FolderListing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/base/fs/PathMap.h"
#include "tests/support/TempFolder.h"

namespace {

TEST(FolderListing, FilterMasksAsCallersWriteThem) {
    struct Case {
        const char16_t* mask;
        const char16_t* name;
        bool match;
    } cases[] = {
        {u"*.html; *.htm", u"a.HTM", true}, // blanks after ";" and any case
        {u"*.html; *.htm", u"a.htmx", false},
        {u"*.*", u"README", true},   // "*.*" takes names without an extension
        {u"*.csv;", u"x.csv", true}, // an empty last pattern is dropped
        {u"", u"anything", true},    // no pattern: every name
        {u"*.xml", u"x.xml.bak", false},
    };
    for (const Case& c : cases) {
        // The mask is split and then matched, so a failed case can come from either step; the
        // message names the mask and file name because all cases share this line.
        EXPECT_EQ(platform::MatchesPatterns(platform::MaskPatterns(c.mask), c.name), c.match)
            << platform::ToNativeText(c.mask) << " " << platform::ToNativeText(c.name);
    }
}

TEST(FolderListing, ParentsRunFromTheRootDown) {
    // The trailing backslash adds no extra level, yet the root keeps its own.
    EXPECT_EQ(platform::FolderChain(u"Z:\\home\\user\\"),
              (std::vector<std::u16string>{u"Z:\\", u"Z:\\home", u"Z:\\home\\user"}));
    EXPECT_EQ(platform::FolderChain(u"Z:\\"), std::vector<std::u16string>{u"Z:\\"});
    EXPECT_EQ(platform::ParentFolder(u"Z:\\home"), u"Z:\\");
    // A root has no parent, and the empty result lets a climb through parents end.
    EXPECT_EQ(platform::ParentFolder(u"Z:\\"), u"");
    EXPECT_EQ(platform::InFolder(u"Z:\\", u"tmp"), u"Z:\\tmp");
    // A name that is already a full path replaces the folder instead of being appended.
    EXPECT_EQ(platform::InFolder(u"Z:\\a", u"Z:\\b\\c.txt"), u"Z:\\b\\c.txt");
}

TEST(FolderListing, EntriesWithSizesAndTheirNearestFolder) {
    testsupport::TempFolder temp;
    ASSERT_TRUE(temp.Make());
    std::filesystem::create_directories(temp.Native("Папка"));
    // The temporary stream closes at the end of the statement, so all 1025 bytes are written
    // before the listing reads the size.
    std::ofstream(temp.Native("data.bin")) << std::string(1025, 'x');
    std::ofstream(temp.Native(".secret")) << "x";
    const std::u16string folder = platform::FromNativePath(temp.Native());
    std::vector<platform::FolderEntry> entries;
    ASSERT_TRUE(platform::ListFolder(folder, entries));
    // Stops here on a wrong count, since the indexes below would run out of range.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, u".secret");
    // No attribute was set on the file, so the leading dot alone has to mark it hidden.
    EXPECT_TRUE(entries[0].hidden);
    EXPECT_EQ(entries[1].name, u"data.bin");
    EXPECT_EQ(entries[1].size, 1025u);
    EXPECT_NE(entries[1].writeTime, 0u);
    EXPECT_TRUE(entries[2].folder);
    EXPECT_FALSE(platform::ListFolder(folder + u"\\data.bin", entries));

    // Two missing levels, "x.txt" and "нет", are dropped before an existing folder is reached.
    EXPECT_EQ(platform::NearestExistingFolder(folder + u"\\Папка\\нет\\x.txt"), folder + u"\\Папка");
    // The path exists but is a file, so its parent is the answer.
    EXPECT_EQ(platform::NearestExistingFolder(folder + u"\\data.bin"), folder);
    EXPECT_EQ(platform::NearestExistingFolder(u""), u"");
}

TEST(FolderListing, SizesInKilobytesRoundedUp) {
    EXPECT_EQ(platform::FileSizeText(0), u"0 КБ");
    EXPECT_EQ(platform::FileSizeText(1), u"1 КБ");
    EXPECT_EQ(platform::FileSizeText(1024), u"1 КБ");
    EXPECT_EQ(platform::FileSizeText(1025), u"2 КБ");
    // Grouped as the locale groups digits.
    EXPECT_EQ(platform::FileSizeText(1234567 * 1024ULL).substr(0, 1), u"1");
    // Only the length is compared, 12 units, so the locale may use any one-unit digit separator.
    EXPECT_EQ(platform::FileSizeText(1234567 * 1024ULL).size(), std::u16string(u"1 234 567 КБ").size());
}

} // namespace
