/*
 * Pins the hash map's hash values, its iteration order and its behaviour on lookup, removal and
 * resizing. Order matters here because it follows from the hash, the number of buckets and the
 * rule that a newer entry goes to the front of its bucket. Walk records the entries in exactly
 * that order, and the tests compare them as sequences.
 */
#include "platform/afx/collections/CMap.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// K and V cannot be deduced from the map argument, so callers name them; WalkText and WalkInt do
// this for the two map types used here.
template <class Map, class K, class V> std::vector<std::pair<K, V>> Walk(const Map& map) {
    std::vector<std::pair<K, V>> entries;
    POSITION pos = map.GetStartPosition();
    while (pos != nullptr) {
        K key;
        V value;
        map.GetNextAssoc(pos, key, value);
        entries.emplace_back(key, value);
    }
    return entries;
}

using TextToInt = CMap<CString, LPCTSTR, int, int>;
using IntToInt = CMap<int, int, int, int>;

std::vector<std::pair<CString, int>> WalkText(const TextToInt& map) {
    return Walk<TextToInt, CString, int>(map);
}
std::vector<std::pair<int, int>> WalkInt(const IntToInt& map) {
    return Walk<IntToInt, int, int>(map);
}

TEST(CMapTest, HashValuesAreTheFrameworks) {
    EXPECT_EQ(HashKey<LPCTSTR>(_T("")), 0u);
    EXPECT_EQ(HashKey<LPCTSTR>(_T("a")), 97u);
    // Each step multiplies the hash by 33 and adds the next character: 97 * 33 + 98 = 3299.
    EXPECT_EQ(HashKey<LPCTSTR>(_T("ab")), 3299u);
    EXPECT_EQ(HashKey<LPCTSTR>(_T("я")), 1103u);
    EXPECT_EQ(HashKey<LPCTSTR>(_T("Привет, мир! Hello")), 4162327317u);
    // A CString key must hash like the same text passed as a pointer, or lookups would search the
    // wrong bucket.
    EXPECT_EQ(HashKey<const CString&>(CString(_T("ab"))), 3299u);

    EXPECT_EQ(HashKey<int>(0), 0u);
    EXPECT_EQ(HashKey<int>(1), 16807u);
    // The integer hash is (key % 127773) * 16807 - (key / 127773) * 2836, with 2147483647 added
    // when the result is negative. For -1 that is -16807 + 2147483647 = 2147466840.
    EXPECT_EQ(HashKey<int>(-1), 2147466840u);
    // Here the remainder is 0 and the quotient 1, so the hash is 2147483647 - 2836.
    EXPECT_EQ(HashKey<int>(127773), 2147480811u);
    EXPECT_EQ(HashKey<DWORD>(1000000), 1774614471u);
}

TEST(CMapTest, IterationFollowsTheHashTable) {
    // With 17 buckets: "ab" -> 1, "q" -> 11, "a" and "r" -> 12, "b" -> 13; the newer of two entries in
    // one bucket comes first.
    TextToInt map;
    int n = 0;
    for (LPCTSTR key : {_T("a"), _T("b"), _T("r"), _T("ab"), _T("q")})
        map[key] = ++n;
    EXPECT_EQ(WalkText(map), (std::vector<std::pair<CString, int>>{
                                 {_T("ab"), 4}, {_T("q"), 5}, {_T("r"), 3}, {_T("a"), 1}, {_T("b"), 2}}));

    IntToInt numbers;
    // Key 1 hashes to 16807, which leaves 11 when divided by 17, and key 2 to 33614, which leaves
    // 5. So 2 is visited before 1.
    for (int k = 1; k <= 5; ++k)
        numbers.SetAt(k, k * 10);
    // Buckets: 5 -> 4, 2 -> 5, 4 -> 10, 1 -> 11, 3 -> 16.
    EXPECT_EQ(WalkInt(numbers),
              (std::vector<std::pair<int, int>>{{5, 50}, {2, 20}, {4, 40}, {1, 10}, {3, 30}}));
}

