/*
 * Tests two arrays: CxArray, which only stores its elements, and CxObjArray, which owns the
 * pointers put into it and deletes them. Ownership is checked by counting destructor runs in
 * static counters, which the fixture sets to zero before each test. Calls with bad arguments go
 * through RaisesInvalidArg, which turns the thrown exception into a bool.
 */
#include "pelmarlib/core/CxArray.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Counted {
    static int destroyed;
    int id;
    explicit Counted(int n) : id(n) {}
    // The destructor is virtual so that deleting through Counted* also runs CountedChild's; one
    // deleted child raises both counters.
    virtual ~Counted() { ++destroyed; }
};
int Counted::destroyed = 0;

struct CountedChild : Counted {
    static int childDestroyed;
    CountedChild() : Counted(99) {}
    ~CountedChild() override { ++childDestroyed; }
};
int CountedChild::childDestroyed = 0;

template <class F> bool RaisesInvalidArg(F f) {
    try {
        f();
    } catch (CException* e) {
        // The exception arrives as a pointer, and its kind must be read before Delete ends its
        // life. An exception of another kind gives false, just as no exception does.
        bool bKind = e->IsKindOf(RUNTIME_CLASS(CInvalidArgException));
        e->Delete();
        return bKind;
    }
    return false;
}

std::vector<int> Items(const CxArray<int>& a) {
    std::vector<int> v;
    for (INT_PTR i = 0; i < a.GetSize(); ++i)
        v.push_back(a[i]);
    return v;
}

class CxObjArrayTest : public ::testing::Test {
protected:
    void SetUp() override { Counted::destroyed = CountedChild::childDestroyed = 0; }
    // Adds objects with ids 0 to n - 1; the array becomes their owner.
    static void Fill(CxObjArray<Counted*>& a, int n) {
        for (int i = 0; i < n; ++i)
            a.Add(new Counted(i));
    }
};

TEST(CxArrayTest, AddEmptyGivesAZeroSlotToFill) {
    CxArray<Counted*> a;
    Counted*& slot = a.AddEmpty();
    EXPECT_EQ(slot, nullptr);
    Counted c(1);
    slot = &c;
    ASSERT_EQ(a.GetSize(), 1);
    EXPECT_EQ(a[0], &c);

    CxArray<int> numbers;
    numbers.Add(7);
    // The new slot is zero, not a copy of the 7 before it.
    EXPECT_EQ(numbers.AddEmpty(), 0);
}

TEST(CxArrayTest, FirstAndLast) {
    CxArray<int> a;
    EXPECT_TRUE(RaisesInvalidArg([&] { a.GetFirst(); }));
    EXPECT_TRUE(RaisesInvalidArg([&] { a.GetLast(); }));
    a.Add(5);
    // With one element, first and last are the same slot, hence the comparison of addresses.
    EXPECT_EQ(&a.GetFirst(), &a.GetLast());
    a.Add(6);
    EXPECT_EQ(a.GetFirst(), 5);
    EXPECT_EQ(a.GetLast(), 6);
}

TEST(CxArrayTest, FindUsesEqualityAndPointerIdentity) {
    CxArray<CString, const CString&> texts;
    texts.Add(_T("a"));
    texts.Add(_T("b"));
    texts.Add(_T("b"));
    // The lowest matching index is returned: "b" stands at 1 and 2.
    EXPECT_EQ(texts.Find(CString(_T("b"))), 1);
    EXPECT_EQ(texts.Find(CString(_T("B"))), -1);

    int x = 1, y = 1;
    CxArray<int*> pointers;
    pointers.Add(&x);
    EXPECT_EQ(pointers.Find(&x), 0);
    // y holds the same number as x, but for pointers the address decides.
    EXPECT_EQ(pointers.Find(&y), -1);
}

TEST(CxArrayTest, RemoveWhere) {
    const int v = 1, x = 2;
    struct Case {
        std::vector<int> items;
        // A nonzero value stops after the first match; 0 removes every match.
        int firstOnly;
        std::vector<int> left;
        int removed;
    } cases[] = {
        {{v, v, x, v}, 0, {x}, 3},
        {{v, v, x, v}, 1, {v, x, v}, 1},
        {{x, x}, 0, {x, x}, 0},
        {{}, 0, {}, 0},
    };
    for (const Case& c : cases) {
        CxArray<int> a;
        for (int n : c.items)
            a.Add(n);
        EXPECT_EQ(a.RemoveWhere(v, c.firstOnly), c.removed);
        EXPECT_EQ(Items(a), c.left);
    }
}

TEST(CxArrayTest, RemoveWhereWithAnElementOfTheArrayAsValue) {
    // The value refers into the array; removing slots must not change what is being removed.
    CxArray<int> a;
    for (int n : {1, 2, 1, 1})
        a.Add(n);
    // a[0] is 1. Once its slot is removed, 2 moves into that place, so a value still read through
    // the reference would turn into 2 halfway; the 1 has to be kept apart.
    EXPECT_EQ(a.RemoveWhere(a[0], 0), 3);
    EXPECT_EQ(Items(a), std::vector<int>{2});
}

