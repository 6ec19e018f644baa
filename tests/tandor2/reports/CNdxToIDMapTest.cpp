// The key-to-line-id maps of the cross-tables.

#include "tandor2/reports/CNdxToIDMap.h"

#include <gtest/gtest.h>

namespace {

TEST(LineIdMapTest, IdsInOrderOfFirstRequest) {
    CNdxToIDMap<xpair<LONG, LONG>> pairs;
    int bNew = -1;
    EXPECT_EQ(pairs.GetID({1, 2}, &bNew), 1);
    EXPECT_EQ(bNew, 1);
    EXPECT_EQ(pairs.GetID({2, 1}, &bNew), 2);
    EXPECT_EQ(pairs.GetID({1, 2}, &bNew), 1);
    EXPECT_EQ(bNew, 0);
    EXPECT_EQ(pairs.Lookup({5, 5}), -1);
    EXPECT_EQ(pairs.GetCount(), 2);

    CNdxToIDMap<TYPE3<LONG>> lines(&lines);
    lines.InitHashTable(10663);
    // Enough keys to share buckets; negative numbers included.
    for (LONG i = -500; i < 500; ++i)
        EXPECT_EQ(lines.GetID(TYPE3<LONG>(i, i * 7, 1)), i + 501);
    EXPECT_EQ(lines.Lookup(TYPE3<LONG>(3, 21, 1)), 504);
    EXPECT_EQ(lines.Lookup(TYPE3<LONG>(3, 21, 2)), -1);
    TYPE3<LONG> key;
    ASSERT_TRUE(lines.GetKey(504, key));
    EXPECT_TRUE(key == TYPE3<LONG>(3, 21, 1));
    EXPECT_FALSE(lines.GetKey(5000, key));
    xpair<LONG, LONG> pair;
    EXPECT_FALSE(pairs.GetKey(1, pair)); // no reverse map kept

    CNdxToIDMap<TYPE2<LONG>> two;
    EXPECT_EQ(two.GetID(TYPE2<LONG>(1, 2)), 1);
    EXPECT_EQ(two.GetID(TYPE2<LONG>(2, 1)), 2);
    EXPECT_EQ(two.Lookup(TYPE2<LONG>(1, 2)), 1);
}

TEST(LineIdMapTest, HashValues) {
    // Pairs: second XOR first rotated by 16 bits, then one minimal-standard step.
    using Pair = xpair<LONG, LONG>;
    auto pairHash = [](LONG a, LONG b) { return HashKey<const Pair&>(Pair{a, b}); };
    EXPECT_EQ(pairHash(0, 0), 0u);
    EXPECT_EQ(pairHash(0, 1), 16807u);
    EXPECT_EQ(pairHash(1, 0), HashKey<LONG>(65536));
    EXPECT_EQ(pairHash(-1, 0), HashKey<LONG>(-1));
    EXPECT_NE(pairHash(1, 2), pairHash(2, 1));
    // Numbered keys: the step over the CRC-32 of their bytes, cached in the key.
    TYPE3<LONG> key(1, 2, 3);
    const LONG numbers[3] = {1, 2, 3};
    const UINT crc = CalcCrc(numbers, sizeof numbers, 0xFFFFFFFFu);
    EXPECT_EQ(HashKey<const TYPE3<LONG>&>(key), HashKey<LONG>(static_cast<LONG>(crc)));
    EXPECT_EQ(key.crc, crc);
    const LONG pair[2] = {0, 0};
    EXPECT_EQ(HashKey<const TYPE2<LONG>&>(TYPE2<LONG>(0, 0)),
              HashKey<LONG>(static_cast<LONG>(CalcCrc(pair, sizeof pair, 0xFFFFFFFFu))));
    // The standard CRC-32 of eight zero bytes.
    EXPECT_EQ(CalcCrc(pair, sizeof pair, 0xFFFFFFFFu), 0x6522DF69u);
}

} // namespace
