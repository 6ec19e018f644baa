/*
 * Checks resolving, splitting and joining Windows-style paths in wide text, including buffer
 * sizes, error codes and null arguments. Resolving depends on the process's current folder, so
 * those tests run in a fixture that moves into a temporary folder and returns afterwards.
 * Splitting and joining work on the text alone and need no fixture.
 */
#include "platform/base/crt/WideCrt.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/base/fs/PathMap.h"
#include "tests/support/TempFolder.h"

namespace {

// The current folder is a fresh temporary folder, put back afterwards.
class WidePathTest : public testsupport::TempFolderFixture<> {
protected:
    void SetUp() override {
        // The base comes first because it provides m_dir, which is entered below.
        TempFolderFixture::SetUp();
        m_before = platform::GetCurrentFolder();
        ASSERT_TRUE(platform::SetCurrentFolder(static_cast<LPCTSTR>(m_dir)));
        // Read back instead of taken from m_dir, so expected results use the same spelling that
        // resolving starts from.
        m_cwd = platform::GetCurrentFolder();
    }
    void TearDown() override {
        // Leaves the temporary folder before the base tears it down, so the process isn't left in
        // a folder that may be gone.
        platform::SetCurrentFolder(m_before);
        TempFolderFixture::TearDown();
    }
    std::u16string Full(const char16_t* rel) {
        char16_t buf[_MAX_PATH];
        const char16_t* r = _wfullpath(buf, rel, _MAX_PATH);
        return r == nullptr ? u"<null>" : std::u16string(r);
    }
    std::u16string m_before;
    std::u16string m_cwd;
};

TEST_F(WidePathTest, FullPathResolvesByText) {
    const struct {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        {u"C:\\Data\\.\\x\\..\\y.txt", u"C:\\Data\\y.txt"},
        {u"C:/a/b/", u"C:\\a\\b\\"},
        {u"C:\\..\\..\\a", u"C:\\a"},
        {u"C:\\", u"C:\\"},
        {u"D:Work", u"D:\\Work"},
        {u"C:\\a\\name. .", u"C:\\a\\name"},
        {u"\\\\srv\\share\\a\\..\\..\\b", u"\\\\srv\\share\\b"},
        {u"Z:\\no\\such\\*.txt", u"Z:\\no\\such\\*.txt"},
    };
    // The rows show that ".." stops at the root, which for a network path is server plus share,
    // that trailing dots and spaces go, and that wildcards and a closing separator stay.
    for (const auto& c : cases) {
        // The name is narrowed character by character for the message, which is enough for the
        // ASCII text in this table.
        EXPECT_EQ(Full(c.in), c.out) << std::string(c.in, c.in + std::char_traits<char16_t>::length(c.in));
    }
}

TEST_F(WidePathTest, FullPathOfRelativeNamesStartsAtTheCurrentFolder) {
    // The expectations for "\\top" and "Z:rel" below hold just when the current folder is on Z:,
    // so stop here otherwise.
    ASSERT_EQ(m_cwd.substr(0, 3), u"Z:\\");
    EXPECT_EQ(Full(u"a.txt"), m_cwd + u"\\a.txt");
    // The first ".." cancels "sub" and the second removes the last part of the current folder,
    // leaving b beside it.
    EXPECT_EQ(Full(u"sub\\..\\..\\b"), m_cwd.substr(0, m_cwd.rfind(u'\\')) + u"\\b");
    EXPECT_EQ(Full(u"."), m_cwd);
    EXPECT_EQ(Full(u""), m_cwd);
    EXPECT_EQ(Full(nullptr), m_cwd);
    EXPECT_EQ(Full(u"\\top"), u"Z:\\top");
    EXPECT_EQ(Full(u"Z:rel"), m_cwd + u"\\rel");
}

TEST_F(WidePathTest, FullPathBufferRules) {
    char16_t small[8];
    errno = 0;
    // The result has 14 characters and needs 15 places, but the buffer has 8.
    EXPECT_EQ(_wfullpath(small, u"C:\\longer\\name", 8), nullptr);
    EXPECT_EQ(errno, ERANGE);
    // Exactly the length plus the terminator fits.
    char16_t exact[6];
    EXPECT_EQ(_wfullpath(exact, u"C:\\ab", 6), exact);
    EXPECT_EQ(std::u16string(exact), u"C:\\ab");

    // With a null buffer the function allocates the result itself, and the caller must release it
    // with free.
    char16_t* allocated = _wfullpath(nullptr, u"C:\\x\\y", 0);
    ASSERT_NE(allocated, nullptr);
    EXPECT_EQ(std::u16string(allocated), u"C:\\x\\y");
    std::free(allocated);

    errno = 0;
    // Two backslashes with no server or share name can't be resolved, which is a bad argument and
    // not a lack of room.
    EXPECT_EQ(_wfullpath(exact, u"\\\\", 6), nullptr);
    EXPECT_EQ(errno, EINVAL);
}

TEST(WideSplitPathTest, SplitsIntoFourParts) {
    const struct {
        const char16_t* path;
        const char16_t *drive, *dir, *fname, *ext;
    } cases[] = {
        {u"C:\\In\\a.b.txt", u"C:", u"\\In\\", u"a.b", u".txt"},
        {u"C:name", u"C:", u"", u"name", u""},
        {u"dir/sub\\file", u"", u"dir/sub\\", u"file", u""},
        {u"\\\\srv\\share\\.hidden", u"", u"\\\\srv\\share\\", u"", u".hidden"},
        {u"C:\\folder.d\\", u"C:", u"\\folder.d\\", u"", u""},
        {u"", u"", u"", u"", u""},
    };
    for (const auto& c : cases) {
        char16_t drive[_MAX_DRIVE], dir[_MAX_DIR], fname[_MAX_FNAME], ext[_MAX_EXT];
        // The folder part keeps its closing separator and the extension its dot. The last dot
        // after the last separator starts the extension, so "folder.d\\" has none and ".hidden" is
        // all extension.
        _wsplitpath(c.path, drive, dir, fname, ext);
        EXPECT_EQ(std::u16string(drive), c.drive);
        EXPECT_EQ(std::u16string(dir), c.dir);
        EXPECT_EQ(std::u16string(fname), c.fname);
        EXPECT_EQ(std::u16string(ext), c.ext);

        char16_t drive2[_MAX_DRIVE], ext2[_MAX_EXT];
        // A null buffer with size 0 skips that part; the ones asked for must match the full split.
        ASSERT_EQ(_wsplitpath_s(c.path, drive2, _MAX_DRIVE, nullptr, 0, nullptr, 0, ext2, _MAX_EXT), 0);
        EXPECT_EQ(std::u16string(drive2), c.drive);
        EXPECT_EQ(std::u16string(ext2), c.ext);
    }
}

TEST(WideSplitPathTest, CheckedSplitRefusesBadArguments) {
    char16_t dir[4] = u"old";
    char16_t name[16] = u"old";
    // The folder "\\long\\" needs 7 places and has 4. The name "x" would fit, yet it is cleared
    // too, so no half-finished result remains.
    EXPECT_EQ(_wsplitpath_s(u"C:\\long\\x.txt", nullptr, 0, dir, 4, name, 16, nullptr, 0), ERANGE);
    EXPECT_EQ(std::u16string(dir), u"");
    EXPECT_EQ(std::u16string(name), u""); // every part is emptied
    EXPECT_EQ(_wsplitpath_s(nullptr, nullptr, 0, dir, 4, nullptr, 0, nullptr, 0), EINVAL);
    // Buffer and size must agree: null with a size is refused, and so is a buffer with size 0 on
    // the next line.
    EXPECT_EQ(_wsplitpath_s(u"a", nullptr, 3, nullptr, 0, nullptr, 0, nullptr, 0), EINVAL);
    EXPECT_EQ(_wsplitpath_s(u"a", name, 0, nullptr, 0, nullptr, 0, nullptr, 0), EINVAL);

    // The unchecked form cuts a part to its size instead.
    std::u16string longName(300, u'n');
    char16_t fname[_MAX_FNAME];
    _wsplitpath((u"C:\\" + longName).c_str(), nullptr, nullptr, fname, nullptr);
    // One place goes to the terminator, so _MAX_FNAME - 1 of the 300 letters remain.
    EXPECT_EQ(std::u16string(fname), longName.substr(0, _MAX_FNAME - 1));
}

TEST(WideMakePathTest, JoinsPartsWithSeparators) {
    const struct {
        const char16_t *drive, *dir, *fname, *ext, *out;
    } cases[] = {
        {u"C", u"\\In", u"a", u"txt", u"C:\\In\\a.txt"}, {u"C:", u"\\In\\", u"a", u".txt", u"C:\\In\\a.txt"},
        {nullptr, u"rel/", u"a", nullptr, u"rel/a"},     {u"", u"", u"a", u"", u"a"},
        {u"D:", nullptr, nullptr, nullptr, u"D:"},
    };
    for (const auto& c : cases) {
        char16_t out[_MAX_PATH];
        // A missing colon, closing separator or dot is added, but one already there isn't doubled,
        // and "/" counts as a separator. Null and empty parts add nothing.
        _wmakepath(out, c.drive, c.dir, c.fname, c.ext);
        EXPECT_EQ(std::u16string(out), c.out);
    }
    char16_t small[6] = u"xxxxx";
    // The joined path has 11 characters and needs 12 places. The buffer starts filled, so the next
    // check shows that failure empties it.
    EXPECT_EQ(_wmakepath_s(small, 6, u"C:", u"\\In", u"a", u"txt"), ERANGE);
    EXPECT_EQ(small[0], u'\0');
    EXPECT_EQ(_wmakepath_s(nullptr, 6, u"C:", nullptr, nullptr, nullptr), EINVAL);
    EXPECT_EQ(_wmakepath_s(small, 6, u"C:", u"\\", u"a", nullptr), 0);
    EXPECT_EQ(std::u16string(small), u"C:\\a");
}

} // namespace