TEST(CMapTest, LookupSetRemove) {
    TextToInt map(10);
    EXPECT_TRUE(map.IsEmpty());
    EXPECT_EQ(map.GetStartPosition(), nullptr);
    int value = -1;
    EXPECT_FALSE(map.Lookup(_T("a"), value));
    // A failed lookup leaves the caller's variable untouched.
    EXPECT_EQ(value, -1);
    EXPECT_FALSE(map.RemoveKey(_T("a")));

    EXPECT_EQ(map[_T("a")], 0); // a new entry starts at zero
    map.SetAt(_T("a"), 5);
    map.SetAt(_T("A"), 6);
    // "a" and "A" are separate keys, and setting "a" again replaced its value without adding an
    // entry.
    EXPECT_EQ(map.GetCount(), 2);
    EXPECT_TRUE(map.Lookup(_T("a"), value));
    EXPECT_EQ(value, 5);
    EXPECT_TRUE(map.RemoveKey(_T("a")));
    EXPECT_FALSE(map.RemoveKey(_T("a")));
    EXPECT_FALSE(map.Lookup(_T("a"), value));
    EXPECT_EQ(map.GetCount(), 1);

    map.RemoveAll();
    EXPECT_EQ(map.GetCount(), 0);
    map.SetAt(_T("b"), 1);
    EXPECT_EQ(WalkText(map), (std::vector<std::pair<CString, int>>{{_T("b"), 1}}));
}

TEST(CMapTest, ManyEntriesInOneBucketChain) {
    IntToInt map;
    // A single bucket forces all keys into one chain, so the removals below have to unlink entries
    // from its middle and its end.
    map.InitHashTable(1);
    for (int k = 0; k < 100; ++k)
        map[k] = k;
    for (int k = 0; k < 100; k += 2)
        EXPECT_TRUE(map.RemoveKey(k));
    auto entries = WalkInt(map);
    ASSERT_EQ(entries.size(), 50u);
    // New entries go to the front of the chain, so the last odd key added comes first and the
    // first one last.
    EXPECT_EQ(entries.front().first, 99);
    EXPECT_EQ(entries.back().first, 1);
}

TEST(CMapTest, InitHashTable) {
    TextToInt map;
    map.InitHashTable(1229);
    EXPECT_EQ(map.GetHashTableSize(), 1229u);
    map[_T("a")] = 1;
    map[_T("ab")] = 2;
    map.RemoveAll(); // the size stays for the next entries
    EXPECT_EQ(map.GetHashTableSize(), 1229u);
    map[_T("ab")] = 2;
    map[_T("a")] = 1;
    // With 1229 buckets "a" falls in 97 and "ab" in 841, since 3299 - 2 * 1229 = 841.
    EXPECT_EQ(WalkText(map), (std::vector<std::pair<CString, int>>{{_T("a"), 1}, {_T("ab"), 2}}));

    // Sizing a map that holds entries keeps them, in the order of the new table.
    map.InitHashTable(17, FALSE);
    // With 17 buckets "ab" moves to 1 and "a" to 12, which reverses the order.
    EXPECT_EQ(WalkText(map), (std::vector<std::pair<CString, int>>{{_T("ab"), 2}, {_T("a"), 1}}));
    int value = 0;
    EXPECT_TRUE(map.Lookup(_T("ab"), value));
    EXPECT_EQ(value, 2);

    bool bRaised = false;
    try {
        map.InitHashTable(0);
    } catch (CException* e) {
        bRaised = e->IsKindOf(RUNTIME_CLASS(CInvalidArgException));
        e->Delete();
    }
    EXPECT_TRUE(bRaised);
    // The refused size must leave the existing entries in place.
    EXPECT_EQ(map.GetCount(), 2);
}

TEST(CMapTest, NextAssocWithoutPositionRaises) {
    IntToInt map;
    POSITION pos = nullptr;
    int k = 0, v = 0;
    bool bRaised = false;
    try {
        map.GetNextAssoc(pos, k, v);
    } catch (CException* e) {
        bRaised = e->IsKindOf(RUNTIME_CLASS(CInvalidArgException));
        e->Delete();
    }
    EXPECT_TRUE(bRaised);
}

} // namespace
