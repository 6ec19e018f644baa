/*
 * Checks the text form of a pack of ids in both directions. Text packs an array and hands the
 * result over as UTF-8; Unpack reads such a text back, returning 1 for a whole list and 0 for an
 * incomplete one. Short lists are compared with fixed texts, a list of 70000 covers the long count
 * and the line breaks, and cut-off texts show what is left in the array.
 */
#include "tandor2/directories/CDDirMatPackArray.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Pack : CDDirMatPackArray {
    Pack(std::initializer_list<int> ids) {
        for (int id : ids)
            Add(id);
    }
};

std::string Text(const CDDirMatPackArray& a) {
    CString text;
    EXPECT_EQ(a.Pack(text), 1);
    return text.ToUtf8();
}

TEST(CDDirMatPackArrayTest, GoldenTextsReadBack) {
    const struct {
        std::initializer_list<int> ids;
        const char* text;
    } cases[] = {
        {{}, "AAA="},
        {{7, -1, 65537}, "AwAHAAAA/////wEAAQA="},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Text(Pack(c.ids)), c.text);
        // Starts with an id of its own, so the size check also proves that Unpack replaces the old
        // contents.
        Pack back{99};
        EXPECT_EQ(back.Unpack(CString::FromUtf8(c.text)), 1) << c.text;
        ASSERT_EQ(back.GetSize(), INT_PTR(c.ids.size())) << c.text;
        for (INT_PTR i = 0; i < back.GetSize(); ++i)
            EXPECT_EQ(back[i], c.ids.begin()[i]);
    }
}

TEST(CDDirMatPackArrayTest, LargePackHasTheLongCountAndCrLfLines) {
    CDDirMatPackArray big;
    for (int i = 0; i < 70000; ++i)
        big.Add(i + 1);
    const std::string text = Text(big);
    // 0xFFFF, then the 32-bit count 70000, then the first id 1.
    EXPECT_EQ(text.substr(0, 8), "//9wEQEA");
    size_t start = 0;
    size_t lines = 0;
    while (true) {
        const size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            EXPECT_LE(text.size() - start, 76u);
            EXPECT_GT(text.size() - start, 0u);
            break;
        }
        EXPECT_EQ(end - start, 76u) << "line " << lines;
        start = end + 2;
        ++lines;
    }
    // 6 bytes of counts and 280000 of ids make 280006, which round up to 93336 groups of three, or
    // 373344 characters: 4912 lines of 76 and a last one of 32.
    EXPECT_EQ((6 + 70000 * 4 + 2) / 3 * 4, int(text.size() - lines * 2));
    CDDirMatPackArray back;
    ASSERT_EQ(back.Unpack(CString::FromUtf8(text.c_str())), 1);
    ASSERT_EQ(back.GetSize(), 70000);
    EXPECT_EQ(back[0], 1);
    EXPECT_EQ(back[69999], 70000);
}

TEST(CDDirMatPackArrayTest, DamagedTextsReadInPart) {
    // Holds an id beforehand, so that size 0 shows the empty text clearing the array.
    Pack a{5};
    EXPECT_EQ(a.Unpack(CString()), 0);
    EXPECT_EQ(a.GetSize(), 0);
    // A count of 3 with only two ids behind it.
    EXPECT_EQ(a.Unpack(CString(u"AwAHAAAACAAAAA==")), 0);
    ASSERT_EQ(a.GetSize(), 2);
    EXPECT_EQ(a[0], 7);
    EXPECT_EQ(a[1], 8);
    // One byte: not even the count.
    EXPECT_EQ(a.Unpack(CString(u"AA==")), 0);
    EXPECT_EQ(a.GetSize(), 0);
}

} // namespace
