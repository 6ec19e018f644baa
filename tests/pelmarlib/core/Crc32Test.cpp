#include "pelmarlib/core/Crc32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(Crc32Test, StandardSeedGivesTheStandardCrc) {
    const char* check = "123456789";
    EXPECT_EQ(CalcCrc(check, 9, 0xFFFFFFFFu), 0xCBF43926u);
    EXPECT_EQ(CalcCrc(check, 0xFFFFFFFFu), 0xCBF43926u);
    EXPECT_EQ(CalcCrc(u"123456789", 0xFFFFFFFFu), CalcCrc(u"123456789", 18, 0xFFFFFFFFu));
}

TEST(Crc32Test, EmptyInputIsTheInvertedSeed) {
    EXPECT_EQ(CalcCrc("", 0, 0xFFFFFFFFu), 0u);
    EXPECT_EQ(CalcCrc(nullptr, 0, 0xFFFFFFFFu), 0u);
    EXPECT_EQ(CalcCrc("", 0xFFFFFFFFu), 0u);
    EXPECT_EQ(CalcCrc(u"", 0xFFFFFFFFu), 0u);
    // The seed is taken as given, not inverted first.
    EXPECT_EQ(CalcCrc("", 0, 0x12345678u), ~0x12345678u);
}

TEST(Crc32Test, WideTextIsItsLittleEndianBytes) {
    const unsigned char ab[] = {0x61, 0x00, 0x62, 0x00};
    EXPECT_EQ(CalcCrc(u"ab", 0xFFFFFFFFu), CalcCrc(ab, 4, 0xFFFFFFFFu));
    // A Cyrillic letter's high byte counts too: U+0416 is 16 04.
    const unsigned char zhe[] = {0x16, 0x04};
    EXPECT_EQ(CalcCrc(u"Ж", 0xFFFFFFFFu), CalcCrc(zhe, 2, 0xFFFFFFFFu));
    EXPECT_NE(CalcCrc(u"Ж", 0xFFFFFFFFu), CalcCrc(u"\u0016", 0xFFFFFFFFu));
}

TEST(Crc32Test, ChainedWritesFoldTheInvertedResult) {
    EXPECT_EQ(CalcCrc("abc", 3, 0xFFFFFFFFu), 0x352441C2u);
    // Each call's inverted result seeds the next: not the CRC of the whole data.
    EXPECT_EQ(CalcCrc("c", 1, CalcCrc("ab", 2, 0xFFFFFFFFu)), 0x18D951B0u);
}

TEST(Crc32Test, BytesSumAsTheirTextDoesAtAnySeedAndLength) {
    // The byte form runs many bytes a step, the text form one: both are the same sum.
    std::string text;
    unsigned state = 7;
    for (int i = 0; i < 5000; ++i) {
        state = state * 1103515245u + 12345u;
        text.push_back(char(1 + (state >> 16) % 255));
    }
    for (size_t length : {size_t(1), size_t(3), size_t(7), size_t(8), size_t(9), size_t(64), size_t(4999)}) {
        for (UINT seed : {0xFFFFFFFFu, 0u, 0x12345678u}) {
            const std::string part = text.substr(0, length);
            EXPECT_EQ(CalcCrc(part.data(), DWORD(length), seed), CalcCrc(part.c_str(), seed))
                << length << " " << seed;
        }
    }
}
