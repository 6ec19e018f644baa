/*
 * Drives CxMap and CxObjMap through their public calls and compares the results with fixed lists,
 * a std::map model and exact archive bytes. A probe subclass reads the index fields and counts key
 * comparisons, so a test can check the links, the index and the remembered last search as well as
 * the answers. The parameterised cases call Prepare on a fresh map before adding elements, so they
 * run under three index settings. The record cases store a map as count, block size and key/value
 * pairs, then load whole, cut and altered records, where a failed load must raise the archive
 * exception and leave a consistent map.
 */
#include "pelmarlib/core/CxMap.h"

#include "tests/support/ArchiveBytes.h"
#include "platform/base/string/CString.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

namespace {

// Exposes the index state and counts key comparisons.
template <class K, class V> class ProbeMap : public CxMap<K, V> {
public:
    // CxMap<K, V> is a dependent base, so its fields are found only through this->.
    int Capacity() const { return this->m_nCapacity; }
    int BlockSize() const { return this->m_nBlockSize; }
    // Raised by Compare alone. Tests set it to 0 after the warming lookup, so it measures just the
    // lookup that follows.
    int compares = 0;

    // Checks the list links, the order, the count and (when on) the index against the list.
    void ExpectConsistent() const {
        // A failing ASSERT_ returns from this void method, so the walk stops at the first broken
        // link. The calling test still carries on.
        int n = 0;
        typename CxMap<K, V>::ELSTR* pPrev = nullptr;
        // pPrev trails e by one node and n is the position of e, which makes n the subscript for
        // the index check below.
        for (auto* e = this->m_pHead; e != nullptr; pPrev = e, e = e->pNext, ++n) {
            ASSERT_EQ(e->pPrev, pPrev);
            if (pPrev != nullptr) {
                // Strictly less, so two neighbours with equal keys fail as well as two in the
                // wrong order.
                ASSERT_LT(CxMapKeys::Compare(pPrev->key, e->key), 0);
            }
            // Block size 0 means the index is off, and then m_pIndex is not read.
            if (this->m_nBlockSize != 0) {
                ASSERT_EQ(this->m_pIndex[n], e);
            }
        }
        // After the loop pPrev is the last node, or null for an empty map, so the tail is checked
        // in both cases.
        ASSERT_EQ(this->m_pTail, pPrev);
        ASSERT_EQ(n, this->m_nCount);
        if (this->m_nBlockSize != 0) {
            ASSERT_GE(this->m_nCapacity, this->m_nCount);
        }
    }

protected:
    // Counts the comparisons the map makes through its virtual Compare. ExpectConsistent calls
    // CxMapKeys::Compare directly and so leaves the count alone.
    int Compare(const K& a, const K& b) override {
        ++compares;
        return CxMap<K, V>::Compare(a, b);
    }
};

using IntMap = ProbeMap<int, int>;
using TextMap = ProbeMap<CString, CString>;

template <class Map> auto Keys(Map& map) {
    // GetFirst() stands in an unevaluated decltype and is not called here, so an empty map is
    // fine. decay_t strips const from the key type, which a vector element needs.
    std::vector<std::decay_t<decltype(map.GetFirst()->key)>> keys;
    // The scan starts before the first element: ScanNext has to succeed once before Current may be
    // used, and on an empty map it fails at once.
    POSITION pos = map.InitScan();
    while (map.ScanNext(pos))
        keys.push_back(map.Current(pos)->key);
    return keys;
}

template <class Map> auto ReverseKeys(Map& map) {
    std::vector<std::decay_t<decltype(map.GetFirst()->key)>> keys;
    POSITION pos;
    map.InitScan(pos);
    while (map.ReverseScanNext(pos))
        keys.push_back(map.Current(pos)->key);
    return keys;
}

// Every case runs with the index off (0), with the default block (128) and with a small block that
// makes the index grow often (4).
class CxMapModes : public ::testing::TestWithParam<int> {
protected:
    template <class Map> void Prepare(Map& map) {
        // A new map starts with the index on at block size 128, so the off mode needs an explicit
        // call.
        if (GetParam() == 0)
            map.DisableFastIndexes();
        else
            map.EnableFastIndexes(GetParam());
    }
};

// The names become Off, Block128 and Block4. GoogleTest accepts only letters, digits and
// underscores there.
INSTANTIATE_TEST_SUITE_P(Index, CxMapModes, ::testing::Values(0, 128, 4), [](const auto& info) {
    return info.param == 0 ? std::string("Off") : "Block" + std::to_string(info.param);
});

TEST_P(CxMapModes, KeysComeInOrderBothWays) {
    TextMap map;
    Prepare(map);
    // Starting with b makes a go in before the head and c after the tail.
    for (LPCTSTR k : {_T("b"), _T("a"), _T("c")})
        map.AddElement(CString(k), 1);
    EXPECT_EQ(Keys(map), (std::vector<CString>{_T("a"), _T("b"), _T("c")}));
    EXPECT_EQ(ReverseKeys(map), (std::vector<CString>{_T("c"), _T("b"), _T("a")}));
    // Positions count from 0 in key order. -1 and 3 lie one step outside the three elements and
    // give null.
    EXPECT_EQ(map.GetAt(1)->key, _T("b"));
    EXPECT_EQ(map.GetAt(-1), nullptr);
    EXPECT_EQ(map.GetAt(3), nullptr);
    EXPECT_EQ(map.GetFirst()->key, _T("a"));
    EXPECT_EQ(map.GetLast()->key, _T("c"));
    EXPECT_EQ(map.GetNext(map.GetFirst())->key, _T("b"));
    EXPECT_EQ(map.GetPrev(map.GetFirst()), nullptr);
    map.ExpectConsistent();
}

TEST_P(CxMapModes, TextKeysAreOrdinalAndCaseSensitive) {
    TextMap map;
    Prepare(map);
    for (LPCTSTR k : {_T("a"), _T("я"), _T("A"), _T("Б"), _T("z"), _T("B"), _T("ab"), _T("")})
        map.AddElement(CString(k), 1);
    // Order follows the character codes: A is 0x41, a is 0x61, z is 0x7A, Б is 0x411 and я is
    // 0x44F. A prefix sorts before the longer text, so the empty key comes first and a precedes
    // ab.
    EXPECT_EQ(Keys(map),
              (std::vector<CString>{_T(""), _T("A"), _T("B"), _T("a"), _T("ab"), _T("z"), _T("Б"), _T("я")}));
    EXPECT_NE(map.FindStruct(_T("A")), map.FindStruct(_T("a")));
    EXPECT_EQ(map.FindStruct(_T("Z")), nullptr);
}

TEST_P(CxMapModes, AddingAnExistingKeyKeepsItsElement) {
    TextMap map;
    Prepare(map);
    BOOL bAdded = FALSE;
    auto* e = map.AddElement(CString(_T("k")), &bAdded);
    EXPECT_TRUE(bAdded);
    e->value = _T("v");
    // Adding a present key hands back the same element, so the value written through e survives
    // all three further calls and the count stays 1.
    EXPECT_EQ(map.AddElement(CString(_T("k")), &bAdded), e);
    EXPECT_FALSE(bAdded);
    CString key(_T("k"));
    EXPECT_EQ(map.AddElement(&key), e);
    EXPECT_EQ(map.AddElement(key, 1), e);
    EXPECT_EQ(e->value, _T("v"));
    EXPECT_EQ(map.GetCount(), 1);
}

TEST_P(CxMapModes, NearestSearch) {
    IntMap map;
    Prepare(map);
    for (int k : {20, 30, 10})
        map.AddElement(k, 1)->value = k * 10;
    // The keys are 10, 20 and 30, so 0 is free to stand for null in the found column.
    struct Case {
        int key;
        int nearest;
        int found; // 0: null
    } cases[] = {
        {25, 1, 30}, {35, 1, 0}, {25, 0, 0}, {5, 1, 10}, {20, 1, 20}, {20, 0, 20}, {30, 1, 30}, {9, 0, 0},
    };
    for (const Case& c : cases) {
        // With nearest 1 the result is the smallest key not below the one asked for: 25 gives 30,
        // 5 gives 10, and 35 gives null. With nearest 0 only an equal key counts.
        auto* e = map.FindStruct(c.key, c.nearest);
        EXPECT_EQ(e == nullptr ? 0 : e->key, c.found) << c.key << " nearest " << c.nearest;
        // A POSITION is the element pointer under another type, so Search and FindStruct must
        // agree after the cast, null included.
        EXPECT_EQ(reinterpret_cast<POSITION>(e), map.Search(c.key, c.nearest));
    }
    int key = 10;
    EXPECT_EQ(map.FindStruct(&key)->value, 100);
}

TEST_P(CxMapModes, RemovePresentAndAbsentKeys) {
    IntMap map;
    Prepare(map);
    EXPECT_EQ(map.RemoveElement(5), 0);
    // The cast picks the element overload; a bare nullptr would fit the key pointer overload just
    // as well.
    EXPECT_EQ(map.RemoveElement(static_cast<IntMap::ELSTR*>(nullptr)), 0);
    for (int k : {1, 2, 3, 4, 5})
        map.AddElement(k, 1);
    EXPECT_EQ(map.RemoveElement(6), 0);
    // Taking out 3, then 1, then 5 unlinks a middle element, the head and the tail, each through a
    // different overload. 2 and 4 remain.
    EXPECT_EQ(map.RemoveElement(3), 1);
    EXPECT_EQ(map.RemoveElement(3), 0);
    EXPECT_EQ(map.FindStruct(3), nullptr);
    int key = 1;
    EXPECT_EQ(map.RemoveElement(&key), 1);
    EXPECT_EQ(map.RemoveElement(map.FindStruct(5)), 1);
    EXPECT_EQ(Keys(map), (std::vector<int>{2, 4}));
    EXPECT_EQ(map.GetCount(), 2);
    map.ExpectConsistent();

    map.RemoveElement(2);
    // 4 is the sole element by now, so this removal must clear head and tail together.
    map.RemoveElement(map.GetFirst());
    EXPECT_EQ(map.GetFirst(), nullptr);
    EXPECT_EQ(map.GetLast(), nullptr);
    EXPECT_TRUE(Keys(map).empty());
    EXPECT_TRUE(ReverseKeys(map).empty());
    map.ExpectConsistent();
}

TEST_P(CxMapModes, LookupFindAndElementAtIndex) {
    IntMap map;
    Prepare(map);
    map.AddElement(1, 1)->value = 11;
    IntMap::ELSTR* pFound = nullptr;
    EXPECT_FALSE(map.Lookup(2, pFound));
    EXPECT_EQ(pFound, nullptr);
    EXPECT_TRUE(map.Lookup(1, pFound));
    EXPECT_EQ(pFound->value, 11);
    EXPECT_EQ(map.Find(1, -1), 11);
    EXPECT_EQ(map.Find(2, -1), -1);
    EXPECT_EQ(map.ElementAtIndex(1, 99)->value, 11);
    // The second argument is used for a new element only: key 1 keeps 11 although 99 was passed,
    // while key 2 is created with 22.
    EXPECT_EQ(map.ElementAtIndex(2, 22)->value, 22);
    EXPECT_EQ(map.GetCount(), 2);
}

TEST_P(CxMapModes, SearchElementByValue) {
    TextMap map;
    Prepare(map);
    for (LPCTSTR k : {_T("a"), _T("b"), _T("c"), _T("d")})
        map.AddElement(CString(k), 1)->value =
            CString(k) == _T("b") || CString(k) == _T("d") ? _T("x") : _T("y");
    // A null position searches from the first element. A given position continues behind it, so
    // passing b back finds d, and passing d back finds nothing.
    POSITION pos = map.SearchElement(CString(_T("x")), nullptr);
    ASSERT_NE(pos, nullptr);
    EXPECT_EQ(map.Current(pos)->key, _T("b"));
    pos = map.SearchElement(CString(_T("x")), pos);
    ASSERT_NE(pos, nullptr);
    EXPECT_EQ(map.Current(pos)->key, _T("d"));
    EXPECT_EQ(*map.CurrentElement(pos), _T("x"));
    EXPECT_EQ(map.SearchElement(CString(_T("x")), pos), nullptr);
    EXPECT_EQ(map.SearchElement(CString(_T("X")), nullptr), nullptr);
}

TEST_P(CxMapModes, CursorScansTheMap) {
    IntMap map;
    Prepare(map);
    for (int k : {3, 1, 2})
        map.AddElement(k, 1);
    std::vector<int> seen;
    IntMap::CElementsList list = map;
    while (list.ScanNext())
        seen.push_back(list.Current()->key);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
    // A cursor just taken from the map has a null position, which is the state before its first
    // ScanNext.
    EXPECT_EQ(map.GetList().m_pos, nullptr);
}

// Every change drops the remembered element: a stale one would be a deleted element or a wrong
// answer.
TEST_P(CxMapModes, EveryChangeClearsTheLastSearch) {
    IntMap map;
    Prepare(map);
    // Lambdas without captures convert to plain function pointers, so the four ways of removing
    // key 5 fit one vector.
    const std::vector<void (*)(IntMap&)> changes = {
        [](IntMap& m) { m.RemoveElement(5); },
        [](IntMap& m) {
            int k = 5;
            m.RemoveElement(&k);
        },
        [](IntMap& m) { m.RemoveElement(m.FindStruct(5)); },
        [](IntMap& m) { m.RemoveAll(); },
    };
    for (auto change : changes) {
        map.AddElement(5, 1)->value = 1;
        map.AddElement(6, 1);
        ASSERT_NE(map.FindStruct(5), nullptr); // remembered now
        change(map);
        EXPECT_EQ(map.FindStruct(5), nullptr);
        // The key is the same but the element is new, so a remembered pointer from before the
        // change would not show the value 2.
        map.AddElement(5, 1)->value = 2;
        EXPECT_EQ(map.FindStruct(5)->value, 2);
        map.RemoveAll();
    }

    // A nearest hit is remembered too; adding the key it stood for must be found afterwards.
    map.AddElement(30, 1);
    EXPECT_EQ(map.FindStruct(25, 1)->key, 30);
    map.AddElement(25, 1);
    EXPECT_EQ(map.FindStruct(25, 1)->key, 25);
    // The same key was just searched with nearest 1, so the remembered result must also hold for
    // an exact search.
    EXPECT_EQ(map.FindStruct(25, 0)->key, 25);
}

TEST_P(CxMapModes, RepeatedLookupIsAnsweredFromTheLastSearch) {
    IntMap map;
    Prepare(map);
    for (int k = 0; k < 50; ++k)
        map.AddElement(k, 1);
    // This lookup does the real search and fills the memory; the counter is cleared afterwards so
    // that only the repeat is measured.
    map.FindStruct(17);
    map.compares = 0;
    EXPECT_EQ(map.FindStruct(17)->key, 17);
    EXPECT_EQ(map.compares, 0);

    map.DisableLastSearchResult(TRUE);
    EXPECT_EQ(map.FindStruct(17)->key, 17);
    // The counter was still 0 at the previous check, so whatever it holds now comes from the
    // lookup made with the memory off.
    EXPECT_GT(map.compares, 0);
    map.DisableLastSearchResult(FALSE);
    map.compares = 0;
    // No comparison is expected straight after switching the memory back on, so the element for 17
    // must already be remembered at this point.
    EXPECT_EQ(map.FindStruct(17)->key, 17);
    EXPECT_EQ(map.compares, 0);
}

TEST_P(CxMapModes, AgreesWithStdMap) {
    // The seed is fixed for each mode (7, 135 and 11), so a failing sequence can be repeated.
    std::mt19937 rng(GetParam() + 7);
    IntMap map;
    Prepare(map);
    std::map<int, int> model;
    for (int round = 0; round < 4000; ++round) {
        // Keys run from -300 to 299, few enough for 4000 rounds to hit present keys often. The
        // cast comes before the subtraction because an unsigned result would wrap below zero.
        int key = static_cast<int>(rng() % 600) - 300;
        switch (rng() % 7) {
        case 0:
        case 1:
        case 2: {
            BOOL bAdded = FALSE;
            map.AddElement(key, &bAdded)->value = round;
            // Must run before model[key] is written, since that assignment inserts the key and
            // would make the count 1.
            EXPECT_EQ(bAdded, model.count(key) == 0);
            model[key] = round;
            break;
        }
        case 3:
            EXPECT_EQ(map.RemoveElement(key), static_cast<int>(model.erase(key)));
            break;
        case 4: {
            auto* e = map.FindStruct(key, 1);
            // lower_bound gives the first key not less than the one asked for, which is what
            // nearest 1 promises.
            auto it = model.lower_bound(key);
            // ASSERT rather than EXPECT: if the two sides disagreed, the code below could read
            // through the end iterator.
            ASSERT_EQ(e == nullptr, it == model.end());
            if (e != nullptr) {
                EXPECT_EQ(e->key, it->first);
            }
            break;
        }
        case 5: {
            auto* e = map.FindStruct(key, 0);
            auto it = model.find(key);
            ASSERT_EQ(e == nullptr, it == model.end());
            if (e != nullptr) {
                EXPECT_EQ(e->value, it->second);
            }
            break;
        }
        case 6:
            // An empty model would make the modulo below divide by zero.
            if (!model.empty()) {
                int place = static_cast<int>(rng() % model.size());
                EXPECT_EQ(map.GetAt(place)->key, std::next(model.begin(), place)->first);
            }
            break;
        }
        // Rounds 0, 1000, 2000 and 3000 switch the index away from the mode under test, and rounds
        // 500, 1500, 2500 and 3500 switch it back. Each check therefore looks at a map that lived
        // 500 rounds in one state.
        if (round % 500 == 0) {
            map.ExpectConsistent();
            // Switching the index on and off keeps the map whole.
            if (round % 1000 == 0)
                GetParam() == 0 ? map.EnableFastIndexes(4) : map.DisableFastIndexes();
            else
                GetParam() == 0 ? map.DisableFastIndexes() : map.EnableFastIndexes(GetParam());
        }
    }
    ASSERT_EQ(map.GetCount(), static_cast<int>(model.size()));
    std::vector<int> expected;
    for (const auto& [k, v] : model)
        expected.push_back(k);
    EXPECT_EQ(Keys(map), expected);
    map.ExpectConsistent();
}

TEST(CxMapIndexTest, ConstructionEnablesTheDefaultIndex) {
    IntMap map;
    EXPECT_EQ(map.BlockSize(), 128);
    EXPECT_EQ(map.Capacity(), 128);
    // DisableFastIndexes returns the block size that was in force, so a second call returns 0.
    // Enabling with 0 or a negative size leaves the index off.
    EXPECT_EQ(map.DisableFastIndexes(), 128);
    EXPECT_EQ(map.DisableFastIndexes(), 0);
    EXPECT_EQ(map.EnableFastIndexes(0), 0);
    EXPECT_EQ(map.BlockSize(), 0);
    EXPECT_EQ(map.EnableFastIndexes(-5), 0);
    EXPECT_EQ(map.BlockSize(), 0);
}

TEST(CxMapIndexTest, IndexGrowsByWholeBlocks) {
    IntMap map;
    map.DisableFastIndexes();
    for (int k = 10; k > 0; --k)
        map.AddElement(k, 1);
    EXPECT_EQ(map.EnableFastIndexes(4), 1);
    // Building the index over 10 elements sizes it to exactly 10, not to a multiple of 4. The 11th
    // element then adds one block and makes it 14.
    EXPECT_EQ(map.Capacity(), 10);
    map.ExpectConsistent();
    map.AddElement(0, 1);
    EXPECT_EQ(map.Capacity(), 14);
    for (int k = 11; k <= 14; ++k)
        map.AddElement(k, 1);
    // Keys 11 to 13 fill the 14 places, and key 14 is the 15th element, which adds another block
    // of 4.
    EXPECT_EQ(map.Capacity(), 18);
    map.ExpectConsistent();
}

TEST(CxMapIndexTest, RemoveAllKeepsTheIndexSetting) {
    IntMap on;
    for (int k = 0; k < 300; ++k)
        on.AddElement(k, 1);
    on.RemoveAll();
    EXPECT_EQ(on.GetCount(), 0);
    EXPECT_EQ(on.GetFirst(), nullptr);
    // The returned 128 shows that RemoveAll kept the setting even after 300 elements had outgrown
    // the first block.
    EXPECT_EQ(on.DisableFastIndexes(), 128);
    EXPECT_EQ(on.DisableFastIndexes(), 0);

    IntMap off;
    off.DisableFastIndexes();
    off.AddElement(1, 1);
    off.RemoveAll();
    EXPECT_EQ(off.BlockSize(), 0);
}

enum class Kind { Low = -2, High = 3 };

TEST(CxMapKeyOrderTest, OrderByKeyType) {
    ProbeMap<int, int> signedKeys;
    for (int k : {1, -1, 0})
        signedKeys.AddElement(k, 1);
    EXPECT_EQ(Keys(signedKeys), (std::vector<int>{-1, 0, 1}));

    ProbeMap<DWORD, int> unsignedKeys;
    // Compared as signed numbers, 0xFFFFFFFF would be -1 and come first.
    for (DWORD k : {1u, 0xFFFFFFFFu, 0u})
        unsignedKeys.AddElement(k, 1);
    EXPECT_EQ(Keys(unsignedKeys), (std::vector<DWORD>{0u, 1u, 0xFFFFFFFFu}));

    ProbeMap<Kind, int> enumKeys;
    enumKeys.AddElement(Kind::High, 1);
    enumKeys.AddElement(Kind::Low, 1);
    EXPECT_EQ(Keys(enumKeys), (std::vector<Kind>{Kind::Low, Kind::High}));

    int cells[2] = {0, 0};
    ProbeMap<int*, int> pointerKeys;
    pointerKeys.AddElement(&cells[1], 1);
    pointerKeys.AddElement(&cells[0], 1);
    EXPECT_EQ(Keys(pointerKeys), (std::vector<int*>{&cells[0], &cells[1]}));

    using Pair = xpair<LONG, LONG>;
    ProbeMap<Pair, int> pairKeys;
    for (Pair k : {Pair{2, 1}, Pair{1, 5}, Pair{2, -1}, Pair{1, 4}})
        pairKeys.AddElement(k, 1);
    // The first member decides and the second breaks ties. {2, 0} would fall between the last two
    // keys, and the exact search below must not settle for a neighbour.
    EXPECT_EQ(Keys(pairKeys), (std::vector<Pair>{{1, 4}, {1, 5}, {2, -1}, {2, 1}}));
    EXPECT_NE(pairKeys.FindStruct(Pair{2, -1}), nullptr);
    EXPECT_EQ(pairKeys.FindStruct(Pair{2, 0}), nullptr);
}

TEST(CxMapValueTest, NewValuesStartEmpty) {
    CxMap<int, int> numbers;
    EXPECT_EQ(numbers.AddElement(1, 1)->value, 0);
    EXPECT_EQ(numbers.AddElement(2, 0)->value, 0);
    CxMap<int, void*> pointers;
    EXPECT_EQ(pointers.AddElement(1, 1)->value, nullptr);
    CxMap<int, CString> texts;
    EXPECT_TRUE(texts.AddElement(1, 1)->value.IsEmpty());
}

struct Owned {
    static int destroyed;
    ~Owned() { ++destroyed; }
};
int Owned::destroyed = 0;

TEST(CxObjMapTest, ValuesAreDeletedWithTheirElements) {
    Owned::destroyed = 0;
    {
        CxObjMap<LONG, Owned*> map;
        EXPECT_EQ(map.AddElement(1, 1)->value.m_pObj, nullptr);
        EXPECT_TRUE(map.AddElement(1, 1)->value.m_bOwns);
        for (LONG k : {1, 2, 3, 4})
            map.AddElement(k, 1)->value = new Owned;
        map.AddElement(5, 1);                 // an empty holder deletes nothing
        map.FindStruct(1)->value = new Owned; // the object held before goes
        EXPECT_EQ(Owned::destroyed, 1);
        map.RemoveElement(2);
        EXPECT_EQ(Owned::destroyed, 2);
        map.RemoveElement(map.FindStruct(3));
        EXPECT_EQ(Owned::destroyed, 3);
        map.DisableFastIndexes();
        map.RemoveElement(map.FindStruct(4));
        EXPECT_EQ(Owned::destroyed, 4);
        map.AddElement(6, 1)->value = new Owned;
        map.RemoveAll();
        // Four objects were gone already. RemoveAll deletes the replacement under key 1 and the
        // object under key 6, while key 5 holds nothing: 4 + 2 = 6.
        EXPECT_EQ(Owned::destroyed, 6);
        map.AddElement(7, 1)->value = new Owned;
    }
    EXPECT_EQ(Owned::destroyed, 7);
}

// Runs f and tells whether it raised the archive exception (any other exception fails the test).
template <class F> bool RaisesArchiveException(F f) {
    try {
        f();
    } catch (CException* e) {
        // The kind is read before Delete, because e must not be touched afterwards.
        bool bKind = e->IsKindOf(RUNTIME_CLASS(CArchiveException));
        e->Delete();
        EXPECT_TRUE(bKind);
        return bKind;
    }
    return false;
}

const std::vector<BYTE> kTextRecord = {
    0x03, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, // count 3, block size 128
    0xFF, 0xFE, 0xFF, 0x01, 0x42, 0x00,             // "B"
    0xFF, 0xFE, 0xFF, 0x02, 0x79, 0x00, 0x7A, 0x00, // "yz"
    0xFF, 0xFE, 0xFF, 0x01, 0x61, 0x00,             // "a"
    0xFF, 0xFE, 0xFF, 0x01, 0x78, 0x00,             // "x"
    0xFF, 0xFE, 0xFF, 0x01, 0x4F, 0x04,             // "я"
    0xFF, 0xFE, 0xFF, 0x00,                         // ""
};
// The 44 bytes of kTextRecord make 15 groups of four characters, the last one padded. These 60
// characters stay under the 76 of a full line, so Pack inserts no break.
const CString kTextRecordBase64 = _T("AwAAAIAAAAD//v8BQgD//v8CeQB6AP/+/wFhAP/+/wF4AP/+/wFPBP/+/wA=");

// Filled in an order other than the record's, so matching bytes also show that storing follows key
// order. я keeps the empty value it was created with.
void FillTextMap(CxMap<CString, CString>& map) {
    map.AddElement(CString(_T("a")), 1)->value = _T("x");
    map.AddElement(CString(_T("я")), 1);
    map.AddElement(CString(_T("B")), 1)->value = _T("yz");
}

std::map<CString, CString> Contents(CxMap<CString, CString>& map) {
    std::map<CString, CString> contents;
    for (auto* e = map.GetFirst(); e != nullptr; e = e->pNext)
        contents[e->key] = e->value;
    return contents;
}

TEST(CxMapRecordTest, TextMapRecordBytes) {
    TextMap map;
    FillTextMap(map);
    EXPECT_EQ(StoreArchiveBytes(map), kTextRecord);
    CString text;
    map.Pack(text);
    EXPECT_EQ(text, kTextRecordBase64);

    TextMap off;
    off.DisableFastIndexes();
    EXPECT_EQ(StoreArchiveBytes(off), (std::vector<BYTE>{0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(CxMapRecordTest, OtherInstancesUseTheSameForm) {
    ProbeMap<LONG, LONG> map;
    map.EnableFastIndexes(10);
    map.AddElement(-2, 1)->value = 0x01020304;
    map.AddElement(7, 1)->value = -1;
    // Numbers are stored low byte first, so 0x01020304 becomes 4, 3, 2, 1, and the block size 10
    // follows the count.
    EXPECT_EQ(StoreArchiveBytes(map), (std::vector<BYTE>{2, 0, 0, 0, 10, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF,
                                                         4, 3, 2, 1, 7,  0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    ProbeMap<LONG, LONG> copy;
    LoadArchiveBytes(copy, StoreArchiveBytes(map));
    // The copy was built with block size 128; the record's setting replaces it.
    EXPECT_EQ(copy.BlockSize(), 10);
    EXPECT_EQ(copy.Find(-2, 0), 0x01020304);
    EXPECT_EQ(copy.Find(7, 0), -1);
}

// 56 bytes fill 76 characters with padding but no whole line of complete groups; 58 bytes make one.
TEST(CxMapRecordTest, PackBreaksLinesAfterCompleteGroups) {
    // The record takes 8 bytes for the header, 6 for the key and 4 + 2 * valueLength for the
    // value: 56, 58 and 60 bytes. A line of 76 characters holds 57 bytes, so the last two cases
    // spill over.
    struct Case {
        int valueLength;
        LPCTSTR text;
    } cases[] = {
        {19, _T("AQAAAAAAAAD//v8BawD//v8TdgB2AHYAdgB2AHYAdgB2AHYAdgB2AHYAdgB2AHYAdgB2AHYAdgA=")},
        {20, _T("AQAAAAAAAAD//v8BawD//v8UdgB2AHYAdgB2AHYAdgB2AHYAdgB2AHYAdgB2AHYAdgB2AHYAdgB2\r\nAA==")},
        {21, _T("AQAAAAAAAAD//v8BawD//v8VdgB2AHYAdgB2AHYAdgB2AHYAdgB2AHYAdgB2AHYAdgB2AHYAdgB2\r\nAHYA")},
    };
    for (const Case& c : cases) {
        TextMap map;
        map.DisableFastIndexes();
        map.AddElement(CString(_T("k")), 1)->value = CString(_T('v'), c.valueLength);
        CString text;
        map.Pack(text);
        EXPECT_EQ(text, c.text);

        TextMap back;
        EXPECT_TRUE(back.Unpack(text));
        EXPECT_EQ(Contents(back), Contents(map));
        EXPECT_EQ(back.BlockSize(), 0);
    }
}

TEST(CxMapRecordTest, ReadingMergesIntoTheMap) {
    TextMap map;
    map.AddElement(CString(_T("a")), 1)->value = _T("old");
    map.AddElement(CString(_T("c")), 1)->value = _T("kept");
    map.DisableFastIndexes();
    ASSERT_TRUE(map.Unpack(kTextRecordBase64));
    // The record overwrites a, adds B and я, and leaves c alone because it has no such key. Its
    // block size 128 also turns the index back on.
    EXPECT_EQ(Contents(map),
              (std::map<CString, CString>{
                  {_T("B"), _T("yz")}, {_T("a"), _T("x")}, {_T("c"), _T("kept")}, {_T("я"), _T("")}}));
    EXPECT_EQ(map.BlockSize(), 128);
    map.ExpectConsistent();
}

TEST(CxMapRecordTest, UnpackSkipsLineBreaksAndRefusesEmptyText) {
    TextMap map;
    map.AddElement(CString(_T("z")), 1);
    EXPECT_FALSE(map.Unpack(CString()));
    EXPECT_EQ(map.GetCount(), 1);

    // Character 10 lies inside a group of four, so the decoder has to carry a half-read group
    // across the white space.
    CString spaced = kTextRecordBase64.Left(10) + _T("\r\n \t") + kTextRecordBase64.Mid(10);
    TextMap back;
    EXPECT_TRUE(back.Unpack(spaced));
    TextMap expected;
    FillTextMap(expected);
    EXPECT_EQ(Contents(back), Contents(expected));
}

TEST(CxMapRecordTest, DamagedRecordRaisesAndKeepsThePairsReadBefore) {
    // Every cut of the record: complete pairs before the cut stay, the rest raises, nothing crashes.
    const size_t pairEnds[] = {22, 34, 44};
    // Starts at 1 because an empty text makes Unpack return FALSE instead of raising. The pair
    // ends come from 8 + 6 + 8 = 22, then two strings of 6 to reach 34, then 6 + 4 to reach 44.
    for (size_t n = 1; n < kTextRecord.size(); ++n) {
        std::vector<BYTE> cut(kTextRecord.begin(), kTextRecord.begin() + n);
        TextMap map;
        map.DisableFastIndexes();
        CString text = Base64Encode(cut.data(), cut.size());
        EXPECT_TRUE(RaisesArchiveException([&] { map.Unpack(text); })) << n << " bytes";
        int complete = 0;
        // Each comparison adds 0 or 1: a cut at 33 bytes keeps one pair and a cut at 34 keeps two.
        for (size_t end : pairEnds)
            complete += end <= n;
        EXPECT_EQ(map.GetCount(), complete) << n << " bytes";
        map.ExpectConsistent();
    }
}

TEST(CxMapRecordTest, CountsFromTheRecordAreNotTrusted) {
    struct Case {
        const char* what;
        std::vector<BYTE> bytes;
        // False for the huge block size alone: that record loads, and the map must still take an
        // element afterwards.
        bool raises;
    } cases[] = {
        {"huge count", {0xFF, 0xFF, 0xFF, 0x7F, 0x80, 0, 0, 0, 0xFF, 0xFE, 0xFF, 0x00}, true},
        {"negative count", {0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0, 0, 0}, true},
        {"negative block size", {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, true},
        {"huge string length",
         {1, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F},
         true},
        {"huge block size", {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F}, false},
        {"four bytes", {0, 0, 0, 0}, true},
    };
    for (const Case& c : cases) {
        TextMap map;
        if (c.raises) {
            EXPECT_TRUE(RaisesArchiveException([&] { LoadArchiveBytes(map, c.bytes); })) << c.what;
        } else {
            LoadArchiveBytes(map, c.bytes);
            map.AddElement(CString(_T("a")), 1);
            map.ExpectConsistent();
        }
    }
}

TEST(CxMapRecordTest, RandomBytesNeverCrash) {
    std::mt19937 rng(11);
    for (int round = 0; round < 300; ++round) {
        std::vector<BYTE> bytes = kTextRecord;
        for (int flips = 1 + static_cast<int>(rng() % 4); flips > 0; --flips)
            bytes[rng() % bytes.size()] = static_cast<BYTE>(rng());
        // The + 1 lets the full length come up too, so some altered records are not cut.
        bytes.resize(rng() % (bytes.size() + 1));
        TextMap map;
        try {
            LoadArchiveBytes(map, bytes);
        } catch (CException* e) {
            EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CArchiveException)));
            e->Delete();
        }
        // Checked whether the load raised or not, since an altered record may still be readable.
        map.ExpectConsistent();
    }
}

} // namespace