TEST(CxArrayTest, AssignmentCopiesInIndexOrder) {
    CxArray<int> src, dst;
    dst.Add(9);
    // Assignment replaces the contents, so an empty source empties the target.
    dst = src;
    EXPECT_EQ(dst.GetSize(), 0);

    for (int n : {3, 1, 2})
        src.Add(n);
    dst.Add(8);
    dst = src;
    EXPECT_EQ(Items(dst), (std::vector<int>{3, 1, 2}));
    // Assigning an array to itself must not clear the items before they are copied.
    dst = dst;
    EXPECT_EQ(Items(dst), (std::vector<int>{3, 1, 2}));
}

TEST_F(CxObjArrayTest, PlainArrayOfPointersNeverDeletes) {
    // These live on the stack, so a delete by the array would be an error. The counter is checked
    // before they go out of scope.
    Counted a(1), b(2);
    {
        CxArray<Counted*> plain;
        plain.Add(&a);
        plain.Add(&b);
        plain.RemoveAt(0);
        plain.RemoveAll();
        plain.Add(&a);
    }
    EXPECT_EQ(Counted::destroyed, 0);
}

TEST_F(CxObjArrayTest, DestroyDeletesEveryElementOnce) {
    {
        CxObjArray<Counted*> a;
        Fill(a, 3);
        a.AddEmpty();
        a.Add(new CountedChild);
    }
    // Three filled objects and the child make 4; the null slot from AddEmpty adds nothing.
    EXPECT_EQ(Counted::destroyed, 4);
    EXPECT_EQ(CountedChild::childDestroyed, 1);
}

TEST_F(CxObjArrayTest, DetachAtThenRemoveAll) {
    CxObjArray<Counted*> a;
    Fill(a, 3);
    Counted* pSecond = a[1];
    // DetachAt hands the object to the caller and leaves a null slot, so size and other indexes
    // stay. RemoveAll then deletes the two others, and the test must delete this one itself.
    EXPECT_EQ(a.DetachAt(1), pSecond);
    ASSERT_EQ(a.GetSize(), 3);
    EXPECT_EQ(a[1], nullptr);

    a.RemoveAll();
    EXPECT_EQ(Counted::destroyed, 2);
    EXPECT_EQ(a.GetSize(), 0);
    EXPECT_EQ(pSecond->id, 1);
    delete pSecond;
    EXPECT_TRUE(RaisesInvalidArg([&] { a.DetachAt(0); }));
}

TEST_F(CxObjArrayTest, RemoveAtDeletesTheRangeAndMovesTheRestDown) {
    CxObjArray<Counted*> a;
    Fill(a, 5);
    // Deletes ids 1 and 2; ids 3 and 4 move down to indexes 1 and 2.
    a.RemoveAt(1, 2);
    EXPECT_EQ(Counted::destroyed, 2);
    ASSERT_EQ(a.GetSize(), 3);
    EXPECT_EQ(a[0]->id, 0);
    EXPECT_EQ(a[1]->id, 3);
    EXPECT_EQ(a[2]->id, 4);
}

TEST_F(CxObjArrayTest, RemoveAtOutsideTheArrayDeletesNothing) {
    CxObjArray<Counted*> a;
    Fill(a, 3);
    // With three elements, {2, 2} runs one past the end, {-1, 1} starts before the array, {3, 1}
    // starts behind it and {0, -1} has a negative count. The range is checked before anything is
    // deleted, so even the valid element in {2, 2} survives.
    for (auto range : {std::pair{2, 2}, std::pair{-1, 1}, std::pair{3, 1}, std::pair{0, -1}})
        EXPECT_TRUE(RaisesInvalidArg([&] { a.RemoveAt(range.first, range.second); }));
    EXPECT_EQ(Counted::destroyed, 0);
    EXPECT_EQ(a.GetSize(), 3);
}

TEST_F(CxObjArrayTest, AssigningOwningArraysChangesNeither) {
    {
        CxObjArray<Counted*> a, b;
        Fill(a, 2);
        Fill(b, 3);
        Counted* pFirst = a[0];
        // Copying the pointers would give each object two owners and delete it twice, so
        // assignment leaves both sides alone. At the end 2 + 3 = 5 objects are deleted, each once.
        a = b;
        b = a;
        EXPECT_EQ(a.GetSize(), 2);
        EXPECT_EQ(b.GetSize(), 3);
        EXPECT_EQ(a[0], pFirst);
    }
    EXPECT_EQ(Counted::destroyed, 5);
}

TEST_F(CxObjArrayTest, RemoveWhereOnlyRemovesSlots) {
    CxObjArray<Counted*> a;
    Counted* p = a.AddAndReturnValue(new Counted(7));
    Fill(a, 1);
    // Unlike RemoveAt, this takes out the slot without deleting the object, so the caller must
    // keep p and delete it.
    EXPECT_EQ(a.RemoveWhere(p, 1), 1);
    EXPECT_EQ(Counted::destroyed, 0);
    EXPECT_EQ(a.GetSize(), 1);
    delete p;
}

} // namespace
