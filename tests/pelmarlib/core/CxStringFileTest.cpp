#include "pelmarlib/core/CxStringFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(CxStringFile, PackAndUnpack) {
    CxStringFile file;
    CString text = u"x";
    file.Pack(text);
    EXPECT_EQ(text, u""); // an empty file gives an empty text

    std::vector<BYTE> bytes(58);
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<BYTE>(i * 7);
    }
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.Pack(text);
    EXPECT_EQ(text.GetLength(), 82); // 76 characters, CR LF, one padded group
    EXPECT_EQ(text.Mid(76, 2), u"\r\n");

    // Line breaks and spaces inside the text are skipped; a shorter content leaves nothing behind.
    CxStringFile back;
    back.Write("0123456789012345678901234567890123456789012345678901234567890123456789", 70);
    EXPECT_TRUE(back.Unpack(CString(u" ") + text + u"\r\n"));
    EXPECT_EQ(back.GetLength(), 58u);
    EXPECT_EQ(back.GetPosition(), 0u);
    std::vector<BYTE> read(58);
    EXPECT_EQ(back.Read(read.data(), 100), 58u);
    EXPECT_EQ(read, bytes);

    EXPECT_FALSE(back.Unpack(u""));
    EXPECT_FALSE(back.Unpack(nullptr));
    EXPECT_EQ(back.GetLength(), 58u);
}
