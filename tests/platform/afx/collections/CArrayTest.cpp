/*
 * Checks the array template from growth arithmetic to its stored byte form. Most tests build a
 * small array, apply a few calls and compare the elements through Items, which copies them into a
 * std::vector. Refused arguments and damaged data are checked by running a lambda under Raises,
 * which turns a thrown framework exception into a bool. Serialization goes through
 * StoreArchiveBytes and LoadArchiveBytes, so the exact bytes are pinned as well as the round trip.
 */
#include "platform/afx/collections/CArray.h"

#include "tests/support/ArchiveBytes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Makes the allocated capacity visible, which the growth tests need besides the size. The member
// belongs to a dependent base class, so it has to be reached through this->.
template <class TYPE, class ARG_TYPE = const TYPE&> class ProbeArray : public CArray<TYPE, ARG_TYPE> {
public:
    INT_PTR Capacity() const { return this->m_nMaxSize; }
};

// Returns true only if f throws a CException of the given class or one derived from it. No
// exception and one of another framework class both give false. The exception arrives by pointer
// and belongs to the catcher, so its kind is read before Delete frees it.
template <class F> bool Raises(F f, CRuntimeClass* pClass) {
    try {
        f();
    } catch (CException* e) {
        bool bKind = e->IsKindOf(pClass);
        e->Delete();
        return bKind;
    }
    return false;
}

template <class F> bool RaisesInvalidArg(F f) {
    return Raises(f, RUNTIME_CLASS(CInvalidArgException));
}

std::vector<int> Items(const CArray<int, int>& a) {
    return std::vector<int>(a.GetData(), a.GetData() + a.GetSize());
}

TEST(CArrayTest, DefaultGrowthFollowsTheSize) {
    // Capacity after n additions: 4 more at a time while small, an eighth of the size later, at most
    // 1024 at a time.
    ProbeArray<int, int> a;
    std::vector<std::pair<int, INT_PTR>> seen;
    for (int n = 1; n <= 20000; ++n) {
        a.Add(n);
        // The sampled sizes sit around the points where the block grows. Adding element 42 finds a
        // full block of 41, and 41 / 8 = 5, so the capacity becomes 46. Between 10000 and 20000
        // additions, ten steps of 1024 take 10727 to 20967.
        if (n == 1 || n == 2 || n == 6 || n == 41 || n == 42 || n == 100 || n == 10000 || n == 20000)
            seen.emplace_back(n, a.Capacity());
    }
    EXPECT_EQ(seen,
              (std::vector<std::pair<int, INT_PTR>>{
                  {1, 1}, {2, 5}, {6, 9}, {41, 41}, {42, 46}, {100, 102}, {10000, 10727}, {20000, 20967}}));
    EXPECT_EQ(a.GetUpperBound(), 19999);
    EXPECT_EQ(a[19999], 20000);
}

