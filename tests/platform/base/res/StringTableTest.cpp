/*
 * Tests string resources, from registered tables of ids and texts to the string blocks that
 * resource lookups return. The fixture registers a library and a program whose ids overlap, so a
 * result shows whether one module or the whole search order was used. LoadString,
 * FindStringResource and CString are checked against the same tables, and the last test compares a
 * complete block byte by byte.
 */
#include "platform/base/res/StringTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/base/res/ResourceRegistry.h"
#include "platform/base/string/CString.h"

namespace {

class StringTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        lib = platform::RegisterResourceModule(u"stringlib", platform::ResourceModuleKind::Library);
        program = platform::RegisterResourceModule(u"stringprog", platform::ResourceModuleKind::Program);
        // The ids 100 to 102 and 115 are valid, while 0x10000 needs 17 bits and is there to be
        // refused.
        static const StringResource libStrings[] = {
            {100, u"Готово"},      {101, u"библиотека"}, {102, u"из библиотеки"},
            {115, u"конец блока"}, {0x10000, u"x"},
        };
        static const StringResource programStrings[] = {{101, u"программа"}, {102, u""}};
        platform::RegisterStringTable(lib, libStrings, std::size(libStrings));
        platform::RegisterStringTable(program, programStrings, std::size(programStrings));
    }
    void TearDown() override {
        platform::UnregisterResourceModule(lib);
        platform::UnregisterResourceModule(program);
    }

    HINSTANCE lib = nullptr;
    HINSTANCE program = nullptr;
};

TEST_F(StringTableTest, LoadStringCutsToTheBufferAndReturnsTheLength) {
    struct Case {
        int buffer;
        int result;
        std::u16string text;
    } cases[] = {
        {64, 6, u"Готово"}, {7, 6, u"Готово"}, // exactly room for the terminator
        {6, 5, u"Готов"},   {2, 1, u"Г"},      {1, 0, u""},
    };
    for (const Case& c : cases) {
        // The filler would show up in the comparison if the terminator were missing. With room for
        // 6 units, five letters and the NUL fit, so the result is 5.
        std::vector<TCHAR> buf(static_cast<size_t>(c.buffer), u'#');
        EXPECT_EQ(LoadString(lib, 100, buf.data(), c.buffer), c.result) << c.buffer;
        EXPECT_EQ(std::u16string(buf.data()), c.text) << c.buffer;
    }
}

TEST_F(StringTableTest, BufferSizeZeroHandsOutTheTextInPlace) {
    LPCTSTR text = nullptr;
    // With size zero the buffer argument is really the address of a pointer, which receives the
    // place of the stored text. The stored strings are counted, so the caller must use the
    // returned 11 as the length.
    EXPECT_EQ(LoadString(lib, 115, reinterpret_cast<LPTSTR>(&text), 0), 11);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(text, 11), u"конец блока");
}

TEST_F(StringTableTest, MissingStringGivesZeroAndAnEmptyBuffer) {
    // The old content shows that a failed load still writes a terminator at the start.
    TCHAR buf[16] = u"old";
    EXPECT_EQ(LoadString(lib, 103, buf, 16), 0);
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(LoadString(lib, 9999, buf, 16), 0);
    EXPECT_EQ(LoadString(lib, 0x10000, buf, 16), 0); // ids are 16-bit: refused at registration
    EXPECT_EQ(LoadString(program, 100, buf, 16), 0); // a module given is searched alone
}

TEST_F(StringTableTest, ChainTakesTheFirstNonEmptyText) {
    EXPECT_EQ(platform::FindStringResource(nullptr, 101), u"программа");
    // The program's empty string does not hide the library's.
    HINSTANCE found = nullptr;
    EXPECT_EQ(platform::FindStringResource(nullptr, 102, &found), u"из библиотеки");
    EXPECT_EQ(found, lib);
    TCHAR buf[32];
    // The program has no string 100, so the search goes on to the library, whose text has six
    // letters.
    EXPECT_EQ(LoadString(nullptr, 100, buf, 32), 6);

    // CString reads the same search order, and a missing id empties it.
    CString s(u"old");
    EXPECT_TRUE(s.LoadString(101));
    EXPECT_EQ(s, u"программа");
    EXPECT_FALSE(s.LoadString(103));
    EXPECT_TRUE(s.IsEmpty());
}

TEST_F(StringTableTest, BlocksHaveWin32Layout) {
    // Strings 96..111 are block 7: sixteen counted strings.
    static const StringResource more[] = {{97, u"ab"}, {100, u"ignored: 100 is taken"}};
    HINSTANCE other = platform::RegisterResourceModule(u"stringlib2", platform::ResourceModuleKind::Library);
    platform::RegisterStringTable(other, more, std::size(more));
    // This second table falls into block 7, which already exists, so the new string must be placed
    // between the old ones.
    static const StringResource later[] = {{98, u"c"}};
    platform::RegisterStringTable(other, later, std::size(later));

    HRSRC res = FindResource(other, MAKEINTRESOURCE(7), RT_STRING);
    ASSERT_NE(res, nullptr);
    const auto* p = static_cast<const unsigned char*>(LockResource(LoadResource(other, res)));
    // Every slot starts with a 16-bit length, and an unused slot is just a zero length. Ids 96 to
    // 99 give nothing, "ab", "c" and nothing, and then comes the length 21 for id 100.
    std::vector<unsigned char> golden = {0, 0, 2, 0, 'a', 0, 'b', 0, 1, 0, 'c', 0, 0, 0, 21, 0};
    const std::u16string first = u"ignored: 100 is taken";
    for (char16_t c : first) {
        golden.push_back(static_cast<unsigned char>(c));
        golden.push_back(0);
    }
    // Ids 101 to 111 are empty: eleven slots of two bytes. Together with 16 and 42 bytes before
    // them, the block has 80.
    golden.resize(golden.size() + 2 * 11, 0);
    ASSERT_EQ(SizeofResource(other, res), golden.size());
    EXPECT_EQ(std::vector<unsigned char>(p, p + golden.size()), golden);
    // TearDown knows only the two fixture modules, so this one is removed here.
    platform::UnregisterResourceModule(other);
}

} // namespace
