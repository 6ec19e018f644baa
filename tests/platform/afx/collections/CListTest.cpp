/*
 * Exercises the linked list by changing it and then reading it from both ends. Forward follows the
 * next links and Backward the previous ones, so an insert or removal that repairs only one
 * direction shows up as a difference. Positions returned by the list are passed back to it for
 * inserting, removing and replacing.
 */
#include "platform/afx/collections/CList.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> Forward(const CList<int, int>& list) {
    std::vector<int> items;
    // GetNext returns the element at pos and then advances pos, which becomes null after the last
    // one.
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
        items.push_back(list.GetNext(pos));
    return items;
}

std::vector<int> Backward(const CList<int, int>& list) {
    std::vector<int> items;
    for (POSITION pos = list.GetTailPosition(); pos != nullptr;)
        items.push_back(list.GetPrev(pos));
    return items;
}

template <class F> bool RaisesInvalidArg(F f) {
    try {
        f();
    } catch (CException* e) {
        bool bKind = e->IsKindOf(RUNTIME_CLASS(CInvalidArgException));
        e->Delete();
        return bKind;
    }
    return false;
}

TEST(CListTest, InsertAndRemoveKeepBothDirections) {
    CList<int, int> list(10);
    list.AddTail(2);
    list.AddHead(1);
    POSITION three = list.AddTail(3);
    list.InsertBefore(three, 25);
    list.InsertAfter(three, 4);
    // With a null position, InsertBefore adds at the head and InsertAfter at the tail.
    list.InsertBefore(nullptr, 0);
    list.InsertAfter(nullptr, 5);
    EXPECT_EQ(Forward(list), (std::vector<int>{0, 1, 2, 25, 3, 4, 5}));
    EXPECT_EQ(Backward(list), (std::vector<int>{5, 4, 3, 25, 2, 1, 0}));

    list.RemoveAt(list.Find(25));
    EXPECT_EQ(list.RemoveHead(), 0);
    EXPECT_EQ(list.RemoveTail(), 5);
    EXPECT_EQ(Forward(list), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(Backward(list), (std::vector<int>{4, 3, 2, 1}));
    EXPECT_EQ(list.GetCount(), 4);
    EXPECT_EQ(list.GetHead(), 1);
    EXPECT_EQ(list.GetTail(), 4);

    list.SetAt(list.FindIndex(2), 30);
    EXPECT_EQ(list.GetAt(list.FindIndex(2)), 30);
    // Four elements have indexes 0 to 3. An index outside them gives a null position and does not
    // raise.
    EXPECT_EQ(list.FindIndex(4), nullptr);
    EXPECT_EQ(list.FindIndex(-1), nullptr);
    // The search begins after the given position, so the 1 at the head is not found.
    EXPECT_EQ(list.Find(1, list.GetHeadPosition()), nullptr);

    list.RemoveAll();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetHeadPosition(), nullptr);
    // Adding to the emptied list shows that RemoveAll left no stale head or tail behind.
    list.AddTail(7);
    EXPECT_EQ(Backward(list), (std::vector<int>{7}));
}

TEST(CListTest, EmptyListAndNullPositionsRaise) {
    CList<int, int> list;
    POSITION pos = nullptr;
    EXPECT_TRUE(RaisesInvalidArg([&] { list.GetHead(); }));
    EXPECT_TRUE(RaisesInvalidArg([&] { list.RemoveTail(); }));
    EXPECT_TRUE(RaisesInvalidArg([&] { list.GetNext(pos); }));
    EXPECT_TRUE(RaisesInvalidArg([&] { list.RemoveAt(nullptr); }));
}

} // namespace