TEST(CArrayTest, GrowByStepFromSetSize) {
    ProbeArray<int, int> a;
    // Sets the growth step without adding elements. The first Add then allocates 16 slots, and the
    // 17th element needs a second step, giving 32.
    a.SetSize(0, 16);
    a.Add(1);
    EXPECT_EQ(a.Capacity(), 16);
    for (int n = 2; n <= 17; ++n)
        a.Add(n);
    EXPECT_EQ(a.Capacity(), 32);
    a.SetSize(3); // shrinking keeps the block and the step
    EXPECT_EQ(Items(a), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(a.Capacity(), 32);
    // The two slots regained here held 4 and 5 before the shrink, so they must be cleared even
    // though the block is not reallocated.
    a.SetSize(5);
    EXPECT_EQ(Items(a), (std::vector<int>{1, 2, 3, 0, 0}));
    a.RemoveAll();
    EXPECT_EQ(a.GetSize(), 0);
    EXPECT_EQ(a.GetData(), nullptr);
    EXPECT_TRUE(a.IsEmpty());
}

TEST(CArrayTest, IndexesOutsideTheArrayRaise) {
    CArray<int, int> a;
    a.Add(1);
    a.Add(2);
    const CArray<int, int>& c = a;
    EXPECT_TRUE(RaisesInvalidArg([&] { a.GetAt(-1); }));
    // The array holds two elements, so index 2 is the first one past the end.
    EXPECT_TRUE(RaisesInvalidArg([&] { a.GetAt(2); }));
    EXPECT_TRUE(RaisesInvalidArg([&] { c.GetAt(2); }));
    EXPECT_TRUE(RaisesInvalidArg([&] { a.SetAt(2, 0); }));
    EXPECT_TRUE(RaisesInvalidArg([&] { a.ElementAt(-1); }));
    EXPECT_TRUE(RaisesInvalidArg([&] { c.ElementAt(5); }));
    EXPECT_TRUE(RaisesInvalidArg([&] { a[2]; }));
    EXPECT_TRUE(RaisesInvalidArg([&] { c[-1]; }));
    EXPECT_TRUE(RaisesInvalidArg([&] { a.SetAtGrow(-1, 0); }));
    EXPECT_TRUE(RaisesInvalidArg([&] { a.InsertAt(-1, 0); }));
    // An insert count of zero is refused, not treated as a call with nothing to do.
    EXPECT_TRUE(RaisesInvalidArg([&] { a.InsertAt(0, 0, 0); }));
    EXPECT_TRUE(RaisesInvalidArg([&] { a.InsertAt(0, nullptr); }));
    // The start index is valid, but removing two elements from index 1 would run past the end.
    EXPECT_TRUE(RaisesInvalidArg([&] { a.RemoveAt(1, 2); }));
    EXPECT_TRUE(RaisesInvalidArg([&] { a.RemoveAt(-1); }));
    EXPECT_TRUE(RaisesInvalidArg([&] { a.RemoveAt(0, -1); }));
    EXPECT_TRUE(RaisesInvalidArg([&] { a.SetSize(-1); }));
    EXPECT_TRUE(RaisesInvalidArg([&] { a.Append(a); }));
    // None of the refused calls may have changed the contents.
    EXPECT_EQ(Items(a), (std::vector<int>{1, 2}));
}

TEST(CArrayTest, InsertRemoveAppendCopy) {
    CArray<int, int> a;
    a.SetAtGrow(2, 3); // grows with zero elements before the new one
    EXPECT_EQ(Items(a), (std::vector<int>{0, 0, 3}));
    a.InsertAt(1, 7, 2);
    EXPECT_EQ(Items(a), (std::vector<int>{0, 7, 7, 0, 3}));
    // The index lies past the end of five elements, so position 5 is filled with zero and the new
    // element lands at 6.
    a.InsertAt(6, 9);
    EXPECT_EQ(Items(a), (std::vector<int>{0, 7, 7, 0, 3, 0, 9}));
    a.RemoveAt(0, 3);
    EXPECT_EQ(Items(a), (std::vector<int>{0, 3, 0, 9}));
    a.RemoveAt(3);
    EXPECT_EQ(Items(a), (std::vector<int>{0, 3, 0}));

    CArray<int, int> b;
    b.Add(5);
    // Append returns the index of the first element it added, which is the old size.
    EXPECT_EQ(b.Append(a), 1);
    EXPECT_EQ(Items(b), (std::vector<int>{5, 0, 3, 0}));
    b.InsertAt(1, &a);
    EXPECT_EQ(Items(b), (std::vector<int>{5, 0, 3, 0, 0, 3, 0}));
    // The source and the target are the same array, so the seven elements double to fourteen.
    b.InsertAt(0, &b);
    EXPECT_EQ(b.GetSize(), 14);
    b.Copy(a);
    EXPECT_EQ(Items(b), Items(a));
    b.Copy(b);
    EXPECT_EQ(Items(b), Items(a));
}

TEST(CArrayTest, TextElementsSurviveGrowthAndMoves) {
    // Elements that own memory must be moved, not copied bit by bit, when the block grows.
    CArray<CString, const CString&> a;
    for (int i = 0; i < 200; ++i)
        a.Add(CString(_T('x'), i % 40) + _T("строка"));
    // An argument that lives in the array itself stays valid while the block is reallocated.
    for (int i = 0; i < 100; ++i)
        a.Add(a[0]);
    // Element 5 has five leading x's. After the insert it is at the front, and the former first
    // element, with none, is at index 1.
    a.InsertAt(0, a[5]);
    a.SetAtGrow(a.GetSize(), a[1]);
    EXPECT_EQ(a[0], CString(_T("xxxxxстрока")));
    EXPECT_EQ(a[1], CString(_T("строка")));
    EXPECT_EQ(a[a.GetUpperBound()], CString(_T("строка")));
    // The insert at the front moved every element up by one, so removing 150 leaves the one added
    // with i = 149 in front; 149 % 40 gives it 29 x's.
    a.RemoveAt(0, 150);
    EXPECT_EQ(a[0], CString(_T('x'), 149 % 40) + _T("строка"));
}

TEST(CArrayTest, SerializeWritesTheCountAndTheElements) {
    CArray<LONG, LONG> numbers;
    numbers.Add(1);
    numbers.Add(-2);
    // The count takes two bytes and each LONG four, low byte first, so -2 is FE FF FF FF.
    EXPECT_EQ(StoreArchiveBytes(numbers), (std::vector<BYTE>{2, 0, 1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}));

    CArray<CString, const CString&> texts;
    texts.Add(_T("ab"));
    texts.Add(_T(""));
    // Each text is the marker FF FE FF, a length in characters and then two bytes per character.
    // An empty text still writes its marker and a zero length.
    EXPECT_EQ(StoreArchiveBytes(texts),
              (std::vector<BYTE>{2, 0, 0xFF, 0xFE, 0xFF, 2, 'a', 0, 'b', 0, 0xFF, 0xFE, 0xFF, 0}));

    CArray<LONG, LONG> back;
    // Loading must replace this element, not append after it.
    back.Add(9);
    LoadArchiveBytes(back, StoreArchiveBytes(numbers));
    EXPECT_EQ(back.GetSize(), 2);
    EXPECT_EQ(back[1], -2);
}

TEST(CArrayTest, SerializeRefusesCountsBeyondTheData) {
    // A count the data cannot hold raises before the array is sized; the array is left as it was.
    struct Case {
        const char* what;
        std::vector<BYTE> bytes;
    } cases[] = {
        {"32-bit count", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
        {"one element short", {3, 0, 1, 0, 0, 0, 2, 0, 0, 0}},
        {"cut element", {1, 0, 1, 0}},
        {"no count", {}},
    };
    for (const Case& c : cases) {
        CArray<LONG, LONG> a;
        a.Add(4);
        EXPECT_TRUE(Raises([&] { LoadArchiveBytes(a, c.bytes); }, RUNTIME_CLASS(CArchiveException)))
            << c.what;
        // This upper bound rules out an array sized to the stored count, such as 3 in the second
        // case, where only 8 of the 12 bytes needed are present.
        EXPECT_LE(a.GetSize(), 1) << c.what;
    }
}

struct Plain {
    CString text;
    bool operator==(const Plain&) const = default;
};

TEST(CArrayTest, SerializeOfATypeWithoutAStoredFormIsRefused) {
    CArray<Plain, const Plain&> a;
    // An empty array needs only its count, so the element type does not matter until there is an
    // element to write.
    EXPECT_EQ(StoreArchiveBytes(a), (std::vector<BYTE>{0, 0}));
    a.Add(Plain{_T("x")});
    EXPECT_TRUE(Raises([&] { StoreArchiveBytes(a); }, RUNTIME_CLASS(CNotSupportedException)));
}

} // namespace
